// The script runtime's registry and entry point: its tables, modules, VM threads
// and global lock, the registration of natives and constants, and the value operations.

#include <cassert>

#include <Engine/Bytecode/Bytecode.h>
#include <Engine/Bytecode/EntityNatives.h>
#include <Engine/Bytecode/Compiler.h>
#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/ObjectPool.h>
#include <Engine/Bytecode/PrintBuffer.h>
#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/SourceFileMap.h>
#include <Engine/Bytecode/StandardLibrary.h>
#include <Engine/Bytecode/StandardLibrary/ThreadNatives.h>
#include <Engine/Bytecode/TypeImpl/ArrayImpl.h>
#include <Engine/Bytecode/TypeImpl/FunctionImpl.h>
#include <Engine/Bytecode/TypeImpl/MapImpl.h>
#include <Engine/Bytecode/TypeImpl/MaterialImpl.h>
#include <Engine/Bytecode/TypeImpl/StringImpl.h>
#include <Engine/Bytecode/Values.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Hashing/CombinedHash.h>
#include <Engine/IO/ResourceStream.h>
#include <Engine/ResourceTypes/ResourceManager.h>
#include <Engine/Scene.h>
#include <Engine/Scene/ObjectList.h>

#include <system_error>

// Holds the script runtime's global state and the steps that fill it, run code from it and tear it
// down. Init makes the tables and resets the thread records. A script is then found by the hash of
// its name, its bytes are kept in Sources and read into a module, and the module's first function
// runs on thread 0. Class loading and spawning look in Globals for what that code defined. Dispose
// undoes this in a fixed order: it waits for script threads, runs a last collection, and only then
// frees the objects and bytes the tables held.
std::atomic<uint32> ScriptManager::ThreadCount(1);
// Only the first element is given a value, so slot 0 starts taken and the others start free.
// ThreadCount starts at 1 to agree with it.
std::atomic<bool> ScriptManager::ThreadsInUse[THREAD_COUNT_MAX] = {{true}};
// Makes the search for a free slot, its marking and the change of ThreadCount one step. It is
// separate from GlobalLock, so a slot can be taken or given back without holding the script lock.
static std::mutex ThreadSlotLock;
std::recursive_mutex ScriptManager::GlobalLock;
thread_local uint32 ScriptManager::LockDepth = 0;
thread_local uint32 ScriptManager::MutexDepth = 0;

// The mutex is recursive, so a thread that already holds it may lock again. The counters change
// only after lock() has succeeded: on false nothing is held, nothing was counted and there is
// nothing to unlock.
bool ScriptManager::LockMutex() {
    try {
        GlobalLock.lock();
    }
    catch (const std::system_error& error) {
        Log::Print(Log::LOG_ERROR, "Could not lock the script lock: %s", error.what());
        return false;
    }
    LockDepth++;
    // Remembers the depth of the outermost call only. If LockDepth was 2, this call makes both
    // counters 3; a nested call then raises LockDepth to 4 and leaves MutexDepth at 3.
    if (MutexDepth == 0)
        MutexDepth = LockDepth;
    return true;
}

// ---------------------------------------------------------------- tables and threads

HashMap<VMValue>* ScriptManager::Globals = NULL;
HashMap<VMValue>* ScriptManager::Constants = NULL;
HashMap<BytecodeContainer>* ScriptManager::Sources = NULL;
HashMap<ObjClass*>* ScriptManager::Classes = NULL;
HashMap<char*>* ScriptManager::Tokens = NULL;
std::vector<ObjModule*> ScriptManager::ModuleList;
std::vector<ObjClass*> ScriptManager::ClassImplList;
std::vector<ObjNamespace*> ScriptManager::AllNamespaces;
// Objects already gathered during the current Dispose, so that one reached through several names
// or tables is freed once. After FreeReleasedObjects the entries no longer point at live objects
// and serve as addresses only.
std::set<Obj*> ScriptManager::FreedGlobals;
VMThread ScriptManager::Threads[THREAD_COUNT_MAX];
bool ScriptManager::LoadAllClasses = false;

