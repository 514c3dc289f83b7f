// The front end's tile walk on the recording back end: which tiles it
// draws, which part of each and where, for repeating and bounded layers,
// flipped and empty tiles, parallax strips, column strips, tile sizes other
// than 16, and the collision overlay.

#include "Scene/SceneRenderTestUtils.h"

namespace {

using Strings = std::vector<std::string>;

class TileWalk : public RecordedGraphics {
protected:
    View TestView;

    void SetUp() override {
        RecordedGraphics::SetUp();
        ResetSceneDrawing();
        TestView.SetSize(64, 32);
    }
    void TearDown() override {
        ResetSceneDrawing();
        RecordedGraphics::TearDown();
    }
    // The tiles drawn, as "frame: source x,y w x h at x,y" with h and v for
    // the flips.
    static Strings Drawn() {
        Strings drawn;
        for (const std::string& call : RecordingBackend::CallsOf("DrawSpritePart")) {
            int a[15];
            char fx[8], fy[8];
            // sprite, animation, frame, sx, sy, sw, sh, x, y, flipX, flipY, ...
            sscanf(call.c_str(), "DrawSpritePart(sprite, %d, %d, %d, %d, %d, %d, %d, %d, %7[a-z], %7[a-z]", &a[0],
                &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], fx, fy);
            char text[96];
            snprintf(text, sizeof text, "%d: %d,%d %dx%d at %d,%d%s%s", a[1], a[2], a[3], a[4], a[5], a[6], a[7],
                strcmp(fx, "true") == 0 ? " h" : "", strcmp(fy, "true") == 0 ? " v" : "");
            drawn.push_back(text);
        }
        return drawn;
    }
    Strings Walk(SceneLayer* layer) {
        RecordingBackend::Forget();
        Graphics::DrawSceneLayer(layer, &TestView, 0, true);
        return Drawn();
    }
};

TEST_F(TileWalk, ABoundedLayerDrawsOnlyItsOwnTiles) {
    TestTileSheet sheet(4, 1);
    SceneLayer* layer = AddTestLayer(2, 2, 0, {1, 2, 3, 1});
    // Each tile's centre: the frames are pivoted on it.
    EXPECT_EQ(Walk(layer), (Strings{"1: 0,0 16x16 at 8,8", "2: 0,0 16x16 at 24,8", "3: 0,0 16x16 at 8,24",
                               "1: 0,0 16x16 at 24,24"}));
}

TEST_F(TileWalk, ARepeatingLayerWrapsOnItsRepeatingAxesOnly) {
    TestTileSheet sheet(4, 1);
    SceneLayer* layer = AddTestLayer(2, 1, 0, {1, 2});
    TestView.SetSize(40, 32);
    layer->Flags = 2; // across
    EXPECT_EQ(Walk(layer), (Strings{"2: 0,0 16x16 at -8,8", "1: 0,0 16x16 at 8,8", "2: 0,0 16x16 at 24,8",
                               "1: 0,0 16x16 at 40,8", "2: 0,0 16x16 at 56,8"}));
    TestView.SetSize(16, 32);
    layer->Flags = 4; // down: rows repeat, the row is bounded
    // The walk goes one tile past the view's far edge.
    EXPECT_EQ(Walk(layer), (Strings{"1: 0,0 16x16 at 8,8", "2: 0,0 16x16 at 24,8", "1: 0,0 16x16 at 8,24",
                               "2: 0,0 16x16 at 24,24", "1: 0,0 16x16 at 8,40", "2: 0,0 16x16 at 24,40"}));
}

TEST_F(TileWalk, TheViewAndTheLayerOffsetScrollTheTiles) {
    TestTileSheet sheet(4, 1);
    SceneLayer* layer = AddTestLayer(3, 2, 0, {1, 2, 3, 1, 2, 3});
    TestView.SetSize(16, 16);
    TestView.X = 13.9f; // whole pixels only
    TestView.Y = 5;
    layer->OffsetX = 7; // 20 pixels across in all
    // Column 1 of each row starts at -4; the rows start at -5. The walk
    // starts one tile before the view.
    EXPECT_EQ(Walk(layer), (Strings{"1: 0,0 16x16 at -12,3", "2: 0,0 16x16 at 4,3", "3: 0,0 16x16 at 20,3",
                               "1: 0,0 16x16 at -12,19", "2: 0,0 16x16 at 4,19", "3: 0,0 16x16 at 20,19"}));

    // Half the parallax across, a quarter down, and a drift of a pixel a
    // frame across.
    layer->ScrollInfos[0].RelativeParallax = 128;
    layer->ScrollInfos[0].ConstantParallax = 256;
    layer->RelativeY = 64;
    Scene::Frame = 6;
    // Across: (20 x 128 + 6 x 256) >> 8 = 16; down: (5 x 64) >> 8 = 1.
    EXPECT_EQ(Walk(layer), (Strings{"1: 0,0 16x16 at -8,7", "2: 0,0 16x16 at 8,7", "3: 0,0 16x16 at 24,7",
                               "1: 0,0 16x16 at -8,23", "2: 0,0 16x16 at 8,23", "3: 0,0 16x16 at 24,23"}));
}

