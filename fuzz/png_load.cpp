// The PNG loader over outside bytes, with palettes off and on, in both
// pixel orders. Whatever loads must be a bounded image; an indexed one
// must hold only indices its padded palette has.

#include "FuzzCheck.h"

#include <Engine/Graphics.h>
#include <Engine/ResourceTypes/ImageFormats/PNG.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Enough for every real case; a hostile header must not take gigabytes.
    ImageFormat::MaxPixels = 1 << 16;
    struct Run {
        bool palettes;
        uint32 format;
    } runs[] = {{false, SDL_PIXELFORMAT_ARGB8888}, {true, SDL_PIXELFORMAT_ABGR8888}};
    for (const Run& run : runs) {
        Graphics::UsePalettes = run.palettes;
        Graphics::PreferredPixelFormat = run.format;
        PNG* png = PNG::Load(data, size, "fuzz.png");
        if (!png)
            continue;
        size_t pixels = (size_t)png->Width * png->Height;
        FUZZ_CHECK(pixels > 0 && pixels <= ImageFormat::MaxPixels);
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
