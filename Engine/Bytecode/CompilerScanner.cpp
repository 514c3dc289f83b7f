// The scanner: turns the source text into tokens one at a time, on demand
// of the parser. Tokens point into the source buffer; nothing is copied and
// nothing is allocated.

#include <Engine/Bytecode/Compiler.h>

// Each call of ScanToken skips blanks and comments, marks where the lexeme starts, consumes one
// character and lets that character choose the helper that takes the rest. The helpers only move
// Current forward, and MakeToken then cuts the token out as the span from Start to Current. All of
// them share this one static state, so one source is scanned at a time and ResetScanner has to run
// before the first ScanToken. Keywords are found by a hand-written decision tree over the finished
// identifier.
Compiler::ScannerState Compiler::scanner;

// Keeps only the pointers, so the text has to outlive the scan and the tokens cut from it. It must
// end in a zero byte, the only end mark the scanner knows.
void Compiler::ResetScanner(const char* text, const char* sourceFilename) {
    scanner.Line = 1;
    scanner.Start = text;
    scanner.Current = text;
    scanner.LineStart = text;
    scanner.TokenLineStart = text;
    scanner.SourceFilename = sourceFilename;
}

bool Compiler::IsEOF() {
    return *scanner.Current == 0;
}
// Does not test for the end: at the terminator it would step past the buffer. Callers first make
// sure that a character is left.
char Compiler::AdvanceChar() {
    return *scanner.Current++;
}
char Compiler::PeekChar() {
    return *scanner.Current;
}
// On the last character this reads the terminator and yields 0; the test keeps it from reading one
// byte further when Current is already on the terminator.
char Compiler::PeekNextChar() {
    if (IsEOF())
        return 0;
    return scanner.Current[1];
}
// Valid only once a character has been consumed. NumberToken uses it to see the first digit, which
// ScanToken has already taken.
char Compiler::PrevChar() {
    return scanner.Current[-1];
}
// Consumes the character only on a match, so a caller can try one candidate after another at the
// same position.
bool Compiler::MatchChar(char c) {
    if (IsEOF() || *scanner.Current != c)
        return false;
    scanner.Current++;
    return true;
}

bool Compiler::IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool Compiler::IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
// Plain ASCII ranges, independent of locale. Bytes above 127 fail them whether char is signed or
// not, so such a byte ends an identifier.
bool Compiler::IsAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool Compiler::IsIdentifierStart(char c) {
    return IsAlpha(c) || c == '_' || c == '$';
}
bool Compiler::IsIdentifierBody(char c) {
    return IsIdentifierStart(c) || IsDigit(c);
}

Token Compiler::MakeToken(int type) {
    Token token;
    token.Type = type;
    token.Start = (char*)scanner.Start;
    token.Length = (int)(scanner.Current - scanner.Start);
    token.Line = scanner.Line;
    // Columns count from 1. TokenLineStart is used because a string with line feeds in it moves
    // LineStart beyond Start, which would make the difference negative.
    token.Pos = (int)(scanner.Start - scanner.TokenLineStart) + 1;
    return token;
}

// Here Start and Length describe the message, not the source text, so the message must live as
// long as the token; the callers pass string literals.
Token Compiler::ErrorToken(const char* message) {
    Token token;
    token.Type = TOKEN_ERROR;
    token.Start = (char*)message;
    token.Length = (int)strlen(message);
    token.Line = scanner.Line;
    // No + 1 here: Current is already one past the offending character. A bad character in the
    // first column gives 1 - 0 = 1.
    token.Pos = (int)(scanner.Current - scanner.LineStart);
    return token;
}

