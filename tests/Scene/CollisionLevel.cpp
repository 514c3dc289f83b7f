// Collision levels drawn from geometry for the collision and movement
// tests, and the fixture that installs one as the scene's layer and tables.
#include "CollisionLevel.h"

#include <Engine/Math/Math.h>

#include <cmath>

namespace {

const double Pi = 3.14159265358979323846;

// The key is 37 bytes: 16 heights, 16 active flags, the ceiling flag and four angles. Lengths are
// given explicitly because zero bytes are ordinary values here and would end a C string early. A
// field left out of the key would make tiles that differ only in it share one index.
std::string ShapeKey(const RSDKTile& tile) {
    std::string key((const char*)tile.Heights, 16);
    key.append((const char*)tile.Active, 16);
    key += (char)tile.Ceiling;
    key += (char)tile.FloorAngle;
    key += (char)tile.LeftWallAngle;
    key += (char)tile.RightWallAngle;
    key += (char)tile.RoofAngle;
    return key;
}

// Upright sides: what a side of a tile is when no surface crosses it.
void SetUprightAngles(RSDKTile* tile) {
    tile->FloorAngle = 0x00;
    tile->LeftWallAngle = 0xC0;
    tile->RightWallAngle = 0x40;
    tile->RoofAngle = 0x80;
}

} // namespace

// Tiles starts with one entry that is not in TileByShape, so the first shape added gets index 1
// and a word of 0 stays an empty cell.
CollisionLevel::CollisionLevel(int columns, int rows)
    : ColumnCount(columns), RowCount(rows), Words((size_t)columns * rows, 0), Tiles(1) {}

int CollisionLevel::AddTile(const RSDKTile& tile) {
    std::string key = ShapeKey(tile);
    auto found = TileByShape.find(key);
    if (found != TileByShape.end())
        return found->second;
    int index = (int)Tiles.size();
    Tiles.push_back(tile);
    TileByShape[key] = index;
    return index;
}

// A plane missing from planes gets no solidity bits, so the tile is drawn there but not solid.
// Index bits above the mask are dropped.
uint32 CollisionLevel::Word(int tile, uint32 planes, uint32 solid, bool flipX, bool flipY) {
    uint32 word = (uint32)tile & TILE_INDEX_MASK;
    if (planes & PLANE_A)
        word |= solid << TILE_COLLISION_A_SHIFT;
    if (planes & PLANE_B)
        word |= solid << TILE_COLLISION_B_SHIFT;
    if (flipX)
        word |= TILE_FLIPX_MASK;
    if (flipY)
        word |= TILE_FLIPY_MASK;
    return word;
}

// Cells outside the grid are ignored, so shapes may overhang the level. Inside it the new word
// replaces the old one whole: planes set by an earlier shape are not merged.
void CollisionLevel::Put(int column, int row, uint32 word) {
    if (column >= 0 && row >= 0 && column < ColumnCount && row < RowCount)
        Words[(size_t)row * ColumnCount + column] = word;
}

RSDKTile CollisionLevel::Block() {
    RSDKTile tile;
    for (int x = 0; x < 16; x++)
        tile.Active[x] = 1;
    SetUprightAngles(&tile);
    return tile;
}

// A floor or ceiling tile: per column the top (floor) or the bottom
// (ceiling) of its solid run, 255 for an empty column.
static RSDKTile SurfaceTile(const std::vector<int>& heights, uint8 angle, bool ceiling) {
    RSDKTile tile;
    tile.Ceiling = ceiling ? 1 : 0;
    for (int x = 0; x < 16; x++) {
        // Columns missing from a short list count as empty. Empty columns store height 0, so
        // Active alone tells them from a column whose surface is at 0. Heights are expected to be
        // 0 to 15, or 255.
        int height = x < (int)heights.size() ? heights[x] : 255;
        tile.Active[x] = height <= 15;
        tile.Heights[x] = (uint8)(height <= 15 ? height : 0);
    }
    // The upright angles go first, then the one side that carries the surface is overwritten.
    SetUprightAngles(&tile);
    if (ceiling)
        tile.RoofAngle = angle;
    else
        tile.FloorAngle = angle;
    return tile;
}