TEST_F(TileWalk, EmptyTilesAndIndicesOutsideTheTileListDrawNothing) {
    TestTileSheet sheet(4, 1);
    Scene::EmptyTile = 3;
    SceneLayer* layer = AddTestLayer(4, 1, 0,
        {3 | TILE_FLIPX_MASK | TILE_FLIPY_MASK, 2 | 3u << TILE_COLLISION_A_SHIFT, 4, 0x00FFFFFF});
    EXPECT_EQ(Walk(layer), (Strings{"2: 0,0 16x16 at 24,8"}));
}

TEST_F(TileWalk, StripsCutTilesIntoPartsAndFlippedTilesTakeTheMirroredPart) {
    TestTileSheet sheet(4, 1);
    SceneLayer* layer = AddTestLayer(1, 1, 0, {1 | TILE_FLIPY_MASK});
    // Lines 0-3 scroll with info 0, lines 4-15 with info 1, which stays put.
    layer->ScrollInfoCount = 2;
    layer->ScrollInfos = (ScrollingInfo*)Memory::Realloc(layer->ScrollInfos, 2 * sizeof(ScrollingInfo));
    layer->ScrollInfos[1] = ScrollingInfo();
    memset(layer->ScrollIndexes + 4, 1, 12);
    TestView.SetSize(16, 16);
    TestView.X = 4;
    // Drawn upside down, the first 4 lines on screen are the tile's last 4.
    EXPECT_EQ(Walk(layer), (Strings{"1: 0,12 16x4 at 4,8 v", "1: 0,0 16x12 at 8,8 v"}));

    layer->Tiles[0] = 1 | TILE_FLIPX_MASK;
    EXPECT_EQ(Walk(layer), (Strings{"1: 0,0 16x4 at 4,8 h", "1: 0,4 16x12 at 8,8 h"}));
}

TEST_F(TileWalk, AStripOverSeveralTileRowsDrawsEveryRow) {
    TestTileSheet sheet(4, 1);
    SceneLayer* layer = AddTestLayer(1, 3, 0, {1, 2, 3});
    layer->UpdateScrollSplits();
    ASSERT_EQ(layer->ScrollSplitCount, 1) << "one strip of 48 lines";
    TestView.SetSize(16, 48);
    EXPECT_EQ(Walk(layer), (Strings{"1: 0,0 16x16 at 8,8", "2: 0,0 16x16 at 8,24", "3: 0,0 16x16 at 8,40"}));
}

TEST_F(TileWalk, VerticalParallaxWalksColumnStrips) {
    TestTileSheet sheet(4, 1);
    SceneLayer* layer = AddTestLayer(2, 2, 0, {1, 2, 3, 1 | TILE_FLIPX_MASK});
    layer->DrawBehavior = DrawBehavior_VerticalParallax;
    TestView.SetSize(32, 32);
    EXPECT_EQ(Walk(layer), (Strings{"1: 0,0 16x16 at 8,8", "3: 0,0 16x16 at 8,24", "2: 0,0 16x16 at 24,8",
                               "1: 0,0 16x16 at 24,24 h"}));

    // A column strip of 4 pixels from a flipped tile takes the mirrored
    // columns.
    layer->ScrollInfoCount = 2;
    layer->ScrollInfos = (ScrollingInfo*)Memory::Realloc(layer->ScrollInfos, 2 * sizeof(ScrollingInfo));
    layer->ScrollInfos[1] = layer->ScrollInfos[0];
    memset(layer->ScrollIndexes + 16, 1, 4);
    layer->UpdateScrollSplits();
    TestView.SetSize(32, 16);
    EXPECT_EQ(Walk(layer), (Strings{"1: 0,0 16x16 at 8,8", "3: 0,0 16x16 at 8,24", "2: 0,0 4x16 at 24,8",
                               "1: 12,0 4x16 at 24,24 h", "2: 4,0 12x16 at 24,8", "1: 0,0 12x16 at 24,24 h"}));
    layer->Tiles[1] = 2 | TILE_FLIPX_MASK;
    EXPECT_EQ(Walk(layer), (Strings{"1: 0,0 16x16 at 8,8", "3: 0,0 16x16 at 8,24", "2: 12,0 4x16 at 24,8 h",
                               "1: 12,0 4x16 at 24,24 h", "2: 0,0 12x16 at 24,8 h", "1: 0,0 12x16 at 24,24 h"}));
}

