// Natives of the Scene class for single tiles of the layers, the tilesets
// and tile animation. Tile writes show at once and are undone by the next
// restart; positions and tile IDs outside the scene are no errors: getters
// give null and setters do nothing.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Bytecode/StandardLibrary/SceneArguments.h>
#include <Engine/ResourceTypes/ISprite.h>

#include <vector>

namespace {

// Bits 24-29 of a tile word: the two collision planes and the unused pair
// below them.
constexpr uint32 TILE_COLLISION_BITS = 0x3F000000;
constexpr uint32 TILE_COLLISION_A_BITS = 3u << TILE_COLLISION_A_SHIFT;
constexpr uint32 TILE_COLLISION_B_BITS = 3u << TILE_COLLISION_B_SHIFT;

// A native that reads the tile word at (layer, x, y) and gives part of it,
// or null outside the layer.
template <typename F>
VMValue TileQuery(int argCount, VMValue* args, uint32 threadID, F&& read) {
    CHECK_ARGCOUNT(3);
    SceneLayer* layer = SceneArguments::Layer(args, 0, threadID);
    SceneArguments::TilePosition at = SceneArguments::ReadTilePosition(args, 1, threadID);
    uint32* tile = SceneArguments::TileAt(layer, at);
    return tile ? read(*tile) : NULL_VAL;
}

} // namespace

// ---------------------------------------------------------------- tiles

VMValue Scene_GetTileID(int argCount, VMValue* args, uint32 threadID) {
    return TileQuery(argCount, args, threadID, [](uint32 word) { return INTEGER_VAL((int32)(word & TILE_INDEX_MASK)); });
}

VMValue Scene_GetTileFlipX(int argCount, VMValue* args, uint32 threadID) {
    return TileQuery(argCount, args, threadID, [](uint32 word) { return INTEGER_VAL((word & TILE_FLIPX_MASK) ? 1 : 0); });
}

VMValue Scene_GetTileFlipY(int argCount, VMValue* args, uint32 threadID) {
    return TileQuery(argCount, args, threadID, [](uint32 word) { return INTEGER_VAL((word & TILE_FLIPY_MASK) ? 1 : 0); });
}

// Scene.SetTile(layer, x, y, tileID, flipX, flipY [, collision] or [,
// collisionA, collisionB]): the collision values stand at their bit
// positions in the word (3 << 28 makes plane A solid all round), the one
// value of the seven-argument form for both planes; each is kept to its
// plane's bits. Without them both planes are solid all round.
VMValue Scene_SetTile(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(6);
    int32 layer = LOCAL::GetInteger(args, 0, threadID);
    SceneArguments::TilePosition at = SceneArguments::ReadTilePosition(args, 1, threadID);
    int32 tileID = LOCAL::GetInteger(args, 3, threadID);
    int32 flipX = LOCAL::GetInteger(args, 4, threadID);
    int32 flipY = LOCAL::GetInteger(args, 5, threadID);
    uint32 collisionA = TILE_COLLISION_A_BITS, collisionB = TILE_COLLISION_B_BITS;
    if (argCount >= 7)
        collisionA = collisionB = (uint32)LOCAL::GetInteger(args, 6, threadID);
    if (argCount >= 8)
        collisionB = (uint32)LOCAL::GetInteger(args, 7, threadID);
    if (!SceneArguments::TileAt(SceneArguments::LayerAt(layer, threadID), at))
        return NULL_VAL;

    Scene::SetTile(layer, at.X, at.Y, tileID, flipX, flipY, (collisionA & TILE_COLLISION_A_BITS) >> TILE_COLLISION_A_SHIFT,
        (collisionB & TILE_COLLISION_B_BITS) >> TILE_COLLISION_B_SHIFT);
    Scene::AnyLayerTileChange = true;
    return NULL_VAL;
}

