// The text, shape, drawing-state, palette, image, texture, shader and
// video natives as game scripts use them: each file of
// tests/scripts/graphics/ runs in a game folder with the drawing front end
// on the recording back end and prints what the natives drew and answered,
// which must equal its .expected file. A test class `Fake` hands the
// scripts fonts, images and a software view, and shows the engine state
// that the natives set.
//
// Fake, for the scripts:
//   Font([kind])      a font sprite (below); kind 1 lacks the glyphs past 'Z',
//                     kind 2 is a sprite without animations; its handle
//   Image(w, h)       an image resource of w x h pixels, pixel i = 0xFF000000 | i
//                     (a 1 x 1 image is white)
//   Calls()           the back-end calls since the last Calls(), as strings
//   View(w, h [, target])  a software pass into a w x h view ("View" target);
//                     without a draw target when target is 0
//   Show(x, y)        draws the last view's picture into the window at (x, y)
//   EndView()         ends it; Row(y, colour) one row of the view's pixels as
//                     '#' where the pixel is that ARGB colour, '.' elsewhere;
//                     At(x, y) one pixel's 0xRRGGBB
//   Get(name [, i])   engine state by name (see Get below)
//   Pixel(texture, x, y), Fill(texture, base)  a script texture's CPU pixels:
//                     pixel i becomes base + i
//   WriteBytes(path, bytes)  a resource file of those byte values
//   SceneLoad()       frees the scene-scope resources, vertex buffers and 3D
//                     scenes, as a scene load does
//
// The font: every code 0 to 127 has a frame of 6 x 8 pixels with advance
// (ID) 6, but ' ' advances 4, '.' 2 and 'W' 8; 'g' is 10 high; 'j' has
// its pivot 2 pixels left (offset X -2); line height (loop frame) 16,
// ascent (speed) 12.
//
// After a deliberate change of what a file prints, write its .expected
// file anew and read the difference before committing:
//   ZAVEL_UPDATE_EXPECTED=1 build/tests/engine_tests --gtest_filter='Files/GraphicsScripts.*/NAME'

#include "Bytecode/ScriptGameTestUtils.h"
#include "Rendering/GraphicsTestUtils.h"
#include "Rendering/PNGFile.h"
#include "Rendering/Software/SoftwareTestUtils.h"

#include <Engine/Bytecode/StandardLibrary/DrawTextNatives.h>
#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Rendering/GameTexture.h>
#include <Engine/Rendering/SDL2/SDL2Renderer.h>
#include <Engine/Rendering/Software/SoftwarePixels.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/ResourceTypes/ResourceType.h>
#include <Engine/Scene/View.h>

namespace {

class GraphicsScriptTest : public ScriptGameTest {
protected:
    void SetUp() override {
        ScriptGameTest::SetUp();
        Current = this;
        StartGraphics();
        ResetSoftwareState();
        Graphics::MaxTextureWidth = Graphics::MaxTextureHeight = 1024;
        DrawTextSettings = TextSettings();
    }
    void TearDown() override {
        EndView();
        if (Running)
            Stop();
        if (Target)
            Graphics::DisposeTexture(Target);
        Target = NULL;
        memset(Graphics::PaletteIndexLines, 0, sizeof Graphics::PaletteIndexLines);
        ResetSoftwareState();
        StopGraphics();
        DrawTextSettings = TextSettings();
        Current = NULL;
        ScriptGameTest::TearDown();
    }

    // The recording back end, unless a test draws for real.
    virtual void StartGraphics() { StartRecordedGraphics(); }
    virtual void StopGraphics() { StopRecordedGraphics(); }

    std::string RunScript(const std::string& source) {
        Write("Scripts/init.zsl", "");
        Write("Scripts/case.zsl", source);
        mkdir("Resources", 0777);
        Start();
        LinkFake();
        RecordingBackend::Forget();
        std::string out = Load("case.zsl");
        Stop();
        return out;
    }

    static void LinkFake() {
        LinkTestClass("Fake", {
            {"Font", Font}, {"Image", MakeImage}, {"Calls", Calls}, {"View", BeginView}, {"EndView", EndViewNative},
            {"Row", Row}, {"At", At}, {"Get", Get}, {"Pixel", Pixel}, {"Fill", Fill}, {"WriteBytes", WriteBytes},
            {"SceneLoad", SceneLoad}, {"Show", Show},
        });
    }

