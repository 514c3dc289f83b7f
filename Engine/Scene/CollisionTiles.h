#ifndef ENGINE_SCENE_COLLISIONTILES_H
#define ENGINE_SCENE_COLLISIONTILES_H

// How the collision code reads tile words: the plane table and solidity
// bits of a collision plane, the record of a tile, the four sides of a
// record by collision mode, and the walk over the few tiles that a probe
// looks at. Shared by the queries and the movement; not for other users.

#include <Engine/Scene.h>

namespace CollisionTiles {

// A collision plane as the tile tests see it; no Table when the plane is
// outside the tables, and then nothing is solid.
struct Plane {
    const TileConfig* Table = NULL;
    int Shift = 0; // of the plane's two solidity bits in a tile word
};

inline Plane GetPlane(int plane) {
    Plane result;
    if (plane < 0 || (size_t)plane >= Scene::TileCfg.size() || !Scene::TileCfg[plane])
        return result;
    result.Table = Scene::TileCfg[plane];
    result.Shift = plane == 0 ? TILE_COLLISION_A_SHIFT : TILE_COLLISION_B_SHIFT;
    return result;
}

// Tile sizes in pixels; a size of 0 or less would make every probe step in
// place, so it counts as 16.
inline int64 TileWidth() {
    return Scene::TileWidth > 0 ? Scene::TileWidth : 16;
}
inline int64 TileHeight() {
    return Scene::TileHeight > 0 ? Scene::TileHeight : 16;
}

inline bool IsCollidable(const SceneLayer& layer) {
    return (layer.Flags & 1) != 0 && layer.Tiles;
}

// Bit i of a layer mask selects layer i; a mask has 32 bits.
inline bool IsSelected(int mask, size_t layer) {
    return layer < 32 && (((uint32)mask >> layer) & 1);
}

// The tile word of a cell; false outside the layer.
inline bool CellAt(const SceneLayer& layer, int64 column, int64 row, uint32* word) {
    if (column < 0 || row < 0 || column >= layer.Width || row >= layer.Height || !layer.Tiles)
        return false;
    *word = layer.Tiles[(size_t)column + ((size_t)row << layer.WidthInBits)];
    return true;
}

// The record of a tile word on the plane. Null for the empty tile and for
// an index the tables do not hold (so such a tile is never solid).
inline const TileConfig* Record(const Plane& plane, uint32 word) {
    uint32 index = word & TILE_INDEX_MASK;
    if (!plane.Table || index == (uint32)Scene::EmptyTile || (int64)index >= (int64)Scene::TileCount)
        return NULL;
    size_t block = ((word & TILE_FLIPX_MASK) ? 1 : 0) + ((word & TILE_FLIPY_MASK) ? 2 : 0);
    return plane.Table + index + block * (size_t)Scene::TileCount;
}

// The plane's pair of a tile word: bit 0 solid from the top, bit 1 from the
// left, right and bottom.
inline uint32 SolidBits(const Plane& plane, uint32 word) {
    return (word >> plane.Shift) & 3;
}

// The record of the layer's tile at a cell when that tile has one of the
// solid bits asked; null otherwise.
inline const TileConfig* SolidTileAt(const SceneLayer& layer, int64 column, int64 row, const Plane& plane,
    uint32 solid) {
    uint32 word;
    if (!CellAt(layer, column, row, &word) || !(SolidBits(plane, word) & solid))
        return NULL;
    return Record(plane, word);
}

// The side of a record that a collision mode stands on: floor the top
// masks, left wall the left ones, roof the bottom, right wall the right.
inline uint8 SideMask(const TileConfig* record, int mode, int64 index) {
    switch (mode) {
    case CMODE_LWALL:
        return record->CollisionLeft[index & 15];
    case CMODE_ROOF:
        return record->CollisionBottom[index & 15];
    case CMODE_RWALL:
        return record->CollisionRight[index & 15];
    default:
        return record->CollisionTop[index & 15];
    }
}

inline uint8 SideAngle(const TileConfig* record, int mode) {
    switch (mode) {
    case CMODE_LWALL:
        return record->AngleLeft;
    case CMODE_ROOF:
        return record->AngleBottom;
    case CMODE_RWALL:
        return record->AngleRight;
    default:
        return record->AngleTop;
    }
}

inline bool IsVertical(int mode) {
    return mode == CMODE_FLOOR || mode == CMODE_ROOF;
}

// Walks the tiles that a probe of a mode looks at in one layer, from
// layer-local pixel (lx, ly): `count` rows (floor and roof) or columns
// (walls), starting `first` tiles from the point's own one and moving
// `step` tiles (+1 down or right, -1 up or left) each time. For each tile
// that has one of the solid bits, visit(surface, record, mask) gets the
// layer-local surface coordinate (the tile's edge plus the mode's mask
// byte) and returns true to end the walk.
template <typename Visit>
inline void ProbeTiles(const SceneLayer& layer, const Plane& plane, uint32 solid, int mode, int64 lx, int64 ly,
    int first, int step, int count, Visit&& visit) {
    bool vertical = IsVertical(mode);
    int64 size = vertical ? TileHeight() : TileWidth();
    int64 along = vertical ? ly : lx;
    int64 across = vertical ? lx : ly;
    int64 acrossSize = vertical ? TileWidth() : TileHeight();
    if (across < 0)
        return;
    int64 acrossCell = across / acrossSize;
    // & -size keeps the caller's grid for the powers of two that tile sizes
    // are; the edge may lie before the layer, where no tile is solid.
    int64 edge = (along & -size) + first * size;
    for (int i = 0; i < count; i++, edge += step * size) {
        if (edge < 0)
            continue;
        int64 cell = edge / size;
        const TileConfig* record = vertical ? SolidTileAt(layer, acrossCell, cell, plane, solid)
                                            : SolidTileAt(layer, cell, acrossCell, plane, solid);
        if (!record)
            continue;
        uint8 mask = SideMask(record, mode, across);
        if (visit(edge + mask, record, mask))
            return;
    }
}

} // namespace CollisionTiles

#endif /* ENGINE_SCENE_COLLISIONTILES_H */
