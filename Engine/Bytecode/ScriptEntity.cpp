// Script entities: the fifteen entity operations as script events on VM
// thread 0, the entity fields linked into the instance, the hitbox edge
// properties, and class changes and copies.

#include <Engine/Bytecode/ScriptEntity.h>

#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/StandardLibrary.h>
#include <Engine/Hashing/Murmur.h>
#include <Engine/Scene.h>
#include <Engine/Scene/ObjectList.h>

#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

bool ScriptEntity::DisableAutoAnimate = false;

// ---------------------------------------------------------------- names

namespace {

// The script names bound to entity members, in registration order. Three
// members carry two names each: UpdateRegionW and H also answer as
// OnScreenHitboxW and H, and Persistence also as Persistent.
struct LinkedField {
    const char* Name;
    uint32 Type; // VAL_LINKED_INTEGER or VAL_LINKED_DECIMAL, as the member's type
    void* (*Address)(Entity* entity);
};

#define LINK_DECIMAL(name, member)                                                         \
    {                                                                                      \
        name, VAL_LINKED_DECIMAL, [](Entity* e) -> void* {                                 \
            static_assert(std::is_same<decltype(e->member), float32>::value, "a decimal"); \
            return &e->member;                                                             \
        }                                                                                  \
    }
#define LINK_INTEGER(name, member)                                                        \
    {                                                                                     \
        name, VAL_LINKED_INTEGER, [](Entity* e) -> void* {                                \
            static_assert(std::is_same<decltype(e->member), int32>::value, "an integer"); \
            return &e->member;                                                            \
        }                                                                                 \
    }

const LinkedField LinkedFields[] = {
    LINK_DECIMAL("X", X),
    LINK_DECIMAL("Y", Y),
    LINK_DECIMAL("Z", Z),
    LINK_DECIMAL("XSpeed", XSpeed),
    LINK_DECIMAL("YSpeed", YSpeed),
    LINK_DECIMAL("GroundSpeed", GroundSpeed),
    LINK_DECIMAL("Gravity", Gravity),
    LINK_INTEGER("AutoPhysics", AutoPhysics),
    LINK_INTEGER("Angle", Angle),
    LINK_INTEGER("AngleMode", AngleMode),
    LINK_INTEGER("Ground", Ground),
    LINK_DECIMAL("ScaleX", ScaleX),
    LINK_DECIMAL("ScaleY", ScaleY),
    LINK_DECIMAL("Rotation", Rotation),
    LINK_DECIMAL("Alpha", Alpha),
    LINK_INTEGER("Priority", Priority),
    LINK_DECIMAL("Depth", Depth),
    LINK_INTEGER("Sprite", Sprite),
    LINK_INTEGER("CurrentAnimation", CurrentAnimation),
    LINK_INTEGER("CurrentFrame", CurrentFrame),
    LINK_INTEGER("CurrentFrameCount", CurrentFrameCount),
    LINK_DECIMAL("AnimationSpeed", AnimationSpeed),
    LINK_DECIMAL("AnimationTimer", AnimationTimer),
    LINK_INTEGER("AnimationFrameDuration", AnimationFrameDuration),
    LINK_INTEGER("AnimationLoopIndex", AnimationLoopIndex),
    LINK_DECIMAL("AnimationSpeedMult", AnimationSpeedMult),
    LINK_INTEGER("AnimationSpeedAdd", AnimationSpeedAdd),
    LINK_INTEGER("AutoAnimate", AutoAnimate),
    LINK_INTEGER("OnScreen", OnScreen),
    LINK_INTEGER("WasOffScreen", WasOffScreen),
    LINK_DECIMAL("OnScreenHitboxW", UpdateRegionW),
    LINK_DECIMAL("OnScreenHitboxH", UpdateRegionH),
    LINK_INTEGER("Visible", Visible),
    LINK_INTEGER("ViewRenderFlag", ViewRenderFlag),
    LINK_INTEGER("ViewOverrideFlag", ViewOverrideFlag),
    LINK_DECIMAL("UpdateRegionW", UpdateRegionW),
    LINK_DECIMAL("UpdateRegionH", UpdateRegionH),
    LINK_DECIMAL("UpdateRegionTop", UpdateRegionTop),
    LINK_DECIMAL("UpdateRegionLeft", UpdateRegionLeft),
    LINK_DECIMAL("UpdateRegionRight", UpdateRegionRight),
    LINK_DECIMAL("UpdateRegionBottom", UpdateRegionBottom),
    LINK_DECIMAL("RenderRegionW", RenderRegionW),
    LINK_DECIMAL("RenderRegionH", RenderRegionH),
    LINK_DECIMAL("RenderRegionTop", RenderRegionTop),
    LINK_DECIMAL("RenderRegionLeft", RenderRegionLeft),
    LINK_DECIMAL("RenderRegionRight", RenderRegionRight),
    LINK_DECIMAL("RenderRegionBottom", RenderRegionBottom),
    LINK_DECIMAL("HitboxW", Hitbox.Width),
    LINK_DECIMAL("HitboxH", Hitbox.Height),
    LINK_DECIMAL("HitboxOffX", Hitbox.OffsetX),
    LINK_DECIMAL("HitboxOffY", Hitbox.OffsetY),
    LINK_INTEGER("FlipFlag", FlipFlag),
    LINK_DECIMAL("VelocityX", VelocityX),
    LINK_DECIMAL("VelocityY", VelocityY),
    LINK_DECIMAL("GroundVel", GroundVel),
    LINK_INTEGER("Direction", Direction),
    LINK_INTEGER("OnGround", OnGround),
    LINK_INTEGER("SlotID", SlotID),
    LINK_DECIMAL("ZDepth", ZDepth),
    LINK_INTEGER("CollisionLayers", CollisionLayers),
    LINK_INTEGER("CollisionPlane", CollisionPlane),
    LINK_INTEGER("CollisionMode", CollisionMode),
    LINK_INTEGER("TileCollisions", TileCollisions),
    LINK_INTEGER("Activity", Activity),
    LINK_INTEGER("InRange", InRange),
    LINK_DECIMAL("SensorX", SensorX),
    LINK_DECIMAL("SensorY", SensorY),
    LINK_INTEGER("SensorCollided", SensorCollided),
    LINK_INTEGER("SensorAngle", SensorAngle),
    LINK_INTEGER("Active", Active),
    LINK_INTEGER("Pauseable", Pauseable),
    LINK_INTEGER("Persistent", Persistence),
    LINK_INTEGER("Interactable", Interactable),
    LINK_INTEGER("Persistence", Persistence),
};

#undef LINK_DECIMAL
#undef LINK_INTEGER

constexpr int LinkedFieldCount = (int)(sizeof LinkedFields / sizeof LinkedFields[0]);
static_assert(LinkedFieldCount == 74, "74 script names reach the entity's members");

// The event names, in the order of ScriptEntity::Event.
const char* const EventNames[ScriptEntity::EVENT_COUNT] = {
    "PostCreate",
    "UpdateEarly",
    "Update",
    "UpdateLate",
    "OnAnimationFinish",
    "OnSceneLoad",
    "OnSceneRestart",
    "GameStart",
    "RenderEarly",
    "Render",
    "RenderLate",
    "Dispose",
};

// Name hashes, computed on the first Link.
struct Names {
    uint32 Fields[LinkedFieldCount];
    uint32 Events[ScriptEntity::EVENT_COUNT];
    uint32 Create;
    uint32 HitboxLeft, HitboxTop, HitboxRight, HitboxBottom;
};
Names Hashes;
bool HashesReady = false;

void MakeHashes() {
    if (HashesReady)
        return;
    for (int i = 0; i < LinkedFieldCount; i++)
        Hashes.Fields[i] = Murmur::EncryptString(LinkedFields[i].Name);
    for (int i = 0; i < ScriptEntity::EVENT_COUNT; i++)
        Hashes.Events[i] = Murmur::EncryptString(EventNames[i]);
    Hashes.Create = Murmur::EncryptString("Create");
    Hashes.HitboxLeft = Murmur::EncryptString(ScriptEntity::HitboxEdgeNames[0]);
    Hashes.HitboxTop = Murmur::EncryptString(ScriptEntity::HitboxEdgeNames[1]);
    Hashes.HitboxRight = Murmur::EncryptString(ScriptEntity::HitboxEdgeNames[2]);
    Hashes.HitboxBottom = Murmur::EncryptString(ScriptEntity::HitboxEdgeNames[3]);
    HashesReady = true;
}

VMThread& MainThread() {
    return ScriptManager::Threads[0];
}

} // namespace

