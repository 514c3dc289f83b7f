/*
 * Checks how tile animations step through their frames and which image position a tile ends up
 * showing. The first tests drive a TileAnimator directly: an Animate call adds the speed to the
 * timer, moves on while the timer exceeds the frame's duration, and writes the result into the
 * tile's entry of Scene::TileSpriteInfos. The later ones build animators through
 * Tileset::AddTileAnimSequence, from a tile list or another sprite's animation, and step them with
 * Scene::RunTileAnimations. The scene is global state, so the fixture sets it up and resets it
 * around each test.
 */
#include "SceneTestUtils.h"

#include <Engine/ResourceTypes/ISprite.h>

namespace {

// A tileset of 4 x 2 tiles of 16 pixels (tiles 0-7), a sprite of test
// animations, and the scene's tile list.
class TileAnimation : public SceneDataTest {
protected:
    void SetUp() override {
        SceneDataTest::SetUp();
        WriteResource("Tiles.png", MakePNG(64, 32));
        ASSERT_TRUE(Scene::AddTileset("Tiles.png"));
        Sprite = new ISprite();
    }
    void TearDown() override {
        // The scene goes first: its animators and tile entries can still point to Sprite, so the
        // sprite must outlive them.
        ResetSceneData();
        delete Sprite;
        SceneDataTest::TearDown();
    }
    Tileset& Set() { return Scene::Tilesets[0]; }
    // An animation of the test sprite with these frame durations.
    int AddAnimation(std::vector<int> durations, int speed = 1, int loop = 0) {
        Sprite->AddAnimation("Test", speed, loop);
        for (size_t i = 0; i < durations.size(); i++)
            Sprite->AddFrame(durations[i], (int)i * 16, 0, 16, 16, -8, -8);
        return (int)Sprite->Animations.size() - 1;
    }
    // A sequence from a tile list (braces alone would pick the sprite form).
    void Sequence(int tile, std::vector<int> tiles, std::vector<int> durations) {
        Set().AddTileAnimSequence(tile, tiles, durations);
    }
    // The image position that the tile shows now.
    static int Shown(int tile) {
        const TileSpriteInfo& info = Scene::TileSpriteInfos[tile];
        const AnimFrame& frame = info.Sprite->Animations[info.AnimationIndex].Frames[info.FrameIndex];
        // The image is 4 tiles wide, so a frame at X 16, Y 16 is position 1 * 4 + 1 = 5.
        return frame.Y / 16 * 4 + frame.X / 16;
    }
    // Stays NULL if SetUp stops at its assertion; TearDown still runs then, and deleting NULL does
    // nothing.
    ISprite* Sprite = NULL;
};

TEST_F(TileAnimation, FramesAdvanceOnceTheTimerPassesTheirDuration) {
    TileAnimator animator(2, Sprite, AddAnimation({4, 4, 4}));
    std::vector<int> frames;
    // A timer equal to the duration does not advance. It is 4 after call 4; call 5 brings it to 5,
    // which moves to frame 1 and leaves 1. Each frame thus lasts four calls, and call 13 wraps to
    // frame 0.
    for (int call = 1; call <= 13; call++) {
        animator.Animate();
        frames.push_back(animator.FrameIndex);
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0}));
    EXPECT_EQ(Scene::TileSpriteInfos[2].Sprite, Sprite);
    EXPECT_EQ(Scene::TileSpriteInfos[2].FrameIndex, 0);
}

TEST_F(TileAnimation, SeveralFramesPassInOneCallAndTheLoopFrameIsKept) {
    TileAnimator animator(0, Sprite, AddAnimation({2, 2, 2, 2}, 5, 2));
    animator.Animate(); // timer 5: two frames pass
    EXPECT_EQ(animator.FrameIndex, 2);
    EXPECT_FLOAT_EQ(animator.Timer, 1.0f);
    animator.Animate(); // 6: frames 3, then back to the loop frame 2
    // The second call left timer 2 on frame 2. Now 2 + 5 = 7 steps through frames 3, 2 and 3, and
    // leaves 1.
    animator.Animate();
    EXPECT_EQ(animator.FrameIndex, 3);
}

TEST_F(TileAnimation, DurationsOfZeroOrLessHoldTheFrame) {
    // Frame 0 lasts 4, so the fifth call reaches frame 1 and the other 45 must leave it there.
    // Subtracting zero or a negative duration would never bring the timer down.
    for (int duration : {0, -3}) {
        TileAnimator animator(0, Sprite, AddAnimation({4, duration, 4}));
        for (int call = 0; call < 50; call++)
            animator.Animate();
        EXPECT_EQ(animator.FrameIndex, 1) << "duration " << duration;
    }
}

