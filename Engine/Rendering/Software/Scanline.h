#ifndef ENGINE_RENDERING_SOFTWARE_SCANLINE_H
#define ENGINE_RENDERING_SOFTWARE_SCANLINE_H

// The edge walker of the polygon fills: each edge of a polygon, walked
// once, leaves in SoftwareRenderer::ContourBuffer the column where it
// crosses each row and the attributes there; the fill then spans each row
// between its leftmost and rightmost crossing.
//
// Positions and depths are 16.16 (walked in whole pixels, fractions
// dropped), texture coordinates 16.16 in Vector2, colours 32-bit words.
// Only rows inside the clip window's rows and below MAX_ROWS are written;
// columns are held within -32768..32767.

#include <Engine/Includes/Standard.h>
#include <Engine/Math/VectorTypes.h>

class Scanline {
public:
    // Rows y1 .. y2 - 1 become empty; nothing else of them changes.
    static void Prepare(int y1, int y2);

    static void Process(int x1, int y1, int x2, int y2);
    static void Process(int color1, int color2, int x1, int y1, int x2, int y2);
    static void ProcessDepth(int x1, int y1, int z1, int x2, int y2, int z2);
    static void ProcessDepth(int color1, int color2, int x1, int y1, int z1, int x2, int y2, int z2);
    static void ProcessUVAffine(Vector2 uv1, Vector2 uv2, int x1, int y1, int z1, int x2, int y2, int z2);
    static void ProcessUVAffine(int color1, int color2, Vector2 uv1, Vector2 uv2, int x1, int y1, int z1, int x2,
        int y2, int z2);
    static void ProcessUV(Vector2 uv1, Vector2 uv2, int x1, int y1, int z1, int x2, int y2, int z2);
    static void ProcessUV(int color1, int color2, Vector2 uv1, Vector2 uv2, int x1, int y1, int z1, int x2, int y2,
        int z2);
};

#endif /* ENGINE_RENDERING_SOFTWARE_SCANLINE_H */
