// The fast interpreter's per-function copy of the code, with its rewritten
// instructions and inline caches.

#include <Engine/Bytecode/FunctionRuntime.h>

#include <Engine/Diagnostics/Memory.h>

FunctionRuntime::~FunctionRuntime() {
    Memory::Free(Code);
}

namespace {

// One instruction of the original code.
struct Instruction {
    int32 Offset;
    int32 Size;
    uint8 Op;
};

class Rewriter {
public:
    Rewriter(const uint8* source, uint8* code, std::vector<Instruction>& list, FunctionRuntime* runtime)
        : Source(source), Code(code), List(list), Runtime(runtime) {}

    // Standalone forms: the four instructions whose name-hash operand
    // becomes a cache index.
    void RewriteCached() {
        for (const Instruction& ins : List) {
            switch (ins.Op) {
            case OP_GET_GLOBAL:
                Cache(ins, OPQ_GET_GLOBAL, 1);
                break;
            case OP_GET_PROPERTY:
                Cache(ins, OPQ_GET_PROPERTY, 1);
                break;
            case OP_SET_PROPERTY:
                Cache(ins, OPQ_SET_PROPERTY, 1);
                break;
            case OP_INVOKE:
                Cache(ins, OPQ_INVOKE, 2);
                break;
            default:
                break;
            }
        }
    }

    // Fused forms: only the first instruction's opcode byte changes, so
    // every later member of a group is still there for jumps that land on
    // it, and a fused form that cannot take its fast case runs the first
    // member alone.
    void Fuse() {
        for (size_t i = 0; i < List.size(); i++) {
            uint8 fused = Match(i);
            if (fused)
                Code[List[i].Offset] = fused;
        }
    }

private:
    const uint8* Source;
    uint8* Code;
    std::vector<Instruction>& List;
    FunctionRuntime* Runtime;

    void Cache(const Instruction& ins, uint8 op, int hashAt) {
        InlineCache cache;
        memset((void*)&cache, 0, sizeof cache);
        cache.Hash = CodeReadUInt32(Source + ins.Offset + hashAt);
        InitFieldCache(&cache.Field, cache.Hash);
        Runtime->Caches.push_back(cache);
        Code[ins.Offset] = op;
        CodeWriteUInt32(Code + ins.Offset + hashAt, (uint32)(Runtime->Caches.size() - 1));
    }

    static constexpr size_t NotAnInstruction = (size_t)-1;

    // The index of the instruction at a byte offset (jump targets have been
    // checked to be instruction starts).
    size_t IndexAt(int64 offset) const {
        size_t low = 0, high = List.size();
        while (low < high) {
            size_t mid = (low + high) / 2;
            if (List[mid].Offset < offset)
                low = mid + 1;
            else
                high = mid;
        }
        return low < List.size() && List[low].Offset == offset ? low : NotAnInstruction;
    }

    uint8 Op(size_t i) const { return i < List.size() ? List[i].Op : (uint8)OP_COUNT; }
    uint8 Byte(size_t i, int at) const { return Source[List[i].Offset + at]; }

    bool Is(size_t i, std::initializer_list<uint8> ops) const {
        for (uint8 op : ops) {
            if (Op(i++) != op)
                return false;
        }
        return true;
    }

    enum {
        FORM_CONST,
        FORM_LOCAL,
        FORM_LOCAL_CONST,
        FORM_BOOL,
        FORM_LOCAL_BOOL,
        FORM_CONST_SET,
        FORM_LOCAL_CONST_SET,
        FORM_LOCAL_BOOL_SET,
        FORM_LOCAL_LOCAL_SET
    };
    // The fused arithmetic form of an operator, or 0 for other opcodes.
    static uint8 ArithmeticForm(uint8 op, int form) {
        switch (op) {
#define ARITHMETIC_CASE(name, expr, fast)                                                                \
    case OP_##name: {                                                                                    \
        static const uint8 forms[] = {OPQ_CONST_##name, OPQ_LOCAL_##name, OPQ_LOCAL_CONST_##name,        \
            OPQ_BOOL_##name, OPQ_LOCAL_BOOL_##name, OPQ_CONST_SET_##name, OPQ_LOCAL_CONST_SET_##name,     \
            OPQ_LOCAL_BOOL_SET_##name, OPQ_LOCAL_LOCAL_SET_##name};                                      \
        return forms[form];                                                                              \
    }
            FUSED_ARITHMETIC_LIST(ARITHMETIC_CASE)
#undef ARITHMETIC_CASE
        default:
            return 0;
        }
    }

