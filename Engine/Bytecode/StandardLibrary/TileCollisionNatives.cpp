// The natives of the TileCollision class: probes of the tiles of every
// collidable layer at a point and along a line. Positions are decimals
// rounded down to whole pixels.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Bytecode/StandardLibrary/SceneArguments.h>
#include <Engine/Scene/Sensor.h>

#include <cmath>

namespace {

int32 FloorPixel(float value) {
    return SaturateCast<int32>(floorf(value));
}

// Every side of a tile (top, right, bottom, left).
enum { ALL_SIDES = 15 };

} // namespace

// TileCollision.Point(x, y): whether a plane-0 tile is solid there from
// any side.
VMValue TileCollision_Point(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 x = FloorPixel(LOCAL::GetDecimal(args, 0, threadID));
    int32 y = FloorPixel(LOCAL::GetDecimal(args, 1, threadID));
    return INTEGER_VAL(Scene::CollisionAt(x, y, 0, ALL_SIDES, NULL) >= 0);
}

// TileCollision.PointExtended(x, y, plane, sideMask): the angle of the
// surface there (0 to 255), or -1. Mask bits: 1 top, 2 right, 4 bottom,
// 8 left; 16 lets top-only tiles count for the sides.
VMValue TileCollision_PointExtended(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(4);
    int32 x = FloorPixel(LOCAL::GetDecimal(args, 0, threadID));
    int32 y = FloorPixel(LOCAL::GetDecimal(args, 1, threadID));
    int32 plane = LOCAL::GetInteger(args, 2, threadID);
    int32 sides = LOCAL::GetInteger(args, 3, threadID);
    return INTEGER_VAL(Scene::CollisionAt(x, y, plane, sides, NULL));
}

// TileCollision.Line(x, y, direction, length, plane, compareAngle,
// instance): the nearest surface along the line (SensorDirection_); with
// compareAngle 0 to 255, surfaces more than 32 steps from it are passed
// over, and -1 compares nothing. The point hit, whether anything was hit
// and the angle go into the entity's Sensor fields; the result is whether
// anything was hit, 0 for an instance without an entity.
VMValue TileCollision_Line(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(7);
    int32 x = FloorPixel(LOCAL::GetDecimal(args, 0, threadID));
    int32 y = FloorPixel(LOCAL::GetDecimal(args, 1, threadID));
    int32 direction = LOCAL::GetInteger(args, 2, threadID);
    int32 length = SaturateCast<int32>(LOCAL::GetDecimal(args, 3, threadID));
    int32 plane = LOCAL::GetInteger(args, 4, threadID);
    int32 compareAngle = LOCAL::GetInteger(args, 5, threadID);
    ObjInstance* instance = LOCAL::GetInstance(args, 6, threadID);
    if (!instance)
        return INTEGER_VAL(0);

    Sensor sensor;
    sensor.X = x;
    sensor.Y = y;
    sensor.Collided = 0;
    sensor.Angle = compareAngle >= 0 ? compareAngle & 255 : 0;
    Scene::CollisionInLine(x, y, direction, length, plane, compareAngle >= 0, &sensor);

    ScriptLock lock;
    Entity* entity = GetScriptEntity((Obj*)instance);
    if (!entity || entity->Removed)
        return INTEGER_VAL(0);
    entity->SensorX = (float)sensor.X;
    entity->SensorY = (float)sensor.Y;
    entity->SensorCollided = sensor.Collided;
    entity->SensorAngle = sensor.Angle;
    return INTEGER_VAL(sensor.Collided);
}
