// The software polygon fills: the shared preamble (bounds, clip, edge
// walk, pixel pipeline), one row loop compiled per combination of what a
// variant carries (colour kind, texture mapping, depth, fog, palette) and
// pixel operation, the depth buffer and fog.

#include <Engine/Rendering/Software/PolygonRasterizer.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Graphics.h>
#include <Engine/Math/Math.h>
#include <Engine/Rendering/Software/Scanline.h>
#include <Engine/Rendering/Software/SoftwarePixels.h>
#include <Engine/Rendering/Texture.h>

#include <cmath>
#include <type_traits>

using SR = SoftwareRenderer;

// Turns a list of polygon points into filled pixels of the current render target. The Draw
// variants share one sequence: BeginPolygon limits the rows and empties their spans, WalkEdges
// sends each edge to a Scanline walker that records into SR::ContourBuffer, FinishSetup settles
// pixel operation and depth pointer, and a row loop reads the spans back. Walker and Fill
// arguments have to agree, because the walker decides what the colour and texture slots of a row
// hold. Contour rows, depth buffer and fog settings are static, so one polygon has to be finished
// before the next begins.
uint32* PolygonRasterizer::DepthBuffer = NULL;
uint64 PolygonRasterizer::DepthBufferSize = 0;
uint32 PolygonRasterizer::DepthBufferWidth = 0;
uint32 PolygonRasterizer::DepthBufferHeight = 0;
bool PolygonRasterizer::UseDepthBuffer = false;
bool PolygonRasterizer::UseFog = false;
float PolygonRasterizer::FogStart = 0.0f;
float PolygonRasterizer::FogEnd = 1.0f;
float PolygonRasterizer::FogDensity = 1.0f;
uint32 PolygonRasterizer::FogColor = 0;
// Indexed by the result of GetFogAmount, which can be 256 itself, hence 257 entries. It starts out
// zeroed, so every fog amount maps to a blend amount of 0 until SetFogSmoothness has filled it.
uint16 PolygonRasterizer::FogTable[257];

static int FogEquationInUse = FogEquation_Linear;

// ---------------------------------------------------------------------------
// Depth buffer and fog settings

void PolygonRasterizer::SetDepthTest(bool on) {
    // Passing false leaves buffer and contents alone. Whether the textured fills use them is
    // decided by UseDepthBuffer.
    if (!on)
        return;
    Texture* target = Graphics::CurrentRenderTarget;
    if (!target)
        return;
    uint64 n = (uint64)target->Width * target->Height;
    // The allocation only ever grows: a smaller target reuses the larger buffer, with its rows
    // packed at the new width.
    if (!DepthBuffer || n > DepthBufferSize) {
        // The count is checked before the multiplication, so that a byte size too large for size_t
        // counts as a failed allocation instead of wrapping to a small one.
        uint32* buffer = n <= SIZE_MAX / sizeof(uint32)
            ? (uint32*)Memory::Realloc(DepthBuffer, (size_t)n * sizeof(uint32))
            : NULL;
        if (!buffer) {
            // The old buffer stays, but matches no target: no depth test
            // reads or writes through it.
            Log::Print(Log::LOG_ERROR, "Could not allocate a depth buffer of %u x %u!", target->Width,
                target->Height);
            DepthBufferWidth = DepthBufferHeight = 0;
            return;
        }
        DepthBuffer = buffer;
        DepthBufferSize = n;
    }
    // Recorded on each call, even without a new allocation, since FinishSetup compares these with
    // the target before it hands out the buffer.
    DepthBufferWidth = target->Width;
    DepthBufferHeight = target->Height;
    // The largest value stands for "nothing drawn yet": the fill keeps a pixel only if its depth
    // is strictly smaller than the stored one.
    for (uint64 i = 0; i < n; i++)
        DepthBuffer[i] = 0xFFFFFFFF;
}

void PolygonRasterizer::FreeDepthBuffer() {
    Memory::Free(DepthBuffer);
    DepthBuffer = NULL;
    DepthBufferSize = 0;
    // With pointer and dimensions cleared, FinishSetup gives later fills a null depth pointer, and
    // they draw without a depth test until SetDepthTest(true) succeeds again.
    DepthBufferWidth = DepthBufferHeight = 0;
}