// Stops in front of the first character that belongs to a token, or at the terminator. A break
// inside the switch leaves only the switch, so the loop goes on to the next blank or comment; the
// returns are the way out.
char Compiler::SkipWhitespace() {
    for (;;) {
        char c = PeekChar();
        switch (c) {
        case ' ':
        case '\t':
        case '\r':
            AdvanceChar();
            break;
        case '\n':
            AdvanceChar();
            scanner.Line++;
            // Set after the line feed is consumed, so it points at the first character of the new
            // line. A carriage return counts as a blank, so CR LF adds one line, not two.
            scanner.LineStart = scanner.Current;
            break;
        case '/':
            if (PeekNextChar() == '/') {
                // Stops before the line feed and leaves it to the case above, which counts the
                // line.
                while (PeekChar() != '\n' && !IsEOF())
                    AdvanceChar();
            }
            else if (PeekNextChar() == '*') {
                AdvanceChar();
                AdvanceChar();
                // Comments do not nest, and one that never closes quietly
                // takes the rest of the input.
                while (!IsEOF()) {
                    if (PeekChar() == '*' && PeekNextChar() == '/') {
                        AdvanceChar();
                        AdvanceChar();
                        break;
                    }
                    if (AdvanceChar() == '\n') {
                        scanner.Line++;
                        scanner.LineStart = scanner.Current;
                    }
                }
            }
            else
                return c;
            break;
        default:
            return c;
        }
    }
}

// The caller has already matched the first offset characters. Total length is compared first,
// which keeps memcmp inside the lexeme and rejects longer words: "breaks" has 6 characters against
// 1 + 4, so it is an identifier. With length 0 the size alone decides, as for "as".
int Compiler::CheckKeyword(int offset, int length, const char* rest, int type) {
    if (scanner.Current - scanner.Start == offset + length
        && (length == 0 || memcmp(scanner.Start + offset, rest, (size_t)length) == 0))
        return type;
    return TOKEN_IDENTIFIER;
}

// Needs the complete identifier between Start and Current. It branches on the first one to four
// characters until one keyword is left, then CheckKeyword compares the remainder. Matching is
// case-sensitive.
int Compiler::GetKeywordType() {
    const char* s = scanner.Start;
    long length = (long)(scanner.Current - scanner.Start);
    // Each branch looks only at characters inside the lexeme.
    char second = length > 1 ? s[1] : 0;
    // Zero stands for a missing character and equals none of the letters tested below, so short
    // names fall through to the identifier result.
    char third = length > 2 ? s[2] : 0;
    switch (s[0]) {
    case 'a':
        if (second == 'n')
            return CheckKeyword(2, 1, "d", TOKEN_AND);
        if (second == 's')
            return CheckKeyword(2, 0, "", TOKEN_AS);
        break;
    case 'b':
        return CheckKeyword(1, 4, "reak", TOKEN_BREAK);
    case 'c':
        if (second == 'a')
            return CheckKeyword(2, 2, "se", TOKEN_CASE);
        if (second == 'l')
            return CheckKeyword(2, 3, "ass", TOKEN_CLASS);
        if (second == 'o')
            return CheckKeyword(2, 6, "ntinue", TOKEN_CONTINUE);
        break;
    case 'd':
        if (second == 'e')
            return CheckKeyword(2, 5, "fault", TOKEN_DEFAULT);
        if (second == 'o')
            return CheckKeyword(2, 0, "", TOKEN_DO);
        break;
    case 'e':
        if (second == 'l')
            return CheckKeyword(2, 2, "se", TOKEN_ELSE);
        if (second == 'n')
            return CheckKeyword(2, 2, "um", TOKEN_ENUM);
        if (second == 'v')
            return CheckKeyword(2, 3, "ent", TOKEN_EVENT);
        break;
    case 'f':
        if (second == 'a')
            return CheckKeyword(2, 3, "lse", TOKEN_FALSE);
        if (second == 'r')
            return CheckKeyword(2, 2, "om", TOKEN_FROM);
        // The fourth character separates the two keywords. "fore" takes the foreach path and fails
        // on length, 4 against 7; "form" fails against the 3 of "for". Both become identifiers.
        if (second == 'o' && third == 'r') {
            if (length > 3 && s[3] == 'e')
                return CheckKeyword(4, 3, "ach", TOKEN_FOREACH);
            return CheckKeyword(3, 0, "", TOKEN_FOR);
        }
        break;
    case 'h':
        return CheckKeyword(1, 2, "as", TOKEN_HAS);
    case 'i':
        if (second == 'f')
            return CheckKeyword(2, 0, "", TOKEN_IF);
        if (second == 'm')
            return CheckKeyword(2, 4, "port", TOKEN_IMPORT);
        if (second == 'n')
            return CheckKeyword(2, 0, "", TOKEN_IN);
        break;
    case 'l':
        return CheckKeyword(1, 4, "ocal", TOKEN_LOCAL);
    case 'n':
        if (second == 'a')
            return CheckKeyword(2, 7, "mespace", TOKEN_NAMESPACE);
        if (second == 'e')
            return CheckKeyword(2, 1, "w", TOKEN_NEW);
        if (second == 'u')
            return CheckKeyword(2, 2, "ll", TOKEN_NULL);
        break;
    case 'o':
        if (second == 'r')
            return CheckKeyword(2, 0, "", TOKEN_OR);
        break;
    case 'p':
        if (second == 'r')
            return CheckKeyword(2, 3, "int", TOKEN_PRINT);
        break;
    case 'r':
        if (second == 'e') {
            if (third == 'p')
                return CheckKeyword(3, 3, "eat", TOKEN_REPEAT);
            if (third == 't')
                return CheckKeyword(3, 3, "urn", TOKEN_RETURN);
        }
        break;
    case 's':
        if (second == 't')
            return CheckKeyword(2, 4, "atic", TOKEN_STATIC);
        if (second == 'u' && third == 'p')
            return CheckKeyword(3, 2, "er", TOKEN_SUPER);
        if (second == 'w')
            return CheckKeyword(2, 4, "itch", TOKEN_SWITCH);
        break;
    case 't':
        if (second == 'h')
            return CheckKeyword(2, 2, "is", TOKEN_THIS);
        if (second == 'r')
            return CheckKeyword(2, 2, "ue", TOKEN_TRUE);
        if (second == 'y')
            return CheckKeyword(2, 4, "peof", TOKEN_TYPEOF);
        break;
    case 'u':
        return CheckKeyword(1, 4, "sing", TOKEN_USING);
    case 'v':
        return CheckKeyword(1, 2, "ar", TOKEN_VAR);
    case 'w':
        if (second == 'h')
            return CheckKeyword(2, 3, "ile", TOKEN_WHILE);
        if (second == 'i')
            return CheckKeyword(2, 2, "th", TOKEN_WITH);
        break;
    }
    return TOKEN_IDENTIFIER;
}

