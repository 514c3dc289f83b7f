#ifndef ENGINE_UTILITIES_HASHMAP_H
#define ENGINE_UTILITIES_HASHMAP_H

// The engine's associative container: plain values keyed by 32-bit hashes.
//
// Open addressing with linear probing inside a window of ChainLength (64)
// slots from the key's home slot; the map stays below half full and doubles
// when a new key would reach half. Every entry is also linked into a list in
// first-insertion order through the keys (not slot positions, so growth
// copies slots without fixing links), which gives two walks: slot order
// (ForAll/WithAll) and insertion order (ForAllOrdered/WithAllOrdered, or
// GetFirstKey/GetNextKey step by step).
//
// The map never sees the texts keys are made from: two texts with the same
// hash are one key. Values are copied bitwise and never freed; owners of
// pointed-to objects free them by walking the map first.
//
// Not thread-safe: callers that share a map serialise its use.

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Hashing/Murmur.h>
#include <Engine/Includes/Standard.h>

#include <atomic>

// Hash used by the text overloads; Murmur::EncryptData unless the owner
// chooses another (resource packs use CRC32, object lists CombinedHash).
typedef uint32 (*HashFunction)(const void* data, size_t size);

// Spreads a key over the slot array; a map's home slot for a key is this
// masked by its capacity. Shared by HashMap and ChainedHashMap, and fixed:
// slot order (and so the byte order of HashMap::GetBytes) follows from it.
static inline uint32 TranslateHashMapIndex(uint32 key) {
    key += key << 12;
    key ^= key >> 22;
    key += key << 4;
    key ^= key >> 9;
    key += key << 10;
    key ^= key >> 2;
    key += key << 7;
    key ^= key >> 12;
    return (key >> 3) * 0x9E3779B1u;
}

// Source of HashMap::Version stamps. One source for every map, so a stamp
// names one state of one map: a cache that remembered (map, stamp) can never
// match a different map, nor the same map after a structural change. Stamps
// are unique, never 0, and only ever compared for equality.
// Each thread takes its stamps in blocks, so a stamp is mostly a plain
// increment: maps are made and grown by the million (every script instance
// has one), and a locked add each time is a measurable share of that.
inline uint64 NextHashMapVersion() {
    static constexpr uint64 Block = 4096;
    static std::atomic<uint64> counter(1);
    static thread_local uint64 next = 0, end = 0;
    if (next == end) {
        next = counter.fetch_add(Block, std::memory_order_relaxed);
        end = next + Block;
    }
    return next++;
}

template <typename T>
struct HashMapElement {
    uint32 Key;
    // Insertion-order neighbours, as keys. Key 0 is an ordinary key, so these
    // are read only where the entry is not the first (PrevKey) or not the
    // last (NextKey) of the order, which FirstKey and LastKey tell; at the
    // ends they hold 0.
    uint32 PrevKey;
    uint32 NextKey;
    bool Used;
    // Set when the entry was removed, cleared by Clear and by re-laying the
    // slots. A lookup goes on past such a slot and stops at the first slot
    // that was never used since, which keeps misses short; a removed slot is
    // reused by Put.
    bool Removed;
    T Data;
};

template <typename T>
class HashMap {
public:
    static constexpr uint32 NotFound = 0xFFFFFFFFu;
    static constexpr int32 DefaultChainLength = 64;

    int32 Count;            // used slots
    int32 Capacity;         // slots; a power of two
    HashMapElement<T>* Data; // Capacity slots, owned
    HashFunction Hash;
    int32 CapacityMask;     // Capacity - 1
    int32 ChainLength;      // probe window: 64, longer only after a pathological cluster; never shortened
    uint32 FirstKey;        // oldest entry; meaningful only while Count > 0
    uint32 LastKey;         // newest entry; meaningful only while Count > 0
    // Changes whenever an entry appears, disappears or moves to another slot
    // (new key, Remove, Clear, growth or re-laying); replacing the value of an
    // existing key keeps it. While it is unchanged, a slot index found for a
    // key stays the slot of that key and a miss stays a miss, which is what
    // lookup caches rely on. Stamps come from NextHashMapVersion.
    uint64 Version;

