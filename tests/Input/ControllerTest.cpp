/*
 * Checks how controllers reach InputManager's slots, and what is read from them and sent to them,
 * with virtual SDL pads that record the rumble they receive. A test changes a pad, runs PadStep so
 * that a poll picks the change up, and then compares the slot's state or the pad's recorded motor
 * strengths. Rumble time is counted in Fake.Ticks, which the tests move by hand, so a rumble that
 * has run out is noticed by the next poll or by a pause. The type table needs no device: it works
 * on bare Controller objects.
 */
#include "Input/InputTestUtils.h"

#include "LogCapture.h"

namespace {

// TypeFromSDL turns SDL's number into the engine's, and the predicates then answer from Type
// alone, since no device is opened here.
TEST(ControllerTypes, SDLTypesMapToTheEngineTypesAndTheirPredicates) {
    // Features differ inside a family, so each row spells them out: the left Joy-Con has a share
    // button and the right one does not, and a PS5 pad has a microphone button where a PS4 pad has
    // none. A number past the listed SDL types, such as 14, becomes Xbox 360, while -1 becomes
    // Unknown.
    struct Case {
        int sdl;
        int type;
        bool xbox, playStation, joyCon, share, microphone, paddles;
    } cases[] = {
        {SDL_CONTROLLER_TYPE_UNKNOWN, ControllerType_Unknown, 0, 0, 0, 0, 0, 0},
        {SDL_CONTROLLER_TYPE_XBOX360, ControllerType_Xbox360, 1, 0, 0, 0, 0, 0},
        {SDL_CONTROLLER_TYPE_XBOXONE, ControllerType_XboxOne, 1, 0, 0, 0, 0, 0},
        {SDL_CONTROLLER_TYPE_PS3, ControllerType_PS3, 0, 1, 0, 0, 0, 0},
        {SDL_CONTROLLER_TYPE_PS4, ControllerType_PS4, 0, 1, 0, 0, 0, 0},
        {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO, ControllerType_SwitchPro, 0, 0, 0, 1, 0, 0},
        {SDL_CONTROLLER_TYPE_VIRTUAL, ControllerType_Xbox360, 1, 0, 0, 0, 0, 0},
        {SDL_CONTROLLER_TYPE_PS5, ControllerType_PS5, 0, 1, 0, 0, 1, 0},
        {SDL_CONTROLLER_TYPE_AMAZON_LUNA, ControllerType_AmazonLuna, 0, 0, 0, 0, 1, 0},
        {SDL_CONTROLLER_TYPE_GOOGLE_STADIA, ControllerType_Stadia, 0, 0, 0, 0, 0, 0},
        {SDL_CONTROLLER_TYPE_NVIDIA_SHIELD, ControllerType_NvidiaShield, 0, 0, 0, 0, 0, 0},
        {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT, ControllerType_SwitchJoyConLeft, 0, 0, 1, 1, 0, 0},
        {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT, ControllerType_SwitchJoyConRight, 0, 0, 1, 0, 0, 0},
        {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR, ControllerType_SwitchJoyConPair, 0, 0, 0, 0, 0, 0},
        {14, ControllerType_Xbox360, 1, 0, 0, 0, 0, 0}, // newer than the table
        {-1, ControllerType_Unknown, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Controller controller;
        controller.Type = Controller::TypeFromSDL(c.sdl);
        // EXPECT lets the loop run on after a failure, so the SDL number is printed to tell which
        // row it was.
        EXPECT_EQ(controller.Type, c.type) << c.sdl;
        EXPECT_EQ(controller.IsXbox(), c.xbox) << c.sdl;
        EXPECT_EQ(controller.IsPlayStation(), c.playStation) << c.sdl;
        EXPECT_EQ(controller.IsJoyCon(), c.joyCon) << c.sdl;
        EXPECT_EQ(controller.HasShareButton(), c.share) << c.sdl;
        EXPECT_EQ(controller.HasMicrophoneButton(), c.microphone) << c.sdl;
        EXPECT_EQ(controller.HasPaddles(), c.paddles) << c.sdl;
    }
    // The two kinds SDL never reports.
    Controller elite, series;
    elite.Type = ControllerType_XboxElite;
    series.Type = ControllerType_XboxSeriesXS;
    // Both count as Xbox pads; paddles belong to the Elite alone of the two and the share button
    // to the Series pad alone.
    EXPECT_TRUE(elite.IsXbox() && elite.HasPaddles() && !elite.HasShareButton());
    EXPECT_TRUE(series.IsXbox() && series.HasShareButton() && !series.HasPaddles());
}

// A button has two readings: the sampled one, which InputManager answers from and which changes in
// a poll, and the live one on the Controller object. Game code that asks twice within a step gets
// the same sampled answer.
TEST_F(VirtualControllerTest, ButtonsAndAxesAreSampledOncePerStep) {
    PLUG_OR_SKIP(pad);
    // ASSERT and not EXPECT, because everything below addresses slot 0.
    ASSERT_EQ(InputManager::NumControllers, 1);
    EXPECT_TRUE(InputManager::ControllerIsConnected(0));
    EXPECT_STREQ(InputManager::ControllerGetName(0), "Test Pad");
    EXPECT_EQ(InputManager::ControllerGetType(0), ControllerType_Xbox360); // SDL's virtual type

    SetButton(pad, SDL_CONTROLLER_BUTTON_A, true);
    SetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY, 16384);
    // Not sampled yet: the step's state holds until the next poll.
    SDL_GameControllerUpdate();
    EXPECT_FALSE(InputManager::ControllerIsButtonHeld(0, Button_A));
    EXPECT_TRUE(InputManager::GetController(0)->GetButton(Button_A)); // the live reading

    // SDL already holds the new values, so this poll is what moves them into the slot's samples.
    InputManager::Poll();
    EXPECT_TRUE(InputManager::ControllerIsButtonHeld(0, Button_A));
    EXPECT_TRUE(InputManager::ControllerIsButtonPressed(0, Button_A));
    // Raw readings are divided by 32767, so the negative end goes slightly past -1: -32768 / 32767
    // is -1.0000305. Code that takes an axis value must not rely on it staying within -1 to 1.
    EXPECT_FLOAT_EQ(InputManager::ControllerGetAxis(0, Axis_LEFTX), -1.0000305f);
    EXPECT_FLOAT_EQ(InputManager::ControllerGetAxis(0, Axis_RIGHTY), 16384 / 32767.0f);
    // A second step with the button still down tells the two apart: held stays true, pressed
    // covers just the step in which it went down.
    PadStep();
    EXPECT_TRUE(InputManager::ControllerIsButtonHeld(0, Button_A));
    EXPECT_FALSE(InputManager::ControllerIsButtonPressed(0, Button_A));
    SetButton(pad, SDL_CONTROLLER_BUTTON_A, false);
    PadStep();
    EXPECT_FALSE(InputManager::ControllerIsButtonHeld(0, Button_A));

    // SDL has one misc button: share, microphone and misc all read it.
    SetButton(pad, SDL_CONTROLLER_BUTTON_MISC1, true);
    SetButton(pad, SDL_CONTROLLER_BUTTON_PADDLE2, true);
    PadStep();
    // All buttons are compared, not just the four expected ones, so a press that also showed up
    // under an unrelated code would fail.
    for (int button = 0; button < NUM_CONTROLLER_BUTTONS; button++) {
        bool down = button == Button_SHARE || button == Button_MICROPHONE || button == Button_MISC1 ||
            button == Button_PADDLE2;
        EXPECT_EQ(InputManager::ControllerIsButtonHeld(0, button), down) << InputManager::GetButtonName(button);
    }

    // The codes just below and just above the valid range read as not held. The cast gives both
    // list elements the type int, without which the type of the braced list could not be deduced.
    for (int bad : {-1, (int)NUM_CONTROLLER_BUTTONS})
        EXPECT_FALSE(InputManager::ControllerIsButtonHeld(0, bad));
    EXPECT_EQ(InputManager::ControllerGetAxis(0, NUM_CONTROLLER_AXES), 0.0f);
    // With one pad connected, slot 1 is the first one that does not exist; it reads as 0, as does
    // slot -1 for buttons below.
    EXPECT_EQ(InputManager::ControllerGetAxis(1, Axis_LEFTX), 0.0f);
    EXPECT_FALSE(InputManager::ControllerIsButtonHeld(-1, Button_A));
}

// The type follows from the USB vendor and product numbers given to the pad. The pad plugged
// without them in the test above came out as Xbox 360.
TEST_F(VirtualControllerTest, TheVendorAndProductNameTheType) {
    PLUG_OR_SKIP(pad, true, 0x054c, 0x09cc); // a PlayStation 4 controller
    EXPECT_EQ(InputManager::ControllerGetType(0), ControllerType_PS4);
    EXPECT_TRUE(InputManager::ControllerIsPlayStation(0));
    EXPECT_FALSE(InputManager::ControllerIsXbox(0));
}

// A slot index stays valid for the other pads when one goes. NumControllers therefore counts
// slots, empty ones included: it is 2 with both pads, 2 after the unplug and 2 again once the
// third pad has filled the gap.
TEST_F(VirtualControllerTest, AnEmptiedSlotKeepsItsIndexAndTakesTheNextDevice) {
    PLUG_OR_SKIP(first);
    Pad* second = Plug();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(InputManager::NumControllers, 2);
    // FindController goes from SDL's instance ID to the slot index, or -1 when no slot holds that
    // device.
    EXPECT_EQ(InputManager::FindController(first->ID), 0);
    EXPECT_EQ(InputManager::FindController(second->ID), 1);

    // B is down when the pad goes, so the false results below show that the unplug ended the
    // press, not that there was none.
    SetButton(first, SDL_CONTROLLER_BUTTON_B, true);
    PadStep();
    Unplug(first);
    EXPECT_EQ(InputManager::NumControllers, 2);
    EXPECT_FALSE(InputManager::ControllerIsConnected(0));
    EXPECT_TRUE(InputManager::ControllerIsConnected(1));
    // A closed slot reads as empty and touches no device.
    Controller* closed = InputManager::GetController(0);
    // GetController still returns the slot's object after the unplug, with JoystickID -1 marking
    // it as empty. Callers have to ask whether it is connected; a null check does not tell them.
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->JoystickID, -1);
    EXPECT_EQ(InputManager::ControllerGetName(0), nullptr);
    EXPECT_EQ(InputManager::ControllerGetType(0), ControllerType_Unknown);
    EXPECT_FALSE(InputManager::ControllerHasRumble(0));
    EXPECT_FALSE(InputManager::ControllerIsButtonHeld(0, Button_B));
    EXPECT_FALSE(closed->GetButton(Button_B));
    EXPECT_EQ(InputManager::FindController(first->ID), -1);
    PadStep(); // a closed slot is not updated

