#ifndef ENGINE_BYTECODE_VMTHREAD_H
#define ENGINE_BYTECODE_VMTHREAD_H

// One interpreter thread: a fixed value stack, a fixed stack of call frames
// and a few registers, all inside the record, so running code allocates
// nothing. ScriptManager::Threads holds eight; the index is the thread ID
// that natives receive.
//
// Code runs two ways. The register executor (Execute) runs each function's
// register code (FunctionRuntime.h), which the function's stack code is
// translated into once; while several VM threads run, it leaves every
// instruction that touches shared tables to the reference interpreter,
// which takes the script lock. The reference interpreter (Step) runs one
// instruction of the original stack code: RunInstruction is one step, the
// register code's slow paths are one step each, and a function whose code
// cannot be translated runs on it throughout. Frames always hold pointers
// into the original code; a frame in register code also keeps the
// instruction it resumes at (PC), valid while its IP is still PCAt.
//
// The sources: VMThread.cpp holds the register executor and the value
// stack, VMThreadStep.cpp the reference interpreter, VMThreadCalls.cpp
// calls, returns and the run entry points, VMThreadErrors.cpp errors and
// traces, VMThreadCaches.cpp and VMThreadCaches.h the inline caches,
// VMThreadHandlers.cpp the instructions too large to inline,
// VMThreadOperators.cpp the value operators, VMDispatch.h the executor's
// dispatch. Boxes, settings and the end of the program go through
// ScriptHost.

#include <Engine/Bytecode/Opcodes.h>
#include <Engine/Bytecode/Types.h>
#include <Engine/Includes/Standard.h>

#include <string>

class ObjectRegistry;
struct PrintBuffer;
struct FunctionRuntime;

#define STACK_SIZE_MAX 16384
#define FRAMES_MAX 64
#define WITH_STACK_MAX 16
// Slots of the stack storage below the first stack slot: a top-level run on
// an empty stack has its frame window start one slot below the stack.
#define STACK_GUARD_SLOTS 1
// Slots past the last stack slot. Local slot operands are not bounds-tested
// (compiled code names only slots of its frame), so a frame near the top of
// the stack may name up to 255 slots above its window; they stay in memory.
#define STACK_SLACK_SLOTS 260

struct WithIter {
    Entity* Current;        // current entity of a class list walk
    Entity* Next;           // the entity after Current, taken when it became current
    int32 Index;            // position of a registry walk
    ObjectRegistry* Registry;
    uint8 ReceiverSlot;     // frame slot that receives each receiver
};

struct CallFrame {
    ObjFunction* Function;
    uint8* IP;       // next byte to read
    uint8* IPLast;   // first byte of the instruction being executed
    uint8* IPStart;  // the function's first code byte
    VMValue* Slots;  // slot 0 is the callee or receiver, then parameters, then locals
    ObjModule* Module;
    VMValue WithReceiverStack[WITH_STACK_MAX];
    VMValue* WithReceiverStackTop;
    WithIter WithIteratorStack[WITH_STACK_MAX];
    WithIter* WithIteratorStackTop;
    // The function's runtime; null until a run needs it.
    FunctionRuntime* Runtime;
    // The register instruction the frame resumes at, while IP is PCAt: the
    // register code left the frame there (a call, a step). Otherwise the
    // frame enters the register code at an entry point of the runtime.
    uint32 PC;
    uint8* PCAt;
};

// The two modes of the register executor, and what it returns.
enum {
    EXECUTE_FAST,   // one VM thread: inline caches, no locking
    EXECUTE_LOCKED, // several: shared tables through the reference interpreter
};
enum {
    EXECUTE_DONE = -1,    // the run ended
    EXECUTE_HANDOVER = 1, // the top frame runs on the reference interpreter from here
    EXECUTE_SHARED = 2,   // another VM thread started: on in the locked mode
};

// Answers of the "Script Error" box, as its button ids.
enum {
    ERROR_RES_CONTINUE = 0,
    ERROR_RES_EXIT = 1,
    ERROR_RES_IGNORE_ALL = 2,
};

