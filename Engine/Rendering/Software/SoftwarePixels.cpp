// The software pixel pipeline: a blend state becomes blend flags, the
// flags choose the pixel and tint functions, and the stencil and dot-mask
// wrappers sit around the chosen function.

#include <Engine/Rendering/Software/SoftwarePixels.h>

#include <Engine/Graphics.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/Scene/View.h>

using namespace SoftwareState;
using SR = SoftwareRenderer;

// ---------------------------------------------------------------------------
// Blend state

BlendState SoftwareRenderer::GetBlendState() {
    // The state goes out by value, so a caller can convert its copy with AlterBlendState and leave
    // CurrentBlendState in blend modes.
    return CurrentBlendState;
}

// Looks only at the mode; AlterBlendState corrects the result for opacity afterwards. An unknown
// mode draws as opaque.
int SoftwareRenderer::ConvertBlendMode(int blendMode) {
    switch (blendMode) {
    case BlendMode_NORMAL:
        return BlendFlag_TRANSPARENT;
    case BlendMode_ADD:
        return BlendFlag_ADDITIVE;
    case BlendMode_MAX: // no maximum blend here: drawn as the opaque mode
        return BlendFlag_OPAQUE;
    case BlendMode_SUBTRACT:
        return BlendFlag_SUBTRACT;
    case BlendMode_MATCH_EQUAL:
        return BlendFlag_MATCH_EQUAL;
    case BlendMode_MATCH_NOT_EQUAL:
        return BlendFlag_MATCH_NOT_EQUAL;
    default:
        return BlendFlag_OPAQUE;
    }
}

// Converts the state in place: Mode comes in as a BlendMode and leaves as blend flags, so a state
// must pass through here only once, and callers keep a copy if they need the original. False means
// there is nothing to draw, and the state is then unchanged.
bool SoftwareRenderer::AlterBlendState(BlendState& state) {
    int mode = ConvertBlendMode(state.Mode);
    int opacity = state.Opacity;
    // Only the transparent mode is dropped at opacity 0; additive and subtract carry on with their
    // opacity-0 table rows.
    if (opacity == 0 && mode == BlendFlag_TRANSPARENT)
        return false;
    // Opacity decides between opaque and transparent. NORMAL at 128 stays transparent, NORMAL at
    // 255 becomes opaque and skips the table lookups, and MAX at 128, which was converted to
    // opaque, becomes transparent.
    if (opacity > 0 && opacity < 255 && mode == BlendFlag_OPAQUE)
        mode = BlendFlag_TRANSPARENT;
    else if (opacity == 255 && mode == BlendFlag_TRANSPARENT)
        mode = BlendFlag_OPAQUE;
    state.Mode = mode;
    if (state.TintEnabled)
        state.Mode |= BlendFlag_TINT_BIT;
    // A filter needs the tint bit as well, because PlainFunction looks at that bit alone to pick
    // the tinting pixel functions; the filter bit then makes TintKindOf choose a filter over a
    // colour tint.
    if (state.Filter)
        state.Mode |= BlendFlag_TINT_BIT | BlendFlag_FILTER_BIT;
    return true;
}

// ---------------------------------------------------------------------------
// Tint functions

// The filter functions read the renderer's own filter. A state copied
// from elsewhere (a 3D face) can carry the filter flag while the renderer
// has none; it then reads a real table rather than a null one.
static const uint32* CurrentFilter() {
    return CurrentBlendState.Filter ? CurrentBlendState.Filter : SR::FilterBlackAndWhite;
}

