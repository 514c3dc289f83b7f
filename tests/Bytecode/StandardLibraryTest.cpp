/*
 * Calls the native argument helpers directly, with value arrays built by hand, and checks both the
 * returned value and the error text left in Reports. A helper that refuses its input has two
 * visible effects, a failure value (0, null or false) and a message, so the tests look at both.
 * Table-driven tests empty Reports at the start of a round, because it keeps growing from call to
 * call. Lookups of sprites, sounds and other handles go through function pointers on
 * StandardLibrary, which the tests point at a small fake list. Later tests cover linked values,
 * range checks, returned strings, maps, matrices and the values consumed by a format string.
 */
#include "Bytecode/ScriptRuntimeTestUtils.h"

#include <Engine/Bytecode/StandardLibrary/Natives.h>

namespace {

class StandardLibraryTest : public ScriptRuntimeTest {};

// An exact check refuses 3 arguments where 2 are expected, while the at-least check accepts 5 for
// 2. Both refuse 1, with different wording.
TEST_F(StandardLibraryTest, CountChecksReportAndAnswer) {
    struct Case {
        bool AtLeast;
        int Given;
        int Expected;
        const char* Error; // null: accepted
    };
    const Case cases[] = {
        {false, 2, 2, NULL},
        {false, 1, 2, "Expected 2 arguments but got 1."},
        {false, 3, 2, "Expected 2 arguments but got 3."},
        {true, 2, 2, NULL},
        {true, 5, 2, NULL},
        {true, 1, 2, "Expected at least 2 arguments but got 1."},
    };
    for (const Case& c : cases) {
        // Without this the fourth row, which is accepted, would still see the two reports of the
        // rows before it and fail its empty check.
        Reports.clear();
        bool accepted = c.AtLeast ? StandardLibrary::CheckAtLeastArgCount(c.Given, c.Expected)
                                  : StandardLibrary::CheckArgCount(c.Given, c.Expected);
        EXPECT_EQ(accepted, c.Error == NULL);
        if (c.Error)
            EXPECT_TRUE(Reported(c.Error)) << c.Error;
        else
            EXPECT_TRUE(Reports.empty());
    }
}

// Each getter against a value of each kind: accepted, or the type error
// naming argument 2 and both types, with the getter's failure value.
TEST_F(StandardLibraryTest, GettersAcceptTheirKindAndNameTheOthers) {
    // The linked values below hold the addresses of these two locals, which therefore have to
    // outlive every getter call. They are nonzero because a numeric getter's result of 0 is taken
    // as failure.
    int32 engineInteger = 7;
    float32 engineDecimal = 2.5f;
    ObjInstance* instance = NewInstance(NewClass(1));
    ObjFunction* function = NewFunction();
    // Positions matter: the Accepts lists and typeNames both refer to entries by index, so a new
    // kind belongs at the end, or the indices must be shifted with it.
    VMValue values[] = {
        NULL_VAL,
        INTEGER_VAL(3),
        DECIMAL_VAL(1.5f),
        LINKED_INTEGER_VAL(&engineInteger),
        LINKED_DECIMAL_VAL(&engineDecimal),
        Str("text"),
        ArrayOf({}),
        OBJECT_VAL(NewMap()),
        OBJECT_VAL(function),
        OBJECT_VAL(instance),
        OBJECT_VAL(NewBoundMethod(OBJECT_VAL(instance), function)),
        OBJECT_VAL(NewStream(NULL, false)),
        OBJECT_VAL(NewClosure(function)),
        OBJECT_VAL(NewNative(NULL)),
    };
    // Runs parallel to values. Linked numbers carry the same names as plain ones, since an error
    // message does not tell them apart.
    const char* typeNames[] = {"Null", "Integer", "Decimal", "Integer", "Decimal", "String", "Array", "Map",
        "Function", "Instance", "Bound Method", "Stream", "Closure", "Native"};

    struct Getter {
        const char* Type;
        std::vector<int> Accepts; // indices into values
        std::function<bool(VMValue*)> Succeeds;
    };
    // The number getters differ in width: Integer takes plain and linked integers only, while
    // Decimal takes all four number kinds. The Function getter takes a bare function alone; a
    // bound method, closure or native (10, 12, 13) is refused. The String kind appears twice
    // because two getters, returning different types, share its message.
    const Getter getters[] = {
        {"Integer", {1, 3}, [](VMValue* a) { return StandardLibrary::GetInteger(a, 1, 0) != 0; }},
        {"Decimal", {1, 2, 3, 4}, [](VMValue* a) { return StandardLibrary::GetDecimal(a, 1, 0) != 0.0f; }},
        {"String", {5}, [](VMValue* a) { return StandardLibrary::GetString(a, 1, 0) != nullptr; }},
        {"Array", {6}, [](VMValue* a) { return StandardLibrary::GetArray(a, 1, 0) != nullptr; }},
        {"Map", {7}, [](VMValue* a) { return StandardLibrary::GetMap(a, 1, 0) != nullptr; }},
        {"Function", {8}, [](VMValue* a) { return StandardLibrary::GetFunction(a, 1, 0) != nullptr; }},
        {"Instance", {9}, [](VMValue* a) { return StandardLibrary::GetInstance(a, 1, 0) != nullptr; }},
        {"String", {5}, [](VMValue* a) { return StandardLibrary::GetVMString(a, 1, 0) != nullptr; }},
        {"Bound Method", {10}, [](VMValue* a) { return LOCAL::GetBoundMethod(a, 1, 0) != nullptr; }},
        {"Stream", {11}, [](VMValue* a) { return LOCAL::GetStream(a, 1, 0) != nullptr; }},
    };
    for (const Getter& getter : getters) {
        for (int i = 0; i < (int)(sizeof values / sizeof values[0]); i++) {
            // Names the getter and value in any failure of this round; the expectations alone
            // would not show which of the 140 pairs broke.
            SCOPED_TRACE(std::string(getter.Type) + " getter given " + typeNames[i]);
            Reports.clear();
            // The value sits at index 1 so that the message has to say "argument 2": indices count
            // from 0, messages from 1. The null in front would be refused by a getter that looked
            // at the wrong slot.
            VMValue args[2] = {NULL_VAL, values[i]};
            bool accepted = std::find(getter.Accepts.begin(), getter.Accepts.end(), i) != getter.Accepts.end();
            EXPECT_EQ(getter.Succeeds(args), accepted);
            if (accepted) {
                EXPECT_TRUE(Reports.empty());
                continue;
            }
            // Objects take their expected name from GetValueTypeString, other values from the
            // table; for a linked integer handed to the String getter the text ends in "instead of
            // Integer."
            std::string message = std::string("Expected argument 2 to be of type ") + getter.Type + " instead of " +
                                  (IS_OBJECT(values[i]) ? GetValueTypeString(values[i]) : typeNames[i]) + ".";
            EXPECT_TRUE(Reported(message)) << message;
        }
    }
}

// A linked integer passes through two steps in GetDecimal: it is read through its pointer, then
// converted, so -12 arrives as -12.0f.
TEST_F(StandardLibraryTest, NumberGettersReadLinkedValuesThroughTheirPointers) {
    int32 engineInteger = -12;
    float32 engineDecimal = 0.25f;
    VMValue args[] = {LINKED_INTEGER_VAL(&engineInteger), LINKED_DECIMAL_VAL(&engineDecimal), INTEGER_VAL(4)};
    EXPECT_EQ(StandardLibrary::GetInteger(args, 0, 0), -12);
    EXPECT_EQ(StandardLibrary::GetDecimal(args, 0, 0), -12.0f);
    EXPECT_EQ(StandardLibrary::GetDecimal(args, 1, 0), 0.25f);
    EXPECT_EQ(StandardLibrary::GetDecimal(args, 2, 0), 4.0f);
    // A decimal is no integer: no silent truncation.
    VMValue decimal[] = {DECIMAL_VAL(2.9f)};
    EXPECT_EQ(StandardLibrary::GetInteger(decimal, 0, 0), 0);
    EXPECT_TRUE(Reported("Expected argument 1 to be of type Integer instead of Decimal."));
}

// A resource list of three slots, the middle one emptied, for any kind.
template <typename T>
static bool ThreeSlots(int index, T** entry) {
    // Serves only to supply non-null addresses. The entries are ints cast to T*, so they may be
    // compared with null but must not be used as a T.
    static int storage[3];
    // False means outside the list, and leaves *entry unset; true with a null entry means an
    // emptied slot. Index 1 gives the second answer, 3 and -1 the first.
    if (index < 0 || index >= 3)
        return false;
    *entry = index == 1 ? NULL : (T*)&storage[index];
    return true;
}

// SpriteAt is installed but SoundAt is left alone, as the last check needs it to be null.
TEST_F(StandardLibraryTest, SpriteAndSoundGettersCheckTheSceneLists) {
    StandardLibrary::SpriteAt = ThreeSlots<ISprite>;
    VMValue args[] = {INTEGER_VAL(0), INTEGER_VAL(1), INTEGER_VAL(3), INTEGER_VAL(-1)};
    EXPECT_NE(StandardLibrary::GetSprite(args, 0, 0), nullptr);
    EXPECT_EQ(StandardLibrary::GetSprite(args, 1, 0), nullptr); // empty slot: no error
    EXPECT_TRUE(Reports.empty());
    EXPECT_EQ(StandardLibrary::GetSprite(args, 2, 0), nullptr);
    EXPECT_TRUE(Reported("Sprite index \"3\" outside bounds of list."));
    EXPECT_EQ(StandardLibrary::GetSprite(args, 3, 0), nullptr);
    EXPECT_TRUE(Reported("Sprite index \"-1\" outside bounds of list."));
    // No sound list installed: every index is outside it.
    EXPECT_EQ(StandardLibrary::GetSound(args, 0, 0), nullptr);
    EXPECT_TRUE(Reported("Sound index \"0\" outside bounds of list."));
}

// The position in the names array is the expected value, from 0 for KeyBind_Fullscreen to 11 for
// KeyBind_DevQuit. Reordering the constants or inserting one in the middle therefore fails here.
TEST_F(StandardLibraryTest, LinkRegistersTheKeyBindConstants) {
    StandardLibrary::Link();
    const char* names[] = {"KeyBind_Fullscreen", "KeyBind_DevRestartApp", "KeyBind_DevRestartScene",
        "KeyBind_DevRecompile", "KeyBind_DevPerfSnapshot", "KeyBind_DevLayerInfo", "KeyBind_DevFastForward",
        "KeyBind_DevFrameStepper", "KeyBind_DevStepFrame", "KeyBind_DevTileCol", "KeyBind_DevObjectRegions",
        "KeyBind_DevQuit"};
    for (int i = 0; i < 12; i++) {
        VMValue value;
        ASSERT_TRUE(ScriptManager::Constants->GetIfExists(names[i], &value)) << names[i];
        ASSERT_TRUE(IS_INTEGER(value));
        EXPECT_EQ(AS_INTEGER(value), i) << names[i];
    }
}

} // namespace

