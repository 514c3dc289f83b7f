/*
 * Runs Scene::ProcessObjectMovement on a single entity over small tile levels and compares the
 * position, speeds, angle and collision mode it ends with. A test installs a level, puts Body into
 * a starting state with Ground or Air, and calls Move for one step. Body lives through the whole
 * test, so a loop has to set it up again for each case. Most expected positions follow from the
 * outer box, which reaches 10 to the sides and 20 up and down, and from tiles of 16 pixels.
 */
#include "CollisionLevel.h"

#include <Engine/Types/Entity.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

using Level = CollisionLevel;

// Ground's top at row 10 (y 160) over the whole width of a 20 x 14 level.
Level FlatLevel() {
    Level level(20, 14);
    level.AddFlatGround(0, 20, 10);
    return level;
}

// One row of a tile across a 20 x 14 level.
Level RowOf(const RSDKTile& shape, int row) {
    Level level(20, 14);
    // The shape is added once and its one index is used in all 20 columns, so the entity meets the
    // same surface and angle wherever it moves along the row.
    int tile = level.AddTile(shape);
    for (int column = 0; column < 20; column++)
        level.Put(column, row, Level::Word(tile));
    return level;
}

class Movement : public CollisionScene {
protected:
    Entity Body;
    // With 20 below the centre, an entity at y 140 stands exactly on ground whose top is at 160.
    CollisionBox Outer = {-10, -20, 10, 20};
    CollisionBox Inner = {-8, -16, 8, 16};

    // Puts Body on the ground or, with another mode, on a wall or roof. VelocityX and VelocityY
    // are left as they were: a grounded move works them out from GroundVel and the angle.
    void Ground(float x, float y, float groundVel, int mode = CMODE_FLOOR, int angle = 0) {
        Body.X = x;
        Body.Y = y;
        Body.TileCollisions = TILECOLLISION_DOWN;
        Body.CollisionLayers = 1;
        Body.CollisionPlane = 0;
        Body.OnGround = 1;
        Body.CollisionMode = mode;
        Body.Angle = angle;
        Body.GroundVel = groundVel;
    }
    // Ground fills in the fields both states share, so it has to run first: it sets OnGround to 1
    // and TileCollisions to down, which the lines after it replace. GroundVel starts out equal to
    // velocityX.
    void Air(float x, float y, float velocityX, float velocityY, int tileCollisions = TILECOLLISION_DOWN) {
        Ground(x, y, velocityX, tileCollisions == TILECOLLISION_UP ? CMODE_ROOF : CMODE_FLOOR);
        Body.TileCollisions = tileCollisions;
        Body.OnGround = 0;
        Body.VelocityX = velocityX;
        Body.VelocityY = velocityY;
    }
    void Move() { Scene::ProcessObjectMovement(&Body, &Outer, &Inner); }
};

TEST_F(Movement, WithoutTileCollisionsTheVelocityIsAllThatMoves) {
    Install(FlatLevel());
    Air(100, 170, 3, -2, TILECOLLISION_NONE); // inside the ground
    Body.OnGround = 1;
    // An angle beyond one byte, which has to come through unchanged because this path does not
    // touch the ground fields.
    Body.Angle = 300;
    Body.GroundVel = 5;
    Move();
    EXPECT_EQ(Body.X, 103);
    EXPECT_EQ(Body.Y, 168);
    EXPECT_EQ(Body.OnGround, 1);
    EXPECT_EQ(Body.Angle, 300);
    EXPECT_EQ(Body.GroundVel, 5);
    EXPECT_EQ(Body.VelocityX, 3);
}

TEST_F(Movement, FlatGroundCarriesTheEntityAtItsGroundSpeed) {
    Install(FlatLevel());
    // The speeds take in standing still, both directions, fractions and a step of more than one
    // tile. All are multiples of a quarter, so the sums compare exactly as floats.
    for (float speed : {0.0f, 0.5f, 3.0f, 4.0f, 10.0f, 17.25f, -10.0f, -3.5f}) {
        SCOPED_TRACE("ground speed " + std::to_string(speed));
        Ground(150, 140, speed);
        Move();
        EXPECT_EQ(Body.X, 150 + speed);
        EXPECT_EQ(Body.Y, 140);
        EXPECT_EQ(Body.OnGround, 1);
        EXPECT_EQ(Body.Angle, 0);
        EXPECT_EQ(Body.VelocityX, speed);
        EXPECT_EQ(Body.VelocityY, 0);
    }
}

