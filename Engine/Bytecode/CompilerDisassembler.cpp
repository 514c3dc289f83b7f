// The listing of compiled functions that the [dev] setting "debugCompiler"
// asks for: one line per instruction, through Log::PrintSimple. It runs
// before the file is written, while Compiler::TokenMap still knows the
// identifier texts behind the hashes.

#include <Engine/Bytecode/Compiler.h>

#include <Engine/Bytecode/Values.h>
#include <Engine/Diagnostics/Log.h>

static bool LookUpName(uint32 hash, Token* token) {
    return Compiler::TokenMap && Compiler::TokenMap->GetIfExists(hash, token);
}

void Compiler::DebugChunk(Chunk* chunk, const char* name, int minArity, int arity) {
    if (minArity == arity)
        Log::PrintSimple("== %s (argCount: %d) ==\n", name, arity);
    else
        Log::PrintSimple("== %s (argCount: %d, optArgCount: %d) ==\n", name, arity, arity - minArity);
    Log::PrintSimple("byte   ln\n");

    for (int32 offset = 0; offset < chunk->Count;)
        offset = DebugInstruction(chunk, offset);

    size_t count = chunk->Constants ? chunk->Constants->size() : 0;
    Log::PrintSimple("\nConstants: (%d count)\n", (int)count);
    for (size_t i = 0; i < count; i++) {
        Log::PrintSimple(" %2d '", (int)i);
        // To standard output only, as the printer does without a buffer.
        Values::PrintValue((*chunk->Constants)[i]);
        Log::PrintSimple("'\n");
    }
}

int32 Compiler::DebugInstruction(Chunk* chunk, int32 offset) {
    Log::PrintSimple("%04d ", offset);
    int32 line = chunk->GetLine(offset) & 0xFFFF;
    if (offset > 0 && line == (chunk->GetLine(offset - 1) & 0xFFFF))
        Log::PrintSimple("   | ");
    else
        Log::PrintSimple("%4d ", line);

    uint8 opcode = chunk->Code[offset];
    if (opcode >= OP_COUNT) {
        Log::PrintSimple("Unknown opcode %d\n", opcode);
        return chunk->Count + 1;
    }
    // The operands of a damaged chunk would lie past its end.
    if (offset + GetTotalOpcodeSize(opcode) > chunk->Count) {
        Log::PrintSimple("%s (cut short)\n", opcodeNames[opcode]);
        return chunk->Count + 1;
    }

    switch (opcode) {
    case OP_CONSTANT:
    case OP_IMPORT:
    case OP_IMPORT_MODULE:
        return ConstantInstruction(opcode, chunk, offset);
    case OP_DEFINE_GLOBAL:
    case OP_GET_PROPERTY:
    case OP_SET_PROPERTY:
    case OP_GET_GLOBAL:
    case OP_SET_GLOBAL:
    case OP_INHERIT:
    case OP_HAS_PROPERTY:
    case OP_USE_NAMESPACE:
        return HashInstruction(opcode, chunk, offset);
    case OP_CLASS:
        return ClassInstruction(opcode, chunk, offset);
    case OP_ADD_ENUM:
    case OP_NEW_ENUM:
        return EnumInstruction(opcode, chunk, offset);
    case OP_GET_LOCAL:
    case OP_SET_LOCAL:
        return LocalInstruction(opcode, chunk, offset);
    case OP_CALL:
    case OP_COPY:
    case OP_EVENT:
    case OP_NEW:
    case OP_POPN:
        return ByteInstruction(opcode, chunk, offset);
    case OP_GET_MODULE_LOCAL:
    case OP_SET_MODULE_LOCAL:
        return ShortInstruction(opcode, chunk, offset);
    case OP_METHOD:
        return MethodInstruction(opcode, chunk, offset);
    case OP_INVOKE:
        return InvokeInstruction(opcode, chunk, offset);
    case OP_JUMP:
    case OP_JUMP_IF_FALSE:
        return JumpInstruction(opcode, 1, chunk, offset);
    case OP_JUMP_BACK:
        return JumpInstruction(opcode, -1, chunk, offset);
    case OP_WITH:
        return WithInstruction(opcode, chunk, offset);
    case OP_ERROR:
    case OP_SUPER:
    case OP_SWITCH_TABLE:
    case OP_FAILSAFE:
    case OP_SWITCH:
        Log::PrintSimple("No viewer for opcode %s\n", opcodeNames[opcode]);
        return chunk->Count + 1;
    default:
        return SimpleInstruction(opcode, chunk, offset);
    }
}

