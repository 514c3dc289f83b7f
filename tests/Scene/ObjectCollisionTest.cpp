/*
 * Checks the collision tests between two entities in Scene, touch, circle, solid box and platform,
 * along with the debug records they keep of the hitboxes. Most tests place a solid entity and
 * another one, pass a box for each and compare the return value with what was written to the other
 * entity. ShowHitboxes and DebugHitboxCount belong to Scene and outlast a test, so both fixtures
 * put them back afterwards. HitboxUpdates goes through Scene::Update instead, to see what happens
 * to the records between steps.
 */
#include "Scene/EntityTestUtils.h"

#include <string>

namespace {

// Returns the entity's address, so that it can be placed within the argument list of a check.
Entity* Place(Entity& entity, float x, float y) {
    entity.X = x;
    entity.Y = y;
    return &entity;
}

// Used to show that a check leaves the caller's boxes as they were, even where it mirrors them for
// its own sums.
bool SameBox(const CollisionBox& a, const CollisionBox& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

class ObjectCollision : public ::testing::Test {
protected:
    void SetUp() override { ResetHitboxes(); }
    void TearDown() override { ResetHitboxes(); }
    static void ResetHitboxes() {
        Scene::ShowHitboxes = false;
        // The list counts as empty as soon as its count is 0, so the old records need no clearing.
        Scene::DebugHitboxCount = 0;
    }
    // New for each test but shared by the calls within it: a position or Direction stays set until
    // it is written again.
    Entity Solid, Other;
};

// Both boxes reach 8 from their centres. At 16 they share only the edge at 8, which is no touch;
// at 15 they overlap by 1. Both axes have to overlap, as in the diagonal case.
TEST_F(ObjectCollision, TouchNeedsTheBoxesToOverlap) {
    struct Case {
        float otherX, otherY;
        bool touches;
    } cases[] = {
        {16, 0, false}, // edges shared
        {15, 0, true},
        {-16, 0, false},
        {-15.5f, 0, true},
        {0, 16, false},
        {0, -15, true},
        {15, 15, true},
    };
    CollisionBox box = {-8, -8, 8, 8};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.otherX) + "," + std::to_string(c.otherY));
        EXPECT_EQ(Scene::CheckObjectCollisionTouch(Place(Solid, 0, 0), &box, Place(Other, c.otherX, c.otherY), &box),
            c.touches);
    }
    // A missing box or entity gives false.
    EXPECT_FALSE(Scene::CheckObjectCollisionTouch(&Solid, nullptr, &Other, &box));
    EXPECT_FALSE(Scene::CheckObjectCollisionTouch(&Solid, &box, nullptr, &box));
}

TEST_F(ObjectCollision, BoxesAreMirroredByTheSolidEntitysDirection) {
    CollisionBox solidBox = {-2, -8, 10, 8}, otherBox = {-4, -4, 4, 4};
    const CollisionBox solidBefore = solidBox, otherBefore = otherBox;
    Place(Solid, 0, 0);
    // The other spans -13 to -5 and the solid box -2 to 10, so they are apart. With
    // Solid.Direction at 1 the solid box becomes -10 to 2 and they overlap.
    Place(Other, -9, 0);
    EXPECT_FALSE(Scene::CheckObjectCollisionTouch(&Solid, &solidBox, &Other, &otherBox));
    Other.Direction = 1; // the other's own direction plays no part
    EXPECT_FALSE(Scene::CheckObjectCollisionTouch(&Solid, &solidBox, &Other, &otherBox));
    Solid.Direction = 1;
    EXPECT_TRUE(Scene::CheckObjectCollisionTouch(&Solid, &solidBox, &Other, &otherBox));
    EXPECT_TRUE(SameBox(solidBox, solidBefore));
    EXPECT_TRUE(SameBox(otherBox, otherBefore));

    // Vertically too, and for the solid box check: mirrored, the other's
    // box lies below this one's and is pushed out downwards.
    CollisionBox tallBox = {-8, -2, 8, 20};
    Solid.Direction = 2;
    Place(Other, 0, 4);
    // Mirrored, the tall box spans -20 to 2 and the other, at 4, spans 0 to 8. They overlap by 2,
    // so the other is moved down to 2 + 4 = 6.
    EXPECT_TRUE(Scene::CheckObjectCollisionBox(&Solid, &tallBox, &Other, &otherBox, true));
    EXPECT_EQ(Other.Y, 6);
    EXPECT_EQ(tallBox.Bottom, 20);
}

