// The natives of the JSON class: JSON text turned into script maps, arrays,
// strings and numbers (tokenized by jsmn, in its lenient mode), and script
// values written back as JSON text.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Bytecode/PrintBuffer.h>
#include <Engine/Bytecode/Values.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>

#include <string>
#include <vector>

// Parent links make every step of the tokenizer constant-time (without
// them each closing bracket searches back through all tokens so far, which
// is quadratic on a long array), and give the walk below each token's
// container directly.
#define JSMN_STATIC
#define JSMN_PARENT_LINKS
#include <jsmn.h>

// ---------------------------------------------------------------- text of tokens

static int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The four hexadecimal digits at text, or -1 when there are not four.
static int32 HexUnit(const char* text, const char* end) {
    if (end - text < 4)
        return -1;
    int32 unit = 0;
    for (int i = 0; i < 4; i++) {
        int digit = HexDigit(text[i]);
        if (digit < 0)
            return -1;
        unit = unit << 4 | digit;
    }
    return unit;
}

static void AppendUTF8(std::string& out, uint32 codePoint) {
    if (codePoint < 0x80)
        out += (char)codePoint;
    else if (codePoint < 0x800) {
        out += (char)(0xC0 | codePoint >> 6);
        out += (char)(0x80 | (codePoint & 0x3F));
    }
    else if (codePoint < 0x10000) {
        out += (char)(0xE0 | codePoint >> 12);
        out += (char)(0x80 | (codePoint >> 6 & 0x3F));
        out += (char)(0x80 | (codePoint & 0x3F));
    }
    else {
        out += (char)(0xF0 | codePoint >> 18);
        out += (char)(0x80 | (codePoint >> 12 & 0x3F));
        out += (char)(0x80 | (codePoint >> 6 & 0x3F));
        out += (char)(0x80 | (codePoint & 0x3F));
    }
}

// A string token's text with its escapes resolved, into out. "\u" escapes
// become the code point they name in UTF-8, a surrogate pair as the one
// character it stands for; a surrogate without its other half becomes
// U+FFFD. The tokenizer has checked every escape of a document it accepts;
// anything else is kept as it stands.
static void ResolveEscapes(const char* text, size_t length, std::string& out) {
    out.clear();
    const char* end = text + length;
    for (const char* at = text; at < end; at++) {
        if (*at != '\\' || at + 1 >= end) {
            out += *at;
            continue;
        }
        char kind = *++at;
        switch (kind) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            int32 unit = HexUnit(at + 1, end);
            if (unit < 0) {
                out += "\\u";
                break;
            }
            at += 4;
            uint32 codePoint = (uint32)unit;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                int32 low = end - at >= 7 && at[1] == '\\' && at[2] == 'u' ? HexUnit(at + 3, end) : -1;
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    codePoint = 0x10000 + ((uint32)(unit - 0xD800) << 10) + (uint32)(low - 0xDC00);
                    at += 6;
                }
                else
                    codePoint = 0xFFFD;
            }
            else if (unit >= 0xDC00 && unit <= 0xDFFF)
                codePoint = 0xFFFD;
            AppendUTF8(out, codePoint);
            break;
        }
        default: out += kind; break; // the quote, "/" and the backslash itself
        }
    }
}

// Digits, a leading "-" and one "." after the first byte: the unquoted
// texts that read as numbers. Exponents, "+" and a leading "." do not, and
// such texts stay strings.
static bool IsNumberText(const char* text, size_t length, bool* decimal) {
    *decimal = false;
    if (!length)
        return false;
    for (size_t i = 0; i < length; i++) {
        char c = text[i];
        if (c >= '0' && c <= '9')
            continue;
        if (c == '-' && i == 0)
            continue;
        if (c == '.' && i > 0 && !*decimal) {
            *decimal = true;
            continue;
        }
        return false;
    }
    return true;
}

static bool TextIs(const char* text, size_t length, const char* word) {
    return strlen(word) == length && !memcmp(text, word, length);
}

// ---------------------------------------------------------------- building values

