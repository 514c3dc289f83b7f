#ifndef ENGINE_BYTECODE_TYPEIMPL_MAPIMPL_H
#define ENGINE_BYTECODE_TYPEIMPL_MAPIMPL_H

#include <Engine/Bytecode/Types.h>
#include <Engine/Hashing/Murmur.h>

// The built-in class of script maps, "$$MapImpl": the header Class of every
// map made after Init. `foreach` over a map (see ArrayImpl.h for the
// protocol) visits the values in the order in which their keys were first
// put; the state is the current entry's key hash as an Integer.
//
// The state names an entry, not a position, so changing the map inside the
// loop is safe: an entry removed before the loop reaches it is not visited,
// a replaced value keeps its place, and removing the current entry ends the
// loop (its successor can no longer be found from it).
class MapImpl {
public:
    static ObjClass* Class; // null until Init
    // The method by which compiled code builds a map literal too long to
    // stand on the stack at once: the map, then up to 127 pairs of a key
    // text and a value to put into it; the map comes back. Scripts cannot
    // name it (its name is no identifier).
    static constexpr const char* PutName = "<put>";

    // Stores the value under the key text, keeping the key string the map
    // already holds for a key that is there. A new key is filed under the
    // string given when its text has no NUL inside (strings never change),
    // else under a new string of the text before the NUL.
    static void Put(ObjMap* map, const char* key, VMValue value);
    static void Put(ObjMap* map, ObjString* key, VMValue value);
    // The hash the map files a string key's text under, from the string
    // when it holds it.
    static uint32 KeyHashOf(ObjMap* map, ObjString* key);
    // The slot of the string's key in the map's values, or NotFound; a map
    // of the default hash takes the string's kept hash and spread.
    static uint32 FindSlot(ObjMap* map, ObjString* key) {
        HashMap<VMValue>* values = map->Values;
        if (values->Hash == (HashFunction)Murmur::EncryptData) {
            uint32 hash = StringKeyHash(key);
            return values->FindSpread(hash, key->KeySpread);
        }
        return values->FindKey(values->HashText(key->Chars));
    }
    static void PutHashed(ObjMap* map, uint32 hash, const char* key, VMValue value);
    // A new string holding the text of a key: the `length` bytes at `text`
    // up to the first NUL among them. It carries `hash` as its key hash
    // when the map hashes as script strings do.
    static ObjString* NewKey(ObjMap* map, uint32 hash, const char* text, size_t length);

    static void Init();

    // "keys": a new array of the map's key strings in insertion order; the
    // strings are shared with the map (and carry their hash as a key), so
    // listing the keys makes no string.
    static VMValue VM_GetKeys(int argCount, VMValue* args, uint32 threadID);
    // "iterate": Integer key hash of the entry after the state's (the first
    // for a null state), or Null at the end or when the state's key is gone.
    static VMValue VM_Iterate(int argCount, VMValue* args, uint32 threadID);
    // "iteratorValue": the value under the key hash, or Null.
    static VMValue VM_IteratorValue(int argCount, VMValue* args, uint32 threadID);
    static VMValue VM_Put(int argCount, VMValue* args, uint32 threadID);

private:
    // Files a key that the value table does not hold yet; `key` is the
    // string to file it under, or null to make one from `text`.
    static void PutNew(ObjMap* map, uint32 hash, ObjString* key, const char* text, VMValue value);
};

#endif /* ENGINE_BYTECODE_TYPEIMPL_MAPIMPL_H */
