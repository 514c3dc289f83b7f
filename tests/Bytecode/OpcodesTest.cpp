/*
 * Pins the numbering, names and sizes of the opcodes, the byte order of their operands, and the
 * verdicts of the bytecode verifier, all against tables written out by hand. Sizes come from two
 * overloads: one knows only the opcode, the other also reads operands from the code and can fail
 * with -1. The tests share no state, but all build on the same encoding, so a change to an
 * opcode's number or layout has to be carried through several tables here.
 */
#include <Engine/Bytecode/BytecodeVerifier.h>
#include <Engine/Bytecode/Opcodes.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(OpcodesTest, NamesFollowTheOpcodeNumbers) {
    struct {
        int op;
        const char* name;
    } cases[] = {{0, "OP_ERROR"}, {1, "OP_CONSTANT"}, {11, "OP_RETURN"}, {15, "OP_SUPER"}, {19, "OP_JUMP_BACK"},
        {39, "OP_LG_NOT"}, {52, "OP_WITH"}, {57, "OP_SWITCH_TABLE"}, {58, "OP_FAILSAFE"}, {63, "OP_SWITCH"},
        {69, "OP_GET_SUPERCLASS"}, {73, "OP_USE_NAMESPACE"}};
    // A name inserted or dropped in the middle shifts all later ones, so the row for 73 catches a
    // slip anywhere before it.
    for (auto& c : cases)
        EXPECT_STREQ(opcodeNames[c.op], c.name);
    // Other tables here use 74 as the first unknown opcode, so a new opcode means changing those
    // rows too.
    EXPECT_EQ(OP_COUNT, 74);
    for (int op = 0; op < OP_COUNT; op++)
        EXPECT_EQ(std::string(opcodeNames[op]).rfind("OP_", 0), 0u) << op;
}

// Sizes count the opcode byte: OP_CONSTANT is 1 + 4 index bytes = 5. Where operands decide the
// length this overload can't tell: OP_WITH gives 4 here, though its mode 3 takes 5.
TEST(OpcodesTest, NamedSizeIsTheCompilersTable) {
    // Size of every opcode as the compiler's own table gives it.
    const int sizes[OP_COUNT] = {
        1, 5, 5, 5, 5, 5, 5, 2, 2, 1, // 0-9 (OP_PRINT_STACK never emitted: 1)
        5, 1, 6, 6, 2, 1, 7, 3, 3, 3, // 10-19 (OP_SUPER: 1)
        1, 2, 1, 1, 1, 1, 1, 1, 1, 1, // 20-29
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 30-39
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 40-49
        1, 1, 4, 1, 1, 5, 5, 1, 1, 2, // 50-59 (switch table and failsafe: 1)
        1, 2, 5, 1, 2, 5, 5, 5, 5, 1, // 60-69 (OP_SWITCH: 1)
        3, 3, 1, 5,                   // 70-73
    };
    for (int op = 0; op < OP_COUNT; op++)
        EXPECT_EQ(GetTotalOpcodeSize((uint8)op), sizes[op]) << opcodeNames[op];
    // Bytes that are no opcode count as 1 here, while the overload that reads the code gives -1
    // for them. The counter is an int because a uint8 would wrap before reaching 256.
    for (int op = OP_COUNT; op < 256; op++)
        EXPECT_EQ(GetTotalOpcodeSize((uint8)op), 1) << op;
}