    // The fused test of the value on top against the literal at i, or 0.
    uint8 LiteralComparison(size_t i) const {
        bool condition = Is(i + 2, {OP_JUMP_IF_FALSE, OP_POP});
        if (!condition && !Is(i + 2, {OP_JUMP_IF_FALSE, OP_JUMP}))
            return 0;
        bool constant = Op(i) == OP_CONSTANT;
        switch (Op(i + 1)) {
#define COMPARISON_CASE(name, op)                                                          \
    case OP_##name:                                                                        \
        if (condition)                                                                     \
            return constant ? OPQ_CONST_##name##_JIF : OPQ_BOOL_##name##_JIF;              \
        return constant ? OPQ_CONST_##name##_OR : OPQ_BOOL_##name##_OR;
            FUSED_COMPARISON_LIST(COMPARISON_CASE)
#undef COMPARISON_CASE
        default:
            return 0;
        }
    }

    // The fused statement `local.f op= operand;` whose field read starts at
    // i (GET_LOCAL s, then COPY 1 or GET_LOCAL s again, then GET_PROPERTY
    // f), or 0.
    uint8 FieldUpdate(size_t i) const {
        enum { LOCAL_FIELD, CONST, ONE } operand;
        size_t op;
        if (Is(i + 3, {OP_GET_LOCAL, OP_GET_PROPERTY})) {
            operand = LOCAL_FIELD;
            op = i + 5;
        }
        else if (Op(i + 3) == OP_CONSTANT || Op(i + 3) == OP_TRUE) {
            operand = Op(i + 3) == OP_CONSTANT ? CONST : ONE;
            op = i + 4;
        }
        else
            return 0;
        // The write goes to the field that was read.
        if (!Is(op + 1, {OP_SET_PROPERTY, OP_POP}) ||
            CodeReadUInt32(Source + List[i + 2].Offset + 1) != CodeReadUInt32(Source + List[op + 1].Offset + 1))
            return 0;
        switch (Op(op)) {
#define FIELD_UPDATE_CASE(name, integer, decimal)                                                \
    case OP_##name: {                                                                            \
        static const uint8 forms[] = {OPQ_FIELD_LOCAL_FIELD_##name, OPQ_FIELD_CONST_##name, OPQ_FIELD_ONE_##name}; \
        return forms[operand];                                                                   \
    }
            FUSED_FIELD_UPDATE_LIST(FIELD_UPDATE_CASE)
#undef FIELD_UPDATE_CASE
        default:
            return 0;
        }
    }

