// The scene natives as game scripts use them: each file of
// tests/scripts/scene/ runs in a game whose fixture the test writes, and
// must print what its .expected file holds.
//
// The fixture: a scene list ("global": Main, Other; "Zones": One, Two;
// "Empty"), the main scene in the engine's format ("Scenes/Test/Main.zscn":
// a background layer, a ground layer with a flat run, a slope and a plateau
// and its tile collision file beside it, a hidden layer and two layers of
// one name; three placed Markers), a second scene with one layer and one
// Marker, and the class Marker. The game starts in the main scene; then
// the file runs as a script of the game, and the scene runs the update
// steps its first line asks for ("// frames: N"), each one a frame's
// AfterScene and Update. Everything printed, errors and shutdown included,
// is compared.
//
// Test, for the scripts, reads what no native gives back:
//   LayerFlags(layer), DrawBehavior(layer), Blend(layer) [on, mode],
//   LayerScroll(layer) [relative, constant], ScrollBands(layer)
//   [[relative, constant, canDeform], ...], ScrollIndex(layer, line),
//   Deform(layer, line) [a, b], LayerFunctions(layer) [scan line on,
//   render on, scan line function's name, render function's name],
//   NeedsSorting(group), ViewMasks() [objects, tiles], ScanLine(line)
//   [srcX, srcY, deltaX, deltaY, opacity, maxH, maxV] in 16.16,
//   TileWord(layer, x, y), Hex(number), TileSprite(tileID) [animation,
//   frame, the first tileset's sprite?], Request() [next scene,
//   noPersistency, restart], LoadSprite(path) (a sprite handle).
//
// After a deliberate change of what a file prints, write its .expected
// file anew and read the difference before committing:
//   ZAVEL_UPDATE_EXPECTED=1 build/tests/engine_tests --gtest_filter='Files/SceneScripts.*/NAME'

#include "ResourceTypes/SpriteFileWriter.h"
#include "Scene/CollisionLevel.h"
#include "Scene/SceneGameTest.h"

#include <Engine/Application.h>
#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Math/Math.h>
#include <Engine/Scene/DrawGroupList.h>
#include <Engine/Scene/SceneInfo.h>

#include <cinttypes>

namespace {

const char* const SceneList = R"(<?xml version="1.0"?>
<sceneConfig>
  <scene name="Main" folder="Test" id="Main" fileExtension="zscn" spriteFolder="Sprites"/>
  <scene name="Other" path="Scenes/Other.zscn" tag="second"/>
  <category name="Zones" music="zone.ogg">
    <scene name="One" folder="Zone" id="Act1" fileExtension="zscn" resourceFolder="ZoneArt" boss="no"/>
    <scene name="Two" folder="Zone" id="Act2" fileExtension="zscn" boss="yes"/>
  </category>
  <category name="Empty"/>
</sceneConfig>
)";

const char* const FixtureClasses = R"(// The class the fixture scenes place.
class Marker {
    Create() {
        this.Activity = ACTIVE_NEVER;
    }
}
)";

// The ground of the main scene's "FG Low" layer, 40 x 12 tiles: flat at
// row 9 up to column 15, a slope rising 8 pixels a tile over columns 16 to
// 23, a plateau at row 5 from column 24, a block solid on plane B only
// above it, and at the far end a tile solid from 4 pixels down whose
// record has behaviour 5.
CollisionLevel GroundLevel() {
    CollisionLevel level(40, 12);
    level.AddFlatGround(0, 16, 9);
    level.AddRamp(16, 8, 9, 8);
    level.AddFlatGround(24, 16, 5);
    level.AddBlocks(30, 1, 31, 2, CollisionLevel::PLANE_B);
    // Its own shape, so that it is a tile of its own.
    RSDKTile marked = CollisionLevel::Floor(std::vector<int>(16, 4), 0);
    marked.Behavior = 5;
    level.Put(39, 4, CollisionLevel::Word(level.AddTile(marked)));
    return level;
}

// A tile word of the level as the scene format stores it.
uint32 StoredWord(uint32 word) {
    if (!word)
        return SceneFile::NoTile;
    return SceneFile::Tile(word & TILE_INDEX_MASK, (word & TILE_FLIPX_MASK) != 0, (word & TILE_FLIPY_MASK) != 0,
        (word >> TILE_COLLISION_A_SHIFT) & 3, (word >> TILE_COLLISION_B_SHIFT) & 3);
}

