// Frame lookups, hitbox arrays and rotation styles shared by the sprite,
// animator and drawing natives.

#include <Engine/Bytecode/StandardLibrary/SpriteFrames.h>

#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/StandardLibrary/Natives.h>

Animation* SpriteFrames::FindAnimation(ISprite* sprite, int32 animation) {
    if (!sprite || animation < 0 || (size_t)animation >= sprite->Animations.size())
        return NULL;
    return &sprite->Animations[animation];
}

AnimFrame* SpriteFrames::FindFrame(ISprite* sprite, int32 animation, int32 frame) {
    Animation* anim = FindAnimation(sprite, animation);
    if (!anim || frame < 0 || (size_t)frame >= anim->Frames.size())
        return NULL;
    return &anim->Frames[frame];
}

VMValue SpriteFrames::HitboxArray(const CollisionBox* box) {
    CollisionBox none = {0, 0, 0, 0};
    if (!box)
        box = &none;
    if (!ScriptManager::Lock())
        return NULL_VAL;
    ObjArray* array = NewArray();
    for (int32 edge : {box->Top, box->Left, box->Right, box->Bottom})
        array->Values->push_back(DECIMAL_VAL((float)edge));
    ScriptManager::Unlock();
    return OBJECT_VAL(array);
}

float SpriteFrames::SnapRotation(float rotation, int32 style) {
    // Truncated first: the masks work on whole steps. Unsigned, so that a
    // negative count wraps through its two's complement as the masks
    // expect and a huge one cannot overflow when rounded.
    int32 steps = SaturateCast<int32>(rotation);
    uint32 bits = (uint32)steps;
    switch (style) {
    case 0: steps = 0; break;
    case 1: steps = (int32)(bits & 0x1FF); break;
    case 2: steps = (int32)((bits + 0x20) & 0x1C0); break;
    case 3: steps = (int32)((bits + 0x40) & 0x180); break;
    case 4: steps = (int32)((bits + 0x80) & 0x100); break;
    default: break;
    }
    return (float)(steps * 3.141592653589793 / 256.0);
}

ISprite* SpriteFrames::AnimatorSprite(int32 animator, int32 handle, uint32 threadID) {
    if (handle < 0)
        return NULL;
    ISprite* sprite = LOCAL::GetSpriteIndex(handle, threadID);
    if (!sprite && StandardLibrary::SpriteAt && StandardLibrary::SpriteAt(handle, &sprite))
        LOCAL::ThrowError(threadID, "Sprite %d of animator %d is no longer loaded.", handle, animator);
    return sprite;
}