const char* const ScriptEntity::HitboxEdgeNames[4] = {"HitboxLeft", "HitboxTop", "HitboxRight", "HitboxBottom"};

int ScriptEntity::LinkedNameCount() {
    return LinkedFieldCount;
}

const char* ScriptEntity::LinkedName(int index) {
    return index >= 0 && index < LinkedFieldCount ? LinkedFields[index].Name : NULL;
}

bool ScriptEntity::LinkedNameIsDecimal(int index) {
    return index >= 0 && index < LinkedFieldCount && LinkedFields[index].Type == VAL_LINKED_DECIMAL;
}

const char* ScriptEntity::EventName(Event event) {
    return event >= 0 && event < EVENT_COUNT ? EventNames[event] : NULL;
}

// ---------------------------------------------------------------- records

#if defined(__SANITIZE_ADDRESS__)
#define ENTITY_RECORDS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENTITY_RECORDS_UNDER_ASAN 1
#endif
#endif

namespace {

// Script entity records, cut in turn from 256 KiB blocks and reused through
// a free list. Blocks are kept until the program ends: a scene that held
// thousands of entities mostly holds as many again after a change. Under
// AddressSanitizer each record is its own allocation, so that a record used
// after its deletion is still caught.
constexpr size_t RecordAlign = alignof(ScriptEntity);
constexpr size_t RecordSize = (sizeof(ScriptEntity) + RecordAlign - 1) / RecordAlign * RecordAlign;
constexpr size_t RecordsPerBlock = (256 * 1024) / RecordSize;

struct RecordBlocks {
    std::mutex Lock; // entities are made and deleted on the main thread, scenes may load on another
    void* FreeList = NULL; // each free record holds the next
    uint8* Next = NULL;    // the rest of the block being cut
    uint8* End = NULL;
};

RecordBlocks& Records() {
    static RecordBlocks* records = new RecordBlocks(); // never destroyed: records outlive static teardown
    return *records;
}

} // namespace

