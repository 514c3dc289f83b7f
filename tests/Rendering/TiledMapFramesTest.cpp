// Tiled maps drawn by the SDL2 back end through a view, compared with the
// picture Tiled itself draws of them: composed here from the tilesheet PNG
// and the tile IDs the test decodes from the map on its own, so neither
// the engine's reading nor its drawing is taken on trust.

#include "SDL2FrameUtils.h"
#include "Scene/SceneRenderTestUtils.h"
#include "Scene/TiledMapWriter.h"
#include "TestUtils.h"

#include <Engine/ResourceTypes/ResourceManager.h>
#include <Engine/ResourceTypes/SceneFormats/TiledMapReader.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A map as Tiled draws it: each tile of the sheet (first GID 1) at its
// cell, flipped as its GID says, over the background; tiles that Tiled
// flips diagonally are left out (`Masked` marks them), since the engine
// does not draw that flip.
struct TiledPicture {
    ARGBImage Frame;
    std::vector<bool> Masked;
};

TiledPicture Compose(const ARGBImage& sheet, int tileSize, const std::vector<uint32>& gids, int mapWidth,
    int viewX, int viewY, int width, int height, uint32 background) {
    TiledPicture picture;
    picture.Frame.Width = width;
    picture.Frame.Height = height;
    picture.Frame.Pixels.assign((size_t)width * height, background);
    picture.Masked.assign((size_t)width * height, false);
    int columns = sheet.Width / tileSize;
    int mapHeight = (int)gids.size() / mapWidth;
    for (int py = 0; py < height; py++) {
        for (int px = 0; px < width; px++) {
            int wx = viewX + px, wy = viewY + py;
            int tx = wx / tileSize, ty = wy / tileSize;
            if (tx >= mapWidth || ty >= mapHeight)
                continue;
            uint32 gid = gids[(size_t)ty * mapWidth + tx];
            uint32 tile = gid & 0x1FFFFFFF;
            size_t at = (size_t)py * width + px;
            if (gid & TiledMap::FlipDiagonal)
                picture.Masked[at] = true;
            if (!tile)
                continue;
            int lx = wx % tileSize, ly = wy % tileSize;
            if (gid & TiledMap::FlipX)
                lx = tileSize - 1 - lx;
            if (gid & TiledMap::FlipY)
                ly = tileSize - 1 - ly;
            int sx = (int)((tile - 1) % columns) * tileSize + lx, sy = (int)((tile - 1) / columns) * tileSize + ly;
            uint32 pixel = sheet.Pixels[(size_t)sy * sheet.Width + sx];
            // The sheets here are opaque or clear, pixel by pixel.
            if (pixel >> 24)
                picture.Frame.Pixels[at] = pixel;
        }
    }
    return picture;
}

class TiledMapFrames : public SDL2FrameTest<320, 240> {
protected:
    TempDir Dir;
    char SavedDir[4096];

    void SetUp() override {
        SDL2FrameTest::SetUp();
        StartSceneFrames(FrameWidth, FrameHeight);
        ASSERT_NE(getcwd(SavedDir, sizeof SavedDir), nullptr);
        ASSERT_EQ(chdir(Dir.Path.c_str()), 0);
        mkdir("Resources", 0777);
        LogCapture quiet; // "Cannot find Data.zavel"
        ResourceManager::Init(NULL, NULL);
    }
    void TearDown() override {
        ResetSceneDrawing();
        delete Scene::Properties;
        Scene::Properties = NULL;
        ResourceManager::Dispose();
        EXPECT_EQ(chdir(SavedDir), 0);
        SDL2FrameTest::TearDown();
    }

