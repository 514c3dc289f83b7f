// Operations on the 16.16 fixed-point vectors.

#include <Engine/Math/FixedPoint.h>
#include <Engine/Math/Vector.h>

Vector4 Vector::Add(Vector4 a, Vector4 b) {
    return {WrapAdd(a.X, b.X), WrapAdd(a.Y, b.Y), WrapAdd(a.Z, b.Z), WrapAdd(a.W, b.W)};
}

Vector4 Vector::Subtract(Vector4 a, Vector4 b) {
    return {WrapSub(a.X, b.X), WrapSub(a.Y, b.Y), WrapSub(a.Z, b.Z), WrapSub(a.W, b.W)};
}

Vector4 Vector::Multiply(Vector4 v, int64 s) {
    return {FixedMul(v.X, s), FixedMul(v.Y, s), FixedMul(v.Z, s), FixedMul(v.W, s)};
}

void Vector::ToFixed(const Matrix4x4* m, int64* fixed) {
    for (int i = 0; i < 12; i++)
        fixed[i] = SaturateCast<int64>(m->Values[i] * 65536.0f);
}

Vector3 Vector::Multiply(Vector3 v, Matrix4x4* m) {
    int64 e[12];
    ToFixed(m, e);
    return Multiply(v, e);
}

Vector3 Vector::Multiply(Vector3 v, const int64* e) {
    return FixedTransform(e, v);
}

// t is not clamped: 0 gives a, 65536 gives b, and values outside extrapolate. From 65536 to 196608
// with t = 32768 the result is 131072.
static inline int64 Lerp(int64 a, int64 b, int64 t) {
    return WrapAdd(a, FixedMul(WrapSub(b, a), t));
}

Vector2 Vector::Interpolate(Vector2 a, Vector2 b, int64 t) {
    return {Lerp(a.X, b.X, t), Lerp(a.Y, b.Y, t)};
}

Vector3 Vector::Interpolate(Vector3 a, Vector3 b, int64 t) {
    return {Lerp(a.X, b.X, t), Lerp(a.Y, b.Y, t), Lerp(a.Z, b.Z, t)};
}

Vector4 Vector::Interpolate(Vector4 a, Vector4 b, int64 t) {
    return {Lerp(a.X, b.X, t), Lerp(a.Y, b.Y, t), Lerp(a.Z, b.Z, t), Lerp(a.W, b.W, t)};
}

int64 Vector::DotProduct(Vector4 a, Vector4 b) {
    int64 sum = FixedMul(a.X, b.X);
    sum = WrapAdd(sum, FixedMul(a.Y, b.Y));
    sum = WrapAdd(sum, FixedMul(a.Z, b.Z));
    return WrapAdd(sum, FixedMul(a.W, b.W));
}

int64 Vector::Length(Vector4 v) {
    // A wrapped (negative) square gives NaN here, which converts to 0.
    int64 d = DotProduct(v, v);
    // The square is 16.16 too, so it is unscaled before the root and scaled again after it: (3.0,
    // 4.0, 0, 0) gives 25, then 5, then 327680.
    return SaturateCast<int64>(sqrtf((float)d / 65536.0f) * 65536.0f);
}

Vector4 Vector::Normalize(Vector4 v) {
    int64 len = Length(v);
    if (len == 0)
        return {0, 0, 0, 0};
    // Shifting up 16 bits first keeps the quotient in 16.16; dividing directly would leave little
    // but 0 or 1.
    return {WrapDiv(WrapShift16(v.X), len), WrapDiv(WrapShift16(v.Y), len),
        WrapDiv(WrapShift16(v.Z), len), WrapDiv(WrapShift16(v.W), len)};
}

int64 Vector::DistanceToPlane(Vector4 p, Vector4 planePoint, Vector4 normal) {
    return WrapSub(DotProduct(p, normal), DotProduct(normal, planePoint));
}

int64 Vector::IntersectWithPlane(Vector4 planePoint, Vector4 normal, Vector4 start, Vector4 end) {
    Vector4 n = Normalize(normal);
    int64 a = DotProduct(start, n);
    int64 numerator = WrapSub(DotProduct(n, planePoint), a);
    int64 denominator = WrapSub(DotProduct(end, n), a);
    if (denominator == 0)
        return 0;
    // The fraction is not clamped, so a result below 0 or above 65536 puts the plane outside the
    // segment. A start point on the plane also gives 0.
    return WrapDiv(WrapShift16(numerator), denominator);
}
