// Reference counting of the shared sprite-sheet textures.

#include <Engine/Rendering/TextureReference.h>

#include <Engine/Diagnostics/Log.h>

TextureReference::TextureReference(Texture* texture) : SheetTexture(texture), References(1) {}

void TextureReference::AddRef() {
    References++;
}

bool TextureReference::TakeRef() {
    if (References == 0) {
        Log::Print(Log::LOG_ERROR, "Sprite sheet texture released more often than it was taken!");
        exit(-1);
    }
    References--;
    return References == 0;
}