TEST_F(ObjectCollision, CirclesTouchOnlyCloserThanTheirRadii) {
    // The distance is exactly 10, from 6 and 8, and equal to the sum of the radii, which does not
    // count. With 5.01 the sum is just larger.
    EXPECT_FALSE(Scene::CheckObjectCollisionCircle(Place(Solid, 0, 0), 5, Place(Other, 6, 8), 5));
    EXPECT_TRUE(Scene::CheckObjectCollisionCircle(&Solid, 5.01f, &Other, 5));
    EXPECT_FALSE(Scene::CheckObjectCollisionCircle(&Solid, 5, nullptr, 5));
}

TEST_F(ObjectCollision, SolidBoxPushesOutAlongTheShorterWay) {
    struct Case {
        const char* name;
        float otherX, otherY;
        CollisionBox otherBox;
        bool hit;
        float endX, endY;
    } cases[] = {
        {"at the midpoint counts as the left side", 100, 100, {-2, -8, 2, 8}, true, 82, 100},
        {"3 pixels sideways beats 5 up", 79, 81, {-8, -8, 8, 8}, true, 76, 81},
        {"equal moves go vertical", 79, 79, {-8, -8, 8, 8}, true, 79, 76},
        {"from below", 100, 121, {-8, -8, 8, 8}, true, 100, 124},
        {"from the right", 122, 100, {-8, -8, 8, 8}, true, 124, 100},
        {"resting exactly on top", 100, 76, {-8, -8, 8, 8}, true, 100, 76},
        {"a pixel above the top", 100, 75, {-8, -8, 8, 8}, false, 100, 75},
        {"far away", 200, 100, {-8, -8, 8, 8}, false, 200, 100},
    };
    // Around (100, 100) this spans 84 to 116 both ways. For the other at (79, 81) the right edge
    // is 3 past 84 and the bottom edge 5 past it, so it moves left to 76. At (79, 79) both are 3
    // and the vertical move is taken.
    CollisionBox solidBox = {-16, -16, 16, 16};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The check writes to the other entity, so each case gets a new one.
        Entity other;
        CollisionBox box = c.otherBox;
        EXPECT_EQ(Scene::CheckObjectCollisionBox(Place(Solid, 100, 100), &solidBox, Place(other, c.otherX, c.otherY),
                      &box, true),
            c.hit);
        EXPECT_EQ(other.X, c.endX);
        EXPECT_EQ(other.Y, c.endY);
        EXPECT_TRUE(SameBox(box, c.otherBox));
    }
    Entity other;
    CollisionBox box = {-8, -8, 8, 8};
    EXPECT_TRUE(Scene::CheckObjectCollisionBox(&Solid, &solidBox, Place(other, 79, 81), &box, false));
    EXPECT_EQ(other.X, 79); // without setValues nothing moves
}

