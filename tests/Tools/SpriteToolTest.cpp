// tools/sprite.py: sprite files made from a text description and from a
// sprite editor's JSON load through the engine's sprite reader with the
// frames, pivots, durations, IDs and hitboxes asked for; descriptions the
// file cannot hold are refused with the line that says so.
#include "Tools/ToolTestUtils.h"

#include "App/AppTestUtils.h"
#include "LogCapture.h"
#include "Rendering/GraphicsTestUtils.h"
#include "Rendering/PNGFile.h"

#include <Engine/ResourceTypes/ISprite.h>

#include <array>
#include <memory>

namespace {

// The game folder is the working folder; descriptions and sheets lie in
// Resources/Sprites, as a game keeps them.
class SpriteTool : public GameFolderTest {
protected:
    // The base SetUp runs first, and TearDown goes the other way round: recorded graphics stop
    // before the base class takes its own part down.
    void SetUp() override {
        GameFolderTest::SetUp();
        {
            // The block ends the capture as soon as Init returns, so it takes nothing from the
            // captures that tests open later.
            LogCapture quiet;
            ResourceManager::Init(NULL, NULL);
        }
        StartRecordedGraphics();
        // At 64 x 48 the sheet holds four columns and two rows of 16 x 24 cells. The rectangles
        // the tests expect and the size in the refusal text both rest on these numbers.
        WriteSheet("Sprites/Hero.png", 64, 48);
    }
    void TearDown() override {
        StopRecordedGraphics();
        GameFolderTest::TearDown();
    }
    // One opaque colour fills the image, as the tests look at its size and not at its pixels. The
    // string is built from a range, so zero bytes within the PNG do not end it early.
    static void WriteSheet(const std::string& name, int width, int height) {
        std::vector<uint8> png = EncodePNG(ImageOf(width, height, [](int, int) { return 0xFF336699u; }));
        WriteResource(name, std::string(png.begin(), png.end()));
    }
    // The output name is the same for every input, so MakeAndLoad and the refusal test know where
    // to look. The arguments in `more` follow the fixed ones.
    ToolRun Make(const std::string& input, const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = {"Resources/Sprites/" + input, "-o", "Resources/Sprites/Hero.bin"};
        args.insert(args.end(), more.begin(), more.end());
        return RunTool(Dir.Path, "sprite.py", args);
    }
    // Makes Hero.bin of `input` and loads it into *sprite: it must load,
    // with `animations` animations.
    void MakeAndLoad(const std::string& input, const std::vector<std::string>& more, size_t animations,
        std::unique_ptr<ISprite>* sprite) {
        ToolRun run = Make(input, more);
        // A failed ASSERT returns from this method only. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE, or they would go on to dereference a sprite that was never
        // made.
        ASSERT_EQ(run.Status, 0) << run.Output;

        // Holds what the reader logs, so that a failed load prints its reason with the assertion.
        LogCapture log;
        sprite->reset(new ISprite("Sprites/Hero.bin"));
        ASSERT_FALSE((*sprite)->LoadFailed) << log.Text();
        ASSERT_EQ((*sprite)->Animations.size(), animations);
    }

