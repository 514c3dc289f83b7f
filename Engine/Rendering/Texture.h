#ifndef ENGINE_RENDERING_TEXTURE_H
#define ENGINE_RENDERING_TEXTURE_H

// The engine's one image record: size, SDL pixel format, a CPU copy of the
// pixels (32-bit colours, or palette indices while Paletted), an optional
// palette of its own and the back end's data. Graphics::CreateTexture makes
// them and keeps every live one in a doubly linked list (Graphics::
// TextureHead); Graphics::DisposeTexture ends them.
//
// A texture with DriverData was made by the hardware back end, which keeps
// a copy of its pixels; one without is CPU-only (made while the software
// renderer drew, or while Graphics::NoInternalTextures was set) and never
// reaches a back end.

#include <Engine/Includes/Standard.h>

struct Texture {
    uint32 Format; // SDL pixel format
    uint32 Access; // SDL texture access: 0 static, 1 streaming, 2 draw target
    uint32 Width;
    uint32 Height;
    uint32* Pixels; // Width x Height words, rows top to bottom
    int32 Pitch;    // bytes per row of a streaming texture, set by the back end; else 0
    uint32 ID;      // back-end texture number, key of Graphics::TextureMap; 0 for CPU-only
    void* DriverData;
    Texture* Prev;
    Texture* Next;
    bool Paletted;
    // The texture's own palette, owned. It always holds at least 256
    // entries (the ones past NumPaletteColors are 0), so an 8-bit index is
    // inside it whatever the palette's own size.
    uint32* PaletteColors;
    uint32 NumPaletteColors;

    enum { MIN_PALETTE_ENTRIES = 256 };

    // A zero-filled record with zero-filled pixels, not linked anywhere.
    // Null, with an error logged, for an empty size or one whose pixel
    // bytes do not fit in memory's address range, or when memory runs out.
    static Texture* New(uint32 format, uint32 access, uint32 width, uint32 height);

    // Frees the current palette; then takes ownership of `colors` (padded
    // to 256 entries) when it is non-null and `count` is non-zero, else
    // leaves the texture unpaletted. `colors` must come from Memory's
    // allocation calls and must not be the current palette.
    void SetPalette(uint32* colors, uint32 count);
    // Paletted pixels become their palette's colours (index 0 stays 0,
    // transparent black; an index past the palette's colours gives 0 too);
    // the palette is dropped. False, changing nothing, when not paletted.
    bool ConvertToRGBA();
    // Colours become the index of the nearest of the `count` colours (a
    // pixel with alpha 0 becomes index 0); the palette is not stored.
    // Always true.
    bool ConvertToPalette(uint32* colors, uint32 count);
    // Copies the overlapping top-left rows of the source's pixels; CPU
    // only. Nothing when either has no pixels.
    void Copy(Texture* source);
    // Frees the palette and the pixels; the record is the caller's.
    void Dispose();
};

#endif /* ENGINE_RENDERING_TEXTURE_H */