TEST_F(ObjectCollision, SolidBoxLandsStopsAndHangsTheOther) {
    CollisionBox solidBox = {-16, -16, 16, 16}, box = {-8, -8, 8, 8};
    Place(Solid, 100, 100);

    // Coming down on top: lands, taking its horizontal speed along.
    Entity faller;
    faller.VelocityX = 2;
    faller.VelocityY = 3;
    // At 78 the faller's bottom is at 86, 2 past the top at 84, and it lies well between the
    // sides, so the hit counts as one from above.
    EXPECT_TRUE(Scene::CheckObjectCollisionBox(&Solid, &solidBox, Place(faller, 100, 78), &box, true));
    EXPECT_EQ(faller.VelocityY, 0);
    EXPECT_EQ(faller.OnGround, 1);
    EXPECT_EQ(faller.GroundVel, 2);
    EXPECT_EQ(faller.Angle, 0);

    // Upside down it only stops there.
    Entity hanger;
    hanger.TileCollisions = TILECOLLISION_UP;
    hanger.VelocityY = 3;
    EXPECT_TRUE(Scene::CheckObjectCollisionBox(&Solid, &solidBox, Place(hanger, 100, 78), &box, true));
    EXPECT_EQ(hanger.VelocityY, 0);
    EXPECT_EQ(hanger.OnGround, 0);
    // ... and lands on the underside coming up.
    hanger.VelocityX = 2;
    hanger.VelocityY = -3;
    // At 121 its top is at 113, inside the bottom edge at 116. On the underside ground speed runs
    // against x, so a VelocityX of 2 becomes a GroundVel of -2.
    EXPECT_TRUE(Scene::CheckObjectCollisionBox(&Solid, &solidBox, Place(hanger, 100, 121), &box, true));
    EXPECT_EQ(hanger.VelocityY, 0);
    EXPECT_EQ(hanger.OnGround, 1);
    EXPECT_EQ(hanger.GroundVel, -2);
    EXPECT_EQ(hanger.Angle, 0x80);

    // Against a side, only motion into this entity stops.
    struct Side {
        const char* name;
        float x;
        int onGround, mode;
        float velocityX, groundVel;
        // Whether the speeds are cleared. The check returns true either way, as the overlap is
        // pushed out even when the entity is already leaving.
        bool stops;
    } sides[] = {
        {"into the left side in the air", 79, 0, CMODE_FLOOR, 2, 0, true},
        {"away from the left side", 79, 0, CMODE_FLOOR, -2, 0, false},
        {"into the right side on the ground", 121, 1, CMODE_FLOOR, 0, -2, true},
        {"on a roof, ground speed runs the other way", 79, 1, CMODE_ROOF, 0, -2, true},
        {"on a roof, moving away", 79, 1, CMODE_ROOF, 0, 2, false},
    };
    for (const Side& c : sides) {
        SCOPED_TRACE(c.name);
        Entity mover;
        mover.OnGround = c.onGround;
        mover.CollisionMode = c.mode;
        mover.VelocityX = c.velocityX;
        mover.GroundVel = c.groundVel;
        EXPECT_TRUE(Scene::CheckObjectCollisionBox(&Solid, &solidBox, Place(mover, c.x, 100), &box, true));
        // A stop clears both speeds, whichever of the two carried the entity into the side.
        EXPECT_EQ(mover.VelocityX, c.stops ? 0 : c.velocityX);
        EXPECT_EQ(mover.GroundVel, c.stops ? 0 : c.groundVel);
    }
}

TEST_F(ObjectCollision, PlatformCatchesWhatComesDownOnIt) {
    struct Case {
        const char* name;
        float x, y, velocityY;
        int tileCollisions;
        bool caught;
        float endY;
    } cases[] = {
        {"falling onto it", 100, 90, 3, TILECOLLISION_DOWN, true, 88},
        {"standing still on it", 100, 88, 0, TILECOLLISION_DOWN, true, 88},
        {"its bottom was at the platform's bottom", 100, 97, 1, TILECOLLISION_DOWN, true, 88},
        {"its bottom was below the platform", 100, 100, 2, TILECOLLISION_DOWN, false, 100},
        {"moving up passes through", 100, 90, -1, TILECOLLISION_DOWN, false, 90},
        {"beside it", 125, 90, 3, TILECOLLISION_DOWN, false, 90},
        {"overlapping its edge", 123, 90, 3, TILECOLLISION_DOWN, true, 88},
        {"hanging below it, rising", 100, 110, -2, TILECOLLISION_UP, true, 112},
        {"hanging, falling away", 100, 110, 2, TILECOLLISION_UP, false, 110},
    };
    // Around (100, 100) the platform spans 84 to 116 across and 96 to 104 down. Caught from above,
    // the other ends at 96 - 8 = 88; hanging from below, at 104 + 8 = 112. The bottom edge before
    // the step decides: at 97 with a speed of 1 it was 105 - 1 = 104, still caught, while at 100
    // with a speed of 2 it was 106, too low.
    CollisionBox platform = {-16, -4, 16, 4}, box = {-8, -8, 8, 8};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entity other;
        other.TileCollisions = c.tileCollisions;
        other.VelocityX = 1.5f;
        other.VelocityY = c.velocityY;
        EXPECT_EQ(Scene::CheckObjectCollisionPlatform(Place(Solid, 100, 100), &platform, Place(other, c.x, c.y), &box,
                      true),
            c.caught);
        EXPECT_EQ(other.Y, c.endY);
        EXPECT_EQ(other.OnGround, c.caught ? 1 : 0);
        if (c.caught) {
            EXPECT_EQ(other.VelocityY, 0);
            EXPECT_EQ(other.Angle, c.tileCollisions == TILECOLLISION_UP ? 0x80 : 0);
            EXPECT_EQ(other.GroundVel, c.tileCollisions == TILECOLLISION_UP ? -1.5f : 1.5f);
        }
    }
    // Without setValues it is placed, but keeps falling.
    Entity other;
    other.VelocityY = 3;
    // This differs from CheckObjectCollisionBox, which moves nothing without setValues.
    EXPECT_TRUE(Scene::CheckObjectCollisionPlatform(&Solid, &platform, Place(other, 100, 90), &box, false));
    EXPECT_EQ(other.Y, 88);
    EXPECT_EQ(other.VelocityY, 3);
    EXPECT_EQ(other.OnGround, 0);
}

