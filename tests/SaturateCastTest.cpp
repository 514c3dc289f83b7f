/*
 * Checks that converting a floating-point value to an integer drops the fraction toward zero,
 * stops at the target type's nearest limit when out of range, and turns NaN into 0.
 */
#include "TestUtils.h"

#include <Engine/Includes/Standard.h>

namespace {

TEST(SaturateCastTest, TruncatesTowardZeroAndClampsWithZeroForNaN) {
    struct Case {
        double in;
        int32 out;
    } cases[] = {
        {0.0, 0},
        {1.9, 1},
        {-1.9, -1},
        {2147483647.0, INT32_MAX},
        {2147483648.0, INT32_MAX},
        {-2147483648.0, INT32_MIN},
        {-2147483649.0, INT32_MIN},
        {1e30, INT32_MAX},
        {-1e30, INT32_MIN},
        {INFINITY, INT32_MAX},
        {-INFINITY, INT32_MIN},
        {NAN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaturateCast<int32>(c.in), c.out) << c.in;
}

TEST(SaturateCastTest, OtherWidths) {
    EXPECT_EQ(SaturateCast<uint8>(300.0f), 255);
    EXPECT_EQ(SaturateCast<uint8>(-5.0f), 0);
    EXPECT_EQ(SaturateCast<int16>(-40000.0), INT16_MIN);
    EXPECT_EQ(SaturateCast<uint32>(4294967296.0), UINT32_MAX);
    // 9.3e18 is just past INT64_MAX, about 9.22e18, so the limit itself must come back.
    EXPECT_EQ(SaturateCast<int64>(9.3e18), INT64_MAX);
    EXPECT_EQ(SaturateCast<int64>(-9.3e18), INT64_MIN);
    // Needs more than 32 bits, and .7 is dropped, not rounded up.
    EXPECT_EQ(SaturateCast<int64>(123456789012.7), 123456789012LL);
    EXPECT_EQ(SaturateCast<uint64>(NAN), 0u);
}

} // namespace
