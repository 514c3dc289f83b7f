/*
 * Checks how tile collision files are decoded into Scene::TileCfg and how those tables are
 * created, resized and freed. There is one table per plane, each with four blocks of TileCount
 * records: unflipped, flipped horizontally, flipped vertically and both. The tests build a file in
 * one of two formats, the engine's own with WriteZCOLTileConfig or the RSDK one with
 * WriteRSDKTileConfig, load it over a tileset and compare records. In an unflipped record a mask
 * is a position from 0 to 15, or 255 for no collision; 16 marks a record that was cleared but not
 * loaded.
 */
#include "SceneTestUtils.h"
#include "TileCollisionWriter.h"

#include <string>

namespace {

// The values are block numbers within a table, and they combine as bits: FLIP_XY is FLIP_X |
// FLIP_Y.
enum { UNFLIPPED = 0, FLIP_X = 1, FLIP_Y = 2, FLIP_XY = 3 };

class TileCollisions : public SceneDataTest {
protected:
    // A tileset of that many 16 x 16 tiles, then the scene's tables.
    void MakeScene(int tiles) {
        // Named by the number of tilesets, so that a second call in one test writes its own image:
        // Tiles0.png, then Tiles1.png.
        std::string name = "Tiles" + std::to_string(Scene::Tilesets.size()) + ".png";
        WriteResource(name, MakePNG(16 * tiles, 16));
        ASSERT_TRUE(Scene::AddTileset(name.c_str()));
        Scene::InitTileCollisions();
        ASSERT_EQ(Scene::TileCfg.size(), 2u);
    }
    static TileConfig& Record(int plane, int block, int tile) {
        // With 5 tiles, tile 1 of FLIP_Y is record 2 * 5 + 1 = 11. The stride is the current
        // TileCount, so a reference taken before a resize must not be used after it.
        return Scene::TileCfg[plane][block * Scene::TileCount + tile];
    }
    bool Load(const std::vector<uint8>& file, size_t tileset = 0) {
        WriteResource("TileConfig.bin", file);
        return Scene::LoadTileCollisions("TileConfig.bin", tileset);
    }
    // Every byte of both tables, to show that a failed load changed nothing.
    static std::string Tables() {
        std::string bytes;
        for (TileConfig* table : Scene::TileCfg)
            bytes.append((const char*)table, 4 * (size_t)Scene::TileCount * sizeof(TileConfig));
        return bytes;
    }
    // By default each column's height is 0, a floor at the top row, which makes the tile solid
    // throughout.
    static ZCOLTile Floor(uint8 angle, std::vector<uint8> heights = std::vector<uint8>(16, 0)) {
        ZCOLTile tile;
        tile.Angle = angle;
        tile.Heights = heights;
        return tile;
    }
};

TEST_F(TileCollisions, EngineFormatAnglesFollowTheSlopeRanges) {
    // A floor's angle goes to the top, and also to the right for 10-54 or the left for 202-246. A
    // ceiling's goes to the bottom, and also to the right for 74-127 or the left for 129-182.
    // Sides not set this way hold 0x00 at the top, 0xC0 left, 0x40 right and 0x80 at the bottom;
    // angle 255 leaves all four at these values.
    struct Case {
        uint8 ceiling, angle;
        uint8 top, left, right, bottom;
    } cases[] = {
        {0, 30, 30, 0xC0, 30, 0x80},
        {0, 220, 220, 220, 0x40, 0x80},
        {1, 150, 0, 150, 0x40, 150},
        {0, 255, 0, 0xC0, 0x40, 0x80},
        {1, 255, 0, 0xC0, 0x40, 0x80},
        // The ends of each range.
        {0, 10, 10, 0xC0, 10, 0x80},
        {0, 9, 9, 0xC0, 0x40, 0x80},
        {0, 54, 54, 0xC0, 54, 0x80},
        {0, 55, 55, 0xC0, 0x40, 0x80},
        {0, 202, 202, 202, 0x40, 0x80},
        {0, 201, 201, 0xC0, 0x40, 0x80},
        {0, 246, 246, 246, 0x40, 0x80},
        {0, 247, 247, 0xC0, 0x40, 0x80},
        {1, 129, 0, 129, 0x40, 129},
        {1, 128, 0, 0xC0, 0x40, 128},
        {1, 182, 0, 182, 0x40, 182},
        {1, 183, 0, 0xC0, 0x40, 183},
        {1, 74, 0, 0xC0, 74, 74},
        {1, 73, 0, 0xC0, 0x40, 73},
        {1, 127, 0, 0xC0, 127, 127},
    };
    // One tile more than there are cases, as the last tile of a tileset takes no record.
    MakeScene((int)(sizeof cases / sizeof cases[0]) + 1);
    std::vector<ZCOLTile> tiles;
    for (const Case& c : cases) {
        ZCOLTile tile = Floor(c.angle);
        tile.Ceiling = c.ceiling;
        tiles.push_back(tile);
    }
    ASSERT_TRUE(Load(WriteZCOLTileConfig(tiles)));
    for (size_t i = 0; i < tiles.size(); i++) {
        const TileConfig& record = Record(0, UNFLIPPED, (int)i);
        SCOPED_TRACE("angle " + std::to_string(cases[i].angle) + (cases[i].ceiling ? " ceiling" : " floor"));
        EXPECT_EQ(record.AngleTop, cases[i].top);
        EXPECT_EQ(record.AngleLeft, cases[i].left);
        EXPECT_EQ(record.AngleRight, cases[i].right);
        EXPECT_EQ(record.AngleBottom, cases[i].bottom);
        EXPECT_EQ(record.IsCeiling, cases[i].ceiling);
        EXPECT_EQ(record.Behavior, 0);
    }
}

// One solid column at x = 0 with its floor at y = 4, seen from all four
// flips: mirrored, it stands at x = 15; upside down it hangs from the top
// down to y = 11.
TEST_F(TileCollisions, FlippedVariantsMirrorTheMasksAndAngles) {
    MakeScene(2);
    std::vector<uint8> heights(16, 16); // at the mask size: no collision
    heights[0] = 4;
    ASSERT_TRUE(Load(WriteZCOLTileConfig({Floor(0x20, heights)})));

    // Flipping mirrors a position with ^ 15, so 0 becomes 15 and the 255 of an empty row or column
    // becomes 240. A vertical flip also swaps top and bottom: 15 ^ 15 = 0 is the new top and 4 ^
    // 15 = 11 the new bottom. A horizontal flip negates angles, 0x20 to 0xE0, and exchanges left
    // and right; a vertical flip subtracts them from 0x80, 0x20 to 0x60, and exchanges top and
    // bottom.
    struct Masks {
        int block;
        uint8 angleTop, angleLeft, angleRight, angleBottom;
        int column;               // the one column with a top or bottom mask
        uint8 top, bottom;        // its masks
        uint8 otherTopBottom;     // every other column's
        int firstRow, lastRow;    // rows the column covers
        uint8 side, otherSide;    // left and right masks of covered and other rows
    } cases[] = {
        // A floor angle of 0x20 also slopes the right side (10-54).
        {UNFLIPPED, 0x20, 0xC0, 0x20, 0x80, 0, 4, 15, 255, 4, 15, 0, 255},
        {FLIP_X, 0xE0, 0xE0, 0x40, 0x80, 15, 4, 15, 255, 4, 15, 15, 240},
        {FLIP_Y, 0x00, 0xC0, 0x60, 0x60, 0, 0, 11, 240, 0, 11, 0, 255},
        {FLIP_XY, 0x00, 0xA0, 0x40, 0xA0, 15, 0, 11, 240, 0, 11, 15, 240},
    };
    for (const Masks& c : cases) {
        SCOPED_TRACE("block " + std::to_string(c.block));
        const TileConfig& record = Record(0, c.block, 0);
        EXPECT_EQ(record.AngleTop, c.angleTop);
        EXPECT_EQ(record.AngleLeft, c.angleLeft);
        EXPECT_EQ(record.AngleRight, c.angleRight);
        EXPECT_EQ(record.AngleBottom, c.angleBottom);
        for (int x = 0; x < 16; x++) {
            EXPECT_EQ(record.CollisionTop[x], x == c.column ? c.top : c.otherTopBottom) << "column " << x;
            EXPECT_EQ(record.CollisionBottom[x], x == c.column ? c.bottom : c.otherTopBottom) << "column " << x;
        }
        for (int y = 0; y < 16; y++) {
            // With a single solid column, a covered row meets that same column from either side,
            // so the left and right masks are equal.
            uint8 side = y >= c.firstRow && y <= c.lastRow ? c.side : c.otherSide;
            EXPECT_EQ(record.CollisionLeft[y], side) << "row " << y;
            EXPECT_EQ(record.CollisionRight[y], side) << "row " << y;
        }
    }
    // Only the unflipped record carries the kind of tile.
    EXPECT_EQ(Record(0, FLIP_Y, 0).IsCeiling, 0);
}

TEST_F(TileCollisions, EngineFormatColumnsWithoutCollision) {
    MakeScene(3);
    ZCOLTile tall = Floor(0, std::vector<uint8>(16, 15));
    tall.Heights[3] = 16; // not below the mask size
    ZCOLTile off = Floor(0, std::vector<uint8>(16, 2));
    // This overrides the heights: a height of 2 would otherwise give a top mask of 2.
    off.HasCollision = 0;
    ASSERT_TRUE(Load(WriteZCOLTileConfig({tall, off})));

    EXPECT_EQ(Record(0, UNFLIPPED, 0).CollisionTop[3], 255);
    EXPECT_EQ(Record(0, UNFLIPPED, 0).CollisionBottom[3], 255);
    EXPECT_EQ(Record(0, UNFLIPPED, 0).CollisionTop[4], 15);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(Record(0, UNFLIPPED, 1).CollisionTop[i], 255);
        EXPECT_EQ(Record(0, UNFLIPPED, 1).CollisionLeft[i], 255);
        EXPECT_EQ(Record(0, FLIP_X, 1).CollisionLeft[i], 240);
        EXPECT_EQ(Record(0, FLIP_X, 1).CollisionRight[i], 240);
    }
    // A row above every column's floor is covered by none.
    EXPECT_EQ(Record(0, UNFLIPPED, 0).CollisionLeft[14], 255);
}

