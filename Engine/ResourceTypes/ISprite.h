#ifndef ENGINE_RESOURCETYPES_ISPRITE_H
#define ENGINE_RESOURCETYPES_ISPRITE_H

#include <Engine/Includes/Standard.h>
#include <Engine/ResourceTypes/Animation.h>

#include <vector>

struct ImageOptions;
struct Texture;

// A sprite: sheet textures and named animations whose frames cut rectangles
// out of them. Sprites come from a sprite animation file ("SPR" and a zero
// byte) or are built in code: AddSpriteSheet, AddAnimation and AddFrame,
// then RefreshGraphicsID.
//
// Sheets are shared between sprites through the graphics sprite-sheet
// cache, by normalised path, and counted there; a sprite holds one count
// for every non-null entry of Spritesheets.
//
// Sheet numbers of a file are positions in its sheet list: a sheet that
// does not load keeps its place as a null texture (with its name, so that
// saving writes it back), and frames on it draw nothing.
class ISprite {
public:
    char* Filename = NULL; // normalised path of the animation file; null when built in code
    bool LoadFailed = true;
    std::vector<Texture*> Spritesheets;      // not owned; may hold nulls
    std::vector<char*> SpritesheetFilenames; // owned, one per entry of Spritesheets
    int32 CollisionBoxCount = 0;             // hitboxes of every frame of a loaded file
    std::vector<Animation> Animations;
    uint32 ID = 0;        // the back end's handle of the sprite's frame data
    int32 FrameCount = 0; // frames over all animations

    ISprite();
    explicit ISprite(const char* path);
    ~ISprite();
    ISprite(const ISprite&) = delete;
    ISprite& operator=(const ISprite&) = delete;

    // Reads a sprite animation file and appends its sheets and animations.
    // A file that cannot be read whole, or whose frames name a sheet it
    // does not have, adds nothing and gives false after an error.
    bool LoadAnimation(const char* path);
    // Writes the sprite as a sprite animation file. False, with an error
    // and the file left as it was, when a count or a value does not fit the
    // file's fields (the file would not read back as this sprite) or the
    // file cannot be opened.
    bool SaveAnimation(const char* path);

    // Adds the image at path as the next sheet; null, adding nothing, when
    // it cannot be loaded. A sheet not yet in the cache is decoded as
    // options say, else as the engine decodes images.
    Texture* AddSpriteSheet(const char* path);
    Texture* AddSpriteSheet(const char* path, const ImageOptions& options);
    void ReserveAnimationCount(int count);
    void AddAnimation(const char* name, int speed, int loopFrame);
    void AddAnimation(const char* name, int speed, int loopFrame, int frameCount);
    // Adds a frame (sheet 0, no hitboxes) to the last animation.
    void AddFrame(int duration, int left, int top, int width, int height, int offsetX, int offsetY);
    void AddFrame(int duration, int left, int top, int width, int height, int offsetX, int offsetY, int id);
    void AddFrame(int animation, int duration, int left, int top, int width, int height, int offsetX,
        int offsetY, int id);
    void RemoveFrames(int animation);
    // Index of the first animation of that exact name; -1 when none has it.
    int FindAnimation(const char* name);
    // Replaces the animations with copies of these, names included.
    void LinkAnimation(const std::vector<Animation>& animations);
    // Lets the back end rebuild its per-frame data after frames changed.
    void RefreshGraphicsID();
    void ConvertToRGBA();
    void ConvertToPalette(int paletteNumber);
    void Dispose();

    // The sheet of a frame, or null when its sheet number names none or
    // its sheet did not load.
    Texture* GetSheet(const AnimFrame& frame) const;
    // Frame `frame` of animation `animation`, or null when either is out of
    // range.
    const AnimFrame* FindFrame(int animation, int frame) const;
};

#endif /* ENGINE_RESOURCETYPES_ISPRITE_H */
