// The interpreter loop: thread construction, the value stack, and the one
// templated executor behind RunInstruction and RunInstructionSet. Calls
// and returns are in VMThreadCalls.cpp, errors in VMThreadErrors.cpp,
// out-of-line instructions in VMThreadHandlers.cpp, inline caches in
// VMThreadCaches.cpp.

#include <Engine/Bytecode/VMThread.h>

#include <Engine/Bytecode/FunctionRuntime.h>
#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/IntegerOps.h>
#include <Engine/Bytecode/Opcodes.h>
#include <Engine/Bytecode/SafePoint.h>
#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/TypeImpl/ArrayImpl.h>
#include <Engine/Bytecode/TypeImpl/MapImpl.h>
#include <Engine/Bytecode/VMThreadCaches.h>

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
    FunctionToInvoke = NULL_VAL;
    ReturnValue = NULL_VAL;
    memset(Name, 0, sizeof(Name));
    ID = 0;
    DebugInfo = false;
    BranchLimit = VMBranchLimit;
    NativeDepth = 0;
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

// ---------------------------------------------------------------- the executor

#define LIKELY(x) __builtin_expect(!!(x), 1)
#define UNLIKELY(x) __builtin_expect(!!(x), 0)


// Writes an integer into a local or stack slot as two plain stores, tag
// and payload (the payload's upper half zero, as INTEGER_VAL leaves it).
// Loop locals and fresh results are read field by field by the next fused
// form, which then takes both forwarded; a 16-byte vector store would make
// that read wait.
static inline void PutInteger(VMValue* slot, int32 value) {
    uint64 payload = (uint32)value;
    slot->Type = VAL_INTEGER;
    memcpy((void*)&slot->as, &payload, sizeof payload);
}

// Two numbers that are integers or decimals, not linked; with one decimal
// or two, the value operators compute in decimals, which these give.
static inline bool PlainNumbers(VMValue a, VMValue b) {
    return (a.Type == VAL_INTEGER || a.Type == VAL_DECIMAL) && (b.Type == VAL_INTEGER || b.Type == VAL_DECIMAL);
}
static inline float32 PlainDecimal(VMValue value) {
    return value.Type == VAL_DECIMAL ? value.as.Decimal : (float32)value.as.Integer;
}

// A copy of a stack value into a local, field or element. Integer results
// are written as their payload alone (the tag already says integer), so a
// 16-byte copy of one just made would wait for that store to land instead
// of taking it forwarded; an integer is copied field by field instead.
static inline void MoveValue(VMValue* to, const VMValue* from) {
    if (from->Type == VAL_INTEGER)
        PutInteger(to, from->as.Integer);
    else
        *to = *from;
}

// A native's result, which the call wrote as two 8-byte halves, into a
// stack slot as one 16-byte store, read field by field: a 16-byte read of
// the halves would wait for both to land, and the next instruction reads
// the slot whole.
static inline void PutResult(VMValue* slot, const VMValue* result) {
    uint64 payload;
    memcpy(&payload, (const void*)&result->as, sizeof payload);
    *slot = MakeValue(result->Type, payload);
}

// The value `s++` leaves in the saved-value register, made from the
// integer rather than copied: the local was last written as tag and
// payload (PutInteger), and a 16-byte copy spanning both stores would wait
// for them to land instead of taking them forwarded.
static inline VMValue SavedInteger(const VMValue* local) {
    return INTEGER_VAL(local->as.Integer);
}

// ScriptManager::ValuesSortaEqual with null answered here: null equals
// only null (a linked value is a number, never null).
static inline bool LooselyEqual(VMValue a, VMValue b) {
    if (a.Type == VAL_NULL || b.Type == VAL_NULL)
        return a.Type == b.Type;
    return ScriptManager::ValuesSortaEqual(a, b);
}

// A string that may key a map: one that is not empty (nor starts with a
// terminator, which a map's key text would end at).
static inline bool IsKeyText(VMValue value) {
    return value.Type == VAL_OBJECT && value.as.Object->Type == OBJ_STRING && AS_STRING(value)->Length > 0 &&
           AS_CSTRING(value)[0];
}

// The element reads and writes the fast executor makes inline: false, with
// nothing done, for anything the ordinary handlers must see.
static inline VMValue* ArraySlot(Obj* object, VMValue index) {
    if (object->Type != OBJ_ARRAY || index.Type != VAL_INTEGER)
        return NULL;
    std::vector<VMValue>* values = ((ObjArray*)object)->Values;
    if (UNLIKELY((uint32)index.as.Integer >= (uint32)values->size()))
        return NULL;
    return &(*values)[(uint32)index.as.Integer];
}

static inline bool ElementFast(VMValue container, VMValue index, VMValue* result) {
    if (UNLIKELY(container.Type != VAL_OBJECT))
        return false;
    Obj* object = container.as.Object;
    if (VMValue* slot = ArraySlot(object, index)) {
        *result = *slot;
        return true;
    }
    if (object->Type == OBJ_MAP && IsKeyText(index)) {
        ObjMap* map = (ObjMap*)object;
        uint32 slot = MapImpl::FindSlot(map, AS_STRING(index));
        *result = slot != HashMap<VMValue>::NotFound ? map->Values->Data[slot].Data : NULL_VAL;
        return true;
    }
    return false;
}

static inline bool SetElementFast(VMValue container, VMValue index, const VMValue* value) {
    if (UNLIKELY(container.Type != VAL_OBJECT))
        return false;
    Obj* object = container.as.Object;
    if (VMValue* slot = ArraySlot(object, index)) {
        MoveValue(slot, value);
        return true;
    }
    if (object->Type == OBJ_MAP && IsKeyText(index)) {
        ObjMap* map = (ObjMap*)object;
        uint32 slot = MapImpl::FindSlot(map, AS_STRING(index));
        if (slot != HashMap<VMValue>::NotFound)
            map->Values->Data[slot].Data = *value;
        else
            MapImpl::Put(map, AS_STRING(index), *value);
        return true;
    }
    return false;
}

static inline VMValue Delinked(VMValue value) {
    if (UNLIKELY(value.Type >= VAL_LINKED_INTEGER))
        return ScriptManager::DelinkValue(value);
    return value;
}

// A number read from a field, kept in registers: a VMValue made and taken
// apart again would go through memory, whose 16-byte store the 8-byte
// reads of its halves then wait for.
struct FieldNumber {
    bool IsDecimal;
    int32 Integer;
    float32 Decimal;
};

static inline float32 FieldDecimal(const FieldNumber& number) {
    return number.IsDecimal ? number.Decimal : (float32)number.Integer;
}

static inline void ReadMember(uint32 kind, const void* member, FieldNumber* number) {
    number->IsDecimal = kind == FIELD_ENTITY_DECIMAL;
    if (number->IsDecimal)
        number->Decimal = *(const float32*)member;
    else
        number->Integer = *(const int32*)member;
}

// A number into a member of that kind, as SetProperty converts it (an
// integer into a decimal member becomes a decimal); false, with nothing
// written, for a decimal into an integer member, which the slow path takes.
static inline bool StoreMember(uint32 kind, void* member, const FieldNumber& number) {
    if (kind == FIELD_ENTITY_DECIMAL) {
        *(float32*)member = FieldDecimal(number);
        return true;
    }
    if (number.IsDecimal)
        return false;
    *(int32*)member = number.Integer;
    return true;
}

// A constant operand as a FieldNumber; false for anything but a number.
static inline bool ConstantNumber(const VMValue& value, FieldNumber* number) {
    number->IsDecimal = value.Type == VAL_DECIMAL;
    if (number->IsDecimal)
        number->Decimal = value.as.Decimal;
    else
        number->Integer = value.as.Integer;
    return value.Type == VAL_INTEGER || value.Type == VAL_DECIMAL;
}

// A slot's linked value as the member it points at.
static inline bool LinkedSlotPlace(FieldPlace* place) {
    const VMValue* slot = (const VMValue*)place->At;
    if (slot->Type == VAL_LINKED_INTEGER) {
        place->Kind = FIELD_ENTITY_INTEGER;
        place->At = slot->as.LinkedInteger;
        return true;
    }
    if (slot->Type == VAL_LINKED_DECIMAL) {
        place->Kind = FIELD_ENTITY_DECIMAL;
        place->At = slot->as.LinkedDecimal;
        return true;
    }
    return false;
}

// The plain number a cached field read finds in the instance; false when
// the instance lacks the field or it holds no number. `place` is where it
// was read, for the write back.
static __attribute__((always_inline)) inline bool ReadNumberField(
    FieldCache* cache, ObjInstance* instance, FieldNumber* number, FieldPlace* place) {
    if (!InstanceFields::LocateField(cache, instance, place))
        return false;
    if (place->Kind == FIELD_SLOT) {
        const VMValue& value = *(const VMValue*)place->At;
        switch (value.Type) {
        case VAL_INTEGER:
            number->IsDecimal = false;
            number->Integer = value.as.Integer;
            return true;
        case VAL_DECIMAL:
            number->IsDecimal = true;
            number->Decimal = value.as.Decimal;
            return true;
        default:
            if (!LinkedSlotPlace(place))
                return false;
            break;
        }
    }
    ReadMember(place->Kind, place->At, number);
    return true;
}

