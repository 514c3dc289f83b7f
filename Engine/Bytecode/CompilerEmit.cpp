// Code emission primitives: every construct writes its code through these,
// so they fix the operand byte order, the line entry of every code byte,
// how names become hashes and how jumps are measured.

#include <Engine/Bytecode/Compiler.h>

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Hashing/Murmur.h>

Chunk* Compiler::CurrentChunk() {
    return &Function->Chunk;
}

int Compiler::CodePointer() {
    return CurrentChunk()->Count;
}

void Compiler::EmitByte(uint8 byte) {
    // Column of the token consumed last in the high half, its line in the low.
    int line = (int)(((uint32)(parser.Previous.Pos & 0xFFFF) << 16) | (uint32)(parser.Previous.Line & 0xFFFF));
    CurrentChunk()->Write(byte, line);
}

void Compiler::EmitBytes(uint8 a, uint8 b) {
    EmitByte(a);
    EmitByte(b);
}

void Compiler::EmitUint16(uint16 value) {
    EmitByte((uint8)(value & 0xFF));
    EmitByte((uint8)(value >> 8));
}

void Compiler::EmitUint32(uint32 value) {
    EmitByte((uint8)(value & 0xFF));
    EmitByte((uint8)((value >> 8) & 0xFF));
    EmitByte((uint8)((value >> 16) & 0xFF));
    EmitByte((uint8)(value >> 24));
}

uint32 Compiler::GetHash(Token token) {
    return Murmur::EncryptData(token.Start, (size_t)token.Length);
}

uint32 Compiler::GetHash(const char* text) {
    return Murmur::EncryptData(text, strlen(text));
}

void Compiler::EmitStringHash(Token token) {
    uint32 hash = GetHash(token);
    if (TokenMap && !TokenMap->Exists(hash))
        TokenMap->Put(hash, token);
    EmitUint32(hash);
}

void Compiler::EmitStringHash(const char* text) {
    Token token;
    token.Type = TOKEN_IDENTIFIER;
    token.Start = (char*)text;
    token.Length = (int)strlen(text);
    token.Line = parser.Previous.Line;
    token.Pos = parser.Previous.Pos;
    EmitStringHash(token);
}

// Constants are shared by identity. Decimals count as the same only with
// the same bits: 0.0 and -0.0 compare equal, yet print and divide
// differently, so sharing one for the other would change what code does.
static bool SameConstant(VMValue a, VMValue b) {
    if (IS_DECIMAL(a) && IS_DECIMAL(b))
        return memcmp(&a.as.Decimal, &b.as.Decimal, sizeof(float32)) == 0;
    return ValuesEqual(a, b);
}

static Compiler::ConstantKey KeyOf(VMValue value) {
    Compiler::ConstantKey key = {value.Type, 0};
    if (IS_INTEGER(value))
        key.Bits = (uint32)AS_INTEGER(value);
    else if (IS_DECIMAL(value))
        memcpy(&key.Bits, &value.as.Decimal, sizeof(float32));
    else if (IS_OBJECT(value))
        key.Bits = (uint64)(uintptr_t)AS_OBJECT(value);
    else if (IS_LINKED_INTEGER(value))
        key.Bits = (uint64)(uintptr_t)value.as.LinkedInteger;
    else if (IS_LINKED_DECIMAL(value))
        key.Bits = (uint64)(uintptr_t)value.as.LinkedDecimal;
    return key;
}

int Compiler::GetConstantIndex(VMValue value) {
    std::vector<VMValue>* constants = CurrentChunk()->Constants;
    ConstantKey key = KeyOf(value);
    auto found = ConstantIndex.find(key);
    if (found != ConstantIndex.end() && (size_t)found->second < constants->size() &&
        SameConstant((*constants)[(size_t)found->second], value))
        return found->second;
    int index = CurrentChunk()->AddConstant(value);
    ConstantIndex[key] = index;
    return index;
}

int Compiler::EmitConstant(VMValue value) {
    int index = GetConstantIndex(value);
    EmitByte(OP_CONSTANT);
    EmitUint32((uint32)index);
    return index;
}

int Compiler::EmitJump(uint8 op) {
    EmitByte(op);
    EmitUint16(0xFFFF);
    return CodePointer() - 2;
}

void Compiler::PatchJump(int offset) {
    int distance = CodePointer() - offset - 2;
    if (distance > 0xFFFF) {
        Error("Too much code to jump over.");
        return;
    }
    PatchJump(offset, distance);
}

void Compiler::PatchJump(int offset, int distance) {
    if (offset < 0 || offset + 2 > CodePointer())
        return;
    CodeWriteUInt16(CurrentChunk()->Code + offset, (uint16)distance);
}

