// Palette files: every format written from palettes and read back, in
// both native orders; what each reader does with a file that stops early
// or holds more than it may store; the row masks; and the choice of the
// format by the path.

#include "LogCapture.h"
#include "TestUtils.h"

#include <Engine/Graphics.h>
#include <Engine/ResourceTypes/ImageFormats/ImageFormat.h>
#include <Engine/ResourceTypes/PaletteFile.h>
#include <Engine/ResourceTypes/ResourceManager.h>

#include <SDL.h>
#include <sys/stat.h>

#include <functional>

namespace {

typedef std::vector<uint8> Bytes;
typedef PaletteFile::Palette Palette;

// 256 palettes, as the global ones are.
struct Palettes {
    Palette P[PaletteFile::PALETTES];
    explicit Palettes(uint32 fill = 0) {
        for (Palette& palette : P)
            for (uint32& color : palette)
                color = fill;
    }
};

// The colour order palettes are read and written in; the tests of both
// orders set it.
uint32 Order = SDL_PIXELFORMAT_ARGB8888;

ImageOptions InOrder() {
    ImageOptions options;
    options.PixelFormat = Order;
    return options;
}

// Distinct opaque colours in that order: palette p, colour i.
uint32 Sample(int p, int i) {
    uint32 argb = 0xFF000000 | (uint32)(i * 7 + p * 13) << 16 | (uint32)(255 - i) << 8 | (uint32)((i * 31 + p) & 0xFF);
    return ImageFormat::ToNative(argb, Order);
}

Palettes Samples() {
    Palettes palettes;
    for (int p = 0; p < PaletteFile::PALETTES; p++)
        for (int i = 0; i < PaletteFile::COLORS; i++)
            palettes.P[p][i] = Sample(p, i);
    return palettes;
}

// Which of the 16 rows of a palette hold the sample colours: '#' a row that
// does, '.' a row that is still `fill`, '?' anything else.
std::string Rows(const Palette palette, int p, uint32 fill = 0) {
    std::string rows;
    for (int row = 0; row < 16; row++) {
        bool sample = true, filled = true;
        for (int i = row * 16; i < row * 16 + 16; i++) {
            sample = sample && palette[i] == Sample(p, i);
            filled = filled && palette[i] == fill;
        }
        rows += sample ? '#' : filled ? '.' : '?';
    }
    return rows;
}

class PaletteFiles : public ::testing::TestWithParam<uint32> {
protected:
    void SetUp() override { Order = GetParam(); }
    void TearDown() override { Order = SDL_PIXELFORMAT_ARGB8888; }
};

// Each format, written from the sample palettes and read into empty ones.
struct RoundTrip {
    const char* Name;
    std::function<bool(const Palettes&, Bytes*)> Write;
    std::function<bool(const Bytes&, Palettes*)> Read;
    int Palettes; // how many palettes the file holds, from 0
};

const uint16 AllRows[8] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

std::vector<RoundTrip> RoundTrips() {
    return {
        {"act", [](const Palettes& in, Bytes* out) { *out = PaletteFile::WriteACT(in.P[0], Order); return true; },
            [](const Bytes& b, Palettes* p) { return PaletteFile::ReadACT(b.data(), b.size(), p->P[0], 0, InOrder()); }, 1},
        {"col", [](const Palettes& in, Bytes* out) { *out = PaletteFile::WriteCOL(in.P[0], Order); return true; },
            [](const Bytes& b, Palettes* p) { return PaletteFile::ReadCOL(b.data(), b.size(), p->P[0], 0, InOrder()); }, 1},
        {"zpal",
            [](const Palettes& in, Bytes* out) {
                std::vector<uint16> masks(3, 0xFFFF);
                *out = PaletteFile::WriteZPAL(in.P, masks.data(), 3, Order);
                return true;
            },
            [](const Bytes& b, Palettes* p) { return PaletteFile::ReadZPAL(b.data(), b.size(), p->P, 0, InOrder()); }, 3},
        {"gif", [](const Palettes& in, Bytes* out) { return PaletteFile::WriteGIF(in.P[0], Order, out); },
            [](const Bytes& b, Palettes* p) { return PaletteFile::ReadGIF(b.data(), b.size(), "x.gif", p->P[0], 0, InOrder()); },
            1},
        {"png", [](const Palettes& in, Bytes* out) { return PaletteFile::WritePNG(in.P[0], Order, out); },
            [](const Bytes& b, Palettes* p) { return PaletteFile::ReadPNG(b.data(), b.size(), "x.png", p->P[0], InOrder()); },
            1},
        {"stage config",
            [](const Palettes& in, Bytes* out) { *out = PaletteFile::WriteRSDKStageConfig(in.P, AllRows, Order); return true; },
            [](const Bytes& b, Palettes* p) { return PaletteFile::ReadRSDKStageConfig(b.data(), b.size(), p->P, InOrder()); }, 8},
        {"game config",
            [](const Palettes& in, Bytes* out) { *out = PaletteFile::WriteRSDKGameConfig(in.P, AllRows, Order); return true; },
            [](const Bytes& b, Palettes* p) { return PaletteFile::ReadRSDKGameConfig(b.data(), b.size(), p->P, InOrder()); }, 8},
    };
}

TEST_P(PaletteFiles, EveryFormatReadsBackAsItWasWritten) {
    Palettes samples = Samples();
    for (const RoundTrip& format : RoundTrips()) {
        Bytes bytes;
        ASSERT_TRUE(format.Write(samples, &bytes)) << format.Name;
        Palettes read;
        EXPECT_TRUE(format.Read(bytes, &read)) << format.Name;
        for (int p = 0; p < format.Palettes; p++)
            EXPECT_EQ(Rows(read.P[p], p), "################") << format.Name << " palette " << p;
        EXPECT_EQ(Rows(read.P[format.Palettes], format.Palettes), "................")
            << format.Name << ": the palette after the file's";
    }
}

// A file cut anywhere never makes a reader look past its end (the address
// sanitizer watches the exact-size copy), and leaves every row it does not
// hold whole as it was.
TEST_P(PaletteFiles, AFileThatStopsEarlyStoresOnlyTheRowsItHoldsWhole) {
    Palettes samples = Samples();
    for (const RoundTrip& format : RoundTrips()) {
        Bytes whole;
        ASSERT_TRUE(format.Write(samples, &whole));
        for (size_t size = 0; size < whole.size(); size++) {
            Bytes cut(whole.begin(), whole.begin() + (long)size);
            Palettes read(0x12345678);
            format.Read(cut, &read);
            for (int p = 0; p <= format.Palettes; p++) {
                std::string rows = Rows(read.P[p], p, 0x12345678);
                ASSERT_EQ(rows.find('?'), std::string::npos)
                    << format.Name << " cut to " << size << " bytes, palette " << p << ": " << rows;
            }
        }
    }
}

// The row count of the raw formats, by the bytes they stop at.
TEST_P(PaletteFiles, ARawTableThatStopsInsideARowKeepsThatRow) {
    Palettes samples = Samples();
    Bytes act = PaletteFile::WriteACT(samples.P[0], Order);
    struct Case {
        size_t Size;
        const char* Rows;
    } cases[] = {
        {0, "................"},
        {47, "................"},
        {48, "#..............."},
        {100, "##.............."},
        {767, "###############."},
        {768, "################"},
    };
    for (const Case& c : cases) {
        Palettes read;
        EXPECT_TRUE(PaletteFile::ReadACT(act.data(), c.Size, read.P[0], 0, InOrder()));
        EXPECT_EQ(Rows(read.P[0], 0), c.Rows) << c.Size << " bytes";
    }
    // A ".col" file shorter than its header yields nothing.
    Bytes col = PaletteFile::WriteCOL(samples.P[0], Order);
    Palettes read;
    PaletteFile::ReadCOL(col.data(), 7, read.P[0], 0, InOrder());
    EXPECT_EQ(Rows(read.P[0], 0), "................");
}

INSTANTIATE_TEST_SUITE_P(NativeOrders, PaletteFiles,
    ::testing::Values((uint32)SDL_PIXELFORMAT_ARGB8888, (uint32)SDL_PIXELFORMAT_ABGR8888),
    [](const ::testing::TestParamInfo<uint32>& info) {
        return std::string(info.param == SDL_PIXELFORMAT_ARGB8888 ? "ARGB" : "ABGR");
    });

// A set bit of the mask keeps its row in ".act", ".col" and ".gif"; the
// file is still read from its first byte, so row 1 comes from bytes 48 on.
TEST(PaletteFileMasks, ASetBitKeepsItsRowInTheRawTablesAndGIF) {
    Palettes samples = Samples();
    Bytes act = PaletteFile::WriteACT(samples.P[0], Order);
    Bytes col = PaletteFile::WriteCOL(samples.P[0], Order);
    Bytes gif;
    ASSERT_TRUE(PaletteFile::WriteGIF(samples.P[0], Order, &gif));
    for (uint16 mask : {0x0001, 0x8001, 0xFFFE}) {
        std::string expected;
        for (int row = 0; row < 16; row++)
            expected += mask & (1 << row) ? '.' : '#';
        Palettes a, c, g;
        PaletteFile::ReadACT(act.data(), act.size(), a.P[0], mask, InOrder());
        PaletteFile::ReadCOL(col.data(), col.size(), c.P[0], mask, InOrder());
        PaletteFile::ReadGIF(gif.data(), gif.size(), "x.gif", g.P[0], mask, InOrder());
        EXPECT_EQ(Rows(a.P[0], 0), expected) << "act, mask " << mask;
        EXPECT_EQ(Rows(c.P[0], 0), expected) << "col, mask " << mask;
        EXPECT_EQ(Rows(g.P[0], 0), expected) << "gif, mask " << mask;
    }
}

// In ".zpal" and the RSDK banks a set bit means the row is in the file.
TEST(PaletteFileMasks, ASetBitMeansTheRowIsInTheFileForZPALAndRSDKBanks) {
    Palettes samples = Samples();
    const uint16 masks[8] = {0x8001, 0, 0xFFFF, 0x0002, 0, 0, 0, 0x4000};
    Bytes zpal = PaletteFile::WriteZPAL(samples.P, masks, 8, Order);
    EXPECT_EQ(zpal.size(), 8u + 8 * 2 + (2 + 16 + 1 + 1) * 48) << "only the rows named are stored";
    Bytes stage = PaletteFile::WriteRSDKStageConfig(samples.P, masks, Order);
    Palettes z, s;
    EXPECT_TRUE(PaletteFile::ReadZPAL(zpal.data(), zpal.size(), z.P, 0, InOrder()));
    EXPECT_TRUE(PaletteFile::ReadRSDKStageConfig(stage.data(), stage.size(), s.P, InOrder()));
    const char* expected[8] = {"#..............#", "................", "################", ".#..............",
        "................", "................", "................", "..............#."};
    for (int p = 0; p < 8; p++) {
        EXPECT_EQ(Rows(z.P[p], p), expected[p]) << "zpal palette " << p;
        EXPECT_EQ(Rows(s.P[p], p), expected[p]) << "stage config palette " << p;
    }
}

// Palettes of a ".zpal" file go from the palette named on and never past
// the last; another magic changes nothing.
TEST(PaletteFileZPAL, PalettesStopAtTheLastAndAnotherMagicChangesNothing) {
    Palettes samples = Samples();
    std::vector<uint16> masks(3, 0xFFFF);
    Bytes zpal = PaletteFile::WriteZPAL(samples.P, masks.data(), 3, Order);
    Palettes read;
    EXPECT_TRUE(PaletteFile::ReadZPAL(zpal.data(), zpal.size(), read.P, 254, InOrder()));
    EXPECT_EQ(Rows(read.P[254], 0), "################");
    EXPECT_EQ(Rows(read.P[255], 1), "################");
    EXPECT_EQ(Rows(read.P[253], 253), "................");

    zpal[0] = 'X';
    Palettes other;
    LogCapture log;
    EXPECT_FALSE(PaletteFile::ReadZPAL(zpal.data(), zpal.size(), other.P, 0, InOrder(), "Other.zpal"));
    EXPECT_EQ(Rows(other.P[0], 0), "................");
    Bytes stage = PaletteFile::WriteRSDKStageConfig(samples.P, AllRows, Order);
    stage[2] = 'X';
    EXPECT_FALSE(PaletteFile::ReadRSDKStageConfig(stage.data(), stage.size(), other.P, InOrder(), "StageConfig.bin"));
    EXPECT_EQ(Rows(other.P[0], 0), "................");
    EXPECT_TRUE(log.Contains("Could not read \"Other.zpal\": not a ZPAL palette file at byte 0")) << log.Text();
    EXPECT_TRUE(log.Contains("Could not read \"StageConfig.bin\": not an RSDK configuration at byte 0"))
        << log.Text();
}

// A PNG without a palette, and bytes that are no image, change nothing.
TEST(PaletteFileImages, ImagesWithoutAPaletteChangeNothing) {
    Palettes read;
    Bytes junk = {'G', 'I', 'F', '8', '9', 'a', 1, 2, 3};
    LogCapture log;
    EXPECT_FALSE(PaletteFile::ReadGIF(junk.data(), junk.size(), "junk.gif", read.P[0], 0, InOrder()));
    EXPECT_FALSE(PaletteFile::ReadPNG(junk.data(), junk.size(), "junk.png", read.P[0], InOrder()));
    EXPECT_EQ(Rows(read.P[0], 0), "................");
    EXPECT_FALSE(Graphics::UsePalettes) << "the paletted-loading switch is put back";
}

TEST(PaletteFileFormats, TheFormatIsTheFirstKnownTextInThePath) {
    struct Case {
        const char* Path;
        PaletteFile::Format Format;
    } cases[] = {
        {"Palettes/Main.act", PaletteFile::FORMAT_ACT},
        {"palette.act.bak", PaletteFile::FORMAT_ACT},
        {"title.PNG", PaletteFile::FORMAT_PNG},
        {"a.gif.col", PaletteFile::FORMAT_COL}, // ".col" comes before ".gif" in the list
        {"x.zpal", PaletteFile::FORMAT_ZPAL},
        {"Stages/Level1/StageConfig.bin", PaletteFile::FORMAT_RSDK_STAGE},
        {"Data/Game/gameconfig.BIN", PaletteFile::FORMAT_RSDK_GAME},
        {"Stages/Level1/StageConfig.bin.act", PaletteFile::FORMAT_RSDK_STAGE},
        {"palette.txt", PaletteFile::FORMAT_UNKNOWN},
        {"", PaletteFile::FORMAT_UNKNOWN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaletteFile::FormatOf(c.Path), c.Format) << c.Path;
    EXPECT_EQ(PaletteFile::FormatOf(NULL), PaletteFile::FORMAT_UNKNOWN);
}

// Loading from the game's resources into the palettes given.
class PaletteFileLoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(Saved, sizeof Saved), nullptr);
        ASSERT_EQ(chdir(Dir.Path.c_str()), 0);
        mkdir("Resources", 0777);
        ResourceManager::Init(NULL, NULL);
    }
    void TearDown() override {
        ResourceManager::Dispose();
        ASSERT_EQ(chdir(Saved), 0);
    }
    void WriteResource(const std::string& name, const Bytes& bytes) {
        WriteTextFile("Resources/" + name, std::string(bytes.begin(), bytes.end()));
    }
    bool Load(int palette, const char* path, uint16 keepMask) {
        return PaletteFile::Load(Into.P, palette, path, keepMask, InOrder());
    }
    TempDir Dir;
    char Saved[4096];
    Palettes Into{0x12345678};
};