    Pad* third = Plug();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(InputManager::NumControllers, 2);
    // The new pad goes into the empty slot 0 instead of being added behind slot 1.
    EXPECT_EQ(InputManager::FindController(third->ID), 0);

    // Removing a device no slot holds changes nothing.
    InputManager::RemoveController(first->ID);
    // The third pad now sits at the index the first one had, so a removal that went by an old
    // index and not by the ID would have closed it.
    EXPECT_TRUE(InputManager::ControllerIsConnected(0));
}

// SDL announces every device again after start-up has opened it; the
// device must keep its one slot.
TEST_F(VirtualControllerTest, ADeviceAlreadyOpenIsNotOpenedIntoASecondSlot) {
    PLUG_OR_SKIP(pad);
    ASSERT_EQ(InputManager::NumControllers, 1);
    // AddController takes SDL's device index, while pads are known here by instance ID, hence the
    // lookup. Its true result means that the device is open, not that a slot was added, so the
    // count is checked as well.
    EXPECT_TRUE(InputManager::AddController(DeviceIndex(pad->ID)));
    EXPECT_EQ(InputManager::NumControllers, 1);

    // Covers the other way in: after the restart it is Init that opens the pad, and the
    // AddController call below then meets a device already held.
    InputManager::Dispose();
    InputManager::Init(); // opens it at start-up
    ASSERT_EQ(InputManager::NumControllers, 1);
    EXPECT_TRUE(InputManager::AddController(DeviceIndex(pad->ID)));
    EXPECT_EQ(InputManager::NumControllers, 1);
    Unplug(pad);
    EXPECT_FALSE(InputManager::ControllerIsConnected(0));
}

