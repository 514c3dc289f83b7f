#ifndef ENGINE_RESOURCETYPES_ISPRITE_H
#define ENGINE_RESOURCETYPES_ISPRITE_H

// A sprite's animations and their frames as entities and the entity
// natives read them. The sheets, the animation file and the drawing data
// arrive with the sprite resource itself; until then sprites are built in
// memory.

#include <Engine/Includes/Standard.h>
#include <Engine/Types/CollisionBox.h>

#include <vector>

struct AnimFrame {
    int32 X = 0; // the frame's rectangle on its sheet, pixels
    int32 Y = 0;
    int32 Width = 0;
    int32 Height = 0;
    int32 OffsetX = 0; // drawing offset from the position
    int32 OffsetY = 0;
    int32 SheetNumber = 0;
    int32 Duration = 0; // as stored; Entity::Animate counts its timer up to it
    int32 ID = 0;
    int32 BoxCount = 0;
    CollisionBox* Boxes = NULL; // BoxCount hitboxes, or null; owned by the sprite
};

struct Animation {
    char* Name = NULL;
    int32 AnimationSpeed = 0;
    int32 FrameToLoop = 0; // frame that playback returns to after the last one
    int32 RotationStyle = 0;
    std::vector<AnimFrame> Frames;
    int32 FrameListOffset = 0;
    int32 FrameCount = 0;
};

class ISprite {
public:
    char* Filename = NULL;
    bool LoadFailed = true;
    int32 CollisionBoxCount = 0;
    std::vector<Animation> Animations;
    uint32 ID = 0;
    int32 FrameCount = 0;
};

#endif /* ENGINE_RESOURCETYPES_ISPRITE_H */
