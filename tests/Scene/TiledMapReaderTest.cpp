// The Tiled map reader: maps Tiled saved in every encoding read alike,
// tilesets own their GID ranges, tiles animate with their own frames,
// objects become entities with their properties, and malformed maps fail
// their load with the reader's message while the engine goes on.
#include "Scene/SceneGameTest.h"
#include "Scene/TileCollisionWriter.h"
#include "Scene/TiledMapWriter.h"

#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/ResourceTypes/SceneFormats/TiledMapReader.h>
#include <Engine/Scene/SceneInfo.h>
#include <Engine/TextFormats/XML/XMLParser.h>

#include <fstream>
#include <sstream>

namespace {

using TiledMap::FlipDiagonal;
using TiledMap::FlipX;
using TiledMap::FlipY;

// The value 3 in the collision field of both planes. The reader gives it to the tiles it places,
// so the expected words carry it too.
const uint32 Solid = 3u << TILE_COLLISION_A_SHIFT | 3u << TILE_COLLISION_B_SHIFT;

// The engine's word for a GID of a map whose tile list has `tiles` entries.
uint32 Word(uint32 gid, uint32 tiles) {
    // The index decides alone: flip bits on GID 0 or on a GID past the last tile still give an
    // empty word. For a real tile 0xC0FFFFFF keeps bits 31 and 30, the two flips the engine draws,
    // and the low 24 bits, and drops bits 24 to 29, the diagonal flip among them: 0x20000005
    // becomes 5 | Solid.
    uint32 index = gid & TILE_INDEX_MASK;
    return index == 0 || index >= tiles ? 0 : (gid & 0xC0FFFFFF) | Solid;
}

std::string ReadFile(const std::string& path) {
    // Binary, so the line ends stay as the file has them, which the check of a multi-line property
    // needs. A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string RealMaps() {
    return TestDataDir() + "/tmx/rs-tiled";
}

// A tileset element of a sheet of 16-pixel tiles.
std::string TilesetXML(int firstGID, const std::string& image, int columns, int rows, const std::string& tiles = "") {
    // The image is 16 * columns by 16 * rows pixels, the size the tests give the PNG as well. The
    // tiles take the GIDs from firstGID on: a set of 2 x 1 at 20 owns 20 and 21. The text in tiles
    // goes in unchanged after the image.
    return " <tileset firstgid=\"" + std::to_string(firstGID) + "\" name=\"set\" tilewidth=\"16\" tileheight=\"16\">\n"
        "  <image source=\"" + image + "\" width=\"" + std::to_string(16 * columns) + "\" height=\"" +
        std::to_string(16 * rows) + "\"/>\n" + tiles + " </tileset>\n";
}

// Each test starts the game with its script source through StartWith, puts its maps below
// Resources, loads them by their path from there with LoadAndStart, which returns the log, and
// finishes with Stop. The results are read from the static Scene, so they belong to the last map
// loaded.
class TiledMaps : public SceneGameTest {
protected:
    // Resources/rs-tiled is the folder of real maps; Resources/maps holds
    // the test's own, with the real tileset files beside them.
    void LinkRealMaps() {
        // Parent folders come first, as mkdir makes one level at a time. A failed ASSERT here
        // leaves only this helper, not the test that called it.
        mkdir("Resources", 0777);
        mkdir("Resources/maps", 0777);
        mkdir("Resources/maps/folder", 0777);
        ASSERT_EQ(symlink(RealMaps().c_str(), "Resources/rs-tiled"), 0);
        // The re-saved maps name their tileset by a path relative to themselves, so the tileset
        // and its image must be found in Resources/maps as well.
        for (const char* name : {"tilesheet.tsx", "tilesheet.png"})
            ASSERT_EQ(symlink((RealMaps() + "/" + name).c_str(), (std::string("Resources/maps/") + name).c_str()), 0);
    }
    // A real map with its CSV layers re-saved as base64, into Resources/maps.
    void ResaveAsBase64(const std::string& real, const std::string& name, bool zlib) {
        // The reader refuses CSV layers, so Tiled's CSV maps go through this before they are
        // loaded; zlib chooses between packed and plain base64.
        Write("Resources/maps/" + name, TiledMap::CSVToBase64(ReadFile(RealMaps() + "/" + real), zlib));
    }
    static std::vector<uint32> LayerWords(const SceneLayer& layer) {
        std::vector<uint32> words;
        // Rows are stored 1 << WidthInBits words apart, which can be more than Width: a map 100
        // wide needs at least 128. The padding is skipped, so the result lines up with a list of
        // GIDs in file order.
        for (int y = 0; y < layer.Height; y++) {
            for (int x = 0; x < layer.Width; x++)
                words.push_back(layer.Tiles[x + (y << layer.WidthInBits)]);
        }
        return words;
    }
    // Call it after the map is loaded: the size of Scene's tile list decides which GIDs count as
    // tiles.
    static std::vector<uint32> Words(const std::vector<uint32>& gids) {
        std::vector<uint32> words;
        for (uint32 gid : gids)
            words.push_back(Word(gid, (uint32)Scene::TileSpriteInfos.size()));
        return words;
    }
    // A value of another type gives a text that no test expects, so it shows up as a failed
    // comparison and is not read as a string.
    static std::string String(VMValue value) {
        return IS_STRING(value) ? std::string(AS_STRING(value)->Chars, AS_STRING(value)->Length) : "(not a string)";
    }
    static std::string LayerString(const SceneLayer& layer, const char* name) {
        return String(layer.Properties ? layer.Properties->Get(name) : NULL_VAL);
    }
};

// ---------------------------------------------------------------- maps Tiled saved

TEST_F(TiledMaps, EveryBase64SaveOfTheMapReadsAsItsCSVSave) {
    SKIP_WITHOUT_TESTDATA("tmx/rs-tiled");
    StartWith("");
    LinkRealMaps();
    // The expected GIDs come from the CSV save, read by the test's own code and not by the engine,
    // which refuses that format. The map is 100 x 100 tiles, hence 10000.
    std::vector<uint32> gids = TiledMap::LayerGIDs(ReadFile(RealMaps() + "/tiled_csv.tmx")).at(0);
    ASSERT_EQ(gids.size(), 10000u);

    // Plain base64, base64 with zlib, and a map whose tileset is a file of its own: all three must
    // give the same layer.
    for (const char* map : {"tiled_base64.tmx", "tiled_base64_zlib.tmx", "tiled_base64_external.tmx"}) {
        std::string log = LoadAndStart(("rs-tiled/" + std::string(map)).c_str());
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << map << "\n" << log;
        EXPECT_EQ(Scene::TileWidth, 32) << map;
        ASSERT_EQ(Scene::Tilesets.size(), 1u) << map;
        // GID 0 is the filler in front of the sheet's 14 x 6 tiles.
        EXPECT_EQ(Scene::TileSpriteInfos.size(), 85u) << map;
        // The first tileset's range takes in the filler at 0, so it starts at 0 and counts 84 + 1
        // tiles although its first GID is 1.
        EXPECT_EQ(Scene::Tilesets[0].StartTile, 0u) << map;
        EXPECT_EQ(Scene::Tilesets[0].TileCount, 85u) << map;
        EXPECT_EQ(Scene::Tilesets[0].FirstGID, 1u) << map;
        ASSERT_EQ(Scene::Layers.size(), 1u) << map;
        const SceneLayer& layer = Scene::Layers[0];
        EXPECT_STREQ(layer.Name, "Tile Layer 1");
        EXPECT_EQ(layer.Width, 100);
        EXPECT_EQ(layer.Flags, 1);
        EXPECT_EQ(LayerWords(layer), Words(gids)) << map;
        EXPECT_EQ(memcmp(layer.Tiles, layer.TilesBackup, layer.DataSize), 0);
        EXPECT_EQ(LayerString(layer, "prop1"), "12") << "a property without a type is a string";
        EXPECT_EQ(LayerString(layer, "prop2"), "some text");
        // A multi-line text, as the file holds it (line ends included).
        std::string file = ReadFile(RealMaps() + "/" + map), open = "<property name=\"prop3\">";
        size_t start = file.find(open) + open.size();
        std::string lines = file.substr(start, file.find("</property>", start) - start);
        // Makes sure that the file itself still has carriage returns; with plain line feeds the
        // next check would pass without testing them.
        EXPECT_EQ(lines.substr(0, 7), "Line 1\r");
        EXPECT_EQ(LayerString(layer, "prop3"), lines);
        EXPECT_EQ(Scene::StaticObjectCount, 0) << "its objects name no class";
    }
    Stop();
}

TEST_F(TiledMaps, RefusedEncodingsAndMapKindsSayWhy) {
    SKIP_WITHOUT_TESTDATA("tmx/rs-tiled");
    StartWith("");
    LinkRealMaps();
    Write("Resources/maps/hex.tmx", TiledMap::Map(" <layer name=\"L\" width=\"1\" height=\"1\"><data "
                                                 "encoding=\"hex\">00</data></layer>\n"));
    // The 10 is the length of "orthogonal"; the shorter "isometric" takes its place and the rest
    // of the map stays the same.
    std::string isometric = TiledMap::Map("");
    isometric.replace(isometric.find("orthogonal"), 10, "isometric");
    Write("Resources/maps/isometric.tmx", isometric);
    struct {
        const char* Map;
        const char* Logged;
    } cases[] = {
        {"rs-tiled/tiled_csv.tmx", "ERROR: Unsupported tile layer format \"CSV\"!"},
        {"rs-tiled/tiled_xml.tmx", "ERROR: Unsupported tile layer format \"XML\"!"},
        {"rs-tiled/tiled_base64_gzip.tmx", "ERROR: Unsupported tile layer compression format!"},
        {"rs-tiled/tiled_base64_zstandard.tmx", "ERROR: Unsupported tile layer compression format!"},
        {"maps/hex.tmx", "ERROR: Unsupported tile layer format!"},
        {"maps/isometric.tmx", "is a Tiled map of \"isometric\" orientation; only orthogonal maps are read!"},
        {"rs-tiled/tiled_base64_zlib_infinite.tmx",
            "ERROR: Not compatible with infinite maps! (Map > Map Properties > Set \"Infinite\" to unchecked)"},
    };
    for (const auto& c : cases) {
        std::string log = LoadAndStart(c.Map);
        // Only a part of the log is compared, so other lines may stand around it. No layer may
        // remain, neither from this map nor from a case before.
        EXPECT_NE(log.find(c.Logged), std::string::npos) << c.Map << "\n" << log;
        EXPECT_TRUE(Scene::Layers.empty()) << c.Map;
    }
    Stop();
}

// Tiled's own files with their CSV layers re-saved as base64, as a map
// maker does when told which layer format to choose.
TEST_F(TiledMaps, FlipsAndNestedGroupsOfTiledsMapsRead) {
    SKIP_WITHOUT_TESTDATA("tmx/rs-tiled");
    StartWith("");
    LinkRealMaps();
    ResaveAsBase64("tiled_flipped.tmx", "flipped.tmx", false);
    ResaveAsBase64("tiled_group_layers.tmx", "groups.tmx", true);

    LoadAndStart("maps/flipped.tmx");
    ASSERT_EQ(Scene::Layers.size(), 1u);
    // GID 3 flipped both ways, vertically, horizontally, and diagonally,
    // which the engine does not draw: that flip is dropped.
    EXPECT_EQ(LayerWords(Scene::Layers[0]),
        (std::vector<uint32>{3 | TILE_FLIPX_MASK | TILE_FLIPY_MASK | Solid, 3 | TILE_FLIPY_MASK | Solid,
            3 | TILE_FLIPX_MASK | Solid, 3 | Solid}));

    std::string log = LoadAndStart("maps/groups.tmx");
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    // Read from the CSV original, one list per layer in file order, to compare with layers that
    // went through base64 and zlib.
    std::vector<std::vector<uint32>> gids = TiledMap::LayerGIDs(ReadFile(RealMaps() + "/tiled_group_layers.tmx"));
    ASSERT_EQ(Scene::Layers.size(), 3u) << "the layers of groups nested two deep";
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(Scene::Layers[i].Name, ("tile-" + std::to_string(i + 1)).c_str());
        EXPECT_EQ(LayerString(Scene::Layers[i], "key"), "value" + std::to_string(i + 1));
        EXPECT_EQ(LayerWords(Scene::Layers[i]), Words(gids[i])) << i;
    }
    EXPECT_EQ(Scene::Properties, nullptr) << "a group's properties are not the map's";
    Stop();
}

