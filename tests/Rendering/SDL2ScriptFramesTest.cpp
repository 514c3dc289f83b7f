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

// A frame of the scene: view 0 (64 x 48) shows a walker and the ground
// drawn by a HUD entity, and, in its corner, view 1 (128 x 96, taller than
// the window), which also sees the walker at x = 100, drawn by
// Draw.ViewSized from the HUD's late render. What view 0 drew before the
// nested render stays, and after it view 0 draws at its own scale.
TEST_F(SDL2ScriptFrames, AViewDrawnAsAMinimapInsideAnother) {
    std::string out = Run(R"(
        var player = Resources.LoadSprite("Sprites/Player.bin", 0);
        var image = Resources.LoadImage("Images/Quadrants.png", 0);
        class Walker {
            Create(frame) {
                this.Activity = 1;
                this.frame = frame;
            }
            Render() {
                Draw.Sprite(player, 1, this.frame, this.X, this.Y, 0, 0);
            }
        }
        class Hud {
            Create() { this.Activity = 1; }
            Render() {
                for (var x = 0; x < 128; x += 8)
                    Draw.Image(image, x, 40);
            }
            RenderLate() {
                if (View.GetCurrent() == 0)
                    Draw.ViewSized(1, 36, 2, 26, 19);
            }
        }
        Instance.Create("Walker", 12, 40, 0);
        Instance.Create("Walker", 100, 40, 2);
        Instance.Create("Hud", 0, 0);
        View.SetSize(0, 64, 48);
        View.SetSize(1, 128, 96);
        print [View.IsEnabled(1), View.IsUsingDrawTarget(1)];
    )");
    EXPECT_EQ(out, "[0,1]\n");
    LogCapture log;
    Scene::InitPriorityLists();
    Scene::Update();
    Scene::Render();
    EXPECT_EQ(Lines(log.Text()), "");
    ExpectFrameMatchesGolden("sdl2_script_minimap_view");
}

} // namespace