    // One frame to look up by animation and frame index. X to Height are its rectangle on the
    // sheet; the offsets are the negated pivot, so `pivot 8 24` is expected as -8, -24.
    struct Expected {
        int Animation, Frame;
        int X, Y, Width, Height, OffsetX, OffsetY, Duration, ID;
        std::array<int, 4> Box; // left, top, right, bottom
    };
    // Checks just the frames listed; a test may leave out those between, as the Walk animation
    // does with its frames 1 and 2.
    static void ExpectFrames(const ISprite& sprite, const std::vector<Expected>& frames) {
        for (const Expected& e : frames) {
            const AnimFrame* f = sprite.FindFrame(e.Animation, e.Frame);
            ASSERT_NE(f, nullptr) << e.Animation << "/" << e.Frame;
            // Gathering the fields in one array makes a mismatch print them all at once. The last
            // two are the box count, which must equal the sprite's own, and the first box's left
            // edge, with 0 in its place when there is no box to read.
            std::array<int, 10> got = {f->X, f->Y, f->Width, f->Height, f->OffsetX, f->OffsetY, f->Duration, f->ID,
                f->BoxCount, f->BoxCount ? f->Boxes[0].Left : 0};
            std::array<int, 10> want = {e.X, e.Y, e.Width, e.Height, e.OffsetX, e.OffsetY, e.Duration, e.ID,
                sprite.CollisionBoxCount, e.Box[0]};
            EXPECT_EQ(got, want) << "animation " << e.Animation << ", frame " << e.Frame;
            // A frame without boxes has no Boxes[0] to compare; if the sprite declares boxes, the
            // count above has already failed.
            if (f->BoxCount) {
                std::array<int, 4> box = {f->Boxes[0].Left, f->Boxes[0].Top, f->Boxes[0].Right, f->Boxes[0].Bottom};
                EXPECT_EQ(box, e.Box) << "animation " << e.Animation << ", frame " << e.Frame;
            }
        }
    }
};

TEST_F(SpriteTool, ADescriptionBecomesTheAnimationsItDescribes) {
    // The grid, pivot and hitbox lines before the first animation are defaults that a frame may
    // override. `frames 0-3 0` takes columns 0 to 3 of row 0, hence x 0, 16, 32 and 48; `frame 2
    // 1` is the cell at 2 * 16, 1 * 24.
    WriteResource("Sprites/Hero.sprite",
        "# two animations over a 16 x 24 grid\n"
        "sheet Hero.png\n"
        "grid 16 24\n"
        "pivot 8 24\n"
        "hitbox Body -5 -22 5 0\n"
        "animation Walk speed 2 loop 1 rotation 90\n"
        "  duration 6\n"
        "  frames 0-3 0\n"
        "animation Jump\n"
        "  frame 2 1 duration 0 pivot 7 20 hitbox Body -4 -18 4 2 id 40\n"
        "  frame rect 48 24 16 24 duration -1  # held: a negative duration\n");
    std::unique_ptr<ISprite> made;
    // Ends the test here when making or loading failed, before `made` is dereferenced.
    ASSERT_NO_FATAL_FAILURE(MakeAndLoad("Hero.sprite", {}, 2, &made));
    ISprite& sprite = *made;
    EXPECT_STREQ(sprite.Animations[0].Name, "Walk");
    // The words of the `animation Walk` line come back as fields: speed 2, loop 1, and rotation 90
    // as style 3.
    EXPECT_EQ(sprite.Animations[0].AnimationSpeed, 2);
    EXPECT_EQ(sprite.Animations[0].FrameToLoop, 1);
    EXPECT_EQ(sprite.Animations[0].RotationStyle, 3);
    EXPECT_EQ(sprite.FindAnimation("Jump"), 1);
    ASSERT_EQ(sprite.SpritesheetFilenames.size(), 1u);
    // The description names the sheet relative to itself, while the sprite file holds its path
    // from the Resources folder.
    EXPECT_STREQ(sprite.SpritesheetFilenames[0], "Sprites/Hero.png");
    EXPECT_NE(sprite.Spritesheets[0], nullptr);
    // Without an `id`, a frame's ID is its place among the frames of the whole sprite: Walk has 0
    // to 3, Jump's first frame asks for 40, and its second still gets 5.
    ExpectFrames(sprite, {
        {0, 0, 0, 0, 16, 24, -8, -24, 6, 0, {-5, -22, 5, 0}},
        {0, 3, 48, 0, 16, 24, -8, -24, 6, 3, {-5, -22, 5, 0}},
        {1, 0, 32, 24, 16, 24, -7, -20, 0, 40, {-4, -18, 4, 2}},
        {1, 1, 48, 24, 16, 24, -8, -24, -1, 5, {-5, -22, 5, 0}},
    });
}

// The JSON of a sprite editor's sheet export: frames by name, one of them
// trimmed, durations in milliseconds, tags as animations.
TEST_F(SpriteTool, ASpriteEditorsJSONBecomesItsTaggedAnimations) {
    // Frame 1 is a 12 x 20 piece cut out of a 16 x 24 picture at 2, 4. With the pivot at 8, 24 of
    // the whole picture, its offset becomes 2 - 8 = -6 and 4 - 24 = -20.
    WriteResource("Sprites/Hero.json", R"({
  "frames": {
    "hero 0.png": {"frame": {"x": 0, "y": 0, "w": 16, "h": 24}, "duration": 100,
                   "spriteSourceSize": {"x": 0, "y": 0, "w": 16, "h": 24}, "sourceSize": {"w": 16, "h": 24}},
    "hero 1.png": {"frame": {"x": 16, "y": 0, "w": 12, "h": 20}, "duration": 50, "trimmed": true,
                   "spriteSourceSize": {"x": 2, "y": 4, "w": 12, "h": 20}, "sourceSize": {"w": 16, "h": 24}},
    "hero 2.png": {"frame": {"x": 32, "y": 0, "w": 16, "h": 24}, "duration": 17,
                   "spriteSourceSize": {"x": 0, "y": 0, "w": 16, "h": 24}, "sourceSize": {"w": 16, "h": 24}}
  },
  "meta": {"image": "Hero.png", "size": {"w": 64, "h": 48},
           "frameTags": [{"name": "Run", "from": 0, "to": 2, "direction": "pingpong"},
                         {"name": "Stand", "from": 0, "to": 0, "direction": "forward"}]}
})");
    std::unique_ptr<ISprite> made;
    // The JSON holds no hitbox, so it comes from the command line. The equals sign keeps the
    // value, which starts with a minus, in one argument with its option.
    ASSERT_NO_FATAL_FAILURE(MakeAndLoad("Hero.json", {"--hitbox=-5,-22,5,0"}, 2, &made));
    ISprite& sprite = *made;
    EXPECT_STREQ(sprite.Animations[0].Name, "Run");
    // The way back of a pingpong tag repeats neither end. The second showing of frame 1 is a frame
    // of its own with ID 3, so Stand's frame has ID 4.
    EXPECT_EQ(sprite.Animations[0].Frames.size(), 4u); // 0 1 2 1
    EXPECT_STREQ(sprite.Animations[1].Name, "Stand");
    // Pivot: the middle of the untrimmed frame's bottom edge; 100 ms is 6
    // steps at 60 a second, 50 ms 3, 17 ms 2 (rounded up).
    ExpectFrames(sprite, {
        {0, 0, 0, 0, 16, 24, -8, -24, 6, 0, {-5, -22, 5, 0}},
        {0, 1, 16, 0, 12, 20, -6, -20, 3, 1, {-5, -22, 5, 0}},
        {0, 2, 32, 0, 16, 24, -8, -24, 2, 2, {-5, -22, 5, 0}},
        {0, 3, 16, 0, 12, 20, -6, -20, 3, 3, {-5, -22, 5, 0}},
        {1, 0, 0, 0, 16, 24, -8, -24, 6, 4, {-5, -22, 5, 0}},
    });
}