    // Draws the map's scene through view 0 at (x, y), and compares the
    // frame with Tiled's picture of the map.
    void ExpectDrawnAsTiledDraws(const std::string& map, const std::string& folder, const std::vector<uint32>& gids,
        int mapWidth, const std::string& sheetPath, int tileSize, int x, int y, const std::string& name) {
        {
            LogCapture log;
            ASSERT_TRUE(TiledMapReader::Read(map.c_str(), folder.c_str())) << log.Text();
        }
        ARGBImage sheet;
        ASSERT_TRUE(ReadPNG(sheetPath, &sheet)) << sheetPath;
        View& view = Scene::Views[0];
        view.SetSize(FrameWidth, FrameHeight);
        view.X = (float)x;
        view.Y = (float)y;

        Scene::DEV_NoTiles = true;
        Graphics::Clear();
        Scene::Render();
        uint32 background = ReadFrame().Pixels[0];
        Scene::DEV_NoTiles = false;
        Graphics::Clear();
        Scene::Render();
        ARGBImage frame = ReadFrame();

        TiledPicture expected = Compose(sheet, tileSize, gids, mapWidth, x, y, FrameWidth, FrameHeight, background);
        int differing = 0, first = -1, compared = 0;
        for (size_t i = 0; i < frame.Pixels.size(); i++) {
            if (expected.Masked[i])
                continue;
            compared++;
            if (frame.Pixels[i] == expected.Frame.Pixels[i])
                continue;
            if (first < 0)
                first = (int)i;
            differing++;
        }
        EXPECT_GT(compared, FrameWidth * FrameHeight / 2) << name;
        if (differing) {
            // Beside the test, not in the game folder that goes with it.
            std::string beside = std::string(SavedDir) + "/" + name;
            WritePNG(beside + ".actual.png", frame);
            WritePNG(beside + ".expected.png", expected.Frame);
            ADD_FAILURE() << name << ": " << differing << " pixels differ from Tiled's picture; the first at ("
                          << first % FrameWidth << ", " << first / FrameWidth << "): 0x" << std::hex
                          << frame.Pixels[first] << " for 0x" << expected.Frame.Pixels[first] << std::dec
                          << " (see " << name << ".actual.png and .expected.png)";
        }
    }
};

std::string RealMaps() {
    return TestDataDir() + "/tmx/rs-tiled";
}

TEST_F(TiledMapFrames, EveryBase64SaveDrawsAsTiledDrawsIt) {
    SKIP_WITHOUT_TESTDATA("tmx/rs-tiled");
    ASSERT_EQ(symlink(RealMaps().c_str(), "Resources/rs-tiled"), 0);
    std::vector<uint32> gids = TiledMap::LayerGIDs(ReadText(RealMaps() + "/tiled_csv.tmx")).at(0);
    struct {
        const char* Map;
        int X, Y;
    } cases[] = {
        {"tiled_base64_zlib.tmx", 0, 0},
        {"tiled_base64.tmx", 37, 53},
        {"tiled_base64_external.tmx", 150, 9},
    };
    for (const auto& c : cases) {
        ExpectDrawnAsTiledDraws(std::string("rs-tiled/") + c.Map, "rs-tiled/", gids, 100, RealMaps() + "/tilesheet.png",
            32, c.X, c.Y, std::string("tiled_") + c.Map);
        ResetSceneData();
    }
}

TEST_F(TiledMapFrames, FlippedTilesDrawAsTiledFlipsThem) {
    SKIP_WITHOUT_TESTDATA("tmx/rs-tiled");
    // Tiled's map of flips, re-saved as base64, beside the real tileset.
    mkdir("Resources/maps", 0777);
    for (const char* name : {"tilesheet.tsx", "tilesheet.png"})
        ASSERT_EQ(symlink((RealMaps() + "/" + name).c_str(), (std::string("Resources/maps/") + name).c_str()), 0);
    std::string tmx = TiledMap::CSVToBase64(ReadText(RealMaps() + "/tiled_flipped.tmx"), false);
    WriteTextFile("Resources/maps/flipped.tmx", tmx);
    std::vector<uint32> gids = TiledMap::LayerGIDs(tmx).at(0);
    ASSERT_EQ(gids.size(), 4u);
    ExpectDrawnAsTiledDraws("maps/flipped.tmx", "maps/", gids, 2, RealMaps() + "/tilesheet.png", 32, 0, 0,
        "tiled_flipped");
}

TEST_F(TiledMapFrames, TheDemosTitleMapDrawsAsTiledDrawsIt) {
    std::string demo = std::string(ZAVEL_SOURCE_DIR) + "/Demo/Resources";
    for (const char* folder : {"Scenes", "Sprites"})
        ASSERT_EQ(symlink((demo + "/" + folder).c_str(), (std::string("Resources/") + folder).c_str()), 0);
    std::vector<std::vector<uint32>> layers = TiledMap::LayerGIDs(ReadText(demo + "/Scenes/Title.tmx"));
    ASSERT_EQ(layers.size(), 1u);
    ASSERT_EQ(layers[0].size(), 30u * 17u);
    ExpectDrawnAsTiledDraws("Scenes/Title.tmx", "Scenes/", layers[0], 30, demo + "/Sprites/Tiles.png", 32, 640, 304,
        "demo_title");
}

TEST(TiledMapRealWindow, FramesMatchTiledsPicturesInAnXvfbWindow) {
    ExpectFramesPassInRealWindow("TiledMapFrames.*", 3);
}

} // namespace
