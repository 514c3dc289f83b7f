#ifndef ENGINE_BYTECODE_STANDARDLIBRARY_INSTANCENATIVES_H
#define ENGINE_BYTECODE_STANDARDLIBRARY_INSTANCENATIVES_H

// The script class Instance, through which scripts make scene entities.

#include <Engine/Bytecode/Types.h>

// Instance.Create(className, x, y [, value]): a new dynamic entity of the
// class at (x, y), initialised, created (with `value` for its "Create"
// event when exactly four arguments come) and post-created; its instance,
// or null after an error.
VMValue Instance_Create(int argCount, VMValue* args, uint32 threadID);

class InstanceNatives {
public:
    // Makes the class Instance in the constants with its natives.
    static void Link();
};

#endif /* ENGINE_BYTECODE_STANDARDLIBRARY_INSTANCENATIVES_H */
