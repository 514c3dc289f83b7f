// Sprites: the sprite animation file read and written, sheets shared
// through the cache, hostile files, and sprites built in code.
#include "SpriteFileWriter.h"

#include "App/AppTestUtils.h"
#include "LogCapture.h"
#include "Rendering/GraphicsTestUtils.h"
#include "Rendering/PNGFile.h"

#include <Engine/Rendering/TextureReference.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/ResourceTypes/SpriteFile.h>

#include <functional>
#include <memory>

namespace {

using Frame = SpriteFileWriter::Frame;
using Box = std::array<int, 4>;

const std::vector<uint8> ONE_PIXEL_GIF = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 1, 2, 3, 4, 5, 6,
    0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0, 0x3B};

// A game folder whose resources the test writes, with the front end on the
// recording back end. Every sheet must be given back by the end.
class SpriteFiles : public GameFolderTest {
protected:
    // The game folder comes first, then the resource manager, then the graphics; TearDown() undoes
    // them the other way round. The inner block ends the log capture before the graphics start, so
    // it covers nothing but Init().
    void SetUp() override {
        GameFolderTest::SetUp();
        {
            LogCapture quiet; // "Cannot find Data.zavel"
            ResourceManager::Init(NULL, NULL);
        }
        StartRecordedGraphics();
    }
    void TearDown() override {
        // GoogleTest calls TearDown() after the test body has returned, so the sprites local to a
        // test are already destroyed here. An entry left in the map is therefore a reference that
        // was taken and not given back. It has to be looked at before the graphics are stopped.
        EXPECT_TRUE(Graphics::SpriteSheetTextureMap.empty()) << "a sheet is still held by nobody";
        StopRecordedGraphics();
        GameFolderTest::TearDown();
    }

    // The bytes are PNG whatever extension the name has, which is how a test gets a .jpg that is
    // not a JPEG.
    static void WriteSheet(const std::string& name, int width, int height) {
        // Each pixel is opaque and holds its own index, so a shifted row or column shows up as a
        // wrong number: in a sheet 64 wide, the pixel at (3, 1) is 1 * 64 + 3 = 67.
        std::vector<uint8> png =
            EncodePNG(ImageOf(width, height, [width](int x, int y) { return 0xFF000000u | (uint32)(y * width + x); }));
        WriteResource(name, std::string(png.begin(), png.end()));
    }
    static void WriteBytes(const std::string& name, const std::vector<uint8>& bytes) {
        // The string is built from a range, not from a C string, because the data holds zero
        // bytes; the fourth byte of the magic would already end a C string.
        WriteResource(name, std::string(bytes.begin(), bytes.end()));
    }
    static std::vector<uint8> ReadBytes(const std::string& path) {
        std::string text = ReadTextFile(path);
        return std::vector<uint8>(text.begin(), text.end());
    }
    // The key is the resolved path, such as "Sprites/Common.png", not the name as a sprite file
    // spells it. A sheet that is not in the cache counts as 0 users.
    static int Users(const char* sheet) {
        auto found = Graphics::SpriteSheetTextureMap.find(sheet);
        return found == Graphics::SpriteSheetTextureMap.end() ? 0 : found->second->References;
    }
    // Call this while the sprite is still alive: a failed load must have given back its sheets
    // itself, without waiting for the destructor. The last check looks at the whole cache, so no
    // other sprite may hold a sheet at that time.
    static void ExpectEmpty(const ISprite& sprite) {
        EXPECT_TRUE(sprite.LoadFailed);
        EXPECT_TRUE(sprite.Spritesheets.empty());
        EXPECT_TRUE(sprite.SpritesheetFilenames.empty());
        EXPECT_TRUE(sprite.Animations.empty());
        EXPECT_EQ(sprite.FrameCount, 0);
        EXPECT_EQ(sprite.CollisionBoxCount, 0);
        EXPECT_TRUE(Graphics::SpriteSheetTextureMap.empty());
    }
};

// Sheet and ID stay 0. The file has no box count per frame, so `boxes` must hold as many entries
// as the writer's HitboxNames, or the reader takes the following bytes for the wrong fields.
Frame MakeFrame(int x, int y, int width, int height, std::vector<Box> boxes = {}) {
    Frame frame;
    frame.X = x;
    frame.Y = y;
    frame.Width = width;
    frame.Height = height;
    // The pivot is the middle of the bottom edge: a frame of 16 by 24 gets the offsets -8 and -24.
    // The tests below work out their expected offsets from this.
    frame.OffsetX = -width / 2;
    frame.OffsetY = -height;
    frame.Duration = 4;
    frame.Boxes = boxes;
    return frame;
}

