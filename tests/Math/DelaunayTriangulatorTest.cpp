/*
 * Runs the Delaunay triangulator over hand-made and random rings and judges the result by its
 * properties, since the same shape can often be split in more than one correct way. Every test
 * goes through RunTriangulator, which feeds the rings to a fresh triangulator and hands back its
 * verdict, its error text and its triangles as plain points. Where an area is expected, the rings
 * and the triangles then go to TriangulationChecks::Check; inputs that must fail are matched by
 * error text and must leave no triangles. The random tests use fixed seeds, so a failing round
 * comes up again on the next run.
 */
#include "TestUtils.h"

#include "Math/TriangulationChecks.h"

#include <Engine/Math/DelaunayTriangulator.h>

#include <random>

namespace {

using TriangulationChecks::P;
using TriangulationChecks::Ring;
using TriangulationChecks::Triangle;

// Runs the triangulator and returns its triangles as points.
bool RunTriangulator(const std::vector<Ring>& rings, std::vector<Triangle>& triangles, std::string* error = nullptr) {
    std::vector<std::vector<DelaunayTriangulator::Point>> input;
    for (const Ring& ring : rings) {
        std::vector<DelaunayTriangulator::Point> converted;
        for (const P& p : ring)
            converted.push_back({p.X, p.Y});
        input.push_back(converted);
    }
    // A new triangulator for each call, so no points or errors carry over from an earlier shape.
    DelaunayTriangulator triangulator;
    bool ok = triangulator.Triangulate(input);
    if (error)
        *error = triangulator.Error;
    // Callers may pass the same vector twice, as the extreme coordinates test does; without this
    // the second count would include the first shape's triangles.
    triangles.clear();
    // Triangles is a flat list of indices into Points, three to a triangle: six indices give i = 0
    // and i = 3. Writing the bound as i + 2 < size keeps an empty list from wrapping around, which
    // size - 2 would do in unsigned arithmetic.
    for (size_t i = 0; i + 2 < triangulator.Triangles.size(); i += 3) {
        Triangle t;
        for (int k = 0; k < 3; k++) {
            const DelaunayTriangulator::Point& p = triangulator.Points[triangulator.Triangles[i + k]];
            t[k] = {p.X, p.Y};
        }
        triangles.push_back(t);
    }
    return ok;
}

// Both directions start at (cx + radius, cy); clockwise only negates the angle. This gives a hole
// wound against its outline.
Ring RegularPolygon(int n, double radius, double cx = 0, double cy = 0, bool clockwise = false) {
    Ring ring;
    for (int i = 0; i < n; i++) {
        double a = 2 * M_PI * i / n * (clockwise ? -1 : 1);
        ring.push_back({cx + radius * cos(a), cy + radius * sin(a)});
    }
    return ring;
}

// A square outline with every integer point on its sides, so that ring edges
// are full of collinear points and the inside is full of cocircular ones.
Ring GridSquare(int size) {
    // Each side leaves out its last corner, which the next side adds as its first. No point
    // repeats, and the ring has 4 * size points: 32 for GridSquare(8).
    Ring ring;
    for (int x = 0; x < size; x++)
        ring.push_back({(double)x, 0});
    for (int y = 0; y < size; y++)
        ring.push_back({(double)size, (double)y});
    for (int x = size; x > 0; x--)
        ring.push_back({(double)x, (double)size});
    for (int y = size; y > 0; y--)
        ring.push_back({0, (double)y});
    return ring;
}

// One shape with what its triangulation must add up to. The count is given only where it is
// pinned; elsewhere the area and the general properties decide.
struct Case {
    const char* name;
    std::vector<Ring> rings;
    double area; // < 0: outline minus holes
    size_t triangles; // 0: not checked
};

TEST(DelaunayTriangulatorTest, ShapesSatisfyTheTriangulationProperties) {
    const Ring square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // Without repeated or shared points, a shape with v vertices and h holes gives v + 2h - 2
    // triangles: the square with a square hole has 8 + 2 - 2 = 8, the L shape 6 - 2 = 4. Areas are
    // outline minus covered holes: the hole sharing a corner is a triangle of (5 * 5 - 2 * 2) / 2
    // = 10.5, and a hole outside the outline takes nothing away.
    const Case cases[] = {
        {"square", {square}, 100, 2},
        {"clockwise square", {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}}, 100, 2},
        {"triangle", {{{0, 0}, {4, 0}, {0, 3}}}, 6, 1},
        {"square with a square hole", {square, {{4, 4}, {6, 4}, {6, 6}, {4, 6}}}, 96, 8},
        {"L shape", {{{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 10}, {0, 10}}}, 36, 4},
        {"comb", {{{0, 0}, {9, 0}, {9, 5}, {8, 5}, {8, 1}, {7, 1}, {7, 5}, {6, 5}, {6, 1}, {5, 1}, {5, 5},
                     {4, 5}, {4, 1}, {3, 1}, {3, 5}, {2, 5}, {2, 1}, {1, 1}, {1, 5}, {0, 5}}},
            -1, 0},
        {"circle with a circular hole", {RegularPolygon(64, 10), RegularPolygon(32, 3, 0, 0, true)}, -1, 0},
        {"grid square", {GridSquare(8)}, 64, 0},
        {"grid square with interior points as holes",
            {GridSquare(6), {{1, 1}, {2, 1}, {2, 2}, {1, 2}}, {{3, 3}, {5, 3}, {5, 5}, {3, 5}}}, 36 - 1 - 4, 0},
        {"collinear points on every edge", {{{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}}},
            100, 0},
        {"hole sharing a corner with the outline", {square, {{0, 0}, {5, 2}, {2, 5}}}, 100 - 10.5, 0},
        {"hole sharing edges with the outline", {square, {{0, 0}, {5, 0}, {5, 5}, {0, 5}}}, 75, 0},
        {"hole outside the outline", {square, {{20, 20}, {30, 20}, {30, 30}}}, 100, 2},
        {"two holes sharing an edge", {square, {{2, 2}, {5, 2}, {5, 8}, {2, 8}}, {{5, 2}, {8, 2}, {8, 8}, {5, 8}}},
            100 - 36, 0},
        {"outline touching itself at a vertex", {{{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}}}, 2, 2},
        {"spike out and back along one line", {{{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 15}, {5, 10}, {0, 10}}},
            100, 0},
        {"repeated points", {{{0, 0}, {0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}, {0, 0}}}, 100, 2},
    };
    for (const Case& c : cases) {
        // Check reports failures from its own code; the trace adds which shape was being checked.
        SCOPED_TRACE(c.name);
        std::vector<Triangle> triangles;
        std::string error;
        ASSERT_TRUE(RunTriangulator(c.rings, triangles, &error)) << error;
        TriangulationChecks::Check(c.rings, triangles, c.area);
        if (c.triangles)
            EXPECT_EQ(triangles.size(), c.triangles);
    }
}