TEST_F(VirtualControllerTest, ADeviceThatCannotBeOpenedIsLoggedAndNotAdded) {
    // The capture has to exist before the call for the message to land in it. The text after the
    // colon is left unchecked.
    LogCapture log;
    EXPECT_FALSE(InputManager::AddController(40));
    EXPECT_EQ(InputManager::NumControllers, 0);
    EXPECT_TRUE(log.Contains("Opening controller 40 failed: ")) << log.Text();
}

TEST_F(VirtualControllerTest, ThePlayerIndexReachesTheDevice) {
    PLUG_OR_SKIP(pad);
    // Slot and player index are separate numbers: slot 0 is given player 3 here.
    InputManager::ControllerSetPlayerIndex(0, 3);
    EXPECT_EQ(pad->PlayerIndex, 3);
    InputManager::ControllerSetPlayerIndex(5, 1); // no slot: nothing
    EXPECT_EQ(pad->PlayerIndex, 3);
}

TEST_F(VirtualControllerTest, RumbleStrengthsAreClampedAndAnUntimedRumbleRunsUntilStopped) {
    PLUG_OR_SKIP(pad);
    // This pad is plugged without rumble and lands in slot 1, where a request for rumble returns
    // false.
    Pad* silent = Plug(false);
    ASSERT_NE(silent, nullptr);
    ASSERT_TRUE(InputManager::ControllerHasRumble(0));
    EXPECT_FALSE(InputManager::ControllerHasRumble(1));
    EXPECT_FALSE(InputManager::ControllerRumble(1, 0.5f, 100));

    // Strengths are clamped to 0 to 1, then scaled to 65535 with the fraction dropped: 1.5 gives
    // 65535, -1.0 gives 0, 0.5 gives 32767 (from 32767.5) and 0.25 gives 16383 (from 16383.75).
    EXPECT_TRUE(InputManager::ControllerRumble(0, 1.5f, -1.0f, 0));
    EXPECT_EQ(pad->Low, 65535);
    EXPECT_EQ(pad->High, 0);
    // With one strength given, both motors get it. A duration of 0 means no end, which is why the
    // rumble survives the million ticks below.
    EXPECT_TRUE(InputManager::ControllerRumble(0, 0.5f, 0));
    EXPECT_EQ(pad->Low, 32767);
    EXPECT_EQ(pad->High, 32767);
    Fake.Ticks += 1000000;
    PadStep();
    EXPECT_TRUE(InputManager::ControllerIsRumbleActive(0));

    InputManager::ControllerStopRumble(0);
    EXPECT_FALSE(InputManager::ControllerIsRumbleActive(0));
    EXPECT_EQ(pad->Low, 0);
    EXPECT_EQ(pad->High, 0);

    // Setting one motor is enough to start a rumble from idle.
    EXPECT_TRUE(InputManager::ControllerSetLargeMotorFrequency(0, 0.25f));
    EXPECT_TRUE(InputManager::ControllerIsRumbleActive(0));
    EXPECT_EQ(pad->Low, 16383);
    EXPECT_TRUE(InputManager::ControllerSetSmallMotorFrequency(0, 2.0f));
    // The other motor keeps its strength: the call for the small motor must send the large one's
    // 16383 along with its own value.
    EXPECT_EQ(pad->Low, 16383);
    EXPECT_EQ(pad->High, 65535);
    InputManager::ControllerStopRumble(); // every running rumble
    EXPECT_FALSE(InputManager::ControllerIsRumbleActive(0));
}

