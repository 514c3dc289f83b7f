// The software renderer's tables, its back-end table and pass bracket, the
// slots that hand on to the hardware back end, the state setters, stencil
// control and the clip region every drawing call starts from.

#include <Engine/Rendering/Software/SoftwarePixels.h>

#include <Engine/Bytecode/Types.h>
#include <Engine/Graphics.h>
#include <Engine/Math/Matrix4x4.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/Scene.h>
#include <Engine/Utilities/ColorUtils.h>

#include <algorithm>
#include <cmath>

using SoftwareDraw::NativeColor;

// SetGraphicsFunctions fills this with the functions of this class. The slots that hand on work go
// through Graphics::Internal instead, which is a separate table.
GraphicsFunctions SoftwareRenderer::BackendFunctions;

// The three multiplication tables hold 256 rows of 256 entries: the row is the opacity, the column
// a channel value. A drawing call can take a pointer to its opacity's row once and then index it
// by channel alone.
int32 SoftwareRenderer::MultTable[0x10000];
int32 SoftwareRenderer::MultTableInv[0x10000];
int32 SoftwareRenderer::MultSubTable[0x10000];
int32 SoftwareRenderer::SinTable[2048];
int32 SoftwareRenderer::CosTable[2048];
uint32 SoftwareRenderer::FilterBlackAndWhite[FILTER_SIZE];
uint32 SoftwareRenderer::FilterInvert[FILTER_SIZE];
uint32 SoftwareRenderer::FilterCurrent[FILTER_SIZE];

uint32 SoftwareRenderer::CompareColor = 0xFF000000;
bool SoftwareRenderer::UseSpriteDeform = false;
int32 SoftwareRenderer::SpriteDeformBuffer[MAX_ROWS];
TileScanLine SoftwareRenderer::TileScanLineBuffer[MAX_ROWS];
Contour SoftwareRenderer::ContourBuffer[MAX_ROWS];

using namespace SoftwareState;

// ---------------------------------------------------------------------------
// Stencil tests and operations; the mask applies to the test only.

static bool StencilTestNever(uint8* s, uint8 r, uint8 m) {
    return false;
}
static bool StencilTestAlways(uint8* s, uint8 r, uint8 m) {
    return true;
}
static bool StencilTestEqual(uint8* s, uint8 r, uint8 m) {
    return (r & m) == (*s & m);
}
static bool StencilTestNotEqual(uint8* s, uint8 r, uint8 m) {
    return (r & m) != (*s & m);
}
// The reference stands on the left of the comparison, the stored value on the right. With a full
// mask, reference 1 against stored 2 passes here and fails in StencilTestGreater.
static bool StencilTestLess(uint8* s, uint8 r, uint8 m) {
    return (r & m) < (*s & m);
}
static bool StencilTestGreater(uint8* s, uint8 r, uint8 m) {
    return (r & m) > (*s & m);
}
static bool StencilTestLEqual(uint8* s, uint8 r, uint8 m) {
    return (r & m) <= (*s & m);
}
static bool StencilTestGEqual(uint8* s, uint8 r, uint8 m) {
    return (r & m) >= (*s & m);
}

static void StencilOpKeep(uint8* s, uint8 r) {}
static void StencilOpZero(uint8* s, uint8 r) {
    *s = 0;
}
// Saturates: 255 stays 255, and StencilOpDecr likewise stays at 0. The Wrap forms below go from
// 255 to 0 and from 0 to 255.
static void StencilOpIncr(uint8* s, uint8 r) {
    if (*s < 255)
        (*s)++;
}
static void StencilOpDecr(uint8* s, uint8 r) {
    if (*s > 0)
        (*s)--;
}
static void StencilOpInvert(uint8* s, uint8 r) {
    *s = (uint8)~*s;
}
static void StencilOpReplace(uint8* s, uint8 r) {
    *s = r;
}
static void StencilOpIncrWrap(uint8* s, uint8 r) {
    *s = (uint8)(*s + 1);
}
static void StencilOpDecrWrap(uint8* s, uint8 r) {
    *s = (uint8)(*s - 1);
}

// A function's position in these lists is the number that the stencil setters take, so reordering
// an entry changes what existing callers select. The setters' range checks assume eight entries in
// each list.
static const StencilTestFunction StencilTestFunctionList[8] = {StencilTestNever, StencilTestAlways,
    StencilTestEqual, StencilTestNotEqual, StencilTestLess, StencilTestGreater, StencilTestLEqual,
    StencilTestGEqual};
