#ifndef ENGINE_DIAGNOSTICS_MEMORYPOOLS_H
#define ENGINE_DIAGNOSTICS_MEMORYPOOLS_H

#include <Engine/Includes/Standard.h>

struct MemoryPool {
    uint8* Base;
    size_t Used;
    size_t Size;
};

// A fixed set of pools reserved once at start-up and kept for the whole run.
class MemoryPools {
public:
    enum { POOL_COUNT = 5 };
    static MemoryPool Pools[POOL_COUNT];

    static bool Init();
};

#endif /* ENGINE_DIAGNOSTICS_MEMORYPOOLS_H */
