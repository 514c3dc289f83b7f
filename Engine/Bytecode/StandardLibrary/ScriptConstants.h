#ifndef ENGINE_BYTECODE_STANDARDLIBRARY_SCRIPTCONSTANTS_H
#define ENGINE_BYTECODE_STANDARDLIBRARY_SCRIPTCONSTANTS_H

// The script API's constants and linked globals as data, made from
// ScriptConstants.def, in definition order.

#include <Engine/Includes/Standard.h>

struct ScriptConstantInfo {
    enum Kind : uint8 {
        AFTER,          // the entries up to the next AFTER follow the natives of class Integer
        FAMILY,         // a heading of the reference; Name is the family's prefix
        INTEGER,
        DECIMAL,
        LINKED_INTEGER, // a global linked to LinkedInteger
        LINKED_DECIMAL, // a global linked to LinkedDecimal
    };

    Kind Type;
    const char* Name;
    const char* Summary; // families and linked globals; null otherwise
    int32 Integer;       // the value; for AFTER, the NativeClassId
    float Decimal;
    int32* LinkedInteger;
    float* LinkedDecimal;
};

class ScriptConstants {
public:
    static const ScriptConstantInfo Entries[];
    static const int32 Count;
};

#endif /* ENGINE_BYTECODE_STANDARDLIBRARY_SCRIPTCONSTANTS_H */
