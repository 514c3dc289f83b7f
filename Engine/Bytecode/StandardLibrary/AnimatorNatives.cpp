// The natives of the Animator class: sprite-animation players that scripts
// keep by handle in the scene's animator list, outside any entity. An
// animator copies the frames of the animation it was set to and steps
// through that copy by its timer.

#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Bytecode/StandardLibrary/SpriteFrames.h>

#include <Engine/ResourceTypes/Animator.h>
#include <Engine/Scene.h>

#include <algorithm>

VMValue Animator_Create(int argCount, VMValue* args, uint32 threadID) {
    // Up to four arguments, each optional; more are ignored.
    Animator* animator = new Animator;
    animator->Sprite = LOCAL::GetOptionalInteger(args, argCount, 0, -1, threadID);
    animator->CurrentAnimation = LOCAL::GetOptionalInteger(args, argCount, 1, -1, threadID);
    animator->CurrentFrame = LOCAL::GetOptionalInteger(args, argCount, 2, -1, threadID);
    animator->UnloadPolicy = LOCAL::GetOptionalInteger(args, argCount, 3, SCOPE_SCENE, threadID);

    std::vector<Animator*>& list = Scene::AnimatorList;
    auto free = std::find(list.begin(), list.end(), nullptr);
    if (free != list.end()) {
        *free = animator;
        return INTEGER_VAL((int32)(free - list.begin()));
    }
    list.push_back(animator);
    return INTEGER_VAL((int32)list.size() - 1);
}

VMValue Animator_Remove(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 handle = LOCAL::GetInteger(args, 0, threadID);
    std::vector<Animator*>& list = Scene::AnimatorList;
    if (handle >= 0 && (size_t)handle < list.size()) {
        delete list[handle];
        list[handle] = NULL;
    }
    return NULL_VAL;
}

VMValue Animator_SetAnimation(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(5);
    Animator* animator = LOCAL::GetAnimator(args, 0, threadID);
    int32 spriteIndex = LOCAL::GetInteger(args, 1, threadID);
    int32 animation = LOCAL::GetInteger(args, 2, threadID);
    int32 frame = LOCAL::GetInteger(args, 3, threadID);
    int32 force = LOCAL::GetInteger(args, 4, threadID);
    if (!animator)
        return NULL_VAL;

    if (spriteIndex < 0 || (size_t)spriteIndex >= Scene::SpriteList.size()) {
        animator->Frames.clear();
        animator->Sprite = animator->CurrentAnimation = animator->CurrentFrame = -1;
        return NULL_VAL;
    }
    ResourceType* slot = Scene::GetSpriteResource(spriteIndex);
    ISprite* sprite = slot ? (ISprite*)slot->Object : NULL;
    Animation* anim = SpriteFrames::FindAnimation(sprite, animation);
    if (!anim) {
        animator->CurrentAnimation = -1;
        return NULL_VAL;
    }
    if (frame < 0 || (size_t)frame >= anim->Frames.size()) {
        animator->CurrentFrame = -1;
        return NULL_VAL;
    }
    if (animator->CurrentAnimation == animation && !force)
        return NULL_VAL;

    animator->Frames = anim->Frames;
    animator->AnimationTimer = 0;
    animator->Sprite = spriteIndex;
    animator->CurrentFrame = frame;
    animator->FrameCount = (int32)anim->Frames.size();
    animator->Duration = anim->Frames[frame].Duration;
    animator->AnimationSpeed = anim->AnimationSpeed;
    animator->RotationStyle = anim->RotationStyle;
    animator->LoopIndex = anim->FrameToLoop;
    animator->PreviousAnimation = animator->CurrentAnimation;
    animator->CurrentAnimation = animation;
    return NULL_VAL;
}

// The frame that follows `frame` in the animator's copy. FrameCount and
// LoopIndex are the script's to set: the end of the animation is never
// past the copy, and a loop frame outside the copy restarts at frame 0.
static int32 NextFrame(const Animator* animator, int32 frame) {
    int32 size = (int32)animator->Frames.size();
    int32 end = std::min(animator->FrameCount, size);
    frame++;
    if (frame >= end)
        frame = animator->LoopIndex;
    if (frame < 0 || frame >= size)
        frame = 0;
    return frame;
}

// The sum of the durations of the frames from `frame` around the cycle
// that the animation runs back to it, or 0 when the walk meets a frame
// that holds (a duration of 0 or less) or does not come back within the
// copy. The frame order depends on the frame alone, so a cycle is at most
// the size of the copy.
static int64 CycleDuration(const Animator* animator, int32 frame) {
    int64 sum = 0;
    int32 at = frame;
    for (size_t step = 0; step < animator->Frames.size(); step++) {
        int32 duration = animator->Frames[at].Duration;
        if (duration <= 0)
            return 0;
        sum += duration;
        at = NextFrame(animator, at);
        if (at == frame)
            return sum;
    }
    return 0;
}

