/*
 * Checks the 4x4 float matrix operations against hand-worked values, against sums computed in the
 * test, or against each other. Matrices are stored column by column, so element (row r, column c)
 * is Values[4 * c + r], and the fourth column holds the translation. Results that must be
 * identical go through the bitwise Equals; rounded results, and those whose zeros may differ in
 * sign, go through ExpectNear. Several tests also pass the same matrix as input and output, which
 * the operations must support.
 */
#include "TestUtils.h"

#include <Engine/Diagnostics/Log.h>
#include <Engine/Math/Matrix4x4.h>

namespace {

// Values are taken in storage order, so each group of four is a column. The index is not checked:
// a list must hold no more than 16 values, and a shorter one leaves the rest unset by this loop.
Matrix4x4 Make(std::initializer_list<float> values) {
    Matrix4x4 m;
    int i = 0;
    for (float v : values)
        m.Values[i++] = v;
    return m;
}

Matrix4x4 Identity() {
    Matrix4x4 m;
    Matrix4x4::Identity(&m);
    return m;
}

// Compares by value, so with a tolerance of 0 it still accepts -0.0 for 0.0, which Equals does
// not.
void ExpectNear(const Matrix4x4& actual, const Matrix4x4& expected, float tolerance,
    const char* what) {
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(actual.Values[i], expected.Values[i], tolerance) << what << " element " << i;
}

// Two matrices with nothing symmetric about them, so that a product taken in
// the wrong order or with aliased inputs read too late shows.
const Matrix4x4 A = Make({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
// B is the one to use where an inverse is needed: each column of A is the previous one plus 4,
// which makes A singular. Both hold small integers, so their float products are exact.
const Matrix4x4 B = Make({2, -1, 0, 3, 1, 4, -2, 0, 0, 1, 5, -1, 3, 0, 1, 2});

TEST(Matrix4x4Test, MultiplyIsColumnMajorProduct) {
    // out[4i + r] = sum over k of a[4k + r] * b[4i + k].
    Matrix4x4 a = A, b = B, out;
    Matrix4x4::Multiply(&out, &a, &b);
    for (int i = 0; i < 4; i++) {
        for (int r = 0; r < 4; r++) {
            // For the first element this is 1 * 2 + 5 * -1 + 9 * 0 + 13 * 3 = 36. Integers this
            // small carry no rounding error, so the comparison can be exact.
            float sum = 0;
            for (int k = 0; k < 4; k++)
                sum += A.Values[4 * k + r] * B.Values[4 * i + k];
            EXPECT_EQ(out.Values[4 * i + r], sum) << i << "," << r;
        }
    }
}

TEST(Matrix4x4Test, MultiplyByIdentityAndWithAliasedOutput) {
    Matrix4x4 a = A, b = B, id = Identity(), expected, out;
    Matrix4x4::Multiply(&out, &a, &id);
    EXPECT_TRUE(Matrix4x4::Equals(&out, &a));
    Matrix4x4::Multiply(&out, &id, &a);
    EXPECT_TRUE(Matrix4x4::Equals(&out, &a));

    // The product into a separate matrix is the reference. With the output aliased to the left
    // input, the right input or both, a product that stored elements before it had read all its
    // inputs would differ from it.
    Matrix4x4::Multiply(&expected, &a, &b);
    Matrix4x4 left = A;
    Matrix4x4::Multiply(&left, &left, &b);
    EXPECT_TRUE(Matrix4x4::Equals(&left, &expected));
    Matrix4x4 right = B;
    Matrix4x4::Multiply(&right, &a, &right);
    EXPECT_TRUE(Matrix4x4::Equals(&right, &expected));

    Matrix4x4 square = A, squared;
    Matrix4x4::Multiply(&squared, &a, &a);
    Matrix4x4::Multiply(&square, &square, &square);
    EXPECT_TRUE(Matrix4x4::Equals(&square, &squared));
}

TEST(Matrix4x4Test, TranslateThenTransformAPoint) {
    Matrix4x4 id = Identity(), m;
    Matrix4x4::Translate(&m, &id, 1, 2, 3);
    Matrix4x4 expected = Identity();
    // Elements 12 to 14 are the top of the fourth column, which a point with w = 1 picks up in
    // full.
    expected.Values[12] = 1, expected.Values[13] = 2, expected.Values[14] = 3;
    EXPECT_TRUE(Matrix4x4::Equals(&m, &expected));

    float v[4] = {0, 0, 0, 1};
    // This overload transforms the vector in place, so v holds the result afterwards.
    Matrix4x4::Multiply(&m, v);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(v[2], 3);
    EXPECT_EQ(v[3], 1);

    // In place it gives the same.
    Matrix4x4 inPlace = A, copy = A, separate;
    Matrix4x4::Translate(&separate, &copy, 4, 5, 6);
    Matrix4x4::Translate(&inPlace, &inPlace, 4, 5, 6);
    EXPECT_TRUE(Matrix4x4::Equals(&inPlace, &separate));
}

// Each factor multiplies a whole column, as in a product with the scaling matrix on the right:
// Values[4] goes from 5 to 5 * 3 = 15. The translation column is left alone.
TEST(Matrix4x4Test, ScaleScalesColumns) {
    Matrix4x4 a = A, out;
    Matrix4x4::Scale(&out, &a, 2, 3, 4);
    for (int r = 0; r < 4; r++) {
        EXPECT_EQ(out.Values[r], A.Values[r] * 2);
        EXPECT_EQ(out.Values[4 + r], A.Values[4 + r] * 3);
        EXPECT_EQ(out.Values[8 + r], A.Values[8 + r] * 4);
        EXPECT_EQ(out.Values[12 + r], A.Values[12 + r]);
    }
}

// A zero axis has no direction to turn about. The output starts as B, so any write to it, even a
// copy of the input, would show.
TEST(Matrix4x4Test, RotateAboutZeroAxisLeavesOutputUntouched) {
    Matrix4x4 a = A, out = B;
    Matrix4x4::Rotate(&out, &a, 1.0f, 0, 0, 0);
    Matrix4x4 b = B;
    EXPECT_TRUE(Matrix4x4::Equals(&out, &b));
}

TEST(Matrix4x4Test, RotateMatchesTheAxisRotations) {
    // All three axis rotations put the sine below the diagonal, which for Y
    // is the turn the other way round from Rotate's.
    struct Case {
        float x, y, z;
        void (*single)(Matrix4x4*, float);
        float sign;
    } cases[] = {
        {1, 0, 0, Matrix4x4::IdentityRotationX, 1},
        {0, 2, 0, Matrix4x4::IdentityRotationY, -1}, // the axis need not be unit length
        {0, 0, 1, Matrix4x4::IdentityRotationZ, 1},
    };
    for (const Case& c : cases) {
        Matrix4x4 id = Identity(), rotated, expected;
        Matrix4x4::Rotate(&rotated, &id, 0.7f, c.x, c.y, c.z);
        // The sign flips the angle for Y only: Rotate by 0.7 about Y must equal IdentityRotationY
        // of -0.7.
        c.single(&expected, 0.7f * c.sign);
        ExpectNear(rotated, expected, 1e-6f, "rotation");
    }

    // Rotating in place equals rotating into a separate matrix.
    Matrix4x4 a = A, separate, inPlace = A;
    Matrix4x4::Rotate(&separate, &a, 0.3f, 1, 2, 3);
    Matrix4x4::Rotate(&inPlace, &inPlace, 0.3f, 1, 2, 3);
    EXPECT_TRUE(Matrix4x4::Equals(&inPlace, &separate));
}

TEST(Matrix4x4Test, AxisRotationsOfZeroAreIdentityAndOfRightAngleTurnAxes) {
    Matrix4x4 id = Identity(), m;
    // (The minus sine of 0 is -0.0, so these compare by value.)
    Matrix4x4::IdentityRotationX(&m, 0);
    ExpectNear(m, id, 0, "X of zero");
    Matrix4x4::IdentityRotationY(&m, 0);
    ExpectNear(m, id, 0, "Y of zero");
    Matrix4x4::IdentityRotationZ(&m, 0);
    ExpectNear(m, id, 0, "Z of zero");
    Matrix4x4::IdentityRotationXYZ(&m, 0, 0, 0);
    ExpectNear(m, id, 0, "XYZ of zero");

    // A quarter turn about Z takes x to y, and about X takes y to z. About Y it takes z to -x, the
    // sense opposite to the other two.
    struct Case {
        void (*rotation)(Matrix4x4*, float);
        float in[4], out[4];
    } cases[] = {
        {Matrix4x4::IdentityRotationZ, {1, 0, 0, 1}, {0, 1, 0, 1}},
        {Matrix4x4::IdentityRotationX, {0, 1, 0, 1}, {0, 0, 1, 1}},
        {Matrix4x4::IdentityRotationY, {0, 0, 1, 1}, {-1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        // The float nearest to a quarter turn has a cosine that is tiny but not zero, hence the
        // tolerance below.
        c.rotation(&m, 1.5707964f);
        float v[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        Matrix4x4::Multiply(&m, v);
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(v[i], c.out[i], 1e-6f) << i;
    }
}

TEST(Matrix4x4Test, RotationXYZIsARotation) {
    Matrix4x4 m;
    Matrix4x4::IdentityRotationXYZ(&m, 0.4f, -1.1f, 2.3f);
    // Columns orthonormal.
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            float dot = 0;
            for (int r = 0; r < 3; r++)
                dot += m.Values[4 * i + r] * m.Values[4 * j + r];
            // A column dotted with itself must give 1 and with another column 0.
            EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 1e-5f) << i << "," << j;
        }
    }
    // With orthonormal columns the inverse equals the transpose, so the two operations check each
    // other here.
    Matrix4x4 inverse;
    Matrix4x4::Invert(&inverse, &m);
    Matrix4x4 transposed = m;
    Matrix4x4::Transpose(&transposed);
    ExpectNear(inverse, transposed, 1e-5f, "inverse of a rotation");
}

TEST(Matrix4x4Test, InvertMirrorSingularAndInPlace) {
    Matrix4x4 mirror, inverse;
    Matrix4x4::IdentityScale(&mirror, -1, 1, 1);
    Matrix4x4::Invert(&inverse, &mirror);
    ExpectNear(inverse, mirror, 0, "mirror"); // determinant -1 still inverts

    Matrix4x4 zeroRow = A, zeros;
    // These four elements are the second row, one from each column. A row of zeros makes the
    // determinant 0, for which the result is a matrix of zeros.
    zeroRow.Values[1] = zeroRow.Values[5] = zeroRow.Values[9] = zeroRow.Values[13] = 0;
    memset(zeros.Values, 0, sizeof zeros.Values);
    Matrix4x4::Invert(&inverse, &zeroRow);
    EXPECT_TRUE(Matrix4x4::Equals(&inverse, &zeros));

    Matrix4x4 nan = Identity();
    // The NaN spreads into the determinant, which then compares unequal even to itself. It must
    // end in the same zero matrix as a singular input.
    nan.Values[0] = NAN;
    Matrix4x4::Invert(&inverse, &nan);
    EXPECT_TRUE(Matrix4x4::Equals(&inverse, &zeros));

    // An invertible matrix in place: M * M^-1 = I.
    Matrix4x4 b = B, m = B, product, id = Identity();
    Matrix4x4::Invert(&m, &m);
    Matrix4x4::Multiply(&product, &b, &m);
    ExpectNear(product, id, 1e-5f, "B * B^-1");
}

// Transposing swaps Values[4 * c + r] with Values[4 * r + c]: element 1 receives the 5 that was in
// element 4. Values only move, so two transposes must restore A bit for bit.
TEST(Matrix4x4Test, TransposeTwiceIsIdentityOperation) {
    Matrix4x4 m = A;
    Matrix4x4::Transpose(&m);
    EXPECT_EQ(m.Values[1], A.Values[4]);
    EXPECT_EQ(m.Values[12], A.Values[3]);
    Matrix4x4::Transpose(&m);
    EXPECT_TRUE(Matrix4x4::Equals(&m, (Matrix4x4*)&A));
}

TEST(Matrix4x4Test, EqualsIsBitwiseAndNullAware) {
    Matrix4x4 a = Identity(), b = Identity();
    EXPECT_TRUE(Matrix4x4::Equals(nullptr, nullptr));
    EXPECT_FALSE(Matrix4x4::Equals(&a, nullptr));
    EXPECT_FALSE(Matrix4x4::Equals(nullptr, &a));
    EXPECT_TRUE(Matrix4x4::Equals(&a, &b));
    a.Values[3] = -0.0f;
    EXPECT_FALSE(Matrix4x4::Equals(&a, &b)); // -0.0 differs from 0.0
}

TEST(Matrix4x4Test, CreateAndCopy) {
    // Create returns a heap matrix set to identity; the caller owns it and frees it with delete.
    Matrix4x4* m = Matrix4x4::Create();
    Matrix4x4 id = Identity();
    EXPECT_TRUE(Matrix4x4::Equals(m, &id));
    Matrix4x4 a = A;
    Matrix4x4::Copy(m, &a);
    EXPECT_TRUE(Matrix4x4::Equals(m, &a));
    delete m;
}

TEST(Matrix4x4Test, PerspectiveAndOrtho) {
    Matrix4x4 p;
    // A quarter-turn field of view with aspect 1 gives a scale of 1 / tan(45 degrees) = 1. With
    // near 1 and far 3, element 10 is (3 + 1) / (1 - 3) = -2 and element 14 is 2 * 3 * 1 / (1 - 3)
    // = -3. A point at z = -1 then gets depth 2 - 3 = -1 with w = 1, and one at z = -3 gets 6 - 3
    // = 3 with w = 3, so depth runs from -1 to 1.
    Matrix4x4::Perspective(&p, 1.5707964f, 1, 1, 3);
    EXPECT_NEAR(p.Values[0], 1, 1e-6);
    EXPECT_NEAR(p.Values[5], 1, 1e-6);
    EXPECT_EQ(p.Values[10], -2);
    EXPECT_EQ(p.Values[11], -1);
    EXPECT_EQ(p.Values[14], -3);
    EXPECT_EQ(p.Values[15], 0);

    Matrix4x4 o;
    // Bottom is 480 and top is 0, so y grows downward on the screen while clip space grows upward:
    // the corner (0, 0) lands on (-1, 1).
    Matrix4x4::Ortho(&o, 0, 848, 480, 0, -1, 1);
    float topLeft[4] = {0, 0, 0, 1};
    Matrix4x4::Multiply(&o, topLeft);
    EXPECT_NEAR(topLeft[0], -1, 1e-6);
    EXPECT_NEAR(topLeft[1], 1, 1e-6);
    EXPECT_NEAR(topLeft[2], 0, 1e-6);
    EXPECT_NEAR(topLeft[3], 1, 1e-6);
    float bottomRight[4] = {848, 480, 0, 1};
    Matrix4x4::Multiply(&o, bottomRight);
    EXPECT_NEAR(bottomRight[0], 1, 1e-6);
    EXPECT_NEAR(bottomRight[1], -1, 1e-6);
}

TEST(Matrix4x4Test, LookAt) {
    Matrix4x4 m, id = Identity();
    // With no distance between eye and centre there is no direction to look in, and the result is
    // the identity.
    Matrix4x4::LookAt(&m, 1, 2, 3, 1, 2, 3, 0, 1, 0);
    EXPECT_TRUE(Matrix4x4::Equals(&m, &id)); // eye on the centre

    // From (0, 0, 5) toward the origin: a pure translation by -5 in z.
    Matrix4x4::LookAt(&m, 0, 0, 5, 0, 0, 0, 0, 1, 0);
    Matrix4x4 expected = Identity();
    expected.Values[14] = -5;
    ExpectNear(m, expected, 1e-6f, "look down -z");

    // The centre always lands on the negative z axis at the eye distance.
    Matrix4x4::LookAt(&m, 3, 4, 12, 0, 0, 0, 0, 1, 0);
    float centre[4] = {0, 0, 0, 1};
    Matrix4x4::Multiply(&m, centre);
    EXPECT_NEAR(centre[0], 0, 1e-5);
    EXPECT_NEAR(centre[1], 0, 1e-5);
    // The eye distance is sqrt(9 + 16 + 144) = 13.
    EXPECT_NEAR(centre[2], -13, 1e-5);
}

TEST(Matrix4x4Test, PrintLogsOneColumnPerRow) {
    // The log settings are global, so they are saved here and put back before the comparison for
    // the sake of other tests.
    bool initialized = Log::Initialized;
    int level = Log::LogLevel;
    Log::Initialized = true;
    Log::LogLevel = 0;
    Matrix4x4 a = A;
    testing::internal::CaptureStdout();
    Matrix4x4::Print(&a);
    std::string text = testing::internal::GetCapturedStdout();
    Log::Initialized = initialized;
    Log::LogLevel = level;
    // Each printed row is four consecutive values, that is, a stored column. Numbers take six
    // characters with two decimals and are followed by a space, except that the last one is
    // followed by the newline.
    EXPECT_EQ(text,
        "     INFO: \n  1.00   2.00   3.00   4.00 \n  5.00   6.00   7.00   8.00 \n  9.00  10.00  11.00  "
        "12.00 \n 13.00  14.00  15.00  16.00\n");
}

} // namespace