TEST_F(TileCollisions, EngineFormatCeilingTilesHangFromTheTop) {
    MakeScene(2);
    ZCOLTile ceiling = Floor(0, std::vector<uint8>(16, 12)); // 12 ^ 15 = 3
    ceiling.Ceiling = 7;
    ASSERT_TRUE(Load(WriteZCOLTileConfig({ceiling})));
    const TileConfig& record = Record(0, UNFLIPPED, 0);
    EXPECT_EQ(record.IsCeiling, 7) << "the ceiling byte is kept as read";
    EXPECT_EQ(record.CollisionTop[5], 0);
    EXPECT_EQ(record.CollisionBottom[5], 3);
    EXPECT_EQ(record.CollisionLeft[3], 0);
    EXPECT_EQ(record.CollisionLeft[4], 255);
}

// A tileset's last tile takes no record.
TEST_F(TileCollisions, EngineFormatRecordCountAgainstTheTileset) {
    // Of 4 tiles, 3 can take a record, so both 3 and 4 records pass without a warning, although
    // the warnings quote the full 4. With 6, those past the third are ignored.
    struct Case {
        int records;
        const char* warning;
        int read;
    } cases[] = {
        {4, NULL, 3},
        {3, NULL, 3},
        {2, "There are less tile collisions (2) than actual tiles! (4)", 2},
        {6, "There are more tile collisions (6) than actual tiles! (4)", 3},
    };
    for (const Case& c : cases) {
        // Each case needs an unloaded scene: records left by the previous case would pass for
        // newly read ones.
        ResetSceneData();
        MakeScene(4);
        std::vector<ZCOLTile> tiles(c.records, Floor(0x10, std::vector<uint8>(16, 9)));
        LogCapture log;
        ASSERT_TRUE(Load(WriteZCOLTileConfig(tiles)));
        std::string text = log.Text();
        if (c.warning)
            EXPECT_NE(text.find(std::string("  WARNING: ") + c.warning), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("WARNING"), std::string::npos) << text;
        for (int tile = 0; tile < 4; tile++)
            EXPECT_EQ(Record(0, UNFLIPPED, tile).CollisionTop[0], tile < c.read ? 9 : 16)
                << c.records << " records, tile " << tile;
        EXPECT_TRUE(Scene::TileCfgLoaded);
    }
}