// The result is the full length the operands call for, even beyond the bytes given: the switch
// table row supplies 3 bytes and gets 3 + 2 * 3 + 3 = 12. Only missing bytes that decide the size
// give -1. In OP_SWITCH the count is at bytes 3 and 4, and each entry's first byte sets its
// length: kinds 0 and 1 take 4, kind 2 takes 7, kind 3 takes 3.
TEST(OpcodesTest, PositionSizeReadsTheOperandsThatDecideIt) {
    struct {
        std::vector<uint8> code;
        int size;
    } cases[] = {
        {{OP_WITH, 3, 1, 0xFF, 0xFF}, 5},
        {{OP_WITH, 0, 0xFF, 0xFF}, 4},
        {{OP_WITH, 2, 0xFF, 0xFF}, 4},
        {{OP_WITH}, -1},           // mode byte missing
        {{OP_FAILSAFE, 0, 0}, 3},  // true size, though never emitted
        {{OP_SWITCH_TABLE, 2, 0}, 3 + 6 + 3},
        {{OP_SWITCH_TABLE, 2}, -1},
        {{OP_SWITCH, 0, 0, 4, 0, 0, 0, 0, 5, 1, 0, 0, 9, 2, 0, 0, 1, 2, 3, 4, 3, 0, 0}, 5 + 4 + 4 + 7 + 3},
        {{OP_SWITCH, 0, 0, 1, 0}, -1}, // entries missing
        {{OP_CONSTANT}, 5},             // fixed: the caller checks the fit
        {{74}, -1},
        {{255}, -1},
        {{}, -1},
    };
    // The conditional turns the opcode into an int, so a failure prints a number and not a
    // character.
    for (auto& c : cases)
        EXPECT_EQ(GetTotalOpcodeSize(c.code.data(), (int64)c.code.size()), c.size)
            << (c.code.empty() ? -1 : c.code[0]);
}