    // `hash` null means Murmur::EncryptData. `capacity` should be a power of
    // two; another value is rounded up to one (at least 2).
    HashMap(HashFunction hash = NULL, int capacity = 16);
    // A map whose first slots are the caller's: `capacity` (a power of two,
    // at least 2) zero-filled slots that outlive the map, typically inside
    // the record that holds the map, so that a small table costs no
    // allocation of its own. The map never frees them; its first growth
    // moves the entries to a block of its own, as any growth does.
    HashMap(HashFunction hash, int capacity, HashMapElement<T>* storage);
    ~HashMap();
    HashMap(const HashMap&) = delete;
    HashMap& operator=(const HashMap&) = delete;

    // The key a text overload uses: Hash over the text's bytes without the
    // terminator. A null text hashes like the empty text.
    uint32 HashText(const char* text) const {
        return Hash(text ? text : "", text ? strlen(text) : 0);
    }

    uint32 TranslateIndex(uint32 key) const { return TranslateHashMapIndex(key) & (uint32)CapacityMask; }
    // Slot index of the key's entry, or NotFound.
    uint32 FindKey(uint32 key) const { return FindSpread(key, TranslateHashMapIndex(key)); }
    // FindKey for a caller that kept TranslateHashMapIndex(key), which does
    // not depend on the capacity: a key looked up again and again (a
    // string's text) then skips the mixing.
    uint32 FindSpread(uint32 key, uint32 spread) const {
        uint32 index = spread & (uint32)CapacityMask;
        uint32 window = Window();
        for (uint32 i = 0; i < window; i++) {
            const HashMapElement<T>& slot = Data[index];
            if (slot.Used) {
                if (slot.Key == key)
                    return index;
            }
            else if (!slot.Removed)
                break; // never used: no entry of this window lies beyond it
            index = (index + 1) & (uint32)CapacityMask;
        }
        return NotFound;
    }

    // Stores or replaces. A replaced entry keeps its place in insertion order.
    // A Put of a new key may re-lay the slots (growth, or tidying away
    // removed slots), so slot indices and pointers into Data do not survive
    // it.
    void Put(uint32 key, T value);
    void Put(const char* text, T value) { Put(HashText(text), value); }

    // A copy of the value, or a value whose bytes are all zero.
    T Get(uint32 key) const;
    T Get(const char* text) const { return Get(HashText(text)); }

    bool Exists(uint32 key) const { return FindKey(key) != NotFound; }
    bool Exists(const char* text) const { return Exists(HashText(text)); }

    // Copies the value to `out` and returns true; else leaves `out` untouched.
    bool GetIfExists(uint32 key, T* out) const;
    bool GetIfExists(const char* text, T* out) const { return GetIfExists(HashText(text), out); }

    // False when the key is absent. No entry moves.
    bool Remove(uint32 key);
    bool Remove(const char* text) { return Remove(HashText(text)); }

    // Empties the map, keeping its capacity. Values are not freed.
    void Clear();

    // Slot order. The callback may remove entries, the visited one included;
    // it must not add keys (growth re-lays the slots, so a walk that goes on
    // after a growth visits the new layout from where it was).
    void ForAll(void (*fn)(uint32 key, T value)) { WithAll(fn); }
    template <typename F>
    void WithAll(F&& fn);

    // First-insertion order. The callback may remove any entries, the visited
    // one and those not yet reached included: the walk still visits every
    // remaining entry once, in order. Keys it adds may or may not be visited.
    void ForAllOrdered(void (*fn)(uint32 key, T value)) { WithAllOrdered(fn); }
    template <typename F>
    void WithAllOrdered(F&& fn);

    // Step-by-step insertion-order walk where 0 means the end (or an absent
    // key). An entry stored under key 0 cannot be told from the end here;
    // callers that may hold key 0 use the two forms below.
    uint32 GetFirstKey() const { return Count > 0 ? FirstKey : 0; }
    uint32 GetNextKey(uint32 key) const;
    // The same walk without that ambiguity: false at the end, or when `key`
    // is absent.
    bool GetFirstKey(uint32* key) const;
    bool GetNextKey(uint32 key, uint32* next) const;

    // For maps of 4-byte values. With keys: Count records {uint32 key,
    // uint32 value}; without: Count values. Slot order, little-endian.
    // Allocated under "HashMap::GetBytes"; the caller frees it with
    // Memory::Free. Null when out of memory.
    uint8* GetBytes(bool withKeys);
    // Puts `count` records in the layout GetBytes(true) writes. The bytes are
    // outside data: when `count` records do not fit in `size` bytes, nothing
    // is put, an error is logged and the result is false.
    bool FromBytes(const void* data, size_t size, int count);