class VMThread {
public:
    // Storage of the value stack with its guard below and slack above;
    // Stack points at the first real slot.
    VMValue StackStorage[STACK_GUARD_SLOTS + STACK_SIZE_MAX + STACK_SLACK_SLOTS];
    VMValue* Stack;
    VMValue* StackTop;
    VMValue SavedValue;
    CallFrame Frames[FRAMES_MAX];
    uint32 FrameCount;
    uint32 ReturnFrame;
    // The ReturnFrame of a run whose caller drops the run's frame, reading
    // nothing of it but ReturnValue (RunEntityEvent); -1 for none. Its last
    // return leaves the frame's slots as the registers have them.
    uint32 DroppedRunFrame;
    VMValue FunctionToInvoke;
    VMValue ReturnValue;
    char Name[64];
    uint32 ID;
    bool DebugInfo;
    uint32 BranchLimit;
    // Natives running on this thread. While one runs, no safe point
    // collects: a native holds objects in its own variables.
    uint32 NativeDepth;
    // The string a chain of `+` is building (JoinChained), and its room;
    // forgotten whenever the register code is left or resumed, so that a
    // string made meanwhile at the same address is never taken for it.
    ObjString* JoinBuilder;
    size_t JoinCapacity;

    // Byte 0 set: "Ignore All" was chosen; no more boxes this run.
    static uint8 InstructionIgnoreMap[256];
    static uint32 VMBranchLimit;

    // Shows the "Script Error" box and returns the chosen button id, or -1
    // when no box can be shown (no display, or a headless video driver).
    // Tests replace it; the default asks the host (ScriptHost), and "Exit
    // Game" ends the process through it with -1.
    typedef int (*ErrorBoxFn)(const char* title, const char* message, bool fatal);
    static ErrorBoxFn ShowErrorBox;
    static int DefaultErrorBox(const char* title, const char* message, bool fatal);
    // Boxes are shown only on the main thread: the one that ran
    // ScriptManager::Init.
    static void MarkMainThread();
    static bool OnMainThread();

    VMThread();

    // Value stack.
    // Inline: events and natives push on every call; the overflow report
    // stays out of line.
    void Push(VMValue value) {
        if (__builtin_expect(StackTop >= Stack + STACK_SIZE_MAX, 0)) {
            ReportStackOverflow();
            return;
        }
        *StackTop++ = value;
    }
    void ReportStackOverflow();
    VMValue Pop();
    void Pop(unsigned amount);
    VMValue Peek(int distance) { return StackTop[-1 - distance]; }
    int StackSize() { return (int)(StackTop - Stack); }
    void ResetStack() { StackTop = Stack; }

    // Operand readers: little-endian, unaligned, advancing IP.
    static uint8 ReadByte(CallFrame* frame) { return *frame->IP++; }
    static uint16 ReadUInt16(CallFrame* frame) {
        uint16 v = CodeReadUInt16(frame->IP);
        frame->IP += 2;
        return v;
    }
    static uint32 ReadUInt32(CallFrame* frame) {
        uint32 v = CodeReadUInt32(frame->IP);
        frame->IP += 4;
        return v;
    }
    static int16 ReadSInt16(CallFrame* frame) { return (int16)ReadUInt16(frame); }
    static int32 ReadSInt32(CallFrame* frame) { return (int32)ReadUInt32(frame); }
    static VMValue ReadConstant(CallFrame* frame) {
        return (*frame->Function->Chunk.Constants)[ReadUInt32(frame)];
    }

    // Execution.
    int RunInstruction();
    void RunInstructionSet();
    void RunFunction(ObjFunction* function, int argCount);
    void RunValue(VMValue callable, int argCount);
    void InvokeForEntity(VMValue callable, int argCount);
    VMValue RunEntityFunction(ObjFunction* function, int argCount);
    // An entity's event: the function run with the instance as its
    // receiver and nothing else, its result dropped, the stack left as it
    // was. A function that takes no arguments, what events are, gets its
    // frame made here; any other goes the way of RunEntityFunction.
    void RunEntityEvent(ObjFunction* function, ObjInstance* receiver);
    void CallInitializer(VMValue initializer);
    void ReturnFromNative() {}

    // Calls and invocation.
    bool CallValue(VMValue callee, int argCount);
    bool CallBoundMethod(ObjBoundMethod* bound, int argCount);
    bool Call(ObjFunction* function, int argCount);
    bool CallForObject(VMValue callee, int argCount);
    bool InvokeForInstance(uint32 hash, int argCount, bool fromSuper);
    bool InvokeFromClass(ObjClass* klass, uint32 hash, int argCount);
    bool InstantiateClass(VMValue klass, int argCount);
    bool BindMethod(VMValue receiver, VMValue method);
    bool Import(VMValue name);
    bool ImportModule(VMValue name);