namespace {

// Every handle getter against its list: a filled slot, an emptied one
// (null, no report), and the two sides outside the list (the kind's text
// with the handle); with no list installed every handle is outside it.
TEST_F(StandardLibraryTest, HandleGettersLookUpTheirListAndNameTheirKind) {
    struct Kind {
        const char* Text;
        std::function<void(bool)> Install; // true: the three slots; false: none
        // Returns void* so that getters with different pointer types fit one table; only null or
        // not null is tested.
        std::function<void*(VMValue*, int)> Get;
    };
    const Kind kinds[] = {
        {"Sprite", [](bool on) { StandardLibrary::SpriteAt = on ? ThreeSlots<ISprite> : NULL; },
            [](VMValue* a, int i) { return (void*)LOCAL::GetSprite(a, i, 0); }},
        {"Sound", [](bool on) { StandardLibrary::SoundAt = on ? ThreeSlots<ISound> : NULL; },
            [](VMValue* a, int i) { return (void*)LOCAL::GetSound(a, i, 0); }},
        {"Music", [](bool on) { StandardLibrary::MusicAt = on ? ThreeSlots<ISound> : NULL; },
            [](VMValue* a, int i) { return (void*)LOCAL::GetMusic(a, i, 0); }},
        {"Image", [](bool on) { StandardLibrary::ImageAt = on ? ThreeSlots<Image> : NULL; },
            [](VMValue* a, int i) { return (void*)LOCAL::GetImage(a, i, 0); }},
        {"Model", [](bool on) { StandardLibrary::ModelAt = on ? ThreeSlots<IModel> : NULL; },
            [](VMValue* a, int i) { return (void*)LOCAL::GetModel(a, i, 0); }},
        {"Video", [](bool on) { StandardLibrary::VideoAt = on ? ThreeSlots<void> : NULL; },
            [](VMValue* a, int i) { return LOCAL::GetVideo(a, i, 0); }},
        {"Texture", [](bool on) { StandardLibrary::TextureAt = on ? ThreeSlots<GameTexture> : NULL; },
            [](VMValue* a, int i) { return (void*)LOCAL::GetTexture(a, i, 0); }},
        {"Animator", [](bool on) { StandardLibrary::AnimatorAt = on ? ThreeSlots<Animator> : NULL; },
            [](VMValue* a, int i) { return (void*)LOCAL::GetAnimator(a, i, 0); }},
    };
    // In order: a filled slot, the emptied one, the first index past the end and one below the
    // start.
    VMValue args[] = {INTEGER_VAL(0), INTEGER_VAL(1), INTEGER_VAL(3), INTEGER_VAL(-1)};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.Text);
        std::string text = std::string(kind.Text) + " index \"";
        kind.Install(true);
        Reports.clear();
        EXPECT_NE(kind.Get(args, 0), nullptr);
        EXPECT_EQ(kind.Get(args, 1), nullptr);
        EXPECT_TRUE(Reports.empty()) << AllReports();
        EXPECT_EQ(kind.Get(args, 2), nullptr);
        EXPECT_TRUE(Reported(text + "3\" outside bounds of list."));
        EXPECT_EQ(kind.Get(args, 3), nullptr);
        EXPECT_TRUE(Reported(text + "-1\" outside bounds of list."));
        // Takes the list away again, so handle 0, found a moment ago, must now be reported. It
        // also leaves no fake list installed for this kind once the round ends.
        kind.Install(false);
        Reports.clear();
        EXPECT_EQ(kind.Get(args, 0), nullptr);
        EXPECT_TRUE(Reported(text + "0\" outside bounds of list."));
    }
}

