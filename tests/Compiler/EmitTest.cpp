#include "CompilerTestUtils.h"

#include <cmath>

namespace {

typedef CompilerTest CompilerEmission;

TEST_F(CompilerEmission, EqualNumbersShareAConstantAndStringsNever) {
    ExpectCompiles("x = 7; y = 7; z = 7.5; w = 7.5;");
    EXPECT_EQ(Constants().size(), 2u);
    ExpectCompiles("x = \"s\"; y = \"s\";");
    EXPECT_EQ(Constants().size(), 2u);
    // An integer and a decimal of one value are two constants.
    ExpectCompiles("x = 1; y = 1.0;");
    EXPECT_EQ(Constants().size(), 2u);
}

TEST_F(CompilerEmission, ZeroAndNegativeZeroAreDifferentConstants) {
    // They compare equal, yet -0.0 prints and divides as itself.
    SetOption("compiler/optimizations", true);
    ExpectCompiles("x = 0.0; y = -0.0; z = 0.0;");
    ASSERT_EQ(Constants().size(), 2u);
    EXPECT_FALSE(std::signbit(AS_DECIMAL(Constants()[0])));
    EXPECT_TRUE(std::signbit(AS_DECIMAL(Constants()[1])));
}

TEST_F(CompilerEmission, LineEntriesCarryTheTokenConsumedLast) {
    ExpectCompiles("a = b + c;\nd;");
    ObjFunction* function = Fn(0);
    auto entry = [](int line, int column) { return (int32)((column << 16) | line); };
    std::vector<int32> expected;
    for (int i = 0; i < 5; i++)
        expected.push_back(entry(1, 5)); // GET b after b
    for (int i = 0; i < 5; i++)
        expected.push_back(entry(1, 9)); // GET c after c
    expected.push_back(entry(1, 9));     // ADD, still after c
    for (int i = 0; i < 5; i++)
        expected.push_back(entry(1, 9)); // SET a
    expected.push_back(entry(1, 10));    // POP after ;
    for (int i = 0; i < 5; i++)
        expected.push_back(entry(2, 1)); // GET d
    expected.push_back(entry(2, 2));     // POP after ;
    expected.push_back(entry(2, 3));     // the final return, after the end of file
    expected.push_back(entry(2, 3));
    ASSERT_EQ(function->Chunk.Count, (int32)expected.size());
    for (int32 i = 0; i < function->Chunk.Count; i++)
        EXPECT_EQ(function->Chunk.GetLine(i), expected[(size_t)i]) << "byte " << i;
}

std::string Repeat(const char* text, int count) {
    std::string out;
    for (int i = 0; i < count; i++)
        out += text;
    return out;
}

TEST_F(CompilerEmission, ForwardJumpsReachAtMost65535Bytes) {
    // The skip of `if` covers POP, the body and the JMP over the else part.
    ExpectCompiles("if (x) { -a;" + Repeat(" null;", 32762) + " }");
    std::vector<uint8> code = Bytes();
    EXPECT_EQ(code[5], OP_JUMP_IF_FALSE);
    EXPECT_EQ(code[6] | (code[7] << 8), 65535);
    ExpectError("if (x) {" + Repeat(" null;", 32766) + " }", "Too much code to jump over.");
}

TEST_F(CompilerEmission, LoopJumpsReachAtMost65535Bytes) {
    ExpectCompiles("while (x) { -a;" + Repeat(" null;", 32758) + " }");
    std::vector<uint8> code = Bytes();
    size_t loop = code.size() - 2 - 1 - 3;
    EXPECT_EQ(code[loop], OP_JUMP_BACK);
    EXPECT_EQ(code[loop + 1] | (code[loop + 2] << 8), 65535);
    ExpectError("while (x) {" + Repeat(" null;", 32762) + " }", "Loop body too large.");
}

TEST_F(CompilerEmission, LeavingABlockPopsAllItsLocalsAtOnce) {
    std::string source = "event f() { {";
    for (int i = 0; i < 254; i++)
        source += " var v" + std::to_string(i) + ";";
    source += " } }";
    ExpectCompiles(source);
    std::vector<uint8> code = Bytes(1);
    ASSERT_GE(code.size(), 256u);
    EXPECT_CODE(std::vector<uint8>(code.end() - 4, code.end()), Code().Op(OP_POPN, 254).Return());
}

} // namespace

namespace {

// Folding may hand the compiler whatever objects an operator made; each is
// taken off the collector's count by its own record size and released
// with its parts.
TEST_F(CompilerEmission, KeptObjectsLeaveTheCollectorsCountAsTheyEnteredIt) {
    size_t before = GarbageCollector::GarbageSize;
    ObjArray* array = NewArray();
    array->Values->push_back(INTEGER_VAL(1));
    ObjMap* map = NewMap();
    ASSERT_GT(GarbageCollector::GarbageSize, before);
    Compiler::KeepObject((Obj*)map);
    Compiler::KeepObject((Obj*)array);
    EXPECT_EQ(GarbageCollector::GarbageSize, before);
    Compiler::FreeOwnedObjects();
}

} // namespace
