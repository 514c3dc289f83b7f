#ifndef ENGINE_BYTECODE_SCRIPTMANAGER_H
#define ENGINE_BYTECODE_SCRIPTMANAGER_H

// The static registry and entry point of the script runtime: the tables
// every script sees (globals, constants, loaded classes, compiled sources,
// identifier texts), the loaded modules, the eight VM threads and the
// global lock; registration of natives, linked engine variables and
// constants; and the value operations (casts, equality, truthiness,
// conversion with error) that the interpreter, constant folding and the
// natives share.

#include <Engine/Bytecode/Types.h>
#include <Engine/Bytecode/VMThread.h>
#include <Engine/Includes/Standard.h>
#include <Engine/Utilities/HashMap.h>

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#define THREAD_COUNT_MAX 8

class Entity;
class ObjectList;

class ScriptManager {
public:
    static HashMap<VMValue>* Globals;   // by name hash; created by Init
    static HashMap<VMValue>* Constants; // named constants, standard library classes; read after Globals
    static HashMap<BytecodeContainer>* Sources; // compiled files fetched, by file-name hash
    static HashMap<ObjClass*>* Classes; // entity classes LoadObjectClass finished
    static HashMap<char*>* Tokens;      // identifier texts by hash, for messages
    static std::vector<ObjModule*> ModuleList;
    static std::vector<ObjClass*> ClassImplList;
    static std::vector<ObjNamespace*> AllNamespaces;
    static std::set<Obj*> FreedGlobals;
    static VMThread Threads[THREAD_COUNT_MAX];
    static bool LoadAllClasses;

    // Init makes the tables (those missing), the threads and the built-in
    // classes of arrays, maps, functions, strings and materials; Dispose
    // releases all of it, the built-in classes included.
    static void Init();
    static void Dispose();
    static void ResetStack();
    // Collects when GarbageSize is above NextGC or the blocks objects own
    // above theirs (GarbageCollector::OverThreshold), and logs what it
    // freed.
    static void RequestGarbageCollection();
    // Collects now, under the lock, unless two or more VM threads run.
    static void ForceGarbageCollection();
    // Releases one unreachable object (GarbageCollector::ReleaseObject).
    static void FreeValue(VMValue value);

    // VM thread slots for the script threads. Acquire takes the lowest free
    // slot above 0 (slots are handed back in any order, so the running
    // count says nothing about which are free), counts it in ThreadCount
    // and returns its ID; with every slot in use it raises a runtime error
    // on the calling thread and returns -1. Release hands a slot back.
    static int AcquireThread(uint32 callerThreadID);
    static void ReleaseThread(uint32 threadID);
    static bool IsThreadInUse(uint32 threadID);

    // Loading and running compiled files.
    static uint32 MakeFilenameHash(const char* name);
    static BytecodeContainer GetBytecodeFromFilenameHash(uint32 hash);
    static bool RunBytecode(BytecodeContainer bytecode, uint32 hash);
    static bool LoadScript(const char* name);
    static bool LoadScript(char* name) { return LoadScript((const char*)name); }
    static bool LoadScript(uint32 hash);
    static bool ClassExists(const char* name);
    static bool LoadObjectClass(const char* name, bool addNatives);
    // Runs the files of every class of the class map that have not run yet.
    static void LoadClasses();
    static ObjClass* GetObjectClass(const char* name);
    // A new script entity linked to a new instance of the class; null,
    // after the error, when there is no such class.
    static Entity* SpawnObject(const char* name);
    // The spawner the scene stores in each object list.
    static Entity* ObjectSpawnFunction(ObjectList* list);
    static bool CallFunction(const char* name);

    // Registration; a null class means the global tables.
    static void DefineMethod(VMThread* thread, ObjFunction* function, uint32 hash);
    static void DefineNative(ObjClass* klass, const char* name, NativeFn function);
    static void GlobalLinkInteger(ObjClass* klass, const char* name, int* value);
    static void GlobalLinkDecimal(ObjClass* klass, const char* name, float* value);
    static void GlobalConstInteger(ObjClass* klass, const char* name, int value);
    static void GlobalConstDecimal(ObjClass* klass, const char* name, float value);
    static ObjClass* GetClassParent(ObjClass* klass);
    static VMValue GetClassMethod(ObjClass* klass, uint32 hash);
    static void LinkStandardLibrary();
    static void LinkExtensions();
    // The 26 entity natives, defined into an entity class; names the class
    // already has keep their values.
    static void AddNativeObjectFunctions(ObjClass* klass);

    // Value operations.
    static VMValue CastValueAsString(VMValue value, bool prettyPrint);
    static VMValue CastValueAsString(VMValue value) { return CastValueAsString(value, false); }
    static VMValue CastValueAsInteger(VMValue value);
    static VMValue CastValueAsDecimal(VMValue value);
    static VMValue Concatenate(VMValue a, VMValue b);
    static bool ValuesEqual(VMValue a, VMValue b);
    static bool ValuesSortaEqual(VMValue a, VMValue b);
    static bool ValueFalsey(VMValue value);
    static VMValue DelinkValue(VMValue value);
    static bool DoIntegerConversion(VMValue& value, uint32 threadID);
    static bool DoDecimalConversion(VMValue& value, uint32 threadID);

    // VM threads in use, 1 while only the main thread runs scripts. The
    // thread native takes slot ThreadCount and increments it before its SDL
    // thread starts, and decrements it when that thread ends; never above 8.
    static std::atomic<uint32> ThreadCount;
    static std::atomic<bool> ThreadsInUse[THREAD_COUNT_MAX]; // slot 0 always
    // Recursive: natives run while it is held and may re-enter the VM.
    static std::recursive_mutex GlobalLock;

    // Guards shared script state. While a single VM thread runs no mutex is
    // touched at all. Each successful Lock must be paired with one Unlock
    // on the same thread; false (logged) when the mutex cannot be taken,
    // and then no Unlock follows.
    static inline bool Lock();
    static inline void Unlock();
    // Open Locks on the calling thread, and the release of those above a
    // depth: what a caller uses when code it ran gave up by throwing and
    // left its Locks unpaired.
    static uint32 OpenLocks() { return LockDepth; }
    static void UnlockTo(uint32 depth) {
        while (LockDepth > depth)
            Unlock();
    }

private:
    // Whether a Lock took the mutex is decided by the thread count at that
    // moment, yet its Unlock must release exactly what it took even if the
    // count changed in between. Once a thread holds the mutex, every nested
    // Lock takes it again (it is recursive), so the Locks that took it are
    // exactly those from MutexDepth up to LockDepth.
    static thread_local uint32 LockDepth;  // open Locks on this thread
    static thread_local uint32 MutexDepth; // depth of the first that took the mutex; 0 = none
    static bool LockMutex();
    // Fetches and runs one compiled file; a file that fetched but did not
    // read is dropped from Sources again, so that it is not taken for run.
    static bool RunFile(uint32 hash);
};

inline bool ScriptManager::Lock() {
    if (MutexDepth == 0 && ThreadCount.load(std::memory_order_relaxed) <= 1) {
        LockDepth++;
        return true;
    }
    return LockMutex();
}

inline void ScriptManager::Unlock() {
    if (LockDepth == 0)
        return; // unmatched; nothing of ours to release
    if (MutexDepth != 0) {
        GlobalLock.unlock();
        if (LockDepth == MutexDepth)
            MutexDepth = 0;
    }
    LockDepth--;
}

#endif /* ENGINE_BYTECODE_SCRIPTMANAGER_H */
