// The SDL2 back end drawing for real: headless on SDL's dummy video driver
// with its software renderer, and (SDL2RealWindow) the same frames in an
// X window under xvfb-run, drawn by SDL's default renderer.
//
// Frames are read back with SDL_RenderReadPixels and compared with the PNG
// files in tests/Rendering/golden. After a deliberate change of what is
// drawn, regenerate them and look at them before committing:
//     SDL_VIDEODRIVER=dummy ZAVEL_UPDATE_GOLDEN=1 build/tests/engine_tests --gtest_filter='SDL2Frames.*'
// A frame that differs is written beside the test as NAME.actual.png.

#include "App/ProgramRunner.h"
#include "XServer.h"
#include "GraphicsTestUtils.h"
#include "PNGFile.h"
#include "ResourceTypes/ImageTestUtils.h"
#include "ResourceTypes/PackWriter.h"
#include "ResourceTypes/SpriteFileWriter.h"

#include <Engine/Application.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/MemoryStream.h>
#include <Engine/Rendering/SDL2/SDL2Renderer.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/ResourceTypes/ResourceManager.h>
#include <Engine/Scene/View.h>

#include <climits>

namespace {

const int FrameWidth = 64;
const int FrameHeight = 48;

bool InRealWindow() {
    return getenv("ZAVEL_REAL_WINDOW") != NULL;
}

class SDL2Frames : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGraphicsSettings();
        if (!InRealWindow())
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        Application::Window = SDL_CreateWindow("frames", 0, 0, FrameWidth, FrameHeight, SDL_WINDOW_SHOWN);
        ASSERT_NE(Application::Window, nullptr) << SDL_GetError();
        Graphics::VsyncEnabled = false;
        SDL2Renderer::SetGraphicsFunctions();
        SoftwareRenderer::SetGraphicsFunctions();
        Graphics::Init();
        Graphics::Clear();
        SDL_RendererInfo info;
        if (InRealWindow() && SDL_GetRendererInfo(SDL_GetRenderer(Application::Window), &info) == 0)
            printf("drawn by SDL's %s renderer\n", info.name);
    }
    void TearDown() override {
        Graphics::Dispose();
        if (Application::Window)
            SDL_DestroyWindow(Application::Window);
        Application::Window = NULL;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        Graphics::VsyncEnabled = true;
        ResetGraphicsSettings();
    }

    static ARGBImage ReadFrame() {
        ARGBImage frame;
        frame.Width = FrameWidth;
        frame.Height = FrameHeight;
        frame.Pixels.resize(FrameWidth * FrameHeight);
        SDL2Renderer::CopyScreen(frame.Pixels.data(), FrameWidth, FrameHeight);
        return frame;
    }

    static void ExpectFrameMatchesGolden(const std::string& name) {
        ExpectMatchesGoldenImage(name, ReadFrame(), getenv("ZAVEL_UPDATE_GOLDEN") && !InRealWindow());
    }
};

const uint32 R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF, Y = 0xFFFFFF00, O = 0x00000000;

std::vector<uint32> Quadrants() {
    return QuadrantPixels();
}

struct TestSprite {
    ISprite Sprite;
    char Name[8] = "Frame";
    TestSprite(Texture* sheet, int offsetX, int offsetY) {
        Sprite.Spritesheets.push_back(sheet);
        Sprite.Animations.resize(1);
        Sprite.Animations[0].Name = Name;
        AnimFrame frame;
        frame.Width = 8;
        frame.Height = 8;
        frame.OffsetX = offsetX;
        frame.OffsetY = offsetY;
        Sprite.Animations[0].Frames.push_back(frame);
    }
    // The sheet and the name belong to the test, not to the sprite.
    ~TestSprite() {
        Sprite.Animations.clear();
        Sprite.Spritesheets.clear();
    }
};

