// The script API's constants and linked globals: their counts and places,
// the values scripts rely on, and links that show and take the engine's
// variables as they are.

#include "Bytecode/ScriptRuntimeTestUtils.h"

#include <Engine/Audio/AudioManager.h>
#include <Engine/Bytecode/StandardLibrary/NativeIndex.h>
#include <Engine/Bytecode/StandardLibrary/ScriptConstants.h>
#include <Engine/Scene.h>

#include <map>
#include <set>

namespace {

// Tests that read the constants and globals tables use this fixture. The ScriptConstantList test
// below is a plain TEST because it walks only the static entry list and needs no script runtime.
class ScriptConstantsTest : public ScriptRuntimeTest {
protected:
    void SetUp() override {
        ScriptRuntimeTest::SetUp();
        // The base set-up runs first, then Link fills ScriptManager::Constants and
        // ScriptManager::Globals, which the tests below look names up in.
        StandardLibrary::Link();
    }
};

TEST(ScriptConstantList, HoldsEachNameOnceInClassOrder) {
    std::map<int, int> kinds;
    std::set<std::string> names;
    // Class indices start at 0, so -1 lets an anchor for the first class pass the strict
    // comparison below.
    int lastAnchor = -1;
    for (int32 i = 0; i < ScriptConstants::Count; i++) {
        const ScriptConstantInfo& entry = ScriptConstants::Entries[i];
        kinds[entry.Type]++;
        // An AFTER entry marks a place: its Integer is a class index, not a value for scripts. The
        // comparison is strict, so a second anchor for the same class fails as well as one out of
        // order. The continue keeps anchors out of the duplicate check.
        if (entry.Type == ScriptConstantInfo::AFTER) {
            EXPECT_GT(entry.Integer, lastAnchor) << entry.Name << ": anchors follow the class order";
            EXPECT_LT(entry.Integer, NATIVE_CLASS_COUNT);
            lastAnchor = entry.Integer;
            continue;
        }
        // FAMILY entries are exempt, so their names may repeat. For the others, insert returns
        // false in second when the name is already in the set.
        if (entry.Type != ScriptConstantInfo::FAMILY)
            EXPECT_TRUE(names.insert(entry.Name).second) << entry.Name << " defined twice";
    }
    ASSERT_EQ(ScriptConstants::Entries[0].Type, ScriptConstantInfo::AFTER) << "nothing comes before the first class";
    EXPECT_EQ(kinds[ScriptConstantInfo::INTEGER], 316);
    EXPECT_EQ(kinds[ScriptConstantInfo::DECIMAL], 4);
    // The two linked kinds are counted together. The total matches the 14 rows of the table in
    // LinkedGlobalsAreTheEngineVariables, so a new link means changing both places.
    EXPECT_EQ(kinds[ScriptConstantInfo::LINKED_INTEGER] + kinds[ScriptConstantInfo::LINKED_DECIMAL], 14);
    EXPECT_EQ(lastAnchor, NATIVE_CLASS_XML) << "the links and the last constants follow the last class";
}

// Each constant is in the constants table as the number it names, each
// link in the globals as the address of its variable.
TEST_F(ScriptConstantsTest, LinkDefinesEveryEntryWithItsValue) {
    for (int32 i = 0; i < ScriptConstants::Count; i++) {
        const ScriptConstantInfo& entry = ScriptConstants::Entries[i];
        // The entry's name is added to any failure in this pass of the loop, which is why the
        // checks below carry no message of their own.
        SCOPED_TRACE(entry.Name);
        VMValue value;
        switch (entry.Type) {
        case ScriptConstantInfo::INTEGER:
            // ASSERT rather than EXPECT: if the name is missing, value was never filled in, and
            // the checks after it would mean nothing.
            ASSERT_TRUE(ScriptManager::Constants->GetIfExists(entry.Name, &value));
            ASSERT_TRUE(IS_INTEGER(value));
            EXPECT_EQ(AS_INTEGER(value), entry.Integer);
            // A plain integer must be in the constants table alone; the LINKED_INTEGER case checks
            // the reverse.
            EXPECT_FALSE(ScriptManager::Globals->Exists(entry.Name));
            break;
        case ScriptConstantInfo::DECIMAL:
            ASSERT_TRUE(ScriptManager::Constants->GetIfExists(entry.Name, &value));
            ASSERT_TRUE(IS_DECIMAL(value));
            EXPECT_EQ(AS_DECIMAL(value), entry.Decimal);
            break;
        case ScriptConstantInfo::LINKED_INTEGER:
            ASSERT_TRUE(ScriptManager::Globals->GetIfExists(entry.Name, &value));
            ASSERT_TRUE(IS_LINKED_INTEGER(value));
            // This compares addresses, not the numbers stored there, so a link to a copy that
            // happens to hold the same number fails.
            EXPECT_EQ(value.as.LinkedInteger, entry.LinkedInteger);
            EXPECT_FALSE(ScriptManager::Constants->Exists(entry.Name));
            break;
        case ScriptConstantInfo::LINKED_DECIMAL:
            ASSERT_TRUE(ScriptManager::Globals->GetIfExists(entry.Name, &value));
            ASSERT_TRUE(IS_LINKED_DECIMAL(value));
            EXPECT_EQ(value.as.LinkedDecimal, entry.LinkedDecimal);
            break;
        // Entries such as AFTER only hold a place in the list, so there is no value to look up.
        default:
            break;
        }
    }
}

TEST_F(ScriptConstantsTest, ValuesScriptsRelyOn) {
    // The numbers are written out here instead of being taken from the entry list, so a changed
    // entry fails even though Link passes it on faithfully. The two DrawMode masks are
    // complements: ~15 is -16, so DrawMode_ORTHOGRAPHIC & -16 keeps 256, while
    // DrawMode_POLYGONS_FLAT & -16 gives 0.
    const std::pair<const char*, int32> integers[] = {
        {"Key_UNKNOWN", -1}, {"Key_A", 0}, {"Key_Z", 25}, {"Key_1", 26}, {"Key_0", 35}, {"Key_SPACE", 40},
        {"Key_CAPSLOCK", 52}, {"Key_F1", 53}, {"Key_F12", 64}, {"Key_UP", 77}, {"Key_KP_1", 84},
        {"Key_KP_PERIOD", 94}, {"Key_LCTRL", 95}, {"Key_RGUI", 102}, {"NUM_KEYBOARD_KEYS", 103},
        {"KeyMod_SHIFT", 1}, {"KeyMod_CAPSLOCK", 1024}, {"KeyBind_Fullscreen", 0}, {"KeyBind_DevQuit", 11},
        {"NUM_CONTROLLER_BUTTONS", 23}, {"NUM_CONTROLLER_AXES", 6}, {"Button_A", 0}, {"Button_DPAD_RIGHT", 14},
        {"Button_MISC1", 22}, {"Axis_LEFTX", 0}, {"Axis_LEFTY", 1}, {"Axis_TRIGGERRIGHT", 5}, {"Axis_Unknown", 0},
        {"Axis_Xbox360", 1}, {"Axis_SwitchPro", 11}, {"Axis_NvidiaShield", 14}, {"Weekday_SATURDAY", 6},
        {"TimeOfDay_NIGHT", 3}, {"Platform_Windows", 0}, {"Platform_MacOS", 1}, {"Platform_iOS", 7},
        {"Platform_Unknown", 8}, {"DrawMode_LINES", 1}, {"DrawMode_POLYGONS", 0}, {"DrawMode_POLYGONS_FLAT", 4},
        {"DrawMode_FLAT_LIGHTING", 4}, {"DrawMode_POLYGONS_SMOOTH", 8}, {"DrawMode_ORTHOGRAPHIC", 256},
        {"DrawMode_FillTypeMask", 15}, {"DrawMode_FlagsMask", -16}, {"BlendMode_SUBTRACT", 3}, {"BlendMode_MAX", 2},
        {"BlendMode_MATCH_NOT_EQUAL", 5}, {"TintMode_DST_BLEND", 3}, {"Filter_INVERT", 2},
        {"StencilTest_GEqual", 7}, {"StencilOp_DecrWrap", 7}, {"BlendFactor_INV_DST_ALPHA", 9},
        {"GeoBooleanOp_ExclusiveOr", 3}, {"GeoFillRule_Negative", 3}, {"NUM_INPUT_DEVICE_TYPES", 2},
        {"InputBind_ControllerAxis", 2}, {"NUM_INPUT_BIND_TYPES", 3}, {"Persistence_GAME", 2}, {"SCOPE_GAME", 1},
        {"DrawBehavior_CustomTileScanLines", 2}, {"FaceCull_Front", 2}, {"FogEquation_Exp", 1},
        {"FileStream_APPEND_ACCESS", 2}, {"SensorDirection_Left", 3}, {"TILECOLLISION_UP", 2}, {"C_BOTTOM", 4},
        {"FLIP_XY", 3}, {"CMODE_RWALL", 3}, {"ACTIVE_RBOUNDS", 7}, {"HitboxSide_BOTTOM", 3},
        {"MAX_SCENE_VIEWS", 8}, {"MAX_PALETTE_COUNT", 256},
    };
    for (const auto& constant : integers) {
        VMValue value;
        ASSERT_TRUE(ScriptManager::Constants->GetIfExists(constant.first, &value)) << constant.first;
        ASSERT_TRUE(IS_INTEGER(value)) << constant.first;
        EXPECT_EQ(AS_INTEGER(value), constant.second) << constant.first;
    }
    // Each decimal is the 32-bit float nearest its value; Math_R_PI is pi
    // again, not its reciprocal.
    const std::pair<const char*, float> decimals[] = {
        {"Math_PI", 3.14159274f}, {"Math_PI_DOUBLE", 6.28318548f}, {"Math_PI_HALF", 1.57079637f},
        {"Math_R_PI", 3.14159274f},
    };
    for (const auto& constant : decimals) {
        VMValue value = ScriptManager::Constants->Get(constant.first);
        ASSERT_TRUE(IS_DECIMAL(value)) << constant.first;
        // Nine significant digits are enough to pin down one 32-bit float, so an exact comparison
        // works without a tolerance.
        EXPECT_EQ(AS_DECIMAL(value), constant.second) << constant.first;
    }
    // Every class of the index is a class among the constants (or in RSDK).
    for (int32 c = 0; c < NATIVE_CLASS_COUNT; c++) {
        if (!NativeIndex::Classes[c].Namespace)
            EXPECT_TRUE(IS_CLASS(ScriptManager::Constants->Get(NativeIndex::Classes[c].Name)))
                << NativeIndex::Classes[c].Name;
    }
}

// What the names stand for: the engine's own variables, read when a
// script reads them.
TEST_F(ScriptConstantsTest, LinkedGlobalsAreTheEngineVariables) {
    // These addresses are given independently of the entry list. An entry that linked
    // Scene_Minutes to Scene::Seconds would pass the test of every entry above, but fail here. The
    // void pointers let integer and decimal variables share one table.
    const std::pair<const char*, void*> links[] = {
        {"CameraX", &Scene::Views[0].X}, {"CameraY", &Scene::Views[0].Y},
        {"LowPassFilter", &AudioManager::LowPassFilter}, {"CurrentView", &Scene::ViewCurrent},
        {"Scene_Frame", &Scene::Frame}, {"Scene_TimeEnabled", &Scene::TimeEnabled},
        {"Scene_TimeCounter", &Scene::TimeCounter}, {"Scene_Minutes", &Scene::Minutes},
        {"Scene_Seconds", &Scene::Seconds}, {"Scene_Milliseconds", &Scene::Milliseconds},
        {"Scene_Filter", &Scene::Filter}, {"Scene_ListPos", &Scene::CurrentSceneInList},
        {"Scene_ActiveCategory", &Scene::ActiveCategory}, {"Scene_DebugMode", &Scene::DebugMode},
    };
    for (const auto& link : links) {
        VMValue value = ScriptManager::Globals->Get(link.first);
        ASSERT_TRUE(IS_LINKED(value)) << link.first;
        // LinkedInteger is read for decimal links such as CameraX too; this relies on both pointer
        // members sharing their storage in the value.
        EXPECT_EQ((void*)value.as.LinkedInteger, link.second) << link.first;
    }

    // The views are static engine state, so the old position is put back before the first ASSERT,
    // which could otherwise leave the test early with X changed.
    float saved = Scene::Views[0].X;
    // The code is run afresh on each call and its result is whatever the global read leaves.
    // Changing X between two calls shows that the variable is read at run time, not captured when
    // linked.
    auto readCameraX = [this]() {
        return RunCode([](Assembler& code) { code.Named(OP_GET_GLOBAL, "CameraX"); });
    };
    Scene::Views[0].X = 12.5f;
    VMValue first = readCameraX();
    Scene::Views[0].X = -3.0f;
    VMValue second = readCameraX();
    Scene::Views[0].X = saved;
    ASSERT_TRUE(IS_DECIMAL(first));
    ASSERT_TRUE(IS_DECIMAL(second)) << "a read gives a plain number, never the link";
    EXPECT_EQ(AS_DECIMAL(first), 12.5f);
    EXPECT_EQ(AS_DECIMAL(second), -3.0f);
}

TEST_F(ScriptConstantsTest, WritingALinkConvertsAndWritingAConstantIsRefused) {
    int savedFrame = Scene::Frame;
    float savedFilter = AudioManager::LowPassFilter;
    // Each assignment leaves a value on the stack, which OP_POP drops; the closing OP_NULL
    // provides the result. The refused write to Key_A comes last, after both writes that must
    // succeed.
    RunCode([](Assembler& code) {
        code.Dec(2.5f).Named(OP_SET_GLOBAL, "Scene_Frame").Op(OP_POP);
        code.Int(1).Named(OP_SET_GLOBAL, "LowPassFilter").Op(OP_POP);
        code.Int(5).Named(OP_SET_GLOBAL, "Key_A").Op(OP_POP);
        code.Op(OP_NULL);
    });
    // The results are copied out before the saved values go back; checking the variables
    // themselves afterwards would only see the restored numbers.
    int frame = Scene::Frame;
    float filter = AudioManager::LowPassFilter;
    Scene::Frame = savedFrame;
    AudioManager::LowPassFilter = savedFilter;
    EXPECT_EQ(frame, 2) << "the decimal cut toward zero";
    EXPECT_EQ(filter, 1.0f);
    EXPECT_TRUE(Reported("Cannot redefine constant \"Key_A\"!")) << AllReports();
    // Key_A starts at 0 and the script tried to store 5, so a 0 here shows that the refusal also
    // left the table unchanged.
    EXPECT_EQ(AS_INTEGER(ScriptManager::Constants->Get("Key_A")), 0);
}

} // namespace
