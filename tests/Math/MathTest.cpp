/*
 * Pins exact results of the integer trig tables, the two random generators and the float helpers.
 * The tests of the tables share a fixture that builds them before each test, so one test may wipe
 * them without harm to the next. The tests of seeded generators set the seed first, because it is
 * global state and each draw replaces it. Expected integers are compared exactly, so a change in
 * rounding or in the seed arithmetic shows up here.
 */
#include "TestUtils.h"

#include <Engine/Math/Math.h>
#include <Engine/Math/Random.h>

namespace {

class MathTablesTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so the test that clears the tables leaves nothing
    // broken behind.
    void SetUp() override { Math::Init(); }
};

// The number in a name is both the units in a full turn and, for sine and cosine, the peak value.
// Sin1024 of 128 is an eighth of a turn: 1024 * 0.7071 = 724.08, stored as 724. Angles wrap, so
// 1025 reads the same entry as 1 and -1 the same as 1023. The tangent at a quarter turn has no
// finite value and is pinned to INT32_MIN, or half of that for Tan256.
TEST_F(MathTablesTest, SineAndCosineEntries) {
    struct Case {
        const char* name;
        int (*function)(int);
        int angle;
        int expected;
    } cases[] = {
        {"Sin1024", Math::Sin1024, 0, 0},
        {"Sin1024", Math::Sin1024, 256, 1024},
        {"Sin1024", Math::Sin1024, 128, 724},
        {"Sin1024", Math::Sin1024, 1, 6},
        {"Sin1024", Math::Sin1024, 1024 + 1, 6},
        {"Sin1024", Math::Sin1024, -1, -6},
        {"Sin1024", Math::Sin1024, 1023, -6},
        {"Sin1024", Math::Sin1024, 512, 0},
        {"Sin1024", Math::Sin1024, 768, -1024},
        {"Cos1024", Math::Cos1024, 0, 1024},
        {"Cos1024", Math::Cos1024, 256, 0},
        {"Cos1024", Math::Cos1024, 512, -1024},
        {"Cos1024", Math::Cos1024, 768, 0},
        {"Sin512", Math::Sin512, 128, 512},
        {"Sin512", Math::Sin512, 260, -25},
        {"Sin512", Math::Sin512, 384, -512},
        {"Cos512", Math::Cos512, 256, -512},
        {"Sin256", Math::Sin256, 64, 256},
        {"Sin256", Math::Sin256, 130, -13}, // -25 >> 1 rounds down
        {"Sin256", Math::Sin256, 192, -256},
        {"Sin256", Math::Sin256, 256 + 64, 256},
        {"Cos256", Math::Cos256, 0, 256},
        {"Cos256", Math::Cos256, 128, -256},
        {"Tan1024", Math::Tan1024, 256, INT32_MIN},
        {"Tan1024", Math::Tan1024, 768, INT32_MIN},
        {"Tan1024", Math::Tan1024, 0, 0},
        {"Tan512", Math::Tan512, 128, INT32_MIN},
        {"Tan512", Math::Tan512, 384, INT32_MIN},
        {"Tan256", Math::Tan256, 64, -1073741824},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.function(c.angle), c.expected) << c.name << "(" << c.angle << ")";
}

// Index i of 256 and index 2 * i of 512 are the same angle. The shift rounds toward minus
// infinity, unlike a division by 2: -25 >> 1 is -13, where -25 / 2 would be -12.
TEST_F(MathTablesTest, QuarterTurnTablesAreHalvedHalfTurnTables) {
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(Math::Sin256(i), Math::Sin512(2 * i) >> 1) << i;
        EXPECT_EQ(Math::Cos256(i), Math::Cos512(2 * i) >> 1) << i;
        EXPECT_EQ(Math::Tan256(i), Math::Tan512(2 * i) >> 1) << i;
    }
}

TEST_F(MathTablesTest, SineTablesStayInRangeAndAreOdd) {
    for (int i = 0; i < 1024; i++) {
        EXPECT_LE(abs(Math::Sin1024(i)), 1024) << i;
        EXPECT_LE(abs(Math::Cos1024(i)), 1024) << i;
    }
    // Away from the exact quarter points, sin(-x) = -sin(x) up to the cut.
    for (int i = 1; i < 256; i++)
        EXPECT_NEAR(Math::Sin1024(-i), -Math::Sin1024(i), 1) << i;
}