// Scene.SetTileCollisionSides(layer, x, y, planeA, planeB): each plane 0
// (not solid) to 3 (solid all round); higher bits are dropped, so neither
// reaches the flips or the other plane.
VMValue Scene_SetTileCollisionSides(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(5);
    SceneLayer* layer = SceneArguments::Layer(args, 0, threadID);
    SceneArguments::TilePosition at = SceneArguments::ReadTilePosition(args, 1, threadID);
    uint32 planeA = (uint32)LOCAL::GetInteger(args, 3, threadID);
    uint32 planeB = (uint32)LOCAL::GetInteger(args, 4, threadID);
    uint32* tile = SceneArguments::TileAt(layer, at);
    if (!tile)
        return NULL_VAL;
    *tile = (*tile & ~TILE_COLLISION_BITS) | (planeA & 3) << TILE_COLLISION_A_SHIFT | (planeB & 3) << TILE_COLLISION_B_SHIFT;
    Scene::AnyLayerTileChange = true;
    return NULL_VAL;
}

// ---------------------------------------------------------------- tilesets

namespace {

template <typename F>
VMValue TilesetQuery(int argCount, VMValue* args, uint32 threadID, F&& read) {
    CHECK_ARGCOUNT(1);
    Tileset* tileset = SceneArguments::TilesetAt(args, 0, threadID);
    return tileset ? read(*tileset) : NULL_VAL;
}

// Tile IDs are 24-bit, so a tileset's numbers fit a script integer.
VMValue TileNumber(uint64 value) {
    return INTEGER_VAL((int32)value);
}

} // namespace

VMValue Scene_GetTilesetCount(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::IntegerResult(argCount, threadID, (int32)Scene::Tilesets.size());
}

// Scene.GetTilesetIndex(name): the first tileset whose image path is
// name, or -1.
VMValue Scene_GetTilesetIndex(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    char* name = LOCAL::GetString(args, 0, threadID);
    if (!name)
        return NULL_VAL;
    for (size_t i = 0; i < Scene::Tilesets.size(); i++) {
        const char* filename = Scene::Tilesets[i].Filename;
        if (filename && strcmp(filename, name) == 0)
            return INTEGER_VAL((int32)i);
    }
    return INTEGER_VAL(-1);
}

VMValue Scene_GetTilesetName(int argCount, VMValue* args, uint32 threadID) {
    return TilesetQuery(argCount, args, threadID, [](Tileset& tileset) { return LOCAL::ReturnString(tileset.Filename); });
}

VMValue Scene_GetTilesetTileCount(int argCount, VMValue* args, uint32 threadID) {
    return TilesetQuery(argCount, args, threadID, [](Tileset& tileset) { return TileNumber(tileset.TileCount); });
}

VMValue Scene_GetTilesetFirstTileID(int argCount, VMValue* args, uint32 threadID) {
    return TilesetQuery(argCount, args, threadID, [](Tileset& tileset) { return TileNumber(tileset.StartTile); });
}

VMValue Scene_GetTilesetPaletteIndex(int argCount, VMValue* args, uint32 threadID) {
    return TilesetQuery(argCount, args, threadID, [](Tileset& tileset) { return INTEGER_VAL(tileset.PaletteIndex); });
}

// Scene.SetTilesetPaletteIndex(tileset, palette): the palette the tileset
// draws with in palette mode, 0 to 255.
VMValue Scene_SetTilesetPaletteIndex(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    Tileset* tileset = SceneArguments::TilesetAt(args, 0, threadID);
    if (!tileset)
        return NULL_VAL;
    int32 palette = LOCAL::GetInteger(args, 1, threadID);
    if (!LOCAL::CheckRange(RANGE_PALETTE_INDEX, palette, 0, 255, threadID))
        return NULL_VAL;
    tileset->PaletteIndex = palette;
    return NULL_VAL;
}

// Scene.AddTileset(imagePath): the image cut into tiles of the scene's
// tile size, numbered after the last tile; false when it cannot be loaded.
VMValue Scene_AddTileset(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    char* path = LOCAL::GetString(args, 0, threadID);
    if (!path)
        return NULL_VAL;
    return INTEGER_VAL(Scene::AddTileset(path) ? 1 : 0);
}

// ---------------------------------------------------------------- tile animation

// Scene.GetTileAnimationEnabled(...): 0 off, 1 while not paused, 2 always.
VMValue Scene_GetTileAnimationEnabled(int argCount, VMValue* args, uint32 threadID) {
    return INTEGER_VAL(Scene::TileAnimationEnabled);
}

VMValue Scene_SetTileAnimationEnabled(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::StoreInteger(argCount, args, threadID, &Scene::TileAnimationEnabled);
}

