/*
 * Checks how PackBoxes lays out glyph boxes on a sheet, and that a missing font gives no sprite.
 * Each packing test fills a vector of boxes, calls Pack, then reads the positions written back
 * into the same boxes and the size of the sheet. A sheet that is too small grows by doubling, and
 * one that cannot hold the glyphs is refused with a printed message.
 */
#include <Engine/Diagnostics/Memory.h>
#include <Engine/FontFace.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Packs the glyphs; returns the sheet size, or {0, 0} for a refusal.
FT_PackageSize Pack(std::vector<FT_GlyphBox>& glyphs, int width, int height) {
    // The positions go straight into the vector's elements. The returned size is a block of its
    // own, copied and then freed here; null means refusal.
    FT_PackageSize* size = PackBoxes(glyphs.data(), (int)glyphs.size(), width, height);
    FT_PackageSize result = size ? *size : FT_PackageSize{0, 0};
    Memory::Free(size);
    return result;
}

TEST(FontFace, GlyphsThatDoNotFitGrowTheSheetHeightFirst) {
    std::vector<FT_GlyphBox> glyphs = {{1, -1, -1, 10, 10}, {2, -1, -1, 10, 10}};
    // Side by side the two would need 10 + 1 + 10 = 21 pixels, more than 16, so the height doubles
    // to 32 and they are stacked.
    FT_PackageSize size = Pack(glyphs, 16, 16);
    EXPECT_EQ(size.Width, 16);
    EXPECT_EQ(size.Height, 32);
    EXPECT_EQ(glyphs[0].X, 0);
    EXPECT_EQ(glyphs[0].Y, 0);
    EXPECT_EQ(glyphs[1].X, 0);
    EXPECT_EQ(glyphs[1].Y, 11); // below the first and its one-pixel margin
}

TEST(FontFace, GlyphsFillTheStripRightOfTheFirstBeforeGoingBelow) {
    std::vector<FT_GlyphBox> glyphs = {{1, 0, 0, 8, 8}, {2, 0, 0, 4, 4}, {3, 0, 0, 4, 4}, {4, 0, 0, 16, 2}};
    FT_PackageSize size = Pack(glyphs, 16, 16);
    EXPECT_EQ(size.Width, 16);
    EXPECT_EQ(size.Height, 16);
    // The second starts at 8 + 1 = 9, the third below it at 4 + 1 = 5. The fourth is as wide as
    // the sheet, so it goes under the first at 8 + 1 = 9; no margin is needed at the sheet's edge.
    int expected[][2] = {{0, 0}, {9, 0}, {9, 5}, {0, 9}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(glyphs[i].X, expected[i][0]) << "glyph " << i;
        EXPECT_EQ(glyphs[i].Y, expected[i][1]) << "glyph " << i;
    }
}

TEST(FontFace, EmptyGlyphsAreSkippedAndKeepTheirPlace) {
    // A box with no width or no height keeps the position it came with and takes no room, so the
    // third lands at the origin.
    std::vector<FT_GlyphBox> glyphs = {{1, 7, 9, 0, 12}, {2, 5, 5, 3, 0}, {3, -1, -1, 4, 4}};
    FT_PackageSize size = Pack(glyphs, 8, 8);
    EXPECT_EQ(size.Width, 8);
    EXPECT_EQ(glyphs[0].X, 7);
    EXPECT_EQ(glyphs[0].Y, 9);
    EXPECT_EQ(glyphs[1].X, 5);
    EXPECT_EQ(glyphs[2].X, 0);
}

TEST(FontFace, SheetsThatCannotHoldTheGlyphsAreRefused) {
    struct Case {
        const char* name;
        int width, height;
        FT_GlyphBox glyph;
        const char* printed;
    } cases[] = {
        {"no width to grow from", 0, 16, {1, 0, 0, 4, 4}, "package too big: 0 x 32\n"},
        {"a glyph wider than any sheet", 1, 1, {1, 0, 0, 200000, 1}, "package too big: 65536 x 65536\n"},
        {"a side that would overflow", 1 << 30, 1, {1, 0, 0, 4, 4}, "package too big: "},
    };
    for (const Case& c : cases) {
        std::vector<FT_GlyphBox> glyphs = {c.glyph};
        testing::internal::CaptureStdout();
        FT_PackageSize size = Pack(glyphs, c.width, c.height);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(size.Width, 0) << c.name;
        EXPECT_EQ(printed.rfind(c.printed, 0), 0u) << c.name << ": " << printed;
    }
}

TEST(FontFace, NoFontGivesASprite) {
    EXPECT_EQ(FontFace::SpriteFromFont(NULL, 12, "font.ttf"), nullptr);
}

} // namespace
