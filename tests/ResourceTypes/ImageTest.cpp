#include "ImageTestUtils.h"
#include "LogCapture.h"
#include "TestUtils.h"

#include <Engine/Rendering/Texture.h>
#include <Engine/ResourceTypes/Image.h>

#include "Rendering/GraphicsTestUtils.h"
#include <Engine/ResourceTypes/ImageFormats/GIF.h>
#include <Engine/ResourceTypes/ImageFormats/PNG.h>

#include <spng.h>

namespace {

// The count goes 1, 2, 1, 0, and only the step to 0 returns true. TakeRef reports that step but
// does not free the image, which is why the test still deletes it at the end.
TEST(Image, ReferencesCountDownToTheLastOne) {
    Image* image = new Image("sheet.png");
    EXPECT_STREQ(image->Filename, "sheet.png");
    EXPECT_EQ(image->ID, -1);
    EXPECT_EQ(image->References, 1u);
    EXPECT_EQ(image->AddRef(), image);
    EXPECT_FALSE(image->TakeRef());
    EXPECT_TRUE(image->TakeRef()); // the last: the caller deletes it
    // Dropped once too often: refused, so the caller does not delete twice.
    EXPECT_FALSE(image->TakeRef());
    EXPECT_EQ(image->References, 0u);
    delete image;
}

// Encodes a single RGBA pixel with libspng. The texture test expects exactly these sample values,
// so change both together.
std::vector<uint8> OnePixelPNG() {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    // Without this option there would be no internal buffer for spng_get_png_buffer to hand over
    // after the encode.
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header = {1, 1, 8, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 0, 0, 0};
    spng_set_ihdr(ctx, &header);
    uint8 rgba[4] = {10, 20, 30, 40};
    spng_encode_image(ctx, rgba, sizeof rgba, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    size_t size = 0;
    int error = 0;
    uint8* bytes = (uint8*)spng_get_png_buffer(ctx, &size, &error);
    // The buffer from libspng belongs to the caller, so its bytes are copied into the vector
    // before it is freed.
    std::vector<uint8> png(bytes, bytes + size);
    free(bytes);
    spng_ctx_free(ctx);
    return png;
}

// The same bytes are used under three names below: two of them load, and "anim.img" is refused
// because nothing but the path marks a GIF.
const std::vector<uint8> ONE_PIXEL_GIF = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 1, 2, 3, 4, 5, 6,
    0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0, 0x3B};

class ImageFiles : public ImageLoaderTest {
protected:
    TempDir Dir;
    std::string Write(const std::string& name, const std::vector<uint8>& bytes) {
        WriteBinaryFile(Dir.File(name), bytes);
        return "file://" + Dir.File(name);
    }
};

// The leading bytes choose PNG and JPEG whatever the name says; GIF files
// are known only by ".gif" in their path.
TEST_F(ImageFiles, FormatIsChosenByLeadingBytesThenByName) {
    struct Case {
        const char* name;
        std::vector<uint8> bytes;
        // Exactly one of loadedAs and message is set in each row; the loop branches on loadedAs.
        const char* loadedAs; // null: refused
        const char* message;
    } cases[] = {
        {"picture.gif", OnePixelPNG(), "PNG", NULL},
        {"picture.PNG", OnePixelPNG(), "PNG", NULL},
        {"anim.GIF", ONE_PIXEL_GIF, "GIF", NULL},
        {"anim.gif.bin", ONE_PIXEL_GIF, "GIF", NULL},
        {"anim.img", ONE_PIXEL_GIF, NULL, "Unsupported image format! "},
        {"photo.gif", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0}, NULL, "JPEG could not be loaded!"},
        {"broken.gif", {'G', 'I', 'F', '8', '9', 'a', 1}, NULL, "GIF could not be loaded!"},
        {"broken.png", {0x89, 'P', 'N', 'G', 0, 0}, NULL, "PNG could not be loaded!"},
        // Shorter than any magic: the missing bytes read as zeros.
        {"tiny.png", {0x89, 'P'}, NULL, "Unsupported image format! "},
        {"empty.png", {}, NULL, "Unsupported image format! "},
        {"tiny.gif", {'G'}, NULL, "Invalid GIF file! Found \"G\""},
    };
    for (const Case& c : cases) {
        std::string path = Write(c.name, c.bytes);
        // A fresh capture for each case keeps an earlier case's message from satisfying this one's
        // check.
        LogCapture log;
        ImageFormat* image = Image::LoadFormat(path.c_str());
        if (c.loadedAs) {
            ASSERT_NE(image, nullptr) << c.name << ": " << log.Text();
            // LoadFormat returns the base type, so the casts reveal which loader really made the
            // object.
            bool png = dynamic_cast<PNG*>(image) != NULL, gif = dynamic_cast<GIF*>(image) != NULL;
            EXPECT_EQ(std::string(png ? "PNG" : gif ? "GIF" : "?"), c.loadedAs) << c.name;
            EXPECT_EQ(image->Width, 1u);
            EXPECT_TRUE(log.Contains(std::string(c.loadedAs) + " load took ")) << log.Text();
            ImageFormat::Release(image);
        }
        else {
            EXPECT_EQ(image, nullptr) << c.name;
            EXPECT_TRUE(log.Contains(c.message)) << c.name << ": " << log.Text();
            EXPECT_TRUE(log.Contains(c.name)) << c.name << " is not named: " << log.Text();
        }
    }
}

