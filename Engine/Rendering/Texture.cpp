// The texture record's allocation and release (least form).
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Rendering/Texture.h>

// Keeps the record and its pixels in two separate blocks, so Dispose releases only the pixels and
// leaves the record itself to the caller.
Texture* Texture::New(uint32 format, uint32 access, uint32 width, uint32 height) {
    Texture* texture = (Texture*)Memory::TrackedCalloc("Texture::Texture", 1, sizeof(Texture));
    if (!texture)
        return NULL;
    texture->Format = format;
    texture->Access = access;
    texture->Width = width;
    texture->Height = height;
    texture->Pixels = (uint32*)Memory::TrackedCalloc("Texture::Pixels", (size_t)width * height, sizeof(uint32));
    // A null block counts as failure only when both sides are nonzero, since an empty image needs
    // no pixels.
    if (!texture->Pixels && width && height) {
        Memory::Free(texture);
        return NULL;
    }
    return texture;
}

void Texture::Dispose() {
    Memory::Free(Pixels);
    Pixels = NULL;
}
