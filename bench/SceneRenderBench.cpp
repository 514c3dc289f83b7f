// One frame of a scene through the SDL2 renderer at 1920 x 1080: four tile
// layers of 16-pixel tiles that cover the view, and 2,000 entities that
// each draw a 32 x 32 sprite, rendered by Scene::Render into the view's
// draw target and copied to the window. Headless (SDL's dummy video
// driver with SDL's software renderer), so the figure is the engine's
// walk plus SDL's software blits. Reported alone; no peer.

#include <Engine/Application.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Graphics.h>
#include <Engine/Rendering/SDL2/SDL2Renderer.h>
#include <Engine/Rendering/Software/SoftwareRenderer.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/Scene.h>
#include <Engine/Scene/DrawGroupList.h>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

const int ScreenWidth = 1920, ScreenHeight = 1080;
const int LayerCount = 4, SpriteCount = 2000, SpriteSize = 32;
const int SheetTiles = 16; // tiles along each side of the tile sheet

// A sprite of equal frames cut from a sheet that the front end owns.
struct SheetSprite {
    ISprite Sprite;
    void Make(Texture* sheet, int frameWidth, int frameHeight, int frames, int columns) {
        Sprite.Spritesheets.push_back(sheet);
        Sprite.AddAnimation("Frames", 0, 0, frames);
        for (int i = 0; i < frames; i++)
            Sprite.AddFrame(0, (i % columns) * frameWidth, (i / columns) * frameHeight, frameWidth, frameHeight,
                -frameWidth / 2, -frameHeight / 2);
    }
    ~SheetSprite() { Sprite.Spritesheets.clear(); }
};

struct SpriteEntity : Entity {
    ISprite* Drawn = NULL;
    void Render(int viewX, int viewY) override {
        Graphics::DrawSprite(Drawn, 0, 0, (int)X - viewX, (int)Y - viewY, false, false, 1, 1, 0);
    }
};

std::vector<uint32> Pattern(int width, int height, uint32 seed) {
    std::vector<uint32> pixels((size_t)width * height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            pixels[(size_t)y * width + x] = ((x ^ y) & 4) ? 0 : 0xFF000000 | (seed * (x + 3 * y));
    return pixels;
}

// The whole scene, on a window of the screen's size.
struct BenchScene {
    bool Ready = false;
    SheetSprite Tiles, Ball;
    std::vector<std::unique_ptr<SpriteEntity>> Entities;

    BenchScene() {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return;
        Application::Window = SDL_CreateWindow("bench", 0, 0, ScreenWidth, ScreenHeight, 0);
        if (!Application::Window)
            return;
        Application::WindowWidth = ScreenWidth;
        Application::WindowHeight = ScreenHeight;
        Graphics::VsyncEnabled = false;
        SDL2Renderer::SetGraphicsFunctions();
        SoftwareRenderer::SetGraphicsFunctions();
        Graphics::Init();
        Scene::InitViews();
        Scene::PriorityPerLayer = LayerCount;
        Scene::InitPriorityLists();

        int sheetSize = SheetTiles * 16;
        std::vector<uint32> sheet = Pattern(sheetSize, sheetSize, 0x010203);
        Tiles.Make(Graphics::CreateTextureFromPixels(sheetSize, sheetSize, sheet.data(), sheetSize * 4), 16, 16,
            SheetTiles * SheetTiles, SheetTiles);
        for (int i = 0; i < SheetTiles * SheetTiles; i++) {
            TileSpriteInfo info;
            info.Sprite = &Tiles.Sprite;
            info.FrameIndex = i;
            Scene::TileSpriteInfos.push_back(info);
        }
        Scene::Tilesets.push_back(Tileset(NULL, 16, 16, 0, 0, SheetTiles * SheetTiles, NULL));
        Scene::EmptyTile = 0;

        // Every cell holds a tile (index 1 and up), so every layer covers
        // the screen; each layer in its own draw group.
        int columns = ScreenWidth / 16 + 1, rows = ScreenHeight / 16 + 1;
        for (int l = 0; l < LayerCount; l++) {
            SceneLayer layer(columns, rows);
            layer.DrawGroup = l;
            layer.Flags = 2 | 4;
            layer.ScrollInfoCount = 1;
            layer.ScrollInfos = (ScrollingInfo*)Memory::Calloc(1, sizeof(ScrollingInfo));
            layer.ScrollInfos[0].RelativeParallax = 256 / (l + 1);
            for (int y = 0; y < rows; y++)
                for (int x = 0; x < columns; x++)
                    layer.Tiles[x + (y << layer.WidthInBits)] = 1 + (uint32)((x + y * 7 + l) % 255);
            layer.UpdateScrollSplits();
            Scene::Layers.push_back(layer);
        }

        std::vector<uint32> ball = Pattern(SpriteSize, SpriteSize, 0x030201);
        Ball.Make(Graphics::CreateTextureFromPixels(SpriteSize, SpriteSize, ball.data(), SpriteSize * 4), SpriteSize,
            SpriteSize, 1, 1);
        std::mt19937 random(15);
        for (int i = 0; i < SpriteCount; i++) {
            Entities.emplace_back(new SpriteEntity());
            SpriteEntity* entity = Entities.back().get();
            entity->Drawn = &Ball.Sprite;
            entity->X = (float)(random() % ScreenWidth);
            entity->Y = (float)(random() % ScreenHeight);
            entity->RenderRegionW = entity->RenderRegionH = SpriteSize;
            Scene::PriorityLists[i % LayerCount].Add(entity);
        }
        Ready = true;
    }
    ~BenchScene() {
        if (Ready) {
            Scene::FreePriorityLists();
            Scene::UnloadLayers();
            Scene::Tilesets.clear();
            Scene::TileSpriteInfos.clear();
            Scene::DisposeViews();
            Graphics::Dispose();
        }
        if (Application::Window)
            SDL_DestroyWindow(Application::Window);
        Application::Window = NULL;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

void BM_SceneFrame_4Layers_2000Sprites(benchmark::State& state) {
    BenchScene scene;
    if (!scene.Ready) {
        state.SkipWithError("no SDL video (SDL_VIDEODRIVER=dummy gives one without a display)");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        // The view moves, so the walk's scroll changes every frame.
        Scene::Views[0].X = (float)(frame % 64);
        Scene::Views[0].Y = (float)(frame % 32);
        Graphics::Clear();
        Scene::Render();
        Graphics::Present();
        frame++;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["frames/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SceneFrame_4Layers_2000Sprites)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
