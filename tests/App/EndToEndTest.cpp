#include "ProgramRunner.h"
#include "XServer.h"
#include "ResourceTypes/PackWriter.h"
#include "TestUtils.h"

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const HeadlessDrivers[] = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "SDL_RENDER_DRIVER=software"};

std::vector<std::string> Headless() {
    return std::vector<std::string>(std::begin(HeadlessDrivers), std::end(HeadlessDrivers));
}

// A game folder for build/zavel in a temporary folder.
class Program : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(access(ZAVEL_BINARY, X_OK), 0) << ZAVEL_BINARY; }

    void Write(const std::string& name, const std::string& text) { WriteTextFileInFolders(Dir.File(name), text); }
    std::string Log() const { return ReadTextFile(Dir.File("Orvanta.log")); }
    // Error lines of the log, less the one every game without compiled
    // scripts logs (it has no class map).
    std::string UnexpectedErrors() const {
        std::string errors, line;
        std::istringstream lines(Log());
        while (std::getline(lines, line)) {
            if (line.find("ERROR:") != std::string::npos && line.find("Could not find ClassMap!") == std::string::npos)
                errors += line + "\n";
        }
        return errors;
    }

    // Starts the program, lets it run frames once start-up is done (the
    // line `reached` is out), stops it with the signal and returns its exit
    // status. A signal during start-up ends the program there, so a run
    // that loads a scene waits for the scene's line.
    int RunUntilSignal(int signal, std::vector<std::string> environment, std::vector<std::string> args = {},
        const std::string& reached = "Loaded scene \"") {
        std::vector<std::string> program = {ZAVEL_BINARY};
        program.insert(program.end(), args.begin(), args.end());
        ProgramRunner run(Dir.Path, program, environment);
        EXPECT_TRUE(run.Started());
        EXPECT_TRUE(run.WaitForOutput(reached)) << run.Output();
        // Start-up ends by entering the frame loop; give it a few frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        run.Signal(signal);
        int status = run.WaitForExit();
        Output = run.Output();
        return status;
    }

    TempDir Dir;
    std::string Output;
};

const char* const GameConfig = R"(<?xml version="1.0"?>
<game>
  <gameTitle>Test Game</gameTitle>
  <display><width>320</width><height>240</height></display>
  <activeCategory>0</activeCategory>
</game>
)";

const char* const SceneConfig = R"(<scenes>
  <category name="Main"><scene name="Start" fileExtension="tmx"/></category>
</scenes>
)";

TEST_F(Program, HeadlessRunStartsUpRunsAndStopsOnSigint) {
    Write("Resources/GameConfig.xml", GameConfig);
    Write("Resources/SceneConfig.xml", SceneConfig);
    Write("Resources/Scenes/Start.tmx", "<map/>");
    Write("config.ini", "[dev]\nrenderer = sdl2\nlogLevel = -1\n");

    EXPECT_EQ(RunUntilSignal(SIGINT, Headless()), 0);
    std::vector<std::string> lines = {
        "     INFO: Zavel Game Engine 1.3.0-indev\n",
        "     INFO: System Memory: ",
        "  VERBOSE: Window Size: 848 x 480\n",
        "     INFO: VSync: true\n",
        "  WARNING: Cannot find \"Data.zavel\".\n",
        "  VERBOSE: Loaded scene list (2 categories, 1 scenes)\n",
        "     INFO: Current Platform: Linux\n",
        "  VERBOSE: Loaded scene \"Scenes/Start.tmx\"\n",
        "  VERBOSE: Printing unfreed memory... (0 count)\n",
    };
    ExpectInOrder(Log(), lines);
    ExpectInOrder(Output, lines);
    EXPECT_EQ(UnexpectedErrors(), "") << Log();
}

TEST_F(Program, SigtermStopsItTooAndTheLogStartsFresh) {
    Write("Orvanta.log", "old log\n");
    Write("config.ini", "[dev]\nrenderer = sdl2\n");
    EXPECT_EQ(RunUntilSignal(SIGTERM, Headless(), {}, "Current Platform: Linux"), 0);
    EXPECT_EQ(Log().rfind("     INFO: Zavel Game Engine 1.3.0-indev\n", 0), 0u) << Log();
}