// The entity starts some pixels above its resting place at 140 and is either pulled down to it or
// leaves the ground. By these cases a speed of 5.5 still has the short reach of 8, while a speed
// of 6 or an angle of 4 gets 14.
TEST_F(Movement, GroundSnapsFartherAtSpeedOrOnSlopes) {
    struct Case {
        float groundVel;
        int angle, drop;
        bool stays;
    } cases[] = {
        {2, 0, 8, true}, // slow on flat ground: within 8
        {2, 0, 9, false},
        {-5.5f, 0, 8, true},
        {6, 0, 14, true}, // fast: within 14
        {6, 0, 15, false},
        {2, 4, 14, true}, // not flat: within 14
    };
    Install(FlatLevel());
    for (const Case& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(c.groundVel) + " angle " + std::to_string(c.angle) + " drop " +
                     std::to_string(c.drop));
        Ground(150, 140 - c.drop, c.groundVel, CMODE_FLOOR, c.angle);
        Move();
        EXPECT_EQ(Body.OnGround, c.stays ? 1 : 0);
        if (c.stays)
            EXPECT_EQ(Body.Y, 140);
    }
}

TEST_F(Movement, LeavingTheTopOfAWallThrowsTheEntityUpAtMost16) {
    Level level(20, 14);
    // Column 10, rows 5 to 9: x 160 to 175 and y 80 to 159. With its feet to the right, an entity
    // at x 140 touches the wall's left side at 140 + 20 = 160.
    level.AddBlocks(10, 5, 10, 9);
    Install(level);
    // Running up the wall's left side, feet to the right, past its top.
    Ground(140, 90, 24, CMODE_LWALL, 0xC0);
    Move();
    EXPECT_EQ(Body.OnGround, 0);
    EXPECT_EQ(Body.CollisionMode, CMODE_FLOOR);
    EXPECT_EQ(Body.Angle, 0);
    // The climb of 24 turns into upward velocity and is cut to 16.
    EXPECT_EQ(Body.VelocityY, -16);
    EXPECT_EQ(Body.VelocityX, 0);
    EXPECT_EQ(Body.X, 140);
    EXPECT_LT(Body.Y, 80 - 8); // the whole body above the wall
}

TEST_F(Movement, GroundedEntityStopsAtWalls) {
    Level level = FlatLevel();
    level.AddBlocks(4, 7, 4, 9);  // x 64-79
    level.AddBlocks(15, 7, 15, 9); // x 240-255
    Install(level);

    // The right edge would reach 220 + 10 + 12 = 242, past the wall at 240, so the entity is set
    // back to 230.
    Ground(220, 140, 12);
    Move();
    EXPECT_EQ(Body.X, 240 - 10);
    EXPECT_EQ(Body.Y, 140);
    EXPECT_EQ(Body.GroundVel, 0);
    EXPECT_EQ(Body.VelocityX, 0);
    EXPECT_EQ(Body.OnGround, 1);

    // The left edge would reach 100 - 10 - 12 = 78, inside the wall that ends at 80.
    Ground(100, 140, -12);
    Move();
    EXPECT_EQ(Body.X, 80 + 10);
    EXPECT_EQ(Body.GroundVel, 0);
    EXPECT_EQ(Body.OnGround, 1);
}

TEST_F(Movement, AirborneEntityStopsAtWallsAndKeepsFalling) {
    Level level = FlatLevel();
    level.AddBlocks(4, 2, 4, 9);
    level.AddBlocks(15, 2, 15, 9);
    Install(level);

    // 227 + 10 + 6 = 243 is past 240, so X is set back and its speed cleared. The wall must not
    // affect the fall: Y still gains its 2.
    Air(227, 100, 6, 2);
    Move();
    EXPECT_EQ(Body.X, 240 - 10);
    EXPECT_EQ(Body.VelocityX, 0);
    EXPECT_EQ(Body.GroundVel, 0);
    EXPECT_EQ(Body.Y, 102);

    Air(93, 100, -6, 2);
    Move();
    EXPECT_EQ(Body.X, 80 + 10);
    EXPECT_EQ(Body.VelocityX, 0);
    EXPECT_EQ(Body.Y, 102);
}