static const StencilOpFunction StencilOpFunctionList[8] = {StencilOpKeep, StencilOpZero, StencilOpIncr,
    StencilOpDecr, StencilOpInvert, StencilOpReplace, StencilOpIncrWrap, StencilOpDecrWrap};

// ---------------------------------------------------------------------------
// Set-up

static void BuildTables() {
    for (int i = 0; i < 256; i++) {
        for (int j = 0; j < 256; j++) {
            // The subtract table inverts the source channel, so white takes nothing away and black
            // takes the most. At opacity 255, channel 0 gives -65025 >> 8 = -255 and channel 255
            // gives 0.
            int k = i * 256 + j;
            // The products of a row and its inverse row never add up to more than 254, so the
            // transparent blend can pack its channels without clamping. At opacity 128, source 200
            // over destination 200 gives 100 + 99 = 199; at opacity 255, source 255 over 0 gives
            // 254.
            SoftwareRenderer::MultTable[k] = (i * j) >> 8;
            // For a byte, i ^ 0xFF equals 255 - i.
            SoftwareRenderer::MultTableInv[k] = ((i ^ 0xFF) * j) >> 8;
            // An arithmetic shift of the negative product: rounds toward
            // minus infinity.
            SoftwareRenderer::MultSubTable[k] = (-(i * (j ^ 0xFF))) >> 8;
        }
    }
    // A full circle is 2048 steps and 1.0 is stored as 2048, so entry 512 of the sine table, a
    // quarter turn, holds 2048. The cast drops the fraction toward zero.
    for (int i = 0; i < 2048; i++) {
        float a = (float)(i * M_PI / 1024.0);
        SoftwareRenderer::SinTable[i] = (int32)(sinf(a) * 2048.0f);
        SoftwareRenderer::CosTable[i] = (int32)(cosf(a) * 2048.0f);
    }
    // The index has the layout that SoftwarePixel::FilterIndex produces, five bits a channel. Both
    // filters treat the three channels alike, so the tables serve either native pixel order
    // without a swap.
    for (int i = 0; i < SoftwareRenderer::FILTER_SIZE; i++) {
        uint32 r5 = (i >> 10) & 31, g5 = (i >> 5) & 31, b5 = i & 31;
        // The mean is taken on five-bit channels and scaled by 8: pure red gives 31 / 3 = 10, then
        // grey 80. The brightest result is 31 * 8 = 248.
        uint32 v = ((r5 + g5 + b5) / 3) * 8;
        SoftwareRenderer::FilterBlackAndWhite[i] = 0xFF000000 | v << 16 | v << 8 | v;
        // The shifts put each five-bit channel in the top of its byte before the XOR flips all 24
        // colour bits. Index 0 becomes 0xFFFFFF, and index 0x7FFF becomes 0x070707 because the
        // three low bits were 0.
        SoftwareRenderer::FilterInvert[i] = 0xFF000000 | ((r5 << 19 | g5 << 11 | b5 << 3) ^ 0xFFFFFF);
    }
}

// Has to run before any software drawing: it builds the lookup tables and sets the stencil
// function pointers, which start as NULL. Calling it again resets blend mode, opacity, filter and
// stencil functions, but leaves the tint, the stencil value and the stencil mask as they were.
void SoftwareRenderer::SetGraphicsFunctions() {
    BuildTables();
    CurrentBlendState.Mode = BlendMode_NORMAL;
    CurrentBlendState.Opacity = 255;
    CurrentBlendState.Filter = NULL;
    StencilFuncTest = StencilTestAlways;
    StencilFuncPass = StencilOpKeep;
    StencilFuncFail = StencilOpKeep;
    FillGraphicsFunctions<SoftwareRenderer>(&BackendFunctions);
}

// Takes the alpha off entry 0 of every palette and keeps its colour bits, so 0xFF112233 becomes
// 0x00112233. As this happens at each start, an alpha written to entry 0 in the meantime does not
// last into the next pass.
void SoftwareRenderer::RenderStart() {
    for (int p = 0; p < Graphics::PALETTE_COUNT; p++)
        Graphics::PaletteColors[p][0] &= 0x00FFFFFF;
}

void SoftwareRenderer::RenderEnd() {}

