/*
 * Tests the engine's GIF loader and saver with hand-built files, a suite of reference files and
 * round trips. GIFBuilder collects the bytes of a file, GIFLoad writes them to a temporary folder
 * and loads them with the fixture's Options, and the tests compare pixels, palette entries or
 * logged messages. The suite part reads each case's expected first frame and checks it against two
 * loads, one giving colours and one giving indices, after consulting a table of agreed
 * differences. The saving part generates images from index functions, saves them, and decodes them
 * again with the engine and, where installed, with PIL and ImageMagick.
 */
#include "ImageTestUtils.h"
#include "LogCapture.h"
#include "TestUtils.h"

#include <Engine/ResourceTypes/ImageFormats/GIF.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <sstream>

namespace {

typedef LoadedImage<GIF> LoadedGIF;

// Writes GIF files the plainest way an encoder may: a clear code before
// every index, so the code width never grows and no string is longer than
// one pixel. Tables are lists of 0xRRGGBB words.
class GIFBuilder {
public:
    // The file so far. Calls append in file order, so a test must add the blocks in the order a
    // decoder should meet them; tests also copy or cut this buffer to make broken files.
    std::vector<uint8> Bytes;

    // Writes the signature, the 7-byte screen descriptor and the global table, 13 bytes before the
    // table. version must have at least three characters.
    GIFBuilder(uint16 width, uint16 height, const std::vector<uint32>& globalTable, uint8 background = 0,
        const char* version = "89a") {
        Append({'G', 'I', 'F', (uint8)version[0], (uint8)version[1], (uint8)version[2]});
        Word(width);
        Word(height);
        // The top bit says that a global table follows and the low three bits give its size. Four
        // colours give 0xF1, 256 give 0xF7, and an empty table leaves 0x70 with no table bytes.
        Bytes.push_back(globalTable.empty() ? 0x70 : (uint8)(0xF0 | TableBits(globalTable)));
        Bytes.push_back(background);
        Bytes.push_back(0);
        Table(globalTable);
    }
    // A fixed sub-block of 4 bytes: the flags, a delay of 10 as a little-endian word, and the
    // transparent index. The last 0 ends the extension. It applies to the image that comes after
    // it, so it must be called before Image or Descriptor.
    void ControlExtension(uint8 flags, uint8 index) { Append({0x21, 0xF9, 4, flags, 10, 0, index, 0}); }
    // The text goes out as one sub-block with a one-byte length, so it must be no longer than 255
    // bytes.
    void Comment(const std::string& text) {
        Append({0x21, 0xFE, (uint8)text.size()});
        Append(std::vector<uint8>(text.begin(), text.end()));
        Bytes.push_back(0);
    }
    // Writes only the image header and local table. Image data must follow, from Codes; tests that
    // need faulty codes call the two separately instead of using Image.
    void Descriptor(uint16 left, uint16 top, uint16 width, uint16 height, const std::vector<uint32>& localTable,
        bool interlaced) {
        Bytes.push_back(0x2C);
        Word(left);
        Word(top);
        Word(width);
        Word(height);
        // Bit 0x40 marks interlaced rows. Bit 0x80 announces a local table, whose size goes in the
        // low three bits as for the global one.
        uint8 packed = interlaced ? 0x40 : 0;
        if (!localTable.empty())
            packed |= 0x80 | TableBits(localTable);
        Bytes.push_back(packed);
        Table(localTable);
    }
    // indices in file order (pass order when interlaced).
    void Image(uint16 left, uint16 top, uint16 width, uint16 height, const std::vector<uint8>& indices,
        const std::vector<uint32>& localTable = {}, bool interlaced = false) {
        Descriptor(left, top, width, height, localTable, interlaced);
        // With 8 bits per root, 0 to 255 are indices, 256 clears the dictionary and 257 ends the
        // data, so the first codes are 9 bits wide. This holds for any table size, which also lets
        // a test use indices beyond its table.
        const int minCodeSize = 8;
        std::vector<std::pair<int, int>> codes;
        // The clear code resets the decoder before each index, so every code can be written 9 bits
        // wide. An image of n pixels takes 2n + 1 codes.
        for (uint8 index : indices) {
            codes.push_back({256, 9});
            codes.push_back({index, 9});
        }
        codes.push_back({257, 9});
        Codes(minCodeSize, codes);
    }
    // Image data of exactly these (code, width) pairs.
    void Codes(int minCodeSize, const std::vector<std::pair<int, int>>& codes) {
        Bytes.push_back((uint8)minCodeSize);
        std::vector<uint8> packed;
        uint32 buffer = 0;
        int count = 0;
        // Codes are packed from the lowest bit up. For (4,3), (0,3), (5,3) the buffer reaches
        // 0x144 with 9 bits: byte 0x44 goes out and one bit, 1, stays behind. At most 7 bits wait
        // between codes, so 32 bits are ample for the widths used here.
        for (auto& code : codes) {
            buffer |= (uint32)code.first << count;
            count += code.second;
            for (; count >= 8; count -= 8, buffer >>= 8)
                packed.push_back((uint8)buffer);
        }
        // The leftover bits fill a last byte padded with zeros, 0x01 in the example above.
        if (count)
            packed.push_back((uint8)buffer);
        // Image data is cut into sub-blocks, each with a length byte in front, so none can hold
        // more than 255 bytes. 300 packed bytes become blocks of 255 and 45.
        for (size_t at = 0; at < packed.size(); at += 255) {
            size_t n = std::min<size_t>(255, packed.size() - at);
            Bytes.push_back((uint8)n);
            Bytes.insert(Bytes.end(), packed.begin() + at, packed.begin() + at + n);
        }
        // A block of length zero ends the image data; without it a decoder would take the next
        // block's first byte for a length.
        Bytes.push_back(0);
    }
    void Trailer() { Bytes.push_back(0x3B); }

