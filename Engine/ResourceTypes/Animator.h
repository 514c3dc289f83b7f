#ifndef ENGINE_RESOURCETYPES_ANIMATOR_H
#define ENGINE_RESOURCETYPES_ANIMATOR_H

#include <Engine/Includes/Standard.h>
#include <Engine/ResourceTypes/ISprite.h>

#include <vector>

// A sprite-animation player that scripts keep outside any entity, held in
// the scene's animator list; the animator natives drive it.
struct Animator {
    std::vector<AnimFrame> Frames; // copy of the frames of the animation last applied
    int32 Sprite = -1;             // index in the scene's sprite list
    int32 CurrentAnimation = -1;
    int32 CurrentFrame = -1;
    int32 PreviousAnimation = 0;
    int32 AnimationSpeed = 0;
    int32 AnimationTimer = 0;
    int32 Duration = 0;
    int32 FrameCount = 0;
    int32 LoopIndex = 0;
    int32 RotationStyle = 0;
    int32 UnloadPolicy = 0; // 0 or less: freed at the next scene load
};

#endif /* ENGINE_RESOURCETYPES_ANIMATOR_H */
