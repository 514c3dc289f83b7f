/*
 * Writes small settings files into the game folder, has Application read them, and checks where
 * each value arrives: in Application, Graphics, Log, Memory and AudioManager. Most tests go
 * through Start, which runs both reading steps; the tests of the missing file and of the renderer
 * call the steps themselves, to look at the state in between or to stop after the first. The
 * targets are static and outlive the document they came from, so each loop over several
 * configurations resets the application state before the next one.
 */
#include "AppTestUtils.h"
#include "LogCapture.h"

#include <Engine/InputManager.h>
#include <Engine/Rendering/GL/GLRenderer.h>
#include <Engine/Rendering/SDL2/SDL2Renderer.h>
#include <Engine/Rendering/Software/SoftwareRenderer.h>

#include <string>

namespace {

// User settings read from a "config.ini" in the game folder. Video runs
// on the dummy driver so SDL knows its key codes.
class UserSettings : public GameFolderTest {
protected:
    // The base fixture is set up first and taken down last. A failed ASSERT here makes GoogleTest
    // skip the test body, but TearDown still runs.
    void SetUp() override {
        GameFolderTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GameFolderTest::TearDown();
    }
    // InitSettings has to come before ReadSettings, because it provides the document that
    // ReadSettings works on. The file is named without a folder, so the test and Application meet
    // at the same file only while the working folder is the game folder.
    static void Start(const std::string& config) {
        WriteTextFile("config.ini", config);
        Application::InitSettings("config.ini");
        Application::ReadSettings();
    }
    static std::string Get(const char* section, const char* key) {
        const char* value = Application::Settings->GetProperty(section, key);
        return value ? value : "<none>";
    }
};

// No file and a file without the vsync key are two different cases: here vsync ends up off, while
// in the next test it stays on.
TEST_F(UserSettings, MissingFileGivesAnUnsavedDocumentWithVsyncOff) {
    Application::InitSettings("config.ini");
    ASSERT_NE(Application::Settings, nullptr);
    EXPECT_STREQ(Application::SettingsFile, "config.ini");
    EXPECT_FALSE(Graphics::VsyncEnabled);
    // access gives -1 for a file that does not exist, so the document so far lives in memory only.
    EXPECT_EQ(access("config.ini", F_OK), -1) << "nothing is written at start";

    // The file first appears at SaveSettings, filled with default values. The whole text is
    // compared, so the order of sections and keys, the blank line between sections and the spaces
    // around "=" are fixed by this check too.
    Application::ReadSettings();
    Application::SaveSettings();
    EXPECT_EQ(ReadTextFile("config.ini"),
        "[display]\nfullscreen = false\nvsync = false\n\n"
        "[audio]\nmasterVolume = 100\nmusicVolume = 100\nsoundVolume = 100\n");
}

TEST_F(UserSettings, FileWithoutVsyncKeyKeepsVsyncOn) {
    Start("[display]\nfullscreen = false\n");
    EXPECT_TRUE(Graphics::VsyncEnabled);
}

TEST_F(UserSettings, StartUpKeysReachTheirTargets) {
    Start("[display]\nvsync = false\nmultisample = 4\ndefaultMonitor = 1\n"
          "[dev]\nlogLevel = 2\ntrackMemory = true\n");
    EXPECT_FALSE(Graphics::VsyncEnabled);
    EXPECT_EQ(Graphics::MultisamplingEnabled, 4);
    EXPECT_EQ(Application::DefaultMonitor, 1);
    EXPECT_EQ(Log::LogLevel, 2);
    EXPECT_TRUE(Memory::IsTracking);
    // The flag is static and would stay on after this test, so it is turned off by hand.
    Memory::IsTracking = false;
}

// The numbers stay at 0 when their text is not a whole number; 1.5 is not cut down to 1. A boolean
// has no such failure: "yes" counts as false and turns vsync off, where leaving the key out would
// keep it on.
TEST_F(UserSettings, ValuesThatDoNotConvertKeepTheDefaults) {
    Start("[display]\nvsync = yes\nmultisample = four\ndefaultMonitor = 1.5\n[dev]\nlogLevel = high\n");
    EXPECT_FALSE(Graphics::VsyncEnabled) << "only \"true\" and \"1\" are true";
    EXPECT_EQ(Graphics::MultisamplingEnabled, 0);
    EXPECT_EQ(Application::DefaultMonitor, 0);
    EXPECT_EQ(Log::LogLevel, 0);
}

// Volumes are held to 0 to 100: 150 becomes 100 and -5 becomes 0, while 40 passes unchanged. Text
// that is no number, such as "loud", leaves the default of 100.
TEST_F(UserSettings, VolumesAreClampedAndMissingOnesWritten) {
    struct Case {
        const char* config;
        int master, music, sound;
    } cases[] = {
        {"[audio]\nmasterVolume = 150\nmusicVolume = -5\nsoundVolume = 40\n", 100, 0, 40},
        {"[audio]\nmasterVolume = loud\n", 100, 100, 100},
        {"[audio]\nsoundVolume = 0\n", 100, 100, 0},
    };
    for (const Case& c : cases) {
        // The volume in force serves as the default for a missing key. Without the reset, the
        // second case would start from the sound volume 40 of the first and not from 100.
        ResetApplicationState();
        Start(c.config);
        EXPECT_EQ(Application::MasterVolume, c.master) << c.config;
        EXPECT_EQ(Application::MusicVolume, c.music) << c.config;
        EXPECT_EQ(Application::SoundVolume, c.sound) << c.config;
        // AudioManager takes the volume as a fraction, so a setting of 40 arrives as 0.4.
        EXPECT_FLOAT_EQ(AudioManager::SoundVolume, c.sound / 100.0f) << c.config;
    }
    // The last case names only soundVolume, so these two values were put into the document by the
    // reading itself.
    EXPECT_EQ(Get("audio", "masterVolume"), "100");
    EXPECT_EQ(Get("audio", "musicVolume"), "100");
}

// The setters stand in for the game configuration and must run before Start. The file has no
// masterVolume, so 70 stays and is written into the document; its musicVolume of 20 replaces 60.
TEST_F(UserSettings, GameConfigurationVolumeIsTheDefaultTheSettingsReplace) {
    Application::SetMasterVolume(70);
    Application::SetMusicVolume(60);
    Start("[audio]\nmusicVolume = 20\n");
    EXPECT_EQ(Application::MasterVolume, 70);
    EXPECT_EQ(Get("audio", "masterVolume"), "70");
    EXPECT_EQ(Application::MusicVolume, 20);
}

TEST_F(UserSettings, EveryBindHasItsDefaultKey) {
    Start("");
    struct Case {
        int bind;
        const char* name;
        int key;
    } cases[] = {
        {KeyBind_Fullscreen, "fullscreen", Key_F4},
        {KeyBind_DevRestartApp, "devRestartApp", Key_F1},
        {KeyBind_DevRestartScene, "devRestartScene", Key_F6},
        {KeyBind_DevRecompile, "devRecompile", Key_F5},
        {KeyBind_DevPerfSnapshot, "devPerfSnapshot", Key_F3},
        {KeyBind_DevLayerInfo, "devLogLayerInfo", Key_F2},
        {KeyBind_DevFastForward, "devFastForward", Key_BACKSPACE},
        {KeyBind_DevFrameStepper, "devToggleFrameStepper", Key_F9},
        {KeyBind_DevStepFrame, "devStepFrame", Key_F10},
        {KeyBind_DevTileCol, "devShowTileCol", Key_F7},
        {KeyBind_DevObjectRegions, "devShowObjectRegions", Key_F8},
        {KeyBind_DevQuit, "devQuit", Key_ESCAPE},
    };
    // A new bind fails here until the table above gets a row for it.
    ASSERT_EQ(NUM_KEYBINDS, 12);
    for (const Case& c : cases) {
        // The loop variable refers into the array, so the pointer difference is the row number.
        // The rows must therefore stand in the order of the bind values, from 0 to 11.
        EXPECT_EQ(c.bind, &c - cases);
        EXPECT_STREQ(Application::GetKeyBindName(c.bind), c.name);
        EXPECT_EQ(Application::GetKeyBind(c.bind), c.key) << c.name;
        // The expected code is worked out in two steps, from engine key to scancode and from
        // scancode to SDL key code.
        EXPECT_EQ(Application::GetKeyBindSDL(c.bind),
            (int)SDL_GetKeyFromScancode((SDL_Scancode)InputManager::KeyToSDLScancode[c.key]))
            << c.name;
    }
    // Fixed values back up the loop, which takes its expectations from the engine's own constants
    // and scancode table. Binds 0 and 11 are fullscreen and devQuit, so these lines hold Key_F4 to
    // 56 and Key_ESCAPE to 37.
    EXPECT_EQ(Application::GetKeyBindSDL(KeyBind_Fullscreen), (int)SDLK_F4);
    EXPECT_EQ(Application::GetKeyBind(0), 56);
    EXPECT_EQ(Application::GetKeyBind(11), 37);
}

// Key names are matched with their case, so "F11" binds and "f11" unbinds. An empty value is not
// an unknown name: it leaves the default F4 in place.
TEST_F(UserSettings, KeyNamesBindKeysAndOtherNamesUnbind) {
    struct Case {
        const char* value;
        int key;
    } cases[] = {
        {"F11", Key_F11}, {"A", Key_A}, {"KP_ENTER", Key_KP_ENTER}, {"NOSUCHKEY", -1},
        {"f11", -1},      {"UNKNOWN", -1}, {"", Key_F4},
    };
    for (const Case& c : cases) {
        ResetApplicationState();
        Start(std::string("[keys]\nfullscreen = ") + c.value + "\n");
        EXPECT_EQ(Application::GetKeyBind(KeyBind_Fullscreen), c.key) << "'" << c.value << "'";
        if (c.key < 0)
            EXPECT_EQ(Application::GetKeyBindSDL(KeyBind_Fullscreen), 0) << c.value;
        EXPECT_EQ(Application::GetKeyBind(KeyBind_DevQuit), Key_ESCAPE) << "other binds keep their defaults";
    }
}

// Reading a bind outside 0 to 11 gives -1 as the key, 0 as the SDL code and null as the name; 12
// is the first index past the end.
TEST_F(UserSettings, BindIndexesAndKeysOutsideTheTablesAreRefused) {
    Start("");
    for (int bind : {-1, 12, 1000, -100000}) {
        Application::SetKeyBind(bind, Key_A);
        EXPECT_EQ(Application::GetKeyBind(bind), -1) << bind;
        EXPECT_EQ(Application::GetKeyBindSDL(bind), 0) << bind;
        EXPECT_EQ(Application::GetKeyBindName(bind), nullptr) << bind;
    }
    // No bind has Key_A by default, so finding it here would mean that one of the refused calls
    // had written to a real bind.
    for (int bind = 0; bind < NUM_KEYBINDS; bind++)
        EXPECT_NE(Application::GetKeyBind(bind), Key_A) << "no bind changed";

    // A key outside the table unbinds and does not leave the old key. Only the first pass shows
    // the change from Escape to -1; the later ones start unbound.
    for (int key : {103, 65535, -2, 1 << 20}) {
        Application::SetKeyBind(KeyBind_DevQuit, key);
        EXPECT_EQ(Application::GetKeyBind(KeyBind_DevQuit), -1) << key;
        EXPECT_EQ(Application::GetKeyBindSDL(KeyBind_DevQuit), 0) << key;
    }
    Application::SetKeyBind(KeyBind_DevQuit, Key_Q);
    EXPECT_EQ(Application::GetKeyBindSDL(KeyBind_DevQuit), (int)SDLK_q);
}

// ReloadSettings needs no ReadSettings after it: the volume and the key from the new file are in
// force as soon as it returns.
TEST_F(UserSettings, ReloadReplacesTheDocumentAndReappliesAudioAndKeys) {
    Start("[audio]\nmasterVolume = 50\n");
    WriteTextFile("other.ini", "[audio]\nmasterVolume = 30\n[keys]\ndevQuit = Q\n");
    Application::ReloadSettings("other.ini");
    EXPECT_STREQ(Application::SettingsFile, "other.ini");
    EXPECT_EQ(Application::MasterVolume, 30);
    EXPECT_EQ(Application::GetKeyBind(KeyBind_DevQuit), Key_Q);

    // Comparing the pointers shows that the failed reload kept the very same document, not an
    // equal copy.
    INI* kept = Application::Settings;
    Application::ReloadSettings("missing.ini");
    EXPECT_EQ(Application::Settings, kept) << "a file that does not open changes nothing";
    EXPECT_STREQ(Application::SettingsFile, "other.ini");
    EXPECT_FALSE(Application::LoadSettings("missing.ini"));
    EXPECT_FALSE(Application::LoadSettings(NULL));
}

TEST_F(UserSettings, SavingGoesToTheSettingsFileName) {
    Start("[dev]\nlogLevel = 0\n");
    Application::SetSettingsFilename("saved.ini");
    Application::SaveSettings();
    // Only a part of the file is looked for, because reading the settings also adds the volumes
    // that were missing.
    EXPECT_NE(ReadTextFile("saved.ini").find("[dev]\nlogLevel = 0\n"), std::string::npos);
    Application::SaveSettings("copy.ini");
    EXPECT_EQ(ReadTextFile("copy.ini"), ReadTextFile("saved.ini"));
}

// Renderer names are matched with their case, so "SDL2" falls back to opengl with a warning. A
// missing key gives opengl too, but without the warning.
TEST_F(UserSettings, RendererSettingChoosesTheBackEnd) {
    struct Case {
        const char* config;
        const char* renderer;
        bool warns;
    } cases[] = {
        {"", "opengl", false},
        {"[dev]\nrenderer = opengl\n", "opengl", false},
        {"[dev]\nrenderer = sdl2\n", "sdl2", false},
        {"[dev]\nrenderer = vulkan\n", "opengl", true},
        {"[dev]\nrenderer = SDL2\n", "opengl", true},
        {"[dev]\nrenderer = OpenGL\n", "opengl", true},
    };
    for (const Case& c : cases) {
        ResetApplicationState();
        WriteTextFile("config.ini", c.config);
        Application::InitSettings("config.ini");
        // The table is emptied so that the Clear entry checked below can only come from this
        // pass's ChooseBackend.
        SoftwareRenderer::BackendFunctions = GraphicsFunctions();
        LogCapture log;
        Graphics::ChooseBackend();
        bool sdl2 = strcmp(c.renderer, "sdl2") == 0;
        EXPECT_STREQ(Graphics::Renderer, c.renderer) << c.config;
        EXPECT_EQ(Graphics::Internal.Init, sdl2 ? &SDL2Renderer::Init : &GLRenderer::Init) << c.config;
        EXPECT_EQ(Graphics::GfxFunctions, &Graphics::Internal) << c.config;
        EXPECT_EQ(SoftwareRenderer::BackendFunctions.Clear, &SoftwareRenderer::Clear)
            << "the software table is built whatever the choice: " << c.config;
        EXPECT_EQ(log.Contains("Could not find renderer"), c.warns) << c.config;
        if (c.warns)
            EXPECT_TRUE(log.Contains("  WARNING: Could not find renderer \"")) << c.config;
        // The mask leaves just the OpenGL bit: 0 for sdl2, and the flag itself for opengl.
        EXPECT_EQ(Graphics::GetWindowFlags() & SDL_WINDOW_OPENGL, sdl2 ? 0u : (uint32)SDL_WINDOW_OPENGL);
        EXPECT_EQ(Graphics::PreferredPixelFormat,
            sdl2 ? (uint32)SDL_PIXELFORMAT_ARGB8888 : (uint32)SDL_PIXELFORMAT_ABGR8888);
    }
}

} // namespace