// A number stored where ReadNumberField found the field: a plain slot is
// replaced, a member written (StoreMember); false, with nothing written,
// when that write would take its slow path.
static __attribute__((always_inline)) inline bool WriteNumberField(const FieldPlace& place, const FieldNumber& number) {
    if (place.Kind != FIELD_SLOT)
        return StoreMember(place.Kind, place.At, number);
    VMValue* slot = (VMValue*)place.At;
    if (number.IsDecimal) {
        uint32 bits;
        memcpy(&bits, &number.Decimal, sizeof bits);
        uint64 payload = bits;
        slot->Type = VAL_DECIMAL;
        memcpy((void*)&slot->as, &payload, sizeof payload);
    }
    else
        PutInteger(slot, number.Integer);
    return true;
}

// The executor. EXECUTE_FAST runs the rewritten copy with threaded dispatch
// and no locking (one VM thread); EXECUTE_LOCKED runs the original code,
// each shared-table instruction under the script lock; EXECUTE_STEP runs
// one instruction of the original code and returns.
//
// ip, sp, slots and the code base live in locals. SYNC writes them back
// (translated to the original code) before anything that may read the
// thread state: helpers, natives, errors, calls. A helper that may change
// frames or IP is followed by a full reload (load_frame).
template <int Mode>
int VMThread::Execute() {
#define OP_LABEL(name, format, emitted) &&op_##name,
#define QUICK_LABEL(name) (Mode == EXECUTE_FAST ? &&opq_##name : &&op_invalid),
#define ARITHMETIC_LABELS(name, expr, fast)                                                         \
    QUICK_LABEL(OPQ_CONST_##name) QUICK_LABEL(OPQ_LOCAL_##name) QUICK_LABEL(OPQ_LOCAL_CONST_##name) \
        QUICK_LABEL(OPQ_BOOL_##name) QUICK_LABEL(OPQ_LOCAL_BOOL_##name) QUICK_LABEL(OPQ_CONST_SET_##name) \
            QUICK_LABEL(OPQ_LOCAL_CONST_SET_##name) QUICK_LABEL(OPQ_LOCAL_BOOL_SET_##name) \
                QUICK_LABEL(OPQ_LOCAL_LOCAL_SET_##name)
#define COMPARISON_LABELS(name, op)                                                  \
    QUICK_LABEL(OPQ_CONST_##name##_JIF) QUICK_LABEL(OPQ_BOOL_##name##_JIF) QUICK_LABEL(OPQ_CONST_##name##_OR) \
        QUICK_LABEL(OPQ_BOOL_##name##_OR)
#define FIELD_UPDATE_LABELS(name, integer, decimal) \
    QUICK_LABEL(OPQ_FIELD_LOCAL_FIELD_##name) QUICK_LABEL(OPQ_FIELD_CONST_##name) QUICK_LABEL(OPQ_FIELD_ONE_##name)
    static const void* const dispatchTable[OPQ_END] = {OPCODE_LIST(OP_LABEL) QUICK_OPCODE_LIST(QUICK_LABEL)
            FUSED_ARITHMETIC_LIST(ARITHMETIC_LABELS) FUSED_COMPARISON_LIST(COMPARISON_LABELS)
                FUSED_FIELD_UPDATE_LIST(FIELD_UPDATE_LABELS)};
#undef OP_LABEL
#undef QUICK_LABEL
#undef ARITHMETIC_LABELS
#undef FIELD_UPDATE_LABELS

    CallFrame* frame;
    uint8* ip;
    uint8* ipl;
    uint8* base;
    uint8* origStart;
    VMValue* sp;
    VMValue* slots;
    VMValue* constants;
    InlineCache* caches = NULL;
    VMValue* const stackEnd = Stack + STACK_SIZE_MAX;

#define SYNC()                                         \
    do {                                               \
        frame->IP = origStart + (ip - base);           \
        frame->IPLast = origStart + (ipl - base);      \
        StackTop = sp;                                 \
    } while (0)

#define DISPATCH()                                               \
    do {                                                         \
        if (Mode == EXECUTE_STEP)                                \
            goto step_done;                                      \
        ipl = ip;                                                \
        if (Mode != EXECUTE_FAST && UNLIKELY(*ip >= OP_COUNT))   \
            goto op_invalid;                                     \
        goto* dispatchTable[*ip++];                              \
    } while (0)

// A helper that leaves frames and IP as they were.
#define SLOW(call)          \
    do {                    \
        SYNC();             \
        call;               \
        sp = StackTop;      \
        DISPATCH();         \
    } while (0)

// A helper that may push or pop frames or move IP; in the fast mode it may
// also have started another VM thread (natives), after which the locked
// mode takes over.
#define SLOW_RELOAD(call)                                                                     \
    do {                                                                                      \
        SYNC();                                                                               \
        call;                                                                                 \
        if (Mode == EXECUTE_FAST && ScriptManager::ThreadCount.load(std::memory_order_relaxed) > 1) \
            return 1;                                                                         \
        goto load_frame;                                                                      \
    } while (0)

// Ends the running frame with its result: back to the caller's frame, the
// result in place of the callee's window, or out of the run when the frame
// was the one it started with.
#define RETURN_RESULT(result)                                  \
    do {                                                       \
        ReturnValue = (result);                                \
        VMValue* windowStart = frame->Slots;                   \
        FrameCount--;                                          \
        if (FrameCount == ReturnFrame) {                       \
            StackTop = sp;                                     \
            return -1;                                         \
        }                                                      \
        sp = windowStart < Stack ? Stack : windowStart;        \
        *sp++ = (result);                                      \
        StackTop = sp;                                         \
        goto load_frame;                                       \
    } while (0)

#define PUSH(value)                          \
    do {                                     \
        if (UNLIKELY(sp >= stackEnd))        \
            goto stack_overflow;             \
        *sp++ = (value);                     \
    } while (0)

// Pops below the stack are caught here (the verifier does not track depth).
// The run goes on at ip, so an instruction reads its operands first; a
// fused form hands a short stack to its first instruction instead.
#define NEED(n)                                   \
    do {                                          \
        if (UNLIKELY(sp - Stack < (n)))           \
            goto stack_underflow;                 \
    } while (0)

// An instruction whose operand is a 32-bit name hash, handled out of line
// once `n` values are on the stack.
#define SLOW_HASH(n, handler)          \
    do {                               \
        uint32 nameHash = CodeReadUInt32(ip); \
        ip += 4;                       \
        NEED(n);                       \
        SLOW(handler(nameHash));       \
    } while (0)

// A safe point (GarbageCollector.h, SafePoint.h): a collection that is due
// runs here, on written-back state, and a stop ends the run here. Values are
// never moved, so nothing is reloaded.
#define SAFE_POINT()                                \
    do {                                            \
        if (UNLIKELY(SafePoint::Due())) {           \
            SYNC();                                 \
            AtSafePoint();                          \
        }                                           \
    } while (0)

// The literals 1 and 0, which the compiler writes as TRUE and FALSE, as the
// opcode byte of the group's first instruction (LITERAL_HERE) or of the one
// after a GET_LOCAL (LITERAL_AFTER_LOCAL), read from the original code: in
// the rewritten copy either byte may start a group of its own.
#define LITERAL_HERE() ((int32)(origStart[ip - 1 - base] == OP_TRUE))
#define LITERAL_AFTER_LOCAL() ((int32)(origStart[ip + 1 - base] == OP_TRUE))

// Whether n more values fit: a fused form takes its fast case only when
// the instructions it stands for would not have overflowed the stack.
#define ROOM(n) (sp + (n) <= stackEnd)

// Opens the frame of a script function whose arguments lie on the stack
// above the callee or receiver slot, and goes on in it. The caller's state
// is written back first: its return and any error read it from its frame.
// `runtime` is the callee's rewritten code in the fast mode, else null.
#define ENTER_FRAME(function, runtime, argCount)                                  \
    do {                                                                          \
        SYNC();                                                                   \
        CallFrame* callee_ = &Frames[FrameCount++];                               \
        callee_->Function = (function);                                           \
        callee_->IP = callee_->IPStart = callee_->IPLast = (function)->Chunk.Code; \
        callee_->Slots = sp - (argCount)-1;                                       \
        callee_->WithReceiverStackTop = callee_->WithReceiverStack;               \
        callee_->WithIteratorStackTop = callee_->WithIteratorStack;               \
        callee_->Module = (function)->Module;                                     \
        callee_->Runtime = (runtime);                                             \
        frame = callee_;                                                          \
        origStart = (function)->Chunk.Code;                                       \
        slots = callee_->Slots;                                                   \
        constants = (function)->Chunk.Constants->data();                          \
        if (Mode == EXECUTE_FAST) {                                               \
            base = (runtime)->Code;                                               \
            caches = (runtime)->Caches.data();                                    \
        }                                                                         \
        else                                                                      \
            base = origStart;                                                     \
        ip = base;                                                                \
        ipl = ip;                                                                 \
        SAFE_POINT();                                                             \
        DISPATCH();                                                               \
    } while (0)

    // One instruction per step: a step that ends by reloading the frame
    // (a call, a return) stops there.
    bool stepped = false;
    if (FrameCount == 0 || FrameCount <= ReturnFrame)
        return -1;

load_frame:
    if (Mode == EXECUTE_STEP && stepped)
        return 0;
    frame = &Frames[FrameCount - 1];
    origStart = frame->IPStart;
    slots = frame->Slots;
    constants = frame->Function->Chunk.Constants->data();
    if (Mode == EXECUTE_FAST) {
        FunctionRuntime* runtime = frame->Runtime;
        if (!runtime) {
            runtime = KnownRuntime(frame->Function);
            if (!runtime)
                runtime = GetRuntime(frame->Function);
            frame->Runtime = runtime;
            if (!runtime)
                return 2; // unsound code runs on the original, locked path
        }
        base = runtime->Code;
        caches = runtime->Caches.data();
    }
    else
        base = origStart;
    ip = base + (frame->IP - origStart);
    sp = StackTop;
    if (UNLIKELY(SafePoint::Due()))
        AtSafePoint();
    if (Mode == EXECUTE_STEP) {
        stepped = true;
        ipl = ip;
        if (UNLIKELY(*ip >= OP_COUNT))
            goto op_invalid;
        goto* dispatchTable[*ip++];
    }
    DISPATCH();

step_done:
    SYNC();
    return 0;

stack_overflow:
    SYNC();
    Push(NULL_VAL); // raises the fatal overflow error; the value is lost
    sp = StackTop;
    ipl = ip;
    if (Mode == EXECUTE_STEP)
        goto step_done;
    DISPATCH();

stack_underflow:
    SYNC();
    ThrowRuntimeError(true, "Stack underflow!");
    StackTop = Stack;
    sp = Stack;
    DISPATCH();

op_invalid:
op_OP_ERROR:
op_OP_SUPER:
    // No handler: compiled code never holds these. The run ends, as if
    // every frame it opened had returned null.
    SYNC();
    RaiseMissingHandler(ipl - base < frame->Function->Chunk.Count ? origStart[ipl - base] : (uint8)OP_ERROR);
    EndRunWithNull();
    return -1;

    // ------------------------------------------------------------ literals and stack

op_OP_CONSTANT:
    ip += 4;
    PUSH(constants[CodeReadUInt32(ip - 4)]);
    DISPATCH();

op_OP_NULL:
    // One 16-byte store, as every pushed value is made (see MakeValue).
    PUSH(MakeValue(VAL_NULL, 0));
    DISPATCH();

op_OP_TRUE:
    PUSH(INTEGER_VAL(1));
    DISPATCH();

op_OP_FALSE:
    PUSH(INTEGER_VAL(0));
    DISPATCH();

    // A fused form that starts with TRUE or FALSE and cannot take its fast
    // case runs the literal it replaced.
op_OP_TRUE_OR_FALSE:
    PUSH(INTEGER_VAL(LITERAL_HERE()));
    DISPATCH();

op_OP_POP:
    NEED(1);
    sp--;
    DISPATCH();

op_OP_POPN: {
    uint8 count = *ip++;
    NEED(count);
    sp -= count;
    DISPATCH();
}

op_OP_COPY: {
    uint8 count = *ip++;
    NEED(count);
    if (UNLIKELY(sp + count > stackEnd))
        goto stack_overflow;
    for (uint8 i = 0; i < count; i++) {
        *sp = sp[-(int)count];
        sp++;
    }
    DISPATCH();
}

op_OP_SAVE_VALUE:
    NEED(1);
    SavedValue = *--sp;
    DISPATCH();

op_OP_LOAD_VALUE:
    PUSH(SavedValue);
    DISPATCH();

op_OP_NEW_ARRAY: {
    uint32 count = CodeReadUInt32(ip);
    ip += 4;
    SLOW(OpNewArray(count));
}

op_OP_NEW_MAP: {
    uint32 count = CodeReadUInt32(ip);
    ip += 4;
    SLOW(OpNewMap(count));
}

    // ------------------------------------------------------------ variables

op_OP_GET_LOCAL:
    ip++;
    PUSH(slots[ip[-1]]);
    DISPATCH();

op_OP_SET_LOCAL: {
    uint8 slot = *ip++;
    NEED(1);
    MoveValue(&slots[slot], &sp[-1]);
    DISPATCH();
}

op_OP_GET_GLOBAL:
    SLOW_HASH(0, OpGetGlobal);

op_OP_SET_GLOBAL:
    SLOW_HASH(1, OpSetGlobal);

op_OP_DEFINE_GLOBAL:
    SLOW_HASH(1, OpDefineGlobal);

op_OP_GET_MODULE_LOCAL: {
    uint16 index = CodeReadUInt16(ip);
    ip += 2;
    SLOW(OpGetModuleLocal(frame, index));
}

op_OP_SET_MODULE_LOCAL: {
    uint16 index = CodeReadUInt16(ip);
    ip += 2;
    NEED(1);
    SLOW(OpSetModuleLocal(frame, index));
}

op_OP_DEFINE_MODULE_LOCAL:
    NEED(1);
    SLOW(OpDefineModuleLocal(frame));

    // ------------------------------------------------------------ jumps

op_OP_JUMP:
    ip += 2 + CodeReadUInt16(ip);
    DISPATCH();

op_OP_JUMP_BACK:
    ip = ip + 2 - CodeReadUInt16(ip);
    SAFE_POINT();
    DISPATCH();

op_OP_JUMP_IF_FALSE: {
    uint16 distance = CodeReadUInt16(ip);
    ip += 2;
    NEED(1);
    VMValue v = sp[-1];
    bool falsey = v.Type == VAL_INTEGER ? v.as.Integer == 0 : ScriptManager::ValueFalsey(v);
    if (falsey)
        ip += distance;
    DISPATCH();
}

op_OP_SWITCH_TABLE:
    SLOW_RELOAD(OpSwitchTable(frame));

op_OP_SWITCH:
    SLOW_RELOAD(OpSwitch(frame));

op_OP_FAILSAFE: {
    uint16 offset = CodeReadUInt16(ip);
    ip += 2;
    OpFailsafe(frame, offset);
    DISPATCH();
}

    // ------------------------------------------------------------ operators
    //
    // Integer operands first; everything else goes through the value
    // operators, which raise the errors and pick the substitutes.

#define BINARY_SLOW(function)            \
    do {                                 \
        SYNC();                          \
        VMValue result = function();     \
        sp = StackTop;                   \
        PUSH(result);                    \
        DISPATCH();                      \
    } while (0)

op_OP_ADD: {
    NEED(2);
    VMValue a = sp[-2], b = sp[-1];
    if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER)) {
        sp[-2].as.Integer = WrapAdd(a.as.Integer, b.as.Integer);
        sp--;
        DISPATCH();
    }
    if (PlainNumbers(a, b)) {
        sp[-2] = DECIMAL_VAL(PlainDecimal(a) + PlainDecimal(b));
        sp--;
        DISPATCH();
    }
    BINARY_SLOW(Values_Plus);
}

op_OP_SUBTRACT: {
    NEED(2);
    VMValue a = sp[-2], b = sp[-1];
    if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER)) {
        sp[-2].as.Integer = WrapSub(a.as.Integer, b.as.Integer);
        sp--;
        DISPATCH();
    }
    if (PlainNumbers(a, b)) {
        sp[-2] = DECIMAL_VAL(PlainDecimal(a) - PlainDecimal(b));
        sp--;
        DISPATCH();
    }
    BINARY_SLOW(Values_Minus);
}

op_OP_MULTIPLY: {
    NEED(2);
    VMValue a = sp[-2], b = sp[-1];
    if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER)) {
        sp[-2].as.Integer = WrapMul(a.as.Integer, b.as.Integer);
        sp--;
        DISPATCH();
    }
    if (PlainNumbers(a, b)) {
        sp[-2] = DECIMAL_VAL(PlainDecimal(a) * PlainDecimal(b));
        sp--;
        DISPATCH();
    }
    BINARY_SLOW(Values_Multiply);
}

op_OP_DIVIDE: {
    NEED(2);
    VMValue a = sp[-2], b = sp[-1];
    // Zero raises its error and -1 may overflow: both the slow way.
    if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER && b.as.Integer > 0)) {
        sp[-2].as.Integer = a.as.Integer / b.as.Integer;
        sp--;
        DISPATCH();
    }
    if (a.Type == VAL_DECIMAL && b.Type == VAL_DECIMAL && b.as.Decimal != 0.0f) {
        sp[-2] = DECIMAL_VAL(a.as.Decimal / b.as.Decimal);
        sp--;
        DISPATCH();
    }
    BINARY_SLOW(Values_Division);
}