int32 Compiler::SimpleInstruction(uint8 opcode, Chunk* chunk, int32 offset) {
    Log::PrintSimple("%s\n", opcodeNames[opcode]);
    return offset + GetTotalOpcodeSize(opcode);
}

int32 Compiler::ConstantInstruction(uint8 opcode, Chunk* chunk, int32 offset) {
    uint32 index = CodeReadUInt32(chunk->Code + offset + 1);
    Log::PrintSimple("%-16s %9d '", opcodeNames[opcode], (int)index);
    if (chunk->Constants && index < chunk->Constants->size())
        Values::PrintValue((*chunk->Constants)[index]);
    Log::PrintSimple("'\n");
    return offset + 5;
}

int32 Compiler::HashInstruction(uint8 opcode, Chunk* chunk, int32 offset) {
    uint32 hash = CodeReadUInt32(chunk->Code + offset + 1);
    Log::PrintSimple("%-16s #%08X", opcodeNames[opcode], hash);
    Token token;
    if (LookUpName(hash, &token))
        Log::PrintSimple(" (%.*s)", token.Length, token.Start);
    Log::PrintSimple("\n");
    return offset + GetTotalOpcodeSize(opcode);
}

int32 Compiler::ByteInstruction(uint8 opcode, Chunk* chunk, int32 offset) {
    Log::PrintSimple("%-16s %9d\n", opcodeNames[opcode], chunk->Code[offset + 1]);
    return offset + 2;
}

int32 Compiler::ShortInstruction(uint8 opcode, Chunk* chunk, int32 offset) {
    Log::PrintSimple("%-16s %9d\n", opcodeNames[opcode], CodeReadUInt16(chunk->Code + offset + 1));
    return offset + 3;
}

int32 Compiler::LocalInstruction(uint8 opcode, Chunk* chunk, int32 offset) {
    uint8 slot = chunk->Code[offset + 1];
    if (slot == 0)
        Log::PrintSimple("%-16s %9d 'this'\n", opcodeNames[opcode], slot);
    else
        Log::PrintSimple("%-16s %9d\n", opcodeNames[opcode], slot);
    return offset + 2;
}

int32 Compiler::MethodInstruction(uint8 opcode, Chunk* chunk, int32 offset) {
    uint8 count = chunk->Code[offset + 1];
    uint32 hash = CodeReadUInt32(chunk->Code + offset + 2);
    Log::PrintSimple("%-13s %2d", opcodeNames[opcode], count);
    Log::PrintSimple(" #%08X", hash);
    Token token;
    if (LookUpName(hash, &token))
        Log::PrintSimple(" (%.*s)", token.Length, token.Start);
    Log::PrintSimple("\n");
    return offset + GetTotalOpcodeSize(opcode);
}

int32 Compiler::JumpInstruction(uint8 opcode, int sign, Chunk* chunk, int32 offset) {
    uint16 distance = CodeReadUInt16(chunk->Code + offset + 1);
    Log::PrintSimple("%-16s %9d -> %d\n", opcodeNames[opcode], offset, offset + 3 + sign * (int)distance);
    return offset + 3;
}

int32 Compiler::WithInstruction(uint8 opcode, Chunk* chunk, int32 offset) {
    uint8 mode = chunk->Code[offset + 1];
    uint8 slot = 0;
    int32 next = offset + 4;
    int32 at = offset + 2;
    if (mode == WITH_MODE_START_SLOT) {
        if (offset + 5 > chunk->Count) {
            Log::PrintSimple("%s (cut short)\n", opcodeNames[opcode]);
            return chunk->Count + 1;
        }
        slot = chunk->Code[offset + 2];
        at = offset + 3;
        next = offset + 5;
    }
    uint16 distance = CodeReadUInt16(chunk->Code + at);
    if (slot != 0)
        Log::PrintSimple("%-16s %1d %7d -> %d\n", opcodeNames[opcode], mode, slot, distance);
    else
        Log::PrintSimple("%-16s %1d %7d 'this' -> %d\n", opcodeNames[opcode], mode, slot, distance);
    return next;
}
