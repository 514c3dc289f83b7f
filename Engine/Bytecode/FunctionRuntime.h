#ifndef ENGINE_BYTECODE_FUNCTIONRUNTIME_H
#define ENGINE_BYTECODE_FUNCTIONRUNTIME_H

// What the fast interpreter keeps per script function: a private copy of
// its code in which instructions are rewritten into specialised and fused
// forms, and the inline caches those forms use.
//
// The rewrite keeps every instruction at its byte offset and changes only
// opcode bytes, plus the 32-bit name-hash operand of the cached forms,
// which becomes an index into Caches (the cache entry keeps the hash). So
// jump distances, line tables and error offsets mean the same in both
// copies, and a jump that lands inside a fused group finds the original
// instruction there. A fused form whose fast case does not apply (an
// operand that is not an integer, a cache that does not match) runs only
// its first instruction the ordinary way and carries on from there.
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
//   Methods versions of every class from the receiver's up to the holder. Adding, removing
//   or merging methods anywhere on that path (DefineMethod, DefineNative,
//   class extension) changes a version; replacing a method in place keeps
//   the slot, whose value is read afresh. Parents are bound once and never
//   rebound. The receiver's own fields are still tested first (a field
//   holding a function wins over a method), through the field cache.
// - A call through super remembers the class that defines the running
//   method, found as GetMethodClass finds it (the global named by the
//   function's class name), with that global's slot and the Globals
//   version; a hit is the slot still holding that class. The walk from its
//   parent is then cached like any method call.
// - A function points at its copy (ObjFunction::Runtime) once it is made;
//   a copy is used only while it was made from the code the function holds
//   now, so code put in its place is rewritten afresh. Calls find the
//   callee's copy there, with no lookup.

#include <Engine/Bytecode/InstanceFields.h>
#include <Engine/Bytecode/Opcodes.h>
#include <Engine/Bytecode/Types.h>

#include <vector>

// Rewritten forms, numbered after the real opcodes. They exist only in
// rewritten copies; original code holding such a byte is refused.
#define QUICK_OPCODE_LIST(X)     \
    X(OPQ_GET_GLOBAL)            \
    X(OPQ_GET_PROPERTY)          \
    X(OPQ_SET_PROPERTY)          \
    X(OPQ_INVOKE)                \
    X(OPQ_GET_LOCAL2)            \
    X(OPQ_LOCAL_CONST_LESS_JIF)  \
    X(OPQ_LOCAL_CONST_LESS_EQUAL_JIF) \
    X(OPQ_LOCAL_CONST_GREATER_JIF) \
    X(OPQ_LOCAL_CONST_GREATER_EQUAL_JIF) \
    X(OPQ_LOCAL_CONST_EQUAL_JIF) \
    X(OPQ_LOCAL_LOCAL_LESS_JIF)  \
    X(OPQ_LESS_JIF)              \
    X(OPQ_EQUAL_JIF)             \
    X(OPQ_INC_LOCAL_POP)         \
    X(OPQ_DEC_LOCAL_POP)         \
    X(OPQ_SET_LOCAL_POP)         \
    X(OPQ_ADD_SET_LOCAL_POP)     \
    X(OPQ_RETURN_LOCAL)          \
    X(OPQ_LOCAL_GET_PROPERTY)    \
    X(OPQ_LOCAL_COPY_GET_PROPERTY) \
    X(OPQ_SET_PROPERTY_POP)      \
    X(OPQ_CONST_RETURN)          \
    X(OPQ_NULL_RETURN)           \
    X(OPQ_LOCAL_CONST_LESS_JIF_JUMP) \
    X(OPQ_JUMP_BACK_INC_LOCAL)   \
    X(OPQ_ACCUMULATE_LOCAL_CONST_BW_AND) \
    X(OPQ_ACCUMULATE_LOCAL_CONST_ADD) \
    X(OPQ_NULL_EQUAL_JIF)        \
    X(OPQ_NULL_EQUAL_NOT_JIF)    \
    X(OPQ_LOCAL_BOOL_EQUAL_JIF)  \
    X(OPQ_LOCAL_BOOL_GREATER_JIF) \
    X(OPQ_LOCAL_BOOL_LESS_JIF)   \
    X(OPQ_FOR_LOOP_INC_LESS)     \
    X(OPQ_CASE_CONST)            \
    X(OPQ_CASE_BOOL)             \
    X(OPQ_LOCAL_LOCAL_GET_ELEMENT) \
    X(OPQ_SET_ELEMENT_POP)       \
    X(OPQ_CONST_SET_LOCAL_POP)   \
    X(OPQ_BOOL_SET_LOCAL_POP)    \
    X(OPQ_FOREACH_ARRAY_STEP)

