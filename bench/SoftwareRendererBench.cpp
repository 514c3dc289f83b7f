// The software renderer against SDL2's own software renderer
// (SDL_CreateSoftwareRenderer on a surface), at 1920 x 1080 in the same
// run: fill rate (whole-screen rectangles, opaque and half transparent)
// and sprites per frame (32 x 32 sprites with transparent corners, copied
// and blended at half opacity). Each pair draws the same thing; the
// items-per-second counters of a pair give the ratio.

#include <Engine/Diagnostics/Memory.h>
#include <Engine/Graphics.h>
#include <Engine/Math/Matrix4x4.h>
#include <Engine/Rendering/Software/SoftwareRenderer.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/Scene/View.h>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Each benchmark body builds a canvas before its timed loop, so set-up stays out of the measured
// time, and tears it down on return. The engine canvas works through process-wide Graphics state,
// so two must not be alive at once, and its destructor resets that state for the next run. The SDL
// canvas keeps everything in its own three handles. Both sides take sprite pixels and positions
// from the same two helpers, which keeps a pair comparable. The target is not cleared between
// passes, so blended drawing lands on the result of the pass before.
const int ScreenWidth = 1920, ScreenHeight = 1080;
const int SpriteSize = 32, SpritesPerFrame = 2000;

// A round sprite: opaque inside a circle, transparent in the corners.
std::vector<uint32> SpritePixels() {
    std::vector<uint32> pixels(SpriteSize * SpriteSize);
    for (int y = 0; y < SpriteSize; y++)
        for (int x = 0; x < SpriteSize; x++) {
            // The circle has its centre at (16, 16) and radius 16, with the rim itself left out:
            // in row 16, x = 0 gives 256 and is transparent, while x = 1 gives 225 and is opaque.
            int dx = x - 16, dy = y - 16;
            // Red grows with x and green with y; 31 * 8 = 248 still fits its byte, so no channel
            // spills into the next. The pixel at (16, 16) is 0xFF808040.
            pixels[y * SpriteSize + x] =
                dx * dx + dy * dy < 256 ? 0xFF000000 | (uint32)(x * 8) << 16 | (uint32)(y * 8) << 8 | 0x40 : 0;
        }
    return pixels;
}

std::vector<SDL_Point> SpritePositions() {
    // The fixed seed gives the same positions on each call, so both renderers draw the same
    // overlaps in the same order.
    std::mt19937 random(27);
    std::vector<SDL_Point> points(SpritesPerFrame);
    for (SDL_Point& p : points) {
        // x stays within 0 to 1887 and y within 0 to 1047, so a 32 x 32 square with its top left
        // corner there lies wholly on the screen.
        p.x = (int)(random() % (ScreenWidth - SpriteSize));
        p.y = (int)(random() % (ScreenHeight - SpriteSize));
    }
    return points;
}

// The engine's side: a software pass into a CPU target.
struct EngineCanvas {
    Texture* Target;
    Texture* Sheet;
    View CanvasView;
    ISprite Sprite;
    char Name[8] = "Sprite";

    EngineCanvas() {
        SoftwareRenderer::SetGraphicsFunctions();
        Graphics::GfxFunctions = &SoftwareRenderer::BackendFunctions;
        // Created only when there is none yet; the destructor leaves it in place, so later
        // canvases reuse it.
        if (!Graphics::ModelViewMatrix)
            Graphics::ModelViewMatrix = Matrix4x4::Create();
        Target = Texture::New(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, ScreenWidth, ScreenHeight);
        Sheet = Texture::New(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, SpriteSize, SpriteSize);
        std::vector<uint32> pixels = SpritePixels();
        memcpy(Sheet->Pixels, pixels.data(), pixels.size() * 4);
        CanvasView.Width = ScreenWidth;
        CanvasView.Height = ScreenHeight;
        // These globals now point at this canvas and its texture, so they must be reset before the
        // canvas goes out of scope.
        Graphics::CurrentRenderTarget = Target;
        Graphics::CurrentView = &CanvasView;
        Sprite.Spritesheets.push_back(Sheet);
        Sprite.Animations.resize(1);
        Sprite.Animations[0].Name = Name;
        AnimFrame frame;
        frame.Width = frame.Height = SpriteSize;
        Sprite.Animations[0].Frames.push_back(frame);
    }
    ~EngineCanvas() {
        // Sprite is destroyed only after this body has run. Emptying its lists first means it no
        // longer refers to Sheet when the texture is freed below.
        Sprite.Animations.clear();
        Sprite.Spritesheets.clear();
        Graphics::TextureBlend = false;
        Graphics::SetBlendColor(1, 1, 1, 1);
        Graphics::CurrentRenderTarget = NULL;
        Graphics::CurrentView = NULL;
        Graphics::GfxFunctions = &Graphics::Internal;
        for (Texture* texture : {Target, Sheet}) {
            // Dispose needs a live object, so it has to come before the memory is released.
            texture->Dispose();
            Memory::Free(texture);
        }
    }
};

// SDL's side: its software renderer drawing into a surface.
struct SDLCanvas {
    SDL_Surface* Surface;
    SDL_Renderer* Renderer;
    SDL_Texture* SpriteTexture;

