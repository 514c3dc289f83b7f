// The scene's entity side: the static, dynamic and scene-wide entity lists,
// class lists and the "Static" entity, registries, draw groups, the update
// pass with its activity, range and pause rules, and the scene timer.

#include <Engine/Scene.h>

#include <Engine/Audio/AudioManager.h>
#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Diagnostics/Clock.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Hashing/CombinedHash.h>
#include <Engine/Scene/DrawGroupList.h>
#include <Engine/Scene/ObjectRegistry.h>
#include <Engine/Types/RegionExtent.h>

#include <new>

Entity* Scene::StaticObjectFirst = NULL;
Entity* Scene::StaticObjectLast = NULL;
int Scene::StaticObjectCount = 0;
Entity* Scene::DynamicObjectFirst = NULL;
Entity* Scene::DynamicObjectLast = NULL;
int Scene::DynamicObjectCount = 0;
Entity* Scene::ObjectFirst = NULL;
Entity* Scene::ObjectLast = NULL;
int Scene::ObjectCount = 0;

HashMap<ObjectRegistry*>* Scene::ObjectRegistries = NULL;
HashMap<VMValue>* Scene::Properties = NULL;
DrawGroupList* Scene::PriorityLists = NULL;
int Scene::PriorityPerLayer = 0;
int Scene::BasePriorityPerLayer = 32;
int Scene::PriorityListsAllocated = 0;
ObjectList* Scene::StaticObjectList = NULL;
Entity* Scene::StaticObject = NULL;
int Scene::ViewsActive = 1;

int Scene::TimeEnabled = 0;
int Scene::TimeCounter = 0;
int Scene::Milliseconds = 0;
int Scene::Seconds = 0;
int Scene::Minutes = 0;

// ---------------------------------------------------------------- entity lists

void Scene::Add(Entity** first, Entity** last, int* count, Entity* entity) {
    LinkEntityAtEnd<&Entity::PrevEntity, &Entity::NextEntity>(*first, *last, entity);
    (*count)++;
    if (!entity->List)
        Log::Fatal("Entity %p has no list!", (void*)entity);
    entity->List->Add(entity);
    AddToScene(entity);
}

void Scene::AddStatic(ObjectList* list, Entity* entity) {
    Add(&StaticObjectFirst, &StaticObjectLast, &StaticObjectCount, entity);
}

void Scene::AddDynamic(ObjectList* list, Entity* entity) {
    Add(&DynamicObjectFirst, &DynamicObjectLast, &DynamicObjectCount, entity);
}

void Scene::AddToScene(Entity* entity) {
    LinkEntityAtEnd<&Entity::PrevSceneEntity, &Entity::NextSceneEntity>(ObjectFirst, ObjectLast, entity);
    ObjectCount++;
}

void Scene::Remove(Entity** first, Entity** last, int* count, Entity* entity) {
    if (!entity || entity->Removed)
        return;
    // The entity keeps its own links, so a walk that is on it goes on.
    UnlinkEntity<&Entity::PrevEntity, &Entity::NextEntity>(*first, *last, entity);
    (*count)--;
    RemoveObject(entity);
}

void Scene::RemoveObject(Entity* entity) {
    if (!entity)
        return;
    if (entity->List)
        entity->List->Remove(entity);
    if (ObjectRegistries)
        ObjectRegistries->WithAll([entity](uint32, ObjectRegistry* registry) {
            if (registry)
                registry->Remove(entity);
        });
    if (PriorityLists) {
        for (int i = 0; i < PriorityPerLayer; i++)
            PriorityLists[i].Remove(entity);
    }
    AudioManager::StopAllOriginSounds(entity);
    RemoveFromScene(entity);
    entity->Remove();
}

void Scene::RemoveFromScene(Entity* entity) {
    // An entity that never joined the scene-wide list (the "Static" entity)
    // leaves it unchanged.
    bool linked = entity->PrevSceneEntity || entity->NextSceneEntity || ObjectFirst == entity;
    if (!linked)
        return;
    UnlinkEntity<&Entity::PrevSceneEntity, &Entity::NextSceneEntity>(ObjectFirst, ObjectLast, entity);
    entity->PrevSceneEntity = NULL;
    entity->NextSceneEntity = NULL;
    ObjectCount--;
}

void Scene::Clear(Entity** first, Entity** last, int* count) {
    *first = NULL;
    *last = NULL;
    *count = 0;
}