// The image path of an external tileset is the tileset file's, not the
// map's.
TEST_F(TiledMaps, ExternalTilesetsFindTheirImageBesideThemselves) {
    SKIP_WITHOUT_TESTDATA("tmx/rs-tiled");
    StartWith("");
    LinkRealMaps();
    // The map lies in maps/folder and its tileset in maps. Counted from the map, the image would
    // be looked for in maps/folder; the expected name has no such part in it.
    ResaveAsBase64("folder/tiled_relative_paths.tmx", "folder/relative.tmx", true);
    std::string log = LoadAndStart("maps/folder/relative.tmx");
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    ASSERT_EQ(Scene::Tilesets.size(), 1u);
    EXPECT_STREQ(Scene::Tilesets[0].Filename, "maps/tilesheet.png");
    ASSERT_EQ(Scene::Layers.size(), 1u);
    EXPECT_EQ(Scene::Layers[0].Tiles[0], 21 | Solid);
    Stop();
}

// ---------------------------------------------------------------- tilesets and tiles

TEST_F(TiledMaps, TilesetsOwnTheirRangeOfGIDs) {
    StartWith("");
    WriteBytes("Resources/maps/a.png", MakePNG(64, 32)); // 8 tiles
    WriteBytes("Resources/maps/b.png", MakePNG(32, 16)); // 2 tiles
    // The first set owns GIDs 1 to 8 and the second 20 and 21. Each case is one cell of the layer
    // and the word it must become.
    struct {
        uint32 Gid;
        uint32 Expected;
    } cases[] = {
        {0, 0},
        {1, 1 | Solid},
        {8, 8 | Solid},
        {20, 20 | Solid},
        {21, 21 | Solid},
        {22, 0},          // past the last tileset
        {0x00FFFFFF, 0},  // far past it
        {FlipX | 5, 5 | TILE_FLIPX_MASK | Solid},
        {FlipDiagonal | 5, 5 | Solid},
        {0x1F000005, 5 | Solid}, // bits 24-29 are not the tile's
        {FlipX | FlipY, 0},      // no tile, flipped
        {0xFFFFFFFF, 0},
    };
    std::vector<uint32> gids;
    for (const auto& c : cases)
        gids.push_back(c.Gid);
    // One row, as wide as there are cases, so that cell i answers case i below.
    Write("Resources/maps/two.tmx",
        TiledMap::Map(TilesetXML(1, "a.png", 4, 2) + TilesetXML(20, "b.png", 2, 1) +
            TiledMap::Layer("Ground", (int)gids.size(), 1, gids)));
    LoadAndStart("maps/two.tmx");

    // GID 0 and GIDs 9-19 are fillers that no tileset names.
    EXPECT_EQ(Scene::TileSpriteInfos.size(), 22u);
    ASSERT_EQ(Scene::Tilesets.size(), 2u);
    EXPECT_EQ(Scene::Tilesets[0].StartTile, 0u);
    // Nine is the filler at 0 and the eight tiles. The gap from 9 to 19 has entries in the tile
    // list, which runs to 21, but belongs to no set, so GID 12 finds none.
    EXPECT_EQ(Scene::Tilesets[0].TileCount, 9u);
    EXPECT_EQ(Scene::Tilesets[1].StartTile, 20u);
    EXPECT_EQ(Scene::Tilesets[1].TileCount, 2u) << "a range ends with the tileset's last tile";
    EXPECT_EQ(Scene::Tilesets[1].FirstGID, 20u);
    EXPECT_EQ(Scene::GetTileset(8), &Scene::Tilesets[0]);
    EXPECT_EQ(Scene::GetTileset(12), nullptr);
    EXPECT_EQ(Scene::GetTileset(20), &Scene::Tilesets[1]) << "the first tile of the second tileset is its own";
    EXPECT_EQ(Scene::TileSpriteInfos[20].TilesetIndex, 1);
    EXPECT_EQ(Scene::TileSpriteInfos[5].FrameIndex, 5) << "frame 0 is the filler";
    ASSERT_EQ(Scene::Layers.size(), 1u);
    std::vector<uint32> words = LayerWords(Scene::Layers[0]);
    for (size_t i = 0; i < words.size(); i++)
        EXPECT_EQ(words[i], cases[i].Expected) << std::hex << cases[i].Gid;
    Stop();
}

