// The sprite, animator, resource, drawing, view and window natives as game
// scripts use them: each file of tests/scripts/drawing/ runs in a game
// folder on the recording back end (tests/Rendering/RecordingBackend.h),
// in a window of SDL's dummy video driver, and prints what the natives
// answer and what reached the back end, which must equal its .expected
// file.
//
// The game folder holds, under Resources/:
//   Sprites/Test.bin     sheet "./Sheet.png" (32 x 16); hitboxes "Main" and
//                        "Hurt"; animations
//                          0 "Walk": speed 1, loop frame 1, rotation style 2,
//                            frames 0..2: duration 4, ID 10 + n, at (8n, 0),
//                            8 x 8, pivot (-4, -4), Main (-8, -16, 8, 0),
//                            Hurt (-2, -3, 4, 5)
//                          1 "Hold": speed 2, style 3, frames: durations 0, 3,
//                            16 x 8 at (0, 8), pivot (-8, -4), no boxes
//   Sprites/Tiles.bin    sheet "./Sheet.png"; animation "Tiles": four 16 x 16
//                        frames at (16n, 0) mod the sheet, pivot (-8, -8)
//   Sprites/Other.bin    a copy of Test.bin under another name
//   Images/Sheet.png     the sheet again
//   Text/Hello.txt       "Hello,\r\nworld" (13 bytes); Text/Empty.txt: 0 bytes
//
// Fake, for the scripts:
//   Drawn()              the DrawSprite, DrawSpritePart and DrawTexture
//                        calls since the last Drawn or Calls, one string each
//                        (a sprite by its file name); all calls are forgotten
//   Calls()              every back-end call since then, likewise
//   SceneLoad()          frees the scene-scope resources, as a scene load does
//   Slots(list)          "sprite", "image" or "animator": the list's slots,
//                        1 for a used one and 0 for an empty one
//   Tiles(sprite, w, h)  the scene's tile size, and one tile per frame of
//                        the sprite's first animation
//   Platform(n)          Application::Platform
//   Frame()              one update step of the scene and one render of its views
//
// After a deliberate change of what a file prints, write its .expected
// file anew and read the difference before committing:
//   ZAVEL_UPDATE_EXPECTED=1 build/tests/engine_tests --gtest_filter='Files/DrawingScripts.*/NAME'

#include "Bytecode/ScriptGameTestUtils.h"
#include "Rendering/GraphicsTestUtils.h"
#include "Rendering/PNGFile.h"
#include "ResourceTypes/SpriteFileWriter.h"

#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/ResourceTypes/Animator.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/ResourceTypes/ResourceType.h>

