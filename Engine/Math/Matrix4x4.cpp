// Operations on 4 x 4 float matrices.

#include <Engine/Math/Matrix4x4.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Math/Math.h>

Matrix4x4* Matrix4x4::Create() {
    Matrix4x4* m = new Matrix4x4;
    return Identity(m);
}

Matrix4x4* Matrix4x4::Identity(Matrix4x4* m) {
    memset(m->Values, 0, sizeof m->Values);
    m->Values[0] = 1.0f;
    m->Values[5] = 1.0f;
    m->Values[10] = 1.0f;
    m->Values[15] = 1.0f;
    return m;
}

void Matrix4x4::Copy(Matrix4x4* dst, Matrix4x4* src) {
    memmove(dst->Values, src->Values, sizeof dst->Values);
}

bool Matrix4x4::Equals(Matrix4x4* a, Matrix4x4* b) {
    if (!a || !b)
        return a == b;
    // Bitwise on purpose: 0.0 and -0.0 differ, and a NaN equals itself.
    return memcmp(a->Values, b->Values, sizeof a->Values) == 0;
}

Matrix4x4* Matrix4x4::Multiply(Matrix4x4* out, Matrix4x4* a, Matrix4x4* b) {
    float av[16];
    memcpy(av, a->Values, sizeof av);
    // Column i of b is read before column i of out is written, and no later
    // column of b is touched by that write, so out may be b as well as a.
    for (int i = 0; i < 4; i++) {
        float b0 = b->Values[4 * i + 0];
        float b1 = b->Values[4 * i + 1];
        float b2 = b->Values[4 * i + 2];
        float b3 = b->Values[4 * i + 3];
        for (int r = 0; r < 4; r++)
            out->Values[4 * i + r] = b0 * av[r] + b1 * av[4 + r] + b2 * av[8 + r] + b3 * av[12 + r];
    }
    return out;
}

void Matrix4x4::Multiply(Matrix4x4* m, float* v) {
    const float* e = m->Values;
    float result[4];
    for (int r = 0; r < 4; r++)
        result[r] = e[r] * v[0] + e[4 + r] * v[1] + e[8 + r] * v[2] + e[12 + r] * v[3];
    memcpy(v, result, sizeof result);
}

Matrix4x4* Matrix4x4::Translate(Matrix4x4* out, Matrix4x4* a, float x, float y, float z) {
    const float* e = a->Values;
    float column[4];
    for (int r = 0; r < 4; r++)
        column[r] = e[r] * x + e[4 + r] * y + e[8 + r] * z + e[12 + r];
    if (out != a)
        memcpy(out->Values, a->Values, 12 * sizeof(float));
    memcpy(out->Values + 12, column, sizeof column);
    return out;
}

void Matrix4x4::Scale(Matrix4x4* out, Matrix4x4* a, float x, float y, float z) {
    for (int r = 0; r < 4; r++) {
        out->Values[r] = a->Values[r] * x;
        out->Values[4 + r] = a->Values[4 + r] * y;
        out->Values[8 + r] = a->Values[8 + r] * z;
        out->Values[12 + r] = a->Values[12 + r];
    }
}

void Matrix4x4::Rotate(Matrix4x4* out, Matrix4x4* a, float angle, float x, float y, float z) {
    float len = sqrtf(x * x + y * y + z * z);
    if (fabsf(len) < 0.000001f)
        return;

    x /= len;
    y /= len;
    z /= len;

    float s = Math::Sin(angle);
    float c = Math::Cos(angle);
    float t = 1.0f - c;

    float b00 = x * x * t + c, b01 = y * x * t + z * s, b02 = z * x * t - y * s;
    float b10 = x * y * t - z * s, b11 = y * y * t + c, b12 = z * y * t + x * s;
    float b20 = x * z * t + y * s, b21 = y * z * t - x * s, b22 = z * z * t + c;

    float e[12];
    memcpy(e, a->Values, sizeof e);
    for (int r = 0; r < 4; r++) {
        out->Values[r] = e[r] * b00 + e[4 + r] * b01 + e[8 + r] * b02;
        out->Values[4 + r] = e[r] * b10 + e[4 + r] * b11 + e[8 + r] * b12;
        out->Values[8 + r] = e[r] * b20 + e[4 + r] * b21 + e[8 + r] * b22;
    }
    if (out != a)
        memcpy(out->Values + 12, a->Values + 12, 4 * sizeof(float));
}

void Matrix4x4::Perspective(Matrix4x4* out, float fovy, float aspect, float near, float far) {
    float f = 1.0f / Math::Tan(fovy / 2.0f);
    float nf = 1.0f / (near - far);
    memset(out->Values, 0, sizeof out->Values);
    out->Values[0] = f / aspect;
    out->Values[5] = f;
    out->Values[10] = (far + near) * nf;
    out->Values[11] = -1.0f;
    out->Values[14] = 2.0f * far * near * nf;
}