SceneFile::Layer PatternLayer(const char* name, uint16 width, uint16 height, uint8 drawGroup) {
    SceneFile::Layer layer;
    layer.Name = name;
    layer.Width = width;
    layer.Height = height;
    layer.DrawGroup = drawGroup;
    for (uint32 i = 0; i < (uint32)width * height; i++)
        layer.Tiles.push_back(SceneFile::Tile(i % 32));
    return layer;
}

SceneFile::Placement Marker(uint32 x, uint32 y, const char* label) {
    SceneFile::Placement marker;
    marker.Class = "Marker";
    marker.X = x << 16;
    marker.Y = y << 16;
    marker.Properties.push_back({"label", 8, SceneFile::Text(label)});
    return marker;
}

SceneFile::File MainScene() {
    SceneFile::File scene;
    SceneFile::Layer background = PatternLayer("Background", 64, 16, 0);
    background.ScrollInfos = {SceneFile::ScrollInfo(), SceneFile::ScrollInfo()};
    background.ScrollInfos[1].Relative = 0x80;
    scene.Layers.push_back(background);

    CollisionLevel level = GroundLevel();
    SceneFile::Layer ground;
    ground.Name = "FG Low";
    ground.Width = (uint16)level.Columns();
    ground.Height = (uint16)level.Rows();
    ground.DrawGroup = 1;
    for (uint32 word : level.Cells())
        ground.Tiles.push_back(StoredWord(word));
    scene.Layers.push_back(ground);

    // Draw group 2, hidden (bit 4 of the stored group).
    scene.Layers.push_back(PatternLayer("FG High", 40, 12, 0x12));
    scene.Layers.push_back(PatternLayer("Twin", 8, 8, 3));
    scene.Layers.push_back(PatternLayer("Twin", 4, 4, 3));

    scene.Classes.push_back({"Marker", {{"label", 8}}});
    scene.Entities = {Marker(24, 136, "first"), Marker(200, 100, "second"), Marker(400, 60, "third")};
    return scene;
}

SceneFile::File OtherScene() {
    SceneFile::File scene;
    scene.Layers.push_back(PatternLayer("Only", 8, 8, 0));
    scene.Classes.push_back({"Marker", {{"label", 8}}});
    scene.Entities = {Marker(8, 8, "other")};
    return scene;
}

// One animation, "Spin", over tiles 1, 2 and 3 of a 16-pixel sheet.
SpriteFileWriter SpinSprite() {
    SpriteFileWriter sprite;
    sprite.Sheets = {"Spin.png"};
    SpriteFileWriter::Animation spin;
    spin.Name = "Spin";
    spin.Speed = 1;
    for (int i = 1; i <= 3; i++) {
        SpriteFileWriter::Frame frame;
        frame.Duration = 4 + i;
        frame.X = 16 * i;
        frame.Width = frame.Height = 16;
        spin.Frames.push_back(frame);
    }
    sprite.Animations = {spin};
    return sprite;
}

class SceneScriptTest : public SceneGameTest {
protected:
    void SetUp() override {
        SceneGameTest::SetUp();
        Math::CalculateTrigAngles();
    }

    // Writes the fixture and the case and starts the game in the main
    // scene.
    void StartInMainScene(const std::string& source) {
        WriteFixture();
        Write("Scripts/init.zsl", "");
        Write("Scripts/Fixture.zsl", FixtureClasses);
        Write("Scripts/case.zsl", source);
        Start();
        LogCapture quiet; // the start scene's load
        Application::LoadSceneInfo();
        Scene::ActiveCategory = Scene::CurrentSceneInList = 0;
        StringUtils::Copy(Scene::NextScene, SceneInfo::GetFilename(0, 0).c_str(), sizeof Scene::NextScene);
        Scene::AfterScene();
    }

    // Starts the game, runs the case and the frames; what they printed.
    std::string RunScript(const std::string& source) {
        int frames = 0;
        sscanf(source.c_str(), "// frames: %d", &frames);
        StartInMainScene(source);
        LinkTest();
        std::string out = Load("case.zsl");
        for (int i = 0; i < frames; i++) {
            LogCapture log;
            Scene::AfterScene();
            Scene::Update();
            out += Lines(log.Text());
        }
        Stop();
        return out + Lines(StopLog);
    }

