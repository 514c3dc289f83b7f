// The SDL2 renderer back end: textures in SDL textures, sprites and sprite
// parts as texture copies, viewport and clip through the SDL renderer.

#include <Engine/Rendering/SDL2/SDL2Renderer.h>

#include <Engine/Application.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Graphics.h>
#include <Engine/Math/Matrix4x4.h>
#include <Engine/Rendering/BlendState.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/ResourceTypes/ISprite.h>

#include <climits>
#include <vector>

// Carries out the engine's drawing calls on a single SDL_Renderer, which Init creates and nearly
// all the other functions use. SetGraphicsFunctions fills Graphics::Internal with this class's
// functions, and that table is how the engine reaches them. Each texture carries its SDL handle in
// DriverData from CreateTexture to DisposeTexture, and sprite drawing comes down to DrawTexture,
// which looks that handle up. RenderScale turns window points into output pixels for the viewport,
// the clip and draw destinations alike; Init measures it and Clear keeps it current.
float SDL2Renderer::RenderScale = 1.0f;

// Null before Init and after Dispose.
static SDL_Renderer* Renderer = NULL;
// Slot i holds the texture whose ID is i; a disposed texture leaves its
// slot empty for the next one.
static std::vector<Texture*> TextureList;

// The back end's record in Texture::DriverData.
struct SDL2TextureData {
    SDL_Texture* Texture;
};

// Gives null for a missing texture and for one whose driver data DisposeTexture has released, so
// callers test the result instead of the texture.
static SDL_Texture* GetSDLTexture(Texture* texture) {
    if (!texture || !texture->DriverData)
        return NULL;
    return ((SDL2TextureData*)texture->DriverData)->Texture;
}

// Output pixels per window point: whole steps, from the output height.
static void UpdateRenderScale() {
    // The zeros matter: if a size cannot be had, the test below fails and the scale stays 1.
    int outputWidth = 0, outputHeight = 0, windowWidth = 0, windowHeight = 0;
    SDL_GetRendererOutputSize(Renderer, &outputWidth, &outputHeight);
    if (Application::Window)
        SDL_GetWindowSize(Application::Window, &windowWidth, &windowHeight);
    SDL2Renderer::RenderScale = 1.0f;
    // Integer division keeps the scale whole: an output of 2160 on a window of 1080 gives 2, while
    // 1620 on 1080 gives 1. An output no taller than the window also gives 1.
    if (windowHeight > 0 && outputHeight > windowHeight)
        SDL2Renderer::RenderScale = (float)(outputHeight / windowHeight);
}

void SDL2Renderer::SetGraphicsFunctions() {
    FillGraphicsFunctions<SDL2Renderer>(&Graphics::Internal);
    Graphics::PixelOffset = 0.0f;
    // Known before Init: the default palettes are made in this order.
    Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ARGB8888;
}

void SDL2Renderer::Init() {
    Log::Print(Log::LOG_INFO, "Renderer: SDL2");

    Uint32 flags = SDL_RENDERER_ACCELERATED;
    // Read only at creation, so the setting has to be made before Init; later changes go through
    // SetVSync.
    if (Graphics::VsyncEnabled)
        flags |= SDL_RENDERER_PRESENTVSYNC;
    // An index of -1 lets SDL pick the first driver that supports the flags.
    Renderer = SDL_CreateRenderer(Application::Window, -1, flags);
    if (!Renderer) {
        // Nothing could ever be shown.
        Log::Print(Log::LOG_ERROR, "Could not create SDL2 renderer: %s", SDL_GetError());
        Application::Terminate(-1);
    }

    // A renderer that reports 0 (SDL's software one) sets no limit of its
    // own; SDL still takes sizes as ints.
    SDL_RendererInfo info;
    // If the query fails, the size limits keep the values they had.
    if (SDL_GetRendererInfo(Renderer, &info) == 0) {
        Graphics::MaxTextureWidth = info.max_texture_width > 0 ? (uint32)info.max_texture_width : INT_MAX;
        Graphics::MaxTextureHeight = info.max_texture_height > 0 ? (uint32)info.max_texture_height : INT_MAX;
    }
    Graphics::SupportsBatching = false;
    Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ARGB8888;
    // Needs the renderer to exist, as the output size is asked of it. Without this, anything drawn
    // before the first Clear would use a scale of 1.
    UpdateRenderScale();
}

