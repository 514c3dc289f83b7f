// The read-only stream over inflated zlib data, and the engine's one-shot inflate.

#include <Engine/IO/Compression/ZLibStream.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>

#include <climits>
#include <new>
#include <zlib.h>

int ZLibStream::Decompress(void* dst, size_t dstSize, void* src, size_t srcSize, size_t* written) {
    if (written)
        *written = 0;

    // zlib refuses a null output pointer even for an empty buffer.
    uint8 spare;
    if (!dst) {
        dst = &spare;
        dstSize = 0;
    }
    if (!src)
        srcSize = 0;

    z_stream zs;
    memset(&zs, 0, sizeof zs);
    int status = inflateInit(&zs);
    if (status != Z_OK)
        return status == Z_MEM_ERROR ? Z_MEM_ERROR : Z_STREAM_ERROR;

    // zlib counts in 32-bit units, so larger buffers are handed over in
    // slices; every pass that returns Z_OK has made progress, and zlib
    // answers Z_BUF_ERROR once none is possible, so the loop ends.
    size_t inLeft = srcSize, outLeft = dstSize;
    zs.next_in = (Bytef*)src;
    zs.next_out = (Bytef*)dst;
    for (;;) {
        if (zs.avail_in == 0 && inLeft) {
            uInt slice = inLeft < UINT_MAX ? (uInt)inLeft : UINT_MAX;
            zs.avail_in = slice;
            inLeft -= slice;
        }
        if (zs.avail_out == 0 && outLeft) {
            uInt slice = outLeft < UINT_MAX ? (uInt)outLeft : UINT_MAX;
            zs.avail_out = slice;
            outLeft -= slice;
        }
        status = inflate(&zs, Z_NO_FLUSH);
        if (status != Z_OK)
            break;
    }
    size_t produced = dstSize - outLeft - zs.avail_out;
    inflateEnd(&zs);

    if (written)
        *written = produced;
    if (status == Z_STREAM_END)
        return Z_OK;
    // No dictionary is ever supplied, so a stream that asks for one is as
    // unreadable as a damaged one.
    if (status == Z_NEED_DICT)
        return Z_DATA_ERROR;
    return status;
}

int ZLibStream::Decompress(void* src, size_t srcSize) {
    return Decompress(Buffer, (size_t)Size, src, srcSize);
}

uint64 ZLibStream::MaxInflatedSize(uint64 compressedSize) {
    if (compressedSize > UINT64_MAX / 1032)
        return UINT64_MAX;
    return compressedSize * 1032;
}

// Inflates the mode 1 layout from the source's current position.
static bool InflateSource(ZLibStream* stream, Stream* source) {
    uint64 position = source->Position();
    uint64 length = source->Length();
    uint64 remaining = position < length ? length - position : 0;
    if (remaining < 4) {
        Log::Print(Log::LOG_ERROR, "ZLibStream source is too short (%llu bytes)!", (unsigned long long)remaining);
        return false;
    }
    uint64 compressedSize = remaining - 4;
    uint32 size = source->ReadUInt32BE();
    if (size > ZLibStream::MaxInflatedSize(compressedSize)) {
        Log::Print(Log::LOG_ERROR, "ZLibStream size %u cannot come from %llu compressed bytes!", size,
            (unsigned long long)compressedSize);
        return false;
    }
    if (size == 0)
        return true;

    void* compressed = Memory::Malloc((size_t)compressedSize);
    stream->Buffer = Memory::Malloc(size);
    if (!compressed || !stream->Buffer) {
        Log::Print(Log::LOG_ERROR, "Out of memory for a ZLibStream of %u bytes!", size);
        Memory::Free(compressed);
        return false;
    }
    stream->Size = size;

    bool ok = false;
    size_t written = 0;
    if (source->ReadBytes(compressed, (size_t)compressedSize) != compressedSize)
        Log::Print(Log::LOG_ERROR, "ZLibStream source is cut short!");
    else if (ZLibStream::Decompress(stream->Buffer, size, compressed, (size_t)compressedSize, &written) != Z_OK ||
        written != size)
        Log::Print(Log::LOG_ERROR, "ZLibStream data does not inflate to its %u bytes!", size);
    else
        ok = true;
    Memory::Free(compressed);
    return ok;
}

ZLibStream* ZLibStream::New(Stream* source, uint32 mode) {
    if (!source)
        return NULL;
    ZLibStream* stream = new (std::nothrow) ZLibStream;
    if (!stream)
        return NULL;
    stream->Source = source;
    stream->Mode = mode;
    if (mode == 1 && !InflateSource(stream, source)) {
        stream->Close();
        return NULL;
    }
    return stream;
}

void ZLibStream::Close() {
    if (Buffer) {
        Memory::Free(Buffer);
        Buffer = NULL;
        Size = 0;
    }
    delete this;
}

// The position stays within the inflated bytes: moves are clamped to
// 0 and Size.
static uint64 MoveFrom(uint64 base, int64 offset, uint64 size) {
    if (offset >= 0)
        return size - base < (uint64)offset ? size : base + (uint64)offset;
    uint64 back = 0 - (uint64)offset;
    return back > base ? 0 : base - back;
}

void ZLibStream::Seek(int64 offset) {
    Cursor = MoveFrom(0, offset, Size);
}
void ZLibStream::SeekEnd(int64 offset) {
    Cursor = MoveFrom(Size, offset, Size);
}
void ZLibStream::Skip(int64 offset) {
    Cursor = MoveFrom(Cursor, offset, Size);
}
uint64 ZLibStream::Position() {
    return Cursor;
}
uint64 ZLibStream::Length() {
    return Size;
}

size_t ZLibStream::ReadBytes(void* data, size_t n) {
    uint64 available = Size - Cursor;
    if (n > available)
        n = (size_t)available;
    if (n) {
        memcpy(data, (uint8*)Buffer + Cursor, n);
        Cursor += n;
    }
    return n;
}

size_t ZLibStream::WriteBytes(void* data, size_t n) {
    return 0;
}
