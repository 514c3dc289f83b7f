/*
 * Checks how the scene stores tiles: the layers' padded buffers and scroll strips, the cutting of
 * tileset images into tiles, and the words written for single tiles. Tilesets come from generated
 * PNGs and go through the real loading path. Tile numbers run on from one tileset to the next, so
 * the order in which a test adds them decides the numbers it expects.
 */
#include "SceneTestUtils.h"

#include <Engine/Rendering/Texture.h>
#include <Engine/ResourceTypes/ISprite.h>

namespace {

class SceneTiles : public SceneDataTest {
protected:
    // The assertion ends only this helper when loading fails; the calling test runs on.
    void AddTileset(const char* name, uint32 width, uint32 height) {
        WriteResource(name, MakePNG(width, height));
        ASSERT_TRUE(Scene::AddTileset(name)) << name;
    }
};

TEST_F(SceneTiles, LayerBuffersArePaddedToPowersOfTwo) {
    // Each side is rounded up to a power of two, so masks and shifts can replace division: 5 x 3
    // becomes 8 x 4, with masks 7 and 3 and shifts 3 and 2. DataSize is in bytes, 8 * 4 cells of 4
    // bytes.
    SceneLayer layer(5, 3);
    EXPECT_EQ(layer.Width, 5);
    EXPECT_EQ(layer.Height, 3);
    EXPECT_EQ(layer.PaddedWidth, 8);
    EXPECT_EQ(layer.PaddedHeight, 4);
    EXPECT_EQ(layer.WidthMask, 7);
    EXPECT_EQ(layer.HeightMask, 3);
    EXPECT_EQ(layer.WidthInBits, 3);
    EXPECT_EQ(layer.HeightInBits, 2);
    EXPECT_EQ(layer.DataSize, 128u);
    EXPECT_EQ(layer.ScrollIndexCount, 8u);
    ASSERT_NE(layer.Tiles, nullptr);
    ASSERT_NE(layer.TilesBackup, nullptr);
    ASSERT_NE(layer.ScrollIndexes, nullptr);
    EXPECT_EQ(layer.RelativeY, 256);
    EXPECT_TRUE(layer.Visible);
    EXPECT_FLOAT_EQ(layer.Opacity, 1.0f);
    layer.Dispose();

    // One is already a power of two: no bits of shift, and a single 4-byte cell.
    SceneLayer one(1, 1);
    EXPECT_EQ(one.WidthInBits, 0);
    EXPECT_EQ(one.DataSize, 4u);
    one.Dispose();
}

TEST_F(SceneTiles, LayerTooLargeForItsSizesIsLeftEmpty) {
    LogCapture log;
    // 65536 * 65536 is 2^32 cells, which wraps to 0 in 32 bits. The layer must report a size of
    // zero, so that loops over it never touch the null buffers.
    SceneLayer layer(65536, 65536);
    EXPECT_TRUE(log.Contains("    ERROR: Could not allocate a tile layer of 65536 x 65536 tiles!")) << log.Text();
    EXPECT_EQ(layer.Width, 0);
    EXPECT_EQ(layer.Height, 0);
    EXPECT_EQ(layer.Tiles, nullptr);
    EXPECT_EQ(layer.ScrollIndexes, nullptr);
    EXPECT_EQ(layer.DataSize, 0u);
}

TEST_F(SceneTiles, LayerPropertiesAreLookedUpByName) {
    SceneLayer layer(1, 1);
    // Lookups come first without a property map, where a missing map has to act like an empty one.
    EXPECT_FALSE(layer.PropertyExists("speed"));
    EXPECT_EQ(layer.PropertyGet("speed").Type, (uint32)VAL_NULL);
    layer.Properties = new HashMap<VMValue>(NULL, 4);
    layer.Properties->Put("speed", INTEGER_VAL(3));
    EXPECT_TRUE(layer.PropertyExists("speed"));
    EXPECT_EQ(AS_INTEGER(layer.PropertyGet("speed")), 3);
    layer.Dispose();
    EXPECT_EQ(layer.Properties, nullptr);
}

// The hardware walk repeats the strip table over the layer, so the strips
// cover exactly its lines: 16 per tile along the strip axis.
TEST_F(SceneTiles, ScrollSplitsAreRunsOfEqualScrollIndexes) {
    struct Case {
        const char* name;
        int width, height, infos;
        uint8 behavior;
        std::vector<std::pair<int, uint8>> runs; // lines from the top, then index byte
        // A strip packs its line count above the low byte and its scroll index in it, so a 16-bit
        // entry holds at most 255 lines: 20 tiles are 320 lines, split into 255 and 65. An index
        // with no scroll info counts as 0 before runs are joined, so 10 lines of 0 and 6 of 9 make
        // one strip of 16.
        std::vector<uint16> splits;
    } cases[] = {
        {"one run", 4, 2, 1, DrawBehavior_HorizontalParallax, {}, {32 << 8 | 0}},
        {"runs", 2, 2, 3, DrawBehavior_HorizontalParallax, {{8, 1}, {4, 2}, {20, 0}},
            {8 << 8 | 1, 4 << 8 | 2, 20 << 8 | 0}},
        {"255 lines at most", 1, 20, 1, DrawBehavior_HorizontalParallax, {}, {255 << 8 | 0, 65 << 8 | 0}},
        {"unknown index scrolls with entry 0", 1, 2, 2, DrawBehavior_HorizontalParallax, {{10, 0}, {6, 9}, {16, 1}},
            {16 << 8 | 0, 16 << 8 | 1}},
        {"columns for vertical parallax", 3, 1, 2, DrawBehavior_VerticalParallax, {{40, 1}}, {40 << 8 | 1, 8 << 8 | 0}},
        {"no scroll infos, no strips", 2, 2, 0, DrawBehavior_HorizontalParallax, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneLayer layer(c.width, c.height);
        layer.DrawBehavior = c.behavior;
        layer.ScrollInfoCount = c.infos;
        layer.ScrollInfos = c.infos ? (ScrollingInfo*)Memory::Calloc(c.infos, sizeof(ScrollingInfo)) : NULL;
        size_t line = 0;
        for (const auto& run : c.runs) {
            // The pair is count first, index second, the reverse of memset's order. Lines after
            // the last run keep the layer's own value, which the cases take to be 0.
            memset(layer.ScrollIndexes + line, run.second, run.first);
            line += run.first;
        }
        layer.UpdateScrollSplits();
        ASSERT_EQ(layer.ScrollSplitCount, (int)c.splits.size());
        for (size_t i = 0; i < c.splits.size(); i++)
            EXPECT_EQ(layer.ScrollSplits[i], c.splits[i]) << "strip " << i;
        layer.Dispose();
        EXPECT_EQ(layer.ScrollSplits, nullptr);
    }
}

TEST_F(SceneTiles, ATilesetIsCutIntoTilesOfTheSceneTileSize) {
    AddTileset("Tiles/A.png", 64, 32);
    // The tile size is read when a tileset is added: the first keeps 16, giving 4 x 2 tiles, and
    // the second is cut at 8, giving 3.
    Scene::TileWidth = Scene::TileHeight = 8;
    AddTileset("Tiles/B.png", 24, 8);

    ASSERT_EQ(Scene::Tilesets.size(), 2u);
    const Tileset& a = Scene::Tilesets[0];
    EXPECT_EQ(a.Columns, 4);
    EXPECT_EQ(a.Rows, 2);
    EXPECT_EQ(a.StartTile, 0u);
    EXPECT_EQ(a.TileCount, 8u);
    EXPECT_STREQ(a.Filename, "Tiles/A.png");
    const Tileset& b = Scene::Tilesets[1];
    EXPECT_EQ(b.StartTile, 8u);
    EXPECT_EQ(b.TileCount, 3u);
    EXPECT_EQ(b.TileWidth, 8);
    EXPECT_EQ(Scene::TileCount, 11);

    ASSERT_EQ(Scene::TileSpriteInfos.size(), 11u);
    const TileSpriteInfo& sixth = Scene::TileSpriteInfos[5];
    EXPECT_EQ(sixth.Sprite, a.Sprite);
    EXPECT_EQ(sixth.TilesetIndex, 0);
    EXPECT_EQ(sixth.FrameIndex, 5);
    // Tile 5 in a sheet of four columns is column 1, row 1, hence 16, 16. The offset of -8 is half
    // a tile, which centres the frame.
    const AnimFrame& frame = a.Sprite->Animations[0].Frames[5];
    EXPECT_EQ(frame.X, 16);
    EXPECT_EQ(frame.Y, 16);
    EXPECT_EQ(frame.Width, 16);
    EXPECT_EQ(frame.OffsetX, -8);
    EXPECT_STREQ(a.Sprite->Animations[0].Name, "TileSprite");
    // Tile 10 is the second tileset's tile 10 - 8 = 2, at X 2 * 8.
    EXPECT_EQ(Scene::TileSpriteInfos[10].TilesetIndex, 1);
    EXPECT_EQ(Scene::TileSpriteInfos[10].FrameIndex, 2);
    EXPECT_EQ(b.Sprite->Animations[0].Frames[2].X, 16);
}

TEST_F(SceneTiles, ATilesetGrowsTheCollisionTables) {
    AddTileset("A.png", 32, 16);
    Scene::InitTileCollisions();
    AddTileset("B.png", 48, 16);
    EXPECT_EQ(Scene::TileCount, 5);
    EXPECT_EQ(Scene::BaseTileCount, 2) << "the tile count as the scene left it";
    // The table has four entries per tile, so 19 is the last one for five tiles. It held only 8
    // when the collisions were set up for two.
    EXPECT_EQ(Scene::TileCfg[1][4 * 5 - 1].CollisionTop[0], 16);
}

// A missing file, a null name and a file that is no image must each fail before any list or count
// has changed.
TEST_F(SceneTiles, ATilesetWithoutItsImageAddsNothing) {
    LogCapture log;
    EXPECT_FALSE(Scene::AddTileset("Tiles/Missing.png"));
    EXPECT_FALSE(Scene::AddTileset(NULL));
    WriteResource("Tiles/Broken.png", "not an image");
    EXPECT_FALSE(Scene::AddTileset("Tiles/Broken.png"));
    EXPECT_TRUE(Scene::Tilesets.empty());
    EXPECT_TRUE(Scene::TileSpriteInfos.empty());
    EXPECT_EQ(Scene::TileCount, 0);
}

TEST_F(SceneTiles, TilesetsAreFoundByTheirTileRange) {
    AddTileset("A.png", 32, 16); // tiles 0-1
    AddTileset("B.png", 48, 16); // tiles 2-4
    struct Case {
        int tile;
        // The cases sit on the range edges: 1 and 2 are neighbours in different tilesets, 5 is one
        // past the last tile, and the largest int would show a sum that overflows.
        int tileset; // -1 for none
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {4, 1}, {5, -1}, {-1, -1}, {0x7FFFFFFF, -1}};
    for (const Case& c : cases) {
        Tileset* found = Scene::GetTileset(c.tile);
        EXPECT_EQ(found, c.tileset < 0 ? nullptr : &Scene::Tilesets[c.tileset]) << "tile " << c.tile;
    }
}

TEST_F(SceneTiles, SetTileWritesOneTileWord) {
    AddTileset("A.png", 64, 16); // tiles 0-3
    // The empty tile lies past the four real ones, yet SetTile has to accept it.
    Scene::EmptyTile = 100;
    Scene::Layers.emplace_back(5, 3);
    uint32* tiles = Scene::Layers[0].Tiles;
    struct Case {
        int layer, x, y, tile, flipX, flipY, a, b;
        int cell;     // -1: nothing written
        // Bit 31 is the X flip and bit 30 the Y flip; the last two arguments go to bits 28-29 and
        // 26-27, and the tile to the low 24. Tile 2 flipped in X with 2 and 0 gives 0xA0000002.
        // Rows are 8 cells apart, the padded width, so 4,2 is cell 20. Column 5 and row 3 exist in
        // the padded buffer but are still refused.
        uint32 word;
    } cases[] = {
        {0, 4, 2, 3, 0, 0, 0, 0, 4 + (2 << 3), 3},
        {0, 1, 1, 2, 1, 0, 2, 0, 1 + (1 << 3), 0x80000000u | 2u << 28 | 2},
        {0, 0, 0, 1, 0, 1, 0, 3, 0, 0x40000000u | 3u << 26 | 1},
        {0, 2, 0, 0x7000002, 0, 0, 0, 0, 2, 2}, // only the low 24 bits
        {0, 3, 0, 100, 1, 1, 3, 3, 3, 0xFC000000u | 100}, // the empty tile
        {0, 1, 0, 4, 0, 0, 0, 0, -1, 0},  // past the tile list
        {0, 1, 0, -5, 0, 0, 0, 0, -1, 0},
        {0, 5, 0, 1, 0, 0, 0, 0, -1, 0},  // outside the layer
        {0, 0, 3, 1, 0, 0, 0, 0, -1, 0},
        {0, -1, 0, 1, 0, 0, 0, 0, -1, 0},
        {1, 0, 0, 1, 0, 0, 0, 0, -1, 0},  // no such layer
        {-1, 0, 0, 1, 0, 0, 0, 0, -1, 0},
    };
    for (const Case& c : cases) {
        // Writes add up over the cases, so each compares all 8 * 4 cells with a fresh copy; a
        // stray write into the padding shows too.
        std::vector<uint32> before(tiles, tiles + 32);
        Scene::SetTile(c.layer, c.x, c.y, c.tile, c.flipX, c.flipY, c.a, c.b);
        for (int cell = 0; cell < 32; cell++) {
            uint32 expected = cell == c.cell ? c.word : before[cell];
            EXPECT_EQ(tiles[cell], expected) << "tile " << c.tile << " at " << c.x << "," << c.y << " cell " << cell;
        }
    }
}

TEST_F(SceneTiles, UnloadingFreesEveryTilesetAndLayer) {
    Memory::IsTracking = true;
    // Counted after tracking starts and before anything is added, so an equal count at the end
    // means the adds left no tracked block behind.
    size_t before = Memory::TrackedMemory.size();
    AddTileset("A.png", 32, 16);
    Scene::Layers.emplace_back(4, 4);
    Scene::InitTileCollisions();
    Scene::UnloadTilesets();
    Scene::UnloadLayers();
    Scene::UnloadTileCollisions();
    EXPECT_EQ(Memory::TrackedMemory.size(), before);
    EXPECT_TRUE(Scene::Tilesets.empty());
    EXPECT_TRUE(Scene::TileSpriteInfos.empty());
    EXPECT_TRUE(Scene::Layers.empty());
}

} // namespace