// The folder of "Top.tmx" is the top of the data, not the file's name.
TEST_F(TiledMaps, AMapAtTheTopOfTheDataFindsItsTilesetBesideIt) {
    StartWith("");
    WriteBytes("Resources/a.png", MakePNG(32, 16));
    // The path has no slash, so the folder in front of the image's name must be empty: "a.png",
    // without any part of "Top.tmx".
    Write("Resources/Top.tmx", TiledMap::Map(TilesetXML(1, "a.png", 2, 1) + TiledMap::Layer("L", 1, 1, {2})));
    std::string log = LoadAndStart("Top.tmx");
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    ASSERT_EQ(Scene::Tilesets.size(), 1u);
    EXPECT_STREQ(Scene::Tilesets[0].Filename, "a.png");
    ASSERT_EQ(Scene::Layers.size(), 1u);
    EXPECT_EQ(Scene::Layers[0].Tiles[0], 2 | Solid);
    Stop();
}

TEST_F(TiledMaps, AnimatedTilesPlayTheirOwnFramesOfTheirTileset) {
    StartWith("");
    WriteBytes("Resources/maps/a.png", MakePNG(32, 16));
    WriteBytes("Resources/maps/b.png", MakePNG(64, 16)); // 4 tiles, GIDs 10-13
    // Tile ids count from 0 within their own tileset, so with first GID 10 id 1 is GID 11 and id 2
    // is GID 12. The first plays id 3 and then 0, the second id 1 and then the absent 99. Reading
    // the ids as GIDs, or from the first tileset, would give other pictures.
    std::string animations =
        "  <tile id=\"1\"><animation><frame tileid=\"3\" duration=\"100\"/><frame tileid=\"0\" "
        "duration=\"16\"/></animation></tile>\n"
        "  <tile id=\"2\"><animation><frame tileid=\"1\" duration=\"50\"/><frame tileid=\"99\" "
        "duration=\"10\"/></animation></tile>\n";
    Write("Resources/maps/anim.tmx",
        TiledMap::Map(TilesetXML(1, "a.png", 2, 1) + TilesetXML(10, "b.png", 4, 1, animations) +
            TiledMap::Layer("Ground", 2, 1, {11, 12})));
    LoadAndStart("maps/anim.tmx");
    ASSERT_EQ(Scene::Tilesets.size(), 2u);
    Tileset& tileset = Scene::Tilesets[1];
    TileAnimator* first = tileset.GetTileAnimSequence(11);
    TileAnimator* second = tileset.GetTileAnimSequence(12);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->AnimationIndex, second->AnimationIndex) << "each animated tile has its own sequence";

    // Frames are the tileset's own tiles (tile id 3 is the fourth tile of
    // b.png, at x 48), 100 ms is 6 frames and 16 ms 1; tile id 99 is not in
    // the image and is dropped.
    const Animation& frames = tileset.Sprite->Animations[first->AnimationIndex];
    // At 60 frames a second 100 ms is 6 frames and 16 ms is 0.96, which becomes 1. X is 16 times
    // the tile id, so id 3 gives 48.
    ASSERT_EQ(frames.Frames.size(), 2u);
    EXPECT_EQ(frames.Frames[0].X, 48);
    EXPECT_EQ(frames.Frames[0].Duration, 6);
    EXPECT_EQ(frames.Frames[1].X, 0);
    EXPECT_EQ(frames.Frames[1].Duration, 1);
    const Animation& other = tileset.Sprite->Animations[second->AnimationIndex];
    // Dropping id 99 leaves a sequence of one frame: id 1 at x 16, 50 ms or 3 frames long.
    ASSERT_EQ(other.Frames.size(), 1u);
    EXPECT_EQ(other.Frames[0].X, 16);
    EXPECT_EQ(other.Frames[0].Duration, 3);
    EXPECT_EQ(Scene::Tilesets[0].GetTileAnimSequence(1), nullptr);

    // Tile 11 shows its first frame, then after six frames its second.
    EXPECT_EQ(Scene::TileSpriteInfos[11].AnimationIndex, first->AnimationIndex);
    EXPECT_EQ(Scene::TileSpriteInfos[11].FrameIndex, 0);
    // The second picture lasts a single frame, so the count is tight and cannot be raised at will.
    Frames(7);
    EXPECT_EQ(Scene::TileSpriteInfos[11].FrameIndex, 1);
    Stop();
}

