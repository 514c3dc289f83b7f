// Instance layouts: the tree of layouts and its transitions, the slot
// arrays of instances, the by-name field operations and the fills of the
// interpreter's field caches.

#include <Engine/Bytecode/InstanceFields.h>

#include <Engine/Bytecode/ObjectPool.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Hashing/Murmur.h>

#include <mutex>

namespace {

// Layouts are made under this lock: several VM threads may add fields at
// once (each under the script lock for its own instance, but the tree is
// shared). Reads of a finished layout need no lock.
std::mutex& TreeLock() {
    static std::mutex* lock = new std::mutex(); // never destroyed: layouts outlive static teardown
    return *lock;
}

// Every layout made, so that they stay reachable for the leak checker.
std::vector<InstanceLayout*>& AllLayouts() {
    static std::vector<InstanceLayout*>* layouts = new std::vector<InstanceLayout*>();
    return *layouts;
}

void IndexEntry(LayoutTable* table, uint32 i) {
    uint32 at = table->Entries[i].Hash & table->IndexMask;
    while (table->Index[at])
        at = (at + 1) & table->IndexMask;
    table->Index[at] = i + 1;
}

// Indexes the table's last entry, doubling the cells first when the
// entries would fill more than half of them.
void IndexLast(LayoutTable* table) {
    size_t count = table->Entries.size();
    if (count * 2 <= table->Index.size()) {
        IndexEntry(table, (uint32)count - 1);
        return;
    }
    size_t cells = table->Index.empty() ? 8 : table->Index.size();
    while (cells < count * 2)
        cells <<= 1;
    table->Index.assign(cells, 0);
    table->IndexMask = (uint32)cells - 1;
    for (size_t i = 0; i < count; i++)
        IndexEntry(table, (uint32)i);
}

// A table of the first `count` entries of `from` (none for null).
LayoutTable* NewTable(const InstanceLayout* from, uint32 count) {
    LayoutTable* table = new LayoutTable();
    table->Index.assign(8, 0);
    table->IndexMask = 7;
    for (uint32 i = 0; i < count; i++) {
        table->Entries.push_back(from->Entry(i));
        IndexLast(table);
    }
    return table;
}

std::vector<uint32> WatchedNames;

// Every layout is made by NewLayout and filled by MakeRoot or Extend, which
// call this once its entries are in.
void NoteWatched(const InstanceLayout* layout) {
    if (InstanceFields::WatchedNameUsed)
        return;
    for (uint32 hash : WatchedNames) {
        if (layout->Find(hash) >= 0) {
            InstanceFields::WatchedNameUsed = true;
            return;
        }
    }
}

InstanceLayout* NewLayout() {
    InstanceLayout* layout = new InstanceLayout();
    layout->Parent = NULL;
    layout->Root = layout;
    layout->Table = NULL;
    layout->Count = 0;
    layout->SlotCount = 0;
    layout->EntityLinked = false;
    layout->LastChild.store(NULL, std::memory_order_relaxed);
    AllLayouts().push_back(layout);
    return layout;
}

bool SameEntry(const LayoutEntry& a, const LayoutEntry& b) {
    return a.Hash == b.Hash && a.Kind == b.Kind && (a.Kind == FIELD_SLOT || a.Where == b.Where);
}

PropertySetFn SelectiveHook = NULL;
bool (*SelectiveHookTakes)(uint32 hash) = NULL;

// The largest slot array kept in an instance's own block: a block of at
// most ObjectPool::LargestBlock bytes.
constexpr uint32 MaxInlineSlots = (ObjectPool::LargestBlock - INSTANCE_SLOTS_AT) / sizeof(VMValue);

} // namespace