    // Doubles the capacity, keeping every entry and the insertion order.
    // Returns the new capacity.
    int Resize();
    // Grows the map at once to the capacity at which `count` entries in all
    // go in without growing it again (one re-laying, where puts would
    // double it step by step). Nothing when it is that large already.
    void Reserve(int32 count);
    // Makes this map a copy of `source`: the same slots, entries and
    // insertion order (its own hash function stays; both must hash alike).
    // For many maps that start alike, one copy of the slots costs less than
    // putting every entry again. Not while a walk of this map is running.
    void CopyFrom(const HashMap& source);
    // The same copy into `storage`: source.Capacity slots that the caller
    // keeps and that outlive the map's use of them, as in the constructor
    // that takes storage. The map's own block, if it had one, is freed.
    void CopyFrom(const HashMap& source, HashMapElement<T>* storage);

private:
    // An insertion-order walk in progress. Removal moves a walk's next key
    // on when it removes that key, so a callback can remove anything.
    // Walks nest (a callback may walk the same map), hence the chain.
    struct OrderedWalk {
        HashMap* Map;
        OrderedWalk* Outer;
        uint32 NextKey;
        bool AtEnd;
        explicit OrderedWalk(HashMap* map) : Map(map), Outer(map->Walks), NextKey(map->FirstKey), AtEnd(false) {
            map->Walks = this;
        }
        ~OrderedWalk() { Map->Walks = Outer; }
    };
    OrderedWalk* Walks;
    // Data came from Allocate (and not from the caller's storage).
    bool OwnsData;
    // Where the newest entry was last seen: a hint that spares appending a
    // key a search for its predecessor. Taken only while that slot still
    // holds LastKey, so growth, re-laying and removal need not keep it.
    uint32 LastSlot;
    bool SlotHolds(uint32 slot, uint32 key) const {
        return slot < (uint32)Capacity && Data[slot].Used && Data[slot].Key == key;
    }
    // Slots left by Remove and not reused yet. Under steady churn every free
    // slot would end up so, and each miss would scan the whole window; the
    // slots are re-laid at the same capacity before that.
    int32 RemovedCount;

    uint32 Window() const { return (uint32)(ChainLength < Capacity ? ChainLength : Capacity); }
    void AppendKey(uint32 slot);
    void RemoveKey(uint32 slot);
    // Data becomes `slots`, of `capacity` slots (freed with the map when
    // `owned`); the map's own block before, if it had one, is freed.
    void UseSlots(HashMapElement<T>* slots, bool owned, int32 capacity);
    // The slots and the entries' bookkeeping of `source`, into Data, which
    // already has source.Capacity slots.
    void CopySlotsFrom(const HashMap& source);
    bool Rebuild(int32 capacity, int32 chainLength);
    // Zeroed slots; the program ends when they cannot be had.
    static HashMapElement<T>* Allocate(const char* label, int32 capacity);
    [[noreturn]] static void OutOfMemory();
};

template <typename T>
HashMap<T>::HashMap(HashFunction hash, int capacity) : HashMap(hash, capacity, NULL) {}

template <typename T>
HashMap<T>::HashMap(HashFunction hash, int capacity, HashMapElement<T>* storage) {
    static_assert(std::is_trivially_copyable<T>::value, "HashMap values are copied bitwise");
    int32 slots = 2;
    while (slots < capacity && slots < (1 << 30))
        slots <<= 1;
    if (storage && slots != capacity) {
        Log::Print(Log::LOG_ERROR, "HashMap storage of %d slots is not a power of two!", capacity);
        storage = NULL;
    }
    Count = 0;
    Capacity = slots;
    Hash = hash ? hash : (HashFunction)Murmur::EncryptData;
    CapacityMask = slots - 1;
    ChainLength = DefaultChainLength;
    FirstKey = 0;
    LastKey = 0;
    Version = NextHashMapVersion();
    Walks = NULL;
    RemovedCount = 0;
    OwnsData = storage == NULL;
    LastSlot = 0;
    Data = storage ? storage : Allocate("HashMap::Data", slots);
}

template <typename T>
HashMap<T>::~HashMap() {
    if (OwnsData)
        Memory::Free(Data);
}

