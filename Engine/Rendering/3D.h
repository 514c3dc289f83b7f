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

#endif /* ENGINE_RENDERING_3D_H */
