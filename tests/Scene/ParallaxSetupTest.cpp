// A parallax set-up of a scene whose tiles are taller than 16 pixels: its
// lines outnumber the 16 a tile row that the layer's line table holds, and
// the end of the set-up must copy no more than the table takes (the
// address sanitizer sees any byte past it).

#include "Scene/SceneTestUtils.h"

#include <Engine/Bytecode/StandardLibrary/NativeIndex.h>

namespace {

VMValue Call(NativeFn native, std::vector<VMValue> args) {
    return native((int)args.size(), args.data(), 0);
}

class ParallaxSetup : public SceneDataTest {};

TEST_F(ParallaxSetup, TallTilesNeverReachPastTheLayersLineTable) {
    Scene::TileWidth = Scene::TileHeight = 64;
    Scene::Layers.push_back(SceneLayer(4, 4));
    SceneLayer& layer = Scene::Layers[0];
    ASSERT_EQ(16u * layer.ScrollIndexCount, 64u);

    // 4 rows of 64 lines: 256 lines, of which the table keeps the first 64.
    Call(Scene_SetLayerSetParallaxLinesBegin, {INTEGER_VAL(0)});
    Call(Scene_SetLayerSetParallaxLines,
        {INTEGER_VAL(0), INTEGER_VAL(32), DECIMAL_VAL(1.0f), DECIMAL_VAL(0.0f), INTEGER_VAL(0)});
    Call(Scene_SetLayerSetParallaxLines,
        {INTEGER_VAL(32), INTEGER_VAL(256), DECIMAL_VAL(0.5f), DECIMAL_VAL(0.0f), INTEGER_VAL(0)});
    Call(Scene_SetLayerSetParallaxLinesEnd, {});

    ASSERT_EQ(layer.ScrollInfoCount, 2);
    EXPECT_EQ(layer.ScrollInfos[1].RelativeParallax, 128);
    for (int line = 0; line < 64; line++)
        EXPECT_EQ(layer.ScrollIndexes[line], line < 32 ? 0 : 1) << "line " << line;
}

} // namespace