TEST_F(VirtualControllerTest, ARumbleThatSDLRefusesChangesNothing) {
    PLUG_OR_SKIP(pad);
    ASSERT_TRUE(InputManager::ControllerRumble(0, 0.5f, 300));
    pad->Refuse = true;
    EXPECT_FALSE(InputManager::ControllerRumble(0, 1.0f, 0));
    EXPECT_FALSE(InputManager::ControllerSetLargeMotorFrequency(0, 1.0f));
    EXPECT_FALSE(InputManager::ControllerSetSmallMotorFrequency(0, 1.0f));
    // The stored state may change only after SDL accepts the request. The strengths, the active
    // flag and the end time are still those of the first call; Fake.Ticks has not moved since, so
    // the end is still 300 ticks ahead.
    class ControllerRumble* rumble = InputManager::GetController(0)->Rumble;
    EXPECT_TRUE(rumble->Active);
    EXPECT_FLOAT_EQ(rumble->LargeMotorFrequency, 0.5f);
    EXPECT_FLOAT_EQ(rumble->SmallMotorFrequency, 0.5f);
    EXPECT_EQ(rumble->Expiry, Fake.Ticks + 300);
}

TEST_F(VirtualControllerTest, ATimedRumbleEndsInTheFirstPollAtOrAfterItsTime) {
    PLUG_OR_SKIP(pad);
    ASSERT_TRUE(InputManager::ControllerRumble(0, 0.5f, 0.5f, 300));
    // A poll at 299 of 300 ticks leaves the rumble running. The poll at exactly 300 ends it and
    // sets the motors to 0.
    Fake.Ticks += 299;
    PadStep();
    EXPECT_TRUE(InputManager::ControllerIsRumbleActive(0));
    Fake.Ticks += 1;
    PadStep();
    EXPECT_FALSE(InputManager::ControllerIsRumbleActive(0));
    EXPECT_EQ(pad->Low, 0);

    // The tick count wraps between start and end.
    Fake.Ticks = 0xFFFFFF00u;
    // The end, 0xFFFFFF00 + 0x200, wraps round to 0x100 and is a smaller number than the start.
    // The first jump brings the count to 0 with 0x100 ticks left, the second to 0x100, which is
    // the end itself.
    ASSERT_TRUE(InputManager::ControllerRumble(0, 0.5f, 0x200));
    Fake.Ticks += 0x100;
    PadStep();
    EXPECT_TRUE(InputManager::ControllerIsRumbleActive(0));
    Fake.Ticks += 0x100;
    PadStep();
    EXPECT_FALSE(InputManager::ControllerIsRumbleActive(0));

    // A negative duration lies in the past: the next poll ends it.
    ASSERT_TRUE(InputManager::ControllerRumble(0, 0.5f, -5));
    // No ticks are added, since the end already lies 5 ticks back. A duration of 0 would have
    // meant no end at all.
    PadStep();
    EXPECT_FALSE(InputManager::ControllerIsRumbleActive(0));
}