TEST_F(TileCollisions, EngineFormatFillsPlaneBFromPlaneAOverItsTileset) {
    MakeScene(2); // tiles 0-1
    MakeScene(3); // tiles 2-4
    // Loading over tileset 1 puts the two records at tiles 2 and 3, after the first tileset's two
    // tiles. Tile 4 is the last of its tileset and stays cleared. The format has one set of
    // records, so plane B must equal plane A.
    ASSERT_TRUE(Load(WriteZCOLTileConfig({Floor(0x10), Floor(0x20)}), 1));
    for (int block = 0; block < 4; block++) {
        for (int tile = 0; tile < Scene::TileCount; tile++) {
            EXPECT_EQ(memcmp(&Record(0, block, tile), &Record(1, block, tile), sizeof(TileConfig)), 0)
                << "block " << block << " tile " << tile;
        }
    }
    EXPECT_EQ(Record(0, UNFLIPPED, 2).AngleTop, 0x10);
    EXPECT_EQ(Record(0, UNFLIPPED, 3).AngleTop, 0x20);
    EXPECT_EQ(Record(0, UNFLIPPED, 1).CollisionTop[0], 16) << "another tileset's tile";
}

// Masks wider than the 16 columns a record holds are read and cut, so the
// records after them stay in step; narrower masks leave the rest empty.
TEST_F(TileCollisions, EngineFormatMaskSizesOtherThanSixteen) {
    MakeScene(3);
    std::vector<uint8> wide(32, 3);
    // Column 20 is beyond what a record holds, so it must be read past but not stored. The second
    // record's angle shows this: had 16 heights been read instead of 32, 0x22 would not turn up in
    // its place.
    wide[20] = 1;
    ASSERT_TRUE(Load(WriteZCOLTileConfig({Floor(0x11, wide), Floor(0x22, wide)}, 32)));
    EXPECT_EQ(Record(0, UNFLIPPED, 1).AngleTop, 0x22);
    EXPECT_EQ(Record(0, UNFLIPPED, 1).CollisionTop[15], 3);

    ResetSceneData();
    MakeScene(2);
    std::vector<uint8> narrow = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(Load(WriteZCOLTileConfig({Floor(0, narrow)}, 8)));
    const TileConfig& record = Record(0, UNFLIPPED, 0);
    EXPECT_EQ(record.CollisionTop[6], 7);
    EXPECT_EQ(record.CollisionTop[7], 255) << "height 8 is not below the mask size";
    for (int x = 8; x < 16; x++)
        EXPECT_EQ(record.CollisionTop[x], 255) << "column " << x;
}