// A file of two animations (3 and 5 frames) on one sheet, two hitboxes
// per frame, and values that use the sign and the top bit of their fields.
SpriteFileWriter HeroFile(const std::string& sheet) {
    SpriteFileWriter file;
    file.Sheets = {sheet};
    // The number of names sets how many boxes are read per frame; that both are spelled alike must
    // not merge them into one.
    file.HitboxNames = {"Dummy", "Dummy"};
    SpriteFileWriter::Animation walk;
    walk.Name = "Walk";
    walk.Speed = 3;
    walk.Loop = 1;
    walk.Rotation = 2;
    for (int i = 0; i < 3; i++)
        walk.Frames.push_back(MakeFrame(16 * i, 0, 16, 24, {{-4, -20, 4, 0}, {-10, -5, 12, 3}}));
    // These two values tell signed fields from unsigned ones. The duration is stored as 0xFFFB and
    // must come back as -5, not 65531, while the ID is stored as 0xFFFF and must come back as
    // 65535, not -1.
    walk.Frames[2].Duration = -5;
    walk.Frames[2].ID = 65535;
    walk.Frames[1].OffsetY = -32768;
    SpriteFileWriter::Animation run;
    run.Name = "Run";
    run.Speed = 65535;
    for (int i = 0; i < 5; i++) {
        // The first box has the lowest and the highest value of a signed 16-bit edge; the second
        // is all zeros and must still be kept as a box.
        run.Frames.push_back(MakeFrame(8 * i, 24, 8, 8, {{-32768, 0, 32767, 1}, {0, 0, 0, 0}}));
        // IDs from 300 to 304 need both bytes of the field, so a swapped or dropped byte would
        // change them.
        run.Frames.back().ID = 300 + i;
    }
    file.Animations = {walk, run};
    return file;
}

TEST_F(SpriteFiles, AFileGivesItsSheetsAnimationsFramesAndHitboxes) {
    WriteSheet("Sprites/Hero/Player.png", 64, 32);
    WriteBytes("Sprites/Hero/Hero.bin", HeroFile("./Player.png").Build());

    // The extra "./" must be folded out of the stored file name, and the sheet's own "./" must
    // lead to the folder this file is in.
    ISprite sprite("Sprites/Hero/./Hero.bin");
    ASSERT_FALSE(sprite.LoadFailed);
    EXPECT_STREQ(sprite.Filename, "Sprites/Hero/Hero.bin");
    ASSERT_EQ(sprite.SpritesheetFilenames.size(), 1u);
    EXPECT_STREQ(sprite.SpritesheetFilenames[0], "Sprites/Hero/Player.png");
    ASSERT_NE(sprite.Spritesheets[0], nullptr);
    EXPECT_EQ(sprite.Spritesheets[0]->Width, 64u);
    // Row 1, column 3 of a sheet 64 wide, where WriteSheet() put the number 67.
    EXPECT_EQ(sprite.Spritesheets[0]->Pixels[64 + 3], 0xFF000000u | 67) << "the sheet's own pixels";
    EXPECT_EQ(sprite.CollisionBoxCount, 2);

    ASSERT_EQ(sprite.Animations.size(), 2u);
    const Animation& walk = sprite.Animations[0];
    EXPECT_STREQ(walk.Name, "Walk");
    EXPECT_EQ(std::vector<int>({walk.AnimationSpeed, walk.FrameToLoop, walk.RotationStyle, walk.FrameListOffset,
                  walk.FrameCount}),
        std::vector<int>({3, 1, 2, 0, 3}));
    const Animation& run = sprite.Animations[1];
    EXPECT_EQ(run.AnimationSpeed, 65535);
    // The offset is the number of frames stored before this animation: the 3 of "Walk" come first,
    // and with the 5 of "Run" the sprite has 8.
    EXPECT_EQ(run.FrameListOffset, 3);
    EXPECT_EQ(run.FrameCount, 5);
    EXPECT_EQ(sprite.FrameCount, 8);

    const AnimFrame& last = walk.Frames[2];
    // The third frame of "Walk": its X is 16 * 2 = 32, and its offsets are -16 / 2 = -8 and -24.
    EXPECT_EQ(std::vector<int>({last.SheetNumber, last.Duration, last.ID, last.X, last.Y, last.Width, last.Height,
                  last.OffsetX, last.OffsetY}),
        std::vector<int>({0, -5, 65535, 32, 0, 16, 24, -8, -24}));
    EXPECT_EQ(walk.Frames[1].OffsetY, -32768);
    ASSERT_EQ(last.BoxCount, 2);
    EXPECT_EQ(std::vector<int>({last.Boxes[1].Left, last.Boxes[1].Top, last.Boxes[1].Right, last.Boxes[1].Bottom}),
        std::vector<int>({-10, -5, 12, 3}));
    EXPECT_EQ(run.Frames[4].ID, 304);
    EXPECT_EQ(run.Frames[0].Boxes[0].Left, -32768);

    EXPECT_EQ(sprite.FindAnimation("Run"), 1);
    EXPECT_EQ(RecordingBackend::CallsOf("MakeFrameBufferID").size(), 1u) << "the back end builds its frame data";
}