void Scene::DeleteObjects(Entity** first, Entity** last, int* count) {
    Iterate(*first, [](Entity* entity) { RemoveObject(entity); });
    Clear(first, last, count);
}

// ---------------------------------------------------------------- class lists and the "Static" entity

void Scene::InitObjectListsAndRegistries() {
    if (!ObjectLists)
        ObjectLists = new HashMap<ObjectList*>(CombinedHash::EncryptData, 4);
    if (!StaticObjectLists)
        StaticObjectLists = new HashMap<ObjectList*>(CombinedHash::EncryptData, 4);
    if (!ObjectRegistries)
        ObjectRegistries = new HashMap<ObjectRegistry*>(CombinedHash::EncryptData, 16);
}

ObjectList* Scene::NewObjectList(const char* name) {
    ObjectList* list = new ObjectList(name);
    if (ScriptManager::LoadObjectClass(name, true))
        list->SpawnFunction = ScriptManager::ObjectSpawnFunction;
    return list;
}

uint32 Scene::NameKey(const char* name) {
    if (!name)
        name = "";
    size_t length = strlen(name);
    struct Remembered {
        bool Used;
        uint8 Length;
        uint32 Key;
        char Text[32];
    };
    // Each thread its own: natives run on the VM's other threads too.
    static thread_local Remembered remembered[8];
    if (length >= sizeof remembered[0].Text)
        return CombinedHash::EncryptData(name, length);
    Remembered& entry = remembered[(length * 31 + (uint8)name[0] + (length ? (uint8)name[length - 1] : 0)) & 7];
    if (!entry.Used || entry.Length != length || memcmp(entry.Text, name, length) != 0) {
        entry.Used = true;
        entry.Length = (uint8)length;
        memcpy(entry.Text, name, length);
        entry.Key = CombinedHash::EncryptData(name, length);
    }
    return entry.Key;
}

ObjectList* Scene::GetObjectList(const char* name, bool callLoad) {
    if (!name)
        return NULL;
    // Scripts may spawn before the first scene load made the maps.
    InitObjectListsAndRegistries();
    uint32 key = NameKey(name);
    ObjectList* list = ObjectLists->Get(key);
    if (list)
        return list;
    list = NewObjectList(name);
    ObjectLists->Put(key, list);
    if (callLoad)
        ScriptManager::CallFunction(list->LoadFunctionName);
    return list;
}

ObjectList* Scene::GetStaticObjectList(const char* name) {
    if (!name)
        return NULL;
    InitObjectListsAndRegistries();
    uint32 key = NameKey(name);
    ObjectList* list = StaticObjectLists->Get(key);
    if (list)
        return list;
    list = ObjectLists->Get(key);
    if (!list) {
        list = NewObjectList(name);
        ObjectLists->Put(key, list);
    }
    StaticObjectLists->Put(key, list);
    return list;
}

// A new entity of the list at the origin, or null.
static Entity* SpawnAtOrigin(ObjectList* list) {
    Entity* entity = list && list->SpawnFunction ? list->Spawn() : NULL;
    if (!entity)
        return NULL;
    entity->X = entity->Y = 0.0f;
    entity->InitialX = entity->InitialY = 0.0f;
    entity->List = list;
    return entity;
}

void Scene::SpawnStaticObject(const char* name) {
    ObjectList* list = GetObjectList(name, false);
    if (Entity* entity = SpawnAtOrigin(list))
        AddStatic(list, entity);
}

void Scene::WalkObjectLists(void (*fn)(uint32 key, ObjectList* list)) {
    if (!ObjectLists)
        return;
    // A global update or load function may spawn an entity of a class not
    // used before, which enters a new list: the map must not change under
    // its own walk.
    std::vector<std::pair<uint32, ObjectList*>> lists;
    ObjectLists->WithAllOrdered([&lists](uint32 key, ObjectList* list) { lists.emplace_back(key, list); });
    for (auto& entry : lists)
        fn(entry.first, entry.second);
}

void Scene::AddManagers() {
    SpawnStaticObject("WindowManager");
    SpawnStaticObject("InputManager");
    SpawnStaticObject("FadeManager");
}

void Scene::AddStaticClass() {
    StaticObjectList = NewObjectList("Static");
    StaticObject = NULL;
    Entity* entity = SpawnAtOrigin(StaticObjectList);
    if (!entity)
        return;
    entity->Persistence = Persistence_GAME;
    ObjInstance* instance = ((ScriptEntity*)entity)->Instance;
    if (ScriptManager::Globals && instance)
        ScriptManager::Globals->Put("global", OBJECT_VAL(instance));
    StaticObject = entity;
}

