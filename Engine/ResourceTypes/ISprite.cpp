// Sprites built by code: sheets, animations and frames (least form; the
// animation file and the shared sheet cache come with the sprite slice).
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/ResourceTypes/ResourceManager.h>
#include <Engine/Utilities/StringUtils.h>

#include <SDL.h>
#include <spng.h>

ISprite::ISprite() {}

ISprite::ISprite(const char* path) {
    Filename = StringUtils::NormalizePath(path);
    LoadFailed = !LoadAnimation(Filename);
}

ISprite::~ISprite() {
    Dispose();
}

// Least form: no animation file is read yet, so a sprite made from a path
// always reports that it did not load.
bool ISprite::LoadAnimation(const char* path) {
    return false;
}

// Least sheet loader. Its pixels come with the image formats; until then a
// sheet is a blank texture of the image's size, read from the PNG header,
// which is all that cutting a tileset into tiles needs.
enum { LEAST_MAX_SHEET_SIZE = 16384 };

static bool ReadPNGSize(const uint8* data, size_t size, uint32* width, uint32* height) {
    spng_ctx* context = spng_ctx_new(0);
    if (!context)
        return false;
    struct spng_ihdr header;
    bool read = spng_set_png_buffer(context, data, size) == 0 && spng_get_ihdr(context, &header) == 0;
    spng_ctx_free(context);
    if (!read || header.width > LEAST_MAX_SHEET_SIZE || header.height > LEAST_MAX_SHEET_SIZE)
        return false;
    *width = header.width;
    *height = header.height;
    return true;
}

Texture* ISprite::AddSpriteSheet(const char* path) {
    char* name = StringUtils::NormalizePath(path);
    if (!name)
        return NULL;
    if (!StringUtils::StrCaseStr(name, ".png")) {
        Log::Print(Log::LOG_ERROR, "Unsupported image format for sprite!");
        Memory::Free(name);
        return NULL;
    }

    uint8* data = NULL;
    size_t size = 0;
    uint32 width = 0, height = 0;
    bool sized = ResourceManager::LoadResource(name, &data, &size) && ReadPNGSize(data, size, &width, &height);
    Memory::Free(data);
    Texture* texture = sized ? Texture::New(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height) : NULL;
    if (!texture) {
        Log::Print(Log::LOG_ERROR, "PNG could not be loaded!");
        Memory::Free(name);
        return NULL;
    }
    Spritesheets.push_back(texture);
    SpritesheetFilenames.push_back(name);
    return texture;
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
    Animations.push_back(animation);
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
    Animations[animation].Frames.push_back(frame);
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

// Least form: no back end keeps per-frame data yet.
void ISprite::RefreshGraphicsID() {}

void ISprite::Dispose() {
    for (Animation& animation : Animations) {
        Memory::Free(animation.Name);
        for (AnimFrame& frame : animation.Frames)
            Memory::Free(frame.Boxes);
    }
    Animations.clear();
    FrameCount = 0;
    for (Texture* texture : Spritesheets) {
        texture->Dispose();
        Memory::Free(texture);
    }
    Spritesheets.clear();
    for (char* name : SpritesheetFilenames)
        Memory::Free(name);
    SpritesheetFilenames.clear();
    Memory::Free(Filename);
    Filename = NULL;
}
