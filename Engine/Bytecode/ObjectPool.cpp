// The block pool of small script objects: chunks mapped in one go, a free list
// per size class.

#include <Engine/Bytecode/ObjectPool.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define POOL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POOL_UNDER_ASAN 1
#endif
#endif

#ifdef POOL_UNDER_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(block, size) ASAN_POISON_MEMORY_REGION((block), (size))
#define UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION((block), (size))
#else
#define POISON(block, size) ((void)(block), (void)(size))
#define UNPOISON(block, size) ((void)(block), (void)(size))
#endif

#if !defined(POOL_UNDER_ASAN) && (defined(__unix__) || defined(__APPLE__))
#define POOL_MAPS_CHUNKS 1
#include <sys/mman.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#endif

size_t ObjectPool::BlocksInUse = 0;
size_t ObjectPool::ChunkCount = 0;

namespace {

// A block on a free list holds the link to the next one.
struct FreeBlock {
    FreeBlock* Next;
};

// The start of a chunk links it to the chunk made before it. The list
// lives in the chunks themselves, so nothing is torn down before the leak
// checker looks at what the chunks hold. Blocks begin one cache line in,
// so blocks whose size is a whole number of lines lie on line boundaries.
struct ChunkHeader {
    ChunkHeader* Previous;
    size_t Carved; // bytes cut into blocks so far, from FirstBlockAt on
};
constexpr size_t FirstBlockAt = 64;
static_assert(sizeof(ChunkHeader) <= FirstBlockAt, "a chunk header fits before the first block");

FreeBlock* FreeLists[ObjectPool::ClassCount];
// The unused end of the newest chunk.
uint8* BumpAt = NULL;
uint8* BumpEnd = NULL;
ChunkHeader* NewestChunk = NULL;
// Bytes of the blocks on the free lists, and what was left of them after
// the last walk of Trim: free blocks that chunks with live blocks keep are
// not walked again until as much again has been freed.
size_t FreeBytes = 0;
size_t FreeBytesAfterTrim = 0;

void* MapChunk() {
#ifdef POOL_MAPS_CHUNKS
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_POPULATE
    // The pages now, in one call, rather than one fault per page later:
    // a chunk is cut into blocks at once and every block gets written.
    flags |= MAP_POPULATE;
#endif
    void* chunk = mmap(NULL, ObjectPool::ChunkSize, PROT_READ | PROT_WRITE, flags, -1, 0);
    return chunk == MAP_FAILED ? NULL : chunk;
#else
    return malloc(ObjectPool::ChunkSize);
#endif
}

void UnmapChunk(void* chunk) {
#ifdef POOL_MAPS_CHUNKS
    munmap(chunk, ObjectPool::ChunkSize);
#else
    UNPOISON(chunk, ObjectPool::ChunkSize);
    free(chunk);
#endif
}

#ifdef POOL_MAPS_CHUNKS
// A helper thread keeps SpareTarget chunks mapped ahead, so that a script
// making objects fast takes a chunk whose pages are already there instead
// of waiting for the kernel to supply them; the pool hands the helper its
// share of the page work. Started with the first chunk, stopped by
// Release. Only the hand-over takes its lock, once per chunk.
namespace Spares {
constexpr int SpareTarget = 2;
// Made once and never destroyed: at process exit the helper may still be
// waiting on them while static objects are torn down.
std::mutex& Lock = *new std::mutex();
std::condition_variable& Wanted = *new std::condition_variable();
void* Chunks[SpareTarget];
int Count = 0;
bool Stopping = false;
std::thread* Helper = NULL; // never destroyed while running: process exit may find it working

void Run() {
    std::unique_lock<std::mutex> lock(Lock);
    for (;;) {
        Wanted.wait(lock, [] { return Stopping || Count < SpareTarget; });
        if (Stopping)
            return;
        lock.unlock();
        void* chunk = MapChunk();
        lock.lock();
        if (!chunk || Stopping) {
            if (chunk)
                UnmapChunk(chunk);
            return; // no memory: the pool maps its own chunks from now on
        }
        Chunks[Count++] = chunk;
    }
}

// A spare chunk, or null when none is ready; starts the helper first time.
void* Take() {
    std::lock_guard<std::mutex> lock(Lock);
    if (!Helper) {
        Stopping = false;
        try {
            Helper = new std::thread(Run);
        }
        catch (const std::exception&) {
            Helper = NULL; // no thread to be had: the pool maps its own
        }
    }
    void* chunk = Count > 0 ? Chunks[--Count] : NULL;
    Wanted.notify_one();
    return chunk;
}

void Stop() {
    {
        std::lock_guard<std::mutex> lock(Lock);
        if (!Helper)
            return;
        Stopping = true;
    }
    Wanted.notify_one();
    Helper->join();
    delete Helper;
    Helper = NULL;
    std::lock_guard<std::mutex> lock(Lock);
    while (Count > 0)
        UnmapChunk(Chunks[--Count]);
}
} // namespace Spares
#endif

bool NewChunk() {
#ifdef POOL_MAPS_CHUNKS
    void* chunk = Spares::Take();
    if (!chunk)
        chunk = MapChunk();
#else
    void* chunk = MapChunk();
#endif
    if (!chunk) {
        Log::Print(Log::LOG_WARN, "Could not map a chunk for script objects; using the general allocator.");
        return false;
    }
    ChunkHeader* header = (ChunkHeader*)chunk;
    header->Previous = NewestChunk;
    header->Carved = 0;
    NewestChunk = header;
    ObjectPool::ChunkCount++;
    // What was left of the previous chunk (less than one largest block) is
    // not worth a list of its own.
    BumpAt = (uint8*)chunk + FirstBlockAt;
    BumpEnd = (uint8*)chunk + ObjectPool::ChunkSize;
    POISON(BumpAt, BumpEnd - BumpAt);
    return true;
}

} // namespace

