#ifndef ENGINE_BYTECODE_FUNCTIONRUNTIME_H
#define ENGINE_BYTECODE_FUNCTIONRUNTIME_H

// What the interpreter keeps per script function: the function's stack code
// translated once into register code, whose operands are the frame's slots
// (locals and temporaries) and the function's constants, and the inline
// caches its instructions use. The compiled code and its file format do not
// change; this is the interpreter's private copy (Translator.cpp makes it).
//
// Registers are the stack slots themselves: the value the stack machine
// keeps at depth d of a frame lives in slot d of the frame's window, so a
// call's arguments already lie where the callee's frame begins, and the
// frame of a call is its caller's slots from the callee on, never a copy.
// What the translation saves is the traffic: a local or a constant that
// the stack code pushes is read where it is by the instruction that takes
// it, and a result that is stored into a local goes there directly.
//
// Each register instruction stands for one instruction of the original code
// (its origin) together with the pushes of its operands and the store and
// pop of its result. Its fast path covers the common operands; anything
// else (errors, strings, hooks, linked values) goes the slow way: the
// stack image the original instruction would have found is written back
// (the spill list: the values the translation kept out of their slots) and
// the original instruction runs in the reference interpreter
// (VMThread::Step). So errors, their traces, stack dumps and every rule of
// the value operators are the stack machine's own, and a frame can leave
// the register code for the reference interpreter after any slow step and
// come back at an entry point.
//
// Cache validity:
// - A global read remembers the slot of the name in ScriptManager::Globals
//   or Constants together with both maps' HashMap::Version. Any key added
//   to or removed from either map changes a version, so a global defined
//   later that shadows a constant, or a removed global, is seen at once;
//   assigning a global replaces the value in its slot, which the cache
//   reads afresh on every use.
// - An instance field remembers the receiver's layout and where the name
//   is in it (InstanceFields.h): a hit is the receiver having that layout,
//   which never changes once made. Linked entity names also keep their
//   member offset, which serves every layout that holds the linked names.
// - A method call remembers, for each of a few receiver classes, the class
//   in its parent chain that holds the method, the slot there, and the
//   Methods versions of every class from the receiver's up to the holder.
//   Adding, removing or merging methods anywhere on that path
//   (DefineMethod, DefineNative, class extension) changes a version;
//   replacing a method in place keeps the slot, whose value is read afresh.
//   Parents are bound once and never rebound. The receiver's own fields are
//   still tested first (a field holding a function wins over a method),
//   through the field cache.
// - A call through super remembers the class that defines the running
//   method, found as GetMethodClass finds it (the global named by the
//   function's class name), with that global's slot and the Globals
//   version; a hit is the slot still holding that class. The walk from its
//   parent is then cached like any method call.
// - A function points at its runtime (ObjFunction::Runtime) once it is
//   made; a runtime is used only while it was made from the code the
//   function holds now, so code put in its place is translated afresh.

#include <Engine/Bytecode/InstanceFields.h>
#include <Engine/Bytecode/Opcodes.h>
#include <Engine/Bytecode/Types.h>

#include <vector>

// ---------------------------------------------------------------- instruction set
//
// An instruction is 8 bytes: the opcode, a flag byte K and three 16-bit
// operands A, B and C; a jump's signed distance, counted in instructions
// from the jump itself, takes B and C together (Wide). R[n] is slot n of
// the frame, K[n] constant n of the runtime's table. RK(B) is K[B] when
// flag bit 0 is set, else R[B]; RK(C) the same with bit 1.
//
//   MOVE          R[A] = R[B]
//   LOADK         R[A] = K[Wide]
//   LOAD_SAVED    R[A] = the saved-value register
//   SAVE          the saved-value register = RK(B)
//   JUMP          pc += Wide, forward
//   JUMP_BACK     pc += Wide, backward: a safe point
//   TEST          if (R[A] is truthy) == K, take the JUMP that follows, else skip it
//   GET_GLOBAL    R[A] = the global or named constant of cache B
//   SET_GLOBAL    the global of cache B = RK(C)
//   GET_MODULE    R[A] = module local B
//   SET_MODULE    module local B = RK(C)
//   GET_PROPERTY  R[A] = property of R[B] named by cache C
//   SET_PROPERTY  property of R[A] named by cache C = RK(B); with flag bit 2
//                 the assigned value is the expression's result, kept where
//                 the stack machine keeps it
//   GET_ELEMENT   R[A] = R[B][RK(C)]
//   SET_ELEMENT   R[A][RK(B)] = RK(C); flag bit 2 as for SET_PROPERTY
//   CALL          call R[A] with the B arguments above it; the result replaces R[A]
//   INVOKE        the same for the method of cache C of receiver R[A]; K = 1 through super
//   INVOKE_FROM   the INVOKE that follows (of two arguments at most) takes
//                 its receiver from R[A] and its arguments from RK(B) and
//                 RK(C), which it puts in place only when it calls something
//                 (a native array step reads them where they are)
//   NEW           the same for an instance of class R[A]
//   RETURN        return RK(B)
//   STEP          the original instruction, run by the reference
//                 interpreter on the written-back stack; A is the stack
//                 depth it leaves
//
// The families below are written once and instantiated per operator and
// per operand kind: _RR takes R[B] and R[C], _RK R[B] and K[C], _KR K[B]
// and R[C], _RI R[B] and the integer C read as signed 16 bits (a constant
// that small, as Lua's immediate forms take it); the result goes to R[A].
// A comparison's _JUMP form takes no A: it takes the JUMP that follows
// when its truth equals K, else skips it. The forms come in that order,
// the jump forms after the value forms.

