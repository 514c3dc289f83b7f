#ifndef ENGINE_UTILITIES_CHAINEDHASHMAP_H
#define ENGINE_UTILITIES_CHAINEDHASHMAP_H

// A small chained variant of HashMap: one entry inline per bucket (the head)
// and the bucket's further entries in an overflow array owned by the head.
// No removal and no walks; it serves the colour cache of palette
// conversion, where lookups of recent colours must stay cheap however the
// colours collide.

#include <Engine/Utilities/HashMap.h>

template <typename T>
struct ChainedHashMapElement {
    uint32 Key;
    // Insertion order of bucket heads, kept as HashMap keeps it; nothing
    // reads it.
    uint32 PrevKey;
    uint32 NextKey;
    bool Used;
    T Data;
    // Further entries of this bucket in the order they were added; owned by
    // a used head, null in overflow entries.
    ChainedHashMapElement<T>* Overflow;
    int32 OverflowCount;
    int32 OverflowCapacity;
};

template <typename T>
class ChainedHashMap {
public:
    int32 Count;    // used bucket heads; overflow entries are not counted
    int32 Capacity; // buckets; a power of two
    ChainedHashMapElement<T>* Data;
    HashFunction Hash;
    int32 CapacityMask;
    uint32 FirstKey;
    uint32 LastKey;

    // `hash` null means Murmur::EncryptData; `capacity` is rounded up to a
    // power of two (at least 2).
    ChainedHashMap(HashFunction hash = NULL, int capacity = 16);
    ~ChainedHashMap();
    ChainedHashMap(const ChainedHashMap&) = delete;
    ChainedHashMap& operator=(const ChainedHashMap&) = delete;

    uint32 TranslateIndex(uint32 key) const { return TranslateHashMapIndex(key) & (uint32)CapacityMask; }
    // The key's bucket head.
    ChainedHashMapElement<T>* GetElement(uint32 key) const { return &Data[TranslateIndex(key)]; }
    // The entry holding the key, or null.
    ChainedHashMapElement<T>* FindKey(uint32 key) const;

    void Put(uint32 key, T value);
    bool GetIfExists(uint32 key, T* out) const;

    // Doubles the bucket count; returns the new capacity.
    int Resize();

private:
    void Place(uint32 key, const T& value);
    void AppendKey(ChainedHashMapElement<T>* head);
    [[noreturn]] static void OutOfMemory();
};

template <typename T>
ChainedHashMap<T>::ChainedHashMap(HashFunction hash, int capacity) {
    static_assert(std::is_trivially_copyable<T>::value, "ChainedHashMap values are copied bitwise");
    int32 buckets = 2;
    while (buckets < capacity && buckets < (1 << 30))
        buckets <<= 1;
    Count = 0;
    Capacity = buckets;
    Hash = hash ? hash : (HashFunction)Murmur::EncryptData;
    CapacityMask = buckets - 1;
    FirstKey = 0;
    LastKey = 0;
    Data = (ChainedHashMapElement<T>*)Memory::TrackedCalloc("ChainedHashMap::Data", (size_t)buckets,
                                                             sizeof(ChainedHashMapElement<T>));
    if (!Data)
        OutOfMemory();
}

template <typename T>
ChainedHashMap<T>::~ChainedHashMap() {
    for (int32 i = 0; i < Capacity; i++) {
        if (Data[i].Used)
            Memory::Free(Data[i].Overflow);
    }
    Memory::Free(Data);
}

template <typename T>
void ChainedHashMap<T>::OutOfMemory() {
    Memory::OutOfMemory("Could not allocate memory for ChainedHashMap data!");
}

template <typename T>
ChainedHashMapElement<T>* ChainedHashMap<T>::FindKey(uint32 key) const {
    ChainedHashMapElement<T>* head = GetElement(key);
    if (!head->Used)
        return NULL;
    if (head->Key == key)
        return head;
    for (int32 i = 0; i < head->OverflowCount; i++) {
        if (head->Overflow[i].Key == key)
            return &head->Overflow[i];
    }
    return NULL;
}

