/*
 * Checks which constant expressions the compiler works out in advance, what they become and which
 * it leaves to run time. SetUp turns the optimizations option on after the base class has set up;
 * the helpers then wrap an expression in a print statement, compile it and look at the bytes in
 * front of the print. A result is either a one-byte instruction, checked by ExpectOp, or one load
 * from the constant table, whose entry the typed helpers read. Constants() belongs to the latest
 * compile, so a check of it has to follow directly on the expression it concerns.
 */
#include "CompilerTestUtils.h"

#include <cmath>

namespace {

class CompilerFolding : public CompilerTest {
protected:
    void SetUp() override {
        CompilerTest::SetUp();
        SetOption("compiler/optimizations", true);
    }
    // The code that `print <expression>;` compiles to, without the print
    // and the final return.
    std::vector<uint8> Folded(const std::string& expression) {
        std::vector<uint8> code = TopLevel("print " + expression + ";");
        // The print takes one byte and the return two. With fewer bytes than that, end() - 3 would
        // lie before begin().
        if (code.size() < 3)
            return {};
        return std::vector<uint8>(code.begin(), code.end() - 3);
    }
    // The single constant the expression folds to.
    VMValue FoldedConstant(const std::string& expression) {
        std::vector<uint8> code = Folded(expression);
        EXPECT_EQ(code.size(), 5u) << expression << ": " << DumpCode(code);
        EXPECT_EQ(code.empty() ? 0 : code[0], OP_CONSTANT) << expression;
        // The checks above report but do not stop, so the size is tested again before four index
        // bytes are read from code[1].
        if (code.size() != 5)
            return NULL_VAL;
        uint32 index = CodeReadUInt32(&code[1]);
        // Other five-byte instructions, such as a global access, pass the size test with an
        // operand that is no constant index; the range check keeps it from reading past the table.
        return index < Constants().size() ? Constants()[index] : NULL_VAL;
    }
    // Fits integers other than 0 and 1, which take no constant and are checked with ExpectOp
    // instead.
    void ExpectInteger(const std::string& expression, int32 value) {
        VMValue v = FoldedConstant(expression);
        EXPECT_TRUE(IS_INTEGER(v)) << expression;
        EXPECT_EQ(AS_INTEGER(v), value) << expression;
    }
    void ExpectDecimal(const std::string& expression, float value) {
        VMValue v = FoldedConstant(expression);
        EXPECT_TRUE(IS_DECIMAL(v)) << expression;
        EXPECT_EQ(AS_DECIMAL(v), value) << expression;
    }
    void ExpectString(const std::string& expression, const char* text) {
        VMValue v = FoldedConstant(expression);
        // Fatal, unlike the other type checks, because the next line follows the object pointer.
        ASSERT_TRUE(IS_STRING(v)) << expression;
        EXPECT_STREQ(AS_STRING(v)->Chars, text) << expression;
    }
    void ExpectOp(const std::string& expression, uint8 op) {
        EXPECT_CODE(Folded(expression), Code().Op(op));
    }
};

TEST_F(CompilerFolding, ZeroAndOneBecomeOneByteInstructions) {
    EXPECT_CODE(TopLevel("x = 1;"), Code().Op(OP_TRUE).Global(OP_SET_GLOBAL, "x").Op(OP_POP).Return());
    EXPECT_TRUE(Constants().empty());
    EXPECT_CODE(TopLevel("x = 0;"), Code().Op(OP_FALSE).Global(OP_SET_GLOBAL, "x").Op(OP_POP).Return());
    EXPECT_TRUE(Constants().empty());
    ExpectInteger("2", 2);
    ExpectDecimal("1.0", 1.0f);
    ExpectDecimal("0.0", 0.0f);
}

TEST_F(CompilerFolding, UnaryOperators) {
    ExpectInteger("-5", -5);
    EXPECT_EQ(Constants().size(), 1u);
    ExpectDecimal("-1.5", -1.5f);
    ExpectInteger("~0", -1);
    // The decimal is cut to an integer first and the result made decimal again: 0.5 gives 0, and
    // ~0 is -1.
    ExpectDecimal("~0.5", -1.0f);
    ExpectOp("!0", OP_TRUE);
    ExpectOp("!null", OP_TRUE);
    ExpectOp("!7", OP_FALSE);
    ExpectOp("!\"text\"", OP_FALSE);
    // As at run time, the logical not of a decimal is a decimal.
    ExpectDecimal("!0.0", 1.0f);
    ExpectDecimal("!2.5", 0.0f);
    // -(-1) gives 1 as OP_TRUE; the constant of the inner result stays.
    ExpectOp("-(-1)", OP_TRUE);
    EXPECT_EQ(Constants().size(), 1u);
    // The smallest integer negates to itself; a saturated literal first.
    ExpectInteger("-2147483648", -2147483647);
    ExpectInteger("-(-2147483647 - 1)", INT32_MIN);
}

TEST_F(CompilerFolding, WhatIsNotFolded) {
    EXPECT_CODE(Folded("typeof 5"), Code().Constant(0).Op(OP_TYPEOF));
    EXPECT_CODE(Folded("-(5 + y)"), Code().Constant(0).Global(OP_GET_GLOBAL, "y").Op(OP_ADD).Op(OP_NEGATE));
    EXPECT_CODE(Folded("-null"), Code().Op(OP_NULL).Op(OP_NEGATE));
    // Division by zero keeps its instruction, for integers and decimals alike; the integer zero
    // still loads as OP_FALSE.
    EXPECT_CODE(Folded("10 / 0"), Code().Constant(0).Op(OP_FALSE).Op(OP_DIVIDE));
    EXPECT_CODE(Folded("10.0 / 0.0"), Code().Constant(0).Constant(1).Op(OP_DIVIDE));
    EXPECT_CODE(Folded("\"a\" - 1"), Code().Constant(0).Op(OP_TRUE).Op(OP_SUBTRACT));
    EXPECT_CODE(Folded("null + 1"), Code().Op(OP_NULL).Op(OP_TRUE).Op(OP_ADD));
    EXPECT_CODE(Folded("null < 1"), Code().Op(OP_NULL).Op(OP_TRUE).Op(OP_LESS));
    EXPECT_CODE(Folded("a && 1"), Code().Global(OP_GET_GLOBAL, "a").Jump(OP_JUMP_IF_FALSE, 2).Op(OP_POP).Op(OP_TRUE));
}

TEST_F(CompilerFolding, Arithmetic) {
    ExpectOp("2 - 1", OP_TRUE);
    EXPECT_TRUE(Constants().empty());
    // 2 * 3 becomes 6 and 6 + 1 becomes 7; the inputs and the 6 leave the table, so one entry
    // remains.
    ExpectInteger("2 * 3 + 1", 7);
    EXPECT_EQ(Constants().size(), 1u);
    ExpectInteger("7 / 2", 3);
    // Division cuts toward zero and the remainder takes the sign of the left operand, so -7 gives
    // -3 here and -1 below.
    ExpectInteger("-7 / 2", -3);
    ExpectDecimal("7.0 / 2", 3.5f);
    ExpectInteger("10 % 0", 10);
    ExpectInteger("-7 % 2", -1);
    ExpectOp("7 % -2", OP_TRUE);
    ExpectDecimal("7.5 % 2", 1.5f);
    ExpectDecimal("1 + 2.5", 3.5f);
    ExpectDecimal("3 * 1.0", 3.0f);
    ExpectInteger("2147483647 + 1", INT32_MIN);
    ExpectInteger("(-2147483647 - 1) - 1", INT32_MAX);
    // The product is 2 to the power of 32, whose low 32 bits are zero.
    ExpectOp("65536 * 65536", OP_FALSE);
    // No undefined behaviour at the edges of integer division.
    ExpectInteger("(-2147483647 - 1) / -1", INT32_MIN);
    ExpectOp("(-2147483647 - 1) % -1", OP_FALSE);
    ExpectInteger("(-2147483647 - 1) / 2", -1073741824);
}

TEST_F(CompilerFolding, ShiftsAndBitwiseOperators) {
    // Only the low five bits of the count matter: 33 shifts by 1, and -1 shifts by 31.
    ExpectInteger("1 << 33", 2);
    ExpectInteger("1 << -1", INT32_MIN);
    ExpectInteger("-8 >> 1", -4);
    ExpectInteger("-1 >> 40", -1);
    ExpectInteger("3 << 31", INT32_MIN);
    ExpectDecimal("1.5 | 2", 3.0f);
    ExpectDecimal("6.7 & 3", 2.0f);
    ExpectDecimal("1.5 << 2", 4.0f);
    ExpectInteger("6 ^ 3", 5);
    ExpectInteger("12 & 10", 8);
    ExpectInteger("12 | 3", 15);
}

TEST_F(CompilerFolding, ComparisonsAndEquality) {
    ExpectOp("3 < 4.5", OP_TRUE);
    ExpectOp("4 <= 4", OP_TRUE);
    ExpectOp("4 > 4", OP_FALSE);
    ExpectOp("4.5 >= 5", OP_FALSE);
    ExpectOp("null == null", OP_TRUE);
    ExpectOp("1 == 1.0", OP_TRUE);
    ExpectOp("\"a\" == \"a\"", OP_TRUE);
    ExpectOp("\"a\" != \"b\"", OP_TRUE);
    ExpectOp("\"1\" == 1", OP_FALSE);
    ExpectOp("null != 0", OP_TRUE);
}

TEST_F(CompilerFolding, StringConcatenation) {
    ExpectString("\"a\" + 1", "a1");
    ExpectString("1 + \"a\"", "1a");
    ExpectString("\"a\" + 1.5", "a1.500000");
    ExpectString("\"a\" + null", "anull");
    ExpectString("\"\" + \"\"", "");
    ExpectString("\"a\" + \"b\" + 3", "ab3");
    // The operands' constants are dropped again.
    EXPECT_EQ(Constants().size(), 1u);
}

TEST_F(CompilerFolding, FoldingComposesInsideLargerCode) {
    EXPECT_CODE(TopLevel("x = y + (2 * 3);"), Code()
                                                  .Global(OP_GET_GLOBAL, "y")
                                                  .Constant(0)
                                                  .Op(OP_ADD)
                                                  .Global(OP_SET_GLOBAL, "x")
                                                  .Op(OP_POP)
                                                  .Return());
    EXPECT_EQ(AS_INTEGER(Constants()[0]), 6);
    // Case labels fold before they are moved into the dispatch.
    ExpectCompiles("switch (x) { case 1 + 1: print 0; }");
    std::vector<uint8> code = Bytes();
    // The global load fills bytes 0 to 4 and OP_COPY with its operand 5 and 6, so the label starts
    // at 7 and its index at 8.
    EXPECT_EQ(code[5], OP_COPY);
    EXPECT_EQ(code[7], OP_CONSTANT);
    EXPECT_EQ(AS_INTEGER(Constants()[CodeReadUInt32(&code[8])]), 2);
}

} // namespace