void PolygonRasterizer::SetUseDepthBuffer(bool use) {
    UseDepthBuffer = use;
}

void PolygonRasterizer::SetUseFog(bool use) {
    UseFog = use;
}

void PolygonRasterizer::SetFogEquation(int equation) {
    // Any value other than the exponential one selects the linear equation, so GetFogAmount needs
    // to tell only two cases apart.
    FogEquationInUse = equation == FogEquation_Exp ? FogEquation_Exp : FogEquation_Linear;
}

void PolygonRasterizer::SetFogStart(float start) {
    FogStart = start;
}

void PolygonRasterizer::SetFogEnd(float end) {
    FogEnd = end;
}

void PolygonRasterizer::SetFogDensity(float density) {
    FogDensity = density;
}

void PolygonRasterizer::SetFogColor(float r, float g, float b) {
    // Channels come in as 0.0 to 1.0 and are cut down, not rounded: 0.5 x 255 = 127.5 becomes 127.
    uint32 red = (uint8)SaturateCast<uint32>(r * 255.0f);
    uint32 green = (uint8)SaturateCast<uint32>(g * 255.0f);
    uint32 blue = (uint8)SaturateCast<uint32>(b * 255.0f);
    uint32 color = red << 16 | green << 8 | blue;
    // The pixels that DoFogLighting blends with are in native order, so the colour is converted
    // once here rather than at each pixel.
    Graphics::ConvertFromARGBtoNative(&color, 1);
    FogColor = color;
}

void PolygonRasterizer::SetFogSmoothness(float smoothness) {
    float v = Math::Clamp(1.0f - smoothness, 0.0f, 1.0f);
    // Full smoothness means the identity table. It has to return here because the staircase below
    // divides by v.
    if (v <= 0.0f) {
        for (int i = 0; i <= 256; i++)
            FogTable[i] = (uint16)i;
        return;
    }
    // A staircase with steps v x 256 wide and high.
    float f = 0.0f;
    for (int i = 0; i <= 256; i++) {
        // With smoothness 0.75, v is 0.25 and f grows by 1/64 per entry: entries 0 to 63 hold 0,
        // 64 to 127 hold 64, and entry 256 holds 256.
        int value = SaturateCast<int>(floorf(f) * v * 256.0f);
        FogTable[i] = (uint16)(value < 0 ? 0 : value > 256 ? 256 : value);
        f = fmaf(1.0f / 256.0f, 1.0f / v, f);
    }
}

static int ClampAmount(int i) {
    return i < 0 ? 0 : i > 256 ? 256 : i;
}

// Start and end live on the scale 1 - 1/d, 0 at d = 1 and toward 1 far
// away. With end equal to start the fog is a step at that point instead
// of a division by zero.
static int FogLinear(float d) {
    float t = Math::Clamp(1.0f - 1.0f / d, 0.0f, 1.0f);
    float range = PolygonRasterizer::FogEnd - PolygonRasterizer::FogStart;
    int i;
    if (range == 0.0f)
        i = t < PolygonRasterizer::FogEnd ? 256 : 0;
    else
        i = ClampAmount(SaturateCast<int>((PolygonRasterizer::FogEnd - t) / range * 256.0f));
    return 256 - i;
}

static int FogExp(float d) {
    // Distance 0 gives exp(0) = 1 and so no fog. With density 1 and distance 1, 0.367 x 256 is cut
    // to 94, which leaves a fog amount of 162.
    return 256 - ClampAmount(SaturateCast<int>(expf(-(PolygonRasterizer::FogDensity * d)) * 256.0f));
}

int PolygonRasterizer::GetFogAmount(float distance) {
    return FogEquationInUse == FogEquation_Exp ? FogExp(distance) : FogLinear(distance);
}

uint32 PolygonRasterizer::DoFogLighting(uint32 color, float z) {
    int f = GetFogAmount(z / 192.0f);
    // FogTable is consulted only for a nonzero amount, so a pixel in front of the fog keeps its
    // colour whatever the table's first entry says.
    if (f != 0)
        color = ColorUtils::Blend(color, FogColor, FogTable[f]);
    return color | 0xFF000000;
}