// Writes UseStencil directly, so unlike SetStencilEnabled it needs no current view and does not
// change the view's own setting. The stencil value, mask and functions keep their last settings.
void SoftwareRenderer::Init() {
    UseStencil = false;
    UseSpriteDeform = false;
    DotMaskH = DotMaskV = 0;
    DotMaskOffsetH = DotMaskOffsetV = 0;
}

// ---------------------------------------------------------------------------
// Handed on to the hardware back end, which keeps the window, viewport,
// projection and vsync while software drawing runs.

uint32 SoftwareRenderer::GetWindowFlags() {
    // Slots tested like this one are optional in the hardware back end; without one, the call does
    // nothing or, here, reports no flags.
    return Graphics::Internal.GetWindowFlags ? Graphics::Internal.GetWindowFlags() : 0;
}

void SoftwareRenderer::SetVSync(bool enabled) {
    if (Graphics::Internal.SetVSync)
        Graphics::Internal.SetVSync(enabled);
}

void SoftwareRenderer::UpdateViewport() {
    // Called without a test, as are the clip rectangle, projection and window size slots below:
    // the hardware back end must have filled these before software drawing is used.
    Graphics::Internal.UpdateViewport();
}

void SoftwareRenderer::UpdateClipRect() {
    Graphics::Internal.UpdateClipRect();
}

void SoftwareRenderer::UpdateOrtho(float left, float top, float right, float bottom) {
    Graphics::Internal.UpdateOrtho(left, top, right, bottom);
}

void SoftwareRenderer::UpdatePerspective(float fov, float aspect, float nearPlane, float farPlane) {
    Graphics::Internal.UpdatePerspective(fov, aspect, nearPlane, farPlane);
}

void SoftwareRenderer::UpdateProjectionMatrix() {
    Graphics::Internal.UpdateProjectionMatrix();
}

// What this pass has drawn is in the target's CPU pixels, which reach the
// hardware back end only at the end of the pass: read them there. The part
// of the rectangle outside the target reads as 0.
void SoftwareRenderer::ReadFramebuffer(void* pixels, int width, int height) {
    Texture* target = Graphics::CurrentRenderTarget;
    // Without CPU pixels there is nothing here to copy, so the hardware back end is asked instead.
    // If it has no such slot either, the caller's buffer is left untouched.
    if (!target || !target->Pixels) {
        if (Graphics::Internal.ReadFramebuffer)
            Graphics::Internal.ReadFramebuffer(pixels, width, height);
        return;
    }
    // Must come before the casts to size_t below, where a negative size would turn into a huge
    // count.
    if (width <= 0 || height <= 0)
        return;
    uint32* out = (uint32*)pixels;
    size_t copied = std::min<size_t>((size_t)width, target->Width);
    for (size_t y = 0; y < (size_t)height; y++) {
        // Output rows are packed at the requested width, while source rows step by the target's
        // width, so the two offsets differ whenever the widths do.
        uint32* row = out + y * (size_t)width;
        // A row below the target copies nothing, and the memset then clears all of it. In a row
        // inside the target it clears just the rest: a request 400 wide on a target 320 wide
        // copies 320 words and zeroes 80.
        size_t count = y < target->Height ? copied : 0;
        if (count)
            memcpy(row, target->Pixels + y * target->Width, count * sizeof(uint32));
        memset(row + count, 0, ((size_t)width - count) * sizeof(uint32));
    }
}

void SoftwareRenderer::UpdateWindowSize(int width, int height) {
    Graphics::Internal.UpdateWindowSize(width, height);
}

void SoftwareRenderer::ClearScene3D(uint32 index) {
    if (Graphics::Internal.ClearScene3D)
        Graphics::Internal.ClearScene3D(index);
}

void SoftwareRenderer::DeleteFrameBufferID(ISprite* sprite) {
    if (Graphics::Internal.DeleteFrameBufferID)
        Graphics::Internal.DeleteFrameBufferID(sprite);
}

void SoftwareRenderer::SetDepthTesting(bool enabled) {
    if (Graphics::Internal.SetDepthTesting)
        Graphics::Internal.SetDepthTesting(enabled);
}

// ---------------------------------------------------------------------------
// Slots that draw nothing

void SoftwareRenderer::Dispose() {}

Texture* SoftwareRenderer::CreateTexture(uint32 format, uint32 access, uint32 width, uint32 height) {
    return NULL;
}

// Returns without writing to pixels or pitch, so a caller must not read either of them after this
// call.
int SoftwareRenderer::LockTexture(Texture* texture, void** pixels, int* pitch) {
    return 0;
}

