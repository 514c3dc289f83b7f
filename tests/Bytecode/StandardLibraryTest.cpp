#include "Bytecode/ScriptRuntimeTestUtils.h"

namespace {

class StandardLibraryTest : public ScriptRuntimeTest {};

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
    int32 engineInteger = 7;
    float32 engineDecimal = 2.5f;
    ObjInstance* instance = NewInstance(NewClass(1));
    ObjFunction* function = NewFunction();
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
    };
    const char* typeNames[] = {"Null", "Integer", "Decimal", "Integer", "Decimal", "String", "Array", "Map",
        "Function", "Instance"};

    struct Getter {
        const char* Type;
        std::vector<int> Accepts; // indices into values
        std::function<bool(VMValue*)> Succeeds;
    };
    const Getter getters[] = {
        {"Integer", {1, 3}, [](VMValue* a) { return StandardLibrary::GetInteger(a, 1, 0) != 0; }},
        {"Decimal", {1, 2, 3, 4}, [](VMValue* a) { return StandardLibrary::GetDecimal(a, 1, 0) != 0.0f; }},
        {"String", {5}, [](VMValue* a) { return StandardLibrary::GetString(a, 1, 0) != nullptr; }},
        {"Array", {6}, [](VMValue* a) { return StandardLibrary::GetArray(a, 1, 0) != nullptr; }},
        {"Map", {7}, [](VMValue* a) { return StandardLibrary::GetMap(a, 1, 0) != nullptr; }},
        {"Function", {8}, [](VMValue* a) { return StandardLibrary::GetFunction(a, 1, 0) != nullptr; }},
        {"Instance", {9}, [](VMValue* a) { return StandardLibrary::GetInstance(a, 1, 0) != nullptr; }},
    };
    for (const Getter& getter : getters) {
        for (int i = 0; i < (int)(sizeof values / sizeof values[0]); i++) {
            SCOPED_TRACE(std::string(getter.Type) + " getter given " + typeNames[i]);
            Reports.clear();
            VMValue args[2] = {NULL_VAL, values[i]};
            bool accepted = std::find(getter.Accepts.begin(), getter.Accepts.end(), i) != getter.Accepts.end();
            EXPECT_EQ(getter.Succeeds(args), accepted);
            if (accepted) {
                EXPECT_TRUE(Reports.empty());
                continue;
            }
            std::string message = std::string("Expected argument 2 to be of type ") + getter.Type + " instead of " +
                                  (IS_OBJECT(values[i]) ? GetValueTypeString(values[i]) : typeNames[i]) + ".";
            EXPECT_TRUE(Reported(message)) << message;
        }
    }
}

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

// A scene sprite list of three slots, the middle one empty.
static bool ThreeSprites(int index, ISprite** sprite) {
    static int storage[3];
    if (index < 0 || index >= 3)
        return false;
    *sprite = index == 1 ? NULL : (ISprite*)&storage[index];
    return true;
}

TEST_F(StandardLibraryTest, SpriteAndSoundGettersCheckTheSceneLists) {
    StandardLibrary::SpriteAt = ThreeSprites;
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
