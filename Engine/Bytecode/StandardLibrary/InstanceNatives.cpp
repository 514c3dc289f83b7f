// The natives of the Instance class: entities made, found, walked, copied
// and re-classed through their script instances.
//
// Scripts hold instances, never entities: an instance whose entity left
// the scene has none, and every native then gives null, false or nothing.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Bytecode/StandardLibrary/SceneArguments.h>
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

// Instance.GetNth(className, n): the entity n steps along the class's
// chain (n <= 0 the first), or null.
VMValue Instance_GetNth(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    char* name = LOCAL::GetString(args, 0, threadID);
    int32 n = LOCAL::GetInteger(args, 1, threadID);
    ObjectList* list = SceneArguments::FindObjectList(name);
    return SceneArguments::InstanceOf(list ? list->GetNth(n) : NULL);
}

// Instance.GetCount(className): the entities of the class, 0 for a class
// without a list.
VMValue Instance_GetCount(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    ObjectList* list = SceneArguments::FindObjectList(LOCAL::GetString(args, 0, threadID));
    return INTEGER_VAL(list ? list->Count() : 0);
}

// Instance.IsClass(instance, className)
VMValue Instance_IsClass(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ScriptEntity* entity = SceneArguments::EntityOf(args, 0, threadID);
    ObjectList* list = SceneArguments::FindObjectList(LOCAL::GetString(args, 1, threadID));
    return INTEGER_VAL(entity && list && entity->List == list);
}

// Instance.GetClass(instance): a copy of the class name, or null.
VMValue Instance_GetClass(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    ScriptEntity* entity = SceneArguments::EntityOf(args, 0, threadID);
    if (!entity || !entity->List)
        return NULL_VAL;
    return LOCAL::ReturnString(entity->List->ObjectName);
}

// Instance.GetNextInstance(instance, n): along the scene-wide list, n + 1
// entities on for n >= 0 (0: the next one), -n back for n < 0.
VMValue Instance_GetNextInstance(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    Entity* entity = SceneArguments::EntityOf(args, 0, threadID);
    int64 n = LOCAL::GetInteger(args, 1, threadID);
    bool forward = n >= 0;
    for (int64 steps = forward ? n + 1 : -n; entity && steps > 0; steps--)
        entity = forward ? entity->NextSceneEntity : entity->PrevSceneEntity;
    return SceneArguments::InstanceOf(entity);
}

// Instance.GetBySlotID(slotID): the newest entity with that slot; null for
// a negative slot, which every entity a script made has.
VMValue Instance_GetBySlotID(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 slot = LOCAL::GetInteger(args, 0, threadID);
    if (slot < 0)
        return NULL_VAL;
    for (Entity* entity = Scene::ObjectLast; entity; entity = entity->PrevSceneEntity) {
        if (entity->SlotID == slot)
            return SceneArguments::InstanceOf(entity);
    }
    return NULL_VAL;
}

// Instance.DisableAutoAnimate(disabled): entities initialised from now on
// start with AutoAnimate off. Scene loads keep it; a restart of the whole
// game clears it.
VMValue Instance_DisableAutoAnimate(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::StoreFlag(argCount, args, threadID, &ScriptEntity::DisableAutoAnimate);
}

// Instance.Copy(destination, source [, copyClass = 1]). An entity copied
// onto itself stays as it is.
VMValue Instance_Copy(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(2);
    ScriptEntity* destination = SceneArguments::EntityOf(args, 0, threadID);
    ScriptEntity* source = SceneArguments::EntityOf(args, 1, threadID);
    bool copyClass = LOCAL::GetOptionalInteger(args, argCount, 2, 1, threadID) != 0;
    if (destination && source)
        source->Copy(destination, copyClass);
    return NULL_VAL;
}

// Instance.ChangeClass(instance, className): false when the class cannot
// be had.
VMValue Instance_ChangeClass(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ScriptEntity* entity = SceneArguments::EntityOf(args, 0, threadID);
    char* name = LOCAL::GetString(args, 1, threadID);
    return INTEGER_VAL(entity && name && entity->ChangeClass(name));
}
