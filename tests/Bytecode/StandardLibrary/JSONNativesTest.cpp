// JSON.Parse and JSON.ToString against the JSONTestSuite corpus: every
// document the grammar accepts gives the values a separate reading of the
// same text gives, every other one is refused or read without harm, and
// what the printer writes reads back as the same values.

#include "Bytecode/ScriptRuntimeTestUtils.h"
#include "LogCapture.h"
#include "TestUtils.h"

#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Bytecode/Values.h>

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
        map->Keys->WithAllOrdered([&](uint32 hash, char* key) {
            entries[Bytes(key, strlen(key))] = Canonical(map->Values->Get(hash));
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

} // namespace
