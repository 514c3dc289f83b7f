#ifndef ENGINE_RENDERING_SOFTWARE_SOFTWAREPIXELS_H
#define ENGINE_RENDERING_SOFTWARE_SOFTWAREPIXELS_H

// Inside the software renderer only: its shared drawing state and the
// pixel operations that the drawing loops are stamped out with.
//
// Every pixel function of the pipeline exists twice: as a named function
// behind a pointer (SoftwareRenderer::PixelNoFiltSet... and the stencil
// and dot-mask wrappers), which is what the pipeline hands out and what a
// wrapper calls, and as an inline operation here that a loop is compiled
// around. DispatchPixelOp picks, once per drawing call, the operation that
// matches the call's blend flags and calls the loop with it; only states
// that need a wrapper (stencil, dot masks) or a rare blend and tint pair
// run through the pointer. Both forms share the arithmetic below, so they
// draw the same pixels.

#include <Engine/Rendering/Software/SoftwareRenderer.h>
#include <Engine/Utilities/ColorUtils.h>

#include <algorithm>
#include <emmintrin.h>
#include <utility>

namespace SoftwareState {

// What every drawing call copies and converts.
inline BlendState CurrentBlendState = {255, 0, false, 0, 0, 0, NULL};
inline uint8 ColR = 0, ColG = 0, ColB = 0;
inline uint32 ColRGB = 0; // the draw colour in the native order

inline PixelFunction CurrentPixelFunction = NULL;
inline TintFunction CurrentTintFunction = NULL;

inline bool UseStencil = false;
inline uint8 StencilValue = 0;
inline uint8 StencilMask = 0xFF;
inline StencilTestFunction StencilFuncTest = NULL; // set with the tables
inline StencilOpFunction StencilFuncPass = NULL;
inline StencilOpFunction StencilFuncFail = NULL;

inline uint8 DotMaskH = 0, DotMaskV = 0;
inline int32 DotMaskOffsetH = 0, DotMaskOffsetV = 0;

} // namespace SoftwareState

// ---------------------------------------------------------------------------
// Pixel arithmetic. Colours are words with channels at bits 16-23, 8-15 and
// 0-7 in either native order (the channels are treated alike) and alpha at
// 24-31.

namespace SoftwarePixel {

inline uint32 Transparent(uint32 s, uint32 d, const int32* mult, const int32* inv) {
    uint32 r = mult[(s >> 16) & 0xFF] + inv[(d >> 16) & 0xFF];
    uint32 g = mult[(s >> 8) & 0xFF] + inv[(d >> 8) & 0xFF];
    uint32 b = mult[s & 0xFF] + inv[d & 0xFF];
    return 0xFF000000 | r << 16 | g << 8 | b;
}

// Each channel saturates in its own bit position.
inline uint32 Additive(uint32 s, uint32 d, const int32* mult) {
    uint32 r = (d & 0xFF0000) + ((uint32)mult[(s >> 16) & 0xFF] << 16);
    uint32 g = (d & 0xFF00) + ((uint32)mult[(s >> 8) & 0xFF] << 8);
    uint32 b = (d & 0xFF) + (uint32)mult[s & 0xFF];
    if (r > 0xFF0000)
        r = 0xFF0000;
    if (g > 0xFF00)
        g = 0xFF00;
    if (b > 0xFF)
        b = 0xFF;
    return 0xFF000000 | r | g | b;
}

// sub holds 0 down to -255; each part floors at 0 in place.
inline uint32 Subtract(uint32 s, uint32 d, const int32* sub) {
    int32 r = (int32)(d & 0xFF0000) + sub[(s >> 16) & 0xFF] * 0x10000;
    int32 g = (int32)(d & 0xFF00) + sub[(s >> 8) & 0xFF] * 0x100;
    int32 b = (int32)(d & 0xFF) + sub[s & 0xFF];
    if (r < 0)
        r = 0;
    if (g < 0)
        g = 0;
    if (b < 0)
        b = 0;
    return 0xFF000000 | (uint32)r | (uint32)g | (uint32)b;
}

// The top five bits of each channel; the channel of bits 16-23 on top.
inline uint32 FilterIndex(uint32 c) {
    return ((c & 0xF80000) >> 9) | ((c & 0xF800) >> 6) | ((c & 0xF8) >> 3);
}

// The match modes ignore alpha and the two low bits of every channel.
enum { MATCH_MASK = 0xFCFCFC };

} // namespace SoftwarePixel

// What a compiled pixel operation reads, gathered once per drawing call.
struct PixelOpArgs {
    const int32* Mult; // rows at the state's opacity
    const int32* Inv;
    const int32* Sub;
    uint32 TintColor;
    uint32 TintAmount;
    const uint32* Filter;
    uint32 Compare; // CompareColor in the native order, masked with MATCH_MASK
};

enum PixelTintKind {
    PixelTint_NONE,
    PixelTint_NORMAL_SOURCE,
    PixelTint_NORMAL_DEST,
    PixelTint_BLEND_SOURCE,
    PixelTint_BLEND_DEST,
    PixelTint_FILTER_SOURCE,
    PixelTint_FILTER_DEST,
};

