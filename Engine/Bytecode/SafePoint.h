#ifndef ENGINE_BYTECODE_SAFEPOINT_H
#define ENGINE_BYTECODE_SAFEPOINT_H

// What the executor's safe points (calls, returns and backward jumps;
// GarbageCollector.h says why they are safe) answer to: one byte that the
// executor tests there, a bit per reason, so that a new reason costs the
// running code nothing. The handler it calls when the byte is not zero
// (VMThread::AtSafePoint) looks at the reasons.
//
// Reasons are raised from the allocator (a collection is due), from any
// thread and from a signal handler (a stop); the byte is a lock-free atomic,
// which keeps all of that async-signal-safe, and which the executor reads
// with a plain load.

#include <Engine/Includes/Standard.h>

#include <atomic>

class SafePoint {
public:
    enum : uint8 {
        COLLECT = 1, // an allocation passed a run threshold: thread 0 collects
        STOP = 2,    // the program is ending: every run of script code ends
    };

    static std::atomic<uint8> Attention;

    // The executor's test.
    static bool Due() { return Attention.load(std::memory_order_relaxed) != 0; }
    static bool Has(uint8 reason) { return (Attention.load(std::memory_order_acquire) & reason) != 0; }
    static void Raise(uint8 reason) { Attention.fetch_or(reason, std::memory_order_release); }
    static void Lower(uint8 reason) { Attention.fetch_and((uint8)~reason, std::memory_order_release); }

    // From then on every run of script code, on every VM thread, ends at its
    // next safe point as if each function it opened had returned null, and a
    // run that starts ends before its first instruction; the reason (a text
    // that lives for the whole run, "SIGTERM") goes into the log. For the
    // rest of the process: nothing lifts it but ClearStop. Async-signal-safe.
    static void RequestStop(const char* reason);
    static bool StopRequested() { return Has(STOP); }
    // The reason of the stop, or null.
    static const char* StopReason();
    // Lets script code run again (tests).
    static void ClearStop();

private:
    static std::atomic<const char*> Reason;
};

#endif /* ENGINE_BYTECODE_SAFEPOINT_H */
