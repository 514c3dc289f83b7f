// Software sprite and texture drawing: placement and flips about the
// pivot, clipping, rotation and scale, palettes and palette index lines,
// deformation, and source rectangles that leave their sheet.

#include "SoftwareTestUtils.h"

#include <cmath>

namespace {

using SR = SoftwareRenderer;

const uint32 R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF, Y = 0xFFFFFF00, O = 0x00000000;

class SoftwareSprites : public SoftwareCanvas {
protected:
    // The checks read texel (0, 0) as yellow, (1, 0) as red, (7, 0) as green, (0, 4) as blue, (4,
    // 4) as white and (7, 7) as alpha 0.
    Texture* Quadrants() { return MakeTexture(8, 8, QuadrantPixels()); }
    // A row of distinct colours: column c is 0xFF0000c0 + c.
    Texture* Ramp(int width, int height) {
        // The row goes into the green byte, so texel (3, 1) is 0xFF0001C3. Widths up to 64 keep
        // 0xC0 + x inside the blue byte.
        std::vector<uint32> pixels(width * height);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                pixels[y * width + x] = 0xFF000000 | (uint32)(y << 8) | (uint32)(0xC0 + x);
        return MakeTexture(width, height, pixels);
    }
};

TEST_F(SoftwareSprites, AFlippedFrameCoversTheSameColumnsMirroredAboutThePivot) {
    Texture* ramp = Ramp(32, 1);
    SoftwareTestSprite sprite(ramp);
    // With offset -16 the frame at x 30 covers columns 14 to 45. Mirrored about 30 it covers the
    // same columns, because the pivot is the frame's middle; a mirror one pixel off would touch
    // column 13 or 46.
    sprite.AddFrame(0, 0, 32, 1, -16, 0);
    Graphics::DrawSprite(&sprite.Sprite, 0, 0, 30, 1, false, false, 1, 1, 0);
    Graphics::DrawSprite(&sprite.Sprite, 0, 0, 30, 3, true, false, 1, 1, 0);
    for (int i = 0; i < 32; i++) {
        EXPECT_EQ(Pixel(14 + i, 1), 0xFF0000C0u + i) << i;
        EXPECT_EQ(Pixel(14 + i, 3), 0xFF0000C0u + 31 - i) << i;
    }
    EXPECT_EQ(Pixel(13, 3), 0u);
    EXPECT_EQ(Pixel(46, 3), 0u);
}

TEST_F(SoftwareSprites, AFrameCutByTheClipStartsAtTheMatchingSourceColumn) {
    Texture* ramp = Ramp(16, 1);
    SoftwareTestSprite sprite(ramp);
    sprite.AddFrame(0, 0, 16, 1, 0, 0);
    Graphics::CurrentClip = {true, 10, 0, 40, 48};
    // The frame starts at column 4, so column 10 must show source column 10 - 4 = 6. The flipped
    // frame below ends at column 19, so its column 10 shows 19 - 10 = 9.
    Graphics::DrawSprite(&sprite.Sprite, 0, 0, 4, 0, false, false, 1, 1, 0);
    Graphics::DrawSprite(&sprite.Sprite, 0, 0, 20, 1, true, false, 1, 1, 0); // covers 4..19
    EXPECT_EQ(Pixel(9, 0), 0u);
    EXPECT_EQ(Pixel(10, 0), 0xFF0000C6u);
    EXPECT_EQ(Pixel(19, 0), 0xFF0000CFu);
    EXPECT_EQ(Pixel(10, 1), 0xFF0000C9u) << "flipped: column 6 from the right";
    EXPECT_EQ(Pixel(19, 1), 0xFF0000C0u);
}

TEST_F(SoftwareSprites, RotationTurnsAndScaleGrowsAboutThePivot) {
    Texture* ramp = Ramp(4, 2);
    SoftwareTestSprite sprite(ramp);
    sprite.AddFrame(0, 0, 4, 2, 0, 0);
    sprite.AddFrame(0, 0, 4, 2, -2, -1);
    // A quarter turn (index 512): texel (k, 0) lands at (20, 20 + k), texel
    // (k, 1) at (19, 20 + k).
    Graphics::DrawSprite(&sprite.Sprite, 0, 0, 20, 20, false, false, 1, 1, (float)M_PI / 2);
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(Pixel(20, 20 + k), 0xFF0000C0u + k) << k;
        EXPECT_EQ(Pixel(19, 20 + k), 0xFF0001C0u + k) << k;
    }
    // Exactly 4 x 2 pixels changed, so the turn leaves no hole and draws no texel twice side by
    // side.
    EXPECT_EQ(CountPixels(0), WIDTH * HEIGHT - 8);