    // ---------------------------------------------------------------- Fake

    static GraphicsScriptTest* Current;

    static int32 Int(VMValue* args, int index) { return LOCAL::GetInteger(args, index, 0); }
    // A script array of the values, each made into a script value.
    template <typename List, typename Make>
    static VMValue ArrayOf(const List& values, Make make) {
        ScriptManager::Lock();
        ObjArray* array = NewArray();
        for (const auto& value : values)
            array->Values->push_back(make(value));
        ScriptManager::Unlock();
        return OBJECT_VAL(array);
    }
    static VMValue Strings(const std::vector<std::string>& texts) {
        return ArrayOf(texts, [](const std::string& text) { return OBJECT_VAL(CopyString(text.c_str())); });
    }
    static VMValue Numbers(std::initializer_list<float> values) {
        return ArrayOf(values, [](float value) { return DECIMAL_VAL(value); });
    }
    static VMValue Integers(std::initializer_list<int32> values) {
        return ArrayOf(values, [](int32 value) { return INTEGER_VAL(value); });
    }

    static int Store(std::vector<ResourceType*>& list, void* object) {
        ResourceType* entry = new ResourceType;
        entry->Object = object;
        entry->FilenameHash = 0x5EED0000 + (uint32)list.size();
        entry->UnloadPolicy = SCOPE_GAME;
        list.push_back(entry);
        return (int)list.size() - 1;
    }

    static VMValue Font(int argCount, VMValue* args, uint32 threadID) {
        int kind = argCount > 0 ? Int(args, 0) : 0;
        ISprite* sprite = new ISprite();
        if (kind != 2) {
            sprite->AddAnimation("Font", 12, 16);
            int last = kind == 1 ? 'Z' : 127;
            for (int code = 0; code <= last; code++) {
                int advance = code == ' ' ? 4 : code == '.' ? 2 : code == 'W' ? 8 : 6;
                sprite->AddFrame(0, (code % 16) * 6, (code / 16) * 10, 6, code == 'g' ? 10 : 8,
                    code == 'j' ? -2 : 0, 0, advance);
            }
        }
        return INTEGER_VAL(Store(Scene::SpriteList, sprite));
    }

    static VMValue MakeImage(int argCount, VMValue* args, uint32 threadID) {
        ARGBImage image;
        image.Width = Int(args, 0);
        image.Height = Int(args, 1);
        for (int i = 0; i < image.Width * image.Height; i++)
            image.Pixels.push_back(image.Width * image.Height == 1 ? 0xFFFFFFFF : 0xFF000000 | (uint32)i);
        std::string name = "Images/" + std::to_string(image.Width) + "x" + std::to_string(image.Height) + ".png";
        Current->WriteBinary("Resources/" + name, EncodePNG(image));
        return INTEGER_VAL(Scene::LoadImageResource(name.c_str(), SCOPE_GAME));
    }

    void WriteBinary(const std::string& name, const std::vector<uint8>& bytes) {
        Write(name, std::string(bytes.begin(), bytes.end()));
    }

    static VMValue Calls(int argCount, VMValue* args, uint32 threadID) {
        std::vector<std::string> calls = RecordingBackend::Calls;
        RecordingBackend::Forget();
        return Strings(calls);
    }

