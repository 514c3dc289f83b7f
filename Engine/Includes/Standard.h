#ifndef ENGINE_INCLUDES_STANDARD_H
#define ENGINE_INCLUDES_STANDARD_H

// Fixed-width types and the few helpers that every engine file may use.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

typedef int8_t int8;
typedef int16_t int16;
typedef int32_t int32;
typedef int64_t int64;
typedef uint8_t uint8;
typedef uint16_t uint16;
typedef uint32_t uint32;
typedef uint64_t uint64;
typedef float float32;
typedef double float64;

// Converts a float to an integer type, truncating toward zero. Out-of-range
// values clamp to the type's limits and NaN gives 0, so no conversion from
// outside data or script arithmetic can be undefined behaviour.
template <typename Int, typename Float>
static inline Int SaturateCast(Float value) {
    static_assert(std::is_integral<Int>::value, "SaturateCast yields an integer");
    static_assert(std::is_floating_point<Float>::value, "SaturateCast takes a float");
    if (value != value)
        return 0;
    // Types narrower than 64 bits have limits that a double holds exactly;
    // 64-bit limits are compared in long double.
    typedef typename std::conditional<(sizeof(Int) < 8), double, long double>::type Wide;
    Wide v = (Wide)value;
    if (v <= (Wide)std::numeric_limits<Int>::min())
        return std::numeric_limits<Int>::min();
    if (v >= (Wide)std::numeric_limits<Int>::max())
        return std::numeric_limits<Int>::max();
    return (Int)v;
}

#endif /* ENGINE_INCLUDES_STANDARD_H */
