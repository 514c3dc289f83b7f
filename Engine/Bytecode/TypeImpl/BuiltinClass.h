#ifndef ENGINE_BYTECODE_TYPEIMPL_BUILTINCLASS_H
#define ENGINE_BYTECODE_TYPEIMPL_BUILTINCLASS_H

// What the built-in classes of arrays, maps, functions, strings and
// materials share.
//
// Property writes: OP_SET_PROPERTY on an object of one of these kinds
// falls back, when the class's PropertySet hook does not take the name, to
// the class's static Fields, which every object of the kind shares; so
// `someArray.size = 3` would make a field that every array then shows.
// Each built-in class therefore has a PropertySet hook that answers for
// every name: the names it stores, and RefuseProperty for the rest, which
// raises an error and reports the name as handled so that nothing is
// stored anywhere.

#include <Engine/Bytecode/Types.h>

class BuiltinClass {
public:
    // A new class named `name` (the Murmur hash of the name, a string
    // object of it) appended to ScriptManager::ClassImplList, the root that
    // keeps the built-in classes alive.
    static ObjClass* Make(const char* name);

    // Raises "Cannot set property %s on a value of type %s." and returns
    // true (handled: nothing is stored). The PropertySet hook of the
    // classes without properties of their own.
    static bool RefuseProperty(Obj* object, uint32 hash, VMValue value, uint32 threadID);
};

#endif /* ENGINE_BYTECODE_TYPEIMPL_BUILTINCLASS_H */