void* ScriptEntity::operator new(size_t size) {
#ifndef ENTITY_RECORDS_UNDER_ASAN
    if (size <= RecordSize) {
        RecordBlocks& records = Records();
        std::lock_guard<std::mutex> hold(records.Lock);
        if (records.FreeList) {
            void* record = records.FreeList;
            records.FreeList = *(void**)record;
            return record;
        }
        if (records.Next == records.End) {
            records.Next = (uint8*)::operator new(RecordSize * RecordsPerBlock, std::align_val_t(RecordAlign));
            records.End = records.Next + RecordSize * RecordsPerBlock;
        }
        void* record = records.Next;
        records.Next += RecordSize;
        return record;
    }
#endif
    return ::operator new(size, std::align_val_t(RecordAlign));
}

void ScriptEntity::operator delete(void* record, size_t size) {
    if (!record)
        return;
#ifndef ENTITY_RECORDS_UNDER_ASAN
    if (size <= RecordSize) {
        RecordBlocks& records = Records();
        std::lock_guard<std::mutex> hold(records.Lock);
        *(void**)record = records.FreeList;
        records.FreeList = record;
        return;
    }
#endif
    ::operator delete(record, std::align_val_t(RecordAlign));
}

namespace {

// ---- slot blocks

// Slot blocks of one size for the property maps entities keep: taken at
// binding, given back at unbinding and kept for the next entity, as the records are, so that a
// scene of thousands makes no allocation for them after the first. Under
// AddressSanitizer each block is its own allocation, so that one used after
// it went back is still caught.
class SlotStock {
public:
    explicit SlotStock(size_t slots) : Bytes(slots * sizeof(HashMapElement<VMValue>)) {}

    HashMapElement<VMValue>* Take() {
#ifndef ENTITY_RECORDS_UNDER_ASAN
        std::lock_guard<std::mutex> hold(Lock); // entities are made on the main thread, scenes may load on another
        if (!Free.empty()) {
            HashMapElement<VMValue>* block = Free.back();
            Free.pop_back();
            return block;
        }
#endif
        return (HashMapElement<VMValue>*)::operator new(Bytes);
    }

    void GiveBack(HashMapElement<VMValue>* block) {
#ifndef ENTITY_RECORDS_UNDER_ASAN
        std::lock_guard<std::mutex> hold(Lock);
        Free.push_back(block);
#else
        ::operator delete((void*)block);
#endif
    }

private:
    size_t Bytes;
    std::mutex Lock;
    std::vector<HashMapElement<VMValue>*> Free;
};

// Never destroyed, as the records.
SlotStock& PropertyTables() {
    static SlotStock* stock = new SlotStock(ScriptEntity::PropertySlotCount);
    return *stock;
}

} // namespace

// ---------------------------------------------------------------- binding

