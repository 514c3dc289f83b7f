// Constant folding. After each prefix and infix rule the expression parser
// offers the code just emitted to these rewriters; an operator applied to
// literal operands is replaced by its result, computed here, and the
// integer literals 0 and 1 shrink to one-byte instructions. They never
// parse: they look only at the bytes from the expression's start to the end
// of the code, at most two instructions and an operator.

#include <Engine/Bytecode/Compiler.h>

#include <Engine/Bytecode/CompilerFolding.h>

#include <algorithm>
#include <cmath>

namespace {

struct ValueInstruction {
    VMValue Value;
    int ConstantIndex; // -1 unless the value came from OP_CONSTANT
    int Size;
};

// Reads the value instruction at `offset`: OP_CONSTANT, OP_NULL, OP_TRUE or
// OP_FALSE. False for any other instruction.
bool ReadValueInstruction(Chunk* chunk, int offset, ValueInstruction* out) {
    if (offset < 0 || offset >= chunk->Count)
        return false;
    out->ConstantIndex = -1;
    out->Size = 1;
    switch (chunk->Code[offset]) {
    case OP_CONSTANT: {
        if (offset + 5 > chunk->Count)
            return false;
        uint32 index = CodeReadUInt32(chunk->Code + offset + 1);
        if (index >= chunk->Constants->size())
            return false;
        out->Value = (*chunk->Constants)[index];
        out->ConstantIndex = (int)index;
        out->Size = 5;
        return true;
    }
    case OP_NULL:
        out->Value = NULL_VAL;
        return true;
    case OP_TRUE:
        out->Value = INTEGER_VAL(1);
        return true;
    case OP_FALSE:
        out->Value = INTEGER_VAL(0);
        return true;
    }
    return false;
}

bool IsNumber(VMValue value) {
    return IS_INTEGER(value) || IS_DECIMAL(value);
}

// Drops the constants that the folded expression itself added. They are
// the newest entries of the table, so dropping from the highest index down
// removes exactly them.
void RemoveConstants(Chunk* chunk, int constantCount, int a, int b) {
    int indexes[2] = {a, b == a ? -1 : b};
    std::sort(indexes, indexes + 2, [](int x, int y) { return x > y; });
    for (int index : indexes) {
        if (index >= constantCount && index == (int)chunk->Constants->size() - 1)
            chunk->Constants->pop_back();
    }
}

int32 WrapAdd(int32 a, int32 b) {
    return (int32)((uint32)a + (uint32)b);
}
int32 WrapSubtract(int32 a, int32 b) {
    return (int32)((uint32)a - (uint32)b);
}
int32 WrapMultiply(int32 a, int32 b) {
    return (int32)((uint32)a * (uint32)b);
}

} // namespace

// The literal 0 or 1 that ends at the code's end becomes OP_FALSE or
// OP_TRUE; its constant goes when the expression added it.
static int32 FoldIntegerLiteral(Compiler* compiler, int32 position, int32 constantCount) {
    Chunk* chunk = compiler->CurrentChunk();
    ValueInstruction literal;
    if (chunk->Count - position != 5 || !ReadValueInstruction(chunk, position, &literal) || literal.ConstantIndex < 0)
        return constantCount;
    if (!IS_INTEGER(literal.Value))
        return constantCount;
    int32 value = AS_INTEGER(literal.Value);
    if (value != 0 && value != 1)
        return constantCount;

    chunk->Count = position;
    RemoveConstants(chunk, constantCount, literal.ConstantIndex, -1);
    compiler->EmitByte(value ? OP_TRUE : OP_FALSE);
    return constantCount;
}