int SoftwareRenderer::UpdateTexture(Texture* texture, SDL_Rect* area, void* pixels, int pitch) {
    return 0;
}

void SoftwareRenderer::UnlockTexture(Texture* texture) {}
void SoftwareRenderer::DisposeTexture(Texture* texture) {}
void SoftwareRenderer::SetRenderTarget(Texture* texture) {}
void SoftwareRenderer::SetUniformTexture(Texture* texture, int location, int unit) {}
void SoftwareRenderer::SetUniformF(int location, int count, float* values) {}
void SoftwareRenderer::SetUniformI(int location, int count, int* values) {}

// Read row by row as the polygon renderer reads it: x by f / aspect, y by
// -f, z kept as it is and w = z / 2. The scene drawer divides by z, which
// thus is the view depth, as OpenGL divides by it, so both back ends show a
// scene the same size at every depth; the clipping planes, the depth
// buffer and fog all work in view units. |x| <= w and |y| <= w is what the
// view shows, which the polygon renderer's visibility test reads.
void SoftwareRenderer::MakePerspectiveMatrix(Matrix4x4* out, float fov, float nearPlane, float farPlane,
    float aspect) {
    // The field of view is the full vertical angle in radians. A right angle gives f = 1; a point
    // at y = 5, z = 10 then gets y = -5 and w = 5, which lies exactly on the edge of the view.
    float f = 1.0f / tanf(fov / 2.0f);
    memset(out->Values, 0, sizeof out->Values);
    out->Values[0] = f / aspect;
    out->Values[5] = -f;
    out->Values[10] = 1.0f;
    out->Values[14] = 0.5f;
}

// Zeroes the whole target, alpha included, whatever the clip region is.
void SoftwareRenderer::Clear() {
    Texture* target = Graphics::CurrentRenderTarget;
    if (target && target->Pixels)
        memset(target->Pixels, 0, (size_t)target->Width * target->Height * sizeof(uint32));
}

void SoftwareRenderer::Present() {}

// Software lines are one pixel wide.
void SoftwareRenderer::SetLineWidth(float width) {}

void SoftwareRenderer::MakeFrameBufferID(ISprite* sprite) {
    if (sprite)
        sprite->ID = 0;
}

void SoftwareRenderer::Resize(int width, int height) {}
// Empty because GetClipRegion reads Graphics::CurrentClip afresh each time it is called; no copy
// of the clip is kept here.
void SoftwareRenderer::SetClip(float x, float y, float width, float height) {}
void SoftwareRenderer::ClearClip() {}
void SoftwareRenderer::Save() {}
void SoftwareRenderer::Translate(float x, float y, float z) {}
void SoftwareRenderer::Rotate(float x, float y, float z) {}
void SoftwareRenderer::Scale(float x, float y, float z) {}
void SoftwareRenderer::Restore() {}

// ---------------------------------------------------------------------------
// Filters

// A script filter is written in ARGB terms: element i is the colour shown
// for RGB555 colour i, red in bits 10-14. Under a back end whose native
// order is ABGR both the index's fields and the value's bytes swap.
void SoftwareRenderer::UseShader(void* shader) {
    if (!shader) {
        CurrentBlendState.Filter = NULL;
        return;
    }
    Obj* object = (Obj*)shader;
    // Anything but an array is ignored, and the filter set before stays in force.
    if (object->Type != OBJ_ARRAY)
        return;
    ArrayValues* values = ((ObjArray*)object)->Values;
    size_t count = values ? values->size() : 0;
    bool argb = Graphics::PreferredPixelFormat == SDL_PIXELFORMAT_ARGB8888;
    // Elements past FILTER_SIZE are ignored. Entries that a shorter array does not reach keep what
    // an earlier call put there.
    for (size_t i = 0; i < count && i < FILTER_SIZE; i++) {
        // Read by its tag: a linked integer through the engine variable it
        // names, anything else that is no integer as black.
        const VMValue& element = (*values)[i];
        uint32 value = IS_ANY_INTEGER(element) ? (uint32)AS_ANY_INTEGER(element) : 0;
        if (argb) {
            FilterCurrent[i] = value | 0xFF000000;
        }
        else {
            // Red and blue trade places in the index while green stays in the middle: i = 0x7C00,
            // full red, goes to index 31. On the next line a value of 0xFF8000 is stored as
            // 0xFF0080FF.
            uint32 index = ((i & 31) << 10) | (i & 0x3E0) | ((i & 0x7C00) >> 10);
            FilterCurrent[index] = (value & 0xFF) << 16 | (value & 0xFF00) | ((value >> 16) & 0xFF) | 0xFF000000;
        }
    }
    // The state gets a pointer to this one shared table, not a copy, so the next call with an
    // array rewrites the entries that any state holding the pointer will read.
    CurrentBlendState.Filter = FilterCurrent;
}

