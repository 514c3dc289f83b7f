#ifndef TESTS_RENDERING_SDL2FRAMEUTILS_H
#define TESTS_RENDERING_SDL2FRAMEUTILS_H

// Frames drawn by the SDL2 back end for real: headless on SDL's dummy video
// driver with its software renderer, or in an X window on a private X
// server (ZAVEL_REAL_WINDOW set, SDL's default renderer). Frames are read
// back with SDL_RenderReadPixels and compared with the PNG files in
// tests/Rendering/golden. After a deliberate change of what is drawn,
// regenerate them and look at them before committing:
//     SDL_VIDEODRIVER=dummy ZAVEL_UPDATE_GOLDEN=1 build/tests/engine_tests --gtest_filter='SUITE.*'
// A frame that differs is written beside the test as NAME.actual.png.

#include "App/ProgramRunner.h"
#include "GraphicsTestUtils.h"
#include "PNGFile.h"
#include "XServer.h"

#include <Engine/Application.h>
#include <Engine/Rendering/SDL2/SDL2Renderer.h>

static inline bool InRealWindow() {
    return getenv("ZAVEL_REAL_WINDOW") != NULL;
}

// A window of Width x Height drawn by the SDL2 back end, cleared.
template <int Width, int Height>
class SDL2FrameTest : public ::testing::Test {
protected:
    static const int FrameWidth = Width;
    static const int FrameHeight = Height;

    void SetUp() override {
        ResetGraphicsSettings();
        if (!InRealWindow())
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        Application::Window = SDL_CreateWindow("frames", 0, 0, Width, Height, SDL_WINDOW_SHOWN);
        ASSERT_NE(Application::Window, nullptr) << SDL_GetError();
        Graphics::VsyncEnabled = false;
        SDL2Renderer::SetGraphicsFunctions();
        SoftwareRenderer::SetGraphicsFunctions();
        Graphics::Init();
        Graphics::Clear();
        SDL_RendererInfo info;
        if (InRealWindow() && SDL_GetRendererInfo(SDL_GetRenderer(Application::Window), &info) == 0)
            printf("drawn by SDL's %s renderer\n", info.name);
    }
    void TearDown() override {
        Graphics::Dispose();
        if (Application::Window)
            SDL_DestroyWindow(Application::Window);
        Application::Window = NULL;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        Graphics::VsyncEnabled = true;
        ResetGraphicsSettings();
    }

    static ARGBImage ReadFrame() {
        ARGBImage frame;
        frame.Width = Width;
        frame.Height = Height;
        frame.Pixels.resize(Width * Height);
        SDL2Renderer::CopyScreen(frame.Pixels.data(), Width, Height);
        return frame;
    }

    static void ExpectFrameMatchesGolden(const std::string& name) {
        ExpectMatchesGoldenImage(name, ReadFrame(), getenv("ZAVEL_UPDATE_GOLDEN") && !InRealWindow());
    }
};

// Runs the tests that `filter` picks again in a child on a private X
// server, with SDL's default video and render drivers, and expects all
// `count` of them to pass. Skips when no X server can be had.
static inline void ExpectFramesPassInRealWindow(const std::string& filter, int count) {
    if (InRealWindow())
        GTEST_SKIP() << "already in the real window";
    if (!PrivateXServer::Available())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb); the real-window frames are not checked";
    PrivateXServer server;
    ASSERT_TRUE(server.Started()) << "Xvfb did not start";
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';

    // The X and OpenGL driver libraries keep blocks to the end that the
    // leak checker of a sanitizer build cannot name; the engine's own
    // leaks are found by the headless run.
    const char* asan = getenv("ASAN_OPTIONS");
    std::string asanOptions = std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0";

    TempDir dir;
    ProgramRunner run(dir.Path, {self, "--gtest_filter=" + filter},
        {"DISPLAY=" + server.Display(), "ZAVEL_REAL_WINDOW=1", "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=",
            "SDL_AUDIODRIVER=dummy", asanOptions});
    ASSERT_TRUE(run.Started());
    int status = run.WaitForExit();
    std::string output = run.Output();
    if (output.find("Couldn't") != std::string::npos && output.find("[  PASSED  ]") == std::string::npos &&
        output.find("[  FAILED  ]") == std::string::npos)
        GTEST_SKIP() << "no X server could be started:\n" << output;
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] " + std::to_string(count) + " test"), std::string::npos) << output;
}

#endif /* TESTS_RENDERING_SDL2FRAMEUTILS_H */
