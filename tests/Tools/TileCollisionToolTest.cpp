// tools/tile-collision.py: tile collision files made from a tileset's opaque
// pixels and from the shapes drawn in Tiled's tile collision editor give
// each tile the floor or ceiling, heights and surface angle of its shape
// once the engine has read them for the scene; refused input says why.
#include "Tools/ToolTestUtils.h"

#include "Rendering/PNGFile.h"
#include "Scene/SceneGameTest.h"

#include <array>
#include <functional>

namespace {

using Heights = std::array<int, 16>;

// One tile's expected record on plane A, unflipped: the masks of the side
// it stands on and that side's angle.
struct Shape {
    int Tile;
    bool Ceiling;
    Heights Surface; // CollisionTop of a floor, CollisionBottom of a ceiling; 255: no collision
    int Angle;       // AngleTop of a floor, AngleBottom of a ceiling
};

Heights Columns(const std::function<int(int)>& height) {
    Heights heights;
    for (int x = 0; x < 16; x++)
        heights[x] = height(x);
    return heights;
}

class TileCollisionTool : public SceneGameTest {
protected:
    // A sheet of 16-pixel tiles in a row, each pixel opaque where solid(tile, x, y).
    static std::vector<uint8> Sheet(int tiles, const std::function<bool(int, int, int)>& solid) {
        return EncodePNG(
            ImageOf(16 * tiles, 16, [&solid](int x, int y) { return solid(x / 16, x % 16, y) ? 0xFF808080u : 0u; }));
    }
    ToolRun Make(const std::vector<std::string>& args) { return RunTool(Dir.Path, "tile-collision.py", args); }
    // The tool makes `config` of the resource `input`, saying `says`; the
    // scene then loads and starts without an error, and the file reads back
    // without a word: one record for each of the tiles.
    void MakeAndLoad(const std::string& input, const char* config, const char* says, const char* scene) {
        ToolRun run = Make({"Resources/" + input, "-o", std::string("Resources/") + config});
        ASSERT_EQ(run.Status, 0) << run.Output;
        EXPECT_NE(run.Output.find(says), std::string::npos) << run.Output;

        std::string log = LoadAndStart(scene);
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
        LogCapture read;
        ASSERT_TRUE(Scene::LoadTileCollisions(config, 0));
        EXPECT_EQ(read.Text(), "") << "one record for each of the tiles";
    }

