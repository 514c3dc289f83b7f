// The interpreter on the three hot-path programs of bench/scripts, built
// as the compiler lays them out (fib, loop, methods). Sizes match the
// scripts, so the times compare with `lua5.4 bench/scripts/NAME.lua`.

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/Opcodes.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Hashing/Murmur.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Builds bytecode by hand, wraps it in function objects and times the virtual machine running
// them. An Emitter collects code and constants, ForLoop adds the control flow around a body, and
// Finish turns the result into a function of the runtime's module. Each benchmark creates its
// Runtime first, because making functions and classes needs the script manager running, and it is
// destroyed last. Globals and methods are found by name hash while the code runs, so they must be
// entered before the timed loop starts. The emitted code has to keep the stack balanced, since
// locals are addressed by stack slot.
uint32 Hash(const char* name) {
    return Murmur::EncryptData(name, strlen(name));
}

// A minimal emitter: bytes, constants, and patched forward jumps.
struct Emitter {
    std::vector<uint8> Code;
    std::vector<VMValue> Constants;
    Emitter& B(uint8 b) {
        Code.push_back(b);
        return *this;
    }
    // Operands are stored low byte first: D(0x12345678) emits 78 56 34 12.
    Emitter& W(uint16 w) { return B((uint8)w).B((uint8)(w >> 8)); }
    Emitter& D(uint32 d) { return W((uint16)d).W((uint16)(d >> 16)); }
    Emitter& Int(int32 v) {
        // Each call adds a constant, even for a repeated value, and emits its 32-bit index: the
        // third Int of an emitter refers to index 2. Finish must therefore add the constants in
        // this same order.
        Constants.push_back(INTEGER_VAL(v));
        return B(OP_CONSTANT).D((uint32)Constants.size() - 1);
    }
    Emitter& Local(uint8 slot) { return B(OP_GET_LOCAL).B(slot); }
    int Here() const { return (int)Code.size(); }
    int Forward(uint8 op) {
        // The zero operand is a placeholder. The returned position is that of its first byte,
        // which Land needs to fill in the distance.
        B(op).W(0);
        return Here() - 2;
    }
    void Land(int at) {
        // The distance counts from the byte after the operand. With the operand at 11 and the
        // landing point at 20 it is 20 - 13 = 7. It must fit in 16 bits.
        uint16 distance = (uint16)(Here() - (at + 2));
        Code[at] = (uint8)distance;
        Code[at + 1] = (uint8)(distance >> 8);
    }
    Emitter& Back(int target) {
        // The 3 covers the jump instruction itself, which has been read by the time the jump is
        // taken. From 30 back to 10 the distance is 23, as 33 - 23 = 10.
        uint16 distance = (uint16)(Here() + 3 - target);
        return B(OP_JUMP_BACK).W(distance);
    }
    // `local++;` as a statement (the step of a for loop).
    Emitter& PostIncrement(uint8 slot) {
        // The old value is saved and loaded again only to be popped, as the result of `i++` goes
        // unused in a statement. The sequence leaves the stack at the height it had before.
        return Local(slot).B(OP_COPY).B(1).B(OP_SAVE_VALUE).B(OP_INCREMENT).B(OP_SET_LOCAL).B(slot).B(OP_POP)
            .B(OP_LOAD_VALUE).B(OP_POP);
    }
    ObjFunction* Finish(ObjModule* module, int arity, const char* name) {
        ObjFunction* function = NewFunction();
        for (uint8 b : Code)
            function->Chunk.Write(b, 0);
        for (VMValue v : Constants)
            function->Chunk.AddConstant(v);
        function->Arity = function->MinArity = arity;
        function->NameHash = Hash(name);
        function->Module = module;
        module->Functions->push_back(function);
        return function;
    }
};

// for (var i = 0; i < n; i++) { body } with i in `slot`.
template <typename Body>
void ForLoop(Emitter& e, uint8 slot, int32 n, Body body) {
    // This value stays on the stack and is the loop variable, so `slot` must be the next free slot
    // at this point. It is still there after the loop.
    e.Int(0);
    int start = e.Here();
    e.Local(slot).Int(n).B(OP_LESS);
    // The jump leaves the condition on the stack, so both ways out need a pop: the one just below
    // when the loop goes on, and the last one when it ends.
    int exit = e.Forward(OP_JUMP_IF_FALSE);
    e.B(OP_POP);
    // The step is laid out before the body, so a pass runs condition, jump to the body, body, jump
    // back to the step, step, jump back to the condition.
    int toBody = e.Forward(OP_JUMP);
    int step = e.Here();
    e.PostIncrement(slot);
    e.Back(start);
    e.Land(toBody);
    // Called once, to emit the body's code. That code must leave the stack as it found it, or the
    // slots would shift with each pass.
    body();
    e.Back(step);
    e.Land(exit);
    e.B(OP_POP);
}

struct Runtime {
    ObjModule* Module;
    Runtime() {
        // The collector is set up before the script manager, and both before the module is
        // allocated.
        GarbageCollector::Init();
        ScriptManager::Init();
        // A benchmark must not stop on a box; errors show on standard error.
        VMThread::ShowErrorBox = [](const char*, const char* message, bool) {
            fprintf(stderr, "%s\n", message);
            return (int)ERROR_RES_CONTINUE;
        };
        Module = NewModule();
    }
    ~Runtime() { ScriptManager::Dispose(); }
};

