/*
 * Checks the engine's vector arithmetic on fixed-point integers, in which 65536 stands for 1.
 * Expected values are worked out by hand and compared exactly, so a change in rounding can show up
 * as a difference of a single unit. The last two tests feed in values at the limits of 64 bits,
 * where the concern is overflow rather than accuracy.
 */
#include "TestUtils.h"

#include <Engine/Math/Vector.h>

namespace {

const int64 One = 65536;

void ExpectVector(Vector4 v, int64 x, int64 y, int64 z, int64 w, const char* what) {
    EXPECT_EQ(v.X, x) << what;
    EXPECT_EQ(v.Y, y) << what;
    EXPECT_EQ(v.Z, z) << what;
    EXPECT_EQ(v.W, w) << what;
}

TEST(VectorTest, ProductsTruncateTowardZeroTermByTerm) {
    // 3 * 32768 / 65536 is 1.5 and gives 1, while -3 gives -1; an arithmetic right shift would
    // round down to -2 instead.
    ExpectVector(Vector::Multiply(Vector4{3, -3, 0, One}, 32768), 1, -1, 0, 32768, "multiply");
    ExpectVector(Vector::Multiply(Vector4{-1, 1, 2 * One, -3 * One}, One / 2), 0, 0, One,
        -3 * One / 2, "halving");

    // In the last row 40000 * 40000 / 65536 is 24414 after truncation, and two such terms make
    // 48828.
    struct Case {
        Vector4 a, b;
        int64 dot;
    } cases[] = {
        {{1, 1, 1, 1}, {1, 1, 1, 1}, 0}, // each 1 * 1 / 65536 is 0 before the sum
        {{One, 2 * One, 3 * One, 0}, {One, One, One, 5 * One}, 6 * One},
        {{-One / 2, 0, 0, 0}, {3, 0, 0, 0}, -1}, // -98304 / 65536 truncates to -1
        {{40000, 40000, 0, 0}, {40000, 40000, 0, 0}, 2 * (1600000000LL / 65536)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Vector::DotProduct(c.a, c.b), c.dot);
}

TEST(VectorTest, AddSubtract) {
    ExpectVector(Vector::Add({1, 2, 3, 4}, {10, 20, 30, 40}), 11, 22, 33, 44, "add");
    ExpectVector(Vector::Subtract({1, 2, 3, 4}, {10, 20, 30, 40}), -9, -18, -27, -36, "subtract");
}

TEST(VectorTest, LengthAndNormalize) {
    EXPECT_EQ(Vector::Length({3 * One, 4 * One, 0, 0}), 5 * One);
    EXPECT_EQ(Vector::Length({0, 0, 0, 2 * One}), 2 * One); // w counts like the rest
    EXPECT_EQ(Vector::Length({0, 0, 0, 0}), 0);

    // A zero vector has length 0 to divide by, so it has to come back as zero.
    ExpectVector(Vector::Normalize({0, 0, 0, 0}), 0, 0, 0, 0, "zero");
    ExpectVector(Vector::Normalize({2 * One, 0, 0, 0}), One, 0, 0, 0, "along x");
    ExpectVector(Vector::Normalize({0, -7 * One, 0, 0}), 0, -One, 0, 0, "along -y");
}

TEST(VectorTest, Interpolate) {
    Vector2 a = {0, 0}, b = {One, -One};
    struct Case {
        int64 t, x, y;
    } cases[] = {
        {0, 0, 0},
        {32768, 32768, -32768},
        {One, One, -One},
        {131072, 131072, -131072}, // beyond 1 extrapolates
        {-32768, -32768, 32768},
    };
    for (const Case& c : cases) {
        Vector2 v = Vector::Interpolate(a, b, c.t);
        EXPECT_EQ(v.X, c.x) << c.t;
        EXPECT_EQ(v.Y, c.y) << c.t;
    }
    Vector3 v3 = Vector::Interpolate(Vector3{One, 0, 10}, Vector3{3 * One, 0, 20}, 16384);
    EXPECT_EQ(v3.X, One + One / 2);
    EXPECT_EQ(v3.Z, 12); // 10 * 16384 / 65536 = 2.5, truncated
    Vector4 v4 = Vector::Interpolate(Vector4{0, 0, 0, 0}, Vector4{1, 2, 3, 4 * One}, 32768);
    ExpectVector(v4, 0, 1, 1, 2 * One, "four components");
}

TEST(VectorTest, PlaneDistanceAndIntersection) {
    Vector4 point = {0, 0, One, 0}, normal = {0, 0, One, 0};
    // The distance is signed: z = 3 lies 2 above the plane z = 1, and the origin lies 1 below it.
    EXPECT_EQ(Vector::DistanceToPlane({5, 5, 3 * One, 0}, point, normal), 2 * One);
    EXPECT_EQ(Vector::DistanceToPlane({0, 0, 0, 0}, point, normal), -One);

    // The result is a fraction of the segment, not a point: going from z = 0 to z = 2, the plane z
    // = 1 is met at 0.5, or 32768.
    EXPECT_EQ(Vector::IntersectWithPlane(point, normal, {0, 0, 0, 0}, {0, 0, 2 * One, 0}), 32768);
    EXPECT_EQ(Vector::IntersectWithPlane(point, normal, {0, 0, 0, 0}, {0, 0, 0, 0}), 0); // parallel
    // The normal need not be unit length: it is normalised first.
    EXPECT_EQ(Vector::IntersectWithPlane(point, {0, 0, 4 * One, 0}, {0, 0, 0, 0}, {0, 0, 4 * One, 0}),
        16384);
}

TEST(VectorTest, MatrixTransformReadsRows) {
    Matrix4x4 m;
    Matrix4x4::Identity(&m);
    Vector3 v = {One, -2 * One, 12345};
    Vector3 same = Vector::Multiply(v, &m);
    EXPECT_EQ(same.X, v.X);
    EXPECT_EQ(same.Y, v.Y);
    EXPECT_EQ(same.Z, v.Z);

    m.Values[3] = 2.0f; // translation in x lives in element 3 here
    // Matrix elements are floats and vectors are fixed-point, so 2.0f adds 131072 to x.
    Vector3 moved = Vector::Multiply(v, &m);
    EXPECT_EQ(moved.X, v.X + 131072);
    EXPECT_EQ(moved.Y, v.Y);

    // Elements 12 to 15 take no part.
    m.Values[12] = m.Values[13] = m.Values[14] = m.Values[15] = 99.0f;
    Vector3 ignored = Vector::Multiply(v, &m);
    EXPECT_EQ(ignored.X, moved.X);

    // A non-finite or huge element saturates instead of being undefined.
    m.Values[0] = NAN;
    m.Values[5] = 1e30f;
    // The input is zero, so once the elements are integers they contribute nothing and just the
    // translation of 131072 remains; in float arithmetic NaN * 0 would still be NaN.
    Vector3 odd = Vector::Multiply({0, 0, 0}, &m);
    EXPECT_EQ(odd.X, 131072);
    EXPECT_EQ(odd.Y, 0);
}

TEST(VectorTest, HugeValuesWrapWithoutUndefinedBehaviour) {
    // Run under the sanitizers: every one of these overflows 64 bits.
    Vector4 big = {INT64_MAX, INT64_MIN, INT64_MAX / 3, -INT64_MAX};
    // No result is compared: what matters is that signed overflow, undefined in C++, does not
    // happen on the way.
    Vector::Add(big, big);
    Vector::Subtract(big, {INT64_MIN, INT64_MAX, INT64_MIN, INT64_MAX});
    Vector::Multiply(big, INT64_MAX);
    Vector::DotProduct(big, big);
    Vector::Length(big);
    Vector::Normalize(big);
    Vector::Interpolate(big, {INT64_MIN, INT64_MAX, 0, 0}, INT64_MIN);
    Vector::DistanceToPlane(big, big, big);
    Vector::IntersectWithPlane(big, {One, 0, 0, 0}, big, {INT64_MIN, 0, 0, 0});
    SUCCEED();
}

TEST(VectorTest, DivisionOfTheSmallestValueByMinusOneWraps) {
    // The one quotient that overflows: numerator << 16 is INT64_MIN (plane
    // at x = -2^47, segment from 0) and the denominator -1 (end at x = -1).
    Vector4 planePoint = {-((int64)1 << 47), 0, 0, 0};
    // -2^63 / -1 would be 2^63, one more than INT64_MAX, so the wrapped quotient is INT64_MIN; a
    // plain division traps on x86.
    EXPECT_EQ(Vector::IntersectWithPlane(planePoint, {One, 0, 0, 0}, {0, 0, 0, 0}, {-1, 0, 0, 0}),
        INT64_MIN);
}

} // namespace
