/*
 * Collects bytecode in growing vectors and turns it into a function in one final step. The
 * emitters return the assembler so calls chain, and all bytes pass through U8, which keeps Code
 * and Lines equally long. Forward jumps leave a zero operand and a patch entry, which Finish
 * resolves, so each such label has to be bound before Finish runs.
 */
#include "Assembler.h"

#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Hashing/Murmur.h>
#include <Engine/Utilities/StringUtils.h>

#include <gtest/gtest.h>

uint32 NameHash(const char* name) {
    uint32 hash = Murmur::EncryptData(name, strlen(name));
    // The table gets its own copy of the text, so the caller's buffer need not outlive the call; a
    // hash already present keeps its first text.
    if (ScriptManager::Tokens && !ScriptManager::Tokens->Exists(hash))
        ScriptManager::Tokens->Put(hash, StringUtils::Duplicate(name));
    return hash;
}

Assembler::Assembler(int arity, int minArity)
    : CurrentLine(0), HasLines(false), Arity(arity), MinArity(minArity < 0 ? arity : minArity) {}

Assembler& Assembler::Op(uint8 op) {
    return U8(op);
}

Assembler& Assembler::U8(uint8 value) {
    Code.push_back(value);
    Lines.push_back(CurrentLine);
    return *this;
}

Assembler& Assembler::U16(uint16 value) {
    // Low byte first: 0x1234 is emitted as 0x34, 0x12.
    U8((uint8)value);
    return U8((uint8)(value >> 8));
}

Assembler& Assembler::U32(uint32 value) {
    U16((uint16)value);
    return U16((uint16)(value >> 16));
}

Assembler& Assembler::Line(int line) {
    CurrentLine = line;
    HasLines = true;
    return *this;
}

int Assembler::AddConstant(VMValue value) {
    // Equal values are not merged; the index returned holds because Finish adds the constants in
    // this same order.
    Constants.push_back(value);
    return (int)Constants.size() - 1;
}

Assembler& Assembler::Constant(VMValue value) {
    return Op(OP_CONSTANT).U32((uint32)AddConstant(value));
}

Assembler& Assembler::Str(const char* text) {
    return Constant(OBJECT_VAL(CopyString(text)));
}

Assembler::Label Assembler::NewLabel() {
    Bound.push_back(-1);
    return Label{(int)Bound.size() - 1};
}

Assembler& Assembler::Bind(Label label) {
    Bound[label.Id] = Offset();
    return *this;
}

Assembler& Assembler::Jump(uint8 op, Label label) {
    Op(op);
    ForwardPatches.push_back(std::make_pair(Offset(), label.Id));
    return U16(0);
}

Assembler& Assembler::JumpBack(Label label) {
    Op(OP_JUMP_BACK);
    // Counted from the byte after the operand: label at 0, opcode at 4, so 5 + 2 - 0 = 7.
    int distance = Offset() + 2 - Bound[label.Id];
    return U16((uint16)distance);
}

Assembler& Assembler::With(uint8 mode, uint8 slot, Label label) {
    Op(OP_WITH).U8(mode);
    // Only this mode carries a slot byte; in the others the slot argument is ignored.
    if (mode == WITH_MODE_START_SLOT)
        U8(slot);
    if (mode == WITH_MODE_STEP) {
        int distance = Offset() + 2 - Bound[label.Id];
        return U16((uint16)distance);
    }
    if (mode == WITH_MODE_END)
        return U16(0xFFFF);
    ForwardPatches.push_back(std::make_pair(Offset(), label.Id));
    return U16(0);
}

ObjFunction* Assembler::Finish(ObjModule* module, const char* name, const char* className) {
    for (auto& patch : ForwardPatches) {
        int target = Bound[patch.second];
        EXPECT_GE(target, 0) << "label never bound";
        // Operand at 1 and target at 5 give 5 - (1 + 2) = 2 bytes to skip.
        int distance = target - (patch.first + 2);
        Code[patch.first] = (uint8)distance;
        Code[patch.first + 1] = (uint8)(distance >> 8);
    }
    ObjFunction* function = NewFunction();
    for (size_t i = 0; i < Code.size(); i++)
        function->Chunk.Write(Code[i], Lines[i]);
    if (!HasLines) {
        // Write has stored a line for each byte by now, so the array is dropped to leave no line
        // data.
        Memory::Free(function->Chunk.Lines);
        function->Chunk.Lines = NULL;
    }
    for (VMValue constant : Constants)
        function->Chunk.AddConstant(constant);
    function->Arity = Arity;
    function->MinArity = MinArity;
    function->NameHash = NameHash(name);
    function->Name = CopyString(name);
    if (className)
        function->ClassName = CopyString(className);
    function->Module = module;
    if (module)
        module->Functions->push_back(function);
    return function;
}

ObjModule* MakeTestModule(const char* sourceName) {
    ObjModule* module = NewModule();
    if (sourceName)
        module->SourceFilename = CopyString(sourceName);
    ScriptManager::ModuleList.push_back(module);
    return module;
}