uint32 SDL2Renderer::GetWindowFlags() {
    // No special window flags are requested; the renderer is attached to the finished window in
    // Init.
    return 0;
}

void SDL2Renderer::SetVSync(bool enabled) {
    // Stored as well as applied, so that a later Init creates its renderer with the same choice.
    Graphics::VsyncEnabled = enabled;
    SDL_RenderSetVSync(Renderer, enabled ? 1 : 0);
}

void SDL2Renderer::Dispose() {
    if (Renderer)
        SDL_DestroyRenderer(Renderer);
    Renderer = NULL;
    // Only the pointers are dropped; the Texture records themselves are not freed here.
    TextureList.clear();
}

// ---------------------------------------------------------------------------
// Textures

// The first free ID, so that IDs stay small and are reused.
static void FindTextureID(Texture* texture) {
    // With slots 0 to 2 in use and 1 disposed, the next texture gets ID 1, and the one after it 3.
    for (size_t i = 0; i < TextureList.size(); i++) {
        if (!TextureList[i]) {
            TextureList[i] = texture;
            texture->ID = (uint32)i;
            return;
        }
    }
    // The size before the push is the index the texture is about to take, which keeps ID and slot
    // equal.
    texture->ID = (uint32)TextureList.size();
    TextureList.push_back(texture);
}

Texture* SDL2Renderer::CreateTexture(uint32 format, uint32 access, uint32 width, uint32 height) {
    Texture* texture = Texture::New(format, access, width, height);
    if (!texture)
        return NULL;
    // Zeroed memory, so the handle is null until SDL supplies one.
    SDL2TextureData* data = (SDL2TextureData*)Memory::TrackedCalloc("Texture::DriverData", 1, sizeof(SDL2TextureData));
    if (data)
        data->Texture = SDL_CreateTexture(Renderer, format, (int)access, (int)width, (int)height);
    // Both failures end here. The texture is not yet in the list or the map, so there is nothing
    // to unregister: the driver record goes first, then what the texture owns, then the texture.
    if (!data || !data->Texture) {
        Log::Print(Log::LOG_ERROR, "Could not create texture of %u x %u: %s", width, height, SDL_GetError());
        Memory::Free(data);
        texture->Dispose();
        Memory::Free(texture);
        return NULL;
    }
    // Set once at creation, since SDL keeps the blend mode of a copy with the texture and not with
    // the renderer.
    SDL_SetTextureBlendMode(data->Texture, SDL_BLENDMODE_BLEND);
    texture->DriverData = data;
    // The ID must be assigned before the map is filled, because it is the key there.
    FindTextureID(texture);
    if (Graphics::TextureMap)
        Graphics::TextureMap->Put(texture->ID, texture);
    return texture;
}

int SDL2Renderer::LockTexture(Texture* texture, void** pixels, int* pitch) {
    // Locking is not offered: pixels and pitch are left as they were, so a caller cannot rely on
    // them even though the result is 0. Pixels are changed through UpdateTexture.
    return 0;
}

int SDL2Renderer::UpdateTexture(Texture* texture, SDL_Rect* area, void* pixels, int pitch) {
    SDL_Texture* sdlTexture = GetSDLTexture(texture);
    // -1 follows SDL's own convention for failure, so a caller can treat both cases alike. SDL
    // takes a null area as the whole texture.
    if (!sdlTexture)
        return -1;
    return SDL_UpdateTexture(sdlTexture, area, pixels, pitch);
}

int SDL2Renderer::UpdateTextureYUV(Texture* texture, SDL_Rect* area, uint8* planeY, int pitchY, uint8* planeU,
    int pitchU, uint8* planeV, int pitchV) {
    // Does nothing with the planes and returns 0, the value SDL uses for success.
    return 0;
}

void SDL2Renderer::UnlockTexture(Texture* texture) {}

void SDL2Renderer::DisposeTexture(Texture* texture) {
    // Makes a second call harmless, since the first one sets DriverData to null.
    if (!texture || !texture->DriverData)
        return;
    // The slot is emptied only if it still holds this very texture, so that another one under the
    // same ID is not lost from the list.
    if (texture->ID < TextureList.size() && TextureList[texture->ID] == texture)
        TextureList[texture->ID] = NULL;
    if (Graphics::TextureMap)
        Graphics::TextureMap->Remove(texture->ID);
    // The handle is read out of DriverData, so it has to be destroyed before that record is freed.
    // The Texture itself remains the caller's to free.
    SDL_DestroyTexture(GetSDLTexture(texture));
    Memory::Free(texture->DriverData);
    texture->DriverData = NULL;
}

