#ifndef ENGINE_BYTECODE_GARBAGECOLLECTOR_H
#define ENGINE_BYTECODE_GARBAGECOLLECTOR_H

// The collector's shared state: the list of all script objects and the byte
// count that decides when a collection is due. The allocator (Types.cpp)
// prepends to the list and adds to the count; everything that releases an
// object subtracts its record size.

#include <Engine/Includes/Standard.h>

struct Obj;

class GarbageCollector {
public:
    static Obj* RootObject;    // newest object; linked through Obj::Next
    static size_t GarbageSize; // record bytes of every live object
    static size_t NextGC;      // collection threshold

    // Forgets every object without releasing it; sets the first threshold
    // of 1 MiB.
    static void Init();
};

#endif /* ENGINE_BYTECODE_GARBAGECOLLECTOR_H */