void Compiler::EmitLoop(int loopStart) {
    EmitByte(OP_JUMP_BACK);
    int distance = CodePointer() - loopStart + 2;
    if (distance > 0xFFFF) {
        Error("Loop body too large.");
        distance = 0xFFFF;
    }
    EmitUint16((uint16)distance);
}

void Compiler::EmitCopy(uint8 count) {
    EmitBytes(OP_COPY, count);
}

void Compiler::EmitCall(Token name, int argumentCount, bool isSuper) {
    EmitBytes(OP_INVOKE, (uint8)argumentCount);
    EmitStringHash(name);
    EmitByte(isSuper ? 1 : 0);
}

void Compiler::EmitCall(const char* name, int argumentCount, bool isSuper) {
    EmitBytes(OP_INVOKE, (uint8)argumentCount);
    EmitStringHash(name);
    EmitByte(isSuper ? 1 : 0);
}

void Compiler::EmitGetOperation(uint8 op, int argument, Token name) {
    switch (op) {
    case OP_GET_GLOBAL:
    case OP_GET_PROPERTY:
        EmitByte(op);
        EmitStringHash(name);
        break;
    case OP_GET_LOCAL:
        EmitBytes(op, (uint8)argument);
        break;
    case OP_GET_MODULE_LOCAL:
        EmitByte(op);
        EmitUint16((uint16)argument);
        break;
    case OP_GET_ELEMENT:
        EmitByte(op);
        break;
    }
}

void Compiler::EmitSetOperation(uint8 op, int argument, Token name) {
    switch (op) {
    case OP_SET_GLOBAL:
    case OP_SET_PROPERTY:
        EmitByte(op);
        EmitStringHash(name);
        break;
    case OP_SET_LOCAL:
        EmitBytes(op, (uint8)argument);
        break;
    case OP_SET_MODULE_LOCAL:
        EmitByte(op);
        EmitUint16((uint16)argument);
        break;
    case OP_SET_ELEMENT:
        EmitByte(op);
        break;
    }
}

void Compiler::EmitAssignmentToken(Token token) {
    switch (token.Type) {
    case TOKEN_ASSIGNMENT_PLUS:
        EmitByte(OP_ADD);
        break;
    case TOKEN_ASSIGNMENT_MINUS:
        EmitByte(OP_SUBTRACT);
        break;
    case TOKEN_ASSIGNMENT_MULTIPLY:
        EmitByte(OP_MULTIPLY);
        break;
    case TOKEN_ASSIGNMENT_DIVISION:
        EmitByte(OP_DIVIDE);
        break;
    case TOKEN_ASSIGNMENT_MODULO:
        EmitByte(OP_MODULO);
        break;
    case TOKEN_ASSIGNMENT_BITWISE_LEFT:
        EmitByte(OP_BITSHIFT_LEFT);
        break;
    case TOKEN_ASSIGNMENT_BITWISE_RIGHT:
        EmitByte(OP_BITSHIFT_RIGHT);
        break;
    case TOKEN_ASSIGNMENT_BITWISE_AND:
        EmitByte(OP_BW_AND);
        break;
    case TOKEN_ASSIGNMENT_BITWISE_OR:
        EmitByte(OP_BW_OR);
        break;
    case TOKEN_ASSIGNMENT_BITWISE_XOR:
        EmitByte(OP_BW_XOR);
        break;
    case TOKEN_INCREMENT:
        EmitByte(OP_INCREMENT);
        break;
    case TOKEN_DECREMENT:
        EmitByte(OP_DECREMENT);
        break;
    }
}

void Compiler::EmitReturn() {
    if (Type == 2)
        EmitBytes(OP_GET_LOCAL, 0);
    else
        EmitByte(OP_NULL);
    EmitByte(OP_RETURN);
}

// ---------------------------------------------------------------- owned objects

void Compiler::KeepObject(Obj* object) {
    if (!object)
        return;
    size_t size = ObjectRecordSize(object->Type);

    bool locked = ScriptManager::Lock();
    // A new object is the list head unless another thread allocated since.
    Obj** link = &GarbageCollector::RootObject;
    while (*link && *link != object)
        link = &(*link)->Next;
    if (*link) {
        *link = object->Next;
        GarbageCollector::GarbageSize -= size;
    }
    if (locked)
        ScriptManager::Unlock();

    object->Next = NULL;
    OwnedObjects.push_back(object);
}

void Compiler::FreeOwnedObjects() {
    for (Obj* object : OwnedObjects) {
        FreeObjectParts(object);
        FreeObjectBlock(object);
    }
    OwnedObjects.clear();
}
