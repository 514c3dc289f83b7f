#ifndef ENGINE_FONTFACE_H
#define ENGINE_FONTFACE_H

#include <Engine/Includes/Standard.h>

class ISprite;
class Stream;

// Where a font file would become a sprite sheet of glyphs. No font
// rasteriser is part of the engine, so no font gives a sprite; what is here
// is the packer that lays glyph boxes out on a sheet, for a font back end
// to use.

// One glyph's place on the sheet. ID is -1 for the packer's free boxes.
struct FT_GlyphBox {
    int32 ID;
    int32 X;
    int32 Y;
    int32 Width;
    int32 Height;
};

// A node of the packer's space partition: a leaf holds a free box; a split
// node holds the glyph placed there, with the free space right of it
// (Left) and below it (Right).
struct FT_PackageNode {
    FT_GlyphBox* Box = NULL;
    bool Split = false;
    FT_PackageNode* Left = NULL;
    FT_PackageNode* Right = NULL;
};

struct FT_PackageSize {
    int32 Width;
    int32 Height;
};

class FontFace {
public:
    // Always null: no font rasteriser is present.
    static ISprite* SpriteFromFont(Stream* stream, int pixelSize, const char* name);
};

// Places every box (those of width or height 0 or less are skipped and
// keep their positions) on a sheet of width x height, each glyph with a
// one-pixel margin right of and below it. Where they do not fit, the sheet's
// height and width are doubled in turn, height first, and all boxes placed
// again. Returns the final size in a new engine block that the caller
// frees, or null (after "package too big: %d x %d" on standard output) when
// the sheet would pass 65535 on both sides, or cannot grow at all.
FT_PackageSize* PackBoxes(FT_GlyphBox* boxes, int count, int width, int height);
// A free leaf at least width x height, searched depth first, left first.
FT_PackageNode* FindNode(FT_PackageNode* node, int width, int height);
// Puts box in the free leaf node, taking width x height of it (the glyph
// and its margin), and splits the rest into two free leaves. A leaf owns
// its free box; a split node's box is the caller's glyph.
// False, with the leaf unchanged, when memory runs out.
bool InsertNode(FT_PackageNode* node, FT_GlyphBox* box, int width, int height);

#endif /* ENGINE_FONTFACE_H */
