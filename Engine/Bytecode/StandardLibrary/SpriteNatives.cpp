// The natives of the Sprite class: what a loaded sprite holds (its
// animations, their frames with rectangles, pivots, durations, IDs and
// hitboxes) and the conversion of its sheets between palette indices and
// true colour.

#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Bytecode/StandardLibrary/SpriteFrames.h>

#include <Engine/ResourceTypes/ISprite.h>

// The animation at the index, or null: quietly without a sprite, after the
// range report for an index the sprite does not have.
static Animation* AnimationArg(ISprite* sprite, int32 animation, uint32 threadID) {
    // Ends the lookup before the report below, which takes its upper bound from the sprite's own
    // animation count.
    if (!sprite)
        return NULL;
    Animation* found = SpriteFrames::FindAnimation(sprite, animation);
    // The bounds are worked out only after the lookup has failed: index 3 on a sprite with three
    // animations is reported against 0 to 2. A sprite without animations gives the empty range 0
    // to -1, so no index passes.
    if (!found)
        LOCAL::CheckRange(RANGE_ANIMATION_INDEX, animation, 0, (int32)sprite->Animations.size() - 1, threadID);
    return found;
}

// Checks the animation first and stops there if it is bad, so one call reports the animation or
// the frame but not both.
static AnimFrame* FrameArg(ISprite* sprite, int32 animation, int32 frame, uint32 threadID) {
    Animation* anim = AnimationArg(sprite, animation, threadID);
    if (!anim)
        return NULL;
    // The animation is known to exist by now, so a null from this second lookup can only mean that
    // the frame index is out of range.
    AnimFrame* found = SpriteFrames::FindFrame(sprite, animation, frame);
    if (!found)
        LOCAL::CheckRange(RANGE_FRAME_INDEX, frame, 0, (int32)anim->Frames.size() - 1, threadID);
    return found;
}

// sprite, animation: one number of the animation; 0 without a sprite,
// null after a range report.
static VMValue OfAnimation(int argCount, VMValue* args, uint32 threadID, int32 (*field)(const Animation&)) {
    CHECK_ARGCOUNT(2);
    ISprite* sprite = LOCAL::GetSprite(args, 0, threadID);
    int32 animation = LOCAL::GetInteger(args, 1, threadID);
    // AnimationArg gives null both for a missing sprite and for a bad index. Testing the sprite
    // here keeps the two apart: 0 for the first, null for the second.
    if (!sprite)
        return INTEGER_VAL(0);
    Animation* anim = AnimationArg(sprite, animation, threadID);
    return anim ? INTEGER_VAL(field(*anim)) : NULL_VAL;
}

// sprite, animation, frame: one number of the frame, likewise.
static VMValue OfFrame(int argCount, VMValue* args, uint32 threadID, int32 (*field)(const AnimFrame&)) {
    CHECK_ARGCOUNT(3);
    ISprite* sprite = LOCAL::GetSprite(args, 0, threadID);
    int32 animation = LOCAL::GetInteger(args, 1, threadID);
    int32 frame = LOCAL::GetInteger(args, 2, threadID);
    if (!sprite)
        return INTEGER_VAL(0);
    // With the sprite known to be there, null now means that one of the two indices was refused
    // and reported.
    AnimFrame* found = FrameArg(sprite, animation, frame, threadID);
    return found ? INTEGER_VAL(field(*found)) : NULL_VAL;
}

VMValue Sprite_GetAnimationCount(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    ISprite* sprite = LOCAL::GetSprite(args, 0, threadID);
    return INTEGER_VAL(sprite ? (int32)sprite->Animations.size() : 0);
}

VMValue Sprite_GetAnimationName(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ISprite* sprite = LOCAL::GetSprite(args, 0, threadID);
    int32 animation = LOCAL::GetInteger(args, 1, threadID);
    Animation* anim = AnimationArg(sprite, animation, threadID);
    // Null stands for a missing sprite as well as a bad index here, unlike the 0 of the number
    // getters. An animation that has no name gives an empty string instead.
    return anim ? LOCAL::ReturnString(anim->Name ? anim->Name : "") : NULL_VAL;
}

