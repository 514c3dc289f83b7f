// The allocation paths that scripts lean on inside one run: an instance with
// two fields (binary trees), a string joined with a number ("item" + j), and
// the object pool's block cycle. Each batch is collected before the next,
// so memory stays bounded however long the benchmark runs.

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/InstanceFields.h>
#include <Engine/Bytecode/ObjectPool.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Hashing/Murmur.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Set up and torn down inside each benchmark function that declares one. The framework may call
// such a function several times while it settles on an iteration count, so every Init needs its
// Dispose.
struct Runtime {
    Runtime() {
        GarbageCollector::Init();
        ScriptManager::Init();
        // Script errors go to stderr and are answered with "continue", so a run without a user
        // never waits on a dialog.
        VMThread::ShowErrorBox = [](const char*, const char* message, bool) {
            fprintf(stderr, "%s\n", message);
            return (int)ERROR_RES_CONTINUE;
        };
    }
    ~Runtime() { ScriptManager::Dispose(); }
};

constexpr int Batch = 4096;

void BM_InstanceWithTwoFields(benchmark::State& state) {
    Runtime runtime;
    ObjClass* klass = NewClass(Murmur::EncryptString("Node"));
    ScriptManager::Globals->Put(klass->Hash, OBJECT_VAL(klass)); // rooted
    // Hashed once, outside the loop, so the timing covers storing the fields and not hashing their
    // names.
    uint32 left = Murmur::EncryptString("left"), right = Murmur::EncryptString("right");
    for (auto _ : state) {
        for (int i = 0; i < Batch; i++) {
            ObjInstance* node = NewInstance(klass);
            InstanceFields::Put(node, left, NULL_VAL);
            InstanceFields::Put(node, right, NULL_VAL);
            benchmark::DoNotOptimize(node);
        }
        // Nothing roots the nodes, so the batch is garbage by now; its collection stays out of the
        // measured time.
        state.PauseTiming();
        GarbageCollector::Collect();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Batch);
}
BENCHMARK(BM_InstanceWithTwoFields);

void BM_StringPlusInteger(benchmark::State& state) {
    Runtime runtime;
    VMThread& thread = ScriptManager::Threads[0];
    VMValue prefix = OBJECT_VAL(CopyString("item"));
    ScriptManager::Globals->Put(Murmur::EncryptString("prefix"), prefix); // rooted
    for (auto _ : state) {
        for (int i = 0; i < Batch; i++) {
            thread.Push(prefix);
            // Distinct within a batch and at most 4095 * 7919 = 32,428,305, which fits an int; the
            // joined numbers run from one digit to eight.
            thread.Push(INTEGER_VAL(i * 7919));
            benchmark::DoNotOptimize(thread.Values_Plus());
        }
        state.PauseTiming();
        GarbageCollector::Collect();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Batch);
}
BENCHMARK(BM_StringPlusInteger);

void BM_ObjectPoolBlock(benchmark::State& state) {
    // Holds a whole batch at once, so Allocate must find 4096 live blocks rather than hand one
    // back repeatedly.
    std::vector<void*> blocks(Batch);
    for (auto _ : state) {
        // One variable serves the batch: Free gets the class the last Allocate wrote, which relies
        // on all blocks having the same size.
        uint8 poolClass = 0;
        for (void*& block : blocks)
            block = ObjectPool::Allocate((size_t)state.range(0), &poolClass);
        for (void* block : blocks)
            ObjectPool::Free(block, poolClass);
    }
    state.SetItemsProcessed(state.iterations() * Batch);
}
BENCHMARK(BM_ObjectPoolBlock)->Arg(48)->Arg(384);

} // namespace