// A name starting with "./" is looked up beside the sprite file, other names below "Sprites/"
// unless they already start with it. ".." climbs from "Sprites/", not from the file's folder:
// "../Shared/Sheet.png" gives "Shared/Sheet.png" even for a file in "Sprites/Hero". Backslashes
// become slashes, and a sprite file outside any folder has its "./" sheets looked up in "Sprites/"
// as well.
TEST_F(SpriteFiles, SheetNamesAreFoundBesideTheFileOrBelowSprites) {
    struct Case {
        const char* sprite;
        const char* name;
        const char* sheet;
    } cases[] = {
        {"Sprites/Hero/Hero.bin", "./Player.png", "Sprites/Hero/Player.png"},
        {"Sprites/Hero/Hero.bin", "Enemies/Bat.gif", "Sprites/Enemies/Bat.gif"},
        {"Sprites/Hero/Hero.bin", "Sprites/Common.png", "Sprites/Common.png"},
        {"Sprites/Hero/Hero.bin", "TILES.PNG", "Sprites/TILES.PNG"},
        {"Sprites/Hero/Hero.bin", "Sub\\Dir\\Sheet.png", "Sprites/Sub/Dir/Sheet.png"},
        {"Sprites/Hero/Hero.bin", "../Shared/Sheet.png", "Shared/Sheet.png"},
        {"Hero.bin", "./Alone.png", "Sprites/Alone.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sheet is written at the expected path and nowhere else, so its slot is filled just
        // when the name resolves to that path. The extension decides which kind of image the test
        // has to write.
        if (strstr(c.sheet, ".gif"))
            WriteBytes(c.sheet, ONE_PIXEL_GIF);
        else
            WriteSheet(c.sheet, 4, 4);
        SpriteFileWriter file;
        file.Sheets = {c.name};
        WriteBytes(c.sprite, file.Build());
        ISprite sprite(c.sprite);
        ASSERT_FALSE(sprite.LoadFailed);
        ASSERT_EQ(sprite.SpritesheetFilenames.size(), 1u);
        EXPECT_STREQ(sprite.SpritesheetFilenames[0], c.sheet);
        EXPECT_NE(sprite.Spritesheets[0], nullptr);
    }
}

TEST_F(SpriteFiles, ASheetThatDoesNotLoadKeepsItsSlotAndItsName) {
    WriteResource("Sprites/Broken.png", "not an image");
    WriteSheet("Sprites/Good.png", 16, 16);
    // PNG data under a .jpg name: the loader goes by the extension, so this sheet fails in the
    // JPEG reader.
    WriteSheet("Sprites/Good.jpg", 16, 16);
    WriteSheet("Sprites/Wide.png", 4097, 1); // wider than the back end's textures
    SpriteFileWriter file;
    // Five of the six names fail, each in its own way, and the one good sheet sits at index 3.
    // Were failed sheets left out of the list, the second frame's sheet number 3 would point past
    // its end.
    file.Sheets = {"Missing.png", "Broken.png", "Sheet.bmp", "Good.png", "Good.jpg", "Wide.png"};
    SpriteFileWriter::Animation animation;
    animation.Name = "Idle";
    animation.Frames = {MakeFrame(0, 0, 8, 8), MakeFrame(8, 8, 8, 8)};
    animation.Frames[0].Sheet = 0;
    animation.Frames[1].Sheet = 3;
    file.Animations = {animation};
    WriteBytes("Sprites/Mixed.bin", file.Build());

    LogCapture log;
    ISprite sprite("Sprites/Mixed.bin");
    // The text is taken right after the load, so that the messages checked below come from loading
    // and not from the later conversions.
    std::string text = log.Text();
    ASSERT_FALSE(sprite.LoadFailed) << text;
    EXPECT_NE(text.find("Unsupported image format for sprite!"), std::string::npos) << text;
    EXPECT_NE(text.find("PNG could not be loaded!"), std::string::npos) << text;
    EXPECT_NE(text.find("JPEG could not be loaded!"), std::string::npos) << text;
    EXPECT_NE(text.find("    ERROR: Couldn't create sprite sheet texture!"), std::string::npos) << text;
    ASSERT_EQ(sprite.Spritesheets.size(), 6u);
    ASSERT_EQ(sprite.SpritesheetFilenames.size(), 6u);
    std::vector<bool> loaded;
    for (Texture* sheet : sprite.Spritesheets)
        loaded.push_back(sheet != NULL);
    EXPECT_EQ(loaded, std::vector<bool>({false, false, false, true, false, false}));
    EXPECT_STREQ(sprite.SpritesheetFilenames[2], "Sprites/Sheet.bmp");
    const std::vector<AnimFrame>& frames = sprite.Animations[0].Frames;
    EXPECT_EQ(sprite.GetSheet(frames[0]), nullptr) << "a frame on a missing sheet draws nothing";
    EXPECT_EQ(sprite.GetSheet(frames[1]), sprite.Spritesheets[3]) << "later sheet numbers still name their sheet";
    // The failed names must leave nothing behind in the cache, and the good sheet has the sprite's
    // single slot as its user.
    EXPECT_EQ(Users("Sprites/Good.png"), 1);

    // Converting the sheets passes over the empty slots.
    sprite.ConvertToPalette(0);
    EXPECT_TRUE(sprite.Spritesheets[3]->Paletted);
    sprite.ConvertToRGBA();
    EXPECT_FALSE(sprite.Spritesheets[3]->Paletted);

    // Saved, the empty slots keep their names, so the numbers still hold.
    ASSERT_TRUE(sprite.SaveAnimation("Resources/Sprites/Copy.bin"));
    // Saving takes a path from the working folder, loading a name inside "Resources", so both
    // calls mean the same file.
    ISprite copy("Sprites/Copy.bin");
    ASSERT_EQ(copy.SpritesheetFilenames.size(), 6u);
    for (size_t i = 0; i < 6; i++)
        EXPECT_STREQ(copy.SpritesheetFilenames[i], sprite.SpritesheetFilenames[i]);
    // Both sprites are alive here, so the copy has found the sheet by its saved name and added a
    // reference of its own.
    EXPECT_EQ(Users("Sprites/Good.png"), 2);
}

TEST_F(SpriteFiles, SpritesShareASheetThroughTheCacheAndTheLastFreesIt) {
    WriteSheet("Sprites/Common.png", 16, 16);
    SpriteFileWriter twice;
    // This file lies in "Sprites/", so "beside the file" and "below Sprites" are the same place
    // and both names resolve to "Sprites/Common.png".
    twice.Sheets = {"./Common.png", "Common.png"}; // one sheet by two names of one file
    WriteBytes("Sprites/A.bin", twice.Build());
    SpriteFileWriter once;
    once.Sheets = {"Sprites/Common.png"};
    WriteBytes("Sprites/B.bin", once.Build());

    // The sprites are on the heap so that the test can destroy them one at a time and look at the
    // cache in between.
    std::unique_ptr<ISprite> a(new ISprite("Sprites/A.bin"));
    std::unique_ptr<ISprite> b(new ISprite("Sprites/B.bin"));
    ASSERT_FALSE(a->LoadFailed);
    ASSERT_FALSE(b->LoadFailed);
    EXPECT_EQ(RecordingBackend::CallsOf("CreateTexture").size(), 1u) << "the sheet is made once";
    EXPECT_EQ(a->Spritesheets[0], a->Spritesheets[1]);
    EXPECT_EQ(a->Spritesheets[0], b->Spritesheets[0]);
    // References are counted per slot, not per sprite: two slots in A and one in B make 3.
    // Destroying A must therefore give back two, which leaves 1.
    EXPECT_EQ(Users("Sprites/Common.png"), 3);

    Texture* sheet = b->Spritesheets[0];
    a.reset();
    EXPECT_EQ(Users("Sprites/Common.png"), 1);
    EXPECT_TRUE(RecordingBackend::CallsOf("DisposeTexture").empty());
    // With B as the last user the texture must still be in the graphics' list, at the same
    // address; only B's end may dispose of it.
    EXPECT_EQ(Graphics::TextureHead, sheet) << "the sheet is still listed";
    b.reset();
    EXPECT_EQ(Users("Sprites/Common.png"), 0);
    EXPECT_EQ(RecordingBackend::CallsOf("DisposeTexture").size(), 1u);
    // Frame data, unlike the sheet, belongs to one sprite, so two sprites mean two deletions.
    EXPECT_EQ(RecordingBackend::CallsOf("DeleteFrameBufferID").size(), 2u);
}

// A back end that keeps the offsets of frame blocks, as the OpenGL one does.
void WriteBufferOffsets(ISprite* sprite) {
    // The block number runs on across animations, so the third frame of the first animation gets
    // 256 * 2 = 512.
    int block = 0;
    for (Animation& animation : sprite->Animations)
        for (AnimFrame& frame : animation.Frames)
            frame.BufferOffset = 256 * block++;
}

TEST_F(SpriteFiles, LoadedFilesSaveBackByteForByte) {
    WriteSheet("Sprites/Hero.png", 64, 32);
    SpriteFileWriter empty;
    empty.Sheets = {"Sprites/Hero.png"};
    // The names and the boxes have to be cleared together. The writer puts out whatever boxes a
    // frame has, so boxes without names would make a file that reads back shifted.
    SpriteFileWriter noBoxes = HeroFile("Sprites/Hero.png");
    noBoxes.HitboxNames.clear();
    for (auto& animation : noBoxes.Animations)
        for (auto& frame : animation.Frames)
            frame.Boxes.clear();
    // An empty name still takes two bytes in the file, a length of 1 and the zero byte, and must
    // be saved that way again.
    noBoxes.Animations[0].Name = "";
    struct Case {
        const char* name;
        SpriteFileWriter file;
    } cases[] = {
        {"hitboxes and values at their fields' limits", HeroFile("Sprites/Hero.png")},
        {"no hitboxes, an empty name", noBoxes},
        {"no animations", empty},
    };
    // Set before any sprite is loaded, so that the offsets are in the frames by the time they are
    // saved. If the back end's offset shared a field with the frame's ID, the saved bytes would
    // differ.
    Graphics::Internal.MakeFrameBufferID = WriteBufferOffsets;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8> bytes = c.file.Build();
        WriteBytes("Sprites/Hero.bin", bytes);
        ISprite sprite("Sprites/Hero.bin");
        ASSERT_FALSE(sprite.LoadFailed);
        // The file with no animations has no frame to look at, so indexing it has to be skipped.
        if (sprite.FrameCount > 2)
            EXPECT_EQ(sprite.Animations[0].Frames[2].BufferOffset, 512);
        ASSERT_TRUE(sprite.SaveAnimation("Saved.bin"));
        EXPECT_EQ(ReadBytes("Saved.bin"), bytes) << "frame IDs included, whatever the back end keeps";
    }
}