// ---------------------------------------------------------------- objects and properties

const char* const ObjectClasses =
    "class Ball { Create() { this.tag = 1; } }\n"
    "class Plain { }\n";

TEST_F(TiledMaps, ObjectsBecomeEntitiesOfTheirClassesWithTheirProperties) {
    StartWith(ObjectClasses);
    // The gid 1073741829 is 0x40000005, tile 5 with the vertical flip, so FlipY must be 1 and
    // FlipX 0. 16777217 is 2^24 + 1, the first whole number a float cannot hold. The last property
    // has no name to be stored under, and the load must still log no error.
    std::string ball =
        "  <object id=\"7\" name=\"Ball\" x=\"12.5\" y=\"40\" width=\"16.9\" height=\"8\" rotation=\"90.7\" "
        "gid=\"1073741829\">\n"
        "   <properties>\n"
        "    <property name=\"n\" type=\"int\" value=\"-42.8\"/>\n"
        "    <property name=\"big\" type=\"int\" value=\"16777217\"/>\n"
        "    <property name=\"f\" type=\"float\" value=\"1.5\"/>\n"
        "    <property name=\"yes\" type=\"bool\" value=\"true\"/>\n"
        "    <property name=\"no\" type=\"bool\" value=\"false\"/>\n"
        "    <property name=\"tint\" type=\"color\" value=\"#ff102030\"/>\n"
        "    <property name=\"bare\" type=\"color\" value=\"ff102030\"/>\n"
        "    <property name=\"empty\" type=\"color\" value=\"\"/>\n"
        "    <property name=\"file\" type=\"file\" value=\"../a b.png\"/>\n"
        "    <property name=\"target\" type=\"object\" value=\"3\"/>\n"
        "    <property name=\"text\" value=\"a+b/c\"/>\n"
        "    <property name=\"spot\" value=\"vec2 1.5,2\"/>\n"
        "    <property name=\"lines\">one\ntwo</property>\n"
        "    <property name=\"nothing\" type=\"class\"/>\n"
        "    <property type=\"int\" value=\"5\"/>\n"
        "   </properties>\n"
        "   <polygon points=\"0,0 16,0 16,16\"/>\n"
        "  </object>\n";
    // The property of the map itself must reach Scene, the one of the object group must not. Of
    // the objects after the ball, Ghost names no class and the next has no name, so neither
    // becomes an entity. The last sits in two nested groups, and its gid 2147483650 is 0x80000002,
    // tile 2 with the horizontal flip.
    std::string body = " <properties>\n  <property name=\"music\" type=\"file\" value=\"Theme.ogg\"/>\n </properties>\n"
                       " <objectgroup name=\"Things\">\n"
                       "  <properties><property name=\"ignored\" value=\"1\"/></properties>\n" +
        ball +
        "  <object id=\"8\" name=\"Plain\" x=\"1\" y=\"2\"><polyline points=\"0,0 5,5 x 7,7\"/><polygon/></object>\n"
        "  <object id=\"9\" name=\"Ghost\" x=\"1\" y=\"2\"/>\n"
        "  <object id=\"10\" x=\"1\" y=\"2\"/>\n"
        " </objectgroup>\n"
        " <group name=\"outer\"><group name=\"inner\"><objectgroup>\n"
        "  <object id=\"11\" name=\"Plain\" x=\"3\" y=\"4\" gid=\"2147483650\"/>\n"
        " </objectgroup></group></group>\n";
    Write("Resources/maps/objects.tmx", TiledMap::Map(body));
    std::string log = LoadAndStart("maps/objects.tmx");
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;

    // Create sets tag to 1, so "Ball1" shows that it ran; Plain has no tag and stands by its name
    // alone.
    EXPECT_EQ(Tags(Scene::StaticObjectFirst), "Ball1 Plain Plain") << "spawned in map order and created";
    std::vector<ScriptEntity*> placed = EntitiesOf(Scene::StaticObjectFirst);
    ASSERT_EQ(placed.size(), 3u);
    ScriptEntity* first = placed[0];
    EXPECT_EQ(first->SlotID, 7);
    EXPECT_EQ(first->X, 12.5f);
    EXPECT_EQ(first->InitialY, 40.0f);
    // Fractions are cut off, not rounded: 16.9 gives 16 and 90.7 gives 90. The -42.8 below gives
    // -42, towards zero, where rounding down would give -43.
    EXPECT_EQ(AS_INTEGER(Property(first, "Width")), 16);
    EXPECT_EQ(AS_INTEGER(Property(first, "Height")), 8);
    EXPECT_EQ(AS_INTEGER(Property(first, "Rotation")), 90);
    EXPECT_EQ(AS_INTEGER(Property(first, "FlipX")), 0);
    EXPECT_EQ(AS_INTEGER(Property(first, "FlipY")), 1);
    EXPECT_EQ(AS_INTEGER(Property(first, "n")), -42);
    EXPECT_EQ(AS_INTEGER(Property(first, "big")), 16777217) << "integers are not rounded through a float";
    EXPECT_EQ(AS_DECIMAL(Property(first, "f")), 1.5f);
    EXPECT_EQ(AS_INTEGER(Property(first, "yes")), 1);
    EXPECT_EQ(AS_INTEGER(Property(first, "no")), 0);
    // The eight digits are alpha, red, green and blue. Alpha ff sets the top bit, so the integer
    // is negative and is compared as uint32. Without the leading # the value reads as 0, as does
    // an empty one.
    EXPECT_EQ((uint32)AS_INTEGER(Property(first, "tint")), 0xFF102030u);
    EXPECT_EQ(AS_INTEGER(Property(first, "bare")), 0);
    EXPECT_EQ(AS_INTEGER(Property(first, "empty")), 0);
    EXPECT_EQ(String(Property(first, "file")), "../a b.png");
    EXPECT_EQ(AS_INTEGER(Property(first, "target")), 3);
    EXPECT_EQ(String(Property(first, "text")), "a+b/c");
    EXPECT_EQ(String(Property(first, "lines")), "one\ntwo");
    // A property without a value is kept and holds null, which differs from one that is absent;
    // hence both checks.
    EXPECT_TRUE(IS_NULL(Property(first, "nothing")));
    EXPECT_TRUE(first->Properties->Exists("nothing"));
    // It has no type, but the text beginning with "vec2" makes it an array of two decimals and not
    // a string.
    VMValue spot = Property(first, "spot");
    ASSERT_TRUE(IS_ARRAY(spot));
    ASSERT_EQ(AS_ARRAY(spot)->Values->size(), 2u);
    EXPECT_EQ(AS_DECIMAL((*AS_ARRAY(spot)->Values)[0]), 1.5f);
    EXPECT_EQ(AS_DECIMAL((*AS_ARRAY(spot)->Values)[1]), 2.0f);
    VMValue polygon = Property(first, "PolygonPoints");
    ASSERT_TRUE(IS_ARRAY(polygon));
    ASSERT_EQ(AS_ARRAY(polygon)->Values->size(), 3u);
    // Each point is an array of its own, so the third one, "16,16", is read as x and y.
    VMValue corner = (*AS_ARRAY(polygon)->Values)[2];
    ASSERT_TRUE(IS_ARRAY(corner));
    EXPECT_EQ(AS_DECIMAL((*AS_ARRAY(corner)->Values)[0]), 16.0f);
    EXPECT_EQ(AS_DECIMAL((*AS_ARRAY(corner)->Values)[1]), 16.0f);

    ScriptEntity* plain = placed[1];
    EXPECT_FALSE(plain->Properties->Exists("Width")) << "no size stored";
    VMValue line = Property(plain, "LinePoints");
    ASSERT_TRUE(IS_ARRAY(line));
    EXPECT_EQ(AS_ARRAY(line)->Values->size(), 2u) << "up to the first piece that is not a pair";
    EXPECT_TRUE(plain->Properties->Exists("PolygonPoints"));
    EXPECT_TRUE(IS_NULL(Property(plain, "PolygonPoints"))) << "a polygon without points";
    EXPECT_EQ(AS_INTEGER(Property(placed[2], "FlipX")), 1);
    EXPECT_EQ(placed[2]->X, 3.0f);

    ASSERT_NE(Scene::Properties, nullptr);
    EXPECT_EQ(String(Scene::Properties->Get("music")), "Theme.ogg");
    EXPECT_FALSE(Scene::Properties->Exists("ignored"));
    Stop();
}