    // A software pass as the scene starts one for a view that the software
    // renderer draws into its target.
    static VMValue BeginView(int argCount, VMValue* args, uint32 threadID) {
        EndView();
        int width = Int(args, 0), height = Int(args, 1);
        bool useTarget = argCount < 3 || Int(args, 2) != 0;
        if (Current->Target)
            Graphics::DisposeTexture(Current->Target);
        Current->Target =
            Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, (uint32)width, (uint32)height);
        View& view = Current->CanvasView;
        view = View();
        view.Width = (float)width;
        view.Height = (float)height;
        view.DrawTarget = Current->Target;
        view.UseDrawTarget = useTarget;
        Graphics::SetRenderTarget(Current->Target);
        Graphics::CurrentView = &view;
        Graphics::SoftwareStart();
        Graphics::Clear();
        Current->InPass = true;
        RecordingBackend::Forget();
        return NULL_VAL;
    }
    static void EndView() {
        if (!Current || !Current->InPass)
            return;
        Graphics::SoftwareEnd();
        Graphics::CurrentView = NULL;
        Graphics::SetRenderTarget(NULL);
        Current->CanvasView.DeleteStencil();
        Current->InPass = false;
    }
    static VMValue EndViewNative(int argCount, VMValue* args, uint32 threadID) {
        EndView();
        RecordingBackend::Forget();
        return NULL_VAL;
    }
    static VMValue Row(int argCount, VMValue* args, uint32 threadID) {
        Texture* target = Current->Target;
        int y = Int(args, 0);
        uint32 color = (uint32)Int(args, 1);
        std::string row;
        for (uint32 x = 0; target && y >= 0 && (uint32)y < target->Height && x < target->Width; x++)
            row += target->Pixels[(size_t)y * target->Width + x] == color ? '#' : '.';
        return LOCAL::ReturnString(row);
    }

    static VMValue At(int argCount, VMValue* args, uint32 threadID) {
        Texture* target = Current->Target;
        int32 x = Int(args, 0), y = Int(args, 1);
        if (!target || x < 0 || y < 0 || (uint32)x >= target->Width || (uint32)y >= target->Height)
            return NULL_VAL;
        return INTEGER_VAL((int32)(target->Pixels[(size_t)y * target->Width + x] & 0xFFFFFF));
    }

    // The last view's picture, drawn into the window at (x, y).
    static VMValue Show(int argCount, VMValue* args, uint32 threadID) {
        Texture* target = Current->Target;
        if (target && !Current->InPass) {
            float w = (float)target->Width, h = (float)target->Height;
            Graphics::DrawTexture(target, 0, 0, w, h, (float)Int(args, 0), (float)Int(args, 1), w, h);
        }
        return NULL_VAL;
    }

    static Texture* ScriptTexture(VMValue* args) {
        int32 index = Int(args, 0);
        if (index < 0 || (size_t)index >= Scene::TextureList.size() || !Scene::TextureList[index])
            return NULL;
        return Scene::TextureList[index]->GetTexture();
    }
    static VMValue Pixel(int argCount, VMValue* args, uint32 threadID) {
        Texture* texture = ScriptTexture(args);
        int32 x = Int(args, 1), y = Int(args, 2);
        if (!texture || x < 0 || y < 0 || (uint32)x >= texture->Width || (uint32)y >= texture->Height)
            return NULL_VAL;
        return INTEGER_VAL((int32)texture->Pixels[(size_t)y * texture->Width + x]);
    }
    static VMValue Fill(int argCount, VMValue* args, uint32 threadID) {
        Texture* texture = ScriptTexture(args);
        int32 base = Int(args, 1);
        for (uint32 i = 0; texture && i < texture->Width * texture->Height; i++)
            texture->Pixels[i] = (uint32)base + i;
        return NULL_VAL;
    }

    static VMValue WriteBytes(int argCount, VMValue* args, uint32 threadID) {
        std::string path = LOCAL::GetString(args, 0, threadID);
        ObjArray* values = LOCAL::GetArray(args, 1, threadID);
        std::vector<uint8> bytes;
        for (VMValue value : *values->Values)
            bytes.push_back((uint8)AS_INTEGER(value));
        Current->WriteBinary("Resources/" + path, bytes);
        return NULL_VAL;
    }

    static VMValue SceneLoad(int argCount, VMValue* args, uint32 threadID) {
        Scene::DisposeInScope(SCOPE_SCENE);
        Graphics::UnloadSceneData();
        return NULL_VAL;
    }

