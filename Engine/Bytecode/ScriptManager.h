#ifndef ENGINE_BYTECODE_SCRIPTMANAGER_H
#define ENGINE_BYTECODE_SCRIPTMANAGER_H

// The static registry and entry point of the script runtime. For now this
// holds the thread count and the global lock that object allocation and the
// shared tables depend on; the tables, loading and the value operations
// join it with the interpreter.

#include <Engine/Includes/Standard.h>

#include <atomic>
#include <mutex>

class ScriptManager {
public:
    // VM threads in use, 1 while only the main thread runs scripts. The
    // thread native takes slot ThreadCount and increments it before its SDL
    // thread starts, and decrements it when that thread ends; never above 8.
    static std::atomic<uint32> ThreadCount;
    // Recursive: natives run while it is held and may re-enter the VM.
    static std::recursive_mutex GlobalLock;

    // Guards shared script state. While a single VM thread runs no mutex is
    // touched at all. Each successful Lock must be paired with one Unlock
    // on the same thread; false (logged) when the mutex cannot be taken,
    // and then no Unlock follows.
    static inline bool Lock();
    static inline void Unlock();

private:
    // Whether a Lock took the mutex is decided by the thread count at that
    // moment, yet its Unlock must release exactly what it took even if the
    // count changed in between. Once a thread holds the mutex, every nested
    // Lock takes it again (it is recursive), so the Locks that took it are
    // exactly those from MutexDepth up to LockDepth.
    static thread_local uint32 LockDepth;  // open Locks on this thread
    static thread_local uint32 MutexDepth; // depth of the first that took the mutex; 0 = none
    static bool LockMutex();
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