// May run again without Dispose: existing tables and their contents stay, while every thread
// record goes back to its starting state.
void ScriptManager::Init() {
    if (!Globals)
        Globals = new HashMap<VMValue>(NULL, 8);
    if (!Constants)
        Constants = new HashMap<VMValue>(NULL, 8);
    if (!Sources)
        Sources = new HashMap<BytecodeContainer>(NULL, 8);
    if (!Classes)
        Classes = new HashMap<ObjClass*>(NULL, 8);
    if (!Tokens)
        Tokens = new HashMap<char*>(NULL, 64);

    memset(VMThread::InstructionIgnoreMap, 0, sizeof(VMThread::InstructionIgnoreMap));
    VMThread::MarkMainThread();

    // Script threads still running use the records about to be reset.
    Thread_WaitForEvents();

    for (uint32 i = 0; i < THREAD_COUNT_MAX; i++) {
        VMThread& thread = Threads[i];
        memset((void*)thread.StackStorage, 0, sizeof(thread.StackStorage));
        thread.SavedValue = NULL_VAL;
        memset((void*)thread.Frames, 0, sizeof(thread.Frames));
        for (uint32 f = 0; f < FRAMES_MAX; f++) {
            // Zeroing the frame left these pointers null. Each has to point at the base of its own
            // frame's array before anything is pushed there.
            thread.Frames[f].WithReceiverStackTop = thread.Frames[f].WithReceiverStack;
            thread.Frames[f].WithIteratorStackTop = thread.Frames[f].WithIteratorStack;
        }
        memset(thread.Name, 0, sizeof(thread.Name));
        thread.FrameCount = 0;
        thread.ReturnFrame = 0;
        // Frame 0 is a valid index, so the reset value is the largest uint32, which no index into
        // Frames reaches.
        thread.DroppedRunFrame = (uint32)-1;
        thread.FunctionToInvoke = NULL_VAL;
        thread.ReturnValue = NULL_VAL;
        thread.ID = i;
        thread.DebugInfo = false;
        thread.BranchLimit = VMThread::VMBranchLimit;
        thread.NativeDepth = 0;
        thread.StackTop = thread.Stack;
        // Slot 0 stays taken for the main thread, which is why AcquireThread searches from 1 and
        // ReleaseThread refuses 0.
        ThreadsInUse[i] = i == 0;
    }
    ThreadCount = 1;

    // Each made only when missing: a second Init without Dispose keeps
    // the classes every existing array, map and string points at.
    if (!ArrayImpl::Class)
        ArrayImpl::Init();
    if (!MapImpl::Class)
        MapImpl::Init();
    if (!FunctionImpl::Class)
        FunctionImpl::Init();
    if (!StringImpl::Class)
        StringImpl::Init();
    if (!MaterialImpl::Class)
        MaterialImpl::Init();
}

// Returns the lowest free slot, already marked as taken under the lock so that two callers cannot
// get the same one, or -1 when none is left. Check for -1 before using the result as an index into
// Threads, and give the slot back with ReleaseThread.
int ScriptManager::AcquireThread(uint32 callerThreadID) {
    {
        std::lock_guard<std::mutex> guard(ThreadSlotLock);
        for (uint32 i = 1; i < THREAD_COUNT_MAX; i++) {
            if (!ThreadsInUse[i]) {
                ThreadsInUse[i] = true;
                ThreadCount++;
                return (int)i;
            }
        }
    }
    // The inner block has ended, so ThreadSlotLock is no longer held while the error is raised. A
    // caller ID outside the table gets no error, only the -1.
    if (callerThreadID < THREAD_COUNT_MAX)
        Threads[callerThreadID].ThrowRuntimeError(false, "Cannot start another script thread: all %d are in use.",
            THREAD_COUNT_MAX);
    return -1;
}

// Releasing a free slot does nothing, which keeps ThreadCount true. With slots 0, 1 and 2 taken
// the count is 3; if releasing slot 1 twice counted twice, it would fall to 1, and
// ForceGarbageCollection would collect while slot 2 was still running.
void ScriptManager::ReleaseThread(uint32 threadID) {
    std::lock_guard<std::mutex> guard(ThreadSlotLock);
    if (threadID == 0 || threadID >= THREAD_COUNT_MAX || !ThreadsInUse[threadID])
        return;
    ThreadsInUse[threadID] = false;
    ThreadCount--;
}

bool ScriptManager::IsThreadInUse(uint32 threadID) {
    return threadID < THREAD_COUNT_MAX && ThreadsInUse[threadID];
}

void ScriptManager::ResetStack() {
    Threads[0].ResetStack();
}

// Shutdown release of the classes, natives, namespaces and enumerations
// held by the global tables. The objects are first gathered (each once,
// however many names or tables hold it), then taken off the list of all
// objects in one pass and freed, so the list never keeps a freed record.
static std::vector<std::pair<Obj*, size_t>> ReleasedObjects;

// Nothing is freed here, so later gathering can still read names and method tables through objects
// already listed. The size is kept because it is taken off GarbageSize when the object goes.
static void GatherRelease(Obj* object, size_t size) {
    if (ScriptManager::FreedGlobals.count(object))
        return;
    ScriptManager::FreedGlobals.insert(object);
    ReleasedObjects.push_back(std::make_pair(object, size));
}

