// The collector: roots, marking, the sweep with what each kind owns, and
// the thresholds that decide when a collection runs.

#include <Engine/Bytecode/GarbageCollector.h>

#include <Engine/Bytecode/InstanceFields.h>
#include <Engine/Bytecode/ObjectPool.h>
#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Diagnostics/Clock.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/Stream.h>
#include <Engine/Rendering/Material.h>

#include <cassert>
#include <cstdlib>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

Obj* GarbageCollector::RootObject = NULL;
size_t GarbageCollector::GarbageSize = 0;
size_t GarbageCollector::NextGC = 1024 * 1024;
size_t GarbageCollector::BlockSize = 0;
size_t GarbageCollector::NextBlockGC = 4 * 1024 * 1024;
size_t GarbageCollector::NextRunGC = 1024 * 1024;
bool GarbageCollector::StressMode = false;
std::vector<Obj*> GarbageCollector::GrayList;
std::vector<Obj*> GarbageCollector::Orphans;
void (*GarbageCollector::GraySceneRoots)() = NULL;
void (*GarbageCollector::DeleteRemovedEntity)(Entity* entity) = NULL;

#define GC_THRESHOLD_STEP ((size_t)1024 * 1024)
// The least room the owned blocks (texts, element arrays) get above what
// survived. Each collection walks the script manager's tables (every
// native and constant) whatever the garbage, about as long as copying a
// few hundred KiB; a run that builds a text by appending drops a copy of it
// at each step, and paid that walk once per MiB it copied.
#define GC_BLOCK_STEP (4 * GC_THRESHOLD_STEP)

// A collection frees the blocks a run made in one burst (every text of a
// run that builds one by appending). Left to the C library, the free top
// of the heap then goes back to the system, and the next blocks come as
// fresh pages the kernel must zero, which cost more than the copying
// itself; blocks past 128 KiB were mapped and unmapped each time. Keep up
// to 64 MiB of freed heap for reuse, and take blocks up to 32 MiB from it.
static void KeepFreedHeap() {
#if defined(__GLIBC__)
    static bool kept = false;
    if (kept)
        return;
    kept = true;
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#endif
}

void GarbageCollector::Init() {
    KeepFreedHeap();
    RootObject = NULL;
    Orphans.clear();
    NextGC = GC_THRESHOLD_STEP;
    BlockSize = 0;
    NextBlockGC = GC_BLOCK_STEP;
    NextRunGC = GC_THRESHOLD_STEP;
    const char* stress = getenv("ZAVEL_GC_STRESS");
    StressMode = stress && stress[0] && strcmp(stress, "0") != 0;
    SetPending(StressMode);
    if (StressMode)
        Log::Print(Log::LOG_WARN, "Garbage collector stress mode: collecting at every safe point.");
}

// Room for as much again as survived, and never less than `step`.
static size_t ThresholdAbove(size_t survived, size_t step) {
    return survived + (survived > step ? survived : step);
}

// ---------------------------------------------------------------- marking

void GarbageCollector::GrayValue(VMValue value) {
    if (IS_OBJECT(value))
        GrayObject(AS_OBJECT(value));
}

void GarbageCollector::GrayObject(void* object) {
    Obj* header = (Obj*)object;
    if (!header || header->Marked)
        return;
    header->Marked = true;
    GrayList.push_back(header);
}

void GarbageCollector::GrayHashMap(void* map) {
    if (!map)
        return;
    ((HashMap<VMValue>*)map)->WithAll([](uint32, VMValue value) { GrayValue(value); });
}

static void GrayValues(const std::vector<VMValue>* values) {
    if (!values)
        return;
    for (const VMValue& value : *values)
        GarbageCollector::GrayValue(value);
}

// Everything a thread holds: its stack, the functions and modules of its
// frames, the receivers that its `with` loops have set aside, and its
// registers. A top-level frame on an empty stack has its slot 0 in the
// guard slot below the stack; that slot counts only while such a frame
// runs, since outside a run it may hold anything.
static void GrayThread(VMThread& thread) {
    VMValue* bottom = thread.Stack;
    for (uint32 i = 0; i < thread.FrameCount && i < FRAMES_MAX; i++) {
        VMValue* slots = thread.Frames[i].Slots;
        if (slots && slots < bottom && slots >= thread.StackStorage)
            bottom = slots;
    }
    for (VMValue* slot = bottom; slot < thread.StackTop; slot++)
        GarbageCollector::GrayValue(*slot);
    for (uint32 i = 0; i < thread.FrameCount && i < FRAMES_MAX; i++) {
        CallFrame& frame = thread.Frames[i];
        GarbageCollector::GrayObject(frame.Module);
        GarbageCollector::GrayObject(frame.Function);
        for (VMValue* saved = frame.WithReceiverStack; saved < frame.WithReceiverStackTop; saved++)
            GarbageCollector::GrayValue(*saved);
    }
    GarbageCollector::GrayValue(thread.SavedValue);
    GarbageCollector::GrayValue(thread.ReturnValue);
    GarbageCollector::GrayValue(thread.FunctionToInvoke);
}

