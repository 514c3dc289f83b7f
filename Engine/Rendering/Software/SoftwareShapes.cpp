// Software shapes: lines, rectangles and circles rasterised here, pixel by
// pixel through the pixel pipeline or, opaque and untinted, a span at a
// time; triangles, quads and textured polygons handed to the polygon
// rasteriser as 16.16 vertices.

#include <Engine/Rendering/Software/SoftwarePixels.h>

#include <Engine/Diagnostics/Memory.h>
#include <Engine/Graphics.h>
#include <Engine/Math/Matrix4x4.h>
#include <Engine/Rendering/Software/PolygonRasterizer.h>
#include <Engine/Rendering/Texture.h>

#include <climits>
#include <cmath>
#include <cstdlib>

using namespace SoftwareState;
using SR = SoftwareRenderer;
using SoftwareDraw::WalkMidpointCircle;
using SoftwareDraw::NativeColor;

namespace {

// Where the drawing lands in the target: the model-view translation less
// the floored view position.
struct ShapeOffset {
    float X, Y; // for the float conversion
    int IX, IY; // for the integer conversion
};

bool GetShapeOffset(ShapeOffset& offset) {
    int cx, cy;
    if (!SoftwareDraw::ViewOrigin(cx, cy) || !Graphics::CurrentRenderTarget)
        return false;
    const float* m = Graphics::ModelViewMatrix ? Graphics::ModelViewMatrix->Values : NULL;
    float tx = m ? m[12] : 0.0f, ty = m ? m[13] : 0.0f;
    offset.X = tx - (float)cx;
    offset.Y = ty - (float)cy;
    // In 64 bits: a view may sit anywhere an int holds.
    auto difference = [](float t, int c) {
        int64 d = (int64)SaturateCast<int>(t) - c;
        return (int)(d < INT_MIN ? INT_MIN : d > INT_MAX ? INT_MAX : d);
    };
    offset.IX = difference(tx, cx);
    offset.IY = difference(ty, cy);
    return true;
}

// The clip region and a box [x1, x2) x [y1, y2) cut to it; false when
// nothing is left.
bool ClipBox(int& x1, int& y1, int& x2, int& y2) {
    int cx1, cy1, cx2, cy2;
    SR::GetClipRegion(cx1, cy1, cx2, cy2);
    if (!SR::CheckClipRegion(cx1, cy1, cx2, cy2))
        return false;
    if (x1 < cx1)
        x1 = cx1;
    if (y1 < cy1)
        y1 = cy1;
    if (x2 > cx2)
        x2 = cx2;
    if (y2 > cy2)
        y2 = cy2;
    return !(x2 < 0 || y2 < 0 || x1 >= x2 || y1 >= y2);
}

// Blend state copied and converted, and the pipeline set up for it.
bool BeginShape(PixelSetup& setup) {
    BlendState state = SR::GetBlendState();
    if (!SR::AlterBlendState(state))
        return false;
    setup = SoftwarePipeline::Prepare(state);
    return true;
}

uint32* TargetRow(int y) {
    Texture* target = Graphics::CurrentRenderTarget;
    return target->Pixels + (size_t)y * target->Width;
}

// [x0, x1) of one row in the draw colour.
template <typename Op>
inline void DrawSpan(Op& op, int y, int x0, int x1) {
    if (x1 > x0)
        DrawColorRun(op, ColRGB, TargetRow(y) + x0, x1 - x0);
}

void FillSpan(PixelSetup& setup, bool span, int y, int x0, int x1) {
    if (x1 <= x0)
        return;
    if (span) {
        FillWords(TargetRow(y) + x0, ColRGB, (size_t)(x1 - x0));
        return;
    }
    DispatchPixelOp<PixelOps_ALL>(setup, [&](auto op) { DrawSpan(op, y, x0, x1); });
}

// Bresenham with an error term; both ends drawn, pixels outside the bounds
// skipped.
template <typename Op>
void DoLineStrokeBounded(int x0, int y0, int x1, int y1, int minX, int maxX, int minY, int maxY, Op& op) {
    int dx = abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = (dx > dy ? dx : -dy) / 2;
    for (;;) {
        if (x0 >= minX && x0 < maxX && y0 >= minY && y0 < maxY)
            op(ColRGB, TargetRow(y0) + x0);
        if (x0 == x1 && y0 == y1)
            break;
        int e2 = err;
        if (e2 > -dx) {
            err -= dy;
            x0 += sx;
        }
        if (e2 < dy) {
            err += dx;
            y0 += sy;
        }
    }
}

// Straight lines of a clipped box; the caller has clipped them.
template <typename Op>
void DoLineStroke(int x0, int y0, int x1, int y1, Op& op) {
    if (y0 == y1) {
        DrawSpan(op, y0, x0, x1);
        return;
    }
    if (x0 == x1) {
        for (int y = y0; y < y1; y++)
            op(ColRGB, TargetRow(y) + x0);
        return;
    }
    DoLineStrokeBounded(x0, y0, x1, y1, x0 < x1 ? x0 : x1, (x0 < x1 ? x1 : x0) + 1, y0 < y1 ? y0 : y1,
        (y0 < y1 ? y1 : y0) + 1, op);
}

// A line with an end beyond the range 16-bit coordinates hold would take
// billions of steps to walk: it is cut to that range first.
bool ClipFarLine(int& x0, int& y0, int& x1, int& y1) {
    const double low = -SR::MAX_COLUMNS - 1, high = SR::MAX_COLUMNS;
    auto inside = [&](int v) { return v >= low && v <= high; };
    if (inside(x0) && inside(y0) && inside(x1) && inside(y1))
        return true;
    double t0 = 0.0, t1 = 1.0;
    double dx = (double)x1 - x0, dy = (double)y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - low, high - x0, y0 - low, high - y0};
    for (int i = 0; i < 4; i++) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t1)
                return false;
            if (t > t0)
                t0 = t;
        }
        else {
            if (t < t0)
                return false;
            if (t < t1)
                t1 = t;
        }
    }
    double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
    double bx = x0 + t1 * dx, by = y0 + t1 * dy;
    x0 = (int)lround(ax);
    y0 = (int)lround(ay);
    x1 = (int)lround(bx);
    y1 = (int)lround(by);
    return true;
}