static void ReleaseGlobalValue(VMValue value) {
    if (!IS_OBJECT(value))
        return;
    Obj* object = AS_OBJECT(value);
    if (ScriptManager::FreedGlobals.count(object))
        return;
    ObjString* name = NULL;
    switch (object->Type) {
    case OBJ_CLASS: {
        ObjClass* klass = (ObjClass*)object;
        GatherRelease(object, sizeof(ObjClass));
        // Only natives are gathered from the method table. Compiled functions stay behind for the
        // collector's release at the end of Dispose.
        klass->Methods->WithAll([](uint32, VMValue method) {
            if (IS_NATIVE(method))
                GatherRelease(AS_OBJECT(method), sizeof(ObjNative));
        });
        // A native initializer (the material class's) sits in no table.
        if (IS_NATIVE(klass->Initializer))
            GatherRelease(AS_OBJECT(klass->Initializer), sizeof(ObjNative));
        name = klass->Name;
        break;
    }
    case OBJ_NATIVE:
        GatherRelease(object, sizeof(ObjNative));
        break;
    case OBJ_NAMESPACE:
        GatherRelease(object, sizeof(ObjNamespace));
        name = ((ObjNamespace*)object)->Name;
        break;
    case OBJ_ENUM:
        GatherRelease(object, sizeof(ObjEnum));
        name = ((ObjEnum*)object)->Name;
        break;
    // Functions and modules found in Globals end up here and are left for ReleaseAll and
    // ReleaseOrphans.
    default:
        break;
    }
    if (name)
        GatherRelease((Obj*)name, sizeof(ObjString));
}

// Unlinks every gathered object before freeing the first one, because the walk reads Next from the
// objects themselves.
static void FreeReleasedObjects() {
    if (ReleasedObjects.empty())
        return;
    std::set<Obj*> doomed;
    for (auto& entry : ReleasedObjects)
        doomed.insert(entry.first);
    // Points at the link that leads to the current object, so the head needs no special case. In a
    // list A, B, C with B doomed, A's Next is rewritten to C and link stays where it is, so C is
    // tested next.
    Obj** link = &GarbageCollector::RootObject;
    while (*link) {
        if (doomed.count(*link))
            *link = (*link)->Next;
        else
            link = &(*link)->Next;
    }
    for (auto& entry : ReleasedObjects) {
        Obj* object = entry.first;
        // The size is unsigned, so taking off more than was counted would wrap to a huge number.
        // The size given to GatherRelease has to match the one counted for the object.
        assert(GarbageCollector::GarbageSize >= entry.second);
        GarbageCollector::GarbageSize -= entry.second;
        // The parts are reached through the object's own record, so they go before its block.
        FreeObjectParts(object);
        FreeObjectBlock(object);
    }
    ReleasedObjects.clear();
}

void ScriptManager::Dispose() {
    // Events still running would go on in a runtime being torn down.
    Thread_WaitForEvents();

    if (Globals) {
        // Keys are noted first and removed afterwards, since removing an entry during WithAll
        // would change the table being walked.
        std::vector<uint32> dropped;
        Globals->WithAll([&](uint32 key, VMValue value) {
            if (!IS_OBJECT(value))
                return;
            // These kinds stay in Globals until they are released further down. Other objects,
            // such as strings, lose their entry now, so Globals no longer holds them when the last
            // collection runs.
            switch (OBJECT_TYPE(value)) {
            case OBJ_CLASS:
            case OBJ_FUNCTION:
            case OBJ_NATIVE:
            case OBJ_NAMESPACE:
            case OBJ_ENUM:
            case OBJ_MODULE:
                return;
            default:
                dropped.push_back(key);
            }
        });
        for (uint32 key : dropped)
            Globals->Remove(key);
    }
    // The built-in classes stay listed, and so rooted, through the last
    // collection: they are released with the global tables below, and
    // their names must not be swept before that.
    std::vector<ObjClass*> builtins = ClassImplList;
    AllNamespaces.clear();

    Log::Print(Log::LOG_VERBOSE, "Freeing %d modules...", (int)ModuleList.size());
    for (ObjModule* module : ModuleList) {
        delete module->Functions;
        delete module->Locals;
        // The module object outlives this loop and is released later, so it must not keep pointers
        // to deleted vectors.
        module->Functions = NULL;
        module->Locals = NULL;
    }
    ModuleList.clear();
    Log::Print(Log::LOG_VERBOSE, "Done!");
    VMThread::ForgetFunctionRuntimes();

    // Leaves thread 0 with no frames and an empty stack before the last collection.
    Threads[0].FrameCount = 0;
    Threads[0].ResetStack();

    ForceGarbageCollection();
    // From here on the built-in classes are reached through the copy in builtins, which the loop
    // below releases.
    ClassImplList.clear();
    FreedGlobals.clear();

    for (ObjClass* klass : builtins)
        ReleaseGlobalValue(OBJECT_VAL(klass));
    // Init makes a built-in class only when its pointer is null, so clearing these lets a later
    // Init build them anew instead of using freed ones.
    ArrayImpl::Class = NULL;
    MapImpl::Class = NULL;
    FunctionImpl::Class = NULL;
    StringImpl::Class = NULL;
    MaterialImpl::Class = NULL;

    if (Globals) {
        Log::Print(Log::LOG_VERBOSE, "Freeing values in Globals list...");
        Globals->WithAll([](uint32, VMValue value) { ReleaseGlobalValue(value); });
        Globals->Clear();
        delete Globals;
        Globals = NULL;
        Log::Print(Log::LOG_VERBOSE, "Done!");
    }
    if (Constants) {
        Log::Print(Log::LOG_VERBOSE, "Freeing values in Constants list...");
        Constants->WithAll([](uint32, VMValue value) { ReleaseGlobalValue(value); });
        Constants->Clear();
        delete Constants;
        Constants = NULL;
        Log::Print(Log::LOG_VERBOSE, "Done!");
    }
    FreeReleasedObjects();
    // What is left goes last: the functions and modules of every file, the
    // emptied classes of declarations that extended another, and whatever
    // the tables just released were the only ones to hold. What was just
    // released is not released again.
    GarbageCollector::ReleaseAll();
    GarbageCollector::ReleaseOrphans(FreedGlobals);
    FreedGlobals.clear();
    if (Sources) {
        // The table owns these bytes. They go after the functions have been released, because
        // functions read from a file may point into them.
        Sources->WithAll([](uint32, BytecodeContainer container) { Memory::Free(container.Data); });
        Sources->Clear();
        delete Sources;
        Sources = NULL;
    }
    if (Classes) {
        Classes->Clear();
        delete Classes;
        Classes = NULL;
    }
    if (Tokens) {
        Tokens->WithAll([](uint32, char* text) { Memory::Free(text); });
        Tokens->Clear();
        delete Tokens;
        Tokens = NULL;
    }
    // The pool's chunks go too once nothing lives in them (objects that
    // the compiler still holds keep them until the process ends).
    ObjectPool::Release();
}