// ---------------------------------------------------------------- edges and hostile maps

TEST_F(TiledMaps, ARefusedLayerNamesTheMapTheLayerAndTheFixAndTheObjectsAfterItAreRead) {
    StartWith(ObjectClasses);
    WriteBytes("Resources/maps/a.png", MakePNG(32, 16));
    // Used twice in each map, inside the group with the refused layer and after the last layer,
    // which gives two balls below when the reader goes on past the refusal.
    std::string objects = " <objectgroup><object id=\"1\" name=\"Ball\" x=\"1\" y=\"2\"/></objectgroup>\n";
    struct {
        const char* Data;
        const char* Logged; // the reader's own message, then the line naming the map and layer
    } cases[] = {
        {"<data encoding=\"csv\">1,1</data>", "ERROR: Unsupported tile layer format \"CSV\"!"},
        {"<data><tile gid=\"1\"/><tile gid=\"1\"/></data>", "ERROR: Unsupported tile layer format \"XML\"!"},
        {"<data encoding=\"base64\" compression=\"zstd\">AA==</data>",
            "ERROR: Unsupported tile layer compression format!"},
    };
    for (const auto& c : cases) {
        std::string map = TilesetXML(1, "a.png", 2, 1) + " <group><layer name=\"Ground\" width=\"2\" height=\"1\">" +
            c.Data + "</layer>\n" + objects + " </group>\n" + TiledMap::Layer("Front", 1, 1, {2}) + objects;
        Write("Resources/maps/csv.tmx", TiledMap::Map(map));
        std::string log = LoadAndStart("maps/csv.tmx");
        const char* names =
            "ERROR: Tiled map \"maps/csv.tmx\", layer \"Ground\": left out; save the map with Map > Map Properties > "
            "Tile Layer Format set to \"Base64 (zlib compressed)\"";
        // Find the reader's message, go to the line after it, skip its indent and compare only as
        // many characters as names has; what follows on that line is free.
        size_t message = log.find(c.Logged);
        ASSERT_NE(message, std::string::npos) << c.Data << "\n" << log;
        size_t next = log.find_first_not_of(' ', log.find('\n', message) + 1);
        EXPECT_EQ(log.compare(next, strlen(names), names), 0) << "on the next line\n" << log;
        // The refused layer is left out altogether and not kept as an empty one, so Front is at
        // index 0.
        ASSERT_EQ(Scene::Layers.size(), 1u) << c.Data;
        EXPECT_STREQ(Scene::Layers[0].Name, "Front");
        EXPECT_EQ(Tags(Scene::StaticObjectFirst), "Ball1 Ball1") << "the objects in its group and after it";
    }
    Stop();
}

