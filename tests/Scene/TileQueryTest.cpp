/*
 * Checks the static Scene queries that ask where tiles are solid: a point, a line with a sensor,
 * and the entity tests that push out of or grip a surface. The tests build a small level of
 * 16-pixel tiles, install it into the shared Scene state and compare the answer with known pixel
 * positions. The point and line queries answer an angle or -1, so 0 is a hit; the entity tests
 * answer true or false and may move the entity. A test that edits Scene's layers or tile sizes
 * does so after installing, and a later install replaces the level.
 */
#include "CollisionLevel.h"

#include <Engine/Types/Entity.h>

#include <climits>
#include <string>

namespace {

using Level = CollisionLevel;

// A floor tile whose top is 4 pixels down, with a different angle on each
// side, so that a test can tell which side answered.
RSDKTile SidedShape() {
    RSDKTile tile = Level::Floor(std::vector<int>(16, 4), 0x10);
    tile.LeftWallAngle = 0xC8;
    tile.RightWallAngle = 0x38;
    tile.RoofAngle = 0x84;
    return tile;
}

class TileQueries : public CollisionScene {
protected:
    // A level of one tile shape at (column, row) on the given planes.
    void InstallOne(const RSDKTile& shape, int column, int row, uint32 planes = Level::BOTH_PLANES,
        uint32 solid = Level::SOLID_ALL, bool flipX = false, bool flipY = false) {
        // The level is 160 x 128 pixels. Column and row count tiles, so (2, 1) covers x 32 to 47
        // and y 16 to 31, and (4, 4) covers 64 to 79 both ways.
        Level level(10, 8);
        level.Put(column, row, Level::Word(level.AddTile(shape), planes, solid, flipX, flipY));
        Install(level);
    }
    // Hands back the entity it was given, so a test can place it and pass it in one call.
    static Entity* At(Entity& entity, float x, float y) {
        entity.X = x;
        entity.Y = y;
        return &entity;
    }
};

TEST_F(TileQueries, PointAnswersTheAngleOfTheSidesAsked) {
    struct Case {
        // The sides are bits: 1 top, 2 right, 4 bottom, 8 left, and 16 for extended. So 18 is 16 +
        // 2, the right side with top-solid tiles counted.
        uint32 solid;
        int sides, angle;
    } cases[] = {
        {Level::SOLID_ALL, 2, 0x38},
        {Level::SOLID_ALL, 8, 0xC8},
        {Level::SOLID_ALL, 4, 0x84},
        {Level::SOLID_ALL, 1, 0x10},
        {Level::SOLID_ALL, 3, 0x10}, // several sides: the top
        {Level::SOLID_ALL, 15, 0x10},
        {Level::SOLID_TOP, 2, -1},
        {Level::SOLID_TOP, 18, 0x38}, // extended: top-solid counts for the sides
        {Level::SOLID_TOP, 24, 0xC8},
        {Level::SOLID_TOP, 20, -1}, // but never for the bottom
        {Level::SOLID_TOP, 1, 0x10},
        {Level::SOLID_SIDES, 1, -1},
        {Level::SOLID_SIDES, 4, 0x84},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("solid " + std::to_string(c.solid) + " sides " + std::to_string(c.sides));
        InstallOne(SidedShape(), 2, 1, Level::BOTH_PLANES, c.solid);
        // Pixel (40, 24) is column 8, row 8 of the tile, below the top at row 4, so only the
        // solidity and the sides decide.
        EXPECT_EQ(Scene::CollisionAt(40, 24, 0, c.sides, nullptr), c.angle);
    }
}

TEST_F(TileQueries, PointIsInsideBetweenTheColumnsTopAndBottom) {
    InstallOne(SidedShape(), 2, 1);
    EXPECT_EQ(Scene::CollisionAt(40, 16 + 3, 0, 15, nullptr), -1);
    EXPECT_EQ(Scene::CollisionAt(40, 16 + 4, 0, 15, nullptr), 0x10); // exactly on the top
    EXPECT_EQ(Scene::CollisionAt(40, 31, 0, 15, nullptr), 0x10);
    EXPECT_EQ(Scene::CollisionAt(31, 24, 0, 15, nullptr), -1); // the tile to the left

    // A ceiling tile is solid from its top down to its bottom mask.
    InstallOne(Level::Ceiling(std::vector<int>(16, 9), 0x80), 2, 1);
    // The answer 0 is a hit, the angle of the top, and not the 0x80 given for the shape. Row 9
    // still counts as solid, row 10 does not.
    EXPECT_EQ(Scene::CollisionAt(40, 16, 0, 15, nullptr), 0);
    EXPECT_EQ(Scene::CollisionAt(40, 16 + 9, 0, 15, nullptr), 0);
    EXPECT_EQ(Scene::CollisionAt(40, 16 + 10, 0, 15, nullptr), -1);
}

TEST_F(TileQueries, OnlyTilesOfThePlaneAndTheTablesAreSolid) {
    InstallOne(SidedShape(), 2, 1, Level::PLANE_A);
    EXPECT_EQ(Scene::CollisionAt(40, 24, 0, 15, nullptr), 0x10);
    EXPECT_EQ(Scene::CollisionAt(40, 24, 1, 15, nullptr), -1);
    EXPECT_EQ(Scene::CollisionAt(40, 24, 2, 15, nullptr), -1);
    EXPECT_EQ(Scene::CollisionAt(40, 24, -1, 15, nullptr), -1);

    // A tile index the tables do not hold is never solid.
    Scene::Layers[0].Tiles[2 + (1 << Scene::Layers[0].WidthInBits)] = Level::Word(Scene::TileCount + 5);
    EXPECT_EQ(Scene::CollisionAt(40, 24, 0, 15, nullptr), -1);
    Scene::Layers[0].Tiles[2 + (1 << Scene::Layers[0].WidthInBits)] = Level::Word((int)TILE_INDEX_MASK);
    EXPECT_EQ(Scene::CollisionAt(40, 24, 0, 15, nullptr), -1);

    // Nor is anything on a layer that is not collidable.
    InstallOne(SidedShape(), 2, 1);
    // The good tile was put back first, so the miss comes from the flags and not from the index
    // written above.
    Scene::Layers[0].Flags = 0;
    EXPECT_EQ(Scene::CollisionAt(40, 24, 0, 15, nullptr), -1);
}

TEST_F(TileQueries, PointTestSubtractsTheLayerOffset) {
    InstallOne(SidedShape(), 2, 1);
    Scene::Layers[0].OffsetX = 16;
    // 40 - 16 = 24 falls in the empty column 1, while 56 - 16 = 40 is back inside the tile.
    EXPECT_EQ(Scene::CollisionAt(40, 24, 0, 15, nullptr), -1);
    EXPECT_EQ(Scene::CollisionAt(56, 24, 0, 15, nullptr), 0x10);
}

TEST_F(TileQueries, LineFindsTheFacingSurfaceInEachDirection) {
    // The block is solid from 64 to 79, both included, so a line going down or right stops at 64
    // and one going up or left at 79. With INT_MAX as the length, start plus length does not fit
    // an int.
    struct Case {
        int x, y, direction, length;
        int hitX, hitY, angle;
    } cases[] = {
        {70, 40, SensorDirection_Down, 30, 70, 64, 0x00},
        {40, 70, SensorDirection_Right, 30, 64, 70, 0xC0},
        {70, 100, SensorDirection_Up, 30, 70, 79, 0x80},
        {100, 70, SensorDirection_Left, 30, 79, 70, 0x40},
        {70, 64, SensorDirection_Down, 0, 70, 64, 0x00}, // on the surface: distance 0
        {70, 40, SensorDirection_Down, INT_MAX, 70, 64, 0x00},
    };
    InstallOne(Level::Block(), 4, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE("direction " + std::to_string(c.direction) + " from " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        Sensor sensor;
        EXPECT_EQ(Scene::CollisionInLine(c.x, c.y, c.direction, c.length, 0, false, &sensor), c.angle);
        EXPECT_EQ(sensor.Collided, 1);
        EXPECT_EQ(sensor.X, c.hitX);
        EXPECT_EQ(sensor.Y, c.hitY);
        EXPECT_EQ(sensor.Angle, c.angle);
    }
}

TEST_F(TileQueries, LineMissesWhatIsBehindOrBeyondIt) {
    // 23 pixels from 40 end at 63, just above the surface at 64. A start inside the block finds
    // nothing either, as the facing side lies behind it.
    struct Case {
        int x, y, direction, length;
    } cases[] = {
        {70, 65, SensorDirection_Down, 30}, // the surface is a pixel above the start
        {70, 40, SensorDirection_Down, 23}, // one pixel short
        {70, 40, SensorDirection_Down, 0},
        {65, 70, SensorDirection_Right, 30},
        {70, 78, SensorDirection_Up, 30},
        {78, 70, SensorDirection_Left, 30},
        {70, 40, 4, 30}, // no such direction
        {70, 40, -1, 30},
    };
    InstallOne(Level::Block(), 4, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE("direction " + std::to_string(c.direction) + " from " + std::to_string(c.x) + "," +
                     std::to_string(c.y) + " length " + std::to_string(c.length));
        Sensor sensor;
        // Set beforehand, so that the 0 below shows that a miss clears it.
        sensor.Collided = 1;
        EXPECT_EQ(Scene::CollisionInLine(c.x, c.y, c.direction, c.length, 0, false, &sensor), -1);
        EXPECT_EQ(sensor.Collided, 0);
    }
}

TEST_F(TileQueries, LineRefusesBadArgumentsWithoutTouchingTheSensor) {
    InstallOne(Level::Block(), 4, 4);
    Sensor sensor;
    // Marks that must survive: a negative length or an unknown plane is turned down before the
    // sensor is written, unlike a plain miss, which clears Collided.
    sensor.X = 7;
    sensor.Collided = 1;
    EXPECT_EQ(Scene::CollisionInLine(70, 40, SensorDirection_Down, -1, 0, false, &sensor), -1);
    EXPECT_EQ(Scene::CollisionInLine(70, 40, SensorDirection_Down, 30, 2, false, &sensor), -1);
    EXPECT_EQ(sensor.X, 7);
    EXPECT_EQ(sensor.Collided, 1);
    EXPECT_EQ(Scene::CollisionInLine(70, 40, SensorDirection_Down, 30, 0, false, nullptr), -1);
}

TEST_F(TileQueries, LineComparesAnglesWithinAnEighthOfATurn) {
    InstallOne(Level::Floor(std::vector<int>(16, 0), 0x30), 4, 4);
    Sensor sensor;
    // With the flag set, the sensor's Angle is read as well as written. A full turn is 256, an
    // eighth 0x20: 0x30 against 0x00 is too far, against 0x10 it is exactly 0x20 and passes. A hit
    // writes the tile's angle back, so Angle is set again before the last call.
    sensor.Angle = 0x00;
    EXPECT_EQ(Scene::CollisionInLine(70, 40, SensorDirection_Down, 30, 0, true, &sensor), -1);
    sensor.Angle = 0x10;
    EXPECT_EQ(Scene::CollisionInLine(70, 40, SensorDirection_Down, 30, 0, true, &sensor), 0x30);
    sensor.Angle = 0x00;
    EXPECT_EQ(Scene::CollisionInLine(70, 40, SensorDirection_Down, 30, 0, false, &sensor), 0x30);
}

TEST_F(TileQueries, LineTakesTheNearestSurfaceOverAllLayers) {
    Level level(10, 8);
    level.Put(4, 6, Level::Word(level.AddTile(Level::Block())));
    Install(level);
    AddLayer(level, 0, 32); // the same block, 32 pixels nearer in this layer's terms

    Sensor sensor;
    // From 20 the line reaches 120, so both surfaces, 96 in the first layer and 64 in the second,
    // are in reach and the nearer must win.
    EXPECT_EQ(Scene::CollisionInLine(70, 20, SensorDirection_Down, 100, 0, false, &sensor), 0);
    // The line adds the layer's offset, and reports the hit minus it.
    EXPECT_EQ(sensor.Y, 96 - 32);
}

TEST_F(TileQueries, EntityIsPushedOutOfAFloorFromAtMost14PixelsIn) {
    InstallOne(Level::Block(), 4, 4);
    Entity entity;
    // The probe is at y 64 + 14 = 78, 14 pixels below the surface; the entity moves so that the
    // probe lies on it, 64 - 14 = 50. One pixel deeper is refused and the entity stays.
    EXPECT_TRUE(Scene::ObjectTileCollision(At(entity, 70, 50 + 14), 1, CMODE_FLOOR, 0, 0, 14, true));
    EXPECT_EQ(entity.Y, 50);
    EXPECT_FALSE(Scene::ObjectTileCollision(At(entity, 70, 50 + 15), 1, CMODE_FLOOR, 0, 0, 14, true));
    EXPECT_EQ(entity.Y, 65);
    // The last argument false asks without moving: the hit is reported and y stays.
    EXPECT_TRUE(Scene::ObjectTileCollision(At(entity, 70, 60), 1, CMODE_FLOOR, 0, 0, 14, false));
    EXPECT_EQ(entity.Y, 60);
}

TEST_F(TileQueries, EntityTestsSnapInEveryMode) {
    struct Case {
        // The offsets place the probe, and a hit ends with the probe on the surface: 64 - 10 = 54
        // for the floor and left side, 79 + 10 = 89 for the roof, 79 + 5 = 84 for the right side.
        int mode;
        float x, y;
        int xOffset, yOffset;
        bool hit;
        float endX, endY;
    } cases[] = {
        {CMODE_FLOOR, 70, 60, 0, 10, true, 70, 54},
        {CMODE_FLOOR, 70, 40, 0, 10, false, 70, 40},  // above the floor
        {CMODE_LWALL, 60, 70, 10, 0, true, 54, 70},   // 6 pixels into the left side
        {CMODE_LWALL, 40, 70, 10, 0, false, 40, 70},
        {CMODE_ROOF, 70, 85, 0, -10, true, 70, 89},   // 4 pixels up into the underside
        {CMODE_ROOF, 70, 100, 0, -10, false, 70, 100}, // below the roof
        {CMODE_ROOF, 70, 74, 0, -10, false, 70, 74},  // 15 pixels up into it
        {CMODE_RWALL, 90, 70, -5, 0, true, 84, 70},   // a right side 6 pixels to the left of the point
        {CMODE_RWALL, 110, 70, -5, 0, false, 110, 70},
    };
    InstallOne(Level::Block(), 4, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        Entity entity;
        EXPECT_EQ(Scene::ObjectTileCollision(At(entity, c.x, c.y), 1, c.mode, 0, c.xOffset, c.yOffset, true), c.hit);
        EXPECT_EQ(entity.X, c.endX);
        EXPECT_EQ(entity.Y, c.endY);
    }
}

TEST_F(TileQueries, EntityTestsNeedTheLayerMaskAndAValidModeAndPlane) {
    InstallOne(Level::Block(), 4, 4);
    Entity entity;
    // With good arguments this position is a hit that moves y to 54, so a refusal is due to the
    // argument changed. The last check shows that no call moved the entity.
    EXPECT_FALSE(Scene::ObjectTileCollision(At(entity, 70, 60), 0, CMODE_FLOOR, 0, 0, 10, true));
    EXPECT_FALSE(Scene::ObjectTileGrip(At(entity, 70, 60), 0, CMODE_FLOOR, 0, 0, 10, 14));
    EXPECT_FALSE(Scene::ObjectTileCollision(At(entity, 70, 60), 1, 4, 0, 0, 10, true));
    EXPECT_FALSE(Scene::ObjectTileCollision(At(entity, 70, 60), 1, CMODE_FLOOR, 2, 0, 10, true));
    EXPECT_FALSE(Scene::ObjectTileGrip(At(entity, 70, 60), 1, CMODE_FLOOR, -1, 0, 10, 14));
    EXPECT_FALSE(Scene::ObjectTileCollision(nullptr, 1, CMODE_FLOOR, 0, 0, 10, true));
    EXPECT_EQ(entity.Y, 60);
}

TEST_F(TileQueries, GripMovesOntoASurfaceWithinTheTolerance) {
    InstallOne(Level::Block(), 4, 4);
    Entity entity;
    // The last argument is the tolerance. The probe at 51 + 10 = 61 is 3 above the surface and
    // within 4; at 49 + 10 = 59 it is 5 above and the entity is left alone.
    EXPECT_TRUE(Scene::ObjectTileGrip(At(entity, 70, 51), 1, CMODE_FLOOR, 0, 0, 10, 4));
    EXPECT_EQ(entity.Y, 54);
    EXPECT_FALSE(Scene::ObjectTileGrip(At(entity, 70, 49), 1, CMODE_FLOOR, 0, 0, 10, 4));
    EXPECT_EQ(entity.Y, 49);
    // On either side of the surface.
    EXPECT_TRUE(Scene::ObjectTileGrip(At(entity, 70, 57), 1, CMODE_FLOOR, 0, 0, 10, 4));
    EXPECT_EQ(entity.Y, 54);
    EXPECT_TRUE(Scene::ObjectTileGrip(At(entity, 90, 70), 1, CMODE_RWALL, 0, -8, 0, 4));
    EXPECT_EQ(entity.X, 87);
}

TEST_F(TileQueries, GripLooksPastEmptyColumnsButNotPastFlippedOnes) {
    // A tile over a block whose column 6 is empty; flipped vertically that
    // column reads 240, which ends the probe there.
    std::vector<int> tops(16, 8);
    tops[6] = 255;
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "unflipped");
        Level level(10, 8);
        level.Put(4, 3, Level::Word(level.AddTile(Level::Floor(tops, 0)), Level::BOTH_PLANES, Level::SOLID_ALL,
                            false, flipped));
        level.Put(4, 4, Level::Word(level.AddTile(Level::Block())));
        Install(level);
        Entity entity;
        // Entity x 70 is the empty column 6. The tolerance of 1000 keeps distance out of it:
        // unflipped, the probe goes on from 56 to the block at 64.
        EXPECT_EQ(Scene::ObjectTileGrip(At(entity, 70, 56), 1, CMODE_FLOOR, 0, 0, 0, 1000), !flipped);
        EXPECT_EQ(entity.Y, flipped ? 56 : 64);
    }
}

TEST_F(TileQueries, TileSizesOfZeroOrLessCountAs16) {
    InstallOne(Level::Block(), 4, 4);
    Scene::TileWidth = 0;
    Scene::TileHeight = -16;
    Entity entity;
    EXPECT_TRUE(Scene::ObjectTileCollision(At(entity, 70, 60), 1, CMODE_FLOOR, 0, 0, 10, true));
    EXPECT_EQ(entity.Y, 54);
    // The side at 64 is exactly the tolerance of 4 away, which still counts.
    EXPECT_TRUE(Scene::ObjectTileGrip(At(entity, 60, 70), 1, CMODE_LWALL, 0, 0, 0, 4));
    EXPECT_EQ(entity.X, 64);
}

} // namespace
