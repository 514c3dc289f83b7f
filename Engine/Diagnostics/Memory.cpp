// The engine's allocation calls, their tracking, and the one way out when an
// allocation the engine cannot go on without fails.

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>

#include <mutex>

bool Memory::IsTracking = false;
size_t Memory::MemoryUsage = 0;
std::vector<void*> Memory::TrackedMemory;
std::vector<size_t> Memory::TrackedSizes;
std::vector<const char*> Memory::TrackedMemoryNames;

// Script threads and loader threads allocate too; the three lists are only
// touched under this lock. With tracking off no lock is taken.
static std::mutex TrackMutex;

static void Record(void* block, size_t size, const char* identifier) {
    std::lock_guard<std::mutex> lock(TrackMutex);
    Memory::MemoryUsage += size;
    Memory::TrackedMemory.push_back(block);
    Memory::TrackedSizes.push_back(size);
    Memory::TrackedMemoryNames.push_back(identifier);
}

// Index of the block's first entry, or -1. Caller holds TrackMutex.
static long FindEntry(void* block) {
    for (size_t i = 0; i < Memory::TrackedMemory.size(); i++) {
        if (Memory::TrackedMemory[i] == block)
            return (long)i;
    }
    return -1;
}

// Drops an entry, keeping the order of the rest. Caller holds TrackMutex.
static void EraseEntry(long entry) {
    Memory::MemoryUsage -= Memory::TrackedSizes[entry];
    Memory::TrackedMemory.erase(Memory::TrackedMemory.begin() + entry);
    Memory::TrackedSizes.erase(Memory::TrackedSizes.begin() + entry);
    Memory::TrackedMemoryNames.erase(Memory::TrackedMemoryNames.begin() + entry);
}

void* Memory::Malloc(size_t size) {
    void* block = malloc(size);
    if (IsTracking) {
        if (block)
            Record(block, size, NULL);
        else
            Log::Print(Log::LOG_ERROR, "Could not allocate memory for Malloc!");
    }
    return block;
}

void* Memory::Calloc(size_t count, size_t size) {
    void* block = calloc(count, size);
    if (IsTracking) {
        if (block)
            Record(block, count * size, NULL);
        else
            Log::Print(Log::LOG_ERROR, "Could not allocate memory for Calloc!");
    }
    return block;
}

void* Memory::Realloc(void* block, size_t size) {
    if (!IsTracking)
        return realloc(block, size);

    // Hold the lock across the call so no other thread can be handed the
    // old address and record it before this entry moves on.
    std::lock_guard<std::mutex> lock(TrackMutex);
    long entry = block ? FindEntry(block) : -1;
    if (block && size == 0) {
        // A resize to nothing releases the block; its entry goes with it
        // rather than naming freed memory.
        if (entry >= 0)
            EraseEntry(entry);
        free(block);
        return NULL;
    }
    void* grown = realloc(block, size);
    if (!grown) {
        Log::Print(Log::LOG_ERROR, "Could not allocate memory for Realloc!");
        return NULL;
    }
    if (entry >= 0) {
        MemoryUsage += size - TrackedSizes[entry];
        TrackedMemory[entry] = grown;
        TrackedSizes[entry] = size;
    }
    return grown;
}

void* Memory::TrackedMalloc(const char* identifier, size_t size) {
    void* block = malloc(size);
    if (!block) {
        Log::Print(Log::LOG_ERROR, "Could not allocate memory for TrackedMalloc!");
        return NULL;
    }
    if (IsTracking)
        Record(block, size, identifier);
    return block;
}

void* Memory::TrackedCalloc(const char* identifier, size_t count, size_t size) {
    void* block = calloc(count, size);
    if (IsTracking) {
        if (block)
            Record(block, count * size, identifier);
        else
            Log::Print(Log::LOG_ERROR, "Could not allocate memory for TrackedCalloc!");
    }
    return block;
}

void Memory::Track(void* block, const char* identifier) {
    if (!IsTracking)
        return;
    std::lock_guard<std::mutex> lock(TrackMutex);
    long entry = FindEntry(block);
    if (entry >= 0)
        TrackedMemoryNames[entry] = identifier;
}

const char* Memory::GetName(void* block) {
    if (!IsTracking)
        return NULL;
    std::lock_guard<std::mutex> lock(TrackMutex);
    long entry = FindEntry(block);
    return entry >= 0 ? TrackedMemoryNames[entry] : NULL;
}

void Memory::Remove(void* block) {
    if (!block || !IsTracking)
        return;
    std::lock_guard<std::mutex> lock(TrackMutex);
    long entry = FindEntry(block);
    if (entry >= 0)
        EraseEntry(entry);
}

void Memory::Free(void* block) {
    if (!block)
        return;
    Remove(block);
    free(block);
}

void Memory::PrintLeak() {
    std::lock_guard<std::mutex> lock(TrackMutex);
    size_t total = 0;
    Log::Print(Log::LOG_VERBOSE, "Printing unfreed memory... (%u count)", (unsigned)TrackedMemory.size());
    for (size_t i = 0; i < TrackedMemory.size(); i++) {
        const char* name = TrackedMemoryNames[i] ? TrackedMemoryNames[i] : "no name";
        Log::Print(Log::LOG_VERBOSE, " : %p [%u bytes] (%s)", TrackedMemory[i], (unsigned)TrackedSizes[i], name);
        total += TrackedSizes[i];
    }
    Log::Print(Log::LOG_VERBOSE, "Total: %u bytes (%.3f MB)", (unsigned)total, (double)(total / 1024) / 1024.0);
}

void Memory::Memset4(void* destination, uint32 value, size_t count) {
    // The destination need not be word-aligned.
    uint8* bytes = (uint8*)destination;
    for (size_t i = 0; i < count; i++)
        memcpy(bytes + i * 4, &value, 4);
}

void Memory::OutOfMemory(const char* message) {
    Log::Fatal("%s", message);
}