TEST_F(SDL2Frames, TexturesSpritesAndPartsDrawWithTheirFlips) {
    std::vector<uint32> pixels = Quadrants();
    Texture* quadrants = Graphics::CreateTextureFromPixels(8, 8, pixels.data(), 32);
    ASSERT_NE(quadrants, nullptr);
    TestSprite sprite(quadrants, -4, -4);

    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 2, 2, 8, 8);
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 20, 2, -8, 8);   // mirrored, covering 12..20
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 22, 10, 8, -8);  // upside down, covering 2..10
    Graphics::DrawTexture(quadrants, 0, 0, 4, 4, 32, 2, 8, 8);    // the red quarter, doubled
    Graphics::DrawSprite(&sprite.Sprite, 0, 0, 48, 6, false, false, 1, 1, 0);
    Graphics::DrawSprite(&sprite.Sprite, 0, 0, 58, 6, true, true, 3, 3, 1.5f); // scale and rotation not applied
    Graphics::DrawSpritePart(&sprite.Sprite, 0, 0, 4, 0, 10, 8, 10, 20, false, false, 1, 1, 0); // width cut to 4
    Graphics::DrawSpritePart(&sprite.Sprite, 0, 0, 0, 4, 8, 4, 20, 20, true, false, 1, 1, 0);
    Graphics::DrawSpritePart(&sprite.Sprite, 0, 0, 8, 0, 8, 8, 30, 20, false, false, 1, 1, 0); // nothing left

    // Shapes, lines and tint draw nothing under this back end.
    Graphics::SetBlendColor(1, 1, 1, 1);
    Graphics::FillRectangle(0, 30, 64, 18);
    Graphics::FillCircle(10, 40, 6);
    Graphics::StrokeLine(0, 47, 63, 47);
    Graphics::SetTintEnabled(true);
    Graphics::SetTintColor(1, 0, 0, 1);
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 40, 30, 8, 8);

    ExpectFrameMatchesGolden("sdl2_textures_and_sprites");
}

// The game's data served from a pack built by the test, while it lives.
class PackedResources {
public:
    explicit PackedResources(PackWriter& pack) : Bytes(pack.Build()) {
        LogCapture quiet; // "Cannot find Data.zavel"
        ResourceManager::Init(NULL, NULL);
        ResourceManager::UsingDataFolder = false;
        Loaded = ResourceManager::Load(MemoryStream::New(Bytes.data(), Bytes.size()), "test pack");
    }
    ~PackedResources() { ResourceManager::Dispose(); }
    bool Loaded;

private:
    std::vector<uint8> Bytes; // the stream borrows them
};

TEST_F(SDL2Frames, ASpriteFromItsFileDrawsEachFrameFromItsOwnSheet) {
    ARGBImage quadrants;
    quadrants.Width = quadrants.Height = 8;
    quadrants.Pixels = Quadrants();
    SpriteFileWriter file;
    // The first sheet does not load; the frames on the second still find it.
    file.Sheets = {"Missing.png", "./Quadrants.png"};
    SpriteFileWriter::Animation spin;
    spin.Name = "Spin";
    spin.Frames = {SpriteFileWriter::MakeFrame(1, 0, 0, 8, 8, -4, -4), SpriteFileWriter::MakeFrame(1, 4, 0, 4, 4, 0, 0),
        SpriteFileWriter::MakeFrame(0, 0, 0, 8, 8, -4, -4), SpriteFileWriter::MakeFrame(1, 0, 4, 8, 4, -4, -2)};
    file.Animations = {spin};
    PackWriter pack;
    pack.Add("Sprites/Test.bin", file.Build());
    pack.Add("Sprites/Quadrants.png", EncodePNG(quadrants));
    PackedResources resources(pack);
    ASSERT_TRUE(resources.Loaded);

    LogCapture log; // the missing sheet
    ISprite sprite("Sprites/Test.bin");
    ASSERT_FALSE(sprite.LoadFailed) << log.Text();
    ASSERT_EQ(sprite.Spritesheets.size(), 2u);
    EXPECT_EQ(sprite.Spritesheets[0], nullptr);
    EXPECT_EQ(sprite.ID, 0u);

    Graphics::DrawSprite(&sprite, 0, 0, 8, 8, false, false, 1, 1, 0);
    Graphics::DrawSprite(&sprite, 0, 0, 20, 8, true, false, 1, 1, 0);
    Graphics::DrawSprite(&sprite, 0, 1, 28, 4, false, false, 1, 1, 0);
    Graphics::DrawSprite(&sprite, 0, 2, 40, 8, false, false, 1, 1, 0); // its sheet is missing: nothing
    Graphics::DrawSprite(&sprite, 0, 3, 8, 24, false, false, 1, 1, 0);
    Graphics::DrawSprite(&sprite, 0, 3, 20, 24, true, true, 1, 1, 0);
    Graphics::DrawSpritePart(&sprite, 0, 0, 2, 2, 4, 4, 40, 24, false, false, 1, 1, 0);

    ExpectFrameMatchesGolden("sdl2_sprite_from_file");
}