TEST_F(PaletteFileLoad, UnknownKindsAreLoggedAndMissingFilesChangeNothingSilently) {
    Palettes samples = Samples();
    WriteResource("palette.txt", PaletteFile::WriteACT(samples.P[0], Order));
    WriteResource("Main.act", PaletteFile::WriteACT(samples.P[0], Order));
    {
        LogCapture log;
        EXPECT_FALSE(Load(3, "palette.txt", 0));
        EXPECT_NE(log.Text().find("Cannot read palette \"palette.txt\"!"), std::string::npos) << log.Text();
    }
    {
        LogCapture log;
        EXPECT_FALSE(Load(3, "Missing.act", 0));
        EXPECT_EQ(log.Errors(), 0);
    }
    EXPECT_FALSE(Load(-1, "Main.act", 0));
    EXPECT_FALSE(Load(PaletteFile::PALETTES, "Main.act", 0));
    EXPECT_EQ(Rows(Into.P[3], 3, 0x12345678), "................");

    EXPECT_TRUE(Load(3, "Main.act", 0x0002));
    EXPECT_EQ(Rows(Into.P[3], 0, 0x12345678), "#.##############") << "row 1 is kept";
}

// A file cut short keeps the rows it holds and says which file it was.
TEST_F(PaletteFileLoad, FilesCutShortStoreWhatTheyHoldAndAreLogged) {
    Palettes samples = Samples();
    const uint16 rows[PaletteFile::RSDK_BANKS] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    struct Case {
        const char* Path;
        Bytes Whole;
        size_t Keep;
        std::string Error;
        bool Changed;
    } cases[] = {
        {"Short.act", PaletteFile::WriteACT(samples.P[0], Order), 100,
            "Could not read \"Short.act\": cut short at byte 96 of 100!", true},
        {"Short.zpal", PaletteFile::WriteZPAL(samples.P, rows, 1, Order), 60,
            "Could not read \"Short.zpal\": cut short at byte 58 of 60!", true},
        {"StageConfig.bin", PaletteFile::WriteRSDKStageConfig(samples.P, rows, Order), 7,
            "Could not read \"StageConfig.bin\": cut short at byte 6 of 7!", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        Into.P[0][0] = 0;
        WriteResource(c.Path, Bytes(c.Whole.begin(), c.Whole.begin() + c.Keep));
        LogCapture log;
        EXPECT_EQ(Load(0, c.Path, 0), c.Changed);
        EXPECT_TRUE(log.Contains(c.Error)) << log.Text();
        EXPECT_EQ(log.Errors(), 1);
    }
    EXPECT_EQ(Into.P[0][0], 0u) << "the stage configuration held no row";
    EXPECT_EQ(Into.P[0][16], Sample(0, 16)) << "the ACT file's second row was whole";
}

} // namespace
