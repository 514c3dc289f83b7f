// Scene loading, restart, persistence and disposal: which entities a load
// or restart keeps, the events they get, what a restart puts back, the
// scene path rules and the choice of reader, and a shutdown that leaves
// nothing behind.
#include "Scene/SceneGameTest.h"
#include "Scene/TileCollisionWriter.h"

#include <Engine/Scene/SceneInfo.h>
#include <Engine/TextFormats/XML/XMLParser.h>

namespace {

using namespace SceneFile;

class SceneLifecycle : public SceneGameTest {
protected:
    // Placed entities take their persistence from the scene file; spawned
    // ones from their creation argument. Both print their load and
    // restart events with their persistence.
    const char* Classes =
        "var creations = \"\";\n"
        "class Placed {\n"
        "    Create() {\n"
        "        this.Persistence = this.PropertyGet(\"keep\");\n"
        "        this.tag = this.Persistence;\n"
        "        creations += \"Placed\" + this.tag + \" \";\n"
        "    }\n"
        "    OnSceneLoad() { print \"load Placed\" + this.tag; }\n"
        "    OnSceneRestart() { print \"restart Placed\" + this.tag; }\n"
        "}\n"
        "class Spawned {\n"
        "    Create(keep) { this.Persistence = keep; this.tag = keep; }\n"
        "    OnSceneLoad() { print \"load Spawned\" + this.tag; }\n"
        "    OnSceneRestart() { print \"restart Spawned\" + this.tag; }\n"
        "}\n"
        "event MakeSpawned() {\n"
        "    for (var keep = 0; keep < 3; keep++)\n"
        "        Instance.Create(\"Spawned\", 0, 0, keep);\n"
        "}\n";

