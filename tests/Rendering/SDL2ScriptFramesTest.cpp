// What game scripts draw through the drawing natives, read back from the
// SDL2 renderer (SDL's dummy video driver and its software renderer) and
// compared with the PNG files in tests/Rendering/golden. The game folder
// holds the demo's player sprite and a 32 x 16 test image. After a
// deliberate change of what is drawn, regenerate and look at them:
//     SDL_VIDEODRIVER=dummy ZAVEL_UPDATE_GOLDEN=1 build/tests/engine_tests --gtest_filter='SDL2ScriptFrames.*'

#include "Bytecode/ScriptGameTestUtils.h"
#include "GraphicsTestUtils.h"
#include "PNGFile.h"
#include "ResourceTypes/ImageTestUtils.h"

#include <Engine/Rendering/SDL2/SDL2Renderer.h>

namespace {

const int FrameWidth = 64;
const int FrameHeight = 48;

class SDL2ScriptFrames : public ScriptGameTest {
protected:
    void SetUp() override {
        ScriptGameTest::SetUp();
        ResetGraphicsSettings();
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        Application::Window = SDL_CreateWindow("scripts", 0, 0, FrameWidth, FrameHeight, SDL_WINDOW_SHOWN);
        ASSERT_NE(Application::Window, nullptr) << SDL_GetError();
        SavedWindowWidth = Application::WindowWidth;
        SavedWindowHeight = Application::WindowHeight;
        Application::WindowWidth = FrameWidth;
        Application::WindowHeight = FrameHeight;
        Graphics::VsyncEnabled = false;
        SDL2Renderer::SetGraphicsFunctions();
        SoftwareRenderer::SetGraphicsFunctions();
        Graphics::Init();
        Graphics::Clear();

        std::string sprites = std::string(ZAVEL_SOURCE_DIR) + "/Demo/Resources/Sprites/";
        Write("Resources/Sprites/Player.bin", ReadBinaryFile(sprites + "Player.bin"));
        Write("Resources/Sprites/Player.png", ReadBinaryFile(sprites + "Player.png"));
        ARGBImage quadrants;
        quadrants.Width = quadrants.Height = 8;
        quadrants.Pixels = QuadrantPixels();
        std::vector<uint8> png = EncodePNG(quadrants);
        Write("Resources/Images/Quadrants.png", std::string(png.begin(), png.end()));
        Write("Scripts/init.zsl", "");
    }
    void TearDown() override {
        if (Running)
            Stop();
        Graphics::Dispose();
        SDL_DestroyWindow(Application::Window);
        Application::Window = NULL;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        Graphics::VsyncEnabled = true;
        ResetGraphicsSettings();
        Application::WindowWidth = SavedWindowWidth;
        Application::WindowHeight = SavedWindowHeight;
        ScriptGameTest::TearDown();
    }

    // Runs the script in the started game; what it printed.
    std::string Run(const std::string& source) {
        Write("Scripts/case.zsl", source);
        Start();
        return Load("case.zsl");
    }

    static void ExpectFrameMatchesGolden(const std::string& name) {
        ARGBImage frame;
        frame.Width = FrameWidth;
        frame.Height = FrameHeight;
        frame.Pixels.resize(FrameWidth * FrameHeight);
        SDL2Renderer::CopyScreen(frame.Pixels.data(), FrameWidth, FrameHeight);
        ExpectMatchesGoldenImage(name, frame, getenv("ZAVEL_UPDATE_GOLDEN") != NULL);
    }

    int SavedWindowWidth = 0, SavedWindowHeight = 0;
};

// The player's walk by an animator stepped between draws, its idle frames
// by handle, one facing left, a part of a frame, and an image whole, in
// part, stretched and in part stretched.
TEST_F(SDL2ScriptFrames, SpritesAnimatorsAndImagesDrawnByScripts) {
    std::string out = Run(R"(
        var player = Resources.LoadSprite("Sprites/Player.bin", 0);
        var walk = Sprite.GetAnimationIndexByName(player, "Walk");
        var a = Animator.Create();
        Animator.SetAnimation(a, player, walk, 0, 1);
        Animator.SetAnimationSpeed(a, 1);
        for (var i = 0; i < 4; i++) {
            Draw.Animator(a, 8 + 16 * i, 24, 0, 0);
            // One frame on per call: each duration is passed.
            Animator.SetAnimationTimer(a, Animator.GetDuration(a));
            Animator.Animate(a);
        }
        Draw.Sprite(player, 0, 0, 8.9, 48, 0, 0);
        Draw.Sprite(player, 0, 1, 24, 48, 1, 0);
        Draw.SpritePart(player, walk, 1, 40, 48, 0, 12, 16, 12, 0, 0);
        var image = Resources.LoadImage("Images/Quadrants.png", 0);
        Draw.Image(image, 48, 26);
        Draw.ImagePart(image, 0, 0, 4, 4, 58, 26);
        Draw.ImageSized(image, 48, 36, 16, 4);
        Draw.ImagePartSized(image, 4, 4, 4, 4, 58, 40, 6, 8);
        print [walk, Animator.GetCurrentFrame(a)];
    )");
    EXPECT_EQ(out, "[1,0]\n");
    ExpectFrameMatchesGolden("sdl2_script_sprites_images");
}

} // namespace