static uint32 TintNormalSource(uint32* src, uint32* dst, uint32 tintColor, uint32 tintAmount) {
    return ColorUtils::Tint(*src, tintColor, (uint16)tintAmount);
}
// The Dest variants work on the pixel already in the target: the source's colour is ignored and
// the drawn shape only decides which pixels are recoloured.
static uint32 TintNormalDest(uint32* src, uint32* dst, uint32 tintColor, uint32 tintAmount) {
    return ColorUtils::Tint(*dst, tintColor, (uint16)tintAmount);
}
static uint32 TintBlendSource(uint32* src, uint32* dst, uint32 tintColor, uint32 tintAmount) {
    return ColorUtils::Blend(*src, tintColor, (int)tintAmount);
}
static uint32 TintBlendDest(uint32* src, uint32* dst, uint32 tintColor, uint32 tintAmount) {
    return ColorUtils::Blend(*dst, tintColor, (int)tintAmount);
}
// The filter is a table lookup by the pixel's colour; tint colour and amount are taken only to fit
// the TintFunction signature.
static uint32 TintFilterSource(uint32* src, uint32* dst, uint32 tintColor, uint32 tintAmount) {
    return CurrentFilter()[SoftwarePixel::FilterIndex(*src)];
}
static uint32 TintFilterDest(uint32* src, uint32* dst, uint32 tintColor, uint32 tintAmount) {
    return CurrentFilter()[SoftwarePixel::FilterIndex(*dst)];
}

// The tint mode is the renderer's own, not the drawing call's copy. Only
// modes 0..3 exist; the two low bits are what is read.
int SoftwarePipeline::TintKindOf(int flags) {
    int mode = CurrentBlendState.TintMode & 3;
    // Tested before the tint bit, since a filtered state carries both. Only the low bit of the
    // mode counts here: 0 and 2 filter the source, 1 and 3 the destination.
    if (flags & SR::BlendFlag_FILTER_BIT)
        return (mode & 1) ? PixelTint_FILTER_DEST : PixelTint_FILTER_SOURCE;
    // The sum relies on the PixelTint values running in the order of the tint modes;
    // SetTintFunction's table is indexed by the same values, so the three must change together.
    if (flags & SR::BlendFlag_TINT_BIT)
        return PixelTint_NORMAL_SOURCE + mode;
    return PixelTint_NONE;
}

// Without a tint or filter bit the previous CurrentTintFunction stays in place, which does no harm
// because the untinted pixel functions never call it.
void SoftwareRenderer::SetTintFunction(int flags) {
    static const TintFunction functions[] = {NULL, TintNormalSource, TintNormalDest, TintBlendSource,
        TintBlendDest, TintFilterSource, TintFilterDest};
    int kind = SoftwarePipeline::TintKindOf(flags);
    if (kind != PixelTint_NONE)
        CurrentTintFunction = functions[kind];
}

// ---------------------------------------------------------------------------
// Pixel functions

static inline const int32* InverseRow(const BlendState& state) {
    // The tables hold one row of 256 entries per opacity, so opacity 128 starts at entry 32768.
    // The mask keeps the row within 0..255.
    return SR::MultTableInv + (state.Opacity & 0xFF) * 256;
}

void SoftwareRenderer::PixelNoFiltSetOpaque(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
    int* multSubTableAt) {
    *dst = *src;
}

// multTableAt must already point at the row for this same opacity, as Prepare sets it; only the
// inverse row is looked up here.
void SoftwareRenderer::PixelNoFiltSetTransparent(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
    int* multSubTableAt) {
    *dst = SoftwarePixel::Transparent(*src, *dst, multTableAt, InverseRow(state));
}

void SoftwareRenderer::PixelNoFiltSetAdditive(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
    int* multSubTableAt) {
    *dst = SoftwarePixel::Additive(*src, *dst, multTableAt);
}

void SoftwareRenderer::PixelNoFiltSetSubtract(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
    int* multSubTableAt) {
    *dst = SoftwarePixel::Subtract(*src, *dst, multSubTableAt);
}

// The compare colour is ARGB as scripts give it; the destination is in the
// back end's native order, so the compare colour is converted first.
static inline uint32 CompareInNativeOrder() {
    // A local copy is converted, so CompareColor itself stays ARGB and can be converted again for
    // the next pixel.
    uint32 color = SR::CompareColor;
    Graphics::ConvertFromARGBtoNative(&color, 1);
    return color & SoftwarePixel::MATCH_MASK;
}