ScriptEntity::~ScriptEntity() {
    // An entity deleted without Dispose (a spawn nobody placed) still lets
    // go of its instance and its map.
    UnlinkFields();
    FreeProperties();
}

void ScriptEntity::MakeProperties() {
    FreeProperties();
    PropertySlots = PropertyTables().Take();
    memset((void*)PropertySlots, 0, sizeof(HashMapElement<VMValue>) * PropertySlotCount); // the map takes zero-filled slots
    Properties = new (PropertyMap) HashMap<VMValue>(NULL, PropertySlotCount, PropertySlots);
}

void ScriptEntity::FreeProperties() {
    if (Properties == (HashMap<VMValue>*)PropertyMap)
        Properties->~HashMap();
    else
        delete Properties;
    Properties = NULL;
    if (PropertySlots) {
        PropertyTables().GiveBack(PropertySlots);
        PropertySlots = NULL;
    }
}

namespace {
ClassEventPlaces* ClassEventRecord(ObjClass* klass);
}

void ScriptEntity::Link(ObjInstance* instance) {
    // An entity has one instance: a previous one is let go whole.
    if (Instance && Instance != instance)
        UnlinkFields();
    Instance = instance;
    ClassEvents = ClassEventRecord(instance->Object.Class);
    EventLayout = NULL;
    Instance->BoundEntity = this;
    MakeProperties();
    MakeHashes();
    Instance->PropertyGet = VM_Getter;
    Instance->PropertySet = VM_Setter;
    LinkFields();
}

namespace {

bool IsHitboxName(uint32 hash) {
    return hash == Hashes.HitboxLeft || hash == Hashes.HitboxTop || hash == Hashes.HitboxRight ||
           hash == Hashes.HitboxBottom;
}

// The layout every bound instance starts from: the linked names, each as
// its member's kind and byte offset, the same in every entity. Made at the
// first binding, from that entity's members.
const InstanceLayout* LinkedRoot = NULL;

const InstanceLayout* MakeLinkedRoot(Entity* entity) {
    if (LinkedRoot)
        return LinkedRoot;
    LayoutEntry entries[LinkedFieldCount];
    for (int i = 0; i < LinkedFieldCount; i++) {
        entries[i].Hash = Hashes.Fields[i];
        entries[i].Kind = LinkedFields[i].Type == VAL_LINKED_DECIMAL ? FIELD_ENTITY_DECIMAL : FIELD_ENTITY_INTEGER;
        entries[i].Where = (uint32)((uint8*)LinkedFields[i].Address(entity) - (uint8*)entity);
    }
    LinkedRoot = InstanceFields::MakeRoot(entries, LinkedFieldCount, true);
    InstanceFields::WatchNames(Hashes.Events, ScriptEntity::EVENT_COUNT);
    // The hitbox hook takes four names only: a first assignment of any
    // other on a bound instance may be cached.
    InstanceFields::SetSelectiveHook(ScriptEntity::VM_Setter, IsHitboxName);
    return LinkedRoot;
}

bool IsMember(const LayoutEntry& entry) {
    return entry.Kind != FIELD_SLOT;
}

} // namespace

void ScriptEntity::LinkFields() {
    if (!Instance)
        return;
    const InstanceLayout* root = MakeLinkedRoot(this);
    // A fresh instance (every spawn) has no fields yet.
    if (Instance->Layout->Count == 0) {
        Instance->Layout = root;
        return;
    }
    // Members of another entity are not kept: the names are this one's now.
    InstanceFields::Relayout(Instance, root, [](const LayoutEntry& entry, VMValue) { return !IsMember(entry); });
}

void ScriptEntity::UnlinkFields() {
    if (!Instance)
        return;
    if (Instance->BoundEntity == this) {
        // The instance keeps its own fields, in their order; the members
        // stay with the entity.
        InstanceFields::Relayout(Instance, InstanceFields::Empty(),
            [](const LayoutEntry& entry, VMValue) { return !IsMember(entry); });
        Instance->BoundEntity = NULL;
        Instance->PropertyGet = NULL;
        Instance->PropertySet = NULL;
    }
    Instance = NULL;
    ClassEvents = NULL;
    EventLayout = NULL;
}

