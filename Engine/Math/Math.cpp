// Scalar maths: float wrappers of the C library, the float random generator, and
// RSDK-style integer trigonometry with its integer random generator.

#include <Engine/Math/Math.h>

#include <ctime>

int32 Sin1024LookupTable[1024];
int32 Cos1024LookupTable[1024];
int32 Tan1024LookupTable[1024];
int32 ASin1024LookupTable[1024];
int32 ACos1024LookupTable[1024];

int32 Sin512LookupTable[512];
int32 Cos512LookupTable[512];
int32 Tan512LookupTable[512];
int32 ASin512LookupTable[512];
int32 ACos512LookupTable[512];

int32 Sin256LookupTable[256];
int32 Cos256LookupTable[256];
int32 Tan256LookupTable[256];
int32 ASin256LookupTable[256];
int32 ACos256LookupTable[256];

int32 randSeed = 0;

// The tables were always built with this short pi; stored games and scripts
// compare against the entries it gives, so it is kept rather than M_PI.
static const double TablePi = 3.1415927;

void Math::Init() {
    srand((unsigned)time(NULL));
    ClearTrigLookupTables();
    CalculateTrigAngles();
}

void Math::ClearTrigLookupTables() {
    memset(Sin1024LookupTable, 0, sizeof Sin1024LookupTable);
    memset(Cos1024LookupTable, 0, sizeof Cos1024LookupTable);
    memset(Tan1024LookupTable, 0, sizeof Tan1024LookupTable);
    memset(ASin1024LookupTable, 0, sizeof ASin1024LookupTable);
    memset(ACos1024LookupTable, 0, sizeof ACos1024LookupTable);
    memset(Sin512LookupTable, 0, sizeof Sin512LookupTable);
    memset(Cos512LookupTable, 0, sizeof Cos512LookupTable);
    memset(Tan512LookupTable, 0, sizeof Tan512LookupTable);
    memset(ASin512LookupTable, 0, sizeof ASin512LookupTable);
    memset(ACos512LookupTable, 0, sizeof ACos512LookupTable);
    memset(Sin256LookupTable, 0, sizeof Sin256LookupTable);
    memset(Cos256LookupTable, 0, sizeof Cos256LookupTable);
    memset(Tan256LookupTable, 0, sizeof Tan256LookupTable);
    memset(ASin256LookupTable, 0, sizeof ASin256LookupTable);
    memset(ACos256LookupTable, 0, sizeof ACos256LookupTable);
    randSeed = 0;
}

// Fills one full-size set of tables. The float rounding of the angle and of
// the ratio is part of the result; the tangent's poles saturate to INT32_MIN.
static void FillTables(int n, int32* sinTable, int32* cosTable, int32* tanTable, int32* asinTable,
    int32* acosTable) {
    for (int i = 0; i < n; i++) {
        float angle = (float)((double)i / (n / 2) * TablePi);
        sinTable[i] = SaturateCast<int32>((double)sinf(angle) * n);
        cosTable[i] = SaturateCast<int32>((double)cosf(angle) * n);
        tanTable[i] = SaturateCast<int32>((double)tanf(angle) * n);

        float ratio = (float)((double)i / (n - 1));
        asinTable[i] = SaturateCast<int32>((double)asinf(ratio) * (n / 2) / TablePi);
        acosTable[i] = SaturateCast<int32>((double)acosf(ratio) * (n / 2) / TablePi);
    }

    // The quarter points are exact so that right angles never drift.
    cosTable[0] = n;
    cosTable[n / 4] = 0;
    cosTable[n / 2] = -n;
    cosTable[3 * n / 4] = 0;
    sinTable[0] = 0;
    sinTable[n / 4] = n;
    sinTable[n / 2] = 0;
    sinTable[3 * n / 4] = -n;
}

void Math::CalculateTrigAngles() {
    randSeed = rand();

    FillTables(1024, Sin1024LookupTable, Cos1024LookupTable, Tan1024LookupTable,
        ASin1024LookupTable, ACos1024LookupTable);
    FillTables(512, Sin512LookupTable, Cos512LookupTable, Tan512LookupTable, ASin512LookupTable,
        ACos512LookupTable);

    // The 256-step tables are the 512-step ones halved with an arithmetic
    // shift, so an odd negative entry rounds down (-25 gives -13).
    for (int i = 0; i < 256; i++) {
        Sin256LookupTable[i] = Sin512LookupTable[2 * i] >> 1;
        Cos256LookupTable[i] = Cos512LookupTable[2 * i] >> 1;
        Tan256LookupTable[i] = Tan512LookupTable[2 * i] >> 1;

        float ratio = (float)((double)i / 255.0);
        ASin256LookupTable[i] = SaturateCast<int32>((double)asinf(ratio) * 128.0 / TablePi);
        ACos256LookupTable[i] = SaturateCast<int32>((double)acosf(ratio) * 128.0 / TablePi);
    }
}

float Math::Atan(float x, float y) {
    // atan2f(0, -0) is pi; scripts expect a zero vector to have angle 0.
    if (x == 0.0f && y == 0.0f)
        return 0.0f;
    return atan2f(y, x);
}

float Math::Distance(float x1, float y1, float x2, float y2) {
    float dx = x2 - x1;
    float dy = y2 - y1;
    return sqrtf(dx * dx + dy * dy);
}

float Math::Hypot(float a, float b, float c) {
    float sum = b * b;
    sum += a * a;
    sum += c * c;
    return sqrtf(sum);
}

float Math::Sign(float x) {
    if (x < 0.0f)
        return -1.0f;
    if (x > 0.0f)
        return 1.0f;
    return 0.0f;
}

int Math::CeilPOT(int n) {
    // No int power of two lies above 2^30.
    if (n <= 0 || n > (1 << 30))
        return 0;
    uint32 v = (uint32)n - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return (int)(v + 1);
}

float Math::Random() {
    // RAND_MAX rounds up to 2^31 in float, so 1.0 itself can come out.
    return (float)rand() / 2147483648.0f;
}

float Math::RandomMax(float max) {
    return Random() * max;
}

float Math::RandomRange(float min, float max) {
    return fmaf(Random(), max - min, min);
}

int Math::RSDK_RandomInteger(int min, int max) {
    // 32-bit wrap-around is part of the sequence, so the steps run unsigned.
    uint32 s1 = (uint32)randSeed * 1103515245u + 12345u;
    uint32 s2 = s1 * 1103515245u + 12345u;
    uint32 s3 = s2 * 1103515245u + 12345u;
    randSeed = (int32)s3;

    // Arithmetic shifts of the signed states: the top bits drawn are masked
    // off, so the result is never negative.
    int32 r = ((((int32)s1 >> 16) & 0x7FF) << 20) ^ ((((int32)s2 >> 16) & 0x7FF) << 10)
        ^ (((int32)s3 >> 16) & 0x7FF);

    if (min == max)
        return max;
    // The width reaches 2^32 - 1 (INT32_MIN to INT32_MAX), which 32 bits
    // would wrap; the result stays below the larger bound all the same.
    int64 range = (int64)max - (int64)min;
    if (range < 0)
        range = -range;
    return (int)((int64)(min < max ? min : max) + (int64)r % range);
}

int Math::RSDK_RandomIntegerSeeded(int min, int max, int seed) {
    (void)seed;
    if (!randSeed)
        return 0;
    return RSDK_RandomInteger(min, max);
}