// The integer operators that fused forms compute in place: the opcode's
// name, the result of x op y, and the condition on y under which the fast
// case holds (division by zero raises its error the ordinary way). Each has
// nine forms, all with integer operands only (the compiler writes the
// literals 1 and 0 as TRUE and FALSE, whence the BOOL forms):
//   OPQ_CONST_op        CONSTANT k; op                 top = top op k
//   OPQ_LOCAL_op        GET_LOCAL a; op                top = top op a
//   OPQ_LOCAL_CONST_op  GET_LOCAL a; CONSTANT k; op    push a op k
//   OPQ_BOOL_op         TRUE or FALSE; op              top = top op 1 or 0
//   OPQ_LOCAL_BOOL_op   GET_LOCAL a; TRUE or FALSE; op push a op 1 or 0
//   OPQ_CONST_SET_op    CONSTANT k; op; SET_LOCAL s; POP   s = top op k, popped
//   OPQ_LOCAL_CONST_SET_op  GET_LOCAL a; CONSTANT k; op; SET_LOCAL s; POP   s = a op k
//   OPQ_LOCAL_BOOL_SET_op   GET_LOCAL a; TRUE or FALSE; op; SET_LOCAL s; POP   s = a op 1 or 0
//   OPQ_LOCAL_LOCAL_SET_op  GET_LOCAL a; GET_LOCAL b; op; SET_LOCAL s; POP     s = a op b
// The last three are whole statements such as `x += 3;` or `y = x & 7;`,
// which then leave the stack alone.
#define FUSED_ARITHMETIC_LIST(X)              \
    X(ADD, WrapAdd(x, y), true)               \
    X(SUBTRACT, WrapSub(x, y), true)          \
    X(MULTIPLY, WrapMul(x, y), true)          \
    X(DIVIDE, x / y, y > 0)                   \
    X(MODULO, x % y, y > 0)                   \
    X(BW_AND, x & y, true)                    \
    X(BW_OR, x | y, true)                     \
    X(BW_XOR, x ^ y, true)                    \
    X(BITSHIFT_LEFT, ShiftLeft(x, y), true)   \
    X(BITSHIFT_RIGHT, ShiftRight(x, y), true)

// The ordering comparisons that fused forms test against a literal and
// branch on, with any two plain numbers (integers compare as integers, a
// decimal makes both decimals, as the value operators do):
//   OPQ_CONST_op_JIF    CONSTANT k; op; JUMP_IF_FALSE d; POP
//   OPQ_BOOL_op_JIF     TRUE or FALSE; op; JUMP_IF_FALSE d; POP
// as a condition on the value on top, such as `Math.Sin(a) > 0`, and
//   OPQ_CONST_op_OR     CONSTANT k; op; JUMP_IF_FALSE d; JUMP e
//   OPQ_BOOL_op_OR      TRUE or FALSE; op; JUMP_IF_FALSE d; JUMP e
// as the left operand of `||`, such as `x < 0 || x > 100`.
#define FUSED_COMPARISON_LIST(X) \
    X(LESS, <)                   \
    X(GREATER, >)                \
    X(LESS_EQUAL, <=)            \
    X(GREATER_EQUAL, >=)

