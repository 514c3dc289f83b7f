#ifndef ENGINE_BYTECODE_ENTITYNATIVES_H
#define ENGINE_BYTECODE_ENTITYNATIVES_H

// The 26 native methods every entity class receives (unless it extends an
// existing class): animation, hitboxes from sprites, registries, collision
// with other entities, scene properties, view and draw-group membership,
// the position in the class list, and sounds that belong to the entity.
// Argument 0 is the receiver, the script instance; argument counts include
// it. Errors are non-fatal runtime errors on the calling thread, after
// which the native returns null and leaves the entity as it was.

#include <Engine/Bytecode/Types.h>

struct EntityNative {
    const char* Name;
    NativeFn Function;
};

class EntityNatives {
public:
    static const EntityNative Table[];
    static const int Count;
};

#endif /* ENGINE_BYTECODE_ENTITYNATIVES_H */
