/*
 * Checks the text that Values::PrintValue and Values::NumberText make of script values by
 * comparing it with literal strings. The fixture's builders turn C++ literals into script strings,
 * arrays and maps, and its Print sends a value through a print buffer and returns the text.
 * Several tests run a table of values through Print twice, compact and pretty: scalars and
 * described objects must read the same both ways, while arrays and maps change their layout. Later
 * tests cover self-reference, the depth limit and printing with no buffer.
 */
#include "Bytecode/ScriptTestUtils.h"

#include <Engine/Bytecode/Values.h>
#include <Engine/Rendering/Material.h>
#include <Engine/Utilities/StringUtils.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class ValuesTest : public ScriptObjectTest {
protected:
    // The strlen check demands a terminated text whose write index leaves the terminator out, so
    // each expectation built on Print also tests the buffer's bookkeeping. For "hi" the index must
    // be 4: two letters and two quotes.
    static std::string Print(VMValue value, bool pretty = false, int indent = 0) {
        TestPrintBuffer b(4); // small, so that every test also grows the block
        Values::PrintValue(&b.Buffer, value, indent, pretty);
        EXPECT_EQ(strlen(b.Text), (size_t)b.Buffer.WriteIndex);
        return b.Str();
    }
    static VMValue Str(const char* text) { return OBJECT_VAL(CopyString(text)); }
    static VMValue Array(std::vector<VMValue> values) {
        ObjArray* array = NewArray();
        *array->Values = values;
        return OBJECT_VAL(array);
    }
    // A map keeps two tables under the same key: Values has the entry, Keys the string the printer
    // quotes. With Values alone filled, the entry prints under a hex number instead of its name.
    static void Put(VMValue map, const char* key, VMValue value) {
        AS_MAP(map)->Values->Put(key, value);
        AS_MAP(map)->Keys->Put(key, CopyString(key));
    }
    static VMValue Map(std::vector<std::pair<const char*, VMValue>> pairs) {
        VMValue map = OBJECT_VAL(NewMap());
        for (auto& pair : pairs)
            Put(map, pair.first, pair.second);
        return map;
    }
    static ObjString* Name(const char* text) { return CopyString(text); }
};

