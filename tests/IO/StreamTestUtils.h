#ifndef TESTS_IO_STREAMTESTUTILS_H
#define TESTS_IO_STREAMTESTUTILS_H

#include "TestUtils.h"

#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/MemoryStream.h>

#include <string>
#include <vector>
#include <zlib.h>

typedef std::vector<uint8> Bytes;

static inline Bytes BytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Bytes that do not repeat in short cycles, so that a wrong offset shows.
static inline Bytes Pattern(size_t n) {
    Bytes bytes(n);
    for (size_t i = 0; i < n; i++)
        bytes[i] = (uint8)((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// One zlib stream (RFC 1950) of the bytes, as outside tools write them.
static inline Bytes Compress(const Bytes& data, int level = Z_DEFAULT_COMPRESSION) {
    uLongf size = compressBound(data.size());
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), data.size(), level), Z_OK);
    out.resize(size);
    return out;
}

static inline void AppendUInt32(Bytes* bytes, uint32 value) {
    for (int i = 0; i < 4; i++)
        bytes->push_back((uint8)(value >> (8 * i)));
}

static inline void AppendUInt32BE(Bytes* bytes, uint32 value) {
    for (int i = 3; i >= 0; i--)
        bytes->push_back((uint8)(value >> (8 * i)));
}

// A compressed block: little-endian block size (4 + compressed bytes),
// big-endian uncompressed size, then the zlib bytes.
static inline Bytes Block(const Bytes& zlib, uint32 uncompressedSize) {
    Bytes block;
    AppendUInt32(&block, (uint32)zlib.size() + 4);
    AppendUInt32BE(&block, uncompressedSize);
    block.insert(block.end(), zlib.begin(), zlib.end());
    return block;
}

// A stream that borrows the vector's bytes.
static inline MemoryStream* Borrow(Bytes& bytes) {
    static uint8 empty;
    return MemoryStream::New(bytes.empty() ? &empty : bytes.data(), bytes.size());
}

// Everything the stream holds from its position on.
static inline Bytes Rest(Stream* stream) {
    Bytes bytes;
    uint8 byte;
    while (stream->ReadBytes(&byte, 1) == 1)
        bytes.push_back(byte);
    return bytes;
}

#endif /* TESTS_IO_STREAMTESTUTILS_H */
