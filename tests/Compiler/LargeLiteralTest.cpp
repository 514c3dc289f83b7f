#include "ScriptRunner.h"

#include <string>

// Literals longer than the stack holds at once are built in pieces, so
// that a file keeping level data in one runs in full, lines before and
// after the literal included.

namespace {

class LargeLiteralTest : public ScriptRunTest {};

// [0, 3, 6, ...] of `count` values, and a loop that sums them weighted by
// position, so that a lost, doubled or misplaced value shows.
std::string ArrayProgram(int count) {
    std::string source = "print \"before\";\nvar a = [";
    for (int i = 0; i < count; i++)
        source += (i ? ", " : "") + std::to_string(i * 3);
    source += "];\nvar sum = 0;\n"
              "for (var i = 0; i < Array.Length(a); i++) { sum = sum + a[i] * (i % 7 + 1); }\n"
              "print Array.Length(a);\nprint sum;\nprint \"after\";\n";
    return source;
}

std::string ArrayExpected(int count) {
    long long sum = 0;
    for (int i = 0; i < count; i++)
        sum += (long long)i * 3 * (i % 7 + 1);
    return "\"before\"\n" + std::to_string(count) + "\n" + std::to_string((int)sum) + "\n\"after\"\n";
}

// {"k0": 0, "k1": 1, ...} with one key twice (the later value wins), and
// the sum of the values read back by key.
std::string MapProgram(int count) {
    std::string source = "var m = {";
    for (int i = 0; i < count; i++)
        source += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": " + std::to_string(i);
    source += ", \"k0\": 5};\nvar sum = 0;\n"
              "for (var i = 0; i < " + std::to_string(count) + "; i++) { sum = sum + m[\"k\" + i]; }\n"
              "print Array.Length(m.keys());\nprint sum;\n";
    return source;
}

std::string MapExpected(int count) {
    long long sum = 5;
    for (int i = 1; i < count; i++)
        sum += i;
    return std::to_string(count) + "\n" + std::to_string((int)sum) + "\n";
}

TEST_F(LargeLiteralTest, ArraysOfAnyLengthHoldEveryValueInOrder) {
    const int piece = (int)Compiler::LiteralPieceValues;
    for (int count : {piece, piece + 1, piece + 255, piece + 256, 20000}) {
        SCOPED_TRACE(count);
        std::string source = ArrayProgram(count);
        EXPECT_EQ(Run(source, false), ArrayExpected(count));
        EXPECT_EQ(Run(source, true), ArrayExpected(count));
    }
}

TEST_F(LargeLiteralTest, MapsOfAnyLengthHoldEveryEntry) {
    const int pairs = (int)Compiler::LiteralPieceValues / 2;
    for (int count : {pairs, pairs + 1, pairs + 127, pairs + 128, 10000}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(Run(MapProgram(count), false), MapExpected(count));
    }
}

// A literal that fits is one instruction, as it always was.
TEST_F(LargeLiteralTest, ALiteralThatFitsIsOneInstruction) {
    ASSERT_TRUE(Compile("var a = [1, 2, 3];"));
    std::vector<uint8> code = Bytes();
    int arrays = 0, invokes = 0;
    for (size_t at = 0; at < code.size();) {
        int size = GetTotalOpcodeSize(code.data() + at, (int64)(code.size() - at));
        ASSERT_GT(size, 0);
        arrays += code[at] == OP_NEW_ARRAY;
        invokes += code[at] == OP_INVOKE;
        at += (size_t)size;
    }
    EXPECT_EQ(arrays, 1);
    EXPECT_EQ(invokes, 0);
}

} // namespace
