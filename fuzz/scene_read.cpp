// Reads outside bytes as a scene file in the engine's format, with an
// 8-tile tileset image beside it and one class, "Ball", whose entities the
// target makes. Whatever the bytes hold, every layer cell names a tile of
// the list or the empty tile (the padding only the empty tile), every
// scroll index names one of at least one scroll info, and every entity
// made is in the scene's static list.

#include "FuzzPack.h"
#include "FuzzScene.h"

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/IO/MemoryStream.h>
#include <Engine/ResourceTypes/SceneFormats/ZavelSceneReader.h>
#include <Engine/Scene.h>

#include <vector>

namespace {

void CheckLayer(const SceneLayer& layer) {
    FuzzCheckLayerData(layer);
    if (!layer.Tiles)
        return;
    for (int y = 0; y < layer.PaddedHeight; y++) {
        for (int x = 0; x < layer.PaddedWidth; x++) {
            uint32 index = layer.Tiles[x + (y << layer.WidthInBits)] & TILE_INDEX_MASK;
            bool inside = x < layer.Width && y < layer.Height;
            FUZZ_CHECK(index == (uint32)Scene::EmptyTile || (inside && index < Scene::TileSpriteInfos.size()));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Log::LogLevel = 3; // the reader's error lines would flood the output
    // Small caps keep each input fast; the checks are the same.
    ZavelSceneReader::MaxLayerCells = 1 << 14;
    ZavelSceneReader::MaxSceneCells = 1 << 16;
    UsePack({{"Scenes/Tileset.png", std::string((const char*)FuzzTilesetPNG, sizeof FuzzTilesetPNG)}});
    GarbageCollector::Init();
    ScriptManager::Init();
    Scene::InitObjectListsAndRegistries();
    ObjectList* balls = FuzzAddClass("Ball");

    MemoryStream* stream = MemoryStream::New((void*)data, size);
    FUZZ_CHECK(stream);
    ZavelSceneReader::Read(stream, "Scenes/");

    // The tileset comes once the header has been read.
    FUZZ_CHECK(Scene::Tilesets.empty() ? Scene::EmptyTile == 0 : Scene::EmptyTile == 8);
    for (const SceneLayer& layer : Scene::Layers)
        CheckLayer(layer);
    FUZZ_CHECK(Scene::StaticObjectCount == (int)FuzzMade.size());
    FUZZ_CHECK(balls->EntityCount == (int)FuzzMade.size());
    for (ScriptEntity* entity : FuzzMade)
        FUZZ_CHECK(entity->Properties->Exists("filter"));

    FuzzClearScene();
    ScriptManager::Dispose();
    ResourceManager::Dispose();
    return 0;
}
