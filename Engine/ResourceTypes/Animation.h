#ifndef ENGINE_RESOURCETYPES_ANIMATION_H
#define ENGINE_RESOURCETYPES_ANIMATION_H

#include <Engine/Includes/Standard.h>
#include <Engine/Types/CollisionBox.h>

#include <vector>

// One frame of an animation: a rectangle of a sheet, its pivot and its
// hitboxes. A frame owns its boxes, and copying one copies them, so the
// frames that animators copy out of a sprite stay valid after it is gone.
struct AnimFrame {
    int32 X = 0; // left and top on the sheet, pixels
    int32 Y = 0;
    int32 Width = 0;
    int32 Height = 0;
    int32 OffsetX = 0; // drawing offset of the rectangle from the drawing position
    int32 OffsetY = 0;
    int32 SheetNumber = 0; // index in the sprite's Spritesheets
    int32 Duration = 0;
    // The frame's number as the file or AddFrame gave it, which saving
    // writes back; a font's glyph keeps its advance here. No back end
    // changes it.
    int32 ID = 0;
    // Byte offset of the frame's block in the back end's per-sprite vertex
    // buffer, written by a MakeFrameBufferID that keeps one (OpenGL).
    int32 BufferOffset = 0;
    int32 BoxCount = 0;
    CollisionBox* Boxes = NULL; // BoxCount boxes, or null

    AnimFrame() = default;
    AnimFrame(const AnimFrame& other);
    AnimFrame(AnimFrame&& other) noexcept;
    AnimFrame& operator=(AnimFrame other) noexcept;
    ~AnimFrame();
    void Swap(AnimFrame& other) noexcept;

    // Gives the frame count zeroed boxes in place of its own; false, with
    // no boxes, when memory runs out.
    bool SetBoxCount(int32 count);
};

// A named list of frames. Copying one copies the Name pointer, not the
// text, which the holder of the list owns.
struct Animation {
    char* Name = NULL;
    int32 AnimationSpeed = 0;
    int32 FrameToLoop = 0;
    int32 RotationStyle = 0;
    std::vector<AnimFrame> Frames;
    int32 FrameListOffset = 0; // frames of all earlier animations of the same file
    int32 FrameCount = 0;      // frames as the file stored them; 0 for animations built in code

    // Frees the names of a list whose holder owns them, and empties it.
    static void FreeNames(std::vector<Animation>& animations);
};

#endif /* ENGINE_RESOURCETYPES_ANIMATION_H */