// ---------------------------------------------------------------------------
// Shaders: none

void SDL2Renderer::UseShader(void* shader) {}
void SDL2Renderer::SetUniformTexture(Texture* texture, int location, int unit) {}
void SDL2Renderer::SetUniformF(int location, int count, float* values) {}
void SDL2Renderer::SetUniformI(int location, int count, int* values) {}

// ---------------------------------------------------------------------------
// Viewport, clip, projections

void SDL2Renderer::UpdateViewport() {
    const Viewport& v = Graphics::CurrentViewport;
    // Scaled from window points to output pixels: at a scale of 2, a viewport at 10 with width 320
    // becomes 20 and 640.
    SDL_Rect rect = {SaturateCast<int>(v.X * RenderScale), SaturateCast<int>(v.Y * RenderScale),
        SaturateCast<int>(v.Width * RenderScale), SaturateCast<int>(v.Height * RenderScale)};
    SDL_RenderSetViewport(Renderer, &rect);
    UpdateProjectionMatrix();
}

void SDL2Renderer::UpdateClipRect() {
    const ClipArea& clip = Graphics::CurrentClip;
    if (!clip.Enabled) {
        // A null rectangle switches SDL's clipping off; an empty one would not mean the same.
        SDL_RenderSetClipRect(Renderer, NULL);
        return;
    }
    // Scaled as the viewport and every destination are, so that a clip
    // covers the same part of a high-density output as of a plain one.
    SDL_Rect rect = {SaturateCast<int>(clip.X * RenderScale), SaturateCast<int>(clip.Y * RenderScale),
        SaturateCast<int>(clip.Width * RenderScale), SaturateCast<int>(clip.Height * RenderScale)};
    SDL_RenderSetClipRect(Renderer, &rect);
}

// The SDL renderer draws in viewport pixels: there is no projection.
void SDL2Renderer::UpdateOrtho(float left, float top, float right, float bottom) {}
void SDL2Renderer::UpdatePerspective(float fov, float aspect, float nearPlane, float farPlane) {}
void SDL2Renderer::UpdateProjectionMatrix() {}

void SDL2Renderer::MakePerspectiveMatrix(Matrix4x4* out, float fov, float nearPlane, float farPlane, float aspect) {
    // The argument orders differ: aspect comes last in this function but before the planes in
    // Matrix4x4::Perspective. All of them are floats, so a mix-up would compile unnoticed.
    Matrix4x4::Perspective(out, fov, aspect, nearPlane, farPlane);
}

// ---------------------------------------------------------------------------
// Frames and targets

void SDL2Renderer::Clear() {
    // SDL clears the whole target with the current draw colour, whatever viewport and clip are
    // set.
    SDL_RenderClear(Renderer);
    // Follows a window moved to a display of another density. Only the
    // window's clear measures it: with a draw target bound, SDL gives the
    // target's size as the output's, and a target taller than the window
    // would scale every later draw.
    if (!SDL_GetRenderTarget(Renderer))
        UpdateRenderScale();
}

void SDL2Renderer::Present() {
    SDL_RenderPresent(Renderer);
}

void SDL2Renderer::SetRenderTarget(Texture* texture) {
    // Null returns drawing to the window. A texture without an SDL handle also yields null here,
    // and so selects the window too.
    SDL_SetRenderTarget(Renderer, texture ? GetSDLTexture(texture) : NULL);
}

void SDL2Renderer::UpdateWindowSize(int width, int height) {
    // The sizes passed in are not used; the viewport is applied again from
    // Graphics::CurrentViewport at the current scale.
    UpdateViewport();
}

// ---------------------------------------------------------------------------
// Blending

void SDL2Renderer::SetBlendColor(float r, float g, float b, float a) {
    // Divided, not multiplied: the nominal 0..1 colours give 0 in every
    // channel, so the clear colour, the only thing the draw colour reaches
    // here, stays transparent black as under OpenGL.
    SDL_SetRenderDrawColor(Renderer, SaturateCast<uint32>(r / 255.0f) & 0xFF,
        SaturateCast<uint32>(g / 255.0f) & 0xFF, SaturateCast<uint32>(b / 255.0f) & 0xFF,
        SaturateCast<uint32>(a / 255.0f) & 0xFF);
}