TEST_F(Movement, FallingEntityLandsWithSpeedFromItsFallAndTheFloorsAngle) {
    struct Case {
        int angle;
        float velocityX, velocityY;
        float groundVel;
        int mode;
        float shiftX;
    } cases[] = {
        {0x00, 3, 5, 3, CMODE_FLOOR, 0},
        {0x18, 1, 6, 3, CMODE_FLOOR, 0}, // half the fall beats the run
        {0x18, 4, 6, 4, CMODE_FLOOR, 0},
        {0x30, 1, 6, 6, CMODE_RWALL, 4}, // steep: the whole fall, and onto the wall
        {0x30, 1, 30, 24, CMODE_RWALL, 4}, // at most 24
        {0xE8, 1, 6, -3, CMODE_FLOOR, 0},
        {0xD0, 1, 6, -6, CMODE_LWALL, -4},
        {0xF8, 2, 6, 2, CMODE_FLOOR, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("angle " + std::to_string(c.angle) + " velocity " + std::to_string(c.velocityX) + "," +
                     std::to_string(c.velocityY));
        // The heights are the same for each angle, so the surface stays level at y 160 and the
        // angle alone decides the speed and mode. At 0x18 a fall of 6 gives 3, which replaces a
        // run of 1 but not one of 4.
        Install(RowOf(Level::Floor(std::vector<int>(16, 0), (uint8)c.angle), 10));
        // The feet start 4 pixels above the surface, so the slowest fall in the table, 5, still
        // reaches it within one step.
        Air(150, 160 - 20 - 4, c.velocityX, c.velocityY);
        Move();
        EXPECT_EQ(Body.OnGround, 1);
        EXPECT_EQ(Body.Angle, c.angle);
        EXPECT_EQ(Body.GroundVel, c.groundVel);
        EXPECT_EQ(Body.CollisionMode, c.mode);
        EXPECT_EQ(Body.X, 150 + c.velocityX + c.shiftX);
        EXPECT_EQ(Body.Y, 140);
    }
}

TEST_F(Movement, UpsideDownLandingKeepsTheEntityMovingAlongTheRoof) {
    struct Case {
        int angle;
        float velocityX, velocityY;
        float groundVel;
        int mode;
        bool keepsRising;
    } cases[] = {
        {0x80, 3, -5, -3, CMODE_ROOF, false}, // a flat roof: ground speed runs against x
        {0x98, 0, -8, 4, CMODE_ROOF, true},   // gently sloped: half the rise
        {0xA8, 0, -8, 8, CMODE_LWALL, true},  // steep: the whole rise, and onto the wall
        {0xA8, 8, -5, -8, CMODE_LWALL, false}, // running faster than rising: the run
        {0x68, 0, -8, -4, CMODE_ROOF, true},
        {0x50, 0, -8, -8, CMODE_RWALL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("angle " + std::to_string(c.angle) + " velocity " + std::to_string(c.velocityX) + "," +
                     std::to_string(c.velocityY));
        Install(RowOf(Level::Ceiling(std::vector<int>(16, 15), (uint8)c.angle), 5));
        // Its head 4 pixels below the underside at y 95.
        Air(150, 95 + 4 + 21, c.velocityX, c.velocityY, TILECOLLISION_UP);
        // A rise of 5 or more closes the gap of 4. The 21 in the starting height is the box's 20
        // plus one, as the pixel row at 95 is itself solid.
        Move();
        EXPECT_EQ(Body.OnGround, 1);
        EXPECT_EQ(Body.Angle, c.angle);
        EXPECT_EQ(Body.GroundVel, c.groundVel);
        EXPECT_EQ(Body.CollisionMode, c.mode);
        // Still going the way it went: on up the slope, and on along x.
        if (c.keepsRising)
            EXPECT_LT(Body.VelocityY, 0);
        // A positive product means both velocities have the same sign. Ground speed alone would
        // not show this, since on the flat roof it is -3 while x still grows.
        if (c.velocityX != 0)
            EXPECT_GT(Body.VelocityX * c.velocityX, 0);
    }
}

// Here the entity collides downwards and meets the roof from below. A flat roof stops its head at
// 96, which puts Y at 116. On a steep one a rise of 8 becomes ground speed along the wall and X
// shifts by 4, while a rise of 5 against a run of 6 is only stopped.
TEST_F(Movement, RoofsStopARisingEntityOrCarryItOnAsAWall) {
    struct Case {
        int angle;
        float velocityX, velocityY;
        int onGround, mode;
        float groundVel, endX, endY;
    } cases[] = {
        {0x80, 2, -6, 0, CMODE_FLOOR, 2, 152, 116},
        {0x80, 1, 1, 0, CMODE_FLOOR, 1, 151, 121}, // falling away from it
        {0xB0, 0, -8, 1, CMODE_LWALL, 8, 146, 114},
        {0x50, 0, -8, 1, CMODE_RWALL, -8, 154, 114},
        {0xB0, 6, -5, 0, CMODE_FLOOR, 6, 156, 116}, // rising slower than it runs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("angle " + std::to_string(c.angle) + " velocity " + std::to_string(c.velocityX) + "," +
                     std::to_string(c.velocityY));
        Install(RowOf(Level::Ceiling(std::vector<int>(16, 15), (uint8)c.angle), 5));
        Air(150, 120, c.velocityX, c.velocityY);
        Move();
        EXPECT_EQ(Body.OnGround, c.onGround);
        EXPECT_EQ(Body.CollisionMode, c.mode);
        EXPECT_EQ(Body.GroundVel, c.groundVel);
        EXPECT_EQ(Body.X, c.endX);
        EXPECT_EQ(Body.Y, c.endY);
        if (!c.onGround)
            EXPECT_GE(Body.VelocityY, 0);
    }
}

TEST_F(Movement, MotionThatIsNotANumberIsRefused) {
    Install(FlatLevel());
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    float Entity::*fields[] = {&Entity::X, &Entity::Y, &Entity::VelocityX, &Entity::VelocityY, &Entity::GroundVel};
    for (float bad : {nan, inf, -inf}) {
        for (float Entity::*field : fields) {
            for (int onGround : {0, 1}) {
                Ground(150, 140, 3);
                Body.OnGround = onGround;
                Body.*field = bad;
                Entity before;
                Body.CopyFields(&before);
                Move();
                Entity after;
                Body.CopyFields(&after);
                // The bytes are compared because a NaN is not equal to itself, so EXPECT_EQ would
                // fail on a position that had not changed.
                EXPECT_EQ(memcmp(&before.X, &after.X, sizeof before.X), 0);
                EXPECT_EQ(memcmp(&before.Y, &after.Y, sizeof before.Y), 0);
                EXPECT_EQ(Body.OnGround, onGround);
            }
        }
    }
}

TEST_F(Movement, HugeSpeedsAreCapped) {
    // 200 columns are 3200 pixels, enough for ground to lie under the entity after a step at the
    // capped speed.
    Level level(200, 14);
    level.AddFlatGround(0, 200, 10);
    Install(level);
    Ground(150, 140, 1e30f);
    Move();
    EXPECT_EQ(Body.GroundVel, Scene::MaxMovementSpeed);
    EXPECT_EQ(Body.X, 150 + Scene::MaxMovementSpeed);
    EXPECT_EQ(Body.OnGround, 1);

    // Close to the largest float, so the sums must not overflow to infinity. The fall also has to
    // be checked along its way, or the entity would pass through the ground.
    Air(150, 40, -3e38f, 3e38f);
    Move();
    EXPECT_TRUE(std::isfinite(Body.X));
    EXPECT_EQ(Body.Y, 140); // landed on the ground, however fast it fell
    EXPECT_EQ(Body.OnGround, 1);
}

TEST_F(Movement, PlanesAndLayersOutsideTheSceneFindNoGround) {
    Install(FlatLevel());
    for (int plane : {2, -1, 1000}) {
        SCOPED_TRACE("plane " + std::to_string(plane));
        Ground(150, 140, 3);
        Body.CollisionPlane = plane;
        Move();
        EXPECT_EQ(Body.OnGround, 0);
        // The first step only takes the entity off the ground. The second moves it down by 4 and
        // puts its feet at 164, below the surface at 160.
        Body.VelocityY = 4;
        Move();
        EXPECT_EQ(Body.Y, 144); // falls through the ground
    }
    Ground(150, 140, 3);
    Body.CollisionLayers = 0;
    Move();
    EXPECT_EQ(Body.OnGround, 0);
    Body.VelocityY = 4;
    Move();
    EXPECT_EQ(Body.Y, 144);

    // Nothing to move.
    Scene::ProcessObjectMovement(nullptr, &Outer, &Inner);
    // Without an entity or either of its boxes the call has to return with the entity where it
    // was, at 144.
    Scene::ProcessObjectMovement(&Body, nullptr, &Inner);
    Scene::ProcessObjectMovement(&Body, &Outer, nullptr);
    EXPECT_EQ(Body.Y, 144);
}

} // namespace