// Consumes the longest run first, since the keyword test depends on the final length.
Token Compiler::IdentifierToken() {
    while (IsIdentifierBody(PeekChar()))
        AdvanceChar();
    return MakeToken(GetKeywordType());
}

Token Compiler::NumberToken() {
    // Only a leading zero opens a hexadecimal number: "10x" yields the number 10 and then the
    // identifier x.
    if (PrevChar() == '0' && (PeekChar() == 'x' || PeekChar() == 'X')) {
        AdvanceChar();
        while (IsHexDigit(PeekChar()))
            AdvanceChar();
        return MakeToken(TOKEN_NUMBER);
    }

    while (IsDigit(PeekChar()))
        AdvanceChar();
    // The dot is taken only when a digit follows. "1.5" becomes one decimal, while "1.x" yields a
    // number, a dot and an identifier.
    if (PeekChar() == '.' && IsDigit(PeekNextChar())) {
        AdvanceChar();
        while (IsDigit(PeekChar()))
            AdvanceChar();
        return MakeToken(TOKEN_DECIMAL);
    }
    return MakeToken(TOKEN_NUMBER);
}

// ScanToken has consumed the opening quote. The token keeps both quotes and the escapes as
// written, so "ab" in quotes has Length 4.
Token Compiler::StringToken() {
    while (PeekChar() != '"' && !IsEOF()) {
        char c = AdvanceChar();
        if (c == '\n') {
            scanner.Line++;
            scanner.LineStart = scanner.Current;
        }
        else if (c == '\\' && !IsEOF()) {
            // The escaped character never ends the string; a line feed
            // still counts as a new line.
            if (AdvanceChar() == '\n') {
                scanner.Line++;
                scanner.LineStart = scanner.Current;
            }
        }
    }
    // The loop ends at a closing quote or at the end of the input, and this tells the two apart
    // before the quote is consumed.
    if (IsEOF())
        return ErrorToken("Unterminated string.");
    AdvanceChar();
    return MakeToken(TOKEN_STRING);
}

