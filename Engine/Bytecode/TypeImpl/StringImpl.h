#ifndef ENGINE_BYTECODE_TYPEIMPL_STRINGIMPL_H
#define ENGINE_BYTECODE_TYPEIMPL_STRINGIMPL_H

#include <Engine/Bytecode/Types.h>

// The built-in class of script strings, "$$StringImpl": the header Class of
// every string made after Init (the names of the classes made before it
// carry none). It has no methods; it answers `text[i]`.
class StringImpl {
public:
    static ObjClass* Class; // null until Init

    static void Init();

    // The ElementGet hook: a new one-byte string of the byte at the index,
    // counted from the end when negative (-1 is the last byte). A
    // non-Integer index or one outside the string raises its error and
    // gives Null. Always true, so the element instruction takes the result.
    // Bytes, not characters: a multi-byte UTF-8 character comes apart.
    static bool VM_ElementGet(Obj* object, VMValue index, VMValue* result, uint32 threadID);
};

#endif /* ENGINE_BYTECODE_TYPEIMPL_STRINGIMPL_H */