bool ScriptEntity::VM_Getter(Obj* object, uint32 hash, VMValue* result, uint32 threadID) {
    if (!object || object->Type != OBJ_INSTANCE)
        return false;
    Entity* entity = ((ObjInstance*)object)->BoundEntity;
    if (!entity)
        return false;
    float32 value;
    if (hash == Hashes.HitboxLeft)
        value = entity->Hitbox.GetLeft(false);
    else if (hash == Hashes.HitboxTop)
        value = entity->Hitbox.GetTop(false);
    else if (hash == Hashes.HitboxRight)
        value = entity->Hitbox.GetRight(false);
    else if (hash == Hashes.HitboxBottom)
        value = entity->Hitbox.GetBottom(false);
    else
        return false;
    if (result)
        *result = DECIMAL_VAL(value);
    return true;
}

bool ScriptEntity::VM_Setter(Obj* object, uint32 hash, VMValue value, uint32 threadID) {
    if (!object || object->Type != OBJ_INSTANCE)
        return false;
    Entity* entity = ((ObjInstance*)object)->BoundEntity;
    if (!entity)
        return false;
    void (EntityHitbox::*set)(float32);
    if (!IsHitboxName(hash))
        return false;
    if (hash == Hashes.HitboxLeft)
        set = &EntityHitbox::SetLeft;
    else if (hash == Hashes.HitboxTop)
        set = &EntityHitbox::SetTop;
    else if (hash == Hashes.HitboxRight)
        set = &EntityHitbox::SetRight;
    else if (hash == Hashes.HitboxBottom)
        set = &EntityHitbox::SetBottom;
    else
        return false;
    // A value that does not convert has raised its error; the name is still
    // handled, so nothing is stored under it.
    if (ScriptManager::DoDecimalConversion(value, threadID))
        (entity->Hitbox.*set)(AS_DECIMAL(value));
    return true;
}

// ---------------------------------------------------------------- events

bool ScriptEntity::GetCallableValue(uint32 hash, VMValue& out) {
    if (InstanceFields::Get(Instance, hash, &out))
        return true;
    out = ScriptManager::GetClassMethod(Instance->Object.Class, hash);
    return !IS_NULL(out);
}

ObjFunction* ScriptEntity::GetCallableFunction(uint32 hash) {
    VMValue method;
    ObjClass* klass = Instance ? Instance->Object.Class : NULL;
    if (klass && klass->Methods->GetIfExists(hash, &method) && IS_FUNCTION(method))
        return AS_FUNCTION(method);
    return NULL;
}

// Calls an event's callable with the instance as the receiver and nothing
// else; whatever the call leaves, the receiver included, goes with the
// restore. A script function, what nearly every event is, enters the
// interpreter directly: InvokeForEntity would only sort the callable by
// kind and take the script lock around making the frame.
// Out of line: the events a class lacks, most of every step's, then cost
// their lookup alone.
static __attribute__((noinline)) void InvokeEvent(ObjInstance* instance, VMValue callable) {
    VMThread& thread = MainThread();
    if (IS_FUNCTION(callable)) {
        thread.RunEntityEvent(AS_FUNCTION(callable), instance);
        return;
    }
    VMValue* savedTop = thread.StackTop;
    thread.Push(OBJECT_VAL(instance));
    thread.InvokeForEntity(callable, 0);
    thread.StackTop = savedTop;
}

bool ScriptEntity::RunFunction(uint32 hash) {
    if (!Instance)
        return false;
    VMValue callable;
    if (GetCallableValue(hash, callable))
        InvokeEvent(Instance, callable);
    return true;
}

// Where a class and its parents hold each event method, so that the events
// of every update step, and those a class lacks above all, are found
// without walking the chain's method tables for each entity. A record is
// good while its class is the receiver's, every class on the chain has the
// Methods version the record saw (a key added, removed or moved changes
// it; a method replaced in place keeps its slot, whose value is read
// afresh) and the parent links are those it saw. Parents are bound once;
// a chain that ends in a parent not bound yet, or is longer than a record
// holds, is looked up the long way every time.
struct ClassEventPlaces {
    static constexpr int MaxDepth = 4;
    ObjClass* Class; // the class whose record this is, for good
    ObjClass* Path[MaxDepth + 1]; // the class, its parents, then null; Path[0] null: an empty record
    uint64 Versions[MaxDepth];
    int Depth;
    HashMap<VMValue>* Holder[ScriptEntity::EVENT_COUNT]; // null: no class on the chain has it
    uint32 Slot[ScriptEntity::EVENT_COUNT];
};