// The test is on the destination, not on the source; where it holds, the source replaces the pixel
// whole, whatever the opacity.
void SoftwareRenderer::PixelNoFiltSetMatchEqual(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
    int* multSubTableAt) {
    if ((*dst & SoftwarePixel::MATCH_MASK) == CompareInNativeOrder())
        *dst = *src;
}

void SoftwareRenderer::PixelNoFiltSetMatchNotEqual(uint32* src, uint32* dst, BlendState& state,
    int* multTableAt, int* multSubTableAt) {
    if ((*dst & SoftwarePixel::MATCH_MASK) != CompareInNativeOrder())
        *dst = *src;
}

// CurrentTintFunction must have been set for this call's flags, which Prepare does through
// SetTintFunction. Colour and amount come from the passed state, while the kind of tint came from
// CurrentBlendState. The result is forced to full alpha.
static inline uint32 Tinted(uint32* src, uint32* dst, BlendState& state) {
    return CurrentTintFunction(src, dst, state.TintColor, state.TintAmount) | 0xFF000000;
}

void SoftwareRenderer::PixelTintSetOpaque(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
    int* multSubTableAt) {
    *dst = Tinted(src, dst, state);
}

void SoftwareRenderer::PixelTintSetTransparent(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
    int* multSubTableAt) {
    // Tinting goes into a local so that the source pixels stay as they are; the plain function
    // then mixes the tinted colour with the destination.
    uint32 t = Tinted(src, dst, state);
    PixelNoFiltSetTransparent(&t, dst, state, multTableAt, multSubTableAt);
}

void SoftwareRenderer::PixelTintSetAdditive(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
    int* multSubTableAt) {
    uint32 t = Tinted(src, dst, state);
    PixelNoFiltSetAdditive(&t, dst, state, multTableAt, multSubTableAt);
}

void SoftwareRenderer::PixelTintSetSubtract(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
    int* multSubTableAt) {
    uint32 t = Tinted(src, dst, state);
    PixelNoFiltSetSubtract(&t, dst, state, multTableAt, multSubTableAt);
}

void SoftwareRenderer::PixelTintSetMatchEqual(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
    int* multSubTableAt) {
    // The comparison sees the destination before any tint, and the tint is worked out only for
    // pixels that match.
    if ((*dst & SoftwarePixel::MATCH_MASK) == CompareInNativeOrder())
        *dst = Tinted(src, dst, state);
}

void SoftwareRenderer::PixelTintSetMatchNotEqual(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
    int* multSubTableAt) {
    if ((*dst & SoftwarePixel::MATCH_MASK) != CompareInNativeOrder())
        *dst = Tinted(src, dst, state);
}

// Both tables are indexed by the flags' mode bits, so their order must follow the BlendFlag values
// from opaque to match-not-equal.
static const PixelFunction PixelNoFiltFunctions[6] = {SR::PixelNoFiltSetOpaque, SR::PixelNoFiltSetTransparent,
    SR::PixelNoFiltSetAdditive, SR::PixelNoFiltSetSubtract, SR::PixelNoFiltSetMatchEqual,
    SR::PixelNoFiltSetMatchNotEqual};
static const PixelFunction PixelTintFunctions[6] = {SR::PixelTintSetOpaque, SR::PixelTintSetTransparent,
    SR::PixelTintSetAdditive, SR::PixelTintSetSubtract, SR::PixelTintSetMatchEqual,
    SR::PixelTintSetMatchNotEqual};

// Flag indices 6 and 7 name no function; they draw as opaque.
static PixelFunction PlainFunction(int flags) {
    int index = flags & SR::BlendFlag_MODE_MASK;
    if (index > SR::BlendFlag_MATCH_NOT_EQUAL)
        index = SR::BlendFlag_OPAQUE;
    return (flags & SR::BlendFlag_TINT_BIT) ? PixelTintFunctions[index] : PixelNoFiltFunctions[index];
}

