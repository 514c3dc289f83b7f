#ifndef TESTS_SCENE_TILECOLLISIONWRITER_H
#define TESTS_SCENE_TILECOLLISIONWRITER_H

#include <Engine/Includes/Standard.h>

#include <vector>

// Writes tile collision files as the outside tools do.
//
// RSDK ("TIL" and a zero byte): a compressed block of two planes of 1024
// tiles, 38 bytes each. Tiles not given are all zero.
struct RSDKTile {
    uint8 Heights[16] = {0};
    uint8 Active[16] = {0}; // nonzero: the column is solid
    uint8 Ceiling = 0;
    uint8 FloorAngle = 0, LeftWallAngle = 0, RightWallAngle = 0, RoofAngle = 0;
    uint8 Behavior = 0;
};
std::vector<uint8> WriteRSDKTileConfig(const std::vector<RSDKTile>& planeA, const std::vector<RSDKTile>& planeB);

// The engine's own ("TCOL"): a tile count, a mask size, then one record per
// tile of a ceiling flag, an angle, a has-collision flag and mask-size
// height bytes (Heights is padded with zeros or cut to the mask size).
struct ZCOLTile {
    uint8 Ceiling = 0;
    uint8 Angle = 0;
    uint8 HasCollision = 1;
    std::vector<uint8> Heights;
};
// countOverride >= 0 is written as the tile count in place of the real one.
std::vector<uint8> WriteZCOLTileConfig(const std::vector<ZCOLTile>& tiles, uint8 maskSize = 16,
    int64 countOverride = -1);

#endif /* TESTS_SCENE_TILECOLLISIONWRITER_H */