// Cheap to call often, as it returns at once while the collector is under its threshold. The
// logged difference is computed with signed numbers: going from 5000 to 3000 prints -2000, where
// unsigned sizes would wrap.
void ScriptManager::RequestGarbageCollection() {
    if (!GarbageCollector::OverThreshold())
        return;
    size_t before = GarbageCollector::GarbageSize;
    ForceGarbageCollection();
    size_t after = GarbageCollector::GarbageSize;
    Log::Print(Log::LOG_INFO, "%04X: Freed garbage from %u to %u (%d), next GC at %d", Scene::Frame, (uint32)before,
        (uint32)after, (int)((int64)after - (int64)before), (int)GarbageCollector::NextGC);
}

// A request rather than a guarantee: it does nothing if the lock cannot be taken, and it skips the
// collection while any slot besides the main thread's is in use. Dispose waits for script threads
// first, so its own call is not skipped for that reason.
void ScriptManager::ForceGarbageCollection() {
    if (!Lock())
        return;
    if (ThreadCount < 2)
        GarbageCollector::Collect();
    Unlock();
}

void ScriptManager::FreeValue(VMValue value) {
    if (IS_OBJECT(value))
        GarbageCollector::ReleaseObject(AS_OBJECT(value));
}

// ---------------------------------------------------------------- loading

uint32 ScriptManager::MakeFilenameHash(const char* name) {
    // Hashes the name without its last extension, so "Scripts/Init.txt" and "Scripts/Init" give
    // the same hash, taken over 12 characters. Only the last dot counts: "a.b.c" is hashed as
    // "a.b".
    const char* dot = strrchr(name, '.');
    size_t length = dot ? (size_t)(dot - name) : strlen(name);
    return CombinedHash::EncryptData(name, length);
}

// Returns the stored bytes or reads them from the resources and stores them. On any failure Data
// is NULL and nothing is stored, so a later call tries again. Sources owns the stored bytes, and
// callers must not free them while the entry remains.
BytecodeContainer ScriptManager::GetBytecodeFromFilenameHash(uint32 hash) {
    BytecodeContainer container = {NULL, 0};
    if (Sources && Sources->GetIfExists(hash, &container))
        return container;
    container.Data = NULL;
    container.Size = 0;
    char path[64];
    // The hash is padded to eight hex digits: 0x1A2B gives "Objects/00001A2B.ibc".
    snprintf(path, sizeof path, "Objects/%08X.ibc", hash);
    if (!ResourceManager::ResourceExists(path))
        return container;
    ResourceStream* stream = ResourceStream::New(path);
    if (!stream)
        return container;
    size_t size = stream->Length();
    // At least one byte is asked for, so an empty file still gets a block. Callers take NULL to
    // mean that there is no code, and an empty file must reach the reader instead.
    uint8* data = (uint8*)Memory::TrackedMalloc("Bytecode::Data", size ? size : 1);
    if (!data) {
        stream->Close();
        return container;
    }
    size_t read = stream->ReadBytes(data, size);
    stream->Close();
    if (read != size) {
        Log::Print(Log::LOG_ERROR, "Could not read \"%s\"! (%u of %u bytes)", path, (uint32)read, (uint32)size);
        Memory::Free(data);
        return container;
    }
    container.Data = data;
    container.Size = size;
    if (Sources)
        Sources->Put(hash, container);
    return container;
}

