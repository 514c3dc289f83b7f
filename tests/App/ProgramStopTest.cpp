// SIGINT and SIGTERM end build/zavel, with its whole shutdown and exit
// status 0, whatever it is doing: running a script that never returns (the
// init script, an entity's event, a class constructor while a scene loads)
// or, in a window, waiting for the answer to a "Syntax Error" or "Script
// Error" box, which goes with it. A second signal ends it at once. The
// waits below only stop a program that hangs; nothing is timed.

#include "ProgramRunner.h"
#include "XServer.h"
#include "TestUtils.h"

#include <Engine/Platforms/StopSignals.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

typedef std::vector<std::pair<std::string, std::string>> Files;

const char* const Settings = "[dev]\nrenderer = sdl2\nlogLevel = -1\n";

// Start-up makes the Static entity with the first scene; its GameStart
// makes a Looper that stays through the restart that follows.
const Files LooperInAnEvent = {
    {"Scripts/init.zsl", "print \"init\";\n"},
    {"Scripts/Static.zsl",
        "class Static {\n    GameStart() { Instance.Create(\"Looper\", 0, 0).Persistence = Persistence_SCENE; }\n}\n"},
    {"Scripts/Looper.zsl", "class Looper {\n    Update() {\n        print \"updating\";\n        while (true) {}\n    }\n}\n"},
    {"Resources/GameConfig.xml", "<game><startscene>Scenes/Start.tmx</startscene></game>"},
    {"Resources/Scenes/Start.tmx", "<map/>"},
};

// The scene places a Looper, whose constructor runs as the scene loads.
const Files LooperInALoad = {
    {"Scripts/init.zsl", "print \"init\";\n"},
    {"Scripts/Looper.zsl", "class Looper {\n    Looper() {\n        print \"constructing\";\n        while (true) {}\n    }\n}\n"},
    {"Resources/GameConfig.xml", "<game><startscene>Scenes/Start.tmx</startscene></game>"},
    {"Resources/Scenes/Start.tmx",
        "<map width=\"1\" height=\"1\" tilewidth=\"16\" tileheight=\"16\"><objectgroup name=\"things\">"
        "<object id=\"1\" name=\"Looper\" x=\"0\" y=\"0\"/></objectgroup></map>"},
};

const Files LooperAtStartUp = {
    {"Scripts/init.zsl", "print \"looping\";\nwhile (true) {}\n"},
};

class ProgramStop : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(access(ZAVEL_BINARY, X_OK), 0) << ZAVEL_BINARY; }

    void WriteGame(const TempDir& dir, const Files& files) {
        WriteTextFileInFolders(dir.File("config.ini"), Settings);
        for (const auto& file : files)
            WriteTextFileInFolders(dir.File(file.first), file.second);
    }
    static std::string Log(const TempDir& dir) { return ReadTextFile(dir.File("Orvanta.log")); }
};

TEST_F(ProgramStop, AScriptThatNeverReturnsStopsWhereItIsAndTheShutdownRuns) {
    struct {
        const char* Name;
        const Files& Game;
        const char* Reached; // printed once the script is in its loop
        int Signal;
        std::vector<std::string> Logged;
    } cases[] = {
        {"the init script", LooperAtStartUp, "\"looping\"", SIGTERM,
            {"In top-level function of init.zsl, line 2:", "Stopped by SIGTERM.", "SIGTERM received: shutting down."}},
        {"an entity's event", LooperInAnEvent, "\"updating\"", SIGINT,
            {"In method Looper::Update of Looper.zsl, line 4:", "Stopped by SIGINT.",
                "SIGINT received: shutting down."}},
        {"a scene load", LooperInALoad, "\"constructing\"", SIGTERM,
            {"Starting scene \"Scenes/Start.tmx\"", "In method Looper::Looper of Looper.zsl, line 4:",
                "Stopped by SIGTERM.", "SIGTERM received: shutting down."}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteGame(dir, c.Game);
        ProgramRunner run(dir.Path, {ZAVEL_BINARY}, LeakCheckedHeadlessEnvironment());
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitForOutput(c.Reached)) << c.Name << "\n" << run.Output();
        run.Signal(c.Signal);
        EXPECT_EQ(run.WaitForExit(20), 0) << c.Name << "\n" << run.Output();
        std::vector<std::string> logged = c.Logged;
        logged.push_back("Printing unfreed memory"); // the last step of the shutdown
        ExpectInOrder(Log(dir), logged);
        EXPECT_EQ(run.Output().find("Sanitizer"), std::string::npos) << c.Name << "\n" << run.Output();
    }
}