TEST_F(SpriteTool, InputTheFileCannotHoldIsRefusedWithItsLine) {
    const std::string head = "sheet Hero.png\ngrid 16 24\nhitbox Body 0 0 1 1\n";
    // Description is the whole input and Says a part of the message it must cause. Several cases
    // sit just past a limit: cell 4 starts at x 4 * 16 = 64, the sheet's width, and loop frame 256
    // is one above 255.
    struct Case {
        std::string Description;
        const char* Says;
    } cases[] = {
        {head + "animation A\n  frame 4 0\n", "Hero.sprite:5: the rectangle 64,0 16x24 lies outside the sheet (64 x 48)"},
        {head + "animation A\n  frame 0 0 wobble 3\n", "Hero.sprite:5: unknown word 'wobble'"},
        {head + "frame 0 0\n", "Hero.sprite:4: a frame belongs to an animation"},
        {head + "animation A\n  frame 0 0 hitbox Head 0 0 1 1\n", "Hero.sprite:5: hitbox 'Head' was not declared"},
        {head + "animation A\n  frame 0 0 pivot 40000 0\n", "Hero.sprite:5: the pivot -40000 is outside"},
        {head + "animation " + std::string(255, 'n') + "\n  frame 0 0\n", "is 255 bytes long"},
        {head + "animation A loop 256\n  frame 0 0\n", "the loop frame 256 is outside 0 to 255"},
        {head + "animation A\n  frame rect 0 0 -1 4\n", "a frame of -1 x 4 pixels has no size"},
        {head + "animation A\n", "animation 'A' has no frames"},
        {"grid 16 24\nanimation A\n  frame 0 0\n", "no \"sheet\" line"},
        {"sheet Missing.png\nanimation A\n  frame rect 0 0 1 1\n", "sheet"},
        {"sheet Hero.png\nanimation A\n  frame 0 0\n", "Hero.sprite:3: a frame by grid cell needs a \"grid"},
        {"sheet Hero.png\nsparkle\n", "Hero.sprite:2: unknown line 'sparkle'"},
    };
    for (const Case& c : cases) {
        WriteResource("Sprites/Hero.sprite", c.Description);
        ToolRun run = Make("Hero.sprite");
        EXPECT_EQ(run.Status, 1) << c.Description << "\n" << run.Output;
        EXPECT_NE(run.Output.find(c.Says), std::string::npos) << c.Description << "\n" << run.Output;
        // A refused description must leave no output. The cases share one output name, so a file
        // left by one would also fail those after it.
        EXPECT_FALSE(FileExists("Resources/Sprites/Hero.bin")) << c.Description;
    }
    // The array is opened but never closed, so parsing fails before any frame can be looked at.
    WriteResource("Sprites/Hero.json", "{\"frames\": [}");
    ToolRun json = Make("Hero.json");
    EXPECT_EQ(json.Status, 1);
    EXPECT_NE(json.Output.find("is not JSON"), std::string::npos) << json.Output;
}

} // namespace
