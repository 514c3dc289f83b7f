// The abstract byte stream: its default operations and every typed read and write,
// built on the raw reads and writes.

#include <Engine/IO/Stream.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/Compression/ZLibStream.h>

// Copies are staged through a block of at most this many bytes, so copying
// a large file does not need a second copy of it in memory.
static const size_t COPY_CHUNK = 1 << 20;

// Destroys the object itself, so a stream must come from new and must not be touched after Close.
// The virtual destructor makes this delete end the derived object too.
void Stream::Close() {
    delete this;
}
void Stream::Seek(int64 offset) {}
void Stream::SeekEnd(int64 offset) {}
void Stream::Skip(int64 offset) {}
uint64 Stream::Position() {
    return 0;
}
uint64 Stream::Length() {
    return 0;
}
// A stream that does not override this delivers no bytes, so its typed reads give zero and its
// string reads stop at the first byte.
size_t Stream::ReadBytes(void* data, size_t n) {
    return 0;
}
size_t Stream::WriteBytes(void* data, size_t n) {
    return 0;
}
Stream::~Stream() {}

// Typed reads. The value starts zeroed, so bytes the stream cannot supply
// read as zero: a little-endian value keeps what was read in its low bytes,
// a big-endian value gets zeros in its low bytes.

template <size_t N>
static uint64 ReadLittle(Stream* stream) {
    uint8 bytes[N] = {0};
    stream->ReadBytes(bytes, N);
    uint64 value = 0;
    // Goes from the last byte down so that the first ends up lowest: bytes 34 12 give 0x12, then
    // 0x1234. If only 34 could be read, the result is 0x0034.
    for (size_t i = N; i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

template <size_t N>
static uint64 ReadBig(Stream* stream) {
    uint64 value = 0;
    // A missing byte still shifts a zero in: 12 34 gives 0x1234, while 12 followed by the end of
    // the stream gives 0x1200.
    for (size_t i = 0; i < N; i++)
        value = (value << 8) | stream->ReadByte();
    return value;
}

uint8 Stream::ReadByte() {
    // This zero is what comes back when ReadBytes delivers nothing. ReadString, SkipString and
    // ReadLine rely on it to stop at the end of the stream.
    uint8 data = 0;
    ReadBytes(&data, 1);
    return data;
}
uint16 Stream::ReadUInt16() {
    return (uint16)ReadLittle<2>(this);
}
uint16 Stream::ReadUInt16BE() {
    return (uint16)ReadBig<2>(this);
}
uint32 Stream::ReadUInt32() {
    return (uint32)ReadLittle<4>(this);
}
uint32 Stream::ReadUInt32BE() {
    return (uint32)ReadBig<4>(this);
}
uint64 Stream::ReadUInt64() {
    return ReadLittle<8>(this);
}
int16 Stream::ReadInt16() {
    // The same 16 bits taken as signed: bytes FE FF read as 65534 and come back as -2.
    return (int16)ReadUInt16();
}
int16 Stream::ReadInt16BE() {
    return (int16)ReadUInt16BE();
}
int32 Stream::ReadInt32() {
    return (int32)ReadUInt32();
}
int32 Stream::ReadInt32BE() {
    return (int32)ReadUInt32BE();
}
int64 Stream::ReadInt64() {
    return (int64)ReadUInt64();
}
float Stream::ReadFloat() {
    uint32 bits = ReadUInt32();
    float value;
    // Copies the bit pattern instead of converting the number, so bytes 00 00 80 3F become 1.0f,
    // not 1065353216.
    memcpy(&value, &bits, sizeof value);
    return value;
}

// Second pass of the terminator-delimited reads: the first pass has moved
// from start to just past the terminator (or to the end); step back and
// read those bytes into a block with one more zero.
static char* ReadBackFrom(Stream* stream, uint64 start, const char* label) {
    uint64 end = stream->Position();
    // If the position did not advance, n is 0 and the block holds just the added zero.
    size_t n = end > start ? (size_t)(end - start) : 0;
    char* block = (char*)Memory::TrackedMalloc(label, n + 1);
    if (!block)
        return NULL;
    size_t got = 0;
    if (n) {
        // Going back n bytes and reading them again leaves the stream just past the terminator,
        // where the first pass ended. This needs a stream that can step backwards.
        stream->Skip(-(int64)n);
        got = stream->ReadBytes(block, n);
    }
    // Clears what the second read did not fill, plus the extra byte: with n = 5 and got = 3, bytes
    // 3 to 5 become zero.
    memset(block + got, 0, n + 1 - got);
    return block;
}

char* Stream::ReadString() {
    // For bytes 41 42 00 the scan moves 3 bytes and the returned block has 4: the text, its own
    // zero and the added one.
    uint64 start = Position();
    // ReadByte gives 0 at the end without advancing, so this also stops there.
    while (ReadByte() != 0)
        ;
    return ReadBackFrom(this, start, "Stream::ReadString");
}

// Leaves the stream where ReadString would, but allocates nothing and never steps back.
void Stream::SkipString() {
    while (ReadByte() != 0)
        ;
}

char* Stream::ReadLine() {
    uint64 start = Position();
    for (;;) {
        uint8 byte = ReadByte();
        // Only these two values stop the scan, so a carriage return before the line feed stays in
        // the returned text.
        if (byte == 0 || byte == '\n')
            break;
    }
    return ReadBackFrom(this, start, "Stream::ReadLine");
}

uint16* Stream::ReadUnicodeString() {
    const char* label = "Stream::ReadUnicodeString";
    uint64 start = Position();
    bool terminated = false;
    for (;;) {
        uint8 unit[2];
        // Reading whole units lets a single zero byte pass, as in 41 00; only two zero bytes in
        // the same unit end the string.
        if (ReadBytes(unit, 2) < 2)
            break;
        if (unit[0] == 0 && unit[1] == 0) {
            terminated = true;
            break;
        }
    }
    uint64 end = Position();
    size_t n = end > start ? (size_t)(end - start) : 0;
    // Nothing was read, so the caller gets an empty string; null is left to mean a failed
    // allocation.
    if (n == 0)
        return (uint16*)Memory::TrackedCalloc(label, 1, sizeof(uint16));

    // A stream that ended inside a unit leaves an odd count; the block
    // rounds it up and adds the zero unit the stream did not supply.
    size_t units = (n + 1) / 2 + (terminated ? 0 : 1);
    // The zeroed block supplies the terminator and the other half of a cut unit. Five bytes
    // without a terminator need 3 + 1 = 4 units; six bytes ending in a zero unit need 3.
    uint16* block = (uint16*)Memory::TrackedCalloc(label, units, sizeof(uint16));
    if (!block)
        return NULL;
    Skip(-(int64)n);
    ReadBytes(block, n);
    return block;
}

char* Stream::ReadHeaderedString() {
    // WriteHeaderedString counts its terminating zero, so "abc" is stored with a count of 4 and
    // comes back in a block of 5 bytes.
    size_t n = ReadByte();
    char* block = (char*)Memory::TrackedMalloc("Stream::ReadHeaderedString", n + 1);
    if (!block)
        return NULL;
    size_t got = n ? ReadBytes(block, n) : 0;
    // A short read is padded with zeros, and a count of 0 gives a block holding one zero.
    memset(block + got, 0, n + 1 - got);
    return block;
}

// Typed writes: little-endian values go out in one WriteBytes call,
// big-endian ones as single bytes, most significant first.

template <size_t N>
static void WriteLittle(Stream* stream, uint64 value) {
    uint8 bytes[N];
    // Shifting takes the low byte first whatever the host's byte order: 0x1234 with N = 2 becomes
    // 34 12.
    for (size_t i = 0; i < N; i++)
        bytes[i] = (uint8)(value >> (8 * i));
    stream->WriteBytes(bytes, N);
}

template <size_t N>
static void WriteBig(Stream* stream, uint64 value) {
    // The index runs from N - 1 down to 0, so 0x1234 goes out as 12, then 34.
    for (size_t i = N; i-- > 0;)
        stream->WriteByte((uint8)(value >> (8 * i)));
}

void Stream::WriteByte(uint8 data) {
    WriteBytes(&data, 1);
}
void Stream::WriteUInt16(uint16 data) {
    WriteLittle<2>(this, data);
}
void Stream::WriteUInt16BE(uint16 data) {
    WriteBig<2>(this, data);
}
void Stream::WriteUInt32(uint32 data) {
    WriteLittle<4>(this, data);
}
void Stream::WriteUInt32BE(uint32 data) {
    WriteBig<4>(this, data);
}
void Stream::WriteUInt64(uint64 data) {
    WriteLittle<8>(this, data);
}
void Stream::WriteInt16(int16 data) {
    // -2 becomes 0xFFFE and is stored as FE FF, which ReadInt16 turns back into -2.
    WriteLittle<2>(this, (uint16)data);
}
void Stream::WriteInt16BE(int16 data) {
    WriteBig<2>(this, (uint16)data);
}
void Stream::WriteInt32(int32 data) {
    WriteLittle<4>(this, (uint32)data);
}
void Stream::WriteInt32BE(int32 data) {
    WriteBig<4>(this, (uint32)data);
}
void Stream::WriteInt64(int64 data) {
    WriteLittle<8>(this, (uint64)data);
}
void Stream::WriteFloat(float data) {
    uint32 bits;
    // Moves the exact bits for ReadFloat to restore; a plain cast to an integer would drop the
    // fraction.
    memcpy(&bits, &data, sizeof bits);
    WriteLittle<4>(this, bits);
}

void Stream::WriteString(const char* string) {
    // A null string is written as an empty one, so a single zero byte still goes out for
    // ReadString to find.
    if (!string)
        string = "";
    WriteBytes((void*)string, strlen(string) + 1);
}

bool Stream::WriteHeaderedString(const char* string) {
    if (!string)
        string = "";
    size_t length = strlen(string);
    // 254 bytes give a count of 255, the largest one byte holds. With 255 the count would be 256,
    // which wraps to 0.
    if (length >= 255) {
        Log::Print(Log::LOG_ERROR, "Cannot write a headered string of %zu bytes (at most 254)!", length);
        return false;
    }
    WriteByte((uint8)(length + 1));
    WriteBytes((void*)string, length + 1);
    return true;
}

bool Stream::CopyTo(Stream* dest) {
    uint64 position = Position();
    uint64 length = Length();
    // A null dest is a failure, but having nothing left to copy is a success. The test also keeps
    // the subtraction below from wrapping when the position lies past the end.
    if (!dest || position >= length)
        return dest != NULL;

    uint64 left = length - position;
    size_t chunk = left < COPY_CHUNK ? (size_t)left : COPY_CHUNK;
    void* block = Memory::Malloc(chunk);
    if (!block)
        return false;
    bool complete = true;
    while (left) {
        // With 2.5 MiB left, the passes take 1 MiB, 1 MiB and 0.5 MiB.
        size_t want = left < chunk ? (size_t)left : chunk;
        size_t got = ReadBytes(block, want);
        // Bytes from a short read are still passed on before the copy is reported as incomplete.
        if (got && dest->WriteBytes(block, got) != got) {
            complete = false;
            break;
        }
        // Without this exit, a read that delivers nothing would leave the loop running, since left
        // would not shrink.
        if (got != want) {
            complete = false;
            break;
        }
        left -= got;
    }
    Memory::Free(block);
    return complete;
}

// Compressed blocks.

bool Stream::ReadCompressedHeader(uint32* compressedSize, uint32* uncompressedSize) {
    uint8 header[8];
    if (ReadBytes(header, sizeof header) != sizeof header) {
        Log::Print(Log::LOG_ERROR, "Compressed block header is cut short!");
        return false;
    }
    // The block size 0E 00 00 00 means 14, so 10 compressed bytes follow the header. The cast on
    // the top byte keeps values of 128 and up from being shifted into an int's sign bit.
    uint32 blockSize = header[0] | (header[1] << 8) | (header[2] << 16) | ((uint32)header[3] << 24);
    *uncompressedSize = ((uint32)header[4] << 24) | (header[5] << 16) | (header[6] << 8) | header[7];
    // Has to come before the subtractions below: a block size of 3 minus 4 would wrap to
    // 4294967295.
    if (blockSize < 4) {
        Log::Print(Log::LOG_ERROR, "Compressed block size %u is below 4!", blockSize);
        return false;
    }
    uint64 position = Position();
    uint64 length = Length();
    uint64 remaining = position < length ? length - position : 0;
    if (blockSize - 4 > remaining) {
        Log::Print(Log::LOG_ERROR, "Compressed block of %u bytes runs past the end of the stream (%llu bytes left)!",
            blockSize - 4, (unsigned long long)remaining);
        return false;
    }
    *compressedSize = blockSize - 4;
    return true;
}

bool Stream::InflateBlock(void* out, size_t capacity, void* compressed, uint32 compressedSize,
    uint32 uncompressedSize, bool exact) {
    // Settled before zlib is called, because ReadAndInflateBlock passes a null pointer for such a
    // block.
    if (compressedSize == 0) {
        if (uncompressedSize == 0)
            return true;
        Log::Print(Log::LOG_ERROR, "Compressed block holds no data but claims %u bytes!", uncompressedSize);
        return false;
    }
    size_t written = 0;
    int status = ZLibStream::Decompress(out, capacity, compressed, compressedSize, &written);
    if (status != 0) {
        Log::Print(Log::LOG_ERROR, "Compressed block does not inflate completely into %zu bytes (zlib status %d)!",
            capacity, status);
        return false;
    }
    // The capacity only stops a block that is too long. One that claims 100 bytes but ends after
    // 80 gets this far and is refused here.
    if (exact && written != uncompressedSize) {
        Log::Print(Log::LOG_ERROR, "Compressed block inflates to %zu bytes instead of %u!", written,
            uncompressedSize);
        return false;
    }
    return true;
}

bool Stream::ReadAndInflateBlock(void* out, size_t capacity, uint32 compressedSize, uint32 uncompressedSize,
    bool exact) {
    if (compressedSize == 0)
        return InflateBlock(out, capacity, NULL, 0, uncompressedSize, exact);

    void* compressed = Memory::Malloc(compressedSize);
    if (!compressed) {
        Log::Print(Log::LOG_ERROR, "Out of memory for a compressed block of %u bytes!", compressedSize);
        return false;
    }
    // The header check relied on Length(), so the bytes actually delivered are counted again
    // before inflating.
    size_t got = ReadBytes(compressed, compressedSize);
    bool ok = false;
    if (got != compressedSize)
        Log::Print(Log::LOG_ERROR, "Compressed block is cut short (%zu of %u bytes)!", got, compressedSize);
    else
        ok = InflateBlock(out, capacity, compressed, compressedSize, uncompressedSize, exact);
    Memory::Free(compressed);
    return ok;
}

uint32 Stream::ReadCompressed(void* out) {
    uint32 compressedSize, uncompressedSize;
    if (!ReadCompressedHeader(&compressedSize, &uncompressedSize))
        return 0;
    // The claimed size doubles as the capacity, so out must already have room for it.
    if (!ReadAndInflateBlock(out, uncompressedSize, compressedSize, uncompressedSize, true))
        return 0;
    // A sound block that claims 0 bytes also returns 0, the same value as a failure.
    return uncompressedSize;
}

size_t Stream::ReadCompressed(void* out, size_t size) {
    uint32 compressedSize, uncompressedSize;
    if (!ReadCompressedHeader(&compressedSize, &uncompressedSize))
        return 0;
    if (!ReadAndInflateBlock(out, size, compressedSize, uncompressedSize, false))
        return 0;
    // This is the caller's capacity, not the number of bytes inflated, which may be smaller.
    return size;
}
