// HashMap against std::unordered_map for 32-bit hash keys: hits, misses,
// puts into a growing map, and remove-then-put churn.

#include <Engine/Utilities/HashMap.h>

#include <benchmark/benchmark.h>

#include <random>
#include <unordered_map>
#include <vector>

// Times lookups, inserts and removals on maps filled with pseudo-random 32-bit keys. The keys come
// from a generator with a fixed seed, so both benchmarks of a pair get the same keys in the same
// order, and so does each rerun. The lookup and churn benchmarks fill their map before the timed
// loop and then do one step per iteration, while the put benchmarks build a whole map in each
// iteration. Results go through DoNotOptimize where the compiler could otherwise drop the work.
static std::vector<uint32> RandomKeys(size_t count, uint32 seed) {
    std::mt19937 random(seed);
    std::vector<uint32> keys(count);
    for (uint32& key : keys)
        key = random();
    return keys;
}

static void BM_HashMapGetHit(benchmark::State& state) {
    std::vector<uint32> keys = RandomKeys(state.range(0), 1);
    HashMap<uint32> map(NULL, 16);
    for (uint32 key : keys)
        map.Put(key, key);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.Get(keys[i]));
        // Wraps by comparison, which works for any key count and keeps a division out of the timed
        // loop: with 16 keys, i runs from 0 to 15 and then returns to 0.
        i = i + 1 == keys.size() ? 0 : i + 1;
    }
}

static void BM_UnorderedMapGetHit(benchmark::State& state) {
    std::vector<uint32> keys = RandomKeys(state.range(0), 1);
    std::unordered_map<uint32, uint32> map;
    for (uint32 key : keys)
        map[key] = key;
    size_t i = 0;
    for (auto _ : state) {
        auto found = map.find(keys[i]);
        // The end test comes first because an end iterator must not be dereferenced.
        benchmark::DoNotOptimize(found == map.end() ? 0 : found->second);
        i = i + 1 == keys.size() ? 0 : i + 1;
    }
}

static void BM_HashMapGetMiss(benchmark::State& state) {
    std::vector<uint32> keys = RandomKeys(state.range(0), 1);
    // Another seed gives other keys, but nothing filters out overlaps. With 65536 keys stored,
    // about 4096 * 65536 / 2^32 = 1/16 of a hit is expected in the whole list.
    std::vector<uint32> misses = RandomKeys(4096, 2);
    HashMap<uint32> map(NULL, 16);
    for (uint32 key : keys)
        map.Put(key, key);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.Get(misses[i]));
        // The mask works as a wrap because the list holds 4096 keys, a power of two; the two
        // numbers must change together.
        i = (i + 1) & 4095;
    }
}

static void BM_UnorderedMapGetMiss(benchmark::State& state) {
    std::vector<uint32> keys = RandomKeys(state.range(0), 1);
    std::vector<uint32> misses = RandomKeys(4096, 2);
    std::unordered_map<uint32, uint32> map;
    for (uint32 key : keys)
        map[key] = key;
    size_t i = 0;
    for (auto _ : state) {
        auto found = map.find(misses[i]);
        benchmark::DoNotOptimize(found == map.end() ? 0 : found->second);
        i = (i + 1) & 4095;
    }
}

static void BM_HashMapPut(benchmark::State& state) {
    std::vector<uint32> keys = RandomKeys(state.range(0), 3);
    for (auto _ : state) {
        // Made inside the loop, so that each iteration starts empty and its time includes
        // construction, growth and destruction.
        HashMap<uint32> map(NULL, 16);
        for (uint32 key : keys)
            map.Put(key, key);
        benchmark::DoNotOptimize(map.Count);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

static void BM_UnorderedMapPut(benchmark::State& state) {
    std::vector<uint32> keys = RandomKeys(state.range(0), 3);
    for (auto _ : state) {
        std::unordered_map<uint32, uint32> map;
        for (uint32 key : keys)
            map[key] = key;
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

static void BM_HashMapRemovePut(benchmark::State& state) {
    std::vector<uint32> keys = RandomKeys(state.range(0), 4);
    HashMap<uint32> map(NULL, 16);
    for (uint32 key : keys)
        map.Put(key, key);
    size_t i = 0;
    for (auto _ : state) {
        map.Remove(keys[i]);
        // Putting the same key back restores the map's size, so the next iteration finds its key
        // present.
        map.Put(keys[i], (uint32)i);
        i = i + 1 == keys.size() ? 0 : i + 1;
    }
}

static void BM_UnorderedMapRemovePut(benchmark::State& state) {
    std::vector<uint32> keys = RandomKeys(state.range(0), 4);
    std::unordered_map<uint32, uint32> map;
    for (uint32 key : keys)
        map[key] = key;
    size_t i = 0;
    for (auto _ : state) {
        map.erase(keys[i]);
        map[keys[i]] = (uint32)i;
        i = i + 1 == keys.size() ? 0 : i + 1;
    }
}

// Starts without an arrow because each use supplies it.
#define MAP_SIZES Arg(16)->Arg(1024)->Arg(65536)
BENCHMARK(BM_HashMapGetHit)->MAP_SIZES;
BENCHMARK(BM_UnorderedMapGetHit)->MAP_SIZES;
BENCHMARK(BM_HashMapGetMiss)->MAP_SIZES;
BENCHMARK(BM_UnorderedMapGetMiss)->MAP_SIZES;
BENCHMARK(BM_HashMapPut)->MAP_SIZES;
BENCHMARK(BM_UnorderedMapPut)->MAP_SIZES;
BENCHMARK(BM_HashMapRemovePut)->MAP_SIZES;
BENCHMARK(BM_UnorderedMapRemovePut)->MAP_SIZES;

// Misses in a map that has seen long add/remove churn at a steady size.
static void BM_HashMapGetMissAfterChurn(benchmark::State& state) {
    size_t size = state.range(0);
    std::vector<uint32> keys = RandomKeys(size * 64, 5);
    std::vector<uint32> misses = RandomKeys(4096, 6);
    HashMap<uint32> map(NULL, 16);
    for (size_t i = 0; i < size; i++)
        map.Put(keys[i], 1);
    // A sliding window, untimed: with size 16 there are 1024 keys, and 1008 remove-and-put pairs
    // leave the last 16 in the map.
    for (size_t i = size; i < keys.size(); i++) {
        map.Remove(keys[i - size]);
        map.Put(keys[i], 1);
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.Get(misses[i]));
        i = (i + 1) & 4095;
    }
}
BENCHMARK(BM_HashMapGetMissAfterChurn)->MAP_SIZES;
