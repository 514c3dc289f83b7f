#ifndef ENGINE_DIAGNOSTICS_MEMORY_H
#define ENGINE_DIAGNOSTICS_MEMORY_H

#include <Engine/Includes/Standard.h>

#include <vector>

// Every engine allocation goes through here. With tracking on, each block is
// recorded with its size and an optional static label, so the blocks still
// held at exit can be listed.
class Memory {
public:
    static bool IsTracking;
    static size_t MemoryUsage;
    static std::vector<void*> TrackedMemory;
    static std::vector<size_t> TrackedSizes;
    static std::vector<const char*> TrackedMemoryNames;

    static void* Malloc(size_t size);
    static void* Calloc(size_t count, size_t size);
    static void* Realloc(void* block, size_t size);
    static void* TrackedMalloc(const char* identifier, size_t size);
    static void* TrackedCalloc(const char* identifier, size_t count, size_t size);
    static void Track(void* block, const char* identifier);
    static const char* GetName(void* block);
    static void Remove(void* block);
    static void Free(void* block);
    static void PrintLeak();
    static void Memset4(void* destination, uint32 value, size_t count);

    // The one way out when memory the engine cannot go on without, and
    // cannot hand back to a caller as a failure, is not to be had: logs the
    // message, which says what was being allocated, and ends the program
    // with exit code -1 (Log::Fatal). Callers test for null once, and call
    // this, so that nothing past the test ever sees the null.
    [[noreturn]] static void OutOfMemory(const char* message);
};

#endif /* ENGINE_DIAGNOSTICS_MEMORY_H */
