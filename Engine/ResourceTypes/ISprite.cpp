// Sprites: the sprite animation file (reading and writing), sheets shared
// through the graphics sprite-sheet cache, and sprites built in code.
#include <Engine/ResourceTypes/ISprite.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Graphics.h>
#include <Engine/IO/ByteCursor.h>
#include <Engine/IO/FileStream.h>
#include <Engine/IO/ResourceStream.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/Rendering/TextureReference.h>
#include <Engine/ResourceTypes/Image.h>
#include <Engine/ResourceTypes/ImageFormats/ImageFormat.h>
#include <Engine/Utilities/StringUtils.h>

#include <string>
#include <tuple>
#include <utility>

// "SPR" and a zero byte, read as a little-endian word.
static const uint32 SPRITE_MAGIC = 0x00525053;

// Bytes of a frame record before its hitboxes, and of one hitbox.
enum { FRAME_RECORD_SIZE = 17, HITBOX_RECORD_SIZE = 8 };
// The least an animation record can take: an empty name, frame count,
// speed, loop frame and rotation style.
enum { ANIMATION_RECORD_SIZE = 7 };

// ---------------------------------------------------------------------------
// Frames

// Every field of a frame, as references, so that copying and swapping
// name each once.
template <typename Frame>
static auto Fields(Frame& f) {
    return std::tie(f.X, f.Y, f.Width, f.Height, f.OffsetX, f.OffsetY, f.SheetNumber, f.Duration, f.ID,
        f.BufferOffset, f.BoxCount, f.Boxes);
}

AnimFrame::AnimFrame(const AnimFrame& other) {
    Fields(*this) = Fields(other);
    Boxes = NULL;
    BoxCount = 0;
    if (other.BoxCount > 0 && other.Boxes && SetBoxCount(other.BoxCount))
        memcpy(Boxes, other.Boxes, (size_t)BoxCount * sizeof(CollisionBox));
}

AnimFrame::AnimFrame(AnimFrame&& other) noexcept {
    Swap(other);
}

AnimFrame& AnimFrame::operator=(AnimFrame other) noexcept {
    Swap(other);
    return *this;
}

void AnimFrame::Swap(AnimFrame& other) noexcept {
    auto mine = Fields(*this);
    auto theirs = Fields(other);
    mine.swap(theirs);
}

AnimFrame::~AnimFrame() {
    Memory::Free(Boxes);
}

bool AnimFrame::SetBoxCount(int32 count) {
    Memory::Free(Boxes);
    Boxes = NULL;
    BoxCount = 0;
    if (count <= 0)
        return true;
    Boxes = (CollisionBox*)Memory::Calloc((size_t)count, sizeof(CollisionBox));
    if (!Boxes)
        return false;
    BoxCount = count;
    return true;
}

// ---------------------------------------------------------------------------
// Sheets

// Extensions are looked for anywhere in the name, in this order, whatever
// their case.
static bool ChooseSheetFormat(const char* name, Image::Format* format) {
    if (StringUtils::StrCaseStr(name, ".png"))
        *format = Image::FORMAT_PNG;
    else if (StringUtils::StrCaseStr(name, ".jpg") || StringUtils::StrCaseStr(name, ".jpeg"))
        *format = Image::FORMAT_JPEG;
    else if (StringUtils::StrCaseStr(name, ".gif"))
        *format = Image::FORMAT_GIF;
    else
        return false;
    return true;
}

// The cached sheet of that normalised name with one more user, or the image
// loaded and put into the cache with its first; null when it cannot be
// loaded.
static Texture* TakeSheet(const char* name) {
    TextureReference* cached = Graphics::GetSpriteSheet(name);
    if (cached)
        return cached->SheetTexture;

    Image::Format format;
    if (!ChooseSheetFormat(name, &format)) {
        Log::Print(Log::LOG_ERROR, "Unsupported image format for sprite!");
        return NULL;
    }
    ImageFormat* image = Image::LoadFormat(name, format);
    if (!image)
        return NULL;
    // A sheet too large for the back end fails like one that does not
    // decode: its slot stays empty, and the game goes on.
    Texture* texture = Image::CreateTexture(name, image);
    if (!texture) {
        Log::Print(Log::LOG_ERROR, "Couldn't create sprite sheet texture!");
        return NULL;
    }
    Graphics::AddSpriteSheet(name, texture);
    return texture;
}

Texture* ISprite::AddSpriteSheet(const char* path) {
    char* name = StringUtils::NormalizePath(path);
    if (!name)
        return NULL;
    Texture* texture = TakeSheet(name);
    if (!texture) {
        Memory::Free(name);
        return NULL;
    }
    Spritesheets.push_back(texture);
    SpritesheetFilenames.push_back(name);
    return texture;
}

