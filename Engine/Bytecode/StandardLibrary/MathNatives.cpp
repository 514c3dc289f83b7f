// The natives of the global Math class: single-precision mathematics over
// the engine's Math service and the C library. Abs, Min, Max and Clamp give
// an integer when every argument is a plain integer, and compute on floats
// all the same.

#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Math/Math.h>

#include <cmath>

namespace {

// The decimal getter's answer, with the plain numbers of a hot loop read
// here rather than through its call.
inline float Decimal(VMValue* args, int index, uint32 threadID) {
    if (args[index].Type == VAL_DECIMAL)
        return AS_DECIMAL(args[index]);
    if (args[index].Type == VAL_INTEGER)
        return (float)AS_INTEGER(args[index]);
    return LOCAL::GetDecimal(args, index, threadID);
}

// A native of one decimal and a decimal result.
template <float (*Function)(float)>
VMValue OfOne(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    return DECIMAL_VAL(Function(Decimal(args, 0, threadID)));
}

template <float (*Function)(float, float)>
VMValue OfTwo(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    float a = Decimal(args, 0, threadID);
    float b = Decimal(args, 1, threadID);
    return DECIMAL_VAL(Function(a, b));
}

// Only a plain integer counts: a linked engine integer reads right but
// makes the result a decimal.
bool AllPlainIntegers(VMValue* args, int count) {
    for (int i = 0; i < count; i++) {
        if (args[i].Type != VAL_INTEGER)
            return false;
    }
    return true;
}

// The float result as the type the arguments asked for; an integer is cut
// toward zero, and past the 32-bit range it saturates.
VMValue AsArgumentType(float result, bool integer) {
    return integer ? INTEGER_VAL(SaturateCast<int32>(result)) : DECIMAL_VAL(result);
}

float Floor(float v) {
    return floorf(v);
}
float Ceil(float v) {
    return ceilf(v);
}
// Halves away from zero.
float Round(float v) {
    return (float)round((double)v);
}
float Sqrt(float v) {
    return sqrtf(v);
}
float Exp(float v) {
    return expf(v);
}
float Pow(float base, float exponent) {
    return powf(base, exponent);
}

} // namespace

VMValue Math_Cos(int argCount, VMValue* args, uint32 threadID) {
    return OfOne<Math::Cos>(argCount, args, threadID);
}

VMValue Math_Sin(int argCount, VMValue* args, uint32 threadID) {
    return OfOne<Math::Sin>(argCount, args, threadID);
}

VMValue Math_Tan(int argCount, VMValue* args, uint32 threadID) {
    return OfOne<Math::Tan>(argCount, args, threadID);
}

VMValue Math_Acos(int argCount, VMValue* args, uint32 threadID) {
    return OfOne<Math::Acos>(argCount, args, threadID);
}

VMValue Math_Asin(int argCount, VMValue* args, uint32 threadID) {
    return OfOne<Math::Asin>(argCount, args, threadID);
}

VMValue Math_Atan(int argCount, VMValue* args, uint32 threadID) {
    return OfTwo<Math::Atan>(argCount, args, threadID);
}

VMValue Math_Distance(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(4);
    float x1 = Decimal(args, 0, threadID);
    float y1 = Decimal(args, 1, threadID);
    float x2 = Decimal(args, 2, threadID);
    float y2 = Decimal(args, 3, threadID);
    return DECIMAL_VAL(Math::Distance(x1, y1, x2, y2));
}

VMValue Math_Direction(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(4);
    // Read in this order, so that reports of several bad arguments come
    // in it too. Screen y grows downward: the y difference is reversed.
    float x2 = Decimal(args, 2, threadID);
    float x1 = Decimal(args, 0, threadID);
    float y1 = Decimal(args, 1, threadID);
    float y2 = Decimal(args, 3, threadID);
    return DECIMAL_VAL(Math::Atan(x2 - x1, y1 - y2));
}

VMValue Math_Abs(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    bool integer = AllPlainIntegers(args, 1);
    float v = integer ? (float)AS_INTEGER(args[0]) : Decimal(args, 0, threadID);
    return AsArgumentType(Math::Abs(v), integer);
}

VMValue Math_Min(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    float a = Decimal(args, 0, threadID);
    float b = Decimal(args, 1, threadID);
    return AsArgumentType(Math::Min(a, b), AllPlainIntegers(args, 2));
}

VMValue Math_Max(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    float a = Decimal(args, 0, threadID);
    float b = Decimal(args, 1, threadID);
    return AsArgumentType(Math::Max(a, b), AllPlainIntegers(args, 2));
}

VMValue Math_Clamp(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    float v = Decimal(args, 0, threadID);
    float min = Decimal(args, 1, threadID);
    float max = Decimal(args, 2, threadID);
    return AsArgumentType(Math::Clamp(v, min, max), AllPlainIntegers(args, 3));
}

VMValue Math_Sign(int argCount, VMValue* args, uint32 threadID) {
    return OfOne<Math::Sign>(argCount, args, threadID);
}

VMValue Math_Random(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return DECIMAL_VAL(Math::Random());
}

VMValue Math_RandomMax(int argCount, VMValue* args, uint32 threadID) {
    return OfOne<Math::RandomMax>(argCount, args, threadID);
}

VMValue Math_RandomRange(int argCount, VMValue* args, uint32 threadID) {
    return OfTwo<Math::RandomRange>(argCount, args, threadID);
}

VMValue Math_Floor(int argCount, VMValue* args, uint32 threadID) {
    return OfOne<Floor>(argCount, args, threadID);
}

VMValue Math_Ceil(int argCount, VMValue* args, uint32 threadID) {
    return OfOne<Ceil>(argCount, args, threadID);
}

VMValue Math_Round(int argCount, VMValue* args, uint32 threadID) {
    return OfOne<Round>(argCount, args, threadID);
}

VMValue Math_Sqrt(int argCount, VMValue* args, uint32 threadID) {
    return OfOne<Sqrt>(argCount, args, threadID);
}

VMValue Math_Pow(int argCount, VMValue* args, uint32 threadID) {
    return OfTwo<Pow>(argCount, args, threadID);
}

VMValue Math_Exp(int argCount, VMValue* args, uint32 threadID) {
    return OfOne<Exp>(argCount, args, threadID);
}
