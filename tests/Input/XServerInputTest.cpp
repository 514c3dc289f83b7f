// The whole path from an X server to an action: a real window under a
// private X server, key and mouse events made by xdotool through the
// server's XTEST extension, SDL's X11 driver, the input manager's poll and
// a player's action.

#include "Input/InputTestUtils.h"

#include "App/ProgramRunner.h"
#include "XServer.h"

#include <SDL_syswm.h>

#include <chrono>
#include <sys/stat.h>

namespace {

class XServerInput : public testing::Test {
protected:
    TempDir Dir;
    std::string Display;

    // Runs xdotool against the server with the given commands.
    int XDoTool(const std::string& xdotool, const std::vector<std::string>& commands) {
        std::vector<std::string> program = {xdotool};
        program.insert(program.end(), commands.begin(), commands.end());
        // Its own folder: each runner writes "stdout.txt" where it runs.
        std::string folder = Dir.File("xdotool");
        mkdir(folder.c_str(), 0755);
        ProgramRunner run(folder, program, {"DISPLAY=" + Display});
        return run.Started() ? run.WaitForExit(30) : -1;
    }

    // Polls, as the frame loop does, until the condition holds; false when
    // the generous limit passes first. Each poll is one update step.
    template <typename Condition>
    static bool PollUntil(Condition condition) {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < limit) {
            SDL_PumpEvents();
            InputManager::Poll();
            if (condition())
                return true;
            SDL_Delay(5);
        }
        return false;
    }
};

TEST_F(XServerInput, KeyAndMouseEventsReachAPlayersAction) {
    std::string xdotool = FindOnPath("xdotool");
    if (!PrivateXServer::Available())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    if (xdotool.empty())
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    PrivateXServer server;
    ASSERT_TRUE(server.Started()) << "Xvfb did not start";
    Display = server.Display();

    ScopedEnv display("DISPLAY", Display), driver("SDL_VIDEODRIVER", "x11");
    // SDL drops a click that comes within 10 ms of the window taking the
    // focus, which the pointer entering it gives; xdotool clicks at once.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("input", 0, 0, 320, 240, SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info)) << SDL_GetError();
    std::string windowID = std::to_string((unsigned long)info.info.x11.window);

    InputManager::SetSource(NULL);
    InputManager::Init();
    XMLNode* config = ParseXMLText(R"(<game><controls><action>jump</action>
      <player id="1"><default action="jump"><key>SPACE</key></default></player></controls></game>)");
    ASSERT_NE(config, nullptr);
    InputManager::InitPlayerControls(config);
    XMLParser::Free(config);
    int jump = InputManager::GetActionID("jump");
    SDL_PumpEvents();

    // Events sent before the server has mapped the window would go to the
    // root window: wait until the window is shown, then move the pointer
    // into it, which gives it the keyboard.
    bool exposed = false;
    for (int i = 0; i < 2000 && !exposed; i++) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            exposed |= event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED;
        SDL_Delay(5);
    }
    ASSERT_TRUE(exposed) << "the window was never shown";
    ASSERT_EQ(XDoTool(xdotool, {"mousemove", "--sync", "--window", windowID, "40", "40"}), 0);
    ASSERT_EQ(XDoTool(xdotool, {"keydown", "space", "mousedown", "1"}), 0);
    bool sawPressed = false, sawMousePressed = false;
    EXPECT_TRUE(PollUntil([&] {
        sawPressed |= InputManager::IsActionPressed(0, jump);
        sawMousePressed |= (InputManager::MousePressed & 1) != 0;
        return InputManager::IsActionHeld(0, jump) && (InputManager::MouseDown & 1);
    }));
    EXPECT_TRUE(sawPressed) << "the step the key arrived in presses the action";
    EXPECT_TRUE(sawMousePressed);
    InputManager::Poll();
    EXPECT_TRUE(InputManager::IsActionHeld(0, jump, InputDevice_Keyboard));
    EXPECT_FALSE(InputManager::IsActionPressed(0, jump));
    EXPECT_TRUE(InputManager::IsKeyDown(Key_SPACE));

    ASSERT_EQ(XDoTool(xdotool, {"keyup", "space", "mouseup", "1"}), 0);
    bool sawReleased = false, sawMouseReleased = false;
    EXPECT_TRUE(PollUntil([&] {
        sawReleased |= InputManager::IsActionReleased(0, jump);
        sawMouseReleased |= (InputManager::MouseReleased & 1) != 0;
        return !InputManager::IsActionHeld(0, jump) && !(InputManager::MouseDown & 1);
    }));
    EXPECT_TRUE(sawReleased);
    EXPECT_TRUE(sawMouseReleased);

    InputManager::Dispose();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