TEST_F(Program, GameDataComesFromThePackAndTheModPackOverridesIt) {
    PackWriter data;
    data.Add("GameConfig.xml", "<game><startscene>Scenes/FromData.tmx</startscene></game>", PackWriter::Compressed);
    data.Add("Scenes/FromData.tmx", "<map/>", PackWriter::Compressed);
    // A map that reads only when it comes out of the cipher whole.
    data.Add("Scenes/FromMod.tmx", "<map><!--" + std::string(2000, 'm') + "--></map>",
        PackWriter::Compressed | PackWriter::Enciphered);
    ASSERT_TRUE(data.Write(Dir.File("Data.zavel")));
    PackWriter mod;
    mod.Add("GameConfig.xml", "<game><startscene>Scenes/FromMod.tmx</startscene></game>", PackWriter::Compressed);
    ASSERT_TRUE(mod.Write(Dir.File("Mod.zavel")));
    Write("config.ini", "[dev]\nrenderer = sdl2\nlogLevel = -1\n[game]\nmodpacks = Mod.zavel\n");

    EXPECT_EQ(RunUntilSignal(SIGINT, Headless()), 0);
    ExpectInOrder(Log(), {
        "     INFO: Using \"Data.zavel\"\n",
        "IMPORTANT: Using \"Mod.zavel\"\n",
        "     INFO: Current Platform: Linux\n",
        "  VERBOSE: Loaded scene \"Scenes/FromMod.tmx\"\n",
    });
    EXPECT_EQ(UnexpectedErrors(), "") << Log();
}

TEST_F(Program, WithoutVideoItEndsWithExitStatusMinusOne) {
    Write("config.ini", "[dev]\nrenderer = sdl2\nlogLevel = -1\n");
    std::vector<std::string> environment = Headless();
    environment[0] = "SDL_VIDEODRIVER=nosuchdriver";
    ProgramRunner run(Dir.Path, {ZAVEL_BINARY}, environment);
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.WaitForExit(), 255);
    ExpectInOrder(Log(), {
        "     INFO: Zavel Game Engine 1.3.0-indev\n",
        "    ERROR: Cannot run without video!\n",
        "  VERBOSE: Printing unfreed memory...", // Cleanup ran
    });
    EXPECT_EQ(Log().find("Current Platform"), std::string::npos);
}

TEST_F(Program, WithoutAudioItRunsSilent) {
    // Starting every SDL part at once fails as a whole when one part does;
    // the parts that start are kept.
    Write("config.ini", "[dev]\nrenderer = sdl2\nlogLevel = -1\n");
    std::vector<std::string> environment = Headless();
    environment[1] = "SDL_AUDIODRIVER=nosuchdriver";
    EXPECT_EQ(RunUntilSignal(SIGINT, environment, {}, "Current Platform: Linux"), 0);
    ExpectInOrder(Log(), {
        "     INFO: SDL_Init failed with error: ",
        "  WARNING: Could not start SDL audio: ",
        "  VERBOSE: Window Size: 848 x 480\n",
        "    ERROR: Could not open audio device!\n",
        "     INFO: Current Platform: Linux\n",
    });
}

TEST_F(Program, WindowThatCannotBeMadeEndsWithExitStatusMinusOne) {
    // The dummy video driver has no OpenGL, the default renderer.
    Write("config.ini", "[dev]\nlogLevel = -1\n");
    ProgramRunner run(Dir.Path, {ZAVEL_BINARY}, Headless());
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.WaitForExit(), 255);
    ExpectInOrder(Log(), {
        "    ERROR: Could not create window: ",
        "  VERBOSE: Printing unfreed memory...",
    });
    EXPECT_EQ(Log().find("Current Platform"), std::string::npos);
}

TEST_F(Program, RendererThatCannotBeMadeEndsWithExitStatusMinusOne) {
    // Without the software render driver named, the dummy video driver
    // offers no accelerated renderer.
    Write("config.ini", "[dev]\nrenderer = sdl2\nlogLevel = -1\n");
    std::vector<std::string> environment = Headless();
    environment[2] = "SDL_RENDER_DRIVER=";
    ProgramRunner run(Dir.Path, {ZAVEL_BINARY}, environment);
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.WaitForExit(), 255);
    ExpectInOrder(Log(), {
        "     INFO: Renderer: SDL2\n",
        "    ERROR: Could not create SDL2 renderer: ",
        "  VERBOSE: Printing unfreed memory...",
    });
    EXPECT_EQ(Log().find("Window Size"), std::string::npos) << "start-up went no further";
}

