#include <Engine/Bytecode/ObjectPool.h>

#include <Engine/Diagnostics/Log.h>

#include <cstdlib>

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
};
constexpr size_t FirstBlockAt = 64;
static_assert(sizeof(ChunkHeader) <= FirstBlockAt, "a chunk header fits before the first block");

FreeBlock* FreeLists[ObjectPool::ClassCount];
// The unused end of the newest chunk.
uint8* BumpAt = NULL;
uint8* BumpEnd = NULL;
ChunkHeader* NewestChunk = NULL;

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

bool NewChunk() {
    void* chunk = MapChunk();
    if (!chunk) {
        Log::Print(Log::LOG_WARN, "Could not map a chunk for script objects; using the general allocator.");
        return false;
    }
    ChunkHeader* header = (ChunkHeader*)chunk;
    header->Previous = NewestChunk;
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
    uint8 cls = (uint8)((size + Granule - 1) / Granule);
    size_t bytes = (size_t)cls * Granule;
    FreeBlock* block = FreeLists[cls];
    if (block) {
        UNPOISON(block, bytes);
        FreeLists[cls] = block->Next;
    }
    else {
        if ((size_t)(BumpEnd - BumpAt) < bytes && !NewChunk())
            return NULL;
        block = (FreeBlock*)BumpAt;
        BumpAt += bytes;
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
    BlocksInUse--;
    POISON(block, (size_t)poolClass * Granule);
}

bool ObjectPool::Release() {
    if (BlocksInUse != 0)
        return false;
    while (NewestChunk) {
        ChunkHeader* previous = NewestChunk->Previous;
        UnmapChunk(NewestChunk);
        NewestChunk = previous;
    }
    ChunkCount = 0;
    for (FreeBlock*& list : FreeLists)
        list = NULL;
    BumpAt = BumpEnd = NULL;
    return true;
}