// The demo's player: every animation's frames, from the files the demo
// ships, placed by their pivots between the feet.
TEST_F(SDL2Frames, TheDemoPlayersFramesDrawFromItsSheet) {
    std::string sprites = std::string(ZAVEL_SOURCE_DIR) + "/Demo/Resources/Sprites/";
    PackWriter pack;
    pack.Add("Sprites/Player.bin", ReadBinaryFile(sprites + "Player.bin"));
    pack.Add("Sprites/Player.png", ReadBinaryFile(sprites + "Player.png"));
    PackedResources resources(pack);
    ASSERT_TRUE(resources.Loaded);

    ISprite player("Sprites/Player.bin");
    ASSERT_FALSE(player.LoadFailed);
    EXPECT_EQ(player.FrameCount, 7);
    EXPECT_EQ(player.CollisionBoxCount, 1);
    int idle = player.FindAnimation("Idle"), walk = player.FindAnimation("Walk"), jump = player.FindAnimation("Jump");
    ASSERT_EQ(std::vector<int>({idle, walk, jump}), std::vector<int>({0, 1, 2}));
    ASSERT_EQ(player.Animations[walk].Frames.size(), 4u);

    for (int i = 0; i < 4; i++)
        Graphics::DrawSprite(&player, walk, i, 8 + 16 * i, 24, false, false, 1, 1, 0);
    Graphics::DrawSprite(&player, idle, 0, 8, 48, false, false, 1, 1, 0);
    Graphics::DrawSprite(&player, idle, 1, 24, 48, false, false, 1, 1, 0);
    Graphics::DrawSprite(&player, jump, 0, 40, 48, false, false, 1, 1, 0);
    Graphics::DrawSprite(&player, walk, 0, 56, 48, true, false, 1, 1, 0); // facing left

    ExpectFrameMatchesGolden("sdl2_demo_player");
}

TEST_F(SDL2Frames, DrawTargetsViewportsAndClipPlaceTheDrawing) {
    std::vector<uint32> pixels = Quadrants();
    Texture* quadrants = Graphics::CreateTextureFromPixels(8, 8, pixels.data(), 32);
    Texture* target = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 16, 16);
    ASSERT_NE(target, nullptr);

    Graphics::SetRenderTarget(target);
    Graphics::Clear(); // transparent: the window shows through
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 4, 4, 8, 8);
    Graphics::SetRenderTarget(NULL);
    Graphics::DrawTexture(target, 0, 0, 16, 16, 2, 2, 16, 16);
    Graphics::DrawTexture(target, 4, 4, 8, 8, 20, 2, 16, 16); // the target's middle, doubled

    Graphics::SetViewport(40, 4, 20, 40);
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 0, 0, 8, 8);
    Graphics::SetClip(2, 12, 4, 4);
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 0, 10, 8, 8);
    Graphics::ClearClip();
    Graphics::ResetViewport();
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 2, 30, 8, 8);

    ExpectFrameMatchesGolden("sdl2_targets_viewport_clip");
}

TEST_F(SDL2Frames, TextureIDsReuseTheFirstFreeSlot) {
    auto make = [] { return Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 2, 2); };
    Texture* a = make();
    Texture* b = make();
    Texture* c = make();
    EXPECT_EQ(std::vector<uint32>({a->ID, b->ID, c->ID}), std::vector<uint32>({0, 1, 2}));
    Graphics::DisposeTexture(b);
    EXPECT_EQ(Graphics::TextureMap->Get(1), nullptr);
    Texture* d = make();
    EXPECT_EQ(d->ID, 1u);
    EXPECT_EQ(Graphics::TextureMap->Get(1), d);
    EXPECT_EQ(Graphics::TextureMap->Get(2), c);
}

TEST_F(SDL2Frames, ConvertedTexturesAreUploadedWholeAndReportSuccess) {
    // Two rows that differ: an upload with the wrong row length would
    // repeat or shear the first.
    std::vector<uint32> pixels = {R, G, B, W, Y, Y, R, R};
    Texture* t = Graphics::CreateTextureFromPixels(4, 2, pixels.data(), 16);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Graphics::ConvertTextureToPalette(t, 0), 1);
    EXPECT_EQ(Graphics::ConvertTextureToRGBA(t), 1);
    Graphics::DrawTexture(t, 0, 0, 4, 2, 0, 0, 4, 2);
    ARGBImage frame = ReadFrame();
    // The default palette's nearest colours.
    uint32 expected[8] = {0xFFE00000, 0xFF00C000, 0xFF0000E0, 0xFFE0C0E0, 0xFFE0C000, 0xFFE0C000, 0xFFE00000,
        0xFFE00000};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(frame.Pixels[(i / 4) * FrameWidth + i % 4], expected[i]) << "pixel " << i;
}

