// The sprite animation file: its bytes read into records and the records
// written back as bytes.
#include <Engine/ResourceTypes/SpriteFile.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/ByteCursor.h>

#include <utility>

// "SPR" and a zero byte, read as a little-endian word.
static const uint32 SPRITE_MAGIC = 0x00525053;

// Bytes of a frame record before its hitboxes, and of one hitbox.
enum { FRAME_RECORD_SIZE = 17, HITBOX_RECORD_SIZE = 8 };
// The least an animation record can take: an empty name, frame count,
// speed, loop frame and rotation style.
enum { ANIMATION_RECORD_SIZE = 7 };

// Frees the sheet names and the animation names still held. Animations handed over by
// TakeAnimations are no longer among them, so their names outlive this object.
SpriteFile::~SpriteFile() {
    Clear();
}

// The sheet names are raw blocks, which the vector would drop without freeing, so each is freed
// before the list is emptied. Read calls this before it starts and again when it fails, so one
// object can read several files in turn.
void SpriteFile::Clear() {
    for (char* name : SheetNames)
        Memory::Free(name);
    SheetNames.clear();
    Animation::FreeNames(Animations);
    BoxCount = 0;
    FrameCount = 0;
}

// The caller now owns the name blocks and must free them. Sheet names, BoxCount and FrameCount
// stay as they were.
std::vector<Animation> SpriteFile::TakeAnimations() {
    std::vector<Animation> taken = std::move(Animations);
    // A moved-from vector is only promised to be valid, not empty. Emptying it makes sure a later
    // Clear cannot free names the caller now owns.
    Animations.clear();
    return taken;
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// One pass over the file's bytes into the records.
struct SpriteReader {
    // Filled directly as the bytes are read, so a failure midway leaves partial records, which
    // SpriteFile::Read then clears.
    SpriteFile& Records;
    ByteCursor File;
    const char* Path;
    int32 SheetsBefore;
    SpriteFile::Visitor& Visitor;

    // One length byte, then that many bytes; the text ends at the first
    // zero among them. A new block, or null when the file is cut short.
    char* Text() {
        // The block is made only once the read is known to have worked, so a text that is cut
        // short allocates nothing.
        std::string_view text = File.Text8();
        return File.Failed() ? NULL : ByteCursor::NewText(text);
    }

    bool Sheets() {
        int count = File.U8();
        for (int i = 0; i < count; i++) {
            char* name = Text();
            if (!name)
                return File.Report();
            // The records own the name before the visitor sees it, so Clear frees it whatever
            // fails later.
            Records.SheetNames.push_back(name);
            Visitor.Sheet(name);
        }
        return true;
    }

    // The hitbox names say nothing the engine keeps.
    bool Hitboxes() {
        Records.BoxCount = File.U8();
        // The names are dropped but must still be read, since the animation count comes after the
        // last of them. Failure is looked at once, after the loop.
        for (int i = 0; i < Records.BoxCount; i++)
            File.Text8();
        return !File.Failed() || File.Report();
    }

    // Reads one frame in file order: a byte and eight 16-bit values, 17 bytes, then 8 bytes per
    // hitbox. Animations has already checked that all the frames' bytes are there, so no read here
    // is tested.
    bool Frame(int animation, int index, AnimFrame* frame) {
        frame->SheetNumber = File.U8();
        frame->Duration = File.I16();
        frame->ID = File.U16();
        frame->X = File.U16();
        frame->Y = File.U16();
        frame->Width = File.U16();
        frame->Height = File.U16();
        frame->OffsetX = File.I16();
        frame->OffsetY = File.I16();
        // Must come before the loop below, which fills the boxes this call makes room for.
        if (!frame->SetBoxCount(Records.BoxCount)) {
            Log::Print(Log::LOG_ERROR, "Out of memory reading the hitboxes of sprite file '%s'!", Path);
            return false;
        }
        for (int32 i = 0; i < frame->BoxCount; i++) {
            frame->Boxes[i].Left = File.I16();
            frame->Boxes[i].Top = File.I16();
            frame->Boxes[i].Right = File.I16();
            frame->Boxes[i].Bottom = File.I16();
        }

        // With 2 sheets before this file and 3 listed in it, the count is 5 and sheet numbers 0 to
        // 4 pass. With no sheets at all, even number 0 is refused.
        int sheets = SheetsBefore + (int)Records.SheetNames.size();
        // The whole frame has been read by now, so the error's position is counted back to its
        // first byte: 33 bytes for a frame with 2 hitboxes.
        if (frame->SheetNumber >= sheets) {
            Log::Print(Log::LOG_ERROR, "Sheet number %d outside of range of sheet count %d! (Animation %d, Frame %d)",
                frame->SheetNumber, sheets, animation, index);
            // Refused, where the format keeps the frame: a back end would
            // index past the sheets with it.
            File.FailAt(File.Position() - (FRAME_RECORD_SIZE + HITBOX_RECORD_SIZE * (uint64)frame->BoxCount),
                "a frame names a sheet the file does not list");
            return File.Report();
        }
        // Called only after the range check, so a visitor can look up its sheets by the frame's
        // number.
        Visitor.Frame(animation, index, frame);
        return true;
    }

    bool Animations() {
        int count = File.U16();
        // Checked before anything is reserved: a count of 65535 needs at least 458745 more bytes,
        // so a short file with a large count is refused first.
        if (!File.Need((uint64)count, ANIMATION_RECORD_SIZE, "cut short in the animation list"))
            return File.Report();
        // One hitbox count serves the whole file, so every frame takes the same space: 17 + 8 x 2
        // = 33 bytes with 2 hitboxes.
        uint64 frameSize = FRAME_RECORD_SIZE + HITBOX_RECORD_SIZE * (uint64)Records.BoxCount;
        Records.Animations.reserve((size_t)count);
        for (int k = 0; k < count; k++) {
            // The entry joins the records before its name is read, so Clear finds the name if a
            // later step fails.
            Records.Animations.emplace_back();
            Animation& animation = Records.Animations.back();
            animation.Name = Text();
            int frameCount = File.U16();
            // The number of frames in the animations before this one. Animations of 4 and 6 frames
            // get offsets 0 and 4, and FrameCount ends at 10.
            animation.FrameListOffset = Records.FrameCount;
            animation.AnimationSpeed = File.U16();
            animation.FrameToLoop = File.U8();
            animation.RotationStyle = File.U8();
            animation.FrameCount = frameCount;
            // Covers all the frames at once and comes before the resize, so memory is taken only
            // for frames whose bytes exist.
            if (!File.Need((uint64)frameCount, frameSize, "cut short in an animation's frames"))
                return File.Report();
            animation.Frames.resize((size_t)frameCount);
            for (int i = 0; i < frameCount; i++) {
                // Frame has already logged its error, so only the result is passed on.
                if (!Frame(k, i, &animation.Frames[i]))
                    return false;
            }
            Records.FrameCount += frameCount;
        }
        return true;
    }

    bool All() {
        if (File.U32() != SPRITE_MAGIC) {
            // Said, though the format leaves it unsaid: a game maker who put
            // another file here would otherwise see nothing at all.
            File.FailAt(0, "not a sprite animation file (no \"SPR\" magic)");
            return File.Report();
        }
        // Reading it moves the cursor on to the sheet count.
        File.U32(); // the total frame count: the animations give it again
        // The order is the file's and also a need: frames are measured by the hitbox count and
        // checked against the sheet names. The first part to fail ends the reading.
        return Sheets() && Hitboxes() && Animations();
    }
};

} // namespace

