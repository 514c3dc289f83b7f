// The scanline edge walker and the software polygon rasteriser: rows and
// crossings, clip zones, the ten fill variants with depth, textures and
// fog.

#include "SoftwareTestUtils.h"

#include <Engine/Rendering/Software/Scanline.h>

namespace {

using SR = SoftwareRenderer;
using PR = PolygonRasterizer;

// Coordinates, depths and texture positions are all given as multiples of this, so 10 * F is
// column 10 and F / 2 is half a unit.
const int F = 65536; // 1.0 in 16.16

class SoftwareEdges : public SoftwareCanvas {
protected:
    // The contour rows are static and shared by all edges, so a test has to call Prepare before
    // each new shape or it reads the extents left by the last one.
    static const Contour& Row(int y) { return SR::ContourBuffer[y]; }
};

TEST_F(SoftwareEdges, AnEdgeWritesTheRowsItCrossesItsBottomRowIncluded) {
    Scanline::Prepare(0, HEIGHT);
    SR::ContourBuffer[16].MinX = 1234;
    // The edge moves one column per row, from 10 at row 5 to 20 at row 15. The marker in row 16 is
    // written after Prepare, which would otherwise have reset it.
    Scanline::Process(10 * F, 5 * F, 20 * F, 15 * F);
    EXPECT_EQ(Row(5).MinX, 10);
    EXPECT_EQ(Row(15).MaxX, 20);
    EXPECT_EQ(Row(16).MinX, 1234) << "the row after the bottom vertex is not touched";
    // 0x7FFFFFFF is the reset value of MinX: larger than any column, so the first crossing
    // replaces it.
    EXPECT_EQ(Row(4).MinX, 0x7FFFFFFF);

    // A top above row 0 starts at row 0, its column advanced.
    Scanline::Prepare(0, HEIGHT);
    // The slope is again one column per row. Ten rows lie above the target, so the column has
    // advanced from 0 to 10 by row 0; starting at the vertex's own column would bend the edge.
    Scanline::Process(0, -10 * F, 20 * F, 10 * F);
    EXPECT_EQ(Row(0).MinX, 10);
    // Fractions are dropped toward zero: (10.9, 5.7) is (10, 5), -0.5 is 0.
    Scanline::Prepare(0, HEIGHT);
    Scanline::Process((int)(10.9 * F), (int)(5.7 * F), (int)(10.9 * F), 8 * F);
    EXPECT_EQ(Row(5).MinX, 10);
    Scanline::Process(-F / 2, 20 * F, -F / 2, 22 * F);
    EXPECT_EQ(Row(20).MinX, 0);

    // Prepare over no rows resets nothing.
    SR::ContourBuffer[3].MinX = 77;
    // The end row is exclusive, otherwise row 3 would have lost its marker.
    Scanline::Prepare(3, 3);
    EXPECT_EQ(Row(3).MinX, 77);
}

TEST_F(SoftwareEdges, CrossingsOutsideTheClipColumnsFallInTheirZones) {
    // The clip spans columns 10 to 29, so 30 is the first column past it. The edges below are
    // vertical, which gives the same crossing in each row and makes row 4 as good as any other.
    Graphics::CurrentClip = {true, 10, 0, 20, 48};
    Scanline::Prepare(0, 10);
    Scanline::Process(2 * F, 0, 2 * F, 9 * F);
    Scanline::Process(5 * F, 0, 5 * F, 9 * F);
    EXPECT_EQ(Row(4).MinX, 10);
    EXPECT_LT(Row(4).MaxX, Row(4).MinX) << "both crossings left of the clip: the row is empty";
    Scanline::Prepare(0, 10);
    // The same two crossings give a different MinX here than above: 5, not the clip column 10. The
    // walkers do not share this detail, so a change to one should not be copied blindly to the
    // others.
    Scanline::ProcessUVAffine({0, 0}, {0, 0}, 2 * F, 0, F, 2 * F, 9 * F, F);
    Scanline::ProcessUVAffine({0, 0}, {0, 0}, 5 * F, 0, F, 5 * F, 9 * F, F);
    EXPECT_EQ(Row(4).MinX, 5) << "the affine walker keeps the second edge's column";
    Scanline::Prepare(0, 10);
    Scanline::Process(30 * F, 0, 30 * F, 9 * F);
    EXPECT_EQ(Row(4).MaxX, 30) << "an edge on the clip's right column is in the right zone";

    // The depth walker with colour records the clip column as the cut
    // edge's column; the others keep the true one.
    Scanline::Prepare(0, 10);
    Scanline::ProcessDepth(0xFF0000, 0xFF0000, 2 * F, 0, F, 2 * F, 9 * F, F);
    EXPECT_EQ(Row(4).LeftX, 10);
    Scanline::Prepare(0, 10);
    Scanline::Process(0xFF0000, 0xFF0000, 2 * F, 0, 2 * F, 9 * F);
    EXPECT_EQ(Row(4).LeftX, 2);
}

TEST_F(SoftwareEdges, ColoursStepPerRowIn16Dot16) {
    // The ramp needs 256 rows, more than the usual canvas has, so a 300-row target is bound.
    // Adding it to Owned leaves its release to the fixture.
    Texture* tall = Texture::New(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 4, 300);
    Owned.push_back(tall);
    Bind(tall);
    Scanline::Prepare(0, 300);
    // Red falls from 255 to 0 over 255 rows, exactly 1.0 a row. The expected 0xFF0000 is not a
    // packed colour but 255 in 16.16, which is why green below has the same value; after 10 rows
    // 245 * 65536 remains.
    Scanline::Process(0xFF0000, 0, 0, 0, 0, 255 * F);
    EXPECT_EQ(Row(0).LeftR, 0xFF0000);
    EXPECT_EQ(Row(10).LeftR, 0xFF0000 - 10 * 65536);
    Scanline::Prepare(0, 300);
    Scanline::Process(0x00FF00, 0x00FF00, 1 * F, 0, 1 * F, 100 * F);
    EXPECT_EQ(Row(99).LeftG, 0xFF0000) << "equal ends: no step";
}

// ---------------------------------------------------------------------------
// Fills

class SoftwareFills : public SoftwareCanvas {
protected:
    // The polygon fills take a state whose Mode already holds flags, so it goes through
    // AlterBlendState first. At opacity 255 the normal mode becomes 0, the plain copy.
    BlendState Opaque() {
        BlendState state = {255, BlendMode_NORMAL, false, 0, 0, 0, NULL};
        SR::AlterBlendState(state);
        return state;
    }
    // The casts come before the multiplication so that it is done in 64 bits. Depth defaults to
    // 1.0 for shapes where it does not matter.
    static Vector3 P(int x, int y, int z = 1) { return {(int64)x * F, (int64)y * F, (int64)z * F}; }
    static Vector2 P2(int x, int y) { return {(int64)x * F, (int64)y * F}; }
};

TEST_F(SoftwareFills, FlatPolygonsFillWholeRowsAndCopyTheirColourWord) {
    Vector2 flat[3] = {P2(2, 8), P2(30, 8), P2(16, 8)};
    PR::DrawBasic(flat, 0xFFFFFFFF, 3, Opaque());
    EXPECT_EQ(CountPixels(0), WIDTH * HEIGHT) << "vertices on one row draw nothing";

    // Right and bottom are exclusive when filling: from 2 to 10 gives columns and rows 2 to 9, so
    // 64 pixels. The edge walker does write row 10, and the fill leaves it out, which keeps
    // adjoining polygons from overlapping.
    Vector2 square[4] = {P2(2, 2), P2(10, 2), P2(10, 10), P2(2, 10)};
    PR::DrawBasic(square, 0x12345678, 4, Opaque());
    EXPECT_EQ(Pixel(2, 2), 0x12345678u) << "the span fill writes the word whole";
    EXPECT_EQ(CountPixels(0x12345678), 64);

    BlendState none = {0, BlendMode_NORMAL, false, 0, 0, 0, NULL};
    SR::AlterBlendState(none);
    Vector2 other[4] = {P2(20, 2), P2(28, 2), P2(28, 10), P2(20, 10)};
    // The flags are passed directly here, past AlterBlendState, so DrawBasic has to reject the
    // invisible case itself.
    PR::DrawBasic(other, 0xFFFFFFFF, 4, {0, SR::BlendFlag_TRANSPARENT, false, 0, 0, 0, NULL});
    EXPECT_EQ(Pixel(20, 2), 0u) << "opacity 0, transparent: nothing";
    PR::DrawBasic(other, 0xFFFFFFFF, 4, {0, SR::BlendFlag_ADDITIVE, false, 0, 0, 0, NULL});
    EXPECT_EQ(Pixel(20, 2), 0xFF000000u) << "additive at 0 still runs the pixel function";
}

TEST_F(SoftwareFills, TheDepthBufferKeepsTheNearestAndIsUsedOnlyForItsTarget) {
    PR::SetDepthTest(true);
    ASSERT_NE(PR::DepthBuffer, nullptr);
    // Pixel (7, 7) lies in the first two squares, (22, 7) in the second alone, and (12, 12) in all
    // three. A smaller depth is nearer, and it is stored in 16.16, so 2 becomes 2 * 65536.
    Vector3 far[4] = {P(0, 0, 8), P(20, 0, 8), P(20, 20, 8), P(0, 20, 8)};
    Vector3 same[4] = {P(5, 5, 8), P(25, 5, 8), P(25, 25, 8), P(5, 25, 8)};
    Vector3 near[4] = {P(10, 10, 2), P(30, 10, 2), P(30, 30, 2), P(10, 30, 2)};
    PR::DrawDepth(far, 0xFF0000, 4, Opaque());
    PR::DrawDepth(same, 0x00FF00, 4, Opaque());
    PR::DrawDepth(near, 0x0000FF, 4, Opaque());
    EXPECT_EQ(Pixel(7, 7), 0xFFFF0000u) << "equal depth does not pass";
    EXPECT_EQ(Pixel(22, 7), 0xFF00FF00u);
    EXPECT_EQ(Pixel(12, 12), 0xFF0000FFu);
    EXPECT_EQ(PR::DepthBuffer[12 * WIDTH + 12], 2u * 65536);

    // Twice on the same target: one buffer, cleared again.
    uint32* buffer = PR::DepthBuffer;
    PR::SetDepthTest(true);
    EXPECT_EQ(PR::DepthBuffer, buffer);
    // The cleared value is the largest a uint32 holds, so anything nearer passes on the first
    // draw.
    EXPECT_EQ(PR::DepthBuffer[12 * WIDTH + 12], 0xFFFFFFFFu);

    // A larger target than the buffer was made for: depth is not used
    // there, and nothing reads or writes past the buffer.
    Texture* larger = Texture::New(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 128, 96);
    Owned.push_back(larger);
    Bind(larger);
    Vector3 big[4] = {P(0, 60, 4), P(127, 60, 4), P(127, 95, 4), P(0, 95, 4)};
    PR::DrawDepth(big, 0xFFFFFF, 4, Opaque());
    EXPECT_EQ(larger->Pixels[90 * 128 + 100], 0xFFFFFFFFu);
    // On a smaller target the larger buffer stays and w x h entries clear.
    PR::SetDepthTest(true);
    uint64 size = PR::DepthBufferSize;
    Texture* smaller = Texture::New(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 8, 8);
    Owned.push_back(smaller);
    Bind(smaller);
    // The 8 x 8 target needs entries 0 to 63. The marker at 64 shows that clearing stops there,
    // although the buffer kept from the larger target goes on.
    PR::DepthBuffer[64] = 5;
    PR::SetDepthTest(true);
    EXPECT_EQ(PR::DepthBufferSize, size);
    EXPECT_EQ(PR::DepthBuffer[63], 0xFFFFFFFFu);
    EXPECT_EQ(PR::DepthBuffer[64], 5u);
}

TEST_F(SoftwareFills, ADepthBufferThatCannotGrowIsNotUsed) {
    PR::SetDepthTest(true);
    uint32* buffer = PR::DepthBuffer;
    // A size whose bytes no address range holds: refused before any
    // allocation is tried, and the buffer fits no target afterwards.
    Texture huge = {};
    // Width times height times 4 bytes is close to 2 to the power of 66, more than 64 bits can
    // hold. If the product wrapped, a far too small size could look acceptable.
    huge.Width = huge.Height = 0xFFFFFFFF;
    huge.Pixels = Target->Pixels;
    Graphics::CurrentRenderTarget = &huge;
    {
        LogCapture log;
        PR::SetDepthTest(true);
    }
    // The real target has to be put back before the draws below, and before huge goes out of
    // scope, as the global pointer would otherwise be left dangling.
    Graphics::CurrentRenderTarget = Target;
    EXPECT_EQ(PR::DepthBuffer, buffer);
    // The old buffer is kept, but with a width of 0 it matches no real target, so depth is
    // ignored. That is why the second square, at equal depth, replaces the first one.
    EXPECT_EQ(PR::DepthBufferWidth, 0u);
    Vector3 square[4] = {P(0, 0, 4), P(8, 0, 4), P(8, 8, 4), P(0, 8, 4)};
    PR::DrawDepth(square, 0xFFFFFF, 4, Opaque());
    PR::DrawDepth(square, 0xFF0000, 4, Opaque());
    EXPECT_EQ(Pixel(2, 2), 0xFFFF0000u) << "without a depth buffer for the target both draw";
}

class SoftwareTexturedFills : public SoftwareFills {
protected:
    // 64 x 4 texels, column c in blue c * 4; column 10 transparent.
    Texture* Columns() {
        // The blue value tells which column was sampled: 0xC0 / 4 = 48. Column 10 is wholly 0, so
        // its alpha of 0 marks it as see-through.
        std::vector<uint32> texels(64 * 4);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 64; x++)
                texels[y * 64 + x] = x == 10 ? 0 : 0xFF000000 | (uint32)(x * 4);
        return MakeTexture(64, 4, texels);
    }
};

