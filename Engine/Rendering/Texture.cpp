// The texture record: allocation, palettes and CPU-side pixel conversions.

#include <Engine/Rendering/Texture.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Utilities/ChainedHashMap.h>
#include <Engine/Utilities/ColorUtils.h>

Texture* Texture::New(uint32 format, uint32 access, uint32 width, uint32 height) {
    // The word count is formed in 64 bits: a 32-bit product of two sizes
    // from a file or a script wraps, and a small buffer would then be
    // written as a huge one.
    uint64 words = (uint64)width * (uint64)height;
    if (words == 0 || words > SIZE_MAX / sizeof(uint32)) {
        Log::Print(Log::LOG_ERROR, "Cannot make a texture of %u x %u pixels!", width, height);
        return NULL;
    }

    Texture* texture = (Texture*)Memory::TrackedCalloc("Texture::Texture", 1, sizeof(Texture));
    if (!texture)
        return NULL;
    texture->Format = format;
    texture->Access = access;
    texture->Width = width;
    texture->Height = height;
    texture->Pixels = (uint32*)Memory::TrackedCalloc("Texture::Pixels", (size_t)words, sizeof(uint32));
    if (!texture->Pixels) {
        Memory::Free(texture);
        return NULL;
    }
    return texture;
}

void Texture::SetPalette(uint32* colors, uint32 count) {
    Memory::Free(PaletteColors);
    PaletteColors = NULL;
    NumPaletteColors = 0;
    Paletted = false;
    if (!colors || !count)
        return;

    if (count < MIN_PALETTE_ENTRIES) {
        uint32* padded = (uint32*)Memory::Realloc(colors, MIN_PALETTE_ENTRIES * sizeof(uint32));
        if (!padded) {
            Log::Print(Log::LOG_ERROR, "Could not allocate memory for a texture palette!");
            Memory::Free(colors);
            return;
        }
        memset(padded + count, 0, (MIN_PALETTE_ENTRIES - count) * sizeof(uint32));
        colors = padded;
    }
    Paletted = true;
    PaletteColors = colors;
    NumPaletteColors = count;
}

bool Texture::ConvertToRGBA() {
    if (!Paletted)
        return false;
    size_t count = (size_t)Width * Height;
    for (size_t i = 0; i < count; i++) {
        uint32 index = Pixels[i];
        if (index)
            Pixels[i] = index < NumPaletteColors ? PaletteColors[index] : 0;
    }
    SetPalette(NULL, 0);
    return true;
}

bool Texture::ConvertToPalette(uint32* colors, uint32 count) {
    ConvertToRGBA();

    // One nearest-colour search per distinct colour, not per pixel.
    ChainedHashMap<int> nearest(NULL, 256);
    size_t pixelCount = (size_t)Width * Height;
    for (size_t i = 0; i < pixelCount; i++) {
        uint32 color = Pixels[i];
        if (color < 0x01000000) {
            Pixels[i] = 0;
            continue;
        }
        int index;
        if (!nearest.GetIfExists(color, &index)) {
            index = (int)ColorUtils::NearestColor((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF,
                colors, count);
            nearest.Put(color, index);
        }
        Pixels[i] = (uint32)index;
    }
    Paletted = true;
    return true;
}

void Texture::Copy(Texture* source) {
    if (!source || !source->Pixels || !Pixels)
        return;
    uint32 rows = Height < source->Height ? Height : source->Height;
    uint32 columns = Width < source->Width ? Width : source->Width;
    for (uint32 row = 0; row < rows; row++)
        memcpy(Pixels + (size_t)row * Width, source->Pixels + (size_t)row * source->Width, columns * sizeof(uint32));
}

void Texture::Dispose() {
    Memory::Free(PaletteColors);
    PaletteColors = NULL;
    NumPaletteColors = 0;
    Memory::Free(Pixels);
    Pixels = NULL;
}