void* ObjectPool::Allocate(size_t size, uint8* poolClass) {
    *poolClass = 0;
    if (size == 0 || size > LargestBlock)
        return NULL;
    uint8 cls = ClassOf(size);
    size_t bytes = (size_t)cls * Granule;
    FreeBlock* block = FreeLists[cls];
    if (block) {
        UNPOISON(block, bytes);
        FreeLists[cls] = block->Next;
        FreeBytes -= bytes;
        // Blocks come back in bulk from a sweep and wait, cold, for reuse:
        // the next one's line is fetched while its caller fills this one,
        // rather than when the next allocation needs its link.
        if (block->Next)
            __builtin_prefetch(block->Next, 1);
    }
    else {
        if ((size_t)(BumpEnd - BumpAt) < bytes && !NewChunk())
            return NULL;
        block = (FreeBlock*)BumpAt;
        BumpAt += bytes;
        NewestChunk->Carved += bytes;
        UNPOISON(block, bytes);
    }
    BlocksInUse++;
    *poolClass = cls;
    return block;
}

void ObjectPool::Free(void* block, uint8 poolClass) {
    if (!block || poolClass == 0 || poolClass >= ClassCount)
        return;
    FreeBlock* freed = (FreeBlock*)block;
    freed->Next = FreeLists[poolClass];
    FreeLists[poolClass] = freed;
    FreeBytes += (size_t)poolClass * Granule;
    BlocksInUse--;
    POISON(block, (size_t)poolClass * Granule);
}

bool ObjectPool::Release() {
    if (BlocksInUse != 0)
        return false;
#ifdef POOL_MAPS_CHUNKS
    Spares::Stop();
#endif
    while (NewestChunk) {
        ChunkHeader* previous = NewestChunk->Previous;
        UnmapChunk(NewestChunk);
        NewestChunk = previous;
    }
    ChunkCount = 0;
    for (FreeBlock*& list : FreeLists)
        list = NULL;
    FreeBytes = 0;
    FreeBytesAfterTrim = 0;
    BumpAt = BumpEnd = NULL;
    return true;
}

