// A small scene drawn by the SDL2 back end through its views: tile layers
// and entities by draw group, views with draw targets, letterboxed when
// alone and placed by their output rectangles when several; compared with
// golden frames headless and (SceneRealWindow) in an X window.

#include "SDL2FrameUtils.h"
#include "Scene/SceneRenderTestUtils.h"

namespace {

const uint32 Navy = 0xFF203060, Sky = 0xFF80C0FF, White = 0xFFFFFFFF, Red = 0xFFE02020, Green = 0xFF30A040,
             Yellow = 0xFFFFE000, Magenta = 0xFFFF00FF, Clear = 0x00000000;

// Four 8 x 8 tiles side by side: 0 unused, 1 navy ground with a white
// top-left pixel and a sky-blue bottom row (so that flips show), 2 a red
// ring around a clear middle, 3 green with a yellow top-left corner.
std::vector<uint32> TilePixels() {
    std::vector<uint32> pixels(32 * 8, Clear);
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) {
            pixels[y * 32 + 8 + x] = y == 7 ? Sky : (x == 0 && y == 0) ? White : Navy;
            bool edge = x == 0 || y == 0 || x == 7 || y == 7;
            pixels[y * 32 + 16 + x] = edge ? Red : Clear;
            pixels[y * 32 + 24 + x] = x < 2 && y < 2 ? Yellow : Green;
        }
    }
    return pixels;
}

class SceneFrames : public SDL2FrameTest<64, 48>, public SceneDrawing {
protected:
    std::unique_ptr<TestTileSheet> Tiles;
    ISprite Marker; // a 6 x 6 yellow square with a magenta top-left pixel, pivoted on its middle

    void SetUp() override {
        SDL2FrameTest::SetUp();
        StartSceneFrames(FrameWidth, FrameHeight);
        MakeDrawGroups(2);
        Scene::TileWidth = Scene::TileHeight = 8;
        Tiles.reset(new TestTileSheet(4, 1, TilePixels()));

        std::vector<uint32> square(36, Yellow);
        square[0] = Magenta;
        Marker.Spritesheets.push_back(Graphics::CreateTextureFromPixels(6, 6, square.data(), 24));
        Marker.AddAnimation("Marker", 0, 0);
        Marker.AddFrame(0, 0, 0, 6, 6, -3, -3);

        // Ground in group 0, flipped in three places, with a hole at (2, 1).
        std::vector<uint32> ground(25, 1);
        ground[0] |= TILE_FLIPX_MASK;
        ground[3] |= TILE_FLIPY_MASK;
        ground[6] |= TILE_FLIPX_MASK | TILE_FLIPY_MASK;
        ground[7] = 0;
        AddTestLayer(5, 5, 0, ground);
        // Rings and a green tile in group 1.
        std::vector<uint32> top(25, 0);
        top[1] = 2;
        top[8] = 3;
        top[11] = 2;
        AddTestLayer(5, 5, 1, top);

        // One marker under the ground, seen through its hole; one over the
        // ground and under a ring.
        AddMarker(0, 20, 12);
        AddMarker(1, 10, 6);
    }
    void TearDown() override {
        ResetSceneDrawing();
        Entities.clear();
        Tiles.reset();
        Marker.Spritesheets.clear(); // the front end frees the sheet
        SDL2FrameTest::TearDown();
    }
    void AddMarker(int group, float x, float y) {
        AddEntity(group, x, y)->OnRender = [this](DrawingEntity* self, int viewX, int viewY) {
            Graphics::DrawSprite(&Marker, 0, 0, (int)self->X - viewX, (int)self->Y - viewY, false, false, 1, 1, 0);
        };
    }
};

TEST_F(SceneFrames, ALoneViewShowsGroupsInOrderLetterboxed) {
    View& view = Scene::Views[0];
    view.SetSize(32, 16);
    view.X = 4;
    view.Y = 2;
    Scene::Render();
    ExpectFrameMatchesGolden("sdl2_scene_alone_letterboxed");
}

TEST_F(SceneFrames, SeveralViewsLandInTheirOutputRectanglesByPriority) {
    // The configured size is the window's: output rectangles are pixels.
    struct {
        float x, y, width, height;
        SDL_FRect output;
        int priority;
    } views[] = {
        {0, 0, 32, 24, {0, 0, 32, 24}, 1},
        {8, 4, 16, 12, {32, 0, 32, 24}, 0},  // doubled, entities hidden
        {0, 0, 32, 24, {16, 12, 32, 24}, 2}, // tiles hidden, drawn over view 0's lower half
    };
    for (int i = 0; i < 3; i++) {
        View& view = Scene::Views[i];
        Scene::SetViewActive(i, true);
        Scene::SetViewPriority(i, views[i].priority);
        view.X = views[i].x;
        view.Y = views[i].y;
        view.SetSize(views[i].width, views[i].height);
        view.OutputX = views[i].output.x;
        view.OutputY = views[i].output.y;
        view.OutputWidth = views[i].output.w;
        view.OutputHeight = views[i].output.h;
    }
    Scene::ObjectViewRenderFlag = ~2;
    Scene::TileViewRenderFlag = ~4;
    Scene::Render();
    ExpectFrameMatchesGolden("sdl2_scene_three_views");
}

TEST(SceneRealWindow, FramesMatchTheGoldenOnesInAnXvfbWindow) {
    ExpectFramesPassInRealWindow("SceneFrames.*", 2);
}

} // namespace
