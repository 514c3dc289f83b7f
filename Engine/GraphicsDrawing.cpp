// The front end's blend, tint, stencil and 2D drawing calls: each records
// its value in Graphics and hands it to the active back end.

#include <Engine/Graphics.h>

#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Math/Math.h>
#include <Engine/Rendering/3D.h>
#include <Engine/Rendering/Software/SoftwareRenderer.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/Utilities/ColorUtils.h>

// Most calls here copy their arguments into Graphics' static fields and pass them through
// GfxFunctions, the active back end's table of function slots, while the shape and sprite calls
// forward without recording anything. GetBlendState packs the recorded blend and tint values into
// one struct, and PushState and PopState save and replay those same fields. Slots tested for null
// are optional, and the call then has no effect on the back end. SpriteRangeCheck vets animation
// and frame numbers, and the polygon helpers turn sprite rectangles into 16.16 fixed-point
// vertices.
BlendState Graphics::GetBlendState() {
    BlendState state;
    // Clears the padding as well as the fields, so states built from equal settings hold equal
    // bytes wherever nothing below writes.
    memset(&state, 0, sizeof state);
    state.Opacity = SaturateCast<int32>(BlendColors[3] * 255.0f);
    state.Mode = BlendMode;
    state.TintEnabled = UseTinting;
    state.TintColor = ColorUtils::ToRGB(TintColors);
    state.TintAmount = SaturateCast<uint16>(TintColors[3] * 255.0f);
    state.TintMode = (uint8)TintMode;
    state.Filter = NULL;
    return state;
}

// ---------------------------------------------------------------------------
// Blend and tint

void Graphics::SetBlendMode(int mode) {
    // The mode number is what PushState saves. PopState passes it back through here, so the
    // factors are derived again rather than stored.
    BlendMode = mode;
    switch (mode) {
    case BlendMode_ADD:
        // Source times its alpha is added to what is there: 200 at half alpha over 100 gives 100 +
        // 100 = 200.
        SetBlendMode(BlendFactor_SRC_ALPHA, BlendFactor_ONE, BlendFactor_SRC_ALPHA, BlendFactor_ONE);
        break;
    case BlendMode_MAX:
        // Colour becomes source * alpha + destination * (1 - source), which cannot pass 1: opaque
        // 0.5 over 0.5 gives 0.5 + 0.25 = 0.75.
        SetBlendMode(BlendFactor_SRC_ALPHA, BlendFactor_INV_SRC_COLOR, BlendFactor_SRC_ALPHA,
            BlendFactor_INV_SRC_COLOR);
        break;
    case BlendMode_SUBTRACT:
        // The source colour only scales the destination down, and its alpha plays no part in the
        // colour: 0.25 over 0.8 leaves 0.8 * 0.75 = 0.6.
        SetBlendMode(BlendFactor_ZERO, BlendFactor_INV_SRC_COLOR, BlendFactor_SRC_ALPHA,
            BlendFactor_INV_SRC_ALPHA);
        break;
    default: // NORMAL, and the match modes, which the software renderer alone tells apart
        SetBlendMode(BlendFactor_SRC_ALPHA, BlendFactor_INV_SRC_ALPHA, BlendFactor_SRC_ALPHA,
            BlendFactor_INV_SRC_ALPHA);
        break;
    }
}

// Leaves BlendMode alone, so factors set directly through this overload are not saved by
// PushState; PopState brings back the factors of the recorded mode.
void Graphics::SetBlendMode(int srcColor, int dstColor, int srcAlpha, int dstAlpha) {
    GfxFunctions->SetBlendMode(srcColor, dstColor, srcAlpha, dstAlpha);
}

void Graphics::SetBlendColor(float r, float g, float b, float a) {
    // The recorded copy is held to 0..1, which keeps the opacity GetBlendState derives within
    // 0..255. The back end receives the arguments as passed.
    BlendColors[0] = Math::Clamp(r, 0.0f, 1.0f);
    BlendColors[1] = Math::Clamp(g, 0.0f, 1.0f);
    BlendColors[2] = Math::Clamp(b, 0.0f, 1.0f);
    BlendColors[3] = Math::Clamp(a, 0.0f, 1.0f);
    GfxFunctions->SetBlendColor(r, g, b, a);
}