op_OP_MODULO: {
    NEED(2);
    VMValue a = sp[-2], b = sp[-1];
    if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER && b.as.Integer > 0)) {
        sp[-2].as.Integer = a.as.Integer % b.as.Integer;
        sp--;
        DISPATCH();
    }
    BINARY_SLOW(Values_Modulo);
}

op_OP_NEGATE:
    NEED(1);
    if (LIKELY(sp[-1].Type == VAL_INTEGER)) {
        sp[-1].as.Integer = WrapSub(0, sp[-1].as.Integer);
        DISPATCH();
    }
    BINARY_SLOW(Values_Negate);

op_OP_INCREMENT: {
    NEED(1);
    VMValue a = sp[-1];
    if (LIKELY(a.Type == VAL_INTEGER)) {
        sp[-1].as.Integer = WrapAdd(a.as.Integer, 1);
        DISPATCH();
    }
    BINARY_SLOW(Values_Increment);
}

op_OP_DECREMENT: {
    NEED(1);
    VMValue a = sp[-1];
    if (LIKELY(a.Type == VAL_INTEGER)) {
        sp[-1].as.Integer = WrapSub(a.as.Integer, 1);
        DISPATCH();
    }
    BINARY_SLOW(Values_Decrement);
}

// Two integers give an integer; anything else the value operator's way.
#define INTEGER_BINARY(expr, function)                                \
    do {                                                              \
        NEED(2);                                                      \
        VMValue a = sp[-2], b = sp[-1];                               \
        if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER)) { \
            int32 x = a.as.Integer, y = b.as.Integer;                 \
            sp[-2].as.Integer = (expr);                               \
            sp--;                                                     \
            DISPATCH();                                               \
        }                                                             \
        BINARY_SLOW(function);                                        \
    } while (0)

