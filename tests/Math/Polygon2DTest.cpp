/*
 * Checks the polygon's bounds, its point and segment tests, and the segment intersection these
 * rest beside. Points are added at construction or one at a time, and the outline closes itself
 * from the last point to the first. Below three points the polygon is not valid and both tests
 * answer false. The cases concentrate on borders, where the answer depends on which side is
 * inclusive.
 */
#include "TestUtils.h"

#include <Engine/Math/Polygon2D.h>

namespace {

Polygon2D Square() {
    return Polygon2D({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
}

TEST(Polygon2DTest, BoundsFollowThePoints) {
    // All coordinates are negative, so bounds that merely grew from zero would give a maximum of 0
    // rather than -5.
    Polygon2D triangle({{-10, -10}, {-5, -10}, {-5, -5}});
    EXPECT_EQ(triangle.MinX, -10);
    EXPECT_EQ(triangle.MaxX, -5);
    EXPECT_EQ(triangle.MinY, -10);
    EXPECT_EQ(triangle.MaxY, -5);
    EXPECT_FALSE(triangle.IsPointInside(-2, -8));

    Polygon2D grown;
    grown.AddPoint(1, 1);
    grown.AddPoint(2, 1);
    EXPECT_FALSE(grown.IsValid());
    EXPECT_EQ(grown.MaxX, 0); // not valid yet: bounds untouched
    // The third point makes the polygon valid, and the bounds then take in the earlier points too:
    // the MaxX of 2 checked below comes from the second point.
    grown.AddPoint(FVector2(1, 3));
    EXPECT_TRUE(grown.IsValid());
    EXPECT_EQ(grown.MaxY, 3);
    grown.AddPoint(-4, 0);
    EXPECT_EQ(grown.MinX, -4);
    EXPECT_EQ(grown.MinY, 0);
    EXPECT_EQ(grown.MaxX, 2);

    Polygon2D copy = grown;
    EXPECT_EQ(copy.Points.size(), 4u);
    EXPECT_EQ(copy.MinX, -4);
}

TEST(Polygon2DTest, PointInside) {
    Polygon2D square = Square();
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {
        {5, 5, true},
        {15, 5, false},
        {10, 5, false}, // the crossing test is strict on the right
        {0, 5, true},
        {5, -0.001f, false},
        {-1, 5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(square.IsPointInside(c.x, c.y), c.inside) << c.x << "," << c.y;
    EXPECT_TRUE(square.IsPointInside(FVector2(1, 1)));

    // Even-odd: the overlap of a self-overlapping outline is outside.
    Polygon2D bowtie({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
    // Counting crossings to the right, (9, 5) meets only the edge x = 10, an odd count. (5, 9)
    // meets a diagonal at x = 9 and then x = 10, an even count, so it is outside.
    EXPECT_TRUE(bowtie.IsPointInside(9, 5));
    EXPECT_FALSE(bowtie.IsPointInside(5, 9));
}

// Only contact with an edge counts. A segment wholly inside gives false, so a caller that wants
// overlap has to test a point as well.
TEST(Polygon2DTest, SegmentIntersection) {
    Polygon2D square = Square();
    struct Case {
        float x1, y1, x2, y2;
        bool meets;
    } cases[] = {
        {-5, 5, 5, 5, true},     // crosses the closing edge (0, 10)-(0, 0)
        {2, 2, 3, 3, false},     // inside without touching
        {10, 0, 20, 0, true},    // touches the corner (10, 0) through the right edge
        {11, 0, 20, 0, false},   // only the bottom edge's line: parallel edges never meet
        {1, 10, 9, 10, false},   // lies on the top edge: parallel, so no meeting
        {20, 20, 30, 30, false}, // far away
        {5, -5, 5, 15, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(square.IsLineSegmentIntersecting(c.x1, c.y1, c.x2, c.y2), c.meets)
            << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    EXPECT_TRUE(square.IsLineSegmentIntersecting(FLineSegment(-5, 5, 5, 5)));
    EXPECT_TRUE(square.IsLineSegmentIntersecting(FVector2(-5, 5), FVector2(5, 5)));
}

TEST(Polygon2DTest, TooFewPointsNeverTest) {
    // The point and the segment below do touch this line at (5, 5), so false can only come from
    // the point count.
    Polygon2D line({{0, 0}, {10, 10}});
    EXPECT_FALSE(line.IsPointInside(5, 5));
    EXPECT_FALSE(line.IsLineSegmentIntersecting(0, 10, 10, 0));
    Polygon2D empty;
    EXPECT_FALSE(empty.IsPointInside(0, 0));
    EXPECT_FALSE(empty.IsLineSegmentIntersecting(0, 0, 1, 1));
}

TEST(Polygon2DTest, DoIntersection) {
    // The value (7, 7) is a marker: it shows below that a miss leaves the output as it was.
    FVector2 out(7, 7);
    EXPECT_TRUE(FLineSegment::DoIntersection({0, 0}, {2, 2}, {0, 2}, {2, 0}, out));
    EXPECT_EQ(out.X, 1);
    EXPECT_EQ(out.Y, 1);

    out = FVector2(7, 7);
    EXPECT_FALSE(FLineSegment::DoIntersection({0, 0}, {2, 0}, {0, 1}, {2, 1}, out)); // parallel
    EXPECT_EQ(out.X, 7);
    EXPECT_EQ(out.Y, 7);
    // The lines would meet at (1.5, 1.5), past the first segment's end at (1, 1).
    EXPECT_FALSE(FLineSegment::DoIntersection({0, 0}, {1, 1}, {0, 3}, {3, 0}, out)); // short of it
    EXPECT_TRUE(FLineSegment::DoIntersection({0, 0}, {1, 1}, {1, 1}, {3, 0}, out));  // end points
    EXPECT_FALSE(FLineSegment::DoIntersection({0, 0}, {0, 0}, {0, 0}, {1, 1}, out)); // degenerate
}

// Points come out as x, y pairs in the order they were added.
TEST(Polygon2DTest, ToListIsFlatPointOrder) {
    std::vector<double> list = Polygon2D({{1, 2}, {3, 4}, {5, 6}}).ToList();
    EXPECT_EQ(list, (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

} // namespace