void Matrix4x4::Ortho(Matrix4x4* out, float left, float right, float bottom, float top, float near,
    float far) {
    float lr = 1.0f / (left - right);
    float bt = 1.0f / (bottom - top);
    float nf = 1.0f / (near - far);
    memset(out->Values, 0, sizeof out->Values);
    out->Values[0] = -2.0f * lr;
    out->Values[5] = -2.0f * bt;
    out->Values[10] = 2.0f * nf;
    out->Values[12] = (left + right) * lr;
    out->Values[13] = (top + bottom) * bt;
    out->Values[14] = (far + near) * nf;
    out->Values[15] = 1.0f;
}

// Scales a 3-vector to unit length, or to zero when it has none.
static void NormalizeAxis(float v[3]) {
    float len = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len == 0.0f) {
        v[0] = v[1] = v[2] = 0.0f;
        return;
    }
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
}

void Matrix4x4::LookAt(Matrix4x4* out, float eyeX, float eyeY, float eyeZ, float centerX,
    float centerY, float centerZ, float upX, float upY, float upZ) {
    if (fabsf(eyeX - centerX) < 0.000001f && fabsf(eyeY - centerY) < 0.000001f
        && fabsf(eyeZ - centerZ) < 0.000001f) {
        Identity(out);
        return;
    }

    float z[3] = {eyeX - centerX, eyeY - centerY, eyeZ - centerZ};
    float inverse = 1.0f / Math::Hypot(z[0], z[1], z[2]);
    z[0] *= inverse;
    z[1] *= inverse;
    z[2] *= inverse;

    float x[3] = {upY * z[2] - upZ * z[1], upZ * z[0] - upX * z[2], upX * z[1] - upY * z[0]};
    NormalizeAxis(x);

    float y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    NormalizeAxis(y);

    float* o = out->Values;
    o[0] = x[0], o[1] = y[0], o[2] = z[0], o[3] = 0.0f;
    o[4] = x[1], o[5] = y[1], o[6] = z[1], o[7] = 0.0f;
    o[8] = x[2], o[9] = y[2], o[10] = z[2], o[11] = 0.0f;
    o[12] = -(x[0] * eyeX + x[1] * eyeY + x[2] * eyeZ);
    o[13] = -(y[0] * eyeX + y[1] * eyeY + y[2] * eyeZ);
    o[14] = -(z[0] * eyeX + z[1] * eyeY + z[2] * eyeZ);
    o[15] = 1.0f;
}

void Matrix4x4::IdentityScale(Matrix4x4* m, float x, float y, float z) {
    Identity(m);
    m->Values[0] = x;
    m->Values[5] = y;
    m->Values[10] = z;
}

void Matrix4x4::IdentityRotationX(Matrix4x4* m, float angle) {
    float s = Math::Sin(angle), c = Math::Cos(angle);
    Identity(m);
    m->Values[5] = c;
    m->Values[10] = c;
    m->Values[6] = s;
    m->Values[9] = -s;
}

void Matrix4x4::IdentityRotationY(Matrix4x4* m, float angle) {
    float s = Math::Sin(angle), c = Math::Cos(angle);
    Identity(m);
    m->Values[0] = c;
    m->Values[10] = c;
    m->Values[2] = s;
    m->Values[8] = -s;
}

void Matrix4x4::IdentityRotationZ(Matrix4x4* m, float angle) {
    float s = Math::Sin(angle), c = Math::Cos(angle);
    Identity(m);
    m->Values[0] = c;
    m->Values[5] = c;
    m->Values[1] = s;
    m->Values[4] = -s;
}

void Matrix4x4::IdentityRotationXYZ(Matrix4x4* m, float x, float y, float z) {
    float sx = Math::Sin(x), cx = Math::Cos(x);
    float sy = Math::Sin(y), cy = Math::Cos(y);
    float sz = Math::Sin(z), cz = Math::Cos(z);
    float* o = m->Values;
    o[0] = cy * cz + sx * sy * sz;
    o[1] = -cx * sz;
    o[2] = sx * cy * sz - sy * cz;
    o[3] = 0.0f;
    o[4] = cy * sz - sx * sy * cz;
    o[5] = cx * cz;
    o[6] = -sy * sz - sx * cy * cz;
    o[7] = 0.0f;
    o[8] = cx * sy;
    o[9] = sx;
    o[10] = cx * cy;
    o[11] = 0.0f;
    o[12] = 0.0f;
    o[13] = 0.0f;
    o[14] = 0.0f;
    o[15] = 1.0f;
}

void Matrix4x4::Transpose(Matrix4x4* m) {
    float t[16];
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            t[4 * i + j] = m->Values[4 * j + i];
    memcpy(m->Values, t, sizeof t);
}

