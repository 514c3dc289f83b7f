// The natives of the Number class: numbers to text and between the two
// number types.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

VMValue Number_ToString(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(1);
    int32 radix = argCount == 2 ? LOCAL::GetInteger(args, 1, threadID) : 10;
    VMValue value = args[0];
    // Room for any float in "%f" (39 digits before the point), so nothing
    // is ever cut.
    char text[64];
    if (IS_ANY_INTEGER(value)) {
        int32 integer = AS_ANY_INTEGER(value);
        if (radix == 16)
            snprintf(text, sizeof text, "0x%X", (uint32)integer);
        else
            snprintf(text, sizeof text, "%d", integer);
    }
    else if (IS_ANY_DECIMAL(value))
        snprintf(text, sizeof text, "%f", (double)AS_ANY_DECIMAL(value));
    else {
        THROW_ERROR("Expected argument %d to be of type %s instead of %s.", 1, "Number", GetValueTypeString(value));
        return NULL_VAL;
    }
    return LOCAL::ReturnString(text);
}

VMValue Number_AsInteger(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    // Through a float, as decimals are: integers past 2^24 come back
    // rounded; decimals past the integer range give its limit.
    return INTEGER_VAL(SaturateCast<int32>(LOCAL::GetDecimal(args, 0, threadID)));
}

VMValue Number_AsDecimal(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    return DECIMAL_VAL(LOCAL::GetDecimal(args, 0, threadID));
}
