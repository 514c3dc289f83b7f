// The register executor: thread construction, the value stack, and
// Execute, which runs the register code of each function's runtime
// (FunctionRuntime.h). The reference interpreter is in VMThreadStep.cpp,
// calls and returns in VMThreadCalls.cpp, errors in VMThreadErrors.cpp,
// out-of-line instructions in VMThreadHandlers.cpp, inline caches in
// VMThreadCaches.cpp, the dispatch macros in VMDispatch.h.

#include <Engine/Bytecode/VMThread.h>

#include <Engine/Bytecode/FunctionRuntime.h>
#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/InstanceFields.h>
#include <Engine/Bytecode/IntegerOps.h>
#include <Engine/Bytecode/Opcodes.h>
#include <Engine/Bytecode/SafePoint.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/TypeImpl/ArrayImpl.h>
#include <Engine/Bytecode/TypeImpl/MapImpl.h>
#include <Engine/Bytecode/VMDispatch.h>
#include <Engine/Bytecode/VMThreadCaches.h>

#include <cmath>

VMThread::VMThread() {
    memset((void*)StackStorage, 0, sizeof(StackStorage));
    Stack = StackStorage + STACK_GUARD_SLOTS;
    StackTop = Stack;
    SavedValue = NULL_VAL;
    memset((void*)Frames, 0, sizeof(Frames));
    for (int i = 0; i < FRAMES_MAX; i++) {
        Frames[i].WithReceiverStackTop = Frames[i].WithReceiverStack;
        Frames[i].WithIteratorStackTop = Frames[i].WithIteratorStack;
    }
    FrameCount = 0;
    ReturnFrame = 0;
    DroppedRunFrame = (uint32)-1;
    FunctionToInvoke = NULL_VAL;
    ReturnValue = NULL_VAL;
    memset(Name, 0, sizeof(Name));
    ID = 0;
    DebugInfo = false;
    BranchLimit = VMBranchLimit;
    NativeDepth = 0;
    JoinBuilder = NULL;
    JoinCapacity = 0;
    memset(TokenBuffer, 0, sizeof(TokenBuffer));
    memset(VariableNameBuffer, 0, sizeof(VariableNameBuffer));
    memset((void*)RuntimeCache, 0, sizeof(RuntimeCache));
}

// ---------------------------------------------------------------- value stack

__attribute__((noinline)) void VMThread::ReportStackOverflow() {
    ThrowRuntimeError(true, "Stack overflow! \nStack Top: %p \nStack: %p\nCount: %d", (void*)StackTop, (void*)Stack,
        STACK_SIZE_MAX);
}

VMValue VMThread::Pop() {
    if (StackTop <= Stack) {
        ThrowRuntimeError(true, "Stack underflow!");
        StackTop = Stack;
        return Stack[0];
    }
    return *--StackTop;
}

void VMThread::Pop(unsigned amount) {
    while (amount-- > 0)
        Pop();
}

// ---------------------------------------------------------------- values in the fast paths

// Values go between the executor's instructions as their two parts, tag
// and payload, each written on its own: a value written as one 16-byte
// store and read back field by field waits for the store to reach the
// cache (some 20 ns here), where two plain stores are forwarded to any
// read. Every value the executor stores, into a slot, a field, an element
// or a variable, goes through these.
static inline void PutParts(VMValue* slot, uint32 type, uint64 payload) {
    slot->Type = type;
    memcpy((void*)&slot->as, &payload, sizeof payload);
}
static inline void Copy(VMValue* to, const VMValue& from) {
    to->Type = from.Type;
    to->as = from.as;
}
static inline void PutInteger(VMValue* slot, int32 value) {
    PutParts(slot, VAL_INTEGER, (uint32)value);
}
static inline void PutDecimal(VMValue* slot, float32 value) {
    uint32 bits;
    memcpy(&bits, &value, sizeof bits);
    PutParts(slot, VAL_DECIMAL, bits);
}

// Two numbers that are integers or decimals, not linked; with one decimal
// or two, the value operators compute in decimals, which these give.
static inline bool PlainNumbers(const VMValue& a, const VMValue& b) {
    return (a.Type == VAL_INTEGER || a.Type == VAL_DECIMAL) && (b.Type == VAL_INTEGER || b.Type == VAL_DECIMAL);
}
static inline float32 PlainDecimal(const VMValue& value) {
    return value.Type == VAL_DECIMAL ? value.as.Decimal : (float32)value.as.Integer;
}

static inline bool IsString(const VMValue& value) {
    return value.Type == VAL_OBJECT && value.as.Object->Type == OBJ_STRING;
}

// ScriptManager::ValuesSortaEqual with null answered here: null equals
// only null (a linked value is a number, never null).
static inline bool LooselyEqual(const VMValue& a, const VMValue& b) {
    if (a.Type == VAL_NULL || b.Type == VAL_NULL)
        return a.Type == b.Type;
    return ScriptManager::ValuesSortaEqual(a, b);
}

// !ScriptManager::ValueFalsey, with the usual kinds answered here.
static inline bool Truthy(const VMValue& value) {
    switch (value.Type) {
    case VAL_INTEGER:
        return value.as.Integer != 0;
    case VAL_NULL:
        return false;
    case VAL_OBJECT:
        return true;
    default:
        return !ScriptManager::ValueFalsey(value);
    }
}

