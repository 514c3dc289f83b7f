#ifndef ENGINE_MATH_CLIPPER_H
#define ENGINE_MATH_CLIPPER_H

#include <Engine/Math/VectorTypes.h>
#include <Engine/Rendering/3D.h>

// One clipping plane: a point on it and the normal toward the kept side,
// both 16.16.
struct Frustum {
    Vector4 Point;
    Vector4 Normal;
};

// Sutherland-Hodgman clipping of a polygon against the view frustum's planes
// in 16.16 fixed point, before the software 3D path projects it. Vertices
// made on a plane get every attribute interpolated along the crossed edge.
// No allocation: the working buffers live on the stack, and planes travel by
// value so normalising a normal never changes the caller's frustum.
class Clipper {
public:
    // Clips the polygon of count vertices against each plane in turn and
    // leaves the result in out->Buffer; returns its vertex count, or 0 when
    // nothing remains or the result would not fit. out->NumPoints is left
    // as it was.
    static int FrustumClip(PolygonClipBuffer* out, Frustum* planes, int planeCount,
        VertexAttribute* vertices, int count);
    // Clips against one plane, appending to buf; returns buf's point count,
    // or 0 when the clip failed.
    static int ClipPolygon(Frustum plane, PolygonClipBuffer* buf, VertexAttribute* vertices,
        int count);
    // Handles the edge a -> b; false when its vertices would not fit.
    static bool ClipEdge(Frustum plane, VertexAttribute* a, VertexAttribute* b,
        PolygonClipBuffer* buf);
    // Writes the vertex at 16.16 fraction t of the way from `from` (at
    // start) toward `to` (at end).
    static void AddPoint(VertexAttribute* out, VertexAttribute* from, VertexAttribute* to,
        Vector4 start, Vector4 end, int64 t);
};

#endif /* ENGINE_MATH_CLIPPER_H */