TEST_F(TileAnimation, CatchingUpIsBounded) {
    TileAnimator animator(0, Sprite, AddAnimation({1, 1, 1}));
    // Subtracting durations one by one would not end here: near 3.0e9 adjacent floats are 256
    // apart, so taking away 1 changes nothing, and infinity minus 1 is still infinity.
    for (float speed : {3.0e9f, INFINITY}) {
        animator.Speed = speed;
        animator.Animate();
        EXPECT_GE(animator.FrameIndex, 0);
        EXPECT_LT(animator.FrameIndex, 3);
        EXPECT_LE(animator.Timer, animator.FrameDuration) << "the rest of the timer is dropped";
    }
}

// Scripts and later sequences change an animation's frames under the
// animators that play it.
TEST_F(TileAnimation, FrameIndicesStayWithinTheFramesTheAnimationHasNow) {
    int animation = AddAnimation({1, 1, 1, 1}, 1, 3);
    TileAnimator animator(0, Sprite, animation);
    animator.SetAnimation(animation, 3);
    Sprite->RemoveFrames(animation);
    animator.UpdateTile(); // no frame 3 any more: the tile keeps what it showed
    EXPECT_EQ(Scene::TileSpriteInfos[0].AnimationIndex, 0);
    // The animation now has one frame but still names loop frame 3, so the next advance has to
    // check the loop target against the current frame count.
    Sprite->AddFrame(animation, 1, 0, 0, 16, 16, -8, -8, 0);
    animator.Timer = 5.0f;
    animator.Animate();
    EXPECT_EQ(animator.FrameIndex, 0) << "loop frame 3 is out of range; frame 0 stands in";

    Sprite->RemoveFrames(animation);
    animator.Animate();
    EXPECT_EQ(animator.FrameIndex, 0);
}

TEST_F(TileAnimation, SetAnimationIgnoresIndicesOutsideTheSprite) {
    int animation = AddAnimation({5, 6});
    TileAnimator animator(0, Sprite, 7);
    EXPECT_EQ(animator.AnimationIndex, -1);
    animator.RestartAnimation();
    EXPECT_EQ(Scene::TileSpriteInfos[0].Sprite, Set().Sprite) << "nothing to show yet";
    animator.SetAnimation(animation, 1);
    EXPECT_EQ(animator.FrameIndex, 1);
    EXPECT_FLOAT_EQ(animator.FrameDuration, 6.0f);
    EXPECT_EQ(animator.FrameCount, 2);
    // One frame past the end, a negative frame and a negative animation. A refused call keeps the
    // earlier animation and frame rather than clearing them.
    for (auto bad : {std::make_pair(animation, 2), std::make_pair(animation, -1), std::make_pair(-1, 0)}) {
        animator.SetAnimation(bad.first, bad.second);
        EXPECT_EQ(animator.AnimationIndex, animation);
        EXPECT_EQ(animator.FrameIndex, 1);
    }
}

// Animated water, a shore and a torch of one tileset each play their own
// frames.
TEST_F(TileAnimation, EveryAnimatedTileAnimatesWithItsOwnFrames) {
    Sequence(1, {4, 5}, {2, 2});
    Sequence(2, {6, 7, 3}, {2, 2, 2});
    Sequence(3, {0}, {1});
    EXPECT_EQ(Shown(1), 4);
    EXPECT_EQ(Shown(2), 6);
    EXPECT_EQ(Shown(3), 0);
    std::vector<int> water, shore;
    // With durations of 2 the frame changes on runs 3 and 5. Water has two frames and is back at 4
    // on run 5, while shore goes on to its third.
    for (int frame = 0; frame < 6; frame++) {
        Scene::RunTileAnimations();
        water.push_back(Shown(1));
        shore.push_back(Shown(2));
    }
    EXPECT_EQ(water, (std::vector<int>{4, 4, 5, 5, 4, 4}));
    EXPECT_EQ(shore, (std::vector<int>{6, 6, 7, 7, 3, 3}));
    EXPECT_EQ(Scene::GetTileAnimator(2)->FrameCount, 3);
}

TEST_F(TileAnimation, ASecondSequenceForATileReplacesOnlyItsFrames) {
    Sequence(1, {4, 5}, {2, 2});
    Sequence(2, {6}, {2});
    TileAnimator* first = Scene::GetTileAnimator(1);
    first->Paused = true;
    size_t animations = Set().Sprite->Animations.size();

    Sequence(1, {7, 6, 5}, {1});
    EXPECT_EQ(Scene::GetTileAnimator(1), first) << "the tile's animator is kept";
    EXPECT_EQ(Set().Sprite->Animations.size(), animations) << "and so is its animation";
    EXPECT_EQ(first->FrameCount, 3);
    EXPECT_EQ(first->FrameIndex, 0);
    EXPECT_EQ(Shown(1), 7);
    EXPECT_EQ(Shown(2), 6);
    EXPECT_EQ(Set().Sprite->Animations[first->AnimationIndex].Frames[1].Duration, Tileset::DEFAULT_FRAME_DURATION)
        << "durations the list lacks";
}

