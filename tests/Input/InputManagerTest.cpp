/*
 * Checks the state that InputManager samples in each step for keys, modifiers, mouse buttons and
 * touch, and the name tables for controller buttons and axes. The tests set the fake platform,
 * call Step and read the manager. Pressed and released come from comparing a step with the one
 * before it, so the rows of the key and mouse tables build on each other and their order matters.
 * The last test checks that the poll holds the script lock while it reads the keyboard.
 */
#include "Input/InputTestUtils.h"

#include "Bytecode/ScriptTestUtils.h"

namespace {

TEST(InputNames, ButtonsAndAxesRoundTripAndTakeTheirLowByte) {
    // Two codes sharing a name would fail here, as the name can be parsed back to just one of
    // them.
    for (int code = 0; code < NUM_CONTROLLER_BUTTONS; code++)
        EXPECT_EQ(InputManager::ParseButtonName(InputManager::GetButtonName(code)), code);
    for (int code = 0; code < NUM_CONTROLLER_AXES; code++)
        EXPECT_EQ(InputManager::ParseAxisName(InputManager::GetAxisName(code)), code);

    // The fixed numbers pin the codes down, which the round trip cannot do: a table with its
    // entries swapped would still pass it. Names are case-sensitive, and a button's name gives -1
    // as an axis and the other way round.
    struct Case {
        const char* name;
        int button, axis;
    } cases[] = {
        {"A", 0, -1},          {"DPAD_RIGHT", 14, -1},  {"SHARE", 15, -1}, {"TOUCHPAD", 17, -1},
        {"MISC1", 22, -1},     {"LEFTX", -1, 0},        {"TRIGGERRIGHT", -1, 5},
        {"a", -1, -1},         {"leftx", -1, -1},       {"", -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InputManager::ParseButtonName(c.name), c.button) << c.name;
        EXPECT_EQ(InputManager::ParseAxisName(c.name), c.axis) << c.name;
    }
    EXPECT_EQ(InputManager::ParseButtonName(NULL), -1);
    EXPECT_EQ(InputManager::ParseAxisName(NULL), -1);

    // Codes are cut to their low byte before the lookup: 257 becomes 1, which is "B", and 259
    // becomes 3. By the same rule -1 becomes 255, which is past the last button and gives null
    // just as 23 does.
    EXPECT_STREQ(InputManager::GetButtonName(256 + 1), "B");
    EXPECT_STREQ(InputManager::GetAxisName(256 + 3), "RIGHTY");
    EXPECT_EQ(InputManager::GetButtonName(23), nullptr);
    EXPECT_EQ(InputManager::GetButtonName(-1), nullptr);
    EXPECT_EQ(InputManager::GetAxisName(6), nullptr);
}

TEST_F(InputTest, AKeyIsPressedOnlyInItsFirstStepAndReleasedInTheStepAfterItGoesUp) {
    // Pressed means down now and up in the step before, released the reverse. The fifth row
    // repeats "up" to show that released lasts a single step.
    struct StepCase {
        bool down; // the key at the platform
        bool isDown, pressed, released;
    } steps[] = {
        {true, true, true, false},
        {true, true, false, false},
        {true, true, false, false},
        {false, false, false, true},
        {false, false, false, false},
    };
    int n = 0;
    for (const StepCase& s : steps) {
        Fake.SetKey(Key_SPACE, s.down);
        Step();
        EXPECT_EQ(InputManager::IsKeyDown(Key_SPACE), s.isDown) << "step " << n;
        EXPECT_EQ(InputManager::IsKeyPressed(Key_SPACE), s.pressed) << "step " << n;
        EXPECT_EQ(InputManager::IsKeyReleased(Key_SPACE), s.released) << "step " << n;
        // A is not touched in this test, so it shows that the state is kept for each key.
        EXPECT_FALSE(InputManager::IsKeyDown(Key_A)) << "step " << n;
        n++;
    }
}

TEST_F(InputTest, ModifierBitsComeFromEitherKeyOfAPairAndFromTheLocks) {
    // A modifier key sets a bit of its own and one it shares with its twin: left Shift, 0x009, is
    // 0x008 for itself and 0x001 for either Shift, and right Shift, 0x011, is 0x010 and 0x001.
    // Both together give 0x019, with the shared bit set once.
    struct Case {
        uint16 sdl;
        uint16 bits;
    } cases[] = {
        {KMOD_NONE, 0},
        {KMOD_LSHIFT, 0x009},
        {KMOD_RSHIFT, 0x011},
        {KMOD_LCTRL, 0x022},
        {KMOD_RCTRL, 0x042},
        {KMOD_LALT, 0x084},
        {KMOD_RALT, 0x104},
        {KMOD_NUM, 0x200},
        {KMOD_CAPS, 0x400},
        {KMOD_LSHIFT | KMOD_RSHIFT, 0x019},
        {KMOD_LGUI | KMOD_RGUI | KMOD_MODE, 0}, // no bits of their own
    };
    for (const Case& c : cases) {
        Fake.Mods = c.sdl;
        Step();
        EXPECT_EQ(InputManager::KeymodState, c.bits) << std::hex << c.sdl;
    }

    Fake.Mods = KMOD_RSHIFT;
    Step();
    // All bits of the mask have to be set. Right Shift alone meets the mask for either Shift but
    // lacks the left key's bit, and an empty mask asks for nothing, so it passes.
    EXPECT_TRUE(InputManager::CheckKeyModifiers(KeyMod_SHIFT));
    EXPECT_FALSE(InputManager::CheckKeyModifiers(KeyMod_LSHIFT | KeyMod_RSHIFT)); // both keys
    EXPECT_TRUE(InputManager::CheckKeyModifiers(0));
}

TEST_F(InputTest, MouseButtonsHaveEdgesAndOnlyTheFirstEightAppear) {
    // The platform's mask is cut to its low eight bits and compared with the last step's. Going
    // from 0x05 to 0x04 releases 0x01; 0xFFFFFF00 is then cut to 0, which releases 0x04 and
    // presses nothing.
    struct StepCase {
        uint32 buttons;
        int32 down, pressed, released;
    } steps[] = {
        {SDL_BUTTON_LMASK, 0x01, 0x01, 0},
        {SDL_BUTTON_LMASK | SDL_BUTTON_RMASK, 0x05, 0x04, 0},
        {SDL_BUTTON_RMASK, 0x04, 0, 0x01},
        {0xFFFFFF00u, 0, 0, 0x04}, // buttons nine and above
        {0xFFFFFFFFu, 0xFF, 0xFF, 0},
    };
    int n = 0;
    for (const StepCase& s : steps) {
        Fake.MouseButtons = s.buttons;
        Step();
        EXPECT_EQ(InputManager::MouseDown, s.down) << "step " << n;
        EXPECT_EQ(InputManager::MousePressed, s.pressed) << "step " << n;
        EXPECT_EQ(InputManager::MouseReleased, s.released) << "step " << n;
        n++;
    }
}

// Touch is polled only where the platform's input is a touch screen.
class TouchTest : public InputTest {
protected:
    // The platform is a global setting. It is saved when the fixture is built and put back in
    // TearDown, or later tests would run with the platform chosen here.
    int SavedPlatform = Application::Platform;
    void TearDown() override {
        Application::Platform = SavedPlatform;
        InputTest::TearDown();
    }
    struct Slot {
        bool down, pressed, released;
    };
    // Slots beyond the given list are expected to be idle, so an empty list stands for no touch at
    // all, and a finger in an unexpected slot fails the check.
    static void ExpectSlots(const std::vector<Slot>& slots, const char* when) {
        for (int i = 0; i < InputManager::NUM_TOUCH_STATES; i++) {
            Slot want = i < (int)slots.size() ? slots[i] : Slot{false, false, false};
            EXPECT_EQ(InputManager::TouchIsDown(i), want.down) << when << ", slot " << i;
            EXPECT_EQ(InputManager::TouchIsPressed(i), want.pressed) << when << ", slot " << i;
            EXPECT_EQ(InputManager::TouchIsReleased(i), want.released) << when << ", slot " << i;
        }
    }
};

TEST_F(TouchTest, ADesktopPlatformReadsNoTouch) {
    Application::Platform = Application::PLATFORM_LINUX;
    // A finger does rest on a device with an id, so the idle slots are due to the platform and not
    // to a lack of input.
    Fake.TouchDevices = {{7, {{0.5f, 0.5f}}}};
    Step();
    ExpectSlots({}, "Linux");
    EXPECT_EQ(InputManager::TouchGetX(0), 0.0f);
}

TEST_F(TouchTest, SlotsFollowTheFingerOrderAndAllLiftedReleasesEverySlotOnce) {
    Application::Platform = Application::PLATFORM_ANDROID;
    // Finger positions are fractions of the width and height: 0.25 of 800 gives x = 200, and 1.0
    // of 400 gives y = 400.
    Fake.Width = 800;
    Fake.Height = 400;
    // The first device has no id and is passed over.
    Fake.TouchDevices = {{0, {{0.9f, 0.9f}}}, {7, {{0.25f, 0.5f}, {0.75f, 1.0f}}}};
    Step();
    ExpectSlots({{true, true, false}, {true, true, false}}, "two fingers");
    EXPECT_FLOAT_EQ(InputManager::TouchGetX(0), 200.0f);
    EXPECT_FLOAT_EQ(InputManager::TouchGetY(0), 200.0f);
    EXPECT_FLOAT_EQ(InputManager::TouchGetX(1), 600.0f);
    EXPECT_FLOAT_EQ(InputManager::TouchGetY(1), 400.0f);

    // The first finger lifts: slot 0 takes the other one and stays down.
    Fake.TouchDevices[1].Fingers.erase(Fake.TouchDevices[1].Fingers.begin());
    Step();
    // A slot is a place in the finger list and not a certain finger. The list shrinks from two to
    // one, so slot 1 reports the release although the other finger lifted, and slot 0 jumps from x
    // = 200 to 600 without a new press.
    ExpectSlots({{true, false, false}, {false, false, true}}, "first finger lifted");
    EXPECT_FLOAT_EQ(InputManager::TouchGetX(0), 600.0f);

    Fake.TouchDevices[1].Fingers.clear();
    Step();
    // Slot 1 was already up in the step before, so it does not report its release a second time.
    ExpectSlots({{false, false, true}}, "all lifted");
    Step();
    ExpectSlots({}, "the step after");

    for (int slot : {-1, 8}) {
        EXPECT_EQ(InputManager::TouchGetX(slot), 0.0f);
        EXPECT_EQ(InputManager::TouchGetY(slot), 0.0f);
        EXPECT_FALSE(InputManager::TouchIsReleased(slot));
    }
}

// Scripts on other VM threads read the state under the script lock, so
// the poll must hold it while it writes.
TEST_F(InputTest, PollSamplesUnderTheScriptLock) {
    // Starts as true so that the test also fails if the keyboard read never happens.
    bool mutexFreeDuringPoll = true;
    // The callback runs in the middle of the poll, which is the moment at which the mutex has to
    // be taken.
    Fake.OnKeyboardRead = [&] { mutexFreeDuringPoll = ScriptMutexIsFree(); };
    ScriptManager::ThreadCount = 2;
    Step();
    // Set back before the checks, so that later tests do not run with a count of two.
    ScriptManager::ThreadCount = 1;
    EXPECT_FALSE(mutexFreeDuringPoll);
    EXPECT_TRUE(ScriptMutexIsFree());
    // Together with the free mutex this shows that the poll gave back each lock it took.
    EXPECT_EQ(ScriptManager::OpenLocks(), 0u);
}

} // namespace
