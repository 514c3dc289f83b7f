// Reference counting of the shared sprite-sheet textures.

#include <Engine/Rendering/TextureReference.h>

#include <Engine/Diagnostics/Log.h>

// Counts the holders of one shared texture; TakeRef reports when the last has gone but frees
// nothing, leaving that to its caller.
TextureReference::TextureReference(Texture* texture) : SheetTexture(texture), References(1) {}

void TextureReference::AddRef() {
    References++;
}

bool TextureReference::TakeRef() {
    if (References == 0)
        Log::Fatal("Sprite sheet texture released more often than it was taken!");
    References--;
    return References == 0;
}
