/*
 * Verifies a finished triangulation through geometric properties, so it accepts any valid choice
 * of triangles. Check is the entry point: it tests each triangle's winding and position, compares
 * the total area, and then uses a map of edges to find neighbouring triangles and test the
 * Delaunay condition between them. The helpers supply signed areas, point-in-ring, ring-edge and
 * circumcircle tests. Failures are reported through gtest expectations, which do not stop the run.
 */
#ifndef TESTS_MATH_TRIANGULATIONCHECKS_H
#define TESTS_MATH_TRIANGULATIONCHECKS_H

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

// Checks of what any correct triangulation of a polygon with holes must
// satisfy, independent of how it was made. Coordinates in the test cases are
// small, so these double-precision checks are exact or nearly so.
namespace TriangulationChecks {

struct P {
    double X, Y;
    // Orders by X, then Y. Edges in Check are map keys built from points, and their two ends are
    // sorted with it.
    bool operator<(const P& o) const { return X < o.X || (X == o.X && Y < o.Y); }
    bool operator==(const P& o) const { return X == o.X && Y == o.Y; }
};
typedef std::vector<P> Ring;
typedef std::array<P, 3> Triangle;

// Twice the signed area of the triangle, positive when a, b, c run counter-clockwise with y up:
// (0, 0), (1, 0), (0, 1) gives 1.
inline double Cross(const P& a, const P& b, const P& c) {
    return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
}

// Shoelace sum, with the last point joined to the first. The sign tells the winding; an empty ring
// gives 0.
inline double SignedArea(const Ring& ring) {
    double sum = 0;
    for (size_t i = 0; i < ring.size(); i++) {
        const P& a = ring[i];
        const P& b = ring[(i + 1) % ring.size()];
        sum += a.X * b.Y - b.X * a.Y;
    }
    return sum / 2;
}

inline bool EvenOddInside(const Ring& ring, const P& p) {
    bool inside = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const P& a = ring[i];
        const P& b = ring[j];
        // The half-open test on Y counts a vertex shared by two edges once when the outline passes
        // through it. It also skips horizontal edges, so b.Y - a.Y is never zero in the division.
        if ((p.Y < a.Y) != (p.Y < b.Y) && p.X < (b.X - a.X) * (p.Y - a.Y) / (b.Y - a.Y) + a.X)
            inside = !inside;
    }
    return inside;
}

// Whether the edge p-q lies along some ring edge.
inline bool OnRingEdge(const std::vector<Ring>& rings, const P& p, const P& q) {
    for (const Ring& ring : rings) {
        for (size_t i = 0; i < ring.size(); i++) {
            const P& a = ring[i];
            const P& b = ring[(i + 1) % ring.size()];
            // A repeated point makes an edge with no direction to compare against.
            if (a == b)
                continue;
            double scale = std::fabs(b.X - a.X) + std::fabs(b.Y - a.Y);
            // Cross is an area, so its tolerance grows with the square of the edge length.
            if (std::fabs(Cross(a, b, p)) > 1e-9 * scale * scale || std::fabs(Cross(a, b, q)) > 1e-9 * scale * scale)
                continue;
            auto within = [&](const P& v) {
                return v.X >= std::min(a.X, b.X) && v.X <= std::max(a.X, b.X) && v.Y >= std::min(a.Y, b.Y)
                    && v.Y <= std::max(a.Y, b.Y);
            };
            // Both ends must lie on the same ring edge; one that spans two collinear ring edges
            // does not match.
            if (within(p) && within(q))
                return true;
        }
    }
    return false;
}

// > 0 when d is strictly inside the circumcircle of the counter-clockwise
// a, b, c, beyond rounding.
inline bool StrictlyInCircle(const P& a, const P& b, const P& c, const P& d) {
    double adx = a.X - d.X, ady = a.Y - d.Y, bdx = b.X - d.X, bdy = b.Y - d.Y, cdx = c.X - d.X,
           cdy = c.Y - d.Y;
    double al = adx * adx + ady * ady, bl = bdx * bdx + bdy * bdy, cl = cdx * cdx + cdy * cdy;
    double det = al * (bdx * cdy - cdx * bdy) + bl * (cdx * ady - adx * cdy) + cl * (adx * bdy - bdx * ady);
    // The same terms with absolute values give the size of the numbers that cancel in det, and so
    // a scale for its rounding error. Four corners of a square give det = 0 and return false, so
    // either diagonal passes.
    double permanent = al * (std::fabs(bdx * cdy) + std::fabs(cdx * bdy))
        + bl * (std::fabs(cdx * ady) + std::fabs(adx * cdy)) + cl * (std::fabs(adx * bdy) + std::fabs(bdx * ady));
    return det > 1e-10 * permanent;
}

// rings[0] is the outline. expectedArea < 0 means "compute as outline minus
// holes", for holes that lie strictly inside the outline.
inline void Check(const std::vector<Ring>& rings, const std::vector<Triangle>& triangles,
    double expectedArea = -1) {
    if (expectedArea < 0) {
        expectedArea = std::fabs(SignedArea(rings[0]));
        for (size_t i = 1; i < rings.size(); i++)
            expectedArea -= std::fabs(SignedArea(rings[i]));
    }

    double area = 0;
    std::map<std::pair<P, P>, std::vector<std::pair<size_t, P>>> edges;
    for (size_t t = 0; t < triangles.size(); t++) {
        const Triangle& tri = triangles[t];
        double twice = Cross(tri[0], tri[1], tri[2]);
        EXPECT_GT(twice, 0) << "triangle " << t << " is not counter-clockwise or is flat";
        area += twice / 2;

        P centroid = {(tri[0].X + tri[1].X + tri[2].X) / 3, (tri[0].Y + tri[1].Y + tri[2].Y) / 3};
        EXPECT_TRUE(EvenOddInside(rings[0], centroid)) << "triangle " << t << " outside the outline";
        for (size_t h = 1; h < rings.size(); h++)
            EXPECT_FALSE(EvenOddInside(rings[h], centroid)) << "triangle " << t << " inside hole " << h;

        for (int i = 0; i < 3; i++) {
            P a = tri[(i + 1) % 3], b = tri[(i + 2) % 3];
            // Neighbours walk their shared edge in opposite directions, so the ends are sorted to
            // give one key. The stored point is the corner opposite the edge.
            if (b < a)
                std::swap(a, b);
            edges[{a, b}].push_back({t, tri[i]});
        }
    }
    EXPECT_NEAR(area, expectedArea, 1e-9 * std::max(1.0, expectedArea)) << "areas do not add up";

    for (const auto& entry : edges) {
        const auto& sides = entry.second;
        EXPECT_LE(sides.size(), 2u) << "an edge shared by more than two triangles";
        // Border edges have one side, and edges along a ring are forced by the input, so neither
        // has to be Delaunay.
        if (sides.size() != 2 || OnRingEdge(rings, entry.first.first, entry.first.second))
            continue;
        const Triangle& tri = triangles[sides[0].first];
        // Testing one side is enough: for two counter-clockwise triangles across an edge, each far
        // corner is inside the other's circle or neither is.
        EXPECT_FALSE(StrictlyInCircle(tri[0], tri[1], tri[2], sides[1].second))
            << "edge (" << entry.first.first.X << "," << entry.first.first.Y << ")-(" << entry.first.second.X
            << "," << entry.first.second.Y << ") is not Delaunay";
    }
}

} // namespace TriangulationChecks

#endif /* TESTS_MATH_TRIANGULATIONCHECKS_H */