template <typename T>
HashMapElement<T>* HashMap<T>::Allocate(const char* label, int32 capacity) {
    HashMapElement<T>* slots =
        (HashMapElement<T>*)Memory::TrackedCalloc(label, (size_t)capacity, sizeof(HashMapElement<T>));
    if (!slots)
        OutOfMemory();
    return slots;
}

template <typename T>
void HashMap<T>::OutOfMemory() {
    Memory::OutOfMemory("Could not allocate memory for HashMap data!");
}

template <typename T>
void HashMap<T>::Put(uint32 key, T value) {
    for (;;) {
        uint32 index = TranslateIndex(key);
        uint32 window = Window();
        uint32 freeSlot = NotFound;
        for (uint32 i = 0; i < window; i++) {
            HashMapElement<T>& slot = Data[index];
            if (slot.Used) {
                if (slot.Key == key) {
                    slot.Data = value;
                    return;
                }
            }
            else {
                if (freeSlot == NotFound)
                    freeSlot = index;
                if (!slot.Removed)
                    break;
            }
            index = (index + 1) & (uint32)CapacityMask;
        }

        if (Count + 1 >= Capacity / 2) {
            Resize();
            continue;
        }
        if (freeSlot == NotFound) {
            // Every slot of the window holds another key. Growth splits an
            // ordinary cluster; keys whose spread indices nearly coincide stay
            // together at any size, so once the map is sparse the window is
            // lengthened instead, keeping memory bounded and the key findable.
            if ((int64)Capacity < (int64)(Count + 1) * 64 || ChainLength >= Capacity)
                Resize();
            else
                ChainLength *= 2;
            continue;
        }

        HashMapElement<T>& slot = Data[freeSlot];
        if (slot.Removed)
            RemovedCount--;
        else if (Count + 1 + RemovedCount >= Capacity - Capacity / 4) {
            if (!Rebuild(Capacity, ChainLength))
                Resize();
            continue;
        }
        slot.Key = key;
        AppendKey(freeSlot);
        Count++;
        Version = NextHashMapVersion();
        slot.Used = true;
        slot.Removed = false;
        slot.Data = value;
        return;
    }
}

template <typename T>
T HashMap<T>::Get(uint32 key) const {
    uint32 index = FindKey(key);
    if (index != NotFound)
        return Data[index].Data;
    T value;
    memset((void*)&value, 0, sizeof(T));
    return value;
}

template <typename T>
bool HashMap<T>::GetIfExists(uint32 key, T* out) const {
    uint32 index = FindKey(key);
    if (index == NotFound)
        return false;
    *out = Data[index].Data;
    return true;
}

// Links the slot at the end of the insertion order. Runs before the entry is
// counted, so Count == 0 means the order is empty.
template <typename T>
void HashMap<T>::AppendKey(uint32 slot) {
    HashMapElement<T>& entry = Data[slot];
    entry.NextKey = 0;
    if (Count == 0) {
        entry.PrevKey = 0;
        FirstKey = entry.Key;
    }
    else {
        entry.PrevKey = LastKey;
        uint32 last = SlotHolds(LastSlot, LastKey) ? LastSlot : FindKey(LastKey);
        if (last != NotFound)
            Data[last].NextKey = entry.Key;
    }
    LastKey = entry.Key;
    LastSlot = slot;
}

// Unlinks the slot's entry from the insertion order. Runs while the entry is
// still used and counted.
template <typename T>
void HashMap<T>::RemoveKey(uint32 slot) {
    const HashMapElement<T>& entry = Data[slot];
    uint32 key = entry.Key;
    bool first = key == FirstKey;
    bool last = key == LastKey;

    for (OrderedWalk* walk = Walks; walk; walk = walk->Outer) {
        if (!walk->AtEnd && walk->NextKey == key) {
            if (last)
                walk->AtEnd = true;
            else
                walk->NextKey = entry.NextKey;
        }
    }

    if (first && last) {
        FirstKey = 0;
        LastKey = 0;
    }
    else if (first) {
        FirstKey = entry.NextKey;
        uint32 next = FindKey(FirstKey);
        if (next != NotFound)
            Data[next].PrevKey = 0;
    }
    else if (last) {
        LastKey = entry.PrevKey;
        uint32 prev = FindKey(LastKey);
        if (prev != NotFound)
            Data[prev].NextKey = 0;
    }
    else {
        uint32 prev = FindKey(entry.PrevKey);
        if (prev != NotFound)
            Data[prev].NextKey = entry.NextKey;
        uint32 next = FindKey(entry.NextKey);
        if (next != NotFound)
            Data[next].PrevKey = entry.PrevKey;
    }
}