op_OP_BITSHIFT_LEFT:
    INTEGER_BINARY(ShiftLeft(x, y), Values_BitwiseLeft);

op_OP_BITSHIFT_RIGHT:
    INTEGER_BINARY(ShiftRight(x, y), Values_BitwiseRight);

op_OP_BW_NOT:
    NEED(1);
    if (LIKELY(sp[-1].Type == VAL_INTEGER)) {
        sp[-1].as.Integer = ~sp[-1].as.Integer;
        DISPATCH();
    }
    BINARY_SLOW(Values_BitwiseNOT);

op_OP_BW_AND: {
    NEED(2);
    VMValue a = sp[-2], b = sp[-1];
    if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER)) {
        sp[-2].as.Integer = a.as.Integer & b.as.Integer;
        sp--;
        DISPATCH();
    }
    BINARY_SLOW(Values_BitwiseAnd);
}

op_OP_BW_OR:
    INTEGER_BINARY(x | y, Values_BitwiseOr);

op_OP_BW_XOR:
    INTEGER_BINARY(x ^ y, Values_BitwiseXor);

op_OP_LG_NOT:
    NEED(1);
    if (LIKELY(sp[-1].Type == VAL_INTEGER)) {
        sp[-1].as.Integer = sp[-1].as.Integer == 0 ? 1 : 0;
        DISPATCH();
    }
    BINARY_SLOW(Values_LogicalNOT);

op_OP_LG_AND:
    NEED(2);
    BINARY_SLOW(Values_LogicalAND);

op_OP_LG_OR:
    NEED(2);
    BINARY_SLOW(Values_LogicalOR);

#define COMPARE(op, function)                                          \
    do {                                                               \
        NEED(2);                                                       \
        VMValue a = sp[-2], b = sp[-1];                                \
        if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER)) {  \
            sp[-2].as.Integer = a.as.Integer op b.as.Integer;          \
            sp--;                                                      \
            DISPATCH();                                                \
        }                                                              \
        if (PlainNumbers(a, b)) {                                      \
            sp[-2] = INTEGER_VAL(PlainDecimal(a) op PlainDecimal(b));  \
            sp--;                                                      \
            DISPATCH();                                                \
        }                                                              \
        BINARY_SLOW(function);                                         \
    } while (0)

op_OP_GREATER:
    COMPARE(>, Values_GreaterThan);

op_OP_GREATER_EQUAL:
    COMPARE(>=, Values_GreaterThanOrEqual);

op_OP_LESS:
    COMPARE(<, Values_LessThan);

op_OP_LESS_EQUAL:
    COMPARE(<=, Values_LessThanOrEqual);

#define EQUALITY(isNot)                                        \
    do {                                                       \
        NEED(2);                                               \
        VMValue a = sp[-2], b = sp[-1];                        \
        bool equal;                                            \
        if (a.Type == VAL_INTEGER && b.Type == VAL_INTEGER)    \
            equal = a.as.Integer == b.as.Integer;              \
        else                                                   \
            equal = LooselyEqual(b, a);                        \
        sp[-2] = INTEGER_VAL(equal != (isNot) ? 1 : 0);        \
        sp--;                                                  \
        DISPATCH();                                            \
    } while (0)

op_OP_EQUAL:
    EQUALITY(false);

op_OP_EQUAL_NOT:
    EQUALITY(true);

op_OP_TYPEOF:
    NEED(1);
    BINARY_SLOW(Value_TypeOf);

    // ------------------------------------------------------------ printing

op_OP_PRINT:
    NEED(1);
    SLOW(OpPrint());

op_OP_PRINT_STACK:
    SLOW(PrintStack());

    // ------------------------------------------------------------ properties and elements

op_OP_GET_PROPERTY:
    SLOW_HASH(1, OpGetProperty);

op_OP_SET_PROPERTY:
    SLOW_HASH(2, OpSetProperty);

op_OP_HAS_PROPERTY:
    SLOW_HASH(1, OpHasProperty);

    // An element of an array by an index in range, or of a map by a key
    // that is not empty, here in the lock-free mode; every other case
    // (errors, hooks of other classes) the ordinary way.
op_OP_GET_ELEMENT: {
    NEED(2);
    if (Mode == EXECUTE_FAST && LIKELY(ElementFast(sp[-2], sp[-1], &sp[-2]))) {
        sp--;
        DISPATCH();
    }
    SLOW(OpGetElement());
}

op_OP_SET_ELEMENT:
    NEED(3);
    if (Mode == EXECUTE_FAST && LIKELY(SetElementFast(sp[-3], sp[-2], &sp[-1]))) {
        sp[-3] = sp[-1];
        sp -= 2;
        DISPATCH();
    }
    SLOW(OpSetElement());

    // ------------------------------------------------------------ calls and returns

op_OP_CALL: {
    uint8 argCount = *ip++;
    NEED(argCount + 1);
    VMValue callee = sp[-1 - argCount];
    if (LIKELY(callee.Type == VAL_OBJECT && callee.as.Object->Type == OBJ_FUNCTION)) {
        ObjFunction* function = (ObjFunction*)callee.as.Object;
        if (LIKELY(function->Arity == argCount && function->MinArity == argCount && FrameCount < FRAMES_MAX)) {
            FunctionRuntime* runtime = NULL;
            if (Mode == EXECUTE_FAST) {
                runtime = KnownRuntime(function);
                if (UNLIKELY(!runtime))
                    runtime = GetRuntime(function);
                if (UNLIKELY(!runtime))
                    goto call_generic;
            }
            ENTER_FRAME(function, runtime, argCount);
        }
    }
call_generic:
    SLOW_RELOAD(OpCall(argCount));
}

op_OP_INVOKE: {
    uint8 argCount = ip[0];
    uint32 hash = CodeReadUInt32(ip + 1);
    bool fromSuper = ip[5] != 0;
    ip += 6;
    SLOW_RELOAD(OpInvoke(argCount, hash, fromSuper));
}

op_OP_NEW: {
    uint8 argCount = *ip++;
    // An instance of a script class whose initializer is a script function
    // taking exactly these arguments: made here and its initializer entered
    // like a call. The lock-free mode only; everything else, errors
    // included, goes the ordinary way.
    if (Mode == EXECUTE_FAST && LIKELY(sp - Stack >= argCount + 1)) {
        VMValue callee = sp[-1 - argCount];
        if (LIKELY(callee.Type == VAL_OBJECT && callee.as.Object->Type == OBJ_CLASS)) {
            ObjClass* klass = (ObjClass*)callee.as.Object;
            VMValue initializer = klass->Initializer;
            if (LIKELY(!klass->NewFn && initializer.Type == VAL_OBJECT &&
                       initializer.as.Object->Type == OBJ_FUNCTION && FrameCount < FRAMES_MAX)) {
                ObjFunction* function = (ObjFunction*)initializer.as.Object;
                FunctionRuntime* runtime = NULL;
                if (function->Arity == argCount && function->MinArity == argCount) {
                    runtime = KnownRuntime(function);
                    if (UNLIKELY(!runtime))
                        runtime = GetRuntime(function);
                }
                if (LIKELY(runtime != NULL)) {
                    sp[-1 - argCount] = OBJECT_VAL(NewInstance(klass));
                    ENTER_FRAME(function, runtime, argCount);
                }
            }
        }
    }
    SLOW_RELOAD(OpNew(argCount));
}

op_OP_RETURN: {
    NEED(1);
    VMValue result = *--sp;
    RETURN_RESULT(result);
}

op_OP_IMPORT: {
    VMValue name = constants[CodeReadUInt32(ip)];
    ip += 4;
    SLOW_RELOAD(OpImport(frame, name));
}

op_OP_IMPORT_MODULE: {
    VMValue name = constants[CodeReadUInt32(ip)];
    ip += 4;
    SLOW_RELOAD(OpImportModule(name));
}

    // ------------------------------------------------------------ classes, enumerations, namespaces

op_OP_CLASS: {
    uint32 hash = CodeReadUInt32(ip);
    uint8 flag = ip[4];
    ip += 5;
    SLOW(OpClass(hash, flag));
}

op_OP_INHERIT:
    SLOW_HASH(0, OpInherit);

op_OP_METHOD: {
    uint8 index = ip[0];
    uint32 hash = CodeReadUInt32(ip + 1);
    ip += 5;
    SLOW(OpMethod(frame, index, hash));
}

op_OP_EVENT: {
    uint8 index = *ip++;
    SLOW(OpEvent(frame, index));
}

op_OP_GET_SUPERCLASS:
    NEED(1);
    SLOW(OpGetSuperclass(frame));

op_OP_NEW_ENUM:
    SLOW_HASH(0, OpNewEnum);

op_OP_ENUM_NEXT:
    NEED(2);
    SLOW(OpEnumNext());

op_OP_ADD_ENUM:
    SLOW_HASH(2, OpAddEnum);

op_OP_USE_NAMESPACE:
    SLOW_HASH(0, OpUseNamespace);