TEST_F(SpriteFiles, ASecondFileIsAppendedAndCountsItsFramesOnTop) {
    WriteSheet("Sprites/Hero.png", 64, 32);
    WriteBytes("Sprites/Hero.bin", HeroFile("Sprites/Hero.png").Build());
    ISprite sprite("Sprites/Hero.bin");
    // Loading into a sprite that already has animations adds to them: 2 + 2 animations and 8 + 8
    // frames.
    ASSERT_TRUE(sprite.LoadAnimation("Sprites/Hero.bin"));
    EXPECT_EQ(sprite.Animations.size(), 4u);
    EXPECT_EQ(sprite.FrameCount, 16) << "a back end sizes its frame data by it";
    // Animation 3 is the second copy of "Run". Its offset is 3, the frames before it in its own
    // file, not the 11 before it in the sprite.
    EXPECT_EQ(sprite.Animations[3].FrameListOffset, 3) << "offsets count within their own file";
    // The second load takes its own reference to the sheet, and TearDown() checks that both are
    // given back.
    EXPECT_EQ(Users("Sprites/Hero.png"), 2);
}

TEST_F(SpriteFiles, FilesCutShortAtAnyOffsetFailCleanly) {
    WriteSheet("Sprites/Hero.png", 64, 32);
    std::vector<uint8> whole = HeroFile("Sprites/Hero.png").Build();
    // From the empty file up to one byte short of the whole. Cuts after the sheet names matter
    // most: the sheet may already be loaded by then and must be released when the rest fails.
    for (size_t size = 0; size < whole.size(); size++) {
        SCOPED_TRACE(size);
        WriteBytes("Sprites/Cut.bin", std::vector<uint8>(whole.begin(), whole.begin() + size));
        LogCapture log;
        ISprite sprite("Sprites/Cut.bin");
        // The errors are counted before ExpectEmpty() runs, so that they are those of the load
        // alone.
        int errors = log.Errors();
        ExpectEmpty(sprite);
        EXPECT_GE(errors, 1) << "every failed load says why";
        EXPECT_TRUE(log.Contains("Sprites/Cut.bin")) << "and which file";
    }
}

