// Image files for the scene tests: PNG and GIF.
#include "SceneTestUtils.h"

#include <zlib.h>

// Builds small images in memory, byte by byte, so that a test can write them out as resources. A
// PNG is a signature followed by chunks, each holding its length, type, data and checksum, with
// integers high byte first. A GIF has no such chunks: its integers go low byte first, and the
// pixels become 9-bit codes that are packed into bytes and then cut into short blocks.
static void PutBE32(std::vector<uint8>& out, uint32 value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((uint8)(value >> shift));
}

static void PutChunk(std::vector<uint8>& out, const char* type, const std::vector<uint8>& data) {
    PutBE32(out, (uint32)data.size());
    // The checksum covers type and data but not the length, so its start is marked after the
    // length is written.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBE32(out, (uint32)crc32(0, out.data() + start, (uInt)(out.size() - start)));
}

std::vector<uint8> MakePNG(uint32 width, uint32 height) {
    std::vector<uint8> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8> header;
    PutBE32(header, width);
    PutBE32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, no interlace
    PutChunk(png, "IHDR", header);

    // Each row: filter byte 0, then clear pixels.
    std::vector<uint8> rows((size_t)height * (1 + 4 * (size_t)width), 0);
    uLongf packedSize = compressBound((uLong)rows.size());
    std::vector<uint8> packed(packedSize);
    // packedSize goes in as the room available and comes out as the bytes used, which the resize
    // then keeps.
    compress(packed.data(), &packedSize, rows.data(), (uLong)rows.size());
    packed.resize(packedSize);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

std::vector<uint8> MakeGIF(uint32 width, uint32 height, const std::vector<uint32>& palette,
    const std::vector<uint8>& indices) {
    std::vector<uint8> gif = {'G', 'I', 'F', '8', '9', 'a'};
    auto put16 = [&gif](uint32 value) {
        gif.push_back((uint8)value);
        gif.push_back((uint8)(value >> 8));
    };
    put16(width);
    put16(height);
    gif.insert(gif.end(), {0xF7, 0, 0}); // a global table of 256 colours
    for (int i = 0; i < 256; i++) {
        uint32 color = i < (int)palette.size() ? palette[i] : 0;
        gif.insert(gif.end(), {(uint8)(color >> 16), (uint8)(color >> 8), (uint8)color});
    }
    gif.push_back(0x2C);
    put16(0);
    put16(0);
    put16(width);
    put16(height);
    gif.push_back(0);

    // Every pixel a 9-bit literal code, with a clear code often enough that
    // the code width never grows: no compression, any decoder reads it.
    std::vector<uint8> codes;
    uint32 bits = 0;
    int held = 0;
    // Fewer than 8 bits stay held between calls, lowest bits first. Code 256 puts out byte 0 and
    // holds one bit, 1; code 5 then gives 5 << 1 | 1, byte 0x0B, and holds two.
    auto emit = [&](uint32 code) {
        bits |= code << held;
        held += 9;
        while (held >= 8) {
            codes.push_back((uint8)bits);
            bits >>= 8;
            held -= 8;
        }
    };
    for (size_t i = 0; i < (size_t)width * height; i++) {
        if (i % 100 == 0)
            emit(256);
        emit(i < indices.size() ? indices[i] : 0);
    }
    emit(257);
    if (held)
        codes.push_back((uint8)bits);
    gif.push_back(8);
    // A block's length is one byte, hence at most 255; a zero length ends the series.
    for (size_t at = 0; at < codes.size(); at += 255) {
        size_t length = codes.size() - at < 255 ? codes.size() - at : 255;
        gif.push_back((uint8)length);
        gif.insert(gif.end(), codes.begin() + at, codes.begin() + at + length);
    }
    gif.push_back(0);
    gif.push_back(0x3B);
    return gif;
}