    void Append(const std::vector<uint8>& bytes) { Bytes.insert(Bytes.end(), bytes.begin(), bytes.end()); }

private:
    void Word(uint16 value) {
        Bytes.push_back((uint8)value);
        Bytes.push_back((uint8)(value >> 8));
    }
    // The smallest n for which 2 << n entries hold the table: 2 colours give 0, 3 or 4 give 1, 16
    // give 3 and 256 give 7. The field has three bits, so a table must not exceed 256 colours.
    static uint8 TableBits(const std::vector<uint32>& table) {
        uint8 bits = 0;
        while ((2u << bits) < table.size())
            bits++;
        return bits;
    }
    // The format only knows tables of a power of two, so the rest is filled with black: three
    // colours are written as four entries, 12 bytes. The entry count must agree with TableBits, or
    // the decoder would look for the next block in the wrong place.
    void Table(const std::vector<uint32>& table) {
        if (table.empty())
            return;
        size_t entries = (size_t)2 << TableBits(table);
        for (size_t i = 0; i < entries; i++) {
            uint32 rgb = i < table.size() ? table[i] : 0;
            Append({(uint8)(rgb >> 16), (uint8)(rgb >> 8), (uint8)rgb});
        }
    }
};

// Colours without alpha, as the tables take them; Opaque turns them into the pixels a load should
// give.
const uint32 RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF;

// A see-through pixel loads as 0, so the alpha byte is what tells opaque black, 0xFF000000, from
// no pixel at all.
uint32 Opaque(uint32 rgb) {
    return 0xFF000000 | rgb;
}

class GIFLoad : public ImageLoaderTest {
protected:
    TempDir Dir;
    // Writes the bytes to a file and loads it.
    GIF* LoadBytes(const std::vector<uint8>& bytes, const std::string& name = "image.gif") {
        // Calls with the same name overwrite the same file, so a test that loads several files in
        // turn keeps only the last on disk. Options must be set before the call.
        std::string path = Dir.File(name);
        WriteBinaryFile(path, bytes);
        return GIF::Load(("file://" + path).c_str(), Options);
    }
};

TEST_F(GIFLoad, FirstImageSitsInItsOwnRectangleWithTheRestTransparent) {
    GIFBuilder gif(4, 3, {RED, GREEN, BLUE, WHITE}, 3);
    // The 2 x 2 image starts at column 1 of row 1, so its first pixel lands at 1 * 4 + 1 = 5 in
    // the screen's data.
    gif.Image(1, 1, 2, 2, {0, 1, 2, 0});
    gif.Trailer();
    LoadedGIF image(LoadBytes(gif.Bytes));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Width, 4u);
    EXPECT_EQ(image->Height, 3u);
    EXPECT_FALSE(image->Paletted);
    const uint32 R = Opaque(RED), G = Opaque(GREEN), B = Opaque(BLUE);
    std::vector<uint32> expected = {0, 0, 0, 0, 0, R, G, 0, 0, B, R, 0};
    EXPECT_EQ(std::vector<uint32>(image->Data, image->Data + 12), expected);

    // With palettes, uncovered pixels hold the transparent index.
    Options.KeepIndices = true;
    LoadedGIF indexed(LoadBytes(gif.Bytes));
    ASSERT_TRUE(indexed);
    EXPECT_TRUE(indexed->Paletted);
    // The file has no control extension, so the background index 3 is the transparent one and
    // fills the border.
    expected = {3, 3, 3, 3, 3, 0, 1, 3, 3, 2, 0, 3};
    EXPECT_EQ(std::vector<uint32>(indexed->Data, indexed->Data + 12), expected);
}

TEST_F(GIFLoad, ImagePartsOutsideTheScreenAreDropped) {
    GIFBuilder gif(2, 2, {RED, GREEN, BLUE, WHITE}, 3);
    // Only the image's first pixel falls on the 2 x 2 screen, at its bottom right corner. The
    // other five must be read, to keep the codes in step, but not stored.
    gif.Image(1, 1, 3, 2, {0, 1, 2, 2, 1, 0});
    gif.Trailer();
    LoadedGIF image(LoadBytes(gif.Bytes));
    ASSERT_TRUE(image);
    std::vector<uint32> expected = {0, 0, 0, Opaque(RED)};
    EXPECT_EQ(std::vector<uint32>(image->Data, image->Data + 4), expected);
}

TEST_F(GIFLoad, LocalColourTableReplacesTheGlobalOne) {
    GIFBuilder gif(2, 1, {RED, GREEN}, 0);
    gif.ControlExtension(0, 7); // an index nobody uses, so both pixels show
    gif.Image(0, 0, 2, 1, {0, 1}, {BLUE, WHITE});
    gif.Trailer();
    LoadedGIF image(LoadBytes(gif.Bytes));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Data[0], Opaque(BLUE));
    EXPECT_EQ(image->Data[1], Opaque(WHITE));

    // A file with no global table loads from its image's own table.
    GIFBuilder local(1, 1, {});
    // The pixel uses index 1 because index 0, the background, would be transparent without an
    // extension.
    local.Image(0, 0, 1, 1, {1}, {RED, GREEN});
    local.Trailer();
    LoadedGIF fromLocal(LoadBytes(local.Bytes));
    ASSERT_TRUE(fromLocal);
    EXPECT_EQ(fromLocal->Data[0], Opaque(GREEN));
}

TEST_F(GIFLoad, ColoursFollowThePreferredPixelOrder) {
    GIFBuilder gif(1, 1, {0x112233, 0x445566});
    gif.Image(0, 0, 1, 1, {1});
    gif.Trailer();
    // In ABGR order red and blue change places: 0x445566 becomes 0xFF665544. The palette is
    // converted as well as the pixels.
    Options.PixelFormat = SDL_PIXELFORMAT_ABGR8888;
    LoadedGIF image(LoadBytes(gif.Bytes));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Data[0], 0xFF665544u);
    // Entry 0 keeps its opaque colour in the palette although, as the background index, it is
    // see-through when pixels are made from it.
    EXPECT_EQ(image->Colors[0], 0xFF332211u);
}