// A linked value is read at the moment of the call, not when it was made.
TEST_F(StandardLibraryTest, LinkedArgumentsShowTheEngineVariableAsItIsNow) {
    // The args array is built once and never touched again; only the variables change, so 42 can
    // come from nowhere but the pointer. A linked decimal stays refused as an integer whatever it
    // currently holds.
    int32 engineInteger = 1;
    float32 engineDecimal = 1.5f;
    VMValue args[] = {LINKED_INTEGER_VAL(&engineInteger), LINKED_DECIMAL_VAL(&engineDecimal)};
    EXPECT_EQ(LOCAL::GetInteger(args, 0, 0), 1);
    engineInteger = 42;
    engineDecimal = -8.25f;
    EXPECT_EQ(LOCAL::GetInteger(args, 0, 0), 42);
    EXPECT_EQ(LOCAL::GetDecimal(args, 0, 0), 42.0f);
    EXPECT_EQ(LOCAL::GetDecimal(args, 1, 0), -8.25f);
    EXPECT_EQ(LOCAL::GetInteger(args, 1, 0), 0);
    EXPECT_TRUE(Reported("Expected argument 2 to be of type Integer instead of Decimal."));
}

// Both bounds belong to the range: 0 and 7 pass, -1 and 8 do not. The INT32_MIN row also checks
// that the lowest value is printed with its sign and all its digits.
TEST_F(StandardLibraryTest, RangeChecksNameTheValueAndBothBounds) {
    struct Case {
        int32 Value, Min, Max;
        const char* Error; // null: accepted
    };
    const Case cases[] = {
        {0, 0, 7, NULL},
        {7, 0, 7, NULL},
        {8, 0, 7, "View index 8 out of range. (0 - 7)"},
        {-1, 0, 7, "View index -1 out of range. (0 - 7)"},
        {INT32_MIN, 0, 7, "View index -2147483648 out of range. (0 - 7)"},
    };
    for (const Case& c : cases) {
        Reports.clear();
        EXPECT_EQ(LOCAL::CheckRange(RANGE_VIEW_INDEX, c.Value, c.Min, c.Max, 0), c.Error == NULL) << c.Value;
        if (c.Error)
            EXPECT_TRUE(Reported(c.Error)) << AllReports();
        else
            EXPECT_TRUE(Reports.empty());
    }
}