template <typename T>
bool HashMap<T>::Remove(uint32 key) {
    uint32 index = FindKey(key);
    if (index == NotFound)
        return false;
    RemoveKey(index);
    Count--;
    Version = NextHashMapVersion();
    Data[index].Used = false;
    Data[index].Removed = true;
    RemovedCount++;
    return true;
}

template <typename T>
void HashMap<T>::Clear() {
    for (int32 i = 0; i < Capacity; i++) {
        Data[i].Used = false;
        Data[i].Removed = false;
    }
    Count = 0;
    RemovedCount = 0;
    FirstKey = 0;
    LastKey = 0;
    Version = NextHashMapVersion();
    for (OrderedWalk* walk = Walks; walk; walk = walk->Outer)
        walk->AtEnd = true;
}

template <typename T>
template <typename F>
void HashMap<T>::WithAll(F&& fn) {
    // Data and Capacity are read afresh each step: a callback that breaks
    // the rule and adds keys gets a muddled walk, never a stale array.
    for (int32 i = 0; i < Capacity; i++) {
        if (Data[i].Used) {
            uint32 key = Data[i].Key;
            T value = Data[i].Data;
            fn(key, value);
        }
    }
}

template <typename T>
template <typename F>
void HashMap<T>::WithAllOrdered(F&& fn) {
    if (Count == 0)
        return;
    OrderedWalk walk(this);
    while (!walk.AtEnd) {
        uint32 key = walk.NextKey;
        uint32 index = FindKey(key);
        if (index == NotFound)
            break; // cannot happen while the links are whole
        const HashMapElement<T>& entry = Data[index];
        if (key == LastKey)
            walk.AtEnd = true;
        else
            walk.NextKey = entry.NextKey;
        T value = entry.Data;
        fn(key, value);
    }
}

template <typename T>
uint32 HashMap<T>::GetNextKey(uint32 key) const {
    uint32 next;
    return GetNextKey(key, &next) ? next : 0;
}

template <typename T>
bool HashMap<T>::GetFirstKey(uint32* key) const {
    if (Count == 0)
        return false;
    *key = FirstKey;
    return true;
}

template <typename T>
bool HashMap<T>::GetNextKey(uint32 key, uint32* next) const {
    uint32 index = FindKey(key);
    if (index == NotFound || key == LastKey)
        return false;
    *next = Data[index].NextKey;
    return true;
}

template <typename T>
uint8* HashMap<T>::GetBytes(bool withKeys) {
    static_assert(sizeof(T) == sizeof(uint32), "GetBytes stores 4-byte values");
    size_t stride = withKeys ? 8 : 4;
    size_t size = (size_t)Count * stride;
    uint8* bytes = (uint8*)Memory::TrackedMalloc("HashMap::GetBytes", size ? size : 1);
    if (!bytes)
        return NULL;
    uint8* out = bytes;
    for (int32 i = 0; i < Capacity; i++) {
        if (!Data[i].Used)
            continue;
        uint32 words[2] = {Data[i].Key, 0};
        memcpy(&words[1], &Data[i].Data, sizeof(uint32));
        for (int w = withKeys ? 0 : 1; w < 2; w++) {
            for (int b = 0; b < 4; b++)
                *out++ = (uint8)(words[w] >> (8 * b));
        }
    }
    return bytes;
}

template <typename T>
bool HashMap<T>::FromBytes(const void* data, size_t size, int count) {
    static_assert(sizeof(T) == sizeof(uint32), "FromBytes reads 4-byte values");
    if (count < 0 || (size_t)count > size / 8 || (count > 0 && !data)) {
        Log::Print(Log::LOG_ERROR, "HashMap::FromBytes: %d records do not fit in %zu bytes", count,
                   data ? size : (size_t)0);
        return false;
    }
    const uint8* bytes = (const uint8*)data;
    for (int i = 0; i < count; i++, bytes += 8) {
        uint32 key = (uint32)bytes[0] | (uint32)bytes[1] << 8 | (uint32)bytes[2] << 16 | (uint32)bytes[3] << 24;
        uint32 word = (uint32)bytes[4] | (uint32)bytes[5] << 8 | (uint32)bytes[6] << 16 | (uint32)bytes[7] << 24;
        T value;
        memcpy((void*)&value, &word, sizeof(uint32));
        Put(key, value);
    }
    return true;
}

