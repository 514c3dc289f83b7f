// The natives of the Palette class: the 256 global palettes of 256 colours
// that paletted drawing uses, loaded from files and images, read and written
// colour by colour, mixed, rotated and copied, and assigned to screen lines.
// Colours are kept in the back end's native order and given to scripts as
// 0xRRGGBB.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Graphics.h>
#include <Engine/Math/Math.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/ResourceTypes/Image.h>
#include <Engine/ResourceTypes/ImageFormats/ImageFormat.h>
#include <Engine/ResourceTypes/PaletteFile.h>

#include <algorithm>

static bool CheckPalette(int32 palette, uint32 threadID) {
    return LOCAL::CheckRange(RANGE_PALETTE_INDEX, palette, 0, Graphics::PALETTE_COUNT - 1, threadID);
}

static bool CheckColorIndex(int32 index, uint32 threadID) {
    return LOCAL::CheckRange(RANGE_PALETTE_COLOR_INDEX, index, 0, Graphics::PALETTE_SIZE - 1, threadID);
}

// A palette and a colour index from the first two arguments; false after
// the report of the first that is out of range.
static bool ReadColorAt(VMValue* args, int32* palette, int32* index, uint32 threadID) {
    *palette = LOCAL::GetInteger(args, 0, threadID);
    *index = LOCAL::GetInteger(args, 1, threadID);
    return CheckPalette(*palette, threadID) && CheckColorIndex(*index, threadID);
}

// A count cut so that the range from start stays inside a palette.
static int32 CountFrom(int32 start, int32 count) {
    return std::min(count, Graphics::PALETTE_SIZE - start);
}

static uint32 ToARGB(uint32 native) {
    Graphics::ConvertFromNativeToARGB(&native, 1);
    return native;
}

static uint32 ToNative(uint32 argb) {
    Graphics::ConvertFromARGBtoNative(&argb, 1);
    return argb;
}

VMValue Palette_EnablePaletteUsage(int argCount, VMValue* args, uint32 threadID) {
    LOCAL::GetFlagArgument(argCount, args, &Graphics::UsePalettes, threadID);
    return NULL_VAL;
}

VMValue Palette_LoadFromResource(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(2);
    int32 palette = LOCAL::GetInteger(args, 0, threadID);
    char* path = LOCAL::GetString(args, 1, threadID);
    int32 mask = LOCAL::GetOptionalInteger(args, argCount, 2, 0, threadID);
    if (!CheckPalette(palette, threadID) || !path)
        return NULL_VAL;
    if (PaletteFile::Load(Graphics::PaletteColors, palette, path, (uint16)mask, Image::DecodeOptions()))
        Graphics::PaletteUpdated = true;
    return NULL_VAL;
}

// The first 256 pixels of the image, row by row, at most 256 of a row,
// opaque.
VMValue Palette_LoadFromImage(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 palette = LOCAL::GetInteger(args, 0, threadID);
    Image* image = LOCAL::GetImage(args, 1, threadID);
    if (!CheckPalette(palette, threadID) || !image || !image->ImageTexture)
        return NULL_VAL;
    Texture* texture = image->ImageTexture;
    if (!texture->Pixels)
        return NULL_VAL;
    uint32* colors = Graphics::PaletteColors[palette];
    uint32 taken = 0;
    uint32 rowWidth = std::min<uint32>(texture->Width, Graphics::PALETTE_SIZE);
    for (uint32 y = 0; y < texture->Height && taken < Graphics::PALETTE_SIZE; y++) {
        const uint32* row = texture->Pixels + (size_t)y * texture->Width;
        for (uint32 x = 0; x < rowWidth && taken < Graphics::PALETTE_SIZE; x++)
            colors[taken++] = row[x] | 0xFF000000;
    }
    Graphics::PaletteUpdated = true;
    return NULL_VAL;
}

VMValue Palette_GetColor(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 palette, index;
    if (!ReadColorAt(args, &palette, &index, threadID))
        return NULL_VAL;
    return INTEGER_VAL((int32)(ToARGB(Graphics::PaletteColors[palette][index]) & 0xFFFFFF));
}

VMValue Palette_SetColor(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    int32 palette, index;
    if (!ReadColorAt(args, &palette, &index, threadID))
        return NULL_VAL;
    uint32 color = (uint32)LOCAL::GetInteger(args, 2, threadID);
    Graphics::PaletteColors[palette][index] = ToNative((color & 0xFFFFFF) | 0xFF000000);
    Graphics::PaletteUpdated = true;
    return NULL_VAL;
}

VMValue Palette_GetColorTransparent(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 palette, index;
    if (!ReadColorAt(args, &palette, &index, threadID))
        return NULL_VAL;
    return INTEGER_VAL((Graphics::PaletteColors[palette][index] & 0xFF000000) == 0);
}

VMValue Palette_SetColorTransparent(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    int32 palette, index;
    if (!ReadColorAt(args, &palette, &index, threadID))
        return NULL_VAL;
    uint32& color = Graphics::PaletteColors[palette][index];
    if (LOCAL::GetInteger(args, 2, threadID))
        color &= 0xFFFFFF;
    else
        color |= 0xFF000000;
    Graphics::PaletteUpdated = true;
    return NULL_VAL;
}

