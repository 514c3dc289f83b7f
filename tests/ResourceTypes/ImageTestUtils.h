#ifndef TESTS_RESOURCETYPES_IMAGETESTUTILS_H
#define TESTS_RESOURCETYPES_IMAGETESTUTILS_H

#include <Engine/Diagnostics/Memory.h>
#include <Engine/Graphics.h>
#include <Engine/ResourceTypes/ImageFormats/ImageFormat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// Options for the decoders (ARGB words, palettes off, to begin with), and
// the graphics settings that Image reads, kept and put back afterwards.
class ImageLoaderTest : public testing::Test {
protected:
    ImageOptions Options;

    void SetUp() override {
        SavedUsePalettes = Graphics::UsePalettes;
        SavedFormat = Graphics::PreferredPixelFormat;
        Graphics::UsePalettes = false;
        Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ARGB8888;
    }
    void TearDown() override {
        Graphics::UsePalettes = SavedUsePalettes;
        Graphics::PreferredPixelFormat = SavedFormat;
    }

private:
    bool SavedUsePalettes;
    uint32 SavedFormat;
};

// A loaded format object that frees its pixels and itself.
template <typename Format>
struct LoadedImage {
    Format* Image;
    explicit LoadedImage(Format* image) : Image(image) {}
    ~LoadedImage() { ImageFormat::Release(Image); }
    LoadedImage(const LoadedImage&) = delete;
    LoadedImage& operator=(const LoadedImage&) = delete;
    Format* operator->() const { return Image; }
    explicit operator bool() const { return Image != NULL; }
};

static inline std::string ReadBinaryFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

static inline void WriteBinaryFile(const std::string& path, const std::vector<uint8>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

#endif /* TESTS_RESOURCETYPES_IMAGETESTUTILS_H */