void Scene::CallGameStart() {
    if (StaticObject)
        StaticObject->GameStart();
}

// ---------------------------------------------------------------- draw groups

// Invariant: the array has room for PriorityListsAllocated groups, all
// constructed; groups 0 to PriorityPerLayer - 1 hold a vector, the rest are
// disposed and so hold nothing.

// Makes room for at least `count` groups, keeping the groups there are; the
// new ones start disposed.
void Scene::ReservePriorityLists(int count) {
    if (PriorityLists && count <= PriorityListsAllocated)
        return;
    DrawGroupList* lists =
        (DrawGroupList*)Memory::TrackedCalloc("Scene::PriorityLists", (size_t)count, sizeof(DrawGroupList));
    if (!lists)
        Memory::OutOfMemory("Out of memory for priority lists!");
    for (int i = 0; i < count; i++) {
        new (&lists[i]) DrawGroupList();
        lists[i].Dispose();
    }
    for (int i = 0; i < PriorityListsAllocated; i++) {
        lists[i].Entities = PriorityLists[i].Entities;
        lists[i].EntityDepthSortingEnabled = PriorityLists[i].EntityDepthSortingEnabled;
        lists[i].NeedsSorting = PriorityLists[i].NeedsSorting;
        PriorityLists[i].~DrawGroupList();
    }
    Memory::Free(PriorityLists);
    PriorityLists = lists;
    PriorityListsAllocated = count;
}

void Scene::InitPriorityLists() {
    if (PriorityPerLayer == 0)
        PriorityPerLayer = BasePriorityPerLayer;
    for (int i = 0; i < PriorityListsAllocated; i++)
        PriorityLists[i].Dispose();
    // An array made for fewer groups than are now asked for grows: filing
    // an entity in a group past its end would write outside it.
    ReservePriorityLists(PriorityPerLayer);
    for (int i = 0; i < PriorityPerLayer; i++)
        PriorityLists[i].Init();
}

void Scene::SetPriorityPerLayer(int count) {
    count = count < 1 ? 1 : count > 256 ? 256 : count;
    int old = PriorityLists ? PriorityPerLayer : 0;
    if (count < old) {
        for (int i = count; i < old; i++)
            PriorityLists[i].Dispose();
    }
    else if (count > old) {
        ReservePriorityLists(count);
        for (int i = old; i < count; i++)
            PriorityLists[i].Init();
    }
    PriorityPerLayer = count;
}

void Scene::ClearPriorityLists() {
    if (!PriorityLists)
        return;
    for (int i = 0; i < PriorityListsAllocated; i++)
        PriorityLists[i].Clear();
    ResetPriorityListIndex(StaticObjectFirst);
    ResetPriorityListIndex(DynamicObjectFirst);
}

void Scene::ResetPriorityListIndex(Entity* first) {
    Iterate(first, [](Entity* entity) { entity->PriorityListIndex = -1; });
}

void Scene::FreePriorityLists() {
    for (int i = 0; i < PriorityListsAllocated; i++) {
        PriorityLists[i].Dispose();
        PriorityLists[i].~DrawGroupList();
    }
    Memory::Free(PriorityLists);
    PriorityLists = NULL;
    PriorityListsAllocated = 0;
    PriorityPerLayer = 0;
}

// ---------------------------------------------------------------- the update pass

