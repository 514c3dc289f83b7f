// Image files for the scene tests.
#include "SceneTestUtils.h"

#include <zlib.h>

static void PutBE32(std::vector<uint8>& out, uint32 value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((uint8)(value >> shift));
}

static void PutChunk(std::vector<uint8>& out, const char* type, const std::vector<uint8>& data) {
    PutBE32(out, (uint32)data.size());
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
    compress(packed.data(), &packedSize, rows.data(), (uLong)rows.size());
    packed.resize(packedSize);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}
