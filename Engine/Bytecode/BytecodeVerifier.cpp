// The check of compiled code before it runs, so that the interpreter can read
// operands without bounds tests.

#include <Engine/Bytecode/BytecodeVerifier.h>
#include <Engine/Bytecode/Opcodes.h>
#include <Engine/Diagnostics/Log.h>

#include <cstdarg>

// Declared apart from its definition because the attribute cannot follow the declarator of a
// definition. It makes the compiler check the arguments from the fourth on against the format,
// which is the third.
static bool Refuse(int32 functionIndex, int32 offset, const char* format, ...) __attribute__((format(printf, 3, 4)));
static bool Refuse(int32 functionIndex, int32 offset, const char* format, ...) {
    char reason[160];
    va_list args;
    va_start(args, format);
    // A reason longer than 159 characters is cut, and still ends in a NUL.
    vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    Log::Print(Log::LOG_ERROR, "Invalid bytecode in function %d at offset %d: %s", functionIndex, offset, reason);
    return false;
}

namespace {
struct Jump {
    // Held in 64 bits so that a target before the code stays negative and one beyond it cannot
    // wrap; the range is tested only after the walk.
    int64 Target;
    int32 At; // the jumping instruction, for the message
};
}

bool BytecodeVerifier::VerifyCode(const uint8* code, int32 count, const uint8* stringConstants,
    int32 constantCount, int32 functionCount, int32 functionIndex) {
    if (count <= 0 || !code)
        return Refuse(functionIndex, 0, "function has no code");

    // Marks the offsets where an instruction begins. Jumps are judged in a second pass, because a
    // forward target has not been walked yet when its jump is met.
    std::vector<uint8> starts((size_t)count, 0);
    std::vector<Jump> jumps;
    int32 last = 0;

    for (int32 at = 0; at < count;) {
        uint8 op = code[at];
        // Must come first, since the opcode indexes the name and format tables below.
        if (op >= OP_COUNT)
            return Refuse(functionIndex, at, "unknown opcode %d", op);
        switch (op) {
        case OP_ERROR:
        case OP_SUPER:
        case OP_SWITCH_TABLE:
        case OP_SWITCH:
        case OP_FAILSAFE:
            return Refuse(functionIndex, at, "%s is not allowed", opcodeNames[op]);
        default:
            break;
        }

        int64 remaining = (int64)count - at;
        int size = GetTotalOpcodeSize(code + at, remaining);
        // No operand is read before this test. A size below 1 would also keep the walk from
        // advancing. With 2 bytes left, an instruction of 5 is refused.
        if (size < 1 || size > remaining)
            return Refuse(functionIndex, at, "operands of %s run past the end of the code", opcodeNames[op]);
        starts[(size_t)at] = 1;
        last = at;

        const uint8* operands = code + at + 1;
        // Jump distances count from the byte after the instruction. A 3-byte jump at offset 10 has
        // its end at 13, so a distance of 4 leads to 17 forward or 9 back.
        int64 end = (int64)at + size;
        switch (opcodeFormats[op]) {
        case OPFMT_CONSTANT: {
            uint32 index = CodeReadUInt32(operands);
            if (index >= (uint32)constantCount)
                return Refuse(functionIndex, at, "constant %u of %s is out of range (%d constants)", index,
                    opcodeNames[op], constantCount);
            // Reads the flag only after the range test, so a function without constants may pass a
            // null array.
            if ((op == OP_IMPORT || op == OP_IMPORT_MODULE) && !stringConstants[index])
                return Refuse(functionIndex, at, "%s names a constant that is not a string", opcodeNames[op]);
            break;
        }
        case OPFMT_LOCAL:
            if (operands[0] >= MaxLocalSlots)
                return Refuse(functionIndex, at, "local slot %d is out of range", operands[0]);
            break;
        case OPFMT_FUNCTION:
        case OPFMT_METHOD:
            if ((int32)operands[0] >= functionCount)
                return Refuse(functionIndex, at, "function %d of %s is out of range (%d functions)", operands[0],
                    opcodeNames[op], functionCount);
            break;
        case OPFMT_ELEMENTS: {
            // Widened before doubling: 0x80000000 map entries make 0x100000000 values, where 32
            // bits would wrap to 0 and pass.
            uint64 values = CodeReadUInt32(operands);
            if (op == OP_NEW_MAP)
                values *= 2;
            if (values > MaxStackValues)
                return Refuse(functionIndex, at, "%s of %u entries exceeds the stack", opcodeNames[op],
                    CodeReadUInt32(operands));
            break;
        }
        case OPFMT_JUMP:
            jumps.push_back({end + CodeReadUInt16(operands), at});
            break;
        case OPFMT_JUMP_BACK:
            jumps.push_back({end - CodeReadUInt16(operands), at});
            break;
        case OPFMT_WITH: {
            uint8 mode = operands[0];
            if (mode > WITH_MODE_START_SLOT)
                return Refuse(functionIndex, at, "OP_WITH has unknown mode %d", mode);
            if (mode == WITH_MODE_START_SLOT && operands[1] >= MaxLocalSlots)
                return Refuse(functionIndex, at, "local slot %d is out of range", operands[1]);
            // The distance is taken from the last two bytes of the instruction, because a slot
            // byte may or may not stand between it and the mode.
            uint16 distance = CodeReadUInt16(code + end - 2);
            if (mode == WITH_MODE_START || mode == WITH_MODE_START_SLOT)
                jumps.push_back({end + distance, at});
            else if (mode == WITH_MODE_STEP)
                jumps.push_back({end - distance, at});
            // The end of a loop carries an unused distance.
            break;
        }
        default:
            break;
        }
        at = (int32)end;
    }

    for (const Jump& jump : jumps) {
        // The range tests guard the lookup in starts. A target equal to count is refused too, as
        // nothing stands there to run.
        if (jump.Target < 0 || jump.Target >= count || !starts[(size_t)jump.Target])
            return Refuse(functionIndex, jump.At, "%s jumps to %lld, which is no instruction of the code",
                opcodeNames[code[jump.At]], (long long)jump.Target);
    }

    // The walk has made sure that this is the start of the last instruction. Any other instruction
    // there, a conditional jump included, could let execution go on beyond the code.
    uint8 lastOp = code[last];
    if (lastOp != OP_RETURN && lastOp != OP_JUMP && lastOp != OP_JUMP_BACK)
        return Refuse(functionIndex, last, "the code can run past its end after %s", opcodeNames[lastOp]);
    return true;
}

// Checks a function that already exists as an object, building from its values the same string
// flags that Bytecode::Read builds from its records. A missing constant list counts as an empty
// one.
bool BytecodeVerifier::VerifyFunction(const ObjFunction* function, int32 functionCount, int32 functionIndex) {
    const Chunk& chunk = function->Chunk;
    std::vector<uint8> strings;
    if (chunk.Constants) {
        strings.reserve(chunk.Constants->size());
        for (const VMValue& constant : *chunk.Constants)
            strings.push_back(IS_STRING(constant) ? 1 : 0);
    }
    if (strings.size() > (size_t)INT32_MAX)
        return Refuse(functionIndex, 0, "too many constants");
    return VerifyCode(chunk.Code, chunk.Count, strings.data(), (int32)strings.size(), functionCount, functionIndex);
}

bool BytecodeVerifier::Verify(const std::vector<ObjFunction*>& functions) {
    if (functions.size() > (size_t)INT32_MAX)
        return false;
    // Stops at the first refused function. An empty list passes.
    for (size_t i = 0; i < functions.size(); i++) {
        if (!VerifyFunction(functions[i], (int32)functions.size(), (int32)i))
            return false;
    }
    return true;
}