// The rumble runs 100 of its 300 ticks before the pause, so 200 are kept. The 5000 ticks spent
// paused do not count; after the resume, 199 leave it running and one more ends it.
TEST_F(VirtualControllerTest, PausingKeepsTheTimeLeftAndResumingRunsIt) {
    PLUG_OR_SKIP(pad);
    ASSERT_TRUE(InputManager::ControllerRumble(0, 0.5f, 300));
    Fake.Ticks += 100;
    InputManager::ControllerSetRumblePaused(0, true);
    EXPECT_TRUE(InputManager::ControllerIsRumblePaused(0));
    // Paused does not replace active: a paused rumble reports both, so active alone does not mean
    // that the motors turn.
    EXPECT_TRUE(InputManager::ControllerIsRumbleActive(0));
    EXPECT_EQ(pad->Low, 0); // motors off while paused
    Fake.Ticks += 5000;
    PadStep();
    EXPECT_TRUE(InputManager::ControllerIsRumbleActive(0)); // no expiry while paused

    InputManager::ControllerSetRumblePaused(0, false);
    EXPECT_FALSE(InputManager::ControllerIsRumblePaused(0));
    // Resuming sends the strengths from before the pause again, so they have to be kept while the
    // motors are at 0.
    EXPECT_EQ(pad->Low, 32767);
    Fake.Ticks += 199;
    PadStep();
    EXPECT_TRUE(InputManager::ControllerIsRumbleActive(0));
    Fake.Ticks += 1;
    PadStep();
    EXPECT_FALSE(InputManager::ControllerIsRumbleActive(0));

    // Pausing an idle rumble does nothing.
    InputManager::ControllerSetRumblePaused(0, true);
    EXPECT_FALSE(InputManager::ControllerIsRumblePaused(0));
}

