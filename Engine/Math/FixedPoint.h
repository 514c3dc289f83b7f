#ifndef ENGINE_MATH_FIXEDPOINT_H
#define ENGINE_MATH_FIXEDPOINT_H

#include <Engine/Includes/Standard.h>
#include <Engine/Math/VectorTypes.h>

// 16.16 arithmetic in signed 64-bit integers. Signed overflow is undefined,
// and these products may exceed 64 bits with large coordinates; the
// arithmetic runs unsigned so that it wraps instead.

static inline int64 WrapAdd(int64 a, int64 b) {
    return (int64)((uint64)a + (uint64)b);
}
static inline int64 WrapSub(int64 a, int64 b) {
    return (int64)((uint64)a - (uint64)b);
}
static inline int64 WrapMul(int64 a, int64 b) {
    return (int64)((uint64)a * (uint64)b);
}
// a * 65536, as the left shift by 16 that it stands for.
static inline int64 WrapShift16(int64 a) {
    return (int64)((uint64)a << 16);
}
// Division truncating toward zero; INT64_MIN / -1 wraps like the rest.
static inline int64 WrapDiv(int64 a, int64 b) {
    if (b == -1)
        return (int64)(0 - (uint64)a);
    return a / b;
}
// One fixed-point product, truncated toward zero.
static inline int64 FixedMul(int64 a, int64 b) {
    return WrapMul(a, b) / 65536;
}

// v transformed by a matrix of twelve 16.16 elements read row by row, the
// translation in elements 3, 7 and 11; each product truncated on its own
// before the terms are summed.
static inline Vector3 FixedTransform(const int64* e, Vector3 v) {
    Vector3 r;
    r.X = WrapAdd(WrapAdd(WrapAdd(FixedMul(e[0], v.X), FixedMul(e[1], v.Y)), FixedMul(e[2], v.Z)), e[3]);
    r.Y = WrapAdd(WrapAdd(WrapAdd(FixedMul(e[4], v.X), FixedMul(e[5], v.Y)), FixedMul(e[6], v.Z)), e[7]);
    r.Z = WrapAdd(WrapAdd(WrapAdd(FixedMul(e[8], v.X), FixedMul(e[9], v.Y)), FixedMul(e[10], v.Z)), e[11]);
    return r;
}

#endif /* ENGINE_MATH_FIXEDPOINT_H */
