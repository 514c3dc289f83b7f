// The scene's tile list: tilesets cut from images, the tile count that
// sizes the collision tables, single tile writes and tile animation.
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/ResourceTypes/Image.h>
#include <Engine/ResourceTypes/ImageFormats/ImageFormat.h>
#include <Engine/Scene.h>

// Builds the list of drawable tiles from images and keeps the collision tables' size and the
// layers' tile words consistent with it. A tile's global index is its position in TileSpriteInfos,
// and each loaded image adds a run of entries there plus one Tileset range covering them. The
// AppendTileset variants leave TileCount and the collision tables alone, while AddTileset also
// enlarges them through SetTileCount. SetTile and the lookups work on those same indexes, so
// entries are added only at the end of the list.
std::vector<Tileset> Scene::Tilesets;
std::vector<TileSpriteInfo> Scene::TileSpriteInfos;
int32 Scene::TileCount = 0;
int32 Scene::BaseTileCount = 0;
int32 Scene::BaseTilesetCount = 0;
int32 Scene::TileWidth = 16;
int32 Scene::TileHeight = 16;
int32 Scene::EmptyTile = 0;
int32 Scene::TileAnimationEnabled = 1;
bool Scene::AnyLayerTileChange = false;

// A tile word holds a 24-bit index, so the list never grows past it.
static const uint64 MaxTiles = (uint64)TILE_INDEX_MASK + 1;

void Scene::RunTileAnimations() {
    // Mode 1 stops while the scene is paused, mode 2 runs through a pause, and other values stop
    // tile animation.
    if (TileAnimationEnabled == 2 || (TileAnimationEnabled == 1 && !Paused)) {
        for (Tileset& tileset : Tilesets)
            tileset.RunAnimations();
    }
}

// Cuts the image at path, decoded as options say, into the tile list:
// entries that pad the list up to index firstTile (1 x 1 frames), the
// tiles, and the empty tile when asked. The tileset's range starts at
// rangeFromPadding's first padding entry, else at its first tile, and runs
// to the end of the list.
static bool AppendSheet(const char* path, uint64 firstTile, bool withEmptyTile, uint64 firstGID,
    bool rangeFromPadding, const ImageOptions& options) {
    ISprite* sprite = new ISprite();
    Texture* sheet = sprite->AddSpriteSheet(path, options);
    if (!sheet) {
        delete sprite;
        return false;
    }

    int32 tileWidth = Scene::TileWidth, tileHeight = Scene::TileHeight;
    // Division drops partial tiles at the right and bottom edges: a sheet 100 pixels wide gives 6
    // columns of 16. A tile size of 0 gives no tiles instead of a division by zero.
    int cols = tileWidth > 0 ? (int)(sheet->Width / (uint32)tileWidth) : 0;
    int rows = tileHeight > 0 ? (int)(sheet->Height / (uint32)tileHeight) : 0;
    uint64 tiles = (uint64)cols * (uint64)rows;
    size_t start = Scene::TileSpriteInfos.size();
    // With 100 entries and firstTile 129, 29 blanks put the first tile at index 129. A list
    // already past firstTile gets no padding, so the tiles then start at its end.
    uint64 padding = firstTile > start ? firstTile - start : 0;
    uint64 entries = padding + tiles + (withEmptyTile ? 1 : 0);
    // Padding is tested alone first, because a huge firstTile could make the 64-bit sums wrap. The
    // TileCount test keeps room for AddTileset to extend the collision tables by the same entries.
    if (padding > MaxTiles || start + entries > MaxTiles || Scene::TileCount + entries > MaxTiles) {
        Log::Print(Log::LOG_ERROR, "Tileset \"%s\" has more tiles than a tile index can hold!", path);
        delete sprite;
        return false;
    }

    sprite->ReserveAnimationCount(1);
    sprite->AddAnimation("TileSprite", 0, 0, (int)entries);
    int tilesetIndex = (int)Scene::Tilesets.size();
    Scene::TileSpriteInfos.reserve(start + entries);
    auto addEntry = [sprite, tilesetIndex]() {
        TileSpriteInfo info;
        info.Sprite = sprite;
        info.AnimationIndex = 0;
        // The frame count before the frame is added is the new frame's index, so addEntry has to
        // run before its AddFrame.
        info.FrameIndex = (int32)sprite->Animations[0].Frames.size();
        info.TilesetIndex = tilesetIndex;
        Scene::TileSpriteInfos.push_back(info);
    };
    // A 1 x 1 frame, so that drawing such an entry shows next to nothing.
    auto addBlank = [&]() {
        addEntry();
        sprite->AddFrame(0, 0, 0, 1, 1, 0, 0);
    };
    for (uint64 i = 0; i < padding; i++)
        addBlank();
    for (int i = 0; i < (int)tiles; i++) {
        addEntry();
        // With 6 columns, tile 7 is cut from column 1, row 1. The negative half-size offsets
        // centre the frame on its draw position.
        sprite->AddFrame(0, (i % cols) * tileWidth, (i / cols) * tileHeight, tileWidth, tileHeight, -tileWidth / 2,
            -tileHeight / 2);
    }
    if (withEmptyTile) {
        Scene::EmptyTile = (int32)Scene::TileSpriteInfos.size();
        addBlank();
    }
    sprite->RefreshGraphicsID();
    // Padding left out of the range belongs to no tileset, so GetTileset returns null for it.
    size_t rangeStart = rangeFromPadding ? start : start + (size_t)padding;
    Scene::Tilesets.push_back(Tileset(sprite, tileWidth, tileHeight, firstGID, rangeStart,
        Scene::TileSpriteInfos.size() - rangeStart, path));
    return true;
}

