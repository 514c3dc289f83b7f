// Tile animators: one sprite animation played on one tile.
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/Scene.h>
#include <Engine/Scene/TileAnimator.h>

// Steps through an animation's frames on a timer and copies the current frame into the tile's
// entry in the scene's tile list. Setting an animation, here or later, changes only the animator's
// state; the tile itself changes when RestartAnimation or a frame step in Animate calls
// UpdateTile. If the animation cannot be set here, the indexes stay at -1 and the other methods
// leave the tile alone.
TileAnimator::TileAnimator(int tileIndex, ISprite* sprite, int animation) : TileIndex(tileIndex), Sprite(sprite) {
    SetAnimation(animation, 0);
}

Animation* TileAnimator::GetCurrentAnimation() const {
    if (!Sprite || AnimationIndex < 0 || AnimationIndex >= (int)Sprite->Animations.size())
        return NULL;
    return &Sprite->Animations[AnimationIndex];
}

void TileAnimator::SetAnimation(int animation, int frame) {
    if (!Sprite || animation < 0 || animation >= (int)Sprite->Animations.size())
        return;
    Animation& chosen = Sprite->Animations[animation];
    if (frame < 0 || frame >= (int)chosen.Frames.size())
        return;
    AnimationIndex = animation;
    FrameIndex = frame;
    // Speed and LoopIndex keep these copies until the next SetAnimation, while the duration is
    // read again at each frame change.
    FrameDuration = (float)chosen.Frames[frame].Duration;
    FrameCount = (int32)chosen.Frames.size();
    LoopIndex = chosen.FrameToLoop;
    Speed = (float)chosen.AnimationSpeed;
    Timer = 0.0f;
}

void TileAnimator::RestartAnimation() {
    SetAnimation(AnimationIndex, 0);
    UpdateTile();
}

void TileAnimator::Animate() {
    // The comparison below is strict: with speed 1 and duration 4, the first change comes on the
    // fifth call and later ones every fourth.
    Timer += Speed;
    Animation* animation = GetCurrentAnimation();
    if (!animation || animation->Frames.empty())
        return;
    int frames = (int)animation->Frames.size();
    // The timer keeps its remainder, so several frames may pass at once.
    for (int step = 0; FrameDuration > 0.0f && Timer > FrameDuration; step++) {
        if (step == MAX_CATCH_UP_FRAMES) {
            Timer = FrameDuration;
            break;
        }
        Timer -= FrameDuration;
        FrameIndex++;
        // FrameCount may be stale and the loop frame out of range: the
        // frames the animation has now decide.
        if (FrameIndex >= FrameCount || FrameIndex >= frames)
            FrameIndex = LoopIndex;
        if (FrameIndex < 0 || FrameIndex >= frames)
            FrameIndex = 0;
        UpdateTile();
        // The next pass must compare against the new frame's duration; 0 or less ends the loop
        // there.
        FrameDuration = (float)animation->Frames[FrameIndex].Duration;
    }
}

void TileAnimator::UpdateTile() {
    Animation* animation = GetCurrentAnimation();
    if (!animation || FrameIndex < 0 || FrameIndex >= (int)animation->Frames.size())
        return;
    if (TileIndex < 0 || TileIndex >= (int)Scene::TileSpriteInfos.size())
        return;
    TileSpriteInfo& info = Scene::TileSpriteInfos[TileIndex];
    info.Sprite = Sprite;
    info.AnimationIndex = AnimationIndex;
    info.FrameIndex = FrameIndex;
}
