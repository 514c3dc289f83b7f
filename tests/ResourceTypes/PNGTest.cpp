/*
 * Compares PNG::Load with a second decode of the same file through libspng, then gives it damaged,
 * cut and oversized input and checks the errors it logs. DecodeReference supplies the expected
 * header, pixels and palette; the suite tests load each file under several Options and compare
 * word by word. Those tests depend on a test data folder and are guarded by SKIP_WITHOUT_TESTDATA,
 * while the rest make their own input. The last test turns to saving, for PNG and JPEG alike.
 */
#include "ImageTestUtils.h"
#include "LogCapture.h"
#include "TestUtils.h"

#include <Engine/ResourceTypes/ImageFormats/JPEG.h>
#include <Engine/ResourceTypes/ImageFormats/PNG.h>

#include <dirent.h>
#include <set>
#include <spng.h>

namespace {

// Releases the image at the end of its scope, also when an ASSERT returns early or a loop
// continues.
typedef LoadedImage<PNG> LoadedPNG;

// The files of a folder whose names end in ".png", sorted.
std::vector<std::string> PNGFiles(const std::string& dir) {
    // readdir promises no order; the set sorts the names so that runs are repeatable.
    std::set<std::string> names;
    // A folder that cannot be opened yields an empty list and no error, which is why the tests
    // also check how many files they saw.
    if (DIR* folder = opendir(dir.c_str())) {
        while (dirent* entry = readdir(folder)) {
            std::string name = entry->d_name;
            // The length test comes first because size() - 4 would wrap around for a shorter name
            // and make compare throw. The match is case-sensitive, and a file called just ".png"
            // is left out.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
                names.insert(name);
        }
        closedir(folder);
    }
    return std::vector<std::string>(names.begin(), names.end());
}

// What the file should show, made by libspng along another path than the
// loader's: 16-bit RGBA with the transparency applied, each sample cut to
// its high byte. Words are ARGB.
struct Reference {
    spng_ihdr Header;
    // One word per pixel, row after row, in the same order as the loader's Data.
    std::vector<uint32> Pixels;
    std::vector<uint32> Palette; // PLTE entries as 0xRRGGBB
};

// Returns false as soon as the header, the size or the pixels cannot be read; the later steps are
// then skipped through `ok`. A file without a palette is no failure and leaves Palette empty.
bool DecodeReference(const std::string& path, Reference* out) {
    std::string file = ReadBinaryFile(path);
    spng_ctx* ctx = spng_ctx_new(0);
    // libspng reads from this memory without copying it, so `file` has to outlive the context.
    spng_set_png_buffer(ctx, file.data(), file.size());
    size_t size = 0;
    bool ok = spng_get_ihdr(ctx, &out->Header) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_RGBA16, &size) == 0;
    // The size is in bytes and each sample takes two, so a pixel is four samples or 8 bytes. If
    // the header could not be read, size is still 0 and the vector is empty.
    std::vector<uint16> samples(size / 2);
    ok = ok && spng_decode_image(ctx, samples.data(), size, SPNG_FMT_RGBA16, SPNG_DECODE_TRNS) == 0;
    spng_plte palette;
    if (ok && spng_get_plte(ctx, &palette) == 0)
        for (uint32 i = 0; i < palette.n_entries; i++)
            out->Palette.push_back(
                (uint32)palette.entries[i].red << 16 | palette.entries[i].green << 8 | palette.entries[i].blue);
    spng_ctx_free(ctx);
    // Steps through R, G, B, A groups. A 16-bit sample of 0x1234 contributes 0x12.
    for (size_t i = 0; ok && i + 3 < samples.size(); i += 4)
        out->Pixels.push_back((uint32)(samples[i + 3] >> 8) << 24 | (uint32)(samples[i] >> 8) << 16 |
                              (uint32)(samples[i + 1] >> 8) << 8 | (uint32)(samples[i + 2] >> 8));
    return ok;
}

