// The edge walker: one algorithm, stamped out for the eight attribute sets
// the fills need, which differ in what they carry and in what they record
// for crossings outside the clip columns.

#include <Engine/Rendering/Software/Scanline.h>

#include <Engine/Rendering/Software/SoftwarePixels.h>

#include <cmath>
#include <utility>

using SR = SoftwareRenderer;

// Walks polygon edges downward and records where they cross each row, with the attributes at that
// point, in the shared SR::ContourBuffer. Prepare comes first for the polygon's rows: it sets MinX
// and MaxX to opposite extremes, so a row counts as empty and its first crossing inside the clip
// sets both. LeftX, RightX and the attributes are not reset and mean something only where the span
// is not empty. Each public Process function then handles one edge by packing its ends for a Walk
// instance, which sets up steps, skips rows above the buffer, and stores and steps row by row.
void Scanline::Prepare(int y1, int y2) {
    if (y1 < 0)
        y1 = 0;
    if (y2 > SR::MAX_ROWS)
        y2 = SR::MAX_ROWS;
    for (int y = y1; y < y2; y++) {
        SR::ContourBuffer[y].MinX = 0x7FFFFFFF;
        SR::ContourBuffer[y].MaxX = (int32)0x80000000;
    }
}

namespace {

// What a crossing outside the clip columns records.
enum WalkZones {
    Zone_BOUNDS,      // the span only: MinX or MaxX becomes the clip column
    Zone_TRUE_COLUMN, // the span is cut; LeftX / RightX keep the true column
    Zone_CLIP_COLUMN, // the span is cut and LeftX / RightX are the clip column
    Zone_UNCUT,       // nothing is cut: the fill cuts the span itself
};
enum WalkColors { Color_NONE, Color_LINEAR, Color_PERSPECTIVE };
enum WalkUVs { UV_NONE, UV_AFFINE, UV_PERSPECTIVE };

struct EdgeEnd {
    // Arrive as 16.16 and are reduced to whole units in place by Walk, so SetUp sees whole depths.
    int32 Column, Row, Depth;
    int32 Color;
    Vector2 UV;
};

// The values carried down the edge, with their steps per row. Ints step
// in integer 16.16 (held wide so that rows far above the target cannot
// overflow them), the others in single precision.
struct EdgeValues {
    int64 Channel[3], ChannelStep[3];
    float FChannel[3], FChannelStep[3];
    float Z, ZStep;
    int64 U, V, UStep, VStep;
    float FU, FV, FUStep, FVStep;
};

inline float FloatStep(float top, float bottom, int dy) {
    // Equal ends return exactly 0. That also covers two ends at depth 0, whose reciprocals are
    // both infinite and would subtract to NaN.
    return top == bottom ? 0.0f : (bottom - top) / (float)dy;
}

inline int64 IntStep(int64 top, int64 bottom, int dy) {
    // Division cuts toward zero, so the value at the last row can fall slightly short of the
    // end's. dy is at least 1, as Walk drops edges within one row.
    return (int64)(int32)((bottom - top) / dy);
}

inline void Channels16(int32 color, int64* out) {
    // Spreads the three bytes into 16.16 values: 0x804020 gives 0x800000, 0x400000 and 0x200000.
    // PackChannels in the fill reverses this.
    out[0] = color & 0xFF0000;
    out[1] = (int64)(color & 0xFF00) * 256;
    out[2] = (int64)(color & 0xFF) * 65536;
}

template <int Color, bool Depth, int UV>
void SetUp(EdgeValues& v, const EdgeEnd& t, const EdgeEnd& b, int dy) {
    if (Color == Color_LINEAR) {
        int64 top[3], bottom[3];
        Channels16(t.Color, top);
        Channels16(b.Color, bottom);
        for (int i = 0; i < 3; i++) {
            v.Channel[i] = top[i];
            v.ChannelStep[i] = IntStep(top[i], bottom[i], dy);
        }
    }
    if (Color == Color_PERSPECTIVE) {
        int64 top[3], bottom[3];
        Channels16(t.Color, top);
        Channels16(b.Color, bottom);
        for (int i = 0; i < 3; i++) {
            // This is an integer division, which must not see a zero depth, so such an end gets
            // channel 0.
            float ft = t.Depth ? (float)(int32)(top[i] / t.Depth) : 0.0f;
            float fb = b.Depth ? (float)(int32)(bottom[i] / b.Depth) : 0.0f;
            v.FChannel[i] = ft;
            v.FChannelStep[i] = FloatStep(ft, fb, dy);
        }
    }
    if (Depth) {
        // Done in float, where a depth of 0 gives infinity instead of a trap.
        float zt = 1.0f / (float)t.Depth, zb = 1.0f / (float)b.Depth;
        v.Z = zt;
        v.ZStep = FloatStep(zt, zb, dy);
    }
    if (UV == UV_AFFINE) {
        int64 ut = (int32)t.UV.X, ub = (int32)b.UV.X;
        int64 vt = (int32)t.UV.Y, vb = (int32)b.UV.Y;
        v.U = ut;
        v.V = vt;
        v.UStep = IntStep(ut, ub, dy);
        v.VStep = IntStep(vt, vb, dy);
    }
    if (UV == UV_PERSPECTIVE) {
        // U / z and 1 / z change evenly on screen, U itself does not. From U = 0 at z = 1 to U =
        // 65536 at z = 3, the halfway row has U / z = 10922.7 and 1 / z = 0.667, which gives
        // 16384: a quarter of the way, not half.
        float ut = (float)t.UV.X / (float)t.Depth, ub = (float)b.UV.X / (float)b.Depth;
        float vt = (float)t.UV.Y / (float)t.Depth, vb = (float)b.UV.Y / (float)b.Depth;
        v.FU = ut;
        v.FV = vt;
        v.FUStep = FloatStep(ut, ub, dy);
        v.FVStep = FloatStep(vt, vb, dy);
    }
}

// Moves every value forward by n rows.
template <int Color, bool Depth, int UV>
void Advance(EdgeValues& v, int n) {
    float fn = (float)n;
    if (Color == Color_LINEAR)
        for (int i = 0; i < 3; i++)
            v.Channel[i] += n * v.ChannelStep[i];
    if (Color == Color_PERSPECTIVE)
        for (int i = 0; i < 3; i++)
            v.FChannel[i] = fmaf(fn, v.FChannelStep[i], v.FChannel[i]);
    if (Depth)
        v.Z = fmaf(fn, v.ZStep, v.Z);
    if (UV == UV_AFFINE) {
        v.U += n * v.UStep;
        v.V += n * v.VStep;
    }
    if (UV == UV_PERSPECTIVE) {
        v.FU = fmaf(fn, v.FUStep, v.FU);
        v.FV = fmaf(fn, v.FVStep, v.FV);
    }
}

template <int Color, bool Depth, int UV>
void Step(EdgeValues& v) {
    // The carried set has to match SetUp and Advance, since fields outside it were never
    // initialised.
    if (Color == Color_LINEAR)
        for (int i = 0; i < 3; i++)
            v.Channel[i] += v.ChannelStep[i];
    if (Color == Color_PERSPECTIVE)
        for (int i = 0; i < 3; i++)
            v.FChannel[i] += v.FChannelStep[i];
    if (Depth)
        v.Z += v.ZStep;
    if (UV == UV_AFFINE) {
        v.U += v.UStep;
        v.V += v.VStep;
    }
    if (UV == UV_PERSPECTIVE) {
        v.FU += v.FUStep;
        v.FV += v.FVStep;
    }
}

// The attributes at the current row into the left (slot 2) or right
// (slot 10) half of the record.
template <int Color, bool Depth, int UV>
void Store(const EdgeValues& v, int32* channels, float* uv, float* z) {
    // channels points at LeftR or RightR and uv at LeftU or RightU, so the colour fields and the
    // texture fields must each stay adjacent in Contour.
    if (Color == Color_LINEAR)
        for (int i = 0; i < 3; i++)
            channels[i] = (int32)v.Channel[i];
    if (Color == Color_PERSPECTIVE)
        for (int i = 0; i < 3; i++)
            channels[i] = SaturateCast<int32>(v.FChannel[i]);
    if (UV == UV_AFFINE) {
        uv[0] = (float)(int32)v.U;
        uv[1] = (float)(int32)v.V;
    }
    if (UV == UV_PERSPECTIVE) {
        uv[0] = v.FU;
        uv[1] = v.FV;
    }
    if (Depth)
        *z = v.Z;
}

template <int Zone, int Color, bool Depth, int UV>
inline void StoreLeft(Contour& row, const EdgeValues& v, int32 column) {
    // The bounds-only fill reads just MinX and MaxX, so no edge column is kept for it.
    if (Zone != Zone_BOUNDS)
        row.LeftX = column;
    Store<Color, Depth, UV>(v, &row.LeftR, &row.LeftU, &row.LeftZ);
}

template <int Zone, int Color, bool Depth, int UV>
inline void StoreRight(Contour& row, const EdgeValues& v, int32 column) {
    if (Zone != Zone_BOUNDS)
        row.RightX = column;
    Store<Color, Depth, UV>(v, &row.RightR, &row.RightU, &row.RightZ);
}

inline int32 WholeColumn(int32 value) {
    // The division cuts toward zero: -1.5 becomes column -1.
    return SoftwareDraw::ClampCoordinate(value / 65536);
}

template <int Zone, int Color, bool Depth, int UV>
void Walk(EdgeEnd a, EdgeEnd b) {
    a.Column = WholeColumn(a.Column);
    b.Column = WholeColumn(b.Column);
    a.Row /= 65536;
    b.Row /= 65536;
    a.Depth /= 65536;
    b.Depth /= 65536;
    // A level edge adds nothing, because the edges that meet it record its end points. It would
    // also make dy zero.
    if (a.Row == b.Row)
        return;
    // From here on a is the upper end, so dy is positive and the walk runs downward.
    if (a.Row > b.Row)
        std::swap(a, b);

    int left, top, right, bottom;
    SR::GetClipRegion(left, top, right, bottom);
    if (!SR::CheckClipRegion(left, top, right, bottom))
        return;
    // One past the lower end, so that the lower end's own row is recorded too.
    int end = b.Row + 1;
    if (end < top || a.Row >= bottom)
        return;
    if (end > bottom)
        end = bottom;

    // Uses the full height of the edge even when end was cut by the clip, so clipping does not
    // change the slope.
    int dy = b.Row - a.Row;
    int64 x = (int64)a.Column * 65536;
    // From column 10 to 20 over 4 rows, sx is 163840 (2.5 columns), and the rows get columns 10,
    // 12, 15, 17 and 20.
    int64 sx = ((int64)(b.Column - a.Column) * 65536) / dy;
    EdgeValues v;
    SetUp<Color, Depth, UV>(v, a, b, dy);

    int row = a.Row;
    if (row < 0) {
        // row is negative here, so the subtraction moves x forward: from row -3 it adds three
        // steps. Rows below 0 have no entry in ContourBuffer.
        x -= row * sx;
        Advance<Color, Depth, UV>(v, -row);
        row = 0;
    }

    for (; row < end; row++) {
        Contour& r = SR::ContourBuffer[row];
        int32 c = (int32)(x / 65536);
        // A crossing here sets only the left side. If no other edge sets MaxX, the row stays
        // empty, as it should for a shape wholly left of the clip.
        if (c <= left) {
            if (Zone == Zone_UNCUT)
                r.MinX = c;
            else
                r.MinX = left;
            if (Zone != Zone_BOUNDS)
                StoreLeft<Zone, Color, Depth, UV>(r, v, Zone == Zone_CLIP_COLUMN ? left : c);
        }
        else if (c >= right) {
            // The mirror case sets only the right side, and MinX keeps its prepared maximum until
            // another edge lowers it.
            if (Zone == Zone_UNCUT)
                r.MaxX = c;
            else
                r.MaxX = right;
            if (Zone != Zone_BOUNDS)
                StoreRight<Zone, Color, Depth, UV>(r, v, Zone == Zone_CLIP_COLUMN ? right : c);
        }
        else {
            // Two separate tests, not an else: the first crossing in a prepared row passes both
            // and makes a span of zero width, which later crossings widen.
            if (c < r.MinX) {
                r.MinX = c;
                StoreLeft<Zone, Color, Depth, UV>(r, v, c);
            }
            if (c > r.MaxX) {
                r.MaxX = c;
                StoreRight<Zone, Color, Depth, UV>(r, v, c);
            }
        }
        x += sx;
        Step<Color, Depth, UV>(v);
    }
}

inline EdgeEnd End(int x, int y, int z = 0, int color = 0, Vector2 uv = {0, 0}) {
    return EdgeEnd{x, y, z, color, uv};
}

} // namespace