// One pass over the tokens in document order. Each token finds its place
// through its parent link: the document's first value, an element of an
// array, a key of an object, or the value of a key. Containers are made
// when their token is met and filled as their contents follow, so nothing
// recurses, however deep the document nests. The lenient tokenizer admits
// odd shapes (a key with two values, a container as a key, a value under a
// value); their tokens find no place and are passed over, and only tokens
// the tokenizer produced are ever read.
class JSONBuilder {
public:
    JSONBuilder(const char* document, const jsmntok_t* tokens, int count)
        : Document(document), Tokens(tokens), Count(count), Owners((size_t)count, NULL) {}

    // The first top-level value; an empty map for a document with none, or
    // whose first value is an unquoted word that is no number, truth value
    // or null (text that is not JSON at all).
    VMValue Build() {
        if (!Count || (Tokens[0].type == JSMN_PRIMITIVE && !IsPrimitiveValue(Tokens[0])))
            return OBJECT_VAL(NewMap());
        VMValue root = MakeValue(0);
        for (int i = 1; i < Count; i++) {
            const jsmntok_t& token = Tokens[i];
            int parent = token.parent;
            if (parent < 0)
                break; // text after the first value is not read
            if (parent >= i || !Owners[parent])
                continue; // under something that found no place
            Obj* owner = Owners[parent];
            const jsmntok_t& container = Tokens[parent];
            if (container.type == JSMN_ARRAY)
                ((ObjArray*)owner)->Values->push_back(MakeValue(i));
            else if (container.type == JSMN_OBJECT) {
                // A key: it belongs to this map; its value follows as its child.
                if (token.type == JSMN_STRING || token.type == JSMN_PRIMITIVE)
                    Owners[i] = owner;
            }
            else {
                // The value of a key.
                ResolveEscapes(Document + container.start, TokenLength(container), KeyText);
                LOCAL::AddToMap((ObjMap*)owner, KeyText.c_str(), MakeValue(i));
            }
        }
        return root;
    }

private:
    const char* Document;
    const jsmntok_t* Tokens;
    int Count;
    // For each token: the map or array made for it, or for a key the map
    // it belongs to; null for every other token.
    std::vector<Obj*> Owners;
    std::string KeyText, StringText;

    static size_t TokenLength(const jsmntok_t& token) {
        return token.end > token.start ? (size_t)(token.end - token.start) : 0;
    }
    bool IsPrimitiveValue(const jsmntok_t& token) const {
        const char* text = Document + token.start;
        size_t length = TokenLength(token);
        bool decimal;
        return TextIs(text, length, "true") || TextIs(text, length, "false") || TextIs(text, length, "null") ||
            IsNumberText(text, length, &decimal);
    }

    VMValue MakeValue(int index) {
        const jsmntok_t& token = Tokens[index];
        const char* text = Document + token.start;
        size_t length = TokenLength(token);
        switch (token.type) {
        case JSMN_OBJECT: {
            ObjMap* map = NewMap();
            Owners[index] = (Obj*)map;
            return OBJECT_VAL(map);
        }
        case JSMN_ARRAY: {
            ObjArray* array = NewArray();
            if (token.size > 0)
                array->Values->reserve((size_t)token.size);
            Owners[index] = (Obj*)array;
            return OBJECT_VAL(array);
        }
        case JSMN_STRING:
            if (!memchr(text, '\\', length))
                return OBJECT_VAL(CopyString(text, length));
            ResolveEscapes(text, length, StringText);
            return OBJECT_VAL(CopyString(StringText.data(), StringText.size()));
        default:
            return PrimitiveValue(text, length);
        }
    }

    // Numbers read with the C library, integers kept to their low 32 bits
    // and decimals as 32-bit floats. The token is followed by a delimiter
    // or the string's terminator, where both conversions stop.
    static VMValue PrimitiveValue(const char* text, size_t length) {
        if (TextIs(text, length, "true"))
            return INTEGER_VAL(1);
        if (TextIs(text, length, "false"))
            return INTEGER_VAL(0);
        if (TextIs(text, length, "null"))
            return NULL_VAL;
        bool decimal;
        if (!IsNumberText(text, length, &decimal))
            return OBJECT_VAL(CopyString(text, length));
        if (decimal)
            return DECIMAL_VAL((float)strtod(text, NULL));
        return INTEGER_VAL((int32)(uint32)(unsigned long)strtol(text, NULL, 10));
    }
};

// ---------------------------------------------------------------- nesting

// Containers open at once that a document may hold: as deep as the printer
// writes, so that whatever reads can be written back.
static const int MaxNesting = Values::MaxDepth;

