// The reference interpreter: one instruction of the original stack code,
// as the instruction set defines it, through the value operators and the
// out-of-line handlers. RunInstruction is one step; the register code
// (VMThread.cpp) takes one for every slow path and for the instructions it
// leaves to it, and a function whose code cannot be translated runs on it
// throughout (RunInstructionSet, VMThreadCalls.cpp, switches between the
// two).

#include <Engine/Bytecode/VMThread.h>

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/SafePoint.h>
#include <Engine/Bytecode/ScriptManager.h>

// Reads one opcode and its operands from the top call frame and carries it out, inline or through
// an Op handler that works on the same value stack. Need guards most of the cases that take
// values: when too few are there it raises the error, empties the stack, and the instruction does
// no more. Step returns 0 while the run goes on and -1 once it is over. A call or return takes
// effect through FrameCount, since the next Step runs whichever frame is then on top.
bool VMThread::Need(int count) {
    if (StackTop - Stack >= count)
        return true;
    ThrowRuntimeError(true, "Stack underflow!");
    // Whatever was left goes too: Need(2) with one value present leaves none, so later
    // instructions start from an empty stack.
    StackTop = Stack;
    return false;
}

int VMThread::Step() {
    // ReturnFrame is the depth at which this run ends: with ReturnFrame 2 it goes on while three
    // or more frames are open. The test for zero keeps the index below valid.
    if (FrameCount == 0 || FrameCount <= ReturnFrame)
        return -1;
    CallFrame* frame = &Frames[FrameCount - 1];
    // The address of the opcode itself, kept because reading the operands moves IP past it.
    frame->IPLast = frame->IP;
    uint8 op = ReadByte(frame);
    // Operands are read before the stack is checked: after an underflow
    // the run goes on with the next instruction, never inside this one.
    switch (op) {
    case OP_CONSTANT:
        Push(ReadConstant(frame));
        break;
    case OP_NULL:
        Push(NULL_VAL);
        break;
    case OP_TRUE:
        // Truth values are plain integers, 1 and 0, and the equality opcodes push the same two.
        Push(INTEGER_VAL(1));
        break;
    case OP_FALSE:
        Push(INTEGER_VAL(0));
        break;
    case OP_POP:
        if (Need(1))
            StackTop--;
        break;
    case OP_POPN: {
        uint8 count = ReadByte(frame);
        if (Need(count))
            StackTop -= count;
        break;
    }
    case OP_COPY: {
        uint8 count = ReadByte(frame);
        if (!Need(count))
            break;
        if (StackTop + count > Stack + STACK_SIZE_MAX) {
            Push(NULL_VAL); // raises the overflow; nothing is copied
            break;
        }
        // StackTop moves with each write, so the fixed offset walks up the source values. With a b
        // on the stack and count 2, the first turn copies a, the second b, giving a b a b.
        for (uint8 i = 0; i < count; i++) {
            *StackTop = StackTop[-(int)count];
            StackTop++;
        }
        break;
    }
    case OP_SAVE_VALUE:
        if (Need(1))
            SavedValue = *--StackTop;
        break;
    // SavedValue is a single slot outside the frames: a second save replaces the first, while
    // loading leaves it in place to be pushed again.
    case OP_LOAD_VALUE:
        Push(SavedValue);
        break;
    case OP_NEW_ARRAY:
        OpNewArray(ReadUInt32(frame));
        break;
    case OP_NEW_MAP:
        OpNewMap(ReadUInt32(frame));
        break;

    case OP_GET_LOCAL:
        Push(frame->Slots[ReadByte(frame)]);
        break;
    case OP_SET_LOCAL: {
        uint8 slot = ReadByte(frame);
        // The value is read, not popped, so an assignment can itself serve as a value.
        if (Need(1))
            frame->Slots[slot] = StackTop[-1];
        break;
    }
    case OP_GET_GLOBAL:
        OpGetGlobal(ReadUInt32(frame));
        break;
    case OP_SET_GLOBAL: {
        uint32 hash = ReadUInt32(frame);
        if (Need(1))
            OpSetGlobal(hash);
        break;
    }
    case OP_DEFINE_GLOBAL: {
        uint32 hash = ReadUInt32(frame);
        if (Need(1))
            OpDefineGlobal(hash);
        break;
    }
    case OP_GET_MODULE_LOCAL:
        OpGetModuleLocal(frame, ReadUInt16(frame));
        break;
    case OP_SET_MODULE_LOCAL: {
        uint16 index = ReadUInt16(frame);
        if (Need(1))
            OpSetModuleLocal(frame, index);
        break;
    }
    case OP_DEFINE_MODULE_LOCAL:
        if (Need(1))
            OpDefineModuleLocal(frame);
        break;

    case OP_JUMP: {
        uint16 distance = ReadUInt16(frame);
        // Distances count from the end of the instruction, as IP has already passed the operand.
        // With the opcode at 10 and its two operand bytes at 11 and 12, a distance of 5 lands on
        // 18.
        frame->IP += distance;
        break;
    }
    case OP_JUMP_BACK: {
        uint16 distance = ReadUInt16(frame);
        frame->IP -= distance;
        // Polled here so that a loop whose body makes no call still reaches a safe point on each
        // turn. IP already stands at the target by then.
        if (SafePoint::Due())
            AtSafePoint();
        break;
    }
    case OP_JUMP_IF_FALSE: {
        uint16 distance = ReadUInt16(frame);
        // The condition stays on the stack whether or not the jump is taken, so the code on both
        // paths has to account for it.
        if (Need(1) && ScriptManager::ValueFalsey(StackTop[-1]))
            frame->IP += distance;
        break;
    }
    case OP_SWITCH_TABLE:
        OpSwitchTable(frame);
        break;
    case OP_SWITCH:
        OpSwitch(frame);
        break;
    case OP_FAILSAFE:
        OpFailsafe(frame, ReadUInt16(frame));
        break;

// The operator functions take no arguments and find their operands on the stack. Push comes only
// after the function has finished with it.
#define BINARY(opcode, function)                \
    case opcode:                                \
        if (Need(2)) {                          \
            VMValue result = function();        \
            Push(result);                       \
        }                                       \
        break;
#define UNARY(opcode, function)                 \
    case opcode:                                \
        if (Need(1)) {                          \
            VMValue result = function();        \
            Push(result);                       \
        }                                       \
        break;
        // OP_LG_AND and OP_LG_OR are ordinary two-operand operators here: both sides have been
        // evaluated before either runs, so neither side is skipped.
        BINARY(OP_ADD, Values_Plus)
        BINARY(OP_SUBTRACT, Values_Minus)
        BINARY(OP_MULTIPLY, Values_Multiply)
        BINARY(OP_DIVIDE, Values_Division)
        BINARY(OP_MODULO, Values_Modulo)
        BINARY(OP_BITSHIFT_LEFT, Values_BitwiseLeft)
        BINARY(OP_BITSHIFT_RIGHT, Values_BitwiseRight)
        BINARY(OP_BW_AND, Values_BitwiseAnd)
        BINARY(OP_BW_OR, Values_BitwiseOr)
        BINARY(OP_BW_XOR, Values_BitwiseXor)
        BINARY(OP_LG_AND, Values_LogicalAND)
        BINARY(OP_LG_OR, Values_LogicalOR)
        BINARY(OP_GREATER, Values_GreaterThan)
        BINARY(OP_GREATER_EQUAL, Values_GreaterThanOrEqual)
        BINARY(OP_LESS, Values_LessThan)
        BINARY(OP_LESS_EQUAL, Values_LessThanOrEqual)
        UNARY(OP_NEGATE, Values_Negate)
        UNARY(OP_INCREMENT, Values_Increment)
        UNARY(OP_DECREMENT, Values_Decrement)
        UNARY(OP_BW_NOT, Values_BitwiseNOT)
        UNARY(OP_LG_NOT, Values_LogicalNOT)
        UNARY(OP_TYPEOF, Value_TypeOf)
#undef BINARY
#undef UNARY
    case OP_EQUAL:
    case OP_EQUAL_NOT:
        if (Need(2)) {
            // Declarators are initialised from left to right, so b gets the top value, the right
            // operand, and a the one below it.
            VMValue b = Pop(), a = Pop();
            bool equal = ScriptManager::ValuesSortaEqual(b, a);
            // The comparison with the opcode flips the answer for OP_EQUAL_NOT: equal values give
            // true != true, hence 0, and unequal ones false != true, hence 1.
            Push(INTEGER_VAL(equal != (op == OP_EQUAL_NOT) ? 1 : 0));
        }
        break;

    case OP_PRINT:
        if (Need(1))
            OpPrint();
        break;
    case OP_PRINT_STACK:
        PrintStack();
        break;

    case OP_GET_PROPERTY: {
        uint32 hash = ReadUInt32(frame);
        if (Need(1))
            OpGetProperty(hash);
        break;
    }
    case OP_SET_PROPERTY: {
        uint32 hash = ReadUInt32(frame);
        if (Need(2))
            OpSetProperty(hash);
        break;
    }
    case OP_HAS_PROPERTY: {
        uint32 hash = ReadUInt32(frame);
        if (Need(1))
            OpHasProperty(hash);
        break;
    }
    case OP_GET_ELEMENT:
        if (Need(2))
            OpGetElement();
        break;
    case OP_SET_ELEMENT:
        if (Need(3))
            OpSetElement();
        break;

    case OP_CALL:
    case OP_NEW: {
        uint8 argCount = ReadByte(frame);
        uint32 frames = FrameCount;
        if (op == OP_CALL)
            OpCall(argCount);
        else
            OpNew(argCount);
        // A changed count means the call opened a frame, so recursion without loops is polled too.
        // A call completed inside its handler leaves the count alone and skips this.
        if (FrameCount != frames && SafePoint::Due())
            AtSafePoint();
        break;
    }
    case OP_INVOKE: {
        // Each operand has its own statement because C++ does not fix the order in which call
        // arguments are evaluated, and the bytes must be read in sequence.
        uint8 argCount = ReadByte(frame);
        uint32 hash = ReadUInt32(frame);
        bool fromSuper = ReadByte(frame) != 0;
        uint32 frames = FrameCount;
        OpInvoke(argCount, hash, fromSuper);
        if (FrameCount != frames && SafePoint::Due())
            AtSafePoint();
        break;
    }
    case OP_RETURN: {
        if (!Need(1))
            break;
        VMValue result = *--StackTop;
        // Kept apart from the stack as well, since the last return of a run leaves before the Push
        // below.
        ReturnValue = result;
        VMValue* windowStart = frame->Slots;
        FrameCount--;
        // The run's last return leaves the stack as it is, without the
        // result.
        if (FrameCount == ReturnFrame)
            return -1;
        // Drops the callee's whole window, and the result takes the place of its first slot. With
        // Slots at position 4 and the top at 9, the top falls to 4 and is 5 after the push.
        StackTop = windowStart < Stack ? Stack : windowStart;
        Push(result);
        if (SafePoint::Due())
            AtSafePoint();
        break;
    }
    case OP_IMPORT:
        OpImport(frame, ReadConstant(frame));
        break;
    case OP_IMPORT_MODULE:
        OpImportModule(ReadConstant(frame));
        break;

    case OP_CLASS: {
        uint32 hash = ReadUInt32(frame);
        OpClass(hash, ReadByte(frame));
        break;
    }
    case OP_INHERIT:
        OpInherit(ReadUInt32(frame));
        break;
    case OP_METHOD: {
        uint8 index = ReadByte(frame);
        OpMethod(frame, index, ReadUInt32(frame));
        break;
    }
    case OP_EVENT:
        OpEvent(frame, ReadByte(frame));
        break;
    case OP_GET_SUPERCLASS:
        if (Need(1))
            OpGetSuperclass(frame);
        break;
    case OP_NEW_ENUM:
        OpNewEnum(ReadUInt32(frame));
        break;
    case OP_ENUM_NEXT:
        if (Need(2))
            OpEnumNext();
        break;
    case OP_ADD_ENUM: {
        uint32 hash = ReadUInt32(frame);
        if (Need(2))
            OpAddEnum(hash);
        break;
    }
    case OP_USE_NAMESPACE:
        OpUseNamespace(ReadUInt32(frame));
        break;
    case OP_WITH: {
        uint8 mode = ReadByte(frame);
        // The slot byte exists in this one mode only. Reading it in the others would consume half
        // of the distance that follows.
        uint8 slot = mode == WITH_MODE_START_SLOT ? ReadByte(frame) : 0;
        uint16 distance = ReadUInt16(frame);
        // Only the two start modes take a target from the stack, so the others go on without this
        // check.
        if ((mode == WITH_MODE_START || mode == WITH_MODE_START_SLOT) && !Need(1))
            break;
        OpWith(frame, mode, slot, distance);
        // A step is the loop's turn, polled for the same reason as a backward jump.
        if (mode == WITH_MODE_STEP && SafePoint::Due())
            AtSafePoint();
        break;
    }

    default:
        // OP_ERROR, OP_SUPER and bytes that are no opcodes: compiled code
        // never holds them. The run ends, as if every frame it opened had
        // returned null.
        RaiseMissingHandler(op);
        EndRunWithNull();
        return -1;
    }
    // Also reached after a failed Need: an underflow alone does not make Step report the end of
    // the run.
    return 0;
}