TEST_F(TileCollisions, EngineFormatReadsNothingForAMissingOrEmptyTileset) {
    MakeScene(1); // one tile, which takes no record
    std::string before = Tables();
    {
        LogCapture quiet;
        EXPECT_FALSE(Load(WriteZCOLTileConfig({Floor(0)}), 1)) << "no such tileset";
        EXPECT_EQ(quiet.Text(), "") << "and nothing said of it";
    }
    EXPECT_FALSE(Scene::TileCfgLoaded);

    // The tables keep their size, and Tables() goes by Scene::TileCount, not by the tileset's
    // count, so the comparison below stays valid.
    Scene::Tilesets[0].TileCount = 0;
    LogCapture log;
    EXPECT_FALSE(Load(WriteZCOLTileConfig({Floor(0), Floor(0)})));
    EXPECT_FALSE(Scene::TileCfgLoaded);
    EXPECT_EQ(Tables(), before);
}

TEST_F(TileCollisions, RSDKFileFillsBothPlanesWithTheirOwnData) {
    MakeScene(1);
    // The tileset has one tile, so the tables are enlarged to give tile 1, which carries the data,
    // a record.
    Scene::SetTileCount(1024);
    RSDKTile a, b;
    // Tile a is a ceiling, solid in columns 0-7 of rows 0-6, so its right mask is 7 down to row 6
    // and 255 from row 7. Tile b is solid from row 2 down over the full width, so its mirrored
    // left mask is still 0 (15 ^ 15).
    for (int x = 0; x < 16; x++) {
        a.Heights[x] = 6;
        a.Active[x] = x < 8;
        b.Heights[x] = 2;
        b.Active[x] = 1;
    }
    a.Ceiling = 7;
    a.FloorAngle = 1, a.LeftWallAngle = 2, a.RightWallAngle = 3, a.RoofAngle = 4, a.Behavior = 5;
    ASSERT_TRUE(Load(WriteRSDKTileConfig({RSDKTile(), a}, {RSDKTile(), b})));
    EXPECT_TRUE(Scene::TileCfgLoaded);

    const TileConfig& ceiling = Record(0, UNFLIPPED, 1);
    EXPECT_EQ(ceiling.IsCeiling, 1) << "any nonzero ceiling flag is 1";
    EXPECT_EQ(ceiling.AngleTop, 1);
    EXPECT_EQ(ceiling.AngleLeft, 2);
    EXPECT_EQ(ceiling.AngleRight, 3);
    EXPECT_EQ(ceiling.AngleBottom, 4);
    EXPECT_EQ(ceiling.Behavior, 5);
    EXPECT_EQ(ceiling.CollisionTop[0], 0);
    EXPECT_EQ(ceiling.CollisionBottom[0], 6);
    EXPECT_EQ(ceiling.CollisionTop[8], 255);
    EXPECT_EQ(ceiling.CollisionRight[6], 7);
    EXPECT_EQ(ceiling.CollisionRight[7], 255);

    const TileConfig& floor = Record(1, UNFLIPPED, 1);
    EXPECT_EQ(floor.IsCeiling, 0);
    EXPECT_EQ(floor.CollisionTop[15], 2);
    EXPECT_EQ(floor.CollisionBottom[15], 15);
    EXPECT_EQ(floor.CollisionLeft[1], 255);
    EXPECT_EQ(floor.CollisionLeft[2], 0);
    EXPECT_EQ(Record(1, FLIP_X, 1).CollisionLeft[2], 0);
}

