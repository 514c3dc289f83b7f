#ifndef ENGINE_IO_MEMORYSTREAM_H
#define ENGINE_IO_MEMORYSTREAM_H

#include <Engine/IO/Stream.h>

// A stream over a block of memory, owned or borrowed. Position() is
// Pointer - PointerStart; positioning does not clamp, so Pointer may lie
// outside the block and only reads and writes guard against it.
//
// Writes past the end grow the block to exactly the new end, zero-filling
// any gap a seek past the end left. An owned block grows in place; a
// borrowed one is never touched: its bytes are copied into a new block that
// the stream then owns, so the lender's pointer stays valid (and no longer
// sees the stream's bytes).
class MemoryStream : public Stream {
public:
    uint8* Pointer = NULL;      // current byte
    uint8* PointerStart = NULL; // first byte of the block
    uint64 Size = 0;            // length of the stream
    bool Owned = false;         // Close frees the block

    // An owned, zeroed block of size bytes.
    static MemoryStream* New(size_t size);
    // Wraps a borrowed block; null for a null buffer. Setting Owned
    // afterwards hands the block (from the engine allocator) over.
    static MemoryStream* New(void* buffer, size_t size);
    // An owned copy of the bytes that remain in source (from its position
    // to its end), positioned at 0; null when they cannot all be copied.
    // The source is neither rewound nor closed.
    static MemoryStream* New(Stream* source);

    void Close() override;
    void Seek(int64 offset) override;
    void SeekEnd(int64 offset) override;
    void Skip(int64 offset) override;
    uint64 Position() override;
    uint64 Length() override;
    size_t ReadBytes(void* data, size_t n) override;
    // Inflate straight from the block, then step over the block's bytes.
    uint32 ReadCompressed(void* out) override;
    size_t ReadCompressed(void* out, size_t size) override;
    // Returns n, or 0 with the stream unchanged when the write cannot be
    // made (the block cannot grow, or the position lies before the start).
    size_t WriteBytes(void* data, size_t n) override;

private:
    bool Grow(uint64 size);
};

#endif /* ENGINE_IO_MEMORYSTREAM_H */
