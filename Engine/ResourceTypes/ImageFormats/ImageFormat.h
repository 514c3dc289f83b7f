#ifndef ENGINE_RESOURCETYPES_IMAGEFORMATS_IMAGEFORMAT_H
#define ENGINE_RESOURCETYPES_IMAGEFORMATS_IMAGEFORMAT_H

#include <Engine/Diagnostics/Memory.h>
#include <Engine/Includes/Standard.h>

#include <SDL_pixels.h>

class Stream;

// What a decoder is told by its caller, so that it reads no engine state:
// whether an indexed file keeps its palette indices (else it becomes colour
// words), the order of the colour words it gives (SDL_PIXELFORMAT_ABGR8888
// swaps red and blue; any other is ARGB), and the largest Width x Height it
// may make. The engine's own are Image::DecodeOptions().
struct ImageOptions {
    bool KeepIndices = false;
    uint32 PixelFormat = SDL_PIXELFORMAT_ARGB8888;
    uint64 MaxPixels = (uint64)1 << 28;
};

// The decoded pixels of one image file, as a format loader hands them over.
//
// Data is Width x Height 32-bit words, row-major: palette indices when
// Paletted, else colour words in the graphics back end's preferred order
// (ARGB, or ABGR under OpenGL; see ToNative). Data belongs to whoever takes
// the pixels: the destructor leaves it alone, and the taker releases it
// with Memory::Free. Colors, when present, is owned and released here.
//
// Palettes always hold 256 entries, unused ones 0, so that any 8-bit index
// read from a file names an entry.
class ImageFormat {
public:
    uint32* Colors = NULL;
    uint32* Data = NULL;
    uint32 Width = 0;
    uint32 Height = 0;
    bool Paletted = false;
    uint16 NumPaletteColors = 0;

    // Largest Width x Height the engine's loads accept (about 1 GiB of
    // words), the MaxPixels of Image::DecodeOptions; larger files are
    // refused before anything is allocated.
    static uint64 MaxPixels;

    ImageFormat() = default;
    ImageFormat(const ImageFormat&) = delete;
    ImageFormat& operator=(const ImageFormat&) = delete;

    // The base format writes nothing and gives false.
    virtual bool Save(const char* path);
    virtual ~ImageFormat();

    // A tracked copy ("ImageFormat::Colors") of the NumPaletteColors
    // entries of Colors; null when there are none.
    uint32* GetPalette();

    // An ARGB word in the given pixel order: red and blue trade places for
    // ABGR8888.
    static uint32 ToNative(uint32 argb, uint32 pixelFormat) {
        if (pixelFormat != SDL_PIXELFORMAT_ABGR8888)
            return argb;
        return (argb & 0xFF00FF00) | (argb & 0xFF) << 16 | (argb >> 16 & 0xFF);
    }

    // "file://" names a plain file (the rest of the path); anything else is
    // a game resource. Null when it cannot be opened; nothing is logged.
    static Stream* OpenStream(const char* path);
    // The whole file in a new engine block that the caller frees; null,
    // after "Could not open file '%s'!", when it cannot be opened or read.
    static uint8* ReadFile(const char* path, size_t* size);
    // Reads the file whole and decodes it with Format::Load(bytes, size,
    // name, options); null when either fails.
    template <typename Format>
    static Format* LoadFile(const char* path, const ImageOptions& options) {
        size_t size = 0;
        uint8* bytes = ReadFile(path, &size);
        if (!bytes)
            return NULL;
        Format* image = Format::Load(bytes, size, path, options);
        Memory::Free(bytes);
        return image;
    }
    // Deletes the object together with its pixels (a failed load's, or a
    // holder's that is done with both); null is ignored.
    static void Release(ImageFormat* image);
    // Logs that the format cannot be written and gives false; the file is
    // not touched.
    static bool RefuseSave(const char* format, const char* path);
    // True when a width x height image may be decoded: neither is 0 and the
    // product, taken in 64 bits, is within maxPixels. Logs otherwise.
    static bool CheckSize(uint64 width, uint64 height, uint64 maxPixels, const char* what, const char* path);
};

#endif /* ENGINE_RESOURCETYPES_IMAGEFORMATS_IMAGEFORMAT_H */