TEST_F(TileWalk, TheWalkUsesTheScenesOwnTileSize) {
    struct Case {
        int tileWidth, tileHeight;
        Strings drawn;
    } cases[] = {
        {32, 32,
            {"1: 0,0 32x16 at 16,16", "2: 0,0 32x16 at 48,16", "1: 0,16 32x16 at 16,16", "2: 0,16 32x16 at 48,16"}},
        {8, 8, {"1: 0,0 8x8 at 4,4", "2: 0,0 8x8 at 12,4"}},
        {24, 16, {"1: 0,0 24x16 at 12,8", "2: 0,0 24x16 at 36,8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tileWidth) + " x " + std::to_string(c.tileHeight));
        ResetSceneDrawing();
        Scene::TileWidth = c.tileWidth;
        Scene::TileHeight = c.tileHeight;
        TestTileSheet sheet(4, 1);
        SceneLayer* layer = AddTestLayer(2, 1, 0, {1, 2});
        TestView.SetSize(64, 32);
        // The strip table counts 16 lines a tile row, so with taller tiles
        // a row takes two strips.
        EXPECT_EQ(Walk(layer), c.drawn);
    }
}

TEST_F(TileWalk, ALayerWithoutStripsOrTilesDrawsNothing) {
    TestTileSheet sheet(4, 1);
    SceneLayer* layer = AddTestLayer(2, 2, 0, {1, 1, 1, 1});
    Memory::Free(layer->ScrollInfos);
    layer->ScrollInfos = NULL;
    layer->ScrollInfoCount = 0;
    EXPECT_EQ(Walk(layer), Strings{});

    SceneLayer empty;
    EXPECT_EQ(Walk(&empty), Strings{});
}

TEST_F(TileWalk, ASoftwarePassHandsTheLayerToTheSoftwareRenderer) {
    TestTileSheet sheet(4, 1);
    SceneLayer* layer = AddTestLayer(1, 1, 0, {1});
    Graphics::GfxFunctions = &SoftwareRenderer::BackendFunctions;
    EXPECT_EQ(Walk(layer), Strings{});
    Graphics::GfxFunctions = &Graphics::Internal;
    EXPECT_EQ(Walk(layer).size(), 1u);
}

TEST_F(TileWalk, CollisionOverlayFillsTheSolidPartOfEachMaskColumn) {
    TestTileSheet sheet(4, 1);
    Scene::TileCount = 4;
    Scene::InitTileCollisions();
    TileConfig& floor = Scene::TileCfg[0][1];
    memset(floor.CollisionTop, 12, 16);
    floor.CollisionTop[0] = 255; // nothing in the first column
    floor.IsCeiling = 0;
    TileConfig& ceiling = Scene::TileCfg[0][2];
    memset(ceiling.CollisionBottom, 5, 16);
    ceiling.CollisionBottom[15] = 240;
    ceiling.IsCeiling = 1;
    Scene::ShowTileCollisionFlag = 1;
    SceneLayer* layer = AddTestLayer(3, 1, 0,
        {1 | 1u << TILE_COLLISION_A_SHIFT, 1 | TILE_FLIPY_MASK | TILE_FLIPX_MASK | 2u << TILE_COLLISION_A_SHIFT,
            2 | 3u << TILE_COLLISION_A_SHIFT});
    Walk(layer);

    Strings fills;
    for (const std::string& call : RecordingBackend::Calls) {
        if (call.compare(0, 13, "SetBlendColor") == 0)
            fills.push_back(call);
        else if (call.compare(0, 13, "FillRectangle") == 0 && (fills.empty() || fills.back() != "..."))
            fills.push_back(call), fills.push_back("...");
    }
    // The floor is solid from its surface down; flipped it hangs from the
    // top, its empty column on the right; the ceiling reaches down to its
    // underside.
    EXPECT_EQ(fills, (Strings{"SetBlendColor(1, 1, 0, 1)", "FillRectangle(1, 12, 1, 4)", "...",
                         "SetBlendColor(1, 0, 0, 1)", "FillRectangle(16, 0, 1, 4)", "...",
                         "SetBlendColor(1, 1, 1, 1)", "FillRectangle(32, 0, 1, 6)", "..."}));
    EXPECT_EQ(RecordingBackend::CallsOf("FillRectangle").size(), 15u + 15u + 15u);

    // Plane B shows the other bits; several scroll infos hide the overlay.
    Scene::ShowTileCollisionFlag = 2;
    Walk(layer);
    EXPECT_EQ(RecordingBackend::CallsOf("SetBlendColor"), Strings{});
    Scene::ShowTileCollisionFlag = 1;
    layer->ScrollInfoCount = 2;
    layer->ScrollInfos = (ScrollingInfo*)Memory::Realloc(layer->ScrollInfos, 2 * sizeof(ScrollingInfo));
    layer->ScrollInfos[1] = ScrollingInfo();
    Walk(layer);
    EXPECT_EQ(RecordingBackend::CallsOf("FillRectangle"), Strings{});
}

} // namespace
