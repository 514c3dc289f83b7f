#ifndef ENGINE_IO_COMPRESSION_ZLIBSTREAM_H
#define ENGINE_IO_COMPRESSION_ZLIBSTREAM_H

#include <Engine/IO/Stream.h>

// A read-only stream over the inflated bytes of one zlib stream, and the
// engine's one-shot inflate that compressed blocks and pack entries use.
//
// Mode 1 reads, from the source's current position, a big-endian 32-bit
// uncompressed size followed by one zlib stream that runs to the source's
// end, and inflates it whole; any other mode gives an empty stream. The
// source is neither owned nor closed.
class ZLibStream : public Stream {
public:
    Stream* Source = NULL;
    uint32 Mode = 0;
    void* Buffer = NULL; // the inflated bytes, owned
    uint64 Size = 0;     // length of Buffer
    uint64 Cursor = 0;   // read position within Buffer, at most Size

    static ZLibStream* New(Stream* source, uint32 mode);

    // Inflates the zlib stream at src (srcSize bytes) into dst, writing at
    // most dstSize bytes. Returns 0 when the stream inflated completely
    // within dstSize; otherwise a negative zlib status: -3 for damaged
    // data, -5 for a stream that is cut short or does not fit, -4 when the
    // inflater could not be made. The count of bytes written goes to
    // *written when it is given; on failure dst holds that many bytes of
    // what could be inflated.
    static int Decompress(void* dst, size_t dstSize, void* src, size_t srcSize, size_t* written = NULL);
    // Inflates src into Buffer (capacity Size), as the static form.
    int Decompress(void* src, size_t srcSize);

    // Upper bound of what a zlib stream of compressedSize bytes can inflate
    // to (deflate's best ratio is below 1032 to 1); stored sizes above it
    // are refused before anything is allocated.
    static uint64 MaxInflatedSize(uint64 compressedSize);

    void Close() override;
    void Seek(int64 offset) override;
    void SeekEnd(int64 offset) override;
    void Skip(int64 offset) override;
    uint64 Position() override;
    uint64 Length() override;
    size_t ReadBytes(void* data, size_t n) override;
    // Writes nothing and returns 0: the stream is read-only.
    size_t WriteBytes(void* data, size_t n) override;
};

#endif /* ENGINE_IO_COMPRESSION_ZLIBSTREAM_H */