    // Scale 2 without rotation doubles the frame and its offsets.
    Fill(0);
    // The offsets (-2, -1) become (-4, -2), so the frame starts at (36, 18) and covers 8 x 4 = 32
    // pixels.
    Graphics::DrawSprite(&sprite.Sprite, 0, 1, 40, 20, false, false, 2, 2, 0);
    EXPECT_EQ(Pixel(36, 18), 0xFF0000C0u);
    EXPECT_EQ(Pixel(37, 19), 0xFF0000C0u);
    EXPECT_EQ(Pixel(43, 21), 0xFF0001C3u);
    EXPECT_EQ(CountPixels(0), WIDTH * HEIGHT - 32);
}

TEST_F(SoftwareSprites, TexturesCopyUnscaledOrScaleIntoTheirRectangle) {
    Texture* quadrants = Quadrants();
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 2, 2, 8, 8);
    EXPECT_EQ(Pixel(2, 2), Y);
    EXPECT_EQ(Pixel(9, 2), G);
    EXPECT_EQ(Pixel(9, 9), 0u) << "alpha 0 is skipped";
    // Each texel covers 2 x 2 pixels: column 21 is still texel 0, column 22 is texel 1 and column
    // 35 is texel 7.
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 20, 2, 16, 16);
    EXPECT_EQ(Pixel(21, 3), Y);
    EXPECT_EQ(Pixel(22, 2), R);
    EXPECT_EQ(Pixel(35, 17), 0u);
    EXPECT_EQ(Pixel(33, 17), W);
    // A source rectangle past the texture is cut to it.
    Fill(0);
    // Texels 4 to 7 are all that is left of the 50 asked for. They are not stretched over the 8
    // destination columns, so column 44 stays empty.
    Graphics::DrawTexture(quadrants, 4, 4, 50, 50, 40, 30, 8, 8);
    EXPECT_EQ(Pixel(40, 30), W);
    EXPECT_EQ(Pixel(44, 30), 0u);
}