TEST_F(GIFLoad, PaletteIsPaddedTo256Entries) {
    std::vector<uint32> table;
    for (uint32 i = 0; i < 16; i++)
        table.push_back(i * 0x111111);
    GIFBuilder gif(1, 1, table);
    gif.Image(0, 0, 1, 1, {3});
    gif.Trailer();
    Options.KeepIndices = true;
    LoadedGIF image(LoadBytes(gif.Bytes));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->NumPaletteColors, 256);
    // The 16 entries of the file are opaque and the 240 after them are 0, so an index past the
    // file's table still reads a defined, transparent entry.
    for (uint32 i = 0; i < 256; i++)
        EXPECT_EQ(image->Colors[i], i < 16 ? Opaque(i * 0x111111) : 0u) << "entry " << i;
    EXPECT_EQ(image->Data[0], 3u);
    // GetPalette hands out a separate block that the caller must free.
    uint32* copy = image->GetPalette();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(memcmp(copy, image->Colors, 256 * 4), 0);
    Memory::Free(copy);
}

// Which index is see-through: the background index unless a graphic
// control extension names one, and then that one whatever its flag says.
TEST_F(GIFLoad, TransparentIndexComesFromBackgroundOrControlExtension) {
    struct Case {
        const char* name;
        bool extension;
        uint8 flags;
        uint8 index;
        // The one pixel expected to be see-through; pixel i has index i. -1 matches no pixel, for
        // the case where all eight must show.
        int transparent;
    } cases[] = {
        {"no extension: background index 2", false, 0, 0, 2},
        {"extension with its flag set", true, 1, 5, 5},
        {"extension with its flag clear", true, 0, 5, 5},
        {"extension naming an unused index", true, 1, 200, -1},
    };
    // The background index is 2 in every case, so the extension cases also show that pixel 2
    // becomes visible once an extension names another index.
    std::vector<uint32> table = {RED, GREEN, BLUE, WHITE, RED, GREEN, BLUE, WHITE};
    std::vector<uint8> indices = {0, 1, 2, 3, 4, 5, 6, 7};
    for (const Case& c : cases) {
        GIFBuilder gif(8, 1, table, 2);
        if (c.extension)
            gif.ControlExtension(c.flags, c.index);
        gif.Image(0, 0, 8, 1, indices);
        gif.Trailer();
        LoadedGIF image(LoadBytes(gif.Bytes));
        ASSERT_TRUE(image) << c.name;
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(image->Data[i], i == c.transparent ? 0u : Opaque(table[i])) << c.name << ", pixel " << i;
    }
}

// The rows of interlaced data in the order the file holds them.
std::vector<uint32> InterlaceOrder(uint32 height) {
    std::vector<uint32> rows;
    // Four passes, each with its first row and its distance between rows. For height 5 they give
    // 0, then 4, then 2, then 1 and 3. A pass whose first row lies past the image adds nothing,
    // which is why heights below 5 are tested too.
    const uint32 start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; pass++)
        for (uint32 y = start[pass]; y < height; y += step[pass])
            rows.push_back(y);
    return rows;
}

TEST_F(GIFLoad, InterlacedImagesOfAnySizeAreDeinterlaced) {
    // Each index has a colour of its own, so a row put in the wrong place shows as a wrong colour.
    std::vector<uint32> table;
    for (uint32 i = 0; i < 256; i++)
        table.push_back(i << 16 | (255 - i));
    for (uint32 height : {1u, 2u, 3u, 5u, 7u, 11u, 64u, 100u}) {
        const uint16 width = height == 64 ? 100 : 3; // 100 x 64 is not a power of two
        std::vector<uint8> indices;
        // Every pixel of a row holds the row's own number as its index, so after deinterlacing row
        // y must show table[y].
        for (uint32 row : InterlaceOrder(height))
            indices.insert(indices.end(), width, (uint8)row);
        GIFBuilder gif(width, (uint16)height, table);
        // The highest row is 99, so index 255 is never used. Without the extension the background
        // index 0 would make row 0 transparent.
        gif.ControlExtension(1, 255);
        gif.Image(0, 0, width, (uint16)height, indices, {}, true);
        gif.Trailer();
        LoadedGIF image(LoadBytes(gif.Bytes));
        ASSERT_TRUE(image) << "height " << height;
        // The last pixel of each row is checked, which also fails if rows are laid out with a
        // wrong width.
        for (uint32 y = 0; y < height; y++)
            EXPECT_EQ(image->Data[y * width + width - 1], Opaque(table[y])) << "height " << height << ", row " << y;
    }
}

TEST_F(GIFLoad, OnlyTheFirstImageIsDecoded) {
    GIFBuilder gif(2, 1, {RED, GREEN, BLUE, WHITE}, 3);
    gif.Comment("made by hand");
    gif.Image(0, 0, 1, 1, {0});
    // The second image would turn pixel 1 green and the third would turn both blue. Pixel 1
    // staying 0 shows that neither was drawn.
    gif.Image(1, 0, 1, 1, {1});
    gif.Image(0, 0, 2, 1, {2, 2});
    gif.Trailer();
    LoadedGIF image(LoadBytes(gif.Bytes));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Data[0], Opaque(RED));
    EXPECT_EQ(image->Data[1], 0u);
}

// Takes the bytes by value, so the caller's file stays whole for the next case. keep must not
// exceed the size, since resize would then add zeros.
std::vector<uint8> Truncated(std::vector<uint8> bytes, size_t keep) {
    bytes.resize(keep);
    return bytes;
}