static SDL_BlendFactor GetBlendFactor(int factor) {
    // Indexed directly by the engine's blend factor, so the entries must stay in the order of that
    // enumeration.
    static const SDL_BlendFactor factors[BLENDFACTOR_COUNT] = {
        SDL_BLENDFACTOR_ZERO,
        SDL_BLENDFACTOR_ONE,
        SDL_BLENDFACTOR_SRC_COLOR,
        SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR,
        SDL_BLENDFACTOR_SRC_ALPHA,
        SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
        SDL_BLENDFACTOR_DST_COLOR,
        SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR,
        SDL_BLENDFACTOR_DST_ALPHA,
        SDL_BLENDFACTOR_ONE_MINUS_DST_ALPHA,
    };
    // Checked before the lookup; a factor outside the table counts as zero, so that term adds
    // nothing to the blend.
    if (factor < 0 || factor >= BLENDFACTOR_COUNT)
        return SDL_BLENDFACTOR_ZERO;
    return factors[factor];
}

SDL_BlendMode SDL2Renderer::GetCustomBlendMode(int srcColor, int dstColor, int srcAlpha, int dstAlpha) {
    // Colour and alpha have factors of their own, but both are combined by addition. Support for
    // such composed modes depends on the SDL driver, which is why SetBlendMode tests the result.
    return SDL_ComposeCustomBlendMode(GetBlendFactor(srcColor), GetBlendFactor(dstColor), SDL_BLENDOPERATION_ADD,
        GetBlendFactor(srcAlpha), GetBlendFactor(dstAlpha), SDL_BLENDOPERATION_ADD);
}

void SDL2Renderer::SetBlendMode(int srcColor, int dstColor, int srcAlpha, int dstAlpha) {
    // Reaches only Clear: textures keep the blending CreateTexture gave them.
    if (SDL_SetRenderDrawBlendMode(Renderer, GetCustomBlendMode(srcColor, dstColor, srcAlpha, dstAlpha)) == 0)
        return;
    // Reached when the driver refuses the composed mode. The choice then rests on
    // Graphics::BlendMode instead of the four factors, so that has to be current by now; modes
    // other than normal and add go without blending.
    SDL_BlendMode fallback = SDL_BLENDMODE_NONE;
    if (Graphics::BlendMode == BlendMode_NORMAL)
        fallback = SDL_BLENDMODE_BLEND;
    else if (Graphics::BlendMode == BlendMode_ADD)
        fallback = SDL_BLENDMODE_ADD;
    SDL_SetRenderDrawBlendMode(Renderer, fallback);
}

// Tinting and line widths are not applied by this back end.
void SDL2Renderer::SetTintColor(float r, float g, float b, float a) {}
void SDL2Renderer::SetTintMode(int mode) {}
void SDL2Renderer::SetTintEnabled(bool enabled) {}
void SDL2Renderer::SetLineWidth(float width) {}

// ---------------------------------------------------------------------------
// Drawing. Shapes draw nothing under this back end.

void SDL2Renderer::StrokeLine(float x1, float y1, float x2, float y2) {}
void SDL2Renderer::StrokeCircle(float x, float y, float radius, float thickness) {}
void SDL2Renderer::StrokeEllipse(float x, float y, float width, float height) {}
void SDL2Renderer::StrokeRectangle(float x, float y, float width, float height) {}
void SDL2Renderer::FillCircle(float x, float y, float radius) {}
void SDL2Renderer::FillEllipse(float x, float y, float width, float height) {}
void SDL2Renderer::FillTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {}
void SDL2Renderer::FillRectangle(float x, float y, float width, float height) {}

