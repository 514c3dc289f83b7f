/*
 * Sends SDL events and direct calls through Application's window and event code, and reads the
 * outcome from its static state, the SDL window and the log. The window fixture starts each test
 * with an empty event queue; a test pushes its events and then calls PollEvents, which handles
 * them in one pass. The tests after it need no window: they cover the scene path in a command line
 * argument, the platform and version names, and message boxes, whose fixture saves and restores
 * the environment variables it changes.
 */
#include "AppTestUtils.h"
#include "LogCapture.h"

#include <Engine/InputManager.h>

namespace {

// A window on SDL's dummy video driver, as a headless run has.
class WindowEvents : public GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        Application::Window = SDL_CreateWindow("test", 0, 0, 848, 480, 0);
        ASSERT_NE(Application::Window, nullptr) << SDL_GetError();
        // SDL may queue events of its own while the window is made. Clearing them leaves
        // PollEvents with what the test itself pushes.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // Set so that the quit test sees a change from true to false, and not a false that was
        // there before.
        Application::Running = true;
    }
    // This runs even when SetUp stopped early, so the window may be null. It is destroyed while
    // the video subsystem is still up, and the static pointer is cleared so that nothing later
    // finds a dead window.
    void TearDown() override {
        if (Application::Window)
            SDL_DestroyWindow(Application::Window);
        Application::Window = NULL;
        Application::Running = false;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        GameFolderTest::TearDown();
    }
    // Key code and scancode are filled in to agree with each other, and the zeroed event means no
    // modifiers and no repeat. SDL_PushEvent gives 1 when the event was queued; a failed ASSERT
    // leaves this helper only, not the calling test.
    static void PushKey(SDL_Keycode key) {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
};

TEST_F(WindowEvents, QuitEndsTheLoopAfterThePass) {
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    Application::PollEvents();
    EXPECT_FALSE(Application::Running);
}

TEST_F(WindowEvents, FullscreenKeyTogglesTheWindow) {
    // This fixture reads no settings file, so the test sets the bind it relies on itself.
    Application::SetKeyBind(KeyBind_Fullscreen, Key_F4);
    ASSERT_FALSE(Application::GetWindowFullscreen());
    PushKey(SDLK_F4);
    Application::PollEvents();
    EXPECT_TRUE(Application::GetWindowFullscreen());
    PushKey(SDLK_F5);
    Application::PollEvents();
    EXPECT_TRUE(Application::GetWindowFullscreen()) << "other keys do nothing";
    PushKey(SDLK_F4);
    Application::PollEvents();
    EXPECT_FALSE(Application::GetWindowFullscreen());
}

TEST_F(WindowEvents, UnboundFullscreenBindMatchesNoKey) {
    Application::SetKeyBind(KeyBind_Fullscreen, -1);
    EXPECT_EQ(Application::GetKeyBindSDL(KeyBind_Fullscreen), 0);
    // A key that SDL cannot name reports key code 0, the code of an
    // unbound bind.
    PushKey(SDLK_UNKNOWN);
    PushKey(SDLK_F4);
    Application::PollEvents();
    // Comparing key codes alone would find 0 equal to 0 for the first event and switch the window
    // to fullscreen.
    EXPECT_FALSE(Application::GetWindowFullscreen());
}

// The handler is called directly, with the return values of an SDL event filter: 0 drops the event
// and 1 lets it through. The key event passes and adds no line to the log.
TEST_F(WindowEvents, ApplicationLifeCycleEventsAreLoggedAndDropped) {
    LogCapture log;
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_APP_LOWMEMORY;
    EXPECT_EQ(Application::HandleAppEvents(NULL, &event), 0);
    event.type = SDL_APP_DIDENTERFOREGROUND;
    EXPECT_EQ(Application::HandleAppEvents(NULL, &event), 0);
    event.type = SDL_KEYDOWN;
    EXPECT_EQ(Application::HandleAppEvents(NULL, &event), 1);
    EXPECT_EQ(log.Text(), "  VERBOSE: SDL_APP_LOWMEMORY\n  VERBOSE: SDL_APP_DIDENTERFOREGROUND\n");
}

