// The natives of the script class Instance.

#include <Engine/Bytecode/StandardLibrary/InstanceNatives.h>

#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/StandardLibrary.h>
#include <Engine/Hashing/Murmur.h>
#include <Engine/Scene.h>

VMValue Instance_Create(int argCount, VMValue* args, uint32 threadID) {
    if (!StandardLibrary::CheckAtLeastArgCount(argCount, 3, threadID))
        return NULL_VAL;
    char* name = StandardLibrary::GetString(args, 0, threadID);
    float x = StandardLibrary::GetDecimal(args, 1, threadID);
    float y = StandardLibrary::GetDecimal(args, 2, threadID);
    VMValue value = argCount == 4 ? args[3] : INTEGER_VAL(0);
    if (!name)
        return NULL_VAL;

    VMThread& thread = ScriptManager::Threads[threadID < THREAD_COUNT_MAX ? threadID : 0];
    ObjectList* list = Scene::GetObjectList(name);
    if (!list || !list->SpawnFunction) {
        thread.ThrowRuntimeError(false, "Object class \"%s\" does not exist.", name);
        return NULL_VAL;
    }
    ScriptEntity* entity = (ScriptEntity*)list->Spawn();
    if (!entity) {
        thread.ThrowRuntimeError(false, "Could not spawn object of class \"%s\"!", name);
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

void InstanceNatives::Link() {
    if (!ScriptManager::Constants)
        return;
    ObjClass* klass = NewClass(Murmur::EncryptString("Instance"));
    klass->Name = CopyString("Instance");
    ScriptManager::Constants->Put(klass->Hash, OBJECT_VAL(klass));
    ScriptManager::DefineNative(klass, "Create", Instance_Create);
}