    void WriteFixture() {
        Write("Resources/SceneConfig.xml", SceneList);
        WriteTileset("Scenes/Test/", 8, 4);
        WriteBytes("Resources/Scenes/Test/Extra.png", MakePNG(32, 16));
        WriteScene("Scenes/Test/Main.zscn", MainScene());
        WriteBytes("Resources/Scenes/Test/TileConfig.bin", GroundLevel().CollisionFile());
        WriteScene("Scenes/Other.zscn", OtherScene());
        WriteScene("Scenes/Zone/Act1.zscn", OtherScene());
        WriteBytes("Resources/Sprites/Spin.png", MakePNG(64, 16));
        WriteBytes("Resources/Sprites/Spin.bin", SpinSprite().Build());
    }

    // ---------------------------------------------------------------- Test

    static void LinkTest() {
        ObjClass* klass = StandardLibrary::InitClass("Test");
        ScriptManager::Constants->Put(klass->Hash, OBJECT_VAL(klass));
        struct Entry {
            const char* Name;
            NativeFn Function;
        } entries[] = {
            {"LayerFlags", LayerFlags}, {"DrawBehavior", DrawBehavior}, {"Blend", Blend},
            {"LayerScroll", LayerScroll}, {"ScrollBands", ScrollBands}, {"ScrollIndex", ScrollIndex},
            {"Deform", Deform}, {"LayerFunctions", LayerFunctions}, {"NeedsSorting", NeedsSorting},
            {"ViewMasks", ViewMasks}, {"ScanLine", ScanLine}, {"TileWord", TileWord}, {"Hex", Hex},
            {"TileSprite", TileSprite}, {"Request", Request}, {"LoadSprite", LoadSprite},
        };
        for (const Entry& entry : entries)
            ScriptManager::DefineNative(klass, entry.Name, entry.Function);
    }

    static int32 Int(VMValue* args, int index) { return LOCAL::GetInteger(args, index, 0); }
    static SceneLayer& LayerOf(VMValue* args) { return Scene::Layers.at((size_t)Int(args, 0)); }
    static VMValue Integers(std::initializer_list<int64> values) {
        ScriptLock lock;
        ObjArray* array = NewArray();
        for (int64 v : values)
            array->Values->push_back(INTEGER_VAL((int32)v));
        return OBJECT_VAL(array);
    }
    static VMValue Text(const char* text) { return text ? OBJECT_VAL(CopyString(text)) : NULL_VAL; }