TEST_F(TileAnimation, SequencesKeepOnlyTilesOfTheirTileset) {
    // Valid positions are 0 to 7, so 8 is the first one past the image. Entries outside are
    // dropped without discarding the rest of the list.
    Sequence(1, {8, -1, 2, 1000}, {5, 5, 5, 5});
    ASSERT_NE(Scene::GetTileAnimator(1), nullptr);
    EXPECT_EQ(Scene::GetTileAnimator(1)->FrameCount, 1) << "only position 2 lies in the image";

    Sequence(8, {1}, {1});
    Sequence(-1, {1}, {1});
    EXPECT_EQ(Set().GetTileAnimSequence(8), nullptr);
    EXPECT_EQ(Set().GetTileAnimSequence(-1), nullptr);

    // A list with no valid entry acts like an empty one: it removes the animator that the first
    // call gave tile 1.
    Sequence(1, {9, 10}, {1, 1});
    EXPECT_EQ(Scene::GetTileAnimator(1), nullptr) << "no tile of the list is in the image";
}

TEST_F(TileAnimation, AnEmptyListRemovesTheTilesAnimator) {
    Sequence(1, {4, 5}, {2, 2});
    Sequence(1, {}, {});
    EXPECT_EQ(Scene::GetTileAnimator(1), nullptr);
    // An empty list also removes an animator that plays another sprite, although a filled list
    // leaves such an animator alone.
    Set().AddTileAnimSequence(2, Sprite, AddAnimation({3}));
    Sequence(2, {}, {});
    EXPECT_EQ(Scene::GetTileAnimator(2), nullptr);
}

TEST_F(TileAnimation, ATileCanFollowAnotherSpritesAnimation) {
    int animation = AddAnimation({1, 1});
    Set().AddTileAnimSequence(5, Sprite, animation);
    TileAnimator* animator = Scene::GetTileAnimator(5);
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(Scene::TileSpriteInfos[5].Sprite, Sprite);

    Set().AddTileAnimSequence(5, Sprite, AddAnimation({7}));
    EXPECT_EQ(Scene::GetTileAnimator(5)->AnimationIndex, animation) << "an animator the tile has is kept";
    Sequence(5, {1, 2}, {1, 1});
    EXPECT_EQ(Scene::GetTileAnimator(5)->Sprite, Sprite) << "a sequence leaves another sprite's animator alone";
    Set().AddTileAnimSequence(5, NULL, 0);
    EXPECT_EQ(Scene::GetTileAnimator(5), nullptr);
}

// The animator names its tile by index: tilesets added later move the tile
// list, and the animator still writes its own tile.
TEST_F(TileAnimation, AnimatorsFollowTheirTileWhenTheTileListGrows) {
    Sequence(3, {4, 5}, {1, 1});
    for (int i = 0; i < 4; i++) {
        std::string name = "More" + std::to_string(i) + ".png";
        WriteResource(name, MakePNG(256, 256));
        ASSERT_TRUE(Scene::AddTileset(name.c_str()));
    }
    Scene::RunTileAnimations();
    // Two runs are needed: the first brings the timer to 1, equal to the duration, the second to
    // 2, which moves to image position 5.
    Scene::RunTileAnimations();
    EXPECT_EQ(Shown(3), 5);
}

TEST_F(TileAnimation, TheSceneRunsAnimationsAsItsSwitchSays) {
    // A duration of 100 keeps all runs within the first frame, so the timer grows by exactly 1 a
    // run and nothing is subtracted from it.
    Sequence(1, {4, 5}, {100, 1});
    // Switch 0 stops animations, 1 runs them unless the scene is paused, and 2 runs them even
    // then.
    struct Case {
        int enabled;
        bool paused;
        bool runs;
    } cases[] = {{0, false, false}, {1, false, true}, {1, true, false}, {2, true, true}};
    for (const Case& c : cases) {
        Scene::TileAnimationEnabled = c.enabled;
        Scene::Paused = c.paused;
        float before = Scene::GetTileAnimator(1)->Timer;
        Scene::RunTileAnimations();
        Scene::RunTileAnimations();
        EXPECT_EQ(Scene::GetTileAnimator(1)->Timer, before + (c.runs ? 2.0f : 0.0f))
            << "enabled " << c.enabled << (c.paused ? ", paused" : "");
    }

    Scene::TileAnimationEnabled = 2;
    // Scene::Paused is still true from the last case, but switch 2 ignores that, so the animator's
    // own flag is what holds the timer.
    Scene::GetTileAnimator(1)->Paused = true;
    float held = Scene::GetTileAnimator(1)->Timer;
    Scene::RunTileAnimations();
    EXPECT_EQ(Scene::GetTileAnimator(1)->Timer, held) << "a paused animator";
    Set().RestartAnimations();
    EXPECT_FALSE(Scene::GetTileAnimator(1)->Paused);
    EXPECT_EQ(Shown(1), 4);
}

} // namespace
