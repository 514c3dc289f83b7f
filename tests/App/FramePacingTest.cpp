#include "AppTestUtils.h"
#include "FakeFrameClock.h"
#include "LogCapture.h"

#include <Engine/Utilities/StringUtils.h>

#include <cmath>
#include <limits>

namespace {

class FramePacing : public GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        FakeFrameClock::Install(1000.0, 1.0 / 1024);
        Application::FirstFrame = false;
    }
    void TearDown() override {
        Scene::Dispose();
        GameFolderTest::TearDown();
    }
    double FrameTime() const { return 1000.0 / Application::TargetFPS; }

    // One pass of the loop after the clock was held up for `stall` ms;
    // checks that the scene ran as many update steps as the pass reports.
    int PassAfterStall(double stall) {
        FakeFrameClock::Time += stall;
        int framesBefore = Scene::Frame;
        int steps = Application::RunFrameLoopPass();
        EXPECT_EQ(Scene::Frame - framesBefore, steps);
        return steps;
    }
};

TEST_F(FramePacing, CatchUpStepsAreTheWholeFramesMissedAtMostFifteen) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int fps;
        double elapsed;
        int steps;
    } cases[] = {
        {60, 0.0, 1},      {60, 16.667, 1}, {60, 24.0, 1},   {60, 25.1, 2},   {60, 100.0, 6},
        {60, 266.0, 16},   {60, 1000.0, 16}, {60, 1e12, 16}, {60, inf, 16},   {60, -50.0, 1},
        {60, nan, 1},      {30, 49.0, 1},    {30, 51.0, 2},  {30, 100.0, 3},  {240, 10.0, 2},
        {1, 2600.0, 3},
    };
    for (const Case& c : cases) {
        Application::SetTargetFrameRate(c.fps);
        EXPECT_EQ(Application::GetUpdateSteps(c.elapsed), c.steps) << c.fps << " fps, " << c.elapsed << " ms";
    }
}

TEST_F(FramePacing, FirstFrameRunsOneStepWhateverTheDelay) {
    Application::FirstFrame = true;
    EXPECT_EQ(Application::GetUpdateSteps(1000.0), 1);
    EXPECT_EQ(Application::GetUpdateSteps(25.1), 1);
}

TEST_F(FramePacing, TargetFrameRateIsClampedToOneTo240) {
    struct Case {
        int asked, got;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {60, 60}, {240, 240}, {241, 240}, {500, 240}};
    for (const Case& c : cases) {
        Application::SetTargetFrameRate(c.asked);
        EXPECT_EQ(Application::TargetFPS, c.got) << c.asked;
    }
}

TEST_F(FramePacing, LoopRunsCatchUpStepsAfterStallsButNotOnTheFirstFrame) {
    Application::FirstFrame = true;
    Application::StartFrameLoop();
    EXPECT_EQ(PassAfterStall(500.0), 1) << "first frame";
    EXPECT_EQ(PassAfterStall(0.0), 1) << "on time";
    EXPECT_EQ(PassAfterStall(4 * FrameTime()), 5) << "four frames late";
    EXPECT_EQ(PassAfterStall(0.0), 1);
    EXPECT_EQ(PassAfterStall(1000.0), 16) << "a second late: fifteen more at most";
    EXPECT_EQ(PassAfterStall(0.0), 1);
}

TEST_F(FramePacing, LoopWaitsOutTheFrameTime) {
    Application::StartFrameLoop();
    double start = FakeFrameClock::Time;
    for (int i = 0; i < 10; i++)
        Application::RunFrameLoopPass();
    // Each pass starts at least one frame time after the one before, and
    // the active wait ends within a few clock readings of it.
    double perPass = (FakeFrameClock::Time - start) / 10;
    EXPECT_GE(perPass, FrameTime());
    EXPECT_LT(perPass, FrameTime() + 1.0);
}

