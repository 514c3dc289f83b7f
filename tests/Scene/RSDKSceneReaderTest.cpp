// The RSDK scene reader: layers with their flags and tiles, objects found
// by the digests of their names and placed in slot order with their
// variables, the palettes of the tileset and the configuration files, and
// damaged scenes that fail cleanly.
#include "Scene/RSDKSceneWriter.h"
#include "Scene/SceneGameTest.h"

#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/ResourceTypes/SceneFormats/RSDKSceneReader.h>

#include <functional>

namespace {

using namespace RSDKScene;

// Builds small RSDK scenes in memory, writes them out with their name lists, tileset and
// configuration files, and checks the layers, entities, palettes and log lines that loading them
// gives. A test first starts the game, since the script classes and lists must be in place before
// a scene loads, then fills a File with Layer and Object values, writes it and loads it. Entities,
// palettes and the collector's hook are static engine state shared by the tests, so Stop, TearDown
// and the helpers that swap a hook have to put things back.
const char* const Classes =
    "class Player { Create() { this.tag = 1; } }\n"
    "class Ring { Create() { this.tag = 2; } }\n"
    "class Blank_Object { }\n"
    "class MusicObject { }\n";

// The colour of palette index i in the stage tileset.
uint32 SheetColor(int i) {
    // Index 9 gives 0x09121B. Index 255 gives 0x010100FD, the one product wider than 24 bits,
    // which the mask cuts to 0x0100FD.
    return (uint32)(i * 0x010203) & 0xFFFFFF;
}

uint32 Native(uint32 argb) {
    // Converts the by-value copy in place, so expected colours can be written as ARGB whatever
    // format the engine's palettes use.
    Graphics::ConvertFromARGBtoNative(&argb, 1);
    return argb;
}

class RSDKScenes : public SceneGameTest {
protected:
    // The palettes are static and outlive the fixture, so without the reset one test's colours
    // would be there when the next one starts.
    void TearDown() override {
        SceneGameTest::TearDown();
        RSDKSceneReader::Dispose();
        Graphics::Reset(); // palettes on, and their colours
    }
    // The game's name lists, a stage tileset of 8 tiles and the classes.
    void StartGame() {
        StartWith(Classes);
        // Ring ends in \r\n and the others in \n, so finding Ring needs the carriage return
        // dropped before its name is digested. Blank Object and Music have to lead to the classes
        // Blank_Object and MusicObject; Spring and Bumper have no class at all.
        Write("Resources/ObjectList.txt", "Player\nRing\r\nBlank Object\nMusic\nSpring\nBumper\n");
        Write("Resources/PropertyList.txt", "speed\nname\nspot\nsmall\nb\nneg\nw\nbig\nnothing\nfuture");
        std::vector<uint32> palette;
        for (int i = 0; i < 256; i++)
            palette.push_back(SheetColor(i));
        // A sheet 16 pixels wide and 128 high holds 8 tiles of 256 pixels each, so tile 0 is
        // filled with colour 1 and tile 7 with colour 8.
        std::vector<uint8> indices(16 * 128);
        for (size_t i = 0; i < indices.size(); i++)
            indices[i] = (uint8)(i / 256 + 1); // tile t is colour t + 1
        WriteBytes("Resources/Stages/GHZ/16x16Tiles.gif", MakeGIF(16, 128, palette, indices));
    }
    // Files are written below Resources/, while the paths given to the loader leave that prefix
    // off; this and LoadStage must name the same scene.
    void WriteScene(const File& scene) { WriteBytes("Resources/Stages/GHZ/Scene1.bin", scene.Write()); }
    std::string LoadStage() { return LoadAndStart("Stages/GHZ/Scene1.bin"); }