void SDL2Renderer::DrawTexture(Texture* texture, float sx, float sy, float sw, float sh, float x, float y, float w,
    float h) {
    SDL_Texture* sdlTexture = GetSDLTexture(texture);
    if (!sdlTexture)
        return;
    // The source rectangle is in texture pixels and is not scaled; only the destination follows
    // RenderScale.
    SDL_Rect source = {SaturateCast<int>(sx), SaturateCast<int>(sy), SaturateCast<int>(sw), SaturateCast<int>(sh)};
    SDL_Rect destination = {SaturateCast<int>(x * RenderScale), SaturateCast<int>(y * RenderScale),
        SaturateCast<int>(w * RenderScale), SaturateCast<int>(h * RenderScale)};
    int flip = SDL_FLIP_NONE;
    // A negative size asks for a mirrored copy that extends left from x. SDL needs a positive
    // size, so x = 100 with w = -32 becomes x = 68, w = 32 and a horizontal flip, covering the
    // same 68 to 100.
    if (destination.w < 0) {
        flip |= SDL_FLIP_HORIZONTAL;
        destination.x += destination.w;
        destination.w = -destination.w;
    }
    // The same for height: the area extends upwards from y, and both flips can apply together.
    if (destination.h < 0) {
        flip |= SDL_FLIP_VERTICAL;
        destination.y += destination.h;
        destination.h = -destination.h;
    }
    // The angle is fixed at zero, so the null centre has no effect. The flags were gathered in an
    // int because C++ does not combine enum values without a cast.
    SDL_RenderCopyEx(Renderer, sdlTexture, &source, &destination, 0.0, NULL, (SDL_RendererFlip)flip);
}

void SDL2Renderer::DrawSprite(ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY,
    float scaleW, float scaleH, float rotation, uint32 paletteID) {
    // A true result means the animation or frame is out of range, so the indexing below depends on
    // this test.
    if (Graphics::SpriteRangeCheck(sprite, animation, frame))
        return;
    const AnimFrame& f = sprite->Animations[animation].Frames[frame];
    int fx = flipX ? -1 : 1, fy = flipY ? -1 : 1;
    // Offset and size both change sign, which mirrors the frame about x. With x = 100, an offset
    // of -10 and a width of 32, it covers 90 to 122; flipped, it starts at 110 with width -32, and
    // DrawTexture makes that 78 to 110.
    DrawTexture(sprite->GetSheet(f), (float)f.X, (float)f.Y, (float)f.Width, (float)f.Height,
        (float)(x + fx * f.OffsetX), (float)(y + fy * f.OffsetY), (float)(fx * f.Width), (float)(fy * f.Height));
}

void SDL2Renderer::DrawSpritePart(ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh, int x,
    int y, bool flipX, bool flipY, float scaleW, float scaleH, float rotation, uint32 paletteID) {
    if (Graphics::SpriteRangeCheck(sprite, animation, frame))
        return;
    const AnimFrame& f = sprite->Animations[animation].Frames[frame];
    // A part that starts exactly at the frame's far edge has nothing left to draw.
    if (sx == f.Width || sy == f.Height)
        return;
    // Cuts the part to what remains of the frame, so the copy does not run into neighbouring
    // images on the sheet: in a frame 32 wide, sx = 24 with sw = 16 leaves 8.
    if (sw >= f.Width - sx)
        sw = f.Width - sx;
    if (sh >= f.Height - sy)
        sh = f.Height - sy;
    int fx = flipX ? -1 : 1, fy = flipY ? -1 : 1;
    // The part's start is mirrored along with the offset, so it keeps its place within the flipped
    // frame. With x = 100, an offset of -16, sx = 24 and sw = 8, it covers 108 to 116, and flipped
    // 84 to 92.
    DrawTexture(sprite->GetSheet(f), (float)(f.X + sx), (float)(f.Y + sy), (float)sw, (float)sh,
        (float)(x + fx * (sx + f.OffsetX)), (float)(y + fy * (sy + f.OffsetY)), (float)(fx * sw), (float)(fy * sh));
}

void SDL2Renderer::MakeFrameBufferID(ISprite* sprite) {
    if (sprite)
        sprite->ID = 0;
}

// ---------------------------------------------------------------------------
// Read-back

void SDL2Renderer::CopyScreen(void* pixels, int width, int height) {
    SDL_Rect area = {0, 0, width, height};
    // Rows are written without padding, so pixels must hold width x height x the bytes per pixel.
    // In the four-byte format chosen in Init, 320 x 240 means a pitch of 1280 and 307200 bytes.
    // Width and height are output pixels here, with no RenderScale applied.
    SDL_RenderReadPixels(Renderer, &area, Graphics::PreferredPixelFormat, pixels,
        width * SDL_BYTESPERPIXEL(Graphics::PreferredPixelFormat));
}

void SDL2Renderer::GetMetalSize(int* width, int* height) {
    // Gives output pixels, not window points, so on a high-density display it can exceed the
    // window's size.
    SDL_GetRendererOutputSize(Renderer, width, height);
}
