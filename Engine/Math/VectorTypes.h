#ifndef ENGINE_MATH_VECTORTYPES_H
#define ENGINE_MATH_VECTORTYPES_H

#include <Engine/Includes/Standard.h>

// The software 3D path's vectors: 16.16 fixed point held in signed 64-bit
// integers (65536 is 1.0). Plain values, passed and returned by value; a
// Vector3 array element is 24 bytes, which model buffers rely on.
struct Vector2 {
    int64 X, Y;
};

struct Vector3 {
    int64 X, Y, Z;
};

struct Vector4 {
    int64 X, Y, Z, W;
};

#endif /* ENGINE_MATH_VECTORTYPES_H */