void Graphics::SetTintColor(float r, float g, float b, float a) {
    // Clamped like the blend colour. The fourth component is the tint's strength, which
    // GetBlendState scales to 0..255 as TintAmount.
    TintColors[0] = Math::Clamp(r, 0.0f, 1.0f);
    TintColors[1] = Math::Clamp(g, 0.0f, 1.0f);
    TintColors[2] = Math::Clamp(b, 0.0f, 1.0f);
    TintColors[3] = Math::Clamp(a, 0.0f, 1.0f);
    GfxFunctions->SetTintColor(r, g, b, a);
}

void Graphics::SetTintEnabled(bool enabled) {
    UseTinting = enabled;
    GfxFunctions->SetTintEnabled(enabled);
}

void Graphics::SetTintMode(int mode) {
    TintMode = mode;
    GfxFunctions->SetTintMode(mode);
}

void Graphics::SetDepthTesting(bool enabled) {
    if (GfxFunctions->SetDepthTesting)
        GfxFunctions->SetDepthTesting(enabled);
}

void Graphics::SetLineWidth(float width) {
    GfxFunctions->SetLineWidth(width);
}

void Graphics::UseShader(void* shader) {
    CurrentShader = shader;
    GfxFunctions->UseShader(shader);
}

void Graphics::SetTextureInterpolation(bool interpolate) {
    // Only recorded: no back end slot is called, so the setting matters to whatever code reads the
    // field later.
    TextureInterpolate = interpolate;
}

// ---------------------------------------------------------------------------
// Stencil

// Stencil tests and operations are numbered 0..7; other values change
// nothing at all.
static void SetStencilFunction(int value, int* stored, void (*slot)(int)) {
    if (value < 0 || value > 7)
        return;
    *stored = value;
    // The value is stored before this test, so it is kept even when the back end has no such slot.
    if (slot)
        slot(value);
}

void Graphics::SetStencilEnabled(bool enabled) {
    if (GfxFunctions->SetStencilEnabled)
        GfxFunctions->SetStencilEnabled(enabled);
}

// The front end holds no copy of this flag. The back end is the only source, and one without the
// slot counts as disabled.
bool Graphics::GetStencilEnabled() {
    return GfxFunctions->IsStencilEnabled ? GfxFunctions->IsStencilEnabled() : false;
}

void Graphics::SetStencilTestFunc(int test) {
    // The field and the slot go together, so a rejected number leaves both the recorded test and
    // the back end's test as they were.
    SetStencilFunction(test, &StencilTest, GfxFunctions->SetStencilTestFunc);
}

void Graphics::SetStencilPassFunc(int op) {
    SetStencilFunction(op, &StencilOpPass, GfxFunctions->SetStencilPassFunc);
}

void Graphics::SetStencilFailFunc(int op) {
    SetStencilFunction(op, &StencilOpFail, GfxFunctions->SetStencilFailFunc);
}

// Limits a number to 0..255: -5 becomes 0 and 300 becomes 255.
static int ClampToByte(int value) {
    return value < 0 ? 0 : value > 255 ? 255 : value;
}

// Out-of-range values are clamped here, whereas the test and operation setters ignore them. The
// value is not recorded in Graphics.
void Graphics::SetStencilValue(int value) {
    if (GfxFunctions->SetStencilValue)
        GfxFunctions->SetStencilValue(ClampToByte(value));
}

void Graphics::SetStencilMask(int mask) {
    if (GfxFunctions->SetStencilMask)
        GfxFunctions->SetStencilMask(ClampToByte(mask));
}

void Graphics::ClearStencil() {
    if (GfxFunctions->ClearStencil)
        GfxFunctions->ClearStencil();
}

// ---------------------------------------------------------------------------
// Shapes, textures, sprites

void Graphics::StrokeLine(float x1, float y1, float x2, float y2) {
    // The drawing slots from here to DrawSpritePart are called without a null test, so a back
    // end's table has to fill them.
    GfxFunctions->StrokeLine(x1, y1, x2, y2);
}

void Graphics::StrokeCircle(float x, float y, float radius, float thickness) {
    GfxFunctions->StrokeCircle(x, y, radius, thickness);
}