template <typename T>
int HashMap<T>::Resize() {
    if (Capacity >= (1 << 30))
        OutOfMemory(); // twice 2^30 slots is past what an int32 capacity holds
    // The move uses the placement rule without a growth check; should some
    // key find its window full in the new layout, the window is lengthened
    // and the move done again. A window as long as the map always fits.
    int32 chain = ChainLength;
    while (!Rebuild(Capacity * 2, chain))
        chain *= 2;
    return Capacity;
}

template <typename T>
void HashMap<T>::Reserve(int32 count) {
    // A put grows the map once Count + 1 reaches half the capacity.
    int32 capacity = Capacity;
    while (capacity / 2 <= count && capacity < (1 << 30))
        capacity <<= 1;
    if (capacity == Capacity)
        return;
    int32 chain = ChainLength;
    while (!Rebuild(capacity, chain))
        chain *= 2;
}

template <typename T>
void HashMap<T>::CopyFrom(const HashMap& source) {
    if (&source == this)
        return;
    if (Capacity != source.Capacity) {
        // Every slot is overwritten below: no need to zero them first.
        HashMapElement<T>* fresh = (HashMapElement<T>*)Memory::TrackedMalloc(
            "HashMap::Data", sizeof(HashMapElement<T>) * (size_t)source.Capacity);
        if (!fresh)
            OutOfMemory();
        UseSlots(fresh, true, source.Capacity);
    }
    CopySlotsFrom(source);
}

template <typename T>
void HashMap<T>::CopyFrom(const HashMap& source, HashMapElement<T>* storage) {
    if (&source == this)
        return;
    UseSlots(storage, false, source.Capacity);
    CopySlotsFrom(source);
}

template <typename T>
void HashMap<T>::UseSlots(HashMapElement<T>* slots, bool owned, int32 capacity) {
    if (slots != Data) {
        if (OwnsData)
            Memory::Free(Data);
        Data = slots;
        OwnsData = owned;
    }
    Capacity = capacity;
    CapacityMask = capacity - 1;
}

template <typename T>
void HashMap<T>::CopySlotsFrom(const HashMap& source) {
    memcpy((void*)Data, (const void*)source.Data, sizeof(HashMapElement<T>) * (size_t)Capacity);
    Count = source.Count;
    ChainLength = source.ChainLength;
    FirstKey = source.FirstKey;
    LastKey = source.LastKey;
    LastSlot = source.LastSlot;
    RemovedCount = source.RemovedCount;
    Version = NextHashMapVersion();
}

// Moves every entry into a fresh array of `capacity` slots (double for
// growth, the same to tidy away removed slots), slot by slot in the old
// order, with keys, links and values unchanged. False, with the map
// untouched, when a key finds no free slot within `chainLength`.
template <typename T>
bool HashMap<T>::Rebuild(int32 capacity, int32 chainLength) {
    const char* label = OwnsData ? Memory::GetName(Data) : NULL;
    HashMapElement<T>* fresh = Allocate(label ? label : "HashMap::Data", capacity);
    uint32 mask = (uint32)capacity - 1;
    uint32 window = (uint32)(chainLength < capacity ? chainLength : capacity);
    for (int32 i = 0; i < Capacity; i++) {
        const HashMapElement<T>& entry = Data[i];
        if (!entry.Used)
            continue;
        uint32 index = TranslateHashMapIndex(entry.Key) & mask;
        uint32 step = 0;
        while (step < window && fresh[index].Used) {
            index = (index + 1) & mask;
            step++;
        }
        if (step == window) {
            Memory::Free(fresh);
            return false;
        }
        memcpy((void*)&fresh[index], (const void*)&entry, sizeof(HashMapElement<T>));
    }
    if (OwnsData)
        Memory::Free(Data);
    Data = fresh;
    OwnsData = true;
    Capacity = capacity;
    CapacityMask = capacity - 1;
    ChainLength = chainLength;
    RemovedCount = 0;
    Version = NextHashMapVersion();
    return true;
}

#endif /* ENGINE_UTILITIES_HASHMAP_H */
