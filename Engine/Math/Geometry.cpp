// Whole-polygon operations for the geometry natives: triangulation and boolean
// operations.

#include <Engine/Math/Geometry.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Math/DelaunayTriangulator.h>

#include <clipper.hpp>

// The polygon's points without runs of equal points (the closing point
// repeating the first counts as such a run).
static std::vector<DelaunayTriangulator::Point> CleanRing(const Polygon2D& polygon) {
    std::vector<DelaunayTriangulator::Point> ring;
    ring.reserve(polygon.Points.size());
    for (const FVector2& p : polygon.Points) {
        if (!ring.empty() && ring.back().X == p.X && ring.back().Y == p.Y)
            continue;
        ring.push_back({p.X, p.Y});
    }
    while (ring.size() > 1 && ring.back().X == ring.front().X && ring.back().Y == ring.front().Y)
        ring.pop_back();
    return ring;
}

std::vector<Polygon2D>* Geometry::Triangulate(const Polygon2D& outline,
    const std::vector<Polygon2D>& holes) {
    if (outline.Points.size() < 3)
        return nullptr;

    std::vector<std::vector<DelaunayTriangulator::Point>> rings;
    rings.push_back(CleanRing(outline));
    if (rings[0].size() < 3)
        return nullptr;
    for (const Polygon2D& hole : holes) {
        std::vector<DelaunayTriangulator::Point> ring = CleanRing(hole);
        if (ring.size() >= 3)
            rings.push_back(ring);
    }

    std::vector<Polygon2D>* result = new std::vector<Polygon2D>();
    DelaunayTriangulator triangulator;
    if (!triangulator.Triangulate(rings)) {
        Log::Print(Log::LOG_ERROR, "Geometry::Triangulate error: %s", triangulator.Error);
        return result;
    }

    const std::vector<int>& indices = triangulator.Triangles;
    result->reserve(indices.size() / 3);
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        Polygon2D triangle;
        for (size_t k = 0; k < 3; k++) {
            const DelaunayTriangulator::Point& p = triangulator.Points[indices[i + k]];
            triangle.AddPoint((float)p.X, (float)p.Y);
        }
        result->push_back(triangle);
    }
    return result;
}

// The library works on integers: coordinates are scaled by 100 and rounded,
// which keeps two decimal places. Values beyond its range saturate here and
// make the library refuse the path.
static const double IntersectScale = 100.0;

static ClipperLib::Path ToPath(const Polygon2D& polygon) {
    ClipperLib::Path path;
    path.reserve(polygon.Points.size());
    for (const FVector2& p : polygon.Points) {
        path.push_back(ClipperLib::IntPoint(
            SaturateCast<ClipperLib::cInt>(std::round((double)p.X * IntersectScale)),
            SaturateCast<ClipperLib::cInt>(std::round((double)p.Y * IntersectScale))));
    }
    return path;
}

std::vector<Polygon2D>* Geometry::Intersect(int clipType, int fillRule,
    const std::vector<Polygon2D>& subjects, const std::vector<Polygon2D>& clips) {
    std::vector<Polygon2D>* result = new std::vector<Polygon2D>();

    ClipperLib::ClipType type;
    switch (clipType) {
    case 0:
        type = ClipperLib::ctIntersection;
        break;
    case 1:
        type = ClipperLib::ctUnion;
        break;
    case 2:
        type = ClipperLib::ctDifference;
        break;
    case 3:
        type = ClipperLib::ctXor;
        break;
    default:
        return result;
    }

    ClipperLib::PolyFillType fill;
    switch (fillRule) {
    case 1:
        fill = ClipperLib::pftNonZero;
        break;
    case 2:
        fill = ClipperLib::pftPositive;
        break;
    case 3:
        fill = ClipperLib::pftNegative;
        break;
    default:
        fill = ClipperLib::pftEvenOdd;
        break;
    }

    ClipperLib::Paths solution;
    try {
        ClipperLib::Clipper clipper;
        for (const Polygon2D& subject : subjects)
            clipper.AddPath(ToPath(subject), ClipperLib::ptSubject, true);
        for (const Polygon2D& clip : clips)
            clipper.AddPath(ToPath(clip), ClipperLib::ptClip, true);
        clipper.Execute(type, solution, fill, fill);
    } catch (const std::exception& e) {
        Log::Print(Log::LOG_ERROR, "Geometry::Intersect error: %s", e.what());
        return result;
    }

    result->reserve(solution.size());
    for (const ClipperLib::Path& path : solution) {
        Polygon2D polygon;
        polygon.Points.reserve(path.size());
        for (const ClipperLib::IntPoint& p : path)
            polygon.AddPoint((float)(p.X / IntersectScale), (float)(p.Y / IntersectScale));
        result->push_back(polygon);
    }
    return result;
}
