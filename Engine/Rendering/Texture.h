#ifndef ENGINE_RENDERING_TEXTURE_H
#define ENGINE_RENDERING_TEXTURE_H

#include <Engine/Includes/Standard.h>

// The engine's image record: a size, a pixel format and a CPU copy of the
// pixels as 32-bit words, rows top to bottom.
//
// Least form: the record as far as sprite sheets need it (their size and
// their CPU pixels). The texture list, palettes and back-end data come
// with the graphics front end.
struct Texture {
    uint32 Format; // SDL pixel format
    uint32 Access; // SDL texture access
    uint32 Width;  // pixels
    uint32 Height;
    uint32* Pixels; // Width x Height words

    // A zero-filled record with zero-filled pixels; null when memory runs
    // out. Not linked into any list.
    static Texture* New(uint32 format, uint32 access, uint32 width, uint32 height);
    // Frees the pixels; the record itself is freed by the caller.
    void Dispose();
};

#endif /* ENGINE_RENDERING_TEXTURE_H */