// Each family list takes the macro F that an entry is given to, and X,
// which F receives first and may use as it likes (REGISTER_OPCODE_LIST
// passes the opcode-name macro through it).
//
// Binary operators: name, original opcode, then the integer case (a
// condition on x and y under which the fast path holds, the result) and
// the decimal case (the same on floats; a false condition leaves decimals
// to the value operator). Integers wrap; errors, strings and everything
// else go the slow way.
#define REGISTER_ARITHMETIC_LIST(F, X)                                               \
    F(X, ADD, OP_ADD, true, WrapAdd(x, y), true, x + y)                              \
    F(X, SUB, OP_SUBTRACT, true, WrapSub(x, y), true, x - y)                         \
    F(X, MUL, OP_MULTIPLY, true, WrapMul(x, y), true, x * y)                         \
    F(X, DIV, OP_DIVIDE, y != 0, y == -1 ? WrapSub(0, x) : x / y, y != 0.0f, x / y)  \
    F(X, MOD, OP_MODULO, true, y == 0 ? x : y == -1 ? 0 : x % y, true, fmodf(x, y))  \
    F(X, SHL, OP_BITSHIFT_LEFT, true, ShiftLeft(x, y), false, 0.0f)                  \
    F(X, SHR, OP_BITSHIFT_RIGHT, true, ShiftRight(x, y), false, 0.0f)                \
    F(X, BAND, OP_BW_AND, true, x & y, false, 0.0f)                                  \
    F(X, BOR, OP_BW_OR, true, x | y, false, 0.0f)                                    \
    F(X, BXOR, OP_BW_XOR, true, x ^ y, false, 0.0f)

// Comparisons: name, original opcode, then the test of two integers or two
// plain numbers (a decimal makes both decimals), or, for loose equality
// (ScriptManager::ValuesSortaEqual), EQUALITY and whether it is negated.
#define REGISTER_COMPARISON_LIST(F, X) \
    F(X, LT, OP_LESS, ORDERING, <)     \
    F(X, LE, OP_LESS_EQUAL, ORDERING, <=) \
    F(X, GT, OP_GREATER, ORDERING, >)  \
    F(X, GE, OP_GREATER_EQUAL, ORDERING, >=) \
    F(X, EQ, OP_EQUAL, EQUALITY, false) \
    F(X, NE, OP_EQUAL_NOT, EQUALITY, true)

// One-operand operators: name, original opcode, the integer result and the
// decimal result of x (false for a decimal: the slow way).
#define REGISTER_UNARY_LIST(F, X)                              \
    F(X, NEG, OP_NEGATE, true, WrapSub(0, x), true, -x)        \
    F(X, INC, OP_INCREMENT, true, WrapAdd(x, 1), true, x + 1.0f) \
    F(X, DEC, OP_DECREMENT, true, WrapSub(x, 1), true, x - 1.0f) \
    F(X, BNOT, OP_BW_NOT, true, ~x, false, 0.0f)               \
    F(X, NOT, OP_LG_NOT, true, x == 0 ? 1 : 0, true, x == 0.0f ? 1.0f : 0.0f)

