#ifndef TESTS_RENDERING_SDL2FRAMEUTILS_H
#define TESTS_RENDERING_SDL2FRAMEUTILS_H

// Frames drawn by the SDL2 back end for real: headless on SDL's dummy video
// driver with its software renderer, or (ZAVEL_REAL_WINDOW set) in an X
// window on a private X server, drawn by SDL's default renderer.
//
// Frames are read back with SDL_RenderReadPixels and compared with the PNG
// files in tests/Rendering/golden. After a deliberate change of what is
// drawn, regenerate them and look at them before committing:
//     SDL_VIDEODRIVER=dummy ZAVEL_UPDATE_GOLDEN=1 build/tests/engine_tests --gtest_filter='SUITE.*'
// A frame that differs is written beside the test as NAME.actual.png.

#include "GoldenScenes.h"
#include "GraphicsTestUtils.h"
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
        ASSERT_TRUE(StartSDL2Graphics(Width, Height, InRealWindow()));
        SDL_RendererInfo info;
        if (InRealWindow() && SDL_GetRendererInfo(SDL_GetRenderer(Application::Window), &info) == 0)
            printf("drawn by SDL's %s renderer\n", info.name);
    }
    void TearDown() override { StopSDL2Graphics(); }

    static ARGBImage ReadFrame() {
        ARGBImage frame;
        frame.Width = Width;
        frame.Height = Height;
        frame.Pixels.resize(Width * Height);
        SDL2Renderer::CopyScreen(frame.Pixels.data(), Width, Height);
        return frame;
    }

    static void ExpectFrameMatchesGolden(const std::string& name) {
        GoldenScenes::ExpectFrameMatchesGolden(ReadFrame(), name, 0, 0, !InRealWindow());
    }
};

// Runs the tests that `filter` picks again in a child on an Xvfb server of
// its own, with SDL's default video and render drivers, and expects all
// `count` of them to pass; skips without Xvfb.
static inline void ExpectFramesPassInRealWindow(const std::string& filter, int count) {
    if (InRealWindow())
        GTEST_SKIP() << "already in the real window";
    if (!PrivateXServer::Available())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb); the real-window frames are not checked";
    WindowRun run = RunSelfOnXvfb(
        filter, {"ZAVEL_REAL_WINDOW=1", "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=", "SDL_AUDIODRIVER=dummy"}, 120);
    ASSERT_TRUE(run.Started) << run.Output;
    EXPECT_EQ(run.Status, 0) << run.Output;
    std::string passed = "[  PASSED  ] " + std::to_string(count) + (count == 1 ? " test." : " tests.");
    EXPECT_NE(run.Output.find(passed), std::string::npos) << run.Output;
}

#endif /* TESTS_RENDERING_SDL2FRAMEUTILS_H */