VMValue Sprite_GetAnimationIndexByName(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ISprite* sprite = LOCAL::GetSprite(args, 0, threadID);
    char* name = LOCAL::GetString(args, 1, threadID);
    // The failure value is -1 because 0 is a valid animation index.
    if (!sprite || !name)
        return INTEGER_VAL(-1);
    return INTEGER_VAL(sprite->FindAnimation(name));
}

VMValue Sprite_GetFrameLoopIndex(int argCount, VMValue* args, uint32 threadID) {
    return OfAnimation(argCount, args, threadID, [](const Animation& a) { return a.FrameToLoop; });
}
VMValue Sprite_GetFrameCount(int argCount, VMValue* args, uint32 threadID) {
    // The cast is required: a lambda converts only to a function pointer with its own exact return
    // type, so returning the bare size_t would not match the int32 that OfAnimation takes.
    return OfAnimation(argCount, args, threadID, [](const Animation& a) { return (int32)a.Frames.size(); });
}
VMValue Sprite_GetFrameSpeed(int argCount, VMValue* args, uint32 threadID) {
    return OfAnimation(argCount, args, threadID, [](const Animation& a) { return a.AnimationSpeed; });
}

VMValue Sprite_GetFrameDuration(int argCount, VMValue* args, uint32 threadID) {
    return OfFrame(argCount, args, threadID, [](const AnimFrame& f) { return f.Duration; });
}
VMValue Sprite_GetFrameWidth(int argCount, VMValue* args, uint32 threadID) {
    return OfFrame(argCount, args, threadID, [](const AnimFrame& f) { return f.Width; });
}
VMValue Sprite_GetFrameHeight(int argCount, VMValue* args, uint32 threadID) {
    return OfFrame(argCount, args, threadID, [](const AnimFrame& f) { return f.Height; });
}
VMValue Sprite_GetFrameID(int argCount, VMValue* args, uint32 threadID) {
    return OfFrame(argCount, args, threadID, [](const AnimFrame& f) { return f.ID; });
}
// An offset of 0 is also the answer for a missing sprite, so a script cannot tell the two apart by
// the result.
VMValue Sprite_GetFrameOffsetX(int argCount, VMValue* args, uint32 threadID) {
    return OfFrame(argCount, args, threadID, [](const AnimFrame& f) { return f.OffsetX; });
}
VMValue Sprite_GetFrameOffsetY(int argCount, VMValue* args, uint32 threadID) {
    return OfFrame(argCount, args, threadID, [](const AnimFrame& f) { return f.OffsetY; });
}

// Indices that name nothing give four zeros, never a report: a script may
// ask for a hitbox of every frame whether the frame has one or not.
VMValue Sprite_GetFrameHitbox(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(4);
    ISprite* sprite = LOCAL::GetSprite(args, 0, threadID);
    int32 animation = LOCAL::GetInteger(args, 1, threadID);
    int32 frame = LOCAL::GetInteger(args, 2, threadID);
    int32 hitbox = LOCAL::GetInteger(args, 3, threadID);
    // Looked up directly rather than through FrameArg, which would report a bad index. A null
    // sprite is accepted here too.
    AnimFrame* found = SpriteFrames::FindFrame(sprite, animation, frame);
    const CollisionBox* box = NULL;
    if (found && found->Boxes && hitbox >= 0 && hitbox < found->BoxCount)
        box = &found->Boxes[hitbox];
    // A box with left -8, top -16, right 8 and bottom 16 comes out as -16, -8, 8, 16.
    return SpriteFrames::HitboxArray(box);
}

VMValue Sprite_MakePalettized(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ISprite* sprite = LOCAL::GetSprite(args, 0, threadID);
    int32 palette = LOCAL::GetInteger(args, 1, threadID);
    // Tested before the sprite, so a palette of 256 is refused even when there is no sprite to
    // convert.
    if (!LOCAL::CheckRange(RANGE_PALETTE_INDEX, palette, 0, 255, threadID))
        return NULL_VAL;
    if (sprite)
        sprite->ConvertToPalette(palette);
    return NULL_VAL;
}

VMValue Sprite_MakeNonPalettized(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    ISprite* sprite = LOCAL::GetSprite(args, 0, threadID);
    if (sprite)
        sprite->ConvertToRGBA();
    // The result is null whether or not a sprite was converted.
    return NULL_VAL;
}