TEST_F(SoftwareTexturedFills, TexelCoordinatesWrapAndTransparentTexelsLeaveDepth) {
    Texture* texture = Columns();
    // u from -0.25 to 0.75 across 64 pixels: pixel 0 shows column 48.
    Vector3 quad[4] = {P(0, 0), P(64, 0), P(64, 2), P(0, 2)};
    // One unit of u is the whole texture, so each pixel moves by one texel. Pixel 0 is at -0.25 *
    // 64 = -16, which wraps to column 48, and pixel 26 falls on the transparent column 10.
    Vector2 uvs[4] = {{-F / 4, 0}, {3 * F / 4, 0}, {3 * F / 4, F / 2}, {-F / 4, F / 2}};
    int white[4] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    PR::SetDepthTest(true);
    PR::SetUseDepthBuffer(true);
    PR::DrawBlendAffine(texture, quad, uvs, white, 4, Opaque());
    EXPECT_EQ(Pixel(0, 0), 0xFF0000C0u);
    EXPECT_EQ(Pixel(16, 0), 0xFF000000u) << "u = 0";
    EXPECT_EQ(Pixel(26, 0), 0u) << "column 10 has alpha 0";
    EXPECT_EQ(PR::DepthBuffer[26], 0xFFFFFFFFu) << "a skipped texel writes no depth";
    EXPECT_EQ(PR::DepthBuffer[25], 65536u);

    // Fill clears the colours but not the depths, so the quad meets its own depth of 1.0 and is
    // rejected until the depth buffer is switched off below.
    Fill(0);
    PR::DrawPerspective(texture, quad, uvs, 0xFFFFFF, 4, Opaque());
    EXPECT_EQ(Pixel(0, 0), 0u) << "depth 1.0 again does not pass";
    PR::SetUseDepthBuffer(false);
    PR::DrawPerspective(texture, quad, uvs, 0xFF0000, 4, Opaque());
    // Pure red times pure blue is black. The alpha of 0xFF is what shows that the pixel was drawn,
    // as the canvas was filled with 0.
    EXPECT_EQ(Pixel(0, 0), 0xFF000000u) << "the colour tints the texel: red times blue";

    Texture empty = {};
    empty.Pixels = texture->Pixels;
    Fill(0);
    PR::DrawAffine(&empty, quad, uvs, 0xFFFFFF, 4, Opaque());
    EXPECT_EQ(CountPixels(0), WIDTH * HEIGHT) << "a texture of width 0 draws nothing";
}

