/*
 * Checks what the compiler tells the user: the exact text of syntax errors, the fact that one is
 * reported per compilation, and the warnings about unused variables. Errors arrive through the
 * fixture's captured reports and also in the log, while warnings are read from the log alone. The
 * warning tests need two settings switched on, followed by another Init.
 */
#include "CompilerTestUtils.h"

namespace {

typedef CompilerTest CompilerDiagnostics;

TEST_F(CompilerDiagnostics, ReportsNameFileLinePositionAndToken) {
    // Lines and positions count from 1: in "x = ;" the semicolon is the fifth character. Whole
    // reports are compared here, including the extra space before "at" and the two closing
    // newlines, which other tests skip through Message.
    struct Case {
        const char* Source;
        const char* Report;
    } cases[] = {
        {"x = ;", "In file 'test.zsl' on line 1, position 5:\n     at ';': Expected expression.\n\n"},
        // The end of the input and error tokens show the message alone.
        {"x =\n  ", "In file 'test.zsl' on line 2, position 3:\n    Expected expression.\n\n"},
        {"x = \"abc", "In file 'test.zsl' on line 1, position 8:\n    Unterminated string.\n\n"},
        {"x = 1 @ 2;", "In file 'test.zsl' on line 1, position 7:\n    Unexpected character.\n\n"},
        {"\n\n  var 5;", "In file 'test.zsl' on line 3, position 7:\n     at '5': Expected variable name.\n\n"},
        // A string across lines: the line where it ends, the column where it starts.
        {"x = 1 \"a\nbc\";", "In file 'test.zsl' on line 2, position 7:\n     at '\"a\nbc\"': Expected \";\" after expression.\n\n"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Compile(c.Source));
        ASSERT_EQ(Reports().size(), 1u) << c.Source;
        EXPECT_EQ(Reports()[0], c.Report);
    }
}

TEST_F(CompilerDiagnostics, OnlyTheFirstErrorIsReportedAndTheRestOfTheFileIsDropped) {
    // Several later parts of this source are broken too, down to a string that is not closed, yet
    // the count must stay at one.
    EXPECT_FALSE(Compile("x = ; y = ; class { while ( ( [ { \"unterminated"));
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_NE(Reports()[0].find("at ';'"), std::string::npos);
}

TEST_F(CompilerDiagnostics, SyntaxErrorsAreLoggedAtErrorLevel) {
    // The capture has to exist before compiling. The error goes to the log even though the
    // fixture's handler receives it as well.
    LogCapture log;
    EXPECT_FALSE(Compile("x = ;"));
    EXPECT_NE(log.Text().find("    ERROR: In file 'test.zsl' on line 1, position 5:\n     at ';': Expected expression."),
        std::string::npos);
}

class CompilerWarnings : public CompilerTest {
protected:
    // The base SetUp clears the settings and calls Init, so the two options are added after it and
    // Init is called once more to pick them up.
    void SetUp() override {
        CompilerTest::SetUp();
        Settings()["compiler/log"] = true;
        Settings()["compiler/showWarnings"] = true;
        Compiler::Init();
    }
    // The source must also compile without a report, so a warning does not count as an error. The
    // text is read while the capture is still alive.
    std::string Warnings(const std::string& source) {
        LogCapture log;
        ExpectCompiles(source);
        return log.Text();
    }
};

TEST_F(CompilerWarnings, UnusedLocalsAreReportedWithTheirLine) {
    // Unused variables of one function share a single heading and are listed in the order they
    // were declared.
    EXPECT_EQ(Warnings("{ var a;\n var b; print 1; }"),
        "  WARNING: In top level code of file 'test.zsl':\n"
        "    Variable 'a' is unused. (Declared on line 1)\n"
        "    Variable 'b' is unused. (Declared on line 2)\n\n");
    EXPECT_EQ(Warnings("{ var a = 1; print a; }"), "");
    // Parameters and the outermost locals of a function never leave scope.
    EXPECT_EQ(Warnings("event F(p) { var q; }"), "");
    // The extra braces matter: q is reported because its own block closes inside the function. The
    // heading names a function or a method with its class, depending on where the block is.
    EXPECT_EQ(Warnings("event F() { { var q; } }"),
        "  WARNING: In function 'F' of file 'test.zsl':\n    Variable 'q' is unused. (Declared on line 1)\n\n");
    EXPECT_EQ(Warnings("class A { F() { { var q; } } }"),
        "  WARNING: In method 'A::F' of file 'test.zsl':\n    Variable 'q' is unused. (Declared on line 1)\n\n");
    // An assignment counts as a use.
    EXPECT_EQ(Warnings("{ var a; a = 2; }"), "");
}

TEST_F(CompilerWarnings, UnreadModuleLocalsComeAfterTheTopLevelOnes) {
    EXPECT_EQ(Warnings("local var m, n;\n{ var a; }"),
        "  WARNING: In top level code of file 'test.zsl':\n"
        "    Variable 'a' is unused. (Declared on line 2)\n"
        "    Variable 'm' is unused. (Declared on line 1)\n"
        "    Variable 'n' is unused. (Declared on line 1)\n\n");
}

TEST_F(CompilerWarnings, StayOffWithoutCompilerLogging) {
    // showWarnings is still on from SetUp, so this shows that it has no effect without
    // "compiler/log".
    Settings()["compiler/log"] = false;
    Compiler::Init();
    EXPECT_EQ(Warnings("{ var a; }"), "");
}

} // namespace
