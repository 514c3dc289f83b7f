#ifndef ENGINE_RENDERING_3D_H
#define ENGINE_RENDERING_3D_H

#include <Engine/Math/VectorTypes.h>

// One vertex of the polygon renderer, in 16.16 fixed point: the position
// (object space on input, transformed on output), the normal, the texture
// coordinates as fractions of the texture size, and an ARGB colour. A plain
// record, copied whole.
struct VertexAttribute {
    Vector4 Position;
    Vector4 Normal;
    Vector2 UV;
    uint32 Color;
};

// The frustum clipper's output: at most 16 vertices. Callers set NumPoints
// to 0 and MaxPoints to 16 before clipping.
struct PolygonClipBuffer {
    VertexAttribute Buffer[16];
    int32 NumPoints;
    int32 MaxPoints;
};

// How a face is drawn; the numbers are the script constants of the same
// names. The primitive sits in the low two bits, the rest are flags.
enum DrawModes {
    DrawMode_POLYGONS = 0,
    DrawMode_LINES = 1,
    DrawMode_POINTS = 2,
    DrawMode_PrimitiveMask = 3,

    DrawMode_FLAT_LIGHTING = 4,
    DrawMode_SMOOTH_LIGHTING = 8,
    DrawMode_LightingMask = 12,

    DrawMode_TEXTURED = 0x10,
    DrawMode_AFFINE = 0x20,
    DrawMode_DEPTH_TEST = 0x40,
    DrawMode_FOG = 0x80,
    DrawMode_ORTHOGRAPHIC = 0x100,

    DrawMode_LINES_FLAT = DrawMode_LINES | DrawMode_FLAT_LIGHTING,
    DrawMode_LINES_SMOOTH = DrawMode_LINES | DrawMode_SMOOTH_LIGHTING,
    DrawMode_POLYGONS_FLAT = DrawMode_POLYGONS | DrawMode_FLAT_LIGHTING,
    DrawMode_POLYGONS_SMOOTH = DrawMode_POLYGONS | DrawMode_SMOOTH_LIGHTING,

    DrawMode_FillTypeMask = 15,
    DrawMode_FlagsMask = -16, // every bit above the fill type
};

enum FogEquation {
    FogEquation_Linear = 0,
    FogEquation_Exp = 1,
};

// The face culling settings that 3D adding calls carry.
enum FaceCullModes {
    FaceCull_None = 0,
    FaceCull_Back = 1,
    FaceCull_Front = 2,
};

#endif /* ENGINE_RENDERING_3D_H */
