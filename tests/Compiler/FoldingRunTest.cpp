/*
 * Builds one script from every pairing of the listed literals and operators, runs it with folding
 * on and off, and compares the two outputs line by line. The unfolded run is the reference.
 */
#include "ScriptRunner.h"

namespace {

typedef ScriptRunTest FoldingAgreesWithTheRunTime;

// The smallest integer is written as a subtraction because a literal stops at 2147483647 before
// the minus applies. The 33s shift by more than the 32 bits of an integer.
const char* const Operands[] = {
    "0", "1", "2", "7", "-1", "-7", "33", "-33", "2147483647", "(-2147483647 - 1)", "0.0", "-0.0", "1.5", "-2.5",
    "100.25", "\"a\"", "\"\"", "null", "true", "false",
};
const char* const BinaryOperators[] = {
    "+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^", "==", "!=", "<", "<=", ">", ">=", "&&", "||",
};
const char* const UnaryOperators[] = {"-", "~", "!", "typeof "};

// Every literal expression prints the same value, and the same type name,
// whether the compiler folded it or the run time computed it.
TEST_F(FoldingAgreesWithTheRunTime, OnEveryLiteralExpression) {
    std::string source;
    // The parentheses make typeof cover the whole expression; without them it would bind to the
    // first operand.
    auto add = [&](const std::string& expression) {
        source += "print " + expression + ";\nprint typeof (" + expression + ");\n";
    };
    for (const char* a : Operands) {
        for (const char* op : UnaryOperators)
            add(std::string(op) + "(" + a + ")");
        for (const char* op : BinaryOperators)
            for (const char* b : Operands)
                add(std::string(a) + " " + op + " " + b);
    }
    // Nested literal expressions fold bottom-up.
    add("2 * 3 + 1");
    add("-(-1)");
    add("!(1 - 1)");
    add("\"n\" + (1 + 2) + 0.5");
    add("~(7 & 3) << 2");

    std::string folded = Run(source, true);
    std::string plain = Run(source, false);
    ASSERT_FALSE(plain.empty());
    // Two runs that both failed to compile would agree, so that case is ruled out first.
    EXPECT_EQ(plain.find("!compile"), std::string::npos) << plain.substr(0, 300);

    // Line by line, so a difference names its expression.
    std::istringstream a(folded), b(plain), sources(source);
    std::string x, y, statement;
    int shown = 0;
    while (std::getline(b, y)) {
        // An !error line does not count as the output of a print, so only other lines advance to
        // the next statement.
        if (y.rfind("!error", 0) != 0)
            while (std::getline(sources, statement) && statement.rfind("print", 0) != 0) {
            }
        if (!std::getline(a, x)) {
            ADD_FAILURE() << "folded output ends early";
            break;
        }
        // The counter rises only on a difference, which limits the report to 20.
        if (x != y && shown++ < 20)
            ADD_FAILURE() << statement << "\n  folded: " << x << "\n  run:    " << y;
    }
    EXPECT_FALSE(std::getline(a, x)) << "folded output goes on: " << x;
}

} // namespace
