/*
 * Feeds short texts to the compiler's scanner and checks the tokens that come out: their types,
 * their text and their position. ScanAll resets the scanner and then collects tokens until the end
 * of input or the first error; that closing token is part of the list. The reset is a static call,
 * so scanner state is shared between Compiler objects and a scan has to finish before the next
 * reset. Types reduces the list to the token types for tests that compare whole sequences.
 */
#include "TestUtils.h"

#include <Engine/Bytecode/Compiler.h>

#include <set>
#include <string>
#include <vector>

namespace {

struct Scanned {
    int Type;
    // A copy of its own, so the list does not depend on the scanned buffer.
    std::string Text;
    int Line;
    int Pos;
};

std::vector<Scanned> ScanAll(const char* text) {
    Compiler compiler;
    Compiler::ResetScanner(text, "test.zsl");
    std::vector<Scanned> tokens;
    // A scanner that stops advancing would otherwise fill the list without end. A list cut off
    // here has 1000 entries and no closing token.
    for (int guard = 0; guard < 1000; guard++) {
        Token t = compiler.ScanToken();
        // An error token carries its message, not source characters, in Start and Length;
        // BadInputGivesErrorTokens relies on that.
        tokens.push_back({t.Type, std::string(t.Start, (size_t)t.Length), t.Line, t.Pos});
        if (t.Type == Compiler::TOKEN_EOF || t.Type == Compiler::TOKEN_ERROR)
            break;
    }
    return tokens;
}

std::vector<int> Types(const char* text) {
    std::vector<int> types;
    for (const Scanned& t : ScanAll(text))
        types.push_back(t.Type);
    return types;
}

typedef Compiler C;

// Blanks and comments give no token of their own. A block comment that never closes runs to the
// end of the text and is no error, unlike an open string.
TEST(CompilerScanner, EmptyTextAndCommentsGiveEndOfFileAtOnce) {
    for (const char* text : {"", "   \t\r\n ", "// only a comment", "/* block */ // and line\n", "/* never closes"}) {
        std::vector<Scanned> tokens = ScanAll(text);
        ASSERT_EQ(tokens.size(), 1u) << text;
        EXPECT_EQ(tokens[0].Type, C::TOKEN_EOF) << text;
        EXPECT_EQ(tokens[0].Text, "");
    }
}

// A longer operator wins over its own beginning, so <<= is one token and not << and =. Where no
// longer form exists the text splits: ||= gives || and then =, and a blank between two & keeps
// them apart.
TEST(CompilerScanner, OperatorsTakeTheLongestMatch) {
    struct Case {
        const char* Text;
        std::vector<int> Expected;
    } cases[] = {
        {"a<<=b", {C::TOKEN_IDENTIFIER, C::TOKEN_ASSIGNMENT_BITWISE_LEFT, C::TOKEN_IDENTIFIER, C::TOKEN_EOF}},
        {"a<=b", {C::TOKEN_IDENTIFIER, C::TOKEN_LESS_EQUAL, C::TOKEN_IDENTIFIER, C::TOKEN_EOF}},
        {"a&&b", {C::TOKEN_IDENTIFIER, C::TOKEN_LOGICAL_AND, C::TOKEN_IDENTIFIER, C::TOKEN_EOF}},
        {"a & & b", {C::TOKEN_IDENTIFIER, C::TOKEN_BITWISE_AND, C::TOKEN_BITWISE_AND, C::TOKEN_IDENTIFIER, C::TOKEN_EOF}},
        {">>= >> >= > << <", {C::TOKEN_ASSIGNMENT_BITWISE_RIGHT, C::TOKEN_BITWISE_RIGHT, C::TOKEN_GREATER_EQUAL, C::TOKEN_GREATER,
                                C::TOKEN_BITWISE_LEFT, C::TOKEN_LESS, C::TOKEN_EOF}},
        {"++ += + -- -= - ||= |= || |", {C::TOKEN_INCREMENT, C::TOKEN_ASSIGNMENT_PLUS, C::TOKEN_PLUS, C::TOKEN_DECREMENT,
                                          C::TOKEN_ASSIGNMENT_MINUS, C::TOKEN_MINUS, C::TOKEN_LOGICAL_OR, C::TOKEN_ASSIGNMENT,
                                          C::TOKEN_ASSIGNMENT_BITWISE_OR, C::TOKEN_LOGICAL_OR, C::TOKEN_BITWISE_OR, C::TOKEN_EOF}},
        {"*= /= %= ^= &= * / % ^ & != ! == =", {C::TOKEN_ASSIGNMENT_MULTIPLY, C::TOKEN_ASSIGNMENT_DIVISION, C::TOKEN_ASSIGNMENT_MODULO,
                                                  C::TOKEN_ASSIGNMENT_BITWISE_XOR, C::TOKEN_ASSIGNMENT_BITWISE_AND, C::TOKEN_MULTIPLY,
                                                  C::TOKEN_DIVISION, C::TOKEN_MODULO, C::TOKEN_BITWISE_XOR, C::TOKEN_BITWISE_AND,
                                                  C::TOKEN_NOT_EQUALS, C::TOKEN_LOGICAL_NOT, C::TOKEN_EQUALS, C::TOKEN_ASSIGNMENT, C::TOKEN_EOF}},
        {"(){}[];,.:?~", {C::TOKEN_LEFT_PAREN, C::TOKEN_RIGHT_PAREN, C::TOKEN_LEFT_BRACE, C::TOKEN_RIGHT_BRACE, C::TOKEN_LEFT_SQUARE_BRACE,
                           C::TOKEN_RIGHT_SQUARE_BRACE, C::TOKEN_SEMICOLON, C::TOKEN_COMMA, C::TOKEN_DOT, C::TOKEN_COLON,
                           C::TOKEN_TERNARY, C::TOKEN_BITWISE_NOT, C::TOKEN_EOF}},
        {"a / b", {C::TOKEN_IDENTIFIER, C::TOKEN_DIVISION, C::TOKEN_IDENTIFIER, C::TOKEN_EOF}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Types(c.Text), c.Expected) << c.Text;
}

TEST(CompilerScanner, EveryKeywordIsReservedAndNothingElse) {
    struct Case {
        const char* Text;
        int Type;
    } keywords[] = {
        {"and", C::TOKEN_AND}, {"as", C::TOKEN_AS}, {"break", C::TOKEN_BREAK}, {"case", C::TOKEN_CASE},
        {"class", C::TOKEN_CLASS}, {"continue", C::TOKEN_CONTINUE}, {"default", C::TOKEN_DEFAULT}, {"do", C::TOKEN_DO},
        {"else", C::TOKEN_ELSE}, {"enum", C::TOKEN_ENUM}, {"event", C::TOKEN_EVENT}, {"false", C::TOKEN_FALSE},
        {"from", C::TOKEN_FROM}, {"for", C::TOKEN_FOR}, {"foreach", C::TOKEN_FOREACH}, {"has", C::TOKEN_HAS},
        {"if", C::TOKEN_IF}, {"import", C::TOKEN_IMPORT}, {"in", C::TOKEN_IN}, {"local", C::TOKEN_LOCAL},
        {"namespace", C::TOKEN_NAMESPACE}, {"new", C::TOKEN_NEW}, {"null", C::TOKEN_NULL}, {"or", C::TOKEN_OR},
        {"print", C::TOKEN_PRINT}, {"repeat", C::TOKEN_REPEAT}, {"return", C::TOKEN_RETURN}, {"static", C::TOKEN_STATIC},
        {"super", C::TOKEN_SUPER}, {"switch", C::TOKEN_SWITCH}, {"this", C::TOKEN_THIS}, {"true", C::TOKEN_TRUE},
        {"typeof", C::TOKEN_TYPEOF}, {"using", C::TOKEN_USING}, {"var", C::TOKEN_VAR}, {"while", C::TOKEN_WHILE},
        {"with", C::TOKEN_WITH},
    };
    EXPECT_EQ(sizeof keywords / sizeof keywords[0], 37u);
    std::set<std::string> reserved;
    for (const Case& k : keywords)
        reserved.insert(k.Text);
    for (const Case& k : keywords) {
        EXPECT_EQ(ScanAll(k.Text)[0].Type, k.Type) << k.Text;
        // One character more or less, or a capital, makes a name.
        std::string capital = k.Text;
        capital[0] = (char)(capital[0] - 'a' + 'A');
        // Cutting a character leaves some text because each keyword has at least two; an empty
        // name would scan as end of file.
        for (const std::string& name : {std::string(k.Text) + "x", std::string(k.Text, strlen(k.Text) - 1), capital}) {
            if (!reserved.count(name))
                EXPECT_EQ(ScanAll(name.c_str())[0].Type, C::TOKEN_IDENTIFIER) << name;
        }
    }
    // fore lies between for and foreach, so matching the beginning of a keyword is not enough. $
    // and _ may start a name, and digits may follow.
    for (const char* name : {"fore", "forEach", "Class", "$x", "_x", "x1", "a", "i", "s", "su", "re", "f", "fo", "n", "wh"})
        EXPECT_EQ(ScanAll(name)[0].Type, C::TOKEN_IDENTIFIER) << name;
}

// A dot joins a number only with digits on both sides, only once, and not after a hexadecimal one:
// 1.2.3 gives the decimal 1.2, a dot and the number 3. Whatever cannot continue the number starts
// the next token, so 1e5 is 1 and the name e5.
TEST(CompilerScanner, NumbersHaveNoSignExponentOrSuffix) {
    struct Case {
        const char* Text;
        std::vector<int> Types;
        const char* First;
    } cases[] = {
        {"1x", {C::TOKEN_NUMBER, C::TOKEN_IDENTIFIER, C::TOKEN_EOF}, "1"},
        {"0x1F", {C::TOKEN_NUMBER, C::TOKEN_EOF}, "0x1F"},
        {"0X", {C::TOKEN_NUMBER, C::TOKEN_EOF}, "0X"},
        {"0x1.5", {C::TOKEN_NUMBER, C::TOKEN_DOT, C::TOKEN_NUMBER, C::TOKEN_EOF}, "0x1"},
        {"1.", {C::TOKEN_NUMBER, C::TOKEN_DOT, C::TOKEN_EOF}, "1"},
        {".5", {C::TOKEN_DOT, C::TOKEN_NUMBER, C::TOKEN_EOF}, "."},
        {"1.2.3", {C::TOKEN_DECIMAL, C::TOKEN_DOT, C::TOKEN_NUMBER, C::TOKEN_EOF}, "1.2"},
        {"1e5", {C::TOKEN_NUMBER, C::TOKEN_IDENTIFIER, C::TOKEN_EOF}, "1"},
        {"-3", {C::TOKEN_MINUS, C::TOKEN_NUMBER, C::TOKEN_EOF}, "-"},
    };
    for (const Case& c : cases) {
        std::vector<Scanned> tokens = ScanAll(c.Text);
        std::vector<int> types;
        for (const Scanned& t : tokens)
            types.push_back(t.Type);
        EXPECT_EQ(types, c.Types) << c.Text;
        EXPECT_EQ(tokens[0].Text, c.First) << c.Text;
    }
}

// The scanner finds where the string ends but leaves its text raw: the token keeps both outer
// quotes and the backslash.
TEST(CompilerScanner, StringsKeepQuotesAndEscapedQuotes) {
    std::vector<Scanned> tokens = ScanAll("\"a\\\"b\" x");
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].Type, C::TOKEN_STRING);
    EXPECT_EQ(tokens[0].Text, "\"a\\\"b\"");
    EXPECT_EQ(tokens[1].Text, "x");
}

