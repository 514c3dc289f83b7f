// The XML scanner and parser, and the helpers that read tokens as text and numbers.

#include <Engine/TextFormats/XML/XMLParser.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/MemoryStream.h>
#include <Engine/IO/ResourceStream.h>
#include <Engine/Utilities/StringUtils.h>

#include <cstdarg>
#include <new>

// The document is read at two levels. Between markup the parser walks raw
// characters, so a text keeps every byte it holds up to the next "<" (a
// quote or a parenthesis in a text is just text). Inside a tag or an
// instruction a small scanner hands out tokens: names, "=", strings and
// punctuation, dropping characters that fit no token, and it never reads
// past the ">" that ends the tag.
//
// Elements are opened and closed on a cursor (Parse::Current) instead of by
// recursion, so no input can exhaust the stack; MaxDepth still bounds the
// tree for its readers, which walk it recursively.

namespace {

struct Scanner {
    char* Start;       // first character of the token being scanned
    char* Current;     // next character
    char* LineStart;   // first character of the current line
    char* End;         // the zero after the document
    int Line;          // 1-based
};

struct Parse {
    Scanner S;
    XMLNode* Root;
    XMLNode* Current; // the node that receives new children
    int Depth;        // elements open
    const char* Name; // the document's name for messages, or null
    XMLParseError* Error; // where the failure goes; null: the log
};

} // namespace

// --- Character classes --------------------------------------------------

static inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
static inline bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
static inline bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Bytes from 0x80 up are the parts of UTF-8 characters, which names may
// hold as any other letter.
static inline bool IsIdentifierStart(char c) {
    return IsAlpha(c) || c == ':' || c == '_' || (uint8)c >= 0x80;
}
static inline bool IsIdentifierBody(char c) {
    return IsIdentifierStart(c) || c == '-' || c == '.' || IsDigit(c);
}
static inline bool IsWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// --- Scanner ------------------------------------------------------------

static inline bool IsEOF(const Scanner& s) {
    return s.Current >= s.End;
}
static inline char PeekChar(const Scanner& s) {
    return IsEOF(s) ? '\0' : *s.Current;
}
// Only called before the end.
static inline char AdvanceChar(Scanner& s) {
    char c = *s.Current++;
    if (c == '\n') {
        s.Line++;
        s.LineStart = s.Current;
    }
    return c;
}
static void SkipWhitespace(Scanner& s) {
    while (!IsEOF(s) && IsWhitespace(*s.Current))
        AdvanceChar(s);
}

static Token MakeToken(int type, char* start, size_t length, int line, char* lineStart) {
    Token token;
    token.Type = type;
    token.Start = start;
    token.Length = (int)length;
    token.Line = line;
    token.Pos = (int)(start - lineStart) + 1;
    return token;
}

static Token ErrorToken(const Scanner& s, const char* message) {
    Token token = {};
    token.Type = XML_TOKEN_ERROR;
    token.Start = (char*)message;
    token.Length = (int)strlen(message);
    token.Line = s.Line;
    return token;
}

// A string runs to the next unescaped quote of its kind: a backslash steps
// over the character after it, and the text keeps the backslash.
static Token StringToken(Scanner& s, char quote, int line, char* lineStart) {
    while (!IsEOF(s) && *s.Current != quote) {
        if (AdvanceChar(s) == '\\' && !IsEOF(s))
            AdvanceChar(s);
    }
    if (IsEOF(s))
        return ErrorToken(s, "Unterminated string.");
    AdvanceChar(s);
    return MakeToken(XML_TOKEN_STRING, s.Start + 1, (size_t)(s.Current - s.Start) - 2, line, lineStart);
}