static inline uint32 DoColorTint(uint32 color, uint32 texel) {
    return ColorUtils::Tint(color, texel) | 0xFF000000;
}

// ---------------------------------------------------------------------------
// The preamble

namespace {

// What one call carries from the preamble to the row loop. Rows run from MinY up to but not
// including MaxY, and columns from ClipLeft up to but not including ClipRight. BeginPolygon leaves
// Depth null and Setup unprepared; FinishSetup supplies both.
struct PolygonFrame {
    int MinY, MaxY;
    int ClipLeft, ClipRight;
    uint32* Pixels;
    uint32 Width;
    uint32* Depth; // null when depth is not used
    PixelSetup Setup;
};

template <typename Point>
void GetPolygonBounds(const Point* points, int count, int& minY, int& maxY) {
    minY = 0x7FFFFFFF;
    maxY = -0x7FFFFFFF - 1;
    for (int i = 0; i < count; i++) {
        // The cast keeps the low 32 bits, which hold the signed 16.16 value, and the shift rounds
        // down to a whole row: 0x00028000, or 2.5, is row 2.
        int y = (int32)points[i].Y >> 16;
        if (y < minY)
            minY = y;
        if (y > maxY)
            maxY = y;
    }
}

// Bounds, clip and the rows to fill; false when nothing can show.
template <typename Point>
bool BeginPolygon(const Point* points, int count, const BlendState& state, PolygonFrame& frame) {
    Texture* target = Graphics::CurrentRenderTarget;
    if (!target || !target->Pixels || count <= 0 || !points)
        return false;
    // Plain transparency at zero opacity would leave the target unchanged. Other blend modes carry
    // on even at zero opacity.
    if (state.Opacity == 0 && state.Mode == SR::BlendFlag_TRANSPARENT)
        return false;

    int minY, maxY;
    GetPolygonBounds(points, count, minY, maxY);
    const ClipArea& clip = Graphics::CurrentClip;
    // The clip is compared in float, and a bound is converted to int only when it really cuts, so
    // the polygon's own rows stay exact otherwise.
    if (clip.Enabled) {
        if ((float)maxY > clip.Y + clip.Height)
            maxY = SaturateCast<int>(clip.Y + clip.Height);
        if ((float)minY < clip.Y)
            minY = SaturateCast<int>(clip.Y);
    }
    // Rows index SR::ContourBuffer as well as the target, so they must stay below MAX_ROWS even on
    // a taller target.
    int height = (int)std::min<uint32>(target->Height, SR::MAX_ROWS);
    if (maxY > height)
        maxY = height;
    if (minY < 0)
        minY = 0;
    // maxY is exclusive, so a polygon whose points share one row has minY equal to maxY and draws
    // nothing.
    if (maxY < 0 || minY >= maxY)
        return false;

    int top, bottom;
    SR::GetClipRegion(frame.ClipLeft, top, frame.ClipRight, bottom);
    frame.MinY = minY;
    frame.MaxY = maxY;
    frame.Pixels = target->Pixels;
    frame.Width = target->Width;
    frame.Depth = NULL;
    // This has to come before the edges are walked, because the walker compares crossings with the
    // span already in the row and would otherwise mix in the previous polygon's.
    Scanline::Prepare(minY, maxY);
    return true;
}

void FinishSetup(PolygonFrame& frame, const BlendState& state, bool depth) {
    frame.Setup = SoftwarePipeline::Prepare(state);
    Texture* target = Graphics::CurrentRenderTarget;
    // The buffer is addressed with the target's width, so a size mismatch would read the wrong
    // pixels or run past the end. Such a target is drawn without depth instead.
    bool usable = PolygonRasterizer::DepthBuffer && PolygonRasterizer::DepthBufferWidth == target->Width &&
        PolygonRasterizer::DepthBufferHeight == target->Height;
    frame.Depth = depth && usable ? PolygonRasterizer::DepthBuffer : NULL;
}

// Walks every edge, closing the polygon, with one walker.
template <typename Walker>
void WalkEdges(int count, Walker&& walk) {
    // Three points give the pairs (0, 1), (1, 2) and (2, 0).
    for (int i = 0; i < count; i++)
        walk(i, i + 1 < count ? i + 1 : 0);
}

// ---------------------------------------------------------------------------
// The row loop

enum ColorKinds { Colors_FLAT, Colors_LINEAR, Colors_PERSPECTIVE };
enum TextureKinds { Texture_NONE, Texture_AFFINE, Texture_PERSPECTIVE };

inline int32 ClampChannel(int32 value) {
    // 0xFF0000 is 255 in 16.16. Interpolation can overshoot either end slightly, and an unclamped
    // value would wrap to a quite different shade when packed.
    return value < 0 ? 0 : value > 0xFF0000 ? 0xFF0000 : value;
}

inline uint32 PackChannels(int32 r, int32 g, int32 b) {
    // Each channel has its whole part in bits 16 to 23. The first is already in place and the
    // others shift down: 0x800000, 0x400000 and 0x200000 pack to 0xFF804020.
    return 0xFF000000 | (r & 0xFF0000) | ((g >> 8) & 0xFF00) | ((b >> 16) & 0xFF);
}

inline uint32 TexelIndex(float coordinate, uint32 size) {
    // For a size of 64, coordinate 32768 (0.5) gives 32769 x 64 >> 16 = 32. Coordinate 98304 (1.5)
    // gives 96, which the remainder wraps to 32 as well, so textures repeat. The unsigned
    // remainder also keeps the index below size when t is negative.
    int32 t = SaturateCast<int32>((coordinate + 1.0f) * (float)size) >> 16;
    return (uint32)t % size;
}

// One row's interpolated values with their steps per pixel.
struct RowValues {
    // Only the fields a variant carries are set. FillRows reads them under the same compile-time
    // conditions, so a new use needs the matching condition.
    float C[3], CStep[3];
    float Z, ZStep;
    float U, V, UStep, VStep;
};

template <int ColorK, int TexK, bool HasZ, bool Depth, bool Fog, bool Palette, typename Op>
void FillRows(PolygonFrame& frame, Texture* texture, uint32 flatColor, Op op) {
    constexpr bool Colors = ColorK != Colors_FLAT;
    uint32 texWidth = texture ? texture->Width : 0, texHeight = texture ? texture->Height : 0;
    const uint32* texels = texture ? texture->Pixels : NULL;
    // A textured fill without texels draws nothing. The zero checks also protect the remainder in
    // TexelIndex.
    if (TexK != Texture_NONE && (!texels || texWidth == 0 || texHeight == 0))
        return;

    for (int y = frame.MinY; y < frame.MaxY; y++) {
        const Contour& row = SR::ContourBuffer[y];
        int minX = row.MinX, maxX = row.MaxX;
        // The width is taken between the recorded edge columns, not the clipped span, so steps
        // keep the polygon's real slope when the walker stored true columns. Skipping w <= 0 also
        // keeps the divisions below from dividing by zero.
        int w = row.RightX - row.LeftX;
        if (w <= 0)
            continue;
        float fw = (float)w;
        RowValues v;
        if (Colors) {
            // Reads the three channels as an array, which depends on R, G and B staying adjacent
            // and in this order in Contour.
            const int32* left = &row.LeftR;
            const int32* right = &row.RightR;
            for (int i = 0; i < 3; i++) {
                v.C[i] = (float)left[i];
                v.CStep[i] = ((float)right[i] - (float)left[i]) / fw;
            }
        }
        if (HasZ) {
            v.Z = row.LeftZ;
            v.ZStep = (row.RightZ - row.LeftZ) / fw;
        }
        if (TexK != Texture_NONE) {
            v.U = row.LeftU;
            v.V = row.LeftV;
            v.UStep = (row.RightU - row.LeftU) / fw;
            v.VStep = (row.RightV - row.LeftV) / fw;
        }
        // n in 64 bits: a span's ends may lie anywhere in the 32-bit range.
        auto advance = [&](int64 n) {
            float fn = (float)n;
            if (Colors)
                for (int i = 0; i < 3; i++)
                    v.C[i] += fn * v.CStep[i];
            if (HasZ)
                v.Z += fn * v.ZStep;
            if (TexK != Texture_NONE) {
                v.U += fn * v.UStep;
                v.V += fn * v.VStep;
            }
        };
        // A left edge outside the clip: the values start at the clip column
        // as if the polygon continued there.
        if (row.LeftX < minX)
            advance((int64)minX - row.LeftX);
        // The affine walkers leave the span uncut; for the others this
        // changes nothing.
        if (minX < frame.ClipLeft) {
            advance((int64)frame.ClipLeft - minX);
            minX = frame.ClipLeft;
        }
        // The right end needs no change to the values, as they are carried from the left and
        // simply stop earlier.
        if (maxX > frame.ClipRight)
            maxX = frame.ClipRight;

        // The palette can differ from row to row, so it is looked up again for each y; without
        // index lines, palette 0 serves them all.
        const uint32* palette = Graphics::PaletteColors[Graphics::UsePaletteIndexLines ? Graphics::PaletteIndexLines[y] : 0];
        uint32* out = frame.Pixels + (size_t)y * frame.Width;
        uint32* depthRow = Depth ? frame.Depth + (size_t)y * frame.Width : NULL;

        for (int x = minX; x < maxX; x++) {
            float z = 0.0f;
            if (HasZ)
                z = 1.0f / v.Z;
            uint32 d = 0;
            if (Depth) {
                // Stored depths are 16.16: z = 2.5 becomes 163840. At equal depth the pixel drawn
                // first stays.
                d = SaturateCast<uint32>(z * 65536.0f);
                if (d >= depthRow[x])
                    goto next;
            }
            {
                uint32 c;
                if (ColorK == Colors_FLAT)
                    c = flatColor | 0xFF000000;
                else if (ColorK == Colors_LINEAR)
                    c = PackChannels(ClampChannel(SaturateCast<int32>(v.C[0])),
                        ClampChannel(SaturateCast<int32>(v.C[1])), ClampChannel(SaturateCast<int32>(v.C[2])));
                else
                    c = PackChannels(ClampChannel(SaturateCast<int32>(v.C[0] * z)),
                        ClampChannel(SaturateCast<int32>(v.C[1] * z)),
                        ClampChannel(SaturateCast<int32>(v.C[2] * z)));
                if (TexK != Texture_NONE) {
                    // The perspective walker leaves U / z and V / z, and multiplying by this
                    // pixel's z restores the coordinate.
                    float u = TexK == Texture_PERSPECTIVE ? v.U * z : v.U;
                    float t = TexK == Texture_PERSPECTIVE ? v.V * z : v.V;
                    uint32 texel = texels[(size_t)TexelIndex(t, texHeight) * texWidth + TexelIndex(u, texWidth)];
                    if (Palette) {
                        uint32 index = texel & 0xFF;
                        // Index 0 is transparent whatever colour its palette entry has, and so is
                        // an entry with zero alpha.
                        if (index == 0 || (palette[index] >> 24) == 0)
                            goto next;
                        texel = palette[index];
                    }
                    else if ((texel >> 24) == 0) {
                        // Leaving before the depth write lets something farther away still show
                        // through this texel when it is drawn later.
                        goto next;
                    }
                    c = DoColorTint(ColorK == Colors_FLAT ? flatColor : c, texel);
                }
                // Fog goes on after the tint, so it covers the texture too, and before the blend
                // with the target.
                if (Fog)
                    c = PolygonRasterizer::DoFogLighting(c, z);
                op(c, out + x);
            }
            if (Depth)
                depthRow[x] = d;
        next:
            // Skipped pixels come through here too; otherwise the values would fall behind x for
            // the rest of the row.
            advance(1);
        }
    }
}

template <typename F>
inline void WithFlag(bool value, F&& f) {
    // Turns a run-time flag into a type, so that the callback can use decltype(flag)::value as a
    // template argument. Both branches are compiled, so each nested use doubles the number of
    // loops.
    if (value)
        f(std::true_type{});
    else
        f(std::false_type{});
}

// Fog, depth and palette chosen once per call, each a compiled loop.
template <int ColorK, int TexK, bool HasZ>
void Fill(PolygonFrame& frame, Texture* texture, uint32 flatColor) {
    bool depth = frame.Depth != NULL;
    // The texture kind is tested first because texture is null for untextured fills.
    bool palette = TexK != Texture_NONE && Graphics::UsePalettes && texture->Paletted;
    // Fog needs a depth at each pixel, so variants without Z ignore the setting.
    bool fog = HasZ && PolygonRasterizer::UseFog;
    DispatchPixelOp<PixelOps_COMMON>(frame.Setup, [&](auto op) {
        WithFlag(depth, [&](auto D) {
            WithFlag(fog, [&](auto F) {
                // Untextured fills have no palette case, so this spares them a second, identical
                // set of loops.
                if constexpr (TexK == Texture_NONE) {
                    FillRows<ColorK, TexK, HasZ, decltype(D)::value, decltype(F)::value, false>(frame, texture,
                        flatColor, op);
                }
                else {
                    WithFlag(palette, [&](auto P) {
                        FillRows<ColorK, TexK, HasZ, decltype(D)::value, decltype(F)::value, decltype(P)::value>(
                            frame, texture, flatColor, op);
                    });
                }
            });
        });
    });
}

inline int32 Low(int64 value) {
    // Drops the upper half of the field and reads the rest as signed 16.16: 0xFFFF0000 becomes
    // -65536, which is -1.0.
    return (int32)value;
}

} // namespace

