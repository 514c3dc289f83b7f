/*
 * Checks the easing curves against one shared table, Curves, which holds a function and five
 * expected values for each. The tests compare the values, then the clamping of progress outside 0
 * to 1, the exact ends, and the join of curves made of two formulas. A curve added to the table is
 * picked up by the looping tests, but the expected row count has to change with it.
 */
#include "TestUtils.h"

#include <Engine/Math/Ease.h>

namespace {

// A row pairs a curve with its expected values; name serves failure messages and the lookup in the
// continuity test.
struct Curve {
    const char* name;
    float (*function)(float);
    float values[5]; // at t = 0, 0.25, 0.5, 0.75 and 1
};

// Reference values from each curve's formula in double precision.
const Curve Curves[] = {
    {"InSine", Ease::InSine, {0.0f, 0.382683426f, 0.707106772f, 0.923879525f, 1.0f}},
    {"OutSine", Ease::OutSine, {0.0f, 0.0761204752f, 0.292893228f, 0.617316574f, 1.0f}},
    {"InOutSine", Ease::InOutSine, {0.0f, 0.146446614f, 0.5f, 0.853553386f, 1.0f}},
    {"InQuad", Ease::InQuad, {0.0f, 0.0625f, 0.25f, 0.5625f, 1.0f}},
    {"OutQuad", Ease::OutQuad, {0.0f, 0.4375f, 0.75f, 0.9375f, 1.0f}},
    {"InOutQuad", Ease::InOutQuad, {0.0f, 0.125f, 0.5f, 0.875f, 1.0f}},
    {"InCubic", Ease::InCubic, {0.0f, 0.015625f, 0.125f, 0.421875f, 1.0f}},
    {"OutCubic", Ease::OutCubic, {0.0f, 0.578125f, 0.875f, 0.984375f, 1.0f}},
    {"InOutCubic", Ease::InOutCubic, {0.0f, 0.0625f, 0.5f, 0.9375f, 1.0f}},
    {"InQuart", Ease::InQuart, {0.0f, 0.00390625f, 0.0625f, 0.31640625f, 1.0f}},
    {"OutQuart", Ease::OutQuart, {0.0f, 0.68359375f, 0.9375f, 0.99609375f, 1.0f}},
    {"InOutQuart", Ease::InOutQuart, {0.0f, 0.03125f, 0.5f, 0.96875f, 1.0f}},
    {"InQuint", Ease::InQuint, {0.0f, 0.0009765625f, 0.03125f, 0.237304688f, 1.0f}},
    {"OutQuint", Ease::OutQuint, {0.0f, 0.762695312f, 0.96875f, 0.999023438f, 1.0f}},
    {"InOutQuint", Ease::InOutQuint, {0.0f, 0.015625f, 0.5f, 0.984375f, 1.0f}},
    {"InExpo", Ease::InExpo, {0.0f, 0.0117647059f, 0.0588235294f, 0.247058824f, 1.0f}},
    {"OutExpo", Ease::OutExpo, {0.0f, 0.75f, 0.9375f, 0.984375f, 0.99609375f}},
    {"InOutExpo", Ease::InOutExpo, {0.0f, 0.0294117647f, 0.5f, 0.96875f, 0.998046875f}},
    {"InCirc", Ease::InCirc, {0.0f, 0.133974596f, 0.292893219f, 0.5f, 1.0f}},
    {"OutCirc", Ease::OutCirc, {0.0f, 0.5f, 0.707106781f, 0.866025404f, 1.0f}},
    {"InOutCirc", Ease::InOutCirc, {0.0f, 0.146446609f, 0.5f, 0.853553391f, 1.0f}},
    {"InBack", Ease::InBack, {0.0f, -0.0641365625f, -0.0876975f, 0.182590312f, 1.0f}},
    {"OutBack", Ease::OutBack, {0.0f, 0.817409688f, 1.0876975f, 1.06413656f, 1.0f}},
    {"InOutBack", Ease::InOutBack, {0.0f, -0.09375f, 0.5f, 1.09375f, 1.0f}},
    {"InElastic", Ease::InElastic, {0.0f, -0.00149485716f, 0.0441941739f, -0.292321259f, 1.0f}},
    {"OutElastic", Ease::OutElastic, {0.0f, 1.29232126f, 0.955805826f, 1.00149486f, 1.0f}},
    {"InOutElastic", Ease::InOutElastic, {0.0f, 0.022097087f, 0.500000001f, 0.977902913f, 1.0f}},
    {"InBounce", Ease::InBounce, {0.0f, 0.0169123781f, 0.0883883475f, 0.326640741f, 1.0f}},
    {"OutBounce", Ease::OutBounce, {0.0f, 0.673359259f, 0.911611652f, 0.983087622f, 1.0f}},
    {"InOutBounce", Ease::InOutBounce, {0.0f, 0.0883883475f, 0.5f, 0.911611652f, 1.0f}},
    {"Triangle", Ease::Triangle, {0.0f, 0.5f, 1.0f, 0.5f, 0.0f}},
};

// The other tests only see what the table holds, so a dropped row would go unnoticed without this
// count.
TEST(EaseTest, ThirtyOneCurves) {
    EXPECT_EQ(sizeof Curves / sizeof Curves[0], 31u);
}

TEST(EaseTest, CurvesAtQuarterPoints) {
    // The order must match Curve::values, as one index reads both.
    const float ts[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (const Curve& curve : Curves)
        for (int i = 0; i < 5; i++)
            EXPECT_NEAR(curve.function(ts[i]), curve.values[i], 1e-6) << curve.name << "(" << ts[i] << ")";
}

TEST(EaseTest, ProgressIsClampedFirst) {
    for (const Curve& curve : Curves) {
        // Compared with the curve's own ends rather than with 0 and 1, because not every curve
        // ends at 1: OutExpo(7) must equal OutExpo(1), which is 0.99609375, and Triangle ends at
        // 0.
        EXPECT_EQ(curve.function(-3.0f), curve.function(0.0f)) << curve.name;
        EXPECT_EQ(curve.function(7.0f), curve.function(1.0f)) << curve.name;
    }
    EXPECT_EQ(Ease::InQuad(-3.0f), 0.0f);
    EXPECT_EQ(Ease::InQuad(7.0f), 1.0f);
    EXPECT_EQ(Ease::OutCirc(2.0f), 1.0f);
}

TEST(EaseTest, ExactEndValues) {
    EXPECT_EQ(Ease::InExpo(1.0f), 1.0f);
    // This curve stops short of 1, at 1 - 1/256; InOutExpo stops at 1 - 1/512. Both are exact in
    // binary, so they can be compared without a tolerance.
    EXPECT_EQ(Ease::OutExpo(1.0f), 0.99609375f);
    EXPECT_EQ(Ease::InOutExpo(1.0f), 0.998046875f);
    EXPECT_EQ(Ease::OutQuint(0.0f), 0.0f); // starts at 0 like every curve
    EXPECT_EQ(Ease::InOutQuad(0.5f), 0.5f);
    EXPECT_EQ(Ease::InOutCubic(0.75f), 0.9375f);
    EXPECT_EQ(Ease::Triangle(0.5f), 1.0f);
    EXPECT_EQ(Ease::Triangle(1.0f), 0.0f);
}

TEST(EaseTest, SplitCurvesAreContinuousAtTheirSplit) {
    // The second formula starts where the first ends (InOutCirc too, but
    // with an infinite slope there).
    const char* names[] = {"InOutQuad", "InOutCubic", "InOutQuart", "InOutQuint", "InOutBack",
        "InOutBounce", "Triangle"};
    for (const char* name : names) {
        for (const Curve& curve : Curves) {
            // Names are matched by their text, so a curve renamed in the table must be renamed in
            // the list above too.
            if (strcmp(curve.name, name) != 0)
                continue;
            // The two points are 0.0001 apart, so a slope of up to 20 stays within the tolerance,
            // while a jump of more than 0.002 at the split fails.
            EXPECT_NEAR(curve.function(0.4999f), curve.function(0.5f), 2e-3) << name;
        }
    }
}

} // namespace
