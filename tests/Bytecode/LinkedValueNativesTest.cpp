// Values linked to engine variables reach the core natives only from
// engine code (a script reading a linked global gets a plain number), so
// the natives' rules for them are pinned here: they read the variable at
// the call, by its tag, and count as their own kind of value.

#include "Bytecode/ScriptRuntimeTestUtils.h"

#include <Engine/Bytecode/StandardLibrary/NativeIndex.h>

namespace {

class LinkedValueNativesTest : public ScriptRuntimeTest {
protected:
    int32 Integer = -5;
    float Decimal = 0.5f;
    VMValue LinkedInteger() { return LINKED_INTEGER_VAL(&Integer); }
    VMValue LinkedDecimal() { return LINKED_DECIMAL_VAL(&Decimal); }

    static VMValue ArrayOf(std::vector<VMValue> values) {
        ObjArray* array = NewArray();
        array->Values->assign(values.begin(), values.end());
        return OBJECT_VAL(array);
    }
};

// Abs, Min, Max and Clamp give an integer only when every argument is a
// plain integer; a linked one reads right but makes the result a decimal.
TEST_F(LinkedValueNativesTest, ALinkedIntegerMakesTheTypePreservingMathDecimal) {
    struct Case {
        NativeFn Native;
        std::vector<VMValue> Args;
        ValueType Type;
        double Value;
    };
    const Case cases[] = {
        {Math_Abs, {INTEGER_VAL(-5)}, VAL_INTEGER, 5},
        {Math_Abs, {LinkedInteger()}, VAL_DECIMAL, 5},
        {Math_Min, {LinkedInteger(), INTEGER_VAL(7)}, VAL_DECIMAL, -5},
        {Math_Max, {INTEGER_VAL(-9), LinkedInteger()}, VAL_DECIMAL, -5},
        {Math_Clamp, {LinkedInteger(), INTEGER_VAL(0), INTEGER_VAL(10)}, VAL_DECIMAL, 0},
        {Math_Max, {LinkedDecimal(), INTEGER_VAL(0)}, VAL_DECIMAL, 0.5},
    };
    for (const Case& c : cases) {
        std::vector<VMValue> args = c.Args;
        VMValue result = CallNative(c.Native, args);
        ASSERT_EQ(result.Type, c.Type);
        EXPECT_EQ(c.Type == VAL_INTEGER ? AS_INTEGER(result) : AS_DECIMAL(result), c.Value);
    }
    EXPECT_TRUE(Reports.empty()) << AllReports();
}

TEST_F(LinkedValueNativesTest, NumbersPrintAndSortByTheVariablesValue) {
    VMValue text = CallNative(Number_ToString, {LinkedInteger()});
    ASSERT_TRUE(IS_STRING(text));
    EXPECT_STREQ(AS_CSTRING(text), "-5");
    text = CallNative(Number_ToString, {LinkedDecimal()});
    ASSERT_TRUE(IS_STRING(text));
    EXPECT_STREQ(AS_CSTRING(text), "0.500000");

    // Linked integers order as integers, linked decimals as decimals.
    VMValue array = ArrayOf({INTEGER_VAL(3), LinkedDecimal(), LinkedInteger(), INTEGER_VAL(-7)});
    CallNative(Array_Sort, {array});
    ArrayValues& sorted = *AS_ARRAY(array)->Values;
    EXPECT_EQ(sorted[0].Type, VAL_INTEGER);
    EXPECT_EQ(sorted[1].Type, VAL_LINKED_INTEGER);
    EXPECT_EQ(sorted[2].Type, VAL_LINKED_DECIMAL);
    EXPECT_EQ(sorted[3].Type, VAL_INTEGER);
    EXPECT_TRUE(Reports.empty()) << AllReports();
}

// A vertex takes plain numbers only: a linked one is reported and empties
// its polygon, which is then never inside anything.
TEST_F(LinkedValueNativesTest, AVertexRefusesALinkedCoordinate) {
    VMValue square = ArrayOf({ArrayOf({LinkedDecimal(), INTEGER_VAL(0)}), ArrayOf({INTEGER_VAL(10), INTEGER_VAL(0)}),
        ArrayOf({INTEGER_VAL(10), INTEGER_VAL(10)}), ArrayOf({INTEGER_VAL(0), INTEGER_VAL(10)})});
    VMValue inside = CallNative(Geometry_IsPointInsidePolygon, {square, INTEGER_VAL(5), INTEGER_VAL(5)});
    EXPECT_EQ(AS_INTEGER(inside), 0);
    EXPECT_TRUE(Reported("Expected X value (index 0) at vertex index 0 of polygon array to be of type Decimal "
                         "instead of Decimal."))
        << AllReports();
}

} // namespace