TEST_F(GIFLoad, BrokenFilesFailWithAnError) {
    // A valid file of 13 + 6 bytes up to its image descriptor, from which the cut cases are made.
    // Its nine 9-bit codes take 81 bits, hence 11 bytes of image data.
    GIFBuilder good(2, 2, {RED, GREEN});
    good.Image(0, 0, 2, 2, {0, 1, 1, 0});
    good.Trailer();
    const size_t descriptor = 13 + 6; // header, screen and a two-entry table

    GIFBuilder undefinedCode(2, 1, {RED, GREEN, BLUE, WHITE});
    undefinedCode.Descriptor(0, 0, 2, 1, {}, false);
    // With a code size of 2, roots are 0 to 3, 4 clears, 5 ends and 6 is the first code the
    // dictionary can make.
    undefinedCode.Codes(2, {{4, 3}, {0, 3}, {7, 3}, {5, 3}}); // after one root, code 7 is two ahead
    undefinedCode.Trailer();
    GIFBuilder firstCodeUndefined(2, 1, {RED, GREEN, BLUE, WHITE});
    firstCodeUndefined.Descriptor(0, 0, 2, 1, {}, false);
    firstCodeUndefined.Codes(2, {{4, 3}, {6, 3}, {5, 3}}); // 6 is being made, but there is no string before it
    firstCodeUndefined.Trailer();
    GIFBuilder wideRoot(1, 1, {RED, GREEN});
    wideRoot.Descriptor(0, 0, 1, 1, {}, false);
    // With a code size of 9, 300 is a proper root below the clear code 512, yet it does not fit
    // the one byte of a colour index.
    wideRoot.Codes(9, {{512, 10}, {300, 10}, {513, 10}});
    wideRoot.Trailer();
    GIFBuilder badCodeSize(1, 1, {RED, GREEN});
    badCodeSize.Descriptor(0, 0, 1, 1, {}, false);
    badCodeSize.Codes(12, {{0, 13}});
    GIFBuilder unknownExtension(1, 1, {RED, GREEN});
    // The extension is well formed, one sub-block of one byte and a terminator, and a good image
    // follows, so only its label 2A can make the load fail.
    unknownExtension.Append({0x21, 0x2A, 1, 0, 0});
    unknownExtension.Image(0, 0, 1, 1, {0});
    GIFBuilder noTable(1, 1, {});
    noTable.Image(0, 0, 1, 1, {0});
    GIFBuilder noTableNoImage(1, 1, {});
    noTableNoImage.Trailer();
    GIFBuilder zeroSize(0, 4, {RED, GREEN});
    zeroSize.Trailer();
    GIFBuilder huge(65535, 65535, {RED, GREEN});
    huge.Trailer();
    GIFBuilder hugeImage(1, 1, {RED, GREEN});
    // The 1 x 1 screen passes the size check, so this reaches the separate check of the image's
    // own size.
    hugeImage.Descriptor(0, 0, 65535, 65535, {}, false);
    hugeImage.Codes(2, {{4, 3}, {0, 3}, {5, 3}});
    // A screen of a gigabyte from a file of a few bytes: no code of it could
    // fill the screen it would allocate.
    GIFBuilder vast(16384, 16384, {RED, GREEN});
    // 13 bytes of header, 6 of table and this trailer make the 20 bytes that the expected message
    // counts.
    vast.Trailer();
    GIFBuilder endsInExtension(1, 1, {RED, GREEN});
    // The sub-block promises 10 bytes and the file ends after two.
    endsInExtension.Append({0x21, 0xFE, 10, 'a', 'b'});

    // The image data cut drops the trailer, the block terminator and two of the 11 data bytes. The
    // descriptor cut keeps 5 of its 10 bytes. The message need only be part of the log, so some
    // leave out the end of the text.
    struct Case {
        const char* name;
        std::vector<uint8> bytes;
        const char* message;
    } cases[] = {
        {"empty file", {}, "Invalid GIF file! Found \"\", expected \"GIF\""},
        {"shorter than the signature", {'G', 'I'}, "Invalid GIF file! Found \"GI\""},
        {"not a GIF", {'P', 'N', 'G', '8', '9', 'a', 0, 0}, "Invalid GIF file! Found \"PNG\""},
        {"no version", {'G', 'I', 'F', '8'}, "Invalid GIF version! Found \"8\""},
        {"unknown version", {'G', 'I', 'F', '9', '0', 'a', 1, 0, 1, 0, 0, 0, 0}, "Invalid GIF version! Found \"90a\""},
        {"screen descriptor cut", Truncated(good.Bytes, 9), "GIF file ends early!"},
        {"colour table cut", Truncated(good.Bytes, 15), "GIF file ends early!"},
        {"image descriptor cut", Truncated(good.Bytes, descriptor + 5), "GIF file ends early!"},
        {"image data cut", Truncated(good.Bytes, good.Bytes.size() - 4), "GIF file ends inside its image data!"},
        {"extension cut", endsInExtension.Bytes, "GIF file ends early!"},
        {"code not yet defined", undefinedCode.Bytes, "Invalid GIF LZW code 7 (next code 6)!"},
        {"first code not yet defined", firstCodeUndefined.Bytes, "Invalid GIF LZW code 6 (next code 6)!"},
        {"root past 255", wideRoot.Bytes, "Invalid GIF colour index 300!"},
        {"code size past 11", badCodeSize.Bytes, "Invalid GIF LZW code size 12!"},
        {"unknown extension", unknownExtension.Bytes, "Unsupported GIF control extension '2A'!"},
        {"no colour table", noTable.Bytes, "GIF missing palette table!"},
        {"no colour table, no image", noTableNoImage.Bytes, "GIF missing palette table!"},
        {"zero width", zeroSize.Bytes, "GIF of size 0 x 4 cannot be loaded"},
        {"too many pixels", huge.Bytes, "GIF of size 65535 x 65535 cannot be loaded"},
        {"a screen the file cannot fill", vast.Bytes, "GIF of size 16384 x 16384 cannot come from 20 bytes!"},
        {"image with too many pixels", hugeImage.Bytes, "GIF image of size 65535 x 65535 cannot be loaded"},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps an earlier case's message from satisfying this one.
        LogCapture log;
        LoadedGIF image(LoadBytes(c.bytes));
        EXPECT_FALSE(image) << c.name;
        EXPECT_TRUE(log.Contains(c.message)) << c.name << ": " << log.Text();
        EXPECT_TRUE(log.Contains(Dir.File("image.gif"))) << c.name << " does not say which file: " << log.Text();
    }
}