size_t ObjectPool::Trim() {
    if (FreeBytes < FreeBytesAfterTrim)
        FreeBytesAfterTrim = FreeBytes; // blocks were taken again since
    if (FreeBytes < FreeBytesAfterTrim + TrimThreshold || !NewestChunk)
        return 0;
    // The chunks by address, each with the bytes of its blocks that are
    // free; one whose free bytes are all it ever cut holds nothing alive.
    struct Tally {
        uint8* Start;
        ChunkHeader* Header;
        size_t Free;
    };
    std::vector<Tally> chunks;
    for (ChunkHeader* chunk = NewestChunk; chunk; chunk = chunk->Previous)
        chunks.push_back({(uint8*)chunk, chunk, 0});
    std::sort(chunks.begin(), chunks.end(), [](const Tally& a, const Tally& b) { return a.Start < b.Start; });
    auto chunkOf = [&chunks](void* block) -> Tally* {
        auto after = std::upper_bound(chunks.begin(), chunks.end(), (uint8*)block,
            [](uint8* address, const Tally& chunk) { return address < chunk.Start; });
        return after == chunks.begin() ? NULL : &*(after - 1);
    };
    for (unsigned cls = 1; cls < ClassCount; cls++) {
        for (FreeBlock* block = FreeLists[cls]; block;) {
            UNPOISON(block, sizeof(FreeBlock));
            FreeBlock* next = block->Next;
            POISON(block, sizeof(FreeBlock));
            if (Tally* chunk = chunkOf(block))
                chunk->Free += (size_t)cls * Granule;
            block = next;
        }
    }
    // The newest chunk stays: the bump pointer is in it.
    auto empty = [](const Tally* chunk) {
        return chunk && chunk->Header != NewestChunk && chunk->Free == chunk->Header->Carved;
    };
    size_t released = 0;
    for (const Tally& chunk : chunks)
        released += empty(&chunk) ? 1 : 0;
    if (released == 0) {
        FreeBytesAfterTrim = FreeBytes;
        return 0;
    }

    // Free lists without the blocks of the chunks that go, in their order.
    // The links live in poisoned blocks; each is opened only to be read or
    // written.
    for (unsigned cls = 1; cls < ClassCount; cls++) {
        FreeBlock* kept = NULL;
        FreeBlock* tail = NULL;
        for (FreeBlock* block = FreeLists[cls]; block;) {
            UNPOISON(block, sizeof(FreeBlock));
            FreeBlock* next = block->Next;
            POISON(block, sizeof(FreeBlock));
            if (empty(chunkOf(block)))
                FreeBytes -= (size_t)cls * Granule;
            else {
                if (tail) {
                    UNPOISON(tail, sizeof(FreeBlock));
                    tail->Next = block;
                    POISON(tail, sizeof(FreeBlock));
                }
                else
                    kept = block;
                tail = block;
            }
            block = next;
        }
        if (tail) {
            UNPOISON(tail, sizeof(FreeBlock));
            tail->Next = NULL;
            POISON(tail, sizeof(FreeBlock));
        }
        FreeLists[cls] = kept;
    }
    ChunkHeader** link = &NewestChunk;
    while (*link) {
        ChunkHeader* chunk = *link;
        Tally* tally = chunkOf(chunk);
        if (empty(tally)) {
            *link = chunk->Previous;
            UnmapChunk(chunk);
            ChunkCount--;
            continue;
        }
        link = &chunk->Previous;
    }
    FreeBytesAfterTrim = FreeBytes;
    return released;
}

void* ObjectPool::Take(size_t size, const char* label, const char* failure, uint8* poolClass) {
    *poolClass = 0;
    void* block = Memory::IsTracking ? NULL : Allocate(size, poolClass);
    if (!block)
        block = Memory::TrackedMalloc(label, size);
    if (!block)
        Memory::OutOfMemory(failure);
    return block;
}

void ObjectPool::TakeBack(void* block, uint8 poolClass) {
    if (poolClass)
        Free(block, poolClass);
    else
        Memory::Free(block);
}