void Matrix4x4::Invert(Matrix4x4* out, Matrix4x4* m) {
    const float* e = m->Values;
    float inv[16];

    // The adjugate, cofactor by cofactor; m is read in full before out is
    // written, so the two may be the same matrix.
    inv[0] = e[5] * e[10] * e[15] - e[5] * e[11] * e[14] - e[9] * e[6] * e[15]
        + e[9] * e[7] * e[14] + e[13] * e[6] * e[11] - e[13] * e[7] * e[10];
    inv[4] = -e[4] * e[10] * e[15] + e[4] * e[11] * e[14] + e[8] * e[6] * e[15]
        - e[8] * e[7] * e[14] - e[12] * e[6] * e[11] + e[12] * e[7] * e[10];
    inv[8] = e[4] * e[9] * e[15] - e[4] * e[11] * e[13] - e[8] * e[5] * e[15]
        + e[8] * e[7] * e[13] + e[12] * e[5] * e[11] - e[12] * e[7] * e[9];
    inv[12] = -e[4] * e[9] * e[14] + e[4] * e[10] * e[13] + e[8] * e[5] * e[14]
        - e[8] * e[6] * e[13] - e[12] * e[5] * e[10] + e[12] * e[6] * e[9];
    inv[1] = -e[1] * e[10] * e[15] + e[1] * e[11] * e[14] + e[9] * e[2] * e[15]
        - e[9] * e[3] * e[14] - e[13] * e[2] * e[11] + e[13] * e[3] * e[10];
    inv[5] = e[0] * e[10] * e[15] - e[0] * e[11] * e[14] - e[8] * e[2] * e[15]
        + e[8] * e[3] * e[14] + e[12] * e[2] * e[11] - e[12] * e[3] * e[10];
    inv[9] = -e[0] * e[9] * e[15] + e[0] * e[11] * e[13] + e[8] * e[1] * e[15]
        - e[8] * e[3] * e[13] - e[12] * e[1] * e[11] + e[12] * e[3] * e[9];
    inv[13] = e[0] * e[9] * e[14] - e[0] * e[10] * e[13] - e[8] * e[1] * e[14]
        + e[8] * e[2] * e[13] + e[12] * e[1] * e[10] - e[12] * e[2] * e[9];
    inv[2] = e[1] * e[6] * e[15] - e[1] * e[7] * e[14] - e[5] * e[2] * e[15]
        + e[5] * e[3] * e[14] + e[13] * e[2] * e[7] - e[13] * e[3] * e[6];
    inv[6] = -e[0] * e[6] * e[15] + e[0] * e[7] * e[14] + e[4] * e[2] * e[15]
        - e[4] * e[3] * e[14] - e[12] * e[2] * e[7] + e[12] * e[3] * e[6];
    inv[10] = e[0] * e[5] * e[15] - e[0] * e[7] * e[13] - e[4] * e[1] * e[15]
        + e[4] * e[3] * e[13] + e[12] * e[1] * e[7] - e[12] * e[3] * e[5];
    inv[14] = -e[0] * e[5] * e[14] + e[0] * e[6] * e[13] + e[4] * e[1] * e[14]
        - e[4] * e[2] * e[13] - e[12] * e[1] * e[6] + e[12] * e[2] * e[5];
    inv[3] = -e[1] * e[6] * e[11] + e[1] * e[7] * e[10] + e[5] * e[2] * e[11]
        - e[5] * e[3] * e[10] - e[9] * e[2] * e[7] + e[9] * e[3] * e[6];
    inv[7] = e[0] * e[6] * e[11] - e[0] * e[7] * e[10] - e[4] * e[2] * e[11]
        + e[4] * e[3] * e[10] + e[8] * e[2] * e[7] - e[8] * e[3] * e[6];
    inv[11] = -e[0] * e[5] * e[11] + e[0] * e[7] * e[9] + e[4] * e[1] * e[11]
        - e[4] * e[3] * e[9] - e[8] * e[1] * e[7] + e[8] * e[3] * e[5];
    inv[15] = e[0] * e[5] * e[10] - e[0] * e[6] * e[9] - e[4] * e[1] * e[10]
        + e[4] * e[2] * e[9] + e[8] * e[1] * e[6] - e[8] * e[2] * e[5];

    float det = e[0] * inv[0] + e[1] * inv[4] + e[2] * inv[8] + e[3] * inv[12];

    // Only a singular matrix has no inverse: a negative determinant (a
    // mirror) inverts like any other.
    if (det == 0.0f || det != det) {
        memset(out->Values, 0, sizeof out->Values);
        return;
    }

    det = 1.0f / det;
    for (int i = 0; i < 16; i++)
        out->Values[i] = inv[i] * det;
}

void Matrix4x4::Print(Matrix4x4* m) {
    const float* e = m->Values;
    Log::Print(Log::LOG_INFO,
        "\n%6.2f %6.2f %6.2f %6.2f \n%6.2f %6.2f %6.2f %6.2f \n%6.2f %6.2f %6.2f %6.2f \n%6.2f "
        "%6.2f %6.2f %6.2f",
        e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9], e[10], e[11], e[12], e[13],
        e[14], e[15]);
}