// c1 towards c2 by t / 256, the two outer bytes together and the middle
// one apart, so that it is the same in either native order; unsigned
// arithmetic wraps, and each byte comes out as b1 + floor((b2 - b1) t / 256).
static uint32 Blend(uint32 c1, uint32 c2, uint32 t) {
    const uint32 outer = 0x00FF00FF, middle = 0x0000FF00;
    uint32 p = ((c1 & outer) + ((((c2 & outer) - (c1 & outer)) * t) >> 8)) & outer;
    uint32 q = ((c1 & middle) + ((((c2 & middle) - (c1 & middle)) * t) >> 8)) & middle;
    return p | q;
}

VMValue Palette_MixPalettes(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(6);
    int32 destination = LOCAL::GetInteger(args, 0, threadID);
    int32 a = LOCAL::GetInteger(args, 1, threadID);
    int32 b = LOCAL::GetInteger(args, 2, threadID);
    float amount = LOCAL::GetDecimal(args, 3, threadID);
    int32 start = LOCAL::GetInteger(args, 4, threadID);
    int32 count = LOCAL::GetInteger(args, 5, threadID);
    if (!CheckPalette(destination, threadID) || !CheckPalette(a, threadID) || !CheckPalette(b, threadID) ||
        !CheckColorIndex(start, threadID))
        return NULL_VAL;
    uint32 t = (uint32)SaturateCast<int32>(Math::Clamp(amount, 0.0f, 1.0f) * 256.0f);
    count = CountFrom(start, count);
    if (count <= 0)
        return NULL_VAL;
    for (int32 i = start; i < start + count; i++) {
        Graphics::PaletteColors[destination][i] =
            Blend(Graphics::PaletteColors[a][i], Graphics::PaletteColors[b][i], t) | 0xFF000000;
    }
    Graphics::PaletteUpdated = true;
    return NULL_VAL;
}

// palette, start and count; false after a report, or when the range holds
// nothing.
static bool ReadRange(VMValue* args, uint32** colors, int32* count, uint32 threadID) {
    int32 palette = LOCAL::GetInteger(args, 0, threadID);
    int32 start = LOCAL::GetInteger(args, 1, threadID);
    *count = LOCAL::GetInteger(args, 2, threadID);
    if (!CheckPalette(palette, threadID) || !CheckColorIndex(start, threadID))
        return false;
    *colors = Graphics::PaletteColors[palette] + start;
    *count = CountFrom(start, *count);
    return *count > 0;
}

VMValue Palette_RotateColorsLeft(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    uint32* colors;
    int32 count;
    if (!ReadRange(args, &colors, &count, threadID))
        return NULL_VAL;
    std::rotate(colors, colors + 1, colors + count);
    Graphics::PaletteUpdated = true;
    return NULL_VAL;
}

VMValue Palette_RotateColorsRight(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    uint32* colors;
    int32 count;
    if (!ReadRange(args, &colors, &count, threadID))
        return NULL_VAL;
    std::rotate(colors, colors + count - 1, colors + count);
    Graphics::PaletteUpdated = true;
    return NULL_VAL;
}

VMValue Palette_CopyColors(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(5);
    int32 source = LOCAL::GetInteger(args, 0, threadID);
    int32 sourceStart = LOCAL::GetInteger(args, 1, threadID);
    int32 destination = LOCAL::GetInteger(args, 2, threadID);
    int32 destinationStart = LOCAL::GetInteger(args, 3, threadID);
    int32 count = LOCAL::GetInteger(args, 4, threadID);
    if (!CheckPalette(source, threadID) || !CheckColorIndex(sourceStart, threadID) ||
        !CheckPalette(destination, threadID) || !CheckColorIndex(destinationStart, threadID))
        return NULL_VAL;
    count = std::min(CountFrom(sourceStart, count), CountFrom(destinationStart, count));
    if (count <= 0)
        return NULL_VAL;
    // Overlapping ranges of one palette copy as through a buffer.
    memmove(Graphics::PaletteColors[destination] + destinationStart, Graphics::PaletteColors[source] + sourceStart,
        (size_t)count * sizeof(uint32));
    Graphics::PaletteUpdated = true;
    return NULL_VAL;
}

VMValue Palette_UsePaletteIndexLines(int argCount, VMValue* args, uint32 threadID) {
    LOCAL::GetFlagArgument(argCount, args, &Graphics::UsePaletteIndexLines, threadID);
    return NULL_VAL;
}

// Lines from start up to end, end not included; the table's last line,
// 4095, is reached with an end past it.
VMValue Palette_SetPaletteIndexLines(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    int32 palette = LOCAL::GetInteger(args, 0, threadID);
    int32 start = SaturateCast<int32>(LOCAL::GetDecimal(args, 1, threadID));
    int32 end = SaturateCast<int32>(LOCAL::GetDecimal(args, 2, threadID));
    if (!CheckPalette(palette, threadID))
        return NULL_VAL;
    start = std::max(start, 0);
    end = std::min(end, (int32)Graphics::PALETTE_INDEX_LINES);
    for (int32 line = start; line < end; line++)
        Graphics::PaletteIndexLines[line] = (uint8)palette;
    return NULL_VAL;
}