    static Placement PlacedEntity(int keep, double x = 0) {
        Placement entity;
        entity.Class = "Placed";
        entity.X = Fixed(x);
        entity.Properties = {{"keep", 0, U8((uint8)keep)}};
        return entity;
    }
    static File SceneOf(std::vector<int> keeps) {
        File scene;
        scene.Classes = {{"Placed", {{"keep", 0}}}};
        for (int keep : keeps)
            scene.Entities.push_back(PlacedEntity(keep));
        return scene;
    }
};

std::string Said(const std::string& log) {
    std::istringstream lines(log);
    std::string line, out;
    while (std::getline(lines, line)) {
        if (line.rfind("     INFO: \"", 0) == 0)
            out += (out.empty() ? "" : " ") + line.substr(12, line.size() - 13);
    }
    return out;
}

// Scene A places entities of each persistence, the running game spawns
// three more; then a load of scene B (placing one more), with or without
// persistency, or a restart.
TEST_F(SceneLifecycle, LoadsAndRestartsKeepWhatPersists) {
    struct Case {
        const char* Name;
        bool Load; // else a restart
        bool NoPersistency;
        const char* Static;
        const char* Dynamic;
        const char* Events;
    } cases[] = {
        {"load", true, false, "Placed1 Placed2 Placed0", "Spawned1 Spawned2",
            "load Placed1 load Placed2 load Spawned1 load Spawned2 load Placed0"},
        {"load without persistency", true, true, "Placed2 Placed0", "Spawned2",
            "load Placed2 load Spawned2 load Placed0"},
        {"restart", false, false, "Placed0 Placed1 Placed2", "Spawned1 Spawned2",
            "restart Placed0 restart Placed1 restart Placed2 restart Spawned1 restart Spawned2"},
        {"restart without persistency", false, true, "Placed0 Placed1 Placed2", "Spawned2",
            "restart Placed0 restart Placed1 restart Placed2 restart Spawned2"},
    };
    for (const Case& c : cases) {
        StartWith(Classes);
        WriteScene("Scenes/A.zcsn", SceneOf({0, 1, 2}));
        WriteScene("Scenes/B.zcsn", SceneOf({0}));
        EXPECT_EQ(Said(LoadAndStart("Scenes/A.zcsn")), "load Placed0 load Placed1 load Placed2") << c.Name;
        {
            LogCapture quiet;
            ScriptManager::CallFunction("MakeSpawned");
        }
        std::string log = c.Load ? LoadAndStart("Scenes/B.zcsn", c.NoPersistency) : RestartScene(c.NoPersistency);
        EXPECT_EQ(Tags(Scene::StaticObjectFirst), c.Static) << c.Name;
        EXPECT_EQ(Tags(Scene::DynamicObjectFirst), c.Dynamic) << c.Name;
        EXPECT_EQ(Said(log), c.Events) << c.Name;
        EXPECT_FALSE(Scene::NoPersistency) << "a request's scope lasts one change";
        EXPECT_TRUE(Scene::Loaded);
        Stop();
    }
}

// The class lists and registries keep, in order, the entities that
// persist; every dropped one has left them all before the first of them
// hears its "Dispose" event.
TEST_F(SceneLifecycle, ClassListsAndRegistriesKeepWhatPersistsInOrder) {
    const char* classes =
        "class Placed {\n"
        "    Create() {\n"
        "        this.Persistence = this.PropertyGet(\"keep\");\n"
        "        this.tag = this.Persistence;\n"
        "        this.AddToRegistry(\"All\");\n"
        "    }\n"
        "    Dispose() { print \"gone \" + Instance.GetCount(\"Placed\") + \" \" + Instance.GetCount(\"Spawned\"); }\n"
        "}\n"
        "class Spawned {\n"
        "    Create(keep) { this.Persistence = keep; this.tag = keep; this.AddToRegistry(\"All\"); }\n"
        "    Dispose() { print \"gone \" + Instance.GetCount(\"Placed\") + \" \" + Instance.GetCount(\"Spawned\"); }\n"
        "}\n"
        "event MakeSpawned() {\n"
        "    for (var keep = 2; keep >= 0; keep--)\n"
        "        Instance.Create(\"Spawned\", 0, 0, keep);\n"
        "}\n";
    struct Case {
        const char* Name;
        bool NoPersistency;
        const char* Placed;
        const char* Spawned;
        const char* All;
        const char* Events;
    } cases[] = {
        {"load", false, "Placed1 Placed2 Placed1 Placed2 Placed0", "Spawned2 Spawned1",
            "Placed1 Placed2 Placed1 Placed2 Spawned2 Spawned1 Placed0", "gone 4 2 gone 4 2 gone 4 2"},
        {"load without persistency", true, "Placed2 Placed2 Placed0", "Spawned2", "Placed2 Placed2 Spawned2 Placed0",
            "gone 2 1 gone 2 1 gone 2 1 gone 2 1 gone 2 1 gone 2 1"},
    };
    // The class name and tag of one entity.
    auto tagOf = [](Entity* entity) {
        std::string tags = Tags(entity);
        return tags.substr(0, tags.find(' '));
    };
    auto chain = [&tagOf](ObjectList* list) {
        std::string tags;
        for (Entity* e = list ? list->EntityFirst : NULL; e; e = e->NextEntityInList)
            tags += (tags.empty() ? "" : " ") + tagOf(e);
        return tags;
    };
    for (const Case& c : cases) {
        StartWith(classes);
        WriteScene("Scenes/A.zcsn", SceneOf({0, 1, 2, 0, 1, 2}));
        WriteScene("Scenes/B.zcsn", SceneOf({0}));
        LoadAndStart("Scenes/A.zcsn");
        {
            LogCapture quiet;
            ScriptManager::CallFunction("MakeSpawned");
        }
        std::string log = LoadAndStart("Scenes/B.zcsn", c.NoPersistency);
        EXPECT_EQ(chain(Scene::ObjectLists->Get("Placed")), c.Placed) << c.Name;
        EXPECT_EQ(chain(Scene::ObjectLists->Get("Spawned")), c.Spawned) << c.Name;
        ObjectRegistry* all = Scene::ObjectRegistries->Get("All");
        std::string inAll;
        for (int n = 0; all && n < all->Count(); n++)
            inAll += (inAll.empty() ? "" : " ") + tagOf(all->GetNth(n));
        EXPECT_EQ(inAll, c.All) << c.Name;
        EXPECT_EQ(Said(log), c.Events) << c.Name;
        Stop();
    }
}

// A restart puts non-persistent static entities back where the file placed
// them and creates them again; a persistent one that was created stays as
// it is.
TEST_F(SceneLifecycle, RestartRecreatesOnlyNonPersistentStaticEntities) {
    StartWith(Classes);
    File scene = SceneOf({});
    scene.Entities = {PlacedEntity(0, 10), PlacedEntity(1, 20)};
    WriteScene("Scenes/A.zcsn", scene);
    LoadAndStart("Scenes/A.zcsn");
    std::vector<ScriptEntity*> placed = EntitiesOf(Scene::StaticObjectFirst);
    ASSERT_EQ(placed.size(), 2u);
    for (ScriptEntity* entity : placed)
        entity->X += 5;
    RestartScene();
    EXPECT_EQ(placed[0]->X, 10.0f);
    EXPECT_EQ(placed[1]->X, 25.0f);
    EXPECT_STREQ(AS_CSTRING(ScriptManager::Globals->Get("creations")), "Placed0 Placed1 Placed0 ");
    Stop();
}

TEST_F(SceneLifecycle, RestartRestoresTilesAndDropsAddedTilesets) {
    StartWith("");
    WriteTileset("Scenes/", 4, 2);
    WriteBytes("Resources/Extra.png", MakePNG(32, 16));
    File scene;
    Layer layer;
    layer.Width = layer.Height = 4;
    layer.Tiles.assign(16, Tile(1));
    scene.Layers.push_back(layer);
    WriteScene("Scenes/A.zcsn", scene);
    LoadAndStart("Scenes/A.zcsn");
    ASSERT_EQ(Scene::TileCount, 9);

    // What scripts do while the scene runs.
    Scene::SetTile(0, 2, 3, 5, 1, 0, 0, 0);
    Scene::AnyLayerTileChange = true;
    ASSERT_TRUE(Scene::AddTileset("Extra.png"));
    ASSERT_EQ(Scene::TileCount, 11);
    ASSERT_EQ(Scene::TileSpriteInfos.size(), 11u);

    RestartScene();
    EXPECT_EQ(Scene::Layers[0].Tiles[2 + (3 << 2)], 1u);
    EXPECT_FALSE(Scene::AnyLayerTileChange);
    EXPECT_EQ(Scene::Tilesets.size(), 1u);
    EXPECT_EQ(Scene::TileSpriteInfos.size(), 9u);
    EXPECT_EQ(Scene::TileCount, 9);
    EXPECT_EQ(Scene::TileCfg.size(), 2u);

    // Without a tileset the tables count 1024 tiles that have no entries;
    // a restart takes away only what was added.
    WriteScene("Scenes/Bare/Bare.zcsn", File());
    LoadAndStart("Scenes/Bare/Bare.zcsn");
    ASSERT_EQ(Scene::TileCount, 1024);
    ASSERT_TRUE(Scene::AddTileset("Extra.png"));
    RestartScene();
    EXPECT_TRUE(Scene::Tilesets.empty());
    EXPECT_TRUE(Scene::TileSpriteInfos.empty());
    EXPECT_EQ(Scene::TileCount, 1024);
    Stop();
}

// A class list left without entities goes at a restart unless the scene
// file places the class; its next use makes it again and runs "_Load".
TEST_F(SceneLifecycle, UnusedClassListsGoAtRestartAndLoadAgain) {
    StartWith(std::string(Classes) +
              "class Spark { }\n"
              "event Spark_Load() { print \"spark load\"; }\n"
              "event Ghost_Load() { print \"ghost load\"; }\n");
    // Ghost has no script class: its placed entity is never made, and its
    // list stays empty.
    File scene;
    scene.Classes = {{"Ghost", {}}};
    Placement ghost;
    ghost.Class = "Ghost";
    scene.Entities = {ghost};
    WriteScene("Scenes/A.zcsn", scene);
    std::string log;
    {
        LogCapture capture;
        Scene::GetObjectList("Spark"); // loads the script file
        log = capture.Text();
    }
    EXPECT_EQ(Said(log), "spark load");
    EXPECT_EQ(Said(LoadAndStart("Scenes/A.zcsn")), "ghost load");
    EXPECT_FALSE(Scene::ObjectLists->Exists("Spark"));
    {
        LogCapture capture;
        Scene::GetObjectList("Spark");
        ScriptManager::CallFunction("MakeSpawned");
        log = capture.Text();
    }
    EXPECT_EQ(Said(log), "spark load");

    EXPECT_EQ(Said(RestartScene()), "ghost load restart Spawned1 restart Spawned2");
    EXPECT_FALSE(Scene::ObjectLists->Exists("Spark"));
    EXPECT_TRUE(Scene::ObjectLists->Exists("Spawned")) << "it keeps entities of persistence 1 and 2";
    EXPECT_TRUE(Scene::ObjectLists->Exists("Ghost"));
    {
        LogCapture capture;
        Scene::GetObjectList("Spark");
        log = capture.Text();
    }
    EXPECT_EQ(Said(log), "spark load");
    Stop();
}

TEST_F(SceneLifecycle, ScenePathsAndTheirFolders) {
    StartWith("");
    WriteTileset("Scenes/Zone1/", 1, 1);
    WriteScene("Scenes/Zone1/Act1.zcsn", File());
    LoadAndStart("Scenes/./Zone1/../Zone1/Act1.zcsn");
    EXPECT_STREQ(Scene::CurrentScene, "Scenes/Zone1/Act1.zcsn");
    ASSERT_EQ(Scene::Tilesets.size(), 1u);
    EXPECT_STREQ(Scene::Tilesets[0].Filename, "Scenes/Zone1//Tileset.png");

    // A path without a slash is its own folder; it loads all the same.
    WriteBytes("Resources/Top.zcsn", File().Write());
    LoadAndStart("Top.zcsn");
    EXPECT_STREQ(Scene::CurrentScene, "Top.zcsn");

    // 256 characters or more do not fit CurrentScene: the load is refused
    // and the running scene goes on as it was, not restarted.
    WriteScene("Scenes/Zone1/Act1.zcsn", SceneOf({}));
    LoadAndStart("Scenes/Zone1/Act1.zcsn");
    int frame = (Scene::Frame = 7);
    std::string tooLong = "Scenes/" + std::string(245, 'x') + ".zcsn";
    ASSERT_EQ(tooLong.size(), 257u);
    std::string log;
    {
        LogCapture capture;
        EXPECT_FALSE(Scene::LoadScene(tooLong.c_str()));
        log = capture.Text();
    }
    EXPECT_NE(log.find("ERROR: Scene path \"Scenes/xxx"), std::string::npos) << log;
    EXPECT_NE(log.find("is too long (257 characters, at most 255)!"), std::string::npos) << log;
    EXPECT_STREQ(Scene::CurrentScene, "Scenes/Zone1/Act1.zcsn");
    EXPECT_EQ(Scene::Frame, frame);
    // 255 characters fit; normalising comes first.
    std::string longest = "Scenes/" + std::string(243, 'y') + ".zcsn";
    ASSERT_EQ(longest.size(), 255u);
    {
        LogCapture capture;
        EXPECT_TRUE(Scene::LoadScene(("./" + longest).c_str()));
        log = capture.Text();
    }
    EXPECT_NE(log.find("ERROR: Couldn't open file '" + longest + "'!"), std::string::npos) << log;
    EXPECT_EQ(Scene::CurrentScene, longest);
    Stop();
}

// A scene file that cannot be opened, or is too short for a magic, loads
// nothing: no layers, no entities and no tile collision tables, which
// every user of them must then do without.
TEST_F(SceneLifecycle, FailedLoadsLeaveAnEmptySceneWithoutCollisionTables) {
    StartWith("class Static { GameStart() { print \"game start\"; } }\n");
    WriteBytes("Resources/Scenes/Short.zcsn", {'Z', 'S', 'C'});
    struct Case {
        const char* Path;
        const char* Logged;
    } cases[] = {
        {"Scenes/Missing.zcsn", "ERROR: Couldn't open file 'Scenes/Missing.zcsn'!"},
        {"Scenes/Short.zcsn", "ERROR: Scene file 'Scenes/Short.zcsn' is too short to be a scene (3 bytes)!"},
    };
    bool first = true;
    for (const Case& c : cases) {
        std::string log = LoadAndStart(c.Path);
        EXPECT_NE(log.find(c.Logged), std::string::npos) << log;
        EXPECT_EQ(log.find("game start") != std::string::npos, first) << "the game starts with the first load";
        first = false;
        EXPECT_TRUE(Scene::Layers.empty());
        EXPECT_TRUE(Scene::TileCfg.empty());
        EXPECT_EQ(Scene::TileCount, 0);
        EXPECT_EQ(Scene::StaticObjectCount, 0);
        EXPECT_STREQ(Scene::CurrentScene, c.Path);
        // Users of the tables find none.
        LogCapture quiet;
        EXPECT_FALSE(Scene::LoadTileCollisions("Scenes/Missing.bin", 0));
        Scene::SetTileCount(4);
        EXPECT_TRUE(Scene::TileCfg.empty());
    }
    Stop();
}

// The first four bytes choose the reader, else the name does.
TEST_F(SceneLifecycle, TheReaderIsChosenByMagicThenByName) {
    StartWith("");
    File scene;
    Layer layer;
    layer.Width = layer.Height = 2;
    scene.Layers.push_back(layer);
    WriteScene("Scenes/Engine.tmx", scene);
    WriteBytes("Resources/Scenes/Map.zcsn", {'<', 'm', 'a', 'p', '/', '>'});
    Write("Resources/Scenes/Map.tmx", "<map infinite=\"1\"/>");
    WriteBytes("Resources/Scenes/Scene1.BIN", {'S', 'C', 'N', 0, 1});
    WriteBytes("Resources/Stages/Config.dat", {'C', 'F', 'G', 0, 1});
    struct Case {
        const char* Path;
        const char* Logged;
        size_t Layers;
    } cases[] = {
        {"Scenes/Engine.tmx", "Loaded scene", 1},
        {"Scenes/Map.zcsn", "ERROR: Not a Zavel scene!", 0},
        {"Scenes/Map.tmx", "ERROR: Not compatible with infinite maps!", 0},
        // The game has no name lists, which the RSDK reader says first.
        {"Scenes/Scene1.BIN", "ERROR: RSDK scenes cannot be read", 0},
        {"Stages/Config.dat", "ERROR: RSDK scenes cannot be read", 0},
    };
    for (const Case& c : cases) {
        std::string log = LoadAndStart(c.Path);
        EXPECT_NE(log.find(c.Logged), std::string::npos) << c.Path << "\n" << log;
        EXPECT_EQ(Scene::Layers.size(), c.Layers) << c.Path;
        EXPECT_EQ(Scene::PriorityPerLayer, Scene::BasePriorityPerLayer) << c.Path << ": every scene has draw groups";
    }
    Stop();
}

const char* const SceneList =
    "<scenes><category name=\"Main\">"
    "<scene name=\"A\" folder=\"Zone1\" fileExtension=\"zcsn\"/>"
    "</category></scenes>";

// After the scene, the tile collision file of the current scene-list
// entry fills the tables.
TEST_F(SceneLifecycle, TheEntrysTileCollisionFileLoadsWithTheScene) {
    StartWith("");
    WriteTileset("Scenes/Zone1/", 2, 1);
    WriteScene("Scenes/Zone1/A.zcsn", File());
    ZCOLTile floor;
    floor.Angle = 0xFF;
    floor.Heights.assign(16, 8);
    WriteBytes("Resources/Scenes/Zone1/TileConfig.bin", WriteZCOLTileConfig({floor, floor, floor}));
    Write("Resources/SceneConfig.xml", SceneList);
    XMLNode* document = XMLParser::ParseFromResource("SceneConfig.xml");
    ASSERT_NE(document, nullptr);
    SceneInfo::Init();
    ASSERT_TRUE(SceneInfo::Load(document->Children[0]));
    XMLParser::Free(document);
    Scene::SetCurrent("Main", "A");
    EXPECT_EQ(Scene::ActiveCategory, 1);
    EXPECT_EQ(Scene::CurrentSceneInList, 0);

    LoadAndStart(SceneInfo::GetFilename(1, 0).c_str());
    EXPECT_STREQ(Scene::CurrentScene, "Scenes/Zone1/A.zcsn");
    EXPECT_STREQ(Scene::CurrentCategory, "Main");
    EXPECT_STREQ(Scene::CurrentFolder, "Zone1");
    EXPECT_TRUE(Scene::TileCfgLoaded);
    EXPECT_EQ(Scene::TileCfg[0][1].CollisionTop[0], 8);

    // A category without entries changes nothing.
    Scene::SetCurrent("Nowhere", "A");
    EXPECT_EQ(Scene::ActiveCategory, 1);
    SceneInfo::Dispose();
    Stop();
}

// Everything the scene holds goes at shutdown: with tracking on, no tracked
// block is left once the game has stopped.
TEST_F(SceneLifecycle, ShutdownLeavesNothingTracked) {
    Memory::IsTracking = true;
    StartWith(std::string(Classes) + "class Static { GameStart() { MakeSpawned(); } }\n");
    WriteTileset("Scenes/", 4, 2);
    File scene = SceneOf({0, 1, 2});
    Layer layer;
    layer.Width = 30;
    layer.Height = 17;
    layer.Tiles.assign(30 * 17, Tile(3));
    scene.Layers = {layer, layer};
    WriteScene("Scenes/A.zcsn", scene);
    LoadAndStart("Scenes/A.zcsn");
    Scene::AddTileset("Scenes/Tileset.png");
    Frames(3);
    LoadAndStart("Scenes/A.zcsn");
    RestartScene();
    ASSERT_FALSE(Memory::TrackedMemory.empty());
    Stop();
    std::string left;
    for (size_t i = 0; i < Memory::TrackedMemory.size(); i++)
        left += std::string(Memory::TrackedMemoryNames[i] ? Memory::TrackedMemoryNames[i] : "(unnamed)") + "\n";
    Memory::IsTracking = false;
    EXPECT_EQ(left, "");
}

} // namespace
