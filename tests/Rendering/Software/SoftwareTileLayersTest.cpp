// Software tile layer drawing: the per-line scan records of parallax,
// deformation and custom scan lines, tile sizes other than 16, the
// collision overlay and palettes, against a reference of what each screen
// pixel shows.

#include "SoftwareTestUtils.h"

#include <Engine/Scene/SceneLayer.h>

namespace {

using SR = SoftwareRenderer;

// The colour of pixel (x, y) of tile t: distinct per tile and per pixel,
// so that flips and offsets show.
uint32 TileColor(int tile, int x, int y) {
    // The parts stay in their own bytes for 8 tiles of up to 32 x 32: the largest are 8 x 28 = 224
    // and 31 x 8 = 248. Adding 1 to the tile keeps red above zero for tile 0. For example,
    // TileColor(1, 3, 0) is 0xFF380018.
    return 0xFF000000 | (uint32)(tile + 1) * 28 << 16 | (uint32)y * 8 << 8 | (uint32)x * 8;
}

// Draws one layer over a generated sheet and compares the canvas with Expected(), which works out
// each pixel straight from the layer's cells. Tests call MakeTiles, then MakeLayer, then change
// scroll infos or cells, because MakeLayer replaces the layer and its scroll infos.
class SoftwareTiles : public SoftwareCanvas {
protected:
    enum { TILES = 8 };
    SceneLayer Layer;
    // Belongs to the base class's Owned list through MakeTexture and is freed there; Sprite
    // belongs to this class.
    Texture* Sheet = NULL;
    SoftwareTestSprite* Sprite = NULL;

    void TearDown() override {
        Layer.Dispose();
        delete Sprite;
        Scene::TileSpriteInfos.clear();
        // The collision test allocates these tables and hands them to the scene, so they are freed
        // here before the list is cleared.
        for (TileConfig* table : Scene::TileCfg)
            Memory::Free(table);
        Scene::TileCfg.clear();
        Scene::TileWidth = Scene::TileHeight = 16;
        Scene::TileCount = 0;
        Scene::EmptyTile = 0;
        Scene::Frame = 0;
        Scene::ShowTileCollisionFlag = 0;
        // Comes last because it frees the sheet, which the sprite deleted above refers to.
        SoftwareCanvas::TearDown();
    }

    // TILES tiles of tw x th in a row of one sheet; tile index TILES - 1
    // is the empty tile.
    void MakeTiles(int tw, int th) {
        Scene::TileWidth = tw;
        Scene::TileHeight = th;
        Scene::TileCount = TILES;
        Scene::EmptyTile = TILES - 1;
        std::vector<uint32> pixels((size_t)tw * TILES * th);
        for (int t = 0; t < TILES; t++)
            for (int y = 0; y < th; y++)
                for (int x = 0; x < tw; x++)
                    pixels[(size_t)y * tw * TILES + t * tw + x] = TileColor(t, x, y);
        Sheet = MakeTexture(tw * TILES, th, pixels);
        // Replaces the pointer without freeing the old sprite, so a test that calls MakeTiles
        // again must clear TileSpriteInfos and delete Sprite first.
        Sprite = new SoftwareTestSprite(Sheet);
        Scene::TileSpriteInfos.assign(TILES, TileSpriteInfo());
        for (int t = 0; t < TILES; t++) {
            // The sprite is new, so frame t gets index t, as FrameIndex below expects.
            Sprite->AddFrame(t * tw, 0, tw, th, 0, 0);
            Scene::TileSpriteInfos[t].Sprite = &Sprite->Sprite;
            Scene::TileSpriteInfos[t].FrameIndex = t;
        }
    }

    // A w x h layer whose cell (x, y) holds tile (x + y) % (TILES - 1),
    // with one scroll info moving with the view.
    void MakeLayer(int w, int h, int flags = 0) {
        Layer.Dispose();
        Layer = SceneLayer(w, h);
        Layer.Flags = flags;
        // Rows lie 1 << WidthInBits cells apart, which need not equal w, so cells are addressed by
        // shift. The modulus of 7 leaves out index 7, the empty tile.
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                Layer.Tiles[x + (y << Layer.WidthInBits)] = (uint32)((x + y) % (TILES - 1));
        SetScrollInfos(1);
    }
    void SetScrollInfos(int count) {
        Memory::Free(Layer.ScrollInfos);
        // Zeroed memory leaves ConstantParallax and CanDeform at 0, so an entry neither drifts nor
        // deforms until a test asks for it.
        Layer.ScrollInfos = (ScrollingInfo*)Memory::Calloc(count, sizeof(ScrollingInfo));
        Layer.ScrollInfoCount = count;
        for (int i = 0; i < count; i++)
            Layer.ScrollInfos[i].RelativeParallax = 256;
    }