// Turns ARGB into ABGR and back: 0xFF010203 becomes 0xFF030201, with alpha and green left in
// place.
uint32 SwapRedBlue(uint32 c) {
    return (c & 0xFF00FF00) | (c & 0xFF) << 16 | (c >> 16 & 0xFF);
}

class PNGLoad : public ImageLoaderTest {
protected:
    TempDir Dir;
};

// Every valid file of the suite, in both pixel orders; indexed files too,
// which without palettes become colour like the rest.
TEST_F(PNGLoad, SuiteFilesDecodeToTheReferencePixels) {
    SKIP_WITHOUT_TESTDATA("png/pngsuite");
    std::string dir = TestDataDir() + "/png/pngsuite/";
    std::vector<std::string> files = PNGFiles(dir);
    // An empty or half-filled folder would otherwise let the loop pass without testing much.
    EXPECT_GE(files.size(), 150u);
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        Reference reference;
        ASSERT_TRUE(DecodeReference(dir + name, &reference));
        // The third run asks for palettes on files that have no indexed pixels: the option must
        // make no difference to them.
        struct Run {
            uint32 format;
            bool palettes;
        } runs[] = {{SDL_PIXELFORMAT_ARGB8888, false}, {SDL_PIXELFORMAT_ABGR8888, false},
            {SDL_PIXELFORMAT_ARGB8888, true}};
        for (const Run& run : runs) {
            if (run.palettes && reference.Header.color_type == SPNG_COLOR_TYPE_INDEXED)
                continue; // those stay indexed: the next test
            Options.PixelFormat = run.format;
            Options.KeepIndices = run.palettes;
            LoadedPNG png(PNG::Load(("file://" + dir + name).c_str(), Options));
            ASSERT_TRUE(png);
            ASSERT_EQ(png->Width, reference.Header.width);
            ASSERT_EQ(png->Height, reference.Header.height);
            EXPECT_FALSE(png->Paletted);
            EXPECT_EQ(png->Colors, nullptr);
            size_t wrong = 0;
            for (size_t i = 0; i < reference.Pixels.size(); i++) {
                uint32 want = run.format == SDL_PIXELFORMAT_ABGR8888 ? SwapRedBlue(reference.Pixels[i])
                                                                      : reference.Pixels[i];
                // `wrong` goes up for each mismatch, but only the first three are printed, so a
                // badly decoded image does not flood the output.
                if (png->Data[i] != want && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << i << ": 0x" << std::hex << png->Data[i] << ", expected 0x" << want;
            }
            EXPECT_EQ(wrong, 0u);
        }
    }
}

TEST_F(PNGLoad, IndexedSuiteFilesKeepTheirIndicesWithPalettes) {
    SKIP_WITHOUT_TESTDATA("png/pngsuite");
    std::string dir = TestDataDir() + "/png/pngsuite/";
    // With this set, Data holds palette indices instead of colour words, and the colours have to
    // be looked up in Colors.
    Options.KeepIndices = true;
    int indexedFiles = 0;
    for (const std::string& name : PNGFiles(dir)) {
        SCOPED_TRACE(name);
        Reference reference;
        ASSERT_TRUE(DecodeReference(dir + name, &reference));
        if (reference.Header.color_type != SPNG_COLOR_TYPE_INDEXED)
            continue;
        indexedFiles++;
        for (uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888}) {
            Options.PixelFormat = format;
            LoadedPNG png(PNG::Load(("file://" + dir + name).c_str(), Options));
            ASSERT_TRUE(png);
            ASSERT_TRUE(png->Paletted);
            // The table has 256 entries however few the file defines, so an index of any byte
            // value stays inside it.
            ASSERT_EQ(png->NumPaletteColors, 256);
            // The palette is opaque (its transparency is not applied) and
            // padded with zeros.
            for (uint32 i = 0; i < 256; i++) {
                // A file entry 0x102030 is expected as 0xFF102030, or as 0xFF302010 in ABGR order.
                // Entries past the file's own palette are 0 in both orders.
                uint32 want = i < reference.Palette.size() ? 0xFF000000 | reference.Palette[i] : 0;
                if (format == SDL_PIXELFORMAT_ABGR8888)
                    want = SwapRedBlue(want);
                ASSERT_EQ(png->Colors[i], want) << "entry " << i;
            }
            size_t wrong = 0;
            for (size_t i = 0; i < reference.Pixels.size(); i++) {
                uint32 index = png->Data[i];
                // An index beyond the file's palette maps to 0xFFFFFFFF, which no 24-bit colour
                // can equal, so it counts as wrong. The lookup uses the reference palette and
                // needs no red and blue swap for either format.
                uint32 rgb = index < reference.Palette.size() ? reference.Palette[index] : 0xFFFFFFFF;
                // Alpha is masked off because the reference has transparency applied and the
                // palette does not. Comparing colours and not indices also means that two entries
                // of the same colour are interchangeable here.
                if (rgb != (reference.Pixels[i] & 0xFFFFFF) && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << i << ": index " << index << ", expected colour 0x" << std::hex
                                  << (reference.Pixels[i] & 0xFFFFFF);
            }
            EXPECT_EQ(wrong, 0u);
        }
    }
    // Ensures the loop met indexed files at all and did not skip everything.
    EXPECT_GE(indexedFiles, 10);
}