static inline VMValue Delinked(VMValue value) {
    if (UNLIKELY(value.Type >= VAL_LINKED_INTEGER))
        return ScriptManager::DelinkValue(value);
    return value;
}

// ---------------------------------------------------------------- elements

// A string that may key a map: one that is not empty (nor starts with a
// terminator, which a map's key text would end at).
static inline bool IsKeyText(const VMValue& value) {
    return value.Type == VAL_OBJECT && value.as.Object->Type == OBJ_STRING && AS_STRING(value)->Length > 0 &&
           AS_CSTRING(value)[0];
}

static inline VMValue* ArraySlot(Obj* object, const VMValue& index) {
    if (object->Type != OBJ_ARRAY || index.Type != VAL_INTEGER)
        return NULL;
    ArrayValues* values = ((ObjArray*)object)->Values;
    if (UNLIKELY((uint32)index.as.Integer >= (uint32)values->size()))
        return NULL;
    return &(*values)[(uint32)index.as.Integer];
}

// An element of an array by an index in range, or of a map by a key that
// is not empty; false, with nothing done, for what the reference
// interpreter must see (errors, the hooks of other classes).
static inline bool ReadElement(VMValue container, VMValue index, VMValue* result) {
    if (UNLIKELY(container.Type != VAL_OBJECT))
        return false;
    Obj* object = container.as.Object;
    if (VMValue* slot = ArraySlot(object, index)) {
        Copy(result, *slot);
        return true;
    }
    if (object->Type == OBJ_MAP && IsKeyText(index)) {
        ObjMap* map = (ObjMap*)object;
        uint32 slot = MapImpl::FindSlot(map, AS_STRING(index));
        Copy(result, slot != HashMap<VMValue>::NotFound ? map->Values->Data[slot].Data : NULL_VAL);
        return true;
    }
    return false;
}