    // Engine state by name.
    static VMValue Get(int argCount, VMValue* args, uint32 threadID) {
        std::string name = LOCAL::GetString(args, 0, threadID);
        int32 i = argCount > 1 ? Int(args, 1) : 0;
        const float* m = Graphics::ModelViewMatrix ? Graphics::ModelViewMatrix->Values : NULL;
        if (name == "blend")
            return Numbers({Graphics::BlendColors[0], Graphics::BlendColors[1], Graphics::BlendColors[2],
                Graphics::BlendColors[3]});
        if (name == "tint")
            return Numbers({Graphics::TintColors[0], Graphics::TintColors[1], Graphics::TintColors[2],
                Graphics::TintColors[3]});
        if (name == "modes")
            return Integers({Graphics::BlendMode, Graphics::TintMode, Graphics::UseTinting, Graphics::TextureBlend});
        if (name == "flags")
            return Integers({Graphics::SmoothFill, Graphics::SmoothStroke, Graphics::UseDepthTesting});
        if (name == "compare")
            return INTEGER_VAL((int32)SoftwareRenderer::CompareColor);
        if (name == "dotmask")
            return Integers({SoftwareState::DotMaskH, SoftwareState::DotMaskV, SoftwareState::DotMaskOffsetH,
                SoftwareState::DotMaskOffsetV});
        if (name == "deform")
            return Integers({SoftwareRenderer::UseSpriteDeform, SoftwareRenderer::SpriteDeformBuffer[i & 4095]});
        if (name == "filter") {
            const uint32* filter = SoftwareState::CurrentBlendState.Filter;
            return INTEGER_VAL(!filter ? 0
                    : filter == SoftwareRenderer::FilterBlackAndWhite ? 1
                    : filter == SoftwareRenderer::FilterInvert        ? 2
                                                                      : 3);
        }
        if (name == "filtercolor")
            return INTEGER_VAL((int32)SoftwareRenderer::FilterCurrent[i & 32767]);
        if (name == "translation")
            return m ? Numbers({m[12], m[13], m[14]}) : NULL_VAL;
        if (name == "scale")
            return m ? Numbers({m[0], m[5], m[10]}) : NULL_VAL;
        if (name == "stack")
            return INTEGER_VAL((int32)Graphics::MatrixStack.size());
        if (name == "clip")
            return Integers({Graphics::CurrentClip.Enabled, (int32)Graphics::CurrentClip.X,
                (int32)Graphics::CurrentClip.Y, (int32)Graphics::CurrentClip.Width, (int32)Graphics::CurrentClip.Height});
        if (name == "shader")
            return Graphics::CurrentShader ? OBJECT_VAL((Obj*)Graphics::CurrentShader) : NULL_VAL;
        if (name == "palette")
            return INTEGER_VAL((int32)Graphics::PaletteColors[i >> 8 & 255][i & 255]);
        if (name == "updated") {
            bool updated = Graphics::PaletteUpdated;
            Graphics::PaletteUpdated = false;
            return INTEGER_VAL(updated);
        }
        if (name == "palettes")
            return Integers({Graphics::UsePalettes, Graphics::UsePaletteIndexLines});
        if (name == "line")
            return INTEGER_VAL(Graphics::PaletteIndexLines[i & 4095]);
        if (name == "target")
            return INTEGER_VAL(Graphics::CurrentRenderTarget ? (int32)Graphics::CurrentRenderTarget->ID : -1);
        return NULL_VAL;
    }

    Texture* Target = NULL;
    View CanvasView;
    bool InPass = false;
};

GraphicsScriptTest* GraphicsScriptTest::Current = NULL;

std::string CaseFolder() {
    return std::string(ZAVEL_SOURCE_DIR) + "/tests/scripts/graphics/";
}

std::vector<std::string> CaseNames() {
    return FileNamesEndingIn(CaseFolder(), ".zsl");
}

class GraphicsScripts : public GraphicsScriptTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(GraphicsScripts, PrintWhatTheirExpectedFilesHold) {
    ScriptCase file{CaseFolder(), GetParam()};
    ASSERT_NO_FATAL_FAILURE(file.ExpectFiles());
    file.Check(RunScript(file.Source()));
}

