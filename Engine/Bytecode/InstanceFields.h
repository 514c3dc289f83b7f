#ifndef ENGINE_BYTECODE_INSTANCEFIELDS_H
#define ENGINE_BYTECODE_INSTANCEFIELDS_H

// Instance fields by layout. An instance keeps its own fields as an array
// of value slots (ObjInstance::Slots); which name is in which slot is its
// InstanceLayout, shared by every instance that was given the same names in
// the same order. Layouts form a tree: a layout extended by one name leads
// to the same child layout wherever the name is added (a transition), so a
// class's instances that their initializer fills alike end up sharing one
// layout, and a site that read a field of one of them reads it in the next
// with one pointer compare and one indexed load.
//
// An entry may instead name a member of the instance's bound entity (X, Y,
// Visible ... of a script entity): the entity's own integer or decimal at a
// byte offset in its record. Bound instances start from a root layout that
// holds the 74 linked names, so an entity carries no table of them; its
// own fields follow as slots.
//
// The interpreter's part. Each field instruction keeps a FieldCache (the
// executor's InlineCache has one, Field), made cold with InitFieldCache and
// the name's hash when the instruction's cache is made; then, for a
// receiver that is an instance:
//   ReadField(cache, instance, &value)     `r.f`: the value, delinked
//   WriteField(cache, instance, value)     `r.f = v`: a slot, a member, or
//                                          the add of a new name
//   LocateField(cache, instance, &place)   where `r.f` lives, for forms that
//                                          read and write it in place
//   Lacks(cache, instance)                 a method call's test that no
//                                          field of the name shadows it
// Each is inline and answers the common case with one compare of the
// instance's layout against the cached one; false means "take the general
// path" (VMThread::OpGetProperty / OpSetProperty: the hooks, the parent
// classes, errors, conversions), which leaves the stack as the instruction
// would. Nothing has been written when they answer false. A cache is never
// wrong, only cold: an instance whose layout is not the cached one is
// looked up afresh (Fill, out of line), and the cache then holds its layout.
//
// Invariants the fast paths rely on:
// - A layout never changes once made; only an instance's Layout pointer
//   does, and Slots holds at least Layout->SlotCount values.
// - A layout with entity entries is only ever the layout of an instance
//   whose BoundEntity is set (binding gives it, unbinding takes it away).
// - EntityLinked: every linked name is in the layout as its member, so a
//   cached member offset serves any such layout (entity classes with
//   different fields of their own share a site's cache for X and Y).
// Layouts are never freed: a program makes a few hundred at most, and
// caches in any function may point at them.

#include <Engine/Bytecode/Types.h>

#include <atomic>
#include <vector>

enum FieldKind : uint32 {
    FIELD_SLOT = 0,           // Where is a slot index
    FIELD_ENTITY_INTEGER = 1, // Where is a byte offset in the bound entity; int32
    FIELD_ENTITY_DECIMAL = 2, // the same; float32
    FIELD_ABSENT = 3,         // (caches only) the layout lacks the name
};

struct LayoutEntry {
    uint32 Hash; // the name's hash
    uint32 Kind; // FIELD_SLOT or one of the two entity kinds
    uint32 Where;
};

// The entries of a chain of layouts, each one a prefix of the next: a
// layout extended at the end of its table adds its entry there, so a class
// whose instances are given N names in turn keeps N entries, not N * N / 2.
struct LayoutTable {
    std::vector<LayoutEntry> Entries;
    // Open addressing over Entries: entry index + 1, 0 for empty; at least
    // twice as many cells as entries, so a probe always ends. A name is in
    // a table once at most.
    std::vector<uint32> Index;
    uint32 IndexMask;
};

struct InstanceLayout {
    const InstanceLayout* Parent; // one entry shorter; null for a root
    const InstanceLayout* Root;   // the root this layout grew from
    LayoutTable* Table;           // its entries are the first Count of these
    uint32 Count;                 // names, in the order they came
    uint32 SlotCount;             // value slots an instance of this layout uses
    bool EntityLinked;            // see the invariants above
    // Children by the entry they add (under the tree's lock), and the one
    // found last, which Extend reads without the lock: a layout never
    // changes once published, so its last entry says what it adds.
    mutable std::vector<std::pair<LayoutEntry, InstanceLayout*>> Transitions;
    mutable std::atomic<const InstanceLayout*> LastChild;

    // Entry i < Count, as a copy: a later layout may move the table.
    LayoutEntry Entry(uint32 i) const { return Table->Entries[i]; }