// A 16.16 vertex position from a float in the caller's space.
int64 FixedVertex(float value, int offset) {
    int64 whole = (int64)SaturateCast<int>(value) + offset;
    return (int64)SoftwareDraw::ClampCoordinate(whole) * 65536;
}

// Vertex colours are ARGB; the rasteriser takes the native order.
int BlendedVertexColor(int color) {
    return (int)NativeColor(ColorUtils::Multiply((uint32)color, SR::GetBlendColor()));
}

void DrawPolygonBasic(const float* xs, const float* ys, const int* colors, int count) {
    ShapeOffset offset;
    if (!GetShapeOffset(offset))
        return;
    BlendState state = SR::GetBlendState();
    if (!SR::AlterBlendState(state))
        return;
    Vector2 points[4];
    int blended[4];
    for (int i = 0; i < count; i++) {
        points[i].X = FixedVertex(xs[i], offset.IX);
        points[i].Y = FixedVertex(ys[i], offset.IY);
        if (colors)
            blended[i] = BlendedVertexColor(colors[i]);
    }
    if (colors)
        PolygonRasterizer::DrawBasicBlend(points, blended, count, state);
    else
        PolygonRasterizer::DrawBasic(points, ColRGB, count, state);
}

// Shapes are drawn within the range of coordinates 16.16 arithmetic holds.
float ClampShapeCoordinate(float value) {
    return value < -32767.0f ? -32767.0f : value > 32767.0f ? 32767.0f : value;
}

// A circle of at most this radius covers any target the renderer draws.
const float MAX_RADIUS = 65535.0f;

// Spans of rows whose circle could not be set up stay empty.
Contour InnerContour[SR::MAX_ROWS];

} // namespace

// ---------------------------------------------------------------------------
// Lines and rectangles

// The rectangle's box in the target, its corners truncated and cut to the
// clip, and the pipeline set up; false when nothing is to be drawn.
static bool BeginRectangle(float x, float y, float width, float height, int& x1, int& y1, int& x2, int& y2,
    PixelSetup& setup) {
    ShapeOffset offset;
    if (!GetShapeOffset(offset))
        return false;
    x += offset.X;
    y += offset.Y;
    x1 = SaturateCast<int>(x);
    y1 = SaturateCast<int>(y);
    x2 = SaturateCast<int>(x + width);
    y2 = SaturateCast<int>(y + height);
    return ClipBox(x1, y1, x2, y2) && BeginShape(setup);
}

