/*
 * Compares the text that Application::GetPerformanceSnapshot logs with figures planted in Scene's
 * static data, and checks when the frame loop takes such a snapshot by itself. The report tests
 * fill object lists, layers and view timings, then capture the log around a single call. The
 * automatic tests write a config file, load it, install a fake clock and start the loop, then run
 * single passes whose frame length the clock's step decides. At least one object list must exist
 * wherever a report is expected, since without any the snapshot writes nothing.
 */
#include "AppTestUtils.h"
#include "FakeFrameClock.h"
#include "LogCapture.h"

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Hashing/CombinedHash.h>

#include <string>

namespace {

class PerformanceSnapshot : public GameFolderTest {
protected:
    // Views and PERF_ViewRender are static, so active flags and times left here would add view
    // sections to the next test's report. The base class is torn down last, after the scene data
    // has been cleared.
    void TearDown() override {
        Scene::Dispose();
        for (View& view : Scene::Views)
            view = View();
        memset(Scene::PERF_ViewRender, 0, sizeof Scene::PERF_ViewRender);
        GameFolderTest::TearDown();
    }

    // Creates the map on first use, so a test that never calls this keeps ObjectLists null. The
    // returned list is the one stored in the map, so statistics set through it afterwards appear
    // in the report.
    static ObjectList* AddList(const char* name) {
        if (!Scene::ObjectLists)
            Scene::ObjectLists = new HashMap<ObjectList*>(CombinedHash::EncryptData, 4);
        ObjectList* list = new ObjectList(name);
        Scene::ObjectLists->Put(name, list);
        return list;
    }
    // The average is in milliseconds while the report prints microseconds: 0.002 with a count of
    // 40 shows as 2.0 mcs and a total of 80.0 mcs.
    static void Set(ObjectListPerformanceStats& stats, double milliseconds, double count) {
        stats.AverageTime = milliseconds;
        stats.SampleCount = count;
    }
    static void AddLayer(const char* name) {
        SceneLayer layer;
        StringUtils::Copy(layer.Name, name, sizeof layer.Name);
        Scene::Layers.push_back(layer);
    }
};

TEST_F(PerformanceSnapshot, WithoutObjectListsNothingIsWritten) {
    // The test means nothing if an earlier one left lists behind, so it stops here in that case.
    ASSERT_EQ(Scene::ObjectLists, nullptr);
    LogCapture log;
    Application::GetPerformanceSnapshot();
    EXPECT_EQ(log.Text(), "");
}

TEST_F(PerformanceSnapshot, ReportsStageTimesViewsAndHeaviestObjectsFirst) {
    // Readings 0.125 ms apart, then 0.25, 0.375, ...: each stage of the
    // frame gets its own duration, 0.25 ms for event polling up to 1.75 ms
    // for presenting, and the frame 15 ms.
    FakeFrameClock::Install(500.0, 0.125, 0.125);
    // The fifteen growing gaps add up to 0.125 * (1 + 2 + ... + 15) = 15 ms. The stages take every
    // second gap, from the 2nd (0.25 ms) to the 14th (1.75 ms), so two swapped stages would show
    // in the text.
    Application::RunFrame(1);
    // Set after the frame has run, so that the report shows this value and not one the frame may
    // have left.
    Application::CurrentFPS = 59.5f;

    AddLayer("Background");
    AddLayer("Foreground");
    AddLayer("A layer name of 28 letters");
    Scene::Views[0].Active = true;
    // Leaves a gap after view 0, to show that inactive views are skipped and that the heading
    // carries the view's own index.
    Scene::Views[3].Active = true;
    ViewRenderPerformance& first = Scene::PERF_ViewRender[0];
    first.RenderSetupTime = 0.5;
    // Adds the "(recreated draw target)" note. View 3 leaves the flag false, and its line ends in
    // a bare space that the expected text must keep.
    first.RecreatedDrawTarget = true;
    first.ProjectionSetupTime = 0.25;
    first.ObjectRenderEarlyTime = 0.125;
    first.ObjectRenderTime = 2.0;
    first.ObjectRenderLateTime = 0.0625;
    first.LayerTileRenderTime[0] = 1.5;
    first.LayerTileRenderTime[1] = 0.75;
    first.LayerTileRenderTime[2] = 0.25;
    first.RenderFinishTime = 0.375;
    // Deliberately not the sum of the parts, which is 5.8125, so the Total line has to come from
    // RenderTime itself. The layer total, in contrast, is added up: 1.5 + 0.75 + 0.25 = 2.5.
    first.RenderTime = 6.0;
    ViewRenderPerformance& second = Scene::PERF_ViewRender[3];
    second.RenderTime = 1.0;

    ObjectList* player = AddList("Player");
    Set(player->Performance.EarlyUpdate, 0.01, 1);
    Set(player->Performance.Update, 0.05, 1);
    Set(player->Performance.LateUpdate, 0.005, 1);
    Set(player->Performance.Render, 0.02, 1);
    ObjectList* idle = AddList("Idle"); // no samples: not listed
    // Samples of the early update alone do not get a list reported, and its 1500 mcs stay out of
    // the early total, which is Player's 10 mcs. Decoration, with only render samples, is listed.
    Set(idle->Performance.EarlyUpdate, 0.5, 3);
    ObjectList* ring = AddList("Ring");
    // Ring's average is far below Player's 0.05, yet Ring comes first: 0.002 * 40 = 0.08 ms in
    // total against 0.05 ms. The order therefore follows totals, not averages.
    Set(ring->Performance.Update, 0.002, 40);
    Set(ring->Performance.Render, 0.001, 40);
    ObjectList* decoration = AddList("Decoration");
    Set(decoration->Performance.Render, 0.01, 2);

    size_t savedGarbage = GarbageCollector::GarbageSize;
    // A fixed size makes the last line of the report predictable. The real value is put back
    // straight after the snapshot, before the comparison.
    GarbageCollector::GarbageSize = 4096;
    LogCapture log;
    Application::GetPerformanceSnapshot();
    GarbageCollector::GarbageSize = savedGarbage;
    // The whole text is compared, so spacing and order count too. The closing totals add up the
    // listed objects: updates 80 + 50 + 0 = 130 mcs, renders 40 + 20 + 20 = 80 mcs. The 0.0625 ms
    // of RenderLate prints as 0.062 because the exact tie rounds to the even digit.
    EXPECT_EQ(log.Text(),
        "IMPORTANT: General Performance Snapshot:\n"
        "     INFO: Event Polling:            0.250 ms\n"
        "     INFO: Garbage Collector:        0.500 ms\n"
        "     INFO: Input Polling:            0.750 ms\n"
        "     INFO: Entity Update:            1.000 ms\n"
        "     INFO: Clear Time:               1.250 ms\n"
        "     INFO: World Render Commands:    1.500 ms\n"
        "     INFO: Frame Present Time:       1.750 ms\n"
        "     INFO: ==================================\n"
        "     INFO: Frame Total Time:        15.000 ms\n"
        "     INFO: FPS:                        59.500\n"
        "IMPORTANT: View Rendering Performance Snapshot:\n"
        "     INFO: View 0:\n"
        "           - Render Setup:           0.500 ms (recreated draw target)\n"
        "           - Projection Setup:       0.250 ms\n"
        "           - Object RenderEarly:     0.125 ms\n"
        "           - Object Render:          2.000 ms\n"
        "           - Object RenderLate:      0.062 ms\n"
        "           - Layer Tiles Total:      2.500 ms\n"
        "     >               Background:      1.500 ms\n"
        "     >               Foreground:      0.750 ms\n"
        "     > A layer name of 28 letters:      0.250 ms\n"
        "           - Finish:                 0.375 ms\n"
        "           - Total:                  6.000 ms\n"
        "     INFO: View 3:\n"
        "           - Render Setup:           0.000 ms \n"
        "           - Projection Setup:       0.000 ms\n"
        "           - Object RenderEarly:     0.000 ms\n"
        "           - Object Render:          0.000 ms\n"
        "           - Object RenderLate:      0.000 ms\n"
        "           - Layer Tiles Total:      0.000 ms\n"
        "     >               Background:      0.000 ms\n"
        "     >               Foreground:      0.000 ms\n"
        "     > A layer name of 28 letters:      0.000 ms\n"
        "           - Finish:                 0.000 ms\n"
        "           - Total:                  1.000 ms\n"
        "IMPORTANT: Object Performance Snapshot:\n"
        "     INFO: Object \"Ring\":\n"
        "           - Avg Update Early    0.0 mcs (Total    0.0 mcs, Count 0)\n"
        "           - Avg Update          2.0 mcs (Total   80.0 mcs, Count 40)\n"
        "           - Avg Update Late     0.0 mcs (Total    0.0 mcs, Count 0)\n"
        "           - Avg Render          1.0 mcs (Total   40.0 mcs, Count 40)\n"
        "     INFO: Object \"Player\":\n"
        "           - Avg Update Early   10.0 mcs (Total   10.0 mcs, Count 1)\n"
        "           - Avg Update         50.0 mcs (Total   50.0 mcs, Count 1)\n"
        "           - Avg Update Late     5.0 mcs (Total    5.0 mcs, Count 1)\n"
        "           - Avg Render         20.0 mcs (Total   20.0 mcs, Count 1)\n"
        "     INFO: Object \"Decoration\":\n"
        "           - Avg Update Early    0.0 mcs (Total    0.0 mcs, Count 0)\n"
        "           - Avg Update          0.0 mcs (Total    0.0 mcs, Count 0)\n"
        "           - Avg Update Late     0.0 mcs (Total    0.0 mcs, Count 0)\n"
        "           - Avg Render         10.0 mcs (Total   20.0 mcs, Count 2)\n"
        "  WARNING: Total Update Early:   10.000 mcs / 0.010 ms\n"
        "  WARNING: Total Update:  130.000 mcs / 0.130 ms\n"
        "  WARNING: Total Update Late:    5.000 mcs / 0.005 ms\n"
        "  WARNING: Total Render:   80.000 mcs / 0.080 ms\n"
        "IMPORTANT: Garbage Size:\n"
        "     INFO: 4096\n");
}

TEST_F(PerformanceSnapshot, OnlyTheFirst32LayersAreListed) {
    // Its content does not matter; some list has to exist for the view section to be written at
    // all.
    AddList("Anything");
    Scene::Views[0].Active = true;
    for (int i = 0; i < 40; i++) {
        char name[16];
        snprintf(name, sizeof name, "L%d", i);
        AddLayer(name);
    }
    // One millisecond for each layer that may be listed turns the total into a count: 32.000 ms
    // means that exactly 32 were added.
    for (int i = 0; i < 32; i++)
        Scene::PERF_ViewRender[0].LayerTileRenderTime[i] = 1.0;
    LogCapture log;
    Application::GetPerformanceSnapshot();
    const std::string& text = log.Text();
    EXPECT_NE(text.find("L31:"), std::string::npos);
    EXPECT_EQ(text.find("L32:"), std::string::npos);
    EXPECT_NE(text.find("- Layer Tiles Total:     32.000 ms"), std::string::npos);
}

// Adds the loop's own trigger to the fixture: these tests never call GetPerformanceSnapshot
// themselves, but look for its heading in the log of a pass.
class AutomaticSnapshots : public PerformanceSnapshot {
protected:
    // Runs one pass of the loop whose frame lasts 15 readings of `step` ms.
    bool PassTakesSnapshot(double step) {
        // Changes the running clock without reinstalling it, so time goes on from the previous
        // pass and the interval between snapshots keeps its meaning.
        FakeFrameClock::Step = step;
        LogCapture log;
        Application::RunFrameLoopPass();
        return log.Contains("General Performance Snapshot:");
    }
};

// The comparison is strict: 15 readings of 1.0 ms give exactly the threshold and no snapshot,
// while steps of 1.0625 ms exceed it.
TEST_F(AutomaticSnapshots, TakenOnlyForFramesLongerThanTheThreshold) {
    WriteTextFile("config.ini", "[dev]\nautoPerfSnapshots = true\napsMinFrameTime = 15\napsMinInterval = 5\n");
    Application::InitSettings("config.ini");
    AddList("Anything");
    FakeFrameClock::Install(100000.0, 1.0);
    Application::StartFrameLoop();
    EXPECT_FALSE(PassTakesSnapshot(1.0)) << "15.0 ms is not above 15";
    EXPECT_TRUE(PassTakesSnapshot(1.0625)) << "15.9375 ms is";
    EXPECT_TRUE(PassTakesSnapshot(1.0625)) << "more than 5 ms have passed since";
}

TEST_F(AutomaticSnapshots, NotTakenAgainWithinTheInterval) {
    WriteTextFile("config.ini", "[dev]\nautoPerfSnapshots = true\napsMinFrameTime = 15\napsMinInterval = 100000\n");
    Application::InitSettings("config.ini");
    AddList("Anything");
    FakeFrameClock::Install(1e7, 1.0);
    Application::StartFrameLoop();
    // Both passes last 30 ms, twice the threshold, so only the interval of 100000 ms can hold back
    // the second snapshot.
    EXPECT_TRUE(PassTakesSnapshot(2.0));
    EXPECT_FALSE(PassTakesSnapshot(2.0));
}

TEST_F(AutomaticSnapshots, OffUnlessTheSettingAsks) {
    WriteTextFile("config.ini", "[dev]\napsMinFrameTime = 1\n");
    Application::InitSettings("config.ini");
    AddList("Anything");
    FakeFrameClock::Install(100000.0, 1.0);
    Application::StartFrameLoop();
    // The frame lasts 15 * 4 = 60 ms, far above the threshold of 1, so the frame time is not what
    // prevents the snapshot.
    EXPECT_FALSE(PassTakesSnapshot(4.0));
}

} // namespace