    // The classes of the entities the collector deletes while fn runs.
    static std::string DeletedWith(const std::function<void()>& fn) {
        // The hook is a plain function pointer, so its lambda cannot capture and reaches these two
        // through static storage. A nested call would overwrite both, so fn must not call
        // DeletedWith itself.
        static std::string deleted;
        static void (*scene)(Entity*);
        deleted.clear();
        scene = GarbageCollector::DeleteRemovedEntity;
        GarbageCollector::DeleteRemovedEntity = [](Entity* entity) {
            if (entity && entity->Removed)
                deleted += std::string(deleted.empty() ? "" : " ") + (entity->List ? entity->List->ObjectName : "?");
            // The name is taken before this call, because the original handler may free the
            // entity.
            scene(entity);
        };
        fn();
        GarbageCollector::DeleteRemovedEntity = scene;
        return deleted;
    }
    // Live instances of a class, after a collection.
    static int InstancesOf(const char* name) {
        // Objects that are merely waiting to be collected are still on the collector's list, so
        // they would be counted without this.
        ScriptManager::ForceGarbageCollection();
        int count = 0;
        for (Obj* object = GarbageCollector::RootObject; object; object = object->Next) {
            if (object->Type == OBJ_INSTANCE && object->Class && object->Class->Name &&
                !strcmp(object->Class->Name->Chars, name))
                count++;
        }
        return count;
    }
};

TEST_F(RSDKScenes, LayersGetTheirFlagsTilesAndScrollData) {
    StartGame();
    // Pairs of a stored 16-bit word and the engine tile it must become. In 0x1805 the low ten bits
    // give index 5, bit 11 the flip in Y and bit 12 the value 1 for collision plane A. The tileset
    // holds indices 0 to 7, so 8 and 600 both turn into a bare 1023, without their flips and
    // collision bits.
    struct {
        uint16 Stored;
        uint32 Expected;
    } tiles[] = {
        {0x1805, 5 | TILE_FLIPY_MASK | 1u << TILE_COLLISION_A_SHIFT},
        {Tile(7, true, false, 0, 2), 7 | TILE_FLIPX_MASK | 2u << TILE_COLLISION_B_SHIFT},
        {Tile(0, true, true, 3, 3), TILE_FLIPX_MASK | TILE_FLIPY_MASK | 3u << 28 | 3u << 26},
        {NoTile, 1023 | TILE_FLIPX_MASK | TILE_FLIPY_MASK | 3u << 28 | 3u << 26}, // index 1023: no tile
        {Tile(8), 1023},                  // past the tileset
        {Tile(600, true, true, 1, 1), 1023},
    };
    File scene;
    Layer fg;
    fg.Name = "FG Low";
    fg.DrawBehavior = 1;
    fg.DrawGroup = 0x13; // hidden, group 3
    fg.Width = 5;
    fg.Height = 3;
    fg.RelativeY = 0x80;
    fg.ConstantY = -2;
    fg.ScrollInfos = {{0x100, 0, 0}, {-0x40, 3, 1}};
    fg.ScrollIndexes.assign(128, 1);
    for (const auto& tile : tiles)
        fg.Tiles.push_back(tile.Stored);
    // The six words of the table come first and six plain tiles of index 2 follow, which makes 12
    // of the 15 cells that 5 x 3 needs.
    fg.Tiles.resize(12, Tile(2));
    fg.StoredTileWords = 12; // the last three cells are not stored
    scene.Layers.push_back(fg);
    Layer move;
    move.Name = "Move";
    move.Width = move.Height = 2;
    // Leaves the layer with no scroll info at all; the reader has to supply one with a parallax of
    // 0x100.
    move.ScrollInfos.clear();
    scene.Layers.push_back(move);
    Layer background;
    background.Name = "Background";
    background.Width = background.Height = 1;
    scene.Layers.push_back(background);
    WriteScene(scene);

    std::string log = LoadStage();
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    // The count covers the whole range of a ten-bit index, not the 8 tiles of the sheet, so that
    // 1023 can stand for an empty cell.
    EXPECT_EQ(Scene::TileCount, 1024);
    EXPECT_EQ(Scene::EmptyTile, 1023);
    EXPECT_EQ(Scene::PriorityPerLayer, 16);
    ASSERT_EQ(Scene::Tilesets.size(), 1u);
    EXPECT_EQ(Scene::TileSpriteInfos.size(), 8u) << "no entry for the empty tile";
    EXPECT_EQ(Scene::Tilesets[0].TileCount, 8u);
    EXPECT_STREQ(Scene::Tilesets[0].Filename, "Stages/GHZ/16x16Tiles.gif");
    EXPECT_TRUE(Graphics::UsePalettes);
    for (int i : {0, 1, 9, 255})
        EXPECT_EQ(Graphics::PaletteColors[0][i], Native(0xFF000000 | SheetColor(i))) << i;

    ASSERT_EQ(Scene::Layers.size(), 3u);
    SceneLayer& layer = Scene::Layers[0];
    EXPECT_STREQ(layer.Name, "FG Low");
    EXPECT_EQ(layer.Flags, 7);
    EXPECT_EQ(Scene::Layers[1].Flags, 0);
    EXPECT_EQ(Scene::Layers[2].Flags, 6);
    EXPECT_FALSE(layer.Visible);
    EXPECT_EQ(layer.DrawGroup, 3);
    EXPECT_EQ(layer.DrawBehavior, 1);
    EXPECT_EQ(layer.RelativeY, 0x80);
    EXPECT_EQ(layer.ConstantY, -2);
    ASSERT_EQ(layer.ScrollInfoCount, 2);
    EXPECT_EQ(layer.ScrollInfos[1].RelativeParallax, -0x40);
    EXPECT_EQ(layer.ScrollInfos[1].CanDeform, 1);
    EXPECT_EQ(layer.ScrollIndexes[100], 1);
    for (int y = 0; y < layer.PaddedHeight; y++) {
        for (int x = 0; x < layer.PaddedWidth; x++) {
            // Stored cells are packed 5 to a row, while the layer's rows are 1 << WidthInBits
            // apart. Cell (1, 1) is stored word 6 and expects tile 2; (2, 2) is word 12, the first
            // one not stored, and expects the empty tile, as does the padding beyond 5 x 3.
            size_t at = (size_t)y * 5 + x;
            uint32 expected = x >= 5 || y >= 3 || at >= 12 ? 1023 : at < 6 ? tiles[at].Expected : 2;
            EXPECT_EQ(layer.Tiles[x + (y << layer.WidthInBits)], expected) << x << ", " << y;
        }
    }
    EXPECT_EQ(memcmp(layer.Tiles, layer.TilesBackup, layer.DataSize), 0);
    ASSERT_EQ(Scene::Layers[1].ScrollInfoCount, 1) << "a layer without scroll infos gets one";
    EXPECT_EQ(Scene::Layers[1].ScrollInfos[0].RelativeParallax, 0x100);
    Stop();
}

TEST_F(RSDKScenes, ObjectsEnterInSlotOrderWithTheirVariables) {
    StartGame();
    Object ring;
    ring.Name = "Ring";
    // More variables than a table of 16 would hold: eight unlisted ones
    // first, so the listed ones are read only if all are.
    for (int i = 0; i < 8; i++)
        ring.Variables.push_back({"pad" + std::to_string(i), 6});
    // The numbers are the stored types, and each entity's values are written in this same order.
    // The list here and the one in ringAt must therefore change together, or each later value is
    // read as the wrong type.
    ring.Variables.insert(ring.Variables.end(), {{"speed", 5}, {"name", 8}, {"spot", 9}, {"small", 0}, {"b", 1},
                                                    {"neg", 3}, {"w", 4}, {"big", 2}, {"nothing", 10}, {"future", 12},
                                                    {"color", 7}});
    auto ringAt = [](uint16 slot, int32 speed) {
        Placed placed;
        placed.Slot = slot;
        placed.X = 100.5;
        placed.Y = slot;
        placed.Values.assign(8, U32(0xDDDDDDDD));
        // The text units 0x0141 and 'b' come back as "Ab", since just the low byte of a unit is
        // kept. 0xFE and 0xFFFE are stored for signed types and read as -2, and 0x80000000 becomes
        // INT32_MIN in a script integer.
        placed.Values.insert(placed.Values.end(), {U32((uint32)speed), SceneFile::Units({0x0141, 'b'}),
                                                      Position(-1.5, 2.25), U8(200), U16(60000), U8(0xFE),
                                                      U16(0xFFFE), U32(0x80000000), {}, {}, U32(9)});
        return placed;
    };
    // Slot 12 is used twice, and the later entity, with speed 3, takes it from the one with speed
    // 1. Slot 2368 is one past the last slot, 2367, so that ring gets none and the log counts
    // 2369.
    ring.Entities = {ringAt(12, 1), ringAt(5, 2), ringAt(12, 3), ringAt(2368, 4)};
    Object player;
    player.Name = "Player";
    player.Entities = {{50, 1, 2, {}}, {3, 3, 4, {}}};
    Object blank;
    blank.Name = "Blank Object";
    blank.DeclaredCount = 0; // no variables, not even the position's entry
    blank.Entities = {{7, 0, 0, {}}};
    Object music;
    music.Name = "Music";
    music.Entities = {{1, 0, 0, {}}};
    Object spring; // listed, but no class: its entities are skipped
    spring.Name = "Spring";
    spring.Variables = {{"name", 8}};
    spring.Entities = {{9, 0, 0, {Text("skipped")}}};
    File scene;
    // Music stands after Spring, so its entity is read correctly only if the text value of the
    // skipped Spring entity was stepped over in full.
    scene.Objects = {ring, player, blank, spring, music};
    WriteScene(scene);

    std::string log = LoadStage();
    EXPECT_NE(log.find("ERROR: Too many objects in scene! (Count: 2369, Max: 2368)"), std::string::npos) << log;
    // The players come first although the file puts Ring ahead of them, and slot 50 stays before
    // slot 3. The rest follow by slot: Music 1, Ring 5, Blank Object 7, Ring 12.
    EXPECT_EQ(Tags(Scene::StaticObjectFirst), "Player1 Player1 MusicObject Ring2 Blank_Object Ring2")
        << "players first in file order, then the slots in order";
    std::vector<ScriptEntity*> placed = EntitiesOf(Scene::StaticObjectFirst);
    ASSERT_EQ(placed.size(), 6u);
    EXPECT_EQ(placed[0]->SlotID, 50);
    EXPECT_EQ(placed[0]->X, 1.0f);
    EXPECT_EQ(placed[1]->SlotID, 3);

    ScriptEntity* last = placed[5];
    EXPECT_EQ(last->SlotID, 12);
    EXPECT_EQ(last->X, 100.5f);
    EXPECT_EQ(last->InitialY, 12.0f);
    EXPECT_EQ(AS_INTEGER(Property(last, "speed")), 3) << "the later entity of slot 12";
    VMValue name = Property(last, "name");
    ASSERT_TRUE(IS_STRING(name));
    EXPECT_EQ(std::string(AS_STRING(name)->Chars, AS_STRING(name)->Length), "Ab");
    VMValue spot = Property(last, "spot");
    ASSERT_TRUE(IS_ARRAY(spot));
    EXPECT_EQ(AS_DECIMAL((*AS_ARRAY(spot)->Values)[0]), -1.5f);
    EXPECT_EQ(AS_DECIMAL((*AS_ARRAY(spot)->Values)[1]), 2.25f);
    EXPECT_EQ(AS_INTEGER(Property(last, "small")), 200);
    EXPECT_EQ(AS_INTEGER(Property(last, "b")), 60000);
    EXPECT_EQ(AS_INTEGER(Property(last, "neg")), -2);
    EXPECT_EQ(AS_INTEGER(Property(last, "w")), -2);
    EXPECT_EQ(AS_INTEGER(Property(last, "big")), INT32_MIN);
    // A variable whose type yields no value still becomes a property, set to null. One missing
    // from the property list, such as color, creates no property.
    EXPECT_TRUE(last->Properties->Exists("nothing"));
    EXPECT_TRUE(IS_NULL(Property(last, "nothing")));
    EXPECT_TRUE(IS_NULL(Property(last, "future")));
    EXPECT_FALSE(last->Properties->Exists("color")) << "not in the property list";
    EXPECT_FALSE(last->Properties->Exists("pad0"));
    EXPECT_EQ(AS_INTEGER(Property(placed[3], "speed")), 2);

    // The entities that lost their slot, or had none, go with their
    // instances at the next collection; the two rings in the scene remain.
    EXPECT_EQ(DeletedWith([] { EXPECT_EQ(InstancesOf("Ring"), 2); }), "Ring Ring");
    Stop();
}

TEST_F(RSDKScenes, AnObjectNamingNoClassIsReportedOncePerNameAndScene) {
    StartGame();
    Object spring, ring, bumper;
    spring.Name = "Spring";
    spring.Entities = {{1, 0, 0, {}}, {2, 0, 0, {}}};
    ring.Name = "Ring";
    ring.Entities = {{3, 0, 0, {}}};
    bumper.Name = "Bumper";
    bumper.Entities = {{4, 0, 0, {}}};
    File scene;
    // Ring sits between the two names without a class, so its entity also shows that reading goes
    // on after a skipped object.
    scene.Objects = {spring, ring, bumper};
    // Names no other test loads: the warnings are once per program run.
    WriteBytes("Resources/Stages/GHZ/Act1.bin", scene.Write());
    WriteBytes("Resources/Stages/GHZ/Act2.bin", scene.Write());
    // Both files hold the same bytes, so a warning seen again for the second one comes from the
    // changed file name alone.
    ExpectEachMissingClassWarnedOncePerFile("RSDK scene", "Stages/GHZ/Act1.bin", "Stages/GHZ/Act2.bin",
        {"Spring", "Bumper"}, "Ring", "Ring2");
    Stop();
}

// Entities wait in the slot table, in no scene list, until the whole file
// is read; a collection meanwhile (class loading runs scripts) keeps them.
TEST_F(RSDKScenes, ACollectionWhileTheSceneIsReadKeepsTheSlottedEntities) {
    StartGame();
    Object ring;
    ring.Name = "Ring";
    ring.Variables = {{"name", 8}};
    for (uint16 slot : {9, 4, 7})
        ring.Entities.push_back({slot, 0, 0, {Text("ring " + std::to_string(slot))}});
    File scene;
    scene.Objects = {ring};
    WriteScene(scene);
    ObjectList* rings = Scene::GetObjectList("Ring");
    ASSERT_NE(rings->SpawnFunction, nullptr);
    // Collects before each spawn. When slot 4 is spawned, the ring of slot 9 is held by the slot
    // table alone, and when slot 7 is spawned, both earlier rings are.
    rings->SpawnFunction = [](ObjectList* list) {
        ScriptManager::ForceGarbageCollection();
        return ScriptManager::ObjectSpawnFunction(list);
    };
    LoadStage();
    // Put back before the assertions below, since a failed ASSERT returns from the test at once.
    rings->SpawnFunction = ScriptManager::ObjectSpawnFunction;
    EXPECT_EQ(Tags(Scene::StaticObjectFirst), "Ring2 Ring2 Ring2");
    std::vector<ScriptEntity*> placed = EntitiesOf(Scene::StaticObjectFirst);
    ASSERT_EQ(placed.size(), 3u);
    // The first entity is the one of slot 4, spawned second. Its text was already set when the
    // last spawn collected, so the string has to survive along with its entity.
    VMValue name = Property(placed[0], "name");
    ASSERT_TRUE(IS_STRING(name));
    EXPECT_STREQ(AS_STRING(name)->Chars, "ring 4");
    EXPECT_EQ(InstancesOf("Ring"), 3);
    Stop();
}

TEST_F(RSDKScenes, PalettesComeFromTheConfigurationFiles) {
    StartGame();
    WriteScene(File());
    std::array<uint32, 16> reds, greens;
    // Reds run from 0x0F0000 to 0xFF0000 and greens from 0x00F000 to 0x00FF00, so a wrong row or a
    // wrong column shows up as a different colour.
    for (int c = 0; c < 16; c++) {
        reds[c] = 0x100000 * (uint32)c + 0x0F0000;
        greens[c] = 0x000100 * (uint32)c + 0x00F000;
    }
    Config game;
    game.ObjectNames = {"Player", "Ring"};
    // The indices are palette and row, a row being 16 colours: [0][1] fills colours 16 to 31 of
    // palette 0, and [1][15] fills 240 to 255 of palette 1.
    game.Banks[0][1] = reds;
    game.Banks[2][0] = reds;
    game.Banks[2][1] = greens;
    Config stage;
    stage.Game = false;
    stage.Banks[1][15] = greens;
    stage.Banks[0][1] = greens; // after the game's, so it wins
    WriteBytes("Resources/Game/GameConfig.bin", game.Write());
    WriteBytes("Resources/Stages/GHZ/StageConfig.bin", stage.Write());
    // Colour 32 starts row 2 of palette 2, a row that neither configuration file stores.
    uint32 untouched = Graphics::PaletteColors[2][32];

    std::string log = LoadStage();
    EXPECT_EQ(log.find("WARNING: No"), std::string::npos) << log;
    EXPECT_EQ(Graphics::PaletteColors[0][0], Native(0xFF000000 | SheetColor(0))) << "the tileset's, not stored";
    EXPECT_EQ(Graphics::PaletteColors[0][16 + 3], Native(0xFF000000 | greens[3]));
    EXPECT_EQ(Graphics::PaletteColors[2][5], Native(0xFF000000 | reds[5]));
    EXPECT_EQ(Graphics::PaletteColors[2][31], Native(0xFF000000 | greens[15]));
    EXPECT_EQ(Graphics::PaletteColors[2][32], untouched) << "rows a bank leaves out keep their colours";
    EXPECT_EQ(Graphics::PaletteColors[1][240], Native(0xFF000000 | greens[0]));
    EXPECT_TRUE(Graphics::PaletteUpdated);

    // A wrong magic changes nothing; missing files are warned of.
    Config wrong = game;
    wrong.WrongMagic = true;
    // If this file were applied despite its magic, colour 31 of palette 2 would turn from
    // greens[15] to reds[15]. The check after the load expects the green left by the first load.
    wrong.Banks[2][1] = reds;
    WriteBytes("Resources/Game/GameConfig.bin", wrong.Write());
    unlink("Resources/Stages/GHZ/StageConfig.bin");
    log = LoadStage();
    EXPECT_EQ(Graphics::PaletteColors[2][31], Native(0xFF000000 | greens[15]));
    EXPECT_NE(log.find("WARNING: No StageConfig at 'Stages/GHZ/StageConfig.bin'!"), std::string::npos) << log;
    unlink("Resources/Game/GameConfig.bin");
    log = LoadStage();
    EXPECT_NE(log.find("WARNING: No GameConfig at 'Game/GameConfig.bin'!"), std::string::npos) << log;
    Stop();
}

// Read by the reader alone, the stage's colours go to the palettes it is
// given, in the order its options name, and the engine's own are left as
// they were; the tileset's sheet keeps its indices all the same.
TEST_F(RSDKScenes, TheReaderFillsThePalettesItIsGivenAndNotTheEngines) {
    StartGame();
    WriteScene(File());
    std::array<uint32, 16> greens;
    for (int c = 0; c < 16; c++)
        greens[c] = 0x000100 * (uint32)c + 0x00F000;
    Config stage;
    stage.Game = false;
    stage.Banks[3][2] = greens;
    WriteBytes("Resources/Stages/GHZ/StageConfig.bin", stage.Write());
    // The first colour of the very row that the stage configuration fills, so writing to the
    // engine's palettes would show here.
    uint32 global = Graphics::PaletteColors[3][32];
    bool usePalettes = Graphics::UsePalettes;
    // Cleared first, so that finding it still false afterwards proves that the read did not set
    // it.
    Graphics::PaletteUpdated = false;

    // Starts as all zeros, which is how a row that no file stores can be told apart after the
    // read.
    PaletteFile::Palette colours[PaletteFile::RSDK_BANKS] = {};
    RSDKSceneReader::Palettes palettes;
    palettes.Colors = colours;
    // Expected colours are converted to this same format below, not to the engine's native one as
    // in the other tests.
    palettes.Images.PixelFormat = SDL_PIXELFORMAT_ABGR8888;
    {
        LogCapture log;
        EXPECT_TRUE(RSDKSceneReader::Read("Stages/GHZ/Scene1.bin", "Stages/GHZ/", &palettes));
    }
    EXPECT_TRUE(palettes.Indexed);
    EXPECT_TRUE(palettes.Changed);
    EXPECT_EQ(colours[0][9], ImageFormat::ToNative(0xFF000000 | SheetColor(9), SDL_PIXELFORMAT_ABGR8888));
    // Row 2 of the bank begins at colour 32, so greens[5] lands at 37.
    EXPECT_EQ(colours[3][32 + 5], ImageFormat::ToNative(0xFF000000 | greens[5], SDL_PIXELFORMAT_ABGR8888));
    EXPECT_EQ(colours[3][31], 0u) << "rows the bank leaves out";
    EXPECT_EQ(Graphics::PaletteColors[3][32], global);
    EXPECT_EQ(Graphics::UsePalettes, usePalettes);
    EXPECT_FALSE(Graphics::PaletteUpdated);
    ASSERT_EQ(Scene::Tilesets.size(), 1u);
    ASSERT_TRUE(Scene::Tilesets[0].Sprite && !Scene::Tilesets[0].Sprite->Spritesheets.empty());
    EXPECT_TRUE(Scene::Tilesets[0].Sprite->Spritesheets[0]->Paletted) << "the sheet keeps the colour indices";
    Stop();
}

// A small scene: a layer and two object definitions.
File SmallScene() {
    File scene;
    Layer layer;
    layer.Width = layer.Height = 4;
    layer.Tiles.assign(16, Tile(1));
    scene.Layers.push_back(layer);
    Object ring;
    ring.Name = "Ring";
    ring.Variables = {{"name", 8}, {"spot", 9}};
    ring.Entities = {{4, 1, 1, {Text("one"), Position(1, 2)}}, {2, 1, 1, {Text("two"), Position(1, 2)}}};
    Object player;
    player.Name = "Player";
    player.Entities = {{0, 5, 5, {}}};
    // Ring has to come before Player: a cut inside the second definition then leaves two rings
    // waiting in their slots, and a load that fails must not let them into the scene.
    scene.Objects = {ring, player};
    return scene;
}

TEST_F(RSDKScenes, DamagedScenesFailCleanly) {
    StartGame();
    // Layers and Entities are the counts expected after the load. The unlisted name is in the
    // second object, so the rings are read before the failure and still none may enter; the layer
    // fails earlier, before any layer is added.
    struct {
        const char* Name;
        std::function<void(File&)> Change;
        const char* Logged;
        size_t Layers;
        int Entities;
    } cases[] = {
        {"whole", [](File&) {}, "Loaded scene", 1, 3},
        {"an object the list does not name", [](File& f) { f.Objects[1].Name = "Nobody"; },
            "ERROR: Could not create object list!", 1, 0},
        {"a layer larger than a layer may be",
            [](File& f) {
                f.Layers[0].Width = f.Layers[0].Height = 65535;
                // No tile words are written, so the file stays small although its header claims
                // 65535 x 65535 cells. The name in the expected message is the default one of
                // Layer, as SmallScene sets none.
                f.Layers[0].StoredTileWords = 0;
            },
            "ERROR: Layer 'FG Low' of 65535 x 65535 tiles is larger than a layer may be", 0, 0},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so that one case's change does not carry over into the next.
        File scene = SmallScene();
        c.Change(scene);
        WriteScene(scene);
        std::string log = LoadStage();
        EXPECT_NE(log.find(c.Logged), std::string::npos) << c.Name << "\n" << log;
        EXPECT_EQ(Scene::Layers.size(), c.Layers) << c.Name;
        EXPECT_EQ(Scene::StaticObjectCount, c.Entities) << c.Name;
    }

    // Cut at every byte: an error, and never an entity of a definition
    // read in part (the player of the second one enters at once).
    std::vector<uint8> bytes = SmallScene().Write();
    // Stops one byte short of the whole file, which would load without an error.
    for (size_t length = 4; length < bytes.size(); length++) {
        WriteBytes("Resources/Stages/GHZ/Scene1.bin", std::vector<uint8>(bytes.begin(), bytes.begin() + length));
        std::string log = LoadStage();
        // The byte where reading stops differs from cut to cut, so the message is matched in two
        // parts around it: this beginning, and the total length at the end.
        std::string cut = "ERROR: Could not read \"Stages/GHZ/Scene1.bin\": cut short at byte ";
        EXPECT_NE(log.find(cut), std::string::npos) << length << "\n" << log;
        EXPECT_NE(log.find(" of " + std::to_string(length) + "!"), std::string::npos) << length << "\n" << log;
        // One entity at most, the player: the rings wait in their slots until the file has been
        // read to its end, which no cut allows.
        EXPECT_LE(Scene::StaticObjectCount, 1) << length;
        EXPECT_LE(Scene::Layers.size(), 1u) << length;
    }
    // InstancesOf forces the collection, so the deletions happen while the hook is in place. Just
    // two names means that the rings of the earlier cuts were already gone.
    EXPECT_EQ(DeletedWith([] { EXPECT_EQ(InstancesOf("Ring"), 0); }), "Ring Ring")
        << "the rings slotted before the last cut";
    Stop();
}

TEST_F(RSDKScenes, WithoutTheObjectListNoSceneLoads) {
    // StartWith loads the classes but writes neither name list, unlike StartGame. The scene itself
    // is whole, so the missing object list is what stops the load before any layer or entity is
    // made.
    StartWith(Classes);
    WriteBytes("Resources/Stages/GHZ/Scene1.bin", SmallScene().Write());
    std::string log = LoadStage();
    EXPECT_NE(log.find("ERROR: RSDK scenes cannot be read: the game has no \"ObjectList.txt\"!"), std::string::npos)
        << log;
    EXPECT_TRUE(Scene::Layers.empty());
    EXPECT_EQ(Scene::StaticObjectCount, 0);
    Stop();
}

} // namespace
