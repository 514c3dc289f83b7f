#ifndef ENGINE_MATH_RANDOM_H
#define ENGINE_MATH_RANDOM_H

#include <Engine/Includes/Standard.h>

// A self-contained float generator whose seed scripts can set, so a game can
// replay a sequence. Unlike Math::Random it never touches the C library's
// generator, and start-up leaves its seed alone.
class Random {
public:
    static const int32 DefaultSeed = 1938465012;
    static int32 Seed;

    static void SetSeed(int32 seed);
    static float Get();
    static float Max(float max);
    static float Range(float min, float max);
};

#endif /* ENGINE_MATH_RANDOM_H */