// ---------------------------------------------------------------------------
// The variants

void PolygonRasterizer::DrawBasic(Vector2* points, uint32 color, int count, BlendState state) {
    PolygonFrame frame;
    if (!BeginPolygon(points, count, state, frame))
        return;
    WalkEdges(count, [&](int a, int b) {
        Scanline::Process(Low(points[a].X), Low(points[a].Y), Low(points[b].X), Low(points[b].Y));
    });
    FinishSetup(frame, state, false);
    // When the setup allows it, whole spans are written as words with no per-pixel operation. The
    // spans need no further cut, because this walker already limits MinX and MaxX to the clip
    // columns.
    if (SoftwarePipeline::CanFillSpans(frame.Setup)) {
        for (int y = frame.MinY; y < frame.MaxY; y++) {
            const Contour& row = SR::ContourBuffer[y];
            // An empty row has MaxX below MinX, and the difference would turn into a huge size_t
            // without this test.
            if (row.MaxX >= row.MinX)
                FillWords(frame.Pixels + (size_t)y * frame.Width + row.MinX, color, (size_t)(row.MaxX - row.MinX));
        }
        return;
    }
    DispatchPixelOp<PixelOps_ALL>(frame.Setup, [&](auto op) {
        for (int y = frame.MinY; y < frame.MaxY; y++) {
            const Contour& row = SR::ContourBuffer[y];
            if (row.MaxX > row.MinX)
                DrawColorRun(op, color, frame.Pixels + (size_t)y * frame.Width + row.MinX, row.MaxX - row.MinX);
        }
    });
}