void SoftwareRenderer::SetFilter(int filter) {
    // The state has a single filter pointer, so each choice here also replaces a script filter,
    // and UseShader must be called again to bring that back. An unknown number changes nothing.
    switch (filter) {
    case Filter_NONE:
        CurrentBlendState.Filter = NULL;
        break;
    case Filter_BLACK_AND_WHITE:
        CurrentBlendState.Filter = FilterBlackAndWhite;
        break;
    case Filter_INVERT:
        CurrentBlendState.Filter = FilterInvert;
        break;
    }
}

// ---------------------------------------------------------------------------
// Colours, blend and tint

void SoftwareRenderer::SetBlendColor(float r, float g, float b, float a) {
    // Low 8 bits of the unsigned value: the front end does not clamp.
    ColR = (uint8)SaturateCast<uint32>(r * 255.0f);
    // An input of 2.0 gives 510, whose low byte is 254.
    ColG = (uint8)SaturateCast<uint32>(g * 255.0f);
    ColB = (uint8)SaturateCast<uint32>(b * 255.0f);
    ColRGB = NativeColor(ColorUtils::ToRGB(ColR, ColG, ColB));
    // Opacity is clamped where the channels wrap, because it selects a row of the multiplication
    // tables and a value outside 0 to 255 would index beyond them. Converting to a signed type
    // lets a negative alpha reach the clamp.
    int opacity = SaturateCast<int>(a * 255.0f);
    CurrentBlendState.Opacity = opacity < 0 ? 0 : opacity > 255 ? 255 : opacity;
}

static int ClampInt(int value, int low, int high) {
    return value < low ? low : value > high ? high : value;
}

// Unlike SetBlendColor, this clamps its channels: 2.0 becomes 255 here.
void SoftwareRenderer::SetTintColor(float r, float g, float b, float a) {
    int red = ClampInt(SaturateCast<int>(r * 255.0f), 0, 255);
    int green = ClampInt(SaturateCast<int>(g * 255.0f), 0, 255);
    int blue = ClampInt(SaturateCast<int>(b * 255.0f), 0, 255);
    CurrentBlendState.TintColor = NativeColor((uint32)(red << 16 | green << 8 | blue));
    // The amount runs from 0 to 256, not 255, so that 0.5 is exactly 128 and 1.0 is 256. That top
    // value needs the 16-bit type; a byte would turn it into 0.
    CurrentBlendState.TintAmount = (uint16)ClampInt(SaturateCast<int>(a * 256.0f), 0, 256);
}

void SoftwareRenderer::SetBlendMode(int srcColor, int dstColor, int srcAlpha, int dstAlpha) {
    // The blend factors passed in play no part. The mode comes from Graphics::BlendMode, so that
    // has to be set before this call.
    CurrentBlendState.Mode = Graphics::BlendMode;
}

void SoftwareRenderer::SetTintMode(int mode) {
    CurrentBlendState.TintMode = (uint8)mode;
}

void SoftwareRenderer::SetTintEnabled(bool enabled) {
    CurrentBlendState.TintEnabled = enabled;
}

// The alpha byte does not touch the blend state: opacity changes only through SetBlendColor. The
// native word and the three channels are set together because GetColorRGB reads the one and
// GetBlendColor the others.
void SoftwareRenderer::SetColor(uint32 argb) {
    ColRGB = NativeColor(argb);
    ColR = (uint8)(argb >> 16);
    ColG = (uint8)(argb >> 8);
    ColB = (uint8)argb;
}

uint32 SoftwareRenderer::GetBlendColor() {
    return ColorUtils::ToRGB(ColR, ColG, ColB);
}

uint32 SoftwareRenderer::GetColorRGB() {
    return ColRGB;
}

void SoftwareRenderer::SetDotMask(int mask) {
    SetDotMaskH(mask);
    SetDotMaskV(mask);
}

