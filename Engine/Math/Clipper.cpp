// Clipping of 3D polygons against the planes of the view frustum.

#include <Engine/Math/Clipper.h>

#include <Engine/Math/Vector.h>

static const int BufferSize = (int)(sizeof(((PolygonClipBuffer*)0)->Buffer) / sizeof(VertexAttribute));

// How many vertices buf may hold: its own limit, never past the array.
static inline int Capacity(const PolygonClipBuffer* buf) {
    if (buf->MaxPoints < 0)
        return 0;
    return buf->MaxPoints < BufferSize ? buf->MaxPoints : BufferSize;
}

static inline bool HasRoom(const PolygonClipBuffer* buf, int needed) {
    return buf->NumPoints >= 0 && buf->NumPoints + needed <= Capacity(buf);
}

int Clipper::FrustumClip(PolygonClipBuffer* out, Frustum* planes, int planeCount,
    VertexAttribute* vertices, int count) {
    if (count <= 0)
        return 0;

    // Two buffers in turn serve any number of planes: each plane reads the
    // previous plane's output and writes the other buffer.
    int capacity = Capacity(out);
    PolygonClipBuffer work[2];
    VertexAttribute* current = vertices;
    for (int i = 0; i < planeCount; i++) {
        PolygonClipBuffer& buf = work[i & 1];
        buf.NumPoints = 0;
        buf.MaxPoints = capacity;
        count = ClipPolygon(planes[i], &buf, current, count);
        current = buf.Buffer;
    }

    // Without planes the input itself is the result, and may be too long.
    if (count > capacity)
        return 0;
    memmove(out->Buffer, current, (size_t)count * sizeof(VertexAttribute));
    return count;
}

int Clipper::ClipPolygon(Frustum plane, PolygonClipBuffer* buf, VertexAttribute* vertices,
    int count) {
    if (count <= 2)
        return 0;
    // Each edge emits what lies inside up to its end vertex, so the closing
    // edge comes last and the output starts at the second input vertex.
    for (int k = 0; k < count - 1; k++) {
        if (!ClipEdge(plane, &vertices[k], &vertices[k + 1], buf))
            return 0;
    }
    if (!ClipEdge(plane, &vertices[count - 1], &vertices[0], buf))
        return 0;
    return buf->NumPoints;
}

bool Clipper::ClipEdge(Frustum plane, VertexAttribute* a, VertexAttribute* b,
    PolygonClipBuffer* buf) {
    plane.Normal = Vector::Normalize(plane.Normal);
    int64 da = Vector::DistanceToPlane(a->Position, plane.Point, plane.Normal);
    int64 db = Vector::DistanceToPlane(b->Position, plane.Point, plane.Normal);
    bool aInside = da >= 0;
    bool bInside = db >= 0;

    if (aInside && bInside) {
        if (!HasRoom(buf, 1))
            return false;
        buf->Buffer[buf->NumPoints++] = *b;
    }
    else if (aInside) {
        // Leaving: the crossing vertex, made from the inside vertex a.
        if (!HasRoom(buf, 1))
            return false;
        int64 t = Vector::IntersectWithPlane(plane.Point, plane.Normal, a->Position, b->Position);
        // A fraction of 0 means a lies on the plane, so the crossing is a
        // itself, which the edge before already emitted. A polygon merely
        // touching a plane must not vanish.
        if (t <= 0)
            return true;
        if (t > 65536)
            t = 65536;
        AddPoint(&buf->Buffer[buf->NumPoints++], a, b, a->Position, b->Position, t);
    }
    else if (bInside) {
        // Entering: the crossing vertex, made from the inside vertex b
        // toward a, then b itself.
        int64 t = Vector::IntersectWithPlane(plane.Point, plane.Normal, b->Position, a->Position);
        if (t <= 0) {
            // b lies on the plane and is its own crossing: emit it once.
            if (!HasRoom(buf, 1))
                return false;
            buf->Buffer[buf->NumPoints++] = *b;
            return true;
        }
        if (!HasRoom(buf, 2))
            return false;
        if (t > 65536)
            t = 65536;
        AddPoint(&buf->Buffer[buf->NumPoints++], b, a, b->Position, a->Position, t);
        buf->Buffer[buf->NumPoints++] = *b;
    }
    return true;
}

// from + tf * (to - from) in single precision as one fused multiply-add,
// truncated toward zero.
static inline int64 InterpolateAttribute(float tf, int64 from, int64 to) {
    int64 delta = (int64)((uint64)to - (uint64)from);
    return SaturateCast<int64>(fmaf(tf, (float)delta, (float)from));
}

void Clipper::AddPoint(VertexAttribute* out, VertexAttribute* from, VertexAttribute* to,
    Vector4 start, Vector4 end, int64 t) {
    // out may be neither input (it is always a fresh slot), but the inputs
    // are read into locals first all the same.
    VertexAttribute a = *from;
    VertexAttribute b = *to;

    out->Position = Vector::Add(start, Vector::Multiply(Vector::Subtract(end, start), t));

    float tf = (float)t / 65536.0f;
    out->Normal.X = InterpolateAttribute(tf, a.Normal.X, b.Normal.X);
    out->Normal.Y = InterpolateAttribute(tf, a.Normal.Y, b.Normal.Y);
    out->Normal.Z = InterpolateAttribute(tf, a.Normal.Z, b.Normal.Z);
    out->Normal.W = InterpolateAttribute(tf, a.Normal.W, b.Normal.W);
    out->UV.X = InterpolateAttribute(tf, a.UV.X, b.UV.X);
    out->UV.Y = InterpolateAttribute(tf, a.UV.Y, b.UV.Y);

    // Each 8-bit channel of the packed colour the same way, so equal colours
    // stay exactly equal.
    uint32 color = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int64 channel = InterpolateAttribute(tf, (a.Color >> shift) & 0xFF, (b.Color >> shift) & 0xFF);
        if (channel < 0)
            channel = 0;
        if (channel > 255)
            channel = 255;
        color |= (uint32)channel << shift;
    }
    out->Color = color;
}