TEST_F(TiledMaps, AnObjectNamingNoClassIsReportedOncePerNameAndMap) {
    StartWith(ObjectClasses);
    std::string body = " <objectgroup>\n"
                       "  <object id=\"1\" name=\"Coinn\" x=\"1\" y=\"2\"/>\n"
                       "  <object id=\"2\" name=\"Coinn\" x=\"3\" y=\"2\"/>\n"
                       "  <object id=\"3\" name=\"Ball\" x=\"5\" y=\"2\"/>\n"
                       "  <object id=\"4\" name=\"Gem\" x=\"7\" y=\"2\"/>\n"
                       " </objectgroup>\n";
    // The same objects go into a second file: being told of Coinn in one map, where it stands
    // twice, must not silence it in the other.
    Write("Resources/maps/one.tmx", TiledMap::Map(body));
    Write("Resources/maps/two.tmx", TiledMap::Map(body));
    ExpectEachMissingClassWarnedOncePerFile("Tiled map", "maps/one.tmx", "maps/two.tmx", {"Coinn", "Gem"}, "Ball",
        "Ball1");
    Stop();
}

// A tile collision file for a Tiled tileset holds one record per tile of
// its image, record k for the tileset's tile k (GID first GID + k), the
// last tile included.
TEST_F(TiledMaps, ATileCollisionFileReachesEveryTileOfItsTiledTileset) {
    StartWith("");
    WriteBytes("Resources/maps/a.png", MakePNG(48, 16)); // 3 tiles
    WriteBytes("Resources/maps/b.png", MakePNG(32, 16)); // 2 tiles
    // The GIDs are 1 to 3 and 10 to 11, and the gap between them shows whether records land
    // outside their tileset.
    Write("Resources/maps/two.tmx", TiledMap::Map(TilesetXML(1, "a.png", 3, 1) + TilesetXML(10, "b.png", 2, 1) +
                                                    TiledMap::Layer("L", 2, 1, {3, 11})));
    // With two records for three tiles GID 3 stays without a shape. With five, the extra two are
    // dropped and do not spill into GID 4, the gap. In the second tileset record 0 goes to GID 10
    // and record 1 to 11.
    struct Case {
        size_t tileset;
        int records;
        const char* warning;
        std::vector<uint32> shaped, unshaped; // GIDs
    } cases[] = {
        {0, 3, NULL, {1, 2, 3}, {0, 4, 10}},
        {0, 2, "There are less tile collisions (2) than actual tiles! (3)", {1, 2}, {0, 3}},
        {0, 5, "There are more tile collisions (5) than actual tiles! (3)", {1, 2, 3}, {0, 4, 10}},
        {1, 2, NULL, {10, 11}, {3, 9, 12}},
    };
    for (const Case& c : cases) {
        // Loaded anew for each case, so that shapes from the case before do not count.
        LoadAndStart("maps/two.tmx");
        ASSERT_EQ(Scene::Tilesets.size(), 2u);
        std::vector<ZCOLTile> records(c.records);
        for (ZCOLTile& record : records)
            record.Heights = std::vector<uint8>(16, 9);
        WriteBytes("Resources/maps/TileConfig.bin", WriteZCOLTileConfig(records));
        // Started after the map load, so that the text holds just what reading the collision file
        // logs.
        LogCapture log;
        ASSERT_TRUE(Scene::LoadTileCollisions("maps/TileConfig.bin", c.tileset));
        std::string text = log.Text();
        if (c.warning)
            EXPECT_NE(text.find(c.warning), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("WARNING"), std::string::npos) << text;
        // A top of 9 is the record's height. An entry without a record reads 16, one past the last
        // row of the tile, so the column is empty.
        for (uint32 gid : c.shaped)
            EXPECT_EQ(Scene::TileCfg[0][gid].CollisionTop[0], 9) << c.records << " records, GID " << gid;
        for (uint32 gid : c.unshaped)
            EXPECT_EQ(Scene::TileCfg[0][gid].CollisionTop[0], 16) << c.records << " records, GID " << gid;
    }
    Stop();
}