// Returns false only when the bytes cannot be read, before any module exists. True means the file
// was read, not that its code ran without error; a file with no functions also counts as success.
bool ScriptManager::RunBytecode(BytecodeContainer bytecode, uint32 hash) {
    Bytecode* reader = new Bytecode();
    char path[32];
    snprintf(path, sizeof path, "Objects/%08X.ibc", hash);
    if (!reader->Read(bytecode, Tokens, path)) {
        delete reader;
        return false;
    }
    ObjModule* module = NewModule();
    for (ObjFunction* function : reader->Functions) {
        function->Module = module;
        module->Functions->push_back(function);
    }
    // The name is copied into a script string because the reader is deleted before the module's
    // code runs. A file that carries no name is called by its hash.
    if (reader->SourceFilename)
        module->SourceFilename = CopyString(reader->SourceFilename);
    else {
        char name[16];
        snprintf(name, sizeof name, "%08X", hash);
        module->SourceFilename = CopyString(name);
    }
    ModuleList.push_back(module);
    delete reader;
    if (module->Functions->empty())
        return true;
    // Function 0 is the file's top-level code. It runs on thread 0 whichever thread asked for the
    // load.
    Threads[0].RunFunction((*module->Functions)[0], 0);
    return true;
}

bool ScriptManager::LoadScript(const char* name) {
    if (!name || !*name)
        return false;
    return LoadScript(MakeFilenameHash(name));
}

// A file enters Sources when it is fetched, before its top-level code runs,
// so that a file importing itself (directly or round about) does not run
// again. A file that does not read is taken out again and its bytes freed
// (no function points into them), so every later try fails the same way
// rather than reporting the file as run.
//
// The loader refusing a file (damaged, or holding what this engine cannot
// run) ends the program the way a syntax error does: nothing of the file
// can run, and carrying on would run the game without it and report
// success. A syntax-error handler that returns (tests) gets false.
static bool RunFetched(BytecodeContainer bytecode, uint32 hash) {
    if (ScriptManager::RunBytecode(bytecode, hash))
        return true;
    BytecodeContainer stored;
    // The entry is removed only if it holds these very bytes, and before they are freed, so
    // Sources never hands out this freed block.
    if (ScriptManager::Sources && ScriptManager::Sources->GetIfExists(hash, &stored) && stored.Data == bytecode.Data)
        ScriptManager::Sources->Remove(hash);
    Memory::Free(bytecode.Data);
    char report[128];
    snprintf(report, sizeof report, "Could not load the compiled script \"Objects/%08X.ibc\"!\n", hash);
    Log::Print(Log::LOG_ERROR, "%s", report);
    if (Compiler::OnSyntaxError)
        Compiler::OnSyntaxError(report);
    return false;
}

// Runs the file even if it has run before, reusing bytes held in Sources. LoadScript is the one
// that runs a file at most once.
bool ScriptManager::RunFile(uint32 hash) {
    BytecodeContainer bytecode = GetBytecodeFromFilenameHash(hash);
    if (!bytecode.Data)
        return false;
    return RunFetched(bytecode, hash);
}

// A hash in Sources means the file has run or is still running. In a circular import the inner
// call therefore returns true while the outer file is only part of the way through its top-level
// code.
bool ScriptManager::LoadScript(uint32 hash) {
    if (Sources && Sources->Exists(hash))
        return true;
    return RunFile(hash);
}

// Asks the source map, not Globals, so it is also true for a class whose files have not run yet.
bool ScriptManager::ClassExists(const char* name) {
    return name && SourceFileMap::ClassMap && SourceFileMap::ClassMap->Exists(name);
}