TEST_F(ObjectCollision, HitboxesAreRecordedOnlyWhileShown) {
    CollisionBox box = {-8, -8, 8, 8};
    Place(Solid, 0, 0);
    Place(Other, 15, 0);
    EXPECT_TRUE(Scene::CheckObjectCollisionTouch(&Solid, &box, &Other, &box));
    EXPECT_TRUE(Scene::CheckObjectCollisionCircle(&Solid, 10, &Other, 10));
    EXPECT_EQ(Scene::DebugHitboxCount, 0);

    Scene::ShowHitboxes = true;
    EXPECT_TRUE(Scene::CheckObjectCollisionTouch(&Solid, &box, &Other, &box));
    // One record for each entity, the solid one first. ASSERT stops the test here if they are
    // missing, before the list is read.
    ASSERT_EQ(Scene::DebugHitboxCount, 2);
    EXPECT_EQ(Scene::DebugHitboxList[0].Entity, &Solid);
    EXPECT_EQ(Scene::DebugHitboxList[1].Entity, &Other);
    EXPECT_EQ(Scene::DebugHitboxList[1].X, 15);
    EXPECT_EQ(Scene::DebugHitboxList[0].Collision, 1);
    EXPECT_EQ(Scene::DebugHitboxList[1].Collision, 1);
    // The same boxes at the same places reuse their records.
    EXPECT_TRUE(Scene::CheckObjectCollisionTouch(&Solid, &box, &Other, &box));
    EXPECT_EQ(Scene::DebugHitboxCount, 2);

    // A circle keeps its radius in Left.
    EXPECT_TRUE(Scene::CheckObjectCollisionCircle(&Solid, 10.5f, &Other, 10));
    ASSERT_EQ(Scene::DebugHitboxCount, 4);
    EXPECT_EQ(Scene::DebugHitboxList[2].Type, H_TYPE_CIRCLE);
    // The record holds whole numbers, so a radius of 10.5 is kept as 10.
    EXPECT_EQ(Scene::DebugHitboxList[2].Left, 10);
}

TEST_F(ObjectCollision, HitboxRecordsMarkTheSidesHit) {
    Scene::ShowHitboxes = true;
    CollisionBox solidBox = {-16, -16, 16, 16}, box = {-8, -8, 8, 8};
    struct Case {
        float x, y;
        // One bit for each side: 1 top, 2 left, 4 right, 8 bottom. The two entities get opposite
        // sides, so a hit on the solid one's top (1) is a hit on the other's bottom (8).
        int32 solidBits, otherBits;
    } cases[] = {
        {100, 78, 1, 8}, // top
        {79, 100, 2, 4}, // left
        {122, 100, 4, 2}, // right
        {100, 121, 8, 1}, // bottom
    };
    for (const Case& c : cases) {
        // Starts the list again, so that this case's records are at indexes 0 and 1.
        Scene::DebugHitboxCount = 0;
        Entity other;
        EXPECT_TRUE(Scene::CheckObjectCollisionBox(Place(Solid, 100, 100), &solidBox, Place(other, c.x, c.y), &box,
            false));
        ASSERT_EQ(Scene::DebugHitboxCount, 2);
        EXPECT_EQ(Scene::DebugHitboxList[0].Type, H_TYPE_BOX);
        EXPECT_EQ(Scene::DebugHitboxList[0].Collision, c.solidBits);
        EXPECT_EQ(Scene::DebugHitboxList[1].Collision, c.otherBits);
    }

    CollisionBox platform = {-16, -4, 16, 4};
    for (int tileCollisions : {TILECOLLISION_DOWN, TILECOLLISION_UP}) {
        Scene::DebugHitboxCount = 0;
        Entity other;
        other.TileCollisions = tileCollisions;
        // A hanging entity is tested from below, at 110, so the platform's bottom and the other's
        // top are marked instead.
        bool up = tileCollisions == TILECOLLISION_UP;
        EXPECT_TRUE(Scene::CheckObjectCollisionPlatform(&Solid, &platform, Place(other, 100, up ? 110 : 90), &box,
            false));
        EXPECT_EQ(Scene::DebugHitboxList[0].Collision, up ? 8 : 1);
        EXPECT_EQ(Scene::DebugHitboxList[1].Collision, up ? 1 : 8);
    }

    // A mirrored box is stored as the check saw it, and still reused.
    Scene::DebugHitboxCount = 0;
    Solid.Direction = 1;
    CollisionBox offCentre = {-2, -8, 10, 8};
    EXPECT_EQ(Scene::AddDebugHitbox(H_TYPE_TOUCH, Solid.Direction, &Solid, &offCentre), 0);
    EXPECT_EQ(Scene::DebugHitboxList[0].Left, -10);
    EXPECT_EQ(Scene::DebugHitboxList[0].Right, 2);
    // The same box is passed unmirrored again. It has to be mirrored before it is compared with
    // the stored -10 to 2, or the list would gain a second record.
    EXPECT_EQ(Scene::AddDebugHitbox(H_TYPE_TOUCH, Solid.Direction, &Solid, &offCentre), 0);
    EXPECT_EQ(Scene::DebugHitboxCount, 1);
}