    uint8 Match(size_t i) const {
        switch (Op(i)) {
        case OP_GET_LOCAL:
            if (Is(i, {OP_GET_LOCAL, OP_COPY, OP_SAVE_VALUE, OP_INCREMENT, OP_SET_LOCAL, OP_POP, OP_LOAD_VALUE, OP_POP}) &&
                Byte(i + 1, 1) == 1 && Byte(i, 1) == Byte(i + 4, 1))
                return OPQ_INC_LOCAL_POP;
            if (Is(i, {OP_GET_LOCAL, OP_COPY, OP_SAVE_VALUE, OP_DECREMENT, OP_SET_LOCAL, OP_POP, OP_LOAD_VALUE, OP_POP}) &&
                Byte(i + 1, 1) == 1 && Byte(i, 1) == Byte(i + 4, 1))
                return OPQ_DEC_LOCAL_POP;
            // The literals 0 and 1 are compiled as FALSE and TRUE.
            if (Op(i + 1) == OP_TRUE || Op(i + 1) == OP_FALSE) {
                if (Op(i + 3) == OP_JUMP_IF_FALSE && Op(i + 4) == OP_POP) {
                    switch (Op(i + 2)) {
                    case OP_EQUAL:
                        return OPQ_LOCAL_BOOL_EQUAL_JIF;
                    case OP_GREATER:
                        return OPQ_LOCAL_BOOL_GREATER_JIF;
                    case OP_LESS:
                        return OPQ_LOCAL_BOOL_LESS_JIF;
                    default:
                        break;
                    }
                }
                if (Op(i + 3) == OP_SET_LOCAL && Op(i + 4) == OP_POP)
                    if (uint8 form = ArithmeticForm(Op(i + 2), FORM_LOCAL_BOOL_SET))
                        return form;
                if (uint8 form = ArithmeticForm(Op(i + 2), FORM_LOCAL_BOOL))
                    return form;
            }
            if (Op(i + 1) == OP_CONSTANT) {
                if (Op(i + 3) == OP_JUMP_IF_FALSE && Op(i + 4) == OP_POP) {
                    switch (Op(i + 2)) {
                    case OP_LESS:
                        // A for loop's condition, whose true branch jumps
                        // over the step to the body.
                        if (Op(i + 5) == OP_JUMP)
                            return OPQ_LOCAL_CONST_LESS_JIF_JUMP;
                        return OPQ_LOCAL_CONST_LESS_JIF;
                    case OP_LESS_EQUAL:
                        return OPQ_LOCAL_CONST_LESS_EQUAL_JIF;
                    case OP_GREATER:
                        return OPQ_LOCAL_CONST_GREATER_JIF;
                    case OP_GREATER_EQUAL:
                        return OPQ_LOCAL_CONST_GREATER_EQUAL_JIF;
                    case OP_EQUAL:
                        return OPQ_LOCAL_CONST_EQUAL_JIF;
                    default:
                        break;
                    }
                }
                if (Op(i + 3) == OP_SET_LOCAL && Op(i + 4) == OP_POP)
                    if (uint8 form = ArithmeticForm(Op(i + 2), FORM_LOCAL_CONST_SET))
                        return form;
                if (uint8 form = ArithmeticForm(Op(i + 2), FORM_LOCAL_CONST))
                    return form;
            }
            if (Is(i, {OP_GET_LOCAL, OP_GET_LOCAL, OP_LESS, OP_JUMP_IF_FALSE, OP_POP}))
                return OPQ_LOCAL_LOCAL_LESS_JIF;
            if (Op(i + 1) == OP_RETURN)
                return OPQ_RETURN_LOCAL;
            if (Op(i + 1) == OP_GET_PROPERTY)
                return OPQ_LOCAL_GET_PROPERTY;
            // `local.name op= ...`: the receiver stays below the field
            // for the write that follows.
            if (Is(i, {OP_GET_LOCAL, OP_COPY, OP_GET_PROPERTY}) && Byte(i + 1, 1) == 1) {
                if (uint8 form = FieldUpdate(i))
                    return form;
                return OPQ_LOCAL_COPY_GET_PROPERTY;
            }
            // `local.name = local.name op ...;`: the receiver read twice.
            if (Is(i, {OP_GET_LOCAL, OP_GET_LOCAL, OP_GET_PROPERTY}) && Byte(i, 1) == Byte(i + 1, 1))
                if (uint8 form = FieldUpdate(i))
                    return form;
            if (uint8 form = ArithmeticForm(Op(i + 1), FORM_LOCAL))
                return form;
            if (Is(i, {OP_GET_LOCAL, OP_GET_LOCAL}) && Is(i + 3, {OP_SET_LOCAL, OP_POP}))
                if (uint8 form = ArithmeticForm(Op(i + 2), FORM_LOCAL_LOCAL_SET))
                    return form;
            // A step of foreach: the next state from `iterate`, its test
            // against null, and the value from `iteratorValue`, all of one
            // container and state local.
            if (Is(i, {OP_GET_LOCAL, OP_GET_LOCAL, OP_INVOKE, OP_SET_LOCAL, OP_NULL, OP_EQUAL_NOT, OP_JUMP_IF_FALSE,
                          OP_POP, OP_GET_LOCAL, OP_GET_LOCAL, OP_INVOKE}) &&
                Byte(i, 1) == Byte(i + 8, 1) && Byte(i + 1, 1) == Byte(i + 3, 1) && Byte(i + 1, 1) == Byte(i + 9, 1) &&
                Byte(i + 2, 1) == 1 && Byte(i + 2, 6) == 0 && Byte(i + 10, 1) == 1 && Byte(i + 10, 6) == 0)
                return OPQ_FOREACH_ARRAY_STEP;
            // c = a + (b op k);
            if (Is(i, {OP_GET_LOCAL, OP_GET_LOCAL, OP_CONSTANT, OP_BW_AND, OP_ADD, OP_SET_LOCAL, OP_POP}))
                return OPQ_ACCUMULATE_LOCAL_CONST_BW_AND;
            if (Is(i, {OP_GET_LOCAL, OP_GET_LOCAL, OP_CONSTANT, OP_ADD, OP_ADD, OP_SET_LOCAL, OP_POP}))
                return OPQ_ACCUMULATE_LOCAL_CONST_ADD;
            if (Is(i, {OP_GET_LOCAL, OP_GET_LOCAL, OP_GET_ELEMENT}))
                return OPQ_LOCAL_LOCAL_GET_ELEMENT;
            // Two reads, unless the second starts a group of its own.
            if (Op(i + 1) == OP_GET_LOCAL && Op(i + 2) != OP_CONSTANT && Op(i + 2) != OP_TRUE &&
                Op(i + 2) != OP_FALSE && !ArithmeticForm(Op(i + 2), FORM_LOCAL) &&
                !Is(i + 1, {OP_GET_LOCAL, OP_GET_LOCAL, OP_GET_ELEMENT}))
                return OPQ_GET_LOCAL2;
            return 0;
        case OP_JUMP_BACK: {
            // The end of a for loop's body, jumping to a step that is
            // `local++;` followed by the jump back to the condition.
            int64 target = (int64)List[i].Offset + 3 - CodeReadUInt16(Source + List[i].Offset + 1);
            size_t t = IndexAt(target);
            if (t != NotAnInstruction &&
                Is(t, {OP_GET_LOCAL, OP_COPY, OP_SAVE_VALUE, OP_INCREMENT, OP_SET_LOCAL, OP_POP, OP_LOAD_VALUE, OP_POP,
                          OP_JUMP_BACK}) &&
                Byte(t + 1, 1) == 1 && Byte(t, 1) == Byte(t + 4, 1)) {
                // ... and when that jump reaches the loop's test `s < k`
                // of the same local, whose true branch enters the body
                // right after the step, the test too. The body's place is
                // then known from this jump's own operand, which keeps the
                // next instruction pointer one load away.
                int64 stepEnd = (int64)List[t + 8].Offset + 3;
                int64 test = stepEnd - CodeReadUInt16(Source + List[t + 8].Offset + 1);
                size_t u = IndexAt(test);
                if (u != NotAnInstruction &&
                    Is(u, {OP_GET_LOCAL, OP_CONSTANT, OP_LESS, OP_JUMP_IF_FALSE, OP_POP, OP_JUMP}) &&
                    Byte(u, 1) == Byte(t, 1) &&
                    (int64)List[u + 5].Offset + 3 + CodeReadUInt16(Source + List[u + 5].Offset + 1) == stepEnd)
                    return OPQ_FOR_LOOP_INC_LESS;
                return OPQ_JUMP_BACK_INC_LOCAL;
            }
            return 0;
        }
        case OP_COPY:
            // One case of a switch: the value compared with a constant; on
            // a match both go and the jump enters the case's code, on a
            // miss the test's result is popped at the jump's target.
            // The literals 0 and 1 are compiled as FALSE and TRUE.
            if ((Op(i + 1) == OP_CONSTANT || Op(i + 1) == OP_TRUE || Op(i + 1) == OP_FALSE) &&
                Is(i + 2, {OP_EQUAL, OP_JUMP_IF_FALSE, OP_POPN, OP_JUMP}) && Byte(i, 1) == 1 && Byte(i + 4, 1) == 2) {
                int64 miss = (int64)List[i + 3].Offset + 3 + CodeReadUInt16(Source + List[i + 3].Offset + 1);
                size_t m = IndexAt(miss);
                if (m != NotAnInstruction && Op(m) == OP_POP)
                    return Op(i + 1) == OP_CONSTANT ? OPQ_CASE_CONST : OPQ_CASE_BOOL;
            }
            return 0;
        case OP_TRUE:
        case OP_FALSE:
            if (Is(i + 1, {OP_SET_LOCAL, OP_POP}))
                return OPQ_BOOL_SET_LOCAL_POP;
            if (uint8 form = LiteralComparison(i))
                return form;
            return ArithmeticForm(Op(i + 1), FORM_BOOL);
        case OP_NULL:
            // The end of every function that returns nothing.
            if (Op(i + 1) == OP_RETURN)
                return OPQ_NULL_RETURN;
            if (Is(i, {OP_NULL, OP_EQUAL, OP_JUMP_IF_FALSE, OP_POP}))
                return OPQ_NULL_EQUAL_JIF;
            if (Is(i, {OP_NULL, OP_EQUAL_NOT, OP_JUMP_IF_FALSE, OP_POP}))
                return OPQ_NULL_EQUAL_NOT_JIF;
            return 0;
        case OP_CONSTANT:
            if (Op(i + 1) == OP_RETURN)
                return OPQ_CONST_RETURN;
            if (Is(i + 1, {OP_SET_LOCAL, OP_POP}))
                return OPQ_CONST_SET_LOCAL_POP;
            if (uint8 form = LiteralComparison(i))
                return form;
            if (Op(i + 2) == OP_SET_LOCAL && Op(i + 3) == OP_POP)
                if (uint8 form = ArithmeticForm(Op(i + 1), FORM_CONST_SET))
                    return form;
            return ArithmeticForm(Op(i + 1), FORM_CONST);
        case OP_LESS:
            if (Is(i, {OP_LESS, OP_JUMP_IF_FALSE, OP_POP}))
                return OPQ_LESS_JIF;
            return 0;
        case OP_EQUAL:
            if (Is(i, {OP_EQUAL, OP_JUMP_IF_FALSE, OP_POP}))
                return OPQ_EQUAL_JIF;
            return 0;
        case OP_ADD:
            if (Is(i, {OP_ADD, OP_SET_LOCAL, OP_POP}))
                return OPQ_ADD_SET_LOCAL_POP;
            return 0;
        case OP_SET_LOCAL:
            if (Op(i + 1) == OP_POP)
                return OPQ_SET_LOCAL_POP;
            return 0;
        case OP_SET_PROPERTY:
            if (Op(i + 1) == OP_POP)
                return OPQ_SET_PROPERTY_POP;
            return 0;
        case OP_SET_ELEMENT:
            if (Op(i + 1) == OP_POP)
                return OPQ_SET_ELEMENT_POP;
            return 0;
        default:
            return 0;
        }
    }
};

} // namespace