TEST_F(ImageFiles, MissingFilesGiveNoTextureAndNoMessage) {
    // One capture spans all the loads, so a message from any of them fails the final comparison.
    LogCapture log;
    EXPECT_EQ(Image::LoadFormat("file:///no/such/image.png"), nullptr);
    EXPECT_EQ(Image::LoadFormat("no/such/resource.png"), nullptr);
    EXPECT_EQ(Image::LoadFormat(NULL), nullptr);
    Image image("file:///no/such/image.png");
    EXPECT_EQ(image.ImageTexture, nullptr);
    EXPECT_EQ(log.Text(), "");
}

// Asked for by name, a file that is not there is an error to the loaders,
// and silently no texture to an image.
TEST_F(ImageFiles, LoadersReportFilesTheyCannotOpen) {
    struct Case {
        const char* path;
        // The lambdas capture nothing and so convert to plain function pointers. They spell out
        // the base return type because PNG::Load gives a PNG*, and a pointer to a function
        // returning that would not convert.
        ImageFormat* (*load)(const char*);
    } cases[] = {
        {"file:///no/such/folder/image.png", [](const char* p) -> ImageFormat* { return PNG::Load(p, ImageOptions()); }},
        {"file:///no/such/folder/image.gif", [](const char* p) -> ImageFormat* { return GIF::Load(p, ImageOptions()); }},
        {"no/such/resource.gif", [](const char* p) -> ImageFormat* { return GIF::Load(p, ImageOptions()); }},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(c.load(c.path), nullptr) << c.path;
        EXPECT_TRUE(log.Contains(std::string("Could not open file '") + c.path + "'!")) << log.Text();
    }
}

} // namespace

namespace {

// An image's texture holds the decoded pixels and goes with the image.
class ImageTexture : public RecordedGraphics {};

TEST_F(ImageTexture, LoadedImagesKeepTheirPixelsInATexture) {
    TempDir dir;
    WriteBinaryFile(dir.File("one.png"), OnePixelPNG());
    std::string path = "file://" + dir.File("one.png");
    Image* image = new Image(path.c_str());
    ASSERT_NE(image->ImageTexture, nullptr);
    EXPECT_EQ(image->ImageTexture->Width, 1u);
    EXPECT_EQ(image->ImageTexture->Height, 1u);
    // In hex the samples are 0A, 14, 1E and alpha 28; with alpha moved to the top byte the word is
    // 0x280A141E.
    EXPECT_EQ(image->ImageTexture->Pixels[0], 0x280A141Eu) << "ARGB of the PNG's RGBA 10,20,30,40";
    // Only the difference between the two counts matters, so textures made elsewhere do not
    // disturb the check.
    size_t before = 0;
    for (Texture* t = Graphics::TextureHead; t; t = t->Next)
        before++;
    delete image;
    size_t after = 0;
    for (Texture* t = Graphics::TextureHead; t; t = t->Next)
        after++;
    EXPECT_EQ(after, before - 1) << "the image disposes of its texture";
}

} // namespace