// Runs the files listed for the class that are not yet in Sources, then looks for the class in
// Globals. A missing file ends the load with false, though files earlier in the list have run by
// then.
bool ScriptManager::LoadObjectClass(const char* name, bool addNatives) {
    if (!name || !*name)
        return false;
    std::vector<uint32>* files = NULL;
    if (!SourceFileMap::ClassMap || !SourceFileMap::ClassMap->GetIfExists(name, &files) || !files) {
        uint32 hash = SourceFileMap::ClassMap ? SourceFileMap::ClassMap->HashText(name) : 0;
        Log::Print(Log::LOG_VERBOSE, "Could not find classmap for %s%s%s! (Hash: 0x%08X)", "", name, "", hash);
        return false;
    }
    // A copy: the files run script code, which may load other classes, and
    // this walk must not rest on the map staying as it was.
    std::vector<uint32> list = *files;
    for (size_t i = 0; i < list.size(); i++) {
        uint32 fileHash = list[i];
        if (Sources && Sources->Exists(fileHash))
            continue;
        BytecodeContainer bytecode = GetBytecodeFromFilenameHash(fileHash);
        if (!bytecode.Data) {
            Log::Print(Log::LOG_WARN, "Code for the object class \"%s\" does not exist!", name);
            return false;
        }
        if (i == 0)
            Log::Print(Log::LOG_VERBOSE, "Loading class %s%s%s, %d filename(s)...", "", name, "", (int)list.size());
        // The result is not tested here. Whether the load succeeded is decided below, by finding
        // the class.
        RunFetched(bytecode, fileHash);
    }
    // Classes marks the classes that have been through this method, so natives are added and the
    // entry is made only the first time.
    if (Classes && Classes->Exists(name))
        return true;
    ObjClass* klass = GetObjectClass(name);
    if (!klass) {
        Log::Print(Log::LOG_ERROR, "Could not find class of %s!", name);
        return false;
    }
    // Comes after the files have run, so the class's own methods are in place and DefineNative
    // leaves those names alone.
    if (addNatives && klass->Type != 1)
        AddNativeObjectFunctions(klass);
    if (Classes)
        Classes->Put(name, klass);
    return true;
}

void ScriptManager::LoadClasses() {
    if (SourceFileMap::ClassMap) {
        // Collected first: running a file must not change the map under a
        // walk of it.
        std::vector<uint32> files;
        SourceFileMap::ClassMap->WithAll([&](uint32, std::vector<uint32>* list) {
            if (list)
                files.insert(files.end(), list->begin(), list->end());
        });
        for (uint32 fileHash : files) {
            // A file that already ran (the init script, a class loaded on
            // demand, a file shared by several classes) must not run again:
            // its top-level code would define its classes a second time.
            if (Sources && Sources->Exists(fileHash))
                continue;
            BytecodeContainer bytecode = GetBytecodeFromFilenameHash(fileHash);
            // Unlike LoadObjectClass, a missing file is only reported, and the remaining files
            // still load.
            if (!bytecode.Data) {
                Log::Print(Log::LOG_WARN, "Class %08X does not exist!", fileHash);
                continue;
            }
            RunFetched(bytecode, fileHash);
        }
    }
    ForceGarbageCollection();
}

ObjClass* ScriptManager::GetObjectClass(const char* name) {
    VMValue value;
    if (Globals && Globals->GetIfExists(name, &value) && IS_CLASS(value))
        return AS_CLASS(value);
    return NULL;
}

// Does not load anything: the class must already be in Globals, or the result is NULL.
Entity* ScriptManager::SpawnObject(const char* name) {
    ObjClass* klass = GetObjectClass(name);
    if (!klass) {
        Log::Print(Log::LOG_ERROR, "Could not find class of %s!", name ? name : "");
        return NULL;
    }
    ScriptEntity* entity = new ScriptEntity();
    entity->Link(NewInstance(klass));
    return entity;
}

Entity* ScriptManager::ObjectSpawnFunction(ObjectList* list) {
    return list ? SpawnObject(list->ObjectName) : NULL;
}

// True means that a script function of this name was found and called with no arguments, whatever
// it did. A native of that name is not called and gives false.
bool ScriptManager::CallFunction(const char* name) {
    VMValue value;
    if (!Globals || !Globals->GetIfExists(name, &value) || !IS_FUNCTION(value))
        return false;
    Threads[0].RunEntityFunction(AS_FUNCTION(value), 0);
    return true;
}

// ---------------------------------------------------------------- registration

void ScriptManager::DefineMethod(VMThread* thread, ObjFunction* function, uint32 hash) {
    // The class must be on top of the stack. It is popped once the method is stored; for any other
    // value the method returns and leaves the stack as it was.
    VMValue top = thread->Peek(0);
    if (!IS_CLASS(top))
        return;
    ObjClass* klass = AS_CLASS(top);
    // Replaces an earlier method with the same hash, so the last definition wins, the reverse of
    // DefineNative. A method whose hash equals the class's own also becomes its initializer.
    klass->Methods->Put(hash, OBJECT_VAL(function));
    if (hash == klass->Hash)
        klass->Initializer = OBJECT_VAL(function);
    if (klass->Name)
        function->ClassName = CopyString(klass->Name);
    thread->Pop();
}