namespace {

// The pause rule of all three phases, and inactive entities.
bool SkippedByPause(const Entity* entity) {
    if (!entity->Active)
        return true;
    return Scene::Paused && entity->Pauseable && entity->Activity != ACTIVE_ALWAYS &&
           entity->Activity != ACTIVE_PAUSED;
}

bool Overlaps(const RegionExtent& extent, float32 viewStart, float32 viewSize) {
    return extent.High >= viewStart && extent.Low < viewStart + viewSize;
}

// The range test by activity; `current` is kept for an activity it does not
// know. The region is worked out only for the activities that test it.
int InRangeOf(const Entity* entity, int current) {
    int activity = entity->Activity;
    switch (activity) {
    case ACTIVE_NEVER:
    case ACTIVE_PAUSED:
        return 0;
    case ACTIVE_ALWAYS:
    case ACTIVE_NORMAL:
        return 1;
    case ACTIVE_BOUNDS:
    case ACTIVE_XBOUNDS:
    case ACTIVE_YBOUNDS:
    case ACTIVE_RBOUNDS:
        break;
    default:
        return current;
    }
    RegionExtent x =
        GetRegionExtent(entity->X, entity->UpdateRegionLeft, entity->UpdateRegionRight, entity->UpdateRegionW);
    RegionExtent y =
        GetRegionExtent(entity->Y, entity->UpdateRegionTop, entity->UpdateRegionBottom, entity->UpdateRegionH);
    int views = Scene::ViewsActive < Scene::MAX_SCENE_VIEWS ? Scene::ViewsActive : Scene::MAX_SCENE_VIEWS;
    if (activity == ACTIVE_RBOUNDS) {
        // The squared distance to a view's top-left corner, against the
        // region's width itself.
        for (int i = 0; i < views; i++) {
            const View& view = Scene::Views[i];
            float32 dx = fabsf(entity->X - view.X), dy = fabsf(entity->Y - view.Y);
            if (!x.Sized || !y.Sized || dx * dx + dy * dy <= entity->UpdateRegionW)
                return 1;
        }
        return 0;
    }
    // The two axes may be met by different views.
    bool inX = !x.Sized || activity == ACTIVE_YBOUNDS;
    bool inY = !y.Sized || activity == ACTIVE_XBOUNDS;
    for (int i = 0; i < views && !(inX && inY); i++) {
        const View& view = Scene::Views[i];
        inX = inX || Overlaps(x, view.X, view.Width);
        inY = inY || Overlaps(y, view.Y, view.Height);
    }
    return inX && inY;
}

// Times the phase calls of a walk for the class statistics, one clock read
// per run of consecutive calls of one class instead of two per call: a
// clock read costs more than many of the calls it times, and a scene places
// a class's entities one after another. A run of n calls that took t
// milliseconds feeds n samples of t / n, so each list's running mean stays
// the mean time per call and its count the number of calls timed; the run
// also holds what lies between its calls (the rule checks, the range test,
// the draw group filing and the list step), as it did between two reads.
//
// A run never takes more calls than its list's statistics still count
// (they keep the first 3600 samples after a reset), and a list that counts
// no more is not timed at all, so a long pass costs no clock reads once the
// statistics are full. The list of an open run stays alive: class lists go
// only with a scene restart or disposal, never during an update.
class PhaseTimer {
public:
    explicit PhaseTimer(ObjectListPerformanceStats ObjectListPerformance::*stats) : Stats(stats) {}
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;
    ~PhaseTimer() { Close(); }

    // Times one phase call of the entity.
    template <typename Phase>
    void Time(Entity* entity, Phase phase) {
        ObjectList* list = entity->List;
        if ((list != Run || Calls >= Room) && (list != Full || Run))
            Open(list);
        phase();
        if (Run)
            Calls++;
    }

    // Ends the open run: what is fed after this is timed afresh.
    void Close() {
        if (Run && Calls > 0)
            Feed(Clock::GetTicks());
        Run = NULL;
        Calls = 0;
    }

private:
    static constexpr double MaxSamples = 3600.0; // what DoAverage keeps

    ObjectListPerformanceStats ObjectListPerformance::*Stats;
    ObjectList* Run = NULL; // the list of the open run; null: none open
    int Calls = 0;          // calls of the open run so far
    int Room = 0;           // samples its statistics still count
    double Start = 0.0;     // Clock::GetTicks when it opened
    // The last list found full: its calls go untimed while no run is open
    // (a full list stays full for the rest of the update).
    ObjectList* Full = NULL;

    void Feed(double now) { (Run->Performance.*Stats).DoAverage((now - Start) / Calls, Calls); }

