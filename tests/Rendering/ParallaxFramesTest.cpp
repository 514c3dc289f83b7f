// Parallax bands set up by the scene natives, drawn through a view for
// real: three bands of lines that scroll at 0, 1/2 and 1 times the view's
// position (the last one also taking the deformation table), by the SDL2
// back end's tile walk and by the software renderer into the view's
// target; compared with golden frames headless.

#include "SDL2FrameUtils.h"
#include "Scene/SceneRenderTestUtils.h"

#include <Engine/Bytecode/StandardLibrary/NativeIndex.h>

namespace {

const uint32 Navy = 0xFF203060, Sky = 0xFF80C0FF, Red = 0xFFE02020, Yellow = 0xFFFFE000;

// Two 8 x 8 tiles: 1 navy with a sky-blue left column, 2 red with a yellow
// left column, so that every horizontal shift shows.
std::vector<uint32> TilePixels() {
    std::vector<uint32> pixels(24 * 8, 0);
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) {
            pixels[y * 24 + 8 + x] = x == 0 ? Sky : Navy;
            pixels[y * 24 + 16 + x] = x == 0 ? Yellow : Red;
        }
    }
    return pixels;
}

// A native called as a script would call it, with numbers only.
VMValue Call(NativeFn native, std::vector<VMValue> args) {
    return native((int)args.size(), args.data(), 0);
}

class ParallaxFrames : public SDL2FrameTest<64, 48>, public SceneDrawing {
protected:
    std::unique_ptr<TestTileSheet> Tiles;

    void SetUp() override {
        SDL2FrameTest::SetUp();
        StartSceneFrames(FrameWidth, FrameHeight);
        MakeDrawGroups(1);
        Scene::TileWidth = Scene::TileHeight = 8;
        Tiles.reset(new TestTileSheet(3, 1, TilePixels()));

        // 32 x 6 tiles, repeating across: tiles 1 and 2 alternate in
        // pairs.
        std::vector<uint32> tiles;
        for (int row = 0; row < 6; row++) {
            for (int column = 0; column < 32; column++)
                tiles.push_back((column / 2) % 2 ? 2 : 1);
        }
        AddTestLayer(32, 6, 0, tiles)->Flags = 2;

        // Lines 0-15 stand still, 16-31 scroll at half the view, 32-47
        // with it and take deformation table A.
        Call(Scene_SetLayerSetParallaxLinesBegin, {INTEGER_VAL(0)});
        Call(Scene_SetLayerSetParallaxLines,
            {INTEGER_VAL(0), INTEGER_VAL(16), DECIMAL_VAL(0.0f), DECIMAL_VAL(0.0f), INTEGER_VAL(0)});
        Call(Scene_SetLayerSetParallaxLines,
            {INTEGER_VAL(16), INTEGER_VAL(32), DECIMAL_VAL(0.5f), DECIMAL_VAL(0.0f), INTEGER_VAL(0)});
        Call(Scene_SetLayerSetParallaxLines,
            {INTEGER_VAL(32), INTEGER_VAL(48), DECIMAL_VAL(1.0f), DECIMAL_VAL(0.0f), INTEGER_VAL(1)});
        Call(Scene_SetLayerSetParallaxLinesEnd, {});
        for (int line = 40; line < 44; line++)
            Call(Scene_SetLayerTileDeforms, {INTEGER_VAL(0), INTEGER_VAL(line), INTEGER_VAL(3), INTEGER_VAL(0)});
        Call(Scene_SetLayerTileDeformSplitLine, {INTEGER_VAL(0), INTEGER_VAL(48)});

        View& view = Scene::Views[0];
        view.SetSize(64, 48);
        view.X = 20;
    }
    void TearDown() override {
        ResetSceneDrawing();
        Tiles.reset();
        SDL2FrameTest::TearDown();
    }
};

TEST_F(ParallaxFrames, BandsScrollByTheirFactorsInTheTileWalk) {
    ASSERT_EQ(Scene::Layers[0].ScrollInfoCount, 3);
    Scene::Render();
    ExpectFrameMatchesGolden("sdl2_parallax_bands");
}

TEST_F(ParallaxFrames, BandsScrollByTheirFactorsAndDeformInTheSoftwareRenderer) {
    View& view = Scene::Views[0];
    view.UseDrawTarget = true;
    view.Software = true;
    Scene::Render();
    ExpectFrameMatchesGolden("software_parallax_bands");
}

} // namespace