namespace {

SpriteFileWriter::Animation Animation(const char* name, int speed, int loop, int rotation) {
    SpriteFileWriter::Animation animation;
    animation.Name = name;
    animation.Speed = speed;
    animation.Loop = loop;
    animation.Rotation = rotation;
    return animation;
}

std::vector<uint8> TestSprite() {
    SpriteFileWriter file;
    file.Sheets = {"./Sheet.png"};
    file.HitboxNames = {"Main", "Hurt"};
    SpriteFileWriter::Animation walk = Animation("Walk", 1, 1, 2);
    for (int n = 0; n < 3; n++) {
        walk.Frames.push_back(SpriteFileWriter::MakeFrame(0, 8 * n, 0, 8, 8, -4, -4, 4, 10 + n));
        walk.Frames.back().Boxes = {{-8, -16, 8, 0}, {-2, -3, 4, 5}};
    }
    SpriteFileWriter::Animation hold = Animation("Hold", 2, 0, 3);
    hold.Frames = {SpriteFileWriter::MakeFrame(0, 0, 8, 16, 8, -8, -4, 0, 0), SpriteFileWriter::MakeFrame(0, 0, 8, 16, 8, -8, -4, 3, 1)};
    for (SpriteFileWriter::Frame& frame : hold.Frames)
        frame.Boxes = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    file.Animations = {walk, hold};
    return file.Build();
}

std::vector<uint8> TileSprite() {
    SpriteFileWriter file;
    file.Sheets = {"./Sheet.png"};
    SpriteFileWriter::Animation tiles = Animation("Tiles", 0, 0, 0);
    for (int n = 0; n < 4; n++)
        tiles.Frames.push_back(SpriteFileWriter::MakeFrame(0, 16 * (n % 2), 0, 16, 16, -8, -8, 0, n));
    file.Animations = {tiles};
    return file.Build();
}

std::string SheetPNG() {
    ARGBImage sheet;
    sheet.Width = 32;
    sheet.Height = 16;
    for (int i = 0; i < 32 * 16; i++)
        sheet.Pixels.push_back(0xFF000000u | (uint32)(i * 2654435761u >> 8));
    std::vector<uint8> bytes = EncodePNG(sheet);
    return std::string(bytes.begin(), bytes.end());
}

class DrawingScriptTest : public ScriptGameTest {
protected:
    void SetUp() override {
        ScriptGameTest::SetUp();
        SavedPlatform = Application::Platform;
        SavedWindowWidth = Application::WindowWidth;
        SavedWindowHeight = Application::WindowHeight;
        // The views start at the configured size: the window's here.
        Application::WindowWidth = 320;
        Application::WindowHeight = 240;
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        Application::Window = SDL_CreateWindow("scripts", 0, 0, 320, 240, SDL_WINDOW_RESIZABLE);
        ASSERT_NE(Application::Window, nullptr) << SDL_GetError();
        StartRecordedGraphics();
        Graphics::Internal.DrawSprite = RecordSprite;
        Graphics::Internal.DrawSpritePart = RecordSpritePart;
    }
    void TearDown() override {
        if (Running)
            Stop();
        StopRecordedGraphics();
        SDL_DestroyWindow(Application::Window);
        Application::Window = NULL;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        Application::Platform = SavedPlatform;
        Application::WindowWidth = SavedWindowWidth;
        Application::WindowHeight = SavedWindowHeight;
        ScriptGameTest::TearDown();
    }

    std::string RunScript(const std::string& source) {
        std::vector<uint8> test = TestSprite(), tiles = TileSprite();
        Write("Resources/Sprites/Test.bin", std::string(test.begin(), test.end()));
        Write("Resources/Sprites/Other.bin", std::string(test.begin(), test.end()));
        Write("Resources/Sprites/Tiles.bin", std::string(tiles.begin(), tiles.end()));
        Write("Resources/Sprites/Sheet.png", SheetPNG());
        Write("Resources/Images/Sheet.png", SheetPNG());
        Write("Resources/Text/Hello.txt", "Hello,\r\nworld");
        Write("Resources/Text/Empty.txt", "");
        Write("Scripts/init.zsl", "");
        Write("Scripts/case.zsl", source);
        Start();
        LinkFake();
        RecordingBackend::Forget();
        std::string out = Load("case.zsl");
        Stop();
        return out;
    }

    static void LinkFake() {
        LinkTestClass("Fake", {
            {"Drawn", Drawn}, {"Calls", Calls}, {"SceneLoad", SceneLoad}, {"Slots", Slots}, {"Tiles", Tiles},
            {"Platform", Platform}, {"Frame", Frame}
        });
    }

    // ---------------------------------------------------------------- the back end's sprite calls

    static std::string SpriteName(ISprite* sprite) {
        if (!sprite)
            return "null";
        return sprite->Filename ? sprite->Filename : "sprite";
    }
    static std::string Number(float value) {
        char text[32];
        snprintf(text, sizeof text, "%g", value);
        return text;
    }
    static void RecordSprite(ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY,
        float scaleW, float scaleH, float rotation, unsigned palette) {
        RecordingBackend::Calls.push_back("DrawSprite(" + SpriteName(sprite) + ", " + std::to_string(animation) +
            ", " + std::to_string(frame) + ", " + std::to_string(x) + ", " + std::to_string(y) + ", " +
            (flipX ? "true" : "false") + ", " + (flipY ? "true" : "false") + ", " + Number(scaleW) + ", " +
            Number(scaleH) + ", " + Number(rotation) + ", " + std::to_string(palette) + ")");
    }
    static void RecordSpritePart(ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh, int x,
        int y, bool flipX, bool flipY, float scaleW, float scaleH, float rotation, unsigned palette) {
        RecordingBackend::Calls.push_back("DrawSpritePart(" + SpriteName(sprite) + ", " + std::to_string(animation) +
            ", " + std::to_string(frame) + ", {" + std::to_string(sx) + "," + std::to_string(sy) + "," +
            std::to_string(sw) + "," + std::to_string(sh) + "}, " + std::to_string(x) + ", " + std::to_string(y) +
            ", " + (flipX ? "true" : "false") + ", " + (flipY ? "true" : "false") + ", " + Number(scaleW) + ", " +
            Number(scaleH) + ", " + Number(rotation) + ", " + std::to_string(palette) + ")");
    }