TEST_F(GIFLoad, MissingTrailerEndsTheFileAsATrailerWould) {
    GIFBuilder gif(1, 1, {RED, GREEN});
    // Index 1 is used because 0 is the background index and would load as transparent, hiding
    // whether the pixel was decoded.
    gif.Image(0, 0, 1, 1, {1});
    LoadedGIF image(LoadBytes(gif.Bytes));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Data[0], Opaque(GREEN));
}

// The pygif suite: each case's .conf gives the size and the expected first
// frame as 8-bit RGBA; a case with no frames is a broken file.
struct SuiteCase {
    std::string Name;
    uint32 Width = 0, Height = 0;
    std::string Pixels; // first frame's .rgba file; empty for broken files
};

// Reads the lines of a .conf that matter here and ignores the rest. Sizes are taken from any
// section, the pixels file only from [frame0]. A size that does not start with a number makes
// std::stoul throw.
SuiteCase ReadSuiteCase(const std::string& dir, const std::string& name) {
    SuiteCase c;
    c.Name = name;
    std::istringstream conf(ReadTextFile(dir + "/" + name + ".conf"));
    std::string line;
    bool inFirstFrame = false;
    while (std::getline(conf, line)) {
        // Each section header sets or clears the flag, so a later [frame1] stops its pixels line
        // from replacing that of the first frame.
        if (!line.empty() && line[0] == '[')
            inFirstFrame = line == "[frame0]";
        else if (line.rfind("width = ", 0) == 0)
            c.Width = (uint32)std::stoul(line.substr(8));
        else if (line.rfind("height = ", 0) == 0)
            c.Height = (uint32)std::stoul(line.substr(9));
        else if (inFirstFrame && line.rfind("pixels = ", 0) == 0)
            c.Pixels = line.substr(9);
    }
    return c;
}

// Where the engine parts from the suite's expectations, and why.
enum SuiteOutcome {
    // The outcome of any case that SuiteDeviations does not list: same pixels for a good file, a
    // refusal for a broken one.
    AS_SUITE,
    INDEX_TRANSPARENT, // the suite's frame, but with Index transparent (the kept transparency rules)
    FIRST_IMAGE_ONLY,  // the suite composes later images into the frame (sizes checked only)
    REFUSED,           // the suite decodes it
    ACCEPTED,          // the suite calls it broken
};
struct SuiteDeviation {
    SuiteOutcome Outcome;
    // The palette index expected to be see-through; used only with INDEX_TRANSPARENT and left 0
    // elsewhere.
    int Index;
};
// Keyed by the names in the suite's TESTS file. A change to the loader's transparency or refusal
// rules has to be matched here, or CheckSuiteCase fails for the cases concerned.
const std::map<std::string, SuiteDeviation> SuiteDeviations = {
    // No graphic control extension: the background index (0) is transparent.
    {"all-reds", {INDEX_TRANSPARENT, 0}},
    {"all-greens", {INDEX_TRANSPARENT, 0}},
    {"all-blues", {INDEX_TRANSPARENT, 0}},
    {"interlace", {INDEX_TRANSPARENT, 0}},
    {"many-clears", {INDEX_TRANSPARENT, 0}},
    {"double-clears", {INDEX_TRANSPARENT, 0}},
    {"4095-codes-clear", {INDEX_TRANSPARENT, 0}},
    {"4095-codes", {INDEX_TRANSPARENT, 0}},
    {"255-codes", {INDEX_TRANSPARENT, 0}},
    {"large-codes", {INDEX_TRANSPARENT, 0}},
    {"max-codes", {INDEX_TRANSPARENT, 0}},
    {"dispose-restore-previous", {INDEX_TRANSPARENT, 0}},
    // The extension's index counts although its transparency flag is clear.
    {"disabled-transparent", {INDEX_TRANSPARENT, 2}},
    {"animation", {INDEX_TRANSPARENT, 0}},
    {"animation-speed", {INDEX_TRANSPARENT, 0}},
    {"animation-no-delays", {INDEX_TRANSPARENT, 0}},
    {"animation-zero-delays", {INDEX_TRANSPARENT, 0}},
    {"dispose-none", {INDEX_TRANSPARENT, 0}},
    {"dispose-keep", {INDEX_TRANSPARENT, 0}},
    {"animation-multi-image", {INDEX_TRANSPARENT, 0}},
    {"animation-multi-image-explicit-zero-delay", {INDEX_TRANSPARENT, 0}},
    {"gif87a-animation", {INDEX_TRANSPARENT, 0}},
    {"images-combine", {FIRST_IMAGE_ONLY, 0}},
    {"images-overlap", {FIRST_IMAGE_ONLY, 0}},
    {"high-color", {FIRST_IMAGE_ONLY, 0}},
    {"unknown-extension", {REFUSED, 0}},
    // Indices past the colour table name padding entries (transparent black).
    {"invalid-colors", {ACCEPTED, 0}},
    // Extensions and no image: a transparent screen.
    {"plain-text", {ACCEPTED, 0}},
};

// Turns four bytes R, G, B, A into the engine's ARGB word: 12 34 56 FF gives 0xFF123456. Alpha 0
// gives 0 whatever the colour, as loaded pixels do, and any other alpha counts as opaque. The
// caller must have checked that the file holds pixel i.
uint32 SuitePixel(const std::string& rgba, size_t i) {
    const uint8* p = (const uint8*)rgba.data() + i * 4;
    return p[3] ? 0xFF000000 | (uint32)p[0] << 16 | (uint32)p[1] << 8 | p[2] : 0;
}