// A view drawn by the software renderer: its draw target's CPU pixels are
// drawn in the software pass, uploaded at its end and shown like any
// other texture.
TEST_F(SDL2Frames, ASoftwareViewIsDrawnIntoItsTargetAndShown) {
    std::vector<uint32> pixels = Quadrants();
    Texture* quadrants = Graphics::CreateTextureFromPixels(8, 8, pixels.data(), 32);
    TestSprite sprite(quadrants, -4, -4);
    Texture* target = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 32, 24);
    ASSERT_NE(target, nullptr);
    View view;
    view.Width = 32;
    view.Height = 24;
    view.DrawTarget = target;
    view.UseDrawTarget = true;

    Graphics::SetRenderTarget(target);
    Graphics::CurrentView = &view;
    Graphics::SoftwareStart();
    Graphics::Clear();
    Graphics::SetBlendColor(0.2f, 0.4f, 1.0f, 1.0f);
    Graphics::FillCircle(16, 12, 10);
    Graphics::SetBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
    Graphics::StrokeLine(0, 23, 31, 0);
    Graphics::DrawSprite(&sprite.Sprite, 0, 0, 8, 8, false, false, 1, 1, 0);
    Graphics::DrawSprite(&sprite.Sprite, 0, 0, 24, 16, true, false, 1, 1, 0.8f);
    Graphics::SoftwareEnd();
    Graphics::CurrentView = NULL;
    Graphics::SetRenderTarget(NULL);
    Graphics::DrawTexture(target, 0, 0, 32, 24, 4, 4, 32, 24);
    ExpectFrameMatchesGolden("sdl2_software_view");
}

TEST_F(SDL2Frames, BlendColourNeverReachesTheClearColour) {
    SDL_Renderer* renderer = SDL_GetRenderer(Application::Window);
    uint8 r, g, b, a;
    Graphics::SetBlendColor(1.0f, 0.5f, 0.0f, 1.0f);
    SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
    EXPECT_EQ(std::vector<int>({r, g, b, a}), std::vector<int>({0, 0, 0, 0}));
    Graphics::Clear();
    EXPECT_EQ(ReadFrame().Pixels[100], 0xFF000000u);
    Graphics::SetBlendColor(255.0f, 600.0f, -3.0f, 510.0f);
    SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
    EXPECT_EQ(std::vector<int>({r, g, b, a}), std::vector<int>({1, 2, 0, 2}));
}

TEST(SDL2BlendFactors, FactorsMapToSDLsAndUnknownOnesToZero) {
    const SDL_BlendFactor expected[] = {SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_SRC_COLOR,
        SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
        SDL_BLENDFACTOR_DST_COLOR, SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR, SDL_BLENDFACTOR_DST_ALPHA,
        SDL_BLENDFACTOR_ONE_MINUS_DST_ALPHA};
    for (int factor = -2; factor <= 12; factor++) {
        SDL_BlendFactor f = factor >= 0 && factor < 10 ? expected[factor] : SDL_BLENDFACTOR_ZERO;
        // Each factor in a different position, beside fixed ones.
        EXPECT_EQ(SDL2Renderer::GetCustomBlendMode(factor, BlendFactor_ONE, BlendFactor_SRC_ALPHA, factor),
            SDL_ComposeCustomBlendMode(f, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_SRC_ALPHA, f,
                SDL_BLENDOPERATION_ADD))
            << "factor " << factor;
    }
    EXPECT_EQ(SDL2Renderer::GetCustomBlendMode(INT_MIN, INT_MAX, 10, -1),
        SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ZERO, SDL_BLENDOPERATION_ADD,
            SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ZERO, SDL_BLENDOPERATION_ADD));
}

// The same frames drawn in a real X window: runs the SDL2Frames tests again
// in a child on a private X server, with SDL's default video and render drivers.
TEST(SDL2RealWindow, FramesMatchTheGoldenOnesInAnXvfbWindow) {
    if (InRealWindow())
        GTEST_SKIP() << "already in the real window";
    if (!PrivateXServer::Available())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb); the real-window frames are not checked";
    PrivateXServer server;
    ASSERT_TRUE(server.Started()) << "Xvfb did not start";
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';

    // The X and OpenGL driver libraries keep blocks to the end that the
    // leak checker of a sanitizer build cannot name; the engine's own
    // leaks are found by the headless run.
    const char* asan = getenv("ASAN_OPTIONS");
    std::string asanOptions = std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0";

    TempDir dir;
    ProgramRunner run(dir.Path,
        {self, "--gtest_filter=SDL2Frames.*"},
        {"DISPLAY=" + server.Display(), "ZAVEL_REAL_WINDOW=1", "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=", "SDL_AUDIODRIVER=dummy", asanOptions});
    ASSERT_TRUE(run.Started());
    int status = run.WaitForExit();
    std::string output = run.Output();
    if (output.find("Couldn't") != std::string::npos && output.find("[  PASSED  ]") == std::string::npos &&
        output.find("[  FAILED  ]") == std::string::npos)
        GTEST_SKIP() << "no X server could be started:\n" << output;
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 8 tests."), std::string::npos) << output;
}

} // namespace