    // ---------------------------------------------------------------- Fake

    static VMValue Strings(const std::vector<std::string>& texts) {
        ScriptManager::Lock();
        ObjArray* array = NewArray();
        for (const std::string& text : texts)
            array->Values->push_back(OBJECT_VAL(CopyString(text.c_str())));
        ScriptManager::Unlock();
        return OBJECT_VAL(array);
    }
    static VMValue Drawn(int argCount, VMValue* args, uint32 threadID) {
        std::vector<std::string> drawn;
        for (const std::string& call : RecordingBackend::Calls) {
            if (call.rfind("DrawSprite", 0) == 0 || call.rfind("DrawTexture(", 0) == 0)
                drawn.push_back(call);
        }
        RecordingBackend::Forget();
        return Strings(drawn);
    }
    static VMValue Calls(int argCount, VMValue* args, uint32 threadID) {
        std::vector<std::string> calls = RecordingBackend::Calls;
        RecordingBackend::Forget();
        return Strings(calls);
    }
    static VMValue SceneLoad(int argCount, VMValue* args, uint32 threadID) {
        Scene::DisposeInScope(SCOPE_SCENE);
        return NULL_VAL;
    }
    template <typename T>
    static VMValue Occupancy(const std::vector<T*>& list) {
        ScriptManager::Lock();
        ObjArray* array = NewArray();
        for (T* slot : list)
            array->Values->push_back(INTEGER_VAL(slot ? 1 : 0));
        ScriptManager::Unlock();
        return OBJECT_VAL(array);
    }
    static VMValue Slots(int argCount, VMValue* args, uint32 threadID) {
        std::string list = LOCAL::GetString(args, 0, threadID);
        if (list == "sprite")
            return Occupancy(Scene::SpriteList);
        if (list == "image")
            return Occupancy(Scene::ImageList);
        return Occupancy(Scene::AnimatorList);
    }
    static VMValue Tiles(int argCount, VMValue* args, uint32 threadID) {
        ISprite* sprite = LOCAL::GetSprite(args, 0, threadID);
        Scene::TileWidth = LOCAL::GetInteger(args, 1, threadID);
        Scene::TileHeight = LOCAL::GetInteger(args, 2, threadID);
        Scene::TileSpriteInfos.clear();
        for (size_t n = 0; sprite && n < sprite->Animations[0].Frames.size(); n++) {
            TileSpriteInfo info;
            info.Sprite = sprite;
            info.FrameIndex = (int32)n;
            Scene::TileSpriteInfos.push_back(info);
        }
        return NULL_VAL;
    }
    // One frame of the scene: an update step, then every active view
    // rendered and copied to the window. The draw groups exist from the
    // first scene load on; here no scene is loaded, so they are made.
    static VMValue Frame(int argCount, VMValue* args, uint32 threadID) {
        if (!Scene::PriorityLists)
            Scene::InitPriorityLists();
        Scene::Update();
        Scene::Render();
        return NULL_VAL;
    }
    static VMValue Platform(int argCount, VMValue* args, uint32 threadID) {
        Application::Platform = LOCAL::GetInteger(args, 0, threadID);
        return NULL_VAL;
    }

    int SavedPlatform = 0;
    int SavedWindowWidth = 0, SavedWindowHeight = 0;
};

std::string CaseFolder() {
    return std::string(ZAVEL_SOURCE_DIR) + "/tests/scripts/drawing/";
}

class DrawingScripts : public DrawingScriptTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(DrawingScripts, PrintWhatTheirExpectedFilesHold) {
    ScriptCase file{CaseFolder(), GetParam()};
    ASSERT_NO_FATAL_FAILURE(file.ExpectFiles());
    file.Check(RunScript(file.Source()));
}

INSTANTIATE_TEST_SUITE_P(Files, DrawingScripts,
    ::testing::ValuesIn(FileNamesEndingIn(CaseFolder(), ".zsl")),
    [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