TEST_F(Program, CommandLineSceneOutsideResourcesIsRefused) {
    Write("Resources/GameConfig.xml",
        "<game><engine><allowCmdLineSceneLoad>true</allowCmdLineSceneLoad></engine>"
        "<startscene>Scenes/Configured.tmx</startscene></game>");
    Write("config.ini", "[dev]\nrenderer = sdl2\nlogLevel = -1\n");
    EXPECT_EQ(RunUntilSignal(SIGINT, Headless(), {"/tmp/Elsewhere/a.tmx"}, "not inside Resources folder!"), 0);
    EXPECT_NE(Log().find("  WARNING: Map file \"/tmp/Elsewhere/a.tmx\" not inside Resources folder!\n"),
        std::string::npos)
        << Log();
    EXPECT_EQ(Log().find("Loaded scene \""), std::string::npos) << "no scene instead of the configured one";
}

TEST_F(Program, CommandLineSceneInsideResourcesIsLoaded) {
    Write("Resources/GameConfig.xml",
        "<game><engine><allowCmdLineSceneLoad>true</allowCmdLineSceneLoad></engine>"
        "<startscene>Scenes/Configured.tmx</startscene></game>");
    Write("Resources/Scenes/Given.tmx", "<map/>");
    Write("config.ini", "[dev]\nrenderer = sdl2\nlogLevel = -1\n");
    EXPECT_EQ(RunUntilSignal(SIGINT, Headless(), {Dir.Path + "/Resources/Scenes/Given.tmx"}), 0);
    EXPECT_NE(Log().find("  VERBOSE: Loaded scene \"Scenes/Given.tmx\"\n"), std::string::npos) << Log();
}

