// Compiling large sources: a script of 70,000 distinct constants (about
// 1.4 MB), and one of 20,000 module locals. Both must take time in
// proportion to their size; a lookup that searched the constant table or
// the local list would make them quadratic.

#include <Engine/Bytecode/Compiler.h>
#include <Engine/Bytecode/GarbageCollector.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

bool NoSetting(const char*, const char*, bool*) {
    return false;
}

void ReportAndGoOn(const char* report) {
    fprintf(stderr, "%s", report);
}

// `count` lines, each a statement with two constants of its own: a string
// of 6 to 10 characters and an integer.
std::string ManyConstants(int count) {
    std::string source = "var table = {};\n";
    char line[96];
    for (int i = 0; i < count / 2; i++) {
        snprintf(line, sizeof line, "table[\"level_entry_%06d\"] = %d;\n", i, 1000000 + i);
        source += line;
    }
    return source;
}

// `count` module locals, the first and last read at the end.
std::string ManyModuleLocals(int count) {
    std::string source;
    char line[64];
    for (int i = 0; i < count; i++) {
        snprintf(line, sizeof line, "local var v%05d = %d;\n", i, i);
        source += line;
    }
    snprintf(line, sizeof line, "print v00000 + v%05d;\n", count - 1);
    source += line;
    return source;
}

void CompileSource(benchmark::State& state, const std::string& source) {
    Compiler::ReadSetting = NoSetting;
    Compiler::OnSyntaxError = ReportAndGoOn;
    Compiler::Init();
    char output[] = "/tmp/zavel-compile-bench-XXXXXX";
    int fd = mkstemp(output);
    if (fd >= 0)
        close(fd);
    for (auto _ : state) {
        Compiler::PrepareCompiling();
        Compiler* compiler = new Compiler();
        bool compiled = compiler->Compile("bench.zsl", source.c_str(), output);
        delete compiler;
        Compiler::FinishCompiling();
        if (!compiled) {
            state.SkipWithError("did not compile");
            break;
        }
    }
    unlink(output);
    Compiler::Dispose();
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)source.size());
}

void BM_CompileManyConstants(benchmark::State& state) {
    CompileSource(state, ManyConstants(70000));
}
BENCHMARK(BM_CompileManyConstants)->Unit(benchmark::kMillisecond);

void BM_CompileManyModuleLocals(benchmark::State& state) {
    CompileSource(state, ManyModuleLocals((int)state.range(0)));
}
BENCHMARK(BM_CompileManyModuleLocals)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace
