// JSON text to script values: well-formed documents in one pass, everything
// else through jsmn's lenient tokenizer and a walk over its tokens.

#include <Engine/Bytecode/StandardLibrary/JSONReader.h>

#include <Engine/Bytecode/StandardLibrary/JSONBytes.h>
#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Bytecode/TypeImpl/MapImpl.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Hashing/Murmur.h>
#include <Engine/Utilities/StringUtils.h>

#include <string>
#include <vector>

// Parent links make every step of the tokenizer constant-time (without
// them each closing bracket searches back through all tokens so far, which
// is quadratic on a long array), and give the walk below each token's
// container directly.
#define JSMN_STATIC
#define JSMN_PARENT_LINKS
#include <jsmn.h>

// ---------------------------------------------------------------- pieces of text

namespace {

// The bytes of one string or key as it is decoded.
using Scratch = JSONBytes::Buffer;

ObjString* MakeString(const char* bytes, size_t length) {
    ObjString* string = AllocString(length);
    if (length)
        memcpy(string->Chars, bytes, length);
    return string;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The four hexadecimal digits at text, or -1 when there are not four.
int32 HexUnit(const char* text, const char* end) {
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

void AppendUTF8(Scratch& out, uint32 codePoint) {
    if (codePoint < 0x80)
        out.Push((char)codePoint);
    else if (codePoint < 0x800) {
        char bytes[2] = {(char)(0xC0 | codePoint >> 6), (char)(0x80 | (codePoint & 0x3F))};
        out.Append(bytes, 2);
    }
    else if (codePoint < 0x10000) {
        char bytes[3] = {(char)(0xE0 | codePoint >> 12), (char)(0x80 | (codePoint >> 6 & 0x3F)),
            (char)(0x80 | (codePoint & 0x3F))};
        out.Append(bytes, 3);
    }
    else {
        char bytes[4] = {(char)(0xF0 | codePoint >> 18), (char)(0x80 | (codePoint >> 12 & 0x3F)),
            (char)(0x80 | (codePoint >> 6 & 0x3F)), (char)(0x80 | (codePoint & 0x3F))};
        out.Append(bytes, 4);
    }
}

// The byte of each two-character escape ("\n" and the like) by the byte
// after the backslash, and -1 for the others ("\u" among them).
struct EscapeBytes {
    int16 Byte[256];
    constexpr EscapeBytes() : Byte() {
        for (int c = 0; c < 256; c++)
            Byte[c] = -1;
        for (const JSONBytes::Escape& escape : JSONBytes::Escapes)
            Byte[(unsigned char)escape.Letter] = escape.Byte;
    }
};
constexpr EscapeBytes SimpleEscapes;

inline int SimpleEscape(char kind) {
    return SimpleEscapes.Byte[(unsigned char)kind];
}

// A "\u" escape whose four digits start at hex, in UTF-8: a high surrogate
// followed by an escaped low one is the one character the pair names, and
// a surrogate without its other half is U+FFFD. Past the escape (the pair),
// or null when the four digits are not there.
const char* DecodeUnicodeEscape(const char* hex, const char* end, Scratch& out) {
    int32 unit = HexUnit(hex, end);
    if (unit < 0)
        return NULL;
    const char* after = hex + 4;
    uint32 codePoint = (uint32)unit;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        int32 low = end - after >= 6 && after[0] == '\\' && after[1] == 'u' ? HexUnit(after + 2, end) : -1;
        if (low >= 0xDC00 && low <= 0xDFFF) {
            codePoint = 0x10000 + ((uint32)(unit - 0xD800) << 10) + (uint32)(low - 0xDC00);
            after += 6;
        }
        else
            codePoint = 0xFFFD;
    }
    else if (unit >= 0xDC00 && unit <= 0xDFFF)
        codePoint = 0xFFFD;
    AppendUTF8(out, codePoint);
    return after;
}

// Bytes in a well-formed UTF-8 sequence starting at `at` (1 for ASCII), or
// 0 when none starts there: overlong forms, surrogates and code points past
// U+10FFFF are not well-formed.
size_t UTF8SequenceLength(const unsigned char* at, const unsigned char* end) {
    unsigned char lead = at[0];
    if (lead < 0x80)
        return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF; // bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    }
    else
        return 0;
    if ((size_t)(end - at) < length || at[1] < low || at[1] > high)
        return 0;
    for (size_t i = 2; i < length; i++) {
        if ((at[i] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// Where the first byte that is not UTF-8 lies, or -1.
int64 FirstNonUTF8(const char* text, size_t length) {
    const unsigned char* at = (const unsigned char*)text;
    const unsigned char* end = at + length;
    while (at < end) {
        if (*at < 0x80) {
            at++;
            continue;
        }
        size_t sequence = UTF8SequenceLength(at, end);
        if (!sequence)
            return (int64)(at - (const unsigned char*)text);
        at += sequence;
    }
    return -1;
}

// Digits, a leading "-" and one "." after the first byte: the unquoted
// texts that read as numbers. Exponents, "+" and a leading "." do not, and
// such texts stay strings.
bool IsNumberText(const char* text, size_t length, bool* decimal) {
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

const double PowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14,
    1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A number text's value as the C library reads it: strtol's long kept to
// its low 32 bits (so it saturates before it wraps), strtod's double kept
// as a 32-bit float. Texts short enough are converted here, exactly as
// those would: an integer of at most 18 digits fits a long, and a decimal of
// at most 2^53 units of 10^-k (k <= 22) is one correctly rounded division of
// two exact doubles, which is strtod's value.
VMValue NumberValue(const char* text, size_t length, bool decimal) {
    const char* at = text;
    const char* end = text + length;
    bool negative = at < end && *at == '-';
    if (negative)
        at++;
    uint64 mantissa = 0;
    int digits = 0, fraction = 0;
    bool point = false;
    for (; at < end && digits <= 19; at++) {
        if (*at == '.') {
            point = true;
            continue;
        }
        mantissa = mantissa * 10 + (uint64)(*at - '0');
        digits++;
        fraction += point;
    }
    if (!decimal && digits <= 18) {
        int64 value = negative ? -(int64)mantissa : (int64)mantissa;
        return INTEGER_VAL((int32)(uint32)(uint64)value);
    }
    if (decimal && digits <= 19 && mantissa <= (uint64)1 << 53 && fraction <= 22) {
        double value = (double)mantissa / PowersOfTen[fraction];
        return DECIMAL_VAL((float)(negative ? -value : value));
    }
    // The library reads to the first byte that is no part of a number; the
    // copy ends the text there whatever follows it.
    std::string copy(text, length);
    if (decimal)
        return DECIMAL_VAL((float)strtod(copy.c_str(), NULL));
    return INTEGER_VAL((int32)(uint32)(unsigned long)strtol(copy.c_str(), NULL, 10));
}

bool TextIs(const char* text, size_t length, const char* word) {
    return strlen(word) == length && !memcmp(text, word, length);
}

// An unquoted word's value: true, false, null, a number, or else the string
// of the word as it stands.
VMValue PrimitiveValue(const char* text, size_t length) {
    if (TextIs(text, length, "true"))
        return INTEGER_VAL(1);
    if (TextIs(text, length, "false"))
        return INTEGER_VAL(0);
    if (TextIs(text, length, "null"))
        return NULL_VAL;
    bool decimal;
    if (!IsNumberText(text, length, &decimal))
        return OBJECT_VAL(MakeString(text, length));
    return NumberValue(text, length, decimal);
}

bool IsPrimitiveValue(const char* text, size_t length) {
    bool decimal;
    return TextIs(text, length, "true") || TextIs(text, length, "false") || TextIs(text, length, "null") ||
        IsNumberText(text, length, &decimal);
}

// ---------------------------------------------------------------- maps

// An entry of an object being read: the hash of its key text (cut at a NUL
// byte, as map keys are), where that text lies in the reader's key bytes,
// and its value.
struct Entry {
    uint32 Hash;
    uint32 KeyLength;
    size_t KeyAt;
    VMValue Value;
};

// Makes the maps of objects from their entries, as LOCAL::AddToMap would
// put them one by one: each key text copied into the key table, a repeated
// key taking the last value and text at its first place. The tables of a
// map depend only on the sequence of its key hashes, and documents hold
// thousands of objects with the same keys in the same order (the records
// of one kind): for such a sequence, seen before, the tables are copied
// from the first map made with it (HashMap::CopyFrom keeps every slot and
// link) and only the values and key texts are filled in, which spares each
// table its growth from four slots through every doubling.
class MapMaker {
public:
    MapMaker() = default;
    MapMaker(const MapMaker&) = delete;
    MapMaker& operator=(const MapMaker&) = delete;
    ~MapMaker() {
        for (Shape& shape : Shapes) {
            delete shape.Values;
            delete shape.Keys;
        }
    }

    ObjMap* Make(const Entry* entries, size_t count, const char* keyBytes) {
        ObjMap* map = NewMap();
        if (count < 2 || count > MaxShapeKeys) {
            PutAll(map, entries, count, keyBytes); // a single key needs no growth
            return map;
        }
        uint32 signature = (uint32)count;
        for (size_t i = 0; i < count; i++)
            signature = (signature ^ entries[i].Hash) * 0x01000193u;
        Shape& shape = Shapes[signature % ShapeCount];
        bool same = shape.Hashes.size() == count;
        for (size_t i = 0; same && i < count; i++)
            same = shape.Hashes[i] == entries[i].Hash;
        if (same) {
            map->Values->CopyFrom(*shape.Values);
            map->Keys->CopyFrom(*shape.Keys);
            for (size_t i = 0; i < count; i++) {
                map->Values->Data[shape.ValueSlots[i]].Data = entries[i].Value;
                map->Keys->Data[shape.KeySlots[i]].Data = CopyKey(map, entries[i], keyBytes);
            }
            return map;
        }
        PutAll(map, entries, count, keyBytes);
        // A sequence with a repeated key is left out: its slots would be
        // filled more than once.
        if (map->Values->Count != (int32)count || map->Keys->Count != (int32)count)
            return map;
        if (!shape.Values) {
            shape.Values = new HashMap<VMValue>(NULL, 4);
            shape.Keys = new HashMap<ObjString*>(NULL, 4);
        }
        // The copies hold this map's values and key texts, which are never
        // read from them: every slot is filled anew in each copy.
        shape.Values->CopyFrom(*map->Values);
        shape.Keys->CopyFrom(*map->Keys);
        shape.Hashes.resize(count);
        shape.ValueSlots.resize(count);
        shape.KeySlots.resize(count);
        for (size_t i = 0; i < count; i++) {
            shape.Hashes[i] = entries[i].Hash;
            shape.ValueSlots[i] = shape.Values->FindKey(entries[i].Hash);
            shape.KeySlots[i] = shape.Keys->FindKey(entries[i].Hash);
        }
        return map;
    }

private:
    static constexpr size_t ShapeCount = 64;
    static constexpr size_t MaxShapeKeys = 64;
    struct Shape {
        std::vector<uint32> Hashes, ValueSlots, KeySlots;
        HashMap<VMValue>* Values = NULL;
        HashMap<ObjString*>* Keys = NULL;
    };
    Shape Shapes[ShapeCount];

    static ObjString* CopyKey(ObjMap* map, const Entry& entry, const char* keyBytes) {
        return MapImpl::NewKey(map, entry.Hash, keyBytes + entry.KeyAt, entry.KeyLength);
    }

    // The steps of LOCAL::AddToMap, with the hash already known.
    static void PutAll(ObjMap* map, const Entry* entries, size_t count, const char* keyBytes) {
        for (size_t i = 0; i < count; i++) {
            map->Keys->Put(entries[i].Hash, CopyKey(map, entries[i], keyBytes));
            map->Values->Put(entries[i].Hash, entries[i].Value);
        }
    }
};

// ---------------------------------------------------------------- the one-pass reading

// Bytes a string's text holds as they are, without a look: all but the
// quote, the backslash, NUL and what is not ASCII (which must be UTF-8).
// Control bytes are among them, as the tokenizer takes them.
struct PlainBytes {
    bool Plain[256];
    constexpr PlainBytes() : Plain() {
        for (int c = 1; c < 0x80; c++)
            Plain[c] = c != '"' && c != '\\';
    }
};
constexpr PlainBytes StringBytes;

// The bytes among the eight at `at` that StringBytes does not pass (see
// JSONBytes for what the bits say).
inline uint64 SpecialBytes(const char* at) {
    uint64 word = JSONBytes::Load(at);
    return JSONBytes::Equal(word, '"') | JSONBytes::Equal(word, '\\') | JSONBytes::Below(word, 1) |
        (word & JSONBytes::Highs);
}

inline bool IsBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// What may follow an unquoted word for the tokenizer to end it there.
inline bool EndsWord(char c) {
    return IsBlank(c) || c == ',' || c == ']' || c == '}' || c == ':';
}

// The plain grammar, read by recursive descent to at most MaxNesting
// containers. Each method reads one piece at At and gives false, at once,
// at the first byte outside the grammar; what it made until then is left to
// the collector.
class WellFormedReader {
public:
    WellFormedReader(const char* text, size_t length) : At(text), End(text + length) {}

    bool Document(VMValue* value) {
        SkipBlanks();
        if (!Value(value, 0))
            return false;
        SkipBlanks();
        return At == End;
    }

private:
    const char* At;
    const char* End;
    // The decoded text of the string being read.
    Scratch Text;
    // The key texts of the objects open, from the outermost in, each with a
    // NUL after it; and their entries, the innermost object's last. An
    // object's map is made when it closes.
    Scratch Keys;
    std::vector<Entry> Entries;
    MapMaker Maps;
    // The elements of the arrays open, innermost last: an array is made
    // once its count is known.
    std::vector<VMValue> Elements;

    void SkipBlanks() {
        while (At < End && IsBlank(*At))
            At++;
    }

    // What follows an element of a container: a comma and another element,
    // the closer, or something else, which ends the reading.
    enum Next { More, Closed, Wrong };
    Next After(char closer) {
        SkipBlanks();
        if (At < End && *At == ',') {
            At++;
            SkipBlanks();
            return More;
        }
        if (At < End && *At == closer) {
            At++;
            return Closed;
        }
        return Wrong;
    }
    // Past the opening bracket: More, or Closed for an empty container.
    Next First(char closer) {
        At++;
        SkipBlanks();
        if (At < End && *At == closer) {
            At++;
            return Closed;
        }
        return More;
    }

    bool Value(VMValue* value, int depth) {
        if (At >= End)
            return false;
        switch (*At) {
        case '{': return Object(value, depth + 1);
        case '[': return Array(value, depth + 1);
        case '"': return StringValue(value);
        case 't': return Word("true", INTEGER_VAL(1), value);
        case 'f': return Word("false", INTEGER_VAL(0), value);
        case 'n': return Word("null", NULL_VAL, value);
        default: return Number(value);
        }
    }

    bool Word(const char* word, VMValue meaning, VMValue* value) {
        size_t length = strlen(word);
        if ((size_t)(End - At) < length || memcmp(At, word, length) != 0)
            return false;
        At += length;
        if (At < End && !EndsWord(*At))
            return false; // a longer word ("truest"), which is a string
        *value = meaning;
        return true;
    }

    bool Number(VMValue* value) {
        const char* start = At;
        if (*At == '-')
            At++;
        const char* digits = At;
        while (At < End && *At >= '0' && *At <= '9')
            At++;
        if (At == digits)
            return false;
        bool decimal = At < End && *At == '.';
        if (decimal) {
            const char* fraction = ++At;
            while (At < End && *At >= '0' && *At <= '9')
                At++;
            if (At == fraction)
                return false;
        }
        if (At < End && !EndsWord(*At))
            return false; // an exponent, or a word that starts with digits
        *value = NumberValue(start, (size_t)(At - start), decimal);
        return true;
    }

    // Reads a string from its opening quote to past its closing one. Escapes
    // are decoded onto the end of `decoded`; *raw and *length give the text
    // between the quotes, which is the string itself when *escaped is false
    // (and then nothing is added to `decoded`).
    bool ReadString(Scratch& decoded, const char** raw, size_t* length, bool* escaped) {
        // In locals: stores into `decoded` could otherwise alias the members.
        const char* at = At + 1;
        const char* const end = End;
        const char* const start = at;
        const char* run = start; // not yet copied to `decoded`
        *escaped = false;
        for (;;) {
            // To the next byte that is not plain, eight at a time.
            if (end - at >= 8) {
                uint64 special = SpecialBytes(at);
                if (!special) {
                    at += 8;
                    continue;
                }
                at += __builtin_ctzll(special) >> 3;
            }
            else {
                while (at < end && StringBytes.Plain[(unsigned char)*at])
                    at++;
                if (at >= end)
                    return false;
            }
            unsigned char c = (unsigned char)*at;
            if (c == '"')
                break;
            if (c == '\\') {
                // The run ends at this backslash, with the escape's byte
                // after it: eight bytes can be read from its start.
                if (end - run >= 8)
                    decoded.AppendRun(run, (size_t)(at - run));
                else
                    decoded.Append(run, (size_t)(at - run));
                if (end - at < 2)
                    return false;
                int simple = SimpleEscape(at[1]);
                if (simple >= 0) {
                    decoded.Push((char)simple);
                    at += 2;
                }
                else if (at[1] != 'u' || !(at = DecodeUnicodeEscape(at + 2, end, decoded)))
                    return false;
                run = at;
                *escaped = true;
                continue;
            }
            if (c == 0)
                return false;
            // Two- and three-byte sequences (most scripts, and symbols) on
            // the spot.
            if (c >= 0xC2 && c <= 0xDF && end - at >= 2 && ((unsigned char)at[1] & 0xC0) == 0x80) {
                at += 2;
                continue;
            }
            if (c >= 0xE1 && c <= 0xEC && end - at >= 3 && ((unsigned char)at[1] & 0xC0) == 0x80 &&
                ((unsigned char)at[2] & 0xC0) == 0x80) {
                at += 3;
                continue;
            }
            size_t sequence = UTF8SequenceLength((const unsigned char*)at, (const unsigned char*)end);
            if (!sequence)
                return false;
            at += sequence;
        }
        if (*escaped)
            decoded.Append(run, (size_t)(at - run));
        *raw = start;
        *length = (size_t)(at - start);
        At = at + 1;
        return true;
    }

    bool StringValue(VMValue* value) {
        const char* raw;
        size_t length;
        bool escaped;
        Text.Length = 0;
        if (!ReadString(Text, &raw, &length, &escaped))
            return false;
        *value = escaped ? OBJECT_VAL(MakeString(Text.Data, Text.Length)) : OBJECT_VAL(MakeString(raw, length));
        return true;
    }

    bool Object(VMValue* value, int depth) {
        if (depth > JSONReader::MaxNesting)
            return false;
        size_t firstKey = Keys.Length, first = Entries.size();
        Next next = First('}');
        while (next == More) {
            if (At >= End || *At != '"')
                return false;
            Entry entry;
            entry.KeyAt = Keys.Length;
            const char* raw;
            size_t length;
            bool escaped;
            if (!ReadString(Keys, &raw, &length, &escaped))
                return false;
            if (!escaped)
                Keys.Append(raw, length);
            Keys.Push('\0');
            const char* key = Keys.Data + entry.KeyAt;
            size_t keyLength = strlen(key);
            if (keyLength > UINT32_MAX)
                return false;
            entry.KeyLength = (uint32)keyLength;
            entry.Hash = Murmur::EncryptData(key, keyLength);
            SkipBlanks();
            if (At >= End || *At != ':')
                return false;
            At++;
            SkipBlanks();
            if (!Value(&entry.Value, depth))
                return false;
            Entries.push_back(entry);
            next = After('}');
        }
        if (next == Wrong)
            return false;
        *value = OBJECT_VAL(Maps.Make(Entries.data() + first, Entries.size() - first, Keys.Data));
        Entries.resize(first);
        Keys.Length = firstKey;
        return true;
    }

    bool Array(VMValue* value, int depth) {
        if (depth > JSONReader::MaxNesting)
            return false;
        size_t first = Elements.size();
        Next next = First(']');
        while (next == More) {
            VMValue element;
            if (!Value(&element, depth))
                return false;
            Elements.push_back(element);
            next = After(']');
        }
        if (next == Wrong)
            return false;
        ObjArray* array = NewArray();
        array->Values->assign(Elements.begin() + (std::ptrdiff_t)first, Elements.end());
        Elements.resize(first);
        *value = OBJECT_VAL(array);
        return true;
    }
};

// ---------------------------------------------------------------- the lenient reading

// A token's text with its escapes resolved, into out (emptied first): as
// the one-pass reading decodes them. The tokenizer has checked every escape
// of a string it accepts, but not those of unquoted words, where a
// backslash and the byte after it become that byte and a "\u" without four
// digits stays as it stands.
void ResolveEscapes(const char* text, size_t length, Scratch& out) {
    out.Length = 0;
    const char* end = text + length;
    for (const char* at = text; at < end; at++) {
        if (*at != '\\' || at + 1 >= end) {
            out.Push(*at);
            continue;
        }
        char kind = *++at;
        int simple = SimpleEscape(kind);
        if (simple >= 0)
            out.Push((char)simple);
        else if (kind != 'u')
            out.Push(kind);
        else if (const char* after = DecodeUnicodeEscape(at + 1, end, out))
            at = after - 1;
        else
            out.Append("\\u", 2);
    }
}

// One pass over the tokens in document order. Each token finds its place
// through its parent link: the document's first value, an element of an
// array, a key of an object, or the value of a key. Containers are made
// when their token is met and filled as their contents follow, so nothing
// recurses, however deep the document nests. The lenient tokenizer admits
// odd shapes (a key with two values, a container as a key, a value under a
// value); their tokens find no place and are passed over, and only tokens
// the tokenizer produced are ever read.
class TokenWalk {
public:
    TokenWalk(const char* document, const jsmntok_t* tokens, int count)
        : Document(document), Tokens(tokens), Count(count), Owners((size_t)count, NULL) {}

    // The first top-level value; false for a document with none, or whose
    // first value is an unquoted word that is no number, truth value or null
    // (text that is not JSON at all).
    bool Build(VMValue* value) {
        if (!Count || (Tokens[0].type == JSMN_PRIMITIVE &&
                          !IsPrimitiveValue(Document + Tokens[0].start, TokenLength(Tokens[0]))))
            return false;
        *value = MakeValue(0);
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
                KeyText.Push('\0');
                LOCAL::AddToMap((ObjMap*)owner, KeyText.Data, MakeValue(i));
            }
        }
        return true;
    }

private:
    const char* Document;
    const jsmntok_t* Tokens;
    int Count;
    // For each token: the map or array made for it, or for a key the map
    // it belongs to; null for every other token.
    std::vector<Obj*> Owners;
    Scratch KeyText, StringText;

    static size_t TokenLength(const jsmntok_t& token) {
        return token.end > token.start ? (size_t)(token.end - token.start) : 0;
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
                return OBJECT_VAL(MakeString(text, length));
            ResolveEscapes(text, length, StringText);
            return OBJECT_VAL(MakeString(StringText.Data, StringText.Length));
        default:
            return PrimitiveValue(text, length);
        }
    }
};

// Whether the document nests no deeper than MaxNesting, read the way the
// tokenizer reads it: brackets count outside strings and unquoted words
// (which run to the next blank, ",", ":", "]" or "}" and may hold brackets
// and quotes). The tokenizer closes a container by walking up from the last
// token, so its time grows with the square of the depth: a few kilobytes of
// opening brackets would keep it busy for minutes.
bool NestingWithinBounds(const char* text, size_t length) {
    int depth = 0;
    for (size_t i = 0; i < length && text[i]; i++) {
        switch (text[i]) {
        case '{':
        case '[':
            if (++depth > JSONReader::MaxNesting)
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
            while (i + 1 < length && text[i + 1] && !EndsWord(text[i + 1]))
                i++;
            break;
        }
    }
    return true;
}

VMValue Refused(const char* reason) {
    Log::Print(Log::LOG_ERROR, "%s", reason);
    return OBJECT_VAL(NewMap());
}

} // namespace

// ---------------------------------------------------------------- readings

bool JSONReader::ReadWellFormed(const char* text, size_t length, VMValue* value) {
    return WellFormedReader(text, length).Document(value);
}

VMValue JSONReader::ReadLenient(const char* text, size_t length) {
    char reason[128];
    // Token offsets are ints.
    if (length >= (size_t)INT32_MAX || !NestingWithinBounds(text, length)) {
        snprintf(reason, sizeof reason, "JSON document too large or nested deeper than %d levels!", MaxNesting);
        return Refused(reason);
    }
    // The tokenizer stops at a NUL byte, and so does what is checked.
    int64 bad = FirstNonUTF8(text, strnlen(text, length));
    if (bad >= 0) {
        snprintf(reason, sizeof reason, "JSON document holds bytes that are not UTF-8, at byte %lld!", (long long)bad);
        return Refused(reason);
    }

    // The tokenizer resumes where it ran out of tokens, so a document of n
    // tokens costs one pass and about log2(n / 16) growths.
    jsmn_parser parser;
    jsmn_init(&parser);
    unsigned int capacity = 16;
    jsmntok_t* tokens = (jsmntok_t*)Memory::Malloc(sizeof(jsmntok_t) * capacity);
    int result = JSMN_ERROR_NOMEM;
    while (tokens) {
        result = jsmn_parse(&parser, text, length, tokens, capacity);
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
        Log::Print(Log::LOG_ERROR, "Out of memory for the tokens of a JSON document!");
        return NULL_VAL;
    }

    VMValue value = NULL_VAL;
    bool built = result > 0 && TokenWalk(text, tokens, (int)parser.toknext).Build(&value);
    Memory::Free(tokens);
    if (built)
        return value;
    if (result == JSMN_ERROR_PART)
        return Refused("JSON document ends inside a value!");
    if (result == JSMN_ERROR_INVAL) {
        snprintf(reason, sizeof reason, "JSON document holds an unexpected byte or escape, near byte %u!", parser.pos);
        return Refused(reason);
    }
    return Refused("JSON document holds no value!");
}

VMValue JSONReader::Read(const char* text, size_t length) {
    VMValue value;
    if (ReadWellFormed(text, length, &value))
        return value;
    return ReadLenient(text, length);
}