void Graphics::StrokeEllipse(float x, float y, float width, float height) {
    GfxFunctions->StrokeEllipse(x, y, width, height);
}

void Graphics::StrokeRectangle(float x, float y, float width, float height) {
    GfxFunctions->StrokeRectangle(x, y, width, height);
}

void Graphics::StrokeTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    // Three lines stand in for an outline slot. The last returns to the first corner to close the
    // shape.
    GfxFunctions->StrokeLine(x1, y1, x2, y2);
    GfxFunctions->StrokeLine(x2, y2, x3, y3);
    GfxFunctions->StrokeLine(x3, y3, x1, y1);
}

void Graphics::FillCircle(float x, float y, float radius) {
    GfxFunctions->FillCircle(x, y, radius);
}

void Graphics::FillEllipse(float x, float y, float width, float height) {
    GfxFunctions->FillEllipse(x, y, width, height);
}

void Graphics::FillTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    GfxFunctions->FillTriangle(x1, y1, x2, y2, x3, y3);
}

void Graphics::FillRectangle(float x, float y, float width, float height) {
    GfxFunctions->FillRectangle(x, y, width, height);
}

void Graphics::DrawTexture(Texture* texture, float sx, float sy, float sw, float sh, float x, float y, float w,
    float h) {
    GfxFunctions->DrawTexture(texture, sx, sy, sw, sh, x, y, w, h);
}

void Graphics::DrawSprite(ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY,
    float scaleW, float scaleH, float rotation, uint32 paletteID) {
    GfxFunctions->DrawSprite(sprite, animation, frame, x, y, flipX, flipY, scaleW, scaleH, rotation, paletteID);
}

void Graphics::DrawSprite(ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY,
    float scaleW, float scaleH, float rotation) {
    // Callers that name no palette get palette 0.
    DrawSprite(sprite, animation, frame, x, y, flipX, flipY, scaleW, scaleH, rotation, 0);
}

void Graphics::DrawSpritePart(ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh, int x,
    int y, bool flipX, bool flipY, float scaleW, float scaleH, float rotation, uint32 paletteID) {
    GfxFunctions->DrawSpritePart(sprite, animation, frame, sx, sy, sw, sh, x, y, flipX, flipY, scaleW, scaleH,
        rotation, paletteID);
}

void Graphics::DrawSpritePart(ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh, int x,
    int y, bool flipX, bool flipY, float scaleW, float scaleH, float rotation) {
    DrawSpritePart(sprite, animation, frame, sx, sy, sw, sh, x, y, flipX, flipY, scaleW, scaleH, rotation, 0);
}

void Graphics::DrawTile(int tile, int x, int y, bool flipX, bool flipY) {
    // The table's address tells which back end is active, so the software renderer must be
    // installed as this very table and not as a copy of it.
    if (GfxFunctions == &SoftwareRenderer::BackendFunctions) {
        SoftwareRenderer::DrawTile(tile, x, y, flipX, flipY);
        return;
    }
    // Under a hardware back end a tile is its tileset sprite's frame; the
    // scene keeps no tile sprites yet, so there is nothing to draw.
}

// Returns true when the sprite, animation or frame is unusable, so a caller should skip the draw
// on true. A null sprite is reported by the return value alone, with no script error.
bool Graphics::SpriteRangeCheck(ISprite* sprite, int animation, int frame) {
    if (!sprite)
        return true;
    // The name goes to a %s in the messages below, which must not be given a null pointer.
    const char* file = sprite->Filename ? sprite->Filename : "(unnamed)";
    // With three animations, 0..2 pass. This has to come before the reference below, which indexes
    // the vector without a check of its own.
    if (animation < 0 || (size_t)animation >= sprite->Animations.size()) {
        ScriptManager::Threads[0].ThrowRuntimeError(false, "Animation %d does not exist in sprite %s!", animation,
            file);
        return true;
    }
    const Animation& anim = sprite->Animations[animation];
    if (frame < 0 || (size_t)frame >= anim.Frames.size()) {
        ScriptManager::Threads[0].ThrowRuntimeError(false, "Frame %d in animation \"%s\" does not exist in sprite %s!",
            frame, anim.Name ? anim.Name : "", file);
        return true;
    }
    return false;
}