TEST_F(ValuesTest, ScalarsPrintAsNumbersAndNull) {
    // The linked values refer to these variables by address, so the locals must live until the
    // last Print.
    int32 engineInteger = 12;
    float32 engineDecimal = 0.25f;
    // Type 7 in the last row is a tag the printer has no case for; it prints the tag as two hex
    // digits.
    struct {
        VMValue value;
        const char* text;
    } cases[] = {
        {INTEGER_VAL(-5), "-5"},
        {DECIMAL_VAL(1.5f), "1.500000"},
        {DECIMAL_VAL(0.1f), "0.100000"},
        {NULL_VAL, "null"},
        {LINKED_INTEGER_VAL(&engineInteger), "12"},
        {LINKED_DECIMAL_VAL(&engineDecimal), "0.250000"},
        {VMValue{7, {nullptr}}, "<unknown value type 0x07>"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(Print(c.value), c.text);
        EXPECT_EQ(Print(c.value, true), c.text);
    }
}

// The concatenation shortcut must write exactly what the printer writes.
TEST_F(ValuesTest, NumberTextMatchesThePrinter) {
    int32 engineInteger = -40;
    float32 engineDecimal = 2.5f;
    // The widest of these is -3.4e38f: with six decimals it needs a sign, 39 digits, a point and
    // the decimals, 47 characters plus the terminator, and NumberTextMax must hold that.
    const VMValue numbers[] = {
        INTEGER_VAL(0), INTEGER_VAL(7), INTEGER_VAL(-1), INTEGER_VAL(1000000), INTEGER_VAL(INT32_MAX),
        INTEGER_VAL(INT32_MIN), DECIMAL_VAL(0.0f), DECIMAL_VAL(-0.0f), DECIMAL_VAL(1.5f), DECIMAL_VAL(-3.4e38f),
        DECIMAL_VAL(3.4e38f), DECIMAL_VAL(1e-9f), DECIMAL_VAL(INFINITY), DECIMAL_VAL(NAN),
        LINKED_INTEGER_VAL(&engineInteger), LINKED_DECIMAL_VAL(&engineDecimal),
    };
    for (VMValue value : numbers) {
        char text[Values::NumberTextMax];
        int length = Values::NumberText(value, text);
        // Comparing texts rather than numbers lets NaN take part, though it is unequal to itself,
        // and tells -0.0 from 0.0.
        std::string printed = Print(value);
        EXPECT_EQ(length, (int)printed.size()) << printed;
        EXPECT_EQ(std::string(text), printed);
    }
    char text[Values::NumberTextMax];
    // -1 marks a value that is no number. The string "5" gets it too, because the type decides and
    // the text is not parsed.
    EXPECT_EQ(Values::NumberText(NULL_VAL, text), -1);
    EXPECT_EQ(Values::NumberText(Str("5"), text), -1);
}

TEST_F(ValuesTest, StringsPrintQuotedAndUnescaped) {
    EXPECT_EQ(Print(Str("hi")), "\"hi\"");
    EXPECT_EQ(Print(Str("say \"x\"\n%d")), "\"say \"x\"\n%d\"");
    // The explicit length of 5 puts a zero byte inside the string. The printer stops there and
    // still adds the closing quote.
    EXPECT_EQ(Print(OBJECT_VAL(CopyString("ab\0cd", 5))), "\"ab\"");
    EXPECT_EQ(Print(Str("")), "\"\"");
}

TEST_F(ValuesTest, EveryOtherKindPrintsItsDescription) {
    // Unset names must print as (null). A closure and a bound method borrow the name of their
    // function, an instance that of its class.
    ObjFunction* update = NewFunction();
    update->Name = Name("update");
    ObjFunction* anonymous = NewFunction();
    ObjClass* player = NewClass(1);
    player->Name = Name("Player");
    ObjClass* unnamed = NewClass(2);
    ObjNamespace* math = NewNamespace(3);
    math->Name = Name("Math");
    ObjModule* module = NewModule();
    module->SourceFilename = Name("Scripts/Player.zsl");
    // NewMaterial is given the addresses of these locals, so they have to outlast the printing
    // loop.
    Material steel((char*)StringUtils::Duplicate("Steel"));
    Material unnamedMaterial(NULL);
    ObjClosure* closure = NewClosure(update);

    struct {
        VMValue value;
        const char* text;
    } cases[] = {
        {OBJECT_VAL(NewBoundMethod(NULL_VAL, update)), "<bound method update>"},
        {OBJECT_VAL(NewBoundMethod(NULL_VAL, NULL)), "<bound method (null)>"},
        {OBJECT_VAL(player), "<class Player>"},
        {OBJECT_VAL(unnamed), "<class (null)>"},
        {OBJECT_VAL(closure), "<closure update>"},
        {OBJECT_VAL(update), "<fn update>"},
        {OBJECT_VAL(anonymous), "<fn (null)>"},
        {OBJECT_VAL(NewInstance(player)), "<class Player> instance"},
        {OBJECT_VAL(NewNative(NULL)), "<native fn>"},
        {OBJECT_VAL(NewUpvalue(NULL)), "<upvalue>"},
        {OBJECT_VAL(NewStream(NULL, false)), "<stream>"},
        {OBJECT_VAL(math), "<namespace Math>"},
        {OBJECT_VAL(NewEnum(4)), "<unknown object type 0x0C>"},
        {OBJECT_VAL(module), "<module Scripts/Player.zsl>"},
        {OBJECT_VAL(NewModule()), "<module (null)>"},
        {OBJECT_VAL(NewMaterial(&steel)), "<material Steel>"},
        {OBJECT_VAL(NewMaterial(&unnamedMaterial)), "<material (null)>"},
        {OBJECT_VAL(NewMaterial(NULL)), "<material (null)>"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(Print(c.value), c.text);
        EXPECT_EQ(Print(c.value, true), c.text);
    }
    ObjArray* bogus = NewArray();
    // Overwriting the tag of a real array reaches the fallback for unknown objects, where 15
    // prints as 0x0F. The tag is put back afterwards so that later code going by the type sees an
    // array again.
    bogus->Object.Type = (ObjType)15;
    EXPECT_EQ(Print(OBJECT_VAL(bogus)), "<unknown object type 0x0F>");
    bogus->Object.Type = OBJ_ARRAY;
}

TEST_F(ValuesTest, ArraysPrintCompactAndPretty) {
    struct {
        VMValue value;
        const char* compact;
        const char* pretty;
    } cases[] = {
        {Array({INTEGER_VAL(1), INTEGER_VAL(2)}), "[1,2]", "[\n    1,\n    2\n]"},
        {Array({Array({INTEGER_VAL(1)})}), "[[1]]", "[\n    [\n        1\n    ]\n]"},
        {Array({}), "[]", "[\n\n]"},
        {Array({Str("b"), NULL_VAL, DECIMAL_VAL(2.0f)}), "[\"b\",null,2.000000]",
            "[\n    \"b\",\n    null,\n    2.000000\n]"},
    };
    // Pretty layout indents by four spaces a level and breaks the line after the opening and
    // before the closing bracket, even when nothing stands between, hence the blank line in an
    // empty array. The opening bracket itself gets no indent: at level 1 the element has eight
    // spaces and the closing bracket four.
    for (auto& c : cases) {
        EXPECT_EQ(Print(c.value), c.compact);
        EXPECT_EQ(Print(c.value, true), c.pretty);
    }
    // The indent is the nesting level of the value itself.
    EXPECT_EQ(Print(Array({INTEGER_VAL(1)}), true, 1), "[\n        1\n    ]");
}

TEST_F(ValuesTest, MapsPrintQuotedKeysInSlotOrder) {
    EXPECT_EQ(Print(Map({{"a", INTEGER_VAL(1)}})), "{\"a\": 1}");
    EXPECT_EQ(Print(Map({{"a", INTEGER_VAL(1)}}), true), "{\n    \"a\": 1\n}");
    EXPECT_EQ(Print(Map({{"a", Map({{"b", Array({})}})}}), true),
        "{\n    \"a\": {\n        \"b\": [\n\n        ]\n    }\n}");
    EXPECT_EQ(Print(Map({})), "{}");
    EXPECT_EQ(Print(Map({}), true), "{\n\n}");

    VMValue keyless = OBJECT_VAL(NewMap());
    // This key has no string in Keys, so it prints unquoted and padded to eight hex digits.
    AS_MAP(keyless)->Values->Put(0xABCDu, INTEGER_VAL(1));
    EXPECT_EQ(Print(keyless), "{0x0000ABCD: 1}");

    // Find two keys whose slots run against their insertion order; the
    // text follows the slots.
    const char* names[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"};
    VMValue map = OBJECT_VAL(NewMap());
    for (const char* name : names)
        Put(map, name, INTEGER_VAL(0));
    std::string expected = "{";
    bool first = true, differs = false;
    int position = 0;
    // Building the expected text from the table's own walk spares the test any knowledge of the
    // hash. position counts along the insertion order, and one mismatch with names sets differs.
    AS_MAP(map)->Values->WithAll([&](uint32 key, VMValue) {
        const char* text = AS_MAP(map)->Keys->Get(key)->Chars;
        differs |= strcmp(text, names[position++]) != 0;
        expected += std::string(first ? "" : ",") + "\"" + text + "\": 0";
        first = false;
    });
    expected += "}";
    EXPECT_TRUE(differs) << "these keys happen to lie in insertion order; pick others";
    EXPECT_EQ(Print(map), expected);
}

TEST_F(ValuesTest, AContainerThatHoldsItselfPrintsAMarkerForTheRepeat) {
    VMValue self = Array({INTEGER_VAL(1)});
    // While the array is still being printed it meets itself as second element, and the marker
    // takes the place of the endless repeat.
    AS_ARRAY(self)->Values->push_back(self);
    EXPECT_EQ(Print(self), "[1,[...]]");
    EXPECT_EQ(Print(self, true), "[\n    1,\n    [...]\n]");

    VMValue outer = Array({});
    VMValue inner = Map({{"back", outer}});
    AS_ARRAY(outer)->Values->push_back(inner);
    // The marker has the brackets of the container that repeats: starting from outer that is the
    // array, starting from inner it is the map.
    EXPECT_EQ(Print(outer), "[{\"back\": [...]}]");
    EXPECT_EQ(Print(inner), "{\"back\": [{...}]}");

    // Shared but not cyclic: printed in full each time.
    VMValue shared = Array({INTEGER_VAL(1)});
    EXPECT_EQ(Print(Array({shared, shared})), "[[1],[1]]");
}

TEST_F(ValuesTest, NestingDeeperThanTheLimitIsCut) {
    VMValue value = INTEGER_VAL(0);
    // Ten levels more than the limit make sure the cut happens. With a limit of 3 the text would
    // be [[[[...]]]]: three open arrays, then the marker for the fourth, and the innermost 0 is
    // not reached.
    for (int i = 0; i < Values::MaxDepth + 10; i++)
        value = Array({value});
    std::string text = Print(value);
    std::string expected = std::string(Values::MaxDepth, '[') + "[...]" + std::string(Values::MaxDepth, ']');
    EXPECT_EQ(text, expected);
}

TEST_F(ValuesTest, NoBufferPrintsToStandardOutput) {
    testing::internal::CaptureStdout();
    // Without a buffer the result is 0 rather than a length, and no line break is added, so the
    // two outputs run together.
    EXPECT_EQ(Values::PrintValue(Array({INTEGER_VAL(1), Str("x")})), 0);
    Values::PrintValue(NULL, INTEGER_VAL(2), true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[1,\"x\"]2");
}

} // namespace
