// Natives of the Scene class that act on entities: the scene-wide list and
// its counts, movement with tile collision, probes of an entity against
// the tiles, and the object-against-object tests.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Bytecode/StandardLibrary/SceneArguments.h>

// ---------------------------------------------------------------- the scene-wide list

// Scene.GetFirstInstance(): the oldest entity of the scene, static or
// dynamic; null for an empty scene.
VMValue Scene_GetFirstInstance(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return SceneArguments::InstanceOf(Scene::ObjectFirst);
}

// Scene.GetLastInstance(): the newest.
VMValue Scene_GetLastInstance(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return SceneArguments::InstanceOf(Scene::ObjectLast);
}

VMValue Scene_GetInstanceCount(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::IntegerResult(argCount, threadID, Scene::ObjectCount);
}

VMValue Scene_GetStaticInstanceCount(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::IntegerResult(argCount, threadID, Scene::StaticObjectCount);
}

VMValue Scene_GetDynamicInstanceCount(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::IntegerResult(argCount, threadID, Scene::DynamicObjectCount);
}

// ---------------------------------------------------------------- movement and tile probes

// Scene.ProcessObjectMovement(instance, outerBox, innerBox): one step of
// the entity by its velocity, with tile collision unless its
// TileCollisions is TILECOLLISION_NONE.
VMValue Scene_ProcessObjectMovement(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    ScriptEntity* entity = SceneArguments::EntityOf(args, 0, threadID);
    CollisionBox outer, inner;
    bool boxes = SceneArguments::ReadHitbox(args, 1, &outer, threadID);
    boxes = SceneArguments::ReadHitbox(args, 2, &inner, threadID) && boxes;
    if (entity && boxes)
        Scene::ProcessObjectMovement(entity, &outer, &inner);
    return NULL_VAL;
}

// Scene.ObjectTileCollision(instance, layerMask, mode, plane, xOffset,
// yOffset, setPosition): whether the entity's point (offsets truncated)
// lies on a surface of the mode (CMODE_) on the collidable layers of the
// mask.
VMValue Scene_ObjectTileCollision(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(7);
    ScriptEntity* entity = SceneArguments::EntityOf(args, 0, threadID);
    int32 layers = LOCAL::GetInteger(args, 1, threadID);
    int32 mode = LOCAL::GetInteger(args, 2, threadID);
    int32 plane = LOCAL::GetInteger(args, 3, threadID);
    int32 xOffset = SaturateCast<int32>(LOCAL::GetDecimal(args, 4, threadID));
    int32 yOffset = SaturateCast<int32>(LOCAL::GetDecimal(args, 5, threadID));
    bool setPosition = LOCAL::GetInteger(args, 6, threadID) != 0;
    if (!entity)
        return NULL_VAL;
    return INTEGER_VAL(Scene::ObjectTileCollision(entity, layers, mode, plane, xOffset, yOffset, setPosition));
}

// Scene.ObjectTileGrip(instance, layerMask, mode, plane, xOffset, yOffset,
// tolerance): the same probe, moving the entity onto a surface found
// within tolerance pixels.
VMValue Scene_ObjectTileGrip(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(7);
    ScriptEntity* entity = SceneArguments::EntityOf(args, 0, threadID);
    int32 layers = LOCAL::GetInteger(args, 1, threadID);
    int32 mode = LOCAL::GetInteger(args, 2, threadID);
    int32 plane = LOCAL::GetInteger(args, 3, threadID);
    float xOffset = LOCAL::GetDecimal(args, 4, threadID);
    float yOffset = LOCAL::GetDecimal(args, 5, threadID);
    float tolerance = LOCAL::GetDecimal(args, 6, threadID);
    if (!entity)
        return NULL_VAL;
    return INTEGER_VAL(Scene::ObjectTileGrip(entity, layers, mode, plane, xOffset, yOffset, tolerance));
}

// ---------------------------------------------------------------- object against object

namespace {

// The four arguments (instance, box, other, otherBox) of a box test.
struct BoxTest {
    ScriptEntity* Entity;
    CollisionBox Box;
    ScriptEntity* Other;
    CollisionBox OtherBox;
};
bool ReadBoxTest(VMValue* args, uint32 threadID, BoxTest& test) {
    test.Entity = SceneArguments::EntityOf(args, 0, threadID);
    bool box = SceneArguments::ReadHitbox(args, 1, &test.Box, threadID);
    test.Other = SceneArguments::EntityOf(args, 2, threadID);
    bool otherBox = SceneArguments::ReadHitbox(args, 3, &test.OtherBox, threadID);
    return test.Entity && box && test.Other && otherBox;
}

// Scene.CheckObjectCollisionBox and Scene.CheckObjectCollisionPlatform.
VMValue SolidTest(int argCount, VMValue* args, uint32 threadID,
    bool (*check)(Entity*, CollisionBox*, Entity*, CollisionBox*, bool)) {
    CHECK_ARGCOUNT(5);
    BoxTest test;
    bool complete = ReadBoxTest(args, threadID, test);
    bool setValues = LOCAL::GetInteger(args, 4, threadID) != 0;
    if (!complete)
        return NULL_VAL;
    return INTEGER_VAL(check(test.Entity, &test.Box, test.Other, &test.OtherBox, setValues));
}

} // namespace

// Scene.CheckObjectCollisionTouch(instance, box, other, otherBox): whether
// the boxes overlap, both mirrored by the first entity's Direction.
VMValue Scene_CheckObjectCollisionTouch(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(4);
    BoxTest test;
    if (!ReadBoxTest(args, threadID, test))
        return NULL_VAL;
    return INTEGER_VAL(Scene::CheckObjectCollisionTouch(test.Entity, &test.Box, test.Other, &test.OtherBox));
}

// Scene.CheckObjectCollisionCircle(instance, radius, other, otherRadius)
VMValue Scene_CheckObjectCollisionCircle(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(4);
    ScriptEntity* entity = SceneArguments::EntityOf(args, 0, threadID);
    float radius = LOCAL::GetDecimal(args, 1, threadID);
    ScriptEntity* other = SceneArguments::EntityOf(args, 2, threadID);
    float otherRadius = LOCAL::GetDecimal(args, 3, threadID);
    if (!entity || !other)
        return NULL_VAL;
    return INTEGER_VAL(Scene::CheckObjectCollisionCircle(entity, radius, other, otherRadius));
}

// Scene.CheckObjectCollisionBox(instance, box, other, otherBox, setValues):
// whether the other entity meets this one's box as a solid; with setValues
// it is pushed out and its motion adjusted.
VMValue Scene_CheckObjectCollisionBox(int argCount, VMValue* args, uint32 threadID) {
    return SolidTest(argCount, args, threadID, Scene::CheckObjectCollisionBox);
}

// Scene.CheckObjectCollisionPlatform(instance, box, other, otherBox,
// setValues): the same for a box solid from the top only.
VMValue Scene_CheckObjectCollisionPlatform(int argCount, VMValue* args, uint32 threadID) {
    return SolidTest(argCount, args, threadID, Scene::CheckObjectCollisionPlatform);
}
