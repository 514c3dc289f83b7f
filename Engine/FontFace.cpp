// Fonts turned into sprites: no rasteriser is present, so none are made.
#include <Engine/FontFace.h>

ISprite* FontFace::SpriteFromFont(Stream* stream, int pixelSize, const char* name) {
    return NULL;
}
