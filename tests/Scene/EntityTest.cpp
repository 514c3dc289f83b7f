/*
 * Builds entities through the SceneTest fixture, calls one entity method and compares the fields
 * it leaves behind. The animation tests first fill the fixture's Sprite, put it at index 0 of
 * Scene::SpriteList with UseSprite and start the entity with ResetAnimation, because Animate finds
 * its frames through the entity's sprite and animation index. The other tests need no sprite: they
 * set hitboxes, speeds or list links by hand and check the result. The fixture owns the entities
 * and class lists and empties the scene's lists after each test.
 */
#include "Scene/EntityTestUtils.h"

// The entity record: animation stepping, the hitbox edges, copying, and the
// entity-to-entity collision tests.

namespace {

class EntityTest : public SceneTest {};

// Frame after each call of Animate, from animation 0 started at frame 0.
struct AnimateCase {
    const char* name;
    std::vector<int> durations;
    // Each call adds speed * mult + add to the timer, so speed 2, multiplier 1 and addend 1 add 3,
    // and a duration of 6 lasts two calls.
    int speed;
    float mult;
    int add;
    // Frame to go on with once the last frame's time is up: 1 with three frames gives 1, 2, 1, 2.
    int loop;
    std::vector<int> frames;
    // How often OnAnimationFinish ran over all the calls; the animation goes on looping after it.
    int finished;
};

TEST_F(EntityTest, AnimateStepsFramesByTheTimer) {
    const AnimateCase cases[] = {
        {"duration 4, speed 1: every fourth call", {4, 4, 4}, 1, 1.0f, 0, 0, {0, 0, 0, 1, 1, 1, 1, 2}, 0},
        {"a duration of 0 never advances", {0, 4}, 1, 1.0f, 0, 0, {0, 0, 0}, 0},
        {"after the last frame the loop frame, then the event", {1, 1, 1}, 1, 1.0f, 0, 1, {1, 2, 1, 2, 1}, 2},
        {"speed x multiplier + add", {6, 6}, 2, 1.0f, 1, 0, {0, 1, 1, 0}, 1},
        {"a fractional multiplier", {2, 2}, 1, 0.5f, 0, 0, {0, 0, 0, 1}, 0},
    };
    for (const AnimateCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite.Animations = {MakeAnimation(c.durations, c.speed, c.loop)};
        UseSprite();
        ProbeEntity* entity = NewEntity();
        entity->Sprite = 0;
        // Set before ResetAnimation and still in force after it, as the cases with a multiplier or
        // addend show.
        entity->AnimationSpeedMult = c.mult;
        entity->AnimationSpeedAdd = c.add;
        entity->ResetAnimation(0, 0);
        std::vector<int> frames;
        for (size_t i = 0; i < c.frames.size(); i++) {
            entity->Animate();
            frames.push_back(entity->CurrentFrame);
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(entity->Finished, c.finished);
    }
}

TEST_F(EntityTest, TheTimerRestartsAtEachFrameChange) {
    // At speed 2 the first call leaves the timer at 2 and the second brings it to 4, which ends
    // the 3 of frame 0.
    Sprite.Animations = {MakeAnimation({3, 5}, 2, 0)};
    UseSprite();
    ProbeEntity* entity = NewEntity();
    entity->Sprite = 0;
    entity->ResetAnimation(0, 0);
    entity->Animate();
    EXPECT_EQ(entity->AnimationTimer, 2.0f);
    entity->Animate(); // 4 passes 3: no remainder is carried
    EXPECT_EQ(entity->CurrentFrame, 1);
    EXPECT_EQ(entity->AnimationTimer, 0.0f);
    EXPECT_EQ(entity->AnimationFrameDuration, 5);
}

// The finish event may pick another animation; the duration then comes
// from that animation's frame at the unchanged frame index, or is 1.
TEST_F(EntityTest, TheDurationAfterTheFinishEventComesFromTheAnimationItLeft) {
    // The entity starts at frame 1 of animation 0, whose loop frame is also 1, so the first call
    // finishes it and keeps the index at 1. Animation 1 has a frame 1, lasting 9; animation 2 has
    // only frame 0, so the duration falls back to 1.
    Sprite.Animations = {MakeAnimation({1, 1}, 1, 1), MakeAnimation({7, 9}, 1, 0), MakeAnimation({7}, 1, 0)};
    UseSprite();
    for (int next : {1, 2}) {
        ProbeEntity* entity = NewEntity();
        entity->Sprite = 0;
        entity->ResetAnimation(0, 1);
        entity->OnFinish = [next](ProbeEntity* e) { e->CurrentAnimation = next; };
        entity->Animate();
        EXPECT_EQ(entity->CurrentFrame, 1);
        EXPECT_EQ(entity->AnimationFrameDuration, next == 1 ? 9 : 1) << "animation " << next;
    }
}

// Scripts and files can set the frame, the frame count and the loop frame
// to anything: Animate reads only frames the animation has.
TEST_F(EntityTest, AnimateReadsOnlyFramesTheAnimationHas) {
    Sprite.Animations = {MakeAnimation({1, 1}, 1, 0)};
    UseSprite();
    ProbeEntity* entity = NewEntity();
    entity->Sprite = 0;
    entity->ResetAnimation(0, 1);
    entity->CurrentFrameCount = 10; // more than the two there are
    entity->Animate();
    // With a count of 10, frame 2 is not past the end, so Animate does not loop. There is no such
    // frame to read, and the duration becomes 1.
    EXPECT_EQ(entity->CurrentFrame, 2);
    EXPECT_EQ(entity->AnimationFrameDuration, 1);

    // This also puts the frame count back to 2, so the next call reaches the end and takes the
    // loop frame of -5.
    entity->ResetAnimation(0, 1);
    entity->AnimationLoopIndex = -5;
    entity->Animate();
    EXPECT_EQ(entity->CurrentFrame, -5);
    EXPECT_EQ(entity->AnimationFrameDuration, 1);

    // No such animation, or no sprite: nothing happens.
    for (int animation : {-1, 1}) {
        // Only animation 0 exists, so -1 and 1 lie just outside the range on either side.
        entity->CurrentAnimation = animation;
        entity->AnimationTimer = 0.5f;
        entity->Animate();
        EXPECT_EQ(entity->AnimationTimer, 0.5f);
    }
    entity->CurrentAnimation = 0;
    entity->Sprite = 3;
    entity->Animate();
    EXPECT_EQ(entity->AnimationTimer, 0.5f);
}

TEST_F(EntityTest, SetAnimationKeepsTheCurrentOneResetRestartsIt) {
    Sprite.Animations = {MakeAnimation({4, 4, 4}, 1, 2), MakeAnimation({6}, 3, 0)};
    UseSprite();
    ProbeEntity* entity = NewEntity();
    entity->Sprite = 0;
    entity->ResetAnimation(0, 1);
    EXPECT_EQ(entity->CurrentFrameCount, 3);
    EXPECT_EQ(entity->AnimationLoopIndex, 2);
    entity->Animate();
    // Animation 0 is already current, so the frame argument is ignored and the timer keeps the 1
    // from the last call.
    entity->SetAnimation(0, 0);
    EXPECT_EQ(entity->CurrentFrame, 1);
    EXPECT_EQ(entity->AnimationTimer, 1.0f);
    entity->ResetAnimation(0, 0);
    EXPECT_EQ(entity->CurrentFrame, 0);
    EXPECT_EQ(entity->AnimationTimer, 0.0f);
    entity->SetAnimation(1, 0);
    EXPECT_EQ(entity->CurrentAnimation, 1);
    EXPECT_EQ(entity->AnimationSpeed, 3.0f);
    EXPECT_EQ(entity->AnimationFrameDuration, 6);
    // Out of range: nothing changes.
    for (auto target : std::vector<std::pair<int, int>>{{2, 0}, {-1, 0}, {0, 3}, {0, -1}}) {
        // Animations 2 and -1 do not exist, and animation 0 has frames 0 to 2. A bad frame must be
        // refused before the animation is switched, or CurrentAnimation would turn to 0 here.
        entity->ResetAnimation(target.first, target.second);
        EXPECT_EQ(entity->CurrentAnimation, 1);
        EXPECT_EQ(entity->CurrentFrame, 0);
    }
}

// An edge is the offset plus or minus half the size: width 10 at offset 3 gives -5 + 3 = -2 and 5
// + 3 = 8. Flipping negates both offsets, so the same box then spans -8 to 2 across and -4 to 2
// down.
TEST_F(EntityTest, HitboxEdges) {
    struct Case {
        EntityHitbox box;
        bool flip;
        float left, right, top, bottom;
    } cases[] = {
        {{10, 6, 3, 1}, false, -2, 8, -2, 4},
        {{10, 6, 3, 1}, true, -8, 2, -4, 2},
        {{16, 16, 4, -8}, false, -4, 12, -16, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.box.GetLeft(c.flip), c.left);
        EXPECT_EQ(c.box.GetRight(c.flip), c.right);
        EXPECT_EQ(c.box.GetTop(c.flip), c.top);
        EXPECT_EQ(c.box.GetBottom(c.flip), c.bottom);
    }
}

// Each setter moves one edge of the unflipped box and keeps the opposite
// one.
TEST_F(EntityTest, HitboxSettersKeepTheOppositeEdge) {
    struct Case {
        const char* edge;
        void (EntityHitbox::*set)(float32);
        float value;
        EntityHitbox expected;
    } cases[] = {
        {"left", &EntityHitbox::SetLeft, -6, {11, 4, -0.5f, 0}},
        {"right", &EntityHitbox::SetRight, 9, {14, 4, 2, 0}},
        {"top", &EntityHitbox::SetTop, -4, {10, 6, 0, -1}},
        {"bottom", &EntityHitbox::SetBottom, 0, {10, 2, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        // The edges start at -5, 5, -2 and 2. Moving the left one to -6 keeps the right one at 5,
        // so the width becomes 11 and the offset (-6 + 5) / 2 = -0.5.
        EntityHitbox box{10, 4, 0, 0};
        (box.*c.set)(c.value);
        EXPECT_EQ(box.Width, c.expected.Width);
        EXPECT_EQ(box.Height, c.expected.Height);
        EXPECT_EQ(box.OffsetX, c.expected.OffsetX);
        EXPECT_EQ(box.OffsetY, c.expected.OffsetY);
    }
    EntityHitbox box;
    // In the order left, top, right, bottom: the height is 0 - -16 = 16 and the vertical offset
    // (-16 + 0) / 2 = -8.
    box.Set(CollisionBox{-8, -16, 8, 0});
    EXPECT_EQ(box.Width, 16.0f);
    EXPECT_EQ(box.Height, 16.0f);
    EXPECT_EQ(box.OffsetX, 0.0f);
    EXPECT_EQ(box.OffsetY, -8.0f);
    box.Clear();
    EXPECT_EQ(box.Width + box.Height + box.OffsetX + box.OffsetY, 0.0f);
}

TEST_F(EntityTest, MotionAddsGravityFirst) {
    ProbeEntity* entity = NewEntity();
    entity->XSpeed = 2;
    entity->YSpeed = -1;
    entity->Gravity = 0.5f;
    // Gravity brings YSpeed to -0.5 before the position changes; moving first would leave Y at -1.
    entity->ApplyMotion();
    EXPECT_EQ(entity->X, 2.0f);
    EXPECT_EQ(entity->Y, -0.5f);
    EXPECT_EQ(entity->YSpeed, -0.5f);
}

TEST_F(EntityTest, CopyFieldsKeepsTheCreationFlagsDirectionAndTileCollisions) {
    ProbeEntity* source = NewEntity();
    ProbeEntity* destination = NewEntity();
    source->X = 5;
    source->SlotID = 12;
    source->Removed = true;
    source->Hitbox = EntityHitbox{1, 2, 3, 4};
    source->Created = source->PostCreated = true;
    source->Direction = 1;
    source->TileCollisions = 2;
    destination->Direction = 3;
    destination->TileCollisions = 1;
    ObjectList* list = NewList("Keep");
    destination->List = list;
    source->CopyFields(destination);
    EXPECT_EQ(destination->X, 5.0f);
    EXPECT_EQ(destination->SlotID, 12);
    EXPECT_TRUE(destination->Removed);
    EXPECT_EQ(destination->Hitbox.OffsetY, 4.0f);
    EXPECT_FALSE(destination->Created);
    EXPECT_FALSE(destination->PostCreated);
    EXPECT_EQ(destination->Direction, 3);
    EXPECT_EQ(destination->TileCollisions, 1);
    EXPECT_EQ(destination->List, list) << "links are never copied";
}

// Either entity may be in no class list; the destination then follows the
// source.
TEST_F(EntityTest, CopyMovesTheDestinationToTheSourcesListOrOutOfAny) {
    ObjectList* a = NewList("A");
    ProbeEntity* inList = NewEntity(a);
    a->Add(inList);
    ProbeEntity* loose = NewEntity();
    loose->X = 7;

    // The source belongs to no list, so the destination has to leave A: its link is cleared and A
    // drops its entry.
    loose->Copy(inList);
    EXPECT_EQ(inList->List, (ObjectList*)NULL);
    EXPECT_EQ(a->Count(), 0);
    EXPECT_EQ(inList->X, 7.0f);

    ProbeEntity* source = NewEntity(a);
    a->Add(source);
    source->Copy(loose);
    EXPECT_EQ(loose->List, a);
    EXPECT_TRUE(a->Contains(loose));
    EXPECT_EQ(a->Count(), 2);
}

TEST_F(EntityTest, CopyMatchesTheSourcesDrawGroups) {
    // Has to be set before InitPriorityLists makes the lists; the test uses indexes 0 to 2.
    Scene::PriorityPerLayer = 3;
    Scene::InitPriorityLists();
    ProbeEntity* source = NewEntity();
    ProbeEntity* destination = NewEntity();
    // The destination starts in groups 0 and 2, the source in 1 and 2. The copy has to take the
    // destination out of 0, add it to 1 and leave 2 alone.
    Scene::PriorityLists[0].Add(destination);
    Scene::PriorityLists[1].Add(source);
    Scene::PriorityLists[2].Add(source);
    Scene::PriorityLists[2].Add(destination);
    source->Copy(destination);
    EXPECT_FALSE(Scene::PriorityLists[0].Contains(destination));
    EXPECT_TRUE(Scene::PriorityLists[1].Contains(destination));
    EXPECT_EQ(Scene::PriorityLists[2].Count(), 2) << "not added twice";
}

// Hitboxes {Width, Height, OffsetX, OffsetY} at positions.
struct PairCase {
    const char* name;
    float thisX, thisY;
    EntityHitbox thisBox;
    float otherX, otherY;
    EntityHitbox otherBox;
    bool expected;
};

class EntityPairTest : public EntityTest {
protected:
    // Each case's two entities, with `test` giving the result.
    template <typename Test>
    void RunPairs(const std::vector<PairCase>& cases, Test test) {
        for (const PairCase& c : cases) {
            SCOPED_TRACE(c.name);
            // New entities for each case, so nothing a test writes reaches the next one; the
            // fixture keeps them until the end.
            ProbeEntity* self = NewEntity();
            ProbeEntity* other = NewEntity();
            self->X = c.thisX, self->Y = c.thisY, self->Hitbox = c.thisBox;
            other->X = c.otherX, other->Y = c.otherY, other->Hitbox = c.otherBox;
            EXPECT_EQ(test(self, other), c.expected);
        }
    }
};

// Boxes 16 wide reach 8 to each side: at distance 16 the edges meet at 8, at 17 there is a gap of
// 1. An offset of 10 moves the right edge to 18, where it meets the other's left edge at 26 - 8.
TEST_F(EntityPairTest, CollideWithObjectCountsTouchingEdges) {
    RunPairs(
        {
            {"same place", 0, 0, {16, 16, 0, 0}, 0, 0, {16, 16, 0, 0}, true},
            {"edges touch", 0, 0, {16, 16, 0, 0}, 16, 0, {16, 16, 0, 0}, true},
            {"one pixel apart", 0, 0, {16, 16, 0, 0}, 17, 0, {16, 16, 0, 0}, false},
            {"apart vertically", 0, 0, {16, 16, 0, 0}, 0, 40, {16, 16, 0, 0}, false},
            {"offset brings them together", 0, 0, {16, 16, 10, 0}, 26, 0, {16, 16, 0, 0}, true},
        },
        [](Entity* self, Entity* other) { return self->CollideWithObject(other); });
    // The offset is mirrored by FlipFlag.
    ProbeEntity* self = NewEntity();
    ProbeEntity* other = NewEntity();
    self->Hitbox = EntityHitbox{16, 16, 10, 0};
    other->X = 26;
    other->Hitbox = EntityHitbox{16, 16, 0, 0};
    // The offset now counts as -10, so the box spans -18 to -2 and no longer reaches the other's
    // left edge at 18.
    self->FlipFlag = 1;
    EXPECT_FALSE(self->CollideWithObject(other));
}

// The large box spans -16 to 16. At 2 the other spans -2 to 6 and is inside; at 14 it spans 10 to
// 18, and sticking out by 2 is enough to refuse it. A width of 0 is refused even at the centre.
TEST_F(EntityPairTest, BasicCollideWithObjectWantsTheOtherInside) {
    RunPairs(
        {
            {"inside", 0, 0, {32, 32, 0, 0}, 2, 2, {8, 8, 0, 0}, true},
            {"sticking out", 0, 0, {32, 32, 0, 0}, 14, 0, {8, 8, 0, 0}, false},
            {"zero-width other", 0, 0, {32, 32, 0, 0}, 0, 0, {0, 8, 0, 0}, false},
        },
        [](Entity* self, Entity* other) { return self->BasicCollideWithObject(other); });
}

// Both boxes reach 8 from their centres, so they part at a distance of 16. At (13, 1) they overlap
// by 3 across and 15 down; the smaller move wins, so X goes to 16 and Y stays at 1.
TEST_F(EntityTest, SolidCollideWithObjectPushesOutByTheSmallerMove) {
    struct Case {
        const char* name;
        float otherX, otherY, otherYSpeed;
        int side;
        float x, y;
    } cases[] = {
        {"from above", 0, -14, 2, C_TOP, 0, -16},
        {"from the left", -14, 0, 0, C_LEFT, -16, 0},
        {"from the right", 13, 1, 0, C_RIGHT, 16, 1},
        {"from below", 0, 15, -1, C_BOTTOM, 0, 16},
        {"apart", 40, 0, 0, C_NONE, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeEntity* solid = NewEntity();
        ProbeEntity* other = NewEntity();
        solid->Hitbox = EntityHitbox{16, 16, 0, 0};
        other->Hitbox = EntityHitbox{16, 16, 0, 0};
        other->X = c.otherX, other->Y = c.otherY, other->YSpeed = c.otherYSpeed;
        EXPECT_EQ(solid->SolidCollideWithObject(other, 1), c.side);
        EXPECT_EQ(other->X, c.x);
        EXPECT_EQ(other->Y, c.y);
        if (c.side == C_TOP) {
            EXPECT_EQ(other->YSpeed, 0.0f);
            EXPECT_EQ(other->Ground, 1);
        }
        if (c.side == C_BOTTOM)
            EXPECT_EQ(other->YSpeed, 0.0f);
    }
}

// The platform spans -8 to 8 and the other reaches 4 from its centre. At -11 its bottom is at -7,
// just past the top edge, and it is set to -8 - 4 = -12. At 10 its bottom is at 14, below the
// platform's own, so it is let through although the boxes overlap.
TEST_F(EntityTest, TopSolidCollideWithObjectCatchesOnlyWhatComesDown) {
    struct Case {
        const char* name;
        float otherY, otherYSpeed;
        bool hit;
    } cases[] = {
        {"falling onto it", -11, 2, true},
        {"moving up through it", -11, -2, false},
        {"came up from below its bottom", 10, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeEntity* platform = NewEntity();
        ProbeEntity* other = NewEntity();
        platform->Hitbox = EntityHitbox{32, 16, 0, 0};
        other->Hitbox = EntityHitbox{8, 8, 0, 0};
        other->Y = c.otherY, other->YSpeed = c.otherYSpeed;
        EXPECT_EQ(platform->TopSolidCollideWithObject(other, 1), c.hit);
        if (c.hit) {
            EXPECT_EQ(other->Y, -12.0f) << "stands on the top edge";
            EXPECT_EQ(other->Ground, 1);
        }
        else
            EXPECT_EQ(other->Y, c.otherY);
    }
}

} // namespace
