// Software shapes: lines, rectangles, circles and the polygon calls of the
// drawing natives, each pixel plotted once and every buffer bounded.

#include "SoftwareTestUtils.h"

namespace {

using SR = SoftwareRenderer;

const uint32 White = 0xFFFFFFFF, Red = 0xFFFF0000, Black = 0xFF000000;
// Two additions give 62 + 62 = 124 = 0x7C, far below 255, so a second plot changes the value
// instead of being lost in saturation.
const uint32 Once = 0xFF3E3E3E, Twice = 0xFF7C7C7C;

class SoftwareShapes : public SoftwareCanvas {
protected:
    // Additive quarter-white over black (opacity 63): a pixel drawn once
    // reads (63 x 255) >> 8 = 0x3E in each channel, drawn twice 0x7C.
    void AddQuarterWhite() {
        Fill(Black);
        Graphics::SetBlendMode(BlendMode_ADD);
        SetColor(1, 1, 1, 0.25f);
    }
    // Matches exactly two plots. Three would read 0xFFBABABA, which is why the rectangle test also
    // counts the pixels drawn once.
    int CountDrawnTwice() const { return CountPixels(Twice); }
};

TEST_F(SoftwareShapes, LinesDrawBothEndsAndOnlyInsideTheClip) {
    SetColor(1, 1, 1);
    Graphics::StrokeLine(5, 5, 5, 5);
    EXPECT_EQ(CountPixels(White), 1);
    EXPECT_EQ(Pixel(5, 5), White);

    Fill(0);
    // The clip starts at column 10 and is 10 wide, so column 19 is the last one drawn.
    Graphics::CurrentClip = {true, 10, 0, 10, 48};
    Graphics::StrokeLine(0, 2, 40, 2);
    EXPECT_EQ(Row(2, White, 0, 24), "..........##########....");
    Graphics::CurrentClip.Enabled = false;

    // Ends two billion pixels away: cut before they are walked.
    Fill(0);
    // Each end fits a 32-bit int, but their distance of 4e9 does not.
    Graphics::StrokeLine(-2e9f, 30, 2e9f, 30);
    EXPECT_EQ(Row(30, White), std::string(WIDTH, '#'));
    Fill(0);
    // The slope is exactly 1, so the cut at the canvas edge must keep column i on row i.
    Graphics::StrokeLine(-1e9f, -1e9f, 1e9f, 1e9f);
    for (int i = 0; i < HEIGHT; i++)
        EXPECT_EQ(Pixel(i, i), White) << i;
}

TEST_F(SoftwareShapes, RectangleOutlinesPlotEachBorderPixelOnce) {
    AddQuarterWhite();
    Graphics::StrokeRectangle(2, 2, 3, 3);
    EXPECT_EQ(CountPixels(Once), 8);
    EXPECT_EQ(Pixel(3, 3), Black);
    // The top and bottom sides share one row here, and the left and right sides share one column
    // in the next call, so drawing four sides blindly would plot pixels twice.
    Graphics::StrokeRectangle(10, 10, 6, 1); // one row
    Graphics::StrokeRectangle(20, 10, 1, 6); // one column
    Graphics::StrokeRectangle(30, 10, 1, 1);
    EXPECT_EQ(CountDrawnTwice(), 0);
    // Nothing is cleared between the calls, so the 8 pixels of the first outline still count.
    EXPECT_EQ(CountPixels(Once), 8 + 6 + 6 + 1);
}

TEST_F(SoftwareShapes, FillRectangleTruncatesItsCorners) {
    SetColor(1, 0, 0);
    // The edges 10.7 and 15.7 are cut to 10 and 15, giving columns 10 to 14. Rounding would start
    // at column 11.
    Graphics::FillRectangle(10.7f, 10.2f, 5, 5);
    EXPECT_EQ(CountPixels(Red), 25);
    EXPECT_EQ(Pixel(10, 10), Red);
    EXPECT_EQ(Pixel(14, 14), Red);
    // Placed by the model-view translation less the floored view position.
    Fill(0);
    // The column is 4 - floor(2.5) = 2. Subtracting the unfloored 2.5 would leave 1.5 and land in
    // column 1.
    CanvasView.X = 2.5f;
    Graphics::Translate(4, 1, 0);
    Graphics::FillRectangle(0, 0, 1, 1);
    EXPECT_EQ(Pixel(2, 1), Red);
}

TEST_F(SoftwareShapes, CircleOutlinesPlotEachPixelOnce) {
    AddQuarterWhite();
    // Mirrored octants share their points on the axes, where a plain eight-way plot would draw
    // twice.
    Graphics::StrokeCircle(20, 20, 6, 1);
    Graphics::StrokeCircle(45, 20, 0, 1);
    Graphics::StrokeCircle(45, 35, 5.5f, 1);
    EXPECT_EQ(CountDrawnTwice(), 0);
    EXPECT_EQ(Pixel(20, 14), Once) << "the top of the circle";
    EXPECT_EQ(Pixel(45, 20), Once) << "a circle of radius 0 is its centre";
}

TEST_F(SoftwareShapes, FilledCircleClippedOnTheRightReachesTheClipsLastColumn) {
    SetColor(1, 0, 0);
    Graphics::CurrentClip = {true, 0, 0, 20, 48};
    Graphics::FillCircle(20, 20, 8);
    EXPECT_EQ(Pixel(19, 20), Red);
    EXPECT_EQ(Pixel(20, 20), 0u);
    EXPECT_EQ(Pixel(12, 20), Red) << "a row covers cx - px to cx + px - 1";
    EXPECT_EQ(Pixel(11, 20), 0u);
    Graphics::CurrentClip.Enabled = false;

    Fill(0);
    // A filled circle of radius 0 covers nothing, unlike the stroked one, which plots its centre.
    // The ellipse calls draw nothing at any of these pixels either.
    Graphics::FillCircle(30, 30, 0);
    Graphics::StrokeEllipse(10, 10, 8, 8);
    Graphics::FillEllipse(10, 10, 8, 8);
    EXPECT_EQ(CountPixels(0), WIDTH * HEIGHT);
}

TEST_F(SoftwareShapes, ThickCirclesAreRingsOrFilledCircles) {
    SetColor(1, 1, 1);
    Graphics::StrokeCircle(20, 20, 10, 4);
    EXPECT_EQ(Pixel(20, 20), 0u);
    EXPECT_EQ(Pixel(20, 9), White) << "outer radius 12 reaches row 8..9";
    EXPECT_EQ(Pixel(20, 13), 0u) << "inner radius 8";
    Fill(0);
    Graphics::StrokeCircle(20, 20, 5, 10);
    EXPECT_EQ(Pixel(20, 20), White) << "thickness 2r fills";

    // The hole may lie wholly left of the clip while the ring shows.
    Fill(0);
    // The radii are 40 and 60 about column -55, so on row 20 the hole ends near column -15 and the
    // ring near column 5.
    Graphics::StrokeCircle(-55, 20, 50, 20);
    EXPECT_EQ(Pixel(0, 20), White);
}

TEST_F(SoftwareShapes, TargetsTallerThanTheRowTablesAreDrawnInTheirFirstRows) {
    Texture* tall = Texture::New(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 8, SR::MAX_ROWS + 100);
    Owned.push_back(tall);
    // Target still points at the 64 x 48 canvas, so the checks below read tall->Pixels directly
    // instead of calling Pixel().
    Bind(tall);
    SetColor(1, 0, 0);
    Graphics::FillCircle(4, SR::MAX_ROWS - 2, 30);
    Graphics::StrokeCircle(4, SR::MAX_ROWS - 2, 30, 8);
    Graphics::FillTriangle(0, SR::MAX_ROWS - 20, 8, SR::MAX_ROWS + 50, 0, SR::MAX_ROWS + 90);
    // Starts on the last row that may be drawn; the other 49 rows must be dropped.
    Graphics::FillRectangle(0, SR::MAX_ROWS - 1, 8, 50);
    EXPECT_EQ(tall->Pixels[(SR::MAX_ROWS - 1) * 8], Red);
    EXPECT_EQ(tall->Pixels[SR::MAX_ROWS * 8], 0u);
}

TEST_F(SoftwareShapes, PolygonCallsFillTheirRowsAndTextureInTexels) {
    SetColor(0, 0, 1);
    Graphics::FillTriangle(10, 5, 20, 15, 0, 15);
    EXPECT_EQ(Row(4, 0xFF0000FF, 0, 24), std::string(24, '.'));
    EXPECT_EQ(Pixel(10, 6), 0xFF0000FFu);
    EXPECT_EQ(Pixel(10, 15), 0u) << "the row of the lowest vertex is not filled";
    EXPECT_EQ(Pixel(10, 14), 0xFF0000FFu);

    // Texture coordinates in texels: an 8 x 8 texture over a 16 x 16 quad
    // shows each texel twice.
    std::vector<uint32> texels(64);
    for (int i = 0; i < 64; i++)
        texels[i] = (i % 8 < 4) ? 0xFFFF0000 : 0xFF00FF00;
    Texture* texture = MakeTexture(8, 8, texels);
    Fill(0);
    SetColor(1, 1, 1);
    // Half a texel per pixel: the 4 red texels fill columns 30 to 37 and green starts at 38.
    // Vertex colours of -1 have all bits set, which is white.
    SR::DrawQuadTextured(texture, 30, 10, 46, 10, 46, 26, 30, 26, -1, -1, -1, -1, 0, 0, 8, 0, 8, 8, 0, 8);
    EXPECT_EQ(Row(12, 0xFFFF0000, 30, 46), "########........");
    EXPECT_EQ(Row(12, 0xFF00FF00, 30, 46), "........########");

    // An empty texture draws nothing; more than 16 vertices use the first 16.
    Texture empty = {};
    Fill(0);
    SR::DrawTriangleTextured(&empty, 0, 0, 10, 0, 0, 10, -1, -1, -1, 0, 0, 1, 0, 0, 1);
    EXPECT_EQ(CountPixels(0), WIDTH * HEIGHT);
    float xs[20], ys[20], us[20] = {0}, vs[20] = {0};
    int colors[20];
    for (int i = 0; i < 20; i++) {
        // Sixteen steps of 0.39 radians make nearly a full turn about (40, 30). The last four
        // vertices sit at (0, 0), so using them would stretch the shape to the corner.
        xs[i] = i < 16 ? 40.0f + 8.0f * cosf(i * 0.39f) : 0.0f;
        ys[i] = i < 16 ? 30.0f + 8.0f * sinf(i * 0.39f) : 0.0f;
        colors[i] = -1;
    }
    SR::DrawShapeTextured(texture, 20, xs, ys, colors, us, vs);
    EXPECT_EQ(Pixel(2, 2), 0u) << "vertices past 16 would reach the corner";
    EXPECT_NE(Pixel(40, 30), 0u);
}

TEST_F(SoftwareShapes, ShapesDrawTheGoldenFrame) {
    Fill(0xFF101820);
    SetColor(1, 1, 0);
    Graphics::StrokeLine(1, 1, 30, 12);
    Graphics::StrokeLine(30, 1, 1, 20);
    SetColor(0, 1, 1);
    Graphics::StrokeRectangle(34, 2, 12, 8);
    // Overlaps the outline in columns 40 to 45 of rows 6 to 9, so the frame also depends on the
    // drawing order.
    SetColor(1, 0.5f, 0, 0.5f);
    Graphics::FillRectangle(40, 6, 12, 8);
    SetColor(1, 1, 1);
    Graphics::StrokeCircle(10, 32, 7, 1);
    SetColor(0.3f, 0.6f, 1, 0.7f);
    Graphics::FillCircle(26, 32, 8);
    SetColor(1, 0.2f, 0.6f);
    Graphics::StrokeCircle(44, 32, 8, 3);
    SetColor(1, 1, 1);
    SR::FillTriangleBlend(50, 16, 63, 16, 56, 28, 0xFF0000, 0x00FF00, 0x0000FF);
    SR::FillQuadBlend(50, 36, 63, 36, 63, 47, 50, 47, 0xFFFFFF, 0xFF0000, 0x000000, 0x0000FF);
    ExpectMatchesGolden("software_shapes");
}

} // namespace