// The file always holds 1024 tiles; tables for fewer take only theirs. Were
// tile 8 written, it would land on tile 0's horizontally flipped record.
TEST_F(TileCollisions, RSDKFileWritesNoRecordPastTheTileCount) {
    MakeScene(8);
    std::vector<RSDKTile> tiles(9);
    for (int i = 0; i < 9; i++) {
        for (int x = 0; x < 16; x++) {
            // Each height equals the tile number, so a misplaced record shows: tile 8 would leave
            // 8 in record 8, where 0 belongs. Tile 7 is loaded too; leaving out a tileset's last
            // tile applies to the engine format.
            tiles[i].Heights[x] = (uint8)i;
            tiles[i].Active[x] = 1;
        }
    }
    ASSERT_TRUE(Load(WriteRSDKTileConfig(tiles, tiles)));
    EXPECT_EQ(Record(0, UNFLIPPED, 7).CollisionTop[0], 7);
    EXPECT_EQ(Record(0, FLIP_X, 0).CollisionTop[0], 0);
}

TEST_F(TileCollisions, GrowingTheTileCountKeepsEveryBlockOfTheOldTiles) {
    MakeScene(3);
    ASSERT_TRUE(Load(WriteZCOLTileConfig({Floor(0x20, std::vector<uint8>(16, 5)), Floor(0x30)})));
    // Taken from plane A alone, it serves for both planes, since the engine format gives them the
    // same records.
    std::vector<TileConfig> before;
    for (int block = 0; block < 4; block++)
        for (int tile = 0; tile < 3; tile++)
            before.push_back(Record(0, block, tile));

    // The stride changes from 3 to 10, so FLIP_X starts at record 10 instead of 3 and each block
    // has to be moved on its own.
    Scene::SetTileCount(10);
    ASSERT_EQ(Scene::TileCount, 10);
    for (int plane = 0; plane < 2; plane++) {
        for (int block = 0; block < 4; block++) {
            for (int tile = 0; tile < 10; tile++) {
                const TileConfig& record = Record(plane, block, tile);
                if (tile < 3)
                    EXPECT_EQ(memcmp(&record, &before[block * 3 + tile], sizeof record), 0)
                        << "plane " << plane << " block " << block << " tile " << tile;
                else
                    EXPECT_EQ(record.CollisionTop[0], 16) << "new tiles are cleared";
            }
        }
    }
    // Shrinking moves blocks the other way: tile 0 of FLIP_Y goes from record 20 to record 4, and
    // must still match entry 2 * 3 = 6 of the first layout.
    Scene::SetTileCount(2);
    EXPECT_EQ(Record(0, FLIP_Y, 0).AngleTop, before[2 * 3].AngleTop);
}