void SoftwareRenderer::StrokeLine(float x1, float y1, float x2, float y2) {
    ShapeOffset offset;
    if (!GetShapeOffset(offset))
        return;
    int ax = SaturateCast<int>(offset.IX + x1), ay = SaturateCast<int>(offset.IY + y1);
    int bx = SaturateCast<int>(offset.IX + x2), by = SaturateCast<int>(offset.IY + y2);
    int cx1, cy1, cx2, cy2;
    GetClipRegion(cx1, cy1, cx2, cy2);
    if (!CheckClipRegion(cx1, cy1, cx2, cy2))
        return;
    PixelSetup setup;
    if (!BeginShape(setup) || !ClipFarLine(ax, ay, bx, by))
        return;
    DispatchPixelOp<PixelOps_ALL>(
        setup, [&](auto op) { DoLineStrokeBounded(ax, ay, bx, by, cx1, cx2, cy1, cy2, op); });
}

void SoftwareRenderer::StrokeRectangle(float x, float y, float width, float height) {
    int x1, y1, x2, y2;
    PixelSetup setup;
    if (!BeginRectangle(x, y, width, height, x1, y1, x2, y2, setup))
        return;
    // The border of the half-open box, each pixel once: a one-row box has
    // no separate bottom edge, a one-column box no separate right edge.
    DispatchPixelOp<PixelOps_ALL>(setup, [&](auto op) {
        DoLineStroke(x1, y1, x2, y1, op);
        if (y2 - 1 > y1)
            DoLineStroke(x1, y2 - 1, x2, y2 - 1, op);
        DoLineStroke(x1, y1 + 1, x1, y2 - 1, op);
        if (x2 - 1 > x1)
            DoLineStroke(x2 - 1, y1 + 1, x2 - 1, y2 - 1, op);
    });
}

void SoftwareRenderer::FillRectangle(float x, float y, float width, float height) {
    int x1, y1, x2, y2;
    PixelSetup setup;
    if (!BeginRectangle(x, y, width, height, x1, y1, x2, y2, setup))
        return;
    if (SoftwarePipeline::CanFillSpans(setup)) {
        for (int row = y1; row < y2; row++)
            FillWords(TargetRow(row) + x1, ColRGB, (size_t)(x2 - x1));
        return;
    }
    DispatchPixelOp<PixelOps_ALL>(setup, [&](auto op) {
        for (int row = y1; row < y2; row++)
            DrawSpan(op, row, x1, x2);
    });
}

// ---------------------------------------------------------------------------
// Circles

void SoftwareRenderer::InitContour(Contour* buffer, int firstRow, int count) {
    int last = firstRow + count;
    if (firstRow < 0)
        firstRow = 0;
    if (last > MAX_ROWS)
        last = MAX_ROWS;
    for (int row = firstRow; row < last; row++) {
        buffer[row].MinX = 0x7FFFFFFF;
        buffer[row].MaxX = -1;
    }
}

// The midpoint walk, recording spans: a filled row covers cx - px up to,
// not including, cx + px. The span's end may be the box's right edge x2,
// so that a circle cut on the right reaches the box's last column.
void SoftwareRenderer::RasterizeCircle(int cx, int cy, int x1, int y1, int x2, int y2, float radius,
    Contour* buffer) {
    auto record = [&](int row, int left, int right) {
        if (row < y1 || row >= y2 || row < 0 || row >= MAX_ROWS)
            return;
        Contour& r = buffer[row];
        if (right > r.MaxX)
            r.MaxX = right < x1 ? x1 : right > x2 ? x2 : right;
        if (left < r.MinX)
            r.MinX = left < x1 ? x1 : left > x2 - 1 ? x2 - 1 : left;
    };
    WalkMidpointCircle(radius, [&](int px, int py) {
        record(cy - py, cx - px, cx + px);
        record(cy + py, cx - px, cx + px);
        record(cy - px, cx - py, cx + py);
        record(cy + px, cx - py, cx + py);
    });
}

namespace {

struct CircleBox {
    int X1, Y1, X2, Y2;
};

bool CircleBoxOf(float x, float y, float radius, CircleBox& box) {
    box.X1 = SaturateCast<int>(x - radius - 1.0f);
    box.Y1 = SaturateCast<int>(y - radius - 1.0f);
    box.X2 = SaturateCast<int>(x + radius + 1.0f);
    box.Y2 = SaturateCast<int>(y + radius + 1.0f);
    return ClipBox(box.X1, box.Y1, box.X2, box.Y2);
}

bool CircleStart(float& x, float& y, float& radius) {
    ShapeOffset offset;
    if (!GetShapeOffset(offset))
        return false;
    x = ClampShapeCoordinate(x + offset.X);
    y = ClampShapeCoordinate(y + offset.Y);
    if (!(radius <= MAX_RADIUS))
        radius = radius != radius ? 0.0f : MAX_RADIUS;
    return true;
}

} // namespace

