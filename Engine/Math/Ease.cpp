// The easing curves of scripted tweens.

#include <Engine/Math/Ease.h>

#include <Engine/Math/Math.h>

// Polynomials run in single precision; sines, cosines and powers of two run
// in double on the float t and are rounded to float at the end. The short
// constants are the curves' own and are kept as they are.
static const double HalfPi = 1.5707963;
static const double Pi = 3.1415926;
// The elastic and bounce curves use this value and InOutSine uses Pi; merging the two could change
// the rounded results.
static const double WavePi = 3.1415926545;

// Every curve calls this first, so a t before the start or past the end gives the curve's value at
// 0 or 1.
static inline float Clamp01(float t) {
    return Math::Clamp(t, 0.0f, 1.0f);
}

// t - 1, formed in double and rounded to float.
static inline float Back(float t) {
    return (float)((double)t - 1.0);
}

// Steepest at t = 0 and level at 1: t = 0.5 gives about 0.707.
float Ease::InSine(float t) {
    t = Clamp01(t);
    return (float)sin(HalfPi * t);
}

float Ease::OutSine(float t) {
    // u runs from -1 to 0, so the sine climbs from about -1 to 0 and the result starts level: t =
    // 0.5 gives about 0.293.
    float u = Back(Clamp01(t));
    return (float)(1.0 + sin(HalfPi * u));
}

float Ease::InOutSine(float t) {
    t = Clamp01(t);
    return (float)(0.5 * (1.0 + sin(Pi * ((double)t - 0.5))));
}

float Ease::InQuad(float t) {
    t = Clamp01(t);
    return t * t;
}

float Ease::OutQuad(float t) {
    t = Clamp01(t);
    return t * (2.0f - t);
}

float Ease::InOutQuad(float t) {
    t = Clamp01(t);
    if ((double)t < 0.5)
        return 2.0f * t * t;
    // Both halves give 0.5 at t = 0.5: here 0.5 * 3 - 1, above 2 * 0.25.
    return t * (4.0f - 2.0f * t) - 1.0f;
}

float Ease::InCubic(float t) {
    t = Clamp01(t);
    return t * t * t;
}

float Ease::OutCubic(float t) {
    float u = Back(Clamp01(t));
    // u is at most 0 and an odd power keeps its sign, so the cube is added; the even power in
    // OutQuart is subtracted instead.
    return 1.0f + u * u * u;
}

float Ease::InOutCubic(float t) {
    t = Clamp01(t);
    if ((double)t < 0.5)
        return 4.0f * t * t * t;
    float u = t - 1.0f;
    return 1.0f + 4.0f * u * u * u;
}

float Ease::InQuart(float t) {
    t = Clamp01(t);
    return t * t * t * t;
}

float Ease::OutQuart(float t) {
    t = Clamp01(t);
    float u = t - 1.0f;
    return 1.0f - u * u * u * u;
}

float Ease::InOutQuart(float t) {
    t = Clamp01(t);
    if ((double)t < 0.5)
        return 8.0f * t * t * t * t;
    float u = t - 1.0f;
    return 1.0f - 8.0f * u * u * u * u;
}

float Ease::InQuint(float t) {
    t = Clamp01(t);
    return t * t * t * t * t;
}

float Ease::OutQuint(float t) {
    t = Clamp01(t);
    float u = t - 1.0f;
    return 1.0f + u * u * u * u * u;
}

float Ease::InOutQuint(float t) {
    t = Clamp01(t);
    if ((double)t < 0.5)
        return 16.0f * t * t * t * t * t;
    // u is 1 - t here, not t - 1, so the fifth power is positive and has to be subtracted.
    float u = 1.0f - t;
    return 1.0f - 16.0f * u * u * u * u * u;
}

float Ease::InExpo(float t) {
    t = Clamp01(t);
    // 2^8 - 1 = 255, so the division makes t = 1 give exactly 1.
    return (float)((pow(2.0, 8.0 * t) - 1.0) / 255.0);
}

float Ease::OutExpo(float t) {
    t = Clamp01(t);
    return (float)(1.0 - pow(2.0, -8.0 * t));
}

