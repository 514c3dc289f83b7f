#ifndef TESTS_RENDERING_PNGFILE_H
#define TESTS_RENDERING_PNGFILE_H

// Golden frames as PNG files: ARGB words to and from RGBA PNG images.

#include <Engine/Includes/Standard.h>

#include <functional>
#include <string>
#include <vector>

struct ARGBImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint32> Pixels; // rows top to bottom
};

// A width x height image whose pixel at column x, row y is pixel(x, y).
ARGBImage ImageOf(int width, int height, const std::function<uint32(int x, int y)>& pixel);

// False when the file is missing or not a PNG.
bool ReadPNG(const std::string& path, ARGBImage* image);
bool WritePNG(const std::string& path, const ARGBImage& image);
// The PNG file's bytes; empty when it cannot be encoded.
std::vector<uint8> EncodePNG(const ARGBImage& image);

// Compares the frame with tests/Rendering/golden/NAME.png, as a test
// failure that names the first differing pixel; a differing frame is
// written beside the test as NAME.actual.png. With update set the golden
// file is written instead. A pixel differs when a channel is more than
// `tolerance` apart; at most `allowed` pixels may differ.
void ExpectMatchesGoldenImage(const std::string& name, const ARGBImage& frame, bool update, int tolerance = 0,
    int allowed = 0);

#endif /* TESTS_RENDERING_PNGFILE_H */
