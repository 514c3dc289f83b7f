// Sprites: sheets shared through the graphics sprite-sheet cache, the
// sprite animation file loaded into them and saved from them, and sprites
// built in code.
#include <Engine/ResourceTypes/ISprite.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Graphics.h>
#include <Engine/IO/FileStream.h>
#include <Engine/IO/ResourceStream.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/Rendering/TextureReference.h>
#include <Engine/ResourceTypes/Image.h>
#include <Engine/ResourceTypes/ImageFormats/ImageFormat.h>
#include <Engine/ResourceTypes/SpriteFile.h>
#include <Engine/Utilities/StringUtils.h>

#include <string>
#include <utility>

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
// decoded as options say and put into the cache with its first; null when
// it cannot be loaded.
static Texture* TakeSheet(const char* name, const ImageOptions& options) {
    TextureReference* cached = Graphics::GetSpriteSheet(name);
    if (cached)
        return cached->SheetTexture;

    Image::Format format;
    if (!ChooseSheetFormat(name, &format)) {
        Log::Print(Log::LOG_ERROR, "Unsupported image format for sprite!");
        return NULL;
    }
    ImageFormat* image = Image::LoadFormat(name, format, options);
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
    return AddSpriteSheet(path, Image::DecodeOptions());
}

Texture* ISprite::AddSpriteSheet(const char* path, const ImageOptions& options) {
    char* name = StringUtils::NormalizePath(path);
    if (!name)
        return NULL;
    Texture* texture = TakeSheet(name, options);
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
// Loading and saving the sprite animation file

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

namespace {

// Takes each sheet as the file names it, a null texture for one that does
// not load, and cuts each frame to its sheet as it is read.
class SheetTaker : public SpriteFile::Visitor {
public:
    SheetTaker(ISprite* sprite, const char* path) : Sprite(sprite), Path(path) {}

    void Sheet(const char* name) override {
        char* sheetPath = SheetPath(Path, name);
        char* normalized = StringUtils::NormalizePath(sheetPath);
        Memory::Free(sheetPath);
        Sprite->Spritesheets.push_back(TakeSheet(normalized, Image::DecodeOptions()));
        Sprite->SpritesheetFilenames.push_back(normalized);
    }
    void Frame(int animation, int index, AnimFrame* frame) override {
        Texture* sheet = Sprite->Spritesheets[frame->SheetNumber];
        if (sheet && CutToSheet(frame, sheet))
            Log::Print(Log::LOG_WARN, "Frame rectangle outside of sheet %d was cut to it! (Animation %d, Frame %d)",
                frame->SheetNumber, animation, index);
    }

private:
    ISprite* Sprite;
    const char* Path;
};

} // namespace

bool ISprite::LoadAnimation(const char* path) {
    ResourceStream* stream = ResourceStream::New(path);
    if (!stream) {
        Log::Print(Log::LOG_ERROR, "Couldn't open file '%s'!", path ? path : "");
        return false;
    }
    size_t firstSheet = Spritesheets.size();
    SheetTaker taker(this, path);
    SpriteFile file;
    bool loaded = file.Read(stream->PointerStart, stream->Size, path, (int32)firstSheet, &taker);
    stream->Close();

    // A file that did not load leaves the sprite as it was.
    if (!loaded) {
        ReleaseSheets(this, firstSheet);
        return false;
    }
    CollisionBoxCount = file.BoxCount;
    std::vector<Animation> read = file.TakeAnimations();
    Animations.reserve(Animations.size() + read.size());
    for (Animation& animation : read)
        Animations.push_back(std::move(animation));
    // Over all animations, an earlier file's included: a back end sizes the
    // sprite's frame data by it.
    FrameCount += file.FrameCount;
    Graphics::MakeFrameBufferID(this);
    return true;
}

bool ISprite::SaveAnimation(const char* path) {
    std::string problem = SpriteFile::Unsavable(SpritesheetFilenames, CollisionBoxCount, Animations);
    if (!problem.empty()) {
        Log::Print(Log::LOG_ERROR, "Couldn't save sprite to '%s': %s!", path ? path : "", problem.c_str());
        return false;
    }
    std::vector<uint8> bytes = SpriteFile::Write(SpritesheetFilenames, CollisionBoxCount, Animations);

    FileStream* stream = path ? FileStream::New(path, FileStream::WRITE_ACCESS) : NULL;
    if (!stream) {
        Log::Print(Log::LOG_ERROR, "Couldn't open file '%s'!", path ? path : "");
        return false;
    }
    bool written = stream->WriteBytes(bytes.data(), bytes.size()) == bytes.size();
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
    Animation::FreeNames(Animations);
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
    Animation::FreeNames(Animations);
    FrameCount = 0;
    CollisionBoxCount = 0;
    ReleaseSheets(this, 0);
    Graphics::DeleteFrameBufferID(this);
    Memory::Free(Filename);
    Filename = NULL;
}
