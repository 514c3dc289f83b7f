/*
 * Converts numbers, joins values as text and compares them loosely, keeping no state of its own;
 * Concatenate passes the string it makes to the compiler, and ValuesSortaEqual relies on AsDecimal
 * for mixed number types.
 */
#include <Engine/Bytecode/CompilerFolding.h>

#include <Engine/Bytecode/Compiler.h>

#include <string>

bool CompilerFolding::IsString(VMValue value) {
    return IS_STRING(value);
}

float32 CompilerFolding::AsDecimal(VMValue value) {
    if (IS_ANY_DECIMAL(value))
        return AS_ANY_DECIMAL(value);
    return (float32)AS_ANY_INTEGER(value);
}

int32 CompilerFolding::TruncateToInteger(VMValue value) {
    if (IS_ANY_DECIMAL(value))
        return SaturateCast<int32>(AS_ANY_DECIMAL(value));
    return AS_ANY_INTEGER(value);
}

static std::string ValueText(VMValue value) {
    // Large enough for "%f" of the largest float, which takes 39 digits, a point, six decimals and
    // a sign.
    char number[64];
    switch (value.Type) {
    case VAL_INTEGER:
        snprintf(number, sizeof number, "%d", AS_INTEGER(value));
        return number;
    case VAL_DECIMAL:
        snprintf(number, sizeof number, "%f", (double)AS_DECIMAL(value));
        return number;
    case VAL_OBJECT:
        if (IS_STRING(value))
            return std::string(AS_STRING(value)->Chars, AS_STRING(value)->Length);
        break;
    }
    return "null";
}

VMValue CompilerFolding::Concatenate(VMValue a, VMValue b) {
    std::string text = ValueText(a) + ValueText(b);
    ObjString* string = CopyString(text.data(), text.size());
    Compiler::KeepObject((Obj*)string);
    return OBJECT_VAL(string);
}

bool CompilerFolding::ValuesSortaEqual(VMValue a, VMValue b) {
    // The integer is rounded to a float first, so 16777217 equals 16777216.0.
    if ((IS_INTEGER(a) && IS_DECIMAL(b)) || (IS_DECIMAL(a) && IS_INTEGER(b)))
        return AsDecimal(a) == AsDecimal(b);
    if (IS_STRING(a) && IS_STRING(b)) {
        ObjString* x = AS_STRING(a);
        ObjString* y = AS_STRING(b);
        // Lengths are compared first, so memcmp stays inside both strings and zero bytes count as
        // content.
        return x->Length == y->Length && memcmp(x->Chars, y->Chars, x->Length) == 0;
    }
    return ValuesEqual(a, b);
}
