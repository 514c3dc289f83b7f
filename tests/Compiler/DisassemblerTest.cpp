/*
 * Checks the text that the compiler's disassembler prints for hand-made chunks. HandChunk turns a
 * Code into a function's chunk, ListInstruction captures one printed line and the offset of the
 * next instruction, and the last test lists a whole chunk with header and constants. No
 * compilation takes place, so these tests use plain TEST and HandChunk cleans up after itself.
 */
#include "CompilerTestUtils.h"

namespace {

// A chunk written by hand, every byte on line 1.
struct HandChunk {
    // Owned by this object and freed in its destructor, so a HandChunk should not be copied.
    ObjFunction* Function;
    HandChunk(const Code& code) {
        Function = NewFunction();
        for (uint8 b : code.Bytes)
            Function->Chunk.Write(b, 1);
    }
    // Takes the function out of the collector's list before freeing it. Walking a pointer to the
    // link, not to the object, handles the head and the middle of the list alike. The size counter
    // is lowered to match.
    ~HandChunk() {
        Obj** link = &GarbageCollector::RootObject;
        while (*link && *link != (Obj*)Function)
            link = &(*link)->Next;
        if (*link)
            *link = Function->Object.Next;
        GarbageCollector::GarbageSize -= sizeof(ObjFunction);
        FreeObjectForTest((Obj*)Function);
    }
    Chunk* Get() { return &Function->Chunk; }
};

// The printed line is the result; the returned offset goes to `next` if the caller wants it. The
// chunk is released on return.
std::string ListInstruction(const Code& code, int32 offset, int32* next = NULL) {
    HandChunk chunk(code);
    testing::internal::CaptureStdout();
    int32 after = Compiler::DebugInstruction(chunk.Get(), offset);
    if (next)
        *next = after;
    return testing::internal::GetCapturedStdout();
}

// A line starts with the offset and the source line, or a bar when the line is the same as for the
// byte before. Some operands are skipped but not shown: OP_NEW_ARRAY at offset 1 prints no count,
// yet the next offset is 1 + 1 + 4 = 6. Jump distances count from the end of the instruction, so 3
// + 10 gives 13, while OP_WITH shows its stored target as it is.
TEST(CompilerDisassembler, InstructionLines) {
    struct Case {
        Code Bytes;
        int32 Offset;
        const char* Line;
        int32 Next;
    } cases[] = {
        {Code().Op(OP_POP), 0, "0000    1 OP_POP\n", 1},
        {Code().Op(OP_POP).Op(OP_NEW_ARRAY).U32(3).Op(OP_POP), 1, "0001    | OP_NEW_ARRAY\n", 6},
        {Code().Op(OP_GET_LOCAL, 0), 0, "0000    1 OP_GET_LOCAL             0 'this'\n", 2},
        {Code().Op(OP_SET_LOCAL, 7), 0, "0000    1 OP_SET_LOCAL             7\n", 2},
        {Code().Op(OP_POPN, 255), 0, "0000    1 OP_POPN                255\n", 2},
        {Code().Op(OP_GET_MODULE_LOCAL).U16(513), 0, "0000    1 OP_GET_MODULE_LOCAL       513\n", 3},
        {Code().Op(OP_GET_GLOBAL).U32(0x12345678), 0, "0000    1 OP_GET_GLOBAL    #12345678\n", 5},
        {Code().Op(OP_CLASS).U32(0xABCDEF01).U8(1), 0, "0000    1 OP_CLASS         #ABCDEF01\n", 6},
        {Code().Op(OP_METHOD, 3).U32(0xA), 0, "0000    1 OP_METHOD      3 #0000000A\n", 6},
        {Code().Op(OP_INVOKE, 2).U32(0xB).U8(1), 0, "0000    1 OP_INVOKE      2 #0000000B\n", 7},
        {Code().Jump(OP_JUMP, 10), 0, "0000    1 OP_JUMP                  0 -> 13\n", 3},
        {Code().Op(OP_WITH, 2).U16(0xFFFF), 0, "0000    1 OP_WITH          2       0 'this' -> 65535\n", 4},
        {Code().Op(OP_WITH, 3).U8(4).U16(20), 0, "0000    1 OP_WITH          3       4 -> 20\n", 5},
        {Code().Op(OP_SWITCH).U16(0).U16(0), 0, "0000    1 No viewer for opcode OP_SWITCH\n", 6},
        {Code().Op(200), 0, "0000    1 Unknown opcode 200\n", 2},
    };
    for (Case& c : cases) {
        int32 next = -1;
        EXPECT_EQ(ListInstruction(c.Bytes, c.Offset, &next), c.Line);
        EXPECT_EQ(next, c.Next) << c.Line;
    }

    // Forty one-byte pops put the jump at offset 40. It ends at 43, and 43 - 30 gives the target
    // 13.
    Code back;
    for (int i = 0; i < 40; i++)
        back.Op(OP_POP);
    back.Jump(OP_JUMP_BACK, 30);
    EXPECT_EQ(ListInstruction(back, 40), "0040    | OP_JUMP_BACK            40 -> 13\n");
}

TEST(CompilerDisassembler, FunctionHeaderAndConstants) {
    HandChunk chunk(Code().Constant(0).Op(OP_RETURN));
    // The listing looks up index 0 to print '42', so the constant has to be added first.
    chunk.Get()->AddConstant(INTEGER_VAL(42));
    testing::internal::CaptureStdout();
    // The smaller count comes first: 1 required of 3 gives 2 optional arguments.
    Compiler::DebugChunk(chunk.Get(), "f", 1, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "== f (argCount: 3, optArgCount: 2) ==\n"
        "byte   ln\n"
        "0000    1 OP_CONSTANT              0 '42'\n"
        "0005    | OP_RETURN\n"
        "\nConstants: (1 count)\n"
        "  0 '42'\n");

    testing::internal::CaptureStdout();
    Compiler::DebugChunk(chunk.Get(), "g", 2, 2);
    // With equal counts the optional part is left out. The first 26 characters cover the header
    // line and the start of the next.
    EXPECT_EQ(testing::internal::GetCapturedStdout().substr(0, 26), "== g (argCount: 2) ==\nbyte");
}

} // namespace