// Each scene-list entry finds "TileConfig.bin" in its own folder, so two
// maps of one list each have a file of their own, also when a map is
// loaded by its path while another entry is current (the command line); a
// map without one is told of once, with the file looked for and the tool
// that makes it.
TEST_F(TiledMaps, EachMapOfTheListHasItsOwnTileCollisionFileOrIsToldOfIt) {
    StartWith("");
    for (const char* folder : {"Own", "Bare"}) {
        std::string at = std::string("Resources/Scenes/") + folder + "/";
        mkdir("Resources/Scenes", 0777);
        mkdir(at.c_str(), 0777);
        WriteBytes(at + "a.png", MakePNG(32, 16));
        Write(at + "Map.tmx", TiledMap::Map(TilesetXML(1, "a.png", 2, 1) + TiledMap::Layer("L", 2, 1, {1, 2})));
    }
    std::vector<ZCOLTile> records(2);
    for (ZCOLTile& record : records)
        record.Heights = std::vector<uint8>(16, 9);
    WriteBytes("Resources/Scenes/Own/TileConfig.bin", WriteZCOLTileConfig(records));
    // Both scenes are called Map and differ in their folder, and only Own has a collision file, so
    // a file found by the scene's name alone would give Bare shapes it must not have.
    Write("Resources/SceneConfig.xml", "<scenes><category name=\"Main\">"
                                       "<scene name=\"Map\" folder=\"Own\" fileExtension=\"tmx\"/>"
                                       "<scene name=\"Map\" folder=\"Bare\" id=\"Map\" fileExtension=\"tmx\"/>"
                                       "</category></scenes>");
    // The list is handed the root element, the document's first child, and the document is freed
    // only after Load has gone through it. Dispose at the end drops the list, which would
    // otherwise outlast the test.
    XMLNode* document = XMLParser::ParseFromResource("SceneConfig.xml");
    ASSERT_NE(document, nullptr);
    SceneInfo::Init();
    ASSERT_TRUE(SceneInfo::Load(document->Children[0]));
    XMLParser::Free(document);
    const char* note = "WARNING: Tiled map \"Scenes/Bare/Map.tmx\" has no tile collision file, so its tiles have no "
                       "shapes: make \"Scenes/Bare/TileConfig.bin\" for its tileset with tools/tile-collision.py.";
    // In order: Own finds its file; Bare is told of; Bare again, silent; Own again; Own while Bare
    // is current, which must still find Own's file; Bare while Own is current, which must not take
    // Own's file and was told of already.
    struct {
        int Current, Entry; // the current entry, the entry whose map loads
        bool Shaped, Told;
    } loads[] = {{0, 0, true, false}, {1, 1, false, true}, {1, 1, false, false}, {0, 0, true, false},
        {1, 0, true, false}, {0, 1, false, false}};
    for (const auto& load : loads) {
        Scene::ActiveCategory = 1;
        Scene::CurrentSceneInList = load.Current;
        std::string log = LoadAndStart(SceneInfo::GetFilename(1, load.Entry).c_str());
        EXPECT_EQ(Scene::CurrentSceneInList, load.Current) << "the current entry stays";
        EXPECT_EQ(Scene::TileCfgLoaded, load.Shaped) << load.Entry;
        EXPECT_EQ(Scene::TileCfg[0][2].CollisionTop[0], load.Shaped ? 9 : 16) << "the last tile too";
        EXPECT_EQ(log.find(note) != std::string::npos, load.Told) << log;
    }
    SceneInfo::Dispose();
    Stop();
}

TEST_F(TiledMaps, EdgesOfTheFormatReadAsTheyShould) {
    StartWith("");
    WriteBytes("Resources/maps/a.png", MakePNG(64, 64)); // 16 tiles
    // Lies beside Resources and really exists, so the case that names it fails because of where
    // the path leads and not for lack of a file.
    WriteBytes("Outside.png", MakePNG(64, 64));
    std::string set = TilesetXML(1, "a.png", 4, 4);

    // A zlib layer whose text holds "+" and "/".
    std::vector<uint32> mixed;
    // Values from 0 to 16, so each is empty or one of the 16 tiles: i = 5 gives (35 + 1) % 17 = 2.
    for (uint32 i = 0; i < 64; i++)
        mixed.push_back((i * 7 + i / 5) % 17);
    std::string text = TiledMap::Base64(TiledMap::Zlib(TiledMap::Words(mixed)));
    // Guards the sample: if the packed text had neither character, the case would pass without
    // testing them.
    ASSERT_NE(text.find('+'), std::string::npos);
    ASSERT_NE(text.find('/'), std::string::npos);

    // An empty Logged means that no error may be logged, and empty Tiles stands for the mixed
    // layer. In the first case a declaration, a doctype and stray text replace the first 39
    // characters of Map's text. The warnings count four bytes per tile: 3 tiles are 12 bytes, and
    // one GID given is 4 of them. Sizes 0 and -8 count as 16, and GID 1 is empty where its tileset
    // was refused.
    struct Case {
        const char* Name;
        std::string Map;
        std::vector<uint32> Tiles; // the first layer's words
        int TileSize;
        const char* Logged;
    } cases[] = {
        {"doctype and stray text before the map",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE map SYSTEM \"x.dtd\">\nstray text\n" +
                TiledMap::Map(set + TiledMap::Layer("L", 2, 1, {1, 2})).substr(39),
            {1 | Solid, 2 | Solid}, 16, ""},
        {"base64 with + and / through the tokenizer", TiledMap::Map(set + TiledMap::Layer("L", 8, 8, mixed, true)),
            {}, 16, ""},
        {"tile size 0", TiledMap::Map(set + TiledMap::Layer("L", 1, 1, {3}), 0, -8), {3 | Solid}, 16, ""},
        {"tile size 32", TiledMap::Map(TiledMap::Layer("L", 1, 1, {0}), 32, 32), {0}, 32, ""},
        {"layer without data", TiledMap::Map(set + " <layer name=\"L\" width=\"3\" height=\"1\"/>\n"), {0, 0, 0}, 16,
            ""},
        {"more data than the layer", TiledMap::Map(set + TiledMap::Layer("L", 2, 1, {4, 5, 6, 7})),
            {4 | Solid, 5 | Solid}, 16, ""},
        {"less data than the layer", TiledMap::Map(set + TiledMap::Layer("L", 3, 1, {4})), {4 | Solid, 0, 0}, 16,
            "WARNING: Tile layer \"L\" holds 4 of its 12 bytes of tiles; the rest is empty."},
        {"less zlib data than the layer", TiledMap::Map(set + TiledMap::Layer("L", 3, 1, {4, 5}, true)),
            {4 | Solid, 5 | Solid, 0}, 16, "WARNING: Tile layer \"L\" holds 8 of its 12 bytes"},
        {"tileset image outside the game's data",
            TiledMap::Map(TilesetXML(1, "../../Outside.png", 4, 4) + TiledMap::Layer("L", 1, 1, {1})), {0}, 16,
            "ERROR: Tiled map path \"maps/../../Outside.png\" leads outside the game's data!"},
        {"hidden, translucent layer",
            TiledMap::Map(set + TiledMap::Layer("L", 1, 1, {2}, false, " visible=\"0\" opacity=\"0.25\"")),
            {2 | Solid}, 16, ""},
    };
    for (Case& c : cases) {
        if (c.Tiles.empty()) {
            for (uint32 gid : mixed)
                c.Tiles.push_back(Word(gid, 17));
        }
        Write("Resources/maps/edge.tmx", c.Map);
        std::string log = LoadAndStart("maps/edge.tmx");
        if (*c.Logged)
            EXPECT_NE(log.find(c.Logged), std::string::npos) << c.Name << "\n" << log;
        else
            EXPECT_EQ(log.find("ERROR"), std::string::npos) << c.Name << "\n" << log;
        EXPECT_EQ(Scene::TileWidth, c.TileSize) << c.Name;
        ASSERT_EQ(Scene::Layers.size(), 1u) << c.Name;
        EXPECT_EQ(LayerWords(Scene::Layers[0]), c.Tiles) << c.Name;
    }
    // Reads the map of the last case, the hidden one with opacity 0.25, so that case has to stay
    // at the end of the list.
    const SceneLayer& last = Scene::Layers[0];
    EXPECT_FALSE(last.Visible);
    EXPECT_TRUE(last.Blending);
    EXPECT_EQ(last.Opacity, 0.25f);
    Stop();
}