// Flags 1 and 2 add the name of the viewed path to the title; 0 and 3 leave it bare.
TEST_F(WindowEvents, TitleShowsTheTileCollisionView) {
    struct Case {
        int flag;
        const char* shown;
    } cases[] = {{0, "My Game"}, {1, "My Game (Viewing Path A)"}, {2, "My Game (Viewing Path B)"}, {3, "My Game"}};
    for (const Case& c : cases) {
        Scene::ShowTileCollisionFlag = c.flag;
        Application::SetWindowTitle("My Game");
        EXPECT_STREQ(SDL_GetWindowTitle(Application::Window), c.shown);
    }
    // With the flag back at 0 no suffix joins the long title, and the static value does not leak
    // into later tests.
    Scene::ShowTileCollisionFlag = 0;
    std::string longTitle(300, 'x');
    Application::SetWindowTitle(longTitle.c_str());
    // Of 300 characters 255 are kept. Building the string from WindowTitle also relies on the cut
    // text still ending in a null character.
    EXPECT_EQ(std::string(Application::WindowTitle), longTitle.substr(0, 255));
}

// The window goes to 1280 by 720 while WindowWidth and WindowHeight stay at 848 by 480, so those
// two cannot be used to learn the current size of the window.
TEST_F(WindowEvents, WindowSizeIsSetButTheConfiguredSizeKept) {
    Application::SetWindowSize(1280, 720);
    int width, height;
    SDL_GetWindowSize(Application::Window, &width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    EXPECT_EQ(Application::WindowWidth, 848);
    EXPECT_EQ(Application::WindowHeight, 480);
}

// SDL announces every controller already plugged in at start-up, after
// InputManager::Init has opened it: that must not fill a second slot with
// the same device, which would outlive the device's removal.
TEST_F(WindowEvents, ControllerPresentAtStartUpTakesOneSlot) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    // The device, with 6 axes, 15 buttons and no hats, is attached before InputManager::Init, so
    // that Init finds it and the announcement still waits in the queue for PollEvents.
    int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    if (device < 0) {
        // GTEST_SKIP returns from the test at once, so the subsystem has to be released before it.
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        GTEST_SKIP() << "this SDL has no virtual joysticks: " << SDL_GetError();
    }
    ASSERT_TRUE(SDL_IsGameController(device));

    InputManager::Init();
    Application::PollEvents();
    EXPECT_EQ(InputManager::NumControllers, 1);
    ASSERT_EQ(InputManager::Controllers.size(), 1u);
    EXPECT_TRUE(InputManager::Controllers[0]->Connected);

    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
    Application::PollEvents();
    // A slot may stay in the list after the removal, as long as it no longer counts as connected.
    for (Controller* controller : InputManager::Controllers)
        EXPECT_FALSE(controller->Connected) << "a removed device leaves no open slot";

    // Taken down in reverse order: InputManager goes while SDL's controller subsystem is still
    // running.
    InputManager::Dispose();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// The folder name is found in any mix of case and with either kind of slash, and the path after it
// comes back with forward slashes only: "Stages/Zone1\Scene1.bin" becomes
// "Stages/Zone1/Scene1.bin".
TEST(CommandLineScene, PathInsideAResourcesFolder) {
    struct Case {
        const char* argument;
        const char* path; // null: outside
    } cases[] = {
        {"C:\\Game\\Resources\\Scenes\\Level1.zcsn", "Scenes/Level1.zcsn"},
        {"/home/u/RESOURCES/a.zcsn", "a.zcsn"},
        {"/games/x/Resources/Stages/Zone1\\Scene1.bin", "Stages/Zone1/Scene1.bin"},
        {"Resources/a.zcsn", NULL}, // the marker needs the slash before it
        {"/home/u/Scenes/a.zcsn", NULL},
        {"", NULL},
    };
    for (const Case& c : cases) {
        // The function takes a writable char*, so it gets a copy and not the string literal. For
        // the empty case &argument[0] points at the terminating null, which makes it an empty text
        // and not a null pointer.
        std::string argument = c.argument;
        char* path = Application::FindScenePathInArgument(&argument[0]);
        if (c.path)
            EXPECT_STREQ(path, c.path) << c.argument;
        else
            EXPECT_EQ(path, nullptr) << c.argument;
    }
    EXPECT_EQ(Application::FindScenePathInArgument(NULL), nullptr);
}

TEST(Platform, ThisBuildIsLinux) {
    EXPECT_EQ(Application::Platform, 2);
    EXPECT_STREQ(Application::GetPlatformName(Application::Platform), "Linux");
    EXPECT_TRUE(Application::IsPC());
    EXPECT_FALSE(Application::IsMobile());
    EXPECT_TRUE(Application::IsWindowResizeable());
    // The place in this list is the platform number, so Linux stands at index 2. The numbers just
    // outside, 8 and -1, give "Unknown".
    const char* names[] = {"Windows", "MacOS", "Linux", "Nintendo Switch", "PlayStation", "Xbox", "Android", "iOS"};
    for (int i = 0; i < 8; i++)
        EXPECT_STREQ(Application::GetPlatformName(i), names[i]);
    EXPECT_STREQ(Application::GetPlatformName(8), "Unknown");
    EXPECT_STREQ(Application::GetPlatformName(-1), "Unknown");
}

TEST(EngineVersion, IsOnePointThreeIndev) {
    Application::MakeEngineVersion();
    EXPECT_STREQ(Application::EngineVersion, "1.3.0-indev");
}

// Message boxes never show, and never wait for a click, on a headless run.
class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        SaveEnv("SDL_VIDEODRIVER", SavedDriver, HadDriver);
        SaveEnv("DISPLAY", SavedDisplay, HadDisplay);
        SaveEnv("WAYLAND_DISPLAY", SavedWayland, HadWayland);
    }
    void TearDown() override {
        RestoreEnv("SDL_VIDEODRIVER", SavedDriver, HadDriver);
        RestoreEnv("DISPLAY", SavedDisplay, HadDisplay);
        RestoreEnv("WAYLAND_DISPLAY", SavedWayland, HadWayland);
    }
    // The flag keeps an unset variable apart from an empty one, since both leave an empty string
    // in value. The text is copied because a later setenv may invalidate the pointer from getenv.
    static void SaveEnv(const char* name, std::string& value, bool& had) {
        const char* now = getenv(name);
        had = now != NULL;
        value = now ? now : "";
    }
    static void RestoreEnv(const char* name, const std::string& value, bool had) {
        if (had)
            setenv(name, value.c_str(), 1);
        else
            unsetenv(name);
    }
    static bool Show() {
        SDL_MessageBoxButtonData buttons[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"}};
        // The only button has the id 1, so 42 can only remain if the call left the variable alone.
        int chosen = 42;
        bool shown = Application::ShowMessageBox(SDL_MESSAGEBOX_ERROR, "Title", "Message", buttons, 1, &chosen);
        EXPECT_EQ(chosen, 42) << "no button is reported for a box that was not shown";
        return shown;
    }
    std::string SavedDriver, SavedDisplay, SavedWayland;
    bool HadDriver, HadDisplay, HadWayland;
};

TEST_F(MessageBoxes, NotShownWithTheDummyVideoDriver) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("DISPLAY", ":99", 1); // even when a display is named
    EXPECT_FALSE(Application::CanShowMessageBox());
    EXPECT_FALSE(Show());
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_FALSE(Show());
}

TEST_F(MessageBoxes, NotShownWhileTheDummyDriverRuns) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    // The driver was chosen while the variable was set and keeps running after it is gone. With a
    // display named as well, only the running driver is left to show that no box can appear.
    unsetenv("SDL_VIDEODRIVER");
    setenv("DISPLAY", ":99", 1);
    EXPECT_FALSE(Application::CanShowMessageBox());
    EXPECT_FALSE(Show());
    // Stopped here so that the dummy driver does not decide the outcome of later tests.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// With no driver named, the answer rests on the display variables, and here neither X11 nor
// Wayland has one.
TEST_F(MessageBoxes, NotShownWithoutAWindowSystem) {
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(Application::CanShowMessageBox());
    EXPECT_FALSE(Show());
}

} // namespace
