#ifndef TESTS_RENDERING_GRAPHICSTESTUTILS_H
#define TESTS_RENDERING_GRAPHICSTESTUTILS_H

#include "LogCapture.h"
#include "RecordingBackend.h"

#include <Engine/Application.h>
#include <Engine/Graphics.h>
#include <Engine/Math/Matrix4x4.h>
#include <Engine/Rendering/SDL2/SDL2Renderer.h>
#include <Engine/Rendering/Software/SoftwareRenderer.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/Scene.h>

#include <gtest/gtest.h>

#include <vector>

// 8 x 8 quadrants, red, green / blue, white, with a yellow corner at the
// top left and a transparent hole at the bottom right, so that every flip
// shows.
static inline std::vector<uint32> QuadrantPixels() {
    const uint32 R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF;
    std::vector<uint32> pixels(64);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            pixels[y * 8 + x] = y < 4 ? (x < 4 ? R : G) : (x < 4 ? B : W);
    pixels[0] = 0xFFFFFF00;
    pixels[63] = 0;
    return pixels;
}

// Puts the front end's settings that outlive Init and Dispose back to
// their start values.
static inline void ResetGraphicsSettings() {
    Graphics::GfxFunctions = &Graphics::Internal;
    Graphics::NoInternalTextures = false;
    Graphics::TextureInterpolate = false;
    Graphics::TextureBlend = false;
    Graphics::UseTinting = false;
    Graphics::UseDepthTesting = false;
    Graphics::BlendMode = BlendMode_NORMAL;
    Graphics::TintMode = TintMode_SRC_NORMAL;
    Graphics::CurrentShader = NULL;
    Graphics::CurrentView = NULL;
    Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ARGB8888;
    Graphics::MaxTextureWidth = Graphics::MaxTextureHeight = 1;
    // A free 3D scene slot keeps its camera settings for its next user: a
    // test starts with the slots as the program does.
    for (Scene3D& scene : Graphics::Scene3Ds) {
        if (!scene.Initialized)
            scene = Scene3D();
    }
}

// Starts the front end on the recording back end (with the software table
// built beside it), no window; the start-up calls are forgotten.
static inline void StartRecordedGraphics() {
    ResetGraphicsSettings();
    RecordingBackend::Install();
    SoftwareRenderer::SetGraphicsFunctions();
    Graphics::Init();
    RecordingBackend::Forget();
}

// The scene's images go first, as at the program's end: their textures are
// the front end's, which Dispose frees.
static inline void StopRecordedGraphics() {
    Graphics::GfxFunctions = &Graphics::Internal;
    Scene::DisposeResourceLists();
    Graphics::Dispose();
    ResetGraphicsSettings();
}

// A window of that size and the front end on the SDL2 back end, with the
// software table built beside it, cleared. Headless, the window is drawn
// by SDL's own software renderer unless sdlDefaultRenderer is set. False,
// with a test failure, when SDL cannot make the window. SDL's video is
// started once for the whole run: taking the X11 video driver down and up
// again between tests now and then leaves SDL unable to open the display.
static inline bool StartSDL2Graphics(int width, int height, bool sdlDefaultRenderer = false) {
    ResetGraphicsSettings();
    if (!sdlDefaultRenderer)
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        ADD_FAILURE() << SDL_GetError();
        return false;
    }
    Application::Window = SDL_CreateWindow("frames", 0, 0, width, height, SDL_WINDOW_SHOWN);
    if (!Application::Window) {
        ADD_FAILURE() << SDL_GetError();
        return false;
    }
    Graphics::VsyncEnabled = false;
    SDL2Renderer::SetGraphicsFunctions();
    SoftwareRenderer::SetGraphicsFunctions();
    Graphics::Init();
    Graphics::Clear();
    return true;
}

static inline void StopSDL2Graphics() {
    Scene::DisposeResourceLists(); // as in StopRecordedGraphics
    Graphics::Dispose();
    if (Application::Window)
        SDL_DestroyWindow(Application::Window);
    Application::Window = NULL;
    Graphics::VsyncEnabled = true;
    ResetGraphicsSettings();
}

class RecordedGraphics : public ::testing::Test {
protected:
    void SetUp() override { StartRecordedGraphics(); }
    void TearDown() override { StopRecordedGraphics(); }
    static std::vector<std::string> Calls() { return RecordingBackend::Calls; }
};

#endif /* TESTS_RENDERING_GRAPHICSTESTUTILS_H */