int32 Compiler::CheckPrefixOptimize(int32 position, int32 constantCount, ParseFn prefixRule) {
    Chunk* chunk = CurrentChunk();
    if (prefixRule == &Compiler::GetInteger)
        return FoldIntegerLiteral(this, position, constantCount);
    if (prefixRule != &Compiler::GetUnary)
        return constantCount;

    ValueInstruction operand;
    if (!ReadValueInstruction(chunk, position, &operand))
        return constantCount;
    if (position + operand.Size + 1 != chunk->Count)
        return constantCount;

    uint8 op = chunk->Code[position + operand.Size];
    VMValue a = operand.Value;
    VMValue result;
    switch (op) {
    case OP_LG_NOT:
        if (IS_DECIMAL(a)) {
            // As at run time: the logical not of a decimal is a decimal.
            result = DECIMAL_VAL(AS_DECIMAL(a) == 0.0f ? 1.0f : 0.0f);
            break;
        }
        chunk->Count = position;
        RemoveConstants(chunk, constantCount, operand.ConstantIndex, -1);
        if (IS_NULL(a) || (IS_INTEGER(a) && AS_INTEGER(a) == 0))
            EmitByte(OP_TRUE);
        else
            EmitByte(OP_FALSE);
        return constantCount;
    case OP_NEGATE:
        if (IS_INTEGER(a))
            result = INTEGER_VAL(WrapSubtract(0, AS_INTEGER(a)));
        else if (IS_DECIMAL(a))
            result = DECIMAL_VAL(-AS_DECIMAL(a));
        else
            return constantCount;
        break;
    case OP_BW_NOT:
        if (IS_INTEGER(a))
            result = INTEGER_VAL(~AS_INTEGER(a));
        else if (IS_DECIMAL(a))
            result = DECIMAL_VAL((float32)~SaturateCast<int32>(AS_DECIMAL(a)));
        else
            return constantCount;
        break;
    default:
        // OP_TYPEOF among them: its text is made at run time.
        return constantCount;
    }

    chunk->Count = position;
    RemoveConstants(chunk, constantCount, operand.ConstantIndex, -1);
    EmitConstant(result);
    int32 count = (int32)chunk->Constants->size();
    if (IS_INTEGER(result))
        FoldIntegerLiteral(this, position, count);
    return count;
}

