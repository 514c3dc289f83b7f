#ifndef ENGINE_BYTECODE_STANDARDLIBRARY_SCENEARGUMENTS_H
#define ENGINE_BYTECODE_STANDARDLIBRARY_SCENEARGUMENTS_H

// Arguments of the scene natives (Scene, Instance, Object, TileCollision,
// TileInfo): layers and tilesets by index, entities by their instances,
// class lists by name, tile IDs, and hitbox arrays.

#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Scene.h>

#include <initializer_list>

namespace SceneArguments {

// The class list of that name, never made here: null for a null name, or
// for a class no scene has used yet.
inline ObjectList* FindObjectList(const char* name) {
    if (!name || !Scene::ObjectLists)
        return NULL;
    return Scene::ObjectLists->Get(Scene::NameKey(name));
}

// An entity's instance as a script value; null for no entity.
inline VMValue InstanceOf(Entity* entity) {
    ObjInstance* instance = entity ? ((ScriptEntity*)entity)->Instance : NULL;
    return instance ? OBJECT_VAL(instance) : NULL_VAL;
}

// The entity of an instance argument while it is in the scene: null after
// the getter's report for a value that is no instance, and for an instance
// whose entity is gone or has left the scene (a removed entity waits for
// the collector still bound to its instance, in no list, and must not be
// put back into one).
inline ScriptEntity* EntityOf(VMValue* args, int index, uint32 threadID) {
    ScriptEntity* entity = GetScriptEntity(args, index, threadID);
    return entity && !entity->Removed ? entity : NULL;
}

// The layer of a layer index argument, or null after "Layer index %d out
// of range. (%d - %d)".
inline SceneLayer* LayerAt(int32 layer, uint32 threadID) {
    if (!LOCAL::CheckRange(RANGE_LAYER_INDEX, layer, 0, (int32)Scene::Layers.size() - 1, threadID))
        return NULL;
    return &Scene::Layers[layer];
}
inline SceneLayer* Layer(VMValue* args, int index, uint32 threadID) {
    return LayerAt(LOCAL::GetInteger(args, index, threadID), threadID);
}

// ---- natives of one shape

// A native without arguments that gives an integer of the scene.
inline VMValue IntegerResult(int argCount, uint32 threadID, int32 value) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(value);
}

// A native of one integer argument that sets an engine variable to it, or
// a flag to whether it is not 0.
inline VMValue StoreInteger(int argCount, VMValue* args, uint32 threadID, int32* target) {
    CHECK_ARGCOUNT(1);
    *target = LOCAL::GetInteger(args, 0, threadID);
    return NULL_VAL;
}
inline VMValue StoreFlag(int argCount, VMValue* args, uint32 threadID, bool* target) {
    CHECK_ARGCOUNT(1);
    *target = LOCAL::GetInteger(args, 0, threadID) != 0;
    return NULL_VAL;
}

// A native of a layer alone that gives read(layer), or null after the
// layer index report.
template <typename F>
inline VMValue QueryLayer(int argCount, VMValue* args, uint32 threadID, F&& read) {
    CHECK_ARGCOUNT(1);
    SceneLayer* layer = Layer(args, 0, threadID);
    return layer ? read(*layer) : NULL_VAL;
}

// A decimal truncated toward zero, as the layer natives store pixels.
inline int32 Truncated(float value) {
    return SaturateCast<int32>(value);
}

// A native of a layer and one decimal per field, each stored converted in
// its field of the layer.
inline VMValue StoreLayerDecimals(int argCount, VMValue* args, uint32 threadID,
    std::initializer_list<int32 SceneLayer::*> fields, int32 (*convert)(float) = Truncated) {
    CHECK_ARGCOUNT(1 + (int)fields.size());
    SceneLayer* layer = Layer(args, 0, threadID);
    int index = 1;
    for (int32 SceneLayer::*field : fields) {
        float value = LOCAL::GetDecimal(args, index++, threadID);
        if (layer)
            layer->*field = convert(value);
    }
    return NULL_VAL;
}

// The tileset of a tileset index argument, or null after "Tileset index %d
// out of range. (%d - %d)".
inline Tileset* TilesetAt(VMValue* args, int index, uint32 threadID) {
    int32 tileset = LOCAL::GetInteger(args, index, threadID);
    if (!LOCAL::CheckRange(RANGE_TILESET_INDEX, tileset, 0, (int32)Scene::Tilesets.size() - 1, threadID))
        return NULL;
    return &Scene::Tilesets[tileset];
}

// A tile ID argument names an entry of the tile list.
inline bool IsTileID(int32 tileID) {
    return tileID >= 0 && (size_t)tileID < Scene::TileSpriteInfos.size();
}

// A position in tiles from two decimal arguments, truncated toward zero.
struct TilePosition {
    int32 X;
    int32 Y;
};
inline TilePosition ReadTilePosition(VMValue* args, int index, uint32 threadID) {
    float x = LOCAL::GetDecimal(args, index, threadID);
    float y = LOCAL::GetDecimal(args, index + 1, threadID);
    return {SaturateCast<int32>(x), SaturateCast<int32>(y)};
}
// The cell of the layer at the position, or null outside it.
inline uint32* TileAt(SceneLayer* layer, TilePosition at) {
    if (!layer || !layer->Tiles || at.X < 0 || at.Y < 0 || at.X >= layer->Width || at.Y >= layer->Height)
        return NULL;
    return &layer->Tiles[at.X + (at.Y << layer->WidthInBits)];
}

// A hitbox array: left, top, right and bottom, relative to the entity's
// position. Each element is read by its own tag (integers as they are,
// decimals truncated toward zero, linked ones through their addresses);
// an element that is missing or no number counts as 0. False, after the
// getter's report, for an argument that is no array.
inline bool ReadHitbox(VMValue* args, int index, CollisionBox* box, uint32 threadID) {
    ObjArray* array = LOCAL::GetArray(args, index, threadID);
    if (!array)
        return false;
    ScriptLock lock;
    int32 edges[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 4 && i < array->Values->size(); i++) {
        VMValue value = (*array->Values)[i];
        if (IS_ANY_INTEGER(value))
            edges[i] = AS_ANY_INTEGER(value);
        else if (IS_ANY_DECIMAL(value))
            edges[i] = SaturateCast<int32>(AS_ANY_DECIMAL(value));
    }
    *box = {edges[0], edges[1], edges[2], edges[3]};
    return true;
}

} // namespace SceneArguments

#endif /* ENGINE_BYTECODE_STANDARDLIBRARY_SCENEARGUMENTS_H */