// Loads the file as colours and as indices, then requires either two refusals, or two loads whose
// pixels agree with the suite's frame and with each other.
void CheckSuiteCase(const std::string& dir, const SuiteCase& c) {
    SCOPED_TRACE(c.Name);
    auto found = SuiteDeviations.find(c.Name);
    SuiteOutcome outcome = found == SuiteDeviations.end() ? AS_SUITE : found->second.Outcome;
    int transparent = found == SuiteDeviations.end() ? -1 : found->second.Index;
    bool broken = c.Pixels.empty();
    // A broken file loads only when listed as ACCEPTED, and a good one loads unless listed as
    // REFUSED.
    bool loads = outcome == ACCEPTED || (!broken && outcome != REFUSED);

    std::string path = "file://" + dir + "/" + c.Name + ".gif";
    LogCapture log;
    ImageOptions options;
    LoadedGIF colour(GIF::Load(path.c_str(), options));
    options.KeepIndices = true;
    LoadedGIF indexed(GIF::Load(path.c_str(), options));
    std::string logged = log.Text();
    if (!loads) {
        EXPECT_FALSE(colour);
        EXPECT_FALSE(indexed);
        // Each failed load names the file once, in its one error or in the
        // line after a reason that does not.
        size_t named = 0;
        // Counts the file's full name in the log of both loads, so one mention for each makes two.
        for (size_t at = logged.find(path); at != std::string::npos; at = logged.find(path, at + 1))
            named++;
        EXPECT_EQ(named, 2u) << logged;
        EXPECT_LE(log.Errors(), 4) << logged;
        return;
    }
    ASSERT_TRUE(colour) << logged;
    ASSERT_TRUE(indexed);
    EXPECT_EQ(colour->Width, c.Width);
    EXPECT_EQ(colour->Height, c.Height);
    // A broken file that the engine accepts has no frame to compare with, and the composed frames
    // hold images the engine does not draw, so only the size was checked.
    if (broken || outcome == FIRST_IMAGE_ONLY)
        return;

    std::string expected = ReadBinaryFile(dir + "/" + c.Pixels);
    // Widened before multiplying, so the product is not cut to 32 bits.
    size_t count = (size_t)c.Width * c.Height;
    ASSERT_EQ(expected.size(), count * 4);
    size_t wrong = 0;
    for (size_t i = 0; i < count; i++) {
        uint32 want = SuitePixel(expected, i);
        uint32 got = colour->Data[i];
        // A see-through pixel may have any index, because the palette can keep a colour for it. A
        // visible one must have an index below 256, tested before the palette is read, whose entry
        // equals the colour.
        uint32 index = indexed->Data[i];
        if (outcome == INDEX_TRANSPARENT && (int)index == transparent)
            want = 0;
        // The indexed load names the same colour wherever one shows.
        bool same = got == want && (!got || (index < 256 && indexed->Colors[index] == got));
        // Every mismatch is counted but only the first five are printed, so a wholly wrong image
        // does not flood the output; the total is checked after the loop.
        if (!same && wrong++ < 5)
            ADD_FAILURE() << "pixel " << i << ": 0x" << std::hex << got << ", index " << std::dec << index
                          << ", expected 0x" << std::hex << want;
    }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(GIFLoad, SuiteFilesDecodeToTheSuitesFirstFrames) {
    SKIP_WITHOUT_TESTDATA("gif/pygif-test-suite");
    std::string dir = TestDataDir() + "/gif/pygif-test-suite";
    std::istringstream list(ReadTextFile(dir + "/TESTS"));
    std::string name;
    int cases = 0;
    while (std::getline(list, name)) {
        if (name.empty())
            continue;
        CheckSuiteCase(dir, ReadSuiteCase(dir, name));
        cases++;
    }
    // Fails when TESTS is empty or cut short, where the loop alone would pass without checking
    // anything.
    EXPECT_GE(cases, 80);
}

// Saving, and reading back through the engine and through other decoders.

// A command's standard output; "" when it fails.
std::string RunCommand(const std::string& command, bool* ok) {
    // ok is set on every path and is what callers must test, since text read before a command
    // fails is still returned.
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        *ok = false;
        return output;
    }
    char buffer[65536];
    size_t n;
    // Reads to the end of the output before pclose, so a command with more to say than the pipe
    // holds can finish. Appending by length keeps the zero bytes of raw pixels.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    *ok = pclose(pipe) == 0;
    return output;
}

// The first of the commands whose check succeeds; "" for none.
std::string FindTool(const std::vector<std::string>& candidates, const std::string& check) {
    // Candidates are tried in order, so the system's own path wins over whatever comes first on
    // PATH. When the check is a pipeline, its status is that of the last command, here grep, which
    // turns down a program of the same name that is not ImageMagick.
    for (const std::string& tool : candidates) {
        bool ok;
        RunCommand(tool + " " + check + " >/dev/null 2>&1", &ok);
        if (ok)
            return tool;
    }
    return "";
}

// Prints a line with width, height and frame count, then the RGB bytes of each frame in turn, the
// order ExpectedRGB uses.
const char* PIL_DUMP = "import sys\n"
                       "from PIL import Image\n"
                       "im = Image.open(sys.argv[1])\n"
                       "n = getattr(im, 'n_frames', 1)\n"
                       "out = sys.stdout.buffer\n"
                       "out.write(b'%d %d %d\\n' % (im.size[0], im.size[1], n))\n"
                       "for i in range(n):\n"
                       "    im.seek(i)\n"
                       "    out.write(im.convert('RGB').tobytes())\n";

struct SavedImage {
    const char* Name;
    uint32 Width, Height;
    int Frames; // 0: a still image from Data
    // Gives the palette index of a pixel. It must return the same value on every call, since Save
    // and the checks each call it. A still image is asked for frame 0 only.
    std::function<uint8(uint32 x, uint32 y, int frame)> Index;
};

