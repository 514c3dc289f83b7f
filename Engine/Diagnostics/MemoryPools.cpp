// The memory pools reserved once at start-up.

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/MemoryPools.h>

// Each pool is a separate malloc block whose length comes from PoolSizes, with base and size
// recorded in Pools under the same index.
MemoryPool MemoryPools::Pools[MemoryPools::POOL_COUNT];

static const size_t PoolSizes[MemoryPools::POOL_COUNT] = {
    16777216, 2097152, 2097152, 2097152, 1024,
};

bool MemoryPools::Init() {
    memset(Pools, 0, sizeof Pools);

    size_t total = 0;
    for (int i = 0; i < POOL_COUNT; i++) {
        Pools[i].Base = (uint8*)malloc(PoolSizes[i]);
        if (!Pools[i].Base) {
            Log::Print(Log::LOG_ERROR, "Pool %d could not be allocated.", i);
            return false;
        }
        Pools[i].Size = PoolSizes[i];
        total += PoolSizes[i];
    }

    static const char* units[] = {"B", "KiB", "MiB", "GiB"};
    int unit = 0;
    // The sizes add up to 23069696, which two truncating divisions take to 22529 and then 22, so
    // the line printed says 22 MiB.
    while (total > 1024 && unit < 3) {
        total /= 1024;
        unit++;
    }
    printf("Successfully allocated %d %s for memory pools.\n", (int)total, units[unit]);
    return true;
}
