// The SDL2 back end drawing for real: headless on SDL's dummy video driver
// with its software renderer, and (SDL2RealWindow) the same frames in an
// X window on a private X server, drawn by SDL's default renderer (see
// SDL2FrameUtils.h for how the golden frames are made).

#include "LogCapture.h"
#include "SDL2FrameUtils.h"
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

// Tests draw through the Graphics front end into a 64 x 48 window, read the frame back and compare
// it with a golden image, or check pixels, texture IDs and blend values directly. The fixture
// starts the back end before each SDL2Frames test and stops it afterwards, so no texture or blend
// colour carries over. Sprites from files are loaded out of a pack held in memory, which has to be
// in place before the sprite is constructed. The last test runs the fixture's tests again in a
// child process, while the blend factor test needs no window.
class SDL2Frames : public SDL2FrameTest<64, 48> {};

using namespace GoldenScenes;

TEST_F(SDL2Frames, TexturesSpritesAndPartsDrawWithTheirFlips) {
    std::vector<uint32> pixels = Quadrants();
    // The last argument is the length of a row in bytes: 8 pixels of 4 bytes make 32.
    Texture* quadrants = Graphics::CreateTextureFromPixels(8, 8, pixels.data(), 32);
    ASSERT_NE(quadrants, nullptr);
    TestSprite sprite(quadrants, -4, -4);
    DrawTexturesAndSprites(quadrants, &sprite.Sprite);

    // Shapes and lines draw nothing under this back end.
    Graphics::SetBlendColor(1, 1, 1, 1);
    // The rectangle would cover rows 30 to 47, the whole bottom of the frame, so a shape that did
    // draw would change the golden picture.
    Graphics::FillRectangle(0, 30, 64, 18);
    Graphics::FillCircle(10, 40, 6);
    Graphics::StrokeLine(0, 47, 63, 47);

    ExpectFrameMatchesGolden("sdl2_textures_and_sprites");
}

class PackedResources {
public:
    explicit PackedResources(PackWriter& pack) : Bytes(pack.Build()) {
        LogCapture quiet; // "Cannot find Data.zavel"
        ResourceManager::Init(NULL, NULL);
        ResourceManager::UsingDataFolder = false;
        // Fatal assertions cannot be used in a constructor, so the result is kept for the test to
        // assert before it opens a sprite.
        Loaded = ResourceManager::Load(MemoryStream::New(Bytes.data(), Bytes.size()), "test pack");
    }
    // The destructor's body runs before the members are destroyed, so the manager is disposed of
    // while the bytes its stream reads still exist.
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
    // Each frame names its sheet, its rectangle on that sheet and its offset from the draw
    // position. The second takes 4 x 4 pixels from (4,0) of sheet 1 with no offset, so drawn at
    // (28,4) it fills columns 28 to 31 and rows 4 to 7.
    spin.Frames = {SpriteFileWriter::MakeFrame(1, 0, 0, 8, 8, -4, -4), SpriteFileWriter::MakeFrame(1, 4, 0, 4, 4, 0, 0),
        SpriteFileWriter::MakeFrame(0, 0, 0, 8, 8, -4, -4), SpriteFileWriter::MakeFrame(1, 0, 4, 8, 4, -4, -2)};
    file.Animations = {spin};
    PackWriter pack;
    pack.Add("Sprites/Test.bin", file.Build());
    pack.Add("Sprites/Quadrants.png", EncodePNG(quadrants));
    // Declared before the sprite and therefore destroyed after it: the resources outlast what was
    // loaded from them.
    PackedResources resources(pack);
    ASSERT_TRUE(resources.Loaded);

    LogCapture log; // the missing sheet
    ISprite sprite("Sprites/Test.bin");
    ASSERT_FALSE(sprite.LoadFailed) << log.Text();
    ASSERT_EQ(sprite.Spritesheets.size(), 2u);
    // The sheet that failed keeps its place as a null entry. Were it dropped, the second sheet
    // would move to index 0 and the frames that name sheet 1 would miss it.
    EXPECT_EQ(sprite.Spritesheets[0], nullptr);
    EXPECT_EQ(sprite.ID, 0u);

    Graphics::DrawSprite(&sprite, 0, 0, 8, 8, false, false, 1, 1, 0);
    Graphics::DrawSprite(&sprite, 0, 0, 20, 8, true, false, 1, 1, 0);
    Graphics::DrawSprite(&sprite, 0, 1, 28, 4, false, false, 1, 1, 0);
    Graphics::DrawSprite(&sprite, 0, 2, 40, 8, false, false, 1, 1, 0); // its sheet is missing: nothing
    Graphics::DrawSprite(&sprite, 0, 3, 8, 24, false, false, 1, 1, 0);
    Graphics::DrawSprite(&sprite, 0, 3, 20, 24, true, true, 1, 1, 0);
    // The part is the middle 4 x 4 of the 8 x 8 frame, starting at (2,2), so it shows a corner of
    // each quadrant.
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
    // Four walk frames, two idle and one jump; each is drawn below at least once.
    EXPECT_EQ(player.FrameCount, 7);
    EXPECT_EQ(player.CollisionBoxCount, 1);
    int idle = player.FindAnimation("Idle"), walk = player.FindAnimation("Walk"), jump = player.FindAnimation("Jump");
    // Fatal, because the indices go straight into Animations and the draw calls.
    ASSERT_EQ(std::vector<int>({idle, walk, jump}), std::vector<int>({0, 1, 2}));
    ASSERT_EQ(player.Animations[walk].Frames.size(), 4u);

