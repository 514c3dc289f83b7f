// Closed float polygons with their bounds: hit tests and segment intersection.

#include <Engine/Math/Polygon2D.h>

#include <cfloat>

// Keeps a list of points together with its bounding box and answers hit tests on the closed shape.
// The constructor and AddPoint keep the box in step with Points, and IsPointInside uses it to
// reject far points before it walks the edges; the segment test goes straight to the edges. Code
// that changes Points directly must call CalcBounds before the next point test.
Polygon2D::Polygon2D(const std::vector<FVector2>& points) : Points(points) {
    CalcBounds();
}

void Polygon2D::AddPoint(float x, float y) {
    AddPoint(FVector2(x, y));
}

void Polygon2D::AddPoint(FVector2 point) {
    Points.push_back(point);
    // The third point makes the polygon valid, so the first real box comes from a scan of all
    // three. With one or two points CalcBounds returns without touching it.
    if (Points.size() <= 3) {
        CalcBounds();
        return;
    }
    // Already valid: growing the bounds by the new point gives what a full
    // recount would, without making point-by-point building quadratic.
    if (point.X < MinX)
        MinX = point.X;
    if (point.Y < MinY)
        MinY = point.Y;
    if (point.X > MaxX)
        MaxX = point.X;
    if (point.Y > MaxY)
        MaxY = point.Y;
}

bool Polygon2D::IsValid() const {
    return Points.size() >= 3;
}

void Polygon2D::CalcBounds() {
    if (!IsValid())
        return;
    // The box starts inside out, so the first point scanned replaces all four limits.
    MinX = MinY = FLT_MAX;
    MaxX = MaxY = -FLT_MAX;
    for (const FVector2& p : Points) {
        if (p.X < MinX)
            MinX = p.X;
        if (p.Y < MinY)
            MinY = p.Y;
        if (p.X > MaxX)
            MaxX = p.X;
        if (p.Y > MaxY)
            MaxY = p.Y;
    }
}

bool Polygon2D::IsPointInside(float x, float y) const {
    if (!IsValid() || x < MinX || x > MaxX || y < MinY || y > MaxY)
        return false;

    bool inside = false;
    size_t n = Points.size();
    // j trails i by one and starts at the last point, which brings in the closing edge. Each edge
    // crossed on the way toward larger x flips the result: for the square (0,0), (4,0), (4,4),
    // (0,4) and the point (1,1), only the edge at x = 4 does, so the point is inside.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const FVector2& pi = Points[i];
        const FVector2& pj = Points[j];
        // The straddle test guarantees pj.Y != pi.Y, so the division is safe.
        if ((y < pi.Y) != (y < pj.Y) && x < (pj.X - pi.X) * (y - pi.Y) / (pj.Y - pi.Y) + pi.X)
            inside = !inside;
    }
    return inside;
}

bool Polygon2D::IsPointInside(FVector2 point) const {
    return IsPointInside(point.X, point.Y);
}

bool Polygon2D::IsLineSegmentIntersecting(FVector2 a, FVector2 b) const {
    if (!IsValid())
        return false;
    FVector2 meeting;
    size_t n = Points.size();
    // Stops one short of the end; the return below tests the edge from the last point to the
    // first.
    for (size_t i = 0; i + 1 < n; i++) {
        if (FLineSegment::DoIntersection(Points[i], Points[i + 1], a, b, meeting))
            return true;
    }
    return FLineSegment::DoIntersection(Points[n - 1], Points[0], a, b, meeting);
}

bool Polygon2D::IsLineSegmentIntersecting(float x1, float y1, float x2, float y2) const {
    return IsLineSegmentIntersecting(FVector2(x1, y1), FVector2(x2, y2));
}

bool Polygon2D::IsLineSegmentIntersecting(FLineSegment segment) const {
    return IsLineSegmentIntersecting(segment.A, segment.B);
}

std::vector<double> Polygon2D::ToList() const {
    std::vector<double> list;
    list.reserve(Points.size() * 2);
    for (const FVector2& p : Points) {
        list.push_back(p.X);
        list.push_back(p.Y);
    }
    return list;
}