namespace InstanceFields {

bool WatchedNameUsed = false;

void WatchNames(const uint32* hashes, uint32 count) {
    std::lock_guard<std::mutex> hold(TreeLock());
    WatchedNames.insert(WatchedNames.end(), hashes, hashes + count);
    for (const InstanceLayout* layout : AllLayouts())
        NoteWatched(layout);
}

const InstanceLayout* Empty() {
    static const InstanceLayout* empty = [] {
        std::lock_guard<std::mutex> hold(TreeLock());
        InstanceLayout* layout = NewLayout();
        layout->Table = NewTable(NULL, 0);
        return layout;
    }();
    return empty;
}

const InstanceLayout* MakeRoot(const LayoutEntry* entries, uint32 count, bool entityLinked) {
    std::lock_guard<std::mutex> hold(TreeLock());
    InstanceLayout* layout = NewLayout();
    layout->Table = NewTable(NULL, 0);
    for (uint32 i = 0; i < count; i++) {
        LayoutEntry entry = entries[i];
        if (entry.Kind == FIELD_SLOT)
            entry.Where = layout->SlotCount++;
        layout->Table->Entries.push_back(entry);
        IndexLast(layout->Table);
    }
    layout->Count = count;
    layout->EntityLinked = entityLinked;
    NoteWatched(layout);
    return layout;
}

const InstanceLayout* Extend(const InstanceLayout* from, LayoutEntry entry) {
    if (entry.Kind == FIELD_SLOT)
        entry.Where = from->SlotCount;
    // Instances of a class are mostly given their names alike, one after
    // another: the child found last is most often the one asked for.
    const InstanceLayout* last = from->LastChild.load(std::memory_order_acquire);
    if (last && SameEntry(last->Entry(last->Count - 1), entry))
        return last;
    std::lock_guard<std::mutex> hold(TreeLock());
    for (const auto& transition : from->Transitions) {
        if (SameEntry(transition.first, entry)) {
            from->LastChild.store(transition.second, std::memory_order_release);
            return transition.second;
        }
    }
    InstanceLayout* layout = NewLayout();
    layout->Parent = from;
    layout->Root = from->Root;
    // The first child at the end of its parent's table grows that table;
    // the others start a table of their own.
    layout->Table = from->Count == from->Table->Entries.size() ? from->Table : NewTable(from, from->Count);
    layout->Table->Entries.push_back(entry);
    IndexLast(layout->Table);
    layout->Count = from->Count + 1;
    layout->SlotCount = from->SlotCount + (entry.Kind == FIELD_SLOT ? 1 : 0);
    // A new name beside every linked one keeps them all.
    layout->EntityLinked = from->EntityLinked;
    NoteWatched(layout);
    from->Transitions.emplace_back(entry, layout);
    from->LastChild.store(layout, std::memory_order_release);
    return layout;
}

// ---- slots

// The next instance of the class is made with room for `count` slots in its
// block. Told at every add of the general path and whenever slots grow, so
// a class's instances after its first few are made the right size.
static void NoteSlots(ObjInstance* instance, uint32 count) {
    ObjClass* klass = instance->Object.Class;
    if (klass && klass->InstanceSlots < count)
        klass->InstanceSlots = count < MaxInlineSlots ? count : MaxInlineSlots;
}

void Reserve(ObjInstance* instance, uint32 count) {
    if (count <= instance->Capacity)
        return;
    uint32 capacity = instance->Capacity < 4 ? 4 : instance->Capacity * 2;
    if (capacity < count)
        capacity = count;
    size_t bytes = (size_t)capacity * sizeof(VMValue);
    uint8 poolClass;
    VMValue* slots =
        (VMValue*)ObjectPool::Take(bytes, "InstanceSlots", "Out of memory for an instance's fields!", &poolClass);
    uint32 used = instance->Layout->SlotCount;
    memcpy((void*)slots, (const void*)instance->Slots, (size_t)used * sizeof(VMValue));
    memset((void*)(slots + used), 0, (size_t)(capacity - used) * sizeof(VMValue));
    FreeSlots(instance);
    instance->Slots = slots;
    instance->Capacity = capacity;
    instance->SlotsPoolClass = poolClass;
    NoteSlots(instance, count);
}

void FreeSlots(ObjInstance* instance) {
    if (!instance->Slots || instance->Slots == InlineSlots(instance))
        return;
    ObjectPool::TakeBack(instance->Slots, instance->SlotsPoolClass);
    instance->Slots = InlineSlots(instance);
    instance->Capacity = instance->InlineCapacity;
    instance->SlotsPoolClass = 0;
}

size_t OutsideBytes(const ObjInstance* instance) {
    if (instance->Slots == InlineSlots((ObjInstance*)instance))
        return 0;
    return (size_t)instance->Capacity * sizeof(VMValue);
}

// ---- by name

uint32 NameHash(const char* name) {
    return Murmur::EncryptString(name);
}

void Adopt(ObjInstance* instance, const InstanceLayout* layout, const std::vector<VMValue>& values) {
    // The values may be the instance's own: they were copied out first.
    instance->Layout = Empty();
    Reserve(instance, (uint32)values.size());
    for (size_t i = 0; i < values.size(); i++)
        instance->Slots[i] = values[i];
    for (uint32 i = (uint32)values.size(); i < instance->Capacity; i++)
        instance->Slots[i] = NULL_VAL;
    instance->Layout = layout;
}

void Add(ObjInstance* instance, uint32 hash, VMValue value) {
    const InstanceLayout* next = Extend(instance->Layout, LayoutEntry{hash, FIELD_SLOT, 0});
    uint32 slot = instance->Layout->SlotCount;
    Reserve(instance, slot + 1);
    NoteSlots(instance, slot + 1);
    instance->Slots[slot] = value;
    instance->Layout = next;
}

void Put(ObjInstance* instance, uint32 hash, VMValue value) {
    LayoutEntry entry;
    if (!Find(instance, hash, &entry)) {
        Add(instance, hash, value);
        return;
    }
    if (entry.Kind == FIELD_SLOT) {
        instance->Slots[entry.Where] = value;
        return;
    }
    // A member under this name no more: the names keep their order, this
    // one as a slot.
    const InstanceLayout* layout = Empty();
    const InstanceLayout* from = instance->Layout;
    std::vector<VMValue> values;
    for (uint32 i = 0; i < from->Count; i++) {
        LayoutEntry each = from->Entry(i);
        if (each.Hash == hash) {
            layout = Extend(layout, LayoutEntry{hash, FIELD_SLOT, 0});
            values.push_back(value);
            continue;
        }
        layout = Extend(layout, each);
        if (each.Kind == FIELD_SLOT)
            values.push_back(instance->Slots[each.Where]);
    }
    Adopt(instance, layout, values);
}

bool Remove(ObjInstance* instance, uint32 hash) {
    int32 at = instance->Layout->Find(hash);
    if (at < 0)
        return false;
    // From the ancestor that ends just before the name (parents are one
    // entry shorter each, down to the root), or from the empty layout when
    // the name is in the root itself; the rest is added again.
    const InstanceLayout* from = instance->Layout;
    const InstanceLayout* layout = from;
    while (layout && layout->Count > (uint32)at)
        layout = layout->Parent;
    if (!layout)
        layout = Empty();
    uint32 kept = layout->Count;
    std::vector<VMValue> values;
    for (uint32 i = 0; i < from->Count; i++) {
        LayoutEntry each = from->Entry(i);
        if (i == (uint32)at)
            continue;
        if (i >= kept)
            layout = Extend(layout, each);
        if (each.Kind == FIELD_SLOT)
            values.push_back(instance->Slots[each.Where]);
    }
    Adopt(instance, layout, values);
    return true;
}

void Clear(ObjInstance* instance) {
    instance->Layout = Empty();
    for (uint32 i = 0; i < instance->Capacity; i++)
        instance->Slots[i] = NULL_VAL;
}

void SetSelectiveHook(PropertySetFn hook, bool (*takes)(uint32 hash)) {
    SelectiveHook = hook;
    SelectiveHookTakes = takes;
}

// ---- cache fills

void Fill(FieldCache* cache, const ObjInstance* instance) {
    const InstanceLayout* layout = instance->Layout;
    int32 at = layout->Find(cache->Hash);
    cache->Layout = layout;
    cache->Added = NULL;
    cache->AddHook = NULL;
    if (at < 0) {
        cache->Kind = FIELD_ABSENT;
        cache->Where = layout->SlotCount;
    }
    else {
        LayoutEntry entry = layout->Entry((uint32)at);
        cache->Kind = entry.Kind;
        cache->Where = entry.Where;
    }
    // Whether the name is linked, as the root of an entity layout says.
    if (!cache->MemberKind && layout->EntityLinked) {
        int32 member = layout->Root->Find(cache->Hash);
        LayoutEntry entry = member < 0 ? LayoutEntry{0, FIELD_SLOT, 0} : layout->Root->Entry((uint32)member);
        if (entry.Kind != FIELD_SLOT) {
            cache->MemberKind = entry.Kind;
            cache->MemberOffset = entry.Where;
        }
        else
            cache->MemberKind = FIELD_ABSENT;
    }
}

bool FillAdd(FieldCache* cache, const ObjInstance* instance) {
    if (cache->Layout != instance->Layout || cache->Kind != FIELD_ABSENT)
        return false;
    PropertySetFn hook = instance->PropertySet;
    if (hook && !(hook == SelectiveHook && SelectiveHookTakes && !SelectiveHookTakes(cache->Hash)))
        return false;
    cache->Added = Extend(instance->Layout, LayoutEntry{cache->Hash, FIELD_SLOT, 0});
    cache->AddHook = hook;
    return true;
}

} // namespace InstanceFields
