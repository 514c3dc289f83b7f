// The PNG loader over outside bytes, with palettes off and on, in both
// pixel orders. Whatever loads must be a bounded image; an indexed one
// must hold only indices its padded palette has.

#include "FuzzCheck.h"

#include <Engine/ResourceTypes/ImageFormats/PNG.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    struct Run {
        bool palettes;
        uint32 format;
    } runs[] = {{false, SDL_PIXELFORMAT_ARGB8888}, {true, SDL_PIXELFORMAT_ABGR8888}};
    for (const Run& run : runs) {
        ImageOptions options;
        options.KeepIndices = run.palettes;
        options.PixelFormat = run.format;
        // Enough for every real case; a hostile header must not take gigabytes.
        options.MaxPixels = 1 << 16;
        PNG* png = PNG::Load(data, size, "fuzz.png", options);
        if (!png)
            continue;
        size_t pixels = (size_t)png->Width * png->Height;
        FUZZ_CHECK(pixels > 0 && pixels <= options.MaxPixels);
        FUZZ_CHECK(png->Data != NULL);
        if (png->Paletted) {
            FUZZ_CHECK(run.palettes && png->Colors && png->NumPaletteColors == 256);
            for (size_t i = 0; i < pixels; i++)
                FUZZ_CHECK(png->Data[i] < 256);
        }
        else
            FUZZ_CHECK(png->Colors == NULL);
        ImageFormat::Release(png);
    }
    return 0;
}