// ---------------------------------------------------------------------------
// Wrappers: the pixel's place in the target gives its stencil byte and its
// dot-mask column and row.

static inline uint64 PixelIndex(uint32* dst) {
    // dst must point into the current render target. The difference is counted in pixels, and a
    // pointer before the start wraps to a huge index, which PixelStencil's size check turns away
    // from the stencil.
    Texture* target = Graphics::CurrentRenderTarget;
    return (uint64)(dst - target->Pixels);
}

// The stencil buffer is the current view's. A view whose stencil was never
// switched on has none while another view's is on; its pixels then pass
// the test and nothing is written to a stencil.
void SoftwareRenderer::PixelStencil(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
    int* multSubTableAt) {
    View* view = Graphics::CurrentView;
    uint64 index = PixelIndex(dst);
    if (!view || !view->StencilBuffer || index >= view->StencilBufferSize) {
        CurrentPixelFunction(src, dst, state, multTableAt, multSubTableAt);
        return;
    }
    uint8* stored = view->StencilBuffer + index;
    // The stencil byte is updated on either outcome, but the pixel is drawn only on a pass. The
    // test alone decides: a match mode that leaves the pixel unchanged still counts as a pass.
    if (StencilFuncTest(stored, StencilValue, StencilMask)) {
        CurrentPixelFunction(src, dst, state, multTableAt, multSubTableAt);
        StencilFuncPass(stored, StencilValue);
    }
    else {
        StencilFuncFail(stored, StencilValue);
    }
}

// Called only after the dot mask has let the pixel through, so masked-out pixels leave the stencil
// untouched.
static inline void DrawMasked(uint32* src, uint32* dst, BlendState& state, int* mult, int* sub) {
    if (UseStencil)
        SR::PixelStencil(src, dst, state, mult, sub);
    else
        CurrentPixelFunction(src, dst, state, mult, sub);
}

static inline void PixelPosition(uint32* dst, uint32& x, uint32& y) {
    uint64 n = PixelIndex(dst);
    uint32 width = Graphics::CurrentRenderTarget->Width;
    // Guards the divisions below against a target of zero width.
    if (width == 0) {
        x = (uint32)n;
        y = 0;
        return;
    }
    // In a target 320 wide, pixel 650 is column 10 of row 2.
    x = (uint32)(n % width);
    y = (uint32)(n / width);
}

void SoftwareRenderer::PixelDotMaskH(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
    int* multSubTableAt) {
    uint32 x, y;
    PixelPosition(dst, x, y);
    // A pixel is drawn where the masked bits of its shifted column are all zero. Mask 1 with
    // offset 0 keeps the even columns, offset 1 the odd ones; mask 3 keeps one column in four.
    if (((x + DotMaskOffsetH) & DotMaskH) == 0)
        DrawMasked(src, dst, state, multTableAt, multSubTableAt);
}

void SoftwareRenderer::PixelDotMaskV(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
    int* multSubTableAt) {
    uint32 x, y;
    PixelPosition(dst, x, y);
    if (((y + DotMaskOffsetV) & DotMaskV) == 0)
        DrawMasked(src, dst, state, multTableAt, multSubTableAt);
}

void SoftwareRenderer::PixelDotMaskHV(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
    int* multSubTableAt) {
    uint32 x, y;
    PixelPosition(dst, x, y);
    // Both axes must agree, so masks of 1 and 1 keep one pixel in four.
    if (((x + DotMaskOffsetH) & DotMaskH) == 0 && ((y + DotMaskOffsetV) & DotMaskV) == 0)
        DrawMasked(src, dst, state, multTableAt, multSubTableAt);
}

