// JSON.Parse and JSON.ToString on one large document, as a script calls
// them: the text to script maps, arrays, strings and numbers, and those
// back to text. The document is the file named by ZAVEL_BENCH_JSON:
// bench/json_bench.py writes one of each shape it compares (records, many
// small objects, deep nesting, wide arrays of numbers, long escaped
// strings), runs these on each and times Python's json module on the same
// file in the same run; without it both benchmarks skip.

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Filesystem/File.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Hashing/Murmur.h>

#include <benchmark/benchmark.h>

namespace {

struct Document {
    Document() {
        GarbageCollector::Init();
        ScriptManager::Init();
        const char* path = getenv("ZAVEL_BENCH_JSON");
        char* data = NULL;
        size_t size = path ? File::ReadAllBytes(path, &data) : 0;
        if (!data)
            return;
        Text = OBJECT_VAL(CopyString(data, size));
        Memory::Free(data);
        ScriptManager::Globals->Put(Murmur::EncryptString("$text"), Text); // rooted
    }
    ~Document() { ScriptManager::Dispose(); }
    VMValue Text = NULL_VAL;
};

void BM_JSONParse(benchmark::State& state) {
    Document document;
    if (IS_NULL(document.Text)) {
        state.SkipWithError("ZAVEL_BENCH_JSON names no readable file (bench/json_bench.py makes one)");
        return;
    }
    for (auto _ : state) {
        VMValue value = JSON_Parse(1, &document.Text, 0);
        benchmark::DoNotOptimize(value);
        state.PauseTiming();
        GarbageCollector::Collect();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)AS_STRING(document.Text)->Length);
}
BENCHMARK(BM_JSONParse)->Unit(benchmark::kMillisecond);

void BM_JSONPrint(benchmark::State& state) {
    Document document;
    if (IS_NULL(document.Text)) {
        state.SkipWithError("ZAVEL_BENCH_JSON names no readable file (bench/json_bench.py makes one)");
        return;
    }
    VMValue args[2] = {JSON_Parse(1, &document.Text, 0), INTEGER_VAL(0)};
    ScriptManager::Globals->Put(Murmur::EncryptString("$value"), args[0]); // rooted
    size_t printed = 0;
    for (auto _ : state) {
        VMValue text = JSON_ToString(2, args, 0);
        printed = AS_STRING(text)->Length;
        state.PauseTiming();
        GarbageCollector::Collect();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)printed);
}
BENCHMARK(BM_JSONPrint)->Unit(benchmark::kMillisecond);

} // namespace