namespace {

// The animator of a tile ID argument; null for an ID outside the tile list
// or a tile that is not animated.
TileAnimator* AnimatorOf(int32 tileID) {
    return SceneArguments::IsTileID(tileID) ? Scene::GetTileAnimator(tileID) : NULL;
}

template <typename F>
VMValue AnimatorQuery(int argCount, VMValue* args, uint32 threadID, F&& read) {
    CHECK_ARGCOUNT(1);
    TileAnimator* animator = AnimatorOf(LOCAL::GetInteger(args, 0, threadID));
    return animator ? read(*animator) : NULL_VAL;
}

template <typename F>
VMValue AnimatorSetter(int argCount, VMValue* args, uint32 threadID, F&& write) {
    CHECK_ARGCOUNT(2);
    TileAnimator* animator = AnimatorOf(LOCAL::GetInteger(args, 0, threadID));
    if (animator)
        write(*animator, args);
    return NULL_VAL;
}

// An array with one integer per frame of the tile's current animation, or
// null for a tile without a tileset or an animator.
template <typename F>
VMValue FrameArray(int argCount, VMValue* args, uint32 threadID, F&& valueOf) {
    CHECK_ARGCOUNT(1);
    int32 tileID = LOCAL::GetInteger(args, 0, threadID);
    TileAnimator* animator = AnimatorOf(tileID);
    Tileset* tileset = SceneArguments::IsTileID(tileID) ? Scene::GetTileset(tileID) : NULL;
    Animation* animation = animator ? animator->GetCurrentAnimation() : NULL;
    if (!tileset || !animator)
        return NULL_VAL;
    ScriptLock lock;
    if (!lock.Held)
        return NULL_VAL;
    ObjArray* array = NewArray();
    if (animation) {
        for (const AnimFrame& frame : animation->Frames)
            array->Values->push_back(INTEGER_VAL(valueOf(*tileset, frame)));
    }
    return OBJECT_VAL(array);
}

// The global tile ID whose image a frame shows, when it cuts a tile of the
// tileset's image.
int32 FrameTileID(const Tileset& tileset, const AnimFrame& frame) {
    if (tileset.TileWidth <= 0 || tileset.TileHeight <= 0)
        return (int32)tileset.StartTile;
    return (frame.Y / tileset.TileHeight) * tileset.Columns + frame.X / tileset.TileWidth + (int32)tileset.StartTile;
}

// The integer elements of an array argument ("Expected array index %d
// (argument %d) ..." for any other element); the caller holds the lock.
// Each refused element is reported and leaves `fallback(i)` in its place.
template <typename F>
void ReadIntegers(ObjArray* array, size_t limit, int argumentNumber, uint32 threadID, F&& put) {
    size_t count = std::min(array->Values->size(), limit);
    for (size_t i = 0; i < count; i++) {
        VMValue value = (*array->Values)[i];
        if (IS_INTEGER(value)) {
            put(i, AS_INTEGER(value), true);
            continue;
        }
        THROW_ERROR("Expected array index %d (argument %d) to be of type %s instead of %s.", (int)i, argumentNumber,
            "Integer", GetValueTypeString(value));
        put(i, 0, false);
    }
}

} // namespace

// Scene.GetTileAnimSequence(tileID): the tile IDs the tile's frames show.
VMValue Scene_GetTileAnimSequence(int argCount, VMValue* args, uint32 threadID) {
    return FrameArray(argCount, args, threadID, FrameTileID);
}

// Scene.GetTileAnimSequenceDurations(tileID): each frame's duration.
VMValue Scene_GetTileAnimSequenceDurations(int argCount, VMValue* args, uint32 threadID) {
    return FrameArray(argCount, args, threadID, [](const Tileset&, const AnimFrame& frame) { return frame.Duration; });
}

VMValue Scene_GetTileAnimSequencePaused(int argCount, VMValue* args, uint32 threadID) {
    return AnimatorQuery(argCount, args, threadID, [](TileAnimator& animator) { return INTEGER_VAL(animator.Paused ? 1 : 0); });
}

VMValue Scene_GetTileAnimSequenceSpeed(int argCount, VMValue* args, uint32 threadID) {
    return AnimatorQuery(argCount, args, threadID, [](TileAnimator& animator) { return DECIMAL_VAL(animator.Speed); });
}