Token Compiler::ScanToken() {
    SkipWhitespace();
    // Both marks are taken after the skipping, which may have moved Current and LineStart; the
    // lexeme thus excludes leading blanks.
    scanner.Start = scanner.Current;
    scanner.TokenLineStart = scanner.LineStart;

    // Nothing is consumed here, so the token is empty and further calls return the end token
    // again.
    if (IsEOF())
        return MakeToken(TOKEN_EOF);

    // Consumed before any branch, so each call short of the end makes progress, even when the
    // character turns out to be unknown.
    char c = AdvanceChar();
    if (IsDigit(c))
        return NumberToken();
    if (IsIdentifierStart(c))
        return IdentifierToken();
    if (c == '"')
        return StringToken();

    switch (c) {
    case '(':
        return MakeToken(TOKEN_LEFT_PAREN);
    case ')':
        return MakeToken(TOKEN_RIGHT_PAREN);
    case '{':
        return MakeToken(TOKEN_LEFT_BRACE);
    case '}':
        return MakeToken(TOKEN_RIGHT_BRACE);
    case '[':
        return MakeToken(TOKEN_LEFT_SQUARE_BRACE);
    case ']':
        return MakeToken(TOKEN_RIGHT_SQUARE_BRACE);
    case ';':
        return MakeToken(TOKEN_SEMICOLON);
    case ',':
        return MakeToken(TOKEN_COMMA);
    case '.':
        // A number has to start with a digit, so ".5" is a dot followed by the number 5.
        return MakeToken(TOKEN_DOT);
    case ':':
        return MakeToken(TOKEN_COLON);
    case '?':
        return MakeToken(TOKEN_TERNARY);
    case '~':
        return MakeToken(TOKEN_BITWISE_NOT);

    case '!':
        return MakeToken(MatchChar('=') ? TOKEN_NOT_EQUALS : TOKEN_LOGICAL_NOT);
    case '=':
        return MakeToken(MatchChar('=') ? TOKEN_EQUALS : TOKEN_ASSIGNMENT);
    case '*':
        return MakeToken(MatchChar('=') ? TOKEN_ASSIGNMENT_MULTIPLY : TOKEN_MULTIPLY);
    // A slash that opens a comment does not get here; SkipWhitespace has already removed it.
    case '/':
        return MakeToken(MatchChar('=') ? TOKEN_ASSIGNMENT_DIVISION : TOKEN_DIVISION);
    case '%':
        return MakeToken(MatchChar('=') ? TOKEN_ASSIGNMENT_MODULO : TOKEN_MODULO);
    case '^':
        return MakeToken(MatchChar('=') ? TOKEN_ASSIGNMENT_BITWISE_XOR : TOKEN_BITWISE_XOR);
    case '+':
        // A failed match leaves the position alone, so the second test sees the same character.
        // "+++" gives an increment and then a plus.
        if (MatchChar('='))
            return MakeToken(TOKEN_ASSIGNMENT_PLUS);
        return MakeToken(MatchChar('+') ? TOKEN_INCREMENT : TOKEN_PLUS);
    case '-':
        if (MatchChar('='))
            return MakeToken(TOKEN_ASSIGNMENT_MINUS);
        return MakeToken(MatchChar('-') ? TOKEN_DECREMENT : TOKEN_MINUS);
    case '&':
        if (MatchChar('='))
            return MakeToken(TOKEN_ASSIGNMENT_BITWISE_AND);
        return MakeToken(MatchChar('&') ? TOKEN_LOGICAL_AND : TOKEN_BITWISE_AND);
    case '|':
        if (MatchChar('='))
            return MakeToken(TOKEN_ASSIGNMENT_BITWISE_OR);
        return MakeToken(MatchChar('|') ? TOKEN_LOGICAL_OR : TOKEN_BITWISE_OR);
    case '<':
        // The longest operator wins: "<<=" matches the second "<" and then "=", while "<=" fails
        // the first test and matches below.
        if (MatchChar('<'))
            return MakeToken(MatchChar('=') ? TOKEN_ASSIGNMENT_BITWISE_LEFT : TOKEN_BITWISE_LEFT);
        return MakeToken(MatchChar('=') ? TOKEN_LESS_EQUAL : TOKEN_LESS);
    case '>':
        if (MatchChar('>'))
            return MakeToken(MatchChar('=') ? TOKEN_ASSIGNMENT_BITWISE_RIGHT : TOKEN_BITWISE_RIGHT);
        return MakeToken(MatchChar('=') ? TOKEN_GREATER_EQUAL : TOKEN_GREATER);
    }

    return ErrorToken("Unexpected character.");
}