    // Properties.
    bool GetProperty(Obj* object, ObjClass* klass, uint32 hash, bool checkFields, PropertyGetFn getter);
    bool GetProperty(Obj* object, ObjClass* klass, uint32 hash, bool checkFields);
    bool GetProperty(Obj* object, ObjClass* klass, uint32 hash);
    bool HasProperty(Obj* object, ObjClass* klass, uint32 hash, bool checkFields, PropertyGetFn getter);
    bool HasProperty(Obj* object, ObjClass* klass, uint32 hash, bool checkFields);
    bool HasProperty(Obj* object, ObjClass* klass, uint32 hash);
    bool SetProperty(HashMap<VMValue>* fields, uint32 hash, VMValue existing, VMValue value);
    // A value written through a linked entry, converted to the engine
    // variable's type; false after the conversion's error.
    bool StoreLinked(VMValue existing, VMValue value);
    void SetInstanceProperty(ObjInstance* instance, uint32 hash, VMValue value);

    // Classes.
    static bool DoClassExtension(VMValue added, VMValue existing, bool clear);

    // Errors.
    int ThrowRuntimeError(bool fatal, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void MakeErrorMessage(PrintBuffer* buffer, const char* text);
    void PrintStackTrace(PrintBuffer* buffer, const char* text);
    void PrintStack();
    std::string GetFunctionName(ObjFunction* function);
    const char* GetToken(uint32 hash);
    const char* GetVariableOrMethodName(uint32 hash);

    // Value operators: operands come off the stack, the result is returned.
    VMValue Values_Plus();
    // The string case of Values_Plus, for a or b a string, under the
    // script lock the caller holds: the two joined as text.
    static VMValue JoinAsStrings(VMValue a, VMValue b);
    // The same in a chain of `+` (a + b + c ...), whose every step the
    // register code runs in a row: a step whose left operand is the string
    // the step before made (`extends`) appends to it in place while it has
    // room, and a step that the next one extends (`extended`) leaves room.
    // The string is the chain's own until its last step: nothing else has
    // seen it.
    VMValue JoinChained(VMValue a, VMValue b, bool extends, bool extended);
    VMValue Values_Minus();
    VMValue Values_Multiply();
    VMValue Values_Division();
    VMValue Values_Modulo();
    VMValue Values_Negate();
    VMValue Values_Increment();
    VMValue Values_Decrement();
    VMValue Values_BitwiseLeft();
    VMValue Values_BitwiseRight();
    VMValue Values_BitwiseNOT();
    VMValue Values_BitwiseAnd();
    VMValue Values_BitwiseOr();
    VMValue Values_BitwiseXor();
    VMValue Values_LogicalNOT();
    VMValue Values_LogicalAND();
    VMValue Values_LogicalOR();
    VMValue Values_LessThan();
    VMValue Values_GreaterThan();
    VMValue Values_LessThanOrEqual();
    VMValue Values_GreaterThanOrEqual();
    VMValue Value_TypeOf();

    // A safe point of the executor, reached with the stack top written
    // back when SafePoint::Due(): collects when an allocation has passed a
    // run threshold and this is thread 0 alone with no native running
    // (GarbageCollector.h says why these points are safe); after a stop
    // request ends the run instead, unwinding the executor to the entry
    // point that started it (RunInstructionSet, RunInstruction), which
    // leaves the thread as if every frame of the run had returned null.
    void AtSafePoint();

    // Forgets every function's rewritten code and caches (the script
    // manager calls it when it disposes its modules).
    static void ForgetFunctionRuntimes();

private:
    // Per-thread buffers of GetToken and GetVariableOrMethodName, so that
    // threads raising errors at once never share one.
    char TokenBuffer[16];
    char VariableNameBuffer[256];

    // Front cache of the function -> runtime lookup, per thread.
    struct RuntimeSlot {
        ObjFunction* Function;
        FunctionRuntime* Runtime;
    };
    RuntimeSlot RuntimeCache[256];
    uint32 RuntimeCacheGeneration = 0;
    FunctionRuntime* GetRuntime(ObjFunction* function);
    // The end of a run that cannot go on: every frame it opened is closed
    // as if each had returned null.
    void EndRunWithNull();
    // Logs where the run stopped, when it had begun, and unwinds the
    // executor to its entry point.
    [[noreturn]] void StopRun();

    template <int Mode>
    int Execute();
    // One instruction of the active frame's original code; -1 when it ended
    // the run.
    int Step();
    // The step behind register instruction `at` of the running frame: its
    // spill list written back, the stack top and IP put where the stack
    // machine has them there, then Step.
    int StepAt(CallFrame* frame, const FunctionRuntime* runtime, uint32 at, VMValue* slots);
    void WriteSpills(const FunctionRuntime* runtime, uint32 at, VMValue* slots);
    // The frame's runtime when the frame can go on in register code, with
    // its PC set; null when it runs on the reference interpreter.
    FunctionRuntime* EnterRuntime(CallFrame* frame);
    // Sets up a frame for a function whose window starts at `slots`; with
    // its runtime known, the frame starts in register code.
    static void OpenFrame(CallFrame* frame, ObjFunction* function, VMValue* slots, FunctionRuntime* runtime) {
        frame->Function = function;
        frame->IP = frame->IPStart = frame->IPLast = function->Chunk.Code;
        frame->Slots = slots;
        frame->WithReceiverStackTop = frame->WithReceiverStack;
        frame->WithIteratorStackTop = frame->WithIteratorStack;
        frame->Module = function->Module;
        frame->Runtime = runtime;
        frame->PC = 0;
        frame->PCAt = runtime ? frame->IP : NULL;
    }
    // The runtime of a function a call can enter in register code with
    // `argCount` arguments at `calleeSlot`, or null.
    FunctionRuntime* EnterableCallee(ObjFunction* function, VMValue* calleeSlot, int argCount);
    // Whether the stack holds `count` values; otherwise the fatal underflow
    // is raised and the stack emptied.
    bool Need(int count);

    // Handlers too large to inline into the executor. Each works on the
    // written-back thread state (StackTop, the active frame's IP).
    void RaiseMissingHandler(uint8 op);
    void OpNewArray(uint32 count);
    void OpNewMap(uint32 count);
    void OpGetGlobal(uint32 hash);
    void OpSetGlobal(uint32 hash);
    void OpDefineGlobal(uint32 hash);
    void OpGetModuleLocal(CallFrame* frame, uint16 index);
    void OpSetModuleLocal(CallFrame* frame, uint16 index);
    void OpDefineModuleLocal(CallFrame* frame);
    void OpGetProperty(uint32 hash);
    void OpSetProperty(uint32 hash);
    void OpHasProperty(uint32 hash);
    void OpGetElement();
    void OpSetElement();
    // The checks element reads and writes share; each raises its error.
    bool MapKeyUsable(VMValue index);
    bool ArrayIndexInside(ObjArray* array, int32 index);
    void OpCall(int argCount);
    void OpInvoke(int argCount, uint32 hash, bool fromSuper);
    void OpNew(int argCount);
    void OpImport(CallFrame* frame, VMValue name);
    void OpImportModule(VMValue name);
    void OpPrint();
    void OpFailsafe(CallFrame* frame, uint16 offset);
    void OpSwitchTable(CallFrame* frame);
    void OpSwitch(CallFrame* frame);
    void OpClass(uint32 hash, uint8 flag);
    void OpInherit(uint32 hash);
    void OpMethod(CallFrame* frame, uint8 index, uint32 hash);
    void OpEvent(CallFrame* frame, uint8 index);
    void OpGetSuperclass(CallFrame* frame);
    void OpNewEnum(uint32 hash);
    void OpEnumNext();
    void OpAddEnum(uint32 hash);
    void OpUseNamespace(uint32 hash);
    void OpWith(CallFrame* frame, uint8 mode, uint8 slot, uint16 distance);
    VMValue GetGlobalOrConstant(uint32 hash, bool* found);
    ObjClass* GetMethodClass(ObjFunction* function);
    ObjClass* GetSuperFor(CallFrame* frame, ObjClass* fallback);
    bool CallNative(NativeFn native, int argCount, VMValue* args, VMValue* result);
    void ReplaceCallWithNull(int argCount);
    const char* GetClassNameText(ObjClass* klass);

    friend struct FunctionRuntime;
    friend class VMThreadTestAccess;
};

#endif /* ENGINE_BYTECODE_VMTHREAD_H */