TEST(CompilerScanner, LinesAndColumns) {
    std::vector<Scanned> tokens = ScanAll("a\n  bb /* x\n y */ c\n// z\nd");
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[0].Line, 1);
    EXPECT_EQ(tokens[0].Pos, 1);
    EXPECT_EQ(tokens[1].Line, 2);
    EXPECT_EQ(tokens[1].Pos, 3);
    EXPECT_EQ(tokens[2].Line, 3);
    EXPECT_EQ(tokens[2].Pos, 7);
    EXPECT_EQ(tokens[3].Line, 5);
    EXPECT_EQ(tokens[3].Pos, 1);
    EXPECT_EQ(tokens[4].Type, C::TOKEN_EOF);
}

TEST(CompilerScanner, StringAcrossLinesEndsOnItsLastLineButCountsColumnFromItsFirst) {
    std::vector<Scanned> tokens = ScanAll("x = \"one\ntwo\" y");
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[2].Type, C::TOKEN_STRING);
    EXPECT_EQ(tokens[2].Line, 2);
    EXPECT_EQ(tokens[2].Pos, 5); // where its opening quote stands on line 1
    EXPECT_EQ(tokens[3].Text, "y");
    EXPECT_EQ(tokens[3].Line, 2);
    EXPECT_EQ(tokens[3].Pos, 6);
}

