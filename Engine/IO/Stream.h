#ifndef ENGINE_IO_STREAM_H
#define ENGINE_IO_STREAM_H

#include <Engine/Includes/Standard.h>

// The engine's abstract byte stream. Derived streams fill the small table of
// virtual operations (positioning, raw reads and writes, compressed reads,
// closing); every typed read and write below is built on ReadBytes and
// WriteBytes, so all streams share one byte layout.
//
// A stream is made by its class's static New and ends only through Close,
// which releases what it holds and destroys the object. Destructors are
// empty on purpose: nothing may be released twice.
//
// Typed reads never report a short read: bytes the stream cannot supply
// read as zero. Strings handed out are engine allocator blocks that the
// caller releases with Memory::Free.
class Stream {
public:
    // Virtual table, in this order for every stream.
    virtual void Close();
    virtual void Seek(int64 offset);
    virtual void SeekEnd(int64 offset);
    virtual void Skip(int64 offset);
    virtual uint64 Position();
    virtual uint64 Length();
    virtual size_t ReadBytes(void* data, size_t n);
    // Reads one compressed block into out, which must hold the block's
    // stored uncompressed size; returns that size, or 0 when the block is
    // malformed or does not inflate to exactly that size.
    virtual uint32 ReadCompressed(void* out);
    // Reads one compressed block into out, whose capacity is size bytes;
    // returns size, or 0 when the block is malformed or its zlib stream
    // does not end within the capacity. Bytes past what inflated are left
    // as they were.
    virtual size_t ReadCompressed(void* out, size_t size);
    virtual size_t WriteBytes(void* data, size_t n);
    virtual ~Stream();

    uint8 ReadByte();
    uint16 ReadUInt16();
    uint16 ReadUInt16BE();
    uint32 ReadUInt32();
    uint32 ReadUInt32BE();
    uint64 ReadUInt64();
    int16 ReadInt16();
    int16 ReadInt16BE();
    int32 ReadInt32();
    int32 ReadInt32BE();
    int64 ReadInt64();
    float ReadFloat();

    // Up to and including the next zero byte (or the end), plus a zero.
    char* ReadString();
    void SkipString();
    // As ReadString, but also stops after a line feed, which is kept.
    char* ReadLine();
    // 16-bit little-endian units up to and including the next zero unit;
    // always ends with a zero unit.
    uint16* ReadUnicodeString();
    // An 8-bit count, then that many bytes; returns them with a zero after.
    char* ReadHeaderedString();

    void WriteByte(uint8 data);
    void WriteUInt16(uint16 data);
    void WriteUInt16BE(uint16 data);
    void WriteUInt32(uint32 data);
    void WriteUInt32BE(uint32 data);
    void WriteUInt64(uint64 data);
    void WriteInt16(int16 data);
    void WriteInt16BE(int16 data);
    void WriteInt32(int32 data);
    void WriteInt32BE(int32 data);
    void WriteInt64(int64 data);
    void WriteFloat(float data);

    // The text and its terminating zero.
    void WriteString(const char* string);
    // A count byte of length + 1, the text and its terminating zero. The
    // count is one byte, so texts of 255 bytes or more cannot be read back:
    // they are refused (logged, nothing written) and false is returned.
    bool WriteHeaderedString(const char* string);

    // Copies the rest of this stream (from Position() to Length()) into
    // dest; true when every one of those bytes was read and written.
    bool CopyTo(Stream* dest);

protected:
    // The 8-byte header of a compressed block: a little-endian block size
    // (4 plus the compressed byte count) and a big-endian uncompressed size.
    // Reads it and checks that the compressed bytes lie within the stream;
    // on failure logs and returns false. The stream is left after the
    // header either way.
    bool ReadCompressedHeader(uint32* compressedSize, uint32* uncompressedSize);
    // Inflates a block's compressed bytes into out (capacity bytes). With
    // exact set the block must inflate to exactly uncompressedSize bytes,
    // otherwise its zlib stream must end within the capacity. A block with
    // no compressed bytes leaves out untouched and is sound only when it
    // claims to be empty. Logs and returns false on failure.
    static bool InflateBlock(void* out, size_t capacity, void* compressed, uint32 compressedSize,
        uint32 uncompressedSize, bool exact);
    // Reads a block's compressed bytes through ReadBytes, then InflateBlock.
    bool ReadAndInflateBlock(void* out, size_t capacity, uint32 compressedSize, uint32 uncompressedSize,
        bool exact);
};

#endif /* ENGINE_IO_STREAM_H */
