// Tile collision files for the collision tests and fixtures.
#include "TileCollisionWriter.h"

#include <zlib.h>

// Lowest byte first, whatever the host's byte order: 0x1234 is written as 34 12 00 00.
static void PutLE32(std::vector<uint8>& out, uint32 value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back((uint8)(value >> shift));
}

// Highest byte first. The size of the two planes, 77824 or 0x13000, becomes 00 01 30 00.
static void PutBE32(std::vector<uint8>& out, uint32 value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((uint8)(value >> shift));
}

static void PutPlane(std::vector<uint8>& data, const std::vector<RSDKTile>& plane) {
    // The count is fixed, so a plane takes 1024 * 38 = 38912 bytes whatever is given: a short list
    // is filled up with zero tiles and entries past 1024 are dropped.
    for (size_t i = 0; i < 1024; i++) {
        RSDKTile tile = i < plane.size() ? plane[i] : RSDKTile();
        data.insert(data.end(), tile.Heights, tile.Heights + 16);
        data.insert(data.end(), tile.Active, tile.Active + 16);
        data.insert(data.end(), {tile.Ceiling, tile.FloorAngle, tile.LeftWallAngle, tile.RightWallAngle,
                                    tile.RoofAngle, tile.Behavior});
    }
}

std::vector<uint8> WriteRSDKTileConfig(const std::vector<RSDKTile>& planeA, const std::vector<RSDKTile>& planeB) {
    std::vector<uint8> data;
    PutPlane(data, planeA);
    PutPlane(data, planeB);
    uLongf packedSize = compressBound((uLong)data.size());
    std::vector<uint8> packed(packedSize);
    // compress reads packedSize as the room there is and overwrites it with the bytes used, so the
    // buffer is cut to size only afterwards.
    compress(packed.data(), &packedSize, data.data(), (uLong)data.size());
    packed.resize(packedSize);

    std::vector<uint8> file = {'T', 'I', 'L', 0};
    // The length also counts the four size bytes that follow it.
    PutLE32(file, (uint32)packed.size() + 4);
    PutBE32(file, (uint32)data.size());
    file.insert(file.end(), packed.begin(), packed.end());
    return file;
}

std::vector<uint8> WriteZCOLTileConfig(const std::vector<ZCOLTile>& tiles, uint8 maskSize, int64 countOverride) {
    std::vector<uint8> file = {'T', 'C', 'O', 'L'};
    // An override of 0 is written too; only a negative one means the real count.
    PutLE32(file, countOverride >= 0 ? (uint32)countOverride : (uint32)tiles.size());
    file.insert(file.end(), {maskSize, 0, 0, 0});
    PutLE32(file, 0);
    for (const ZCOLTile& tile : tiles) {
        file.insert(file.end(), {tile.Ceiling, tile.Angle, tile.HasCollision});
        for (size_t i = 0; i < maskSize; i++)
            file.push_back(i < tile.Heights.size() ? tile.Heights[i] : 0);
    }
    return file;
}