// Never replaces an entry, so a script method or an earlier native of the same name wins. The
// order of calls therefore matters.
void ScriptManager::DefineNative(ObjClass* klass, const char* name, NativeFn function) {
    if (!klass || !name || !function)
        return;
    if (klass->Methods->Exists(name))
        return;
    klass->Methods->Put(name, OBJECT_VAL(NewNative(function)));
}

// Stores the address, not the number, so scripts see the variable's current value. The variable
// must live as long as the table entry. Without a class the entry goes to Globals, so Init must
// have run.
void ScriptManager::GlobalLinkInteger(ObjClass* klass, const char* name, int* value) {
    if (!name)
        return;
    (klass ? klass->Methods : Globals)->Put(name, LINKED_INTEGER_VAL(value));
}

void ScriptManager::GlobalLinkDecimal(ObjClass* klass, const char* name, float* value) {
    if (!name)
        return;
    (klass ? klass->Methods : Globals)->Put(name, LINKED_DECIMAL_VAL(value));
}

// Copies the number, so later changes to the caller's variable have no effect. Without a class it
// goes to Constants rather than Globals.
void ScriptManager::GlobalConstInteger(ObjClass* klass, const char* name, int value) {
    if (!name)
        return;
    (klass ? klass->Methods : Constants)->Put(name, INTEGER_VAL(value));
}

void ScriptManager::GlobalConstDecimal(ObjClass* klass, const char* name, float value) {
    if (!name)
        return;
    (klass ? klass->Methods : Constants)->Put(name, DECIMAL_VAL(value));
}

// The parent is looked up by hash on demand, so a class may be defined before its parent. A parent
// that is found is remembered; one that is not gives NULL and is looked for again next time.
ObjClass* ScriptManager::GetClassParent(ObjClass* klass) {
    if (!klass->Parent && klass->ParentHash && Globals) {
        VMValue parent;
        if (Globals->GetIfExists(klass->ParentHash, &parent) && IS_CLASS(parent))
            klass->Parent = AS_CLASS(parent);
    }
    return klass->Parent;
}

VMValue ScriptManager::GetClassMethod(ObjClass* klass, uint32 hash) {
    // Iterative, with a bound: a class chain that loops back on itself (two
    // classes naming each other as parent) must not hang the lookup.
    for (int depth = 0; klass && depth < 256; depth++) {
        VMValue method;
        // The nearest class wins, so a child's entry hides its parent's. Methods also holds linked
        // variables and constants, so the result need not be callable.
        if (klass->Methods->GetIfExists(hash, &method))
            return method;
        klass = GetClassParent(klass);
    }
    return NULL_VAL;
}

void ScriptManager::LinkStandardLibrary() {
    StandardLibrary::Link();
}

void ScriptManager::LinkExtensions() {}

void ScriptManager::AddNativeObjectFunctions(ObjClass* klass) {
    for (int i = 0; i < EntityNatives::Count; i++)
        DefineNative(klass, EntityNatives::Table[i].Name, EntityNatives::Table[i].Function);
}

// ---------------------------------------------------------------- value operations

VMValue ScriptManager::CastValueAsString(VMValue value, bool prettyPrint) {
    // A string comes back as the same object, not a copy.
    if (IS_STRING(value))
        return value;
    char number[Values::NumberTextMax];
    int length = Values::NumberText(value, number);
    // A negative length means the value has no number text and has to go through the printer
    // below. Numbers never need the heap buffer.
    if (length >= 0)
        return OBJECT_VAL(CopyString(number, (size_t)length));
    char* text = (char*)malloc(512);
    if (!text)
        return OBJECT_VAL(CopyString(""));
    PrintBuffer buffer;
    // The print buffer gets the address of the pointer, so a printer that moves the block can
    // update text. Read and free it through text after printing, not through an earlier copy of
    // the pointer.
    buffer.Buffer = &text;
    buffer.WriteIndex = 0;
    buffer.BufferSize = 512;
    text[0] = 0;
    Values::PrintValue(&buffer, value, prettyPrint);
    ObjString* string = CopyString(text, (size_t)buffer.WriteIndex);
    free(text);
    return OBJECT_VAL(string);
}

// NULL_VAL is the sign of failure that DoIntegerConversion tests for. Strings are not parsed and
// give it too.
VMValue ScriptManager::CastValueAsInteger(VMValue value) {
    switch (value.Type) {
    case VAL_INTEGER:
        return value;
    case VAL_DECIMAL:
        // A plain cast is undefined in C++ when the decimal lies outside the int32 range, as 3e9
        // does, hence SaturateCast.
        return INTEGER_VAL(SaturateCast<int32>(AS_DECIMAL(value)));
    case VAL_LINKED_INTEGER:
        return INTEGER_VAL(AS_LINKED_INTEGER(value));
    case VAL_LINKED_DECIMAL:
        return INTEGER_VAL(SaturateCast<int32>(AS_LINKED_DECIMAL(value)));
    default:
        return NULL_VAL;
    }
}

