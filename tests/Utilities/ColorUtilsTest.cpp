/*
 * Runs tables of cases through the engine's colour helpers: packing channels into a 32-bit word,
 * splitting a word again, tinting and blending, swapping red and blue, and finding the nearest
 * palette entry. In a packed word alpha is the top byte, then red, green and blue, while channel
 * arrays hold red, green, blue, alpha. Extreme inputs stand beside ordinary ones, since the
 * helpers must give a defined result for each. The tests share no state and can run in any order.
 */
#include "TestUtils.h"

#include <Engine/Utilities/ColorUtils.h>

#include <vector>

namespace {

TEST(ColorUtilsTest, PackIntegerChannelsClamped) {
    // `rgb` is expected from the call without alpha, which sets the top byte to FF, and `rgba`
    // from the call with it. Channels clamp and do not wrap: 300 gives FF and -5 gives 00.
    struct Case {
        int r, g, b, a;
        uint32 rgb, rgba;
    } cases[] = {
        {300, -5, 128, 255, 0xFFFF0080, 0xFFFF0080},
        {0, 0, 0, 0, 0xFF000000, 0x00000000},
        {255, 255, 255, 128, 0xFFFFFFFF, 0x80FFFFFF},
        {0x12, 0x34, 0x56, 0x78, 0xFF123456, 0x78123456},
        {INT32_MIN, INT32_MAX, 256, -1, 0xFF00FFFF, 0x0000FFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorUtils::ToRGB(c.r, c.g, c.b), c.rgb) << c.r << " " << c.g << " " << c.b;
        EXPECT_EQ(ColorUtils::ToRGB(c.r, c.g, c.b, c.a), c.rgba) << c.a;
    }
}

// Float channels truncate toward zero after scaling, and every value that a
// float can hold (infinities, NaN, huge magnitudes) lands in 0..255.
TEST(ColorUtilsTest, PackFloatChannelsTruncatedAndSaturated) {
    // Scaling is by 255 and the fraction is dropped: 0.5 gives 127.5 and so 7F, 0.004 gives 1.02
    // and so 1, 0.0039 gives 0.99 and so 0.
    struct Case {
        float r, g, b, a;
        uint32 rgb, rgba;
    } cases[] = {
        {1.0f, 0.5f, 0.0f, 1.0f, 0xFFFF7F00, 0xFFFF7F00},
        {0.5f, 0.5f, 0.5f, 0.5f, 0xFF7F7F7F, 0x7F7F7F7F},
        {0.999f, 0.004f, 0.0039f, 0.0f, 0xFFFE0100, 0x00FE0100},
        {-0.001f, -1.0f, 2.0f, 1.5f, 0xFF0000FF, 0xFF0000FF},
        {NAN, NAN, NAN, NAN, 0xFF000000, 0x00000000},
        {INFINITY, -INFINITY, 1e30f, -1e30f, 0xFFFF00FF, 0x00FF00FF},
        {3e38f, -3e38f, 0.25f, 1e10f, 0xFFFF003F, 0xFFFF003F},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorUtils::ToRGB(c.r, c.g, c.b), c.rgb) << c.r << " " << c.g << " " << c.b;
        EXPECT_EQ(ColorUtils::ToRGB(c.r, c.g, c.b, c.a), c.rgba) << c.a;
        // The array forms must agree with the separate channels. ToRGB ignores the fourth element
        // and still gives full alpha.
        float rgba[4] = {c.r, c.g, c.b, c.a};
        EXPECT_EQ(ColorUtils::ToRGB(rgba), c.rgb);
        EXPECT_EQ(ColorUtils::ToRGBA(rgba), c.rgba);
    }
}