TEST_F(ProgramStop, ASecondSignalEndsItAtOnce) {
    TempDir dir;
    WriteGame(dir, LooperAtStartUp);
    ProgramRunner run(dir.Path, {ZAVEL_BINARY}, LeakCheckedHeadlessEnvironment());
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForOutput("\"looping\"")) << run.Output();
    // Both come before the shutdown the first one starts can end. Two
    // signals pending at once are delivered lowest number first, so either
    // may be the one that ends it.
    run.Signal(SIGTERM);
    run.Signal(SIGINT);
    int status = run.WaitForExit(20);
    EXPECT_TRUE(status == -1000 - SIGINT || status == -1000 - SIGTERM) << status << "\n" << run.Output();
    EXPECT_EQ(Log(dir).find("Printing unfreed memory"), std::string::npos) << Log(dir);
}

// The titles of the server's windows, one listing line each, or "" when
// x11-utils is not installed.
std::string WindowList(const std::string& display) {
    std::string command = "DISPLAY=" + display + " xwininfo -root -tree 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "";
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        text.append(chunk, got);
    pclose(pipe);
    return text;
}

TEST_F(ProgramStop, AnErrorBoxThatWaitsGoesWithTheProgram) {
    if (!PrivateXServer::Available())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    if (FindOnPath("xwininfo").empty())
        GTEST_SKIP() << "xwininfo is not installed (Debian package x11-utils)";
    PrivateXServer server;
    ASSERT_TRUE(server.Started()) << "Xvfb did not start";
    struct {
        const char* Box;
        const char* Init;
        int Signal;
    } cases[] = {
        {"Syntax Error", "var a = ;\n", SIGTERM},
        {"Script Error", "var nothing = null;\nwhile (true) { nothing.Go(); }\nprint \"went on\";\n", SIGINT},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteGame(dir, {{"Scripts/init.zsl", c.Init}});
        // SDL's X11 libraries keep blocks that a leak check would report.
        const char* sanitizer = getenv("ASAN_OPTIONS");
        std::string asanOptions = std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":detect_leaks=0";
        ProgramRunner run(dir.Path, {ZAVEL_BINARY},
            {"DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                "SDL_RENDER_DRIVER=software", asanOptions});
        ASSERT_TRUE(run.Started());
        std::string title = std::string("\"") + c.Box + "\"";
        bool shown = false;
        for (int wait = 0; wait < 1200 && !shown; wait++) {
            shown = WindowList(server.Display()).find(title) != std::string::npos;
            if (!shown)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(shown) << c.Box << "\n" << run.Output();
        run.Signal(c.Signal);
        EXPECT_EQ(run.WaitForExit(20), 0) << c.Box << "\n" << run.Output();
        std::string windows = WindowList(server.Display());
        EXPECT_EQ(windows.find(title), std::string::npos) << c.Box << " is left behind:\n" << windows;
        EXPECT_EQ(windows.find("\"Zavel Game Engine\""), std::string::npos) << windows;
        ExpectInOrder(Log(dir), {std::string(StopSignals::Name(c.Signal)) + " received: shutting down.",
                                    "Printing unfreed memory"});
        EXPECT_EQ(Log(dir).find("went on"), std::string::npos) << "no script runs after the signal\n" << Log(dir);
    }
}

} // namespace
