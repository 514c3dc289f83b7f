// The tile collision tables and the two files that fill them: RSDK tile
// configurations ("TIL" and a zero byte) and the engine's own "TCOL".
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/ResourceStream.h>
#include <Engine/ResourceTypes/ResourceManager.h>
#include <Engine/ResourceTypes/SceneFormats/SceneCursor.h>
#include <Engine/Scene.h>

std::vector<TileConfig*> Scene::TileCfg;
bool Scene::TileCfgLoaded = false;

static const uint32 RSDKTileConfigMagic = 0x004C4954; // "TIL" and a zero byte
static const uint32 ZCOLTileConfigMagic = 0x4C4F4354; // "TCOL"

// The RSDK file: two planes of 1024 tiles, 38 bytes each.
enum {
    RSDK_TILES = 1024,
    RSDK_TILE_SIZE = 38,
    RSDK_PLANE_SIZE = RSDK_TILES * RSDK_TILE_SIZE,
    RSDK_DATA_SIZE = 2 * RSDK_PLANE_SIZE,
};

// Masks are 16 columns or rows whatever a file says.
enum { MASK_SIZE = 16, NO_COLLISION = 255 };

static void FreeTables() {
    for (TileConfig* table : Scene::TileCfg)
        Memory::Free(table);
    Scene::TileCfg.clear();
}

void Scene::InitTileCollisions() {
    FreeTables();
    if (TileCount == 0)
        TileCount = TileSpriteInfos.empty() ? 1024 : (int32)TileSpriteInfos.size();
    BaseTileCount = TileCount;
    BaseTilesetCount = (int32)Tilesets.size();

    size_t records = 4 * (size_t)TileCount;
    TileConfig* planeA = (TileConfig*)Memory::TrackedCalloc("Scene::TileCfgA", records, sizeof(TileConfig));
    TileConfig* planeB = (TileConfig*)Memory::TrackedCalloc("Scene::TileCfgB", records, sizeof(TileConfig));
    if (!planeA || !planeB) {
        // The queries find no tables and answer that nothing collides.
        Log::Print(Log::LOG_ERROR, "Could not allocate tile collision tables for %d tiles!", TileCount);
        Memory::Free(planeA);
        Memory::Free(planeB);
        return;
    }
    ClearTileCollisions(planeA, records);
    memcpy(planeB, planeA, records * sizeof(TileConfig));
    TileCfg.push_back(planeA);
    TileCfg.push_back(planeB);
}

void Scene::ClearTileCollisions(TileConfig* config, size_t count) {
    for (size_t i = 0; i < count; i++) {
        memset(config[i].CollisionTop, 16, sizeof config[i].CollisionTop);
        memset(config[i].CollisionLeft, 16, sizeof config[i].CollisionLeft);
        memset(config[i].CollisionRight, 16, sizeof config[i].CollisionRight);
        memset(config[i].CollisionBottom, 16, sizeof config[i].CollisionBottom);
    }
}

void Scene::UnloadTileCollisions() {
    FreeTables();
    TileCfgLoaded = false;
    TileCount = 0;
}

bool Scene::LoadTileCollisions(const char* path, size_t tilesetIndex) {
    if (!path || !ResourceManager::ResourceExists(path)) {
        Log::Print(Log::LOG_WARN, "Could not find tile collision file \"%s\"!", path ? path : "");
        return false;
    }
    if (TileCfg.size() < 2) {
        Log::Print(Log::LOG_WARN, "No tile collision tables to read \"%s\" into!", path);
        return false;
    }
    ResourceStream* stream = ResourceStream::New(path);
    if (!stream)
        return false;

    bool loaded = false;
    // An engine-format file for a tileset the scene lacks reads nothing,
    // and says nothing of it.
    bool reported = true;
    uint32 magic = stream->ReadUInt32();
    if (magic == RSDKTileConfigMagic)
        loaded = LoadRSDKTileConfig((int)tilesetIndex, stream);
    else if (magic == ZCOLTileConfigMagic) {
        loaded = LoadZCOLTileConfig(tilesetIndex, stream);
        reported = tilesetIndex < Tilesets.size();
    }
    else
        Log::Print(Log::LOG_ERROR, "Invalid magic for TileCollisions! %X", magic);
    if (!loaded && reported)
        Log::Print(Log::LOG_ERROR, "Tile collision file \"%s\" is left unread.", path);
    stream->Close();
    return loaded;
}

// Left and right masks from the top and bottom ones: per row, the first
// and last column that covers it.
static void FillSideMasks(TileConfig* config) {
    for (int y = 0; y < MASK_SIZE; y++) {
        int left = NO_COLLISION, right = NO_COLLISION;
        for (int x = 0; x < MASK_SIZE; x++) {
            uint8 top = config->CollisionTop[x];
            if (top == NO_COLLISION)
                continue;
            bool covers = config->IsCeiling ? y <= config->CollisionBottom[x] : y >= top;
            if (!covers)
                continue;
            if (left == NO_COLLISION)
                left = x;
            right = x;
        }
        config->CollisionLeft[y] = (uint8)left;
        config->CollisionRight[y] = (uint8)right;
    }
}

