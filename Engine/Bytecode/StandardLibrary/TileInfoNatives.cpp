// The natives of the TileInfo class: what draws a tile, the empty tile, and
// the tiles' collision records (height masks, surface angles, behaviour and
// ceiling flags) of either plane and each flip.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Bytecode/StandardLibrary/SceneArguments.h>
#include <Engine/ResourceTypes/ISprite.h>

namespace {

enum {
    SIDE_TOP = 0, // the floor, as SensorDirection_Down meets it
    SIDE_LEFT = 1,
    SIDE_BOTTOM = 2,
    SIDE_RIGHT = 3,
    MASK_POSITIONS = 16,
    // A mask byte this high or higher: nothing solid in that column or row.
    MASK_NOTHING = 240,
};

// The collision record of a tile in one plane and flip block, or null for
// a tile the tables do not hold or a plane there is no table for.
const TileConfig* RecordOf(int32 tileID, int32 plane, int32 block) {
    if (tileID < 0 || tileID >= Scene::TileCount || plane < 0 || plane >= (int32)Scene::TileCfg.size())
        return NULL;
    const TileConfig* table = Scene::TileCfg[plane];
    return table ? &table[(size_t)block * (size_t)Scene::TileCount + (size_t)tileID] : NULL;
}

// The arguments (tileID, plane, side, ...) of the flippable record
// queries, with the two optional flips (each 0 or 1) at flipIndex. Null,
// after a report, for a flip out of range or without tile collision data;
// otherwise the record, itself null for a tile or plane without one.
struct SideQuery {
    int32 Side;
    const TileConfig* Record;
};
bool ReadSideQuery(VMValue* args, int argCount, int flipIndex, SideQuery& query, uint32 threadID);

bool CheckLoaded(const char* report, uint32 threadID) {
    if (Scene::TileCfgLoaded)
        return true;
    THROW_ERROR("%s", report);
    return false;
}

const char* const NotLoaded = "Tile collision data is not loaded.";

bool ReadSideQuery(VMValue* args, int argCount, int flipIndex, SideQuery& query, uint32 threadID) {
    int32 tileID = LOCAL::GetInteger(args, 0, threadID);
    int32 plane = LOCAL::GetInteger(args, 1, threadID);
    query.Side = LOCAL::GetInteger(args, 2, threadID);
    int32 flipX = LOCAL::GetOptionalInteger(args, argCount, flipIndex, 0, threadID);
    int32 flipY = LOCAL::GetOptionalInteger(args, argCount, flipIndex + 1, 0, threadID);
    if (!LOCAL::CheckRange("Flip X", flipX, 0, 1, threadID) || !LOCAL::CheckRange("Flip Y", flipY, 0, 1, threadID))
        return false;
    if (!CheckLoaded(NotLoaded, threadID))
        return false;
    query.Record = RecordOf(tileID, plane, flipX | flipY << 1);
    return true;
}

// A native on the unflipped record of (tileID, plane); 0 when there is
// none.
VMValue UnflippedQuery(int argCount, VMValue* args, uint32 threadID, const char* notLoaded, uint8 TileConfig::*field) {
    CHECK_ARGCOUNT(2);
    int32 tileID = LOCAL::GetInteger(args, 0, threadID);
    int32 plane = LOCAL::GetInteger(args, 1, threadID);
    if (!CheckLoaded(notLoaded, threadID))
        return NULL_VAL;
    const TileConfig* record = RecordOf(tileID, plane, 0);
    return INTEGER_VAL(record ? record->*field : 0);
}

} // namespace