// Besides returning the function to call, this sets CurrentPixelFunction, which the wrappers call
// for the actual drawing. A later call with other flags therefore also changes what an earlier
// returned wrapper draws.
PixelFunction SoftwareRenderer::GetPixelFunction(int flags) {
    CurrentPixelFunction = PlainFunction(flags);
    if (DotMaskH || DotMaskV) {
        // The dot mask comes before the stencil because its wrappers apply the stencil themselves
        // through DrawMasked; PixelStencil knows nothing of the dot mask.
        if (DotMaskH && DotMaskV)
            return PixelDotMaskHV;
        return DotMaskH ? PixelDotMaskH : PixelDotMaskV;
    }
    if (UseStencil)
        return PixelStencil;
    return CurrentPixelFunction;
}

// ---------------------------------------------------------------------------
// One drawing call's set-up

PixelSetup SoftwarePipeline::Prepare(const BlendState& converted) {
    // Expects a state that AlterBlendState has converted, since Mode is read as flags. It also
    // sets the shared tint and pixel functions, so a setup is good only until the next one is
    // prepared.
    PixelSetup setup;
    setup.State = converted;
    setup.Flags = converted.Mode;
    if (setup.Flags & (SR::BlendFlag_TINT_BIT | SR::BlendFlag_FILTER_BIT))
        SR::SetTintFunction(setup.Flags);
    int opacity = converted.Opacity & 0xFF;
    setup.Mult = SR::MultTable + opacity * 256;
    setup.Sub = SR::MultSubTable + opacity * 256;
    setup.Function = SR::GetPixelFunction(setup.Flags);
    // Must follow GetPixelFunction, which has just set CurrentPixelFunction; the two differ
    // exactly when a dot-mask or stencil wrapper was returned.
    setup.Wrapped = setup.Function != CurrentPixelFunction;

    // The arguments are resolved once per drawing call, so code using them need not look up the
    // filter or convert the compare colour for each pixel.
    PixelOpArgs& a = setup.Args;
    a.Mult = setup.Mult;
    a.Inv = SR::MultTableInv + opacity * 256;
    a.Sub = setup.Sub;
    a.TintColor = converted.TintColor;
    a.TintAmount = converted.TintAmount;
    a.Filter = CurrentFilter();
    a.Compare = CompareInNativeOrder();
    return setup;
}

bool SoftwarePipeline::CanFillSpans(const PixelSetup& setup) {
    // Reads the stencil and dot-mask settings as they are now, not as Prepare found them. The low
    // four flag bits include the mode, so every mode but opaque is refused.
    return !UseStencil && !DotMaskH && !DotMaskV && (setup.Flags & 0xF) == 0;
}

// ---------------------------------------------------------------------------
// Shared helpers

uint32 SoftwareDraw::NativeColor(uint32 argb) {
    // argb is this function's own copy, so converting it in place leaves the caller's colour
    // alone.
    Graphics::ConvertFromARGBtoNative(&argb, 1);
    return argb;
}

// Without a current view it returns false and leaves cx and cy unset, so the result must be
// checked first.
bool SoftwareDraw::ViewOrigin(int& cx, int& cy) {
    View* view = Graphics::CurrentView;
    if (!view)
        return false;
    // Rounds down rather than towards zero, so a view at -0.5 starts at -1 and scrolling stays
    // even across 0. DrawScene3D rounds its view the same way.
    cx = SaturateCast<int>(floorf(view->X));
    cy = SaturateCast<int>(floorf(view->Y));
    return true;
}

// Takes 64 bits so that a sum too large for 32 is held at the limit instead of wrapping to the
// other side. The range reaches one further on the negative side.
int32 SoftwareDraw::ClampCoordinate(int64 value) {
    if (value < -SR::MAX_COLUMNS - 1)
        return -SR::MAX_COLUMNS - 1;
    if (value > SR::MAX_COLUMNS)
        return SR::MAX_COLUMNS;
    return (int32)value;
}