// Gives back the sheets from index first on: the cache counts one user
// fewer for each that loaded.
static void ReleaseSheets(ISprite* sprite, size_t first) {
    for (size_t i = first; i < sprite->Spritesheets.size(); i++) {
        if (sprite->Spritesheets[i])
            Graphics::DisposeSpriteSheet(sprite->SpritesheetFilenames[i]);
        Memory::Free(sprite->SpritesheetFilenames[i]);
    }
    sprite->Spritesheets.resize(first);
    sprite->SpritesheetFilenames.resize(first);
}

Texture* ISprite::GetSheet(const AnimFrame& frame) const {
    if (frame.SheetNumber < 0 || (size_t)frame.SheetNumber >= Spritesheets.size())
        return NULL;
    return Spritesheets[frame.SheetNumber];
}

const AnimFrame* ISprite::FindFrame(int animation, int frame) const {
    if (animation < 0 || (size_t)animation >= Animations.size())
        return NULL;
    const std::vector<AnimFrame>& frames = Animations[animation].Frames;
    if (frame < 0 || (size_t)frame >= frames.size())
        return NULL;
    return &frames[frame];
}

// ---------------------------------------------------------------------------
// Reading the sprite animation file

// One length byte, then that many bytes; the text ends at the first zero
// among them. A new block, or null when the file is cut short.
static char* ReadText(ByteCursor& file) {
    std::string_view text = file.Text8();
    return file.Failed() ? NULL : ByteCursor::NewText(text);
}

// Where a sheet name of the file at spritePath points: a name that starts
// with "./" is beside the file, any other is taken as it is, and what does
// not lie below "Sprites/" is put there.
static char* SheetPath(const char* spritePath, const char* name) {
    std::string path;
    if (StringUtils::StartsWith(name, "./")) {
        char* folder = StringUtils::GetPath(spritePath);
        path = folder ? std::string(folder) + "/" + (name + 2) : std::string(name + 2);
        Memory::Free(folder);
    }
    else
        path = name;
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    if (!StringUtils::StartsWith(path.c_str(), "Sprites/"))
        path = "Sprites/" + path;
    return StringUtils::Create(path);
}

// Appends the file's sheets, a null texture for each that does not load.
static bool ReadSheets(ISprite* sprite, ByteCursor& file, const char* path) {
    int count = file.U8();
    for (int i = 0; i < count; i++) {
        char* name = ReadText(file);
        if (!name)
            return file.Report();
        char* sheetPath = SheetPath(path, name);
        Memory::Free(name);
        char* normalized = StringUtils::NormalizePath(sheetPath);
        Memory::Free(sheetPath);
        sprite->Spritesheets.push_back(TakeSheet(normalized));
        sprite->SpritesheetFilenames.push_back(normalized);
    }
    return true;
}

// A frame's rectangle cut to its sheet, so that no back end reads outside
// the sheet's pixels; true when it had to be cut.
static bool CutToSheet(AnimFrame* frame, const Texture* sheet) {
    int32 sheetWidth = (int32)sheet->Width, sheetHeight = (int32)sheet->Height;
    bool cut = false;
    if (frame->X > sheetWidth) {
        frame->X = sheetWidth;
        cut = true;
    }
    if (frame->Y > sheetHeight) {
        frame->Y = sheetHeight;
        cut = true;
    }
    if (frame->Width > sheetWidth - frame->X) {
        frame->Width = sheetWidth - frame->X;
        cut = true;
    }
    if (frame->Height > sheetHeight - frame->Y) {
        frame->Height = sheetHeight - frame->Y;
        cut = true;
    }
    return cut;
}