op_OP_WITH: {
    uint8 mode = *ip++;
    uint8 slot = 0;
    if (mode == WITH_MODE_START_SLOT)
        slot = *ip++;
    uint16 distance = CodeReadUInt16(ip);
    ip += 2;
    if (mode == WITH_MODE_START || mode == WITH_MODE_START_SLOT)
        NEED(1);
    SLOW_RELOAD(OpWith(frame, mode, slot, distance));
}

    // ------------------------------------------------------------ rewritten forms (fast mode only)

opq_OPQ_GET_GLOBAL: {
    InlineCache* cache = &caches[CodeReadUInt32(ip)];
    if (LIKELY(GlobalCacheValid(cache)) || FillGlobalCache(cache)) {
        ip += 4;
        PUSH(Delinked(cache->Map->Data[cache->Slot].Data));
        DISPATCH();
    }
    ip += 4;
    SLOW(OpGetGlobal(cache->Hash));
}

opq_OPQ_GET_PROPERTY: {
    InlineCache* cache = &caches[CodeReadUInt32(ip)];
    ip += 4;
    NEED(1);
    VMValue receiver = sp[-1];
    if (LIKELY(receiver.Type == VAL_OBJECT && receiver.as.Object->Type == OBJ_INSTANCE) &&
        LIKELY(InstanceFields::ReadField(&cache->Field, (ObjInstance*)receiver.as.Object, &sp[-1])))
        DISPATCH();
    SLOW(OpGetProperty(cache->Hash));
}

opq_OPQ_SET_PROPERTY: {
    InlineCache* cache = &caches[CodeReadUInt32(ip)];
    ip += 4;
    NEED(2);
    VMValue receiver = sp[-2];
    if (LIKELY(receiver.Type == VAL_OBJECT && receiver.as.Object->Type == OBJ_INSTANCE) &&
        LIKELY(InstanceFields::WriteField(&cache->Field, (ObjInstance*)receiver.as.Object, sp[-1]))) {
        sp[-2] = sp[-1];
        sp--;
        DISPATCH();
    }
    SLOW(OpSetProperty(cache->Hash));
}

    // A method call. The receiver's class (or the class itself, or the
    // built-in class of an array, map, string or function) holds the
    // method at a cached slot: a script function of the call's arity is
    // entered like a call, a native is called in place. A call through
    // super starts at the parent of the class that defines the running
    // method, which the cache keeps with the global slot of that class's
    // name. Everything else, errors included, goes the ordinary way.
opq_OPQ_INVOKE: {
    uint8 argCount = ip[0];
    InlineCache* cache = &caches[CodeReadUInt32(ip + 1)];
    bool fromSuper = ip[5] != 0;
    ip += 6;
    NEED(argCount + 1);
    VMValue receiver = sp[-1 - argCount];
    if (UNLIKELY(receiver.Type != VAL_OBJECT || FrameCount >= FRAMES_MAX))
        goto invoke_slow;
    {
        Obj* object = receiver.as.Object;
        ObjClass* klass;
        bool ownMethodsOnly = true; // classes and built-in objects: no parent walk
        bool withReceiver = true;   // a native takes the receiver as its first argument
        if (object->Type == OBJ_INSTANCE) {
            if (fromSuper) {
                klass = SuperStart(cache, frame->Function);
                if (UNLIKELY(!klass))
                    goto invoke_slow;
            }
            else {
                if (UNLIKELY(!InstanceFields::Lacks(&cache->Field, (ObjInstance*)object)))
                    goto invoke_slow;
                klass = object->Class;
            }
            ownMethodsOnly = false;
        }
        else if (fromSuper)
            goto invoke_slow;
        else if (object->Type == OBJ_CLASS) {
            klass = (ObjClass*)object;
            withReceiver = false;
        }
        else if (object->Class && object->Type != OBJ_NAMESPACE && object->Type != OBJ_ENUM)
            klass = object->Class;
        else
            goto invoke_slow;

        const MethodCacheEntry* entry = CachedMethod(cache, klass);
        if (UNLIKELY(!entry)) {
            FillMethodCache(cache, klass);
            entry = CachedMethod(cache, klass);
        }
        if (UNLIKELY(!entry || (ownMethodsOnly && entry->Depth != 1)))
            goto invoke_slow;
        VMValue method = entry->Holder->Data[entry->HolderSlot].Data;
        if (UNLIKELY(method.Type != VAL_OBJECT))
            goto invoke_slow;
        if (method.as.Object->Type == OBJ_FUNCTION) {
            ObjFunction* function = (ObjFunction*)method.as.Object;
            if (LIKELY(function->Arity == argCount && function->MinArity == argCount)) {
                FunctionRuntime* runtime = KnownRuntime(function);
                if (UNLIKELY(!runtime))
                    runtime = GetRuntime(function);
                if (LIKELY(runtime != NULL))
                    ENTER_FRAME(function, runtime, argCount);
            }
        }
        else if (method.as.Object->Type == OBJ_NATIVE) {
            VMValue* calleeSlot = sp - argCount - 1;
            NativeFn native = ((ObjNative*)method.as.Object)->Function;
            // foreach over an array: its two natives for an integer state
            // in range (or the first, null one), as they answer.
            if (object->Type == OBJ_ARRAY && argCount == 1) {
                VMValue state = sp[-1];
                std::vector<VMValue>* values = ((ObjArray*)object)->Values;
                if (native == ArrayImpl::VM_Iterate && (state.Type == VAL_NULL || state.Type == VAL_INTEGER)) {
                    int64 next = state.Type == VAL_NULL ? 0 : (int64)state.as.Integer + 1;
                    *calleeSlot = next >= 0 && next < (int64)values->size() ? INTEGER_VAL((int32)next) : NULL_VAL;
                    sp = calleeSlot + 1;
                    DISPATCH();
                }
                if (native == ArrayImpl::VM_IteratorValue && state.Type == VAL_INTEGER &&
                    (uint32)state.as.Integer < (uint32)values->size()) {
                    *calleeSlot = (*values)[(uint32)state.as.Integer];
                    sp = calleeSlot + 1;
                    DISPATCH();
                }
            }
            SYNC();
            VMValue result;
            if (withReceiver)
                CallNative(native, argCount + 1, calleeSlot, &result);
            else
                CallNative(native, argCount, calleeSlot + 1, &result);
            PutResult(calleeSlot, &result);
            sp = calleeSlot + 1;
            StackTop = sp;
            // A native may have started another VM thread.
            if (UNLIKELY(ScriptManager::ThreadCount.load(std::memory_order_relaxed) > 1))
                return 1;
            DISPATCH();
        }
    }
invoke_slow:
    SLOW_RELOAD(OpInvoke(argCount, cache->Hash, fromSuper));
}

    // GET_LOCAL c; GET_LOCAL s; INVOKE 1 iterate; SET_LOCAL s; NULL;
    // EQUAL_NOT; JUMP_IF_FALSE d; POP; GET_LOCAL c; GET_LOCAL s; INVOKE 1
    // iteratorValue: a step of foreach over an array whose two calls reach
    // the array natives, answered as they answer. The next value is pushed
    // (the loop's variable), or the end leaves the false test at the jump.
opq_OPQ_FOREACH_ARRAY_STEP: {
    VMValue container = slots[ip[0]];
    VMValue state = slots[ip[2]];
    if (LIKELY(container.Type == VAL_OBJECT && container.as.Object->Type == OBJ_ARRAY && ROOM(3) &&
               FrameCount < FRAMES_MAX && (state.Type == VAL_NULL || state.Type == VAL_INTEGER))) {
        ObjClass* klass = container.as.Object->Class;
        if (klass && CachedNative(&caches[CodeReadUInt32(ip + 5)], klass, ArrayImpl::VM_Iterate) &&
            CachedNative(&caches[CodeReadUInt32(ip + 24)], klass, ArrayImpl::VM_IteratorValue)) {
            std::vector<VMValue>* values = ((ObjArray*)container.as.Object)->Values;
            int64 next = state.Type == VAL_NULL ? 0 : (int64)state.as.Integer + 1;
            if (next >= 0 && next < (int64)values->size()) {
                PutInteger(&slots[ip[2]], (int32)next);
                *sp++ = (*values)[(size_t)next];
                ip += 29;
            }
            else {
                slots[ip[2]] = NULL_VAL;
                *sp++ = INTEGER_VAL(0);
                ip += 17 + CodeReadUInt16(ip + 15);
            }
            DISPATCH();
        }
    }
    goto op_OP_GET_LOCAL;
}

opq_OPQ_GET_LOCAL2:
    if (UNLIKELY(sp + 2 > stackEnd))
        goto op_OP_GET_LOCAL;
    sp[0] = slots[ip[0]];
    sp[1] = slots[ip[2]];
    sp += 2;
    ip += 3;
    DISPATCH();

