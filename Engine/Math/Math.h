#ifndef ENGINE_MATH_MATH_H
#define ENGINE_MATH_MATH_H

#include <Engine/Includes/Standard.h>

// Scalar maths for the whole engine: single-precision wrappers of the C
// library, the C library's float random generator, and RSDK-style integer
// trigonometry (1024, 512 and 256 steps per circle, results scaled by the
// step count) with its integer random generator.
//
// The tables are plain globals so the scripting layer can link them and the
// renderers can index them without a call; all are zero until Math::Init.
extern int32 Sin1024LookupTable[1024];
extern int32 Cos1024LookupTable[1024];
extern int32 Tan1024LookupTable[1024];
extern int32 ASin1024LookupTable[1024];
extern int32 ACos1024LookupTable[1024];

extern int32 Sin512LookupTable[512];
extern int32 Cos512LookupTable[512];
extern int32 Tan512LookupTable[512];
extern int32 ASin512LookupTable[512];
extern int32 ACos512LookupTable[512];

extern int32 Sin256LookupTable[256];
extern int32 Cos256LookupTable[256];
extern int32 Tan256LookupTable[256];
extern int32 ASin256LookupTable[256];
extern int32 ACos256LookupTable[256];

// State of the RSDK-style integer generator; 0 means "not seeded".
extern int32 randSeed;

class Math {
public:
    static void Init();
    static void ClearTrigLookupTables();
    static void CalculateTrigAngles();

    static float Sin(float a) { return sinf(a); }
    static float Cos(float a) { return cosf(a); }
    static float Tan(float a) { return tanf(a); }
    static float Asin(float x) { return asinf(x); }
    static float Acos(float x) { return acosf(x); }
    static float Atan(float x, float y);
    static float Distance(float x1, float y1, float x2, float y2);
    static float Hypot(float a, float b, float c);
    static float Abs(float x) { return fabsf(x); }
    static float Max(float a, float b) { return a > b ? a : b; }
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Clamp(float v, float lo, float hi) { return Max(lo, Min(v, hi)); }
    static float Sign(float x);
    static int CeilPOT(int n);

    static float Random();
    static float RandomMax(float max);
    static float RandomRange(float min, float max);

    // Angles are in table steps; any integer wraps onto the circle.
    static int Sin1024(int i) { return Sin1024LookupTable[i & 1023]; }
    static int Cos1024(int i) { return Cos1024LookupTable[i & 1023]; }
    static int Tan1024(int i) { return Tan1024LookupTable[i & 1023]; }
    static int Sin512(int i) { return Sin512LookupTable[i & 511]; }
    static int Cos512(int i) { return Cos512LookupTable[i & 511]; }
    static int Tan512(int i) { return Tan512LookupTable[i & 511]; }
    static int Sin256(int i) { return Sin256LookupTable[i & 255]; }
    static int Cos256(int i) { return Cos256LookupTable[i & 255]; }
    static int Tan256(int i) { return Tan256LookupTable[i & 255]; }

    // The inverse functions take a ratio scaled by (size - 1) and are odd:
    // -i gives minus the entry at i. Anything beyond the table on either
    // side gives 0.
    static int ASin1024(int i) { return InverseLookup(ASin1024LookupTable, 1024, i); }
    static int ACos1024(int i) { return InverseLookup(ACos1024LookupTable, 1024, i); }
    static int ASin512(int i) { return InverseLookup(ASin512LookupTable, 512, i); }
    static int ACos512(int i) { return InverseLookup(ACos512LookupTable, 512, i); }
    static int ASin256(int i) { return InverseLookup(ASin256LookupTable, 256, i); }
    static int ACos256(int i) { return InverseLookup(ACos256LookupTable, 256, i); }

    static int RSDK_GetRandSeed() { return randSeed; }
    static void RSDK_SetRandSeed(int seed) { randSeed = seed; }
    static int RSDK_RandomInteger(int min, int max);
    static int RSDK_RandomIntegerSeeded(int min, int max, int seed);

private:
    static int InverseLookup(const int32* table, int size, int i) {
        if (i >= size || i <= -size)
            return 0;
        return i < 0 ? -table[-i] : table[i];
    }
};

#endif /* ENGINE_MATH_MATH_H */