INSTANTIATE_TEST_SUITE_P(Files, GraphicsScripts, ::testing::ValuesIn(CaseNames()),
    [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// ---------------------------------------------------------------- the demo's display, drawn

// The demo's HUD script with its font, drawn by the SDL2 renderer (headless,
// on SDL's software renderer) into the window's top half, and by the
// software renderer into a view shown in the bottom half: the SDL2
// renderer draws the text only, the software renderer the shapes, the
// additive circles and the palette's colour bar as well. After a deliberate
// change, write the golden file anew and look at it before committing:
//   SDL_VIDEODRIVER=dummy ZAVEL_UPDATE_GOLDEN=1 build/tests/engine_tests --gtest_filter='DemoDisplay.*'
class DemoDisplay : public GraphicsScriptTest {
protected:
    enum { WIDTH = 320, HEIGHT = 288 };

    void StartGraphics() override { ASSERT_TRUE(StartSDL2Graphics(WIDTH, HEIGHT)); }
    void StopGraphics() override { StopSDL2Graphics(); }

    void CopyDemoFile(const std::string& name) {
        std::string bytes = ReadTextFile(std::string(ZAVEL_SOURCE_DIR) + "/Demo/" + name);
        ASSERT_FALSE(bytes.empty()) << name;
        Write(name, bytes);
    }
    // A game of the demo's files alone, with an empty start script.
    void CopyDemoFiles(std::initializer_list<const char*> names) {
        for (const char* name : names)
            CopyDemoFile(name);
        Write("Scripts/init.zsl", "");
    }
};

TEST_F(DemoDisplay, ShowsTextShapesABlendModeAndAPaletteCycle) {
    CopyDemoFiles({"Scripts/HUD.zsl", "Resources/Sprites/Font.bin", "Resources/Sprites/Font.png"});
    Write("Scripts/case.zsl", R"(
        import "HUD";
        var hud = new HUD();
        hud.Create();
        // One turn of the palette: the bar starts at its second colour.
        for (var i = 0; i < 6; i++)
            hud.Update();
        hud.Render();
        Fake.View(320, 144);
        hud.Render();
        Fake.EndView();
        Fake.Show(0, 144);
    )");
    Start();
    LinkFake();
    EXPECT_EQ(Load("case.zsl"), "");
    ARGBImage frame;
    frame.Width = WIDTH;
    frame.Height = HEIGHT;
    frame.Pixels.resize(WIDTH * HEIGHT);
    SDL2Renderer::CopyScreen(frame.Pixels.data(), WIDTH, HEIGHT);
    ExpectMatchesGoldenImage("demo_display", frame, getenv("ZAVEL_UPDATE_GOLDEN") != NULL);
    Stop();
}

// The demo's spinning cube, drawn as the demo draws it in its own view by
// the software renderer: it outlives the restart that follows the game's
// start (which frees every scene-scoped 3D scene), lies in front of the
// camera, and shows its materials' colours in lit shades.
TEST_F(DemoDisplay, TheSpinnerDrawsItsCubeLitAfterTheSceneRestarts) {
    CopyDemoFiles({"Scripts/Spinner.zsl", "Resources/Models/Cube.zmdl"});
    Write("Scripts/case.zsl", R"(
        import "Spinner";
        var spinner = new Spinner();
        spinner.Create();
        Fake.SceneLoad();
        // Turned far enough to show more than one face.
        for (var i = 0; i < 40; i++)
            spinner.Update();
        Fake.View(spinner.size, spinner.size);
        spinner.DrawCube();
        // The cube's colours, each with how many pixels show it.
        var counts = {}, colors = {};
        for (var y = 0; y < spinner.size; y++) {
            for (var x = 0; x < spinner.size; x++) {
                var color = Fake.At(x, y);
                var key = "" + color;
                var count = counts[key];
                counts[key] = count == null ? 1 : count + 1;
                colors[key] = color;
            }
        }
        Fake.EndView();
        var panel = "" + 0x101830;
        var faces = [];
        foreach (key in counts.keys()) {
            if (key != panel && counts[key] > 50)
                Array.Push(faces, colors[key]);
        }
        print "faces: " + Array.Length(faces);
        foreach (color in faces)
            print String.Format("%06X", color);
    )");
    Start();
    LinkFake();
    // A face of each of Cube.mtl's colours, each scaled by its light: the
    // red one turned up toward the light, the green one lit by the ambient
    // light alone.
    EXPECT_EQ(Load("case.zsl"), "\"faces: 3\"\n\"1E3C89\"\n\"D32E2E\"\n\"13501D\"\n");
    Stop();
}

} // namespace
