#ifndef ENGINE_BYTECODE_STANDARDLIBRARY_DRAWTEXTNATIVES_H
#define ENGINE_BYTECODE_STANDARDLIBRARY_DRAWTEXTNATIVES_H

// The four settings that shape every text the Draw natives draw and
// measure. They are the script library's own globals: set by
// Draw.SetTextAlign, Draw.SetTextBaseline, Draw.SetTextLineAscent and
// Draw.SetTextAdvance, kept for the whole run, across scenes.

struct TextSettings {
    float Align = 0.0f;    // fraction of a line's width it moves left: 0 left, 0.5 centre, 1 right
    float Baseline = 0.0f; // fraction of the font's ascent glyphs move up: 0 top, 1 baseline
    float Ascent = 1.25f;  // line spacing, in line heights
    float Advance = 1.0f;  // factor on each glyph's advance
};

extern TextSettings DrawTextSettings;

#endif /* ENGINE_BYTECODE_STANDARDLIBRARY_DRAWTEXTNATIVES_H */