    SDLCanvas() {
        Surface = SDL_CreateRGBSurfaceWithFormat(0, ScreenWidth, ScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        Renderer = SDL_CreateSoftwareRenderer(Surface);
        SpriteTexture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, SpriteSize,
            SpriteSize);
        std::vector<uint32> pixels = SpritePixels();
        // The pitch is in bytes: 32 pixels of 4 bytes make 128 per row.
        SDL_UpdateTexture(SpriteTexture, NULL, pixels.data(), SpriteSize * 4);
        // Blending is on for the copied case too, because the zero-alpha corners must leave the
        // surface as it was.
        SDL_SetTextureBlendMode(SpriteTexture, SDL_BLENDMODE_BLEND);
    }
    ~SDLCanvas() {
        // Reverse order of creation: the texture belongs to the renderer, and the renderer draws
        // into the surface.
        SDL_DestroyTexture(SpriteTexture);
        SDL_DestroyRenderer(Renderer);
        SDL_FreeSurface(Surface);
    }
};

void FillRate_Engine(benchmark::State& state, float opacity) {
    EngineCanvas canvas;
    Graphics::SetBlendMode(BlendMode_NORMAL);
    Graphics::SetBlendColor(0.2f, 0.4f, 0.6f, opacity);
    for (auto _ : state) {
        Graphics::FillRectangle(0, 0, ScreenWidth, ScreenHeight);
        // Reading one pixel of the target makes the drawing count as used. The index itself has no
        // meaning beyond lying inside the picture.
        benchmark::DoNotOptimize(canvas.Target->Pixels[12345]);
    }
    // An item is a pixel here, 2,073,600 for each pass.
    state.SetItemsProcessed(state.iterations() * ScreenWidth * ScreenHeight);
}

void FillRate_SDL(benchmark::State& state, float opacity) {
    SDLCanvas canvas;
    // At full opacity the fill is a plain write; at 0.5 each pixel is mixed with what is already
    // there.
    SDL_SetRenderDrawBlendMode(canvas.Renderer, opacity < 1.0f ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    // The engine's 0.2, 0.4 and 0.6 in bytes: 0.2 * 255 = 51, and so on. The cast truncates, so
    // opacity 0.5 becomes 127.
    SDL_SetRenderDrawColor(canvas.Renderer, 51, 102, 153, (Uint8)(opacity * 255));
    SDL_Rect screen = {0, 0, ScreenWidth, ScreenHeight};
    for (auto _ : state) {
        SDL_RenderFillRect(canvas.Renderer, &screen);
        // SDL may queue render commands; the flush makes the drawing happen inside the timed pass.
        SDL_RenderFlush(canvas.Renderer);
        benchmark::DoNotOptimize(((uint32*)canvas.Surface->pixels)[12345]);
    }
    state.SetItemsProcessed(state.iterations() * ScreenWidth * ScreenHeight);
}

void Sprites_Engine(benchmark::State& state, bool blended) {
    EngineCanvas canvas;
    std::vector<SDL_Point> points = SpritePositions();
    Graphics::TextureBlend = blended;
    Graphics::SetBlendMode(BlendMode_NORMAL);
    // In the copied case full opacity goes with TextureBlend off, so both settings have to change
    // together.
    Graphics::SetBlendColor(1, 1, 1, blended ? 0.5f : 1.0f);
    for (auto _ : state) {
        for (const SDL_Point& p : points)
            Graphics::DrawSprite(&canvas.Sprite, 0, 0, p.x, p.y, false, false, 1, 1, 0, 0);
        benchmark::DoNotOptimize(canvas.Target->Pixels[12345]);
    }
    state.SetItemsProcessed(state.iterations() * SpritesPerFrame);
}

void Sprites_SDL(benchmark::State& state, bool blended) {
    SDLCanvas canvas;
    std::vector<SDL_Point> points = SpritePositions();
    // 255 leaves the texture's own alpha unchanged, and 128 scales it by about one half.
    SDL_SetTextureAlphaMod(canvas.SpriteTexture, blended ? 128 : 255);
    for (auto _ : state) {
        for (const SDL_Point& p : points) {
            SDL_Rect to = {p.x, p.y, SpriteSize, SpriteSize};
            SDL_RenderCopy(canvas.Renderer, canvas.SpriteTexture, NULL, &to);
        }
        // One flush for the whole frame lets SDL batch the 2000 copies, and still finishes them
        // before the pass ends.
        SDL_RenderFlush(canvas.Renderer);
        benchmark::DoNotOptimize(((uint32*)canvas.Surface->pixels)[12345]);
    }
    // An item is a sprite here, so these rates do not compare with those of the fill benchmarks.
    state.SetItemsProcessed(state.iterations() * SpritesPerFrame);
}

// The second argument only names the case; the third is passed on to the function. Keep it equal
// within an engine and SDL pair, or the ratio loses its meaning.
BENCHMARK_CAPTURE(FillRate_Engine, opaque, 1.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FillRate_SDL, opaque, 1.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FillRate_Engine, half_transparent, 0.5f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FillRate_SDL, half_transparent, 0.5f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Sprites_Engine, copied, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Sprites_SDL, copied, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Sprites_Engine, half_blended, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Sprites_SDL, half_blended, true)->Unit(benchmark::kMicrosecond);

} // namespace