// Writes the three flipped variants of an unflipped record into its slots
// of blocks 1-3. Angles wrap modulo 256.
static void ComputeFlips(TileConfig* config) {
    const TileConfig& r = *config;
    TileConfig& h = config[(size_t)Scene::TileCount];
    TileConfig& v = config[2 * (size_t)Scene::TileCount];
    TileConfig& both = config[3 * (size_t)Scene::TileCount];

    h.AngleTop = (uint8)-r.AngleTop;
    h.AngleLeft = (uint8)-r.AngleRight;
    h.AngleRight = (uint8)-r.AngleLeft;
    h.AngleBottom = (uint8)-r.AngleBottom;
    v.AngleTop = (uint8)(128 - r.AngleBottom);
    v.AngleLeft = (uint8)(128 - r.AngleLeft);
    v.AngleRight = (uint8)(128 - r.AngleRight);
    v.AngleBottom = (uint8)(128 - r.AngleTop);
    both.AngleTop = (uint8)-v.AngleTop;
    both.AngleLeft = (uint8)-v.AngleRight;
    both.AngleRight = (uint8)-v.AngleLeft;
    both.AngleBottom = (uint8)-v.AngleBottom;

    for (int i = 0; i < MASK_SIZE; i++) {
        int j = MASK_SIZE - 1 - i;
        h.CollisionTop[i] = r.CollisionTop[j];
        h.CollisionBottom[i] = r.CollisionBottom[j];
        h.CollisionLeft[i] = r.CollisionRight[i] ^ 15;
        h.CollisionRight[i] = r.CollisionLeft[i] ^ 15;

        v.CollisionLeft[i] = r.CollisionLeft[j];
        v.CollisionRight[i] = r.CollisionRight[j];
        v.CollisionTop[i] = r.CollisionBottom[i] ^ 15;
        v.CollisionBottom[i] = r.CollisionTop[i] ^ 15;

        both.CollisionTop[i] = r.CollisionBottom[j] ^ 15;
        both.CollisionLeft[i] = r.CollisionRight[j] ^ 15;
        both.CollisionRight[i] = r.CollisionLeft[j] ^ 15;
        both.CollisionBottom[i] = r.CollisionTop[j] ^ 15;
    }
}

void Scene::ReadRSDKTile(TileConfig* config, uint8* src) {
    const uint8* heights = src;
    const uint8* active = src + 16;
    config->IsCeiling = src[32] ? 1 : 0;
    config->AngleTop = src[33];
    config->AngleLeft = src[34];
    config->AngleRight = src[35];
    config->AngleBottom = src[36];
    config->Behavior = src[37];

    for (int x = 0; x < MASK_SIZE; x++) {
        if (!active[x]) {
            config->CollisionTop[x] = config->CollisionBottom[x] = NO_COLLISION;
        }
        else if (config->IsCeiling) {
            config->CollisionTop[x] = 0;
            config->CollisionBottom[x] = heights[x];
        }
        else {
            config->CollisionTop[x] = heights[x];
            config->CollisionBottom[x] = 15;
        }
    }
    FillSideMasks(config);
    ComputeFlips(config);
}

bool Scene::LoadRSDKTileConfig(int tilesetIndex, Stream* stream) {
    // The file always describes tiles 0-1023 of both planes, whatever the
    // tileset; only the tiles the tables hold are written.
    uint8* data = (uint8*)Memory::Calloc(RSDK_DATA_SIZE, 1);
    if (!data) {
        Log::Print(Log::LOG_ERROR, "Out of memory reading tile collisions!");
        return false;
    }
    if (stream->ReadCompressed(data, RSDK_DATA_SIZE) != RSDK_DATA_SIZE) {
        Log::Print(Log::LOG_ERROR, "Could not read the RSDK tile collision data!");
        Memory::Free(data);
        return false;
    }

    TileCfgLoaded = true;
    int tiles = TileCount < RSDK_TILES ? TileCount : RSDK_TILES;
    for (int plane = 0; plane < 2; plane++) {
        for (int i = 0; i < tiles; i++)
            ReadRSDKTile(&TileCfg[plane][i], data + plane * RSDK_PLANE_SIZE + i * RSDK_TILE_SIZE);
    }
    Memory::Free(data);
    return true;
}