VMValue ScriptManager::CastValueAsDecimal(VMValue value) {
    switch (value.Type) {
    case VAL_INTEGER:
        // A float32 holds whole numbers exactly only up to 16777216, so 16777217 becomes 16777216.
        return DECIMAL_VAL((float32)AS_INTEGER(value));
    case VAL_DECIMAL:
        return value;
    case VAL_LINKED_INTEGER:
        return DECIMAL_VAL((float32)AS_LINKED_INTEGER(value));
    case VAL_LINKED_DECIMAL:
        return DECIMAL_VAL(AS_LINKED_DECIMAL(value));
    default:
        return NULL_VAL;
    }
}

// Both values must already be strings, as nothing is checked here. The operands stay unchanged:
// "ab" and "cde" give a new string with 2 bytes at offset 0, 3 at offset 2 and the closing zero at
// index 5.
VMValue ScriptManager::Concatenate(VMValue a, VMValue b) {
    ObjString* left = AS_STRING(a);
    ObjString* right = AS_STRING(b);
    ObjString* result = AllocString(left->Length + right->Length);
    memcpy(result->Chars, left->Chars, left->Length);
    memcpy(result->Chars + left->Length, right->Chars, right->Length);
    result->Chars[left->Length + right->Length] = 0;
    return OBJECT_VAL(result);
}

// Linked values are replaced by the current value of their variable first, so a link to 5 is
// compared as a plain 5.
bool ScriptManager::ValuesEqual(VMValue a, VMValue b) {
    return ::ValuesEqual(DelinkValue(a), DelinkValue(b));
}

bool ScriptManager::ValuesSortaEqual(VMValue a, VMValue b) {
    a = DelinkValue(a);
    b = DelinkValue(b);
    // An integer and a decimal are compared as decimals, so 1 equals 1.0. Large integers are
    // rounded on the way: 16777217 equals 16777216.0 here.
    if ((IS_INTEGER(a) && IS_DECIMAL(b)) || (IS_DECIMAL(a) && IS_INTEGER(b)))
        return AS_DECIMAL(CastValueAsDecimal(a)) == AS_DECIMAL(CastValueAsDecimal(b));
    if (IS_STRING(a) && IS_STRING(b)) {
        ObjString* x = AS_STRING(a);
        ObjString* y = AS_STRING(b);
        return x->Length == y->Length && memcmp(x->Chars, y->Chars, x->Length) == 0;
    }
    if (IS_BOUND_METHOD(a) && IS_BOUND_METHOD(b)) {
        ObjBoundMethod* x = AS_BOUND_METHOD(a);
        ObjBoundMethod* y = AS_BOUND_METHOD(b);
        // Two separately made bound methods match when they join the same method to equal
        // receivers.
        return ValuesEqual(x->Receiver, y->Receiver) && x->Method == y->Method;
    }
    return ValuesEqual(a, b);
}

bool ScriptManager::ValueFalsey(VMValue value) {
    switch (value.Type) {
    case VAL_NULL:
        return true;
    case VAL_INTEGER:
        return AS_INTEGER(value) == 0;
    case VAL_DECIMAL:
        return AS_DECIMAL(value) == 0.0f;
    case VAL_LINKED_INTEGER:
        return AS_LINKED_INTEGER(value) == 0;
    case VAL_LINKED_DECIMAL:
        return AS_LINKED_DECIMAL(value) == 0.0f;
    // Every object counts as true, even an empty string. Among decimals, -0.0 is false and NaN is
    // true, since NaN does not equal 0.
    default:
        return false;
    }
}

// Changes the value in place on success, which also turns a linked value into a plain one. On
// failure the value stays untouched, so the message can name its real type; a thread ID outside
// the table gives false without a message.
bool ScriptManager::DoIntegerConversion(VMValue& value, uint32 threadID) {
    VMValue result = CastValueAsInteger(value);
    if (!IS_NULL(result)) {
        value = result;
        return true;
    }
    if (threadID < THREAD_COUNT_MAX)
        Threads[threadID].ThrowRuntimeError(false, "Expected value to be of type %s; value was of type %s.",
            GetTypeString(VAL_INTEGER), GetValueTypeString(value));
    return false;
}

// Follows the same contract as DoIntegerConversion, and an integer passed in comes back as a
// decimal.
bool ScriptManager::DoDecimalConversion(VMValue& value, uint32 threadID) {
    VMValue result = CastValueAsDecimal(value);
    if (!IS_NULL(result)) {
        value = result;
        return true;
    }
    if (threadID < THREAD_COUNT_MAX)
        Threads[threadID].ThrowRuntimeError(false, "Expected value to be of type %s; value was of type %s.",
            GetTypeString(VAL_DECIMAL), GetValueTypeString(value));
    return false;
}
