#ifndef ENGINE_MATH_MATRIX4X4_H
#define ENGINE_MATH_MATRIX4X4_H

#include <Engine/Includes/Standard.h>

// A 4 x 4 single-precision matrix in column-major order: element c * 4 + r
// is row r of column c, the translation lives in elements 12, 13 and 14, and
// vectors multiply as columns on the right (v' = M v).
//
// Every operation is static and takes the output first. Wherever an input
// may also be the output, the inputs are read into locals before anything
// is written, so callers never need a temporary.
class Matrix4x4 {
public:
    float Values[16];

    static Matrix4x4* Create();
    static Matrix4x4* Identity(Matrix4x4* m);
    static void Copy(Matrix4x4* dst, Matrix4x4* src);
    static bool Equals(Matrix4x4* a, Matrix4x4* b);

    static Matrix4x4* Multiply(Matrix4x4* out, Matrix4x4* a, Matrix4x4* b);
    static void Multiply(Matrix4x4* m, float* v);

    static Matrix4x4* Translate(Matrix4x4* out, Matrix4x4* a, float x, float y, float z);
    static void Scale(Matrix4x4* out, Matrix4x4* a, float x, float y, float z);
    static void Rotate(Matrix4x4* out, Matrix4x4* a, float angle, float x, float y, float z);

    static void Perspective(Matrix4x4* out, float fovy, float aspect, float near, float far);
    static void Ortho(Matrix4x4* out, float left, float right, float bottom, float top, float near,
        float far);
    static void LookAt(Matrix4x4* out, float eyeX, float eyeY, float eyeZ, float centerX,
        float centerY, float centerZ, float upX, float upY, float upZ);

    static void IdentityScale(Matrix4x4* m, float x, float y, float z);
    static void IdentityRotationX(Matrix4x4* m, float angle);
    static void IdentityRotationY(Matrix4x4* m, float angle);
    static void IdentityRotationZ(Matrix4x4* m, float angle);
    static void IdentityRotationXYZ(Matrix4x4* m, float x, float y, float z);

    static void Transpose(Matrix4x4* m);
    static void Invert(Matrix4x4* out, Matrix4x4* m);
    static void Print(Matrix4x4* m);
};

#endif /* ENGINE_MATH_MATRIX4X4_H */