TEST_F(SoftwareSprites, FrameRectanglesAndSheetNumbersOutsideTheSpriteDrawOnlyWhatExists) {
    Texture* quadrants = Quadrants();
    SoftwareTestSprite sprite(quadrants);
    // The frame spans sheet columns -4 to 3 and rows 4 to 11, of which columns 0 to 3 and rows 4
    // to 7 exist. Drawn at (10, 10), that part lands on columns 14 to 17 and rows 10 to 13.
    sprite.AddFrame(-4, 4, 8, 8, 0, 0); // half left of the sheet, half below it
    sprite.AddFrame(0, 0, 8, 8, 0, 0, 3);
    Graphics::DrawSprite(&sprite.Sprite, 0, 0, 10, 10, false, false, 1, 1, 0);
    EXPECT_EQ(Pixel(14, 10), B) << "sheet column 0 lands 4 pixels in";
    EXPECT_EQ(Pixel(13, 10), 0u);
    EXPECT_EQ(Pixel(10, 14), 0u) << "nothing below the sheet";
    EXPECT_EQ(CountPixels(0), WIDTH * HEIGHT - 16) << "the 4 x 4 part on the sheet";
    Fill(0);
    // Both flips put the frame on columns 22 to 29 and rows 2 to 9, with its missing left half now
    // on the right and its missing lower half on top.
    Graphics::DrawSprite(&sprite.Sprite, 0, 0, 30, 10, true, true, 1, 1, 0);
    EXPECT_EQ(CountPixels(0), WIDTH * HEIGHT - 16);
    EXPECT_EQ(Pixel(25, 9), B) << "flipped both ways: sheet (0, 4) at the far corner";
    EXPECT_EQ(Pixel(22, 6), B);
    Fill(0);
    // Rotation with scale is checked loosely: some blue must show, wherever it lands.
    Graphics::DrawSprite(&sprite.Sprite, 0, 0, 30, 10, false, false, 1.5f, 1.5f, 0.3f);
    EXPECT_GT(CountPixels(B), 0);
    Graphics::DrawSprite(&sprite.Sprite, 0, 1, 0, 30, false, false, 1, 1, 0);
    EXPECT_EQ(Pixel(0, 30), 0u) << "sheet 3 does not exist";
}

TEST_F(SoftwareSprites, PalettedSheetsSkipIndexZeroAndTransparentColours) {
    std::vector<uint32> indices = {0, 1, 2, 3};
    Texture* sheet = MakeTexture(4, 1, indices);
    // From here on the pixel values are palette indexes, not ARGB colours.
    sheet->Paletted = true;
    SoftwareTestSprite sprite(sheet);
    sprite.AddFrame(0, 0, 4, 1, 0, 0);
    Graphics::UsePalettes = true;
    Graphics::PaletteColors[7][1] = R;
    Graphics::PaletteColors[7][2] = 0x00FFFFFF;
    Graphics::PaletteColors[7][3] = G;
    Fill(B);
    Graphics::DrawSprite(&sprite.Sprite, 0, 0, 0, 0, false, false, 1, 1, 0, 7);
    // Columns 0 and 2 keep the background for different reasons: index 0 is skipped whatever its
    // colour, and index 2 has a colour with alpha 0.
    EXPECT_EQ(Row(0, B, 0, 4), "#.#.");
    EXPECT_EQ(Pixel(1, 0), R);
    EXPECT_EQ(Pixel(3, 0), G);
    // Palette numbers wrap to 0..255.
    Graphics::DrawSprite(&sprite.Sprite, 0, 0, 0, 1, false, false, 1, 1, 0, 256 + 7);
    EXPECT_EQ(Pixel(1, 1), R);
    // Palette index lines choose the palette by the destination row.
    Graphics::PaletteColors[9][1] = W;
    Graphics::UsePaletteIndexLines = true;
    Graphics::PaletteIndexLines[2] = 9;
    Graphics::DrawSprite(&sprite.Sprite, 0, 0, 0, 2, false, false, 1, 1, 0, 7);
    // The same row at scale 2, where index 1 covers columns 22 and 23; scaled drawing must also
    // prefer the line's palette 9 to the 7 passed in.
    Graphics::DrawSprite(&sprite.Sprite, 0, 0, 20, 2, false, false, 2, 2, 0, 7);
    EXPECT_EQ(Pixel(1, 2), W);
    EXPECT_EQ(Pixel(22, 2), W);
    Graphics::UsePaletteIndexLines = false;
    Graphics::UsePalettes = false;
    // ResetSoftwareState puts the two flags back as well; the table is zeroed here so that row 2
    // does not stay on palette 9 for later tests.
    memset(Graphics::PaletteIndexLines, 0, sizeof Graphics::PaletteIndexLines);
}