    // The frames stand 16 pixels apart, at x = 8, 24, 40 and 56, with their feet on y = 24; the
    // second row stands on the bottom edge, y = 48.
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
    // SDL renders only into textures created with target access.
    Texture* target = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 16, 16);
    ASSERT_NE(target, nullptr);

    DrawTargetsViewportsAndClip(quadrants, target);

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
    // The lowest free slot is 1, so the new texture goes there and not to 3, and c keeps slot 2.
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
    // Going through the palette loses the original colours, and converting back does not restore
    // them, so the pixels expected below are palette colours.
    EXPECT_EQ(Graphics::ConvertTextureToPalette(t, 0), 1);
    EXPECT_EQ(Graphics::ConvertTextureToRGBA(t), 1);
    // Drawn one to one at the corner, so texel 5 (row 1, column 1) is frame pixel 1 * 64 + 1 = 65.
    Graphics::DrawTexture(t, 0, 0, 4, 2, 0, 0, 4, 2);
    ARGBImage frame = ReadFrame();
    // The default palette's nearest colours.
    uint32 expected[8] = {0xFFE00000, 0xFF00C000, 0xFF0000E0, 0xFFE0C0E0, 0xFFE0C000, 0xFFE0C000, 0xFFE00000,
        0xFFE00000};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(frame.Pixels[(i / 4) * FrameWidth + i % 4], expected[i]) << "pixel " << i;
}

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
    // From here to SoftwareEnd the software back end draws, so the circle and the line do appear,
    // unlike under the SDL2 back end.
    Graphics::SoftwareStart();
    Graphics::Clear();
    Graphics::SetBlendColor(0.2f, 0.4f, 1.0f, 1.0f);
    Graphics::FillCircle(16, 12, 10);
    Graphics::SetBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
    Graphics::StrokeLine(0, 23, 31, 0);
    Graphics::DrawSprite(&sprite.Sprite, 0, 0, 8, 8, false, false, 1, 1, 0);
    Graphics::DrawSprite(&sprite.Sprite, 0, 0, 24, 16, true, false, 1, 1, 0.8f);
    // Ends while the target is still current, since the finished pixels are uploaded to the
    // current render target.
    Graphics::SoftwareEnd();
    Graphics::CurrentView = NULL;
    // Drawing goes back to the window first, as a texture cannot be drawn into itself.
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
    // Pixel 100 is row 1, column 36, which nothing has drawn on.
    EXPECT_EQ(ReadFrame().Pixels[100], 0xFF000000u);
    // The expected values fit a division by 255 that drops the fraction and stops at 0: 600 gives
    // 2, -3 gives 0 and 510 gives 2. By the same sum, blend colours from 0 to 1 came out as 0
    // above, except that exactly 255 would be needed for 1.
    Graphics::SetBlendColor(255.0f, 600.0f, -3.0f, 510.0f);
    SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
    EXPECT_EQ(std::vector<int>({r, g, b, a}), std::vector<int>({1, 2, 0, 2}));
}

TEST(SDL2BlendFactors, FactorsMapToSDLsAndUnknownOnesToZero) {
    const SDL_BlendFactor expected[] = {SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_SRC_COLOR,
        SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
        SDL_BLENDFACTOR_DST_COLOR, SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR, SDL_BLENDFACTOR_DST_ALPHA,
        SDL_BLENDFACTOR_ONE_MINUS_DST_ALPHA};
    // Covers two values below the ten known factors and three above; the range check also keeps
    // the index inside the array.
    for (int factor = -2; factor <= 12; factor++) {
        SDL_BlendFactor f = factor >= 0 && factor < 10 ? expected[factor] : SDL_BLENDFACTOR_ZERO;
        // Each factor in a different position, beside fixed ones.
        EXPECT_EQ(SDL2Renderer::GetCustomBlendMode(factor, BlendFactor_ONE, BlendFactor_SRC_ALPHA, factor),
            SDL_ComposeCustomBlendMode(f, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_SRC_ALPHA, f,
                SDL_BLENDOPERATION_ADD))
            << "factor " << factor;
    }
    // An unknown factor in all four positions at once: both ends of int, and the nearest values
    // outside 0 to 9.
    EXPECT_EQ(SDL2Renderer::GetCustomBlendMode(INT_MIN, INT_MAX, 10, -1),
        SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ZERO, SDL_BLENDOPERATION_ADD,
            SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ZERO, SDL_BLENDOPERATION_ADD));
}

// The same frames drawn in a real X window.
TEST(SDL2RealWindow, FramesMatchTheGoldenOnesInAnXvfbWindow) {
    // The filter leaves this test out, so the child does not start another. The count is the
    // number of SDL2Frames tests and has to change with them, because the child's summary line is
    // searched for exactly that number.
    ExpectFramesPassInRealWindow("SDL2Frames.*", 8);
}

} // namespace