RSDKTile CollisionLevel::Floor(const std::vector<int>& tops, uint8 angle) {
    return SurfaceTile(tops, angle, false);
}

RSDKTile CollisionLevel::Ceiling(const std::vector<int>& bottoms, uint8 angle) {
    return SurfaceTile(bottoms, angle, true);
}

uint8 CollisionLevel::AngleOf(double x, double y) {
    // Half a turn is 128 units, and the mask wraps negative results into 0 to 255. With y down,
    // (16, -16) gives -32, which becomes 224; straight down (0, 1) gives 64.
    long turns = lround(atan2(y, x) * 128.0 / Pi);
    return (uint8)(turns & 255);
}

void CollisionLevel::AddBlocks(int c0, int r0, int c1, int r1, uint32 planes) {
    int block = AddTile(Block());
    for (int row = r0; row <= r1; row++) {
        for (int column = c0; column <= c1; column++)
            Put(column, row, Word(block, planes));
    }
}

void CollisionLevel::AddGround(int c0, int count, const std::function<double(double)>& surfaceY, uint8 angle,
    uint32 planes) {
    int block = AddTile(Block());
    for (int column = c0; column < c0 + count; column++) {
        double top[16];
        double highest = 1e9;
        for (int x = 0; x < 16; x++) {
            top[x] = surfaceY(16.0 * column + x + 0.5);
            highest = std::min(highest, top[x]);
        }
        // Starts at the row holding the column's highest point, since nothing above it can be
        // solid. The row is negative when the surface rises above the level.
        for (int row = (int)std::floor(highest / 16.0); row < RowCount; row++) {
            if (row < 0)
                continue;
            // A pixel is solid when its centre lies below the surface.
            std::vector<int> tops(16);
            bool full = true, empty = true;
            for (int x = 0; x < 16; x++) {
                // Pixel y is solid when y + 0.5 >= top, so the first solid one is ceil(top - 0.5).
                // For top 40.2 that is 40: entry 8 in row 2, clamped to 0 in row 3, and 24 in row
                // 1, stored as 255.
                int first = (int)std::ceil(top[x] - 0.5) - 16 * row;
                first = first < 0 ? 0 : first;
                tops[x] = first <= 15 ? first : 255;
                full = full && first == 0;
                empty = empty && first > 15;
            }
            // Happens when the surface lies below the last pixel centre of its row: a top of 47.8
            // starts at row 2, but its first solid pixel is 48, in row 3.
            if (empty)
                continue;
            // Tiles wholly under the surface use the plain block with its upright angles; only
            // tiles the surface crosses carry the slope's angle.
            Put(column, row, Word(full ? block : AddTile(Floor(tops, angle)), planes));
        }
    }
}

void CollisionLevel::AddRamp(int c0, int count, int surfaceRow, int rise) {
    double x0 = 16.0 * c0, y0 = 16.0 * surfaceRow;
    // With rise 8, c0 2 and surfaceRow 10, the surface is at y 160 for x 32 and at 152 for x 48.
    // Its angle is that of (16, -8), which is 237.
    AddGround(c0, count, [=](double x) { return y0 - (x - x0) * rise / 16.0; }, AngleOf(16.0, -rise));
}

