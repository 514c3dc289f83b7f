#ifndef ENGINE_RESOURCETYPES_ISPRITE_H
#define ENGINE_RESOURCETYPES_ISPRITE_H

// A sprite: sheet textures (shared through the sprite-sheet cache) and
// named animations whose frames cut rectangles out of the sheets.
//
// For now only the record that the renderers read; loading the animation
// file, building sprites in code and freeing them arrive with the sprites
// themselves.

#include <Engine/Includes/Standard.h>

#include <vector>

struct Texture;

struct AnimFrame {
    struct Box {
        int32 Left, Top, Right, Bottom;
    };

    int32 X = 0; // rectangle on the sheet, pixels
    int32 Y = 0;
    int32 Width = 0;
    int32 Height = 0;
    int32 OffsetX = 0; // drawing offset from the pivot
    int32 OffsetY = 0;
    int32 SheetNumber = 0; // index into ISprite::Spritesheets
    int32 Duration = 0;
    int32 ID = 0;
    int32 BoxCount = 0;
    Box* Boxes = NULL;         // BoxCount hitboxes, owned
};

struct Animation {
    char* Name = NULL; // owned
    int32 AnimationSpeed = 0;
    int32 FrameToLoop = 0;
    int32 RotationStyle = 0;
    std::vector<AnimFrame> Frames;
    int32 FrameListOffset = 0;
    int32 FrameCount = 0;
};

class ISprite {
public:
    char* Filename = NULL; // owned; null for a sprite built in code
    bool LoadFailed = true;
    std::vector<Texture*> Spritesheets; // not owned: the sprite-sheet cache holds them
    std::vector<char*> SpritesheetFilenames;
    int32 CollisionBoxCount = 0;
    std::vector<Animation> Animations;
    uint32 ID = 0; // back-end handle of the frame data
    int32 FrameCount = 0;
};

#endif /* ENGINE_RESOURCETYPES_ISPRITE_H */