void Scanline::Process(int x1, int y1, int x2, int y2) {
    // Serves the single-colour fill, which has nothing to interpolate and so needs only the cut
    // span.
    Walk<Zone_BOUNDS, Color_NONE, false, UV_NONE>(End(x1, y1), End(x2, y2));
}

void Scanline::Process(int color1, int color2, int x1, int y1, int x2, int y2) {
    // The true column is kept so that the fill can advance the colours from LeftX to MinX. An edge
    // at column -10 with the clip at 0 starts ten steps in.
    Walk<Zone_TRUE_COLUMN, Color_LINEAR, false, UV_NONE>(End(x1, y1, 0, color1), End(x2, y2, 0, color2));
}

void Scanline::ProcessDepth(int x1, int y1, int z1, int x2, int y2, int z2) {
    Walk<Zone_TRUE_COLUMN, Color_NONE, true, UV_NONE>(End(x1, y1, z1), End(x2, y2, z2));
}

void Scanline::ProcessDepth(int color1, int color2, int x1, int y1, int z1, int x2, int y2, int z2) {
    // LeftX and RightX hold the clip column when an edge lies outside, so the fill finds LeftX
    // equal to MinX and does not advance the stored values.
    Walk<Zone_CLIP_COLUMN, Color_LINEAR, true, UV_NONE>(End(x1, y1, z1, color1), End(x2, y2, z2, color2));
}