static bool ReadFrame(ISprite* sprite, ByteCursor& file, const char* path, int animation, int index,
    AnimFrame* frame) {
    frame->SheetNumber = file.U8();
    frame->Duration = file.I16();
    frame->ID = file.U16();
    frame->X = file.U16();
    frame->Y = file.U16();
    frame->Width = file.U16();
    frame->Height = file.U16();
    frame->OffsetX = file.I16();
    frame->OffsetY = file.I16();
    if (!frame->SetBoxCount(sprite->CollisionBoxCount)) {
        Log::Print(Log::LOG_ERROR, "Out of memory reading the hitboxes of sprite file '%s'!", path);
        return false;
    }
    for (int32 i = 0; i < frame->BoxCount; i++) {
        frame->Boxes[i].Left = file.I16();
        frame->Boxes[i].Top = file.I16();
        frame->Boxes[i].Right = file.I16();
        frame->Boxes[i].Bottom = file.I16();
    }

    int sheets = (int)sprite->Spritesheets.size();
    if (frame->SheetNumber >= sheets) {
        Log::Print(Log::LOG_ERROR, "Sheet number %d outside of range of sheet count %d! (Animation %d, Frame %d)",
            frame->SheetNumber, sheets, animation, index);
        // Refused, where the format keeps the frame: a back end would index
        // past the sheets with it.
        file.FailAt(file.Position() - (FRAME_RECORD_SIZE + HITBOX_RECORD_SIZE * (uint64)frame->BoxCount),
            "a frame names a sheet the file does not list");
        return file.Report();
    }
    Texture* sheet = sprite->Spritesheets[frame->SheetNumber];
    if (sheet && CutToSheet(frame, sheet))
        Log::Print(Log::LOG_WARN, "Frame rectangle outside of sheet %d was cut to it! (Animation %d, Frame %d)",
            frame->SheetNumber, animation, index);
    return true;
}

static void FreeNames(std::vector<Animation>& animations) {
    for (Animation& animation : animations)
        Memory::Free(animation.Name);
    animations.clear();
}

// Reads the file's animations into read; *frames counts their frames.
static bool ReadAnimations(ISprite* sprite, ByteCursor& file, const char* path, std::vector<Animation>* read,
    int32* frames) {
    int count = file.U16();
    if (!file.Need((uint64)count, ANIMATION_RECORD_SIZE, "cut short in the animation list"))
        return file.Report();
    uint64 frameSize = FRAME_RECORD_SIZE + HITBOX_RECORD_SIZE * (uint64)sprite->CollisionBoxCount;
    read->reserve((size_t)count);
    for (int k = 0; k < count; k++) {
        read->emplace_back();
        Animation& animation = read->back();
        animation.Name = ReadText(file);
        int frameCount = file.U16();
        animation.FrameListOffset = *frames;
        animation.AnimationSpeed = file.U16();
        animation.FrameToLoop = file.U8();
        animation.RotationStyle = file.U8();
        animation.FrameCount = frameCount;
        if (!file.Need((uint64)frameCount, frameSize, "cut short in an animation's frames"))
            return file.Report();
        animation.Frames.resize((size_t)frameCount);
        for (int i = 0; i < frameCount; i++) {
            if (!ReadFrame(sprite, file, path, k, i, &animation.Frames[i]))
                return false;
        }
        *frames += frameCount;
    }
    return true;
}

bool ISprite::LoadAnimation(const char* path) {
    ResourceStream* stream = ResourceStream::New(path);
    if (!stream) {
        Log::Print(Log::LOG_ERROR, "Couldn't open file '%s'!", path ? path : "");
        return false;
    }
    ByteCursor file(stream->PointerStart, stream->Size, path);
    if (file.U32() != SPRITE_MAGIC) {
        // Said, though the format leaves it unsaid: a game maker who put
        // another file here would otherwise see nothing at all.
        file.FailAt(0, "not a sprite animation file (no \"SPR\" magic)");
        file.Report();
        stream->Close();
        return false;
    }
    file.U32(); // the total frame count: the animations give it again

    size_t firstSheet = Spritesheets.size();
    int32 savedBoxCount = CollisionBoxCount;
    std::vector<Animation> read;
    int32 frames = 0;
    bool loaded = ReadSheets(this, file, path);
    if (loaded) {
        CollisionBoxCount = file.U8();
        for (int i = 0; i < CollisionBoxCount; i++)
            file.Text8();
        loaded = !file.Failed() || file.Report();
    }
    loaded = loaded && ReadAnimations(this, file, path, &read, &frames);
    stream->Close();

    // A file that did not load leaves the sprite as it was.
    if (!loaded) {
        FreeNames(read);
        ReleaseSheets(this, firstSheet);
        CollisionBoxCount = savedBoxCount;
        return false;
    }
    Animations.reserve(Animations.size() + read.size());
    for (Animation& animation : read)
        Animations.push_back(std::move(animation));
    // Over all animations, an earlier file's included: a back end sizes the
    // sprite's frame data by it.
    FrameCount += frames;
    Graphics::MakeFrameBufferID(this);
    return true;
}

// ---------------------------------------------------------------------------
// Writing the sprite animation file

namespace {

struct SpriteWriter {
    std::vector<uint8> Bytes;

