// A tile layer drawn by its script render function: when the function is
// used instead of the tile walk, and what it is handed.

#include "Bytecode/ScriptGameTestUtils.h"
#include "Scene/SceneRenderTestUtils.h"

namespace {

class TileLayerFunction : public ScriptGameTest {
protected:
    void SetUp() override {
        ScriptGameTest::SetUp();
        ResetGraphicsSettings();
        // The recording back end goes in before Graphics::Init, so that Init already finds it in
        // place.
        RecordingBackend::Install();
        SoftwareRenderer::SetGraphicsFunctions();
        Graphics::Init();
        ResetSceneDrawing();
        // The script must be on disk before Start, which runs it and leaves both events in Globals
        // for Function to find.
        Write("Scripts/init.zsl", "event Plain() { print \"plain\"; }\n"
                                  "event WithIndex(layer) { print layer; }\n");
        Start();
    }
    void TearDown() override {
        ResetSceneDrawing();
        Graphics::Dispose();
        ResetGraphicsSettings();
        ScriptGameTest::TearDown();
    }
    static ObjFunction* Function(const char* name) {
        VMValue value;
        // A missing name and a global that is no function both give NULL, so a result needs
        // checking before it is relied on.
        if (!ScriptManager::Globals->GetIfExists(name, &value) || !IS_FUNCTION(value))
            return NULL;
        return AS_FUNCTION(value);
    }
    // What drawing the layer printed, and the tiles it drew.
    static std::string Draw(SceneLayer* layer, int index, bool useCustomFunctions) {
        View view;
        view.SetSize(16, 16);
        // Forgetting earlier calls and opening a new capture here keep each result to this one
        // draw.
        RecordingBackend::Forget();
        LogCapture log;
        Graphics::DrawSceneLayer(layer, &view, index, useCustomFunctions);
        return Lines(log.Text()) + std::to_string(RecordingBackend::CallsOf("DrawSpritePart").size()) + " tiles";
    }
};

TEST_F(TileLayerFunction, TheFunctionReplacesTheWalkWhenCustomFunctionsAreOn) {
    TestTileSheet sheet(2, 1);
    SceneLayer* layer = AddTestLayer(1, 1, 0, {1});
    layer->UsingCustomRenderFunction = true;
    layer->CustomRenderFunction = Function("WithIndex");
    ASSERT_NE(layer->CustomRenderFunction, nullptr);
    // The index passed to the draw becomes the script's argument, hence the printed 5.
    EXPECT_EQ(Draw(layer, 5, true), "5\n0 tiles");
    EXPECT_EQ(Draw(layer, 5, false), "1 tiles");

    // Plain takes no parameter, so the index must not remain on the script stack after the call.
    layer->CustomRenderFunction = Function("Plain");
    EXPECT_EQ(Draw(layer, 5, true), "\"plain\"\n0 tiles");
    EXPECT_EQ(ScriptManager::Threads[0].StackTop, ScriptManager::Threads[0].Stack) << "the stack is left as it was";

    // The function is still set; the flag alone turns it off.
    layer->UsingCustomRenderFunction = false;
    EXPECT_EQ(Draw(layer, 5, true), "1 tiles");
}

} // namespace