    static VMValue LayerFlags(int argCount, VMValue* args, uint32 threadID) {
        return INTEGER_VAL(LayerOf(args).Flags);
    }
    static VMValue DrawBehavior(int argCount, VMValue* args, uint32 threadID) {
        return INTEGER_VAL(LayerOf(args).DrawBehavior);
    }
    static VMValue Blend(int argCount, VMValue* args, uint32 threadID) {
        return Integers({LayerOf(args).Blending, LayerOf(args).BlendMode});
    }
    static VMValue LayerScroll(int argCount, VMValue* args, uint32 threadID) {
        return Integers({LayerOf(args).RelativeY, LayerOf(args).ConstantY});
    }
    static VMValue ScrollBands(int argCount, VMValue* args, uint32 threadID) {
        SceneLayer& layer = LayerOf(args);
        ScriptLock lock;
        ObjArray* bands = NewArray();
        for (int32 i = 0; i < layer.ScrollInfoCount; i++) {
            const ScrollingInfo& info = layer.ScrollInfos[i];
            bands->Values->push_back(Integers({info.RelativeParallax, info.ConstantParallax, info.CanDeform}));
        }
        return OBJECT_VAL(bands);
    }
    static VMValue ScrollIndex(int argCount, VMValue* args, uint32 threadID) {
        SceneLayer& layer = LayerOf(args);
        int32 line = Int(args, 1);
        if (line < 0 || (uint32)line >= 16 * layer.ScrollIndexCount)
            return NULL_VAL;
        return INTEGER_VAL(layer.ScrollIndexes[line]);
    }
    static VMValue Deform(int argCount, VMValue* args, uint32 threadID) {
        int32 line = Int(args, 1);
        return Integers({LayerOf(args).DeformSetA[line], LayerOf(args).DeformSetB[line]});
    }
    static VMValue LayerFunctions(int argCount, VMValue* args, uint32 threadID) {
        SceneLayer& layer = LayerOf(args);
        ScriptLock lock;
        ObjArray* array = NewArray();
        array->Values->push_back(INTEGER_VAL(layer.UsingCustomScanlineFunction));
        array->Values->push_back(INTEGER_VAL(layer.UsingCustomRenderFunction));
        for (ObjFunction* function : {layer.CustomScanlineFunction, layer.CustomRenderFunction})
            array->Values->push_back(function && function->Name ? Text(function->Name->Chars) : NULL_VAL);
        return OBJECT_VAL(array);
    }
    static VMValue NeedsSorting(int argCount, VMValue* args, uint32 threadID) {
        return INTEGER_VAL(Scene::PriorityLists[Int(args, 0)].NeedsSorting);
    }
    static VMValue ViewMasks(int argCount, VMValue* args, uint32 threadID) {
        return Integers({Scene::ObjectViewRenderFlag, Scene::TileViewRenderFlag});
    }
    static VMValue ScanLine(int argCount, VMValue* args, uint32 threadID) {
        const TileScanLine& line = SoftwareRenderer::TileScanLineBuffer[Int(args, 0)];
        return Integers({line.SrcX, line.SrcY, line.DeltaX, line.DeltaY, line.Opacity, line.MaxHorizontalTiles,
            line.MaxVerticalTiles});
    }
    static VMValue TileWord(int argCount, VMValue* args, uint32 threadID) {
        SceneLayer& layer = LayerOf(args);
        return INTEGER_VAL((int32)layer.Tiles[Int(args, 1) + (Int(args, 2) << layer.WidthInBits)]);
    }
    static VMValue Hex(int argCount, VMValue* args, uint32 threadID) {
        char text[16];
        snprintf(text, sizeof text, "%08" PRIX32, (uint32)Int(args, 0));
        ScriptLock lock;
        return Text(text);
    }
    static VMValue TileSprite(int argCount, VMValue* args, uint32 threadID) {
        const TileSpriteInfo& info = Scene::TileSpriteInfos.at((size_t)Int(args, 0));
        bool tileset = !Scene::Tilesets.empty() && info.Sprite == Scene::Tilesets[0].Sprite;
        return Integers({info.AnimationIndex, info.FrameIndex, tileset});
    }
    static VMValue LoadSprite(int argCount, VMValue* args, uint32 threadID) {
        return INTEGER_VAL(Scene::LoadSpriteResource(LOCAL::GetString(args, 0, threadID), SCOPE_SCENE));
    }
    static VMValue Request(int argCount, VMValue* args, uint32 threadID) {
        ScriptLock lock;
        ObjArray* array = NewArray();
        array->Values->push_back(Text(Scene::NextScene));
        array->Values->push_back(INTEGER_VAL(Scene::NoPersistency));
        array->Values->push_back(INTEGER_VAL(Scene::DoRestart));
        return OBJECT_VAL(array);
    }
};

// An application restart: entities animate on their own again, and the
// list's first scene is requested as the current entry (the start scene
// when the list has none).
TEST_F(SceneScriptTest, AnApplicationRestartStartsTheListAgainWithAutoAnimation) {
    StartInMainScene("");
    ScriptEntity::DisableAutoAnimate = true;
    Scene::ActiveCategory = Scene::CurrentSceneInList = 1;
    Application::Restart();
    EXPECT_FALSE(ScriptEntity::DisableAutoAnimate);
    EXPECT_EQ(Scene::ActiveCategory, 0);
    EXPECT_EQ(Scene::CurrentSceneInList, 0);
    EXPECT_STREQ(Scene::NextScene, "Scenes/Test/Main.zscn");

    SceneInfo::Init();
    Scene::NextScene[0] = '\0';
    StringUtils::Copy(Application::StartingScene, "Scenes/Other.zscn", sizeof Application::StartingScene);
    Application::Restart();
    EXPECT_STREQ(Scene::NextScene, "Scenes/Other.zscn");
    Application::StartingScene[0] = '\0';
    Scene::NextScene[0] = '\0';
}

std::string CaseFolder() {
    return std::string(ZAVEL_SOURCE_DIR) + "/tests/scripts/scene/";
}

class SceneScripts : public SceneScriptTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(SceneScripts, PrintWhatTheirExpectedFilesHold) {
    ScriptCase file{CaseFolder(), GetParam()};
    ASSERT_NO_FATAL_FAILURE(file.ExpectFiles());
    file.Check(RunScript(file.Source()));
}

INSTANTIATE_TEST_SUITE_P(Files, SceneScripts, ::testing::ValuesIn(FileNamesEndingIn(CaseFolder(), ".zsl")),
    [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