TEST_F(TileCollisions, FailedLoadsLeaveTheTablesAsTheyWere) {
    MakeScene(2);
    std::string before = Tables();
    // The magic is read as a little-endian number, with bytes the file lacks taken as zero: 'T',
    // 'I' gives 0x4954, and 'P', 'N', 'G', ' ' gives 0x20474E50. The later cases pass the magic
    // and fail in the data behind it.
    struct Case {
        std::vector<uint8> file;
        const char* message;
    } cases[] = {
        {{}, "    ERROR: Invalid magic for TileCollisions! 0"},
        {{'T', 'I'}, "    ERROR: Invalid magic for TileCollisions! 4954"},
        {{'P', 'N', 'G', ' ', 1, 2, 3}, "    ERROR: Invalid magic for TileCollisions! 20474E50"},
        {{'T', 'I', 'L', 0}, "    ERROR: Could not read the RSDK tile collision data!"},
        // A block that claims more compressed bytes than the file holds.
        {{'T', 'I', 'L', 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 1, 0x30, 0, 0x78, 0x9C}, "ERROR"},
        {{'T', 'C', 'O', 'L', 1, 0}, "    ERROR: Tile collision header is cut short!"},
        {WriteZCOLTileConfig({}, 16, 0xFFFFFFFF), "ERROR: Tile collision data is cut short"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(Load(c.file));
        EXPECT_TRUE(log.Contains(c.message)) << log.Text();
        EXPECT_TRUE(log.Contains("ERROR: Tile collision file \"TileConfig.bin\" is left unread.")) << log.Text();
        EXPECT_FALSE(Scene::TileCfgLoaded);
        EXPECT_EQ(Tables(), before);
    }
}

TEST_F(TileCollisions, FilesCutShortAtAnyOffsetFailCleanly) {
    // With 4 tiles all three engine records are wanted, so no cut falls in data that the loader
    // could ignore.
    MakeScene(4);
    std::string before = Tables();
    std::vector<uint8> files[] = {
        WriteZCOLTileConfig({Floor(1), Floor(2), Floor(3)}),
        WriteRSDKTileConfig({RSDKTile(), RSDKTile()}, {}),
    };
    for (const std::vector<uint8>& file : files) {
        for (size_t cut = 0; cut < file.size(); cut++) {
            LogCapture quiet;
            EXPECT_FALSE(Load(std::vector<uint8>(file.begin(), file.begin() + cut))) << "cut at " << cut;
            ASSERT_FALSE(Scene::TileCfgLoaded) << "cut at " << cut;
        }
        // Some cuts leave whole records before the end. Unchanged tables show that nothing is
        // stored until the file has been read through.
        EXPECT_EQ(Tables(), before);
        EXPECT_TRUE(Load(file));
        // The full load changed the tables and the flag; both are put back so that the next file's
        // cuts start from the state held in before.
        Scene::TileCfgLoaded = false;
        Scene::InitTileCollisions();
    }
}

TEST_F(TileCollisions, NothingIsReadWithoutAFileOrTables) {
    {
        LogCapture log;
        EXPECT_FALSE(Scene::LoadTileCollisions("Stages/None/TileConfig.bin", 0));
        EXPECT_TRUE(log.Contains("  WARNING: Could not find tile collision file \"Stages/None/TileConfig.bin\"!"))
            << log.Text();
    }
    LogCapture quiet;
    // MakeScene was not called, so there are no tables. The load must fail although the file is
    // valid, and must not create any.
    EXPECT_FALSE(Load(WriteZCOLTileConfig({Floor(0)})));
    EXPECT_TRUE(Scene::TileCfg.empty());
}

TEST_F(TileCollisions, TablesStartClearedAndSizedByTheTileList) {
    // The fixture adds no tileset, and an empty tile list falls back to 1024 tiles.
    Scene::InitTileCollisions();
    EXPECT_EQ(Scene::TileCount, 1024) << "no tiles at all";
    Scene::UnloadTileCollisions();
    MakeScene(5);
    EXPECT_EQ(Scene::TileCount, 5);
    EXPECT_EQ(Scene::BaseTileCount, 5);
    EXPECT_EQ(Scene::BaseTilesetCount, 1);
    EXPECT_FALSE(Scene::TileCfgLoaded);
    // Record 3 * 5 + 4 = 19 is the last of plane B's 20, so clearing has reached the end of the
    // table.
    EXPECT_EQ(Record(1, FLIP_XY, 4).CollisionRight[15], 16);
    EXPECT_EQ(Record(1, FLIP_XY, 4).AngleTop, 0);
    Scene::UnloadTileCollisions();
    EXPECT_TRUE(Scene::TileCfg.empty());
    EXPECT_EQ(Scene::TileCount, 0);
}

} // namespace