// An integer result whose left operand was an integer in the same slot
// takes only the payload's low half: the tag and the zero bytes past the
// number are there already, and one 4-byte store is cheaper than making
// the whole value (measured: about 8% on a loop of integer operators).
//
// The fused arithmetic forms (FUSED_ARITHMETIC_LIST): integer operands
// whose right one passes the operator's test; otherwise the group's first
// instruction runs the ordinary way. Each checks room for what the
// unfused instructions would have pushed.
// top = top op b, for an operand b read at ip whose instruction takes
// `size` bytes past the group's opcode; otherwise `fallback` runs.
#define TOP_ARITHMETIC(expr, fast, operand, size, fallback)                         \
    do {                                                                             \
        if (UNLIKELY(sp <= Stack || !ROOM(1)))                                       \
            goto fallback;                                                           \
        VMValue a = sp[-1], b = (operand);                                           \
        if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER)) {                \
            int32 x = a.as.Integer, y = b.as.Integer;                                \
            if (fast) {                                                              \
                sp[-1].as.Integer = (expr);                                          \
                ip += (size);                                                        \
                DISPATCH();                                                          \
            }                                                                        \
        }                                                                            \
        goto fallback;                                                               \
    } while (0)

// a op b for the local a named at ip[0] and an operand b: pushed when
// `slotAt` is -1, else stored into the local named at ip[slotAt] (the
// statement forms, which leave the stack alone); `size` bytes follow the
// group's opcode. Room is checked for the two values the unfused
// instructions push.
#define LOCAL_ARITHMETIC(expr, fast, operand, slotAt, size)                          \
    do {                                                                             \
        VMValue a = slots[ip[0]], b = (operand);                                     \
        if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER && ROOM(2))) {     \
            int32 x = a.as.Integer, y = b.as.Integer;                                \
            if (fast) {                                                              \
                if ((slotAt) < 0)                                                    \
                    PutInteger(sp++, (expr));                                        \
                else                                                                 \
                    PutInteger(&slots[ip[(slotAt) < 0 ? 0 : (slotAt)]], (expr));     \
                ip += (size);                                                        \
                DISPATCH();                                                          \
            }                                                                        \
        }                                                                            \
        goto op_OP_GET_LOCAL;                                                        \
    } while (0)

#define ARITHMETIC_HANDLERS(name, expr, fast)                                        \
    opq_OPQ_CONST_##name:                                                            \
        TOP_ARITHMETIC(expr, fast, constants[CodeReadUInt32(ip)], 5, op_OP_CONSTANT); \
    opq_OPQ_LOCAL_##name:                                                            \
        TOP_ARITHMETIC(expr, fast, slots[ip[0]], 2, op_OP_GET_LOCAL);                \
    opq_OPQ_BOOL_##name:                                                             \
        TOP_ARITHMETIC(expr, fast, INTEGER_VAL(LITERAL_HERE()), 1, op_OP_TRUE_OR_FALSE); \
    opq_OPQ_CONST_SET_##name: {                                                      \
        /* the statement's store as ADD_SET_LOCAL_POP makes it */                    \
        if (UNLIKELY(sp <= Stack || !ROOM(1)))                                       \
            goto op_OP_CONSTANT;                                                     \
        VMValue a = sp[-1], b = constants[CodeReadUInt32(ip)];                       \
        if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER)) {                \
            int32 x = a.as.Integer, y = b.as.Integer;                                \
            if (fast) {                                                              \
                PutInteger(&slots[ip[6]], (expr));                                   \
                sp--;                                                                \
                ip += 8;                                                             \
                DISPATCH();                                                          \
            }                                                                        \
        }                                                                            \
        goto op_OP_CONSTANT;                                                         \
    }                                                                                \
    opq_OPQ_LOCAL_BOOL_##name:                                                       \
        LOCAL_ARITHMETIC(expr, fast, INTEGER_VAL(LITERAL_AFTER_LOCAL()), -1, 3);     \
    opq_OPQ_LOCAL_CONST_##name:                                                      \
        LOCAL_ARITHMETIC(expr, fast, constants[CodeReadUInt32(ip + 2)], -1, 7);      \
    opq_OPQ_LOCAL_CONST_SET_##name:                                                  \
        LOCAL_ARITHMETIC(expr, fast, constants[CodeReadUInt32(ip + 2)], 8, 10);      \
    opq_OPQ_LOCAL_BOOL_SET_##name:                                                   \
        LOCAL_ARITHMETIC(expr, fast, INTEGER_VAL(LITERAL_AFTER_LOCAL()), 4, 6);      \
    opq_OPQ_LOCAL_LOCAL_SET_##name:                                                  \
        LOCAL_ARITHMETIC(expr, fast, slots[ip[2]], 5, 7);

    FUSED_ARITHMETIC_LIST(ARITHMETIC_HANDLERS)

// The top value against a literal as a condition (FUSED_COMPARISON_LIST):
// a true test pops the value and goes on past the POP; a false one leaves
// the test's 0 in its place at the jump's target, as the instructions do.
// The OR forms leave the test's 1 or 0 and go where the jumps take it.
// `size` is the literal's instruction past the group's opcode byte.
#define LITERAL_COMPARE(op, literal, size, fallback, orForm)                      \
    do {                                                                           \
        if (UNLIKELY(sp <= Stack || !ROOM(1)))                                     \
            goto fallback;                                                         \
        VMValue a = sp[-1], b = (literal);                                         \
        if (LIKELY(PlainNumbers(a, b))) {                                          \
            bool holds = a.Type == VAL_INTEGER && b.Type == VAL_INTEGER              \
                             ? a.as.Integer op b.as.Integer                        \
                             : PlainDecimal(a) op PlainDecimal(b);                 \
            if (holds && (orForm)) {                                               \
                sp[-1] = INTEGER_VAL(1);                                           \
                ip += (size) + 7 + CodeReadUInt16(ip + (size) + 5);                \
            }                                                                      \
            else if (holds) {                                                      \
                sp--;                                                              \
                ip += (size) + 5;                                                  \
            }                                                                      \
            else {                                                                 \
                sp[-1] = INTEGER_VAL(0);                                           \
                ip += (size) + 4 + CodeReadUInt16(ip + (size) + 2);                \
            }                                                                      \
            DISPATCH();                                                            \
        }                                                                          \
        goto fallback;                                                             \
    } while (0)

#define COMPARISON_HANDLERS(name, op)                                                    \
    opq_OPQ_CONST_##name##_JIF:                                                          \
        LITERAL_COMPARE(op, constants[CodeReadUInt32(ip)], 4, op_OP_CONSTANT, false);    \
    opq_OPQ_BOOL_##name##_JIF:                                                           \
        LITERAL_COMPARE(op, INTEGER_VAL(LITERAL_HERE()), 0, op_OP_TRUE_OR_FALSE, false); \
    opq_OPQ_CONST_##name##_OR:                                                           \
        LITERAL_COMPARE(op, constants[CodeReadUInt32(ip)], 4, op_OP_CONSTANT, true);     \
    opq_OPQ_BOOL_##name##_OR:                                                            \
        LITERAL_COMPARE(op, INTEGER_VAL(LITERAL_HERE()), 0, op_OP_TRUE_OR_FALSE, true);

    FUSED_COMPARISON_LIST(COMPARISON_HANDLERS)
#undef COMPARISON_HANDLERS
#undef LOCAL_ARITHMETIC
#undef LITERAL_COMPARE
#undef ARITHMETIC_HANDLERS
#undef TOP_ARITHMETIC

// GET_LOCAL a; CONSTANT k; <compare>; JUMP_IF_FALSE d; POP. True: on past
// the POP. False: the 0 stays for the POP at the jump's target.
#define LOCAL_CONST_COMPARE_JIF(op)                                            \
    do {                                                                       \
        VMValue a = slots[ip[0]];                                              \
        VMValue b = constants[CodeReadUInt32(ip + 2)];                                \
        if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER && ROOM(2))) { \
            if (a.as.Integer op b.as.Integer)                                  \
                ip += 11;                                                      \
            else {                                                             \
                *sp++ = INTEGER_VAL(0);                                        \
                ip += 10 + CodeReadUInt16(ip + 8);                                    \
            }                                                                  \
            DISPATCH();                                                        \
        }                                                                      \
        goto op_OP_GET_LOCAL;                                                  \
    } while (0)

opq_OPQ_LOCAL_CONST_LESS_JIF:
    LOCAL_CONST_COMPARE_JIF(<);

opq_OPQ_LOCAL_CONST_LESS_EQUAL_JIF:
    LOCAL_CONST_COMPARE_JIF(<=);

opq_OPQ_LOCAL_CONST_GREATER_JIF:
    LOCAL_CONST_COMPARE_JIF(>);

opq_OPQ_LOCAL_CONST_GREATER_EQUAL_JIF:
    LOCAL_CONST_COMPARE_JIF(>=);

opq_OPQ_LOCAL_CONST_EQUAL_JIF:
    LOCAL_CONST_COMPARE_JIF(==);

opq_OPQ_LOCAL_CONST_LESS_JIF_JUMP: {
    // GET_LOCAL a; CONSTANT k; LESS; JUMP_IF_FALSE d; POP; JUMP e
    VMValue a = slots[ip[0]];
    VMValue b = constants[CodeReadUInt32(ip + 2)];
    if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER && ROOM(2))) {
        if (a.as.Integer < b.as.Integer)
            ip += 14 + CodeReadUInt16(ip + 12);
        else {
            *sp++ = INTEGER_VAL(0);
            ip += 10 + CodeReadUInt16(ip + 8);
        }
        DISPATCH();
    }
    goto op_OP_GET_LOCAL;
}