void PolygonRasterizer::DrawBasicBlend(Vector2* points, int* colors, int count, BlendState state) {
    PolygonFrame frame;
    if (!BeginPolygon(points, count, state, frame))
        return;
    WalkEdges(count, [&](int a, int b) {
        Scanline::Process(colors[a], colors[b], Low(points[a].X), Low(points[a].Y), Low(points[b].X),
            Low(points[b].Y));
    });
    FinishSetup(frame, state, false);
    // Linear colours match the walker used above, which takes one colour per point. No Z is
    // recorded, hence no fog and no depth.
    Fill<Colors_LINEAR, Texture_NONE, false>(frame, NULL, 0);
}

template <bool Depth>
static void DrawUntextured3D(Vector3* points, uint32 color, int* colors, int count, const BlendState& state) {
    PolygonFrame frame;
    if (!BeginPolygon(points, count, state, frame))
        return;
    WalkEdges(count, [&](int a, int b) {
        // A null colors pointer selects the flat walker and fill. Z is carried in either case, as
        // fog needs it even when Depth is false.
        if (colors)
            Scanline::ProcessDepth(colors[a], colors[b], Low(points[a].X), Low(points[a].Y), Low(points[a].Z),
                Low(points[b].X), Low(points[b].Y), Low(points[b].Z));
        else
            Scanline::ProcessDepth(Low(points[a].X), Low(points[a].Y), Low(points[a].Z), Low(points[b].X),
                Low(points[b].Y), Low(points[b].Z));
    });
    // Depth comes from the variant here, so these polygons do not look at UseDepthBuffer.
    FinishSetup(frame, state, Depth);
    if (colors)
        Fill<Colors_LINEAR, Texture_NONE, true>(frame, NULL, 0);
    else
        Fill<Colors_FLAT, Texture_NONE, true>(frame, NULL, color);
}

