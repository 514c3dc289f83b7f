// Reads outside bytes as a tile collision file, as scene loading and the
// script native do: the first three bytes size the scene (tile count, and
// the start and size of the tileset the file describes), the rest is the
// file. Whatever it holds, the load writes only inside the two tables, and
// a load that fails leaves them unmarked.

#include "FuzzPack.h"

#include <Engine/Diagnostics/Log.h>
#include <Engine/Scene.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    Log::LogLevel = 3; // the reader's error lines would flood the output
    UsePack({{"TileConfig.bin", std::string((const char*)data + 3, size - 3)}});

    // Below, at and above the 1024 tiles of an RSDK file.
    Scene::TileCount = 1 + data[0] * 8;
    Tileset tileset(NULL, 16, 16, 0, 0, 0, NULL);
    tileset.StartTile = data[1] * 8;
    tileset.TileCount = data[2] * 8;
    Scene::Tilesets.push_back(tileset);
    Scene::InitTileCollisions();
    FUZZ_CHECK(Scene::TileCfg.size() == 2);

    bool loaded = Scene::LoadTileCollisions("TileConfig.bin", 0);
    FUZZ_CHECK(loaded == Scene::TileCfgLoaded);
    for (TileConfig* table : Scene::TileCfg) {
        // Every record is readable (the sanitizer checks the bounds).
        uint32 sum = 0;
        for (size_t i = 0; i < 4 * (size_t)Scene::TileCount; i++)
            sum += table[i].CollisionTop[15] + table[i].IsCeiling;
        (void)sum;
    }

    Scene::UnloadTileCollisions();
    Scene::UnloadTilesets();
    ResourceManager::Dispose();
    return 0;
}