// The result of `a op b` for two literal values; false when the operator
// does not fold for these operands (the run time then decides, errors
// included).
static bool FoldBinary(uint8 op, VMValue a, VMValue b, VMValue* result) {
    bool numeric = IsNumber(a) && IsNumber(b);
    bool decimal = IS_DECIMAL(a) || IS_DECIMAL(b);
    switch (op) {
    case OP_ADD:
        if (CompilerFolding::IsString(a) || CompilerFolding::IsString(b)) {
            *result = CompilerFolding::Concatenate(a, b);
            return true;
        }
        if (!numeric)
            return false;
        if (decimal)
            *result = DECIMAL_VAL(CompilerFolding::AsDecimal(a) + CompilerFolding::AsDecimal(b));
        else
            *result = INTEGER_VAL(WrapAdd(AS_INTEGER(a), AS_INTEGER(b)));
        return true;
    case OP_SUBTRACT:
        if (!numeric)
            return false;
        if (decimal)
            *result = DECIMAL_VAL(CompilerFolding::AsDecimal(a) - CompilerFolding::AsDecimal(b));
        else
            *result = INTEGER_VAL(WrapSubtract(AS_INTEGER(a), AS_INTEGER(b)));
        return true;
    case OP_MULTIPLY:
        if (!numeric)
            return false;
        if (decimal)
            *result = DECIMAL_VAL(CompilerFolding::AsDecimal(a) * CompilerFolding::AsDecimal(b));
        else
            *result = INTEGER_VAL(WrapMultiply(AS_INTEGER(a), AS_INTEGER(b)));
        return true;
    case OP_DIVIDE:
        // Division by zero is left to the run time, which reports it.
        if (!numeric || (IS_INTEGER(b) && AS_INTEGER(b) == 0) || (IS_DECIMAL(b) && AS_DECIMAL(b) == 0.0f))
            return false;
        if (decimal)
            *result = DECIMAL_VAL(CompilerFolding::AsDecimal(a) / CompilerFolding::AsDecimal(b));
        else if (AS_INTEGER(b) == -1)
            *result = INTEGER_VAL(WrapSubtract(0, AS_INTEGER(a))); // INT_MIN / -1 stays INT_MIN
        else
            *result = INTEGER_VAL(AS_INTEGER(a) / AS_INTEGER(b));
        return true;
    case OP_MODULO:
        if (!numeric)
            return false;
        if (decimal)
            *result = DECIMAL_VAL(fmodf(CompilerFolding::AsDecimal(a), CompilerFolding::AsDecimal(b)));
        else if (AS_INTEGER(b) == 0)
            *result = a;
        else if (AS_INTEGER(b) == -1)
            *result = INTEGER_VAL(0);
        else
            *result = INTEGER_VAL(AS_INTEGER(a) % AS_INTEGER(b));
        return true;
    case OP_BITSHIFT_LEFT:
    case OP_BITSHIFT_RIGHT:
    case OP_BW_AND:
    case OP_BW_OR:
    case OP_BW_XOR: {
        if (!numeric)
            return false;
        int32 x = decimal ? CompilerFolding::TruncateToInteger(a) : AS_INTEGER(a);
        int32 y = decimal ? CompilerFolding::TruncateToInteger(b) : AS_INTEGER(b);
        int32 r;
        switch (op) {
        case OP_BITSHIFT_LEFT:
            r = (int32)((uint32)x << (y & 31));
            break;
        case OP_BITSHIFT_RIGHT:
            r = x >> (y & 31);
            break;
        case OP_BW_AND:
            r = x & y;
            break;
        case OP_BW_OR:
            r = x | y;
            break;
        default:
            r = x ^ y;
            break;
        }
        *result = decimal ? DECIMAL_VAL((float32)r) : INTEGER_VAL(r);
        return true;
    }
    case OP_EQUAL:
    case OP_EQUAL_NOT: {
        bool equal = CompilerFolding::ValuesSortaEqual(a, b);
        *result = INTEGER_VAL((op == OP_EQUAL) == equal ? 1 : 0);
        return true;
    }
    case OP_GREATER:
    case OP_GREATER_EQUAL:
    case OP_LESS:
    case OP_LESS_EQUAL: {
        if (!numeric)
            return false;
        bool r;
        if (decimal) {
            float32 x = CompilerFolding::AsDecimal(a), y = CompilerFolding::AsDecimal(b);
            r = op == OP_GREATER ? x > y : op == OP_GREATER_EQUAL ? x >= y : op == OP_LESS ? x < y : x <= y;
        }
        else {
            int32 x = AS_INTEGER(a), y = AS_INTEGER(b);
            r = op == OP_GREATER ? x > y : op == OP_GREATER_EQUAL ? x >= y : op == OP_LESS ? x < y : x <= y;
        }
        *result = INTEGER_VAL(r ? 1 : 0);
        return true;
    }
    }
    return false;
}

int32 Compiler::CheckInfixOptimize(int32 position, int32 constantCount, ParseFn infixRule) {
    if (infixRule != &Compiler::GetBinary)
        return constantCount;

    Chunk* chunk = CurrentChunk();
    if (position >= chunk->Count)
        return constantCount;
    int32 second = position + GetTotalOpcodeSize(chunk->Code[position]);
    if (second >= chunk->Count)
        return constantCount;
    if (second + GetTotalOpcodeSize(chunk->Code[second]) != chunk->Count - 1)
        return constantCount;

    ValueInstruction a, b;
    if (!ReadValueInstruction(chunk, position, &a) || !ReadValueInstruction(chunk, second, &b))
        return constantCount;

    VMValue result;
    if (!FoldBinary(chunk->Code[chunk->Count - 1], a.Value, b.Value, &result))
        return constantCount;

    chunk->Count = position;
    RemoveConstants(chunk, constantCount, a.ConstantIndex, b.ConstantIndex);
    int32 count = (int32)chunk->Constants->size();
    EmitConstant(result);
    if (IS_INTEGER(result))
        FoldIntegerLiteral(this, position, count);
    return count;
}