namespace {

// One record for each class that entities have been bound to, kept for
// the run of the program and reached through each entity's pointer: a
// scene whose entities of many classes come one after another in its
// lists finds every one's record without turning another's out. A record
// of a class that went serves the next class at its address: the check of
// the Methods version, unique to each table, turns its contents away, and
// they are filled afresh.
std::mutex ClassEventRecordsLock;
std::unordered_map<const ObjClass*, std::unique_ptr<ClassEventPlaces>> ClassEventRecords;

ClassEventPlaces* ClassEventRecord(ObjClass* klass) {
    if (!klass)
        return NULL;
    // Entities are made class by class: the last one's record is at hand.
    static thread_local ClassEventPlaces* last = NULL;
    if (last && last->Class == klass)
        return last;
    std::lock_guard<std::mutex> lock(ClassEventRecordsLock);
    std::unique_ptr<ClassEventPlaces>& record = ClassEventRecords[klass];
    if (!record) {
        record.reset(new ClassEventPlaces());
        record->Class = klass;
        record->Path[0] = NULL;
    }
    last = record.get();
    return last;
}

inline bool ClassEventsHold(const ClassEventPlaces& entry, ObjClass* klass) {
    if (entry.Path[0] != klass)
        return false;
    // Each class is the one the previous (live) class names as parent, so
    // every record read here is alive. The receiver's own class first,
    // outside the loop: most chains end there.
    if (klass->Methods->Version != entry.Versions[0] || klass->Parent != entry.Path[1])
        return false;
    for (int i = 1; i < entry.Depth; i++) {
        const ObjClass* holder = entry.Path[i];
        if (holder->Methods->Version != entry.Versions[i] || holder->Parent != entry.Path[i + 1])
            return false;
    }
    return true;
}

// Fills the record for the class; false, with the record left empty, when
// the chain cannot be kept in one. The class goes in last, so that a
// record given up halfway never holds.
bool FillClassEvents(ClassEventPlaces& entry, ObjClass* klass) {
    entry.Path[0] = NULL;
    ObjClass* path[ClassEventPlaces::MaxDepth + 1];
    int depth = 0;
    for (ObjClass* walk = klass; walk; walk = ScriptManager::GetClassParent(walk)) {
        if (depth == ClassEventPlaces::MaxDepth)
            return false;
        path[depth] = walk;
        entry.Versions[depth] = walk->Methods->Version;
        depth++;
    }
    if (path[depth - 1]->ParentHash && !path[depth - 1]->Parent)
        return false;
    path[depth] = NULL;
    for (int event = 0; event < ScriptEntity::EVENT_COUNT; event++) {
        entry.Holder[event] = NULL;
        for (int i = 0; i < depth && !entry.Holder[event]; i++) {
            HashMap<VMValue>* methods = path[i]->Methods;
            uint32 slot = methods->FindKey(Hashes.Events[event]);
            if (slot != HashMap<VMValue>::NotFound) {
                entry.Holder[event] = methods;
                entry.Slot[event] = slot;
            }
        }
    }
    entry.Depth = depth;
    for (int i = depth; i >= 0; i--)
        entry.Path[i] = path[i];
    return true;
}

VMValue ClassEventIn(const ClassEventPlaces& entry, ScriptEntity::Event event) {
    HashMap<VMValue>* holder = entry.Holder[event];
    return holder ? holder->Data[entry.Slot[event]].Data : NULL_VAL;
}

} // namespace

inline VMValue ScriptEntity::ClassEvent(Event event) {
    const ClassEventPlaces* entry = ClassEvents;
    if (__builtin_expect(entry && ClassEventsHold(*entry, entry->Class), 1))
        return ClassEventIn(*entry, event);
    return FindClassEvent(event);
}

// ClassEvent past a record that does not hold: the record filled afresh,
// or the chain walked when it cannot be kept. Kept out of line, as the
// refresh of the field slots is: the lookups of every step then make no
// call.
__attribute__((noinline)) VMValue ScriptEntity::FindClassEvent(Event event) {
    if (!ClassEvents)
        return NULL_VAL;
    ObjClass* klass = ClassEvents->Class;
    if (FillClassEvents(*ClassEvents, klass))
        return ClassEventIn(*ClassEvents, event);
    return ScriptManager::GetClassMethod(klass, Hashes.Events[event]);
}

__attribute__((noinline)) void ScriptEntity::FindEventFields() {
    const InstanceLayout* layout = Instance->Layout;
    for (int i = 0; i < EVENT_COUNT; i++) {
        int32 at = layout->Find(Hashes.Events[i]);
        LayoutEntry entry = at < 0 ? LayoutEntry{0, FIELD_ABSENT, 0} : layout->Entry((uint32)at);
        EventFieldSlots[i] = (int16)(entry.Kind == FIELD_SLOT && entry.Where <= 32767 ? (int32)entry.Where : -1);
    }
    EventLayout = layout;
}