TEST_F(TiledMaps, MalformedMapsFailTheirLoadAndTheEngineGoesOn) {
    StartWith("");
    WriteBytes("Resources/maps/a.png", MakePNG(32, 16));
    // Brings its own tileset along, so it can stand twice in one map, before and after the bad
    // part; two good layers then show that reading went on.
    std::string good = TilesetXML(1, "a.png", 2, 1) + TiledMap::Layer("Good", 1, 1, {1});
    Write("Resources/maps/good.tmx", TiledMap::Map(good));
    // The image element is never closed, so this is a markup error, while plain.tsx below is sound
    // XML with the wrong root.
    Write("Resources/maps/bad.tsx", "<tileset><image source=\"a.png\"</tileset>");
    Write("Resources/maps/plain.tsx", "<notatileset/>");
    std::vector<uint8> packed = TiledMap::Zlib(TiledMap::Words({1, 1}));
    // The first two bytes, read as one 16-bit number, must divide by 31, so changing the lowest
    // bit makes zlib refuse the data at the start. The base64 around it stays valid.
    packed[1] ^= 1; // the zlib header's check
    std::string damaged = " <layer name=\"D\" width=\"2\" height=\"1\"><data encoding=\"base64\" "
                          "compression=\"zlib\">" +
        TiledMap::Base64(packed) + "</data></layer>\n";
    struct {
        // A markup error or a wrong root in the map itself leaves no layers, while a bad tileset
        // or layer costs only itself. The huge layer would have 10,000,000,000 tiles, more than 32
        // bits can count.
        const char* Name;
        std::string Map;
        const char* Logged;
        size_t Layers; // the good ones: a failed tileset or layer leaves the rest of the map to be read
    } cases[] = {
        {"markup error", "<map tilewidth=\"16\"><layer name=\"x\" width=", "Could not parse from resource \"maps/bad.tmx\"",
            0},
        {"malformed external tileset", TiledMap::Map(good + " <tileset firstgid=\"5\" source=\"bad.tsx\"/>\n" + good),
            "Could not parse from resource \"maps/bad.tsx\"", 2},
        {"missing external tileset", TiledMap::Map(" <tileset firstgid=\"1\" source=\"none.tsx\"/>\n" + good),
            "Could not parse from resource \"maps/none.tsx\"", 1},
        {"external tileset outside the game's data",
            TiledMap::Map(" <tileset firstgid=\"1\" source=\"../../x.tsx\"/>\n" + good),
            "ERROR: Tiled map path \"maps/../../x.tsx\" leads outside the game's data!", 1},
        {"external tileset that is none", TiledMap::Map(" <tileset firstgid=\"1\" source=\"plain.tsx\"/>\n"),
            "\"maps/plain.tsx\" is not a Tiled tileset", 0},
        {"not a map", "<tileset/>", "\"maps/bad.tmx\" is not a Tiled map", 0},
        {"damaged zlib data", TiledMap::Map(good + damaged + good), "Tile layer \"D\" holds damaged zlib data", 2},
        {"huge layer", TiledMap::Map(" <layer name=\"H\" width=\"100000\" height=\"100000\"/>\n"),
            "ERROR: Layer 'H' of 100000 x 100000 tiles is larger than a layer may be", 0},
        {"negative size", TiledMap::Map(" <layer name=\"N\" width=\"-4\" height=\"2\"/>\n"),
            "ERROR: Tile layer \"N\" has no size (-4 x 2 tiles)!", 0},
        {"first GID out of range", TiledMap::Map(TilesetXML(-3, "a.png", 2, 1) + TilesetXML(99999999, "a.png", 2, 1)),
            "ERROR: Tileset with first tile ID 99999999 is passed over", 0},
    };
    for (const auto& c : cases) {
        Write("Resources/maps/bad.tmx", c.Map);
        std::string log = LoadAndStart("maps/bad.tmx");
        EXPECT_NE(log.find(c.Logged), std::string::npos) << c.Name << "\n" << log;
        EXPECT_EQ(Scene::Layers.size(), c.Layers) << c.Name;
        // The next load goes on as ever.
        LoadAndStart("maps/good.tmx");
        // Exactly one layer with tile 1: no layer of the bad map is left over and the tileset
        // still loads.
        ASSERT_EQ(Scene::Layers.size(), 1u) << c.Name;
        EXPECT_EQ(Scene::Layers[0].Tiles[0], 1 | Solid) << c.Name;
    }
    Stop();
}

} // namespace
