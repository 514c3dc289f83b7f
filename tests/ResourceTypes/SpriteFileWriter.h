#ifndef TESTS_RESOURCETYPES_SPRITEFILEWRITER_H
#define TESTS_RESOURCETYPES_SPRITEFILEWRITER_H

#include <Engine/Includes/Standard.h>

#include <array>
#include <string>
#include <vector>

// Makes sprite animation files for tests, written field by field from the
// file's layout (not by the engine's writer, so that a round trip checks
// both sides):
//
//     "SPR\0", u32 total frames, u8 sheet count, sheet names,
//     u8 hitbox count, hitbox names, u16 animation count, then per
//     animation its name, u16 frame count, u16 speed, u8 loop frame,
//     u8 rotation style and its frames: u8 sheet, i16 duration, u16 ID,
//     u16 X, Y, width, height, i16 offset X, Y, then per hitbox i16 left,
//     top, right, bottom.
//
// A text is a length byte, the characters and a zero byte, the zero
// counted; a name with a zero inside ends there when read. Values are cut
// to their field's width, so a test can write anything a field can hold.
struct SpriteFileWriter {
    struct Frame {
        int Sheet = 0;
        int Duration = 0;
        int ID = 0;
        int X = 0, Y = 0, Width = 0, Height = 0;
        int OffsetX = 0, OffsetY = 0;
        std::vector<std::array<int, 4>> Boxes; // left, top, right, bottom; as many as HitboxNames
    };
    // A frame of sheet `sheet` cut at (x, y), of that size and pivot.
    static Frame MakeFrame(int sheet, int x, int y, int width, int height, int offsetX, int offsetY,
        int duration = 0, int id = 0) {
        Frame frame;
        frame.Sheet = sheet;
        frame.X = x;
        frame.Y = y;
        frame.Width = width;
        frame.Height = height;
        frame.OffsetX = offsetX;
        frame.OffsetY = offsetY;
        frame.Duration = duration;
        frame.ID = id;
        return frame;
    }
    struct Animation {
        std::string Name;
        int Speed = 0;
        int Loop = 0;
        int Rotation = 0;
        std::vector<Frame> Frames;
        int64 FrameCountField = -1; // >= 0: written in place of the real count
    };

    std::vector<std::string> Sheets;
    std::vector<std::string> HitboxNames;
    std::vector<Animation> Animations;
    // Each >= 0 is written in place of the real number.
    int64 TotalFrames = -1;
    int64 SheetCount = -1;
    int64 HitboxCount = -1;
    int64 AnimationCount = -1;

    std::vector<uint8> Build() const {
        std::vector<uint8> out = {'S', 'P', 'R', 0};
        uint32 total = 0;
        for (const Animation& animation : Animations)
            total += (uint32)animation.Frames.size();
        U32(out, TotalFrames >= 0 ? (uint32)TotalFrames : total);
        out.push_back((uint8)(SheetCount >= 0 ? SheetCount : (int64)Sheets.size()));
        for (const std::string& sheet : Sheets)
            Text(out, sheet);
        out.push_back((uint8)(HitboxCount >= 0 ? HitboxCount : (int64)HitboxNames.size()));
        for (const std::string& name : HitboxNames)
            Text(out, name);
        U16(out, AnimationCount >= 0 ? (uint32)AnimationCount : (uint32)Animations.size());
        for (const Animation& animation : Animations) {
            Text(out, animation.Name);
            U16(out, (uint32)(animation.FrameCountField >= 0 ? animation.FrameCountField
                                                             : (int64)animation.Frames.size()));
            U16(out, (uint32)animation.Speed);
            out.push_back((uint8)animation.Loop);
            out.push_back((uint8)animation.Rotation);
            for (const Frame& frame : animation.Frames) {
                out.push_back((uint8)frame.Sheet);
                for (int value : {frame.Duration, frame.ID, frame.X, frame.Y, frame.Width, frame.Height,
                         frame.OffsetX, frame.OffsetY})
                    U16(out, (uint32)value);
                for (const auto& box : frame.Boxes)
                    for (int edge : box)
                        U16(out, (uint32)edge);
            }
        }
        return out;
    }

    static void U16(std::vector<uint8>& out, uint32 value) {
        out.push_back((uint8)value);
        out.push_back((uint8)(value >> 8));
    }
    static void U32(std::vector<uint8>& out, uint32 value) {
        U16(out, value);
        U16(out, value >> 16);
    }
    static void Text(std::vector<uint8>& out, const std::string& text) {
        out.push_back((uint8)(text.size() + 1));
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    }
};

#endif /* TESTS_RESOURCETYPES_SPRITEFILEWRITER_H */
