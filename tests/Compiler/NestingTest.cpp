/*
 * Checks that nesting past the compiler's limits ends in an error message, while a depth of 100
 * still compiles.
 */
#include "CompilerTestUtils.h"

namespace {

typedef CompilerTest CompilerNesting;

std::string Repeat(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; i++)
        out += text;
    return out;
}

TEST_F(CompilerNesting, DeepInputIsAnErrorNotACrash) {
    // Several sources never close what they open, so the limit has to be met while the nesting is
    // still being read, before a missing bracket could be reported.
    const int deep = 100000;
    std::string sources[] = {
        "x = " + Repeat("(", deep) + "1" + Repeat(")", deep) + ";",
        "x = " + Repeat("[", deep),
        Repeat("{", deep),
        Repeat("if (a) ", deep) + "b;",
        "x = " + Repeat("-", deep) + "1;",
        "x = " + Repeat("a = ", deep) + "1;",
        Repeat("while (a) do ", deep) + "b;",
    };
    for (const std::string& source : sources)
        ExpectError(source, "Too much nesting.");
    // Nested functions meet the function limit first.
    ExpectError(Repeat("event e() { ", deep), "Too many functions in one file.");
}

// A limit below 100 levels would fail here.
TEST_F(CompilerNesting, OrdinaryDepthsCompile) {
    ExpectCompiles("x = " + Repeat("(", 100) + "1" + Repeat(")", 100) + ";");
    ExpectCompiles(Repeat("{", 100) + Repeat("}", 100));
    ExpectCompiles(Repeat("if (a) ", 100) + "b;");
    ExpectCompiles("x = " + Repeat("[", 100) + Repeat("]", 100) + ";");
}

} // namespace
