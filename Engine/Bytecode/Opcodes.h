#ifndef ENGINE_BYTECODE_OPCODES_H
#define ENGINE_BYTECODE_OPCODES_H

// The instruction set of compiled script code, defined once.
//
// Code is a byte stream: one opcode byte, then that instruction's operands,
// with no padding. Multi-byte operands are little-endian and sit at any
// byte offset, so they are read only through the Code* accessors below,
// never through a cast pointer.
//
// OPCODE_LIST is the one table. Each row is X(name, operand layout,
// emitted), in opcode-number order; the enum, opcodeNames, the layouts,
// the sizes and the emitted flags are all derived from it, and so are the
// verifier's and the disassembler's walks. Adding an opcode means adding
// one row at the end (numbers are stored in compiled files, so rows never
// move).
//
// "emitted" is false for opcodes the compiler never produces. The verifier
// refuses some of them outright (see BytecodeVerifier.h).

#include <Engine/Includes/Standard.h>

// Operand layouts. The comment gives the operand bytes after the opcode.
enum OpcodeFormat : uint8 {
    OPFMT_NONE,         // -
    OPFMT_CONSTANT,     // u32 constant index
    OPFMT_HASH,         // u32 name hash
    OPFMT_LOCAL,        // u8 local slot
    OPFMT_COUNT,        // u8 count (arguments, values to pop or copy)
    OPFMT_FUNCTION,     // u8 function index
    OPFMT_METHOD,       // u8 function index, u32 name hash
    OPFMT_CLASS,        // u32 name hash, u8 flag
    OPFMT_INVOKE,       // u8 argument count, u32 name hash, u8 super flag
    OPFMT_JUMP,         // u16 forward distance from the end of the operand
    OPFMT_JUMP_BACK,    // u16 backward distance from the end of the operand
    OPFMT_WITH,         // u8 mode, [u8 slot when mode 3], u16 distance
    OPFMT_ELEMENTS,     // u32 element or pair count
    OPFMT_MODULE_LOCAL, // u16 module local index
    OPFMT_OFFSET,       // u16 offset from the function's first code byte
    OPFMT_SWITCH_TABLE, // u16 n, n x {u8 constant, u16 distance}, then a 3-byte instruction
    OPFMT_SWITCH,       // u16 length, u16 n, n x {u8 kind, u16 distance, by kind: u8 | u8 | u32 | -}
};

