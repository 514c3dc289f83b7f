#ifndef ENGINE_BYTECODE_VMTHREADCACHES_H
#define ENGINE_BYTECODE_VMTHREADCACHES_H

// The inline-cache probes of the fast executor, here so that the executor
// takes them inline; the fills, which walk tables, are out of line in
// VMThreadCaches.cpp. What makes each cache valid is said in
// FunctionRuntime.h.

#include <Engine/Bytecode/FunctionRuntime.h>
#include <Engine/Bytecode/ScriptManager.h>

// GetRuntime's first answer, here so that calls take it inline.
inline FunctionRuntime* KnownRuntime(ObjFunction* function) {
    FunctionRuntime* known = function->Runtime.load(std::memory_order_acquire);
    if (__builtin_expect(!!(known && known->MadeFrom(function)), 1))
        return known;
    return NULL;
}

// The method cached for `klass` while its path is unchanged, or null.
inline const MethodCacheEntry* CachedMethod(InlineCache* cache, ObjClass* klass) {
    for (int32 way = 0; way < METHOD_CACHE_WAYS; way++) {
        const MethodCacheEntry* entry = &cache->Methods[way];
        if (entry->Class != klass || entry->Depth == 0)
            continue;
        for (int32 i = 0; i < entry->Depth; i++) {
            if (entry->Path[i]->Methods->Version != entry->Versions[i])
                return NULL;
        }
        return entry;
    }
    return NULL;
}

// Whether a method call cached for `klass` reaches the native `native` in
// the class itself, as a call on a built-in object finds it.
inline bool CachedNative(InlineCache* cache, ObjClass* klass, NativeFn native) {
    const MethodCacheEntry* entry = CachedMethod(cache, klass);
    if (!entry || entry->Depth != 1)
        return false;
    VMValue method = entry->Holder->Data[entry->HolderSlot].Data;
    return method.Type == VAL_OBJECT && method.as.Object->Type == OBJ_NATIVE &&
           ((ObjNative*)method.as.Object)->Function == native;
}

inline bool GlobalCacheValid(InlineCache* cache) {
    return ScriptManager::Globals && cache->GlobalsVersion == ScriptManager::Globals->Version &&
           cache->ConstantsVersion == ScriptManager::Constants->Version;
}


// Where a call through super in `function` starts its walk: the parent of
// the class that defines the function, or null when that class is not a
// global (or has no parent), which the ordinary path then decides.
ObjClass* FillSuperCache(InlineCache* cache, ObjFunction* function);
inline ObjClass* SuperStart(InlineCache* cache, ObjFunction* function) {
    HashMap<VMValue>* globals = ScriptManager::Globals;
    if (cache->MethodClass && cache->Map == globals && cache->GlobalsVersion == globals->Version) {
        const HashMapElement<VMValue>& slot = globals->Data[cache->Slot];
        if (slot.Used && slot.Data.Type == VAL_OBJECT && slot.Data.as.Object == (Obj*)cache->MethodClass)
            return cache->MethodClass->Parent ? cache->MethodClass->Parent : ScriptManager::GetClassParent(cache->MethodClass);
    }
    return FillSuperCache(cache, function);
}

// Finds the method for `klass` along its parent chain and remembers the path
// in the class's entry (its own, an empty one, or the next in turn); leaves
// that entry empty when no class of the first four holds the method.
void FillMethodCache(InlineCache* cache, ObjClass* klass);
// Finds the name in Globals, then Constants; false when neither holds it.
bool FillGlobalCache(InlineCache* cache);

#endif /* ENGINE_BYTECODE_VMTHREADCACHES_H */