opq_OPQ_JUMP_BACK_INC_LOCAL: {
    // JUMP_BACK to `s++;` (8 instructions, 11 bytes) and its JUMP_BACK:
    // both jumps and the step in one.
    uint8* step = ip + 2 - CodeReadUInt16(ip);
    VMValue* local = &slots[step[1]];
    if (LIKELY(local->Type == VAL_INTEGER && ROOM(2))) {
        SavedValue = SavedInteger(local);
        PutInteger(local, WrapAdd(local->as.Integer, 1));
        ip = step + 14 - CodeReadUInt16(step + 12);
        SAFE_POINT();
        DISPATCH();
    }
    goto op_OP_JUMP_BACK;
}

// GET_LOCAL a; GET_LOCAL b; CONSTANT k; <op>; ADD; SET_LOCAL c; POP: the
// statement c = a + (b op k), typically an accumulation in a loop.
#define ACCUMULATE(expr)                                                                       \
    do {                                                                                       \
        VMValue a = slots[ip[0]];                                                              \
        VMValue b = slots[ip[2]];                                                              \
        VMValue k = constants[CodeReadUInt32(ip + 4)];                                                \
        if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER && k.Type == VAL_INTEGER && ROOM(3))) { \
            int32 x = b.as.Integer, y = k.as.Integer;                                          \
            PutInteger(&slots[ip[11]], WrapAdd(a.as.Integer, (expr)));                         \
            ip += 13;                                                                          \
            DISPATCH();                                                                        \
        }                                                                                      \
        goto op_OP_GET_LOCAL;                                                                  \
    } while (0)

opq_OPQ_ACCUMULATE_LOCAL_CONST_BW_AND:
    ACCUMULATE(x & y);

opq_OPQ_ACCUMULATE_LOCAL_CONST_ADD:
    ACCUMULATE(WrapAdd(x, y));

#undef ACCUMULATE

opq_OPQ_LOCAL_LOCAL_LESS_JIF: {
    // GET_LOCAL a; GET_LOCAL b; LESS; JUMP_IF_FALSE d; POP
    VMValue a = slots[ip[0]];
    VMValue b = slots[ip[2]];
    if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER && ROOM(2))) {
        if (a.as.Integer < b.as.Integer)
            ip += 8;
        else {
            *sp++ = INTEGER_VAL(0);
            ip += 7 + CodeReadUInt16(ip + 5);
        }
        DISPATCH();
    }
    goto op_OP_GET_LOCAL;
}

opq_OPQ_LESS_JIF: {
    // LESS; JUMP_IF_FALSE d; POP
    NEED(2);
    VMValue a = sp[-2], b = sp[-1];
    if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER)) {
        if (a.as.Integer < b.as.Integer) {
            sp -= 2;
            ip += 4;
        }
        else {
            sp[-2] = INTEGER_VAL(0);
            sp--;
            ip += 3 + CodeReadUInt16(ip + 1);
        }
        DISPATCH();
    }
    goto op_OP_LESS;
}

opq_OPQ_EQUAL_JIF: {
    // EQUAL; JUMP_IF_FALSE d; POP
    NEED(2);
    VMValue a = sp[-2], b = sp[-1];
    bool equal;
    if (a.Type == VAL_INTEGER && b.Type == VAL_INTEGER)
        equal = a.as.Integer == b.as.Integer;
    else
        equal = LooselyEqual(b, a);
    if (equal) {
        sp -= 2;
        ip += 4;
    }
    else {
        sp[-2] = INTEGER_VAL(0);
        sp--;
        ip += 3 + CodeReadUInt16(ip + 1);
    }
    DISPATCH();
}

// GET_LOCAL s; COPY 1; SAVE_VALUE; INCREMENT; SET_LOCAL s; POP; LOAD_VALUE;
// POP: the statement `s++;`. The saved-value register ends up holding the
// old value, as the unfused sequence leaves it.
#define STEP_LOCAL(delta)                                        \
    do {                                                         \
        VMValue* local = &slots[ip[0]];                          \
        if (LIKELY(local->Type == VAL_INTEGER && ROOM(2))) {     \
            SavedValue = SavedInteger(local);                    \
            PutInteger(local, WrapAdd(local->as.Integer, delta)); \
            ip += 10;                                            \
            DISPATCH();                                          \
        }                                                        \
        goto op_OP_GET_LOCAL;                                    \
    } while (0)

opq_OPQ_INC_LOCAL_POP:
    STEP_LOCAL(1);

opq_OPQ_DEC_LOCAL_POP:
    STEP_LOCAL(-1);

opq_OPQ_SET_LOCAL_POP:
    if (UNLIKELY(sp <= Stack))
        goto op_OP_SET_LOCAL;
    sp--;
    MoveValue(&slots[ip[0]], sp);
    ip += 2;
    DISPATCH();

    // CONSTANT k, or TRUE or FALSE; SET_LOCAL s; POP: `s = 3;`.
opq_OPQ_CONST_SET_LOCAL_POP:
    if (UNLIKELY(!ROOM(1)))
        goto op_OP_CONSTANT;
    slots[ip[5]] = constants[CodeReadUInt32(ip)];
    ip += 7;
    DISPATCH();

opq_OPQ_BOOL_SET_LOCAL_POP:
    if (UNLIKELY(!ROOM(1)))
        goto op_OP_TRUE_OR_FALSE;
    PutInteger(&slots[ip[1]], LITERAL_HERE());
    ip += 3;
    DISPATCH();

opq_OPQ_ADD_SET_LOCAL_POP: {
    // ADD; SET_LOCAL s; POP
    NEED(2);
    VMValue a = sp[-2], b = sp[-1];
    if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER)) {
        PutInteger(&slots[ip[1]], WrapAdd(a.as.Integer, b.as.Integer));
        sp -= 2;
        ip += 3;
        DISPATCH();
    }
    goto op_OP_ADD;
}

opq_OPQ_RETURN_LOCAL: {
    // GET_LOCAL s; RETURN
    if (UNLIKELY(!ROOM(1)))
        goto op_OP_GET_LOCAL;
    VMValue result = slots[ip[0]];
    RETURN_RESULT(result);
}

opq_OPQ_CONST_RETURN: {
    // CONSTANT k; RETURN
    if (UNLIKELY(!ROOM(1)))
        goto op_OP_CONSTANT;
    VMValue result = constants[CodeReadUInt32(ip)];
    RETURN_RESULT(result);
}

opq_OPQ_NULL_RETURN: {
    // NULL; RETURN
    if (UNLIKELY(!ROOM(1)))
        goto op_OP_NULL;
    VMValue result = MakeValue(VAL_NULL, 0);
    RETURN_RESULT(result);
}

opq_OPQ_LOCAL_GET_PROPERTY: {
    // GET_LOCAL s; GET_PROPERTY (rewritten: cache index)
    VMValue receiver = slots[ip[0]];
    if (LIKELY(receiver.Type == VAL_OBJECT && receiver.as.Object->Type == OBJ_INSTANCE && ROOM(1))) {
        InlineCache* cache = &caches[CodeReadUInt32(ip + 2)];
        if (LIKELY(InstanceFields::ReadField(&cache->Field, (ObjInstance*)receiver.as.Object, sp))) {
            sp++;
            ip += 6;
            DISPATCH();
        }
    }
    goto op_OP_GET_LOCAL;
}

opq_OPQ_LOCAL_COPY_GET_PROPERTY: {
    // GET_LOCAL s; COPY 1; GET_PROPERTY (rewritten: cache index)
    VMValue receiver = slots[ip[0]];
    if (LIKELY(receiver.Type == VAL_OBJECT && receiver.as.Object->Type == OBJ_INSTANCE && ROOM(2))) {
        InlineCache* cache = &caches[CodeReadUInt32(ip + 4)];
        if (LIKELY(InstanceFields::ReadField(&cache->Field, (ObjInstance*)receiver.as.Object, &sp[1]))) {
            sp[0] = receiver;
            sp += 2;
            ip += 8;
            DISPATCH();
        }
    }
    goto op_OP_GET_LOCAL;
}

opq_OPQ_SET_PROPERTY_POP: {
    // SET_PROPERTY (rewritten); POP
    InlineCache* cache = &caches[CodeReadUInt32(ip)];
    if (UNLIKELY(sp - Stack < 2))
        goto opq_OPQ_SET_PROPERTY;
    VMValue receiver = sp[-2];
    if (LIKELY(receiver.Type == VAL_OBJECT && receiver.as.Object->Type == OBJ_INSTANCE) &&
        LIKELY(InstanceFields::WriteField(&cache->Field, (ObjInstance*)receiver.as.Object, sp[-1]))) {
        sp -= 2;
        ip += 5;
        DISPATCH();
    }
    goto opq_OPQ_SET_PROPERTY;
}

// `local.f op= operand;` (FunctionRuntime.h lists the forms). The operand
// takes `size` bytes from ip + 8. Every part is read and the result
// computed before anything is written, and the write happens whole or not
// at all, so a case the fast path cannot take runs the statement's
// instructions from the start. A linked member of a bound entity whose
// links are whole is read and written in place, through the read's cache
// (the write names the same field, hence the same member).
#define FIELD_UPDATE(readOperand, size, integer, decimal)                                          \
    do {                                                                                           \
        VMValue receiver = slots[ip[0]];                                                           \
        if (UNLIKELY(receiver.Type != VAL_OBJECT || receiver.as.Object->Type != OBJ_INSTANCE))     \
            goto field_update_unfused;                                                             \
        ObjInstance* instance = (ObjInstance*)receiver.as.Object;                                  \
        FieldNumber a = {}, b = {}, result = {};                                                   \
        FieldPlace place;                                                                          \
        if (UNLIKELY(!ReadNumberField(&caches[CodeReadUInt32(ip + 4)].Field, instance, &a, &place))) \
            goto field_update_unfused;                                                             \
        readOperand;                                                                               \
        result.IsDecimal = a.IsDecimal || b.IsDecimal;                                             \
        if (result.IsDecimal)                                                                      \
            result.Decimal = FieldDecimal(a) decimal FieldDecimal(b);                              \
        else                                                                                       \
            result.Integer = integer(a.Integer, b.Integer);                                        \
        if (UNLIKELY(!WriteNumberField(place, result)))                                            \
            goto field_update_unfused;                                                             \
        ip += 8 + (size) + 7;                                                                      \
        DISPATCH();                                                                                \
    } while (0)