TEST_F(SpriteFiles, HostileFilesFailCleanly) {
    WriteSheet("Sprites/Hero.png", 64, 32);
    struct Case {
        const char* name;
        std::function<void(SpriteFileWriter&)> change;
        const char* message; // logged at error level
    } cases[] = {
        {"an animation count far past the file", [](SpriteFileWriter& f) { f.AnimationCount = 65535; },
            "Could not read \"Sprites/Bad.bin\": cut short in the animation list at byte"},
        {"a frame count far past the file", [](SpriteFileWriter& f) { f.Animations[1].FrameCountField = 65535; },
            "Could not read \"Sprites/Bad.bin\": cut short in an animation's frames at byte"},
        {"a hitbox count without its names", [](SpriteFileWriter& f) { f.HitboxCount = 255; },
            "Could not read \"Sprites/Bad.bin\": cut short at byte"},
        {"a sheet count without its names", [](SpriteFileWriter& f) { f.SheetCount = 255; },
            "Could not read \"Sprites/Bad.bin\": cut short at byte"},
        {"a sheet number past the sheets", [](SpriteFileWriter& f) { f.Animations[1].Frames[4].Sheet = 3; },
            "Sheet number 3 outside of range of sheet count 1! (Animation 1, Frame 4)"},
        {"a sheet number of 255", [](SpriteFileWriter& f) { f.Animations[0].Frames[0].Sheet = 255; },
            "Sheet number 255 outside of range of sheet count 1! (Animation 0, Frame 0)"},
        {"another magic", [](SpriteFileWriter&) {},
            "Could not read \"Sprites/Bad.bin\": not a sprite animation file (no \"SPR\" magic) at byte 0 of"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh valid file and changes one thing, so the message found
        // can be put down to that change. A sheet number of 3 fails, for example, because the file
        // has one sheet and just 0 is in range.
        SpriteFileWriter file = HeroFile("Sprites/Hero.png");
        c.change(file);
        std::vector<uint8> bytes = file.Build();
        // The magic is not a field of the writer, so this case changes nothing there and patches
        // the built bytes instead: index 3 is the zero that follows "SPR".
        if (c.name == std::string("another magic"))
            bytes[3] = 1;
        WriteBytes("Sprites/Bad.bin", bytes);
        LogCapture log;
        ISprite sprite("Sprites/Bad.bin");
        std::string text = log.Text();
        ExpectEmpty(sprite);
        EXPECT_NE(text.find(std::string("    ERROR: ") + c.message), std::string::npos) << text;
        EXPECT_NE(text.find("Sprites/Bad.bin"), std::string::npos) << "the file is named: " << text;
    }

    LogCapture log;
    // A file that is not there must leave the same empty sprite as a broken one, with an error of
    // its own.
    ISprite missing("Sprites/None.bin");
    EXPECT_TRUE(log.Contains("    ERROR: Couldn't open file 'Sprites/None.bin'!")) << log.Text();
    ExpectEmpty(missing);
}

// The position is clamped first, then the size to what is left. On the sheet of 32 by 16, a frame
// at X 24 with width 16 keeps 32 - 24 = 8, and one at (40, 20) ends up at (32, 16) with no size. A
// rectangle that just touches the edges is left alone.
TEST_F(SpriteFiles, FrameRectanglesOutsideTheirSheetAreCutToIt) {
    WriteSheet("Sprites/Small.png", 32, 16);
    struct Case {
        int x, y, width, height;
        std::vector<int> kept; // x, y, width, height after the load
    } cases[] = {
        {8, 4, 16, 8, {8, 4, 16, 8}},
        {0, 0, 32, 16, {0, 0, 32, 16}},
        {24, 0, 16, 8, {24, 0, 8, 8}},
        {0, 10, 8, 10, {0, 10, 8, 6}},
        {40, 20, 4, 4, {32, 16, 0, 0}},
        {0, 0, 65535, 65535, {0, 0, 32, 16}},
    };
    SpriteFileWriter file;
    file.Sheets = {"Small.png", "Missing.png"};
    SpriteFileWriter::Animation animation;
    for (const Case& c : cases)
        animation.Frames.push_back(MakeFrame(c.x, c.y, c.width, c.height));
    // This frame's sheet does not exist, so there is no size to cut it to. It goes last, after the
    // frames that match `cases` index for index.
    Frame onMissing = MakeFrame(40, 40, 8, 8);
    onMissing.Sheet = 1;
    animation.Frames.push_back(onMissing);
    file.Animations = {animation};
    WriteBytes("Sprites/Cut.bin", file.Build());

    LogCapture log;
    ISprite sprite("Sprites/Cut.bin");
    std::string text = log.Text();
    ASSERT_FALSE(sprite.LoadFailed);
    const std::vector<AnimFrame>& frames = sprite.Animations[0].Frames;
    for (size_t i = 0; i < std::size(cases); i++) {
        const AnimFrame& f = frames[i];
        EXPECT_EQ(std::vector<int>({f.X, f.Y, f.Width, f.Height}), cases[i].kept) << "frame " << i;
        // The pivot comes from the width as written, not as kept: the frame cut from 16 to 8 still
        // has -8.
        EXPECT_EQ(f.OffsetX, -cases[i].width / 2) << "the pivot stays";
    }
    EXPECT_EQ(frames.back().X, 40) << "a frame on a sheet that did not load is kept as read";
    // Frame 2 is the first that does not fit; frames 0 and 1 lie within the sheet.
    EXPECT_NE(text.find("  WARNING: Frame rectangle outside of sheet 0 was cut to it! (Animation 0, Frame 2)"),
        std::string::npos)
        << text;
}

// A sprite built in code that the file can hold, with one frame.
struct CodeSprite {
    ISprite Sprite;
    CodeSprite() {
        Sprite.AddAnimation("Idle", 1, 0);
        // Duration 4, a rectangle of 8 by 8 at (0, 0), both offsets -4 and ID 7. The sprite has no
        // hitboxes, so a case that wants one has to raise the sprite's count too.
        Sprite.AddFrame(4, 0, 0, 8, 8, -4, -4, 7);
    }
    // The frame is looked up anew at each call, as adding frames or animations can move the
    // vectors' contents. Don't keep the reference across such a call.
    AnimFrame& First() { return Sprite.Animations[0].Frames[0]; }
};

TEST_F(SpriteFiles, SavingRefusesWhatTheFileCannotHoldAndLeavesTheFileAlone) {
    struct Case {
        const char* name;
        std::function<void(CodeSprite&)> change;
        const char* message; // null: the sprite saves
    } cases[] = {
        {"values at the fields' limits",
            [](CodeSprite& s) {
                s.First().ID = 65535;
                s.First().Duration = -32768;
                s.First().OffsetX = 32767;
                s.Sprite.Animations[0].Name[0] = '\0';
                // The length byte counts the closing zero, so 254 characters give 255, the most it
                // can hold. The case with 255 characters below is the first that does not fit.
                s.Sprite.AddAnimation(std::string(254, 'n').c_str(), 65535, 255);
            },
            NULL},
        {"a frame ID past 16 bits", [](CodeSprite& s) { s.First().ID = 65536; },
            "The ID 65536 of animation 0, frame 0 is outside 0 to 65535"},
        {"a duration that would read back negative", [](CodeSprite& s) { s.First().Duration = 40000; },
            "The duration 40000 of animation 0, frame 0 is outside -32768 to 32767"},
        {"a negative X", [](CodeSprite& s) { s.First().X = -1; }, "X -1 of animation 0, frame 0 is outside 0 to 65535"},
        {"an offset past 16 bits", [](CodeSprite& s) { s.First().OffsetY = -40000; },
            "The offset Y -40000 of animation 0, frame 0 is outside -32768 to 32767"},
        {"a frame whose hitboxes differ from the file's count", [](CodeSprite& s) { s.First().SetBoxCount(1); },
            "The hitbox count 1 of animation 0, frame 0 is outside 0 to 0"},
        {"a hitbox edge past 16 bits",
            [](CodeSprite& s) {
                // The sprite's count is raised along with the frame's, or the save would be
                // refused for differing counts before it came to the edge.
                s.Sprite.CollisionBoxCount = 1;
                s.First().SetBoxCount(1);
                s.First().Boxes[0].Right = 32768;
            },
            "A hitbox edge 32768 of animation 0, frame 0 is outside -32768 to 32767"},
        {"a name too long for its length byte",
            [](CodeSprite& s) { s.Sprite.AddAnimation(std::string(255, 'n').c_str(), 1, 0); },
            "The name length 255 of animation 1 is outside 0 to 254"},
        {"a loop frame past a byte", [](CodeSprite& s) { s.Sprite.Animations[0].FrameToLoop = 256; },
            "The loop frame 256 of animation 0 is outside 0 to 255"},
        {"more sheets than a byte counts",
            [](CodeSprite& s) {
                for (int i = 0; i < 256; i++) {
                    // The sheets and their names are parallel lists, so both grow together; 256 is
                    // one more than a byte can count.
                    s.Sprite.Spritesheets.push_back(NULL);
                    s.Sprite.SpritesheetFilenames.push_back(StringUtils::Duplicate("Sprites/None.png"));
                }
            },
            "The sheet count 256 is outside 0 to 255"},
        {"more frames than 16 bits count",
            [](CodeSprite& s) {
                // With the frame that CodeSprite starts with, this makes 65536, one more than the
                // field can hold.
                for (int i = 0; i < 65535; i++)
                    s.Sprite.AddFrame(1, 0, 0, 1, 1, 0, 0);
            },
            "The frame count 65536 of animation 0 is outside 0 to 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodeSprite sprite;
        c.change(sprite);
        // Written anew for each case, because the case that saves replaces it. A refused save must
        // leave this text as it is, so the values have to be checked before the file is opened for
        // writing.
        WriteTextFile("Kept.bin", "an older file");
        LogCapture log;
        bool saved = sprite.Sprite.SaveAnimation("Kept.bin");
        std::string text = log.Text();
        if (!c.message) {
            EXPECT_TRUE(saved) << text;
            continue;
        }
        EXPECT_FALSE(saved);
        EXPECT_NE(text.find(std::string("    ERROR: Couldn't save sprite to 'Kept.bin': ") + c.message + "!"),
            std::string::npos)
            << text;
        EXPECT_EQ(ReadTextFile("Kept.bin"), "an older file");
    }

    CodeSprite sprite;
    LogCapture log;
    // The sprite itself could be saved here; the folder is missing, so the failure comes from
    // opening the file and has its own message.
    EXPECT_FALSE(sprite.Sprite.SaveAnimation("No/Such/Folder/Hero.bin"));
    EXPECT_TRUE(log.Contains("    ERROR: Couldn't open file 'No/Such/Folder/Hero.bin'!")) << log.Text();
}

TEST_F(SpriteFiles, SpritesBuiltInCodeCountAndFindTheirFrames) {
    ISprite sprite;
    EXPECT_TRUE(sprite.LoadFailed) << "a sprite built in code has no file";
    sprite.AddFrame(1, 0, 0, 8, 8, 0, 0); // no animation yet: nothing
    sprite.AddAnimation("Walk", 2, 1, 3);
    // Without an animation number the frame goes to the animation added last, so these two belong
    // to the first "Walk".
    sprite.AddFrame(5, 8, 0, 8, 8, -4, -8);
    sprite.AddFrame(5, 16, 0, 8, 8, -4, -8, 9);
    sprite.AddAnimation("Walk", 1, 0);
    // With nine numbers, the first one picks the animation, here the second "Walk".
    sprite.AddFrame(1, 3, 1, 2, 2, 0, 0, 4, 5);
    sprite.AddFrame(7, 3, 1, 2, 2, 0, 0, 4, 5); // no animation 7: nothing
    // Two frames in the first animation and one in the second; the two calls that found no
    // animation are not counted. Removing the first animation's frames below brings it down to 1.
    EXPECT_EQ(sprite.FrameCount, 3);
    const AnimFrame& second = sprite.Animations[0].Frames[1];
    EXPECT_EQ(std::vector<int>({second.X, second.Duration, second.ID, second.SheetNumber, second.BoxCount}),
        std::vector<int>({16, 5, 9, 0, 0}));
    EXPECT_EQ(sprite.Animations[0].FrameCount, 0) << "only a file's animations count what they stored";
    EXPECT_EQ(sprite.Animations[0].Frames[0].ID, 0);
    EXPECT_EQ(sprite.FindAnimation("Walk"), 0) << "the first of two";
    EXPECT_EQ(sprite.FindAnimation("walk"), -1);
    EXPECT_EQ(sprite.FindAnimation(NULL), -1);

    sprite.RemoveFrames(0);
    EXPECT_EQ(sprite.FrameCount, 1);
    EXPECT_TRUE(sprite.Animations[0].Frames.empty());
    // There is no animation 5, and the call must do nothing.
    sprite.RemoveFrames(5);
    sprite.RefreshGraphicsID();
    // One call in the whole test: adding and removing frames does not reach the back end until
    // RefreshGraphicsID() is called.
    EXPECT_EQ(RecordingBackend::CallsOf("MakeFrameBufferID").size(), 1u);
}

TEST_F(SpriteFiles, CopiedFramesAndLinkedAnimationsOutliveTheirSprite) {
    WriteSheet("Sprites/Hero.png", 64, 32);
    WriteBytes("Sprites/Hero.bin", HeroFile("Sprites/Hero.png").Build());
    std::unique_ptr<ISprite> source(new ISprite("Sprites/Hero.bin"));
    ASSERT_FALSE(source->LoadFailed);

    // What an animator keeps: a copy of an animation's frames.
    std::vector<AnimFrame> kept = source->Animations[0].Frames;
    // Assigning to an existing frame is checked apart from the vector's copy, since copy
    // assignment and copy construction are separate operations and both must duplicate the boxes.
    AnimFrame assigned;
    assigned = source->Animations[1].Frames[0];
    ISprite linked;
    linked.LinkAnimation(source->Animations);
    // From here on the source's own names and boxes are gone. If a copy still pointed to them, the
    // checks below would read freed memory.
    source.reset();

    EXPECT_EQ(kept[0].Boxes[1].Right, 12);
    EXPECT_EQ(assigned.Boxes[0].Left, -32768);
    ASSERT_EQ(linked.Animations.size(), 2u);
    EXPECT_STREQ(linked.Animations[1].Name, "Run");
    // The linked sprite counts the frames it was given, 3 + 5, though it loaded no file itself.
    EXPECT_EQ(linked.FrameCount, 8);
    EXPECT_EQ(linked.Animations[0].Frames[2].Boxes[0].Top, -20);
}

// The parser alone, with no sheet made: the file's records, each sheet
// name and each frame visited in the file's order (the sheets first),
// sheet numbers counted on top of the loader's own sheets, and a file that
// fails visited up to its failure and left with no records.
struct Visits : SpriteFile::Visitor {
    std::vector<std::string> Seen;
    // The name is copied into a string at once, so the record of the visit doesn't depend on how
    // long the parser keeps its text.
    void Sheet(const char* name) override { Seen.push_back(std::string("sheet ") + name); }
    void Frame(int animation, int index, AnimFrame*) override {
        Seen.push_back("frame " + std::to_string(animation) + "." + std::to_string(index));
    }
};

TEST(SpriteFileRecords, TheParserVisitsSheetsThenFramesAndCountsTheLoadersSheets) {
    SpriteFileWriter writer;
    writer.Sheets = {"A.png", "./B.gif"};
    SpriteFileWriter::Animation idle;
    idle.Name = "Idle";
    // Sheet numbers 1 and 3, though the file names two sheets. With two sheets already in the
    // loader the range is 0 to 3 and both frames pass; with none it is 0 to 1 and the second frame
    // fails.
    idle.Frames = {SpriteFileWriter::MakeFrame(1, 0, 0, 8, 8, -4, -8), SpriteFileWriter::MakeFrame(3, 8, 0, 8, 8, 0, 0)};
    writer.Animations = {idle};
    std::vector<uint8> bytes = writer.Build();

    struct Case {
        int32 SheetsBefore;
        bool Reads;
        std::vector<std::string> Seen;
    } cases[] = {
        {2, true, {"sheet A.png", "sheet ./B.gif", "frame 0.0", "frame 0.1"}},
        {0, false, {"sheet A.png", "sheet ./B.gif", "frame 0.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.SheetsBefore);
        LogCapture log;
        SpriteFile file;
        Visits visits;
        // The same bytes are read in both cases, so the result depends on the number of earlier
        // sheets alone.
        EXPECT_EQ(file.Read(bytes.data(), bytes.size(), "Sprites/X.bin", c.SheetsBefore, &visits), c.Reads);
        EXPECT_EQ(visits.Seen, c.Seen);
        if (c.Reads) {
            // The loader's earlier sheets widen the range of sheet numbers but are not added to
            // the file's own list of names.
            ASSERT_EQ(file.SheetNames.size(), 2u);
            EXPECT_STREQ(file.SheetNames[1], "./B.gif") << "as the file gives it";
            ASSERT_EQ(file.Animations.size(), 1u);
            EXPECT_STREQ(file.Animations[0].Name, "Idle");
            EXPECT_EQ(file.FrameCount, 2);
            EXPECT_EQ(file.Animations[0].Frames[0].OffsetY, -8);
            EXPECT_EQ(SpriteFile::Write(file.SheetNames, file.BoxCount, file.Animations), bytes)
                << "the records write back as the file";
        }
        else {
            // The records are cleared although two sheets and a frame were already visited. A
            // visitor that acts on its visits has to undo that itself when Read() returns false.
            EXPECT_TRUE(file.SheetNames.empty() && file.Animations.empty() && file.FrameCount == 0);
            EXPECT_TRUE(log.Contains("Sheet number 3 outside of range of sheet count 2! (Animation 0, Frame 1)"))
                << log.Text();
        }
    }
}

} // namespace
