// JSON.Parse and JSON.ToString against the JSONTestSuite corpus: every
// document the grammar accepts gives the values a separate reading of the
// same text gives, every other one is refused or read without harm, and
// what the printer writes reads back as the same values. The one-pass
// reading of well-formed documents and the lenient reading agree wherever
// both read.

#include "Bytecode/ScriptRuntimeTestUtils.h"
#include "LogCapture.h"
#include "TestUtils.h"

#include <Engine/Bytecode/StandardLibrary/JSONReader.h>
#include <Engine/Bytecode/StandardLibrary/JSONWriter.h>
#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Bytecode/Values.h>
#include <Engine/Hashing/Murmur.h>

#include <dirent.h>

#include <algorithm>
#include <map>

namespace {

// A value written out so that equal values, and only they, give equal
// texts: maps sorted by key, decimals in hexadecimal, string bytes escaped.
std::string Bytes(const char* text, size_t length) {
    std::string out;
    char hex[8];
    for (size_t i = 0; i < length; i++) {
        unsigned char c = (unsigned char)text[i];
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"')
            out += (char)c;
        else {
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string Decimal(float value) {
    char text[64];
    snprintf(text, sizeof text, "d:%a", (double)value);
    return text;
}

std::string Canonical(VMValue value) {
    switch (value.Type) {
    case VAL_NULL:
        return "null";
    case VAL_INTEGER:
        return "i:" + std::to_string(AS_INTEGER(value));
    case VAL_DECIMAL:
        return Decimal(AS_DECIMAL(value));
    case VAL_OBJECT:
        break;
    default:
        return "?";
    }
    if (IS_STRING(value))
        return "\"" + Bytes(AS_STRING(value)->Chars, AS_STRING(value)->Length) + "\"";
    if (IS_ARRAY(value)) {
        std::string out = "[";
        for (size_t i = 0; i < AS_ARRAY(value)->Values->size(); i++)
            out += (i ? "," : "") + Canonical((*AS_ARRAY(value)->Values)[i]);
        return out + "]";
    }
    if (IS_MAP(value)) {
        ObjMap* map = AS_MAP(value);
        std::map<std::string, std::string> entries;
        map->Keys->WithAllOrdered([&](uint32 hash, ObjString* key) {
            entries[Bytes(key->Chars, key->Length)] = Canonical(map->Values->Get(hash));
        });
        EXPECT_EQ((int)entries.size(), map->Values->Count) << "every value has its key";
        std::string out = "{";
        for (auto& entry : entries)
            out += (out.size() > 1 ? "," : "") + entry.first + "=" + entry.second;
        return out + "}";
    }
    return "<object>";
}

// A strict reading of JSON written for this test, giving the canonical
// text of the values a document must make: numbers in the forms the
// script API reads as numbers (no exponent) as integers of their low 32
// bits or as 32-bit decimals, numbers with an exponent as the string of
// their text, true and false as 1 and 0, "\u" escapes in UTF-8 (a lone
// surrogate as U+FFFD), and keys cut at a NUL byte, as map keys are.
class Reference {
public:
    explicit Reference(const std::string& text) : Text(text) {}

    bool Read(std::string* canonical) {
        Skip();
        if (!Value(canonical))
            return false;
        Skip();
        return At == Text.size();
    }

private:
    const std::string& Text;
    size_t At = 0;

    void Skip() {
        while (At < Text.size() && strchr(" \t\r\n", Text[At]) && Text[At])
            At++;
    }
    bool Literal(const char* word) {
        size_t n = strlen(word);
        if (Text.compare(At, n, word) != 0)
            return false;
        At += n;
        return true;
    }
    static void UTF8(std::string& out, uint32 c) {
        if (c < 0x80)
            out += (char)c;
        else if (c < 0x800)
            out += {(char)(0xC0 | c >> 6), (char)(0x80 | (c & 0x3F))};
        else if (c < 0x10000)
            out += {(char)(0xE0 | c >> 12), (char)(0x80 | (c >> 6 & 0x3F)), (char)(0x80 | (c & 0x3F))};
        else
            out += {(char)(0xF0 | c >> 18), (char)(0x80 | (c >> 12 & 0x3F)), (char)(0x80 | (c >> 6 & 0x3F)),
                (char)(0x80 | (c & 0x3F))};
    }
    bool Hex4(uint32* out) {
        if (At + 4 > Text.size())
            return false;
        *out = 0;
        for (int i = 0; i < 4; i++) {
            char c = Text[At + i];
            int digit = isdigit((unsigned char)c) ? c - '0' : isxdigit((unsigned char)c) ? (tolower(c) - 'a' + 10) : -1;
            if (digit < 0)
                return false;
            *out = *out << 4 | (uint32)digit;
        }
        At += 4;
        return true;
    }
    bool String(std::string* out) {
        if (At >= Text.size() || Text[At] != '"')
            return false;
        At++;
        while (At < Text.size() && Text[At] != '"') {
            unsigned char c = (unsigned char)Text[At++];
            if (c < 0x20)
                return false;
            if (c != '\\') {
                *out += (char)c;
                continue;
            }
            if (At >= Text.size())
                return false;
            char e = Text[At++];
            const char* plain = strchr("\"\\/bfnrt", e);
            if (e && plain) {
                *out += "\"\\/\b\f\n\r\t"[plain - "\"\\/bfnrt"];
                continue;
            }
            uint32 unit, low;
            if (e != 'u' || !Hex4(&unit))
                return false;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                size_t save = At;
                if (Literal("\\u") && Hex4(&low) && low >= 0xDC00 && low <= 0xDFFF)
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                else {
                    At = save;
                    unit = 0xFFFD;
                }
            }
            else if (unit >= 0xDC00 && unit <= 0xDFFF)
                unit = 0xFFFD;
            UTF8(*out, unit);
        }
        if (At >= Text.size())
            return false;
        At++;
        return true;
    }
    bool Number(std::string* canonical) {
        size_t start = At;
        if (At < Text.size() && Text[At] == '-')
            At++;
        size_t digits = At;
        while (At < Text.size() && isdigit((unsigned char)Text[At]))
            At++;
        if (At == digits)
            return false;
        bool fraction = false, exponent = false;
        if (At < Text.size() && Text[At] == '.') {
            fraction = true;
            size_t first = ++At;
            while (At < Text.size() && isdigit((unsigned char)Text[At]))
                At++;
            if (At == first)
                return false;
        }
        if (At < Text.size() && (Text[At] == 'e' || Text[At] == 'E')) {
            exponent = true;
            At++;
            if (At < Text.size() && (Text[At] == '+' || Text[At] == '-'))
                At++;
            size_t first = At;
            while (At < Text.size() && isdigit((unsigned char)Text[At]))
                At++;
            if (At == first)
                return false;
        }
        std::string number = Text.substr(start, At - start);
        if (exponent)
            *canonical = "\"" + Bytes(number.data(), number.size()) + "\"";
        else if (fraction)
            *canonical = Decimal((float)strtod(number.c_str(), NULL));
        else
            *canonical = "i:" + std::to_string((int32)(uint32)(unsigned long)strtol(number.c_str(), NULL, 10));
        return true;
    }
    bool Value(std::string* canonical) {
        Skip();
        if (At >= Text.size())
            return false;
        char c = Text[At];
        if (c == '{') {
            At++;
            std::map<std::string, std::string> entries;
            Skip();
            if (At < Text.size() && Text[At] == '}') {
                At++;
                *canonical = "{}";
                return true;
            }
            for (;;) {
                Skip();
                std::string key, value;
                if (!String(&key))
                    return false;
                Skip();
                if (At >= Text.size() || Text[At++] != ':' || !Value(&value))
                    return false;
                key = key.substr(0, strlen(key.c_str()));
                entries[Bytes(key.data(), key.size())] = value;
                Skip();
                if (At < Text.size() && Text[At] == ',') {
                    At++;
                    continue;
                }
                if (At >= Text.size() || Text[At++] != '}')
                    return false;
                break;
            }
            *canonical = "{";
            for (auto& entry : entries)
                *canonical += (canonical->size() > 1 ? "," : "") + entry.first + "=" + entry.second;
            *canonical += "}";
            return true;
        }
        if (c == '[') {
            At++;
            *canonical = "[";
            Skip();
            if (At < Text.size() && Text[At] == ']') {
                At++;
                *canonical += "]";
                return true;
            }
            for (bool first = true;; first = false) {
                std::string element;
                if (!Value(&element))
                    return false;
                *canonical += (first ? "" : ",") + element;
                Skip();
                if (At < Text.size() && Text[At] == ',') {
                    At++;
                    continue;
                }
                if (At >= Text.size() || Text[At++] != ']')
                    return false;
                break;
            }
            *canonical += "]";
            return true;
        }
        if (c == '"') {
            std::string text;
            if (!String(&text))
                return false;
            *canonical = "\"" + Bytes(text.data(), text.size()) + "\"";
            return true;
        }
        if (Literal("true")) {
            *canonical = "i:1";
            return true;
        }
        if (Literal("false")) {
            *canonical = "i:0";
            return true;
        }
        if (Literal("null")) {
            *canonical = "null";
            return true;
        }
        return Number(canonical);
    }
};

class JSONNatives : public ScriptRuntimeTest {
protected:
    VMValue Parse(const std::string& text) {
        VMValue args[1] = {OBJECT_VAL(CopyString(text.data(), text.size()))};
        return JSON_Parse(1, args, 0);
    }
    std::string Print(VMValue value, bool pretty) {
        VMValue args[2] = {value, INTEGER_VAL(pretty)};
        VMValue text = JSON_ToString(2, args, 0);
        return IS_STRING(text) ? std::string(AS_STRING(text)->Chars, AS_STRING(text)->Length) : "<no string>";
    }
    // Each file of the corpus whose name starts with prefix: name and text.
    static std::vector<std::pair<std::string, std::string>> Corpus(const char* prefix) {
        std::vector<std::pair<std::string, std::string>> files;
        std::string folder = TestDataDir() + "/json/test_parsing";
        DIR* dir = opendir(folder.c_str());
        if (!dir)
            return files;
        while (struct dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.rfind(prefix, 0) == 0)
                files.push_back({name, ReadTextFile(folder + "/" + name)});
        }
        closedir(dir);
        std::sort(files.begin(), files.end());
        return files;
    }
};

// Every document the grammar accepts reads as the reference says; printed
// inside an array (a string alone is given back as it is) and read again,
// it gives the same values.
TEST_F(JSONNatives, AcceptedDocumentsGiveTheirValuesAndSurvivePrinting) {
    SKIP_WITHOUT_TESTDATA("json/test_parsing");
    auto files = Corpus("y_");
    ASSERT_EQ(files.size(), 95u);
    for (auto& file : files) {
        std::string expected;
        ASSERT_TRUE(Reference(file.second).Read(&expected)) << file.first;
        VMValue value = Parse(file.second);
        EXPECT_EQ(Canonical(value), expected) << file.first << ": " << file.second;
        EXPECT_EQ(Canonical(JSONReader::ReadLenient(file.second.data(), file.second.size())), expected)
            << file.first;

        ObjArray* wrapper = NewArray();
        wrapper->Values->push_back(value);
        for (bool pretty : {false, true}) {
            std::string printed = Print(OBJECT_VAL(wrapper), pretty);
            VMValue again = Parse(printed);
            ASSERT_TRUE(IS_ARRAY(again)) << file.first << ": " << printed;
            ASSERT_EQ(AS_ARRAY(again)->Values->size(), 1u) << file.first << ": " << printed;
            EXPECT_EQ(Canonical((*AS_ARRAY(again)->Values)[0]), expected) << file.first << ": " << printed;
        }
    }
}

// The lenient tokenizer admits much that the grammar refuses; whatever a
// refused or doubtful document gives, it is a script value and printing it
// works. The documents that break the markup itself (unclosed or
// mismatched brackets, bad escapes, stray closers) give an empty map.
TEST_F(JSONNatives, RefusedAndDoubtfulDocumentsAreReadWithoutHarm) {
    SKIP_WITHOUT_TESTDATA("json/test_parsing");
    auto refused = Corpus("n_");
    auto doubtful = Corpus("i_");
    ASSERT_EQ(refused.size(), 188u);
    ASSERT_EQ(doubtful.size(), 35u);
    refused.insert(refused.end(), doubtful.begin(), doubtful.end());
    for (auto& file : refused) {
        VMValue value = Parse(file.second);
        EXPECT_TRUE(value.Type == VAL_NULL || value.Type == VAL_INTEGER || value.Type == VAL_DECIMAL ||
            IS_STRING(value) || IS_ARRAY(value) || IS_MAP(value))
            << file.first;
        Print(value, true);
    }
    for (const char* name : {"n_array_unclosed.json", "n_object_unterminated-value.json",
             "n_structure_100000_opening_arrays.json", "n_structure_open_array_object.json",
             "n_string_escape_x.json", "n_string_invalid_backslash_esc.json",
             "n_structure_array_with_extra_array_close.json", "n_structure_close_unopened_array.json",
             "n_array_incomplete_invalid_value.json", "n_object_bracket_key.json"}) {
        auto found = std::find_if(refused.begin(), refused.end(), [&](auto& file) { return file.first == name; });
        ASSERT_NE(found, refused.end()) << name;
        EXPECT_EQ(Canonical(Parse(found->second)), "{}") << name;
    }
}

// Decimals come back as the same floats, including those that six places
// would lose; keys are escaped and quoted; pretty printing indents by
// four blanks a level.
TEST_F(JSONNatives, PrintingWritesJSONThatReadsBack) {
    struct Case {
        VMValue Value;
        const char* Text;
    } cases[] = {
        {INTEGER_VAL(-5), "-5"},
        {DECIMAL_VAL(1.5f), "1.500000"},
        {DECIMAL_VAL(3.0f), "3.000000"},
        {DECIMAL_VAL(1e-7f), "0.0000001"},
        {DECIMAL_VAL(-0.001234567f), "-0.001234567"},
        {DECIMAL_VAL(1e-45f), "0.000000000000000000000000000000000000000000001"},
        {DECIMAL_VAL(1e30f), "1000000015047466219876688855040.000000"},
        {DECIMAL_VAL(INFINITY), "null"},
        {NULL_VAL, "null"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Print(c.Value, false), c.Text);
        ObjArray* array = NewArray();
        array->Values->push_back(c.Value);
        VMValue back = Parse(Print(OBJECT_VAL(array), false));
        ASSERT_TRUE(IS_ARRAY(back)) << c.Text;
        if (c.Value.Type == VAL_DECIMAL && std::isfinite(AS_DECIMAL(c.Value)))
            EXPECT_EQ(Canonical((*AS_ARRAY(back)->Values)[0]), Decimal(AS_DECIMAL(c.Value))) << c.Text;
    }
    // Every float of a sweep over the exponents reads back as itself.
    for (float f = 1e-38f; f < 1e38f; f *= 1.37f) {
        for (float value : {f, -f, std::nextafter(f, 0.0f)}) {
            ObjArray* array = NewArray();
            array->Values->push_back(DECIMAL_VAL(value));
            VMValue back = Parse(Print(OBJECT_VAL(array), false));
            ASSERT_TRUE(IS_ARRAY(back));
            ASSERT_EQ(Canonical((*AS_ARRAY(back)->Values)[0]), Decimal(value)) << Print(OBJECT_VAL(array), false);
        }
    }

    ObjMap* map = NewMap();
    LOCAL::AddToMap(map, "k\"\n", OBJECT_VAL(CopyString("tab\there")));
    EXPECT_EQ(Print(OBJECT_VAL(map), false), "{\"k\\\"\\n\": \"tab\\there\"}");
    EXPECT_EQ(Canonical(Parse(Print(OBJECT_VAL(map), false))), Canonical(OBJECT_VAL(map)));
    ObjArray* list = NewArray();
    list->Values->push_back(INTEGER_VAL(1));
    list->Values->push_back(OBJECT_VAL(map));
    EXPECT_EQ(Print(OBJECT_VAL(list), true), "[\n    1,\n    {\n        \"k\\\"\\n\": \"tab\\there\"\n    }\n]");
}

// Documents nest as deep as the printer writes, and no deeper: the
// tokenizer's time grows with the square of the depth, so a deeper one
// is refused before it is tokenized.
TEST_F(JSONNatives, NestingIsBoundedByWhatThePrinterWrites) {
    auto nested = [](int depth) { return std::string(depth, '[') + "7" + std::string(depth, ']'); };
    VMValue value = Parse(nested(Values::MaxDepth));
    for (int i = 0; i < Values::MaxDepth; i++) {
        ASSERT_TRUE(IS_ARRAY(value)) << i;
        ASSERT_EQ(AS_ARRAY(value)->Values->size(), 1u) << i;
        value = (*AS_ARRAY(value)->Values)[0];
    }
    EXPECT_EQ(Canonical(value), "i:7");
    LogCapture log;
    // The last hides its brackets after a quote inside an unquoted word.
    std::vector<std::string> deep = {nested(Values::MaxDepth + 1), std::string(1000000, '['),
        "{\"a\":" + std::string(300, '{'), "[x\" " + std::string(300, '[')};
    for (const std::string& text : deep)
        EXPECT_EQ(Canonical(Parse(text)), "{}") << text.substr(0, 20);
    EXPECT_EQ(log.Errors(), 4);
    // Brackets inside strings and unquoted words do not count.
    EXPECT_EQ(Canonical(Parse("[\"" + std::string(300, '[') + "\", a[[[[b]")),
        "[\"" + std::string(300, '[') + "\",\"a[[[[b\"]");
}

// The one-pass reading takes the plain grammar and gives what the lenient
// one gives (and what the strict reference reads); everything beyond it is
// declined, and the lenient reading decides.
TEST_F(JSONNatives, BothReadingsAgreeOnWellFormedDocuments) {
    const char* plain[] = {
        "{}", "[]", "{\"a\": {}}", "[[], {}, [[]]]", " \t\r\n{ \"a\" : 1 , \"b\" :[ 2 ,3 ] } \n",
        "{\"a\": 1, \"b\": 2.5, \"c\": \"x\", \"d\": true, \"e\": null, \"f\": false}",
        "[1, -1, 0, -0, 007, 2147483647, 2147483648, 4294967297, -2147483649]",
        "[123456789012345678, 1234567890123456789, 99999999999999999999, -9223372036854775808, "
        "-9223372036854775809, 18446744073709551616]",
        "[0.1, -0.5, 3.14159265358979, 16777217.0, 9007199254740993.5, 0.000000000000000000001, "
        "1.00000000000000000000001, 0.30000000000000004, -0.0, 340282356779733661637539395458142568448.0, "
        "340282366920938463463374607431768211456.5, 0.0000000000000000000000000000000000000000000007]",
        "[\"\", \"plain\", \"a\\nb\\rc\\td\\be\\ff\\\\g\\/h\\\"i\"]",
        "[\"\\u0041\\u00e9\\u20AC\\ud83d\\ude00\", \"\\ud800x\", \"\\udc00\", \"\\ud800\\u0041\", \"a\\u0000b\"]",
        "[\"h\u00e9llo \u03a9 \u2603 \xf0\x9f\x98\x80\"]",
        "{\"k\\u0000cut\": 1, \"a\\\"b\": 2, \"\\u0063\": 3, \"dup\": 1, \"dup\": 2, \"\": 4}",
        "{\"a\": [{\"b\": [{\"c\": [1, {\"d\": null}]}]}]}",
        "[true, false, null]", "\"just a string\"", "12", "-3.5", "true", "null",
    };
    for (const char* text : plain) {
        size_t length = strlen(text);
        std::string expected;
        ASSERT_TRUE(Reference(text).Read(&expected)) << text;
        VMValue value = NULL_VAL;
        ASSERT_TRUE(JSONReader::ReadWellFormed(text, length, &value)) << text;
        EXPECT_EQ(Canonical(value), expected) << text;
        EXPECT_EQ(Canonical(JSONReader::ReadLenient(text, length)), expected) << text;
    }
    // Raw control bytes in strings are no JSON, but the tokenizer takes them
    // as they stand, and so does the one-pass reading.
    const char* controls = "[\"raw\ttab, line\nbreak and\x01" "control\"]";
    VMValue value = NULL_VAL;
    ASSERT_TRUE(JSONReader::ReadWellFormed(controls, strlen(controls), &value));
    EXPECT_EQ(Canonical(value), "[\"raw\\x09tab, line\\x0Abreak and\\x01control\"]");
    EXPECT_EQ(Canonical(JSONReader::ReadLenient(controls, strlen(controls))), Canonical(value));

    // Declined, and read leniently (or refused) as they always were.
    const char* lenient[] = {
        "{yes: yes}", "[a b, c]", "{\"a\": 1,}", "[1,]", "[1 2]", "{\"a\" 1}", "[1e3, +1, .5, 5., -]",
        "[truest, nul, t]", "{} []", "[1] x", "[\"a\"]\\x00tail", "{\"a\": 1", "[\"\\x\"]", "[\"\\u12\"]",
        "", "   ", "not json at all", "[1:2]", "{\"a\":{\"b\":1}}}", "[\f1]", "[\"\xff\"]",
    };
    for (const char* text : lenient) {
        std::string bytes = text;
        if (bytes == "[\"a\"]\\x00tail")
            bytes = std::string("[\"a\"]\0tail", 10);
        EXPECT_FALSE(JSONReader::ReadWellFormed(bytes.data(), bytes.size(), &value)) << text;
        LogCapture log;
        EXPECT_EQ(Canonical(JSONReader::Read(bytes.data(), bytes.size())),
            Canonical(JSONReader::ReadLenient(bytes.data(), bytes.size())))
            << text;
    }
}

// A map read from a document is laid out as one made by putting its
// entries one by one: the same slots, so the same printed order, for the
// first object of a key sequence and for the many that repeat it.
TEST_F(JSONNatives, MapsReadAreLaidOutAsMapsPutEntryByEntry) {
    std::vector<std::string> keys;
    for (int i = 0; i < 40; i++)
        keys.push_back("key" + std::to_string(i * 7919 % 1000));
    std::string text = "[";
    for (int object = 0; object < 30; object++) {
        text += object ? ",{" : "{";
        // 1 to 40 keys: sequences of every size, each seen more than once.
        int count = object % 15 * 3 % 40 + 1;
        for (int i = 0; i < count; i++)
            text += (i ? ",\"" : "\"") + keys[(size_t)i] + "\": " + std::to_string(object * 100 + i);
        text += "}";
    }
    text += "]";
    VMValue value = NULL_VAL;
    ASSERT_TRUE(JSONReader::ReadWellFormed(text.data(), text.size(), &value));
    ASSERT_TRUE(IS_ARRAY(value));
    for (size_t object = 0; object < AS_ARRAY(value)->Values->size(); object++) {
        ObjMap* read = AS_MAP((*AS_ARRAY(value)->Values)[object]);
        ObjMap* put = NewMap();
        for (int i = 0; i < read->Values->Count; i++)
            LOCAL::AddToMap(put, keys[(size_t)i].c_str(), INTEGER_VAL((int)object * 100 + i));
        ASSERT_EQ(read->Values->Capacity, put->Values->Capacity) << object;
        ASSERT_EQ(read->Keys->Capacity, put->Keys->Capacity) << object;
        for (int32 slot = 0; slot < put->Values->Capacity; slot++) {
            const auto& a = read->Values->Data[slot];
            const auto& b = put->Values->Data[slot];
            ASSERT_EQ(a.Used, b.Used) << object << " slot " << slot;
            if (!a.Used)
                continue;
            EXPECT_EQ(a.Key, b.Key) << object << " slot " << slot;
            EXPECT_EQ(a.Data.as.Integer, b.Data.as.Integer) << object << " slot " << slot;
            const auto& k = read->Keys->Data[slot];
            ASSERT_TRUE(k.Used && put->Keys->Data[slot].Used) << object << " slot " << slot;
            EXPECT_STREQ(k.Data->Chars, put->Keys->Data[slot].Data->Chars) << object << " slot " << slot;
            EXPECT_NE(k.Data, put->Keys->Data[slot].Data) << "each map has key strings of its own";
        }
        EXPECT_EQ(Print(OBJECT_VAL(read), false), Print(OBJECT_VAL(put), false)) << object;
        std::string order;
        read->Keys->WithAllOrdered([&](uint32, ObjString* key) { order += std::string(key->Chars) + ","; });
        std::string expected;
        for (int i = 0; i < read->Values->Count; i++)
            expected += keys[(size_t)i] + ",";
        EXPECT_EQ(order, expected) << "insertion order";
    }
}

// What is not JSON, or not safe to read, gives an empty map and one logged
// error saying why.
TEST_F(JSONNatives, RefusedDocumentsGiveAnEmptyMapAndTheReason) {
    struct Case {
        std::string Text;
        const char* Reason;
    } cases[] = {
        {"{\"a\": [1, 2", "ends inside a value"},
        {"{\"a\": \"text", "ends inside a value"},
        {"[\"\\u12", "ends inside a value"},
        {"[\"bad \\x escape\"]", "unexpected byte or escape"},
        {"[\"\\u12G4\"]", "unexpected byte or escape"},
        {"[1]]", "unexpected byte or escape"},
        {"[\x01]", "unexpected byte or escape"},
        {"[\xe9t\xe9]", "not UTF-8, at byte 1"},
        {"[\"caf\xe9\"]", "not UTF-8, at byte 5"},
        {"[\"\xc0\xaf\"]", "not UTF-8, at byte 2"},
        {"[\"\xed\xa0\x80\"]", "not UTF-8, at byte 2"},
        {"[\"\xf4\x90\x80\x80\"]", "not UTF-8, at byte 2"},
        {"[\"\xe2\x98\"]", "not UTF-8, at byte 2"},
        {"{\"k\xff\": 1}", "not UTF-8, at byte 3"},
        {std::string(100000, '['), "nested deeper than 256 levels"},
        {std::string(100000, '{'), "nested deeper than 256 levels"},
        {"", "holds no value"},
        {" \n ", "holds no value"},
        {"no json here", "holds no value"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(Canonical(Parse(c.Text)), "{}") << c.Text.substr(0, 30);
        EXPECT_EQ(log.Errors(), 1) << c.Text.substr(0, 30);
        EXPECT_TRUE(log.Contains(c.Reason)) << c.Text.substr(0, 30) << ": " << log.Text();
    }
}

// Long documents read whole: a wide array, a long string, many objects.
TEST_F(JSONNatives, LongDocumentsReadWhole) {
    std::string wide = "[";
    for (int i = 0; i < 200000; i++)
        wide += std::to_string(i % 1000 - 500) + (i % 3 ? ".25," : ",");
    wide += "0]";
    VMValue value = Parse(wide);
    ASSERT_TRUE(IS_ARRAY(value));
    ASSERT_EQ(AS_ARRAY(value)->Values->size(), 200001u);
    EXPECT_EQ(Canonical((*AS_ARRAY(value)->Values)[3]), "i:-497");
    EXPECT_EQ(Canonical((*AS_ARRAY(value)->Values)[4]), Decimal(-496.25f));

    std::string piece = "ab\\n\\u00e9\\\"", decoded = "ab\n\xc3\xa9\"";
    std::string text = "[\"", expected;
    for (int i = 0; i < 50000; i++) {
        text += piece;
        expected += decoded;
    }
    text += "\"]";
    value = Parse(text);
    ASSERT_TRUE(IS_ARRAY(value));
    ObjString* string = AS_STRING((*AS_ARRAY(value)->Values)[0]);
    EXPECT_EQ(std::string(string->Chars, string->Length), expected);
}

// The writer's escapes and substitutes, byte for byte.
TEST_F(JSONNatives, WritingEscapesStringsAndKeepsToJSON) {
    ObjArray* self = NewArray();
    self->Values->push_back(INTEGER_VAL(1));
    self->Values->push_back(OBJECT_VAL(self));
    ObjMap* keyless = NewMap();
    keyless->Values->Put(0x10u, INTEGER_VAL(1));
    ObjMap* escapedKey = NewMap();
    LOCAL::AddToMap(escapedKey, "k\"ey\x01", INTEGER_VAL(1));
    struct Case {
        VMValue Value;
        bool Pretty;
        const char* Text;
    } cases[] = {
        {OBJECT_VAL(CopyString("say \"hi\"\\\n\t\r\b\f\x01\x1f\x7f/")), false,
            "\"say \\\"hi\\\"\\\\\\n\\t\\r\\b\\f\\u0001\\u001F\x7f/\""},
        {OBJECT_VAL(CopyString("a\0b", 3)), false, "\"a\\u0000b\""},
        {OBJECT_VAL(CopyString("caf\xC3\xA9 \xE2\x98\x83")), false, "\"caf\xC3\xA9 \xE2\x98\x83\""},
        {DECIMAL_VAL(std::nanf("")), false, "null"},
        {DECIMAL_VAL(-INFINITY), false, "null"},
        {OBJECT_VAL(NewNative(NULL)), false, "\"<native fn>\""},
        {OBJECT_VAL(escapedKey), false, "{\"k\\\"ey\\u0001\": 1}"},
        {OBJECT_VAL(keyless), true, "{\n    \"0x00000010\": 1\n}"},
        {OBJECT_VAL(self), false, "[1,null]"},
        {OBJECT_VAL(self), true, "[\n    1,\n    null\n]"},
        {OBJECT_VAL(NewArray()), true, "[\n\n]"},
    };
    auto write = [](VMValue value, bool pretty) {
        ObjString* text = JSONWriter::Write(value, pretty);
        return text ? std::string(text->Chars, text->Length) : "<no string>";
    };
    for (const Case& c : cases)
        EXPECT_EQ(write(c.Value, c.Pretty), c.Text);

    // Containers deeper than the printer goes are null there.
    VMValue deep = INTEGER_VAL(0);
    for (int i = 0; i < Values::MaxDepth + 5; i++) {
        ObjArray* array = NewArray();
        array->Values->push_back(deep);
        deep = OBJECT_VAL(array);
    }
    EXPECT_EQ(Print(deep, false), std::string(Values::MaxDepth, '[') + "null" + std::string(Values::MaxDepth, ']'));
    // Shared but not cyclic: written in full each time.
    ObjArray* shared = NewArray();
    shared->Values->push_back(INTEGER_VAL(2));
    ObjArray* twice = NewArray();
    twice->Values->push_back(OBJECT_VAL(shared));
    twice->Values->push_back(OBJECT_VAL(shared));
    EXPECT_EQ(Print(OBJECT_VAL(twice), false), "[[2],[2]]");
}

} // namespace
