#include "ProgramRunner.h"
#include "ResourceTypes/PackWriter.h"
#include "Scene/SceneFileWriter.h"
#include "Scene/SceneTestUtils.h"
#include "Scene/TileCollisionWriter.h"
#include "TestUtils.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

// Whole runs of build/zavel on games with scripts. In the sanitizer build
// the program is the sanitized one and runs with leak checking on, so a
// run that leaks, or frees anything twice, fails here.

namespace {

const char* const GameConfig = R"(<?xml version="1.0"?>
<game>
  <gameTitle>Scripted</gameTitle>
  <startscene>Scenes/Start.tmx</startscene>
</game>
)";

const char* const InitScript = R"(// Start-up script of the test game.
class Shape {
    Shape(name) { this.name = name; }
    Describe() { return this.name + " with " + this.Sides() + " sides"; }
    Sides() { return 0; }
}
class Square < Shape {
    Square() { super.Shape("square"); }
    Sides() { return 4; }
}
print new Square().Describe();
var counts = {"apples": 3, "pears": 5};
counts["plums"] = 1;
var total = 0;
foreach (n in counts)
    total += n;
print total;
foreach (name in counts.keys())
    print name;
import "Enemy";
print new Enemy().Greet();
var m = new Material("Stone");
m.DiffuseRed = 0.25;
print m.DiffuseRed;
)";

const char* const EnemyScript = R"(class Enemy {
    Greet() { return "grr"; }
}
)";

const char* const EnemyMoreScript = R"(class Enemy+ {
    Greet() { return "GRR"; }
}
)";

const std::vector<std::string> Printed = {
    "     INFO: \"square with 4 sides\"\n",
    "     INFO: 9\n",
    "     INFO: \"apples\"\n",
    "     INFO: \"pears\"\n",
    "     INFO: \"plums\"\n",
    "     INFO: \"GRR\"\n",
    "     INFO: 0.250000\n",
};

class ScriptedGame : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(access(ZAVEL_BINARY, X_OK), 0) << ZAVEL_BINARY; }

    static void Write(const std::string& path, const std::string& text) { WriteTextFileInFolders(path, text); }
    static void WriteGame(const TempDir& dir, bool withSources) {
        Write(dir.File("Resources/GameConfig.xml"), GameConfig);
        Write(dir.File("Resources/Scenes/Start.tmx"), "<map/>");
        Write(dir.File("config.ini"), "[dev]\nrenderer = sdl2\nlogLevel = -1\n[compiler]\nlog = true\n");
        if (withSources) {
            Write(dir.File("Scripts/init.zsl"), InitScript);
            Write(dir.File("Scripts/Enemy.zsl"), EnemyScript);
            Write(dir.File("Scripts/EnemyMore.zsl"), EnemyMoreScript);
        }
    }

    // Runs the program headless with leak checking until its first scene
    // has loaded and a few frames ran, then stops it with SIGINT; its exit
    // status. (A signal during start-up ends the program there, so the wait
    // is for the scene itself, not for the scene list's line.)
    int Run(const TempDir& dir) {
        ProgramRunner run(dir.Path, {ZAVEL_BINARY}, LeakCheckedHeadlessEnvironment());
        EXPECT_TRUE(run.Started());
        EXPECT_TRUE(run.WaitForOutput("Loaded scene \"")) << run.Output();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        run.Signal(SIGINT);
        int status = run.WaitForExit();
        Output = run.Output();
        Log = ReadTextFile(dir.File("Orvanta.log"));
        return status;
    }

    void ExpectCleanExit(int status) {
        EXPECT_EQ(status, 0) << Output;
        EXPECT_EQ(Output.find("Sanitizer"), std::string::npos) << Output;
        EXPECT_EQ(Output.find("runtime error"), std::string::npos) << Output;
    }
    int Count(const std::string& text, const std::string& part) {
        int count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            count++;
        return count;
    }

    std::string Output, Log;
};

TEST_F(ScriptedGame, CompilesRunsAndShutsDownWithNothingLeaked) {
    TempDir game;
    WriteGame(game, true);
    ExpectCleanExit(Run(game));
    ExpectInOrder(Log, {"  VERBOSE: Recompiling Enemy.zsl...\n", "  VERBOSE: Recompiling EnemyMore.zsl...\n"});
    EXPECT_EQ(Count(Log, "ompiling "), 3) << Log;
    ExpectInOrder(Log, Printed);
    ExpectInOrder(Log, {"Current Platform: Linux", "\"square with 4 sides\"", "Loaded scene \"Scenes/Start.tmx\"",
                           "Freeing values in Globals list..."});
    EXPECT_EQ(access(game.File("SourceFileMap.bin").c_str(), R_OK), 0);
    EXPECT_EQ(access(game.File("Resources/Objects/Objects.zcm").c_str(), R_OK), 0);

    // The second start compiles nothing and runs the same.
    ExpectCleanExit(Run(game));
    EXPECT_EQ(Count(Log, "ompiling "), 0) << Log;
    ExpectInOrder(Log, Printed);
    EXPECT_EQ(Log.find("ERROR"), std::string::npos) << Log;
}