TEST(OpcodesTest, OperandReadersAreLittleEndianAtAnyAlignment) {
    // The leading byte puts the operands at the odd offsets 1, 3 and 5.
    uint8 bytes[] = {0x00, 0x34, 0x12, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(CodeReadUInt16(bytes + 1), 0x1234);
    // FE FF reads as 0xFFFE, which must be sign-extended to give -2.
    EXPECT_EQ(CodeReadSInt16(bytes + 3), -2);
    EXPECT_EQ(CodeReadUInt32(bytes + 5), 0x12345678u);
    uint8 out[5] = {};
    CodeWriteUInt32(out + 1, 0xA1B2C3D4u);
    EXPECT_EQ(CodeReadUInt32(out + 1), 0xA1B2C3D4u);
    // Overwrites out[1], the low byte of the value above, so that value has to be read back first.
    CodeWriteUInt16(out, 0xBEEF);
    EXPECT_EQ(out[0], 0xEF);
    EXPECT_EQ(out[1], 0xBE);
}

// Verifier rules, each as the smallest code that breaks (or keeps) it. The
// function has 2 constants (0 an integer, 1 a string) in a module of 3
// functions.
TEST(BytecodeVerifierTest, AcceptsSoundCodeAndRefusesEachFault) {
    // One flag per constant, nonzero for a string; the import rows depend on it.
    const uint8 strings[] = {0, 1};
    // Jumps count from the end of their own instruction: OP_JUMP 1 at 0 lands on 3 + 1 = 4, and
    // OP_JUMP_BACK 5 at 2 lands on 5 - 5 = 0. A target equal to the code's length is refused.
    // Bytes after a return are checked as well, which is why several rows put the fault there.
    struct {
        const char* what;
        std::vector<uint8> code;
        bool accepted;
    } cases[] = {
        {"a return", {OP_NULL, OP_RETURN}, true},
        {"constants in range", {OP_CONSTANT, 1, 0, 0, 0, OP_POP, OP_NULL, OP_RETURN}, true},
        {"import of a string", {OP_IMPORT, 1, 0, 0, 0, OP_NULL, OP_RETURN}, true},
        {"locals up to 254", {OP_GET_LOCAL, 254, OP_SET_LOCAL, 0, OP_RETURN}, true},
        {"function index in range", {OP_EVENT, 2, OP_RETURN}, true},
        {"method index in range", {OP_METHOD, 2, 1, 2, 3, 4, OP_NULL, OP_RETURN}, true},
        {"forward jump to an instruction", {OP_JUMP, 1, 0, OP_NULL, OP_NULL, OP_RETURN}, true},
        {"backward jump to the start", {OP_NULL, OP_POP, OP_JUMP_BACK, 5, 0}, true},
        {"a jump over 0 bytes", {OP_JUMP_IF_FALSE, 0, 0, OP_RETURN}, true},
        {"a with loop", {OP_NULL, OP_WITH, 3, 1, 10, 0, OP_NULL, OP_POP, OP_WITH, 1, 6, 0, OP_WITH, 2, 0xFF, 0xFF,
                            OP_NULL, OP_RETURN},
            true},
        {"never-emitted but harmless opcodes", {OP_LG_AND, OP_LG_OR, OP_PRINT_STACK, OP_RETURN}, true},
        {"empty code", {}, false},
        {"unknown opcode", {74, OP_RETURN}, false},
        {"OP_ERROR", {OP_ERROR, OP_RETURN}, false},
        {"OP_SUPER", {OP_SUPER, OP_RETURN}, false},
        {"OP_FAILSAFE", {OP_FAILSAFE, 0, 0, OP_RETURN}, false},
        {"OP_SWITCH_TABLE", {OP_SWITCH_TABLE, 0, 0, OP_JUMP, 0, 0, OP_RETURN}, false},
        {"OP_SWITCH", {OP_SWITCH, 0, 0, 0, 0, OP_RETURN}, false},
        {"operand past the end", {OP_NULL, OP_RETURN, OP_CONSTANT, 0, 0}, false},
        {"with mode byte past the end", {OP_RETURN, OP_WITH}, false},
        {"with slot past the end", {OP_RETURN, OP_WITH, 3, 1, 0}, false},
        {"constant out of range", {OP_CONSTANT, 2, 0, 0, 0, OP_RETURN}, false},
        {"constant index with high bits", {OP_CONSTANT, 0, 0, 0, 0x80, OP_RETURN}, false},
        {"import of an integer", {OP_IMPORT_MODULE, 0, 0, 0, 0, OP_NULL, OP_RETURN}, false},
        {"local slot 255", {OP_GET_LOCAL, 255, OP_RETURN}, false},
        {"with slot 255", {OP_NULL, OP_WITH, 3, 255, 0, 0, OP_RETURN}, false},
        {"function index out of range", {OP_EVENT, 3, OP_RETURN}, false},
        {"method index out of range", {OP_METHOD, 3, 1, 2, 3, 4, OP_RETURN}, false},
        {"array larger than a stack", {OP_NEW_ARRAY, 0x01, 0x40, 0, 0, OP_RETURN}, false},
        {"map larger than a stack", {OP_NEW_MAP, 0x01, 0x20, 0, 0, OP_RETURN}, false},
        {"with mode 4", {OP_NULL, OP_WITH, 4, 0, 0, OP_RETURN}, false},
        {"forward jump to the end", {OP_JUMP, 1, 0, OP_RETURN}, false},
        {"forward jump past the end", {OP_JUMP, 0xFF, 0xFF, OP_RETURN}, false},
        {"forward jump into operands", {OP_JUMP, 1, 0, OP_CONSTANT, 0, 0, 0, 0, OP_RETURN}, false},
        {"backward jump before the start", {OP_NULL, OP_JUMP_BACK, 5, 0}, false},
        {"backward jump into operands", {OP_GET_LOCAL, 0, OP_JUMP_BACK, 4, 0}, false},
        {"with start past the end", {OP_NULL, OP_WITH, 0, 10, 0, OP_RETURN}, false},
        {"with step before the start", {OP_WITH, 1, 10, 0, OP_RETURN}, false},
        {"falls off the end", {OP_NULL}, false},
        {"ends in a conditional jump", {OP_NULL, OP_JUMP_IF_FALSE, 0, 0}, false},
    };
    // Only the verdict is compared, not its reason, so a second fault in a refused row would hide
    // a rule that no longer works.
    for (auto& c : cases)
        EXPECT_EQ(BytecodeVerifier::VerifyCode(c.code.data(), (int32)c.code.size(), strings, 2, 3, 0), c.accepted)
            << c.what;
}

} // namespace
