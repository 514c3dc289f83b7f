// Reads outside bytes as an RSDK scene, and as the game and stage
// configuration files beside it, with a stage tileset of 2 tiles and the
// name lists of three classes, two of which ("Ball" and "Player") the
// target makes. Whatever the bytes hold, every layer cell names a tile of
// the tileset or the empty tile 1023, every scroll index names one of at
// least one scroll info, the static list holds only live entities, and
// every entity made is either in it or removed.

#include "FuzzPack.h"
#include "FuzzScene.h"

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/IO/MemoryStream.h>
#include <Engine/ResourceTypes/SceneFormats/RSDKSceneReader.h>
#include <Engine/ResourceTypes/SceneFormats/ZavelSceneReader.h>
#include <Engine/Scene.h>

#include <string>
#include <vector>

namespace {

// A 16 x 32 GIF of two tiles and a 4-colour table.
const uint8 TilesetGIF[] = {0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x10, 0x00, 0x20, 0x00, 0x81, 0x00, 0x00, 0x01,
    0xFE, 0x00, 0x02, 0xFD, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x20,
    0x00, 0x40, 0x08, 0x3B, 0x00, 0x01, 0x08, 0x1C, 0x48, 0xB0, 0xA0, 0xC1, 0x83, 0x04, 0x03, 0x28, 0x5C, 0xC8, 0xB0,
    0xA1, 0xC3, 0x87, 0x0C, 0x11, 0x4A, 0x9C, 0x58, 0x10, 0xA2, 0xC5, 0x8B, 0x0D, 0x29, 0x6A, 0xDC, 0xC8, 0x91, 0x23,
    0xC6, 0x8F, 0x20, 0x43, 0x86, 0xEC, 0x48, 0xB2, 0xA4, 0xC9, 0x93, 0x28, 0x53, 0x0A, 0x14, 0xC9, 0xB2, 0xA5, 0xCB,
    0x97, 0x30, 0x63, 0x2A, 0x0C, 0x08, 0x00, 0x3B};

void CheckLayer(const SceneLayer& layer) {
    FuzzCheckLayerData(layer);
    if (!layer.Tiles)
        return;
    for (size_t i = 0; i < layer.DataSize / 4; i++) {
        uint32 index = layer.Tiles[i] & TILE_INDEX_MASK;
        FUZZ_CHECK(index == 1023 || index < Scene::TileSpriteInfos.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Log::LogLevel = 3; // the reader's error lines would flood the output
    // Small caps keep each input fast; the checks are the same.
    ZavelSceneReader::MaxLayerCells = 1 << 14;
    ZavelSceneReader::MaxSceneCells = 1 << 16;
    std::string bytes((const char*)data, size);
    UsePack({{"ObjectList.txt", "Ball\r\nPlayer\nBlank Object\n"}, {"PropertyList.txt", "speed\nname\nspot"},
        {"Stages/S/16x16Tiles.gif", std::string((const char*)TilesetGIF, sizeof TilesetGIF)},
        {"Game/GameConfig.bin", bytes}, {"Stages/S/StageConfig.bin", bytes}});
    GarbageCollector::Init();
    ScriptManager::Init();
    Scene::InitObjectListsAndRegistries();
    FuzzAddClass("Ball");
    FuzzAddClass("Player");

    static PaletteFile::Palette colours[PaletteFile::RSDK_BANKS];
    RSDKSceneReader::Palettes palettes;
    palettes.Colors = colours;
    MemoryStream* stream = MemoryStream::New((void*)data, size);
    FUZZ_CHECK(stream);
    RSDKSceneReader::Read(stream, "Stages/S/", NULL, &palettes);

    for (const SceneLayer& layer : Scene::Layers)
        CheckLayer(layer);
    int live = 0;
    for (ScriptEntity* entity : FuzzMade)
        live += entity->Removed ? 0 : 1;
    FUZZ_CHECK(Scene::StaticObjectCount == live);
    Scene::Iterate(Scene::StaticObjectFirst, [](Entity* entity) { FUZZ_CHECK(!entity->Removed); });

    FuzzClearScene();
    RSDKSceneReader::Dispose();
    ScriptManager::Dispose();
    ResourceManager::Dispose();
    return 0;
}