// Files whose only fault is a wrong checksum load: checksums are not
// checked, as games' files have always been read.
const std::set<std::string> LoadDespiteBadChecksums = {"badadler.png", "badcrc.png", "xcsn0g01.png", "xhdn0g08.png"};

TEST_F(PNGLoad, BrokenSuiteFilesFailWithAnError) {
    SKIP_WITHOUT_TESTDATA("png/corrupt");
    int files = 0;
    for (const char* sub : {"/png/corrupt/pngsuite-x/", "/png/corrupt/libspng-crashers/"}) {
        std::string dir = TestDataDir() + sub;
        for (const std::string& name : PNGFiles(dir)) {
            SCOPED_TRACE(name);
            files++;
            // Damaged files have to fail alike whether indices are kept or expanded to colours.
            for (bool palettes : {false, true}) {
                Options.KeepIndices = palettes;
                // Made anew for each load, since the error count below must be that of one load
                // alone.
                LogCapture log;
                LoadedPNG png(PNG::Load(("file://" + dir + name).c_str(), Options));
                if (LoadDespiteBadChecksums.count(name)) {
                    ASSERT_TRUE(png) << log.Text();
                    EXPECT_GT(png->Width, 0u);
                    continue;
                }
                EXPECT_FALSE(png);
                // libspng's reason, then which file it was.
                EXPECT_EQ(log.Errors(), 2) << log.Text();
                EXPECT_TRUE(log.Contains("Could not read \"file://" + dir + name + "\" as PNG!")) << log.Text();
            }
        }
    }
    EXPECT_GE(files, 35);
}