// The RGB bytes that each frame should decode to.
std::string ExpectedRGB(const SavedImage& s, const uint32* colors) {
    std::string rgb;
    for (int f = 0; f < std::max(1, s.Frames); f++)
        for (uint32 y = 0; y < s.Height; y++)
            for (uint32 x = 0; x < s.Width; x++) {
                // Alpha is left out, as both outside decoders are asked for plain RGB.
                uint32 c = colors[s.Index(x, y, f)];
                rgb += (char)(c >> 16);
                rgb += (char)(c >> 8);
                rgb += (char)c;
            }
    return rgb;
}

class GIFSave : public GIFLoad {
protected:
    std::vector<SavedImage> Images() {
        // Shared so that the functions returned below, which hold copies of the pointer, keep the
        // bytes alive after this method returns.
        auto noise = std::make_shared<std::vector<uint8>>(400 * 300);
        // A fixed seed gives the same noise in every run and in every call, so a failure can be
        // repeated.
        std::mt19937 random(16);
        for (uint8& v : *noise)
            v = (uint8)random();
        // In the gradient, column 256 wraps to the same index as column 0. In the animation each
        // frame moves the pattern on by 5, so pixel (0, 0) has index 0, 5 and then 1, and frames
        // in the wrong order are noticed.
        return {
            {"one pixel", 1, 1, 0, [](uint32, uint32, int) { return (uint8)7; }},
            {"small pattern", 7, 3, 0, [](uint32 x, uint32 y, int) { return (uint8)((x * 3 + y) % 5); }},
            // Random bytes fill the dictionary many times over: clear codes.
            {"noise", 400, 300, 0, [noise](uint32 x, uint32 y, int) { return (*noise)[y * 400 + x]; }},
            // One colour: ever longer strings, codes up to 11 bits.
            {"flat", 640, 480, 0, [](uint32, uint32, int) { return (uint8)200; }},
            {"gradient", 257, 13, 0, [](uint32 x, uint32 y, int) { return (uint8)(x ^ (y * 16)); }},
            {"two colours, 12-bit codes", 300, 300, 0,
                [noise](uint32 x, uint32 y, int) { return (uint8)((*noise)[y * 400 + x] & 1); }},
            {"animation", 20, 10, 3, [](uint32 x, uint32 y, int f) { return (uint8)((x + y + f * 5) % 9); }},
        };
    }

    // Saves the image with a palette of distinct ARGB colours; returns the path.
    std::string Save(const SavedImage& s, std::vector<uint32>* colors) {
        GIF gif;
        gif.Width = s.Width;
        gif.Height = s.Height;
        gif.Colors = (uint32*)Memory::Malloc(256 * sizeof(uint32));
        gif.NumPaletteColors = 256;
        colors->resize(256);
        // The product wraps at 32 bits and its upper 24 become the colour: entry 0 is 0xFF000000,
        // entry 1 0xFF9E3779 and entry 2 0xFF3C6EF3. Neighbouring entries differ widely, so an
        // index off by one shows.
        for (uint32 i = 0; i < 256; i++)
            gif.Colors[i] = (*colors)[i] = 0xFF000000 | (i * 0x9E3779B1u >> 8 & 0xFFFFFF);
        std::vector<std::vector<uint32>> frames(std::max(1, s.Frames), std::vector<uint32>(s.Width * s.Height));
        for (size_t f = 0; f < frames.size(); f++)
            for (uint32 y = 0; y < s.Height; y++)
                for (uint32 x = 0; x < s.Width; x++)
                    frames[f][y * s.Width + x] = 0xAB00 | s.Index(x, y, (int)f); // only the low 8 bits count
        // An animation goes in through Frames and a still image through Data, so both ways into
        // the saver are used.
        if (s.Frames)
            for (auto& frame : frames)
                gif.Frames.push_back(frame.data());
        else
            gif.Data = frames[0].data();
        std::string path = Dir.File(std::string(s.Name) + ".gif");
        // Only the part after the folder is changed, since the folder already exists under its own
        // name. "two colours, 12-bit codes" becomes two-colours--12-bit-codes.gif.
        std::replace(path.begin() + Dir.Path.size(), path.end(), ' ', '-');
        std::replace(path.begin() + Dir.Path.size(), path.end(), ',', '-');
        EXPECT_TRUE(GIF::Save(&gif, path.c_str())) << s.Name;
        // The pixels belong to the local frames vector, so gif must not keep pointing at them when
        // it is destroyed.
        gif.Data = NULL;
        return path;
    }
};

TEST_F(GIFSave, SavedFilesLoadBackToTheSameIndicesAndPalette) {
    Options.KeepIndices = true;
    for (const SavedImage& s : Images()) {
        std::vector<uint32> colors;
        std::string path = Save(s, &colors);
        LoadedGIF image(GIF::Load(("file://" + path).c_str(), Options));
        ASSERT_TRUE(image) << s.Name;
        ASSERT_EQ(image->Width, s.Width);
        ASSERT_EQ(image->Height, s.Height);
        EXPECT_EQ(std::vector<uint32>(image->Colors, image->Colors + 256), colors) << s.Name;
        // Counting gives one failure for each image instead of up to 307200 for the flat one. An
        // animation is compared with frame 0, the one image the loader decodes.
        size_t wrong = 0;
        for (uint32 y = 0; y < s.Height; y++)
            for (uint32 x = 0; x < s.Width; x++)
                wrong += image->Data[y * s.Width + x] != s.Index(x, y, 0);
        EXPECT_EQ(wrong, 0u) << s.Name;
    }
}