template <int Tint>
inline uint32 ApplyTint(uint32 s, uint32 d, const PixelOpArgs& a) {
    switch (Tint) {
    case PixelTint_NORMAL_SOURCE:
        return ColorUtils::Tint(s, a.TintColor, (uint16)a.TintAmount);
    case PixelTint_NORMAL_DEST:
        return ColorUtils::Tint(d, a.TintColor, (uint16)a.TintAmount);
    case PixelTint_BLEND_SOURCE:
        return ColorUtils::Blend(s, a.TintColor, (int)a.TintAmount);
    case PixelTint_BLEND_DEST:
        return ColorUtils::Blend(d, a.TintColor, (int)a.TintAmount);
    case PixelTint_FILTER_SOURCE:
        return a.Filter[SoftwarePixel::FilterIndex(s)];
    case PixelTint_FILTER_DEST:
        return a.Filter[SoftwarePixel::FilterIndex(d)];
    default:
        return s;
    }
}

// One blend flag index with one tint kind, compiled inline.
template <int Blend, int Tint>
struct PixelOp {
    PixelOpArgs A;
    inline void operator()(uint32 s, uint32* dst) const {
        uint32 d = *dst;
        if constexpr (Blend == SoftwareRenderer::BlendFlag_MATCH_EQUAL ||
            Blend == SoftwareRenderer::BlendFlag_MATCH_NOT_EQUAL) {
            bool equal = (d & SoftwarePixel::MATCH_MASK) == A.Compare;
            if (equal == (Blend == SoftwareRenderer::BlendFlag_MATCH_EQUAL))
                *dst = Tint == PixelTint_NONE ? s : (ApplyTint<Tint>(s, d, A) | 0xFF000000);
            return;
        }
        else {
            if (Tint != PixelTint_NONE)
                s = ApplyTint<Tint>(s, d, A) | 0xFF000000;
            if constexpr (Blend == SoftwareRenderer::BlendFlag_OPAQUE)
                *dst = s;
            else if constexpr (Blend == SoftwareRenderer::BlendFlag_TRANSPARENT)
                *dst = SoftwarePixel::Transparent(s, d, A.Mult, A.Inv);
            else if constexpr (Blend == SoftwareRenderer::BlendFlag_ADDITIVE)
                *dst = SoftwarePixel::Additive(s, d, A.Mult);
            else
                *dst = SoftwarePixel::Subtract(s, d, A.Sub);
        }
    }
};

// Through the pointer that the pipeline chose: a wrapper, or a pair that
// has no compiled operation.
struct IndirectPixelOp {
    PixelFunction Function;
    BlendState* State;
    int* Mult;
    int* Sub;
    inline void operator()(uint32 s, uint32* dst) const { Function(&s, dst, *State, Mult, Sub); }
};

// Everything a drawing call needs after its blend state converted: the
// pipeline's calling sequence done once.
struct PixelSetup {
    BlendState State; // Mode holds the blend flags
    int Flags;
    PixelFunction Function; // what GetPixelFunction returned
    int* Mult;
    int* Sub;
    bool Wrapped; // the function is a stencil or dot-mask wrapper
    PixelOpArgs Args;
};

namespace SoftwarePipeline {

// Tint function, opacity rows and pixel function for a converted state.
PixelSetup Prepare(const BlendState& converted);
// Opaque, untinted, and neither stencil nor dot mask in force: a span
// can be filled with the colour word.
bool CanFillSpans(const PixelSetup& setup);
// The tint kind that the pipeline chose for the flags.
int TintKindOf(int flags);

} // namespace SoftwarePipeline

// Which operations are compiled for a loop. Most loops take every blend
// mode untinted and the tinted opaque, transparent and additive ones; the
// polygon fills, whose pixels cost a reciprocal and a texel fetch anyway,
// take only the three common untinted ones.
enum PixelOpSet { PixelOps_ALL, PixelOps_COMMON };

