// The natives of the Instance class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Scene.h>

// Instance.Create(className, x, y [, value]): a new dynamic entity of the
// class at (x, y), initialised, created (with `value` for its "Create"
// event when exactly four arguments come) and post-created; its instance,
// or null after an error.
VMValue Instance_Create(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(3);
    char* name = LOCAL::GetString(args, 0, threadID);
    float x = LOCAL::GetDecimal(args, 1, threadID);
    float y = LOCAL::GetDecimal(args, 2, threadID);
    VMValue value = argCount == 4 ? args[3] : INTEGER_VAL(0);
    if (!name)
        return NULL_VAL;

    ObjectList* list = Scene::GetObjectList(name);
    if (!list || !list->SpawnFunction) {
        THROW_ERROR("Object class \"%s\" does not exist.", name);
        return NULL_VAL;
    }
    ScriptEntity* entity = (ScriptEntity*)list->Spawn();
    if (!entity) {
        THROW_ERROR("Could not spawn object of class \"%s\"!", name);
        return NULL_VAL;
    }
    entity->X = entity->InitialX = x;
    entity->Y = entity->InitialY = y;
    entity->List = list;
    Scene::AddDynamic(list, entity);
    ObjInstance* instance = entity->Instance;
    if (!IS_NULL(instance->Object.Class->Initializer))
        entity->Initialize();
    entity->Create(value);
    entity->PostCreate();
    return OBJECT_VAL(instance);
}

const NativeImpl InstanceNatives[] = {
    NATIVE_IMPL(Instance, Create),
    NATIVE_TABLE_END,
};