    // The entry of a name, or -1.
    int32 Find(uint32 hash) const {
        const LayoutTable* table = Table;
        for (uint32 at = hash & table->IndexMask;; at = (at + 1) & table->IndexMask) {
            uint32 cell = table->Index[at];
            if (!cell)
                return -1;
            if (table->Entries[cell - 1].Hash == hash)
                return cell - 1 < Count ? (int32)(cell - 1) : -1;
        }
    }
};

// What a field site remembers. Zero-filled is a cold cache for no name:
// set Hash before use (InitFieldCache).
struct FieldCache {
    uint32 Hash;
    uint32 Kind;                  // the name's entry kind in Layout, or FIELD_ABSENT
    const InstanceLayout* Layout; // the layout this was filled for; null: cold
    uint32 Where;                 // slot index or member offset; for FIELD_ABSENT the slot a write adds
    // FIELD_ABSENT: the layout an instance moves to when a write adds the
    // name (filled by the first such write), and the write hook that is
    // known to refuse the name (null: only instances without a hook).
    const InstanceLayout* Added;
    PropertySetFn AddHook;
    // Whether the name is a linked entity name: 0 not known yet, FIELD_ABSENT
    // not one, or its member's kind with MemberOffset. Serves any
    // EntityLinked layout.
    uint32 MemberKind;
    uint32 MemberOffset;
};

inline void InitFieldCache(FieldCache* cache, uint32 hash) {
    memset((void*)cache, 0, sizeof *cache);
    cache->Hash = hash;
}

// Where a field of one instance lives: its slot, or its entity member.
struct FieldPlace {
    uint32 Kind; // FIELD_SLOT, FIELD_ENTITY_INTEGER or FIELD_ENTITY_DECIMAL
    void* At;    // VMValue*, int32* or float32*
};