template <PixelOpSet Set, typename Body>
inline void DispatchPixelOp(PixelSetup& setup, Body&& body) {
    const PixelOpArgs& a = setup.Args;
    if (!setup.Wrapped) {
        int blend = setup.Flags & SoftwareRenderer::BlendFlag_MODE_MASK;
        int tint = SoftwarePipeline::TintKindOf(setup.Flags);
#define ZAVEL_PIXEL_CASE(B, T)                    \
    if (blend == (B) && tint == (T)) {            \
        body(PixelOp<(B), (T)>{a});               \
        return;                                   \
    }
        ZAVEL_PIXEL_CASE(SoftwareRenderer::BlendFlag_OPAQUE, PixelTint_NONE)
        ZAVEL_PIXEL_CASE(SoftwareRenderer::BlendFlag_TRANSPARENT, PixelTint_NONE)
        ZAVEL_PIXEL_CASE(SoftwareRenderer::BlendFlag_ADDITIVE, PixelTint_NONE)
        if constexpr (Set == PixelOps_ALL) {
            ZAVEL_PIXEL_CASE(SoftwareRenderer::BlendFlag_SUBTRACT, PixelTint_NONE)
            ZAVEL_PIXEL_CASE(SoftwareRenderer::BlendFlag_MATCH_EQUAL, PixelTint_NONE)
            ZAVEL_PIXEL_CASE(SoftwareRenderer::BlendFlag_MATCH_NOT_EQUAL, PixelTint_NONE)
#define ZAVEL_PIXEL_TINTS(B)                                \
    ZAVEL_PIXEL_CASE(B, PixelTint_NORMAL_SOURCE)            \
    ZAVEL_PIXEL_CASE(B, PixelTint_NORMAL_DEST)              \
    ZAVEL_PIXEL_CASE(B, PixelTint_BLEND_SOURCE)             \
    ZAVEL_PIXEL_CASE(B, PixelTint_BLEND_DEST)               \
    ZAVEL_PIXEL_CASE(B, PixelTint_FILTER_SOURCE)            \
    ZAVEL_PIXEL_CASE(B, PixelTint_FILTER_DEST)
            ZAVEL_PIXEL_TINTS(SoftwareRenderer::BlendFlag_OPAQUE)
            ZAVEL_PIXEL_TINTS(SoftwareRenderer::BlendFlag_TRANSPARENT)
            ZAVEL_PIXEL_TINTS(SoftwareRenderer::BlendFlag_ADDITIVE)
#undef ZAVEL_PIXEL_TINTS
        }
#undef ZAVEL_PIXEL_CASE
    }
    body(IndirectPixelOp{setup.Function, &setup.State, setup.Mult, setup.Sub});
}

// A run of one colour. The compiled transparent blend takes the source's
// share of each channel once for the run instead of once a pixel.
template <typename Op>
inline void DrawColorRun(Op& op, uint32 color, uint32* out, int count) {
    for (int i = 0; i < count; i++)
        op(color, out + i);
}

inline void DrawColorRun(PixelOp<SoftwareRenderer::BlendFlag_TRANSPARENT, PixelTint_NONE>& op, uint32 color,
    uint32* out, int count) {
    const int32* inv = op.A.Inv;
    uint32 r = (uint32)op.A.Mult[(color >> 16) & 0xFF], g = (uint32)op.A.Mult[(color >> 8) & 0xFF],
           b = (uint32)op.A.Mult[color & 0xFF];
    for (int i = 0; i < count; i++) {
        uint32 d = out[i];
        out[i] = 0xFF000000 | (r + inv[(d >> 16) & 0xFF]) << 16 | (g + inv[(d >> 8) & 0xFF]) << 8 |
            (b + inv[d & 0xFF]);
    }
}

// count copies of the word: the opaque span fill, 16 bytes a store.
inline void FillWords(uint32* out, uint32 value, size_t count) {
    size_t i = 0;
    while (i < count && ((uintptr_t)(out + i) & 15))
        out[i++] = value;
    __m128i words = _mm_set1_epi32((int)value);
    for (; i + 16 <= count; i += 16) {
        _mm_store_si128((__m128i*)(out + i), words);
        _mm_store_si128((__m128i*)(out + i + 4), words);
        _mm_store_si128((__m128i*)(out + i + 8), words);
        _mm_store_si128((__m128i*)(out + i + 12), words);
    }
    for (; i < count; i++)
        out[i] = value;
}

// ---------------------------------------------------------------------------
// Small helpers shared by the drawing files.

namespace SoftwareDraw {

// floor(view X) and floor(view Y) of the current view; false without one.
bool ViewOrigin(int& cx, int& cy);
// An ARGB colour in the target's pixel order.
uint32 NativeColor(uint32 argb);
// Floor division and the matching non-negative remainder.
inline int64 FloorDiv(int64 a, int64 b) {
    int64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
inline int64 FloorMod(int64 a, int64 b) {
    int64 m = a % b;
    return m < 0 ? m + b : m;
}
// A pixel coordinate from a float, saturated into the range 16.16
// arithmetic holds.
int32 ClampCoordinate(int64 value);

// A sprite or tile texel as the colour to draw; false when it is not
// drawn. Paletted texels are indices: 0 and indices of transparent colours
// are skipped. Otherwise alpha 0 is skipped, and any other alpha draws in
// full.
template <bool Paletted>
inline bool SelectTexel(uint32 texel, const uint32* palette, uint32& color) {
    if (Paletted) {
        uint32 index = texel & 0xFF;
        color = palette[index];
        return index != 0 && (color >> 24) != 0;
    }
    color = texel;
    return (texel >> 24) != 0;
}

// The midpoint circle walk: visit(px, py) for each step of one octant,
// px from 0 up while px <= py, the centre fixed.
template <typename Visit>
inline void WalkMidpointCircle(float radius, Visit&& visit) {
    int px = 0, py = SaturateCast<int>(radius);
    int d = SaturateCast<int>(3.0f - 2.0f * radius);
    while (px <= py) {
        visit(px, py);
        if (d > 0) {
            d += 4 * (px - py) + 10;
            py--;
        }
        else {
            d += 4 * px + 6;
        }
        px++;
    }
}

} // namespace SoftwareDraw

#endif /* ENGINE_RENDERING_SOFTWARE_SOFTWAREPIXELS_H */