void SoftwareRenderer::SetDotMaskH(int mask) {
    // The clamp comes before the narrowing cast, so 300 becomes 255 instead of wrapping to 44.
    DotMaskH = (uint8)ClampInt(mask, 0, 255);
}

void SoftwareRenderer::SetDotMaskV(int mask) {
    DotMaskV = (uint8)ClampInt(mask, 0, 255);
}

void SoftwareRenderer::SetDotMaskOffsetH(int offset) {
    DotMaskOffsetH = offset;
}

void SoftwareRenderer::SetDotMaskOffsetV(int offset) {
    DotMaskOffsetV = offset;
}

// ---------------------------------------------------------------------------
// Clip region

void SoftwareRenderer::GetClipRegion(int& x1, int& y1, int& x2, int& y2) {
    // The result is half-open: x2 and y2 are the first column and row not drawn. The size is
    // capped at MAX_COLUMNS and MAX_ROWS, which keeps rows within the per-row buffers of MAX_ROWS
    // entries.
    Texture* target = Graphics::CurrentRenderTarget;
    int width = target ? (int)std::min<uint32>(target->Width, MAX_COLUMNS) : 0;
    int height = target ? (int)std::min<uint32>(target->Height, MAX_ROWS) : 0;
    // A target without CPU pixels counts as size 0, so the region comes out empty and no drawing
    // loop that honours it reaches the null pointer.
    if (!target || !target->Pixels)
        width = height = 0;
    const ClipArea& clip = Graphics::CurrentClip;
    if (!clip.Enabled) {
        x1 = 0;
        y1 = 0;
        x2 = width;
        y2 = height;
        return;
    }
    // Only the low edges are raised to 0 and only the high edges lowered to the target's size. A
    // clip that lies wholly outside can therefore come out reversed: X 400 and width 50 on a
    // target 320 wide give x1 = 400, x2 = 320. CheckClipRegion reports that as empty.
    x1 = SaturateCast<int>(clip.X);
    y1 = SaturateCast<int>(clip.Y);
    x2 = SaturateCast<int>(clip.X + clip.Width);
    y2 = SaturateCast<int>(clip.Y + clip.Height);
    if (x1 < 0)
        x1 = 0;
    if (y1 < 0)
        y1 = 0;
    if (x2 > width)
        x2 = width;
    if (y2 > height)
        y2 = height;
}

bool SoftwareRenderer::CheckClipRegion(int x1, int y1, int x2, int y2) {
    // True when the region holds at least one pixel. Equal edges count as empty since the high
    // edge is exclusive.
    return !(x2 < 0 || y2 < 0 || x1 >= x2 || y1 >= y2);
}

// ---------------------------------------------------------------------------
// Stencil control

void SoftwareRenderer::SetStencilEnabled(bool enabled) {
    // Without a valid current view the request is dropped whole, so the renderer's flag and the
    // view's flag are changed together or not at all.
    if (Scene::ViewCurrent < 0 || Scene::ViewCurrent >= Scene::MAX_SCENE_VIEWS)
        return;
    UseStencil = enabled;
    Scene::Views[Scene::ViewCurrent].SetStencilEnabled(enabled);
}

bool SoftwareRenderer::IsStencilEnabled() {
    return UseStencil;
}

void SoftwareRenderer::SetStencilTestFunc(int test) {
    // A number outside the list keeps the earlier function, so the pointer never comes from beyond
    // the array. The pass and fail setters do the same.
    if (test >= 0 && test < 8)
        StencilFuncTest = StencilTestFunctionList[test];
}

void SoftwareRenderer::SetStencilPassFunc(int op) {
    if (op >= 0 && op < 8)
        StencilFuncPass = StencilOpFunctionList[op];
}

void SoftwareRenderer::SetStencilFailFunc(int op) {
    if (op >= 0 && op < 8)
        StencilFuncFail = StencilOpFunctionList[op];
}

void SoftwareRenderer::SetStencilValue(int value) {
    // Keeps the low byte: 256 is stored as 0, and a mask of -1 below becomes 0xFF.
    StencilValue = (uint8)value;
}

void SoftwareRenderer::SetStencilMask(int mask) {
    StencilMask = (uint8)mask;
}

void SoftwareRenderer::ClearStencil() {
    // The stencil contents belong to the view, so one is needed here. While stencil is off the
    // call does nothing and the old contents remain.
    if (UseStencil && Graphics::CurrentView)
        Graphics::CurrentView->ClearStencil();
}