bool SpriteFile::Read(const uint8* bytes, size_t size, const char* path, int32 sheetsBefore, Visitor* visitor) {
    Clear();
    // Stands in when the caller gives no visitor; its calls do nothing, so the reader never tests
    // for null.
    Visitor none;
    SpriteReader reader{*this, ByteCursor(bytes, size, path), path, sheetsBefore, visitor ? *visitor : none};
    if (reader.All())
        return true;
    // Sheet names already shown to the visitor are freed here too, so it must not keep their
    // pointers past a failed read.
    Clear();
    return false;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

struct SpriteWriter {
    std::vector<uint8> Bytes;

    // Keeps the low 8 bits only: 300 would be written as 44.
    void Byte(uint32 value) { Bytes.push_back((uint8)value); }
    // Low byte first, whatever the machine's own order. Negative values keep their two's
    // complement form: -2 becomes FE FF, which the reader's signed read turns back into -2.
    void UInt16(uint32 value) {
        Byte(value);
        Byte(value >> 8);
    }
    void UInt32(uint32 value) {
        UInt16(value);
        UInt16(value >> 16);
    }
    // The characters and a zero byte, counted together.
    void Text(const char* text) {
        // A null name is written like an empty one, as the bytes 1 and 0. "Dummy" takes 7 bytes:
        // the count 6, five characters and the zero.
        size_t length = text ? strlen(text) : 0;
        Byte((uint32)length + 1);
        Bytes.insert(Bytes.end(), (const uint8*)text, (const uint8*)text + length);
        Byte(0);
    }
};

// Largest text a length byte can count with its zero.
const size_t MAX_TEXT_LENGTH = 254;

// Describes the first value checked that its field in the file cannot hold.
struct SaveCheck {
    std::string Problem;

    // Once a problem is noted, later calls change nothing and return false, so the first one is
    // kept and callers can ignore the results. The defaults of -1 leave the animation and frame
    // out of the message.
    bool Fits(const char* field, int64 value, int64 low, int64 high, int animation = -1, int frame = -1) {
        if (!Problem.empty() || (value >= low && value <= high))
            return Problem.empty();
        char text[200];
        if (frame >= 0)
            snprintf(text, sizeof text, "%s %lld of animation %d, frame %d is outside %lld to %lld", field,
                (long long)value, animation, frame, (long long)low, (long long)high);
        else if (animation >= 0)
            snprintf(text, sizeof text, "%s %lld of animation %d is outside %lld to %lld", field, (long long)value,
                animation, (long long)low, (long long)high);
        else
            snprintf(text, sizeof text, "%s %lld is outside %lld to %lld", field, (long long)value, (long long)low,
                (long long)high);
        Problem = text;
        return false;
    }
    bool FitsText(const char* field, const char* text, int index) {
        return Fits(field, text ? (int64)strlen(text) : 0, 0, MAX_TEXT_LENGTH, index);
    }
};

} // namespace