TEST(ColorUtilsTest, SeparateToBytesAndFloats) {
    uint8 bytes[4] = {};
    ColorUtils::Separate(0x80FF4020u, bytes);
    // Alpha, the top byte of the word, goes last in the array.
    EXPECT_EQ(std::vector<uint8>(bytes, bytes + 4), (std::vector<uint8>{0xFF, 0x40, 0x20, 0x80}));
    // The 9s show which elements are written: SeparateRGB must leave the fourth alone.
    uint8 rgb[4] = {9, 9, 9, 9};
    ColorUtils::SeparateRGB(0x80FF4020u, rgb);
    EXPECT_EQ(std::vector<uint8>(rgb, rgb + 4), (std::vector<uint8>{0xFF, 0x40, 0x20, 9}));

    float floats[4] = {};
    ColorUtils::Separate(0x80FF0033u, floats);
    EXPECT_FLOAT_EQ(floats[0], 1.0f);
    EXPECT_FLOAT_EQ(floats[1], 0.0f);
    EXPECT_FLOAT_EQ(floats[2], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(floats[3], 0x80 / 255.0f);
    // -1 is no possible channel value, so finding it afterwards proves that the alpha element was
    // not written.
    float rgbFloats[4] = {-1, -1, -1, -1};
    ColorUtils::SeparateRGB(0x80FF0033u, rgbFloats);
    EXPECT_FLOAT_EQ(rgbFloats[0], 1.0f);
    EXPECT_FLOAT_EQ(rgbFloats[3], -1.0f);
}

// Float channels to bytes keep the low byte of the scaled value (2.0 gives
// 254), but negative, NaN and enormous values never reach an undefined
// conversion: they give 0, 0 and 255.
TEST(ColorUtilsTest, SeparateFloatsToBytesWrapsSafely) {
    // Each input is used for all four channels. 300.0 scales to 76500, which is 298 * 256 + 212,
    // so 212 is kept; 2.0 scales to 510 and keeps 254.
    struct Case {
        float in;
        uint8 out;
    } cases[] = {
        {0.0f, 0},        {1.0f, 255},       {0.5f, 127},     {2.0f, 254},
        {-0.5f, 0},       {-1e30f, 0},       {NAN, 0},        {-INFINITY, 0},
        {1e30f, 255},     {INFINITY, 255},   {0.9999f, 254},  {300.0f, 76500 & 0xFF},
    };
    for (const Case& c : cases) {
        float in[4] = {c.in, c.in, c.in, c.in};
        // No case expects 1, so a channel left unwritten cannot pass for a right one.
        uint8 out[4] = {1, 1, 1, 1};
        ColorUtils::SeparateRGB(in, out);
        EXPECT_EQ(out[0], c.out) << c.in;
        EXPECT_EQ(out[2], c.out) << c.in;
        EXPECT_EQ(out[3], 1) << "alpha untouched";
        ColorUtils::Separate(in, out);
        EXPECT_EQ(out[3], c.out) << c.in;
    }
}

TEST(ColorUtilsTest, TintBlendMultiply) {
    // Results carry a zero top byte, whatever alpha went in. The amount runs from 0 to 256, not
    // 255. A quarter up from 0 is 63.75 and gives 3F; a quarter down from 255 floors the step to
    // -64 and gives 191, BF.
    struct Case {
        const char* name;
        uint32 result, expected;
    } cases[] = {
        {"tint white by orange", ColorUtils::Tint(0xFFFFFFFF, 0xFF8000), 0xFF8000},
        {"tint grey by white", ColorUtils::Tint(0x808080, 0xFFFFFF), 0x808080},
        {"tint by black", ColorUtils::Tint(0xFF123456, 0x000000), 0x000000},
        {"tint none of the way", ColorUtils::Tint(0xFF123456, 0x000000, 0), 0x123456},
        {"tint all the way", ColorUtils::Tint(0xFF808080, 0x00FF00, 256), ColorUtils::Tint(0x808080, 0x00FF00)},
        {"blend halfway", ColorUtils::Blend(0xFF0000, 0x0000FF, 128), 0x7F007F},
        {"blend none", ColorUtils::Blend(0xAA123456, 0x00FEDCBA, 0), 0x123456},
        {"blend all", ColorUtils::Blend(0xAA123456, 0xBBFEDCBA, 256), 0xFEDCBA},
        {"blend up a quarter", ColorUtils::Blend(0x000000, 0xFFFFFF, 64), 0x3F3F3F},
        {"blend down a quarter (steps down floor)", ColorUtils::Blend(0xFFFFFF, 0x000000, 64), 0xBFBFBF},
        {"multiply by grey", ColorUtils::Multiply(0xFFFFFF, 0x808080), 0x808080},
        {"multiply by white", ColorUtils::Multiply(0xFF123456, 0xFFFFFF), 0x123456},
        {"multiply by black", ColorUtils::Multiply(0xFF123456, 0x000000), 0x000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.name << std::hex << " got 0x" << c.result;
}

TEST(ColorUtilsTest, ConvertSwapsRedAndBlueAndSetsAlpha) {
    uint32 pixels[] = {0x00112233, 0xFF0000FF, 0x80FF0000, 0x12345678};
    // The count of 3 leaves the fourth pixel out, which must stay as it was.
    ColorUtils::ConvertFromARGBtoABGR(pixels, 3);
    EXPECT_EQ(pixels[0], 0xFF332211u);
    EXPECT_EQ(pixels[1], 0xFFFF0000u);
    EXPECT_EQ(pixels[2], 0xFF0000FFu);
    EXPECT_EQ(pixels[3], 0x12345678u) << "beyond count";
    ColorUtils::ConvertFromABGRtoARGB(pixels, 1);
    EXPECT_EQ(pixels[0], 0xFF112233u);
    // A count of zero or below converts nothing.
    ColorUtils::ConvertFromABGRtoARGB(pixels, 0);
    ColorUtils::ConvertFromABGRtoARGB(pixels, -4);
    EXPECT_EQ(pixels[0], 0xFF112233u);
}

TEST(ColorUtilsTest, NearestColor) {
    // `index` is the expected position in the palette. In the first case 0x000000 and 0x141414
    // both lie at 3 * 10^2 = 300 from the colour, and the earlier one wins. An empty palette gives
    // 0.
    struct Case {
        uint8 r, g, b;
        std::vector<uint32> palette;
        uint32 index;
    } cases[] = {
        {10, 10, 10, {0x000000, 0x141414, 0x000000}, 0}, // first of equals
        {10, 10, 10, {0xFFFFFF, 0x0A0A0A}, 1},
        {255, 0, 0, {0x00FF00, 0xFF0000, 0xFF0000}, 1}, // exact match stops
        {0, 0, 0, {}, 0},
        {255, 255, 255, {0x000000}, 0}, // no entry closer than 3 * 255^2
        {200, 10, 10, {0x000000, 0xFF0A0A00 | 0xC8, 0x00C80A0A}, 2}, // alpha ignored
    };
    for (const Case& c : cases) {
        std::vector<uint32> palette = c.palette;
        EXPECT_EQ(ColorUtils::NearestColor(c.r, c.g, c.b, palette.data(), (uint32)palette.size()), c.index)
            << (int)c.r << " " << (int)c.g << " " << (int)c.b;
    }
    // A null palette gives index 0 even when the count claims five entries.
    EXPECT_EQ(ColorUtils::NearestColor(1, 2, 3, NULL, 5), 0u);
}

} // namespace