// Whether the document nests no deeper than MaxNesting, read the way the
// tokenizer reads it: brackets count outside strings and unquoted words
// (which run to the next blank, ",", ":", "]" or "}" and may hold brackets
// and quotes). The tokenizer closes a container by walking up from the last
// token, so its time grows with the square of the depth: a few kilobytes of
// opening brackets would keep it busy for minutes.
static bool NestingWithinBounds(const char* text, size_t length) {
    int depth = 0;
    for (size_t i = 0; i < length && text[i]; i++) {
        switch (text[i]) {
        case '{':
        case '[':
            if (++depth > MaxNesting)
                return false;
            break;
        case '}':
        case ']':
            if (depth > 0)
                depth--;
            break;
        case '"':
            for (i++; i < length && text[i] && text[i] != '"'; i++) {
                if (text[i] == '\\' && i + 1 < length)
                    i++;
            }
            break;
        case ' ':
        case '\t':
        case '\r':
        case '\n':
        case ',':
        case ':':
            break;
        default:
            while (i + 1 < length && text[i + 1] && !strchr(" \t\r\n,:]}", text[i + 1]))
                i++;
            break;
        }
    }
    return true;
}

// ---------------------------------------------------------------- natives

// Text that is not valid JSON gives an empty map without a report, and so
// does a document nesting deeper than MaxNesting (logged); null only when
// the token array cannot grow.
VMValue JSON_Parse(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    ObjString* text = LOCAL::GetVMString(args, 0, threadID);
    if (!text || !ScriptManager::Lock())
        return NULL_VAL;
    // Token offsets are ints.
    bool readable = text->Length < (size_t)INT32_MAX && NestingWithinBounds(text->Chars, text->Length);
    if (!readable) {
        Log::Print(Log::LOG_ERROR, "JSON document too large or nested deeper than %d levels!", MaxNesting);
        VMValue empty = OBJECT_VAL(NewMap());
        ScriptManager::Unlock();
        return empty;
    }

    // The tokenizer resumes where it ran out of tokens, so a document of n
    // tokens costs one pass and about log2(n / 16) growths.
    jsmn_parser parser;
    jsmn_init(&parser);
    unsigned int capacity = 16;
    jsmntok_t* tokens = (jsmntok_t*)Memory::Malloc(sizeof(jsmntok_t) * capacity);
    int result = JSMN_ERROR_NOMEM;
    while (tokens) {
        result = jsmn_parse(&parser, text->Chars, text->Length, tokens, capacity);
        if (result != JSMN_ERROR_NOMEM)
            break;
        jsmntok_t* grown = capacity <= UINT32_MAX / 2 / sizeof(jsmntok_t)
            ? (jsmntok_t*)Memory::Realloc(tokens, sizeof(jsmntok_t) * capacity * 2)
            : NULL;
        if (!grown) {
            Memory::Free(tokens);
            tokens = NULL;
            break;
        }
        tokens = grown;
        capacity *= 2;
    }
    if (!tokens) {
        ScriptManager::Unlock();
        return NULL_VAL;
    }

    VMValue value;
    if (result > 0)
        value = JSONBuilder(text->Chars, tokens, (int)parser.toknext).Build();
    else
        value = OBJECT_VAL(NewMap());
    Memory::Free(tokens);
    ScriptManager::Unlock();
    return value;
}

// A string is given back as it is; anything else as JSON: strings and
// keys escaped, decimals that read back exactly, other objects as strings
// of their descriptions; a container that holds itself, or nests deeper
// than the printer goes, is written as null there.
VMValue JSON_ToString(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 prettyPrint = LOCAL::GetInteger(args, 1, threadID);
    if (IS_STRING(args[0]))
        return args[0];
    if (!ScriptManager::Lock())
        return NULL_VAL;
    size_t capacity = 512;
    char* text = (char*)malloc(capacity);
    VMValue value = NULL_VAL;
    if (text) {
        text[0] = '\0';
        PrintBuffer buffer;
        buffer.Buffer = &text;
        buffer.WriteIndex = 0;
        buffer.BufferSize = (int32)capacity;
        Values::PrintValue(&buffer, args[0], 0, prettyPrint != 0, true);
        value = OBJECT_VAL(CopyString(text, (size_t)buffer.WriteIndex));
        free(text);
    }
    ScriptManager::Unlock();
    return value;
}
