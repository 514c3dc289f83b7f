#ifndef TESTS_BYTECODE_ASSEMBLER_H
#define TESTS_BYTECODE_ASSEMBLER_H

// Builds script functions without the compiler: opcodes and operands are
// emitted in order into a Chunk, forward jumps go to labels bound later,
// backward jumps to labels bound earlier. Names are hashed as compiled code
// hashes them and registered in ScriptManager::Tokens, so error messages
// show them.

#include <Engine/Bytecode/Opcodes.h>
#include <Engine/Bytecode/Types.h>

#include <string>
#include <vector>

uint32 NameHash(const char* name);

class Assembler {
public:
    struct Label {
        int Id;
    };

    explicit Assembler(int arity = 0, int minArity = -1);

    Assembler& Op(uint8 op);
    Assembler& U8(uint8 value);
    Assembler& U16(uint16 value);
    Assembler& U32(uint32 value);
    // Source line of the bytes that follow; without any call the function
    // has no line data.
    Assembler& Line(int line);

    int AddConstant(VMValue value);
    Assembler& Constant(VMValue value);
    Assembler& Int(int32 value) { return Constant(INTEGER_VAL(value)); }
    Assembler& Dec(float32 value) { return Constant(DECIMAL_VAL(value)); }
    Assembler& Str(const char* text);

    Assembler& GetLocal(uint8 slot) { return Op(OP_GET_LOCAL).U8(slot); }
    Assembler& SetLocal(uint8 slot) { return Op(OP_SET_LOCAL).U8(slot); }
    Assembler& Named(uint8 op, const char* name) { return Op(op).U32(NameHash(name)); }
    Assembler& Call(uint8 argCount) { return Op(OP_CALL).U8(argCount); }
    Assembler& Invoke(uint8 argCount, const char* name, bool fromSuper = false) {
        return Op(OP_INVOKE).U8(argCount).U32(NameHash(name)).U8(fromSuper ? 1 : 0);
    }
    Assembler& Return() { return Op(OP_RETURN); }

    Label NewLabel();
    Assembler& Bind(Label label);
    // OP_JUMP or OP_JUMP_IF_FALSE to a label bound later.
    Assembler& Jump(uint8 op, Label label);
    // OP_JUMP_BACK to a label bound earlier.
    Assembler& JumpBack(Label label);
    // OP_WITH: start modes jump forward to `label`, the step mode back.
    Assembler& With(uint8 mode, uint8 slot, Label label);

    int Offset() const { return (int)Code.size(); }

    // The function, registered in `module` (its index is the position in
    // the module's list). Name "main" is top-level code.
    ObjFunction* Finish(ObjModule* module, const char* name, const char* className = NULL);

private:
    std::vector<uint8> Code;
    std::vector<int32> Lines;
    std::vector<VMValue> Constants;
    int CurrentLine;
    bool HasLines;
    int Arity;
    int MinArity;
    std::vector<int> Bound;                          // label id -> offset, -1 unbound
    std::vector<std::pair<int, int>> ForwardPatches; // (operand offset, label id)
};

// A module with a source name, registered in ScriptManager::ModuleList.
ObjModule* MakeTestModule(const char* sourceName);

#endif /* TESTS_BYTECODE_ASSEMBLER_H */