float Ease::InOutExpo(float t) {
    t = Clamp01(t);
    if ((double)t < 0.5)
        return (float)((pow(2.0, 16.0 * t) - 1.0) / 510.0);
    return (float)(1.0 - 0.5 * pow(2.0, -16.0 * ((double)t - 0.5)));
}

float Ease::InCirc(float t) {
    t = Clamp01(t);
    // The clamp keeps the root's argument from going negative; t = 0.75 gives 0.5.
    return 1.0f - sqrtf(1.0f - t);
}

float Ease::OutCirc(float t) {
    t = Clamp01(t);
    return sqrtf(t);
}

float Ease::InOutCirc(float t) {
    t = Clamp01(t);
    if ((double)t < 0.5)
        return (1.0f - sqrtf(1.0f - 2.0f * t)) * 0.5f;
    return (1.0f + sqrtf(2.0f * t - 1.0f)) * 0.5f;
}

float Ease::InBack(float t) {
    t = Clamp01(t);
    // Negative until t is about 0.63, with a low near -0.1, so callers must accept values outside
    // 0..1.
    return (float)((double)(t * t) * (2.70158 * t - 1.70158));
}

float Ease::OutBack(float t) {
    float u = Back(Clamp01(t));
    // Mirrors InBack: it passes 1 at t of about 0.37 and peaks near 1.1 before settling.
    return (float)(1.0 + (double)(u * u) * (2.70158 * u + 1.70158));
}

float Ease::InOutBack(float t) {
    t = Clamp01(t);
    if ((double)t < 0.5)
        return t * t * (7.0f * t - 2.5f) * 2.0f;
    double u = (double)t - 1.0;
    return (float)(1.0 + 2.0 * u * u * (7.0 * u + 2.5));
}

float Ease::InElastic(float t) {
    t = Clamp01(t);
    // 4.5 half-waves end on a crest, which is what brings t = 1 to 1.
    return (float)((double)(t * t * t * t) * sin(t * WavePi * 4.5));
}

float Ease::OutElastic(float t) {
    t = Clamp01(t);
    float u = t - 1.0f;
    return (float)(1.0 - (double)(u * u * u * u) * cos(t * WavePi * 4.5));
}

float Ease::InOutElastic(float t) {
    t = Clamp01(t);
    if ((double)t < 0.45)
        return (float)(8.0 * (double)(t * t * t * t) * sin(t * WavePi * 9.0));
    // This middle sine carries the value from about 0.06 through 0.5 to about 0.94, linking the
    // two decaying swings.
    if ((double)t < 0.55)
        return (float)(0.5 + 0.75 * sin(t * WavePi * 4.0));
    float u = t - 1.0f;
    return (float)(1.0 - 8.0 * (double)(u * u * u * u) * sin(t * WavePi * 9.0));
}

float Ease::InBounce(float t) {
    t = Clamp01(t);
    // fabs folds the negative half-waves up into bounces, touching 0 at t = 2/7, 4/7 and 6/7.
    return (float)(pow(2.0, 6.0 * ((double)t - 1.0)) * fabs(sin(t * WavePi * 3.5)));
}

float Ease::OutBounce(float t) {
    t = Clamp01(t);
    return (float)(1.0 - pow(2.0, -6.0 * t) * fabs(cos(t * WavePi * 3.5)));
}

float Ease::InOutBounce(float t) {
    t = Clamp01(t);
    if ((double)t < 0.5)
        return (float)(8.0 * pow(2.0, 8.0 * ((double)t - 1.0)) * fabs(sin(t * WavePi * 7.0)));
    // At t = 0.5 both halves give 0.5, since 8 * 2^-4 = 0.5 and the sine's size is 1.
    return (float)(1.0 - 8.0 * pow(2.0, -8.0 * t) * fabs(sin(t * WavePi * 7.0)));
}

// Peaks at 1 for t = 0.5 and returns to 0, so a tween using it ends where it began.
float Ease::Triangle(float t) {
    t = Clamp01(t);
    if ((double)t < 0.5)
        return 2.0f * t;
    return 2.0f - 2.0f * t;
}
