#ifndef ENGINE_MATH_VECTOR_H
#define ENGINE_MATH_VECTOR_H

#include <Engine/Math/Matrix4x4.h>
#include <Engine/Math/VectorTypes.h>

// Operations on the 16.16 vectors. Every product of two fixed-point numbers
// is divided by 65536 truncating toward zero, term by term, before terms are
// summed: the clipper and the rasteriser compare these results with 0, so the
// rounding is part of the contract. Products beyond 64 bits wrap.
class Vector {
public:
    static Vector4 Add(Vector4 a, Vector4 b);
    static Vector4 Subtract(Vector4 a, Vector4 b);
    static Vector4 Multiply(Vector4 v, int64 s);
    // Affine transform reading the matrix row by row (translation in
    // elements 3, 7 and 11): the transpose of Matrix4x4's own convention.
    static Vector3 Multiply(Vector3 v, Matrix4x4* m);
    // The same with the matrix's first twelve elements already in 16.16
    // (each element * 65536, truncated and saturated), for callers that
    // transform many vectors by one matrix.
    static Vector3 Multiply(Vector3 v, const int64* fixed);
    static void ToFixed(const Matrix4x4* m, int64* fixed);
    static Vector2 Interpolate(Vector2 a, Vector2 b, int64 t);
    static Vector3 Interpolate(Vector3 a, Vector3 b, int64 t);
    static Vector4 Interpolate(Vector4 a, Vector4 b, int64 t);
    static int64 DotProduct(Vector4 a, Vector4 b);
    static int64 Length(Vector4 v);
    static Vector4 Normalize(Vector4 v);
    // The normal is used as given: callers normalise it first.
    static int64 DistanceToPlane(Vector4 p, Vector4 planePoint, Vector4 normal);
    // The 16.16 fraction along start -> end where the segment meets the
    // plane; 0 when the segment is parallel to it.
    static int64 IntersectWithPlane(Vector4 planePoint, Vector4 normal, Vector4 start, Vector4 end);
};

#endif /* ENGINE_MATH_VECTOR_H */