void BM_Fib(benchmark::State& state) {
    Runtime runtime;
    Emitter e;
    // `if (n < 2) return n;` with n in slot 1. The condition is popped on both branches.
    e.Local(1).Int(2).B(OP_LESS);
    int recurse = e.Forward(OP_JUMP_IF_FALSE);
    e.B(OP_POP).Local(1).B(OP_RETURN);
    e.Land(recurse);
    e.B(OP_POP);
    // `fib(n - 1)`: the callee is pushed first, then the argument, then the call with its count of
    // 1. The global is looked up again at each call, so that lookup is part of what is timed.
    e.B(OP_GET_GLOBAL).D(Hash("fib")).Local(1).Int(1).B(OP_SUBTRACT).B(OP_CALL).B(1);
    e.B(OP_GET_GLOBAL).D(Hash("fib")).Local(1).Int(2).B(OP_SUBTRACT).B(OP_CALL).B(1);
    e.B(OP_ADD).B(OP_RETURN);
    ObjFunction* fib = e.Finish(runtime.Module, 1, "fib");
    ScriptManager::Globals->Put(Hash("fib"), OBJECT_VAL(fib));
    VMThread& thread = ScriptManager::Threads[0];
    for (auto _ : state) {
        // The argument goes on the stack before the call; the pop after it matches this push, so
        // that passes do not pile up values.
        thread.Push(INTEGER_VAL((int32)state.range(0)));
        VMValue result = thread.RunEntityFunction(fib, 1);
        thread.Pop();
        benchmark::DoNotOptimize(result);
    }
}
// fib(34) is 5,702,887 and takes about 18.5 million calls.
BENCHMARK(BM_Fib)->Arg(34)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Loop(benchmark::State& state) {
    Runtime runtime;
    Emitter e;
    e.Int(0); // slot 1: sum
    ForLoop(e, 2, (int32)state.range(0), [&]() {
        // `sum += i & 7;` keeps the sum small: eight passes add 28, so 100,000,000 passes give
        // 350,000,000, well within an int32.
        e.Local(1).Local(2).Int(7).B(OP_BW_AND).B(OP_ADD).B(OP_SET_LOCAL).B(1).B(OP_POP);
    });
    e.Local(1).B(OP_RETURN);
    ObjFunction* run = e.Finish(runtime.Module, 0, "run");
    VMThread& thread = ScriptManager::Threads[0];
    for (auto _ : state)
        benchmark::DoNotOptimize(thread.RunEntityFunction(run, 0));
}
BENCHMARK(BM_Loop)->Arg(100000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Methods(benchmark::State& state) {
    Runtime runtime;
    uint32 count = Hash("count");
    Emitter init; // Counter() { this.count = 0; }
    // The constructor ends by returning slot 0, the instance itself.
    init.Local(0).Int(0).B(OP_SET_PROPERTY).D(count).B(OP_POP).Local(0).B(OP_RETURN);
    ObjFunction* initFn = init.Finish(runtime.Module, 0, "Counter");
    Emitter add; // add(n) { this.count = this.count + n; return this; }
    // `this` is pushed twice: the lower one is the target of the store, the upper one is used up
    // by the read.
    add.Local(0).Local(0).B(OP_GET_PROPERTY).D(count).Local(1).B(OP_ADD).B(OP_SET_PROPERTY).D(count).B(OP_POP);
    add.Local(0).B(OP_RETURN);
    ObjFunction* addFn = add.Finish(runtime.Module, 1, "add");
    Emitter get;
    get.Local(0).B(OP_GET_PROPERTY).D(count).B(OP_RETURN);
    ObjFunction* getFn = get.Finish(runtime.Module, 0, "get");
    ObjClass* klass = NewClass(Hash("Counter"));
    // The constructor is entered twice, as a method under the class's own name and as the
    // initializer.
    klass->Methods->Put(Hash("Counter"), OBJECT_VAL(initFn));
    klass->Initializer = OBJECT_VAL(initFn);
    klass->Methods->Put(Hash("add"), OBJECT_VAL(addFn));
    klass->Methods->Put(Hash("get"), OBJECT_VAL(getFn));
    ScriptManager::Globals->Put(Hash("Counter"), OBJECT_VAL(klass));

    Emitter e;
    // The new object stays on the stack as slot 1. Each run makes its own counter, so the count
    // starts from 0 every time.
    e.B(OP_GET_GLOBAL).D(Hash("Counter")).B(OP_NEW).B(0); // slot 1
    ForLoop(e, 2, (int32)state.range(0), [&]() {
        // `counter.add(i & 3);` where the byte after OP_INVOKE is the argument count and the name
        // hash follows it. The pop drops the `this` that add returns.
        e.Local(1).Local(2).Int(3).B(OP_BW_AND).B(OP_INVOKE).B(1).D(Hash("add")).B(0).B(OP_POP);
    });
    e.Local(1).B(OP_INVOKE).B(0).D(Hash("get")).B(0).B(OP_RETURN);
    ObjFunction* run = e.Finish(runtime.Module, 0, "run");
    VMThread& thread = ScriptManager::Threads[0];
    for (auto _ : state)
        benchmark::DoNotOptimize(thread.RunEntityFunction(run, 0));
}
// Four passes add 0 + 1 + 2 + 3 = 6, so 20,000,000 passes return 30,000,000.
BENCHMARK(BM_Methods)->Arg(20000000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
