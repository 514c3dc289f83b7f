#ifndef ENGINE_RENDERING_MODELMATRIX_H
#define ENGINE_RENDERING_MODELMATRIX_H

#include <Engine/Math/Matrix4x4.h>

// Model code reads a Matrix4x4 row by row for column vectors: row r,
// column c is element 4r + c and the translation sits in elements 3, 7
// and 11 (what Vector::Multiply reads), the transpose of Matrix4x4's own
// convention. In that reading A x B applies B to a vector first, and
// Matrix4x4::Multiply(out, x, y) computes y x x; out may be an input.
static inline Matrix4x4* MultiplyModelMatrices(Matrix4x4* out, Matrix4x4* a, Matrix4x4* b) {
    return Matrix4x4::Multiply(out, b, a);
}

// A new matrix holding a copy of source.
static inline Matrix4x4* CopyModelMatrix(Matrix4x4* source) {
    Matrix4x4* m = new Matrix4x4;
    Matrix4x4::Copy(m, source);
    return m;
}

#endif /* ENGINE_RENDERING_MODELMATRIX_H */