// Ticks that ask for a scene change as the pass's second update step ends:
// the pass reads the clock once, the frame once at its start and twice for
// each of its two stages before the steps, then twice for input and twice
// for the update of each step.
static long ReadsSincePassStart = -1;
static double TicksThatChangeSceneDuringTheSecondStep() {
    double now = FakeFrameClock::GetTicks();
    if (ReadsSincePassStart >= 0 && ++ReadsSincePassStart == 1 + 1 + 2 * 2 + 2 * 4)
        StringUtils::Copy(Scene::NextScene, "Scenes/Next.tmx", sizeof Scene::NextScene);
    return now;
}

TEST_F(FramePacing, SceneChangeEndsTheFramesStepsAndTheNextLoadRunsOneStep) {
    Application::StartFrameLoop();
    Application::PacingClock.GetTicks = TicksThatChangeSceneDuringTheSecondStep;
    FakeFrameClock::Time += 5 * FrameTime();
    int framesBefore = Scene::Frame;
    ReadsSincePassStart = 0;
    // The stall asks for five steps; the change requested in the second
    // ends them there.
    EXPECT_EQ(Application::RunFrameLoopPass(), 5);
    ReadsSincePassStart = -1;
    EXPECT_EQ(Scene::Frame - framesBefore, 2);
    EXPECT_STREQ(Scene::NextScene, "Scenes/Next.tmx");

    // The next frame applies it (and restarts), however late it is ...
    FakeFrameClock::Time += 5 * FrameTime();
    {
        LogCapture log; // the scene file does not exist
        Application::RunFrameLoopPass();
    }
    EXPECT_STREQ(Scene::CurrentScene, "Scenes/Next.tmx");
    EXPECT_EQ(Scene::NextScene[0], '\0');
    EXPECT_TRUE(Application::FirstFrame);
    // ... and the pass after it runs a single step, however long the load took.
    EXPECT_EQ(PassAfterStall(1000.0), 1);
}

TEST_F(FramePacing, ClockReadingsStayExactAfterHoursOfPlay) {
    // Ten hours in, single precision has 4 ms between neighbouring values:
    // 25.2 ms would read as 24 ms and lose the catch-up step it earns.
    FakeFrameClock::Install(36000000.0, 0.0);
    Application::StartFrameLoop();
    FakeFrameClock::Time = 36000000.0 + 25.2;
    FakeFrameClock::Step = 1.0 / 1024;
    EXPECT_EQ(Application::RunFrameLoopPass(), 2);
}

TEST_F(FramePacing, FramesPerSecondOverOneGroupOfTargetFrames) {
    Application::CurrentFPS = 0.0f;
    Application::StartFrameLoop();
    for (int i = 0; i < 59; i++)
        Application::RunFrameLoopPass();
    EXPECT_EQ(Application::CurrentFPS, 0.0f) << "the group is not complete";
    Application::RunFrameLoopPass();
    // Sixty frames of just over 1000 / 60 ms: 1000 whole milliseconds.
    EXPECT_FLOAT_EQ(Application::CurrentFPS, 60.0f);
}

TEST_F(FramePacing, LoweringTheTargetMidGroupStillEndsTheGroup) {
    Application::CurrentFPS = 0.0f;
    Application::StartFrameLoop();
    for (int i = 0; i < 10; i++)
        Application::RunFrameLoopPass();
    Application::SetTargetFrameRate(5);
    Application::RunFrameLoopPass();
    // Eleven frames counted, more than the new target of five: the group
    // ends here instead of running on until the count wraps.
    EXPECT_GT(Application::CurrentFPS, 0.0f);
    Application::CurrentFPS = 0.0f;
    for (int i = 0; i < 4; i++)
        Application::RunFrameLoopPass();
    EXPECT_EQ(Application::CurrentFPS, 0.0f);
    Application::RunFrameLoopPass();
    EXPECT_FLOAT_EQ(Application::CurrentFPS, 5.0f);
}

} // namespace
