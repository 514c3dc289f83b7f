// The translation of a function's stack code into register code: the walk
// that gives every instruction its stack depth, the model of the stack
// (where each value is until it must be in its slot), and the register
// instructions each stack instruction becomes. Translator.h says why.

#include <Engine/Bytecode/Translator.h>

#include <Engine/Bytecode/ScriptManager.h>

namespace {

// One instruction of the original code.
struct Original {
    int32 Offset;
    int32 Size;
    uint8 Op;
};

// Where the value at one depth of the modelled stack is.
enum Place : uint8 {
    IN_SLOT,     // in its own slot
    AT_SLOT,     // in slot Index (a local, or a lower value this one copies)
    AT_CONSTANT, // constant Index of the runtime's table
    AT_SAVED,    // in the saved-value register
    DEAD,        // a condition that both of its paths pop: never stored
};

struct Value {
    uint8 Place;
    uint32 Index;
};

struct Emitted {
    RegisterInstruction Ins;
    uint32 Origin;
    uint16 Depth;
    uint32 SpillBegin, SpillEnd;
};

// Frames that need more slots run on the reference interpreter.
constexpr int32 MaxFrameSlots = 4096;
constexpr uint32 MaxOperand = 0xFFFF;

enum Truth { UNKNOWN, FALSEY, TRUTHY };

// What an instruction does to the stack: the values it reads at the top,
// pops and pushes, and whether the next instruction follows it.
struct Effect {
    int64 Needs, Pops, Pushes;
    bool FallsThrough;
};

Effect EffectOf(const uint8* code, const Original& ins) {
    const uint8* operands = code + ins.Offset + 1;
    switch (ins.Op) {
    case OP_CONSTANT:
    case OP_NULL:
    case OP_TRUE:
    case OP_FALSE:
    case OP_GET_LOCAL:
    case OP_GET_GLOBAL:
    case OP_GET_MODULE_LOCAL:
    case OP_LOAD_VALUE:
    case OP_EVENT:
    case OP_CLASS:
    case OP_NEW_ENUM:
        return {0, 0, 1, true};
    case OP_SET_LOCAL:
    case OP_SET_GLOBAL:
    case OP_SET_MODULE_LOCAL:
    case OP_JUMP_IF_FALSE:
    case OP_INHERIT:
        return {1, 0, 0, true};
    case OP_POP:
    case OP_SAVE_VALUE:
    case OP_DEFINE_GLOBAL:
    case OP_DEFINE_MODULE_LOCAL:
    case OP_PRINT:
    case OP_METHOD:
        return {1, 1, 0, true};
    case OP_POPN:
        return {operands[0], operands[0], 0, true};
    case OP_COPY:
        return {operands[0], 0, operands[0], true};
    case OP_NEGATE:
    case OP_INCREMENT:
    case OP_DECREMENT:
    case OP_BW_NOT:
    case OP_LG_NOT:
    case OP_TYPEOF:
    case OP_GET_PROPERTY:
    case OP_HAS_PROPERTY:
    case OP_GET_SUPERCLASS:
        return {1, 1, 1, true};
    case OP_SET_ELEMENT:
        return {3, 3, 1, true};
    case OP_NEW_ARRAY:
        return {CodeReadUInt32(operands), CodeReadUInt32(operands), 1, true};
    case OP_NEW_MAP:
        return {2 * (int64)CodeReadUInt32(operands), 2 * (int64)CodeReadUInt32(operands), 1, true};
    case OP_CALL:
    case OP_INVOKE:
    case OP_NEW:
        return {operands[0] + 1, operands[0] + 1, 1, true};
    case OP_JUMP:
    case OP_JUMP_BACK:
        return {0, 0, 0, false};
    case OP_RETURN:
        return {1, 1, 0, false};
    case OP_WITH:
        if (operands[0] == WITH_MODE_START || operands[0] == WITH_MODE_START_SLOT)
            return {1, 1, 0, true};
        return {0, 0, 0, true};
    case OP_PRINT_STACK:
    case OP_FAILSAFE:
    case OP_IMPORT:
    case OP_IMPORT_MODULE:
    case OP_USE_NAMESPACE:
        return {0, 0, 0, true};
    case OP_ERROR:
    case OP_SUPER:
        return {0, 0, 0, false}; // the run ends there
    default:
        // The two-operand operators, element reads and the enumeration
        // steps.
        return {2, 2, 1, true};
    }
}

bool IsPop(uint8 op) {
    return op == OP_POP || op == OP_POPN;
}

// The register family of an original operator: the opcode of its _RR
// form (the _RK, _KR and _RI forms follow), or 0. The lists' X argument
// carries the form's suffix, empty for the unary forms.
#define FAMILY_CASE(form, name, original, ...) \
    case original:                             \
        return RC_##name##form;
uint8 ArithmeticFamily(uint8 op) {
    switch (op) {
        REGISTER_ARITHMETIC_LIST(FAMILY_CASE, _RR)
    default:
        return 0;
    }
}

uint8 ComparisonFamily(uint8 op) {
    switch (op) {
        REGISTER_COMPARISON_LIST(FAMILY_CASE, _RR)
    default:
        return 0;
    }
}

uint8 UnaryFamily(uint8 op) {
    switch (op) {
        REGISTER_UNARY_LIST(FAMILY_CASE, )
    default:
        return 0;
    }
}
#undef FAMILY_CASE

bool IsUnary(uint8 op) {
#define UNARY_OPCODE(X, name, ...) \
    if (op == RC_##name)           \
        return true;
    REGISTER_UNARY_LIST(UNARY_OPCODE, _)
#undef UNARY_OPCODE
    return false;
}

// Whether a register opcode is a comparison's value form; its jump form
// is four further on.
bool IsComparisonValue(uint8 op) {
#define COMPARISON_VALUE(X, name, ...) \
    if (op >= RC_##name##_RR && op <= RC_##name##_RI) \
        return true;
    REGISTER_COMPARISON_LIST(COMPARISON_VALUE, _)
#undef COMPARISON_VALUE
    return false;
}

// An instruction after which a frame most often comes back from outside
// the register code: a call (from its callee's return) or a step of the
// reference interpreter.
bool LeavesRegisterCode(uint8 op) {
    return op == RC_CALL || op == RC_INVOKE || op == RC_NEW || op == RC_STEP;
}

class Translation {
public:
    Translation(ObjFunction* function, FunctionRuntime* runtime)
        : Function(function), Runtime(runtime), Code(function->Chunk.Code), Count(function->Chunk.Count) {}

    bool Run() {
        if (!Code || Count <= 0 || !Decode() || !WalkDepths())
            return false;
        Emit();
        if (Failed)
            return false;
        Finish();
        return true;
    }

private:
    ObjFunction* Function;
    FunctionRuntime* Runtime;
    const uint8* Code;
    int32 Count;
    bool Failed = false;

    // The original code.
    std::vector<Original> List;
    std::vector<int32> IndexAt; // per byte: the instruction starting there, or -1
    std::vector<int32> Target;  // per instruction: where its jump leads, or -1
    std::vector<uint8> Targeted; // per instruction: some original jump leads here
    std::vector<int32> Jump;    // per instruction: Target, taken through jumps to jumps
    std::vector<int32> Depths;  // per instruction: the stack depth it runs at; -1 unreachable
    std::vector<uint8> IsLabel;
    int32 FrameSlots = 1;

    // The model of the stack at the instruction being translated.
    std::vector<Value> Stack;
    uint32 Deferred = 0; // entries not in their slots (DEAD ones excluded)
    Value Saved = {AT_SAVED, 0}; // the saved-value register's value: AT_SAVED when it holds it
    int32 LastProducer = -1;    // the emitted instruction that put the top value in its slot
    // The `+` whose result is at depth ChainSlot, unseen by anything else
    // so far: a `+` that takes it as its left operand extends it in place.
    int32 ChainSlot = -1;
    int32 ChainPC = -1;
    uint32 Origin = 0;          // byte offset of the instruction being translated
    bool AfterCallOrStep = false; // the last instruction emitted is a call or a step

    std::vector<Emitted> Out;
    std::vector<SpillEntry> Spills;
    std::vector<std::pair<uint32, int32>> Patches; // (jump instruction, target instruction)
    std::vector<int32> LabelPC;

    // ------------------------------------------------------------ the original code

    bool Decode() {
        IndexAt.assign((size_t)Count, -1);
        for (int32 at = 0; at < Count;) {
            int size = GetTotalOpcodeSize(Code + at, Count - at);
            if (size <= 0 || (int64)at + size > Count)
                return false;
            uint8 op = Code[at];
            // The switch tables are never compiled; their targets are not
            // walked here.
            if (op == OP_SWITCH || op == OP_SWITCH_TABLE)
                return false;
            if (op == OP_CONSTANT && CodeReadUInt32(Code + at + 1) >= Function->Chunk.Constants->size())
                return false;
            IndexAt[(size_t)at] = (int32)List.size();
            List.push_back({at, size, op});
            at += size;
        }
        size_t n = List.size();
        Target.assign(n, -1);
        Targeted.assign(n, 0);
        for (size_t i = 0; i < n; i++) {
            const Original& ins = List[i];
            int64 target;
            switch (ins.Op) {
            case OP_JUMP:
            case OP_JUMP_IF_FALSE:
                target = (int64)ins.Offset + 3 + CodeReadUInt16(Code + ins.Offset + 1);
                break;
            case OP_JUMP_BACK:
                target = (int64)ins.Offset + 3 - CodeReadUInt16(Code + ins.Offset + 1);
                break;
            case OP_WITH: {
                uint8 mode = Code[ins.Offset + 1];
                uint16 distance = CodeReadUInt16(Code + ins.Offset + ins.Size - 2);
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
            if (target < 0 || target >= Count || IndexAt[(size_t)target] < 0)
                return false;
            Target[i] = IndexAt[(size_t)target];
            Targeted[(size_t)Target[i]] = 1;
        }
        Jump = Target;
        for (size_t i = 0; i < n; i++) {
            if (List[i].Op == OP_JUMP_IF_FALSE)
                Jump[i] = Follow(Target[i], FALSEY);
            else if (List[i].Op == OP_JUMP) {
                // Right after a conditional jump that did not jump, the value
                // it tested is known to be truthy.
                bool afterTest = i > 0 && List[i - 1].Op == OP_JUMP_IF_FALSE && !Targeted[i];
                Jump[i] = Follow(Target[i], afterTest ? TRUTHY : UNKNOWN);
            }
        }
        return true;
    }

    // Where a jump that lands on `target` ends up, through jumps that do not
    // touch the stack: unconditional forward jumps, and conditional ones
    // whose outcome the tested value (unchanged on the way) decides.
    int32 Follow(int32 target, Truth truth) const {
        for (int n = 0; n < 64; n++) {
            const Original& at = List[(size_t)target];
            if (at.Op == OP_JUMP)
                target = Target[(size_t)target];
            else if (at.Op == OP_JUMP_IF_FALSE && truth == FALSEY)
                target = Target[(size_t)target];
            else if (at.Op == OP_JUMP_IF_FALSE && truth == TRUTHY && (size_t)target + 1 < List.size())
                target = target + 1;
            else
                break;
        }
        return target;
    }

    bool WalkDepths() {
        size_t n = List.size();
        Depths.assign(n, -1);
        IsLabel.assign(n, 0);
        std::vector<int32> work;
        Depths[0] = Function->Arity + 1;
        work.push_back(0);
        auto reach = [&](int64 next, int64 depth) {
            if (next < 0 || (size_t)next >= n)
                return false;
            if (Depths[(size_t)next] < 0) {
                Depths[(size_t)next] = (int32)depth;
                work.push_back((int32)next);
                return true;
            }
            return Depths[(size_t)next] == depth;
        };
        while (!work.empty()) {
            size_t i = (size_t)work.back();
            work.pop_back();
            const Original& ins = List[i];
            int64 depth = Depths[i];
            Effect effect = EffectOf(Code, ins);
            // Slot 0 is the callee or receiver: compiled code never pops it,
            // and below it lies the caller's stack.
            if (depth - effect.Needs < 1)
                return false;
            int64 after = depth - effect.Pops + effect.Pushes;
            if (depth > MaxFrameSlots || after > MaxFrameSlots)
                return false;
            if (after > FrameSlots)
                FrameSlots = (int32)after;
            if (depth > FrameSlots)
                FrameSlots = (int32)depth;
            if (ins.Op == OP_GET_LOCAL || ins.Op == OP_SET_LOCAL ||
                (ins.Op == OP_WITH && Code[ins.Offset + 1] == WITH_MODE_START_SLOT)) {
                int32 slot = Code[ins.Offset + ins.Size - (ins.Op == OP_WITH ? 3 : 1)];
                if (slot + 1 > FrameSlots)
                    FrameSlots = slot + 1;
            }
            if (effect.FallsThrough && !reach((int64)i + 1, after))
                return false;
            int64 jumpTo = -1, jumpDepth = depth;
            switch (ins.Op) {
            case OP_JUMP:
            case OP_JUMP_IF_FALSE:
                jumpTo = Jump[i];
                break;
            case OP_JUMP_BACK:
                jumpTo = Target[i];
                break;
            case OP_WITH:
                jumpTo = Target[i];
                jumpDepth = after;
                break;
            default:
                break;
            }
            if (jumpTo >= 0) {
                if (!reach(jumpTo, jumpDepth))
                    return false;
                IsLabel[(size_t)jumpTo] = 1;
            }
        }
        return true;
    }

    // ------------------------------------------------------------ emission

    uint16 Wide16(uint32 value) {
        if (value > MaxOperand)
            Failed = true;
        return (uint16)value;
    }

    // Appends an instruction for the one being translated, with the stack
    // depth `depth` before its origin; with `spill`, its spill list is the
    // model's values below that depth that are not in their slots.
    uint32 Add(uint8 op, uint8 k, uint32 a, uint32 b, uint32 c, uint32 depth, bool spill) {
        Emitted e;
        e.Ins.Op = op;
        e.Ins.K = k;
        e.Ins.A = Wide16(a);
        e.Ins.B = Wide16(b);
        e.Ins.C = Wide16(c);
        e.Origin = Origin;
        e.Depth = (uint16)depth;
        e.SpillBegin = (uint32)Spills.size();
        if (spill && Deferred > 0) {
            for (size_t p = 0; p < depth && p < Stack.size(); p++) {
                const Value& v = Stack[p];
                if (v.Place == AT_SLOT || v.Place == AT_CONSTANT || v.Place == AT_SAVED)
                    Spills.push_back({(uint16)p,
                        (uint8)(v.Place == AT_SLOT ? SPILL_SLOT : v.Place == AT_CONSTANT ? SPILL_CONSTANT : SPILL_SAVED),
                        v.Index});
            }
        }
        e.SpillEnd = (uint32)Spills.size();
        Out.push_back(e);
        LastProducer = -1;
        return (uint32)Out.size() - 1;
    }

    // A write the model needs done before the instruction emitted last
    // (which reads neither the slot written nor, when it is a flush, the
    // value flushed): moved in front of it.
    void AddBeforeLast(uint8 op, uint8 k, uint32 a, uint32 b, uint32 c, bool beforeLast) {
        int32 producer = LastProducer;
        uint32 at = Add(op, k, a, b, c, (uint32)Stack.size(), false);
        if (!beforeLast) {
            LastProducer = -1;
            return;
        }
        Emitted moved = Out[at];
        Out.erase(Out.begin() + at);
        Out.insert(Out.end() - 1, moved);
        LastProducer = producer >= 0 ? producer + 1 : -1;
    }

    void AddLoadConstant(uint32 slot, uint32 index, bool beforeLast) {
        AddBeforeLast(RC_LOADK, 0, slot, index & 0xFFFF, index >> 16, beforeLast);
    }

    void Push(Value v) {
        if (v.Place == AT_SLOT && (int32)v.Index == ChainSlot)
            ChainSlot = -1;
        Stack.push_back(v);
        if (v.Place != IN_SLOT && v.Place != DEAD)
            Deferred++;
    }

    Value Pop() {
        if ((int32)Stack.size() - 1 == ChainSlot)
            ChainSlot = -1;
        Value v = Stack.back();
        Stack.pop_back();
        if (v.Place != IN_SLOT && v.Place != DEAD)
            Deferred--;
        return v;
    }

    // Writes the value of depth `p` into its slot.
    void Materialize(size_t p, bool beforeLast) {
        Value v = Stack[p];
        if (v.Place == IN_SLOT || v.Place == DEAD)
            return;
        BeforeWrite((uint32)p, Stack.size(), beforeLast);
        switch (v.Place) {
        case AT_SLOT:
            AddBeforeLast(RC_MOVE, 0, (uint32)p, v.Index, 0, beforeLast);
            break;
        case AT_CONSTANT:
            AddLoadConstant((uint32)p, v.Index, beforeLast);
            break;
        default:
            AddBeforeLast(RC_LOAD_SAVED, 0, (uint32)p, 0, 0, beforeLast);
            break;
        }
        Stack[p].Place = IN_SLOT;
        Deferred--;
    }

    // Before slot `slot` is written: every value below depth `below` that
    // still reads that slot is copied out, and so is the saved-value
    // register's value when it does.
    void BeforeWrite(uint32 slot, size_t below, bool beforeLast) {
        if (Deferred > 0) {
            for (size_t q = 0; q < below && q < Stack.size(); q++) {
                if (Stack[q].Place == AT_SLOT && Stack[q].Index == slot)
                    Materialize(q, beforeLast);
            }
        }
        if (Saved.Place == AT_SLOT && Saved.Index == slot)
            FlushSaved(beforeLast);
    }

    void FlushSaved(bool beforeLast) {
        // `x++`: the operator that reads x keeps x first (its flag), which
        // costs no instruction of its own.
        if (Saved.Place == AT_SLOT && beforeLast && !Out.empty() && IsUnary(Out.back().Ins.Op) &&
            Out.back().Ins.B == Saved.Index) {
            Out.back().Ins.K |= RK_SAVE_OPERAND;
            Saved = {AT_SAVED, 0};
            return;
        }
        if (Saved.Place == AT_SLOT)
            AddBeforeLast(RC_SAVE, 0, 0, Saved.Index, 0, beforeLast);
        else if (Saved.Place == AT_CONSTANT) {
            if (Saved.Index > MaxOperand)
                Failed = true;
            AddBeforeLast(RC_SAVE, RK_B_CONSTANT, 0, Saved.Index, 0, beforeLast);
        }
        Saved = {AT_SAVED, 0};
    }

    void FlushBelow(size_t below, bool beforeLast) {
        for (size_t p = 0; p < below && Deferred > 0; p++)
            Materialize(p, beforeLast);
    }

    // Everything in its slot and the saved value in its register: what
    // every path into a label agrees on, and what a call or the reference
    // interpreter may look at.
    void FlushAll(bool beforeLast) {
        FlushBelow(Stack.size(), beforeLast);
        FlushSaved(beforeLast);
    }

    struct Operand {
        bool Constant;
        uint32 Index;
    };

    // The value at depth `p` as an operand: a slot, or a constant when
    // `constantOk`; anything else is first written into its slot.
    Operand OperandAt(size_t p, bool constantOk) {
        Value v = Stack[p];
        if (v.Place == AT_CONSTANT && constantOk && v.Index <= MaxOperand)
            return {true, v.Index};
        if (v.Place == AT_SLOT)
            return {false, v.Index};
        Materialize(p, false);
        return {false, (uint32)p};
    }

    // The top `pops` values become one value in the slot of the lowest,
    // written by the instruction emitted last.
    void Produce(size_t pops, uint32 producer) {
        for (size_t i = 0; i < pops; i++)
            Pop();
        Push({IN_SLOT, 0});
        LastProducer = (int32)producer;
    }

    void ResetStack(int32 depth) {
        ChainSlot = -1;
        Stack.assign((size_t)depth, Value{IN_SLOT, 0});
        Deferred = 0;
        Saved = {AT_SAVED, 0};
        LastProducer = -1;
    }

    void AddJump(int32 target, uint32 depth) {
        uint32 at = Add(RC_JUMP, 0, 0, 0, 0, depth, false);
        Patches.push_back({at, target});
    }

    uint32 NewCache(uint32 hash) {
        InlineCache cache;
        memset((void*)&cache, 0, sizeof cache);
        cache.Hash = hash;
        for (FieldCache& field : cache.Fields)
            InitFieldCache(&field, hash);
        Runtime->Caches.push_back(cache);
        return (uint32)Runtime->Caches.size() - 1;
    }

    uint32 HashOperand(size_t i, int at) const { return CodeReadUInt32(Code + List[i].Offset + at); }

    void Emit() {
        size_t n = List.size();
        LabelPC.assign(n, -1);
        Runtime->Entries.assign((size_t)Count, RuntimeEntry{-1, 0});
        bool live = true;
        for (size_t i = 0; i < n && !Failed; i++) {
            if (Depths[i] < 0) {
                live = false;
                continue;
            }
            Origin = (uint32)List[i].Offset;
            if (IsLabel[i] || i == 0 || !live) {
                if (live)
                    FlushAll(false);
                ResetStack(Depths[i]);
                LabelPC[i] = (int32)Out.size();
            }
            // Entries: labels, and the instructions after a call or a
            // step, where a frame the reference interpreter ran (or one
            // that a call left) most often stands. No others, so that the
            // jump passes may drop what nothing enters.
            if (Deferred == 0 && Saved.Place == AT_SAVED && LastProducer < 0 && !HasDead() &&
                (LabelPC[i] >= 0 || AfterCallOrStep))
                Runtime->Entries[(size_t)List[i].Offset] = {(int32)Out.size(), (uint16)Stack.size()};
            if ((int32)Stack.size() != Depths[i]) {
                Failed = true;
                return;
            }
            size_t emitted = Out.size();
            i = One(i);
            live = EffectOf(Code, List[i]).FallsThrough;
            AfterCallOrStep = Out.size() > emitted && LeavesRegisterCode(Out.back().Ins.Op);
        }
    }

    bool HasDead() const { return !Stack.empty() && Stack.back().Place == DEAD; }

    // Translates instruction i; returns the last instruction it took (i, or
    // i + 1 when it took the POP that follows).
    size_t One(size_t i) {
        const Original& ins = List[i];
        const uint8* operands = Code + ins.Offset + 1;
        uint32 depth = (uint32)Stack.size();
        bool nextIsPop = i + 1 < List.size() && List[i + 1].Op == OP_POP && !IsLabel[i + 1];
        switch (ins.Op) {
        case OP_CONSTANT:
            Push({AT_CONSTANT, RUNTIME_CONSTANT_BASE + CodeReadUInt32(operands)});
            return i;
        case OP_NULL:
            Push({AT_CONSTANT, RUNTIME_NULL});
            return i;
        case OP_TRUE:
            Push({AT_CONSTANT, RUNTIME_ONE});
            return i;
        case OP_FALSE:
            Push({AT_CONSTANT, RUNTIME_ZERO});
            return i;
        case OP_GET_LOCAL: {
            uint32 slot = operands[0];
            if (slot == depth)
                Push({IN_SLOT, 0});
            else if (slot < depth && Stack[slot].Place != IN_SLOT)
                Push(Stack[slot]);
            else
                Push({AT_SLOT, slot});
            return i;
        }
        case OP_SET_LOCAL:
            return SetLocal(i, operands[0], nextIsPop);
        case OP_POP:
            Pop();
            return i;
        case OP_POPN:
            for (uint8 k = 0; k < operands[0]; k++)
                Pop();
            return i;
        case OP_COPY: {
            uint8 count = operands[0];
            for (uint8 k = 0; k < count; k++) {
                size_t p = depth - count + k;
                Value v = Stack[p];
                Push(v.Place == IN_SLOT ? Value{AT_SLOT, (uint32)p} : v);
            }
            return i;
        }
        case OP_SAVE_VALUE: {
            // The register's old value is read by the copies made of it.
            for (size_t p = 0; p < Stack.size(); p++) {
                if (Stack[p].Place == AT_SAVED)
                    Materialize(p, false);
            }
            Value v = Stack.back();
            if (v.Place == AT_SLOT || v.Place == AT_CONSTANT) {
                Pop();
                Saved = v;
                return i;
            }
            Operand source = OperandAt(depth - 1, false);
            Add(RC_SAVE, 0, 0, source.Index, 0, depth, false);
            ChainSlot = -1;
            Pop();
            Saved = {AT_SAVED, 0};
            return i;
        }
        case OP_LOAD_VALUE:
            Push(Saved.Place == AT_SAVED ? Value{AT_SAVED, 0} : Saved);
            return i;
        case OP_GET_GLOBAL: {
            BeforeWrite(depth, depth, false);
            uint32 at = Add(RC_GET_GLOBAL, 0, depth, NewCache(CodeReadUInt32(operands)), 0, depth, true);
            Produce(0, at);
            return i;
        }
        case OP_SET_GLOBAL: {
            Operand value = OperandAt(depth - 1, true);
            Add(RC_SET_GLOBAL, value.Constant ? RK_C_CONSTANT : 0, 0, NewCache(CodeReadUInt32(operands)), value.Index,
                depth, true);
            return i;
        }
        case OP_GET_MODULE_LOCAL: {
            BeforeWrite(depth, depth, false);
            uint32 at = Add(RC_GET_MODULE, 0, depth, CodeReadUInt16(operands), 0, depth, true);
            Produce(0, at);
            return i;
        }
        case OP_SET_MODULE_LOCAL: {
            Operand value = OperandAt(depth - 1, true);
            Add(RC_SET_MODULE, value.Constant ? RK_C_CONSTANT : 0, 0, CodeReadUInt16(operands), value.Index, depth,
                true);
            return i;
        }
        case OP_JUMP:
        case OP_JUMP_BACK: {
            FlushAll(false);
            int32 target = Jump[i];
            AddJump(target, (uint32)Depths[(size_t)target]);
            return i;
        }
        case OP_JUMP_IF_FALSE:
            JumpIfFalse(i);
            return i;
        case OP_GET_PROPERTY: {
            Operand receiver = OperandAt(depth - 1, false);
            BeforeWrite(depth - 1, depth - 1, false);
            uint32 at = Add(RC_GET_PROPERTY, 0, depth - 1, receiver.Index, NewCache(CodeReadUInt32(operands)), depth,
                true);
            Produce(1, at);
            return i;
        }
        case OP_SET_PROPERTY: {
            Operand value = OperandAt(depth - 1, true);
            Operand receiver = OperandAt(depth - 2, false);
            bool kept = !(i + 1 < List.size() && IsPop(List[i + 1].Op));
            if (kept)
                BeforeWrite(depth - 2, depth - 2, false);
            Add(RC_SET_PROPERTY, (value.Constant ? RK_B_CONSTANT : 0) | (kept ? RK_RESULT_KEPT : 0), receiver.Index,
                value.Index, NewCache(CodeReadUInt32(operands)), depth, true);
            Pop();
            Pop();
            Push({IN_SLOT, 0});
            return i;
        }
        case OP_GET_ELEMENT: {
            Operand index = OperandAt(depth - 1, true);
            Operand container = OperandAt(depth - 2, false);
            BeforeWrite(depth - 2, depth - 2, false);
            uint32 at = Add(RC_GET_ELEMENT, index.Constant ? RK_C_CONSTANT : 0, depth - 2, container.Index,
                index.Index, depth, true);
            Produce(2, at);
            return i;
        }
        case OP_SET_ELEMENT: {
            Operand value = OperandAt(depth - 1, true);
            Operand index = OperandAt(depth - 2, true);
            Operand container = OperandAt(depth - 3, false);
            bool kept = !(i + 1 < List.size() && IsPop(List[i + 1].Op));
            if (kept)
                BeforeWrite(depth - 3, depth - 3, false);
            Add(RC_SET_ELEMENT,
                (index.Constant ? RK_B_CONSTANT : 0) | (value.Constant ? RK_C_CONSTANT : 0) |
                    (kept ? RK_RESULT_KEPT : 0),
                container.Index, index.Index, value.Index, depth, true);
            for (int k = 0; k < 3; k++)
                Pop();
            Push({IN_SLOT, 0});
            return i;
        }
        case OP_INVOKE:
            if (operands[0] <= 2 && InvokeFrom(depth, operands[0], CodeReadUInt32(operands + 1), operands[5]))
                return i;
            // fall through
        case OP_CALL:
        case OP_NEW: {
            FlushAll(false);
            uint32 argCount = operands[0];
            uint32 base = depth - argCount - 1;
            if (ins.Op == OP_CALL)
                Add(RC_CALL, 0, base, argCount, 0, depth, false);
            else if (ins.Op == OP_NEW)
                Add(RC_NEW, 0, base, argCount, 0, depth, false);
            else
                Add(RC_INVOKE, operands[5] ? 1 : 0, base, argCount, NewCache(CodeReadUInt32(operands + 1)), depth,
                    false);
            for (uint32 k = 0; k <= argCount; k++)
                Pop();
            Push({IN_SLOT, 0});
            return i;
        }
        case OP_RETURN: {
            Operand result = OperandAt(depth - 1, true);
            FlushSaved(false);
            Add(RC_RETURN, result.Constant ? RK_B_CONSTANT : 0, 0, result.Index, 0, depth, true);
            return i;
        }
        default:
            break;
        }
        if (uint8 family = ArithmeticFamily(ins.Op)) {
            Binary(family, depth);
            return i;
        }
        if (uint8 family = ComparisonFamily(ins.Op)) {
            Binary(family, depth);
            return i;
        }
        if (uint8 op = UnaryFamily(ins.Op)) {
            Operand source = OperandAt(depth - 1, false);
            uint8 flags = 0;
            if (Saved.Place == AT_SLOT && Saved.Index == source.Index) {
                flags = RK_SAVE_OPERAND;
                Saved = {AT_SAVED, 0};
            }
            BeforeWrite(depth - 1, depth - 1, false);
            uint32 at = Add(op, flags, depth - 1, source.Index, 0, depth, true);
            Produce(1, at);
            return i;
        }
        // Everything else runs in the reference interpreter, on the stack
        // as the stack machine would have it.
        Effect effect = EffectOf(Code, ins);
        FlushAll(false);
        int64 after = (int64)depth - effect.Pops + effect.Pushes;
        Add(RC_STEP, 0, (uint32)after, 0, 0, depth, false);
        ResetStack((int32)after);
        return i;
    }

    // The constant of a value of the model as a small integer, the _RI
    // forms' immediate operand; false for anything else.
    bool SmallInteger(const Value& v, int16* value) const {
        if (v.Place != AT_CONSTANT)
            return false;
        const VMValue& constant = Runtime->Constants[v.Index];
        if (constant.Type != VAL_INTEGER || constant.as.Integer < INT16_MIN || constant.as.Integer > INT16_MAX)
            return false;
        *value = (int16)constant.as.Integer;
        return true;
    }

    // A method call with at most two arguments, whose receiver or
    // arguments are not in place yet (a local, a constant): an INVOKE_FROM
    // names them, and the call puts them in place only when it needs them.
    // False when they are in place already (the plain INVOKE serves).
    bool InvokeFrom(uint32 depth, uint32 argCount, uint32 hash, uint8 fromSuper) {
        uint32 base = depth - argCount - 1;
        bool placed = true;
        for (uint32 k = 0; k <= argCount; k++)
            placed = placed && Stack[base + k].Place == IN_SLOT;
        if (placed)
            return false;
        uint32 cache = NewCache(hash);
        FlushBelow(base, false);
        FlushSaved(false);
        Operand receiver = OperandAt(base, false);
        Operand first = argCount >= 1 ? OperandAt(base + 1, true) : Operand{false, base + 1};
        Operand second = argCount >= 2 ? OperandAt(base + 2, true) : Operand{false, base + 2};
        Add(RC_INVOKE_FROM, (first.Constant ? RK_B_CONSTANT : 0) | (second.Constant ? RK_C_CONSTANT : 0),
            receiver.Index, first.Index, second.Index, depth, false);
        Add(RC_INVOKE, fromSuper ? 1 : 0, base, argCount, cache, depth, true);
        for (uint32 k = 0; k <= argCount; k++)
            Pop();
        Push({IN_SLOT, 0});
        return true;
    }

    // A two-operand family: its _RR form is `family`, _RK, _KR and _RI
    // follow.
    void Binary(uint8 family, uint32 depth) {
        if (Stack[depth - 2].Place == AT_CONSTANT && Stack[depth - 1].Place == AT_CONSTANT)
            Materialize(depth - 2, false);
        int16 immediate = 0;
        bool small = SmallInteger(Stack[depth - 1], &immediate);
        Operand right = OperandAt(depth - 1, true);
        Operand left = OperandAt(depth - 2, !right.Constant);
        uint8 op = family + (small ? 3 : right.Constant ? 1 : left.Constant ? 2 : 0);
        if (small)
            right.Index = (uint16)immediate;
        uint8 join = 0;
        if (family == RC_ADD_RR && ChainSlot == (int32)depth - 2 && !left.Constant && left.Index == depth - 2) {
            join = RK_JOIN_EXTENDS;
            Out[(size_t)ChainPC].Ins.K |= RK_JOIN_EXTENDED;
        }
        BeforeWrite(depth - 2, depth - 2, false);
        uint32 at = Add(op, join, depth - 2, left.Index, right.Index, depth, true);
        Produce(2, at);
        if (family == RC_ADD_RR) {
            ChainSlot = (int32)depth - 2;
            ChainPC = (int32)at;
        }
    }

    size_t SetLocal(size_t i, uint32 slot, bool nextIsPop) {
        size_t depth = Stack.size();
        Value top = Stack.back();
        if (top.Place == AT_SLOT && top.Index == slot)
            return i; // a local stored into itself
        // The instruction that just made the value writes the local
        // instead, when the value is popped right after.
        if (nextIsPop && top.Place == IN_SLOT && LastProducer >= 0 && (size_t)LastProducer + 1 == Out.size() &&
            Out[(size_t)LastProducer].Ins.A == depth - 1 && slot != depth - 1) {
            BeforeWrite(slot, depth - 1, true);
            Out[(size_t)LastProducer].Ins.A = (uint16)slot;
            if (slot < depth - 1 && Stack[slot].Place != IN_SLOT) {
                if (Stack[slot].Place != DEAD)
                    Deferred--;
                Stack[slot].Place = IN_SLOT;
            }
            Pop();
            LastProducer = -1;
            return i + 1;
        }
        BeforeWrite(slot, depth - 1, false);
        switch (top.Place) {
        case AT_SLOT:
            Add(RC_MOVE, 0, slot, top.Index, 0, (uint32)depth, false);
            break;
        case AT_CONSTANT:
            AddLoadConstant(slot, top.Index, false);
            break;
        case AT_SAVED:
            Add(RC_LOAD_SAVED, 0, slot, 0, 0, (uint32)depth, false);
            break;
        default:
            if (slot != depth - 1)
                Add(RC_MOVE, 0, slot, (uint32)depth - 1, 0, (uint32)depth, false);
            if ((int32)depth - 1 == ChainSlot)
                ChainSlot = -1; // the local holds the chain's string too
            break;
        }
        if (slot < depth && Stack[slot].Place != IN_SLOT) {
            if (Stack[slot].Place != DEAD)
                Deferred--;
            Stack[slot].Place = IN_SLOT;
        }
        return i;
    }

    // Where the path that did not jump goes on: through a jump right after
    // the test that nothing else reaches (the left side of `||` goes on at
    // the end of the condition, where the value is popped).
    size_t FallsTo(size_t next) const {
        if (List[next].Op == OP_JUMP && !Targeted[next])
            return (size_t)Jump[next];
        return next;
    }

    void JumpIfFalse(size_t i) {
        size_t depth = Stack.size();
        int32 target = Jump[i];
        bool consumed = i + 1 < List.size() && IsPop(List[FallsTo(i + 1)].Op) && IsPop(List[(size_t)target].Op);
        if (!consumed) {
            FlushAll(false);
            Add(RC_TEST, 0, (uint32)depth - 1, 0, 0, (uint32)depth, false);
            AddJump(target, (uint32)depth);
            return;
        }
        // The condition is popped on both paths: it is tested where it is,
        // or by the comparison that makes it, and never stored.
        Value top = Stack.back();
        bool fresh = top.Place == IN_SLOT && LastProducer >= 0 && (size_t)LastProducer + 1 == Out.size() &&
                     Out[(size_t)LastProducer].Ins.A == depth - 1;
        if (fresh && IsComparisonValue(Out[(size_t)LastProducer].Ins.Op)) {
            FlushBelow(depth - 1, true);
            FlushSaved(true);
            Out.back().Ins.Op += 4; // the jump form
            Out.back().Ins.K = 0;   // jumps when false
        }
        else if (fresh && Out[(size_t)LastProducer].Ins.Op == RC_NOT) {
            // `!x` is false exactly when x is truthy.
            FlushBelow(depth - 1, true);
            FlushSaved(true);
            Out.back().Ins.Op = RC_TEST;
            Out.back().Ins.A = Out.back().Ins.B;
            Out.back().Ins.K = 1;
        }
        else if (top.Place == AT_CONSTANT) {
            FlushBelow(depth - 1, false);
            FlushSaved(false);
            Pop();
            Push({DEAD, 0});
            if (ScriptManager::ValueFalsey(Runtime->Constants[top.Index]))
                AddJump(target, (uint32)depth - 1);
            return;
        }
        else {
            Operand tested = OperandAt(depth - 1, false);
            FlushBelow(depth - 1, false);
            FlushSaved(false);
            Add(RC_TEST, 0, tested.Index, 0, 0, (uint32)depth, false);
        }
        AddJump(target, (uint32)depth - 1);
        Pop();
        Push({DEAD, 0});
    }

    // ------------------------------------------------------------ jumps

    // Jump targets as instruction indexes, -1 for instructions that do not
    // jump; the passes below work on them, Finish writes them as distances.
    std::vector<int32> Targets;

    static bool IsConditional(uint8 op) { return op == RC_TEST || (op >= RC_LT_RR && op < RC_NEG && !IsComparisonValue(op)); }
    bool IsStandaloneJump(size_t i) const {
        return Out[i].Ins.Op == RC_JUMP && !(i > 0 && IsConditional(Out[i - 1].Ins.Op));
    }
    static bool EndsFlow(uint8 op) { return op == RC_RETURN; }

    // Every jump taken straight to where a chain of unconditional jumps
    // leads. A loop keeps a backward jump (a cycle cannot be made of
    // forward jumps alone), so every loop keeps a safe point.
    void ThreadJumps() {
        for (size_t i = 0; i < Out.size(); i++) {
            if (Targets[i] < 0)
                continue;
            for (int n = 0; n < 64; n++) {
                size_t t = (size_t)Targets[i];
                if (t == i || !IsStandaloneJump(t) || (size_t)Targets[t] == t)
                    break;
                Targets[i] = Targets[t];
                Out[i].Depth = Out[t].Depth;
            }
        }
    }

    // A short block a jump may copy in its place: from `start` through its
    // last instruction, an unconditional jump or a return, or through a test
    // that the copy follows with a jump to what comes after the test. No
    // block with calls or steps is copied.
    struct Block {
        int32 End;  // last instruction copied; -1: none
        int32 Then; // a jump to append to the copy, or -1
    };
    Block CopyableBlock(size_t start) const {
        for (size_t i = start; i < Out.size() && i < start + 8; i++) {
            uint8 op = Out[i].Ins.Op;
            if (LeavesRegisterCode(op))
                break;
            if (EndsFlow(op) || IsStandaloneJump(i))
                return {(int32)i, -1};
            if (IsConditional(op)) {
                i++;
                if (i + 1 < Out.size() && !IsStandaloneJump(i + 1) && !EndsFlow(Out[i + 1].Ins.Op))
                    return {(int32)i, (int32)i + 1};
            }
        }
        return {-1, -1};
    }

    // Rebuilds the code without the instructions `keep` drops and with the
    // blocks `copies` names in place of theirs, every jump target and entry
    // moved along; a target that is dropped moves to what follows it.
    void Rebuild(const std::vector<uint8>& keep, const std::vector<Block>& copies) {
        size_t n = Out.size();
        std::vector<int32> moved(n + 1, -1);
        std::vector<Emitted> code;
        std::vector<int32> targets;
        for (size_t i = 0; i < n; i++) {
            moved[i] = (int32)code.size();
            if (!keep[i])
                continue;
            if (copies[i].End >= 0) {
                for (size_t k = (size_t)Targets[i]; k <= (size_t)copies[i].End; k++) {
                    code.push_back(Out[k]);
                    targets.push_back(Targets[k]);
                }
                if (copies[i].Then >= 0) {
                    // The test's other way: the depth of both is its jump's.
                    Emitted jump = Out[(size_t)copies[i].End];
                    code.push_back(jump);
                    targets.push_back(copies[i].Then);
                }
                continue;
            }
            code.push_back(Out[i]);
            targets.push_back(Targets[i]);
        }
        moved[n] = (int32)code.size();
        for (size_t i = n; i-- > 0;) {
            if (!keep[i])
                moved[i] = moved[i + 1];
        }
        for (int32& target : targets) {
            if (target >= 0)
                target = moved[(size_t)target];
        }
        for (RuntimeEntry& entry : Runtime->Entries) {
            if (entry.PC >= 0)
                entry.PC = moved[(size_t)entry.PC];
        }
        Out.swap(code);
        Targets.swap(targets);
    }

    std::vector<uint8> Referenced() const {
        std::vector<uint8> referenced(Out.size() + 1, 0);
        for (int32 target : Targets) {
            if (target >= 0)
                referenced[(size_t)target] = 1;
        }
        for (const RuntimeEntry& entry : Runtime->Entries) {
            if (entry.PC >= 0)
                referenced[(size_t)entry.PC] = 1;
        }
        return referenced;
    }

    // A loop's backward jump to a short block (the step of a `for`, the
    // test of a loop) becomes a copy of that block, twice over, so that a
    // loop's last statement runs straight into its step and its test. Then
    // a test whose jump leads just past the unconditional jump after it
    // takes that jump's place, and a test ahead of a backward jump takes
    // the backward one itself (a loop goes on more often than it ends).
    void OptimizeJumps() {
        ThreadJumps();
        for (int pass = 0; pass < 2; pass++) {
            std::vector<uint8> keep(Out.size(), 1);
            std::vector<Block> copies(Out.size(), Block{-1, -1});
            bool any = false;
            for (size_t i = 0; i < Out.size(); i++) {
                if (!IsStandaloneJump(i))
                    continue;
                size_t target = (size_t)Targets[i];
                if (target == i + 1) {
                    keep[i] = 0;
                    any = true;
                    continue;
                }
                if (target > i)
                    continue;
                Block block = CopyableBlock(target);
                if (block.End >= 0 && (size_t)block.End < i) {
                    copies[i] = block;
                    any = true;
                }
            }
            if (!any)
                break;
            Rebuild(keep, copies);
            ThreadJumps();
        }
        std::vector<uint8> referenced = Referenced();
        std::vector<uint8> keep(Out.size(), 1);
        for (size_t c = 0; c + 2 < Out.size(); c++) {
            if (!IsConditional(Out[c].Ins.Op) || !IsStandaloneJump(c + 2) || referenced[c + 2] || !keep[c])
                continue;
            size_t word = c + 1, jump = c + 2;
            if ((size_t)Targets[word] == c + 3) {
                Out[c].Ins.K ^= 1;
                Targets[word] = Targets[jump];
                Out[word].Depth = Out[jump].Depth;
                keep[jump] = 0;
            }
            else if ((size_t)Targets[jump] <= c && (size_t)Targets[word] > c) {
                Out[c].Ins.K ^= 1;
                std::swap(Targets[word], Targets[jump]);
                std::swap(Out[word].Depth, Out[jump].Depth);
            }
        }
        Rebuild(keep, std::vector<Block>(Out.size(), Block{-1, -1}));
    }

    // ------------------------------------------------------------ the runtime's tables

    // An INC of a register into itself that an ordering test of that
    // register follows becomes the INC form of that test (FunctionRuntime.h).
    void FuseSteps() {
        for (size_t pc = 0; pc + 2 < Out.size(); pc++) {
            RegisterInstruction& step = Out[pc].Ins;
            const RegisterInstruction& test = Out[pc + 1].Ins;
            if (step.Op != RC_INC || step.A != step.B || test.B != step.A)
                continue;
#define STEP_FORM(X, name, original, kind, compare) STEP_FORM_##kind(name)
#define STEP_FORM_ORDERING(name)                                 \
    if (test.Op >= RC_##name##_RR_JUMP && test.Op <= RC_##name##_RI_JUMP && test.Op != RC_##name##_KR_JUMP) \
        step.Op = test.Op == RC_##name##_RR_JUMP ? RC_INC_##name##_RR                                     \
                  : test.Op == RC_##name##_RK_JUMP ? RC_INC_##name##_RK                                   \
                                                   : RC_INC_##name##_RI;
#define STEP_FORM_EQUALITY(name)
            REGISTER_COMPARISON_LIST(STEP_FORM, _)
#undef STEP_FORM
#undef STEP_FORM_ORDERING
#undef STEP_FORM_EQUALITY
        }
    }

    void Finish() {
        Targets.assign(Out.size(), -1);
        for (const auto& patch : Patches)
            Targets[patch.first] = LabelPC[(size_t)patch.second];
        OptimizeJumps();
        FuseSteps();
        for (size_t pc = 0; pc < Out.size(); pc++) {
            if (Targets[pc] < 0)
                continue;
            Out[pc].Ins.SetWide(Targets[pc] - (int32)pc);
            if (Targets[pc] <= (int32)pc && IsStandaloneJump(pc))
                Out[pc].Ins.Op = RC_JUMP_BACK;
        }
        FunctionRuntime* r = Runtime;
        size_t count = Out.size();
        r->Code.resize(count);
        r->Origin.resize(count);
        r->Depth.resize(count);
        r->SpillAt.resize(count + 1);
        r->Spills.clear();
        for (size_t pc = 0; pc < count; pc++) {
            const Emitted& e = Out[pc];
            r->Code[pc] = e.Ins;
            r->Origin[pc] = e.Origin;
            r->Depth[pc] = e.Depth;
            r->SpillAt[pc] = (uint32)r->Spills.size();
            r->Spills.insert(r->Spills.end(), Spills.begin() + e.SpillBegin, Spills.begin() + e.SpillEnd);
        }
        r->SpillAt[count] = (uint32)r->Spills.size();
        r->FrameSlots = (uint32)FrameSlots;
    }
};

} // namespace

bool Translator::Translate(ObjFunction* function, FunctionRuntime* runtime) {
    runtime->Constants.clear();
    runtime->Constants.push_back(NULL_VAL);
    runtime->Constants.push_back(INTEGER_VAL(1));
    runtime->Constants.push_back(INTEGER_VAL(0));
    if (function->Chunk.Constants)
        runtime->Constants.insert(runtime->Constants.end(), function->Chunk.Constants->begin(),
            function->Chunk.Constants->end());
    Translation translation(function, runtime);
    if (translation.Run() && runtime->Caches.size() <= MaxOperand + 1)
        return true;
    runtime->Code.clear();
    runtime->Origin.clear();
    runtime->Depth.clear();
    runtime->SpillAt.clear();
    runtime->Spills.clear();
    runtime->Entries.clear();
    runtime->Caches.clear();
    return false;
}