FunctionRuntime* FunctionRuntime::Create(ObjFunction* function) {
    const uint8* source = function->Chunk.Code;
    int32 count = function->Chunk.Count;
    if (!source || count <= 0)
        return NULL;

    // Walk the instructions; every byte must be where the walk expects it.
    std::vector<Instruction> list;
    std::vector<uint8> starts((size_t)count, 0);
    for (int32 at = 0; at < count;) {
        int size = GetTotalOpcodeSize(source + at, count - at);
        if (size <= 0 || (int64)at + size > count)
            return NULL;
        uint8 op = source[at];
        // The switch tables are never compiled; their targets are not
        // walked here, so functions holding them run unrewritten.
        if (op == OP_SWITCH || op == OP_SWITCH_TABLE)
            return NULL;
        starts[at] = 1;
        list.push_back({at, size, op});
        at += size;
    }
    // Every jump must land on an instruction, or a rewritten operand byte
    // could be run as an opcode.
    for (const Instruction& ins : list) {
        int64 target = -1;
        switch (ins.Op) {
        case OP_JUMP:
        case OP_JUMP_IF_FALSE:
            target = (int64)ins.Offset + 3 + CodeReadUInt16(source + ins.Offset + 1);
            break;
        case OP_JUMP_BACK:
            target = (int64)ins.Offset + 3 - CodeReadUInt16(source + ins.Offset + 1);
            break;
        case OP_WITH: {
            uint8 mode = source[ins.Offset + 1];
            uint16 distance = CodeReadUInt16(source + ins.Offset + ins.Size - 2);
            if (mode == WITH_MODE_START || mode == WITH_MODE_START_SLOT)
                target = (int64)ins.Offset + ins.Size + distance;
            else if (mode == WITH_MODE_STEP)
                target = (int64)ins.Offset + ins.Size - distance;
            else
                continue;
            break;
        }
        default:
            continue;
        }
        if (target < 0 || target >= count || !starts[(size_t)target])
            return NULL;
    }

    FunctionRuntime* runtime = new FunctionRuntime();
    runtime->Function = function;
    runtime->Source = source;
    runtime->Count = count;
    // One byte more than the code: falling off the end meets OP_ERROR,
    // which ends the run with an error instead of reading past the copy.
    runtime->Code = (uint8*)Memory::TrackedMalloc("FunctionRuntime::Code", (size_t)count + 1);
    if (!runtime->Code) {
        delete runtime;
        return NULL;
    }
    memcpy(runtime->Code, source, (size_t)count);
    runtime->Code[count] = OP_ERROR;

    Rewriter rewriter(source, runtime->Code, list, runtime);
    rewriter.RewriteCached();
    rewriter.Fuse();
    return runtime;
}
