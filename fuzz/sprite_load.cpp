// Reads outside bytes as a sprite animation file, with the parser alone:
// no sheet is loaded and no back end is needed. Records that read must
// keep the invariants drawing relies on (every sheet number names one of
// the file's sheets, every frame has the file's hitboxes, the counts add
// up); records whose values fit the file's fields must write to bytes that
// read back as the same records. Records that fail to read hold nothing.

#include "FuzzCheck.h"

#include <Engine/Diagnostics/Log.h>
#include <Engine/ResourceTypes/SpriteFile.h>

#include <string>

static void CheckRecords(const SpriteFile& file) {
    int32 frames = 0;
    for (const Animation& animation : file.Animations) {
        FUZZ_CHECK(animation.Name != NULL);
        FUZZ_CHECK(animation.FrameCount == (int32)animation.Frames.size());
        FUZZ_CHECK(animation.FrameListOffset == frames);
        for (const AnimFrame& frame : animation.Frames) {
            FUZZ_CHECK(frame.SheetNumber >= 0 && (size_t)frame.SheetNumber < file.SheetNames.size());
            FUZZ_CHECK(frame.BoxCount == file.BoxCount);
            FUZZ_CHECK(frame.BoxCount == 0 || frame.Boxes != NULL);
        }
        frames += (int32)animation.Frames.size();
    }
    FUZZ_CHECK(frames == file.FrameCount);
}

// Every field of the records, as text, so that two reads compare whole.
static std::string Describe(const SpriteFile& file) {
    std::string text = std::to_string(file.BoxCount) + ";";
    for (const char* name : file.SheetNames)
        text += std::string(name) + ";";
    for (const Animation& animation : file.Animations) {
        text += std::string(animation.Name) + "," + std::to_string(animation.AnimationSpeed) + "," +
            std::to_string(animation.FrameToLoop) + "," + std::to_string(animation.RotationStyle) + ":";
        for (const AnimFrame& frame : animation.Frames) {
            for (int32 value : {frame.SheetNumber, frame.Duration, frame.ID, frame.X, frame.Y, frame.Width,
                     frame.Height, frame.OffsetX, frame.OffsetY})
                text += std::to_string(value) + ",";
            for (int32 b = 0; b < frame.BoxCount; b++) {
                const CollisionBox& box = frame.Boxes[b];
                for (int32 edge : {box.Left, box.Top, box.Right, box.Bottom})
                    text += std::to_string(edge) + ",";
            }
        }
        text += ";";
    }
    return text;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Log::LogLevel = 3; // the reader's error lines would flood the output
    SpriteFile file;
    if (!file.Read(data, size, "Sprites/Fuzz.bin")) {
        FUZZ_CHECK(file.Animations.empty() && file.SheetNames.empty() && file.FrameCount == 0);
        return 0;
    }
    CheckRecords(file);

    // A text of 255 bytes without a zero is longer than a length byte can
    // count with its zero; every other field read fits again.
    bool writable = true;
    for (const char* name : file.SheetNames)
        writable = writable && strlen(name) <= 254;
    for (const Animation& animation : file.Animations)
        writable = writable && strlen(animation.Name) <= 254;
    std::string problem = SpriteFile::Unsavable(file.SheetNames, file.BoxCount, file.Animations);
    FUZZ_CHECK(problem.empty() == writable);
    if (!writable)
        return 0;
    std::vector<uint8> bytes = SpriteFile::Write(file.SheetNames, file.BoxCount, file.Animations);
    SpriteFile again;
    FUZZ_CHECK(again.Read(bytes.data(), bytes.size(), "Sprites/Again.bin"));
    FUZZ_CHECK(Describe(again) == Describe(file));
    return 0;
}
