// The GIF decoder over outside bytes, with palettes off and on. Whatever
// loads must be a bounded image whose pixels are all set; an indexed image
// must survive the encoder: saved and loaded again it gives the same
// indices and palette.

#include "FuzzCheck.h"

#include <Engine/ResourceTypes/ImageFormats/GIF.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (bool palettes : {false, true}) {
        ImageOptions options;
        options.KeepIndices = palettes;
        // Enough for every real case; a hostile header must not take gigabytes.
        options.MaxPixels = 1 << 16;
        GIF* gif = GIF::Load(data, size, "fuzz.gif", options);
        if (!gif)
            continue;
        size_t pixels = (size_t)gif->Width * gif->Height;
        FUZZ_CHECK(pixels > 0 && pixels <= options.MaxPixels);
        FUZZ_CHECK(gif->Data && gif->Colors && gif->NumPaletteColors == 256);
        FUZZ_CHECK(gif->Paletted == palettes);
        uint32 sum = 0;
        for (size_t i = 0; i < pixels; i++) {
            sum += gif->Data[i]; // uninitialised words would show under MemorySanitizer
            if (palettes)
                FUZZ_CHECK(gif->Data[i] < 256);
        }
        (void)sum;

        if (palettes && gif->Width <= 0xFFFF && gif->Height <= 0xFFFF) {
            std::vector<uint8> saved;
            FUZZ_CHECK(gif->Encode(&saved, "fuzz.gif"));
            GIF* again = GIF::Load(saved.data(), saved.size(), "saved.gif", options);
            FUZZ_CHECK(again != NULL);
            FUZZ_CHECK(again->Width == gif->Width && again->Height == gif->Height);
            // Saved palettes are opaque, so only the colours need agree.
            for (int i = 0; i < 256; i++)
                FUZZ_CHECK((again->Colors[i] & 0xFFFFFF) == (gif->Colors[i] & 0xFFFFFF));
            FUZZ_CHECK(memcmp(again->Data, gif->Data, pixels * sizeof(uint32)) == 0);
            ImageFormat::Release(again);
        }
        ImageFormat::Release(gif);
    }
    return 0;
}