// Ratios run to one less than the table's name: 1023 already gives the full quarter turn of 256,
// and 1024 is out of range and gives 0. A negative ratio gives the negated result of its positive
// twin, for the arc cosine too, so ACos1024 does not follow the mathematical function below zero.
TEST_F(MathTablesTest, InverseEntries) {
    struct Case {
        const char* name;
        int (*function)(int);
        int ratio;
        int expected;
    } cases[] = {
        {"ASin1024", Math::ASin1024, 1023, 256},
        {"ASin1024", Math::ASin1024, 0, 0},
        {"ASin1024", Math::ASin1024, 1024, 0},
        {"ASin1024", Math::ASin1024, -1023, -256},
        {"ASin1024", Math::ASin1024, -1024, 0}, // beyond the table on the negative side
        {"ASin1024", Math::ASin1024, INT32_MIN, 0},
        {"ACos1024", Math::ACos1024, 0, 256},
        {"ACos1024", Math::ACos1024, 1023, 0},
        {"ACos1024", Math::ACos1024, -1, -Math::ACos1024(1)},
        {"ASin512", Math::ASin512, 511, 128},
        {"ASin512", Math::ASin512, 512, 0},
        {"ASin512", Math::ASin512, -512, 0},
        {"ACos512", Math::ACos512, 0, 128},
        {"ASin256", Math::ASin256, 255, 64},
        {"ASin256", Math::ASin256, -255, -64},
        {"ASin256", Math::ASin256, -256, 0},
        {"ACos256", Math::ACos256, 0, 64},
        {"ACos256", Math::ACos256, 256, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.function(c.ratio), c.expected) << c.name << "(" << c.ratio << ")";
}

TEST_F(MathTablesTest, ClearingZeroesTablesAndSeed) {
    Math::ClearTrigLookupTables();
    EXPECT_EQ(Math::Cos1024(0), 0);
    EXPECT_EQ(Math::Sin256(64), 0);
    EXPECT_EQ(Math::ASin512(511), 0);
    // Clearing also resets the seed, and a zero seed stays zero: the draw below returns the lower
    // bound and leaves the seed at 0.
    EXPECT_EQ(Math::RSDK_GetRandSeed(), 0);
    EXPECT_EQ(Math::RSDK_RandomIntegerSeeded(0, 10, 99), 0);
    EXPECT_EQ(Math::RSDK_GetRandSeed(), 0);

    Math::CalculateTrigAngles();
    EXPECT_EQ(Math::Cos1024(0), 1024);
    EXPECT_EQ(Math::Sin256(64), 256);
}

// The rows form one chain: each draw starts from the seed the row before it left, so rows cannot
// be reordered, added or removed in the middle without new numbers for those after them.
TEST(MathRandomTest, RSDKSequenceFromSeedOne) {
    struct Case {
        int min, max;
        int expected;
        int seedAfter;
    } cases[] = {
        {0, 100, 13, 662824084},
        {0, 100, 83, -1778682749},
        {-50, 50, 10, -1084965762},
        {10, 3, 5, 836760821},
        {0, 1 << 30, 937194977, 2111915288},
        {7, 7, 7, -759193129},
    };
    Math::RSDK_SetRandSeed(1);
    for (const Case& c : cases) {
        EXPECT_EQ(Math::RSDK_RandomInteger(c.min, c.max), c.expected) << c.min << ".." << c.max;
        EXPECT_EQ(Math::RSDK_GetRandSeed(), c.seedAfter);
    }
}

// Swapped bounds give the same draw as ordered ones, and equal bounds return that bound. Reseeding
// with 1 before each draw makes the seeds comparable.
TEST(MathRandomTest, RSDKBoundsInEitherOrderAndEqualBounds) {
    Math::RSDK_SetRandSeed(1);
    EXPECT_EQ(Math::RSDK_RandomInteger(100, 0), 13);
    EXPECT_EQ(Math::RSDK_GetRandSeed(), 662824084);

    Math::RSDK_SetRandSeed(1);
    EXPECT_EQ(Math::RSDK_RandomInteger(5, 5), 5);
    EXPECT_EQ(Math::RSDK_GetRandSeed(), 662824084); // advanced all the same

    Math::RSDK_SetRandSeed(1);
    EXPECT_EQ(Math::RSDK_RandomIntegerSeeded(0, 100, 12345), 13); // the third argument has no part
}

TEST(MathRandomTest, RSDKExtremeBoundsStayDefined) {
    Math::RSDK_SetRandSeed(12345);
    for (int i = 0; i < 1000; i++) {
        int v = Math::RSDK_RandomInteger(INT32_MIN, INT32_MAX);
        (void)v; // the range wraps; what matters is that nothing overflows
        int w = Math::RSDK_RandomInteger(-10, 10);
        EXPECT_GE(w, -10);
        // The upper bound is exclusive, the lower one inclusive.
        EXPECT_LT(w, 10);
    }
}

// Each value is the new seed scaled to the unit range: 1607012381 / 2^31 is about 0.74832.
TEST(RandomTest, SeededSequence) {
    const struct {
        int32 seed;
        float value;
    } expected[] = {
        {1607012381, 0.7483234405517578f},
        {1592976018, 0.7417872548103333f},
        {1029645411, 0.4794660210609436f},
        {1714083936, 0.7981825470924377f},
        {1215009049, 0.5657826662063599f},
    };
    Random::SetSeed(0); // 0 stands for the default seed
    EXPECT_EQ(Random::Seed, 1938465012);
    for (const auto& e : expected) {
        EXPECT_EQ(Random::Get(), e.value);
        EXPECT_EQ(Random::Seed, e.seed);
    }
}

// Reseeding with 77 before each call repeats the same draw, so the scaled results can be worked
// out from the first one.
TEST(RandomTest, MaxAndRangeScaleTheSameDraw) {
    Random::SetSeed(77);
    float first = Random::Get();
    Random::SetSeed(77);
    EXPECT_FLOAT_EQ(Random::Max(10.0f), first * 10.0f);
    Random::SetSeed(77);
    EXPECT_FLOAT_EQ(Random::Range(-4.0f, 4.0f), -4.0f + first * 8.0f);
}

TEST(MathFloatTest, Helpers) {
    EXPECT_EQ(Math::Atan(0.0f, 0.0f), 0.0f);
    // The C library's atan2(0, -0.0) is pi, so the 0 expected here holds the origin as a special
    // case, whatever the sign of its zero.
    EXPECT_EQ(Math::Atan(-0.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(Math::Atan(0.0f, 1.0f), 1.5707964f); // atan2(y = 1, x = 0)
    EXPECT_FLOAT_EQ(Math::Atan(-1.0f, 0.0f), 3.1415927f);

    // With the bounds reversed the first one wins: 5 is below 10, so 10 comes back.
    EXPECT_EQ(Math::Clamp(5.0f, 10.0f, 0.0f), 10.0f);
    EXPECT_EQ(Math::Clamp(5.0f, 0.0f, 10.0f), 5.0f);
    EXPECT_EQ(Math::Clamp(-5.0f, 0.0f, 10.0f), 0.0f);
    EXPECT_TRUE(std::isnan(Math::Max(1.0f, NAN))); // b when unordered
    EXPECT_EQ(Math::Max(NAN, 1.0f), 1.0f);
    EXPECT_EQ(Math::Min(NAN, 1.0f), 1.0f);

    // -0.0 == 0.0 in this comparison, so the sign of the returned zero is not checked.
    EXPECT_EQ(Math::Sign(-0.0f), 0.0f);
    EXPECT_EQ(Math::Sign(NAN), 0.0f);
    EXPECT_EQ(Math::Sign(-3.0f), -1.0f);
    EXPECT_EQ(Math::Sign(2.0f), 1.0f);

    EXPECT_EQ(Math::Distance(0.0f, 0.0f, 3.0f, 4.0f), 5.0f);
    EXPECT_EQ(Math::Hypot(2.0f, 3.0f, 6.0f), 7.0f);
    EXPECT_EQ(Math::Abs(-2.5f), 2.5f);
}

// Rounds up to a power of two. Above 2^30 the next power does not fit an int, so the result is 0,
// as it is for zero and negative input.
TEST(MathFloatTest, CeilPOT) {
    const int cases[][2] = {
        {1, 1}, {2, 2}, {3, 4}, {5, 8}, {848, 1024}, {1024, 1024}, {1 << 30, 1 << 30},
        {0, 0}, {-7, 0}, {(1 << 30) + 1, 0}, {INT32_MAX, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Math::CeilPOT(c[0]), c[1]) << c[0];
}

TEST(MathFloatTest, RandomStaysInUnitRange) {
    srand(3);
    for (int i = 0; i < 1000; i++) {
        float r = Math::Random();
        EXPECT_GE(r, 0.0f);
        EXPECT_LE(r, 1.0f);
        float m = Math::RandomRange(2.0f, 4.0f);
        EXPECT_GE(m, 2.0f);
        EXPECT_LE(m, 4.0f);
    }
}

} // namespace
