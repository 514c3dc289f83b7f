// Reads outside bytes as a Tiled map, beside a tileset image of 8 tiles
// and an external tileset file that uses it, with one class, "Ball", whose
// objects the target makes. Whatever the bytes hold, every layer cell names
// a tile of the list or the empty tile (the padding only the empty tile),
// every layer scrolls with one scroll info, every tileset's range and every
// animated tile lie inside the tile list, and every entity made is in the
// scene's static list.

#include "FuzzPack.h"
#include "FuzzScene.h"

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/ResourceTypes/SceneFormats/TiledMapReader.h>
#include <Engine/ResourceTypes/SceneFormats/ZavelSceneReader.h>
#include <Engine/Scene.h>

#include <string>
#include <vector>

namespace {

const char* const TilesetTSX =
    "<tileset tilewidth=\"16\" tileheight=\"16\"><image source=\"../Images/Tiles.png\"/>"
    "<tile id=\"1\"><animation><frame tileid=\"2\" duration=\"100\"/><frame tileid=\"7\" duration=\"50\"/>"
    "</animation></tile></tileset>";

void CheckLayer(const SceneLayer& layer) {
    if (!layer.Tiles)
        return;
    FUZZ_CHECK(layer.ScrollInfoCount == 1);
    FuzzCheckLayerData(layer);
    for (int y = 0; y < layer.PaddedHeight; y++) {
        for (int x = 0; x < layer.PaddedWidth; x++) {
            uint32 word = layer.Tiles[x + (y << layer.WidthInBits)];
            uint32 index = word & TILE_INDEX_MASK;
            bool inside = x < layer.Width && y < layer.Height;
            FUZZ_CHECK(word == (uint32)Scene::EmptyTile || (inside && index < Scene::TileSpriteInfos.size()));
        }
    }
}

void CheckTilesets() {
    for (Tileset& tileset : Scene::Tilesets) {
        FUZZ_CHECK(tileset.StartTile + tileset.TileCount <= Scene::TileSpriteInfos.size());
        for (auto& entry : tileset.AnimatorMap) {
            FUZZ_CHECK(entry.first >= 0 && (size_t)entry.first < Scene::TileSpriteInfos.size());
            FUZZ_CHECK(entry.second.GetCurrentAnimation() != NULL);
        }
    }
    for (const TileSpriteInfo& info : Scene::TileSpriteInfos)
        FUZZ_CHECK(info.TilesetIndex >= 0 && (size_t)info.TilesetIndex < Scene::Tilesets.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Log::LogLevel = 3; // the reader's error lines would flood the output
    // Small caps keep each input fast; the checks are the same.
    ZavelSceneReader::MaxLayerCells = 1 << 14;
    ZavelSceneReader::MaxSceneCells = 1 << 16;
    UsePack({{"Maps/Map.tmx", std::string((const char*)data, size)},
        {"Images/Tiles.png", std::string((const char*)FuzzTilesetPNG, sizeof FuzzTilesetPNG)},
        {"Maps/Tiles.png", std::string((const char*)FuzzTilesetPNG, sizeof FuzzTilesetPNG)},
        {"Maps/Set.tsx", TilesetTSX}});
    GarbageCollector::Init();
    ScriptManager::Init();
    Scene::InitObjectListsAndRegistries();
    ObjectList* balls = FuzzAddClass("Ball");

    TiledMapReader::Read("Maps/Map.tmx", "Maps/");

    FUZZ_CHECK(Scene::TileWidth > 0 && Scene::TileHeight > 0);
    CheckTilesets();
    for (const SceneLayer& layer : Scene::Layers)
        CheckLayer(layer);
    FUZZ_CHECK(Scene::StaticObjectCount == (int)FuzzMade.size());
    FUZZ_CHECK(balls->EntityCount == (int)FuzzMade.size());

    FuzzClearScene();
    ScriptManager::Dispose();
    ResourceManager::Dispose();
    return 0;
}