// The operators of the fused statement `local.f op= operand;`, with the
// integer result and the decimal operator (plain numbers only; anything
// else runs the statement's instructions). Three forms each, by operand:
//   OPQ_FIELD_LOCAL_FIELD_op  GET_LOCAL s; COPY 1; GET_PROPERTY f; GET_LOCAL t;
//                             GET_PROPERTY g; op; SET_PROPERTY f; POP
//   OPQ_FIELD_CONST_op        GET_LOCAL s; COPY 1; GET_PROPERTY f; CONSTANT k;
//                             op; SET_PROPERTY f; POP
//   OPQ_FIELD_ONE_op          GET_LOCAL s; COPY 1; GET_PROPERTY f; TRUE; op;
//                             SET_PROPERTY f; POP   (the literal 1)
// such as `this.X += this.XSpeed;` or `o.Timer -= 1;`, the steps of nearly
// every moving entity. The same forms stand for `local.f = local.f op
// operand;`, whose GET_LOCAL s in place of COPY 1 has the same size.
#define FUSED_FIELD_UPDATE_LIST(X) \
    X(ADD, WrapAdd, +)             \
    X(SUBTRACT, WrapSub, -)        \
    X(MULTIPLY, WrapMul, *)

enum QuickOpCode : uint8 {
    OPQ_FIRST = OP_COUNT - 1,
#define QUICK_ENUM(name) name,
    QUICK_OPCODE_LIST(QUICK_ENUM)
#undef QUICK_ENUM
#define QUICK_ARITHMETIC_ENUM(name, expr, fast) \
    OPQ_CONST_##name, OPQ_LOCAL_##name, OPQ_LOCAL_CONST_##name, OPQ_BOOL_##name, OPQ_LOCAL_BOOL_##name, \
        OPQ_CONST_SET_##name, OPQ_LOCAL_CONST_SET_##name, OPQ_LOCAL_BOOL_SET_##name, OPQ_LOCAL_LOCAL_SET_##name,
    FUSED_ARITHMETIC_LIST(QUICK_ARITHMETIC_ENUM)
#undef QUICK_ARITHMETIC_ENUM
#define QUICK_COMPARISON_ENUM(name, op) \
    OPQ_CONST_##name##_JIF, OPQ_BOOL_##name##_JIF, OPQ_CONST_##name##_OR, OPQ_BOOL_##name##_OR,
    FUSED_COMPARISON_LIST(QUICK_COMPARISON_ENUM)
#undef QUICK_COMPARISON_ENUM
#define QUICK_FIELD_UPDATE_ENUM(name, integer, decimal) \
    OPQ_FIELD_LOCAL_FIELD_##name, OPQ_FIELD_CONST_##name, OPQ_FIELD_ONE_##name,
    FUSED_FIELD_UPDATE_LIST(QUICK_FIELD_UPDATE_ENUM)
#undef QUICK_FIELD_UPDATE_ENUM
    OPQ_END
};

static_assert(OPQ_END <= 256, "rewritten forms must fit in an opcode byte");

struct FunctionRuntime;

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

// Receiver classes a method call remembers at once: a call on a list of
// shapes of a few kinds finds each kind's method without a new walk.
#define METHOD_CACHE_WAYS 4

// One inline cache. Every cached form uses the fields it needs.
struct InlineCache {
    uint32 Hash;
    // Globals: slot in Map, with the versions of Globals and Constants.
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
    // Instance fields (reads, writes, and the field test of method calls).
    FieldCache Field;
};

struct FunctionRuntime {
    ObjFunction* Function;
    const uint8* Source; // the code this copy was made from
    int32 Count;
    uint8* Code;         // the rewritten copy, Count bytes
    std::vector<InlineCache> Caches;

    // Null when the code cannot be walked soundly (a byte that is no
    // opcode, operands past the end, a jump into an instruction's
    // operands); such functions run on the original code.
    static FunctionRuntime* Create(ObjFunction* function);
    ~FunctionRuntime();
};

#endif /* ENGINE_BYTECODE_FUNCTIONRUNTIME_H */