namespace InstanceFields {

// ---- roots and layouts

// The layout of an instance with no fields.
const InstanceLayout* Empty();
// A root layout of the given entries (entity members), made once by the
// caller and kept; entityLinked as the invariant above says.
const InstanceLayout* MakeRoot(const LayoutEntry* entries, uint32 count, bool entityLinked);
// The child of `from` that adds the entry (FIELD_SLOT: Where is ignored and
// becomes from->SlotCount), made on first use.
const InstanceLayout* Extend(const InstanceLayout* from, LayoutEntry entry);

// ---- slots

// Makes room for at least `count` slots, keeping the values; new slots are
// null. Tells the instance's class how many its instances came to need, so
// that NewInstance gives the next as many in its own block.
void Reserve(ObjInstance* instance, uint32 count);
// The instance's slots in its own block (NewInstance puts them there).
inline VMValue* InlineSlots(ObjInstance* instance) {
    return (VMValue*)((uint8*)instance + INSTANCE_SLOTS_AT);
}
// Lets go of slots kept outside the instance's block.
void FreeSlots(ObjInstance* instance);
// The bytes of slots kept outside the block (0 when they are inside).
size_t OutsideBytes(const ObjInstance* instance);

// ---- by name (every path but the cached sites)

// The entry of the name in the instance's layout, or false.
inline bool Find(const ObjInstance* instance, uint32 hash, LayoutEntry* entry) {
    int32 at = instance->Layout->Find(hash);
    if (at >= 0)
        *entry = instance->Layout->Entry((uint32)at);
    return at >= 0;
}
// The field as a table would hold it: a slot's value as stored, an entity
// member as a linked value pointing at it.
inline VMValue EntryValue(const ObjInstance* instance, const LayoutEntry& entry) {
    switch (entry.Kind) {
    case FIELD_ENTITY_INTEGER:
        return LINKED_INTEGER_VAL((int32*)((uint8*)instance->BoundEntity + entry.Where));
    case FIELD_ENTITY_DECIMAL:
        return LINKED_DECIMAL_VAL((float32*)((uint8*)instance->BoundEntity + entry.Where));
    default:
        return instance->Slots[entry.Where];
    }
}
inline bool Get(const ObjInstance* instance, uint32 hash, VMValue* out) {
    LayoutEntry entry;
    if (!Find(instance, hash, &entry))
        return false;
    if (out)
        *out = EntryValue(instance, entry);
    return true;
}
inline bool Has(const ObjInstance* instance, uint32 hash) {
    return instance->Layout->Find(hash) >= 0;
}
// Fields the instance holds, linked ones included.
inline uint32 Count(const ObjInstance* instance) {
    return instance->Layout->Count;
}
// Stores the value under the name as it stands: an existing slot is
// replaced (a linked value in it too), an entity member stops being linked
// under that name and holds the value instead; a new name goes last.
void Put(ObjInstance* instance, uint32 hash, VMValue value);
// Adds a name the instance lacks, as a slot, at the end.
void Add(ObjInstance* instance, uint32 hash, VMValue value);
// Takes the name out; the others keep their order. False when absent.
bool Remove(ObjInstance* instance, uint32 hash);
// No fields at all.
void Clear(ObjInstance* instance);
// The names and values in the order the names came, as EntryValue gives
// them; `fn` must not change the instance's fields.
template <typename F>
void ForEach(const ObjInstance* instance, F&& fn) {
    const InstanceLayout* layout = instance->Layout;
    for (uint32 i = 0; i < layout->Count; i++) {
        LayoutEntry entry = layout->Entry(i);
        fn(entry.Hash, EntryValue(instance, entry));
    }
}
// The same fields laid out from `root`: the root's entries, then every
// entry of the instance that `keep(entry, value)` accepts and whose name
// the root lacks, in order; their values follow them.
template <typename F>
void Relayout(ObjInstance* instance, const InstanceLayout* root, F&& keep);

// The text overloads hash as the VM hashes names.
uint32 NameHash(const char* name);
inline bool Get(const ObjInstance* instance, const char* name, VMValue* out) {
    return Get(instance, NameHash(name), out);
}
inline bool Has(const ObjInstance* instance, const char* name) {
    return Has(instance, NameHash(name));
}
inline void Put(ObjInstance* instance, const char* name, VMValue value) {
    Put(instance, NameHash(name), value);
}
// The field as Get gives it, or null.
inline VMValue Value(const ObjInstance* instance, const char* name) {
    VMValue value = NULL_VAL;
    Get(instance, NameHash(name), &value);
    return value;
}
inline bool Remove(ObjInstance* instance, const char* name) {
    return Remove(instance, NameHash(name));
}

// Names whose presence among any instance's fields the caller wants to
// know of cheaply (the entity events: a field named "Update" overrides the
// class's method): WatchedNameUsed stays false until a layout holding one of
// them is made, so that until then no instance need be read to rule them
// out.
void WatchNames(const uint32* hashes, uint32 count);
extern bool WatchedNameUsed;

// A write hook that takes only some names (the entity's hitbox edges), and
// the test of which; a cached first assignment on an instance with that
// hook is then sound for every other name.
void SetSelectiveHook(PropertySetFn hook, bool (*takes)(uint32 hash));

// ---- the interpreter's fast paths

// Fills the cache for the instance's layout (out of line).
void Fill(FieldCache* cache, const ObjInstance* instance);
// FIELD_ABSENT with the add of the name ready, when a cached add is sound
// for this instance (no hook, or one that refuses the name); false
// otherwise.
bool FillAdd(FieldCache* cache, const ObjInstance* instance);

// Where the cached name lives in the instance; false when the instance
// lacks it (then the cache is filled for the instance's layout).
__attribute__((always_inline)) inline bool LocateField(FieldCache* cache, ObjInstance* instance, FieldPlace* place) {
    const InstanceLayout* layout = instance->Layout;
    if (__builtin_expect(layout != cache->Layout, 0)) {
        // A bound entity's linked name in a layout other than the cached
        // one: the member is where it is in every entity.
        if (layout->EntityLinked && cache->MemberKind && cache->MemberKind != FIELD_ABSENT) {
            place->Kind = cache->MemberKind;
            place->At = (uint8*)instance->BoundEntity + cache->MemberOffset;
            return true;
        }
        Fill(cache, instance);
    }
    place->Kind = cache->Kind;
    if (cache->Kind == FIELD_SLOT) {
        place->At = &instance->Slots[cache->Where];
        return true;
    }
    place->At = (uint8*)instance->BoundEntity + cache->Where;
    return cache->Kind != FIELD_ABSENT;
}

// Whether the instance lacks the name (a method call tests that first: a
// field holding a function wins over a method).
inline bool Lacks(FieldCache* cache, const ObjInstance* instance) {
    if (__builtin_expect(instance->Layout != cache->Layout, 0))
        Fill(cache, instance);
    return cache->Kind == FIELD_ABSENT;
}

// The field's value, delinked; false when the instance lacks the name.
__attribute__((always_inline)) inline bool ReadField(FieldCache* cache, ObjInstance* instance, VMValue* out) {
    FieldPlace place;
    if (!LocateField(cache, instance, &place))
        return false;
    switch (place.Kind) {
    case FIELD_SLOT: {
        const VMValue* slot = (const VMValue*)place.At;
        if (__builtin_expect(slot->Type == VAL_LINKED_INTEGER, 0))
            *out = INTEGER_VAL(*slot->as.LinkedInteger);
        else if (__builtin_expect(slot->Type == VAL_LINKED_DECIMAL, 0))
            *out = DECIMAL_VAL(*slot->as.LinkedDecimal);
        else {
            // Field by field, as the interpreter moves values: a 16-byte
            // store read back by fields waits for it to reach the cache.
            out->Type = slot->Type;
            out->as = slot->as;
        }
        return true;
    }
    case FIELD_ENTITY_INTEGER:
        *out = INTEGER_VAL(*(const int32*)place.At);
        return true;
    default:
        *out = DECIMAL_VAL(*(const float32*)place.At);
        return true;
    }
}

// A number into an entity member or a linked value as the general write
// converts it, without its conversion call: an integer into a decimal
// becomes a decimal; false, with nothing written, for anything else (a
// decimal into an integer member, a non-number), which the general path
// converts or refuses with its error.
inline bool StoreNumber(uint32 kind, void* at, VMValue value) {
    if (kind == FIELD_ENTITY_DECIMAL) {
        if (value.Type == VAL_DECIMAL)
            *(float32*)at = value.as.Decimal;
        else if (value.Type == VAL_INTEGER)
            *(float32*)at = (float32)value.as.Integer;
        else
            return false;
        return true;
    }
    if (value.Type != VAL_INTEGER)
        return false;
    *(int32*)at = value.as.Integer;
    return true;
}

// Writes the value as OP_SET_PROPERTY would, for the cases that need no
// call: a plain slot, an entity member given a number it takes as it is,
// and a first assignment whose add the cache holds. False: the general
// path must run (nothing was written).
__attribute__((always_inline)) inline bool WriteField(FieldCache* cache, ObjInstance* instance, VMValue value) {
    FieldPlace place;
    if (__builtin_expect(LocateField(cache, instance, &place), 1)) {
        if (place.Kind == FIELD_SLOT) {
            VMValue* slot = (VMValue*)place.At;
            if (__builtin_expect(slot->Type >= VAL_LINKED_INTEGER, 0)) {
                if (slot->Type == VAL_LINKED_INTEGER)
                    return StoreNumber(FIELD_ENTITY_INTEGER, slot->as.LinkedInteger, value);
                return StoreNumber(FIELD_ENTITY_DECIMAL, slot->as.LinkedDecimal, value);
            }
            slot->Type = value.Type;
            slot->as = value.as;
            return true;
        }
        return StoreNumber(place.Kind, place.At, value);
    }
    // The name is new to the instance (the cache now holds its layout).
    if (__builtin_expect(!cache->Added || instance->PropertySet != cache->AddHook, 0)) {
        if (!FillAdd(cache, instance))
            return false;
    }
    if (__builtin_expect(cache->Where >= instance->Capacity, 0))
        Reserve(instance, cache->Where + 1);
    instance->Slots[cache->Where].Type = value.Type;
    instance->Slots[cache->Where].as = value.as;
    instance->Layout = cache->Added;
    return true;
}

} // namespace InstanceFields

// ---------------------------------------------------------------- template bodies

namespace InstanceFields {
// Moves the instance to `layout`, whose slot entries take `values` in
// order.
void Adopt(ObjInstance* instance, const InstanceLayout* layout, const std::vector<VMValue>& values);

template <typename F>
void Relayout(ObjInstance* instance, const InstanceLayout* root, F&& keep) {
    const InstanceLayout* layout = root;
    const InstanceLayout* from = instance->Layout;
    std::vector<VMValue> values;
    for (uint32 i = 0; i < from->Count; i++) {
        LayoutEntry entry = from->Entry(i);
        VMValue value = EntryValue(instance, entry);
        if (root->Find(entry.Hash) >= 0 || !keep(entry, value))
            continue;
        layout = Extend(layout, entry);
        if (entry.Kind == FIELD_SLOT)
            values.push_back(value);
    }
    Adopt(instance, layout, values);
}
} // namespace InstanceFields

#endif /* ENGINE_BYTECODE_INSTANCEFIELDS_H */