void SoftwareRenderer::StrokeCircle(float x, float y, float radius, float thickness) {
    if (!Graphics::CurrentView)
        return;
    if ((double)thickness > 1.0) {
        StrokeThickCircle(x, y, radius, thickness);
        return;
    }
    CircleBox box;
    PixelSetup setup;
    if (!CircleStart(x, y, radius) || !CircleBoxOf(x, y, radius, box) || !BeginShape(setup))
        return;
    int cx = SaturateCast<int>(x), cy = SaturateCast<int>(y);
    DispatchPixelOp<PixelOps_ALL>(setup, [&](auto op) {
        WalkMidpointCircle(radius, [&](int px, int py) {
            // On the axes and the diagonals the eight points coincide; each
            // pixel is plotted once, which shows with blending.
            const int points[8][2] = {{cx + px, cy - py}, {cx - px, cy - py}, {cx + py, cy - px},
                {cx - py, cy - px}, {cx + px, cy + py}, {cx - px, cy + py}, {cx + py, cy + px},
                {cx - py, cy + px}};
            for (int i = 0; i < 8; i++) {
                int ppx = points[i][0], ppy = points[i][1];
                if (ppx < box.X1 || ppx >= box.X2 || ppy < box.Y1 || ppy >= box.Y2)
                    continue;
                bool seen = false;
                for (int j = 0; j < i && !seen; j++)
                    seen = points[j][0] == ppx && points[j][1] == ppy;
                if (!seen)
                    op(ColRGB, TargetRow(ppy) + ppx);
            }
        });
    });
}

void SoftwareRenderer::StrokeThickCircle(float x, float y, float radius, float thickness) {
    if (!Graphics::CurrentView)
        return;
    float outer = (float)((double)radius + (double)thickness / 2.0);
    float inner = outer - thickness;
    if (inner <= 0.0f) {
        FillCircle(x, y, radius);
        return;
    }
    CircleBox outerBox, innerBox;
    if (!CircleStart(x, y, outer))
        return;
    if (!(inner <= outer))
        inner = outer;
    if (!CircleBoxOf(x, y, outer, outerBox))
        return;
    // A hole wholly outside the clip leaves the ring's visible rows whole.
    bool hole = CircleBoxOf(x, y, inner, innerBox) && innerBox.X1 < outerBox.X2 && innerBox.Y1 < outerBox.Y2;
    PixelSetup setup;
    if (!BeginShape(setup))
        return;

    InitContour(ContourBuffer, outerBox.Y1, outerBox.Y2 - outerBox.Y1 + 1);
    int cx = SaturateCast<int>(x), cy = SaturateCast<int>(y);
    RasterizeCircle(cx, cy, outerBox.X1, outerBox.Y1, outerBox.X2, outerBox.Y2, outer, ContourBuffer);
    if (hole) {
        InitContour(InnerContour, innerBox.Y1, innerBox.Y2 - innerBox.Y1 + 1);
        RasterizeCircle(cx, cy, innerBox.X1, innerBox.Y1, innerBox.X2, innerBox.Y2, inner, InnerContour);
    }

    bool span = SoftwarePipeline::CanFillSpans(setup);
    for (int row = outerBox.Y1; row < outerBox.Y2; row++) {
        const Contour& o = ContourBuffer[row];
        if (o.MaxX < o.MinX)
            continue;
        if (!hole || row <= innerBox.Y1 || row >= innerBox.Y2 - 1) {
            FillSpan(setup, span, row, o.MinX, o.MaxX);
            continue;
        }
        // A row the hole does not reach is drawn whole; where the hole
        // touches the outline, what is left of each side is drawn.
        const Contour& i = InnerContour[row];
        if (i.MaxX < i.MinX) {
            FillSpan(setup, span, row, o.MinX, o.MaxX);
            continue;
        }
        FillSpan(setup, span, row, o.MinX, i.MinX < o.MaxX ? i.MinX : o.MaxX);
        FillSpan(setup, span, row, i.MaxX > o.MinX ? i.MaxX : o.MinX, o.MaxX);
    }
}