std::string SpriteFile::Unsavable(const std::vector<char*>& sheetNames, int32 boxCount,
    const std::vector<Animation>& animations) {
    SaveCheck check;
    check.Fits("The sheet count", (int64)sheetNames.size(), 0, 255);
    for (size_t i = 0; i < sheetNames.size(); i++)
        check.FitsText("The length of sheet name", sheetNames[i], (int)i);
    check.Fits("The hitbox count", boxCount, 0, 255);
    check.Fits("The animation count", (int64)animations.size(), 0, 65535);
    // Both loops stop at the first problem instead of walking the remaining frames.
    for (size_t a = 0; a < animations.size() && check.Problem.empty(); a++) {
        const Animation& animation = animations[a];
        int k = (int)a;
        check.FitsText("The name length", animation.Name, k);
        // Measures the vector, as Write does, and not the animation's own FrameCount field.
        check.Fits("The frame count", (int64)animation.Frames.size(), 0, 65535, k);
        check.Fits("The speed", animation.AnimationSpeed, 0, 65535, k);
        check.Fits("The loop frame", animation.FrameToLoop, 0, 255, k);
        check.Fits("The rotation style", animation.RotationStyle, 0, 255, k);
        for (size_t f = 0; f < animation.Frames.size() && check.Problem.empty(); f++) {
            const AnimFrame& frame = animation.Frames[f];
            int i = (int)f;
            check.Fits("The sheet number", frame.SheetNumber, 0, 255, k, i);
            // The signed ranges here belong to the fields that Frame reads with I16, the unsigned
            // ones to those it reads with U16.
            check.Fits("The duration", frame.Duration, -32768, 32767, k, i);
            check.Fits("The ID", frame.ID, 0, 65535, k, i);
            check.Fits("X", frame.X, 0, 65535, k, i);
            check.Fits("Y", frame.Y, 0, 65535, k, i);
            check.Fits("The width", frame.Width, 0, 65535, k, i);
            check.Fits("The height", frame.Height, 0, 65535, k, i);
            check.Fits("The offset X", frame.OffsetX, -32768, 32767, k, i);
            check.Fits("The offset Y", frame.OffsetY, -32768, 32767, k, i);
            // The file has one hitbox count for all frames.
            check.Fits("The hitbox count", frame.BoxCount, boxCount, boxCount, k, i);
            for (int32 b = 0; b < frame.BoxCount && frame.Boxes; b++) {
                const CollisionBox& box = frame.Boxes[b];
                for (int32 edge : {box.Left, box.Top, box.Right, box.Bottom})
                    check.Fits("A hitbox edge", edge, -32768, 32767, k, i);
            }
        }
    }
    return check.Problem;
}

std::vector<uint8> SpriteFile::Write(const std::vector<char*>& sheetNames, int32 boxCount,
    const std::vector<Animation>& animations) {
    SpriteWriter out;
    uint32 frames = 0;
    // The total stands ahead of the animations in the file, so it is summed before anything is
    // written.
    for (const Animation& animation : animations)
        frames += (uint32)animation.Frames.size();
    out.UInt32(SPRITE_MAGIC);
    out.UInt32(frames);
    out.Byte((uint32)sheetNames.size());
    for (const char* name : sheetNames)
        out.Text(name);
    out.Byte((uint32)boxCount);
    // The reader steps over one name per hitbox, so placeholders must be there for the animation
    // count to be found.
    for (int32 i = 0; i < boxCount; i++)
        out.Text("Dummy");
    out.UInt16((uint32)animations.size());
    for (const Animation& animation : animations) {
        out.Text(animation.Name);
        out.UInt16((uint32)animation.Frames.size());
        out.UInt16((uint32)animation.AnimationSpeed);
        out.Byte((uint32)animation.FrameToLoop);
        out.Byte((uint32)animation.RotationStyle);
        for (const AnimFrame& frame : animation.Frames) {
            out.Byte((uint32)frame.SheetNumber);
            // The same order as in SpriteReader::Frame. Signed and unsigned fields can share the
            // loop because both are written as their low 16 bits.
            for (int32 value : {frame.Duration, frame.ID, frame.X, frame.Y, frame.Width, frame.Height, frame.OffsetX,
                     frame.OffsetY})
                out.UInt16((uint32)value);
            // Runs by the frame's own count, which must equal boxCount, as Unsavable checks. With
            // boxCount 2 and three boxes here, a reader would take the third box for the start of
            // the next frame.
            for (int32 b = 0; b < frame.BoxCount; b++) {
                const CollisionBox& box = frame.Boxes[b];
                for (int32 edge : {box.Left, box.Top, box.Right, box.Bottom})
                    out.UInt16((uint32)edge);
            }
        }
    }
    // Bytes is a member of a local, not a local itself, so without the move the return would copy
    // it.
    return std::move(out.Bytes);
}
