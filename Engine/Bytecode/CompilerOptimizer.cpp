// Constant folding. After each prefix and infix rule the expression parser
// offers the code just emitted to these rewriters; an operator applied to
// literal operands is replaced by its result, and the integer literals 0
// and 1 shrink to one-byte instructions. They never parse: they look only
// at the bytes from the expression's start to the end of the code, at most
// two instructions and an operator.
//
// A folded expression must give exactly what running it gives, so results
// come from the interpreter's own value operators, run on a private VM
// thread, and from the script manager's loose equality. What decides here
// is only whether an operator folds at all: never when running it would
// raise an error (a non-number operand, a division by zero), so that the
// error still happens at run time.

#include <Engine/Bytecode/Compiler.h>

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/VMThread.h>

#include <algorithm>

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

typedef VMValue (VMThread::*ValueOperator)();

// The operator's stack holds at most two operands; it never runs code.
VMThread* FoldingThread = NULL;

// The result of the operator on the operands, as the interpreter computes
// it. Strings it makes on the way (the string forms of concatenated
// operands, the result) become the compiler's.
VMValue Apply(ValueOperator apply, const VMValue* operands, int count) {
    if (!FoldingThread)
        FoldingThread = new VMThread();
    Obj* newest = GarbageCollector::RootObject;
    FoldingThread->ResetStack();
    for (int i = 0; i < count; i++)
        FoldingThread->Push(operands[i]);
    VMValue result = (FoldingThread->*apply)();
    FoldingThread->ResetStack();
    while (GarbageCollector::RootObject && GarbageCollector::RootObject != newest)
        Compiler::KeepObject(GarbageCollector::RootObject);
    return result;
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
    ValueOperator apply;
    switch (op) {
    case OP_LG_NOT:
        apply = &VMThread::Values_LogicalNOT;
        break;
    case OP_NEGATE:
        apply = &VMThread::Values_Negate;
        break;
    case OP_BW_NOT:
        apply = &VMThread::Values_BitwiseNOT;
        break;
    default:
        // OP_TYPEOF among them: its text is made at run time.
        return constantCount;
    }
    if (op != OP_LG_NOT && !IsNumber(a))
        return constantCount;
    VMValue result = Apply(apply, &a, 1);

    // A logical not giving an integer is OP_TRUE or OP_FALSE outright.
    if (op == OP_LG_NOT && IS_INTEGER(result)) {
        chunk->Count = position;
        RemoveConstants(chunk, constantCount, operand.ConstantIndex, -1);
        EmitByte(AS_INTEGER(result) ? OP_TRUE : OP_FALSE);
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

// Whether `a op b` folds for these two literal values, and its result.
static bool FoldBinary(uint8 op, VMValue a, VMValue b, VMValue* result) {
    bool numeric = IsNumber(a) && IsNumber(b);
    ValueOperator apply;
    switch (op) {
    case OP_ADD:
        // Strings join whatever the other operand is.
        if (!numeric && !IS_STRING(a) && !IS_STRING(b))
            return false;
        apply = &VMThread::Values_Plus;
        break;
    case OP_DIVIDE:
        // Division by zero is left to the run time, which reports it.
        if (!numeric || (IS_INTEGER(b) && AS_INTEGER(b) == 0) || (IS_DECIMAL(b) && AS_DECIMAL(b) == 0.0f))
            return false;
        apply = &VMThread::Values_Division;
        break;
    case OP_EQUAL:
    case OP_EQUAL_NOT: {
        bool equal = ScriptManager::ValuesSortaEqual(a, b);
        *result = INTEGER_VAL((op == OP_EQUAL) == equal ? 1 : 0);
        return true;
    }
    case OP_SUBTRACT:
        apply = &VMThread::Values_Minus;
        break;
    case OP_MULTIPLY:
        apply = &VMThread::Values_Multiply;
        break;
    case OP_MODULO:
        apply = &VMThread::Values_Modulo;
        break;
    case OP_BITSHIFT_LEFT:
        apply = &VMThread::Values_BitwiseLeft;
        break;
    case OP_BITSHIFT_RIGHT:
        apply = &VMThread::Values_BitwiseRight;
        break;
    case OP_BW_AND:
        apply = &VMThread::Values_BitwiseAnd;
        break;
    case OP_BW_OR:
        apply = &VMThread::Values_BitwiseOr;
        break;
    case OP_BW_XOR:
        apply = &VMThread::Values_BitwiseXor;
        break;
    case OP_GREATER:
        apply = &VMThread::Values_GreaterThan;
        break;
    case OP_GREATER_EQUAL:
        apply = &VMThread::Values_GreaterThanOrEqual;
        break;
    case OP_LESS:
        apply = &VMThread::Values_LessThan;
        break;
    case OP_LESS_EQUAL:
        apply = &VMThread::Values_LessThanOrEqual;
        break;
    default:
        return false;
    }
    if (op != OP_ADD && !numeric)
        return false;
    VMValue operands[2] = {a, b};
    *result = Apply(apply, operands, 2);
    return true;
}

void Compiler::DisposeFolding() {
    delete FoldingThread;
    FoldingThread = NULL;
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