template <typename T>
bool ChainedHashMap<T>::GetIfExists(uint32 key, T* out) const {
    ChainedHashMapElement<T>* entry = FindKey(key);
    if (!entry)
        return false;
    *out = entry->Data;
    return true;
}

template <typename T>
void ChainedHashMap<T>::Put(uint32 key, T value) {
    // Only a key that takes a free bucket head counts towards growth.
    while (!GetElement(key)->Used && Count + 1 >= Capacity / 2)
        Resize();
    Place(key, value);
}

// The placement rule of Put without its growth check.
template <typename T>
void ChainedHashMap<T>::Place(uint32 key, const T& value) {
    ChainedHashMapElement<T>* head = GetElement(key);
    if (!head->Used) {
        head->Key = key;
        AppendKey(head);
        Count++;
        head->Used = true;
        head->Data = value;
        head->Overflow = NULL;
        head->OverflowCount = 0;
        head->OverflowCapacity = 0;
        return;
    }
    if (head->Key == key) {
        head->Data = value;
        return;
    }
    for (int32 i = 0; i < head->OverflowCount; i++) {
        if (head->Overflow[i].Key == key) {
            head->Overflow[i].Data = value;
            return;
        }
    }

    if (head->OverflowCount == head->OverflowCapacity) {
        int32 grown = head->OverflowCapacity ? head->OverflowCapacity * 2 : 2;
        size_t bytes = (size_t)grown * sizeof(ChainedHashMapElement<T>);
        ChainedHashMapElement<T>* list =
            head->Overflow ? (ChainedHashMapElement<T>*)Memory::Realloc(head->Overflow, bytes)
                           : (ChainedHashMapElement<T>*)Memory::TrackedMalloc("ChainedHashMap::Overflow", bytes);
        if (!list)
            OutOfMemory();
        head->Overflow = list;
        head->OverflowCapacity = grown;
    }
    ChainedHashMapElement<T>* entry = &head->Overflow[head->OverflowCount++];
    memset((void*)entry, 0, sizeof *entry);
    entry->Key = key;
    entry->Used = true;
    entry->Data = value;
}

template <typename T>
void ChainedHashMap<T>::AppendKey(ChainedHashMapElement<T>* head) {
    head->PrevKey = Count ? LastKey : 0;
    head->NextKey = 0;
    if (Count) {
        ChainedHashMapElement<T>* last = FindKey(LastKey);
        if (last)
            last->NextKey = head->Key;
    }
    else
        FirstKey = head->Key;
    LastKey = head->Key;
}

template <typename T>
int ChainedHashMap<T>::Resize() {
    if (Capacity >= (1 << 30))
        OutOfMemory();
    ChainedHashMapElement<T>* old = Data;
    int32 oldCapacity = Capacity;

    const char* label = Memory::GetName(old);
    Data = (ChainedHashMapElement<T>*)Memory::TrackedCalloc(
        label ? label : "ChainedHashMap::Data", (size_t)oldCapacity * 2, sizeof(ChainedHashMapElement<T>));
    if (!Data)
        OutOfMemory();
    Capacity = oldCapacity * 2;
    CapacityMask = Capacity - 1;
    Count = 0;
    FirstKey = 0;
    LastKey = 0;

    for (int32 i = 0; i < oldCapacity; i++) {
        ChainedHashMapElement<T>& head = old[i];
        if (!head.Used)
            continue;
        Place(head.Key, head.Data);
        for (int32 j = 0; j < head.OverflowCount; j++)
            Place(head.Overflow[j].Key, head.Overflow[j].Data);
        Memory::Free(head.Overflow);
    }
    Memory::Free(old);
    return Capacity;
}

#endif /* ENGINE_UTILITIES_CHAINEDHASHMAP_H */