    void Byte(uint32 value) { Bytes.push_back((uint8)value); }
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
        size_t length = text ? strlen(text) : 0;
        Byte((uint32)length + 1);
        Bytes.insert(Bytes.end(), (const uint8*)text, (const uint8*)text + length);
        Byte(0);
    }
};

// Largest text a length byte can count with its zero.
const size_t MAX_TEXT_LENGTH = 254;

// Describes in out the first value of the sprite that its field in the file
// cannot hold; false when every one fits.
struct SaveCheck {
    std::string Problem;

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

static std::string FindUnsavable(const ISprite* sprite) {
    SaveCheck check;
    check.Fits("The sheet count", (int64)sprite->Spritesheets.size(), 0, 255);
    for (size_t i = 0; i < sprite->SpritesheetFilenames.size(); i++)
        check.FitsText("The length of sheet name", sprite->SpritesheetFilenames[i], (int)i);
    check.Fits("The hitbox count", sprite->CollisionBoxCount, 0, 255);
    check.Fits("The animation count", (int64)sprite->Animations.size(), 0, 65535);
    for (size_t a = 0; a < sprite->Animations.size() && check.Problem.empty(); a++) {
        const Animation& animation = sprite->Animations[a];
        int k = (int)a;
        check.FitsText("The name length", animation.Name, k);
        check.Fits("The frame count", (int64)animation.Frames.size(), 0, 65535, k);
        check.Fits("The speed", animation.AnimationSpeed, 0, 65535, k);
        check.Fits("The loop frame", animation.FrameToLoop, 0, 255, k);
        check.Fits("The rotation style", animation.RotationStyle, 0, 255, k);
        for (size_t f = 0; f < animation.Frames.size() && check.Problem.empty(); f++) {
            const AnimFrame& frame = animation.Frames[f];
            int i = (int)f;
            check.Fits("The sheet number", frame.SheetNumber, 0, 255, k, i);
            check.Fits("The duration", frame.Duration, -32768, 32767, k, i);
            check.Fits("The ID", frame.ID, 0, 65535, k, i);
            check.Fits("X", frame.X, 0, 65535, k, i);
            check.Fits("Y", frame.Y, 0, 65535, k, i);
            check.Fits("The width", frame.Width, 0, 65535, k, i);
            check.Fits("The height", frame.Height, 0, 65535, k, i);
            check.Fits("The offset X", frame.OffsetX, -32768, 32767, k, i);
            check.Fits("The offset Y", frame.OffsetY, -32768, 32767, k, i);
            // The file has one hitbox count for all frames.
            check.Fits("The hitbox count", frame.BoxCount, sprite->CollisionBoxCount, sprite->CollisionBoxCount, k, i);
            for (int32 b = 0; b < frame.BoxCount && frame.Boxes; b++) {
                const CollisionBox& box = frame.Boxes[b];
                for (int32 edge : {box.Left, box.Top, box.Right, box.Bottom})
                    check.Fits("A hitbox edge", edge, -32768, 32767, k, i);
            }
        }
    }
    return check.Problem;
}

static void WriteSprite(const ISprite* sprite, SpriteWriter* out) {
    uint32 frames = 0;
    for (const Animation& animation : sprite->Animations)
        frames += (uint32)animation.Frames.size();
    out->UInt32(SPRITE_MAGIC);
    out->UInt32(frames);
    out->Byte((uint32)sprite->SpritesheetFilenames.size());
    for (const char* name : sprite->SpritesheetFilenames)
        out->Text(name);
    out->Byte((uint32)sprite->CollisionBoxCount);
    for (int32 i = 0; i < sprite->CollisionBoxCount; i++)
        out->Text("Dummy");
    out->UInt16((uint32)sprite->Animations.size());
    for (const Animation& animation : sprite->Animations) {
        out->Text(animation.Name);
        out->UInt16((uint32)animation.Frames.size());
        out->UInt16((uint32)animation.AnimationSpeed);
        out->Byte((uint32)animation.FrameToLoop);
        out->Byte((uint32)animation.RotationStyle);
        for (const AnimFrame& frame : animation.Frames) {
            out->Byte((uint32)frame.SheetNumber);
            for (int32 value : {frame.Duration, frame.ID, frame.X, frame.Y, frame.Width, frame.Height, frame.OffsetX,
                     frame.OffsetY})
                out->UInt16((uint32)value);
            for (int32 b = 0; b < frame.BoxCount; b++) {
                const CollisionBox& box = frame.Boxes[b];
                for (int32 edge : {box.Left, box.Top, box.Right, box.Bottom})
                    out->UInt16((uint32)edge);
            }
        }
    }
}

bool ISprite::SaveAnimation(const char* path) {
    std::string problem = FindUnsavable(this);
    if (!problem.empty()) {
        Log::Print(Log::LOG_ERROR, "Couldn't save sprite to '%s': %s!", path ? path : "", problem.c_str());
        return false;
    }
    SpriteWriter out;
    WriteSprite(this, &out);

    FileStream* stream = path ? FileStream::New(path, FileStream::WRITE_ACCESS) : NULL;
    if (!stream) {
        Log::Print(Log::LOG_ERROR, "Couldn't open file '%s'!", path ? path : "");
        return false;
    }
    bool written = stream->WriteBytes(out.Bytes.data(), out.Bytes.size()) == out.Bytes.size();
    stream->Close();
    if (!written)
        Log::Print(Log::LOG_ERROR, "Couldn't write sprite file '%s'!", path);
    return written;
}

// ---------------------------------------------------------------------------
// Sprites built in code

ISprite::ISprite() {}

ISprite::ISprite(const char* path) {
    Filename = StringUtils::NormalizePath(path);
    LoadFailed = !LoadAnimation(Filename);
}

ISprite::~ISprite() {
    Dispose();
}

void ISprite::ReserveAnimationCount(int count) {
    if (count > 0)
        Animations.reserve(Animations.size() + (size_t)count);
}

void ISprite::AddAnimation(const char* name, int speed, int loopFrame) {
    Animation animation;
    animation.Name = StringUtils::Duplicate(name ? name : "");
    animation.AnimationSpeed = speed;
    animation.FrameToLoop = loopFrame;
    Animations.push_back(std::move(animation));
}

void ISprite::AddAnimation(const char* name, int speed, int loopFrame, int frameCount) {
    AddAnimation(name, speed, loopFrame);
    if (frameCount > 0)
        Animations.back().Frames.reserve((size_t)frameCount);
}

void ISprite::AddFrame(int duration, int left, int top, int width, int height, int offsetX, int offsetY) {
    AddFrame(duration, left, top, width, height, offsetX, offsetY, 0);
}

void ISprite::AddFrame(int duration, int left, int top, int width, int height, int offsetX, int offsetY,
    int id) {
    if (!Animations.empty())
        AddFrame((int)Animations.size() - 1, duration, left, top, width, height, offsetX, offsetY, id);
}

void ISprite::AddFrame(int animation, int duration, int left, int top, int width, int height, int offsetX,
    int offsetY, int id) {
    if (animation < 0 || animation >= (int)Animations.size())
        return;
    AnimFrame frame;
    frame.X = left;
    frame.Y = top;
    frame.Width = width;
    frame.Height = height;
    frame.OffsetX = offsetX;
    frame.OffsetY = offsetY;
    frame.Duration = duration;
    frame.ID = id;
    Animations[animation].Frames.push_back(std::move(frame));
    FrameCount++;
}

void ISprite::RemoveFrames(int animation) {
    if (animation < 0 || animation >= (int)Animations.size())
        return;
    FrameCount -= (int32)Animations[animation].Frames.size();
    Animations[animation].Frames.clear();
}

int ISprite::FindAnimation(const char* name) {
    for (size_t i = 0; name && i < Animations.size(); i++) {
        if (Animations[i].Name && strcmp(Animations[i].Name, name) == 0)
            return (int)i;
    }
    return -1;
}

// The names are copied too: the sprite frees its own, so sharing the
// other's would free them twice.
void ISprite::LinkAnimation(const std::vector<Animation>& animations) {
    std::vector<Animation> copies(animations);
    for (Animation& copy : copies)
        copy.Name = StringUtils::Duplicate(copy.Name ? copy.Name : "");
    FreeNames(Animations);
    Animations = std::move(copies);
    FrameCount = 0;
    for (const Animation& animation : Animations)
        FrameCount += (int32)animation.Frames.size();
}

void ISprite::RefreshGraphicsID() {
    Graphics::MakeFrameBufferID(this);
}

void ISprite::ConvertToRGBA() {
    for (Texture* sheet : Spritesheets)
        Graphics::ConvertTextureToRGBA(sheet);
}

void ISprite::ConvertToPalette(int paletteNumber) {
    if (paletteNumber < 0)
        return;
    for (Texture* sheet : Spritesheets)
        Graphics::ConvertTextureToPalette(sheet, (uint32)paletteNumber);
}

void ISprite::Dispose() {
    FreeNames(Animations);
    FrameCount = 0;
    CollisionBoxCount = 0;
    ReleaseSheets(this, 0);
    Graphics::DeleteFrameBufferID(this);
    Memory::Free(Filename);
    Filename = NULL;
}
