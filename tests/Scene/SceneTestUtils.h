#ifndef TESTS_SCENE_SCENETESTUTILS_H
#define TESTS_SCENE_SCENETESTUTILS_H

#include "App/AppTestUtils.h"
#include "LogCapture.h"

#include <Engine/Graphics.h>
#include <Engine/Rendering/Software/SoftwareRenderer.h>
#include <Engine/Scene.h>

#include <string>
#include <vector>

// The scene's tile, collision and resource state back at its start values.
static inline void ResetSceneData() {
    Scene::DisposeResourceLists();
    Scene::UnloadLayers();
    Scene::UnloadTilesets();
    Scene::UnloadTileCollisions();
    Scene::TileWidth = Scene::TileHeight = 16;
    Scene::EmptyTile = 0;
    Scene::BaseTileCount = Scene::BaseTilesetCount = 0;
    Scene::TileAnimationEnabled = 1;
    Scene::AnyLayerTileChange = false;
    Scene::Paused = false;
}

// A test in a game folder whose "Resources" files it writes, with the
// scene's tile, collision and resource state reset around it. No back end
// is started: the software table is put in front, so tileset sheets are
// made as CPU-only textures.
class SceneDataTest : public GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        LogCapture quiet; // "Cannot find Data.zavel"
        ResourceManager::Init(NULL, NULL);
        Graphics::GfxFunctions = &SoftwareRenderer::BackendFunctions;
        ResetSceneData();
    }
    void TearDown() override {
        ResetSceneData();
        Graphics::GfxFunctions = &Graphics::Internal;
        GameFolderTest::TearDown();
    }
    static void WriteResource(const std::string& name, const std::vector<uint8>& bytes) {
        GameFolderTest::WriteResource(name, std::string(bytes.begin(), bytes.end()));
    }
    using GameFolderTest::WriteResource;
};

// A valid PNG of the size (8-bit RGBA, every pixel clear), for tilesets.
std::vector<uint8> MakePNG(uint32 width, uint32 height);
// A GIF of the size with a 256-colour table (0xRRGGBB; missing entries
// black) and one colour index per pixel, row by row (missing ones 0).
std::vector<uint8> MakeGIF(uint32 width, uint32 height, const std::vector<uint32>& palette,
    const std::vector<uint8>& indices);

#endif /* TESTS_SCENE_SCENETESTUTILS_H */