// For error tokens the position is the number of characters already consumed on the line: 5 for
// the opening quote and open, 6 with the backslash. A byte outside ASCII ends the scan at once, at
// position 1.
TEST(CompilerScanner, BadInputGivesErrorTokens) {
    struct Case {
        const char* Text;
        const char* Message;
        int Line;
        int Pos;
    } cases[] = {
        {"\"open", "Unterminated string.", 1, 5},
        {"\"open\\", "Unterminated string.", 1, 6},
        {"x\n'c'", "Unexpected character.", 2, 1},
        {"#", "Unexpected character.", 1, 1},
        {"@", "Unexpected character.", 1, 1},
        {"\\", "Unexpected character.", 1, 1},
        {"\xC3\xA9", "Unexpected character.", 1, 1},
    };
    for (const Case& c : cases) {
        std::vector<Scanned> tokens = ScanAll(c.Text);
        ASSERT_FALSE(tokens.empty());
        const Scanned& last = tokens.back();
        EXPECT_EQ(last.Type, C::TOKEN_ERROR) << c.Text;
        EXPECT_EQ(last.Text, c.Message) << c.Text;
        EXPECT_EQ(last.Line, c.Line) << c.Text;
        EXPECT_EQ(last.Pos, c.Pos) << c.Text; // counted from 0 for error tokens
    }
}

// The first closing mark ends the comment, so c, * and / come out as tokens.
TEST(CompilerScanner, BlockCommentsDoNotNest) {
    EXPECT_EQ(Types("/* a /* b */ c */"),
              (std::vector<int>{C::TOKEN_IDENTIFIER, C::TOKEN_MULTIPLY, C::TOKEN_DIVISION, C::TOKEN_EOF}));
    EXPECT_EQ(Types("a // tail"), (std::vector<int>{C::TOKEN_IDENTIFIER, C::TOKEN_EOF}));
}

// The scanner gets a pointer without a length, so the zero byte is its only end mark. Inside a
// string it comes before the closing quote, which makes the string an error.
TEST(CompilerScanner, NulEndsTheInputWhereverItStands) {
    const char text[] = "a\0b";
    EXPECT_EQ(Types(text), (std::vector<int>{C::TOKEN_IDENTIFIER, C::TOKEN_EOF}));
    const char inString[] = "\"a\0b\"";
    EXPECT_EQ(ScanAll(inString).back().Type, C::TOKEN_ERROR);
}

} // namespace