// Having no area is not an error: the call succeeds with an empty list, unlike crossing edges or
// bad coordinates.
TEST(DelaunayTriangulatorTest, ShapesWithoutAreaGiveNoTriangles) {
    const std::vector<Ring> cases[] = {
        {{{0, 0}, {1, 0}, {2, 0}}},                   // collinear
        {{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {1, 1}}},   // collinear, doubling back
        {{{5, 5}, {5, 5}, {5, 5}}},                   // one point
        {{{0, 0}, {1, 0}}},                           // two points
        {},                                           // nothing at all
        {{{0, 0}, {10, 0}, {10, 10}}, {{0, 0}, {10, 0}, {10, 10}}}, // a hole covering it all
    };
    for (const auto& rings : cases) {
        std::vector<Triangle> triangles;
        std::string error;
        EXPECT_TRUE(RunTriangulator(rings, triangles, &error)) << error;
        EXPECT_TRUE(triangles.empty());
    }
}

// The error text is part of what is tested. In the bow tie, the edges (0, 0)-(10, 10) and (10,
// 0)-(0, 10) cross at (5, 5). The huge case is finite in double precision and still refused, so
// the limit lies between the 3e38 accepted in the next test and 1e200.
TEST(DelaunayTriangulatorTest, InputThatCannotBeTriangulatedFailsCleanly) {
    struct Bad {
        const char* name;
        std::vector<Ring> rings;
        const char* error;
    } cases[] = {
        {"bow tie", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, "polygon edges cross"},
        {"hole crossing the outline", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{8, 8}, {12, 8}, {12, 12}, {8, 12}}},
            "polygon edges cross"},
        {"not a number", {{{0, 0}, {NAN, 0}, {1, 1}}}, "coordinate out of range"},
        {"infinite", {{{0, 0}, {INFINITY, 0}, {1, 1}}}, "coordinate out of range"},
        {"huge", {{{0, 0}, {1e200, 0}, {1, 1}}}, "coordinate out of range"},
    };
    for (const Bad& c : cases) {
        std::vector<Triangle> triangles;
        std::string error;
        EXPECT_FALSE(RunTriangulator(c.rings, triangles, &error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_TRUE(triangles.empty()) << c.name;
    }
}

TEST(DelaunayTriangulatorTest, ExtremeButFiniteFloatCoordinates) {
    // Float-range magnitudes and tiny steps both stay exact.
    std::vector<Triangle> triangles;
    std::vector<Ring> big = {{{-3e38, -3e38}, {3e38, -3e38}, {3e38, 3e38}, {-3e38, 3e38}}};
    ASSERT_TRUE(RunTriangulator(big, triangles));
    EXPECT_EQ(triangles.size(), 2u);

    // The fifth point dents the left side until it is 1e-45 above the diagonal from (0, 0) to
    // (1e-30, 1e-30). Taking it as on the diagonal would lose a triangle; five vertices give 5 - 2
    // = 3.
    std::vector<Ring> tiny = {{{0, 0}, {1e-30, 0}, {1e-30, 1e-30}, {0, 1e-30}, {0.5e-30, 0.5e-30 + 1e-45}}};
    ASSERT_TRUE(RunTriangulator(tiny, triangles));
    EXPECT_EQ(triangles.size(), 3u);
}

TEST(DelaunayTriangulatorTest, RandomStarPolygonsWithHoles) {
    // Star-shaped outlines on a coarse grid (many collinear and cocircular
    // points) with a small square hole near their centre.
    std::mt19937 random(20240607);
    int checked = 0;
    for (int round = 0; round < 200; round++) {
        SCOPED_TRACE(round);
        int n = 3 + (int)(random() % 60);
        std::vector<double> angles;
        for (int i = 0; i < n; i++)
            angles.push_back(2 * M_PI * (random() % 100000) / 100000.0);
        // Walking the angles in rising order is what makes the outline a star around the origin.
        // Equal angles would put two vertices on one ray, so they are dropped.
        std::sort(angles.begin(), angles.end());
        angles.erase(std::unique(angles.begin(), angles.end()), angles.end());
        if (angles.size() < 3)
            continue;
        Ring outline;
        for (double a : angles) {
            double r = 20 + (double)(random() % 80);
            P p = {std::round(r * cos(a)), std::round(r * sin(a))};
            // Rounding to whole numbers can land neighbouring vertices on one grid point; only the
            // first is kept. The check after the loop does the same for the last and first vertex.
            if (outline.empty() || !(outline.back() == p))
                outline.push_back(p);
        }
        if (outline.size() > 1 && outline.back() == outline.front())
            outline.pop_back();
        // Rounding can fold a star outline onto itself; such outlines are
        // not simple and are not what this test is about.
        std::vector<Triangle> triangles;
        std::vector<Ring> rings = {outline, {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}};
        std::string error;
        // Crossing edges are the one failure accepted here; any other error text fails the test.
        if (!RunTriangulator(rings, triangles, &error)) {
            EXPECT_STREQ(error.c_str(), "polygon edges cross");
            continue;
        }
        // Without crossings the hole lies wholly inside the outline or
        // wholly outside it (perhaps touching), and only inside it takes
        // area away.
        double holeArea = TriangulationChecks::EvenOddInside(outline, {0, 0}) ? 100 : 0;
        // The origin is the centre of the 10 by 10 hole, so it stands for the whole hole: an
        // outline of area 5000 around it must yield 4900.
        TriangulationChecks::Check(rings, triangles, std::fabs(TriangulationChecks::SignedArea(outline)) - holeArea);
        checked++;
    }
    // Skipped rounds check nothing, so more than 150 of the 200 must get through.
    EXPECT_GT(checked, 150);
}

TEST(DelaunayTriangulatorTest, RandomPointSoupsNeverHang) {
    // Arbitrary rings on a tiny grid: crossings, repeats and collinear runs
    // everywhere. Every one must end, with triangles or with an error.
    std::mt19937 random(7);
    int succeeded = 0;
    for (int round = 0; round < 500; round++) {
        std::vector<Ring> rings(1 + random() % 3);
        for (Ring& ring : rings) {
            // Zero to eleven points, so empty rings and rings of one or two points occur as well.
            int n = (int)(random() % 12);
            for (int i = 0; i < n; i++)
                ring.push_back({(double)(random() % 5), (double)(random() % 5)});
        }
        std::vector<Triangle> triangles;
        if (RunTriangulator(rings, triangles)) {
            succeeded++;
            // No area is expected of such tangled input, but each triangle must be
            // counter-clockwise and have an area above zero.
            for (const Triangle& t : triangles)
                EXPECT_GT(TriangulationChecks::Cross(t[0], t[1], t[2]), 0);
        }
    }
    EXPECT_GT(succeeded, 0);
}

} // namespace