bool Scene::AppendTileset(const char* path, bool withEmptyTile) {
    return AppendTileset(path, withEmptyTile, Image::DecodeOptions());
}

bool Scene::AppendTileset(const char* path, bool withEmptyTile, const ImageOptions& options) {
    return AppendSheet(path, 0, withEmptyTile, 0, false, options);
}

bool Scene::AppendTilesetAt(const char* path, uint64 firstGID) {
    // Only for GID 1 does the range take in the padding: on an empty list that is entry 0, which
    // stands for GID 0.
    return AppendSheet(path, firstGID, false, firstGID, firstGID == 1, Image::DecodeOptions());
}

bool Scene::AddTileset(const char* path) {
    if (!AppendTileset(path, false))
        return false;
    SetTileCount((uint64)TileCount + Tilesets.back().TileCount);
    return true;
}

// Both new tables are built before either old one is freed, so a failure changes nothing. Without
// tables, only the count changes.
void Scene::SetTileCount(uint64 count) {
    if (count > MaxTiles) {
        Log::Print(Log::LOG_ERROR, "Cannot hold collision for %llu tiles!", (unsigned long long)count);
        return;
    }
    size_t keep = count < (uint64)TileCount ? (size_t)count : (size_t)TileCount;
    std::vector<TileConfig*> resized;
    for (TileConfig* table : TileCfg) {
        TileConfig* grown = (TileConfig*)Memory::TrackedCalloc(resized.empty() ? "Scene::TileCfgA" : "Scene::TileCfgB",
            4 * (size_t)count, sizeof(TileConfig));
        // A null result for a count of 0 is no failure, since a zero-sized allocation may return
        // null.
        if (!grown && count) {
            // The old tables and count stay, so every record stays where
            // the queries look for it.
            Log::Print(Log::LOG_ERROR, "Could not resize the tile collision tables to %llu tiles!",
                (unsigned long long)count);
            for (TileConfig* made : resized)
                Memory::Free(made);
            return;
        }
        ClearTileCollisions(grown, 4 * (size_t)count);
        // Each table is four blocks of TileCount records, one per flip combination, so a new count
        // moves the block starts. Going from 1024 to 1536 tiles, tile 5's second record moves from
        // 1029 to 1541.
        for (size_t block = 0; keep && block < 4; block++)
            memcpy(grown + block * count, table + block * TileCount, keep * sizeof(TileConfig));
        resized.push_back(grown);
    }
    for (size_t plane = 0; plane < TileCfg.size(); plane++) {
        Memory::Free(TileCfg[plane]);
        TileCfg[plane] = resized[plane];
    }
    // Set last, because the copy above still needs the old block length.
    TileCount = (int32)count;
}

Tileset* Scene::GetTileset(int tileID) {
    if (tileID < 0)
        return NULL;
    for (Tileset& tileset : Tilesets) {
        // The first test keeps the subtraction from wrapping below zero.
        if ((uint64)tileID >= tileset.StartTile && (uint64)tileID - tileset.StartTile < tileset.TileCount)
            return &tileset;
    }
    return NULL;
}

TileAnimator* Scene::GetTileAnimator(int tileID) {
    for (Tileset& tileset : Tilesets) {
        TileAnimator* animator = tileset.GetTileAnimSequence(tileID);
        if (animator)
            return animator;
    }
    return NULL;
}

void Scene::SetTile(int layer, int x, int y, int tileID, int flipX, int flipY, int collisionA, int collisionB) {
    if (layer < 0 || layer >= (int)Layers.size())
        return;
    SceneLayer& target = Layers[layer];
    if (!target.Tiles || x < 0 || y < 0 || x >= target.Width || y >= target.Height)
        return;
    // Masking drops flag bits passed in with the index; flips and collision come only from their
    // own arguments.
    uint32 index = (uint32)tileID & TILE_INDEX_MASK;
    if (index >= TileSpriteInfos.size() && index != (uint32)EmptyTile)
        return;

    uint32 word = index;
    if (flipX)
        word |= TILE_FLIPX_MASK;
    if (flipY)
        word |= TILE_FLIPY_MASK;
    // Two bits are kept per plane, so a value of 5 is stored as 1.
    word |= ((uint32)collisionA & 3) << TILE_COLLISION_A_SHIFT;
    word |= ((uint32)collisionB & 3) << TILE_COLLISION_B_SHIFT;
    // Rows are a power of two apart: with WidthInBits 5, cell (3, 2) is at 3 + 64 = 67.
    target.Tiles[x + (y << target.WidthInBits)] = word;
}

void Scene::UnloadTilesets() {
    for (Tileset& tileset : Tilesets) {
        // Each tileset owns its sprite, and the tile entries only borrow it, so both lists are
        // emptied together.
        delete tileset.Sprite;
        Memory::Free(tileset.Filename);
    }
    Tilesets.clear();
    TileSpriteInfos.clear();
}

void Scene::UnloadLayers() {
    for (SceneLayer& layer : Layers)
        layer.Dispose();
    Layers.clear();
}