TEST_F(StandardLibraryTest, ReturnedStringsAreCopiesAndNullStaysNull) {
    // The cast picks the const char* overload, as a plain NULL could not be relied on to do so.
    EXPECT_TRUE(IS_NULL(LOCAL::ReturnString((const char*)NULL)));
    char text[] = "abc";
    VMValue copy = LOCAL::ReturnString(text);
    // Changing the source after the call shows whether the string has its own characters: a shared
    // buffer would now read "xbc".
    text[0] = 'x';
    ASSERT_TRUE(IS_STRING(copy));
    EXPECT_STREQ(AS_CSTRING(copy), "abc");
    // The explicit length keeps the zero byte inside the std::string; built from the literal alone
    // it would end after "a". The result must count all 3 characters.
    VMValue withNul = LOCAL::ReturnString(std::string("a\0b", 3));
    ASSERT_TRUE(IS_STRING(withNul));
    EXPECT_EQ(AS_STRING(withNul)->Length, 3u);
}

// Map entries made by natives are entries as scripts make them: found by
// their text, listed in insertion order, and a key given twice keeps its
// place with the newer value (and its old text is not left behind: the
// leak check of the sanitizer build would catch it).
TEST_F(StandardLibraryTest, MapEntriesFromNativesBehaveAsScriptEntries) {
    // Keys and Values are separate tables that must agree: after jump=1, fire=2, jump=3 each holds
    // two entries, Values has 3 for jump, and Keys still lists jump first.
    ObjMap* map = NewMap();
    LOCAL::AddToMap(map, "jump", INTEGER_VAL(1));
    LOCAL::AddToMap(map, "fire", INTEGER_VAL(2));
    LOCAL::AddToMap(map, "jump", INTEGER_VAL(3));
    EXPECT_EQ(map->Values->Count, 2);
    EXPECT_EQ(map->Keys->Count, 2);
    EXPECT_EQ(AS_INTEGER(map->Values->Get(map->Values->HashText("jump"))), 3);
    std::vector<std::string> order;
    map->Keys->WithAllOrdered([&](uint32, ObjString* key) { order.push_back(key->Chars); });
    EXPECT_EQ(order, (std::vector<std::string>{"jump", "fire"}));
}

