// The natives of the Thread class: script events run on threads of their
// own, each on a VM thread of its own, and sleeping.

#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Bytecode/StandardLibrary/ThreadNatives.h>

#include <Engine/Bytecode/Values.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Platforms/StopSignals.h>

#include <SDL.h>

#include <mutex>
#include <vector>

// A sleep ends early when the program is told to stop.
static void DelayUntilStopped(uint32 milliseconds) {
    StopSignals::Sleep(milliseconds);
}
void (*Thread_Delay)(uint32 milliseconds) = DelayUntilStopped;

// What an event's thread is given. The callable and the values need no
// rooting: the collector skips every collection while more than one VM
// thread is in use, and this event's slot stays in use until it returns.
struct EventStart {
    VMValue Callable; // a function, or a bound method with its receiver
    uint32 ThreadID;
    std::vector<VMValue> Arguments;
};

// The operating-system thread of each VM thread slot, kept so that it can
// be waited for: when its slot is taken again (its event has returned but
// the thread may still be ending) and before the runtime is torn down.
static SDL_Thread* EventThreads[THREAD_COUNT_MAX];
static std::mutex EventThreadLock;

static void WaitForSlot(uint32 slot) {
    SDL_Thread* thread;
    {
        std::lock_guard<std::mutex> guard(EventThreadLock);
        thread = EventThreads[slot];
        EventThreads[slot] = NULL;
    }
    if (thread)
        SDL_WaitThread(thread, NULL);
}

void Thread_WaitForEvents() {
    for (uint32 slot = 1; slot < THREAD_COUNT_MAX; slot++)
        WaitForSlot(slot);
}

static int _Thread_RunEvent(void* data) {
    EventStart* start = (EventStart*)data;
    VMThread& thread = ScriptManager::Threads[start->ThreadID];
    thread.Push(start->Callable);
    for (VMValue value : start->Arguments)
        thread.Push(value);
    thread.RunValue(start->Callable, (int)start->Arguments.size());
    thread.ResetStack();
    thread.FrameCount = 0;
    uint32 id = start->ThreadID;
    delete start;
    ScriptManager::ReleaseThread(id);
    Log::Print(Log::LOG_IMPORTANT, "Thread %d closed.", (int)ScriptManager::ThreadCount.load());
    return 0;
}

// The callable runs with the values after it as its arguments, a bound
// method with its receiver, on the lowest free VM thread; with all eight in
// use the event is refused with a report.
VMValue Thread_RunEvent(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(1);
    VMValue callable = args[0];
    if (!IS_FUNCTION(callable) && !IS_BOUND_METHOD(callable)) {
        Values::PrintValue(callable);
        printf("\n");
        Log::Print(Log::LOG_ERROR, "No callback.");
        return NULL_VAL;
    }

    int slot = ScriptManager::AcquireThread(threadID);
    if (slot < 0)
        return NULL_VAL;
    WaitForSlot((uint32)slot);

    VMThread& thread = ScriptManager::Threads[slot];
    thread.ResetStack();
    thread.FrameCount = 0;
    thread.ReturnFrame = 0;
    thread.FunctionToInvoke = NULL_VAL;
    thread.ReturnValue = NULL_VAL;

    EventStart* start = new EventStart{callable, (uint32)slot, std::vector<VMValue>(args + 1, args + argCount)};
    SDL_Thread* handle;
    {
        // Held until the handle is stored: the event may end at once, and a
        // new event given its slot must find this handle to wait for.
        std::lock_guard<std::mutex> guard(EventThreadLock);
        handle = SDL_CreateThread(_Thread_RunEvent, "_Thread_RunEvent", start);
        EventThreads[slot] = handle;
    }
    if (!handle) {
        delete start;
        ScriptManager::ReleaseThread((uint32)slot);
        THROW_ERROR("Could not start a script thread: %s", SDL_GetError());
    }
    return NULL_VAL;
}

// Every script lock this thread holds is let go while it sleeps, so that
// the other VM threads run meanwhile, and taken again afterwards.
VMValue Thread_Sleep(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 milliseconds = LOCAL::GetInteger(args, 0, threadID);
    uint32 held = ScriptManager::OpenLocks();
    ScriptManager::UnlockTo(0);
    Thread_Delay(milliseconds > 0 ? (uint32)milliseconds : 0);
    for (uint32 i = 0; i < held; i++)
        ScriptManager::Lock();
    return NULL_VAL;
}
