#ifndef TESTS_SCENE_SCENERENDERTESTUTILS_H
#define TESTS_SCENE_SCENERENDERTESTUTILS_H

// A scene to draw without a scene file or scripts: a tileset made from
// pixels in memory, tile layers filled by the test, entities that draw a
// sprite or mark what they were asked to do, and the scene's drawing state
// reset around each test.

#include "Rendering/GraphicsTestUtils.h"
#include "Scene/SceneTestUtils.h"

#include <Engine/Application.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/Scene.h>
#include <Engine/Scene/DrawGroupList.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The scene's tiles: a sheet of `columns` x `rows` tiles of the scene's
// tile size, one frame each in animation 0 of a sprite the test owns, and
// one tileset that stands for it.
class TestTileSheet {
public:
    ISprite Sprite;

    // `pixels` holds the whole sheet, row by row; empty for a blank sheet.
    TestTileSheet(int columns, int rows, const std::vector<uint32>& pixels = {}) {
        int tw = Scene::TileWidth, th = Scene::TileHeight;
        uint32 width = (uint32)(columns * tw), height = (uint32)(rows * th);
        std::vector<uint32> sheet = pixels.empty() ? std::vector<uint32>(width * height) : pixels;
        Sprite.Spritesheets.push_back(Graphics::CreateTextureFromPixels(width, height, sheet.data(), (int)(width * 4)));
        Sprite.AddAnimation("Tiles", 0, 0, columns * rows);
        for (int i = 0; i < columns * rows; i++) {
            Sprite.AddFrame(0, (i % columns) * tw, (i / columns) * th, tw, th, -tw / 2, -th / 2);
            TileSpriteInfo info;
            info.Sprite = &Sprite;
            info.FrameIndex = i;
            Scene::TileSpriteInfos.push_back(info);
        }
        Scene::Tilesets.push_back(Tileset(NULL, tw, th, 0, 0, (uint64)(columns * rows), NULL));
    }
    // The sheet is the front end's to free.
    ~TestTileSheet() { Sprite.Spritesheets.clear(); }
};

// A tile layer of w x h tiles in draw group `group`, with one scroll info
// that moves with the view; `tiles` are tile words, row by row. Appended to
// Scene::Layers, which frees it.
static inline SceneLayer* AddTestLayer(int w, int h, int group, const std::vector<uint32>& tiles = {}) {
    SceneLayer layer(w, h);
    layer.DrawGroup = group;
    layer.ScrollInfoCount = 1;
    layer.ScrollInfos = (ScrollingInfo*)Memory::Calloc(1, sizeof(ScrollingInfo));
    layer.ScrollInfos[0].RelativeParallax = 256;
    for (size_t i = 0; i < tiles.size() && i < (size_t)(w * h); i++)
        layer.Tiles[(i % w) + ((i / w) << layer.WidthInBits)] = tiles[i];
    Scene::Layers.push_back(layer);
    return &Scene::Layers.back();
}

// An entity whose drawing events run the test's functions.
struct DrawingEntity : Entity {
    std::function<void(DrawingEntity*, int, int)> OnRender;
    std::function<void(DrawingEntity*)> OnEarly, OnLate;
    void RenderEarly() override {
        if (OnEarly)
            OnEarly(this);
    }
    void Render(int viewX, int viewY) override {
        if (OnRender)
            OnRender(this, viewX, viewY);
    }
    void RenderLate() override {
        if (OnLate)
            OnLate(this);
    }
};

// Puts the scene's drawing state back to its start values: no layers or
// tiles, no draw groups, every view freed.
static inline void ResetSceneDrawing() {
    Scene::DisposeViews();
    for (View& view : Scene::Views)
        view = View();
    Scene::FreePriorityLists();
    ResetSceneData();
    Scene::TileCount = 0;
    Scene::Frame = 0;
    Scene::DEV_NoTiles = Scene::DEV_NoObjectRender = false;
    Scene::ShowObjectRegions = false;
    Scene::ShowTileCollisionFlag = 0;
    Scene::ObjectViewRenderFlag = Scene::TileViewRenderFlag = -1;
    Scene::ViewCurrent = 0;
    Scene::ViewsActive = 1;
    Scene::CurrentDrawGroup = -1;
    memset(Scene::PERF_ViewRender, 0, sizeof Scene::PERF_ViewRender);
    Application::WindowWidth = 848;
    Application::WindowHeight = 480;
    Graphics::UseSoftwareRenderer = false;
}

// The scene's drawing state reset for frames of width x height: the
// window's configured size and every view at it.
static inline void StartSceneFrames(int width, int height) {
    ResetSceneDrawing();
    Application::WindowWidth = width;
    Application::WindowHeight = height;
    Scene::InitViews();
}

// Entities and draw groups of a scene being drawn; the test owns the
// entities, the groups hold them.
class SceneDrawing {
public:
    std::vector<std::unique_ptr<DrawingEntity>> Entities;

    void MakeDrawGroups(int count) {
        Scene::FreePriorityLists();
        Scene::PriorityPerLayer = count;
        Scene::InitPriorityLists();
    }
    DrawingEntity* AddEntity(int group, float x = 0.0f, float y = 0.0f) {
        Entities.emplace_back(new DrawingEntity());
        DrawingEntity* entity = Entities.back().get();
        entity->X = x;
        entity->Y = y;
        entity->Priority = group;
        Scene::PriorityLists[group].Add(entity);
        return entity;
    }
};

#endif /* TESTS_SCENE_SCENERENDERTESTUTILS_H */