// Fills the array with copies of one value; tests then overwrite single elements to get the shape
// they need.
static VMValue MatrixArray(int count, VMValue element) {
    ObjArray* array = NewArray();
    array->Values->assign((size_t)count, element);
    return OBJECT_VAL(array);
}

TEST_F(StandardLibraryTest, MatricesRoundTripThroughArraysOfSixteenNumbers) {
    float in[4][4], out[4][4];
    // Gives sixteen different values from -3.0 to 4.5 in steps of 0.5, all exact in a float, so
    // the copies can be compared byte for byte and a misplaced element shows.
    for (int i = 0; i < 16; i++)
        in[i / 4][i % 4] = (float)i * 0.5f - 3.0f;
    // Starts out holding integers, so finding decimals afterwards proves that CopyTo replaced the
    // type along with the number.
    ObjArray* array = AS_ARRAY(MatrixArray(16, INTEGER_VAL(0)));
    ASSERT_TRUE(LOCAL::MatrixHelper_CopyTo(in, array, 0));
    ASSERT_TRUE(LOCAL::MatrixHelper_CopyFrom(out, array, 0));
    EXPECT_EQ(memcmp(in, out, sizeof in), 0);
    for (const VMValue& element : *array->Values)
        EXPECT_TRUE(IS_DECIMAL(element));

    // Integers a script wrote are numbers too, read as decimals.
    (*array->Values)[5] = INTEGER_VAL(-2);
    ASSERT_TRUE(LOCAL::MatrixHelper_CopyFrom(out, array, 0));
    // Element 5 lands in row 5 / 4 = 1, column 5 % 4 = 1.
    EXPECT_EQ(out[1][1], -2.0f);
    EXPECT_TRUE(Reports.empty());
}