TEST_F(SoftwareSprites, WithoutTextureBlendingSpritesAreCopiedOpaque) {
    Texture* quadrants = Quadrants();
    SoftwareTestSprite sprite(quadrants);
    sprite.AddFrame(0, 0, 8, 8, 0, 0);
    SetColor(1, 1, 1, 0.5f);
    Fill(B);
    Graphics::DrawSprite(&sprite.Sprite, 0, 0, 0, 0, false, false, 1, 1, 0);
    EXPECT_EQ(Pixel(1, 1), R);
    Graphics::TextureBlend = true;
    Graphics::DrawSprite(&sprite.Sprite, 0, 0, 10, 0, false, false, 1, 1, 0);
    // Opacity 0.5 becomes 127. Red is (127 x 255) >> 8 = 0x7E and the blue background keeps (128 x
    // 255) >> 8 = 0x7F.
    EXPECT_EQ(Pixel(11, 1), 0xFF7E007Fu);
}

TEST_F(SoftwareSprites, DeformationShiftsEachRowWithinTheClip) {
    Texture* quadrants = Quadrants();
    SoftwareTestSprite sprite(quadrants);
    sprite.AddFrame(0, 0, 8, 8, 0, 0);
    SR::UseSpriteDeform = true;
    // Row 1 moves from columns 2 to 9 to columns 5 to 12. Row 2 moves to -3 to 4, so column 0
    // shows texel 3 and column 4 shows texel 7. Row 0 has shift 0 and stays.
    SR::SpriteDeformBuffer[1] = 3;
    SR::SpriteDeformBuffer[2] = -5;
    Graphics::DrawSprite(&sprite.Sprite, 0, 0, 2, 0, false, false, 1, 1, 0);
    EXPECT_EQ(Pixel(2, 0), Y);
    EXPECT_EQ(Pixel(5, 1), R);
    EXPECT_EQ(Pixel(4, 1), 0u);
    EXPECT_EQ(Pixel(0, 2), R) << "columns shifted left of the clip are dropped";
    EXPECT_EQ(Pixel(4, 2), G);
}

TEST_F(SoftwareSprites, SpritesDrawTheGoldenFrame) {
    Fill(0xFF303030);
    Texture* quadrants = Quadrants();
    SoftwareTestSprite sprite(quadrants);
    sprite.AddFrame(0, 0, 8, 8, -4, -4);
    const bool flips[4][2] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (int i = 0; i < 4; i++)
        Graphics::DrawSprite(&sprite.Sprite, 0, 0, 6 + i * 11, 6, flips[i][0], flips[i][1], 1, 1, 0);
    // Scale grows from 1 to 1.75 and the angle from 0 to 1.8 radians, with the odd sprites
    // flipped.
    for (int i = 0; i < 4; i++)
        Graphics::DrawSprite(&sprite.Sprite, 0, 0, 8 + i * 14, 22, i & 1, false, 1 + i * 0.25f, 1 + i * 0.25f,
            i * 0.6f);
    Graphics::DrawSpritePart(&sprite.Sprite, 0, 0, 2, 2, 4, 4, 52, 6, false, false, 1, 1, 0);
    Graphics::SetTintEnabled(true);
    Graphics::SetTintColor(0, 0.5f, 1, 0.6f);
    Graphics::DrawSprite(&sprite.Sprite, 0, 0, 8, 40, false, false, 1, 1, 0);
    Graphics::SetTintEnabled(false);
    // Needed for the opacity and the additive mode below to count, since sprites are otherwise
    // copied opaque.
    Graphics::TextureBlend = true;
    Graphics::SetBlendMode(BlendMode_ADD);
    SetColor(1, 1, 1, 0.5f);
    Graphics::DrawSprite(&sprite.Sprite, 0, 0, 22, 40, false, false, 2, 1, 0);
    // Back to normal before the texture is drawn; the 0.5 opacity set above still applies to it.
    Graphics::SetBlendMode(BlendMode_NORMAL);
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 36, 34, 24, 12);
    ExpectMatchesGolden("software_sprites");
}

} // namespace