static Token ScanToken(Scanner& s) {
    SkipWhitespace(s);
    s.Start = s.Current;
    int line = s.Line;
    char* lineStart = s.LineStart;
    if (IsEOF(s))
        return MakeToken(XML_TOKEN_EOF, s.Current, 0, line, lineStart);

    char c = AdvanceChar(s);
    if (IsDigit(c)) {
        if (c == '0' && (PeekChar(s) == 'x' || PeekChar(s) == 'X')) {
            AdvanceChar(s);
            while (IsHexDigit(PeekChar(s)))
                AdvanceChar(s);
        }
        else {
            while (IsDigit(PeekChar(s)))
                AdvanceChar(s);
            if (PeekChar(s) == '.' && s.Current + 1 < s.End && IsDigit(s.Current[1])) {
                AdvanceChar(s);
                while (IsDigit(PeekChar(s)))
                    AdvanceChar(s);
            }
        }
        return MakeToken(XML_TOKEN_NUMBER, s.Start, (size_t)(s.Current - s.Start), line, lineStart);
    }
    if (IsIdentifierStart(c)) {
        while (IsIdentifierBody(PeekChar(s)))
            AdvanceChar(s);
        return MakeToken(XML_TOKEN_IDENTIFIER, s.Start, (size_t)(s.Current - s.Start), line, lineStart);
    }

    int type;
    switch (c) {
    case '<': type = XML_TOKEN_LESS; break;
    case '>': type = XML_TOKEN_GREATER; break;
    case '!': type = XML_TOKEN_EXCLAMATION; break;
    case '?': type = XML_TOKEN_QUESTION; break;
    case '-': type = XML_TOKEN_MINUS; break;
    case '/': type = XML_TOKEN_SLASH; break;
    case '=': type = XML_TOKEN_EQUALS; break;
    case '"':
    case '\'':
        return StringToken(s, c, line, lineStart);
    default:
        return ErrorToken(s, "Unexpected character.");
    }
    return MakeToken(type, s.Start, 1, line, lineStart);
}

// Characters that fit no token are dropped, as is an unterminated string
// (which has run to the end, so the end of input follows).
static Token NextToken(Scanner& s) {
    Token token;
    do
        token = ScanToken(s);
    while (token.Type == XML_TOKEN_ERROR);
    return token;
}

// --- Errors -------------------------------------------------------------

// The one failure path: the error's text, with where it happened and up
// to 40 bytes of the document from there to the end of that line, logged
// or handed to the caller's record.
static bool Report(XMLParseError* error, const char* message, int line, int column, const char* excerpt,
    const char* format, ...) __attribute__((format(printf, 6, 7)));
static bool Report(XMLParseError* error, const char* message, int line, int column, const char* excerpt,
    const char* format, ...) {
    va_list args, measure;
    va_start(args, format);
    va_copy(measure, args);
    int length = vsnprintf(NULL, 0, format, measure);
    va_end(measure);
    std::string text(length > 0 ? (size_t)length : 0, '\0');
    if (length > 0)
        vsnprintf(&text[0], (size_t)length + 1, format, args);
    va_end(args);
    if (!error) {
        Log::Print(Log::LOG_ERROR, "%s", text.c_str());
        return false;
    }
    error->Text = text;
    error->Message = message;
    error->Line = line;
    error->Column = column;
    error->Excerpt = excerpt;
    return false;
}

static bool Fail(Parse& p, const char* at, int line, int column, const char* message) {
    const int MaxExcerpt = 40;
    char excerpt[MaxExcerpt + 1];
    int length = 0;
    while (length < MaxExcerpt && at + length < p.S.End && at[length] != '\n' && at[length] != '\r')
        length++;
    // Cut at the start of a UTF-8 character, not inside one.
    if (length == MaxExcerpt) {
        while (length > 0 && ((uint8)at[length] & 0xC0) == 0x80)
            length--;
    }
    for (int i = 0; i < length; i++)
        excerpt[i] = ((uint8)at[i] < 32 || at[i] == 127) ? ' ' : at[i];
    excerpt[length] = '\0';

    const char* document = p.Name ? p.Name : "document";
    const char* quote = p.Name ? "\"" : "";
    if (length)
        return Report(p.Error, message, line, column, excerpt,
            "Could not parse XML %s%s%s: %s (line %d, column %d, near \"%s\")", quote, document, quote, message,
            line, column, excerpt);
    return Report(p.Error, message, line, column, excerpt,
        "Could not parse XML %s%s%s: %s (line %d, column %d, at the end)", quote, document, quote, message, line,
        column);
}

static bool FailAt(Parse& p, const Token& token, const char* message) {
    // A string token starts after its quote; the excerpt shows the quote.
    char* at = token.Type == XML_TOKEN_STRING ? token.Start - 1 : token.Start;
    int column = token.Type == XML_TOKEN_STRING ? token.Pos - 1 : token.Pos;
    return Fail(p, at, token.Line, column, message);
}

static bool FailHere(Parse& p, const char* message) {
    return Fail(p, p.S.Current, p.S.Line, (int)(p.S.Current - p.S.LineStart) + 1, message);
}

