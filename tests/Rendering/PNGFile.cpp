// Reading and writing the golden frames of the drawing tests.

#include "PNGFile.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <fstream>
#include <iterator>

// Converts frames between ARGB words in memory and RGBA bytes in PNG files, and compares a frame
// with its stored golden image. ReadPNG decodes and packs bytes into words; EncodePNG does the
// reverse in memory, and WritePNG puts its bytes on disk. ExpectMatchesGoldenImage either stores
// the frame through WritePNG or loads the golden through ReadPNG and counts the pixels that
// differ.
ARGBImage ImageOf(int width, int height, const std::function<uint32(int x, int y)>& pixel) {
    ARGBImage image;
    image.Width = width;
    image.Height = height;
    image.Pixels.reserve((size_t)width * height);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++)
            image.Pixels.push_back(pixel(x, y));
    }
    return image;
}

bool ReadPNG(const std::string& path, ARGBImage* image) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    spng_ctx* context = spng_ctx_new(0);
    bool ok = false;
    struct spng_ihdr header;
    size_t size = 0;
    // The chain stops at the first failure, so header and size are used only when all three calls
    // filled them.
    if (spng_set_png_buffer(context, bytes.data(), bytes.size()) == 0 && spng_get_ihdr(context, &header) == 0 &&
        spng_decoded_image_size(context, SPNG_FMT_RGBA8, &size) == 0) {
        std::vector<uint8> rgba(size);
        if (spng_decode_image(context, rgba.data(), size, SPNG_FMT_RGBA8, 0) == 0) {
            image->Width = (int)header.width;
            image->Height = (int)header.height;
            image->Pixels.resize((size_t)image->Width * image->Height);
            for (size_t i = 0; i < image->Pixels.size(); i++) {
                const uint8* p = &rgba[i * 4];
                // Bytes 20 30 60 FF become 0xFF203060. The casts come before the shifts because a
                // promoted int would overflow when a large alpha moves up 24 bits.
                image->Pixels[i] = (uint32)p[3] << 24 | (uint32)p[0] << 16 | (uint32)p[1] << 8 | p[2];
            }
            ok = true;
        }
    }
    spng_ctx_free(context);
    return ok;
}

std::vector<uint8> EncodePNG(const ARGBImage& image) {
    std::vector<uint8> rgba(image.Pixels.size() * 4);
    for (size_t i = 0; i < image.Pixels.size(); i++) {
        uint32 c = image.Pixels[i];
        rgba[i * 4 + 0] = (c >> 16) & 0xFF;
        rgba[i * 4 + 1] = (c >> 8) & 0xFF;
        rgba[i * 4 + 2] = c & 0xFF;
        rgba[i * 4 + 3] = c >> 24;
    }

    spng_ctx* context = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
    struct spng_ihdr header = {};
    header.width = (uint32_t)image.Width;
    header.height = (uint32_t)image.Height;
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(context, &header);
    std::vector<uint8> bytes;
    // SPNG_FMT_PNG says the input already has the layout given in the header, here 8-bit RGBA;
    // finalizing also writes the closing chunk.
    if (spng_encode_image(context, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
        size_t size = 0;
        int error = 0;
        // The caller owns the buffer it gets here, so it is copied and then released with free. On
        // failure bytes stays empty, which WritePNG takes as an error.
        uint8* png = (uint8*)spng_get_png_buffer(context, &size, &error);
        if (png) {
            bytes.assign(png, png + size);
            free(png);
        }
    }
    spng_ctx_free(context);
    return bytes;
}

bool WritePNG(const std::string& path, const ARGBImage& image) {
    std::vector<uint8> png = EncodePNG(image);
    if (png.empty())
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)png.data(), (std::streamsize)png.size());
    return (bool)out;
}

// Works per channel, alpha included, because nearby words can be far apart in colour: 0xFF000100
// and 0xFF0000FF differ by 1 as numbers but by 255 in blue.
static bool ChannelsWithin(uint32 a, uint32 b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        int ca = (int)((a >> shift) & 0xFF), cb = (int)((b >> shift) & 0xFF);
        if (abs(ca - cb) > tolerance)
            return false;
    }
    return true;
}

void ExpectMatchesGoldenImage(const std::string& name, const ARGBImage& frame, bool update, int tolerance,
    int allowed) {
    std::string path = std::string(ZAVEL_SOURCE_DIR) + "/tests/Rendering/golden/" + name + ".png";
    if (update) {
        ASSERT_TRUE(WritePNG(path, frame)) << path;
        return;
    }
    ARGBImage golden;
    ASSERT_TRUE(ReadPNG(path, &golden)) << path << " is missing; make it with ZAVEL_UPDATE_GOLDEN=1";
    // A failed ASSERT returns from this function, so the loop never pairs pixels of images with
    // different sizes.
    ASSERT_EQ(golden.Width, frame.Width);
    ASSERT_EQ(golden.Height, frame.Height);
    int differing = 0, first = -1;
    for (size_t i = 0; i < frame.Pixels.size(); i++) {
        if (!ChannelsWithin(frame.Pixels[i], golden.Pixels[i], tolerance)) {
            if (first < 0)
                first = (int)i;
            differing++;
        }
    }
    if (differing > allowed) {
        WritePNG(name + ".actual.png", frame);
        ADD_FAILURE() << differing << " pixels differ from " << path << " (" << allowed << " may); the first at ("
                      << first % frame.Width << ", " << first / frame.Width << "): 0x" << std::hex
                      << frame.Pixels[first] << " for 0x" << golden.Pixels[first] << std::dec << "; the frame is in "
                      << name << ".actual.png";
    }
}
