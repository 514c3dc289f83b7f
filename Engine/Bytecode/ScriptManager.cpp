#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Diagnostics/Log.h>

#include <system_error>

std::atomic<uint32> ScriptManager::ThreadCount(1);
std::recursive_mutex ScriptManager::GlobalLock;
thread_local uint32 ScriptManager::LockDepth = 0;
thread_local uint32 ScriptManager::MutexDepth = 0;

bool ScriptManager::LockMutex() {
    try {
        GlobalLock.lock();
    }
    catch (const std::system_error& error) {
        Log::Print(Log::LOG_ERROR, "Could not lock the script lock: %s", error.what());
        return false;
    }
    LockDepth++;
    if (MutexDepth == 0)
        MutexDepth = LockDepth;
    return true;
}
