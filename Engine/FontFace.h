#ifndef ENGINE_FONTFACE_H
#define ENGINE_FONTFACE_H

#include <Engine/Includes/Standard.h>

class ISprite;
class Stream;

// Where a font file would become a sprite sheet of glyphs. No font
// rasteriser is present, so no font yields a sprite.
class FontFace {
public:
    // Always null.
    static ISprite* SpriteFromFont(Stream* stream, int pixelSize, const char* name);
};

#endif /* ENGINE_FONTFACE_H */
