#ifndef ENGINE_BYTECODE_COMPILERFOLDING_H
#define ENGINE_BYTECODE_COMPILERFOLDING_H

// The value operations that constant folding shares with the run time: the
// decimal of a number, the string form of a value, concatenation and loose
// equality. Folding a literal expression must give exactly what running it
// gives, so these follow the script manager's rules. Strings they make are
// owned by the compiler (Compiler::KeepObject).

#include <Engine/Bytecode/Types.h>

class CompilerFolding {
public:
    static bool IsString(VMValue value);
    // An integer converted to the nearest float, a decimal as it is.
    static float32 AsDecimal(VMValue value);
    // Toward zero, saturating at the 32-bit limits, NaN as 0.
    static int32 TruncateToInteger(VMValue value);
    // Both turned into strings ("%d", "%f", "null", strings unchanged) and
    // joined into a new string.
    static VMValue Concatenate(VMValue a, VMValue b);
    // The script's ==: an integer and a decimal compare as decimals, strings
    // by their bytes, anything else by identity.
    static bool ValuesSortaEqual(VMValue a, VMValue b);
};

#endif /* ENGINE_BYTECODE_COMPILERFOLDING_H */