VMValue Scene_GetTileAnimSequenceFrame(int argCount, VMValue* args, uint32 threadID) {
    return AnimatorQuery(argCount, args, threadID, [](TileAnimator& animator) { return INTEGER_VAL(animator.FrameIndex); });
}

// Scene.SetTileAnimSequence(tileID, tileIDs or null [, durations]): the
// tile plays the listed tiles of its own tileset, each for its duration
// (30 frames where none is given); null or an empty list stops it. A
// listed element that is no integer is reported and repeats the tile
// before it (tile 0 at the start).
VMValue Scene_SetTileAnimSequence(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(2);
    int32 tileID = LOCAL::GetInteger(args, 0, threadID);
    if (!SceneArguments::IsTileID(tileID))
        return NULL_VAL;
    ObjArray* tileArray = IS_NULL(args[1]) ? NULL : LOCAL::GetArray(args, 1, threadID);
    ObjArray* durationArray = argCount >= 3 ? LOCAL::GetArray(args, 2, threadID) : NULL;
    if (!IS_NULL(args[1]) && !tileArray)
        return NULL_VAL;

    std::vector<int> tiles, durations;
    {
        ScriptLock lock;
        if (!lock.Held)
            return NULL_VAL;
        if (tileArray) {
            ReadIntegers(tileArray, tileArray->Values->size(), 2, threadID, [&](size_t, int32 tile, bool good) {
                tiles.push_back(good ? tile : (tiles.empty() ? 0 : tiles.back()));
                durations.push_back(Tileset::DEFAULT_FRAME_DURATION);
            });
        }
        if (durationArray) {
            ReadIntegers(durationArray, tiles.size(), 3, threadID, [&](size_t i, int32 duration, bool good) {
                if (good)
                    durations[i] = duration;
            });
        }
    }

    Tileset* tileset = Scene::GetTileset(tileID);
    if (!tileset)
        return NULL_VAL;
    // The tileset takes positions in its own image.
    for (int& tile : tiles)
        tile = (int)((int64)tile - (int64)tileset->StartTile);
    tileset->AddTileAnimSequence(tileID, tiles, durations);
    return NULL_VAL;
}

// Scene.SetTileAnimSequenceFromSprite(tileID, sprite or null, animation):
// the tile follows that animation of the sprite; no sprite stops it.
VMValue Scene_SetTileAnimSequenceFromSprite(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    int32 tileID = LOCAL::GetInteger(args, 0, threadID);
    ISprite* sprite = IS_NULL(args[1]) ? NULL : LOCAL::GetSprite(args, 1, threadID);
    int32 animation = LOCAL::GetInteger(args, 2, threadID);
    Tileset* tileset = SceneArguments::IsTileID(tileID) ? Scene::GetTileset(tileID) : NULL;
    if (tileset)
        tileset->AddTileAnimSequence(tileID, sprite, animation);
    return NULL_VAL;
}

VMValue Scene_SetTileAnimSequencePaused(int argCount, VMValue* args, uint32 threadID) {
    return AnimatorSetter(argCount, args, threadID, [threadID](TileAnimator& animator, VMValue* args) {
        animator.Paused = LOCAL::GetInteger(args, 1, threadID) != 0;
    });
}

// Scene.SetTileAnimSequenceSpeed(tileID, speed): a negative speed stops
// the tile (0).
VMValue Scene_SetTileAnimSequenceSpeed(int argCount, VMValue* args, uint32 threadID) {
    return AnimatorSetter(argCount, args, threadID, [threadID](TileAnimator& animator, VMValue* args) {
        float speed = LOCAL::GetDecimal(args, 1, threadID);
        animator.Speed = speed >= 0.0f ? speed : 0.0f;
    });
}

// Scene.SetTileAnimSequenceFrame(tileID, frame): restarts the animation at
// that frame, with the animation's own speed; a frame it lacks changes
// nothing.
VMValue Scene_SetTileAnimSequenceFrame(int argCount, VMValue* args, uint32 threadID) {
    return AnimatorSetter(argCount, args, threadID, [threadID](TileAnimator& animator, VMValue* args) {
        animator.SetAnimation(animator.AnimationIndex, LOCAL::GetInteger(args, 1, threadID));
    });
}