// TileInfo.SetSpriteInfo(tileID, sprite, animation, frame): the frame that
// draws the tile. A negative sprite handle takes the first tileset's tiles:
// animation 0 and the frame given, or the tile's own frame for a negative
// frame. The sprite, animation and frame must exist.
VMValue TileInfo_SetSpriteInfo(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(4);
    int32 tileID = LOCAL::GetInteger(args, 0, threadID);
    int32 handle = LOCAL::GetInteger(args, 1, threadID);
    int32 animation = LOCAL::GetInteger(args, 2, threadID);
    int32 frame = LOCAL::GetInteger(args, 3, threadID);
    if (!SceneArguments::IsTileID(tileID))
        return NULL_VAL;

    ISprite* sprite;
    if (handle < 0) {
        if (!LOCAL::CheckRange(RANGE_TILESET_INDEX, 0, 0, (int32)Scene::Tilesets.size() - 1, threadID))
            return NULL_VAL;
        sprite = Scene::Tilesets[0].Sprite;
        animation = 0;
        if (frame < 0)
            frame = tileID;
    }
    else {
        sprite = LOCAL::GetSpriteIndex(handle, threadID);
    }
    if (!sprite)
        return NULL_VAL;
    if (!LOCAL::CheckRange(RANGE_ANIMATION_INDEX, animation, 0, (int32)sprite->Animations.size() - 1, threadID))
        return NULL_VAL;
    if (!LOCAL::CheckRange(RANGE_FRAME_INDEX, frame, 0, (int32)sprite->Animations[animation].Frames.size() - 1, threadID))
        return NULL_VAL;

    TileSpriteInfo& info = Scene::TileSpriteInfos[tileID];
    info.Sprite = sprite;
    info.AnimationIndex = animation;
    info.FrameIndex = frame;
    return NULL_VAL;
}

// TileInfo.IsEmptySpace(tileID, plane): the plane is not looked at.
VMValue TileInfo_IsEmptySpace(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 tileID = LOCAL::GetInteger(args, 0, threadID);
    LOCAL::GetInteger(args, 1, threadID);
    return INTEGER_VAL(tileID == Scene::EmptyTile);
}

VMValue TileInfo_GetEmptyTile(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::IntegerResult(argCount, threadID, Scene::EmptyTile);
}

// TileInfo.GetCollision(tileID, plane, side, position [, flipX, flipY]):
// the first solid pixel at column or row `position` (0 to 15) seen from
// the side (0 top, 1 left, 2 bottom, 3 right); -1 where nothing is solid,
// for another side, or for a tile or plane without a record.
VMValue TileInfo_GetCollision(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(4);
    int32 position = LOCAL::GetInteger(args, 3, threadID);
    SideQuery query;
    if (!ReadSideQuery(args, argCount, 4, query, threadID))
        return NULL_VAL;
    if (!LOCAL::CheckRange("Tile position", position, 0, MASK_POSITIONS - 1, threadID))
        return NULL_VAL;

    const TileConfig* record = query.Record;
    const uint8* mask = NULL;
    if (record) {
        switch (query.Side) {
        case SIDE_TOP: mask = record->CollisionTop; break;
        case SIDE_LEFT: mask = record->CollisionLeft; break;
        case SIDE_BOTTOM: mask = record->CollisionBottom; break;
        case SIDE_RIGHT: mask = record->CollisionRight; break;
        }
    }
    if (!mask || mask[position] >= MASK_NOTHING)
        return INTEGER_VAL(-1);
    return INTEGER_VAL(mask[position]);
}

// TileInfo.GetAngle(tileID, plane, side [, flipX, flipY]): the surface
// angle of the side (256 to a turn); 0 for another side, -1 for a tile or
// plane without a record.
VMValue TileInfo_GetAngle(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(3);
    SideQuery query;
    if (!ReadSideQuery(args, argCount, 3, query, threadID))
        return NULL_VAL;
    const TileConfig* record = query.Record;
    if (!record)
        return INTEGER_VAL(-1);
    switch (query.Side) {
    case SIDE_TOP: return INTEGER_VAL(record->AngleTop);
    case SIDE_LEFT: return INTEGER_VAL(record->AngleLeft);
    case SIDE_BOTTOM: return INTEGER_VAL(record->AngleBottom);
    case SIDE_RIGHT: return INTEGER_VAL(record->AngleRight);
    }
    return INTEGER_VAL(0);
}

// TileInfo.GetBehaviorFlag(tileID, plane): the record's behaviour byte,
// which the engine passes through for scripts.
VMValue TileInfo_GetBehaviorFlag(int argCount, VMValue* args, uint32 threadID) {
    return UnflippedQuery(argCount, args, threadID, "Tile Collision is not loaded.", &TileConfig::Behavior);
}

VMValue TileInfo_IsCeiling(int argCount, VMValue* args, uint32 threadID) {
    return UnflippedQuery(argCount, args, threadID, NotLoaded, &TileConfig::IsCeiling);
}
