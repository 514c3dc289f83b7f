// Streams over a block of memory, owned or borrowed, that grow as they are written.

#include <Engine/IO/MemoryStream.h>

#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/ByteCursor.h>

#include <new>

// Keeps a stream as a block start, a current pointer and a size, so the position is the distance
// between the two pointers. Streams either own their block or borrow the caller's. A write that
// ends past the block goes through Grow, which replaces the block and leaves the stream owning it.
// Close frees the block only when it is owned.
MemoryStream* MemoryStream::New(size_t size) {
    // One byte at least, so an empty stream still has a block to grow from.
    void* buffer = Memory::Calloc(size ? size : 1, 1);
    if (!buffer)
        return NULL;
    MemoryStream* stream = New(buffer, size);
    if (!stream) {
        Memory::Free(buffer);
        return NULL;
    }
    stream->Owned = true;
    return stream;
}

// Borrows the buffer: it must outlive the stream or the first write that grows it, and later
// writes no longer reach the caller's memory.
MemoryStream* MemoryStream::New(void* buffer, size_t size) {
    if (!buffer)
        return NULL;
    MemoryStream* stream = new (std::nothrow) MemoryStream;
    if (!stream)
        return NULL;
    stream->Pointer = stream->PointerStart = (uint8*)buffer;
    stream->Size = size;
    return stream;
}

// Copies what lies between the source's position and its end into an owned block; the source is
// left open, and a source at or past its end gives an empty stream.
MemoryStream* MemoryStream::New(Stream* source) {
    if (!source)
        return NULL;
    uint64 position = source->Position();
    uint64 length = source->Length();
    uint64 remaining = position < length ? length - position : 0;
    if (remaining > SIZE_MAX)
        return NULL;
    MemoryStream* stream = New((size_t)remaining);
    if (!stream)
        return NULL;
    if (!source->CopyTo(stream)) {
        stream->Close();
        return NULL;
    }
    // Copying moves the position, so it goes back to the first byte for the reader.
    stream->Seek(0);
    return stream;
}

void MemoryStream::Close() {
    if (Owned)
        Memory::Free(PointerStart);
    delete this;
}

void MemoryStream::Seek(int64 offset) {
    Pointer = ByteCursor::Moved(PointerStart, offset);
}
void MemoryStream::SeekEnd(int64 offset) {
    Pointer = ByteCursor::Moved(PointerStart, (int64)Size + offset);
}
void MemoryStream::Skip(int64 offset) {
    Pointer = ByteCursor::Moved(Pointer, offset);
}
uint64 MemoryStream::Position() {
    return (uint64)ByteCursor::Distance(Pointer, PointerStart);
}
uint64 MemoryStream::Length() {
    return Size;
}

size_t MemoryStream::ReadBytes(void* data, size_t n) {
    return ByteCursor::ReadAt(&Pointer, PointerStart, Size, data, n);
}

uint32 MemoryStream::ReadCompressed(void* out) {
    uint32 compressedSize, uncompressedSize;
    if (!ReadCompressedHeader(&compressedSize, &uncompressedSize))
        return 0;
    // The header check keeps the compressed bytes within the block.
    bool ok = InflateBlock(out, uncompressedSize, Pointer, compressedSize, uncompressedSize, true);
    // Moves past the block even when inflating failed, so the position does not depend on the
    // result.
    Pointer += compressedSize;
    return ok ? uncompressedSize : 0;
}

size_t MemoryStream::ReadCompressed(void* out, size_t size) {
    uint32 compressedSize, uncompressedSize;
    if (!ReadCompressedHeader(&compressedSize, &uncompressedSize))
        return 0;
    bool ok = InflateBlock(out, size, Pointer, compressedSize, uncompressedSize, false);
    Pointer += compressedSize;
    // Success reports the size the caller asked for, not the uncompressed size from the header.
    return ok ? size : 0;
}

// Makes the block exactly size bytes long, keeping the position; the bytes
// between the old end and the position (a seek past the end) become zero.
// On failure nothing changes.
bool MemoryStream::Grow(uint64 size) {
    if (size > SIZE_MAX)
        return false;
    // Taken before the block is replaced, because both pointers are then rebuilt from it.
    uint64 position = Position();
    uint8* block;
    if (Owned) {
        block = (uint8*)Memory::Realloc(PointerStart, (size_t)size);
    }
    else {
        block = (uint8*)Memory::Malloc((size_t)size);
        if (block)
            memcpy(block, PointerStart, (size_t)Size);
    }
    if (!block)
        return false;
    // With Size 4 and position 6, a 3-byte write grows the block to 9: bytes 4 and 5 are zeroed
    // here, and the data fills 6 to 8.
    if (position > Size)
        memset(block + Size, 0, (size_t)(position - Size));
    PointerStart = block;
    Pointer = block + position;
    Size = size;
    Owned = true;
    return true;
}

size_t MemoryStream::WriteBytes(void* data, size_t n) {
    int64 offset = ByteCursor::Distance(Pointer, PointerStart);
    if (offset < 0 || n == 0)
        return 0;
    uint64 position = (uint64)offset;
    // Without this, position + n could wrap to a small sum and skip the growth.
    if (n > UINT64_MAX - position)
        return 0;
    if (position + n > Size && !Grow(position + n))
        return 0;
    memcpy(Pointer, data, n);
    Pointer += n;
    return n;
}
