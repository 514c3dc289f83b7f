// The natives of the RSDK namespace's Math class: integer trigonometry read
// from the engine's lookup tables, angle conversion, and the integer random
// generator with its script-visible seed.

#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Math/Math.h>

namespace {

// A table lookup of one integer argument.
template <int (*Lookup)(int)>
VMValue LookUp(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    return INTEGER_VAL(Lookup(LOCAL::GetInteger(args, 0, threadID)));
}

// The pi of angle conversions, which are done in double precision.
const double ConversionPi = 3.141592653589793;

} // namespace

VMValue Math_ClearTrigLookupTables(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    Math::ClearTrigLookupTables();
    return NULL_VAL;
}

VMValue Math_CalculateTrigAngles(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    Math::CalculateTrigAngles();
    return NULL_VAL;
}

#define TABLE_NATIVE(name)                                                \
    VMValue Math_##name(int argCount, VMValue* args, uint32 threadID) {   \
        return LookUp<Math::name>(argCount, args, threadID);              \
    }
TABLE_NATIVE(Sin1024)
TABLE_NATIVE(Cos1024)
TABLE_NATIVE(Tan1024)
TABLE_NATIVE(ASin1024)
TABLE_NATIVE(ACos1024)
TABLE_NATIVE(Sin512)
TABLE_NATIVE(Cos512)
TABLE_NATIVE(Tan512)
TABLE_NATIVE(ASin512)
TABLE_NATIVE(ACos512)
TABLE_NATIVE(Sin256)
TABLE_NATIVE(Cos256)
TABLE_NATIVE(Tan256)
TABLE_NATIVE(ASin256)
TABLE_NATIVE(ACos256)
#undef TABLE_NATIVE

// 512 steps per turn: 256 is pi.
VMValue Math_RadianToInteger(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    double radians = LOCAL::GetDecimal(args, 0, threadID);
    return INTEGER_VAL(SaturateCast<int32>(radians * 256.0 / ConversionPi));
}

VMValue Math_IntegerToRadian(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 angle = LOCAL::GetInteger(args, 0, threadID);
    return DECIMAL_VAL((float)(angle * ConversionPi / 256.0));
}

VMValue Math_GetRandSeed(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(Math::RSDK_GetRandSeed());
}

VMValue Math_SetRandSeed(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    Math::RSDK_SetRandSeed(LOCAL::GetInteger(args, 0, threadID));
    return NULL_VAL;
}

VMValue Math_RandomInteger(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 min = LOCAL::GetInteger(args, 0, threadID);
    int32 max = LOCAL::GetInteger(args, 1, threadID);
    return INTEGER_VAL(Math::RSDK_RandomInteger(min, max));
}

// Two arguments give 0 and draw nothing. The seed argument must be an
// integer but takes no part: the draw is always from the shared seed, so
// that scripts written for that behaviour keep their sequences.
VMValue Math_RandomIntegerSeeded(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(2);
    if (argCount == 2)
        return INTEGER_VAL(0);
    int32 min = LOCAL::GetInteger(args, 0, threadID);
    int32 max = LOCAL::GetInteger(args, 1, threadID);
    int32 seed = LOCAL::GetInteger(args, 2, threadID);
    return INTEGER_VAL(Math::RSDK_RandomIntegerSeeded(min, max, seed));
}