static bool FailMemory(XMLParseError* error) {
    return Report(error, "Out of memory parsing XML!", 0, 0, "", "Out of memory parsing XML!");
}

// --- Tree ---------------------------------------------------------------

static XMLNode* AddChild(XMLNode* parent, Token name) {
    XMLNode* node = new (std::nothrow) XMLNode;
    if (!node)
        return NULL;
    node->Name = name;
    node->Parent = parent;
    parent->Children.push_back(node);
    return node;
}

// Depth first with a list of its own: trees are bounded, but freeing needs
// no bound at all.
static void FreeNode(XMLNode* root) {
    std::vector<XMLNode*> pending;
    pending.push_back(root);
    while (!pending.empty()) {
        XMLNode* node = pending.back();
        pending.pop_back();
        for (XMLNode* child : node->Children)
            pending.push_back(child);
        node->Attributes.Dispose();
        delete node;
    }
}

// --- Markup -------------------------------------------------------------

// Reads name="value" pairs onto node while *token is a name; leaves in
// *token the first token that is not.
static bool GetAttributes(Parse& p, XMLNode* node, Token* token) {
    while (token->Type == XML_TOKEN_IDENTIFIER) {
        Token name = *token;
        Token equals = NextToken(p.S);
        if (equals.Type != XML_TOKEN_EQUALS)
            return FailAt(p, equals, "Missing '=' after attribute name.");
        Token value = NextToken(p.S);
        if (value.Type != XML_TOKEN_STRING)
            return FailAt(p, value, "Invalid token for attribute value.");
        char* copy = StringUtils::Create(name);
        if (!copy || !node->Attributes.Put(copy, value))
            return FailMemory(p.Error);
        *token = NextToken(p.S);
    }
    return true;
}

// After "<".
static bool GetStart(Parse& p) {
    Token name = NextToken(p.S);
    if (name.Type != XML_TOKEN_IDENTIFIER)
        return FailAt(p, name, "Missing element name.");
    if (p.Depth >= XMLParser::MaxDepth)
        return FailAt(p, name, "Elements nested too deeply.");
    name.Type = XML_TOKEN_ELEMENT;
    XMLNode* node = AddChild(p.Current, name);
    if (!node)
        return FailMemory(p.Error);
    p.Current = node;
    p.Depth++;

    Token token = NextToken(p.S);
    if (!GetAttributes(p, node, &token))
        return false;
    if (token.Type == XML_TOKEN_SLASH) {
        p.Current = node->Parent;
        p.Depth--;
        token = NextToken(p.S);
    }
    if (token.Type != XML_TOKEN_GREATER)
        return FailAt(p, token, "Missing '>' after start.");
    return true;
}

// After "</". The name is not compared with the open element's; an end
// tag with no element open is ignored.
static bool GetEnd(Parse& p) {
    Token token = NextToken(p.S);
    if (token.Type != XML_TOKEN_GREATER)
        token = NextToken(p.S);
    if (token.Type != XML_TOKEN_GREATER)
        return FailAt(p, token, "Missing '>' after end.");
    if (p.Current != p.Root) {
        p.Current = p.Current->Parent;
        p.Depth--;
    }
    return true;
}

// After "<?". The target is skipped; the attributes land on the node that
// is open, so those of a leading declaration land on the document node.
static bool GetInstruction(Parse& p) {
    Token target = NextToken(p.S);
    if (target.Type == XML_TOKEN_EOF)
        return FailAt(p, target, "Missing '?' after instruction tokens.");
    Token token = NextToken(p.S);
    if (!GetAttributes(p, p.Current, &token))
        return false;
    if (token.Type != XML_TOKEN_QUESTION)
        return FailAt(p, token, "Missing '?' after instruction tokens.");
    token = NextToken(p.S);
    if (token.Type != XML_TOKEN_GREATER)
        return FailAt(p, token, "Missing '>' after instruction.");
    return true;
}

// After "<!--": everything up to the first "-->".
static bool GetComment(Parse& p, char* start, int line, int column) {
    Scanner& s = p.S;
    for (;;) {
        if (s.End - s.Current < 3) {
            while (!IsEOF(s))
                AdvanceChar(s);
            return Fail(p, start, line, column, "Missing second '-' at end of comment.");
        }
        if (s.Current[0] == '-' && s.Current[1] == '-' && s.Current[2] == '>') {
            s.Current += 3;
            return true;
        }
        AdvanceChar(s);
    }
}

