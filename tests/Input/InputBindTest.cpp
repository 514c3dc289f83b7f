/*
 * Checks the binds for keys, controller buttons and controller axes, and the static InputBind
 * functions that test them against the current input. The controller tests write into a
 * SampledController's arrays and pass it straight in, with no poll or device involved, while the
 * keyboard test goes through the fake platform and needs a Step before a change is seen. An axis
 * reading goes through the deadzone before it is compared with the threshold, and a list is walked
 * in order until a bind answers.
 */
#include "Input/InputTestUtils.h"

namespace {

// A connected controller slot whose sampled buttons and axes the test sets;
// no device stands behind it.
class SampledController : public Controller {
public:
    // The base class's pointers are aimed at these arrays, so writing an element changes the
    // sampled state at once.
    uint8 Pressed[NUM_CONTROLLER_BUTTONS] = {};
    uint8 Held[NUM_CONTROLLER_BUTTONS] = {};
    float AxisValues[NUM_CONTROLLER_AXES] = {};
    SampledController() {
        Connected = true;
        ButtonsPressed = Pressed;
        ButtonsHeld = Held;
        Axes = AxisValues;
    }
    // The arrays are part of this object and not separate allocations. This destructor runs before
    // the base class's, so clearing the pointers here means that the base destructor finds none
    // that lead into them.
    ~SampledController() {
        ButtonsPressed = ButtonsHeld = NULL;
        Axes = NULL;
    }
};

// The list owns its binds, so a raw pointer from new or from Axis can be handed over and needs no
// delete.
typedef std::vector<std::unique_ptr<InputBind>> BindList;

// Returns a new bind that belongs to the caller. The default threshold matches that of a cleared
// bind, and a deadzone of 0 leaves the reading as it is.
static ControllerAxisBind* Axis(int axis, bool negative, double threshold = 0.5, double deadzone = 0.0) {
    ControllerAxisBind* bind = new ControllerAxisBind(axis);
    bind->AxisNegative = negative;
    bind->AxisDigitalThreshold = threshold;
    bind->AxisDeadzone = deadzone;
    return bind;
}

TEST(InputBinds, ClearedBindsBindNothingAndClonesCopyEveryField) {
    KeyboardBind key;
    ControllerButtonBind button;
    ControllerAxisBind axis;
    EXPECT_EQ(key.Type, InputBind_Keyboard);
    EXPECT_EQ(button.Type, InputBind_ControllerButton);
    EXPECT_EQ(axis.Type, InputBind_ControllerAxis);
    EXPECT_FALSE(key.IsDefined());
    EXPECT_FALSE(button.IsDefined());
    EXPECT_FALSE(axis.IsDefined());
    EXPECT_EQ(axis.AxisDigitalThreshold, 0.5);

    // 0.25 and 0.1 differ from the cleared values 0.5 and 0.0, so a field that Clone left out
    // would show in the copy.
    ControllerAxisBind* original = Axis(Axis_RIGHTY, true, 0.25, 0.1);
    std::unique_ptr<InputBind> copy(original->Clone());
    // The type is asserted first because the static_cast below is valid only for a bind of that
    // kind.
    ASSERT_EQ(copy->Type, InputBind_ControllerAxis);
    ControllerAxisBind* axisCopy = static_cast<ControllerAxisBind*>(copy.get());
    EXPECT_EQ(axisCopy->Axis, Axis_RIGHTY);
    EXPECT_TRUE(axisCopy->AxisNegative);
    EXPECT_EQ(axisCopy->AxisDigitalThreshold, 0.25);
    EXPECT_EQ(axisCopy->AxisDeadzone, 0.1);
    original->Clear();
    EXPECT_FALSE(original->IsDefined());
    EXPECT_EQ(original->AxisDeadzone, 0.0);
    delete original;

    KeyboardBind ctrlS(Key_S);
    ctrlS.Modifiers = KeyMod_CTRL;
    std::unique_ptr<InputBind> keyCopy(ctrlS.Clone());
    EXPECT_EQ(static_cast<KeyboardBind*>(keyCopy.get())->Key, Key_S);
    EXPECT_EQ(static_cast<KeyboardBind*>(keyCopy.get())->Modifiers, KeyMod_CTRL);
}

// The reading is multiplied by how far it lies between the deadzone and full: 0.75 with a deadzone
// of 0.5 gives (0.75 - 0.5) / (1 - 0.5) = 0.5 and so 0.375, and -0.9 with 0.2 gives 0.875 and so
// -0.7875. The result starts from 0 at the deadzone's edge, without a jump.
TEST(InputBinds, DeadzoneScalesTheMagnitudeAndKeepsTheSign) {
    struct Case {
        float value, deadzone, result;
    } cases[] = {
        {0.75f, 0.5f, 0.375f},
        {-0.9f, 0.2f, -0.7875f},
        {0.2f, 0.2f, 0.0f},
        {-0.1f, 0.2f, 0.0f},
        {1.0f, 0.2f, 1.0f},
        {-32768 / 32767.0f, 0.2f, -32768 / 32767.0f}, // past full: the scale stops at 1
        // A deadzone of the whole range leaves every reading at 0, full
        // deflection included (no zero divided by zero, nothing near full
        // coming back past 1).
        {0.99f, 1.0f, 0.0f},
        {1.0f, 1.0f, 0.0f},
        {-1.0f, 1.0f, 0.0f},
        {1.0f, 1.5f, 0.0f},
        {-32768 / 32767.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        float result = InputBind::ApplyAxisDeadzone(c.value, c.deadzone);
        EXPECT_FALSE(std::isnan(result)) << c.value << " in " << c.deadzone;
        EXPECT_NEAR(result, c.result, 1e-6) << c.value << " in " << c.deadzone;
    }
}

TEST_F(InputTest, AKeyboardBindNeedsEveryModifierItNamesAndIgnoresTheRest) {
    KeyboardBind ctrlS(Key_S);
    ctrlS.Modifiers = KeyMod_CTRL;
    KeyboardBind plainS(Key_S);
    struct Case {
        uint16 mods;
        bool ctrlHeld, plainHeld;
    } cases[] = {
        {KMOD_LCTRL, true, true},
        {KMOD_RCTRL, true, true},
        {KMOD_LCTRL | KMOD_LSHIFT, true, true},
        {KMOD_LSHIFT, false, true},
        {KMOD_NONE, false, true},
    };
    // S stays down through all the rows, so a change in the results comes from the modifiers
    // alone.
    Press(Key_S);
    for (const Case& c : cases) {
        Fake.Mods = c.mods;
        Step();
        EXPECT_EQ(InputBind::IsKeyboardBindActive(&ctrlS, true), c.ctrlHeld) << std::hex << c.mods;
        EXPECT_EQ(InputBind::IsKeyboardBindActive(&plainS, true), c.plainHeld) << std::hex << c.mods;
    }
    // Not held asks for the step the key went down.
    EXPECT_FALSE(InputBind::IsKeyboardBindActive(&plainS, false));
    // The key has to be up for one step before pressing it counts as going down again.
    Lift(Key_S);
    Step();
    Press(Key_S);
    Step();
    EXPECT_TRUE(InputBind::IsKeyboardBindActive(&plainS, false));

    // Every key now reads as down, so the false results below cannot come from an idle key: a
    // cleared bind, a key code out of range, a bind of another kind and a null pointer are each
    // turned down for what they are.
    memset(Fake.Keys, 1, sizeof Fake.Keys);
    Step();
    KeyboardBind none, unknown(0xFFFF);
    ControllerButtonBind button(Button_A);
    EXPECT_FALSE(InputBind::IsKeyboardBindActive(&none, true));
    EXPECT_FALSE(InputBind::IsKeyboardBindActive(&unknown, true));
    EXPECT_FALSE(InputBind::IsKeyboardBindActive(&button, true));
    EXPECT_FALSE(InputBind::IsKeyboardBindActive(NULL, true));
}

TEST(InputBinds, AnAxisIsHeldStrictlyPastItsThresholdInItsDirection) {
    SampledController pad;
    BindList positive, negative, deadzoned;
    positive.emplace_back(Axis(Axis_LEFTX, false));
    negative.emplace_back(Axis(Axis_LEFTX, true));
    // Differs from the negative list in its deadzone alone. The row with -0.6, held there and not
    // here, shows that the deadzone is applied before the comparison with the threshold.
    deadzoned.emplace_back(Axis(Axis_LEFTX, true, 0.5, 0.2));
    struct Case {
        float value;
        bool positive, negative, deadzoned;
    } cases[] = {
        {0.6f, true, false, false},
        {0.5f, false, false, false},
        {-0.6f, false, true, false}, // -0.5 after the deadzone
        {-0.5f, false, false, false},
        {-0.9f, false, true, true}, // -0.7875 after the deadzone
        {0.0f, false, false, false},
    };
    for (const Case& c : cases) {
        pad.AxisValues[Axis_LEFTX] = c.value;
        EXPECT_EQ(InputBind::IsControllerListHeld(positive, &pad), c.positive) << c.value;
        EXPECT_EQ(InputBind::IsControllerListHeld(negative, &pad), c.negative) << c.value;
        EXPECT_EQ(InputBind::IsControllerListHeld(deadzoned, &pad), c.deadzoned) << c.value;
    }
}

TEST(InputBinds, ListsAreTriedInOrderSkippingUndefinedAndKeyboardBinds) {
    SampledController pad;
    BindList binds;
    binds.emplace_back(new KeyboardBind(Key_A));
    binds.emplace_back(new ControllerAxisBind()); // cleared
    binds.emplace_back(new ControllerButtonBind(Button_X));
    binds.emplace_back(Axis(Axis_RIGHTX, true));
    // No axis reading comes near 9, so a value that was not written cannot pass for a result.
    float value = 9.0f;

    EXPECT_FALSE(InputBind::IsControllerListHeld(binds, &pad));
    pad.AxisValues[Axis_RIGHTX] = -0.8f;
    EXPECT_TRUE(InputBind::IsControllerListHeld(binds, &pad));
    // The first axis bind gives the analog value with the axis's own sign,
    // whatever its direction and threshold.
    ASSERT_TRUE(InputBind::GetAnalogValue(binds, &pad, &value));
    EXPECT_FLOAT_EQ(value, -0.8f);
    pad.AxisValues[Axis_RIGHTX] = 0.3f;
    // 0.3 lies against the bind's negative direction and below its threshold of 0.5, yet it is
    // returned: those two settings decide whether the bind is held, not its analog value.
    ASSERT_TRUE(InputBind::GetAnalogValue(binds, &pad, &value));
    EXPECT_FLOAT_EQ(value, 0.3f);

    // A held button met first wins.
    pad.Held[Button_X] = 1;
    EXPECT_TRUE(InputBind::IsControllerListHeld(binds, &pad));
    // Button X stands before the axis in the list, so its full 1.0 hides the axis's 0.3. While X
    // was up, the walk passed it and reached the axis.
    ASSERT_TRUE(InputBind::GetAnalogValue(binds, &pad, &value));
    EXPECT_EQ(value, 1.0f);

    BindList keysOnly;
    keysOnly.emplace_back(new KeyboardBind(Key_A));
    keysOnly.emplace_back(new ControllerButtonBind(Button_B));
    // Button B is up and a key is no controller input, so nothing gives a value. The false result
    // sets this apart from an axis that reads 0.
    EXPECT_FALSE(InputBind::GetAnalogValue(keysOnly, &pad, &value));

    // Without a connected controller nothing is held.
    EXPECT_FALSE(InputBind::IsControllerListHeld(binds, NULL));
    EXPECT_FALSE(InputBind::GetAnalogValue(binds, NULL, &value));
    // X is still down in the array, so the Connected flag alone has to silence the controller.
    pad.Connected = false;
    EXPECT_FALSE(InputBind::IsControllerListHeld(binds, &pad));
    EXPECT_FALSE(InputBind::GetAnalogValue(binds, &pad, &value));
}

} // namespace