void Graphics::MakeFrameBufferID(ISprite* sprite) {
    if (GfxFunctions->MakeFrameBufferID)
        GfxFunctions->MakeFrameBufferID(sprite);
}

void Graphics::DeleteFrameBufferID(ISprite* sprite) {
    if (GfxFunctions->DeleteFrameBufferID)
        GfxFunctions->DeleteFrameBufferID(sprite);
}

// Converts to 16.16 fixed point: 1.5 becomes 98304.
static int64 ToFixed(float value) {
    return SaturateCast<int64>(value * 65536.0f);
}

void Graphics::MakeSpritePolygon(VertexAttribute data[4], float x, float y, float z, int flipX, int flipY,
    float scaleW, float scaleH, Texture* texture, int left, int top, int width, int height) {
    // Position y grows upwards, so the bottom edge is y minus the height. At (10, 20), 32 x 16
    // unscaled, the corners are (10, 20), (42, 20), (42, 4) and (10, 4).
    float right = x + width * scaleW;
    float bottom = y - height * scaleH;
    // Clockwise from the top left. MakeSpritePolygonUVs fills its coordinates in the same order,
    // so a change to one needs the same change in the other.
    const float corners[4][2] = {{x, y}, {right, y}, {right, bottom}, {x, bottom}};
    for (int i = 0; i < 4; i++) {
        data[i].Position = {ToFixed(corners[i][0]), ToFixed(corners[i][1]), ToFixed(z), 0};
        data[i].Normal = {0, 0, 0, 0};
    }
    // Takes the unscaled width and height, because scaling changes the size on screen and not the
    // texels shown.
    MakeSpritePolygonUVs(data, flipX, flipY, texture, left, top, width, height);
}

// A texel coordinate as a 16.16 fraction of the texture's size.
static int64 TexelToUV(int coordinate, uint32 size) {
    // Guards the division below. A missing texture arrives here as size 0 and gets coordinate 0
    // throughout.
    if (size == 0)
        return 0;
    // Limited so that the 2^32 scaling cannot overflow.
    int64 c = coordinate < 0 ? 0 : coordinate > 32767 ? 32767 : coordinate;
    // Texel 16 of 64 gives (16 << 32) / (64 << 16) = 16384, a quarter in 16.16.
    return (c << 32) / ((int64)size << 16);
}

void Graphics::MakeSpritePolygonUVs(VertexAttribute data[4], int flipX, int flipY, Texture* texture, int left,
    int top, int width, int height) {
    uint32 textureWidth = texture ? texture->Width : 0;
    uint32 textureHeight = texture ? texture->Height : 0;
    int64 u0 = TexelToUV(left, textureWidth), u1 = TexelToUV(left + width, textureWidth);
    int64 v0 = TexelToUV(top, textureHeight), v1 = TexelToUV(top + height, textureHeight);
    // Flipping swaps texture edges and leaves positions alone. For texels 16..48 of 64, u0 and u1
    // go from 16384 and 49152 to 49152 and 16384.
    if (flipX)
        std::swap(u0, u1);
    if (flipY)
        std::swap(v0, v1);
    data[0].UV = {u0, v0};
    data[1].UV = {u1, v0};
    data[2].UV = {u1, v1};
    data[3].UV = {u0, v1};
}

// ---------------------------------------------------------------------------
// Pixel order

void Graphics::ConvertFromARGBtoNative(uint32* pixels, int count) {
    // Converts in place, and only for ABGR; with any other preferred format the pixels stay ARGB.
    // Red and blue trade places, so 0xFF112233 becomes 0xFF332211.
    if (PreferredPixelFormat == SDL_PIXELFORMAT_ABGR8888)
        ColorUtils::ConvertFromARGBtoABGR(pixels, count);
}

void Graphics::ConvertFromNativeToARGB(uint32* pixels, int count) {
    // Must test the same format as ConvertFromARGBtoNative, or a round trip would not return the
    // original pixels.
    if (PreferredPixelFormat == SDL_PIXELFORMAT_ABGR8888)
        ColorUtils::ConvertFromABGRtoARGB(pixels, count);
}
