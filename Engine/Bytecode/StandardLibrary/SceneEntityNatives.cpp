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
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(Scene::ObjectCount);
}

VMValue Scene_GetStaticInstanceCount(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(Scene::StaticObjectCount);
}

VMValue Scene_GetDynamicInstanceCount(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(Scene::DynamicObjectCount);
}