void Scanline::ProcessUVAffine(Vector2 uv1, Vector2 uv2, int x1, int y1, int z1, int x2, int y2, int z2) {
    // Z is recorded as 1 / z although the texture coordinates are not divided by it; the fill uses
    // it for depth and fog only.
    Walk<Zone_UNCUT, Color_NONE, true, UV_AFFINE>(End(x1, y1, z1, 0, uv1), End(x2, y2, z2, 0, uv2));
}

void Scanline::ProcessUVAffine(int color1, int color2, Vector2 uv1, Vector2 uv2, int x1, int y1, int z1, int x2,
    int y2, int z2) {
    Walk<Zone_UNCUT, Color_LINEAR, true, UV_AFFINE>(End(x1, y1, z1, color1, uv1), End(x2, y2, z2, color2, uv2));
}

void Scanline::ProcessUV(Vector2 uv1, Vector2 uv2, int x1, int y1, int z1, int x2, int y2, int z2) {
    // MinX and MaxX are cut, while the true columns let the fill compute steps over the whole
    // width.
    Walk<Zone_TRUE_COLUMN, Color_NONE, true, UV_PERSPECTIVE>(End(x1, y1, z1, 0, uv1), End(x2, y2, z2, 0, uv2));
}

void Scanline::ProcessUV(int color1, int color2, Vector2 uv1, Vector2 uv2, int x1, int y1, int z1, int x2, int y2,
    int z2) {
    // Colours are divided by depth like the texture coordinates, so this walker belongs with
    // Colors_PERSPECTIVE in the fill.
    Walk<Zone_TRUE_COLUMN, Color_PERSPECTIVE, true, UV_PERSPECTIVE>(End(x1, y1, z1, color1, uv1),
        End(x2, y2, z2, color2, uv2));
}
