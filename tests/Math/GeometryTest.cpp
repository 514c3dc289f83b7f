/*
 * Tests Geometry::Triangulate by the properties of its triangles and Geometry::Intersect by
 * polygon count, area and bounds. Small helpers turn Polygon2D values into the rings and triangles
 * that TriangulationChecks works on. Both functions return a list the caller must delete, so
 * results are held in a unique_ptr. Tests that expect an error message use GeometryLogTest, which
 * switches logging on and captures standard output until Output or TearDown ends the capture.
 */
#include "TestUtils.h"

#include "Math/TriangulationChecks.h"

#include <Engine/Diagnostics/Log.h>
#include <Engine/Math/Geometry.h>

#include <memory>

namespace {

using TriangulationChecks::P;
using TriangulationChecks::Ring;
using TriangulationChecks::Triangle;

// With x0 < x1 and y0 < y1 the corners run in the direction of positive signed area. The fill rule
// test relies on all its squares turning the same way.
Polygon2D Rect(float x0, float y0, float x1, float y1) {
    return Polygon2D({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

Ring ToRing(const Polygon2D& polygon) {
    Ring ring;
    for (const FVector2& p : polygon.Points)
        ring.push_back({p.X, p.Y});
    return ring;
}

std::vector<Triangle> ToTriangles(const std::vector<Polygon2D>& list) {
    std::vector<Triangle> triangles;
    for (const Polygon2D& t : list) {
        EXPECT_EQ(t.Points.size(), 3u);
        // A polygon of another size has already failed the test above; leaving it out avoids
        // reading points it does not have.
        if (t.Points.size() == 3)
            triangles.push_back({P{t.Points[0].X, t.Points[0].Y}, P{t.Points[1].X, t.Points[1].Y},
                P{t.Points[2].X, t.Points[2].Y}});
    }
    return triangles;
}

// The sign is dropped, so the direction of a result does not matter. Summing these areas is right
// only for results without holes, since a hole would be added rather than subtracted.
double Area(const Polygon2D& polygon) {
    return std::fabs(TriangulationChecks::SignedArea(ToRing(polygon)));
}

// Lets the engine log to standard output for one test, which captures it.
class GeometryLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Save before overwriting: these are static logger settings that later tests share.
        SavedInitialized = Log::Initialized;
        SavedLevel = Log::LogLevel;
        Log::Initialized = true;
        Log::LogLevel = 0;
        testing::internal::CaptureStdout();
    }
    void TearDown() override {
        // GoogleTest allows one capture of standard output at a time. A test that stops at an
        // ASSERT never reaches Output, so the capture is ended here or the next one could not
        // start.
        if (!Captured)
            testing::internal::GetCapturedStdout();
        Log::Initialized = SavedInitialized;
        Log::LogLevel = SavedLevel;
    }
    // Ends the capture, so it can be called once per test, after everything that should be in the
    // text has been logged.
    std::string Output() {
        Captured = true;
        return testing::internal::GetCapturedStdout();
    }
    bool SavedInitialized = false;
    int SavedLevel = 0;
    bool Captured = false;
};

TEST(GeometryTriangulateTest, SquareGivesTwoTriangles) {
    Polygon2D square = Rect(0, 0, 10, 10);
    std::unique_ptr<std::vector<Polygon2D>> result(Geometry::Triangulate(square, {}));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 2u);
    TriangulationChecks::Check({ToRing(square)}, ToTriangles(*result), 100);
    for (const Polygon2D& t : *result)
        EXPECT_TRUE(t.IsValid()); // built with AddPoint, so the bounds are set
    // Either diagonal leaves triangles that span the whole width of the square, so the bounds
    // differ by 10 however it was split.
    EXPECT_EQ((*result)[0].MaxX - (*result)[0].MinX, 10);
}

// Null means the outline has fewer than three distinct points. It differs from the empty list that
// a failed triangulation returns, so callers have to handle both.
TEST(GeometryTriangulateTest, TooFewPointsGiveNull) {
    EXPECT_EQ(Geometry::Triangulate(Polygon2D({{0, 0}, {1, 1}}), {}), nullptr);
    EXPECT_EQ(Geometry::Triangulate(Polygon2D(), {}), nullptr);
    // Three points but only two distinct ones.
    EXPECT_EQ(Geometry::Triangulate(Polygon2D({{0, 0}, {1, 1}, {1, 1}, {0, 0}}), {}), nullptr);
}

TEST(GeometryTriangulateTest, HolesAreCutOut) {
    Polygon2D outline = Rect(0, 0, 10, 10);
    // The holes cover 2 * 2 = 4 and 4 * 3 = 12, which leaves 84 of the outline's 100.
    std::vector<Polygon2D> holes = {Rect(1, 1, 3, 3), Rect(5, 5, 9, 8)};
    std::unique_ptr<std::vector<Polygon2D>> result(Geometry::Triangulate(outline, holes));
    ASSERT_TRUE(result);
    TriangulationChecks::Check({ToRing(outline), ToRing(holes[0]), ToRing(holes[1])}, ToTriangles(*result),
        100 - 4 - 12);
}

TEST(GeometryTriangulateTest, RepeatedPointsAreDropped) {
    // Runs of equal points, and a closing point that repeats the first.
    Polygon2D outline({{0, 0}, {0, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    Polygon2D hole({{4, 4}, {6, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}});
    std::unique_ptr<std::vector<Polygon2D>> result(Geometry::Triangulate(outline, {hole}));
    ASSERT_TRUE(result);
    // Once the repeats are gone, the outline and the hole have four corners each, and 8 + 2 - 2 =
    // 8 triangles remain.
    EXPECT_EQ(result->size(), 8u);
    TriangulationChecks::Check({ToRing(Rect(0, 0, 10, 10)), ToRing(Rect(4, 4, 6, 6))}, ToTriangles(*result), 96);
}

TEST(GeometryTriangulateTest, HolesOfFewerThanThreePointsAreSkipped) {
    Polygon2D outline = Rect(0, 0, 10, 10);
    // The last hole has three points but only one distinct one, so points must be counted after
    // repeats are dropped.
    std::vector<Polygon2D> holes = {Polygon2D(), Polygon2D({{5, 5}}), Polygon2D({{2, 2}, {8, 8}}),
        Polygon2D({{3, 3}, {3, 3}, {3, 3}})};
    std::unique_ptr<std::vector<Polygon2D>> result(Geometry::Triangulate(outline, holes));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->size(), 2u);
    TriangulationChecks::Check({ToRing(outline)}, ToTriangles(*result), 100);
}

TEST_F(GeometryLogTest, FailureIsLoggedAndGivesAnEmptyList) {
    struct Case {
        const char* name;
        Polygon2D outline;
        std::vector<Polygon2D> holes;
        const char* message;
    } cases[] = {
        {"bow tie", Polygon2D({{0, 0}, {10, 10}, {10, 0}, {0, 10}}), {}, "polygon edges cross"},
        {"hole across the outline", Rect(0, 0, 10, 10), {Rect(8, 8, 12, 12)}, "polygon edges cross"},
        {"not a number", Polygon2D({{0, 0}, {NAN, 0}, {1, 1}}), {}, "coordinate out of range"},
    };
    std::string expected;
    for (const Case& c : cases) {
        std::unique_ptr<std::vector<Polygon2D>> result(Geometry::Triangulate(c.outline, c.holes));
        ASSERT_TRUE(result) << c.name;
        EXPECT_TRUE(result->empty()) << c.name; // never a partial list
        // Every case must log exactly one line, in this order. The lines are gathered because the
        // captured text can be read only once, after the loop.
        expected += std::string("    ERROR: Geometry::Triangulate error: ") + c.message + "\n";
    }
    EXPECT_EQ(Output(), expected);
}

TEST(GeometryIntersectTest, OperationsOnTwoOverlappingSquares) {
    std::vector<Polygon2D> subjects = {Rect(0, 0, 10, 10)};
    std::vector<Polygon2D> clips = {Rect(5, 5, 15, 15)};
    // The squares of area 100 share a 5 by 5 corner: intersection 25, union 200 - 25 = 175,
    // difference 100 - 25 = 75, exclusive or 175 - 25 = 150. An unknown operation gives an empty
    // list, not null.
    struct Case {
        int clipType;
        size_t polygons;
        double area;
    } cases[] = {
        {0, 1, 25},       // intersection
        {1, 1, 175},      // union
        {2, 1, 75},       // difference
        {3, 2, 150},      // exclusive or: two L shapes
        {9, 0, 0},        // no such operation
        {-1, 0, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<std::vector<Polygon2D>> result(Geometry::Intersect(c.clipType, 0, subjects, clips));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->size(), c.polygons) << c.clipType;
        double area = 0;
        for (const Polygon2D& polygon : *result)
            area += Area(polygon);
        EXPECT_NEAR(area, c.area, 1e-9) << c.clipType;
    }

    std::unique_ptr<std::vector<Polygon2D>> intersection(Geometry::Intersect(0, 0, subjects, clips));
    ASSERT_EQ(intersection->size(), 1u);
    const Polygon2D& square = (*intersection)[0];
    EXPECT_EQ(square.MinX, 5);
    EXPECT_EQ(square.MinY, 5);
    EXPECT_EQ(square.MaxX, 10);
    EXPECT_EQ(square.MaxY, 10);
}

TEST(GeometryIntersectTest, FillRules) {
    // Two overlapping squares of the same orientation as subjects: the
    // overlap has winding 2. Even-odd drops it, non-zero and positive keep
    // it, negative keeps nothing.
    std::vector<Polygon2D> subjects = {Rect(0, 0, 10, 10), Rect(5, 0, 15, 10)};
    // The overlap is 5 by 10. Even-odd leaves 200 - 2 * 50 = 100, and counting the overlap once
    // leaves 200 - 50 = 150. The unknown rule 7 gives the same area as rule 0.
    struct Case {
        int fillRule;
        double area;
    } cases[] = {
        {0, 100}, {1, 150}, {2, 150}, {3, 0}, {7, 100},
    };
    for (const Case& c : cases) {
        std::unique_ptr<std::vector<Polygon2D>> result(Geometry::Intersect(1, c.fillRule, subjects, {}));
        double area = 0;
        for (const Polygon2D& polygon : *result)
            area += Area(polygon);
        EXPECT_NEAR(area, c.area, 1e-9) << "fill rule " << c.fillRule;
    }
}

TEST(GeometryIntersectTest, CoordinatesKeepTwoDecimals) {
    // Coordinates are rounded to the nearest hundredth: 0.004 becomes 0 and 0.126 becomes 0.13,
    // where cutting off would give 0.12.
    std::vector<Polygon2D> subjects = {Rect(0.004f, 0.126f, 1.0f, 1.0f)};
    std::unique_ptr<std::vector<Polygon2D>> result(Geometry::Intersect(1, 0, subjects, {}));
    ASSERT_EQ(result->size(), 1u);
    EXPECT_FLOAT_EQ((*result)[0].MinX, 0.0f);
    EXPECT_FLOAT_EQ((*result)[0].MinY, 0.13f);
}

TEST_F(GeometryLogTest, IntersectOutOfRangeCoordinatesGiveAnEmptyList) {
    std::vector<Polygon2D> subjects = {Rect(0, 0, 1e30f, 10)};
    std::vector<Polygon2D> clips = {Rect(5, 5, 15, 15)};
    std::unique_ptr<std::vector<Polygon2D>> result(Geometry::Intersect(0, 0, subjects, clips));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->empty());
    // Only the start of the message is pinned. This also ends the capture, so what the next call
    // logs is not checked.
    EXPECT_NE(Output().find("Geometry::Intersect error: "), std::string::npos);

    // Not a number rounds to 0 rather than being undefined.
    std::unique_ptr<std::vector<Polygon2D>> odd(
        Geometry::Intersect(1, 0, {Polygon2D({{NAN, 0}, {10, 0}, {10, 10}})}, {}));
    // Only a list is required here; what it contains is left open.
    ASSERT_TRUE(odd);
}

// Unlike Triangulate, which returns null for too few points, Intersect answers with an empty list.
TEST(GeometryIntersectTest, EmptyInputsGiveEmptyLists) {
    std::unique_ptr<std::vector<Polygon2D>> result(Geometry::Intersect(0, 0, {}, {}));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->empty());
    // Degenerate polygons take no part.
    result.reset(Geometry::Intersect(1, 0, {Polygon2D({{0, 0}, {1, 1}})}, {}));
    EXPECT_TRUE(result->empty());
}

} // namespace
