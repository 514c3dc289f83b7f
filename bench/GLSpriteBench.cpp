// The OpenGL renderer drawing N rotated 32 x 32 sprites of one image per
// frame into a 1920 x 1080 window, one iteration a frame (clear, draw,
// present). bench/renderer.py runs it under Xvfb beside its LOVE twin,
// bench/love/sprites/main.lua, which draws the same sprites at the same
// places; both warm up for 10 frames and time 60.

#include <Engine/Application.h>
#include <Engine/Graphics.h>
#include <Engine/Rendering/GL/GLRenderer.h>
#include <Engine/Rendering/Software/SoftwareRenderer.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/ResourceTypes/ISprite.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const int ScreenWidth = 1920;
const int ScreenHeight = 1080;
const int WarmUpFrames = 10;
const int TimedFrames = 60;

// The twin's image: a disc of colours that run with x and y, transparent
// outside it. Bytes R, G, B, A, the OpenGL back end's order.
std::vector<uint32> SpritePixels() {
    std::vector<uint32> pixels(32 * 32);
    for (int y = 0; y < 32; y++) {
        for (int x = 0; x < 32; x++) {
            float dx = x - 15.5f, dy = y - 15.5f;
            uint32 r = (uint32)(x * 8), g = (uint32)(y * 8), b = 200;
            pixels[y * 32 + x] = dx * dx + dy * dy > 256.0f ? 0 : 0xFF000000u | b << 16 | g << 8 | r;
        }
    }
    return pixels;
}

// Sprite i of frame k.
struct Placement {
    float X, Y, Angle;
};
Placement Place(int i, int k) {
    return {(float)((i * 7919) % ScreenWidth), (float)((i * 104729) % ScreenHeight), i * 0.1f + k * 0.01f};
}

void DrawFrame(ISprite* sprite, int count, int k) {
    SDL_PumpEvents();
    Graphics::Clear();
    for (int i = 0; i < count; i++) {
        Placement p = Place(i, k);
        Graphics::Save();
        Graphics::Translate(p.X, p.Y, 0.0f);
        Graphics::Rotate(0.0f, 0.0f, p.Angle);
        Graphics::DrawSprite(sprite, 0, 0, 0, 0, false, false, 1.0f, 1.0f, 0.0f);
        Graphics::Restore();
    }
    Graphics::Present();
}

void BM_GLRotatedSprites(benchmark::State& state) {
    if (!getenv("DISPLAY")) {
        state.SkipWithError("needs an X display with OpenGL (bench/renderer.py starts one)");
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    GLRenderer::SetGraphicsFunctions();
    SoftwareRenderer::SetGraphicsFunctions();
    Graphics::VsyncEnabled = false;
    Application::Window = SDL_CreateWindow("sprites", 0, 0, ScreenWidth, ScreenHeight,
        SDL_WINDOW_SHOWN | Graphics::GetWindowFlags());
    if (!Application::Window) {
        state.SkipWithError(SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    Graphics::Init();
    Graphics::UpdateOrthoFlipped(ScreenWidth, ScreenHeight);

    std::vector<uint32> pixels = SpritePixels();
    Texture* image = Graphics::CreateTextureFromPixels(32, 32, pixels.data(), 32 * 4);
    ISprite sprite;
    sprite.Spritesheets.push_back(image);
    sprite.Animations.resize(1);
    AnimFrame frame;
    frame.Width = frame.Height = 32;
    frame.OffsetX = frame.OffsetY = -16;
    sprite.Animations[0].Frames.push_back(frame);
    Graphics::MakeFrameBufferID(&sprite);

    int count = (int)state.range(0);
    for (int k = 0; k < WarmUpFrames; k++)
        DrawFrame(&sprite, count, k);
    int k = WarmUpFrames;
    for (auto _ : state)
        DrawFrame(&sprite, count, k++);
    state.counters["draw_calls"] = GLRenderer::LastFrameDrawCalls;
    state.counters["sprites"] = count;

    Graphics::DeleteFrameBufferID(&sprite);
    // The sheet is not one the sprite loaded: the front end frees it.
    sprite.Spritesheets.clear();
    Graphics::Dispose();
    SDL_DestroyWindow(Application::Window);
    Application::Window = NULL;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

BENCHMARK(BM_GLRotatedSprites)->Arg(2000)->Arg(10000)->Iterations(TimedFrames)->Unit(benchmark::kMillisecond);

} // namespace