#define OPCODE_LIST(X)                              \
    X(OP_ERROR, OPFMT_NONE, false)                  \
    X(OP_CONSTANT, OPFMT_CONSTANT, true)            \
    X(OP_DEFINE_GLOBAL, OPFMT_HASH, true)           \
    X(OP_GET_PROPERTY, OPFMT_HASH, true)            \
    X(OP_SET_PROPERTY, OPFMT_HASH, true)            \
    X(OP_GET_GLOBAL, OPFMT_HASH, true)              \
    X(OP_SET_GLOBAL, OPFMT_HASH, true)              \
    X(OP_GET_LOCAL, OPFMT_LOCAL, true)              \
    X(OP_SET_LOCAL, OPFMT_LOCAL, true)              \
    X(OP_PRINT_STACK, OPFMT_NONE, false)            \
    X(OP_INHERIT, OPFMT_HASH, true)                 \
    X(OP_RETURN, OPFMT_NONE, true)                  \
    X(OP_METHOD, OPFMT_METHOD, true)                \
    X(OP_CLASS, OPFMT_CLASS, true)                  \
    X(OP_CALL, OPFMT_COUNT, true)                   \
    X(OP_SUPER, OPFMT_NONE, false)                  \
    X(OP_INVOKE, OPFMT_INVOKE, true)                \
    X(OP_JUMP, OPFMT_JUMP, true)                    \
    X(OP_JUMP_IF_FALSE, OPFMT_JUMP, true)           \
    X(OP_JUMP_BACK, OPFMT_JUMP_BACK, true)          \
    X(OP_POP, OPFMT_NONE, true)                     \
    X(OP_COPY, OPFMT_COUNT, true)                   \
    X(OP_ADD, OPFMT_NONE, true)                     \
    X(OP_SUBTRACT, OPFMT_NONE, true)                \
    X(OP_MULTIPLY, OPFMT_NONE, true)                \
    X(OP_DIVIDE, OPFMT_NONE, true)                  \
    X(OP_MODULO, OPFMT_NONE, true)                  \
    X(OP_NEGATE, OPFMT_NONE, true)                  \
    X(OP_INCREMENT, OPFMT_NONE, true)               \
    X(OP_DECREMENT, OPFMT_NONE, true)               \
    X(OP_BITSHIFT_LEFT, OPFMT_NONE, true)           \
    X(OP_BITSHIFT_RIGHT, OPFMT_NONE, true)          \
    X(OP_NULL, OPFMT_NONE, true)                    \
    X(OP_TRUE, OPFMT_NONE, true)                    \
    X(OP_FALSE, OPFMT_NONE, true)                   \
    X(OP_BW_NOT, OPFMT_NONE, true)                  \
    X(OP_BW_AND, OPFMT_NONE, true)                  \
    X(OP_BW_OR, OPFMT_NONE, true)                   \
    X(OP_BW_XOR, OPFMT_NONE, true)                  \
    X(OP_LG_NOT, OPFMT_NONE, true)                  \
    X(OP_LG_AND, OPFMT_NONE, false)                 \
    X(OP_LG_OR, OPFMT_NONE, false)                  \
    X(OP_EQUAL, OPFMT_NONE, true)                   \
    X(OP_EQUAL_NOT, OPFMT_NONE, true)               \
    X(OP_GREATER, OPFMT_NONE, true)                 \
    X(OP_GREATER_EQUAL, OPFMT_NONE, true)           \
    X(OP_LESS, OPFMT_NONE, true)                    \
    X(OP_LESS_EQUAL, OPFMT_NONE, true)              \
    X(OP_PRINT, OPFMT_NONE, true)                   \
    X(OP_ENUM_NEXT, OPFMT_NONE, true)               \
    X(OP_SAVE_VALUE, OPFMT_NONE, true)              \
    X(OP_LOAD_VALUE, OPFMT_NONE, true)              \
    X(OP_WITH, OPFMT_WITH, true)                    \
    X(OP_GET_ELEMENT, OPFMT_NONE, true)             \
    X(OP_SET_ELEMENT, OPFMT_NONE, true)             \
    X(OP_NEW_ARRAY, OPFMT_ELEMENTS, true)           \
    X(OP_NEW_MAP, OPFMT_ELEMENTS, true)             \
    X(OP_SWITCH_TABLE, OPFMT_SWITCH_TABLE, false)   \
    X(OP_FAILSAFE, OPFMT_OFFSET, false)             \
    X(OP_EVENT, OPFMT_FUNCTION, true)               \
    X(OP_TYPEOF, OPFMT_NONE, true)                  \
    X(OP_NEW, OPFMT_COUNT, true)                    \
    X(OP_IMPORT, OPFMT_CONSTANT, true)              \
    X(OP_SWITCH, OPFMT_SWITCH, false)               \
    X(OP_POPN, OPFMT_COUNT, true)                   \
    X(OP_HAS_PROPERTY, OPFMT_HASH, true)            \
    X(OP_IMPORT_MODULE, OPFMT_CONSTANT, true)       \
    X(OP_ADD_ENUM, OPFMT_HASH, true)                \
    X(OP_NEW_ENUM, OPFMT_HASH, true)                \
    X(OP_GET_SUPERCLASS, OPFMT_NONE, true)          \
    X(OP_GET_MODULE_LOCAL, OPFMT_MODULE_LOCAL, true) \
    X(OP_SET_MODULE_LOCAL, OPFMT_MODULE_LOCAL, true) \
    X(OP_DEFINE_MODULE_LOCAL, OPFMT_NONE, true)     \
    X(OP_USE_NAMESPACE, OPFMT_HASH, true)

enum OpCode : uint8 {
#define OPCODE_ENUM(name, format, emitted) name,
    OPCODE_LIST(OPCODE_ENUM)
#undef OPCODE_ENUM
    OP_COUNT // bytes from here to 255 are no opcodes
};

static_assert(OP_COUNT == 74, "opcode numbers are stored in compiled files");

// Indexed by opcode; only the disassembler prints these.
inline constexpr const char* opcodeNames[OP_COUNT] = {
#define OPCODE_NAME(name, format, emitted) #name,
    OPCODE_LIST(OPCODE_NAME)
#undef OPCODE_NAME
};

inline constexpr OpcodeFormat opcodeFormats[OP_COUNT] = {
#define OPCODE_FORMAT(name, format, emitted) format,
    OPCODE_LIST(OPCODE_FORMAT)
#undef OPCODE_FORMAT
};

inline constexpr bool opcodeEmitted[OP_COUNT] = {
#define OPCODE_EMITTED(name, format, emitted) emitted,
    OPCODE_LIST(OPCODE_EMITTED)
#undef OPCODE_EMITTED
};