    // What the screen pixel shows: the layer pixel at the view's position
    // plus (x, y), vertically wrapped, horizontally wrapped when the layer
    // repeats; 0 outside it.
    uint32 Expected(int x, int y) {
        int tw = Scene::TileWidth, th = Scene::TileHeight;
        int64 lx = x + (int64)CanvasView.X, ly = y + (int64)CanvasView.Y;
        int64 width = (int64)Layer.Width * tw, height = (int64)Layer.Height * th;
        // A plain % would give a negative row above the layer. View y -9 over a height of 80 must
        // become row 71.
        ly = SoftwareDraw::FloorMod(ly, height);
        if (Layer.Flags & 2)
            lx = SoftwareDraw::FloorMod(lx, width);
        // The 0 matches the cleared canvas, so untouched pixels compare equal. This holds after
        // Draw(), which clears to 0, but not over another background.
        if (lx < 0 || lx >= width)
            return 0;
        uint32 word = Layer.Tiles[lx / tw + ((ly / th) << Layer.WidthInBits)];
        // The word also carries flip and collision bits, which must not reach the tile comparison.
        int tile = word & TILE_INDEX_MASK;
        if (tile == Scene::EmptyTile)
            return 0;
        int px = lx % tw, py = ly % th;
        if (word & TILE_FLIPX_MASK)
            px = tw - 1 - px;
        if (word & TILE_FLIPY_MASK)
            py = th - 1 - py;
        return TileColor(tile, px, py);
    }
    // The first pixel that differs from the reference, or "".
    std::string FirstDifference() {
        // Stops at the first mismatch, so a failing test prints one position and its two colours
        // rather than thousands of lines.
        for (int y = 0; y < HEIGHT; y++)
            for (int x = 0; x < WIDTH; x++)
                if (Pixel(x, y) != Expected(x, y)) {
                    char text[96];
                    snprintf(text, sizeof text, "(%d, %d): 0x%08X for 0x%08X", x, y, Pixel(x, y), Expected(x, y));
                    return text;
                }
        return "";
    }
    void Draw() {
        Fill(0);
        Graphics::DrawSceneLayer(&Layer, &CanvasView, 0, true);
    }
};

TEST_F(SoftwareTiles, HorizontalParallaxShowsTheLayerInEveryTileSize) {
    const int sizes[][2] = {{16, 16}, {8, 8}, {24, 24}, {32, 32}, {8, 16}, {32, 24}};
    const float positions[][2] = {{0, 0}, {5, 3}, {-40, 0}, {37, -9}, {-5, 100}, {130, 7}};
    for (const auto& size : sizes) {
        // The infos point at the sprite, so they go before it is deleted. On the first pass Sprite
        // is NULL and the delete does nothing.
        Scene::TileSpriteInfos.clear();
        delete Sprite;
        MakeTiles(size[0], size[1]);
        for (int flags : {0, 2}) {
            MakeLayer(6, 5, flags);
            // The bits are added to the cell, so it keeps its tile index: cell (2, 1) is still
            // tile 3, now mirrored.
            Layer.Tiles[2 + (1 << Layer.WidthInBits)] |= TILE_FLIPX_MASK;
            Layer.Tiles[3 + (2 << Layer.WidthInBits)] |= TILE_FLIPY_MASK | TILE_FLIPX_MASK;
            // The views start before, inside and beyond the layer. At x 130 a layer of 6 tiles of
            // 8 pixels ends at 48, so it shows nothing unless it repeats.
            for (const auto& position : positions) {
                CanvasView.X = position[0];
                CanvasView.Y = position[1];
                Draw();
                EXPECT_EQ(FirstDifference(), "") << size[0] << " x " << size[1] << " tiles, flags " << flags
                                                 << ", view at " << position[0] << ", " << position[1];
            }
        }
    }
}

TEST_F(SoftwareTiles, ALayerLeftOfTheViewLeavesItsColumnsAndRepeatsWrap) {
    MakeTiles(16, 16);
    MakeLayer(4, 3);
    // The layer's column 0 lands on screen column 40, and the columns before it must keep the
    // cleared value.
    CanvasView.X = -40;
    Draw();
    EXPECT_EQ(Pixel(39, 0), 0u);
    EXPECT_EQ(Pixel(40, 0), TileColor(0, 0, 0));

    // A 100-pixel repeating layer scrolled to -5 starts its lines at 95.
    Scene::TileSpriteInfos.clear();
    delete Sprite;
    // Five tiles of 20 pixels make a width that is not a power of two, so wrapping by a bit mask
    // would fail. Layer column 95 is pixel 15 of cell 4.
    MakeTiles(20, 16);
    MakeLayer(5, 3, 2);
    CanvasView.X = -5;
    Draw();
    EXPECT_EQ(Pixel(0, 0), TileColor(4, 15, 0));
    EXPECT_EQ(Pixel(5, 0), TileColor(0, 0, 0));
}

TEST_F(SoftwareTiles, TileRunsStopAtTheClipsRightEdge) {
    MakeTiles(16, 16);
    MakeLayer(8, 4);
    Fill(0xFF123456);
    Graphics::CurrentClip = {true, 0, 0, 20, 48};
    // Drawn directly, since Draw() would clear the marker colour. The clip ends inside the second
    // tile, whose pixel 3 is the last one shown in column 19.
    Graphics::DrawSceneLayer(&Layer, &CanvasView, 0, true);
    EXPECT_EQ(Pixel(19, 0), TileColor(1, 3, 0));
    EXPECT_EQ(Pixel(20, 0), 0xFF123456u);
    EXPECT_EQ(CountPixels(0xFF123456), (WIDTH - 20) * HEIGHT);
}

TEST_F(SoftwareTiles, DeformationShiftsOnlyLinesThatMayDeformAndWrapsItsTable) {
    MakeTiles(16, 16);
    MakeLayer(8, 4, 2);
    SetScrollInfos(2);
    Layer.ScrollInfos[0].CanDeform = 1;
    for (int line = 8; line < 16 * (int)Layer.ScrollIndexCount; line++)
        Layer.ScrollIndexes[line] = 1;
    for (int i = 0; i < SceneLayer::DEFORM_LINES; i++)
        Layer.DeformSetA[i] = 3;
    // Puts the split below the last canvas row, so the whole canvas reads table A.
    Layer.DeformSplitLine = HEIGHT;
    Draw();
    EXPECT_EQ(Pixel(0, 0), TileColor(0, 3, 0)) << "line 0 deforms";
    EXPECT_EQ(Pixel(0, 8), TileColor(0, 0, 8)) << "line 8 scrolls with an entry that does not";

    // Table B from entry 511 on: past 1024 lines it wraps to its start.
    Texture* tall = Texture::New(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 16, 600);
    Owned.push_back(tall);
    // Bind also resets the view to the origin. Draw() would clear Target and not this texture, so
    // the layer is drawn directly below.
    Bind(tall);
    Layer.DeformSplitLine = 0;
    Layer.DeformOffsetB = 511;
    for (int i = 0; i < SceneLayer::DEFORM_LINES; i++)
        Layer.DeformSetB[i] = 1 + i % 7;
    for (int line = 0; line < 16 * (int)Layer.ScrollIndexCount; line++)
        Layer.ScrollIndexes[line] = 0;
    Graphics::DrawSceneLayer(&Layer, &CanvasView, 0, true);
    // Line 512 takes entry 1023, line 520 entry (511 + 520) & 1023 = 7.
    EXPECT_EQ(tall->Pixels[512 * 16], TileColor(0, 1 + 1023 % 7, 0));
    EXPECT_EQ(tall->Pixels[520 * 16], TileColor(0, 1, 8));
}

TEST_F(SoftwareTiles, ScrollIndexesAreReadOnlyWhereTheyExist) {
    // 32-pixel tiles: 4 rows are 128 lines, but the layer keeps scroll
    // indexes for 16 x 4 = 64.
    MakeTiles(32, 32);
    MakeLayer(4, 4, 2);
    SetScrollInfos(2);
    // Entry 1 ignores the view's x of 8 while entry 0 follows it, so the first column tells which
    // entry a line used: layer pixel 0 or 8.
    Layer.ScrollInfos[1].RelativeParallax = 0;
    memset(Layer.ScrollIndexes, 1, 16 * Layer.ScrollIndexCount);
    CanvasView.X = 8;
    CanvasView.Y = 40;
    Draw();
    EXPECT_EQ(Pixel(0, 0), TileColor(1, 0, 8)) << "line 40 has index 1, which stands still";
    EXPECT_EQ(Pixel(0, 30), TileColor(2, 8, 6)) << "line 70 is past the indexes: entry 0";
}

TEST_F(SoftwareTiles, CustomScanLinesStepScaleAndRepeat) {
    MakeTiles(16, 16);
    MakeLayer(8, 4);
    Layer.DrawBehavior = DrawBehavior_CustomTileScanLines;
    Layer.UsingCustomScanlineFunction = true; // its records are set here
    Layer.CustomScanlineFunction = NULL;
    for (int y = 0; y < HEIGHT; y++) {
        TileScanLine& line = SR::TileScanLineBuffer[y];
        line = TileScanLine();
        line.SrcX = 0;
        // Source positions have 16 fraction bits, so 0x8000 is half a pixel per column and screen
        // column 5 shows source column 2.
        line.SrcY = (int64)y << 16;
        line.DeltaX = 0x8000;
        line.Opacity = 255;
    }
    SR::TileScanLineBuffer[1].MaxHorizontalTiles = 1;
    SR::TileScanLineBuffer[2].Opacity = 0;
    Draw();
    EXPECT_EQ(Pixel(0, 0), TileColor(0, 0, 0));
    EXPECT_EQ(Pixel(1, 0), TileColor(0, 0, 0)) << "half steps draw each pixel twice";
    EXPECT_EQ(Pixel(2, 0), TileColor(0, 1, 0));
    EXPECT_EQ(Pixel(33, 1), TileColor(0, 0, 1)) << "one column repeats: cell (0, 0) again";
    EXPECT_EQ(Pixel(5, 2), TileColor(0, 2, 2)) << "opacity counts only with texture blending";

    Graphics::TextureBlend = true;
    Draw();
    EXPECT_EQ(Pixel(5, 2), 0u) << "a line at opacity 0 in normal blending draws nothing";
    EXPECT_EQ(Pixel(5, 3), TileColor(0, 2, 3));
}

TEST_F(SoftwareTiles, VerticalParallaxAndUnknownBehavioursDrawNothing) {
    MakeTiles(16, 16);
    MakeLayer(8, 4);
    for (int behavior : {(int)DrawBehavior_VerticalParallax, 4}) {
        Layer.DrawBehavior = (uint8)behavior;
        // Clears the canvas first, so a full count of zeros means that this behaviour drew
        // nothing.
        Draw();
        EXPECT_EQ(CountPixels(0), WIDTH * HEIGHT) << behavior;
    }
}

TEST_F(SoftwareTiles, PalettedTilesUseTheirTilesetsOrTheLinesPalette) {
    MakeTiles(16, 16);
    MakeLayer(8, 4);
    // Overwrites the colours from MakeTiles with indexes. Row 0 starts 0, 1, 2, so screen columns
    // 0 to 2 show one case each: index 0, a colour and an alpha-0 colour.
    for (uint32 i = 0; i < Sheet->Width * Sheet->Height; i++)
        Sheet->Pixels[i] = i % 3; // 0 transparent, 1 and 2 colours
    Sheet->Paletted = true;
    Graphics::UsePalettes = true;
    Graphics::PaletteColors[0][1] = 0xFFFF0000;
    Graphics::PaletteColors[0][2] = 0x00FFFFFF; // alpha 0: skipped
    Graphics::PaletteColors[5][1] = 0xFF00FF00;
    Draw();
    EXPECT_EQ(Pixel(0, 0), 0u);
    EXPECT_EQ(Pixel(1, 0), 0xFFFF0000u);
    EXPECT_EQ(Pixel(2, 0), 0u);
    Graphics::UsePaletteIndexLines = true;
    Graphics::PaletteIndexLines[0] = 5;
    Draw();
    EXPECT_EQ(Pixel(1, 0), 0xFFFF0000u) << "the layer does not take index lines";
    // Both switches are needed: the global one alone left palette 0 in use above. With both on,
    // row 0 takes palette 5 and index 1 turns green.
    Layer.UsePaletteIndexLines = true;
    Draw();
    EXPECT_EQ(Pixel(1, 0), 0xFF00FF00u);
    memset(Graphics::PaletteIndexLines, 0, sizeof Graphics::PaletteIndexLines);
}

TEST_F(SoftwareTiles, TheCollisionOverlayCoversTheShapeOnTheShownPlane) {
    MakeTiles(16, 16);
    MakeLayer(8, 4, 1);
    for (int plane = 0; plane < 2; plane++) {
        // All entries share one shape, so the rows covered do not depend on which of the 32 is
        // read, apart from the ceiling flag set below.
        TileConfig* table = (TileConfig*)Memory::Calloc(4 * TILES, sizeof(TileConfig));
        for (int i = 0; i < 4 * TILES; i++) {
            memset(table[i].CollisionTop, 8, 16);    // solid from row 8 down
            memset(table[i].CollisionBottom, 3, 16); // a roof to row 3
        }
        Scene::TileCfg.push_back(table);
    }
    Scene::TileCfg[0][1].IsCeiling = 1;
    // The checks expect value 1 in yellow, 2 in red and 3 in white. Cells 0 and 1 carry bits for
    // plane A and cell 2 for plane B, so switching the plane swaps which of them are covered.
    Layer.Tiles[0] |= 1u << TILE_COLLISION_A_SHIFT;        // cell (0, 0), tile 0: yellow floor
    Layer.Tiles[1] |= 2u << TILE_COLLISION_A_SHIFT;        // tile 1, a ceiling tile: red roof
    Layer.Tiles[2] |= 3u << TILE_COLLISION_B_SHIFT;        // plane B only
    Scene::ShowTileCollisionFlag = 1;
    Draw();
    EXPECT_EQ(Pixel(4, 7), TileColor(0, 4, 7));
    EXPECT_EQ(Pixel(4, 8), 0xFFFFFF00u);
    EXPECT_EQ(Pixel(20, 3), 0xFFFF0000u);
    EXPECT_EQ(Pixel(20, 4), TileColor(1, 4, 4));
    // Cell 2 has no plane A bits, so its own pixels show in rows that its shape would cover.
    EXPECT_EQ(Pixel(36, 12), TileColor(2, 4, 12));
    Scene::ShowTileCollisionFlag = 2;
    Draw();
    EXPECT_EQ(Pixel(36, 12), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(4, 8), TileColor(0, 4, 8));
    Layer.Flags = 0; // not collidable: no overlay
    Draw();
    EXPECT_EQ(Pixel(36, 12), TileColor(2, 4, 12));
}

TEST_F(SoftwareTiles, ParallaxStripsDrawTheGoldenFrame) {
    MakeTiles(16, 16);
    MakeLayer(8, 4, 2);
    SetScrollInfos(3);
    Layer.ScrollInfos[1].RelativeParallax = 128;
    Layer.ScrollInfos[2].RelativeParallax = 64;
    Layer.ScrollInfos[2].ConstantParallax = 256;
    Layer.ScrollInfos[2].CanDeform = 1;
    // Each row of tiles takes the next entry: 0, 1, 2, then 0 again.
    for (int line = 0; line < 16 * (int)Layer.ScrollIndexCount; line++)
        Layer.ScrollIndexes[line] = (uint8)(line / 16 % 3);
    for (int i = 0; i < SceneLayer::DEFORM_LINES; i++)
        Layer.DeformSetA[i] = (i % 8) < 4 ? i % 4 : 8 - i % 8;
    Layer.DeformSplitLine = HEIGHT;
    Layer.Tiles[1] |= TILE_FLIPX_MASK;
    Layer.Tiles[2 + (1 << Layer.WidthInBits)] |= TILE_FLIPY_MASK;
    // A fixed frame number and view position keep the picture the same from run to run.
    Scene::Frame = 10;
    CanvasView.X = 21;
    CanvasView.Y = 5;
    // Without this the 0.75 opacity would not count and the grey background would not show
    // through.
    Graphics::TextureBlend = true;
    SetColor(1, 1, 1, 0.75f);
    Fill(0xFF202020);
    Graphics::DrawSceneLayer(&Layer, &CanvasView, 0, true);
    ExpectMatchesGolden("software_tile_layer");
}

} // namespace