static inline bool WriteElement(VMValue container, VMValue index, VMValue value) {
    if (UNLIKELY(container.Type != VAL_OBJECT))
        return false;
    Obj* object = container.as.Object;
    if (VMValue* slot = ArraySlot(object, index)) {
        Copy(slot, value);
        return true;
    }
    if (object->Type == OBJ_MAP && IsKeyText(index)) {
        ObjMap* map = (ObjMap*)object;
        uint32 slot = MapImpl::FindSlot(map, AS_STRING(index));
        if (slot != HashMap<VMValue>::NotFound)
            Copy(&map->Values->Data[slot].Data, value);
        else
            MapImpl::Put(map, AS_STRING(index), value);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- variables

// Module local `index` of the frame's module, or null when there is no
// such local (the reference interpreter then reads null, writes nothing).
static inline VMValue* ModuleLocal(CallFrame* frame, uint32 index) {
    std::vector<VMValue>* locals = frame->Module ? frame->Module->Locals : NULL;
    return LIKELY(locals && index < locals->size()) ? &(*locals)[index] : NULL;
}

// ---------------------------------------------------------------- tables of names

// The table where a property read of an enumeration's member, a
// namespace's member or a class's static field finds the name first: for
// those the value there is the answer. Null for other objects.
static inline HashMap<VMValue>* FirstTableOf(Obj* object) {
    switch (object->Type) {
    case OBJ_ENUM:
        return ((ObjEnum*)object)->Fields;
    case OBJ_NAMESPACE:
        return ((ObjNamespace*)object)->Fields;
    case OBJ_CLASS:
        return ((ObjClass*)object)->Fields;
    default:
        return NULL;
    }
}

// `Color.Red`, `Physics.Gravity`: the member at the slot the cache found in
// that table, while the table is the one it found it in and no key was
// added or removed since (HashMap::Version). False when the table lacks
// the name, which the reference interpreter then looks for further.
static inline bool ReadTableField(InlineCache* cache, Obj* object, VMValue* result) {
    HashMap<VMValue>* table = FirstTableOf(object);
    if (!table)
        return false;
    if (UNLIKELY(cache->Map != table || cache->GlobalsVersion != table->Version)) {
        uint32 slot = table->FindKey(cache->Hash);
        if (slot == HashMap<VMValue>::NotFound)
            return false;
        cache->Map = table;
        cache->Slot = slot;
        cache->GlobalsVersion = table->Version;
    }
    Copy(result, Delinked(table->Data[cache->Slot].Data));
    return true;
}

// ---------------------------------------------------------------- frames

FunctionRuntime* VMThread::EnterRuntime(CallFrame* frame) {
    FunctionRuntime* runtime = frame->Runtime;
    if (UNLIKELY(!runtime)) {
        runtime = KnownRuntime(frame->Function);
        if (!runtime)
            runtime = GetRuntime(frame->Function);
        frame->Runtime = runtime;
    }
    if (!runtime || !runtime->Translated())
        return NULL;
    if (LIKELY(frame->PCAt == frame->IP))
        return runtime;
    size_t offset = (size_t)(frame->IP - frame->IPStart);
    if (offset >= runtime->Entries.size())
        return NULL;
    const RuntimeEntry& entry = runtime->Entries[offset];
    if (entry.PC < 0 || StackTop - frame->Slots != (ptrdiff_t)entry.Depth ||
        frame->Slots + runtime->FrameSlots > Stack + STACK_SIZE_MAX)
        return NULL;
    frame->PC = (uint32)entry.PC;
    frame->PCAt = frame->IP;
    return runtime;
}

__attribute__((always_inline)) inline FunctionRuntime* VMThread::EnterableCallee(
    ObjFunction* function, VMValue* calleeSlot, int argCount) {
    FunctionRuntime* runtime = KnownRuntime(function);
    if (UNLIKELY(!runtime))
        runtime = GetRuntime(function);
    if (UNLIKELY(!runtime || !runtime->Translated() || FrameCount >= FRAMES_MAX || argCount > function->Arity ||
                 argCount < function->MinArity || calleeSlot + runtime->FrameSlots > Stack + STACK_SIZE_MAX))
        return NULL;
    return runtime;
}

void VMThread::WriteSpills(const FunctionRuntime* runtime, uint32 at, VMValue* slots) {
    uint32 begin = runtime->SpillAt[at], end = runtime->SpillAt[at + 1];
    if (begin == end)
        return;
    // Read every value before writing any, although no entry names a slot
    // another one writes.
    VMValue values[64];
    for (uint32 i = begin; i < end; i += 64) {
        uint32 count = end - i < 64 ? end - i : 64;
        for (uint32 k = 0; k < count; k++) {
            const SpillEntry& spill = runtime->Spills[i + k];
            values[k] = spill.Kind == SPILL_SLOT       ? slots[spill.Index]
                        : spill.Kind == SPILL_CONSTANT ? runtime->Constants[spill.Index]
                                                       : SavedValue;
        }
        for (uint32 k = 0; k < count; k++)
            slots[runtime->Spills[i + k].Slot] = values[k];
    }
}

int VMThread::StepAt(CallFrame* frame, const FunctionRuntime* runtime, uint32 at, VMValue* slots) {
    JoinBuilder = NULL;
    WriteSpills(runtime, at, slots);
    StackTop = slots + runtime->Depth[at];
    frame->IP = frame->IPStart + runtime->Origin[at];
    return Step();
}

// ---------------------------------------------------------------- the executor

// Sizes of the call instructions in the original code.
constexpr int CALL_SIZE = 2;   // OP_CALL and OP_NEW
constexpr int INVOKE_SIZE = 7; // OP_INVOKE

// Runs register code from the top frame until the run ends (EXECUTE_DONE),
// a frame must go on in the reference interpreter (EXECUTE_HANDOVER), or,
// in the fast mode, another VM thread has started (EXECUTE_SHARED).
template <int Mode>
int VMThread::Execute() {
    DISPATCH_TABLE(dispatchTable);
    CallFrame* frame;
    FunctionRuntime* runtime;
    const RegisterInstruction* code;
    const RegisterInstruction* pc;
    VMValue* R;
    const VMValue* K;
    RegisterInstruction ins;
    // An INVOKE's receiver and arguments (INVOKE_FROM).
    const VMValue* invokeReceiver;
    const VMValue* invokeArgument;
    const VMValue* invokeSecond;

// Opens the frame of a script function whose arguments lie above its
// callee slot, with `callee` its runtime (EnterableCallee), and goes on in
// it. The caller's state is written back first: its return and the trace
// of an error read it from its frame.
#define ENTER_FRAME(function, callee, calleeSlot, argCount, size)                    \
    do {                                                                             \
        ObjFunction* function_ = (function);                                         \
        VMValue* window_ = (calleeSlot);                                             \
        for (int i_ = (argCount); i_ < function_->Arity; i_++)                       \
            window_[1 + i_] = NULL_VAL;                                              \
        SYNC_AT(ins.A, size);                                                        \
        frame->PC = AT() + 1;                                                        \
        frame->PCAt = frame->IP;                                                     \
        frame = &Frames[FrameCount++];                                               \
        OpenFrame(frame, function_, window_, (callee));                              \
        runtime = (callee);                                                          \
        code = runtime->Entry;                                                       \
        pc = code;                                                                   \
        R = window_;                                                                 \
        K = runtime->Constants.data();                                                   \
        StackTop = R + function_->Arity + 1;                                         \
        if (UNLIKELY(SafePoint::Due()))                                     \
            AtSafePoint();                                                    \
        DISPATCH();                                                                  \
    } while (0)

// A native called in place of the callee slot, with `args` its first
// argument, under the script lock as a call of a native always is; its
// result replaces the callee and the arguments.
#define CALL_NATIVE(native, calleeSlot, args, argCount, size)                        \
    do {                                                                             \
        SYNC_AT(ins.A + ins.B + 1, size);                                            \
        if (UNLIKELY(!ScriptManager::Lock()))                                        \
            goto slow_call;                                                          \
        VMValue result_;                                                             \
        CallNative((native), (argCount), (args), &result_);                         \
        ScriptManager::Unlock();                                                     \
        Copy((calleeSlot), result_);                                                 \
        if (UNLIKELY(OTHER_THREADS())) {                                             \
            frame->PC = AT() + 1;                                                    \
            frame->PCAt = frame->IP;                                                 \
            StackTop = (calleeSlot) + 1;                                             \
            return EXECUTE_SHARED;                                                   \
        }                                                                            \
        NEXT();                                                                      \
    } while (0)

// A method call's receiver and arguments where the call has them, from
// where INVOKE_FROM said they are.
#define PLACE_INVOKE_OPERANDS()                                                      \
    do {                                                                             \
        if (invokeReceiver != receiverSlot)                                          \
            Copy(receiverSlot, *invokeReceiver);                                     \
        if (ins.B >= 1 && invokeArgument != receiverSlot + 1)                        \
            Copy(receiverSlot + 1, *invokeArgument);                                 \
        if (ins.B >= 2 && invokeSecond != receiverSlot + 2)                          \
            Copy(receiverSlot + 2, *invokeSecond);                                   \
    } while (0)

load_frame:
    JoinBuilder = NULL;
    if (FrameCount <= ReturnFrame)
        return EXECUTE_DONE;
    frame = &Frames[FrameCount - 1];
    // A frame that register code left, or that opened with its runtime,
    // goes on without the lookup.
    runtime = frame->Runtime;
    if (UNLIKELY(!runtime || frame->PCAt != frame->IP || !runtime->Translated())) {
        runtime = EnterRuntime(frame);
        if (!runtime)
            return EXECUTE_HANDOVER;
    }
    if (UNLIKELY(SafePoint::Due()))
        AtSafePoint();
    code = runtime->Entry;
    pc = code + frame->PC;
    R = frame->Slots;
    K = runtime->Constants.data();
    DISPATCH();

    // ------------------------------------------------------------ moves

op_RC_MOVE:
    Copy(&RA, RB);
    NEXT();

op_RC_LOADK:
    Copy(&RA, K[ins.Wide()]);
    NEXT();

op_RC_LOAD_SAVED:
    Copy(&RA, SavedValue);
    NEXT();

op_RC_SAVE:
    Copy(&SavedValue, RK_B);
    NEXT();

    // ------------------------------------------------------------ jumps

op_RC_JUMP:
    pc += ins.Wide();
    DISPATCH();

op_RC_JUMP_BACK:
    SAFE_POINT(runtime->Depth[AT()]);
    pc += ins.Wide();
    DISPATCH();

op_RC_TEST:
    BRANCH(Truthy(RA));

    // ------------------------------------------------------------ operators
    //
    // Each family is written once and stamped out per operator and per
    // operand kind (FunctionRuntime.h lists them): integers and plain
    // numbers here, everything else through the reference interpreter.

// RA takes `result`, written by `put`, when `fast` holds of x and y; the
// operation goes on to the slow path otherwise.
#define PUT_FAST(fast, put, result)                                                           \
    if (fast) {                                                                               \
        put(&RA, (result));                                                                   \
        NEXT();                                                                               \
    }
// An addition with a string side joins into RA, under the lock the caller
// took; a K operand marks a join that goes on a chain of joins.
#define JOIN_INTO_RA(left, right)                                                             \
    {                                                                                         \
        VMValue joined_ = ins.K ? JoinChained(left, right, ins.K & RK_JOIN_EXTENDS, ins.K & RK_JOIN_EXTENDED) \
                                : JoinAsStrings(left, right);                                 \
        ScriptManager::Unlock();                                                              \
        Copy(&RA, joined_);                                                                   \
        NEXT();                                                                               \
    }
#define ARITHMETIC_BODY(left, right, original, integerFast, integerResult, decimalFast, decimalResult) \
    {                                                                                         \
        const VMValue& a_ = (left);                                                           \
        const VMValue& b_ = (right);                                                          \
        if (LIKELY(a_.Type == VAL_INTEGER && b_.Type == VAL_INTEGER)) {                       \
            int32 x = a_.as.Integer, y = b_.as.Integer;                                       \
            PUT_FAST(integerFast, PutInteger, integerResult)                                  \
        }                                                                                     \
        else if (PlainNumbers(a_, b_)) {                                                      \
            float32 x = PlainDecimal(a_), y = PlainDecimal(b_);                               \
            (void)x;                                                                          \
            (void)y;                                                                          \
            PUT_FAST(decimalFast, PutDecimal, decimalResult)                                  \
        }                                                                                     \
        else if (original == OP_ADD && (IsString(a_) || IsString(b_)) && ScriptManager::Lock()) \
            JOIN_INTO_RA(a_, b_)                                                              \
        goto slow_value;                                                                      \
    }
// The same with a small integer y (the _RI forms).
#define ARITHMETIC_IMMEDIATE_BODY(left, original, integerFast, integerResult, decimalFast, decimalResult) \
    {                                                                                         \
        const VMValue& a_ = (left);                                                           \
        int32 immediate_ = (int16)ins.C;                                                      \
        if (LIKELY(a_.Type == VAL_INTEGER)) {                                                 \
            int32 x = a_.as.Integer, y = immediate_;                                          \
            PUT_FAST(integerFast, PutInteger, integerResult)                                  \
        }                                                                                     \
        else if (a_.Type == VAL_DECIMAL) {                                                    \
            float32 x = a_.as.Decimal, y = (float32)immediate_;                               \
            (void)x;                                                                          \
            (void)y;                                                                          \
            PUT_FAST(decimalFast, PutDecimal, decimalResult)                                  \
        }                                                                                     \
        else if (original == OP_ADD && IsString(a_) && ScriptManager::Lock()) {              \
            VMValue number_ = INTEGER_VAL(immediate_);                                        \
            JOIN_INTO_RA(a_, number_)                                                         \
        }                                                                                     \
        goto slow_value;                                                                      \
    }
#define ARITHMETIC_HANDLERS(X, name, original, integerFast, integerResult, decimalFast, decimalResult) \
    op_RC_##name##_RR : ARITHMETIC_BODY(RB, RC, original, integerFast, integerResult, decimalFast, decimalResult) \
    op_RC_##name##_RK : ARITHMETIC_BODY(RB, KC, original, integerFast, integerResult, decimalFast, decimalResult) \
    op_RC_##name##_KR : ARITHMETIC_BODY(KB, RC, original, integerFast, integerResult, decimalFast, decimalResult) \
    op_RC_##name##_RI : ARITHMETIC_IMMEDIATE_BODY(RB, original, integerFast, integerResult, decimalFast, decimalResult)
    REGISTER_ARITHMETIC_LIST(ARITHMETIC_HANDLERS, _)

// The truth of a comparison into `decided` (VALUE_RESULT or BRANCH).
#define ORDERING_BODY(left, right, test, decided, slow)                       \
    {                                                                         \
        const VMValue& a_ = (left);                                           \
        const VMValue& b_ = (right);                                          \
        if (LIKELY(a_.Type == VAL_INTEGER && b_.Type == VAL_INTEGER))         \
            decided(a_.as.Integer test b_.as.Integer);                        \
        if (PlainNumbers(a_, b_))                                             \
            decided(PlainDecimal(a_) test PlainDecimal(b_));                  \
        goto slow;                                                            \
    }
#define EQUALITY_BODY(left, right, negated, decided, slow)                    \
    {                                                                         \
        const VMValue& a_ = (left);                                           \
        const VMValue& b_ = (right);                                          \
        if (LIKELY(a_.Type == VAL_INTEGER && b_.Type == VAL_INTEGER))         \
            decided((a_.as.Integer == b_.as.Integer) != (negated));           \
        decided(LooselyEqual(b_, a_) != (negated));                           \
    }
// The same with a small integer right operand (the _RI forms).
#define ORDERING_IMMEDIATE_BODY(left, test, decided, slow)                    \
    {                                                                         \
        const VMValue& a_ = (left);                                           \
        int32 y_ = (int16)ins.C;                                              \
        if (LIKELY(a_.Type == VAL_INTEGER))                                   \
            decided(a_.as.Integer test y_);                                   \
        if (a_.Type == VAL_DECIMAL)                                           \
            decided(a_.as.Decimal test (float32)y_);                          \
        goto slow;                                                            \
    }
#define EQUALITY_IMMEDIATE_BODY(left, negated, decided, slow)                 \
    {                                                                         \
        const VMValue& a_ = (left);                                           \
        int32 y_ = (int16)ins.C;                                              \
        if (LIKELY(a_.Type == VAL_INTEGER))                                   \
            decided((a_.as.Integer == y_) != (negated));                      \
        decided(LooselyEqual(INTEGER_VAL(y_), a_) != (negated));              \
    }
#define VALUE_RESULT(truth)              \
    do {                                 \
        PutInteger(&RA, (truth) ? 1 : 0); \
        NEXT();                          \
    } while (0)
#define COMPARISON_HANDLERS(X, name, original, kind, test)                              \
    op_RC_##name##_RR : kind##_BODY(RB, RC, test, VALUE_RESULT, slow_value)             \
    op_RC_##name##_RK : kind##_BODY(RB, KC, test, VALUE_RESULT, slow_value)             \
    op_RC_##name##_KR : kind##_BODY(KB, RC, test, VALUE_RESULT, slow_value)             \
    op_RC_##name##_RI : kind##_IMMEDIATE_BODY(RB, test, VALUE_RESULT, slow_value)       \
    op_RC_##name##_RR_JUMP : kind##_BODY(RB, RC, test, BRANCH, slow_branch)             \
    op_RC_##name##_RK_JUMP : kind##_BODY(RB, KC, test, BRANCH, slow_branch)             \
    op_RC_##name##_KR_JUMP : kind##_BODY(KB, RC, test, BRANCH, slow_branch)             \
    op_RC_##name##_RI_JUMP : kind##_IMMEDIATE_BODY(RB, test, BRANCH, slow_branch)
    REGISTER_COMPARISON_LIST(COMPARISON_HANDLERS, _)

#define UNARY_HANDLERS(X, name, original, integerFast, integerResult, decimalFast, decimalResult) \
    op_RC_##name : {                                                                              \
        if (ins.K)                                                                                \
            Copy(&SavedValue, RB);                                                                \
        const VMValue& a_ = RB;                                                                   \
        if (LIKELY(a_.Type == VAL_INTEGER)) {                                                     \
            int32 x = a_.as.Integer;                                                              \
            PutInteger(&RA, (integerResult));                                                     \
            NEXT();                                                                               \
        }                                                                                         \
        if ((decimalFast) && a_.Type == VAL_DECIMAL) {                                            \
            float32 x = a_.as.Decimal;                                                            \
            (void)x;                                                                              \
            PutDecimal(&RA, (decimalResult));                                                     \
            NEXT();                                                                               \
        }                                                                                         \
        goto slow_value;                                                                          \
    }
    REGISTER_UNARY_LIST(UNARY_HANDLERS, _)

// A loop's step and test (FunctionRuntime.h): the test that follows names
// the bound in its C and takes the jump after it.
#define STEP_TEST_BODY(bound, isImmediate, test)                                           \
    {                                                                                       \
        VMValue& r_ = RB;                                                                   \
        if (UNLIKELY(r_.Type != VAL_INTEGER))                                               \
            goto op_RC_INC;                                                                 \
        if (ins.K)                                                                          \
            Copy(&SavedValue, r_);                                                          \
        int32 x_ = WrapAdd(r_.as.Integer, 1);                                               \
        PutInteger(&r_, x_);                                                                \
        const RegisterInstruction test_ = pc[1];                                            \
        const VMValue& b_ = (bound);                                                        \
        if (LIKELY((isImmediate) || b_.Type == VAL_INTEGER)) {                              \
            int32 y_ = (isImmediate) ? (int16)test_.C : b_.as.Integer;                      \
            pc++;                                                                           \
            ins = test_;                                                                    \
            BRANCH(x_ test y_);                                                             \
        }                                                                                   \
        NEXT();                                                                             \
    }
#define STEP_HANDLERS(X, name, original, kind, test) STEP_HANDLERS_##kind(name, test)
#define STEP_HANDLERS_ORDERING(name, test)                                   \
    op_RC_INC_##name##_RR : STEP_TEST_BODY(R[pc[1].C], false, test)           \
    op_RC_INC_##name##_RK : STEP_TEST_BODY(K[pc[1].C], false, test)           \
    op_RC_INC_##name##_RI : STEP_TEST_BODY(R[0], true, test)
#define STEP_HANDLERS_EQUALITY(name, test)
    REGISTER_COMPARISON_LIST(STEP_HANDLERS, _)

    // ------------------------------------------------------------ variables

op_RC_GET_GLOBAL:
    if (Mode == EXECUTE_FAST) {
        InlineCache* cache = &runtime->Caches[ins.B];
        if (LIKELY(GlobalCacheValid(cache)) || FillGlobalCache(cache)) {
            Copy(&RA, Delinked(cache->Map->Data[cache->Slot].Data));
            NEXT();
        }
    }
    goto slow_value;

op_RC_SET_GLOBAL:
    if (Mode == EXECUTE_FAST) {
        InlineCache* cache = &runtime->Caches[ins.B];
        if ((LIKELY(GlobalCacheValid(cache)) || FillGlobalCache(cache)) && cache->Map == ScriptManager::Globals) {
            VMValue& global = cache->Map->Data[cache->Slot].Data;
            if (LIKELY(global.Type < VAL_LINKED_INTEGER)) {
                Copy(&global, RK_C);
                NEXT();
            }
        }
    }
    goto slow_effect;

op_RC_GET_MODULE:
    if (Mode == EXECUTE_FAST) {
        if (VMValue* local = ModuleLocal(frame, ins.B)) {
            Copy(&RA, *local);
            NEXT();
        }
    }
    goto slow_value;

op_RC_SET_MODULE:
    if (Mode == EXECUTE_FAST) {
        if (VMValue* local = ModuleLocal(frame, ins.B)) {
            Copy(local, RK_C);
            NEXT();
        }
    }
    goto slow_effect;

    // ------------------------------------------------------------ properties and elements

op_RC_GET_PROPERTY:
    if (Mode == EXECUTE_FAST && LIKELY(RB.Type == VAL_OBJECT)) {
        VMValue value;
        if (LIKELY(RB.as.Object->Type == OBJ_INSTANCE)) {
            ObjInstance* instance = (ObjInstance*)RB.as.Object;
            if (LIKELY(InstanceFields::ReadField(FieldCacheFor(&runtime->Caches[ins.C], instance), instance, &value))) {
                Copy(&RA, value);
                NEXT();
            }
        }
        else if (ReadTableField(&runtime->Caches[ins.C], RB.as.Object, &value)) {
            Copy(&RA, value);
            NEXT();
        }
    }
    goto slow_value;

op_RC_SET_PROPERTY:
    if (Mode == EXECUTE_FAST && LIKELY(RA.Type == VAL_OBJECT && RA.as.Object->Type == OBJ_INSTANCE)) {
        VMValue value = RK_B;
        ObjInstance* instance = (ObjInstance*)RA.as.Object;
        if (LIKELY(InstanceFields::WriteField(FieldCacheFor(&runtime->Caches[ins.C], instance), instance, value))) {
            if (ins.K & RK_RESULT_KEPT)
                Copy(&R[runtime->Depth[AT()] - 2], value);
            NEXT();
        }
    }
    goto slow_effect;

op_RC_GET_ELEMENT:
    if (Mode == EXECUTE_FAST) {
        VMValue value;
        if (LIKELY(ReadElement(RB, RK_C, &value))) {
            Copy(&RA, value);
            NEXT();
        }
    }
    goto slow_value;

op_RC_SET_ELEMENT:
    if (Mode == EXECUTE_FAST) {
        VMValue value = RK_C;
        if (LIKELY(WriteElement(RA, RK_B, value))) {
            if (ins.K & RK_RESULT_KEPT)
                Copy(&R[runtime->Depth[AT()] - 3], value);
            NEXT();
        }
    }
    goto slow_effect;

    // ------------------------------------------------------------ calls and returns

op_RC_CALL: {
    VMValue* calleeSlot = &RA;
    if (LIKELY(calleeSlot->Type == VAL_OBJECT)) {
        Obj* callee = calleeSlot->as.Object;
        if (LIKELY(callee->Type == OBJ_FUNCTION)) {
            if (FunctionRuntime* entered = EnterableCallee((ObjFunction*)callee, calleeSlot, ins.B))
                ENTER_FRAME((ObjFunction*)callee, entered, calleeSlot, ins.B, CALL_SIZE);
        }
        else if (callee->Type == OBJ_NATIVE)
            CALL_NATIVE(((ObjNative*)callee)->Function, calleeSlot, calleeSlot + 1, ins.B, CALL_SIZE);
    }
    goto slow_call;
}

    // A method call. The receiver's class (or the class itself, or the
    // built-in class of an array, map, string or function) holds the
    // method at a cached slot: a script function is entered like a call,
    // a native is called in place. A call through super starts at the
    // parent of the class that defines the running method, which the cache
    // keeps with the global slot of that class's name.
op_RC_INVOKE_FROM:
    invokeReceiver = &RA;
    invokeArgument = RK_B_AT;
    invokeSecond = RK_C_AT;
    ins = *++pc;
    goto invoke;

op_RC_INVOKE:
    invokeReceiver = &RA;
    invokeArgument = &RA + 1;
    invokeSecond = &RA + 2;
invoke: {
    VMValue* receiverSlot = &RA;
    if (Mode != EXECUTE_FAST || UNLIKELY(invokeReceiver->Type != VAL_OBJECT))
        goto slow_call;
    InlineCache* cache = &runtime->Caches[ins.C];
    Obj* object = invokeReceiver->as.Object;
    ObjClass* klass;
    bool ownMethodsOnly = true; // classes and built-in objects: no parent walk
    bool withReceiver = true;   // a native takes the receiver as its first argument
    if (object->Type == OBJ_INSTANCE) {
        if (ins.K)
            klass = SuperStart(cache, frame->Function);
        else
            klass = InstanceFields::Lacks(FieldCacheFor(cache, (ObjInstance*)object), (ObjInstance*)object)
                        ? object->Class
                        : NULL;
        ownMethodsOnly = false;
    }
    else if (ins.K)
        klass = NULL;
    else if (object->Type == OBJ_CLASS) {
        klass = (ObjClass*)object;
        withReceiver = false;
    }
    else
        klass = object->Type != OBJ_NAMESPACE && object->Type != OBJ_ENUM ? object->Class : NULL;
    if (UNLIKELY(!klass))
        goto slow_call;
    const MethodCacheEntry* entry = CachedMethod(cache, klass);
    if (UNLIKELY(!entry)) {
        FillMethodCache(cache, klass);
        entry = CachedMethod(cache, klass);
    }
    if (UNLIKELY(!entry || (ownMethodsOnly && entry->Depth != 1)))
        goto slow_call;
    VMValue method = entry->Holder->Data[entry->HolderSlot].Data;
    if (UNLIKELY(method.Type != VAL_OBJECT))
        goto slow_call;
    if (method.as.Object->Type == OBJ_FUNCTION) {
        ObjFunction* function = (ObjFunction*)method.as.Object;
        if (FunctionRuntime* entered = EnterableCallee(function, receiverSlot, ins.B)) {
            PLACE_INVOKE_OPERANDS();
            ENTER_FRAME(function, entered, receiverSlot, ins.B, INVOKE_SIZE);
        }
        goto slow_call;
    }
    if (method.as.Object->Type != OBJ_NATIVE)
        goto slow_call;
    NativeFn native = ((ObjNative*)method.as.Object)->Function;
    // foreach over an array: its two natives for an integer state in range
    // (or the first, null one), answered as they answer.
    if (object->Type == OBJ_ARRAY && ins.B == 1) {
        VMValue state = *invokeArgument;
        ArrayValues* values = ((ObjArray*)object)->Values;
        if (native == ArrayImpl::VM_Iterate && (state.Type == VAL_NULL || state.Type == VAL_INTEGER)) {
            int64 next = state.Type == VAL_NULL ? 0 : (int64)state.as.Integer + 1;
            if (next >= 0 && next < (int64)values->size())
                PutInteger(receiverSlot, (int32)next);
            else
                PutParts(receiverSlot, VAL_NULL, 0);
            NEXT();
        }
        if (native == ArrayImpl::VM_IteratorValue && state.Type == VAL_INTEGER &&
            (uint32)state.as.Integer < (uint32)values->size()) {
            Copy(receiverSlot, (*values)[(uint32)state.as.Integer]);
            NEXT();
        }
    }
    PLACE_INVOKE_OPERANDS();
    int receiverTaken = withReceiver ? 1 : 0;
    CALL_NATIVE(native, receiverSlot, receiverSlot + 1 - receiverTaken, ins.B + receiverTaken, INVOKE_SIZE);
}

    // An instance of a script class whose initializer is a script function:
    // made here and its initializer entered like a call.
op_RC_NEW: {
    VMValue* classSlot = &RA;
    if (Mode != EXECUTE_FAST || UNLIKELY(classSlot->Type != VAL_OBJECT || classSlot->as.Object->Type != OBJ_CLASS))
        goto slow_call;
    ObjClass* klass = (ObjClass*)classSlot->as.Object;
    VMValue initializer = klass->Initializer;
    if (UNLIKELY(klass->NewFn || initializer.Type != VAL_OBJECT || initializer.as.Object->Type != OBJ_FUNCTION))
        goto slow_call;
    ObjFunction* function = (ObjFunction*)initializer.as.Object;
    if (FunctionRuntime* entered = EnterableCallee(function, classSlot, ins.B)) {
        *classSlot = OBJECT_VAL(NewInstance(klass));
        ENTER_FRAME(function, entered, classSlot, ins.B, CALL_SIZE);
    }
    goto slow_call;
}

op_RC_RETURN: {
    VMValue result = RK_B;
    ReturnValue = result;
    FrameCount--;
    if (FrameCount == ReturnFrame) {
        // The run's last return leaves the stack as the stack machine's
        // does: the frame's values in their slots, the result popped.
        // Unless the caller drops the frame: then the stack ends below it.
        if (ReturnFrame != DroppedRunFrame) {
            WriteSpills(runtime, AT(), R);
            StackTop = R + runtime->Depth[AT()] - 1;
        }
        else
            StackTop = R;
        return EXECUTE_DONE;
    }
    VMValue* windowStart = R < Stack ? Stack : R;
    Copy(windowStart, result);
    StackTop = windowStart + 1;
    // The caller that called from register code goes on where it left.
    frame = &Frames[FrameCount - 1];
    if (LIKELY(frame->PCAt == frame->IP && frame->Runtime)) {
        runtime = frame->Runtime;
        code = runtime->Entry;
        pc = code + frame->PC;
        R = frame->Slots;
        K = runtime->Constants.data();
        JoinBuilder = NULL;
        if (UNLIKELY(SafePoint::Due()))
            AtSafePoint();
        DISPATCH();
    }
    goto load_frame;
}

    // ------------------------------------------------------------ the reference interpreter

op_RC_STEP: {
    uint32 frames = FrameCount;
    uint8* next = frame->IPStart + runtime->Origin[AT()];
    next += GetTotalOpcodeSize(next, frame->Function->Chunk.Count - runtime->Origin[AT()]);
    frame->PC = AT() + 1;
    frame->PCAt = next;
    if (UNLIKELY(StepAt(frame, runtime, AT(), R) < 0))
        return EXECUTE_DONE;
    if (UNLIKELY(OTHER_THREADS()))
        return EXECUTE_SHARED;
    if (LIKELY(FrameCount == frames && frame->IP == next && StackTop == R + ins.A))
        NEXT();
    // A jump, a new frame, or a stack the instruction left otherwise than
    // its kind does (a declaration refused): the frame goes on where it
    // now is, in register code if it can enter there.
    if (FrameCount == frames && frame->IP == next)
        frame->PCAt = NULL;
    goto load_frame;
}

slow_value:
    // The original instruction's result replaces the register's value.
    if (UNLIKELY(StepAt(frame, runtime, AT(), R) < 0))
        return EXECUTE_DONE;
    Copy(&RA, StackTop[-1]);
    NEXT();

slow_branch:
    if (UNLIKELY(StepAt(frame, runtime, AT(), R) < 0))
        return EXECUTE_DONE;
    BRANCH(Truthy(StackTop[-1]));

slow_effect:
    if (UNLIKELY(StepAt(frame, runtime, AT(), R) < 0))
        return EXECUTE_DONE;
    NEXT();

slow_call: {
    // The call the reference interpreter's way: it may open a frame (which
    // load_frame then enters), call a native or fail; the caller resumes
    // at the next instruction once it returns.
    uint8* next = frame->IPStart + runtime->Origin[AT()];
    frame->PC = AT() + 1;
    frame->PCAt = next + GetTotalOpcodeSize(*next);
    if (UNLIKELY(StepAt(frame, runtime, AT(), R) < 0))
        return EXECUTE_DONE;
    if (UNLIKELY(OTHER_THREADS()))
        return EXECUTE_SHARED;
    goto load_frame;
}

#undef ENTER_FRAME
#undef PLACE_INVOKE_OPERANDS
#undef CALL_NATIVE
#undef ARITHMETIC_BODY
#undef ARITHMETIC_IMMEDIATE_BODY
#undef JOIN_INTO_RA
#undef PUT_FAST
#undef ORDERING_IMMEDIATE_BODY
#undef EQUALITY_IMMEDIATE_BODY
#undef ARITHMETIC_HANDLERS
#undef ORDERING_BODY
#undef EQUALITY_BODY
#undef VALUE_RESULT
#undef COMPARISON_HANDLERS
#undef UNARY_HANDLERS
#undef STEP_TEST_BODY
#undef STEP_HANDLERS
#undef STEP_HANDLERS_ORDERING
#undef STEP_HANDLERS_EQUALITY
}

template int VMThread::Execute<EXECUTE_FAST>();
template int VMThread::Execute<EXECUTE_LOCKED>();