// GET_LOCAL t; GET_PROPERTY g: a number in a field of another local.
#define FIELD_OPERAND_LOCAL_FIELD                                                                  \
    VMValue other = slots[ip[9]];                                                                  \
    FieldPlace operandPlace;                                                                       \
    if (UNLIKELY(other.Type != VAL_OBJECT || other.as.Object->Type != OBJ_INSTANCE ||              \
                 !ReadNumberField(&caches[CodeReadUInt32(ip + 11)].Field, (ObjInstance*)other.as.Object, &b, \
                     &operandPlace)))                                                              \
        goto field_update_unfused
#define FIELD_OPERAND_CONST                                                                        \
    if (UNLIKELY(!ConstantNumber(constants[CodeReadUInt32(ip + 9)], &b)))                          \
        goto field_update_unfused
#define FIELD_OPERAND_ONE \
    b.IsDecimal = false;  \
    b.Integer = 1

#define FIELD_UPDATE_HANDLERS(name, integer, decimal)                        \
    opq_OPQ_FIELD_LOCAL_FIELD_##name : {                                     \
        FIELD_UPDATE(FIELD_OPERAND_LOCAL_FIELD, 7, integer, decimal);        \
    }                                                                        \
    opq_OPQ_FIELD_CONST_##name : {                                           \
        FIELD_UPDATE(FIELD_OPERAND_CONST, 5, integer, decimal);              \
    }                                                                        \
    opq_OPQ_FIELD_ONE_##name : {                                             \
        FIELD_UPDATE(FIELD_OPERAND_ONE, 1, integer, decimal);                \
    }
FUSED_FIELD_UPDATE_LIST(FIELD_UPDATE_HANDLERS)
field_update_unfused:
    // The statement's own instructions, from its first. Whether the receiver
    // is kept by COPY or read again, the two pushes are the local's value
    // and its field, which the fused read of both makes alike.
    goto opq_OPQ_LOCAL_COPY_GET_PROPERTY;
#undef FIELD_UPDATE_HANDLERS
#undef FIELD_OPERAND_LOCAL_FIELD
#undef FIELD_OPERAND_CONST
#undef FIELD_OPERAND_ONE
#undef FIELD_UPDATE

// NULL; EQUAL or EQUAL_NOT; JUMP_IF_FALSE d; POP: `x == null` or
// `x != null` as a condition. Null equals only null.
#define NULL_COMPARE_JIF(isNot)                                 \
    do {                                                        \
        if (UNLIKELY(sp <= Stack || sp >= stackEnd))            \
            goto op_OP_NULL;                                    \
        if ((sp[-1].Type == VAL_NULL) != (isNot)) {             \
            sp--;                                               \
            ip += 5;                                            \
        }                                                       \
        else {                                                  \
            sp[-1] = INTEGER_VAL(0);                            \
            ip += 4 + CodeReadUInt16(ip + 2);                          \
        }                                                       \
        DISPATCH();                                             \
    } while (0)

opq_OPQ_NULL_EQUAL_JIF:
    NULL_COMPARE_JIF(false);

opq_OPQ_NULL_EQUAL_NOT_JIF:
    NULL_COMPARE_JIF(true);

// GET_LOCAL a; TRUE or FALSE; <compare>; JUMP_IF_FALSE d; POP.
#define LOCAL_BOOL_COMPARE_JIF(op)                              \
    do {                                                        \
        VMValue a = slots[ip[0]];                               \
        if (LIKELY(a.Type == VAL_INTEGER && ROOM(2))) {         \
            if (a.as.Integer op LITERAL_AFTER_LOCAL())          \
                ip += 7;                                        \
            else {                                              \
                *sp++ = INTEGER_VAL(0);                         \
                ip += 6 + CodeReadUInt16(ip + 4);                      \
            }                                                   \
            DISPATCH();                                         \
        }                                                       \
        goto op_OP_GET_LOCAL;                                   \
    } while (0)

opq_OPQ_LOCAL_BOOL_EQUAL_JIF:
    LOCAL_BOOL_COMPARE_JIF(==);

opq_OPQ_LOCAL_BOOL_GREATER_JIF:
    LOCAL_BOOL_COMPARE_JIF(>);

opq_OPQ_LOCAL_BOOL_LESS_JIF:
    LOCAL_BOOL_COMPARE_JIF(<);

opq_OPQ_FOR_LOOP_INC_LESS: {
    // The end of a for loop's body: JUMP_BACK to the step `s++;`, whose
    // JUMP_BACK reaches the condition `s < k` (GET_LOCAL s; CONSTANT k;
    // LESS; JUMP_IF_FALSE d; POP; JUMP e), and JUMP e enters the body
    // right after the step. The rewrite checked the shapes and that both
    // name s. Step and test in one: on to the body, or out with the 0 the
    // exit's POP takes. The step's reads would have pushed two values;
    // without room for them the ordinary way raises the overflow.
    uint8* step = ip + 2 - CodeReadUInt16(ip);
    uint8* test = step + 14 - CodeReadUInt16(step + 12);
    VMValue* local = &slots[step[1]];
    VMValue limit = constants[CodeReadUInt32(test + 3)];
    if (LIKELY(local->Type == VAL_INTEGER && limit.Type == VAL_INTEGER && ROOM(2))) {
        SavedValue = SavedInteger(local);
        PutInteger(local, WrapAdd(local->as.Integer, 1));
        if (local->as.Integer < limit.as.Integer)
            ip = step + 14;
        else {
            *sp++ = INTEGER_VAL(0);
            ip = test + 11 + CodeReadUInt16(test + 9);
        }
        SAFE_POINT();
        DISPATCH();
    }
    goto op_OP_JUMP_BACK;
}

opq_OPQ_LOCAL_LOCAL_GET_ELEMENT: {
    // GET_LOCAL c; GET_LOCAL i; GET_ELEMENT: c[i] of two locals.
    if (LIKELY(ROOM(2) && ElementFast(slots[ip[0]], slots[ip[2]], sp))) {
        sp++;
        ip += 4;
        DISPATCH();
    }
    goto op_OP_GET_LOCAL;
}

opq_OPQ_SET_ELEMENT_POP:
    // SET_ELEMENT; POP: a statement that stores an element.
    NEED(3);
    if (LIKELY(SetElementFast(sp[-3], sp[-2], &sp[-1]))) {
        sp -= 3;
        ip++;
        DISPATCH();
    }
    goto op_OP_SET_ELEMENT;

// COPY 1; <literal>; EQUAL; JUMP_IF_FALSE d; POPN 2; JUMP e: one case of
// a switch on an integer, the literal's instruction `width` bytes long. A
// match drops the value and enters the case; a miss goes on past the POP
// at the test's target, the value kept for the next case.
#define SWITCH_CASE(literalIsInteger, literal, width)                                \
    do {                                                                             \
        NEED(1);                                                                     \
        VMValue value = sp[-1];                                                      \
        if (LIKELY(value.Type == VAL_INTEGER && (literalIsInteger) && ROOM(2))) {    \
            if (value.as.Integer == (literal)) {                                     \
                sp--;                                                                \
                ip += 10 + (width) + CodeReadUInt16(ip + 8 + (width));               \
            }                                                                        \
            else                                                                     \
                ip += 6 + (width) + CodeReadUInt16(ip + 3 + (width));                \
            DISPATCH();                                                              \
        }                                                                            \
        goto op_OP_COPY;                                                             \
    } while (0)

opq_OPQ_CASE_CONST: {
    VMValue k = constants[CodeReadUInt32(ip + 2)];
    SWITCH_CASE(k.Type == VAL_INTEGER, k.as.Integer, 5);
}

opq_OPQ_CASE_BOOL:
    // The cases 1 and 0, compiled as TRUE and FALSE.
    SWITCH_CASE(true, LITERAL_AFTER_LOCAL(), 1);

#undef SWITCH_CASE
#undef SYNC
#undef DISPATCH
#undef SLOW
#undef SLOW_RELOAD
#undef PUSH
#undef RETURN_RESULT
#undef NEED
#undef SLOW_HASH
#undef BINARY_SLOW
#undef INTEGER_BINARY
#undef COMPARE
#undef LOCAL_CONST_COMPARE_JIF
#undef STEP_LOCAL
#undef EQUALITY
#undef ENTER_FRAME
#undef ROOM
#undef SAFE_POINT
#undef NULL_COMPARE_JIF
#undef LOCAL_BOOL_COMPARE_JIF
#undef LITERAL_AFTER_LOCAL
#undef LITERAL_HERE
}

template int VMThread::Execute<EXECUTE_STEP>();
template int VMThread::Execute<EXECUTE_LOCKED>();
template int VMThread::Execute<EXECUTE_FAST>();