    // One clock read both ends the open run and starts the next: where the
    // classes' entities alternate, every call is a run of its own.
    void Open(ObjectList* list) {
        double left = list ? MaxSamples - (list->Performance.*Stats).SampleCount : 0.0;
        bool closing = Run && Calls > 0, timed = left >= 1.0;
        double now = closing || timed ? Clock::GetTicks() : 0.0;
        if (closing)
            Feed(now);
        Run = NULL;
        Calls = 0;
        if (!list)
            return;
        if (!timed) {
            Full = list;
            return;
        }
        Run = list;
        Room = (int)left;
        Start = now;
    }
};

void UpdateObjectEarly(Entity* entity, PhaseTimer& timer) {
    if (SkippedByPause(entity) || !entity->OnScreen)
        return;
    timer.Time(entity, [entity]() { entity->UpdateEarly(); });
}

void UpdateObjectLate(Entity* entity, PhaseTimer& timer) {
    if (SkippedByPause(entity) || !entity->OnScreen)
        return;
    timer.Time(entity, [entity]() { entity->UpdateLate(); });
}

// Files the entity in the draw group its Priority names; a changed Depth
// asks for the group to be sorted.
void FileInDrawGroup(Entity* entity) {
    int groups = Scene::PriorityPerLayer;
    if (entity->Priority < 0)
        entity->Priority = 0;
    else if (entity->Priority >= groups)
        entity->Priority = groups - 1;
    DrawGroupList* lists = Scene::PriorityLists;
    if (entity->PriorityListIndex == -1 || entity->Priority != entity->PriorityOld) {
        // The old group may lie past the array when the groups were rebuilt
        // fewer since the entity was filed; it then holds the entity no more.
        if (entity->Priority != entity->PriorityOld && entity->PriorityOld >= 0 && entity->PriorityOld < groups)
            lists[entity->PriorityOld].Remove(entity);
        DrawGroupList& group = lists[entity->Priority];
        int index = group.GetEntityIndex(entity);
        entity->PriorityListIndex = index != -1 ? index : group.Add(entity);
    }
    if (entity->Depth != entity->DepthOld)
        lists[entity->Priority].NeedsSorting = true;
    entity->PriorityOld = entity->Priority;
    entity->DepthOld = entity->Depth;
}

void UpdateObject(Entity* entity, PhaseTimer& timer) {
    if (SkippedByPause(entity))
        return;
    entity->InRange = InRangeOf(entity, entity->InRange);
    if (entity->InRange) {
        entity->OnScreen = 1;
        timer.Time(entity, [entity]() { entity->Update(); });
        entity->WasOffScreen = 0;
    }
    else {
        entity->OnScreen = 0;
        entity->WasOffScreen = 1;
    }
    if (Scene::PriorityLists && Scene::PriorityPerLayer > 0)
        FileInDrawGroup(entity);
}

// Scene::Iterate for the update walks, which read a few lines of every
// record: the record two ahead is on its way while this one runs (the next
// one's first line, where its link is, came with the step before).
template <typename F>
void WalkUpdating(Entity* first, F&& fn) {
    for (Entity* entity = first, *next; entity; entity = next) {
        next = entity->NextEntity;
        if (next && next->NextEntity) {
            const char* after = (const char*)next->NextEntity;
            __builtin_prefetch(after);
            __builtin_prefetch(after + 64);
            __builtin_prefetch(after + sizeof(Entity));
        }
        fn(entity);
    }
}

} // namespace

void Scene::Update() {
    // The hitbox display shows the boxes of this step's checks only.
    DebugHitboxCount = 0;
    RunTileAnimations();
    WalkObjectLists(ObjectList_CallGlobalUpdates);

    {
        PhaseTimer timer(&ObjectListPerformance::EarlyUpdate);
        auto early = [&timer](Entity* entity) { UpdateObjectEarly(entity, timer); };
        WalkUpdating(StaticObjectFirst, early);
        WalkUpdating(DynamicObjectFirst, early);
    }
    {
        PhaseTimer timer(&ObjectListPerformance::Update);
        auto update = [&timer](Entity* entity) { UpdateObject(entity, timer); };
        WalkUpdating(StaticObjectFirst, update);
        WalkUpdating(DynamicObjectFirst, update);
    }
    {
        PhaseTimer timer(&ObjectListPerformance::LateUpdate);
        auto late = [&timer](Entity* entity) { UpdateObjectLate(entity, timer); };
        WalkUpdating(StaticObjectFirst, late);
        // A dynamic entity that went inactive leaves the scene at the end of
        // its late update; a static one stays. Its "Dispose" event is not
        // late-update time.
        WalkUpdating(DynamicObjectFirst, [&late, &timer](Entity* entity) {
            late(entity);
            if (!entity->Active) {
                timer.Close();
                Remove(&DynamicObjectFirst, &DynamicObjectLast, &DynamicObjectCount, entity);
            }
        });
    }

    if (!Paused) {
        Frame++;
        ProcessSceneTimer();
    }
}

void Scene::ProcessSceneTimer() {
    if (!TimeEnabled)
        return;
    TimeCounter += 100;
    if (TimeCounter >= 6000) {
        // 6025, not 6000: the counter passes through -25, so a second takes
        // 60 or 61 steps.
        TimeCounter -= 6025;
        if (++Seconds == 60) {
            Seconds = 0;
            if (++Minutes == 60)
                Minutes = 0;
        }
    }
    Milliseconds = TimeCounter / 60;
}
