// The seeded float generator that scripts drive.

#include <Engine/Math/Random.h>

int32 Random::Seed = Random::DefaultSeed;

void Random::SetSeed(int32 seed) {
    // A zero state would be a poor start; it stands for "the default".
    Seed = seed ? seed : DefaultSeed;
}

float Random::Get() {
    // The step wraps at 32 bits before the top bit is cleared.
    Seed = (int32)(((uint32)Seed * 1103515245u + 12345u) & 0x7FFFFFFFu);
    return (float)Seed / 2147483648.0f;
}

float Random::Max(float max) {
    return Get() * max;
}

float Random::Range(float min, float max) {
    return fmaf(Get(), max - min, min);
}