// A shipped game: the compiled files and the class map in "Data.zavel",
// no sources and no "Resources" folder.
TEST_F(ScriptedGame, RunsFromAPackOfCompiledFilesAlone) {
    TempDir build;
    WriteGame(build, true);
    ExpectCleanExit(Run(build));

    PackWriter pack;
    pack.Add("GameConfig.xml", GameConfig, PackWriter::Compressed);
    pack.Add("Scenes/Start.tmx", "<map/>");
    DIR* objects = opendir(build.File("Resources/Objects").c_str());
    ASSERT_NE(objects, nullptr);
    int files = 0;
    while (dirent* entry = readdir(objects)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        pack.Add("Objects/" + name, ReadTextFile(build.File("Resources/Objects/" + name)), PackWriter::Compressed);
        files++;
    }
    closedir(objects);
    EXPECT_EQ(files, 4) << "three compiled files and the class map";

    TempDir shipped;
    ASSERT_TRUE(pack.Write(shipped.File("Data.zavel")));
    Write(shipped.File("config.ini"), "[dev]\nrenderer = sdl2\nlogLevel = -1\n");
    ExpectCleanExit(Run(shipped));
    ExpectInOrder(Log, {"Using \"Data.zavel\""});
    ExpectInOrder(Log, Printed);
    EXPECT_EQ(Log.find("ERROR"), std::string::npos) << Log;
    EXPECT_NE(access(shipped.File("Resources").c_str(), F_OK), 0) << "nothing compiled, nothing written";
    EXPECT_NE(access(shipped.File("SourceFileMap.bin").c_str(), F_OK), 0);
}

// The start scene of the scene list, in the engine's format: its layer,
// tileset and tile collision file load at start-up, and its placed
// entities are made and created before the first frame.
TEST_F(ScriptedGame, TheSceneListsStartSceneLoadsWithItsPlacedEntities) {
    TempDir game;
    Write(game.File("Resources/GameConfig.xml"),
        "<game><activeCategory>Main</activeCategory><startscene>Field</startscene></game>");
    Write(game.File("Resources/SceneConfig.xml"),
        "<scenes><category name=\"Main\"><scene name=\"Field\" fileExtension=\"zcsn\"/></category></scenes>");
    Write(game.File("Scripts/Flower.zsl"),
        "class Flower { Create() { print \"flower \" + this.PropertyGet(\"color\") + \" at \" + this.X; } }\n");
    Write(game.File("config.ini"), "[dev]\nrenderer = sdl2\nlogLevel = -1\n");
    std::vector<uint8> png = MakePNG(32, 16);
    Write(game.File("Resources/Scenes/Tileset.png"), std::string(png.begin(), png.end()));
    ZCOLTile floor;
    floor.Heights.assign(16, 4);
    std::vector<uint8> collision = WriteZCOLTileConfig({floor, floor, floor});
    Write(game.File("Resources/Scenes/TileConfig.bin"), std::string(collision.begin(), collision.end()));
    SceneFile::File scene;
    SceneFile::Layer layer;
    layer.Width = 60;
    layer.Height = 34;
    layer.Tiles.assign(60 * 34, SceneFile::Tile(1));
    scene.Layers.push_back(layer);
    scene.Classes = {{"Flower", {{"color", 8}}}};
    SceneFile::Placement flower;
    flower.Class = "Flower";
    flower.X = SceneFile::Fixed(40);
    flower.Properties = {{"color", 8, SceneFile::Text("red")}};
    scene.Entities = {flower};
    std::vector<uint8> bytes = scene.Write();
    Write(game.File("Resources/Scenes/Field.zcsn"), std::string(bytes.begin(), bytes.end()));

    ExpectCleanExit(Run(game));
    ExpectInOrder(Log, {
        "     INFO: Starting scene \"Scenes/Field.zcsn\"...\n",
        "  VERBOSE: Loaded scene \"Scenes/Field.zcsn\"\n",
        "     INFO: The scene holds 1 layers, 3 tiles in 1 tilesets and 1 entities\n",
        "     INFO: \"flower red at 40.000000\"\n",
    });
    EXPECT_EQ(Log.find("WARNING: Could not find tile collision file"), std::string::npos) << Log;
    // A first start has no class map until its scripts are compiled.
    EXPECT_EQ(Count(Log, "ERROR"), Count(Log, "ERROR: Could not find ClassMap!")) << Log;
}

} // namespace
