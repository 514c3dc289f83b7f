#ifndef ENGINE_MATH_FVECTOR2_H
#define ENGINE_MATH_FVECTOR2_H

#include <Engine/Includes/Standard.h>

// A 2D point or direction of two floats, for the polygon geometry.
struct FVector2 {
    float X = 0.0f;
    float Y = 0.0f;

    FVector2() {}
    FVector2(float x, float y) : X(x), Y(y) {}
};

#endif /* ENGINE_MATH_FVECTOR2_H */
