// The fast executor's per-function state: the table of rewritten copies of
// functions' code (FunctionRuntime) and the fills of the method and global
// inline caches; the probes the executor runs inline are in
// VMThreadCaches.h.

#include <Engine/Bytecode/VMThreadCaches.h>

#include <Engine/Bytecode/ScriptManager.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

// ---------------------------------------------------------------- runtimes

// Every function's rewritten copy, made once. The function itself points at
// its copy, which answers nearly every lookup with one load; the per-thread
// front caches and the locked table answer the rest.
static std::mutex RuntimeTableLock;
static std::unordered_map<ObjFunction*, FunctionRuntime*> RuntimeTable;
static std::atomic<uint32> RuntimeGeneration(1);

FunctionRuntime* VMThread::GetRuntime(ObjFunction* function) {
    // The copy is published whole (release below), and a copy made from
    // other code than the function now holds is not taken.
    if (FunctionRuntime* known = KnownRuntime(function))
        return known;
    RuntimeSlot& slot = RuntimeCache[((uintptr_t)function >> 4) & 255];
    // The generation first: past ForgetFunctionRuntimes the slot's copy is
    // freed, and a new function may have the old one's address.
    if (RuntimeCacheGeneration == RuntimeGeneration.load(std::memory_order_relaxed) && slot.Function == function &&
        slot.Runtime && slot.Runtime->MadeFrom(function))
        return slot.Runtime;
    uint32 generation = RuntimeGeneration.load(std::memory_order_relaxed);
    if (RuntimeCacheGeneration != generation) {
        memset((void*)RuntimeCache, 0, sizeof(RuntimeCache));
        RuntimeCacheGeneration = generation;
    }
    std::lock_guard<std::mutex> guard(RuntimeTableLock);
    FunctionRuntime*& runtime = RuntimeTable[function];
    if (runtime && !runtime->MadeFrom(function)) {
        function->Runtime.store(NULL, std::memory_order_release);
        delete runtime;
        runtime = NULL;
    }
    if (!runtime)
        runtime = FunctionRuntime::Create(function);
    function->Runtime.store(runtime, std::memory_order_release);
    slot.Function = function;
    slot.Runtime = runtime;
    return runtime;
}

void VMThread::ForgetFunctionRuntimes() {
    std::lock_guard<std::mutex> guard(RuntimeTableLock);
    for (auto& entry : RuntimeTable) {
        entry.first->Runtime.store(NULL, std::memory_order_release);
        delete entry.second;
    }
    RuntimeTable.clear();
    RuntimeGeneration.fetch_add(1, std::memory_order_relaxed);
}


void FillMethodCache(InlineCache* cache, ObjClass* klass) {
    // The class's own entry when it went stale, else an empty one, else
    // the entries in turn.
    MethodCacheEntry* entry = NULL;
    for (int32 way = 0; way < METHOD_CACHE_WAYS && !entry; way++) {
        if (cache->Methods[way].Class == klass)
            entry = &cache->Methods[way];
    }
    for (int32 way = 0; way < METHOD_CACHE_WAYS && !entry; way++) {
        if (cache->Methods[way].Depth == 0)
            entry = &cache->Methods[way];
    }
    if (!entry) {
        entry = &cache->Methods[cache->NextWay];
        cache->NextWay = (cache->NextWay + 1) % METHOD_CACHE_WAYS;
    }
    entry->Depth = 0;
    entry->Class = klass;
    ObjClass* walk = klass;
    for (int32 depth = 0; walk && depth < 4; depth++) {
        entry->Path[depth] = walk;
        entry->Versions[depth] = walk->Methods->Version;
        uint32 slot = walk->Methods->FindKey(cache->Hash);
        if (slot != HashMap<VMValue>::NotFound) {
            entry->Holder = walk->Methods;
            entry->HolderSlot = slot;
            entry->Depth = depth + 1;
            return;
        }
        walk = ScriptManager::GetClassParent(walk);
    }
    entry->Class = NULL;
}

bool FillGlobalCache(InlineCache* cache) {
    HashMap<VMValue>* globals = ScriptManager::Globals;
    HashMap<VMValue>* constants = ScriptManager::Constants;
    if (!globals || !constants)
        return false;
    uint32 slot = globals->FindKey(cache->Hash);
    HashMap<VMValue>* map = globals;
    if (slot == HashMap<VMValue>::NotFound) {
        slot = constants->FindKey(cache->Hash);
        map = constants;
    }
    if (slot == HashMap<VMValue>::NotFound)
        return false;
    cache->Map = map;
    cache->Slot = slot;
    cache->GlobalsVersion = globals->Version;
    cache->ConstantsVersion = constants->Version;
    return true;
}

ObjClass* FillSuperCache(InlineCache* cache, ObjFunction* function) {
    cache->MethodClass = NULL;
    HashMap<VMValue>* globals = ScriptManager::Globals;
    if (!globals || !function || !function->ClassName)
        return NULL;
    uint32 slot = globals->FindKey(globals->HashText(function->ClassName->Chars));
    if (slot == HashMap<VMValue>::NotFound)
        return NULL;
    VMValue klass = globals->Data[slot].Data;
    if (!IS_CLASS(klass))
        return NULL;
    cache->MethodClass = AS_CLASS(klass);
    cache->Map = globals;
    cache->Slot = slot;
    cache->GlobalsVersion = globals->Version;
    return ScriptManager::GetClassParent(cache->MethodClass);
}