// Size in bytes, opcode included, of an instruction of a fixed-size
// layout. OP_WITH gives its short form (4; mode 3 adds a slot byte) and the
// two switch layouts give 0: their size is read from their operands.
constexpr int GetOpcodeFormatSize(OpcodeFormat format) {
    switch (format) {
    case OPFMT_NONE: return 1;
    case OPFMT_CONSTANT: return 5;
    case OPFMT_HASH: return 5;
    case OPFMT_LOCAL: return 2;
    case OPFMT_COUNT: return 2;
    case OPFMT_FUNCTION: return 2;
    case OPFMT_METHOD: return 6;
    case OPFMT_CLASS: return 6;
    case OPFMT_INVOKE: return 7;
    case OPFMT_JUMP: return 3;
    case OPFMT_JUMP_BACK: return 3;
    case OPFMT_WITH: return 4;
    case OPFMT_ELEMENTS: return 5;
    case OPFMT_MODULE_LOCAL: return 3;
    case OPFMT_OFFSET: return 3;
    case OPFMT_SWITCH_TABLE: return 0;
    case OPFMT_SWITCH: return 0;
    }
    return 0;
}

// OP_WITH modes.
enum {
    WITH_MODE_START = 0,      // receiver goes into slot 0
    WITH_MODE_STEP = 1,       // next receiver, jump back to the body
    WITH_MODE_END = 2,        // close the loop; its distance is unused
    WITH_MODE_START_SLOT = 3, // receiver goes into the slot operand
};

// Unaligned little-endian operand access. Written byte by byte so that the
// compiler turns each into one plain load or store on little-endian
// machines without ever assuming alignment.
static inline uint16 CodeReadUInt16(const uint8* p) {
    return (uint16)(p[0] | (p[1] << 8));
}
static inline uint32 CodeReadUInt32(const uint8* p) {
    return (uint32)p[0] | ((uint32)p[1] << 8) | ((uint32)p[2] << 16) | ((uint32)p[3] << 24);
}
static inline int16 CodeReadSInt16(const uint8* p) {
    return (int16)CodeReadUInt16(p);
}
static inline int32 CodeReadSInt32(const uint8* p) {
    return (int32)CodeReadUInt32(p);
}
static inline void CodeWriteUInt16(uint8* p, uint16 v) {
    p[0] = (uint8)v;
    p[1] = (uint8)(v >> 8);
}
static inline void CodeWriteUInt32(uint8* p, uint32 v) {
    p[0] = (uint8)v;
    p[1] = (uint8)(v >> 8);
    p[2] = (uint8)(v >> 16);
    p[3] = (uint8)(v >> 24);
}

// The size of an instruction as the compiler's own tables know it: the
// layout size for every emitted opcode, 4 for OP_WITH whatever its mode,
// and 1 for opcodes the compiler never emits and for bytes of 74 and above.
// Callers that walk only compiler output (constant folding, the listing)
// may use it; anything that walks code it did not just emit uses the
// position form below.
static inline int GetTotalOpcodeSize(uint8 op) {
    if (op >= OP_COUNT || !opcodeEmitted[op])
        return 1;
    return GetOpcodeFormatSize(opcodeFormats[op]);
}

// The true size of the instruction at `code`, of which `remaining` bytes
// (the opcode included) are readable: 5 for OP_WITH in mode 3, the
// operand-given size of the switch tables, the layout size otherwise. -1
// when the byte is no opcode or when the bytes needed to tell the size lie
// beyond `remaining`. The size may exceed `remaining` for fixed layouts;
// the caller checks that the whole instruction fits.
static inline int GetTotalOpcodeSize(const uint8* code, int64 remaining) {
    if (remaining < 1 || code[0] >= OP_COUNT)
        return -1;
    OpcodeFormat format = opcodeFormats[code[0]];
    switch (format) {
    case OPFMT_WITH:
        if (remaining < 2)
            return -1;
        return code[1] == WITH_MODE_START_SLOT ? 5 : 4;
    case OPFMT_SWITCH_TABLE: {
        if (remaining < 3)
            return -1;
        int64 size = 3 + (int64)CodeReadUInt16(code + 1) * 3 + 3;
        return (int)size;
    }
    case OPFMT_SWITCH: {
        if (remaining < 5)
            return -1;
        uint16 entries = CodeReadUInt16(code + 3);
        int64 at = 5;
        for (uint16 i = 0; i < entries; i++) {
            if (at + 3 > remaining)
                return -1;
            uint8 kind = code[at];
            at += 3;
            if (kind == 0 || kind == 1)
                at += 1;
            else if (kind == 2)
                at += 4;
        }
        return (int)at;
    }
    default:
        return GetOpcodeFormatSize(format);
    }
}

#endif /* ENGINE_BYTECODE_OPCODES_H */