void CollisionLevel::AddLoop(int c0, int r0, int radiusTiles, LoopPlanes planes) {
    double radius = 16.0 * radiusTiles;
    double cx = 16.0 * c0 + radius, cy = 16.0 * r0 + radius;
    for (int row = r0; row < r0 + 2 * radiusTiles; row++) {
        for (int column = c0; column < c0 + 2 * radiusTiles; column++) {
            bool lower = row >= r0 + radiusTiles, right = column >= c0 + radiusTiles;
            // Each column of a quadrant's tile is solid from the arc outwards:
            // down to the tile's bottom below the centre, up to its top above it.
            std::vector<int> heights(16);
            bool full = true, empty = true;
            for (int x = 0; x < 16; x++) {
                double dx = 16.0 * column + x + 0.5 - cx;
                // Half the circle's height at this pixel column: the arc lies reach above and
                // reach below the centre.
                double reach = dx * dx < radius * radius ? std::sqrt(radius * radius - dx * dx) : 0.0;
                int height = 255;
                for (int y = 0; y < 16; y++) {
                    double py = 16.0 * row + y + 0.5;
                    bool solid = lower ? py >= cy + reach : py <= cy - reach;
                    if (!solid)
                        continue;
                    if (lower) {
                        if (height == 255)
                            height = y; // the topmost solid pixel
                    }
                    else {
                        height = y; // the bottommost one
                    }
                }
                heights[x] = height;
                // Solid runs reach the tile's outer edge, so a column is wholly solid when its top
                // is 0 in the lower half or its bottom is 15 in the upper half.
                full = full && height == (lower ? 0 : 15);
                empty = empty && height == 255;
            }
            // The cell is left as it was, so anything drawn earlier inside the circle remains.
            if (empty)
                continue;
            uint32 quadrant = lower ? (right ? planes.LowerRight : planes.LowerLeft)
                                    : (right ? planes.UpperRight : planes.UpperLeft);
            if (full) {
                Put(column, row, Word(AddTile(Block()), quadrant));
                continue;
            }
            // The surface's angle where the arc passes nearest the tile's
            // centre: running round the inside, counterclockwise on screen.
            double tx = 16.0 * column + 8 - cx, ty = 16.0 * row + 8 - cy;
            // Never zero: the centre lies on a tile corner, so tx and ty are each at least 8
            // pixels from it.
            double length = std::sqrt(tx * tx + ty * ty);
            // (ty, -tx) is the outward direction turned a quarter: the bottom gives 0, the right
            // side 0xC0, the top 0x80 and the left side 0x40. These agree with the upright angles
            // of the sides met from inside.
            uint8 angle = AngleOf(ty / length, -tx / length);
            RSDKTile tile = lower ? Floor(heights, angle) : Ceiling(heights, angle);
            // The arc is also the side that faces the loop's middle.
            if (right)
                tile.LeftWallAngle = angle;
            else
                tile.RightWallAngle = angle;
            Put(column, row, Word(AddTile(tile), quadrant));
        }
    }
}

std::vector<uint8> CollisionLevel::CollisionFile() const {
    // The same shapes are passed twice, so what differs between planes comes from the solidity
    // bits in the cell words.
    return WriteRSDKTileConfig(Tiles, Tiles);
}

void CollisionScene::SetUp() {
    SceneDataTest::SetUp();
    Math::CalculateTrigAngles(); // the 256-step tables that movement turns angles with
    Scene::SetupCollisionConfig(14.0f, 8.0f, 14.0f, 32, 32, 32);
    // These are static and outlive a test, so they are reset both here and in TearDown.
    Scene::ShowHitboxes = false;
    Scene::DebugHitboxCount = 0;
}

void CollisionScene::TearDown() {
    Scene::ShowHitboxes = false;
    Scene::DebugHitboxCount = 0;
    SceneDataTest::TearDown();
}

void CollisionScene::Install(const CollisionLevel& level) {
    // Old layers and tables go before new tables are made, and the file must be written before it
    // is loaded. A failed ASSERT leaves only this function: the layer is then not added, but the
    // calling test runs on.
    Scene::UnloadLayers();
    Scene::UnloadTileCollisions();
    // Without tilesets the tables hold the 1024 tiles of an RSDK file.
    Scene::InitTileCollisions();
    WriteResource("Collision.bin", level.CollisionFile());
    ASSERT_TRUE(Scene::LoadTileCollisions("Collision.bin", 0));
    AddLayer(level, 0, 0);
}

void CollisionScene::AddLayer(const CollisionLevel& level, int offsetX, int offsetY) {
    SceneLayer layer(level.Columns(), level.Rows());
    ASSERT_NE(layer.Tiles, nullptr);
    layer.Flags = 1;
    layer.OffsetX = offsetX;
    layer.OffsetY = offsetY;
    // The layer's rows are a power of two apart, the level's are ColumnCount apart, so cells are
    // copied one by one. With WidthInBits 5, row 2 starts at 64 even if the level has 20 columns.
    for (int row = 0; row < level.Rows(); row++) {
        for (int column = 0; column < level.Columns(); column++)
            layer.Tiles[column + (row << layer.WidthInBits)] = level.At(column, row);
    }
    Scene::Layers.push_back(layer);
}