// After "<![CDATA[": the content up to "]]>" is a text node, kept as it
// stands.
static bool GetCData(Parse& p, char* start, int line, int column) {
    Scanner& s = p.S;
    char* content = s.Current;
    int contentLine = s.Line;
    char* contentLineStart = s.LineStart;
    for (;;) {
        if (s.End - s.Current < 3)
            return Fail(p, start, line, column, "Missing ']]>' at end of CDATA section.");
        if (s.Current[0] == ']' && s.Current[1] == ']' && s.Current[2] == '>')
            break;
        AdvanceChar(s);
    }
    size_t length = (size_t)(s.Current - content);
    s.Current += 3;
    if (length && !AddChild(p.Current, MakeToken(XML_TOKEN_TEXT, content, length, contentLine, contentLineStart)))
        return FailMemory(p.Error);
    return true;
}

// After "<!" that opens neither a comment nor a CDATA section (a doctype,
// say): skipped to its ">", passing over quoted texts and a bracketed
// internal subset.
static bool GetDeclaration(Parse& p, char* start, int line, int column) {
    Scanner& s = p.S;
    int brackets = 0;
    char quote = '\0';
    while (!IsEOF(s)) {
        char c = AdvanceChar(s);
        if (quote) {
            if (c == quote)
                quote = '\0';
        }
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[')
            brackets++;
        else if (c == ']' && brackets > 0)
            brackets--;
        else if (c == '>' && brackets == 0)
            return true;
    }
    return Fail(p, start, line, column, "Missing '>' after declaration.");
}

// At "<".
static bool GetMarkup(Parse& p) {
    Scanner& s = p.S;
    char* start = s.Current;
    int line = s.Line;
    int column = (int)(start - s.LineStart) + 1;
    AdvanceChar(s);
    switch (PeekChar(s)) {
    case '?':
        AdvanceChar(s);
        return GetInstruction(p);
    case '/':
        AdvanceChar(s);
        return GetEnd(p);
    case '!':
        AdvanceChar(s);
        if (PeekChar(s) == '-') {
            AdvanceChar(s);
            if (PeekChar(s) != '-')
                return FailHere(p, "Missing '-' at start of comment.");
            AdvanceChar(s);
            return GetComment(p, start, line, column);
        }
        if (s.End - s.Current >= 7 && !memcmp(s.Current, "[CDATA[", 7)) {
            s.Current += 7;
            return GetCData(p, start, line, column);
        }
        return GetDeclaration(p, start, line, column);
    default:
        return GetStart(p);
    }
}

// At the first character of a text that is not whitespace.
static bool GetText(Parse& p) {
    Scanner& s = p.S;
    char* start = s.Current;
    int line = s.Line;
    char* lineStart = s.LineStart;
    while (!IsEOF(s) && *s.Current != '<')
        AdvanceChar(s);
    if (!AddChild(p.Current, MakeToken(XML_TOKEN_TEXT, start, (size_t)(s.Current - start), line, lineStart)))
        return FailMemory(p.Error);
    return true;
}

static bool ParseDocument(Parse& p) {
    Scanner& s = p.S;
    if (s.End - s.Current >= 3 && !memcmp(s.Current, "\xEF\xBB\xBF", 3)) {
        s.Current += 3;
        s.LineStart = s.Current;
    }
    SkipWhitespace(s);
    if (IsEOF(s) || *s.Current != '<')
        return FailHere(p, "SXML_ERROR_XMLINVALID");
    for (;;) {
        SkipWhitespace(s);
        if (IsEOF(s))
            return true;
        bool ok = *s.Current == '<' ? GetMarkup(p) : GetText(p);
        if (!ok)
            return false;
    }
}

// --- Entry points -------------------------------------------------------

static XMLNode* ParseMemoryStream(MemoryStream* stream, const char* name, XMLParseError* error) {
    uint64 size = stream->Length();
    // Token lengths, lines and columns are 32-bit.
    if (size >= (uint64)INT32_MAX) {
        Report(error, "the document is too large", 0, 0, "",
            "Could not parse XML %s: the document is too large (%llu bytes)", name ? name : "document",
            (unsigned long long)size);
        return NULL;
    }
    stream->SeekEnd(0);
    stream->WriteByte(0);
    XMLNode* root = stream->Length() == size + 1 ? new (std::nothrow) XMLNode : NULL;
    if (!root) {
        FailMemory(error);
        return NULL;
    }
    stream->Seek(0);
    char* text = (char*)stream->PointerStart;
    Parse p;
    p.S.Start = p.S.Current = p.S.LineStart = text;
    p.S.End = text + size;
    p.S.Line = 1;
    p.Root = p.Current = root;
    p.Depth = 0;
    p.Name = name;
    p.Error = error;
    if (!ParseDocument(p)) {
        FreeNode(root);
        return NULL;
    }
    root->BaseStream = stream;
    return root;
}

// Parses a copy of what remains of the stream; the copy is the document's.
static XMLNode* ParseCopy(Stream* stream, const char* name) {
    MemoryStream* copy = MemoryStream::New(stream);
    if (!copy) {
        Log::Print(Log::LOG_ERROR, "Could not read XML %s%s%s into memory!", name ? "\"" : "",
            name ? name : "document", name ? "\"" : "");
        return NULL;
    }
    XMLNode* root = ParseMemoryStream(copy, name, NULL);
    if (!root)
        copy->Close();
    return root;
}

XMLNode* XMLParser::ParseFromResource(const char* name) {
    if (!name)
        return NULL;
    char* normal = StringUtils::NormalizePath(name);
    if (!normal)
        return NULL;
    ResourceStream* resource = ResourceStream::New(normal);
    if (!resource) {
        Log::Print(Log::LOG_ERROR, "Could not open ResourceStream from \"%s\"", normal);
        Memory::Free(normal);
        return NULL;
    }
    // The resource's block becomes the document's text as it is, without a
    // second copy: it is an engine allocator block, which the memory stream
    // may grow and frees when it closes.
    XMLNode* root = NULL;
    MemoryStream* text = MemoryStream::New(resource->PointerStart, (size_t)resource->Size);
    if (text) {
        text->Owned = true;
        resource->PointerStart = resource->Pointer = NULL;
        resource->Size = 0;
        root = ParseMemoryStream(text, normal, NULL);
        if (!root)
            text->Close();
    }
    else {
        root = ParseCopy(resource, normal);
    }
    resource->Close();
    Memory::Free(normal);
    return root;
}

XMLNode* XMLParser::ParseFromStream(Stream* stream) {
    if (!stream)
        return NULL;
    return ParseCopy(stream, NULL);
}

XMLNode* XMLParser::ParseFromStream(MemoryStream* stream) {
    return ParseFromStream(stream, NULL);
}

XMLNode* XMLParser::ParseFromStream(MemoryStream* stream, XMLParseError* error) {
    if (!stream)
        return NULL;
    return ParseMemoryStream(stream, NULL, error);
}

void XMLParser::Free(XMLNode* root) {
    if (!root)
        return;
    if (root->BaseStream)
        root->BaseStream->Close();
    FreeNode(root);
}

// --- Lookups and conversions --------------------------------------------

bool XMLParser::MatchToken(Token token, const char* name) {
    if (token.Length <= 0 || !token.Start || !name)
        return false;
    return strlen(name) == (size_t)token.Length && !memcmp(token.Start, name, (size_t)token.Length);
}

XMLNode* XMLParser::SearchNode(XMLNode* node, const char* name) {
    if (!node)
        return NULL;
    for (XMLNode* child : node->Children) {
        if (child->Name.Type == XML_TOKEN_ELEMENT && MatchToken(child->Name, name))
            return child;
    }
    return NULL;
}

float XMLParser::TokenToNumber(Token token) {
    if (token.Length <= 0 || !token.Start)
        return 0.0f;
    // Tokens are not terminated: the text is read from a terminated copy.
    char small[64];
    if ((size_t)token.Length < sizeof small) {
        CopyTokenToString(token, small, sizeof small);
        return (float)atof(small);
    }
    return (float)atof(TokenToStdString(token).c_str());
}

char* XMLParser::TokenToString(Token token) {
    char* text = StringUtils::Create(token);
    if (!text)
        Memory::OutOfMemory("Out of memory converting XML token to string!");
    return text;
}

std::string XMLParser::TokenToStdString(Token token) {
    if (token.Length <= 0 || !token.Start)
        return std::string();
    return std::string(token.Start, (size_t)token.Length);
}

void XMLParser::CopyTokenToString(Token token, char* buffer, size_t size) {
    if (!buffer || !size)
        return;
    size_t length = token.Length > 0 && token.Start ? (size_t)token.Length : 0;
    if (length > size - 1)
        length = size - 1;
    if (length)
        memcpy(buffer, token.Start, length);
    buffer[length] = '\0';
}