void SoftwareRenderer::FillCircle(float x, float y, float radius) {
    CircleBox box;
    PixelSetup setup;
    if (!CircleStart(x, y, radius) || !CircleBoxOf(x, y, radius, box) || !BeginShape(setup))
        return;
    InitContour(ContourBuffer, box.Y1, box.Y2 - box.Y1 + 1);
    RasterizeCircle(SaturateCast<int>(x), SaturateCast<int>(y), box.X1, box.Y1, box.X2, box.Y2, radius,
        ContourBuffer);
    bool span = SoftwarePipeline::CanFillSpans(setup);
    for (int row = box.Y1; row < box.Y2; row++) {
        const Contour& r = ContourBuffer[row];
        if (r.MaxX < r.MinX)
            continue;
        int start = r.MinX > box.X1 ? r.MinX : box.X1;
        int end = r.MaxX < box.X2 ? r.MaxX : box.X2;
        FillSpan(setup, span, row, start, end);
    }
}

// The software back end draws no ellipses.
void SoftwareRenderer::StrokeEllipse(float x, float y, float width, float height) {}
void SoftwareRenderer::FillEllipse(float x, float y, float width, float height) {}

// ---------------------------------------------------------------------------
// Polygons

void SoftwareRenderer::FillTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    const float xs[3] = {x1, x2, x3}, ys[3] = {y1, y2, y3};
    DrawPolygonBasic(xs, ys, NULL, 3);
}

void SoftwareRenderer::FillQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    const float xs[4] = {x1, x2, x3, x4}, ys[4] = {y1, y2, y3, y4};
    DrawPolygonBasic(xs, ys, NULL, 4);
}

void SoftwareRenderer::FillTriangleBlend(float x1, float y1, float x2, float y2, float x3, float y3, int c1,
    int c2, int c3) {
    const float xs[3] = {x1, x2, x3}, ys[3] = {y1, y2, y3};
    const int colors[3] = {c1, c2, c3};
    DrawPolygonBasic(xs, ys, colors, 3);
}

void SoftwareRenderer::FillQuadBlend(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
    float y4, int c1, int c2, int c3, int c4) {
    const float xs[4] = {x1, x2, x3, x4}, ys[4] = {y1, y2, y3, y4};
    const int colors[4] = {c1, c2, c3, c4};
    DrawPolygonBasic(xs, ys, colors, 4);
}

void SoftwareRenderer::DrawTriangleTextured(Texture* texture, float x1, float y1, float x2, float y2, float x3,
    float y3, int c1, int c2, int c3, float tu1, float tv1, float tu2, float tv2, float tu3, float tv3) {
    float xs[3] = {x1, x2, x3}, ys[3] = {y1, y2, y3};
    int colors[3] = {c1, c2, c3};
    float us[3] = {tu1, tu2, tu3}, vs[3] = {tv1, tv2, tv3};
    DrawShapeTextured(texture, 3, xs, ys, colors, us, vs);
}

void SoftwareRenderer::DrawQuadTextured(Texture* texture, float x1, float y1, float x2, float y2, float x3,
    float y3, float x4, float y4, int c1, int c2, int c3, int c4, float tu1, float tv1, float tu2, float tv2,
    float tu3, float tv3, float tu4, float tv4) {
    float xs[4] = {x1, x2, x3, x4}, ys[4] = {y1, y2, y3, y4};
    int colors[4] = {c1, c2, c3, c4};
    float us[4] = {tu1, tu2, tu3, tu4}, vs[4] = {tv1, tv2, tv3, tv4};
    DrawShapeTextured(texture, 4, xs, ys, colors, us, vs);
}

// Texture coordinates come in texels; the rasteriser takes 16.16
// fractions of the texture, 1.0 spanning it once.
void SoftwareRenderer::DrawShapeTextured(Texture* texture, uint32 count, float* xs, float* ys, int* colors,
    float* us, float* vs) {
    ShapeOffset offset;
    if (!texture || !texture->Pixels || texture->Width == 0 || texture->Height == 0 || !GetShapeOffset(offset))
        return;
    BlendState state = GetBlendState();
    if (!AlterBlendState(state))
        return;
    if (count > 16)
        count = 16;
    Vector3 positions[16];
    Vector2 uvs[16];
    int blended[16];
    for (uint32 i = 0; i < count; i++) {
        positions[i] = {FixedVertex(xs[i], offset.IX), FixedVertex(ys[i], offset.IY), 0x10000};
        blended[i] = BlendedVertexColor(colors[i]);
        uvs[i].X = (int64)SaturateCast<int>(us[i]) * 65536 / texture->Width;
        uvs[i].Y = (int64)SaturateCast<int>(vs[i]) * 65536 / texture->Height;
    }
    PolygonRasterizer::DrawBlendPerspective(texture, positions, uvs, blended, (int)count, state);
}