TEST_F(SoftwareTexturedFills, ARampCutByTheClipShowsTheColoursOfTheUncutRamp) {
    Vector3 quad[4] = {P(0, 0), P(64, 0), P(64, 4), P(0, 4)};
    Vector2 quad2[4] = {P2(0, 0), P2(64, 0), P2(64, 4), P2(0, 4)};
    // Red rises from 0 at the left to 255 at column 64, about 159 at column 40. If the ramp
    // restarted at the clip's left edge, column 40 would be 10 / 34 of the way instead, about 75.
    int ramp[4] = {0x000000, 0xFF0000, 0xFF0000, 0x000000};
    Vector2 uvs[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    std::vector<uint32> whiteTexel(1, 0xFFFFFFFF);
    // A single white texel with all coordinates at 0 leaves the vertex colours unchanged, so the
    // textured fills can be held to the same rule as the plain one.
    Texture* white = MakeTexture(1, 1, whiteTexel);
    auto draws = [&](int which) {
        switch (which) {
        case 0:
            PR::DrawBasicBlend(quad2, ramp, 4, Opaque());
            break;
        case 1:
            PR::DrawBlendAffine(white, quad, uvs, ramp, 4, Opaque());
            break;
        case 2:
            PR::DrawBlendPerspective(white, quad, uvs, ramp, 4, Opaque());
            break;
        }
    };
    for (int which = 0; which < 3; which++) {
        Fill(0);
        Graphics::CurrentClip.Enabled = false;
        draws(which);
        // The uncut picture is the reference, so the check needs no exact colour and holds for
        // each fill's own rounding. Column 29, just left of the clip, must stay empty.
        uint32 uncut = Pixel(40, 1);
        Fill(0);
        Graphics::CurrentClip = {true, 30, 0, 34, 48};
        draws(which);
        EXPECT_EQ(Pixel(40, 1), uncut) << which;
        EXPECT_EQ(Pixel(29, 1), 0u) << which;
    }
}

TEST_F(SoftwareFills, FogFollowsItsEquationAndTable) {
    // These two checks come before any setter and so rest on the fog state the test starts with.
    // The amount runs from 0 to 256, making 128 half fog.
    EXPECT_EQ(PR::GetFogAmount(192.0f / 192.0f), 0);
    EXPECT_EQ(PR::GetFogAmount(384.0f / 192.0f), 128);
    PR::SetFogSmoothness(0.0f);
    EXPECT_EQ(PR::FogTable[255], 0);
    EXPECT_EQ(PR::FogTable[256], 256);
    // Smoothness sets the width of the steps: at 0.75 it is 256 * 0.25 = 64, so 63 drops to 0 and
    // 200 to 3 * 64 = 192. At 0 there is one step of 256, and at 1 the table returns its index.
    PR::SetFogSmoothness(0.75f);
    EXPECT_EQ(PR::FogTable[63], 0);
    EXPECT_EQ(PR::FogTable[64], 64);
    EXPECT_EQ(PR::FogTable[200], 192);
    PR::SetFogSmoothness(1.0f);
    EXPECT_EQ(PR::FogTable[100], 100);

    // With end equal to start the fog is a step, not a division by zero.
    PR::SetFogStart(0.5f);
    PR::SetFogEnd(0.5f);
    EXPECT_EQ(PR::GetFogAmount(1.5f), 0);
    EXPECT_EQ(PR::GetFogAmount(3.0f), 256);
    PR::SetFogEquation(FogEquation_Exp);
    // Exponential fog with density 0 is 1 - e^0 = 0 at whatever distance, so it leaves the picture
    // unfogged.
    PR::SetFogDensity(0.0f);
    EXPECT_EQ(PR::GetFogAmount(10.0f), 0);

    PR::SetFogColor(1, 0.5f, 0);
    EXPECT_EQ(PR::FogColor, 0xFF7F00u);
    // As with the blend colour, 2 * 255 = 510 keeps its low byte, 0xFE. The fog colour carries no
    // alpha.
    PR::SetFogColor(2, 0, 0);
    EXPECT_EQ(PR::FogColor, 0xFE0000u);
}

TEST_F(SoftwareTexturedFills, PolygonsDrawTheGoldenFrame) {
    Fill(0xFF102030);
    Vector3 tri[3] = {P(2, 2, 1), P(20, 4, 1), P(8, 20, 1)};
    int colors[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    PR::DrawShaded(tri, 0xFFAA00, 3, Opaque());
    Vector3 tri2[3] = {P(22, 2, 1), P(40, 6, 1), P(26, 20, 1)};
    PR::DrawBlendShaded(tri2, colors, 3, Opaque());

    PR::SetDepthTest(true);
    // The two triangles slope differently in depth, so which of them shows is settled pixel by
    // pixel and not by the order of drawing. SetDepthTest just above also clears the buffer for
    // them.
    Vector3 a[3] = {P(42, 2, 2), P(62, 2, 8), P(52, 20, 2)};
    Vector3 b[3] = {P(42, 18, 2), P(62, 18, 8), P(52, 0, 8)};
    PR::DrawBlendDepth(a, colors, 3, Opaque());
    PR::DrawDepth(b, 0xFFFF00, 3, Opaque());

    // Dividing column and row by 2 makes squares of 2 x 2 texels, and the parity of their sum
    // picks the colour: texel (2, 0) gives 1 and is white, texel (2, 2) gives 2 and is blue.
    std::vector<uint32> checker(64);
    for (int i = 0; i < 64; i++)
        checker[i] = ((i % 8) / 2 + (i / 8) / 2) % 2 ? 0xFFFFFFFF : 0xFF3050E0;
    Texture* texture = MakeTexture(8, 8, checker);
    Vector3 quad[4] = {P(4, 24, 1), P(28, 26, 4), P(28, 44, 4), P(2, 46, 1)};
    // Coordinates up to 2.0 repeat the texture twice each way, so the golden frame covers wrapping
    // too.
    Vector2 uvs[4] = {{0, 0}, {2 * F, 0}, {2 * F, 2 * F}, {0, 2 * F}};
    PR::DrawAffine(texture, quad, uvs, 0xFFFFFF, 4, Opaque());
    // Depth grows from 200 at the left to 900 at the right, so both the perspective and the fog
    // vary across the quad. It shares no pixels with the earlier shapes, so the depth test, still
    // on, does not hide it behind them.
    Vector3 quad2[4] = {P(34, 24, 200), P(60, 26, 900), P(60, 44, 900), P(32, 46, 200)};
    PR::SetUseFog(true);
    PR::SetFogColor(0.6f, 0.6f, 0.7f);
    PR::SetFogEnd(0.9f);
    int fade[4] = {0xFFFFFF, 0xFFFFFF, 0xFF8080, 0xFF8080};
    PR::DrawBlendPerspective(texture, quad2, uvs, fade, 4, Opaque());
    ExpectMatchesGolden("software_polygons");
}

} // namespace
