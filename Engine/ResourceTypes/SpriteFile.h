#ifndef ENGINE_RESOURCETYPES_SPRITEFILE_H
#define ENGINE_RESOURCETYPES_SPRITEFILE_H

// The sprite animation file ("SPR" and a zero byte) as records: its sheet
// names, its hitbox count and its animations, read from the file's bytes
// and written back. Nothing is made from them here; ISprite::LoadAnimation
// takes the sheets and hands the frames to the back end.
//
// Layout, every number little-endian; a text is a length byte and that
// many bytes, ending at the first zero among them (the writer writes the
// characters and a zero byte, and counts the zero):
//   u32 magic, u32 total frames (written, ignored when read), byte sheet
//   count and the sheet names, byte hitbox count and the hitbox names
//   (dropped; the writer writes "Dummy"), u16 animation count, and per
//   animation its name, u16 frame count, u16 speed, byte loop frame, byte
//   rotation style and the frames. A frame is 17 bytes: byte sheet number,
//   i16 duration, u16 ID, u16 X, Y, width and height, i16 offset X and Y;
//   then per hitbox i16 left, top, right and bottom.

#include <Engine/Includes/Standard.h>
#include <Engine/ResourceTypes/Animation.h>

#include <string>
#include <vector>

class SpriteFile {
public:
    std::vector<char*> SheetNames;     // owned; as the file gives them
    int32 BoxCount = 0;                // hitboxes of every frame
    std::vector<Animation> Animations; // their names owned
    int32 FrameCount = 0;              // over all animations

    // What a loader does with the file while it is read, in the file's
    // order: with each sheet name (before any frame), and with each frame
    // whose sheet number is in range. A file that fails later still has
    // had the calls up to its failure.
    class Visitor {
    public:
        virtual ~Visitor() = default;
        virtual void Sheet(const char* name) {}
        // The frame may be changed; it is the one the records keep.
        virtual void Frame(int animation, int index, AnimFrame* frame) {}
    };

    SpriteFile() = default;
    ~SpriteFile();
    SpriteFile(const SpriteFile&) = delete;
    SpriteFile& operator=(const SpriteFile&) = delete;

    // Reads the file's bytes into the records; path names it in messages.
    // Sheet numbers count the loader's sheets, sheetsBefore of them before
    // this file's. False, with the records empty, after an error when the
    // file cannot be read whole or a frame names a sheet past them.
    bool Read(const uint8* bytes, size_t size, const char* path, int32 sheetsBefore = 0, Visitor* visitor = NULL);
    // Hands over the animations, names included; none are left.
    std::vector<Animation> TakeAnimations();
    void Clear();

    // The first value of these records that its field in the file cannot
    // hold, described; empty when every one fits.
    static std::string Unsavable(const std::vector<char*>& sheetNames, int32 boxCount,
        const std::vector<Animation>& animations);
    // The file's bytes; the values are cut to their fields, so check
    // Unsavable first.
    static std::vector<uint8> Write(const std::vector<char*>& sheetNames, int32 boxCount,
        const std::vector<Animation>& animations);
};

#endif /* ENGINE_RESOURCETYPES_SPRITEFILE_H */