    static void ExpectShapes(const std::vector<Shape>& shapes) {
        for (const Shape& shape : shapes) {
            ASSERT_LT(shape.Tile, Scene::TileCount);
            for (size_t plane = 0; plane < 2; plane++) {
                const TileConfig& record = Scene::TileCfg[plane][shape.Tile];
                Heights got;
                for (int x = 0; x < 16; x++)
                    got[x] = shape.Ceiling ? record.CollisionBottom[x] : record.CollisionTop[x];
                EXPECT_EQ(record.IsCeiling, shape.Ceiling ? 1 : 0) << "tile " << shape.Tile;
                EXPECT_EQ(got, shape.Surface) << "tile " << shape.Tile << ", plane " << plane;
                EXPECT_EQ(shape.Ceiling ? record.AngleBottom : record.AngleTop, shape.Angle) << "tile " << shape.Tile;
            }
        }
    }
};

const Heights None = Columns([](int) { return 255; });

// An engine-format scene takes its "Tileset.png" and the file made from it
// beside it: record k is the shape of the image's tile k.
TEST_F(TileCollisionTool, TheOpaquePixelsOfAnEngineScenesTilesetShapeItsTiles) {
    StartWith("");
    WriteBytes("Resources/Scenes/Tileset.png", Sheet(6, [](int tile, int x, int y) {
        switch (tile) {
        case 1: return true;                   // a block
        case 2: return y >= 15 - x;            // rises to the right, 45 degrees
        case 3: return y >= x;                 // falls to the right
        case 4: return y < 4;                  // hangs from the top
        case 5: return y >= 8 && x >= 4 && x < 12; // a post in the middle
        default: return false;                 // nothing
        }
    }));
    SceneFile::File scene;
    SceneFile::Layer layer;
    layer.Width = layer.Height = 2;
    layer.Tiles.assign(4, SceneFile::Tile(1, false, false, 3, 3));
    scene.Layers.push_back(layer);
    WriteScene("Scenes/Level.zcsn", scene);

    ASSERT_NO_FATAL_FAILURE(MakeAndLoad("Scenes/Tileset.png", "Scenes/TileConfig.bin", "6 tiles, 5 with collision",
        "Scenes/Level.zcsn"));
    ExpectShapes({
        {0, false, None, 0},
        {1, false, Columns([](int) { return 0; }), 0},
        {2, false, Columns([](int x) { return 15 - x; }), 0xE0},
        {3, false, Columns([](int x) { return x; }), 0x20},
        {4, true, Columns([](int) { return 3; }), 0x80},
        {5, false, Columns([](int x) { return x >= 4 && x < 12 ? 8 : 255; }), 0},
    });
    Stop();
}

// The shapes drawn in Tiled's tile collision editor, as Tiled saves them in
// the tileset: record k is the tileset's tile k, which the map names GID k + 1.
TEST_F(TileCollisionTool, TheShapesOfATiledTilesetShapeTheMapsTiles) {
    StartWith("");
    WriteBytes("Resources/Scenes/Level/Tiles.png", Sheet(8, [](int, int, int) { return true; }));
    Write("Resources/Scenes/Level/Half.tx",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<template>\n"
        " <object width=\"16\" height=\"8\"/>\n</template>\n");
    Write("Resources/Scenes/Level/Tiles.tsx",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<tileset version=\"1.10\" tiledversion=\"1.10.2\" name=\"Tiles\" tilewidth=\"16\" tileheight=\"16\" "
        "tilecount=\"8\" columns=\"8\">\n"
        " <image source=\"Tiles.png\" width=\"128\" height=\"16\"/>\n"
        " <tile id=\"0\"><objectgroup draworder=\"index\" id=\"2\">\n"
        "  <object id=\"1\" x=\"0\" y=\"0\" width=\"16\" height=\"16\"/></objectgroup></tile>\n"
        " <tile id=\"1\"><objectgroup draworder=\"index\" id=\"2\">\n"
        "  <object id=\"1\" x=\"0\" y=\"16\"><polygon points=\"0,0 16,-16 16,0\"/></object></objectgroup></tile>\n"
        " <tile id=\"2\"><objectgroup draworder=\"index\" id=\"2\">\n"
        "  <object id=\"1\" x=\"0\" y=\"0\"><polygon points=\"0,0 16,16 0,16\"/></object></objectgroup></tile>\n"
        " <tile id=\"3\"><objectgroup draworder=\"index\" id=\"2\">\n"
        "  <object id=\"1\" x=\"0\" y=\"0\" width=\"16\" height=\"4\"/></objectgroup></tile>\n"
        " <tile id=\"4\"><objectgroup draworder=\"index\" id=\"2\">\n"
        "  <object id=\"1\" template=\"Half.tx\" x=\"0\" y=\"8\"/></objectgroup></tile>\n"
        " <tile id=\"5\"><objectgroup draworder=\"index\" id=\"2\">\n"
        "  <object id=\"1\" x=\"16\" y=\"0\" width=\"16\" height=\"8\" rotation=\"90\"/></objectgroup></tile>\n"
        " <tile id=\"6\"><properties><property name=\"angle\" type=\"int\" value=\"8\"/></properties>\n"
        "  <objectgroup draworder=\"index\" id=\"2\">\n"
        "  <object id=\"1\" x=\"0\" y=\"12\" width=\"16\" height=\"4\"/></objectgroup></tile>\n"
        "</tileset>\n");
    Write("Resources/Scenes/Level/Level.tmx",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<map version=\"1.10\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"2\" height=\"1\" "
        "tilewidth=\"16\" tileheight=\"16\" infinite=\"0\">\n"
        " <tileset firstgid=\"1\" source=\"Tiles.tsx\"/>\n"
        " <layer id=\"1\" name=\"Ground\" width=\"2\" height=\"1\">\n"
        "  <data encoding=\"base64\" compression=\"zlib\">eJxjZGBgYAJiAAAYAAQ=</data>\n </layer>\n</map>\n");

    ASSERT_NO_FATAL_FAILURE(MakeAndLoad("Scenes/Level/Level.tmx", "Scenes/Level/TileConfig.bin",
        "8 tiles, 7 with collision", "Scenes/Level/Level.tmx"));
    ExpectShapes({
        {1, false, Columns([](int) { return 0; }), 0},                          // a rectangle
        {2, false, Columns([](int x) { return 15 - x; }), 0xE0},                // a polygon rising right
        {3, false, Columns([](int x) { return x; }), 0x20},                     // one falling right
        {4, true, Columns([](int) { return 3; }), 0x80},                        // hanging from the top
        {5, false, Columns([](int) { return 8; }), 0},                          // from a template
        {6, false, Columns([](int x) { return x < 8 ? 255 : 0; }), 0},          // turned about its corner
        {7, false, Columns([](int) { return 12; }), 8},                         // the angle property
        {8, false, None, 0},                                                    // no shapes
    });
    Stop();
}

TEST_F(TileCollisionTool, RefusedInputSaysWhy) {
    WriteTextFile(Dir.File("Broken.tsx"), "<tileset tilewidth=\"16\"");
    WriteTextFile(Dir.File("Images.tsx"),
        "<tileset tilewidth=\"16\" tileheight=\"16\" tilecount=\"1\" columns=\"0\"><tile id=\"0\"/></tileset>");
    WriteTextFile(Dir.File("Collection.tsx"),
        "<tileset tilewidth=\"16\" tileheight=\"16\" tilecount=\"1\" columns=\"1\"><tile id=\"0\"/></tileset>");
    WriteTextFile(Dir.File("Other.tmx"), "<world/>");
    WriteTextFile(Dir.File("NoTileset.tmx"), "<map tilewidth=\"16\" tileheight=\"16\"></map>");
    WriteTextFile(Dir.File("Small.png"), "not a PNG at all");
    WriteTextFile(Dir.File("Short.bin"), "TCOL\x05");
    struct Case {
        std::vector<std::string> Args;
        const char* Says;
    } cases[] = {
        {{"Broken.tsx", "-o", "out.bin"}, "is not well-formed XML"},
        {{"Images.tsx", "-o", "out.bin"}, "nothing to describe"},
        {{"Collection.tsx", "-o", "out.bin"}, "is a collection of images"},
        {{"Other.tmx", "-o", "out.bin"}, "is neither a Tiled map nor a tileset"},
        {{"NoTileset.tmx", "-o", "out.bin"}, "has no tileset"},
        {{"Small.png", "-o", "out.bin"}, "does not open"},
        {{"--show", "Short.bin"}, "is not a tile collision file"},
    };
    for (const Case& c : cases) {
        ToolRun run = Make(c.Args);
        EXPECT_EQ(run.Status, 1) << c.Says << "\n" << run.Output;
        EXPECT_NE(run.Output.find(c.Says), std::string::npos) << run.Output;
    }
    EXPECT_FALSE(FileExists(Dir.File("out.bin")));
    EXPECT_EQ(Make({"Small.png", "-o", "out.bin", "--tile-size", "0"}).Status, 2);
}

} // namespace
