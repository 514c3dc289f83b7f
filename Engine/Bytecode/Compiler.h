#ifndef ENGINE_BYTECODE_COMPILER_H
#define ENGINE_BYTECODE_COMPILER_H

// The script compiler: a single-pass compiler from script source to
// bytecode, with no syntax tree. The scanner hands out one token at a time,
// the parser keeps only the current and the previous token, and every
// construct emits its code as soon as it is parsed.
//
// One Compiler object exists per function being compiled (the file's
// top-level code, each event, method and constructor), chained through
// Enclosing. Scanner, parser and per-file state are static, so one file is
// compiled at a time and the compiler is not re-entrant.

#include <Engine/Includes/Standard.h>
#include <Engine/Includes/Token.h>

class Compiler {
public:
    // Token kinds. The numbers index the rule table and appear nowhere
    // outside the compiler.
    enum TokenType {
        TOKEN_LEFT_BRACE = 0,
        TOKEN_RIGHT_BRACE,
        TOKEN_DECREMENT,
        TOKEN_INCREMENT,
        TOKEN_LEFT_PAREN,
        TOKEN_RIGHT_PAREN,
        TOKEN_LEFT_SQUARE_BRACE,
        TOKEN_RIGHT_SQUARE_BRACE,
        TOKEN_DOT,
        TOKEN_LOGICAL_NOT,
        TOKEN_BITWISE_NOT,
        TOKEN_TYPEOF,
        TOKEN_NEW,
        TOKEN_MULTIPLY,
        TOKEN_DIVISION,
        TOKEN_MODULO,
        TOKEN_PLUS,
        TOKEN_MINUS,
        TOKEN_BITWISE_LEFT,
        TOKEN_BITWISE_RIGHT,
        TOKEN_LESS,
        TOKEN_LESS_EQUAL,
        TOKEN_GREATER,
        TOKEN_GREATER_EQUAL,
        TOKEN_EQUALS,
        TOKEN_NOT_EQUALS,
        TOKEN_HAS,
        TOKEN_BITWISE_AND,
        TOKEN_BITWISE_XOR,
        TOKEN_BITWISE_OR,
        TOKEN_LOGICAL_AND,
        TOKEN_LOGICAL_OR,
        TOKEN_TERNARY,
        TOKEN_COLON,
        TOKEN_ASSIGNMENT,
        TOKEN_ASSIGNMENT_MULTIPLY,
        TOKEN_ASSIGNMENT_DIVISION,
        TOKEN_ASSIGNMENT_MODULO,
        TOKEN_ASSIGNMENT_PLUS,
        TOKEN_ASSIGNMENT_MINUS,
        TOKEN_ASSIGNMENT_BITWISE_LEFT,
        TOKEN_ASSIGNMENT_BITWISE_RIGHT,
        TOKEN_ASSIGNMENT_BITWISE_AND,
        TOKEN_ASSIGNMENT_BITWISE_XOR,
        TOKEN_ASSIGNMENT_BITWISE_OR,
        TOKEN_COMMA,
        TOKEN_SEMICOLON,
        TOKEN_IDENTIFIER,
        TOKEN_STRING,
        TOKEN_NUMBER,
        TOKEN_DECIMAL,
        TOKEN_FALSE,
        TOKEN_TRUE,
        TOKEN_NULL,
        TOKEN_EVENT,
        TOKEN_VAR,
        TOKEN_STATIC,
        TOKEN_LOCAL,
        TOKEN_DO,
        TOKEN_IF,
        TOKEN_OR,
        TOKEN_AND,
        TOKEN_FOR,
        TOKEN_FOREACH,
        TOKEN_CASE,
        TOKEN_ELSE,
        TOKEN_THIS,
        TOKEN_WITH,
        TOKEN_SUPER,
        TOKEN_BREAK,
        TOKEN_CLASS,
        TOKEN_ENUM,
        TOKEN_WHILE,
        TOKEN_REPEAT,
        TOKEN_RETURN,
        TOKEN_SWITCH,
        TOKEN_DEFAULT,
        TOKEN_CONTINUE,
        TOKEN_IMPORT,
        TOKEN_AS,
        TOKEN_IN,
        TOKEN_FROM,
        TOKEN_USING,
        TOKEN_NAMESPACE,
        TOKEN_PRINT,
        TOKEN_ERROR,
        TOKEN_EOF,

        TOKEN_TYPE_COUNT
    };

    struct ScannerState {
        int32 Line;             // 1 at the start of the text
        const char* Start;      // first character of the token being scanned
        const char* Current;    // next character to read
        const char* LineStart;  // first character of the current line
        const char* SourceFilename; // used only in messages
        // First character of the line the token being scanned began on; a
        // string that spans lines moves LineStart past its line feeds, and
        // its column is still counted from here.
        const char* TokenLineStart;
    };
    struct ParserState {
        Token Current;  // lookahead, not yet consumed
        Token Previous; // consumed last
        bool HadSyntaxError;
        bool ErrorReported;
    };

    static ScannerState scanner;
    static ParserState parser;

    Compiler();
    virtual ~Compiler();

    // Scanner. The three virtual operations are called through the object,
    // so a derived compiler could change whitespace, keyword or token rules.
    virtual char SkipWhitespace();
    virtual int GetKeywordType();
    virtual Token ScanToken();

    // Points the scanner at a NUL-terminated text; the text must outlive
    // every token made from it.
    static void ResetScanner(const char* text, const char* sourceFilename);

    int CheckKeyword(int offset, int length, const char* rest, int type);
    Token NumberToken();
    Token StringToken();
    Token IdentifierToken();
    Token MakeToken(int type);
    Token ErrorToken(const char* message);

    bool IsEOF();
    char AdvanceChar();
    char PeekChar();
    char PeekNextChar();
    char PrevChar();
    bool MatchChar(char c);
    static bool IsDigit(char c);
    static bool IsHexDigit(char c);
    static bool IsAlpha(char c);
    static bool IsIdentifierStart(char c);
    static bool IsIdentifierBody(char c);
};

#endif /* ENGINE_BYTECODE_COMPILER_H */