// A stop has to clear the paused flag too. Time does not run out while paused, so a flag left over
// from the first rumble would keep the second one going past its 100 ticks.
TEST_F(VirtualControllerTest, StoppingAPausedRumbleLeavesItIdleSoTheNextOneEnds) {
    PLUG_OR_SKIP(pad);
    ASSERT_TRUE(InputManager::ControllerRumble(0, 0.5f, 300));
    InputManager::ControllerSetRumblePaused(0, true);
    InputManager::ControllerStopRumble(0);
    EXPECT_FALSE(InputManager::ControllerIsRumblePaused(0));
    EXPECT_FALSE(InputManager::ControllerIsRumbleActive(0));

    ASSERT_TRUE(InputManager::ControllerRumble(0, 0.5f, 100));
    Fake.Ticks += 100;
    PadStep();
    EXPECT_FALSE(InputManager::ControllerIsRumbleActive(0));
}

// At 400 ticks a rumble of 300 has no time left to keep, so the pause ends it. Taken as unsigned
// numbers, 300 - 400 would wrap to a huge time left, which the check for 0 rules out.
TEST_F(VirtualControllerTest, PausingARumbleWhoseTimeRanOutEndsIt) {
    PLUG_OR_SKIP(pad);
    ASSERT_TRUE(InputManager::ControllerRumble(0, 0.5f, 300));
    Fake.Ticks += 400; // past its end, before a poll noticed
    InputManager::ControllerSetRumblePaused(0, true);
    class ControllerRumble* rumble = InputManager::GetController(0)->Rumble;
    EXPECT_FALSE(rumble->Active);
    EXPECT_FALSE(rumble->Paused);
    EXPECT_EQ(rumble->TimeLeft, 0u);
    EXPECT_EQ(pad->Low, 0);
    // There is nothing to resume: the ended rumble must not start again.
    InputManager::ControllerSetRumblePaused(0, false);
    EXPECT_FALSE(rumble->Active);
}

// The time a pause kept is used once: a later untimed rumble does not
// inherit it.
TEST_F(VirtualControllerTest, AResumedPauseLeavesNoTimeForALaterRumble) {
    PLUG_OR_SKIP(pad);
    ASSERT_TRUE(InputManager::ControllerRumble(0, 0.5f, 300));
    InputManager::ControllerSetRumblePaused(0, true);
    InputManager::ControllerSetRumblePaused(0, false);
    ASSERT_TRUE(InputManager::ControllerRumble(0, 0.5f, 0)); // untimed from now on
    // This pause has to carry "no end" across to the resume. If the 300 ticks kept by the first
    // pause were still there, the rumble would get an end and the poll 100000 ticks later would
    // stop it.
    InputManager::ControllerSetRumblePaused(0, true);
    InputManager::ControllerSetRumblePaused(0, false);
    Fake.Ticks += 100000;
    PadStep();
    EXPECT_TRUE(InputManager::ControllerIsRumbleActive(0));
}

TEST_F(VirtualControllerTest, DisposeStopsTheMotors) {
    PLUG_OR_SKIP(pad);
    ASSERT_TRUE(InputManager::ControllerRumble(0, 1.0f, 0));
    // Confirms that the motor runs, so that the 0 after Dispose is known to come from Dispose.
    ASSERT_EQ(pad->Low, 65535);
    LogCapture log;
    InputManager::Dispose();
    EXPECT_EQ(pad->Low, 0);
    EXPECT_TRUE(log.Contains("Closing controller 0")) << log.Text();
    EXPECT_EQ(InputManager::NumControllers, 0);
    // Starts the manager again, so the test leaves it initialised as it found it.
    InputManager::Init();
}

} // namespace
