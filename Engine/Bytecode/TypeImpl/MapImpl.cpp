// The built-in class of script maps and its natives.

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/StandardLibrary.h>
#include <Engine/Bytecode/TypeImpl/BuiltinClass.h>
#include <Engine/Bytecode/TypeImpl/MapImpl.h>
#include <Engine/Hashing/Murmur.h>
#include <Engine/Utilities/StringUtils.h>

// Sets up the class that script maps share and stores, finds and walks their entries. A map is two
// tables filed under the same key hash: Values holds the values and Keys the key strings. Both Put
// forms first look for the key among the values and overwrite in place, and only a missing key
// goes on to PutNew, which fills both tables and reports their growth to the collector. Iteration
// needs only the value table, with the key hash as its state.
ObjClass* MapImpl::Class = NULL;

void MapImpl::Init() {
    Class = BuiltinClass::Make("$$MapImpl");
    ScriptManager::DefineNative(Class, "keys", VM_GetKeys);
    ScriptManager::DefineNative(Class, "iterate", VM_Iterate);
    ScriptManager::DefineNative(Class, "iteratorValue", VM_IteratorValue);
    ScriptManager::DefineNative(Class, PutName, VM_Put);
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
    map->Keys->WithAllOrdered([array](uint32, ObjString* key) { array->Values->push_back(OBJECT_VAL(key)); });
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
    // A key that is gone leaves the value at Null, with no error raised.
    map->Values->GetIfExists(key, &value);
    return value;
}

void MapImpl::Put(ObjMap* map, const char* key, VMValue value) {
    PutHashed(map, map->Values->HashText(key), key, value);
}

void MapImpl::Put(ObjMap* map, ObjString* key, VMValue value) {
    uint32 slot = FindSlot(map, key);
    if (slot != HashMap<VMValue>::NotFound) {
        map->Values->Data[slot].Data = value;
        return;
    }
    // A string of five characters with a NUL after the second has a text length of 2, not 5, so
    // null is passed and PutNew makes a key of the first two.
    PutNew(map, KeyHashOf(map, key), StringTextLength(key) == key->Length ? key : NULL, key->Chars, value);
}

uint32 MapImpl::KeyHashOf(ObjMap* map, ObjString* key) {
    // The hash kept in a string is the default one, so it fits only maps that use that function;
    // others must hash the text themselves.
    if (map->Values->Hash == (HashFunction)Murmur::EncryptData)
        return StringKeyHash(key);
    return map->Values->HashText(key->Chars);
}

void MapImpl::PutHashed(ObjMap* map, uint32 hash, const char* key, VMValue value) {
    // A key already there: its slot takes the value, and its string stays.
    uint32 slot = map->Values->FindKey(hash);
    if (slot != HashMap<VMValue>::NotFound) {
        map->Values->Data[slot].Data = value;
        return;
    }
    PutNew(map, hash, NULL, key, value);
}

ObjString* MapImpl::NewKey(ObjMap* map, uint32 hash, const char* text, size_t length) {
    // The length only bounds the search for the NUL; PutNew passes SIZE_MAX, so there the text
    // must be NUL-terminated.
    ObjString* key = CopyString(text, strnlen(text, length));
    // Filling in the hash and spread now spares later lookups with this string from working them
    // out. Under another hash function they would be wrong for default maps, so they are left
    // unset.
    if (map->Values->Hash == (HashFunction)Murmur::EncryptData) {
        key->KeyHash = hash;
        key->KeySpread = TranslateHashMapIndex(hash);
        key->KeyHashed = true;
    }
    return key;
}

void MapImpl::PutNew(ObjMap* map, uint32 hash, ObjString* key, const char* text, VMValue value) {
    int32 capacity = map->Values->Capacity + map->Keys->Capacity;
    map->Values->Put(hash, value);
    // A hash that the key table already holds keeps its string.
    if (!map->Keys->Exists(hash))
        map->Keys->Put(hash, key ? key : NewKey(map, hash, text, SIZE_MAX));
    // The tables, when they grew; a new key string counted itself.
    int32 now = map->Values->Capacity + map->Keys->Capacity;
    // Growth of both tables is counted in elements of the value table's size: a joint capacity
    // going from 16 to 32 counts 16 of them.
    if (now > capacity)
        GarbageCollector::CountBlock((size_t)(now - capacity) * sizeof(HashMapElement<VMValue>));
}

// Keys are the literal's string constants; anything else is refused as a
// map literal refuses it, and the pair is skipped.
VMValue MapImpl::VM_Put(int argCount, VMValue* args, uint32 threadID) {
    ObjMap* map = argCount > 0 ? StandardLibrary::GetMap(args, 0, threadID) : NULL;
    if (!map)
        return NULL_VAL;
    // Pairs sit at 1 and 2, 3 and 4, and so on; with an argCount of 4 the key at 3 has no value
    // and is ignored.
    for (int i = 1; i + 1 < argCount; i += 2) {
        if (!IS_STRING(args[i])) {
            ScriptManager::Threads[threadID].ThrowRuntimeError(
                false, "Cannot use a key of type %s in a map.", GetValueTypeString(args[i]));
            continue;
        }
        Put(map, AS_STRING(args[i]), args[i + 1]);
    }
    return args[0];
}