TEST_F(Program, RealWindowUnderXvfbWithOpenGL) {
    if (!PrivateXServer::Available())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    PrivateXServer server("1024x768x24");
    ASSERT_TRUE(server.Started()) << "Xvfb did not start";
    Write("Resources/GameConfig.xml", GameConfig);
    Write("config.ini", "[display]\nvsync = false\n[dev]\nlogLevel = -1\n");
    // The program runs in a shell on the private X server; the shell stops it
    // with SIGTERM (its own background job cannot hear SIGINT) once the
    // test drops the file "stop".
    std::string script = "\"$0\" & pid=$!; while [ ! -f stop ]; do sleep 0.05; done; kill -TERM $pid; wait $pid";
    // The OpenGL driver is unloaded before a sanitizer build's leak check
    // runs, so the blocks it keeps show up as leaks of an unknown module
    // that no suppression can name; the headless runs check the engine's
    // own leaks.
    const char* sanitizer = getenv("ASAN_OPTIONS");
    std::string asanOptions = std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":detect_leaks=0";
    ProgramRunner run(Dir.Path, {"/bin/sh", "-c", script, ZAVEL_BINARY},
        {"DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "SDL_RENDER_DRIVER=", asanOptions});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForOutput("Current Platform: Linux")) << run.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Write("stop", "");
    EXPECT_EQ(run.WaitForExit(), 0) << run.Output();
    ExpectInOrder(Log(), {
        "  VERBOSE: Window Size: 848 x 480\n",
        "     INFO: VSync: false\n",
        "  VERBOSE: Max Texture Size: ",
        "     INFO: Current Platform: Linux\n",
        "  VERBOSE: Printing unfreed memory...",
    });
    EXPECT_EQ(UnexpectedErrors(), "") << Log();
}

// The demo game as a newcomer first runs it: its scripts start the theme
// and the jump sound, which SDL's disk driver writes to a file, and list
// the controls its configuration binds.
TEST_F(Program, DemoPlaysItsMusicAndJumpSound) {
    std::string demo = std::string(ZAVEL_SOURCE_DIR) + "/Demo";
    ASSERT_EQ(std::system(("cp -r '" + demo + "/Resources' '" + demo + "/Scripts' '" + Dir.Path + "'").c_str()), 0);
    std::system(("rm -rf '" + Dir.Path + "/Resources/Objects'").c_str());
    Write("config.ini", "[dev]\nrenderer = sdl2\n");
    std::string capture = Dir.File("capture.raw");
    ProgramRunner run(Dir.Path, {ZAVEL_BINARY},
        {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture, "SDL_RENDER_DRIVER=software"});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForOutput("Current Platform: Linux")) << run.Output();
    // Half a second of 44,100 Hz 16-bit stereo.
    for (int wait = 0; wait < 2400 && ReadTextFile(capture).size() < 88200; wait++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    run.Signal(SIGTERM);
    EXPECT_EQ(run.WaitForExit(), 0) << run.Output();
    ExpectInOrder(Log(), {
        "     INFO: \"Theme playing: 1\"\n",
        "     INFO: \"left: LEFT, A, button DPAD_LEFT, -LEFTX\"\n",
        "     INFO: \"jump: SPACE, button A\"\n",
    });
    EXPECT_EQ(UnexpectedErrors(), "") << Log();
    std::string bytes = ReadTextFile(capture);
    ASSERT_GE(bytes.size(), 88200u);
    int loudest = 0;
    for (size_t i = 0; i + 2 <= 88200; i += 2) {
        int16 value;
        memcpy(&value, bytes.data() + i, 2);
        loudest = std::max(loudest, abs((int)value));
    }
    EXPECT_GT(loudest, 1000) << "the first half second is silent";
}

// The demo's hero moves as the getting-started game's player does, by
// path-grip movement over the meadow's tile collision: it falls onto the
// grass, runs left until the raised grass stops it, jumps onto that, runs
// off its far end and falls back. A script added to the demo steers it by
// extending its class, in place of the keyboard.
TEST_F(Program, DemoHeroRunsAndJumpsOverTheMeadowsTiles) {
    std::string demo = std::string(ZAVEL_SOURCE_DIR) + "/Demo";
    ASSERT_EQ(std::system(("cp -r '" + demo + "/Resources' '" + demo + "/Scripts' '" + Dir.Path + "'").c_str()), 0);
    std::system(("rm -rf '" + Dir.Path + "/Resources/Objects'").c_str());
    Write("config.ini", "[dev]\nrenderer = sdl2\n");
    Write("Scripts/Autopilot.zsl", R"(class Hero+ {
    Steering() { return Scene_Frame >= 30 ? -1 : 0; }
    WantsJump() { return Scene_Frame == 100; }
    UpdateLate() {
        if (Scene_Frame % 10 == 0)
            print String.Format("frame %d x %.0f y %.0f ground %d", Scene_Frame, this.X, this.Y, this.OnGround);
        if (Scene_Frame == 200)
            Application.Quit();
    }
}
)");
    ProgramRunner run(Dir.Path, {ZAVEL_BINARY},
        {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "SDL_RENDER_DRIVER=software"});
    ASSERT_TRUE(run.Started());
    ASSERT_EQ(run.WaitForExit(), 0) << run.Output();

    // The grass's top is at y = 432 and the raised grass's (x 320 to 448)
    // at 400; the hero's position is 12 pixels above its feet.
    struct Case {
        int Frame;
        const char* What;
        int X, Y, OnGround;
    } cases[] = {
        {0, "placed in the air", 600, 380, 0},
        {20, "landed on the grass", 600, 420, 1},
        {50, "running left", 537, 420, 1},
        {90, "stopped by the raised grass's side", 453, 420, 1},
        {120, "in the air over it", 402, 357, 0},
        {140, "landed on the raised grass", 342, 388, 1},
        {200, "back on the grass after running off its end", 162, 420, 1},
    };
    std::string output = run.Output();
    for (const Case& c : cases) {
        std::string line = "\"frame " + std::to_string(c.Frame) + " x " + std::to_string(c.X) + " y " +
                           std::to_string(c.Y) + " ground " + std::to_string(c.OnGround) + "\"";
        EXPECT_NE(output.find(line), std::string::npos) << c.What << ": no " << line << "\n" << output;
    }
    EXPECT_NE(output.find("\"Hero jumps at x = 453.000000\""), std::string::npos) << output;
    EXPECT_EQ(UnexpectedErrors(), "") << Log();
}

} // namespace
