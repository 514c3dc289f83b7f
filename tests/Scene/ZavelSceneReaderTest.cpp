// The engine's binary scene reader: layers, tiles and scroll data as the
// scene gets them, entities spawned with their properties, and hostile
// files that fail cleanly.
#include "Scene/SceneGameTest.h"

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/ResourceTypes/SceneFormats/ZavelSceneReader.h>

#include <functional>

namespace {

using namespace SceneFile;

// Adds nothing to SceneGameTest; it only groups these tests under a name of their own. The tests
// follow one order: StartWith first, then the scene file (and a tileset where the tiles matter) is
// written, then LoadAndStart runs it and returns the log, and Stop comes last, after the checks on
// Scene.
class SceneReader : public SceneGameTest {};

// A stored word and the engine tile word it becomes, with 8 tiles (0-7)
// and the empty tile (8).
struct TileCase {
    uint32 Stored;
    uint32 Expected;
};
// The expected column is in the engine's layout. In 0xFFFF0003 bits 16 and 17 are set and become
// collision B = 3, the low part gives tile 3, and the bits above have no effect. The entry for
// Tile(7) spells its shifts as plain 28 and 26, so it also pins the values of the engine's shift
// constants.
const TileCase TileCases[] = {
    {Tile(5), 5},
    {Tile(5, true), 5 | TILE_FLIPX_MASK},
    {Tile(2, false, true, 2, 1), 2 | TILE_FLIPY_MASK | 2u << TILE_COLLISION_A_SHIFT | 1u << TILE_COLLISION_B_SHIFT},
    {Tile(7, true, true, 3, 3), 7 | TILE_FLIPX_MASK | TILE_FLIPY_MASK | 3u << 28 | 3u << 26},
    {0xFFFF0003, 3 | 3u << TILE_COLLISION_B_SHIFT}, // bits past 17 are dropped
    {NoTile, 8},
    {Tile(9), 8},                       // past the tile list: empty, no flips or collision
    {Tile(4095, true, true, 3, 3), 8},
};

TEST_F(SceneReader, LayersGetTheirTilesScrollDataAndTileset) {
    StartWith("");
    // 4 x 2 tiles make the tile list 0-7 that TileCases assumes. The sheet has to lie in the
    // scene's own folder before the load; without it no word would keep its tile.
    WriteTileset("Scenes/Zone1/", 4, 2);
    File scene;
    Layer ground;
    ground.Name = "Ground";
    // Only bit 0x10 hides a layer and is taken out of the group: 0x13 gives group 3. Bit 0x20
    // belongs to the group, which the second layer's 0x23 shows.
    ground.DrawGroup = 0x13; // hidden, group 3
    ground.Width = 5;        // padded to 8 x 4
    ground.Height = 3;
    ground.RelativeY = 0x80;
    ground.ConstantY = -2;
    // Each entry is relative parallax, constant parallax and the deform flag, in the order in
    // which they are checked below.
    ground.ScrollInfos = {{0x100, 0, 0}, {-0x40, 3, 1}};
    // 128 is 16 lines for each of the 8 cells of the longer padded side, although only the 48
    // lines of the 3 real rows go into the scroll splits.
    ground.ScrollIndexes.assign(128, 0);
    std::fill(ground.ScrollIndexes.begin(), ground.ScrollIndexes.begin() + 32, 1);
    // With two scroll infos only 0 and 1 are valid. The 7 must turn into 0, which is also its
    // neighbours' entry, so it does not break their run into a further split.
    ground.ScrollIndexes[40] = 7; // names no scroll info
    // Tiles are stored for the unpadded 5 x 3 cells, row by row. Fifteen cells run through the
    // eight cases almost twice, so each case is met at least once.
    for (int i = 0; i < 15; i++)
        ground.Tiles.push_back(TileCases[i % 8].Stored);
    scene.Layers.push_back(ground);
    Layer sky;
    // Longer than the 50 bytes a name may take, one of which is the terminator: 49 letters are
    // left.
    sky.Name = std::string(60, 's');
    sky.DrawGroup = 0x23; // visible, group 0x23
    sky.DrawBehavior = DrawBehavior_VerticalParallax;
    sky.Width = sky.Height = 4;
    sky.ScrollInfos.clear();
    // These name entry 3 of an empty list, so every one of them has to be redirected to the entry
    // the reader supplies.
    sky.ScrollIndexes.assign(64, 3);
    sky.Tiles.assign(16, Tile(1));
    scene.Layers.push_back(sky);
    WriteScene("Scenes/Zone1/Act1.zcsn", scene);

    std::string log = LoadAndStart("Scenes/Zone1/Act1.zcsn");
    EXPECT_NE(log.find("  WARNING: Layer name '" + sky.Name + "' is longer than max size of 50, truncating"),
        std::string::npos)
        << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;

    // The tileset: 8 tiles, then the empty tile; its path as built from the
    // folder, slash and all.
    ASSERT_EQ(Scene::Tilesets.size(), 1u);
    EXPECT_EQ(Scene::TileSpriteInfos.size(), 9u);
    EXPECT_EQ(Scene::EmptyTile, 8);
    EXPECT_EQ(Scene::Tilesets[0].TileCount, 9u);
    EXPECT_STREQ(Scene::Tilesets[0].Filename, "Scenes/Zone1//Tileset.png");
    EXPECT_EQ(Scene::TileCount, 9) << "the collision tables cover every tile entry";

    ASSERT_EQ(Scene::Layers.size(), 2u);
    SceneLayer& layer = Scene::Layers[0];
    EXPECT_STREQ(layer.Name, "Ground");
    EXPECT_FALSE(layer.Visible);
    EXPECT_EQ(layer.DrawGroup, 3);
    EXPECT_EQ(layer.Flags, 1);
    EXPECT_EQ(layer.RelativeY, 0x80);
    EXPECT_EQ(layer.ConstantY, -2);
    // Walks the padded 8 x 4 cells, so the filler is checked too and must be the empty tile 8. The
    // file's rows are 5 cells long and the engine's 8: x = 1, y = 2 is stored word 11, hence case
    // 3, but engine cell 1 + (2 << 3) = 17.
    for (int y = 0; y < layer.PaddedHeight; y++) {
        for (int x = 0; x < layer.PaddedWidth; x++) {
            uint32 expected = x < 5 && y < 3 ? TileCases[(y * 5 + x) % 8].Expected : 8;
            EXPECT_EQ(layer.Tiles[x + (y << layer.WidthInBits)], expected) << x << ", " << y;
        }
    }
    // The backup has to match over the whole padded buffer, after conversion to engine words.
    EXPECT_EQ(memcmp(layer.Tiles, layer.TilesBackup, layer.DataSize), 0);
    ASSERT_EQ(layer.ScrollInfoCount, 2);
    EXPECT_EQ(layer.ScrollInfos[1].RelativeParallax, -0x40);
    EXPECT_EQ(layer.ScrollInfos[1].ConstantParallax, 3);
    EXPECT_EQ(layer.ScrollInfos[1].CanDeform, 1);
    EXPECT_EQ(layer.ScrollIndexes[31], 1);
    EXPECT_EQ(layer.ScrollIndexes[40], 0);
    // 48 lines for 3 rows: 32 of entry 1, then 16 of entry 0.
    ASSERT_EQ(layer.ScrollSplitCount, 2);
    EXPECT_EQ(layer.ScrollSplits[0], 32 << 8 | 1);
    EXPECT_EQ(layer.ScrollSplits[1], 16 << 8 | 0);

    SceneLayer& top = Scene::Layers[1];
    EXPECT_EQ(std::string(top.Name), std::string(49, 's'));
    EXPECT_TRUE(top.Visible);
    EXPECT_EQ(top.DrawGroup, 0x23);
    EXPECT_EQ(top.DrawBehavior, DrawBehavior_VerticalParallax);
    // No scroll infos stored: one that moves with the view, which every
    // line now names.
    ASSERT_EQ(top.ScrollInfoCount, 1);
    EXPECT_EQ(top.ScrollInfos[0].RelativeParallax, 0x100);
    EXPECT_EQ(top.ScrollIndexes[63], 0);
    // All lines name entry 0 by now, so they form a single run.
    EXPECT_EQ(top.ScrollSplitCount, 1);
    EXPECT_EQ(top.Tiles[15], 1u);
    Stop();
}

// Without a tile list the empty tile is entry 0, not 8 as in the test above. Every stored word
// must come out as plain 0, Tile(1, true) without its flip.
TEST_F(SceneReader, WithoutItsTilesetEveryTileIsEmpty) {
    StartWith("");
    File scene;
    Layer layer;
    layer.Width = layer.Height = 2;
    layer.Tiles = {Tile(0), Tile(1, true), NoTile, Tile(3)};
    scene.Layers.push_back(layer);
    WriteScene("Scenes/Bare.zcsn", scene);
    LoadAndStart("Scenes/Bare.zcsn");
    ASSERT_EQ(Scene::Layers.size(), 1u);
    EXPECT_TRUE(Scene::Tilesets.empty());
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(Scene::Layers[0].Tiles[i], 0u) << i;
    Stop();
}

// Ball sets its tag in Create, so "Ball1" in the tag list proves that Create ran; Plain has no tag
// and shows up by its name alone.
const char* const PlacedClasses =
    "class Ball { Create() { this.tag = 1; } }\n"
    "class Plain { }\n";

TEST_F(SceneReader, EntitiesSpawnAsTheirClassWithTheirProperties) {
    StartWith(PlacedClasses);
    File scene;
    // Each property is a name and a type number. Type 40 is unknown, but it stands only in the
    // class table and no entity stores a value for it, so the load must still succeed. An unknown
    // type inside an entity's record is an error, as the hostile cases show.
    scene.Classes = {
        {"Ball", {{"name", 8}, {"speed", 2}, {"small", 0}, {"medium", 1}, {"spot", 9}, {"flag", 3}, {"wide", 4},
                     {"big", 11}, {"future", 40}}},
        {"Plain", {}},
        {"Ghost", {}}, // no script class
    };
    Placement ball;
    ball.Class = "Ball";
    // The largest whole coordinate used here; it must come back as 65535 and not as a negative
    // number.
    ball.X = Fixed(65535.0);
    ball.Y = Fixed(12.5);
    ball.Filter = 3;
    // The values sit at the edges of their types. 200 and 60000 must stay unsigned (not -56 and
    // -5536), while 0xFFFFFFFE is signed and reads as -2. Of each 16-bit unit in the name only the
    // low byte is kept: 0x0142 becomes 0x42, "B".
    ball.Properties = {
        {"name", 8, Units({0x0041, 0x0142})},
        {"speed", 2, U32(0xFFFFFFFE)},
        {"small", 0, U8(200)},
        {"medium", 1, U16(60000)},
        {"spot", 9, Position(1.5, 65535.0)},
        {"color", 2, U32(7)}, // not declared by the class
        {"flag", 3, U8(1)},
        {"wide", 4, U16(2)},
        {"big", 11, U32(0x80000000)},
    };
    // Three records that must spawn nothing, each for another reason: this one is blank, "Nobody"
    // is not in the scene's class table, and "Ghost" is in the table but has no script class. The
    // first two carry properties that must be read past, or the records after them would be
    // misread.
    Placement blank;
    blank.Blank = true;
    blank.Properties = {{"name", 8, Text("skipped")}};
    Placement unknown;
    unknown.Class = "Nobody";
    unknown.Properties = {{"x", 9, Position(1, 2)}};
    Placement ghost;
    ghost.Class = "Ghost";
    Placement plain;
    plain.Class = "Plain";
    plain.X = Fixed(1);
    plain.Y = Fixed(2);
    scene.Entities = {ball, blank, unknown, ghost, plain};
    WriteScene("Scenes/Placed.zcsn", scene);

    LoadAndStart("Scenes/Placed.zcsn");
    std::vector<ScriptEntity*> placed = EntitiesOf(Scene::StaticObjectFirst);
    // Five records, two entities: only the Ball and the Plain spawn.
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(Tags(Scene::StaticObjectFirst), "Ball1 Plain") << "spawned as their classes and created";

    ScriptEntity* first = placed[0];
    EXPECT_EQ(first->SlotID, 0);
    EXPECT_EQ(first->X, 65535.0f);
    EXPECT_EQ(first->Y, 12.5f);
    EXPECT_EQ(first->InitialX, 65535.0f);
    EXPECT_EQ(first->InitialY, 12.5f);
    EXPECT_EQ(AS_INTEGER(Property(first, "filter")), 3);
    VMValue name = Property(first, "name");
    ASSERT_TRUE(IS_STRING(name));
    EXPECT_EQ(std::string(AS_STRING(name)->Chars, AS_STRING(name)->Length), "AB");
    EXPECT_EQ(AS_INTEGER(Property(first, "speed")), -2);
    EXPECT_EQ(AS_INTEGER(Property(first, "small")), 200);
    EXPECT_EQ(AS_INTEGER(Property(first, "medium")), 60000);
    EXPECT_EQ(AS_INTEGER(Property(first, "flag")), 1);
    EXPECT_EQ(AS_INTEGER(Property(first, "wide")), 2);
    // 0x80000000 is the sign bit alone, the smallest signed 32-bit value.
    EXPECT_EQ(AS_INTEGER(Property(first, "big")), INT32_MIN);
    VMValue spot = Property(first, "spot");
    ASSERT_TRUE(IS_ARRAY(spot));
    ASSERT_EQ(AS_ARRAY(spot)->Values->size(), 2u);
    EXPECT_EQ(AS_DECIMAL((*AS_ARRAY(spot)->Values)[0]), 1.5f);
    EXPECT_EQ(AS_DECIMAL((*AS_ARRAY(spot)->Values)[1]), 65535.0f);
    // The record stores a color, but the class table does not declare it for Ball, so it must not
    // reach the entity.
    EXPECT_FALSE(first->Properties->Exists("color"));

    // Records that make no entity still count: the last one is slot 4.
    EXPECT_EQ(placed[1]->SlotID, 4);
    EXPECT_EQ(placed[1]->X, 1.0f);
    // Plain's placement sets no filter; the entity must still have the property, with all eight
    // bits set.
    EXPECT_EQ(AS_INTEGER(Property(placed[1], "filter")), 255);
    EXPECT_TRUE(Scene::StaticObjectLists->Exists("Ball"));
    Stop();
}

// The first entity of a class loads the class's script, whose run may
// collect: the values read for that entity must live through it.
TEST_F(SceneReader, PropertyValuesLiveThroughACollectionWhileTheirClassLoads) {
    StartWith("class Spark { }\n");
    File scene;
    scene.Classes = {{"Spark", {{"name", 8}, {"spot", 9}}}};
    Placement spark;
    spark.Class = "Spark";
    spark.Properties = {{"name", 8, Text("a name long enough to be a block of its own")}, {"spot", 9, Position(3, 4)}};
    scene.Entities = {spark};
    WriteScene("Scenes/Spark.zcsn", scene);

    // Every safe point collects while the scene loads.
    GarbageCollector::StressMode = true;
    GarbageCollector::SetPending(true);
    LoadAndStart("Scenes/Spark.zcsn");
    // Both switches are static and would outlast this test, so they are turned off right after the
    // load, before the checks read any values.
    GarbageCollector::StressMode = false;
    GarbageCollector::SetPending(false);
    std::vector<ScriptEntity*> placed = EntitiesOf(Scene::StaticObjectFirst);
    ASSERT_EQ(placed.size(), 1u);
    VMValue name = Property(placed[0], "name");
    ASSERT_TRUE(IS_STRING(name));
    EXPECT_EQ(std::string(AS_STRING(name)->Chars, AS_STRING(name)->Length), "a name long enough to be a block of its own");
    VMValue spot = Property(placed[0], "spot");
    ASSERT_TRUE(IS_ARRAY(spot));
    // The second coordinate is checked because the array's elements must survive as well as the
    // array itself.
    EXPECT_EQ(AS_DECIMAL((*AS_ARRAY(spot)->Values)[1]), 4.0f);
    Stop();
}

TEST_F(SceneReader, AnEntityNamingNoClassIsReportedOncePerNameAndScene) {
    StartWith(PlacedClasses);
    File scene;
    scene.Classes = {{"Ghost", {}}, {"Plain", {}}, {"Wisp", {}}};
    Placement ghost, plain, wisp;
    ghost.Class = "Ghost";
    plain.Class = "Plain";
    wisp.Class = "Wisp";
    // Ghost is placed twice but may be warned about only once for this file. The second file has
    // the same content and must bring its own warnings, so the record of reported names cannot
    // outlive a scene. Plain stands between them to show that the others still spawn.
    scene.Entities = {ghost, plain, ghost, wisp};
    WriteScene("Scenes/One.zcsn", scene);
    WriteScene("Scenes/Two.zcsn", scene);
    ExpectEachMissingClassWarnedOncePerFile("Zavel scene", "Scenes/One.zcsn", "Scenes/Two.zcsn", {"Ghost", "Wisp"},
        "Plain", "Plain");
    Stop();
}

// ---------------------------------------------------------------- hostile files

// A small whole scene: two layers, the class table, three entities.
File SmallScene() {
    File scene;
    Layer layer;
    layer.Name = "Ground";
    layer.Width = 5;
    layer.Height = 3;
    layer.ScrollInfos = {{0x100, 0, 0}, {0x80, 1, 0}};
    layer.Tiles.assign(15, Tile(1));
    scene.Layers.push_back(layer);
    // The same object is changed and pushed again, so Sky keeps Ground's two scroll infos.
    layer.Name = "Sky";
    layer.Width = layer.Height = 2;
    layer.Tiles.assign(4, Tile(2));
    scene.Layers.push_back(layer);
    scene.Classes = {{"Ball", {{"name", 8}, {"spot", 9}}}, {"Plain", {}}};
    Placement ball;
    ball.Class = "Ball";
    ball.Properties = {{"name", 8, Text("one")}, {"spot", 9, Position(1, 2)}};
    Placement plain;
    plain.Class = "Plain";
    // The order matters to the hostile cases: they damage entity 1, so exactly one entity, the
    // first Ball, is complete before the error.
    scene.Entities = {ball, plain, ball};
    return scene;
}

// One way to spoil SmallScene and what must be left after loading it. An error in the header or a
// layer leaves nothing, an error in an entity leaves the layers and the entities before it, and a
// warning leaves everything.
struct HostileCase {
    const char* Name;
    std::function<void(File&)> Change;
    const char* Logged; // a line part the load must log
    size_t Layers;
    int Entities;
};

TEST_F(SceneReader, HostileFilesFailCleanly) {
    StartWith(PlacedClasses);
    WriteTileset("Scenes/", 4, 2);
    const HostileCase cases[] = {
        {"whole", [](File&) {}, "Loaded scene", 2, 3},
        {"patch 0x0100: its low byte is 0, so no optional header byte", [](File& f) { f.Patch = 0x0100; },
            "Loaded scene", 2, 3},
        {"major version 1", [](File& f) { f.Major = 1; }, "ERROR: Unrecognized scene version 1.0.1!", 0, 0},
        {"huge layer",
            [](File& f) {
                // Sky is the second layer, so Ground has already been read when this fails; the
                // expected 0 layers mean that it is dropped too.
                f.Layers[1].Width = f.Layers[1].Height = 65535;
                f.Layers[1].UseRawTileBytes = true; // claims the size, holds nothing
            },
            "ERROR: Layer 'Sky' of 65535 x 65535 tiles is larger than a layer may be", 0, 0},
        {"tile block larger than the layer",
            [](File& f) {
                Layer& layer = f.Layers[1];
                layer.UseRawTileBytes = true;
                // 64 words of 4 bytes are 256 bytes, while the 2 x 2 layer has room for 4 words,
                // 16 bytes: the two numbers in the expected warning.
                for (int i = 0; i < 64; i++) {
                    std::vector<uint8> word = U32(Tile(3));
                    layer.RawTileBytes.insert(layer.RawTileBytes.end(), word.begin(), word.end());
                }
            },
            "WARNING: Layer has more stored tile data (256) than allocated (16)", 2, 3},
        {"scroll indexes longer than the layer",
            [](File& f) { f.Layers[0].ScrollIndexes.assign(1000, 1); },
            "WARNING: Layer has more stored scroll indexes (1000) than allocated (128)", 2, 3},
        {"stored sizes that lie",
            [](File& f) {
                // Only the size field is false, the block itself is intact. The room is 8 x 4
                // padded cells of 4 bytes, 128 bytes. The load must go by that room and not by the
                // stored number, and still reach the second layer and all entities.
                f.Layers[0].StoredTileSize = 0xFFFFFFF0;
                // The opposite lie: a stored size smaller than the data. The sections that follow
                // must still be found.
                f.Layers[1].StoredScrollSize = 1;
            },
            "WARNING: Layer has more stored tile data (4294967280) than allocated (128)", 2, 3},
        {"unknown property type",
            [](File& f) { f.Entities[1].Properties = {{"odd", 12, U32(0)}}; },
            "ERROR: Entity 1 of the scene has a property of unknown type 12", 2, 1},
        {"unknown property type of an entity that is skipped",
            [](File& f) {
                // A blank record makes no entity, but its properties are still read, so an unknown
                // type in it stops the load just the same.
                f.Entities[1].Blank = true;
                f.Entities[1].Properties = {{"odd", 255, {}}};
            },
            "ERROR: Entity 1 of the scene has a property of unknown type 255", 2, 1},
    };
    for (const HostileCase& c : cases) {
        // Built anew for each case, so that no change carries over into the next one.
        File scene = SmallScene();
        c.Change(scene);
        WriteScene("Scenes/Hostile.zcsn", scene);
        std::string log = LoadAndStart("Scenes/Hostile.zcsn");
        EXPECT_NE(log.find(c.Logged), std::string::npos) << c.Name << "\n" << log;
        EXPECT_EQ(Scene::Layers.size(), c.Layers) << c.Name;
        EXPECT_EQ(Scene::StaticObjectCount, c.Entities) << c.Name;
    }
    // The tile block cut to the layer's room still fills it.
    for (const HostileCase& c : cases) {
        if (std::string(c.Name) != "tile block larger than the layer")
            continue;
        File scene = SmallScene();
        c.Change(scene);
        WriteScene("Scenes/Hostile.zcsn", scene);
        LoadAndStart("Scenes/Hostile.zcsn");
        ASSERT_EQ(Scene::Layers.size(), 2u);
        // The last cell of the 2 x 2 layer. SmallScene fills Sky with tile 2, so a 3 here can only
        // come from the oversized block.
        EXPECT_EQ(Scene::Layers[1].Tiles[3], 3u);
    }
    Stop();
}

// Raw damage the writer's fields cannot express.
TEST_F(SceneReader, DamagedBlocksAndWrongMagicFailCleanly) {
    StartWith(PlacedClasses);
    std::vector<uint8> good = SmallScene().Write();

    // The zlib header of the last block (the second layer's tiles) made
    // invalid.
    std::vector<uint8> damaged = good;
    // Each match overwrites the one before, so the scan ends on the last 0x78 0x9C pair in the
    // file. 0 means that none was found, since the file starts with its magic.
    size_t header = 0;
    for (size_t i = 0; i + 1 < damaged.size(); i++) {
        if (damaged[i] == 0x78 && damaged[i + 1] == 0x9C)
            header = i;
    }
    ASSERT_NE(header, 0u);
    // A zlib header read as a big-endian number must be a multiple of 31. 0x789C is 30876 = 31 *
    // 996; the flipped bit makes it 30877, which inflate rejects.
    damaged[header + 1] ^= 1;
    // A block whose size field is below 4: the first one, after the header
    // (19 bytes with the layer count) and the first layer's fields up to its
    // two scroll infos.
    std::vector<uint8> tiny = good;
    // Comes to 50. The sum depends on SmallScene: the 6 in (1 + 6) is the length of "Ground" and 2
    // * 6 covers its two scroll infos, so a change to either moves the block.
    size_t firstBlock = 19 + (1 + 6) + 2 + 4 + 4 + 2 + 2 * 6;
    tiny[firstBlock] = 3;
    // The size is stored low byte first, so clearing the upper three bytes makes it exactly 3.
    tiny[firstBlock + 1] = tiny[firstBlock + 2] = tiny[firstBlock + 3] = 0;
    std::vector<uint8> wrongMagic = good;
    wrongMagic[3] = 'X';

    struct Case {
        const char* Name;
        std::vector<uint8> Bytes;
        const char* Logged;
    } cases[] = {
        {"damaged zlib data", damaged, "ERROR: Scene file has a damaged compressed block"},
        {"block size 3", tiny, "a compressed block's size is below 4"},
        {"wrong magic under the engine's name", wrongMagic, "ERROR: Not a Zavel scene!"},
    };
    for (const Case& c : cases) {
        WriteBytes("Resources/Scenes/Damaged.zcsn", c.Bytes);
        std::string log = LoadAndStart("Scenes/Damaged.zcsn");
        EXPECT_NE(log.find(c.Logged), std::string::npos) << c.Name << "\n" << log;
        // The damaged zlib data belongs to the second layer, so this also checks that the first
        // one, read without trouble, does not stay behind.
        EXPECT_TRUE(Scene::Layers.empty()) << c.Name;
        EXPECT_EQ(Scene::StaticObjectCount, 0) << c.Name;
    }
    Stop();
}

// A file cut at any byte fails with an error: nothing of a cut header,
// layer section or class table stays; entities whose records are whole
// stay.
TEST_F(SceneReader, FilesCutAtEveryOffsetFailCleanly) {
    StartWith(PlacedClasses);
    File scene = SmallScene();
    std::vector<uint8> bytes = scene.Write();
    // Where each section ends: entity k's record ends where a file of k
    // entities ends, and the entity section begins two bytes (its count)
    // before the end of a file without entities.
    std::vector<size_t> entityEnds;
    // Runs up to and including the full count, which gives four ends for three entities:
    // entityEnds[0] is a file without entities and entityEnds[3] is the whole file. The class
    // table is a separate list and does not shrink with them.
    for (size_t k = 0; k <= scene.Entities.size(); k++) {
        File some = scene;
        some.Entities.resize(k);
        entityEnds.push_back(some.Write().size());
    }
    size_t entitySection = entityEnds[0] - 2;

    // Stops one byte short of the whole file, which would load without an error.
    for (size_t length = 0; length < bytes.size(); length++) {
        WriteBytes("Resources/Scenes/Cut.zcsn", std::vector<uint8>(bytes.begin(), bytes.begin() + length));
        std::string log = LoadAndStart("Scenes/Cut.zcsn");
        EXPECT_NE(log.find("    ERROR: "), std::string::npos) << length << "\n" << log;
        // An empty file and cuts of 4 to 7 bytes are only checked for some error, not for its
        // wording.
        if (length > 0 && length < 4)
            EXPECT_NE(log.find("is too short to be a scene"), std::string::npos) << length;
        else if (length >= 8)
            EXPECT_NE(log.find("ERROR: Could not read \"Scenes/Cut.zcsn\": cut short at byte "), std::string::npos)
                << length << "\n" << log;
        int whole = 0;
        // Counts the records that lie completely before the cut. A cut exactly at entityEnds[1]
        // gives 1, one byte less gives 0. The last end equals the full size, so no cut file gets
        // to 3.
        while (whole + 1 < (int)entityEnds.size() && entityEnds[whole + 1] <= length)
            whole++;
        // From here on the layers and the class table are complete and stay, even when the cut
        // falls inside the two-byte entity count.
        bool entitiesReached = length >= entitySection;
        EXPECT_EQ(Scene::Layers.size(), entitiesReached ? 2u : 0u) << length;
        EXPECT_EQ(Scene::StaticObjectCount, entitiesReached ? whole : 0) << length;
    }
    Stop();
}

TEST_F(SceneReader, AllLayersTogetherAreCapped) {
    StartWith("");
    uint64 savedScene = ZavelSceneReader::MaxSceneCells;
    // 8192 cells, exactly two layers of 64 x 64. A and B fill it and C would bring the total to
    // 12288.
    ZavelSceneReader::MaxSceneCells = 2 * 64 * 64;
    File scene;
    Layer layer;
    layer.Width = layer.Height = 64;
    for (const char* name : {"A", "B", "C"}) {
        layer.Name = name;
        scene.Layers.push_back(layer);
    }
    WriteScene("Scenes/Many.zcsn", scene);
    std::string log = LoadAndStart("Scenes/Many.zcsn");
    // The caps are static, so the old value is put back right after each load and set again for
    // the next.
    ZavelSceneReader::MaxSceneCells = savedScene;
    EXPECT_NE(log.find("ERROR: Layer 'C' would give the scene more tiles than it may hold (8192 cells)!"),
        std::string::npos)
        << log;
    // A and B fitted under the cap but go too: a failed layer section leaves no layers.
    EXPECT_TRUE(Scene::Layers.empty());
    scene.Layers.pop_back();
    WriteScene("Scenes/Many.zcsn", scene);
    // The same cap with C gone. The total now equals the cap, which is still allowed.
    ZavelSceneReader::MaxSceneCells = 2 * 64 * 64;
    LoadAndStart("Scenes/Many.zcsn");
    ZavelSceneReader::MaxSceneCells = savedScene;
    EXPECT_EQ(Scene::Layers.size(), 2u);

    // Under caps that let it through, a layer whose buffers cannot be had
    // (65536 x 65536 padded cells do not fit 32-bit sizes) fails the load.
    uint64 savedLayer = ZavelSceneReader::MaxLayerCells;
    // Both caps have to be raised, or one of them would refuse the layer before any allocation is
    // tried.
    ZavelSceneReader::MaxLayerCells = ZavelSceneReader::MaxSceneCells = UINT64_MAX / 2;
    layer.Width = layer.Height = 65535;
    // The layer only claims its size, so the test need not build billions of tiles.
    layer.UseRawTileBytes = true;
    scene.Layers = {layer};
    WriteScene("Scenes/Many.zcsn", scene);
    log = LoadAndStart("Scenes/Many.zcsn");
    ZavelSceneReader::MaxLayerCells = savedLayer;
    ZavelSceneReader::MaxSceneCells = savedScene;
    EXPECT_NE(log.find("ERROR: Could not allocate a tile layer of 65535 x 65535 tiles!"), std::string::npos) << log;
    EXPECT_TRUE(Scene::Layers.empty());
    Stop();
}

} // namespace
