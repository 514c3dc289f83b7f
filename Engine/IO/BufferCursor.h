#ifndef ENGINE_IO_BUFFERCURSOR_H
#define ENGINE_IO_BUFFERCURSOR_H

#include <Engine/Includes/Standard.h>

// Pointer arithmetic shared by the streams over a block of memory
// (MemoryStream, ResourceStream). Their positioning does not clamp, so the
// read pointer may lie anywhere, even before the block; the arithmetic is
// done on integers so that such a pointer is never undefined behaviour, and
// only the reads and writes look at the bytes.
namespace BufferCursor {

// Signed distance of pointer from start.
static inline int64 Offset(const uint8* pointer, const uint8* start) {
    return (int64)((uintptr_t)pointer - (uintptr_t)start);
}

static inline uint8* Move(uint8* base, int64 offset) {
    return (uint8*)((uintptr_t)base + (uintptr_t)offset);
}

// Copies up to n bytes from the cursor within a block of size bytes and
// advances it; nothing when the cursor lies outside the block.
static inline size_t Read(uint8** pointer, const uint8* start, uint64 size, void* data, size_t n) {
    int64 offset = Offset(*pointer, start);
    if (offset < 0 || (uint64)offset >= size)
        return 0;
    uint64 available = size - (uint64)offset;
    if (n > available)
        n = (size_t)available;
    if (n) {
        memcpy(data, *pointer, n);
        *pointer += n;
    }
    return n;
}

} // namespace BufferCursor

#endif /* ENGINE_IO_BUFFERCURSOR_H */