void PolygonRasterizer::DrawShaded(Vector3* points, uint32 color, int count, BlendState state) {
    DrawUntextured3D<false>(points, color, NULL, count, state);
}

void PolygonRasterizer::DrawBlendShaded(Vector3* points, int* colors, int count, BlendState state) {
    DrawUntextured3D<false>(points, 0, colors, count, state);
}

void PolygonRasterizer::DrawDepth(Vector3* points, uint32 color, int count, BlendState state) {
    DrawUntextured3D<true>(points, color, NULL, count, state);
}

void PolygonRasterizer::DrawBlendDepth(Vector3* points, int* colors, int count, BlendState state) {
    DrawUntextured3D<true>(points, 0, colors, count, state);
}

template <bool Affine>
static void DrawTextured(Texture* texture, Vector3* points, Vector2* uvs, uint32 color, int* colors, int count,
    const BlendState& state) {
    if (!texture || !uvs)
        return;
    PolygonFrame frame;
    if (!BeginPolygon(points, count, state, frame))
        return;
    WalkEdges(count, [&](int a, int b) {
        int x1 = Low(points[a].X), y1 = Low(points[a].Y), z1 = Low(points[a].Z);
        int x2 = Low(points[b].X), y2 = Low(points[b].Y), z2 = Low(points[b].Z);
        // Both halves of the choice matter: the affine walkers leave plain texture coordinates and
        // colours, the others leave them divided by z.
        if (Affine && colors)
            Scanline::ProcessUVAffine(colors[a], colors[b], uvs[a], uvs[b], x1, y1, z1, x2, y2, z2);
        else if (Affine)
            Scanline::ProcessUVAffine(uvs[a], uvs[b], x1, y1, z1, x2, y2, z2);
        else if (colors)
            Scanline::ProcessUV(colors[a], colors[b], uvs[a], uvs[b], x1, y1, z1, x2, y2, z2);
        else
            Scanline::ProcessUV(uvs[a], uvs[b], x1, y1, z1, x2, y2, z2);
    });
    // Unlike the untextured variants, the textured ones follow the global switch.
    FinishSetup(frame, state, PolygonRasterizer::UseDepthBuffer);
    constexpr int TexK = Affine ? Texture_AFFINE : Texture_PERSPECTIVE;
    if (!colors)
        Fill<Colors_FLAT, TexK, true>(frame, texture, color);
    else if (Affine)
        Fill<Colors_LINEAR, TexK, true>(frame, texture, 0);
    else
        Fill<Colors_PERSPECTIVE, TexK, true>(frame, texture, 0);
}

void PolygonRasterizer::DrawAffine(Texture* texture, Vector3* points, Vector2* uvs, uint32 color, int count,
    BlendState state) {
    DrawTextured<true>(texture, points, uvs, color, NULL, count, state);
}

void PolygonRasterizer::DrawBlendAffine(Texture* texture, Vector3* points, Vector2* uvs, int* colors, int count,
    BlendState state) {
    DrawTextured<true>(texture, points, uvs, 0, colors, count, state);
}

void PolygonRasterizer::DrawPerspective(Texture* texture, Vector3* points, Vector2* uvs, uint32 color, int count,
    BlendState state) {
    DrawTextured<false>(texture, points, uvs, color, NULL, count, state);
}

void PolygonRasterizer::DrawBlendPerspective(Texture* texture, Vector3* points, Vector2* uvs, int* colors,
    int count, BlendState state) {
    DrawTextured<false>(texture, points, uvs, 0, colors, count, state);
}