// The event's callable where the instance has a field under its name.
__attribute__((noinline)) VMValue ScriptEntity::EventCallable(Event event) {
    if (Instance->Layout != EventLayout)
        FindEventFields();
    int32 slot = EventFieldSlots[event];
    return slot >= 0 ? Instance->Slots[slot] : ClassEvent(event);
}

bool ScriptEntity::RunEvent(Event event) {
    if (!Instance)
        return false;
    // Until some instance has a field under an event name, an event the
    // class lacks reads nothing of the instance: an update step runs three
    // events on thousands of entities, and most classes define one.
    VMValue callable = __builtin_expect(InstanceFields::WatchedNameUsed, 0) ? EventCallable(event) : ClassEvent(event);
    if (!IS_NULL(callable))
        InvokeEvent(Instance, callable);
    return true;
}

void ScriptEntity::RunCreateFunction(VMValue argument) {
    ObjFunction* function = GetCallableFunction(Hashes.Create);
    if (!function)
        return;
    VMThread& thread = MainThread();
    VMValue* savedTop = thread.StackTop;
    thread.Push(OBJECT_VAL(Instance));
    int argCount = 0;
    if (function->Arity > 0) {
        thread.Push(argument);
        argCount = 1;
    }
    thread.RunEntityFunction(function, argCount);
    thread.StackTop = savedTop;
}

void ScriptEntity::RunInitializer() {
    if (!Instance || IS_NULL(Instance->Object.Class->Initializer))
        return;
    VMThread& thread = MainThread();
    VMValue* savedTop = thread.StackTop;
    thread.Push(OBJECT_VAL(Instance));
    thread.CallInitializer(Instance->Object.Class->Initializer);
    thread.StackTop = savedTop;
}

void ScriptEntity::Initialize() {
    if (!Instance)
        return;
    Active = 1;
    Pauseable = 1;
    Activity = 4; // ACTIVE_BOUNDS
    InRange = 0;
    XSpeed = YSpeed = GroundSpeed = Gravity = 0.0f;
    Ground = 0;
    WasOffScreen = 0;
    OnScreen = 1;
    UpdateRegionW = UpdateRegionH = 0.0f;
    UpdateRegionTop = UpdateRegionLeft = UpdateRegionRight = UpdateRegionBottom = 0.0f;
    Visible = 1;
    ViewRenderFlag = -1;
    ViewOverrideFlag = 0;
    RenderRegionW = RenderRegionH = 0.0f;
    RenderRegionTop = RenderRegionLeft = RenderRegionRight = RenderRegionBottom = 0.0f;
    Angle = AngleMode = 0;
    Rotation = 0.0f;
    AutoPhysics = 0;
    Priority = 0;
    PriorityListIndex = -1;
    PriorityOld = -1;
    Sprite = CurrentAnimation = CurrentFrame = -1;
    CurrentFrameCount = 0;
    AnimationSpeedMult = 1.0f;
    AnimationSpeedAdd = 0;
    AutoAnimate = DisableAutoAnimate ? 0 : 1;
    AnimationSpeed = AnimationTimer = 0.0f;
    AnimationFrameDuration = AnimationLoopIndex = 0;
    Hitbox.Clear();
    FlipFlag = 0;
    VelocityX = VelocityY = GroundVel = 0.0f;
    OnGround = Direction = 0;
    Persistence = 0;
    Interactable = 1;
    RunInitializer();
}

void ScriptEntity::Create() {
    Create(INTEGER_VAL(0));
}

void ScriptEntity::Create(VMValue argument) {
    if (!Instance)
        return;
    Created = true;
    RunCreateFunction(argument);
    if (Sprite >= 0 && CurrentAnimation < 0)
        Entity::SetAnimation(0, 0);
}

void ScriptEntity::PostCreate() {
    if (!Instance)
        return;
    PostCreated = true;
    RunEvent(EVENT_POST_CREATE);
}

void ScriptEntity::UpdateEarly() {
    if (Active)
        RunEvent(EVENT_UPDATE_EARLY);
}

