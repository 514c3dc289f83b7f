#ifndef ENGINE_RESOURCETYPES_ISPRITE_H
#define ENGINE_RESOURCETYPES_ISPRITE_H

#include <Engine/Includes/Standard.h>
#include <Engine/Types/CollisionBox.h>

#include <vector>

struct Texture;

// One frame of an animation: a rectangle of a sheet and its pivot.
struct AnimFrame {
    int32 X = 0; // left and top on the sheet, pixels
    int32 Y = 0;
    int32 Width = 0;
    int32 Height = 0;
    int32 OffsetX = 0; // drawing offset from the drawing position
    int32 OffsetY = 0;
    int32 SheetNumber = 0;
    int32 Duration = 0;
    int32 ID = 0;
    int32 BoxCount = 0;
    CollisionBox* Boxes = NULL; // BoxCount hitboxes, or null; owned by the sprite
};

// A named list of frames. Copying it copies the Name pointer, not the text.
struct Animation {
    char* Name = NULL; // owned by the sprite
    int32 AnimationSpeed = 0;
    int32 FrameToLoop = 0;
    int32 RotationStyle = 0;
    std::vector<AnimFrame> Frames;
    int32 FrameListOffset = 0;
    int32 FrameCount = 0;
};

// A sprite: sheet textures and animations whose frames cut rectangles out
// of them. Sprites built by code (tilesets) add a sheet, an animation and
// its frames, then call RefreshGraphicsID.
//
// Least form: what tilesets and the scene's sprite list use. The sprite
// animation file, the shared sheet cache and the back ends' frame data
// come with the sprite and texture slices; until then a sprite owns its
// sheet textures, a sheet is only its size (see AddSpriteSheet), and no
// animation file loads.
class ISprite {
public:
    char* Filename = NULL; // normalised path of the animation file; null when built by code
    bool LoadFailed = true;
    std::vector<Texture*> Spritesheets;
    std::vector<char*> SpritesheetFilenames; // owned, same order as Spritesheets
    std::vector<Animation> Animations;
    uint32 ID = 0;
    int32 FrameCount = 0; // frames over all animations
    int32 CollisionBoxCount = 0;

    ISprite();
    explicit ISprite(const char* path);
    ~ISprite();
    ISprite(const ISprite&) = delete;
    ISprite& operator=(const ISprite&) = delete;

    bool LoadAnimation(const char* path);
    // Adds the image at path as the next sheet; null when it cannot be
    // loaded.
    Texture* AddSpriteSheet(const char* path);
    void ReserveAnimationCount(int count);
    void AddAnimation(const char* name, int speed, int loopFrame);
    void AddAnimation(const char* name, int speed, int loopFrame, int frameCount);
    // Adds a frame (sheet 0) to the last animation.
    void AddFrame(int duration, int left, int top, int width, int height, int offsetX, int offsetY);
    void AddFrame(int duration, int left, int top, int width, int height, int offsetX, int offsetY, int id);
    void AddFrame(int animation, int duration, int left, int top, int width, int height, int offsetX,
        int offsetY, int id);
    void RemoveFrames(int animation);
    int FindAnimation(const char* name);
    // Lets the back end rebuild its per-frame data after frames changed.
    void RefreshGraphicsID();
    void Dispose();
};

#endif /* ENGINE_RESOURCETYPES_ISPRITE_H */
