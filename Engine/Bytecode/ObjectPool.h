#ifndef ENGINE_BYTECODE_OBJECTPOOL_H
#define ENGINE_BYTECODE_OBJECTPOOL_H

// Blocks for script objects of up to LargestBlock bytes, cut from large
// chunks whose pages are mapped in one go, and reused through one free list
// per Granule-sized class.
//
// Why: scripts make objects by the million within one run, and collection
// happens only between frames, so nearly every block of a run is fresh
// memory. From the general allocator each block costs a walk through its
// bins and every 4 KiB touched a page fault; here a block is a pointer bump
// and a chunk's pages arrive with one system call, made ahead of need on a
// helper thread where chunks are mapped.
//
// A block's class lives in its object's header (Obj::PoolClass); class 0
// means the block is not the pool's. While memory tracking is on, objects
// come from the tracked allocator instead, so that leak lists stay exact.
// The element buffers of short arrays come from here too (ArrayAllocator,
// Types.h), tracking or not: their class follows from their size.
// Under AddressSanitizer chunks come from malloc (the leak checker scans
// them) and free blocks are poisoned.
//
// Not thread-safe: callers serialise it as they serialise the list of all
// objects (the script lock while several VM threads run). Chunks whose
// blocks are all free go back after a collection (Trim); the rest at
// shutdown (Release).

#include <Engine/Includes/Standard.h>

class ObjectPool {
public:
    static constexpr unsigned Granule = 16;
    static constexpr unsigned LargestBlock = 512;
    static constexpr unsigned ClassCount = LargestBlock / Granule + 1; // class 0 unused
    static constexpr unsigned ChunkSize = 1u << 20;

    // A Granule-aligned block of at least `size` bytes (contents undefined)
    // and its class in `poolClass`; null, with `poolClass` 0, when `size` is
    // 0 or above LargestBlock or no chunk can be had.
    static void* Allocate(size_t size, uint8* poolClass);
    // Takes back a block that Allocate gave with that class.
    static void Free(void* block, uint8 poolClass);
    // The class Allocate gives a block of `size` bytes (1 to LargestBlock),
    // for callers that know a block's size and so keep no class beside it.
    static uint8 ClassOf(size_t size) { return (uint8)((size + Granule - 1) / Granule); }

    // A block of `size` bytes from the pool, or from the tracked allocator
    // under `label` while memory tracking is on or for a size the pool does
    // not serve (then `poolClass` is 0); out of memory ends the program with
    // `failure`. TakeBack gives either kind back.
    static void* Take(size_t size, const char* label, const char* failure, uint8* poolClass);
    static void TakeBack(void* block, uint8 poolClass);

    // Blocks given out and not taken back.
    static size_t BlocksInUse;
    // Chunks held.
    static size_t ChunkCount;

    // Gives every chunk back when no block is in use; false (and nothing
    // changes) otherwise.
    static bool Release();

    // Bytes that must have been freed since the last walk before Trim walks
    // the free lists again: a few chunks' worth are kept for reuse, and a
    // walk for less is not worth it.
    static constexpr size_t TrimThreshold = 4 * (size_t)ChunkSize;
    // Gives back every chunk, the newest aside, whose blocks are all free,
    // taking their blocks off the free lists; the number given back. The
    // collector calls it after a sweep, so that memory a burst of objects
    // took returns to the system once they are gone.
    static size_t Trim();
};

#endif /* ENGINE_BYTECODE_OBJECTPOOL_H */
