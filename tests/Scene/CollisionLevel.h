#ifndef TESTS_SCENE_COLLISIONLEVEL_H
#define TESTS_SCENE_COLLISIONLEVEL_H

// Collision fixtures built in code: a grid of 16-pixel tiles whose shapes
// (height masks and four surface angles) are drawn from geometry (flat
// ground, slopes, loops of quarter-circle tiles, blocks), written out as an
// RSDK tile collision file and installed as the scene's one collidable
// layer and its tables.

#include "SceneTestUtils.h"
#include "TileCollisionWriter.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class CollisionLevel {
public:
    enum { PLANE_A = 1, PLANE_B = 2, BOTH_PLANES = 3 };
    enum { SOLID_TOP = 1, SOLID_SIDES = 2, SOLID_ALL = 3 };

    CollisionLevel(int columns, int rows);

    int Columns() const { return ColumnCount; }
    int Rows() const { return RowCount; }

    // A shape's tile index, the same one for equal shapes. Tile 0 is the
    // scene's empty tile and holds no shape.
    int AddTile(const RSDKTile& tile);
    // A tile word: the index, its solidity on each plane, its flips.
    static uint32 Word(int tile, uint32 planes = BOTH_PLANES, uint32 solid = SOLID_ALL, bool flipX = false,
        bool flipY = false);
    void Put(int column, int row, uint32 word);
    uint32 At(int column, int row) const { return Words[(size_t)row * ColumnCount + column]; }

    // Solid blocks over the cells [c0, c1] x [r0, r1].
    void AddBlocks(int c0, int r0, int c1, int r1, uint32 planes = BOTH_PLANES);
    // Ground over columns [c0, c0 + count): solid from surfaceY(x) (pixels,
    // x the pixel centre) down to the last row, its top at the angle given.
    void AddGround(int c0, int count, const std::function<double(double)>& surfaceY, uint8 angle,
        uint32 planes = BOTH_PLANES);
    void AddFlatGround(int c0, int count, int surfaceRow) {
        AddGround(c0, count, [surfaceRow](double) { return 16.0 * surfaceRow; }, 0);
    }
    // A ramp that rises (or falls, when rise is negative) rise pixels per
    // tile from the top of surfaceRow at c0.
    void AddRamp(int c0, int count, int surfaceRow, int rise);
    // A loop: the square of 2 x radius tiles from (c0, r0) is solid outside
    // the circle inscribed in it. Each quadrant is solid on the planes given.
    struct LoopPlanes {
        uint32 UpperLeft = BOTH_PLANES, UpperRight = BOTH_PLANES, LowerLeft = BOTH_PLANES,
               LowerRight = BOTH_PLANES;
    };
    void AddLoop(int c0, int r0, int radiusTiles, LoopPlanes planes);

    // The angle (256 units per turn) of a travel direction in pixels, y down.
    static uint8 AngleOf(double x, double y);
    // Shapes by hand: a floor or ceiling tile with per-column heights
    // (255: the column is empty) and a surface angle on the given sides.
    static RSDKTile Floor(const std::vector<int>& tops, uint8 angle);
    static RSDKTile Ceiling(const std::vector<int>& bottoms, uint8 angle);
    static RSDKTile Block();

    std::vector<uint8> CollisionFile() const;
    const std::vector<uint32>& Cells() const { return Words; }

private:
    int ColumnCount, RowCount;
    std::vector<uint32> Words;
    std::vector<RSDKTile> Tiles;
    std::map<std::string, int> TileByShape;
};

// A test whose scene holds a collision level: the tables read from its
// file, one collidable layer of its words, and entities ready to move.
class CollisionScene : public SceneDataTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Replaces the scene's layers and tables with the level's.
    void Install(const CollisionLevel& level);
    // A second collidable layer of the same level's words, at an offset.
    void AddLayer(const CollisionLevel& level, int offsetX, int offsetY);
};

#endif /* TESTS_SCENE_COLLISIONLEVEL_H */