// Angles of an engine-format record from its one angle byte: the sides
// that lie in a slope's range take its angle, the others stand upright.
static void SetZCOLAngles(TileConfig* config, uint8 angle) {
    if (angle == 0xFF) {
        config->AngleTop = 0x00;
        config->AngleLeft = 0xC0;
        config->AngleRight = 0x40;
        config->AngleBottom = 0x80;
    }
    else if (config->IsCeiling) {
        config->AngleTop = 0x00;
        config->AngleLeft = angle >= 129 && angle <= 182 ? angle : 0xC0;
        config->AngleRight = angle >= 74 && angle <= 127 ? angle : 0x40;
        config->AngleBottom = angle;
    }
    else {
        config->AngleTop = angle;
        config->AngleLeft = angle >= 202 && angle <= 246 ? angle : 0xC0;
        config->AngleRight = angle >= 10 && angle <= 54 ? angle : 0x40;
        config->AngleBottom = 0x80;
    }
}

bool Scene::LoadZCOLTileConfig(size_t tilesetIndex, Stream* stream) {
    if (tilesetIndex >= Tilesets.size())
        return false;

    // Header: tile count, mask size, three reserved bytes, a reserved u32.
    SceneCursor in(stream, NULL);
    uint32 fileTiles = in.U32();
    uint32 maskSize = in.U8();
    in.Skip(3);
    in.U32();
    if (in.Failed()) {
        Log::Print(Log::LOG_ERROR, "Tile collision header is cut short!");
        return false;
    }

    // Record k is the tileset's tile k. An engine tileset's range holds one
    // tile past its image (the empty tile, which takes no record). A Tiled
    // tileset's image tiles end its range, which may begin with the tile
    // of GID 0: records start at its first image tile, and every tile of
    // the image gets one.
    const Tileset& tileset = Tilesets[tilesetIndex];
    if (tileset.TileCount == 0)
        return false;
    bool tiled = tileset.FirstGID > 0;
    uint64 sheetTiles = (uint64)(tileset.Columns > 0 ? tileset.Columns : 0) * (uint64)(tileset.Rows > 0 ? tileset.Rows : 0);
    uint64 imageTiles = tiled ? (sheetTiles < tileset.TileCount ? sheetTiles : tileset.TileCount) : tileset.TileCount - 1;
    uint64 start = tileset.StartTile + (tiled ? tileset.TileCount - imageTiles : 0);
    uint64 shown = tiled ? imageTiles : tileset.TileCount; // the tile count the warnings give
    if ((uint64)fileTiles < imageTiles)
        Log::Print(Log::LOG_WARN, "There are less tile collisions (%d) than actual tiles! (%d)", (int)fileTiles,
            (int)shown);
    else if ((uint64)fileTiles > shown)
        Log::Print(Log::LOG_WARN, "There are more tile collisions (%d) than actual tiles! (%d)", (int)fileTiles,
            (int)shown);

    // Records go only where the tables have room.
    uint64 count = fileTiles < imageTiles ? fileTiles : imageTiles;
    if (start >= (uint64)TileCount)
        count = 0;
    else if (start + count > (uint64)TileCount)
        count = (uint64)TileCount - start;

    size_t recordSize = 3 + (size_t)maskSize;
    const uint8* records = in.Need(count, recordSize) ? in.Take(count * recordSize) : NULL;
    if (!records) {
        Log::Print(Log::LOG_ERROR, "Tile collision data is cut short: %llu records of %u bytes do not fit!",
            (unsigned long long)count, (unsigned)recordSize);
        return false;
    }

    TileCfgLoaded = true;
    uint32 columns = maskSize < (uint32)MASK_SIZE ? maskSize : (uint32)MASK_SIZE;
    TileConfig* planeA = TileCfg[0];
    for (uint64 k = 0; k < count; k++) {
        const uint8* record = records + k * recordSize;
        TileConfig* config = &planeA[start + k];
        config->IsCeiling = record[0];
        uint8 angle = record[1];
        bool hasCollision = record[2] != 0;
        const uint8* heights = record + 3;

        for (uint32 x = 0; x < MASK_SIZE; x++) {
            bool solid = hasCollision && x < columns && heights[x] < columns;
            if (!solid) {
                config->CollisionTop[x] = config->CollisionBottom[x] = NO_COLLISION;
            }
            else if (config->IsCeiling) {
                config->CollisionTop[x] = 0;
                config->CollisionBottom[x] = heights[x] ^ 15;
            }
            else {
                config->CollisionTop[x] = heights[x];
                config->CollisionBottom[x] = 15;
            }
        }
        FillSideMasks(config);
        SetZCOLAngles(config, angle);
        ComputeFlips(config);
    }

    for (size_t plane = 1; plane < TileCfg.size(); plane++) {
        for (size_t block = 0; count && block < 4; block++) {
            size_t at = block * (size_t)TileCount + (size_t)start;
            memcpy(TileCfg[plane] + at, planeA + at, (size_t)count * sizeof(TileConfig));
        }
    }
    return true;
}