TEST_F(PNGLoad, ShortAndOversizedFilesFailWithAnError) {
    // A valid 2 x 2 RGB file, made here by libspng's encoder.
    std::vector<uint8> valid;
    {
        spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
        spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
        spng_ihdr header = {2, 2, 8, SPNG_COLOR_TYPE_TRUECOLOR, 0, 0, 0};
        spng_set_ihdr(ctx, &header);
        uint8 rgb[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        // The encode has to succeed before the buffer is fetched, as all the cases below are cut
        // from these bytes.
        ASSERT_EQ(spng_encode_image(ctx, rgb, sizeof rgb, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
        size_t size = 0;
        int error = 0;
        uint8* bytes = (uint8*)spng_get_png_buffer(ctx, &size, &error);
        valid.assign(bytes, bytes + size);
        free(bytes);
        spng_ctx_free(ctx);
    }
    std::string path = Dir.File("image.png");
    WriteBinaryFile(path, valid);
    {
        LoadedPNG png(PNG::Load(("file://" + path).c_str(), Options));
        ASSERT_TRUE(png);
        // The source has no alpha, so the loader fills in FF. Pixel 0 is samples 1, 2, 3 and pixel
        // 3 is samples 10, 11, 12, or 0A0B0C.
        EXPECT_EQ(png->Data[0], 0xFF010203u);
        EXPECT_EQ(png->Data[3], 0xFF0A0B0Cu);
    }

    // Each case keeps the first `keep` bytes of the valid file and loads them under a limit of
    // `maxPixels`. The message shows which stage refused the file.
    struct Case {
        const char* name;
        size_t keep;
        uint64 maxPixels;
        const char* message;
    } cases[] = {
        {"empty", 0, Options.MaxPixels, "spng_ctx_new() failed!"},
        {"shorter than the signature", 5, Options.MaxPixels, "spng_ctx_new() failed!"},
        {"header cut", 20, Options.MaxPixels, "spng_ctx_new() failed!"},
        {"image data cut", valid.size() - 20, Options.MaxPixels, "spng_decode_image() failed!"},
        {"wider than allowed", valid.size(), 1, "spng_ctx_new() failed!"},
        {"more pixels than allowed", valid.size(), 3, "PNG of size 2 x 2 cannot be loaded"},
    };
    for (const Case& c : cases) {
        WriteBinaryFile(path, std::vector<uint8>(valid.begin(), valid.begin() + c.keep));
        ImageOptions options;
        options.MaxPixels = c.maxPixels;
        LogCapture log;
        LoadedPNG png(PNG::Load(("file://" + path).c_str(), options));
        EXPECT_FALSE(png) << c.name;
        EXPECT_TRUE(log.Contains(c.message)) << c.name << ": " << log.Text();
    }

    // A header that claims more rows than deflate could make of the whole
    // file is a bomb: refused before a gigabyte of pixels is allocated.
    std::vector<uint8> bomb = valid;
    const uint8 side[4] = {0, 0, 0x40, 0}; // 16384, big-endian
    // Overwrites width and height but leaves the header's CRC as it was. The load still gets as
    // far as the size check because checksums are not verified. 16384 x 16384 pixels of 4 bytes
    // make 1 GiB.
    memcpy(&bomb[16], side, 4);
    memcpy(&bomb[20], side, 4);
    WriteBinaryFile(path, bomb);
    LogCapture log;
    LoadedPNG png(PNG::Load(("file://" + path).c_str(), Options));
    EXPECT_FALSE(png);
    EXPECT_TRUE(log.Contains("PNG of size 16384 x 16384 cannot come from " + std::to_string(bomb.size()) + " bytes!"))
        << log.Text();
}

// Neither format can be written: saving says so and leaves an existing file
// as it was.
TEST_F(PNGLoad, PNGAndJPEGSavesFailAndKeepTheFile) {
    std::string path = Dir.File("kept.png");
    WriteTextFile(path, "old contents");
    // Both images point at this local variable and do not own it.
    uint32 pixel = 0xFF00FF00;
    PNG png;
    png.Width = png.Height = 1;
    png.Data = &pixel;
    JPEG jpeg;
    jpeg.Width = jpeg.Height = 1;
    jpeg.Data = &pixel;
    ImageFormat* formats[] = {&png, &jpeg};
    // Goes through the base pointer first; the static Save functions of each format are tried
    // after the loop.
    for (ImageFormat* format : formats) {
        LogCapture log;
        EXPECT_FALSE(format->Save(path.c_str()));
        EXPECT_TRUE(log.Contains("is not supported")) << log.Text();
        EXPECT_EQ(ReadTextFile(path), "old contents");
    }
    EXPECT_FALSE(PNG::Save(&png, path.c_str()));
    EXPECT_FALSE(JPEG::Save(&jpeg, path.c_str()));
    EXPECT_EQ(ReadTextFile(path), "old contents");
    // Detaches the local pixel before the two objects are destroyed, as it was never heap memory.
    png.Data = jpeg.Data = NULL;

    // Four bytes that start like a JPEG with no image behind them: loading has to return null.
    WriteBinaryFile(Dir.File("photo.jpg"), {0xFF, 0xD8, 0xFF, 0xE0});
    EXPECT_EQ(JPEG::Load(("file://" + Dir.File("photo.jpg")).c_str()), nullptr);
}

} // namespace