TEST_F(GIFSave, OtherDecodersReadSavedFilesToTheSamePixels) {
    std::string python = FindTool({"/usr/bin/python3", "python3"}, "-c 'import PIL'");
    std::string magick = FindTool({"/usr/bin/convert", "convert"}, "-version | grep -q ImageMagick");
    if (python.empty() && magick.empty())
        GTEST_SKIP() << "neither Python's PIL nor ImageMagick is installed (scripts/setup.sh installs both)";
    std::string script = Dir.File("dump.py");
    WriteTextFile(script, PIL_DUMP);
    for (const SavedImage& s : Images()) {
        std::vector<uint32> colors;
        std::string path = Save(s, &colors);
        std::string expected = ExpectedRGB(s, colors.data());
        int frames = std::max(1, s.Frames);
        bool ok;
        if (!python.empty()) {
            std::string out = RunCommand(python + " '" + script + "' '" + path + "'", &ok);
            ASSERT_TRUE(ok) << s.Name << ": PIL could not read " << path;
            std::ostringstream header;
            header << s.Width << " " << s.Height << " " << frames << "\n";
            // For the animation the line is "20 10 3", and the 1800 bytes after it are three
            // frames of 200 pixels.
            ASSERT_EQ(out.substr(0, header.str().size()), header.str()) << s.Name;
            // Compared inside EXPECT_TRUE so that a failure does not print the raw pixel bytes.
            EXPECT_TRUE(out.substr(header.str().size()) == expected) << s.Name << ": PIL decodes other pixels";
        }
        if (!magick.empty()) {
            // rgb:- writes the bare bytes of all frames one after another with no header, so a
            // wrong size or frame count shows as a wrong length.
            std::string out = RunCommand(magick + " '" + path + "' -depth 8 rgb:- 2>/dev/null", &ok);
            ASSERT_TRUE(ok) << s.Name << ": ImageMagick could not read " << path;
            EXPECT_TRUE(out == expected) << s.Name << ": ImageMagick decodes other pixels (" << out.size()
                                         << " bytes, expected " << expected.size() << ")";
        }
    }
    // The loop has already checked everything with the one tool found; the skip only makes the
    // absence of the other visible in the results.
    if (python.empty() || magick.empty())
        GTEST_SKIP() << (python.empty() ? "Python's PIL" : "ImageMagick")
                     << " is not installed (scripts/setup.sh installs it); checked with the other only";
}

TEST_F(GIFSave, FileLayoutWithAndWithoutPalette) {
    uint32 pixel = 1;
    GIF gif;
    gif.Width = 1;
    gif.Height = 1;
    gif.Data = &pixel;
    std::string path = Dir.File("bare.gif");
    ASSERT_TRUE(gif.Save(path.c_str()));
    std::string bare = ReadBinaryFile(path);
    // The length 13 is given because the text holds zero bytes, at the first of which the string
    // would otherwise end.
    EXPECT_EQ(bare.substr(0, 13), std::string("GIF89a\1\0\1\0\x70\0\0", 13));
    EXPECT_EQ(bare[13], ',');
    // The comma, 0x2C, starts the image descriptor right after the header when there is no table,
    // and the semicolon, 0x3B, is the trailer.
    EXPECT_EQ(bare.back(), ';');

    gif.Colors = (uint32*)Memory::Calloc(256, sizeof(uint32));
    gif.Colors[1] = 0xFF123456;
    gif.NumPaletteColors = 256;
    ASSERT_TRUE(gif.Save(path.c_str()));
    std::string full = ReadBinaryFile(path);
    // The packed byte changes from 0x70 to 0xF7: a global table is present, with 2 << 7 = 256
    // entries.
    EXPECT_EQ(full.substr(0, 13), std::string("GIF89a\1\0\1\0\xF7\0\0", 13));
    // Entry 1 lies 3 bytes into the table and is written red, green, blue without its alpha. The
    // table takes 768 bytes, so the image descriptor moves to 13 + 768.
    EXPECT_EQ(full.substr(13 + 3, 3), "\x12\x34\x56");
    EXPECT_EQ(full[13 + 768], ',');
    // pixel is a local variable, so gif lets go of it before it is destroyed.
    gif.Data = NULL;
}

TEST_F(GIFSave, RefusesWhatItCannotWriteAndLeavesTheFileAlone) {
    std::string path = Dir.File("kept.gif");
    // Known contents that must survive every refusal: the saver has to check its input before it
    // opens the file for writing.
    WriteTextFile(path, "old contents");
    uint32 pixels[4] = {0};
    struct Case {
        const char* name;
        // The format stores sizes in 16 bits, so 70000 could only be written cut short. The case
        // with a null frame has valid Data, to show that each entry of Frames is checked too.
        uint32 width, height;
        uint32* data;
        std::vector<uint32*> frames;
        const char* message;
    } cases[] = {
        {"no pixels", 2, 2, NULL, {}, "GIF has no pixels to save!"},
        {"a frame without pixels", 2, 2, pixels, {pixels, NULL}, "GIF has no pixels to save!"},
        {"zero width", 0, 2, pixels, {}, "GIF of size 0 x 2 cannot be saved!"},
        {"wider than 65535", 70000, 1, pixels, {}, "GIF of size 70000 x 1 cannot be saved!"},
    };
    for (const Case& c : cases) {
        GIF gif;
        gif.Width = c.width;
        gif.Height = c.height;
        gif.Data = c.data;
        gif.Frames = c.frames;
        LogCapture log;
        EXPECT_FALSE(gif.Save(path.c_str())) << c.name;
        EXPECT_TRUE(log.Contains(c.message)) << c.name << ": " << log.Text();
        EXPECT_EQ(ReadTextFile(path), "old contents") << c.name;
    }

    GIF gif;
    gif.Width = gif.Height = 2;
    gif.Data = pixels;
    LogCapture log;
    // Here the image itself is fine and only the missing folder stops the save.
    EXPECT_FALSE(gif.Save(Dir.File("no/such/folder.gif").c_str()));
    EXPECT_TRUE(log.Contains("Could not open file"));
    EXPECT_FALSE(GIF::Save(NULL, path.c_str()));
    gif.Data = NULL;
}

} // namespace
