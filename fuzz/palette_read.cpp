// The palette file readers over outside bytes. The first byte picks the
// format and the native order, the next two the row mask (or, for ".zpal",
// the first palette); the rest is the file. The palettes start as a marker
// colour with alpha 0, which no triplet can give, so that rows a reader
// stores show: every row of the raw, ".zpal" and RSDK formats is either
// untouched or stored whole and opaque, and what was read, written again
// and read back, gives the same colours.

#include "FuzzCheck.h"

#include <Engine/ResourceTypes/ImageFormats/ImageFormat.h>
#include <Engine/ResourceTypes/PaletteFile.h>

#include <SDL.h>

#include <memory>
#include <vector>

namespace {

typedef PaletteFile::Palette Palette;

const uint32 Marker = 0x00ABCDEF;

struct Palettes {
    Palette P[PaletteFile::PALETTES];
    Palettes() {
        for (Palette& palette : P)
            for (uint32& color : palette)
                color = Marker;
    }
};

void CheckWholeRows(const Palettes& palettes) {
    for (const Palette& palette : palettes.P) {
        for (int row = 0; row < PaletteFile::ROWS; row++) {
            const uint32* colors = palette + row * PaletteFile::ROW_COLORS;
            bool untouched = colors[0] == Marker;
            for (int i = 0; i < PaletteFile::ROW_COLORS; i++)
                FUZZ_CHECK(untouched ? colors[i] == Marker : colors[i] >> 24 == 0xFF);
        }
    }
}

void CheckSameColors(const Palettes& a, const Palettes& b, int count) {
    for (int p = 0; p < count; p++)
        for (int i = 0; i < PaletteFile::COLORS; i++)
            FUZZ_CHECK((a.P[p][i] & 0xFFFFFF) == (b.P[p][i] & 0xFFFFFF));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    ImageOptions options;
    options.PixelFormat = data[0] & 0x80 ? SDL_PIXELFORMAT_ABGR8888 : SDL_PIXELFORMAT_ARGB8888;
    options.MaxPixels = 1 << 16;
    uint32 order = options.PixelFormat;
    uint16 mask = (uint16)(data[1] | data[2] << 8);
    const uint8* file = data + 3;
    size_t length = size - 3;
    // A quarter of a megabyte each: on the heap.
    std::unique_ptr<Palettes> readBlock(new Palettes), againBlock(new Palettes);
    Palettes& read = *readBlock;
    Palettes& again = *againBlock;
    const uint16 all[PaletteFile::RSDK_BANKS] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    std::vector<uint16> allRows(PaletteFile::PALETTES, 0xFFFF);

    switch (data[0] % 7) {
    case 0: {
        PaletteFile::ReadACT(file, length, read.P[0], mask, options);
        CheckWholeRows(read);
        std::vector<uint8> written = PaletteFile::WriteACT(read.P[0], order);
        FUZZ_CHECK(written.size() == 768);
        PaletteFile::ReadACT(written.data(), written.size(), again.P[0], 0, options);
        CheckSameColors(read, again, 1);
        break;
    }
    case 1:
        PaletteFile::ReadCOL(file, length, read.P[0], mask, options);
        CheckWholeRows(read);
        break;
    case 2: {
        int first = mask % PaletteFile::PALETTES;
        PaletteFile::ReadZPAL(file, length, read.P, first, options);
        CheckWholeRows(read);
        std::vector<uint8> written = PaletteFile::WriteZPAL(read.P, allRows.data(), PaletteFile::PALETTES, order);
        PaletteFile::ReadZPAL(written.data(), written.size(), again.P, 0, options);
        CheckSameColors(read, again, PaletteFile::PALETTES);
        break;
    }
    case 3:
        PaletteFile::ReadGIF(file, length, "fuzz.gif", read.P[0], mask, options);
        break;
    case 4:
        PaletteFile::ReadPNG(file, length, "fuzz.png", read.P[0], options);
        break;
    case 5:
    case 6: {
        bool stage = data[0] % 7 == 5;
        if (stage)
            PaletteFile::ReadRSDKStageConfig(file, length, read.P, options);
        else
            PaletteFile::ReadRSDKGameConfig(file, length, read.P, options);
        CheckWholeRows(read);
        for (int p = PaletteFile::RSDK_BANKS; p < PaletteFile::PALETTES; p++)
            FUZZ_CHECK(read.P[p][0] == Marker && read.P[p][255] == Marker);
        std::vector<uint8> written = stage ? PaletteFile::WriteRSDKStageConfig(read.P, all, order)
                                           : PaletteFile::WriteRSDKGameConfig(read.P, all, order);
        if (stage)
            FUZZ_CHECK(PaletteFile::ReadRSDKStageConfig(written.data(), written.size(), again.P, options));
        else
            FUZZ_CHECK(PaletteFile::ReadRSDKGameConfig(written.data(), written.size(), again.P, options));
        CheckSameColors(read, again, PaletteFile::RSDK_BANKS);
        break;
    }
    }
    return 0;
}
