#ifndef ENGINE_SCENE_TILECONFIG_H
#define ENGINE_SCENE_TILECONFIG_H

#include <Engine/Includes/Standard.h>

// One tile's collision shape on one plane. Masks hold, per column (top,
// bottom) or row (left, right), the first solid pixel seen from that side,
// 0-15; 240 or more means nothing there. A cleared record holds 16.
struct TileConfig {
    uint8 CollisionTop[16];    // per column, from the tile's top edge: the floor
    uint8 CollisionLeft[16];   // per row
    uint8 CollisionRight[16];  // per row
    uint8 CollisionBottom[16]; // per column: the roof
    uint8 AngleTop;            // 256 units per turn; 0 is a flat floor
    uint8 AngleLeft;           // 0xC0 for an upright left side
    uint8 AngleRight;          // 0x40 for an upright right side
    uint8 AngleBottom;         // 0x80 for a flat underside
    uint8 Behavior;            // passed through for scripts, never interpreted
    uint8 IsCeiling;           // solid from the top edge down to CollisionBottom
};

static_assert(sizeof(TileConfig) == 70, "a tile collision record is 70 bytes");

#endif /* ENGINE_SCENE_TILECONFIG_H */
