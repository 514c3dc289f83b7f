#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/StandardLibrary.h>
#include <Engine/Bytecode/TypeImpl/BuiltinClass.h>
#include <Engine/Bytecode/TypeImpl/MapImpl.h>

ObjClass* MapImpl::Class = NULL;

void MapImpl::Init() {
    Class = BuiltinClass::Make("$$MapImpl");
    ScriptManager::DefineNative(Class, "keys", VM_GetKeys);
    ScriptManager::DefineNative(Class, "iterate", VM_Iterate);
    ScriptManager::DefineNative(Class, "iteratorValue", VM_IteratorValue);
    Class->PropertySet = BuiltinClass::RefuseProperty;
}

VMValue MapImpl::VM_GetKeys(int argCount, VMValue* args, uint32 threadID) {
    if (!StandardLibrary::CheckArgCount(argCount, 1, threadID))
        return NULL_VAL;
    ObjMap* map = StandardLibrary::GetMap(args, 0, threadID);
    if (!map)
        return NULL_VAL;
    ObjArray* array = NewArray();
    array->Values->reserve((size_t)map->Keys->Count);
    map->Keys->WithAllOrdered([array](uint32, char* text) { array->Values->push_back(OBJECT_VAL(CopyString(text))); });
    return OBJECT_VAL(array);
}

VMValue MapImpl::VM_Iterate(int argCount, VMValue* args, uint32 threadID) {
    if (!StandardLibrary::CheckArgCount(argCount, 2, threadID))
        return NULL_VAL;
    ObjMap* map = StandardLibrary::GetMap(args, 0, threadID);
    if (!map)
        return NULL_VAL;
    // The forms that tell the end from an entry stored under key 0, whose
    // state is Integer 0 and so not the Null that ends the loop.
    uint32 key;
    bool found;
    if (IS_NULL(args[1]))
        found = map->Values->GetFirstKey(&key);
    else
        found = map->Values->GetNextKey((uint32)StandardLibrary::GetInteger(args, 1, threadID), &key);
    return found ? INTEGER_VAL((int32)key) : NULL_VAL;
}

VMValue MapImpl::VM_IteratorValue(int argCount, VMValue* args, uint32 threadID) {
    if (!StandardLibrary::CheckArgCount(argCount, 2, threadID))
        return NULL_VAL;
    ObjMap* map = StandardLibrary::GetMap(args, 0, threadID);
    if (!map)
        return NULL_VAL;
    uint32 key = (uint32)StandardLibrary::GetInteger(args, 1, threadID);
    VMValue value = NULL_VAL;
    map->Values->GetIfExists(key, &value);
    return value;
}