void ScriptEntity::Update() {
    // The next entity's instance, and the first of the fields of its own
    // that follow it in its block, are on their way while this one runs:
    // the update pass reads each instance once, scattered among the
    // records. (Every entity of the scene's lists is a script entity; the
    // walk has fetched the next record's script part already.)
    if (NextEntity) {
        const char* instance = (const char*)((ScriptEntity*)NextEntity)->Instance;
        __builtin_prefetch(instance);
        __builtin_prefetch(instance + INSTANCE_SLOTS_AT);
    }
    if (Active)
        RunEvent(EVENT_UPDATE);
}

void ScriptEntity::UpdateLate() {
    if (!Active)
        return;
    RunEvent(EVENT_UPDATE_LATE);
    // Most entities have no animation, which Animate would only find out.
    if (AutoAnimate && CurrentAnimation >= 0)
        Animate();
    if (AutoPhysics)
        ApplyMotion();
}

void ScriptEntity::OnAnimationFinish() {
    RunEvent(EVENT_ON_ANIMATION_FINISH);
}

void ScriptEntity::OnSceneLoad() {
    if (Active)
        RunEvent(EVENT_ON_SCENE_LOAD);
}

void ScriptEntity::OnSceneRestart() {
    if (Active)
        RunEvent(EVENT_ON_SCENE_RESTART);
}

void ScriptEntity::GameStart() {
    RunEvent(EVENT_GAME_START);
}

void ScriptEntity::RenderEarly() {
    if (Active)
        RunEvent(EVENT_RENDER_EARLY);
}

void ScriptEntity::Render(int viewX, int viewY) {
    if (Active)
        RunEvent(EVENT_RENDER);
}

void ScriptEntity::RenderLate() {
    if (Active)
        RunEvent(EVENT_RENDER_LATE);
}

void ScriptEntity::Remove() {
    if (!Instance || Removed)
        return;
    RunEvent(EVENT_DISPOSE);
    Active = 0;
    Removed = true;
}

void ScriptEntity::Dispose() {
    Entity::Dispose();
    FreeProperties();
    UnlinkFields();
}

// ---------------------------------------------------------------- class changes and copies

bool ScriptEntity::ChangeClass(const char* name) {
    if (!Instance || !name || !ScriptManager::ClassExists(name))
        return false;
    if (!(ScriptManager::Classes && ScriptManager::Classes->Exists(name)) && !ScriptManager::LoadObjectClass(name, true))
        return false;
    ObjClass* klass = ScriptManager::GetObjectClass(name);
    if (!klass)
        return false;
    ObjectList* list = Scene::GetObjectList(name);
    if (!list)
        return false;
    if (List)
        List->Remove(this);
    List = list;
    list->Add(this);
    Instance->Object.Class = klass;
    ClassEvents = ClassEventRecord(klass);
    return true;
}

void ScriptEntity::CopyFields(ScriptEntity* destination) {
    Entity::CopyFields(destination);
    CopyVMFields(destination);
}

void ScriptEntity::CopyVMFields(ScriptEntity* destination) {
    if (!destination || destination == this || !Instance || !destination->Instance)
        return;
    ObjInstance* target = destination->Instance;
    InstanceFields::Clear(target);
    // The linked entries are this entity's members; the destination binds
    // its own through LinkFields.
    InstanceFields::ForEach(Instance, [target](uint32 key, VMValue value) {
        if (!IS_LINKED(value))
            InstanceFields::Add(target, key, value);
    });
    destination->LinkFields();
}

void ScriptEntity::Copy(ScriptEntity* destination, bool copyClass) {
    if (!destination || destination == this)
        return;
    CopyFields(destination);
    if (copyClass && List)
        destination->ChangeClass(List->ObjectName);
    if (destination->Properties && Properties) {
        HashMap<VMValue>* target = destination->Properties;
        target->Clear();
        Properties->WithAllOrdered([target](uint32 key, VMValue value) { target->Put(key, value); });
    }
}

// ---------------------------------------------------------------- helpers of the entity natives

ScriptEntity* GetScriptEntity(Obj* instance) {
    if (!instance || instance->Type != OBJ_INSTANCE)
        return NULL;
    return (ScriptEntity*)((ObjInstance*)instance)->BoundEntity;
}

ScriptEntity* GetScriptEntity(VMValue* args, int index, uint32 threadID) {
    ObjInstance* instance = StandardLibrary::GetInstance(args, index, threadID);
    return instance ? GetScriptEntity((Obj*)instance) : NULL;
}

bool IsValidEntity(Entity* entity) {
    return entity && entity->Active && !entity->Removed;
}

bool TestEntityCollision(Entity* other, Entity* self) {
    return IsValidEntity(other) && self->CollideWithObject(other);
}