void GarbageCollector::CollectResources() {
    for (Material* material : Material::List) {
        if (!material->ScriptOwned)
            GrayObject(material->Object);
    }
}

void GarbageCollector::BlackenObject(Obj* object) {
    GrayObject(object->Class);
    switch (object->Type) {
    case OBJ_BOUND_METHOD: {
        ObjBoundMethod* bound = (ObjBoundMethod*)object;
        GrayValue(bound->Receiver);
        GrayObject(bound->Method);
        break;
    }
    case OBJ_CLASS: {
        ObjClass* klass = (ObjClass*)object;
        GrayObject(klass->Name);
        GrayHashMap(klass->Methods);
        GrayHashMap(klass->Fields);
        // A parent bound once stays this class's parent even when its
        // global is replaced, and the class's lookups keep reaching its
        // fields and methods; a native initializer (the material class's)
        // is in no table.
        GrayObject(klass->Parent);
        GrayValue(klass->Initializer);
        break;
    }
    case OBJ_FUNCTION: {
        ObjFunction* function = (ObjFunction*)object;
        GrayObject(function->Name);
        GrayObject(function->ClassName);
        GrayValues(function->Chunk.Constants);
        break;
    }
    case OBJ_INSTANCE: {
        ObjInstance* instance = (ObjInstance*)object;
        for (uint32 i = 0; i < instance->Layout->SlotCount; i++)
            GrayValue(instance->Slots[i]);
        // The entity's properties are read through its instance, in or out
        // of the scene's lists (a spawned entity not yet listed).
        if (instance->BoundEntity)
            GrayHashMap(((ScriptEntity*)instance->BoundEntity)->Properties);
        break;
    }
    case OBJ_ARRAY:
        GrayValues(((ObjArray*)object)->Values);
        break;
    case OBJ_MAP: {
        ObjMap* map = (ObjMap*)object;
        GrayHashMap(map->Values);
        map->Keys->WithAll([](uint32, ObjString* key) { GrayObject(key); });
        break;
    }
    case OBJ_NAMESPACE: {
        ObjNamespace* space = (ObjNamespace*)object;
        GrayObject(space->Name);
        GrayHashMap(space->Fields);
        break;
    }
    case OBJ_ENUM: {
        ObjEnum* enumeration = (ObjEnum*)object;
        GrayObject(enumeration->Name);
        GrayHashMap(enumeration->Fields);
        break;
    }
    case OBJ_MODULE: {
        ObjModule* module = (ObjModule*)object;
        GrayObject(module->SourceFilename);
        GrayValues(module->Locals);
        if (module->Functions) {
            for (ObjFunction* function : *module->Functions)
                GrayObject(function);
        }
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------- releasing

// Every release checks the count first: a record counted out twice is a
// fault in whoever released it, not something to wrap around.
static void UncountRecord(uint32 type) {
    size_t size = ObjectRecordSize(type);
    assert(GarbageCollector::GarbageSize >= size);
    GarbageCollector::GarbageSize -= size < GarbageCollector::GarbageSize ? size : GarbageCollector::GarbageSize;
}

// The handle goes; the material goes with it only when a script made it
// and this is its handle. An engine material outlives a handle of its own
// that was taken off the root set, merely losing the handle.
static void ReleaseMaterialHandle(ObjMaterial* handle) {
    Material* material = handle->EngineMaterial;
    if (!material || material->Object != handle)
        return;
    material->Object = NULL;
    if (material->ScriptOwned)
        delete material; // releases its images' references and leaves Material::List
}

void GarbageCollector::ReleaseObject(Obj* object) {
    if (IsTableOwned(object->Type))
        return; // owned by the script manager's tables or the module list
    switch (object->Type) {
    case OBJ_STREAM: {
        ObjStream* stream = (ObjStream*)object;
        // Close releases the engine stream; a closed one is gone already.
        if (!stream->Closed && stream->EngineStream)
            stream->EngineStream->Close();
        break;
    }
    case OBJ_MATERIAL:
        ReleaseMaterialHandle((ObjMaterial*)object);
        break;
    default:
        FreeObjectParts(object);
        break;
    }
    UncountRecord(object->Type);
    FreeObjectBlock(object);
}

bool GarbageCollector::IsTableOwned(uint32 type) {
    switch (type) {
    case OBJ_CLASS:
    case OBJ_CLOSURE:
    case OBJ_FUNCTION:
    case OBJ_NATIVE:
    case OBJ_UPVALUE:
    case OBJ_NAMESPACE:
    case OBJ_ENUM:
    case OBJ_MODULE:
        return true;
    default:
        return false;
    }
}

void GarbageCollector::ReleaseOrphans(const std::set<Obj*>& keep) {
    for (Obj* object : Orphans) {
        if (keep.count(object) || !IsTableOwned(object->Type))
            continue;
        FreeObjectParts(object);
        UncountRecord(object->Type);
        FreeObjectBlock(object);
    }
    Orphans.clear();
}

void GarbageCollector::ReleaseAll() {
    while (RootObject) {
        Obj* object = RootObject;
        RootObject = object->Next;
        if (IsTableOwned(object->Type))
            Orphans.push_back(object);
        else
            FreeValue(OBJECT_VAL(object)); // a removed entity still bound to it goes with it
    }
}

void GarbageCollector::FreeValue(VMValue value) {
    if (!IS_OBJECT(value))
        return;
    Obj* object = AS_OBJECT(value);
    if (object->Type == OBJ_INSTANCE) {
        Entity* entity = ((ObjInstance*)object)->BoundEntity;
        if (entity && DeleteRemovedEntity)
            DeleteRemovedEntity(entity);
    }
    ReleaseObject(object);
}

// ---------------------------------------------------------------- collection

void GarbageCollector::Collect() {
    Run(true);
}

void GarbageCollector::CollectInRun() {
    Run(false);
}

void GarbageCollector::Run(bool report) {
    GrayList.clear();
    double start = Clock::GetTicks();

    // Slots are handed out wherever one is free, so the threads in use are
    // not simply the first ThreadCount.
    for (uint32 i = 0; i < THREAD_COUNT_MAX; i++) {
        if (ScriptManager::IsThreadInUse(i))
            GrayThread(ScriptManager::Threads[i]);
    }
    GrayHashMap(ScriptManager::Globals);
    GrayHashMap(ScriptManager::Constants);
    if (GraySceneRoots)
        GraySceneRoots();
    for (ObjModule* module : ScriptManager::ModuleList)
        GrayObject(module);
    for (ObjClass* klass : ScriptManager::ClassImplList)
        GrayObject(klass);
    CollectResources();

    double grayed = Clock::GetTicks();
    // The list grows while it is walked.
    for (size_t i = 0; i < GrayList.size(); i++)
        BlackenObject(GrayList[i]);
    double blackened = Clock::GetTicks();

    int totals[OBJ_KIND_COUNT] = {0};
    int freed[OBJ_KIND_COUNT] = {0};
    size_t survivingBlocks = 0;
    Obj** link = &RootObject;
    while (*link) {
        Obj* object = *link;
        bool known = object->Type < OBJ_KIND_COUNT;
        if (known)
            totals[object->Type]++;
        if (object->Marked) {
            survivingBlocks += ObjectBlockSize(object);
            link = &object->Next;
            continue;
        }
        *link = object->Next;
        if (IsTableOwned(object->Type)) {
            Orphans.push_back(object);
            continue;
        }
        if (known)
            freed[object->Type]++;
        FreeValue(OBJECT_VAL(object));
    }
    // Marks are cleared from the work list rather than the object list, so
    // that an object reached from a root after it left the list (a class
    // that was unreachable once) never stays marked into the next
    // collection, which would then skip what it refers to.
    for (Obj* object : GrayList)
        object->Marked = false;
    // What a burst of objects took goes back to the system.
    size_t trimmed = ObjectPool::Trim();
    double swept = Clock::GetTicks();

    NextGC = GarbageSize + GC_THRESHOLD_STEP;
    BlockSize = survivingBlocks;
    NextBlockGC = ThresholdAbove(BlockSize, GC_BLOCK_STEP);
    NextRunGC = ThresholdAbove(GarbageSize, GC_THRESHOLD_STEP);
    SetPending(StressMode);
    if (!report)
        return;

    if (trimmed)
        Log::Print(Log::LOG_VERBOSE, "Sweep: %u chunks of the object pool given back", (unsigned)trimmed);

    Log::Print(Log::LOG_VERBOSE, "Sweep: Graying took %.1f ms", grayed - start);
    Log::Print(Log::LOG_VERBOSE, "Sweep: Blackening took %.1f ms", blackened - grayed);
    Log::Print(Log::LOG_VERBOSE, "Sweep: Freeing took %.1f ms", swept - blackened);
    for (int kind = 0; kind < (int)OBJ_KIND_COUNT; kind++) {
        if (totals[kind])
            Log::Print(Log::LOG_VERBOSE, "Freed %d %s objects out of %d.", freed[kind], GetObjectTypeString(kind),
                totals[kind]);
    }
}
