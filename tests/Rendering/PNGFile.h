#ifndef TESTS_RENDERING_PNGFILE_H
#define TESTS_RENDERING_PNGFILE_H

// Golden frames as PNG files: ARGB words to and from RGBA PNG images.

#include <Engine/Includes/Standard.h>

#include <string>
#include <vector>

struct ARGBImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint32> Pixels; // rows top to bottom
};

// False when the file is missing or not a PNG.
bool ReadPNG(const std::string& path, ARGBImage* image);
bool WritePNG(const std::string& path, const ARGBImage& image);
// The PNG file's bytes; empty when it cannot be encoded.
std::vector<uint8> EncodePNG(const ARGBImage& image);

#endif /* TESTS_RENDERING_PNGFILE_H */