TEST_F(ObjectCollision, HitboxListHoldsAtMost1024Records) {
    Scene::ShowHitboxes = true;
    Place(Solid, 0, 0);
    for (int i = 0; i < Scene::DEBUG_HITBOX_MAX; i++) {
        // Each box has a different width, so no record is reused and the index returned goes up
        // with i.
        CollisionBox box = {-i, 0, i, 1};
        ASSERT_EQ(Scene::AddDebugHitbox(H_TYPE_TOUCH, 0, &Solid, &box), i);
    }
    CollisionBox extra = {-5000, 0, 5000, 1};
    // A full list gives -1 in place of an index and leaves the count alone.
    EXPECT_EQ(Scene::AddDebugHitbox(H_TYPE_TOUCH, 0, &Solid, &extra), -1);
    EXPECT_EQ(Scene::DebugHitboxCount, Scene::DEBUG_HITBOX_MAX);
    // A full list still lets the checks run, without records.
    CollisionBox box = {-8, -8, 8, 8};
    EXPECT_TRUE(Scene::CheckObjectCollisionTouch(&Solid, &extra, Place(Other, 5, 0), &box));
    EXPECT_EQ(Scene::DebugHitboxCount, Scene::DEBUG_HITBOX_MAX);
}

// Built on SceneTest because Scene::Update needs entities that are in the scene's lists. SceneTest
// does not reset the hitbox state, so that is done here before its own TearDown runs.
class HitboxUpdates : public SceneTest {
protected:
    void TearDown() override {
        Scene::ShowHitboxes = false;
        Scene::DebugHitboxCount = 0;
        SceneTest::TearDown();
    }
};

TEST_F(HitboxUpdates, EachUpdateStepStartsAnEmptyList) {
    ObjectList* list = NewList("Mover");
    ProbeEntity* mover = AddDynamic(list, 10, 10);
    // Keeps the mover updated in every step, so that OnUpdate runs five times.
    mover->Activity = ACTIVE_ALWAYS;
    Entity target;
    CollisionBox box = {-8, -8, 8, 8};
    // Holds box and target by reference, which is fine as long as Scene::Update is called only
    // within this test.
    mover->OnUpdate = [&](ProbeEntity* self) {
        self->X += 1; // a new place, so a new record, every step
        Scene::CheckObjectCollisionTouch(self, &box, &target, &box);
    };
    Scene::ShowHitboxes = true;
    for (int step = 0; step < 5; step++)
        Scene::Update();
    // Only the last step's two records are left. Without a new list for each step there would be
    // six: five for the mover's places and one for the target, which does not move.
    EXPECT_EQ(Scene::DebugHitboxCount, 2);
    // The fifth step took the mover from 10 to 15, so this record comes from that step and not
    // from an earlier one.
    EXPECT_EQ(Scene::DebugHitboxList[0].X, 15);
}

} // namespace