VMValue Animator_Animate(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 handle = LOCAL::GetInteger(args, 0, threadID);
    Animator* animator = LOCAL::GetAnimator(args, 0, threadID);
    if (!animator || animator->Frames.empty())
        return NULL_VAL;
    ISprite* sprite = SpriteFrames::AnimatorSprite(handle, animator->Sprite, threadID);
    if (!SpriteFrames::FindFrame(sprite, animator->CurrentAnimation, animator->CurrentFrame) ||
        (size_t)animator->CurrentFrame >= animator->Frames.size())
        return NULL_VAL;

    int64 timer = (int64)animator->AnimationTimer + animator->AnimationSpeed;
    timer = std::max<int64>(INT32_MIN, std::min<int64>(INT32_MAX, timer));
    int32 frame = animator->CurrentFrame;
    int64 duration = animator->Duration;
    // A timer strictly past the frame's duration moves on; a duration of 0
    // or less holds the frame however far the timer runs.
    for (size_t passed = 0; duration > 0 && timer > duration; passed++) {
        frame = NextFrame(animator, frame);
        timer -= duration;
        duration = animator->Frames[frame].Duration;
        // Once every frame could have passed, the walk is going round a
        // cycle: whole turns of it are taken at once, so a huge timer
        // cannot keep the loop going for billions of steps.
        if (passed == animator->Frames.size()) {
            int64 cycle = CycleDuration(animator, frame);
            if (cycle > 0 && timer > cycle)
                timer -= (timer - 1) / cycle * cycle;
        }
    }
    animator->CurrentFrame = frame;
    animator->AnimationTimer = (int32)timer;
    animator->Duration = (int32)duration;
    return NULL_VAL;
}

VMValue Animator_GetHitbox(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 handle = LOCAL::GetInteger(args, 0, threadID);
    Animator* animator = LOCAL::GetAnimator(args, 0, threadID);
    int32 hitbox = LOCAL::GetInteger(args, 1, threadID);
    if (!animator)
        return NULL_VAL;
    ISprite* sprite = SpriteFrames::AnimatorSprite(handle, animator->Sprite, threadID);
    AnimFrame* frame = SpriteFrames::FindFrame(sprite, animator->CurrentAnimation, animator->CurrentFrame);
    if (!frame || !frame->Boxes || hitbox < 0 || hitbox >= frame->BoxCount)
        return NULL_VAL;
    return SpriteFrames::HitboxArray(&frame->Boxes[hitbox]);
}

// ---------------------------------------------------------------- fields

// The fields that scripts read, set and adjust by name:
// FIELD(Name, read, set, adjust).
#define ANIMATOR_FIELDS(FIELD)                    \
    FIELD(Sprite, 1, 1, 0)                        \
    FIELD(CurrentAnimation, 1, 1, 1)              \
    FIELD(CurrentFrame, 1, 1, 1)                  \
    FIELD(PreviousAnimation, 1, 1, 0)             \
    FIELD(AnimationSpeed, 1, 1, 1)                \
    FIELD(AnimationTimer, 1, 1, 1)                \
    FIELD(Duration, 1, 1, 1)                      \
    FIELD(FrameCount, 1, 1, 1)                    \
    FIELD(LoopIndex, 1, 1, 1)                     \
    FIELD(RotationStyle, 0, 1, 0)

static VMValue GetField(int argCount, VMValue* args, uint32 threadID, int32 Animator::*field) {
    CHECK_ARGCOUNT(1);
    Animator* animator = LOCAL::GetAnimator(args, 0, threadID);
    return animator ? INTEGER_VAL(animator->*field) : NULL_VAL;
}

// Stored as given: a setter copies no frames and reloads no duration.
static VMValue SetField(int argCount, VMValue* args, uint32 threadID, int32 Animator::*field, bool adjust) {
    CHECK_ARGCOUNT(2);
    Animator* animator = LOCAL::GetAnimator(args, 0, threadID);
    int32 value = LOCAL::GetInteger(args, 1, threadID);
    if (animator) {
        // Wrapping, as the script's own integer arithmetic does.
        animator->*field = adjust ? (int32)((uint32)(animator->*field) + (uint32)value) : value;
    }
    return NULL_VAL;
}

#define ANIMATOR_GETTER_1(name)                                                 \
    VMValue Animator_Get##name(int argCount, VMValue* args, uint32 threadID) { \
        return GetField(argCount, args, threadID, &Animator::name);            \
    }
#define ANIMATOR_SETTER_1(name)                                                 \
    VMValue Animator_Set##name(int argCount, VMValue* args, uint32 threadID) { \
        return SetField(argCount, args, threadID, &Animator::name, false);     \
    }
#define ANIMATOR_ADJUSTER_1(name)                                                  \
    VMValue Animator_Adjust##name(int argCount, VMValue* args, uint32 threadID) { \
        return SetField(argCount, args, threadID, &Animator::name, true);         \
    }
#define ANIMATOR_GETTER_0(name)
#define ANIMATOR_SETTER_0(name)
#define ANIMATOR_ADJUSTER_0(name)

#define ANIMATOR_DEFINE(name, read, set, adjust) \
    ANIMATOR_GETTER_##read(name) ANIMATOR_SETTER_##set(name) ANIMATOR_ADJUSTER_##adjust(name)
ANIMATOR_FIELDS(ANIMATOR_DEFINE)
#undef ANIMATOR_DEFINE