// Anything but sixteen numbers is refused before an element is read or
// written: no element is ever taken for an address.
TEST_F(StandardLibraryTest, MatrixArraysOfAnyOtherShapeAreRefused) {
    int32 engineInteger = 9;
    struct Case {
        const char* Name;
        VMValue Array;
        const char* Error;
    };
    // The bad elements sit at indices 6 and 15, which the messages count from 1 as 7 and 16.
    VMValue withNull = MatrixArray(16, DECIMAL_VAL(1.0f));
    (*AS_ARRAY(withNull)->Values)[6] = NULL_VAL;
    VMValue withString = MatrixArray(16, DECIMAL_VAL(1.0f));
    (*AS_ARRAY(withString)->Values)[15] = Str("1.0");
    VMValue withLink = MatrixArray(16, LINKED_INTEGER_VAL(&engineInteger));
    const Case cases[] = {
        {"empty", MatrixArray(0, DECIMAL_VAL(0.0f)), "Matrix has unexpected size (expected 16 elements, but has 0)"},
        {"short", MatrixArray(15, DECIMAL_VAL(0.0f)), "Matrix has unexpected size (expected 16 elements, but has 15)"},
        {"long", MatrixArray(17, DECIMAL_VAL(0.0f)), "Matrix has unexpected size (expected 16 elements, but has 17)"},
        {"null element", withNull, "Expected matrix element 7 to be of type Decimal instead of Null."},
        {"string element", withString, "Expected matrix element 16 to be of type Decimal instead of String."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Only [0][0] is 7. In the null element case six good elements come before the bad one, so
        // a copy that checked as it went would already have put 1.0 there.
        float untouched[4][4] = {{7.0f}};
        const float source[4][4] = {{1.0f}};
        ObjArray* array = AS_ARRAY(c.Array);
        // Kept for comparison, because CopyTo must refuse these arrays as well and leave them as
        // they were, even where the size is right and only one element is not a number.
        std::vector<VMValue> before = *array->Values;
        Reports.clear();
        EXPECT_FALSE(LOCAL::MatrixHelper_CopyFrom(untouched, array, 0));
        EXPECT_EQ(untouched[0][0], 7.0f);
        EXPECT_TRUE(Reported(c.Error)) << AllReports();
        EXPECT_FALSE(LOCAL::MatrixHelper_CopyTo(source, array, 0));
        ASSERT_EQ(array->Values->size(), before.size());
        for (size_t i = 0; i < before.size(); i++)
            EXPECT_EQ(memcmp(&(*array->Values)[i], &before[i], sizeof(VMValue)), 0) << i;
    }
    // Linked numbers are read through their own tag.
    float out[4][4];
    // All sixteen elements link to engineInteger, so even the last cell reads 9.
    EXPECT_TRUE(LOCAL::MatrixHelper_CopyFrom(out, AS_ARRAY(withLink), 0));
    EXPECT_EQ(out[3][3], 9.0f);
    // A null array is answered with false.
    EXPECT_FALSE(LOCAL::MatrixHelper_CopyFrom(out, NULL, 0));
}

// The formatter takes one value per conversion; a missing one is reported
// each time and counts as 0, and a wrong one is named by its position
// after the format string.
TEST_F(StandardLibraryTest, FormatValuesComeInOrderAndMissingOnesAreReported) {
    // The context carries the position from one getter to the next, so the order of the calls
    // below is part of the test.
    VMValue values[] = {INTEGER_VAL(5), DECIMAL_VAL(2.5f), Str("text")};
    FormatArgumentContext context = {values, 3, 0, 0};
    EXPECT_EQ(npf_getarg_int(&context), 5);
    // A value of the wrong type is still used up: the decimal yields 0 and the next call moves on
    // to "text" instead of meeting it again.
    EXPECT_EQ(npf_getarg_int(&context), 0);
    EXPECT_TRUE(Reported("Expected argument 2 to be of type Integer instead of Decimal."));
    ObjString* text = npf_getarg_str(&context);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->Chars, "text");
    Reports.clear();
    EXPECT_EQ(npf_getarg_float(&context), 0.0f);
    EXPECT_EQ(npf_getarg_str(&context), nullptr);
    // Next counts conversions, not values: three that had a value and two that did not give 5,
    // past the end of the array.
    EXPECT_EQ(context.Next, 5);
    EXPECT_EQ(Reports.size(), 2u);
    EXPECT_TRUE(Reported("Too few arguments for format string!"));

    // A fresh context starts over at the first value. The integer 5 is accepted for a decimal
    // conversion and comes back as 5.0f.
    FormatArgumentContext decimals = {values, 2, 0, 0};
    EXPECT_EQ(npf_getarg_float(&decimals), 5.0f);
    EXPECT_EQ(npf_getarg_float(&decimals), 2.5f);
}

} // namespace