#define REGISTER_NAMES_OF_ARITHMETIC(X, name, ...) \
    X(RC_##name##_RR) X(RC_##name##_RK) X(RC_##name##_KR) X(RC_##name##_RI)
#define REGISTER_NAMES_OF_COMPARISON(X, name, ...)                                                      \
    X(RC_##name##_RR) X(RC_##name##_RK) X(RC_##name##_KR) X(RC_##name##_RI) X(RC_##name##_RR_JUMP)         \
        X(RC_##name##_RK_JUMP) X(RC_##name##_KR_JUMP) X(RC_##name##_RI_JUMP)
#define REGISTER_NAMES_OF_UNARY(X, name, ...) X(RC_##name)
#define REGISTER_NAMES_OF_STEP(X, name, original, kind, test) REGISTER_STEP_##kind(X, name)
#define REGISTER_STEP_ORDERING(X, name) X(RC_INC_##name##_RR) X(RC_INC_##name##_RK) X(RC_INC_##name##_RI)
#define REGISTER_STEP_EQUALITY(X, name)

// Every register opcode, in number order. X(name).
#define REGISTER_OPCODE_LIST(X)                                    \
    X(RC_MOVE)                                                     \
    X(RC_LOADK)                                                    \
    X(RC_LOAD_SAVED)                                               \
    X(RC_SAVE)                                                     \
    X(RC_JUMP)                                                     \
    X(RC_JUMP_BACK)                                                \
    X(RC_TEST)                                                     \
    X(RC_GET_GLOBAL)                                               \
    X(RC_SET_GLOBAL)                                               \
    X(RC_GET_MODULE)                                               \
    X(RC_SET_MODULE)                                               \
    X(RC_GET_PROPERTY)                                             \
    X(RC_SET_PROPERTY)                                             \
    X(RC_GET_ELEMENT)                                              \
    X(RC_SET_ELEMENT)                                              \
    X(RC_CALL)                                                     \
    X(RC_INVOKE)                                                   \
    X(RC_INVOKE_FROM)                                              \
    X(RC_NEW)                                                      \
    X(RC_RETURN)                                                   \
    X(RC_STEP)                                                     \
    REGISTER_ARITHMETIC_LIST(REGISTER_NAMES_OF_ARITHMETIC, X)      \
    REGISTER_COMPARISON_LIST(REGISTER_NAMES_OF_COMPARISON, X)      \
    REGISTER_UNARY_LIST(REGISTER_NAMES_OF_UNARY, X)                \
    REGISTER_COMPARISON_LIST(REGISTER_NAMES_OF_STEP, X)

enum RegisterOpcode : uint8 {
#define RC_NAME(name) name,
    REGISTER_OPCODE_LIST(RC_NAME)
#undef RC_NAME
    RC_COUNT
};

static_assert(RC_COUNT <= 256, "register opcodes fit in a byte");

// Indexed by register opcode; only listings print these.
inline constexpr const char* registerOpcodeNames[RC_COUNT] = {
#define RC_NAME(name) #name,
    REGISTER_OPCODE_LIST(RC_NAME)
#undef RC_NAME
};

struct RegisterInstruction {
    uint8 Op;
    uint8 K;
    uint16 A, B, C;

    int32 Wide() const { return (int32)((uint32)B | ((uint32)C << 16)); }
    void SetWide(int32 value) {
        B = (uint16)((uint32)value & 0xFFFF);
        C = (uint16)((uint32)value >> 16);
    }
};

static_assert(sizeof(RegisterInstruction) == 8, "a register instruction is 8 bytes");

enum {
    RK_B_CONSTANT = 1,   // operand B names a constant
    RK_C_CONSTANT = 2,   // operand C names a constant
    RK_RESULT_KEPT = 4,  // SET_PROPERTY, SET_ELEMENT: the assigned value stays as the result
    RK_SAVE_OPERAND = 8, // a one-operand operator: R[B] goes to the saved-value register first (`x++`)
    // ADD in a chain (a + b + c ...): its left operand is the string the
    // step before made, which it may extend in place (VMThread::JoinChained);
    // the next step extends its result.
    RK_JOIN_EXTENDS = 1,
    RK_JOIN_EXTENDED = 2,
};

// A loop's step and test: INC_LT_RR, INC_LT_RK, INC_LT_RI and the same
// for LE, GT and GE stand in place of an INC of R[B] into itself that the
// ordering test of R[B] follows (the INC's form of that test, with its
// jump after it): the increment is made, and when both numbers are
// integers the test is decided and its jump taken here too, as Lua's
// FORLOOP does; otherwise the test runs as the next instruction.

// The constants every runtime's table starts with; the function's own
// constants follow, constant n of the chunk at RUNTIME_CONSTANT_BASE + n.
enum {
    RUNTIME_NULL = 0,
    RUNTIME_ONE = 1,  // OP_TRUE
    RUNTIME_ZERO = 2, // OP_FALSE
    RUNTIME_CONSTANT_BASE = 3,
};

// A value the translation kept out of its stack slot, written back before
// a slow step: slot Slot of the frame takes slot Index, constant Index, or
// the saved-value register.
struct SpillEntry {
    uint16 Slot;
    uint8 Kind; // SPILL_SLOT, SPILL_CONSTANT, SPILL_SAVED
    uint32 Index;
};

enum { SPILL_SLOT, SPILL_CONSTANT, SPILL_SAVED };

// Where a frame that the reference interpreter ran may enter the register
// code: at the instruction PC, when its stack holds exactly Depth values.
struct RuntimeEntry {
    int32 PC; // -1: no entry at this byte
    uint16 Depth;
};

// ---------------------------------------------------------------- caches

// A method found for one receiver class: the class in its parent chain
// that holds it, the slot there, and the Methods versions of the path.
struct MethodCacheEntry {
    ObjClass* Class; // the receiver's class
    HashMap<VMValue>* Holder;
    uint32 HolderSlot;
    int32 Depth; // classes on the path, receiver's first; 0 = empty entry
    ObjClass* Path[4];
    uint64 Versions[4];
};

// Receiver classes a method call remembers at once, and receiver layouts a
// field instruction does: a call on a list of shapes of a few kinds finds
// each kind's method without a new walk.
#define METHOD_CACHE_WAYS 4
#define FIELD_CACHE_WAYS 4

// One inline cache. Every cached instruction uses the fields it needs.
struct InlineCache {
    uint32 Hash;
    // Globals: slot in Map, with the versions of Globals and Constants. A
    // property read of an enumeration, a namespace or a class: the slot of
    // the name in its table Map, at the table's version GlobalsVersion.
    HashMap<VMValue>* Map;
    uint64 GlobalsVersion;
    uint64 ConstantsVersion;
    // Globals and super: slot of the name in Map.
    uint32 Slot;
    // Methods: an entry per receiver class seen, refilled in turn.
    MethodCacheEntry Methods[METHOD_CACHE_WAYS];
    uint32 NextWay;
    // Calls through super: the class that defines the running method, as
    // the global at Slot of Map (Globals, at GlobalsVersion) names it.
    ObjClass* MethodClass;
    // Instance fields (reads, writes, and the field test of method calls):
    // one cache per receiver layout seen, refilled in turn, so that a
    // parent's method running on instances of its subclasses, or a call
    // on a list of mixed kinds, finds each layout's answer.
    FieldCache Fields[FIELD_CACHE_WAYS];
    uint32 NextField;
};

// The cache of the instance's layout, or the next one in turn for the
// field instructions to fill for it (InstanceFields.h fills a cache that
// another layout left).
inline FieldCache* FieldCacheFor(InlineCache* cache, const ObjInstance* instance) {
    const InstanceLayout* layout = instance->Layout;
    for (int way = 0; way < FIELD_CACHE_WAYS; way++) {
        if (cache->Fields[way].Layout == layout)
            return &cache->Fields[way];
    }
    // A linked entity name is where it is in every entity: the first cache
    // answers it for any layout that links the entity's names.
    if (layout->EntityLinked && cache->Fields[0].MemberKind && cache->Fields[0].MemberKind != FIELD_ABSENT)
        return &cache->Fields[0];
    return &cache->Fields[cache->NextField++ % FIELD_CACHE_WAYS];
}

// ---------------------------------------------------------------- the runtime

struct FunctionRuntime {
    ObjFunction* Function;
    const uint8* Source; // the code this runtime was made from
    int32 Count;         // its bytes

    // The register code; null when the code could not be translated (stack
    // depths that differ between paths, switch tables, ...): the function
    // then runs on the reference interpreter.
    std::vector<RegisterInstruction> Code;
    // Per instruction: the byte offset of its origin in the original code,
    // and the stack depth the stack machine has there, before the origin
    // runs (for a jump: at its target).
    std::vector<uint32> Origin;
    std::vector<uint16> Depth;
    // Per instruction, the range of its spill list in Spills (SpillAt has
    // one entry more than Code).
    std::vector<uint32> SpillAt;
    std::vector<SpillEntry> Spills;
    // Per original byte.
    std::vector<RuntimeEntry> Entries;
    // The constant table: the three fixed constants, then the chunk's.
    std::vector<VMValue> Constants;
    std::vector<InlineCache> Caches;
    // Slots the frame uses from its window's start: locals and temporaries.
    uint32 FrameSlots;
    // What a call reads: the first instruction, null without register code.
    const RegisterInstruction* Entry;

    bool Translated() const { return Entry != NULL; }
    // Whether the runtime serves the code the function holds now.
    bool MadeFrom(const ObjFunction* function) const {
        return Source == function->Chunk.Code && Count == function->Chunk.Count;
    }

    // Never null: a function whose code cannot be translated gets a runtime
    // without code, so that it is not tried again on every call.
    static FunctionRuntime* Create(ObjFunction* function);
};

#endif /* ENGINE_BYTECODE_FUNCTIONRUNTIME_H */
