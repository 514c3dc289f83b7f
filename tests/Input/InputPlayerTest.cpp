/*
 * Feeds key, mouse and pad input into the input manager one poll at a time and checks the action
 * states, queries, bind lists and action registry that result. The manager is static, so the
 * fixtures initialise it before a test and dispose of it afterwards, and players, actions and
 * binds are built again for the next one. A test first changes the fake source or the virtual pad,
 * then polls, then reads states, because a state is worked out from the new sample and the one
 * before it. Pad tests skip themselves when SDL offers no virtual joysticks.
 */
#include "Input/InputTestUtils.h"

namespace {

// Short names for the states. The enum is unscoped, so its values convert to int and fit the int
// columns of the step tables below.
enum {
    NONE = INPUT_STATE_NONE,
    PRESSED = INPUT_STATE_PRESSED,
    HELD = INPUT_STATE_HELD,
    RELEASED = INPUT_STATE_RELEASED,
};

// One step of an action's state sequence: what is down going in, and the
// combined, keyboard and controller states coming out.
struct StepCase {
    // The complete set of keys down in this step, not a change from the step before: a key left
    // out is up.
    std::vector<int> keys; // engine keys down
    bool button;           // the pad's A button down
    int all, keyboard, controller;
};

// Player 0 with the action "jump" bound to two keys and the A button, and
// "fire" bound to F.
class ActionStates : public VirtualControllerTest {
protected:
    // The base set-up must run first, since it initialises the manager. The player and the actions
    // must exist before the binds, because a bind for an unknown player or action is refused with
    // -1.
    void SetUp() override {
        VirtualControllerTest::SetUp();
        InputManager::AddPlayer();
        Jump = InputManager::RegisterAction("jump");
        Fire = InputManager::RegisterAction("fire");
        // The last argument picks the list: false is the current binds, which the polls use, true
        // the defaults. The list takes over the new bind, so nothing here deletes it.
        InputManager::AddPlayerInputBind(0, Jump, new KeyboardBind(Key_SPACE), false);
        InputManager::AddPlayerInputBind(0, Jump, new KeyboardBind(Key_UP), false);
        InputManager::AddPlayerInputBind(0, Jump, new ControllerButtonBind(Button_A), false);
        InputManager::AddPlayerInputBind(0, Fire, new KeyboardBind(Key_F), false);
    }
    int Jump = -1, Fire = -1;

    // Reads the state of action 0, which is jump because SetUp registers it first. A negative
    // device reads the combined status, so State(-1) is the state over both devices.
    static int State(int device) {
        InputPlayer& player = InputManager::Players[0];
        return device < 0 ? player.AllStatus.State[0] : player.Status[device].State[0];
    }
    // Plays the steps in order, one poll each, and compares three states after each poll. The
    // manager is not reset in between, so a second Run in the same test carries on from the state
    // the first one left. With a null pad the button column is ignored.
    void Run(Pad* pad, const std::vector<StepCase>& steps) {
        int n = 0;
        for (const StepCase& s : steps) {
            // Wiping the keys first is what lifts a key that the last step had and this one does
            // not name.
            memset(Fake.Keys, 0, sizeof Fake.Keys);
            for (int key : s.keys)
                Press(key);
            if (pad)
                SetButton(pad, SDL_CONTROLLER_BUTTON_A, s.button);
            PadStep();
            EXPECT_EQ(State(-1), s.all) << "combined, step " << n;
            EXPECT_EQ(State(InputDevice_Keyboard), s.keyboard) << "keyboard, step " << n;
            EXPECT_EQ(State(InputDevice_Controller), s.controller) << "controller, step " << n;
            n++;
        }
    }
};

// PRESSED and RELEASED last one poll each. The third step repeats HELD to show that the state
// stays there for as long as the key is down.
TEST_F(ActionStates, AKeyHeldForThreeSteps) {
    Run(NULL, {
                  {{Key_SPACE}, false, PRESSED, PRESSED, NONE},
                  {{Key_SPACE}, false, HELD, HELD, NONE},
                  {{Key_SPACE}, false, HELD, HELD, NONE},
                  {{}, false, RELEASED, RELEASED, NONE},
                  {{}, false, NONE, NONE, NONE},
              });
}

TEST_F(ActionStates, TheQueriesReadTheStepsStates) {
    Press(Key_SPACE);
    PadStep();
    EXPECT_TRUE(InputManager::IsActionPressed(0, Jump));
    // A pressed action also counts as held, so code that only asks for held does not miss the
    // first step.
    EXPECT_TRUE(InputManager::IsActionHeld(0, Jump));
    EXPECT_TRUE(InputManager::IsActionPressed(0, Jump, InputDevice_Keyboard));
    EXPECT_FALSE(InputManager::IsActionHeld(0, Jump, InputDevice_Controller));
    EXPECT_FALSE(InputManager::IsActionHeld(0, Fire));
    EXPECT_TRUE(InputManager::IsAnyActionPressed(0));
    EXPECT_TRUE(InputManager::IsAnyActionPressed(0, InputDevice_Keyboard));
    EXPECT_FALSE(InputManager::IsAnyActionPressed(0, InputDevice_Controller));
    EXPECT_TRUE(InputManager::IsPlayerUsingDevice(0, InputDevice_Keyboard));
    EXPECT_FALSE(InputManager::IsPlayerUsingDevice(0, InputDevice_Controller));
    // With SPACE still down, a second poll turns the press into a plain hold, and the pressed
    // query stops answering true.
    PadStep();
    EXPECT_TRUE(InputManager::IsAnyActionHeld(0));
    EXPECT_FALSE(InputManager::IsAnyActionPressed(0));
    Lift(Key_SPACE);
    PadStep();
    EXPECT_TRUE(InputManager::IsActionReleased(0, Jump));
    EXPECT_TRUE(InputManager::IsAnyActionReleased(0));
    EXPECT_TRUE(InputManager::IsAnyActionReleased(0, InputDevice_Keyboard));
    // In its released step the key is already up, so the keyboard no longer counts as in use
    // although the action still reports a state.
    EXPECT_FALSE(InputManager::IsPlayerUsingDevice(0, InputDevice_Keyboard));

    // Bad players, actions and devices answer false.
    for (int bad : {-1, 1}) {
        // With one player, -1 and 1 lie just outside the range on either side. Jump is in its
        // released step here, so false can't be put down to an idle action.
        EXPECT_FALSE(InputManager::IsActionReleased(bad, Jump));
        EXPECT_FALSE(InputManager::IsAnyActionReleased(bad));
        EXPECT_FALSE(InputManager::IsPlayerUsingDevice(bad, 0));
        EXPECT_EQ(InputManager::GetAnalogActionInput(bad, Jump), 0.0f);
    }
    // Two actions are registered, with ids 0 and 1, which makes 2 the first id past the end.
    EXPECT_FALSE(InputManager::IsActionReleased(0, 2));
    EXPECT_FALSE(InputManager::IsActionReleased(0, -1));
    // The combined state is released at this point, so false shows that an unknown device does not
    // fall back to it.
    EXPECT_FALSE(InputManager::IsActionReleased(0, Jump, 2));
    EXPECT_FALSE(InputManager::IsAnyActionReleased(0, 2));
    EXPECT_FALSE(InputManager::IsPlayerUsingDevice(0, -1));
}

// Pressing a second key of a held action is no new press: the action
// stays held instead of being released for one step.
TEST_F(ActionStates, ASecondKeyPressedWhileTheFirstIsHeldKeepsTheActionHeld) {
    // The fourth step lifts SPACE while UP stays down. One bind that is down is enough to hold the
    // action, so the release waits until the last key goes up.
    Run(NULL, {
                  {{Key_SPACE}, false, PRESSED, PRESSED, NONE},
                  {{Key_SPACE}, false, HELD, HELD, NONE},
                  {{Key_SPACE, Key_UP}, false, HELD, HELD, NONE},
                  {{Key_UP}, false, HELD, HELD, NONE},
                  {{}, false, RELEASED, RELEASED, NONE},
              });
    // Even in the step right after the first press.
    Run(NULL, {
                  {{Key_SPACE}, false, PRESSED, PRESSED, NONE},
                  {{Key_SPACE, Key_UP}, false, HELD, HELD, NONE},
                  {{}, false, RELEASED, RELEASED, NONE},
              });
}

TEST_F(ActionStates, SecondKeyPressDoesNotCountAsAnyPress) {
    Press(Key_SPACE);
    PadStep();
    // This extra poll moves jump from pressed to held. A press seen after UP goes down could then
    // only come from UP itself.
    PadStep();
    Press(Key_UP);
    PadStep();
    EXPECT_FALSE(InputManager::IsAnyActionPressed(0));
    EXPECT_FALSE(InputManager::IsAnyActionReleased(0));
    EXPECT_TRUE(InputManager::IsAnyActionHeld(0));
}

// In the third step the button is up, yet the controller's state stays HELD because SPACE still
// holds the action. Both devices then release together in the fifth step. In the second step the
// keyboard reports its own PRESSED while the combined state is HELD, as the action was already
// down.
TEST_F(ActionStates, TheKeyboardKeepsTheControllersStateHeldUntilItLetsGo) {
    PLUG_OR_SKIP(pad);
    // Plugging the pad in is not enough: the player reads a controller only through the slot
    // assigned to it, and this pad sits in slot 0.
    InputManager::SetPlayerControllerIndex(0, 0);
    Run(pad, {
                 {{}, true, PRESSED, NONE, PRESSED},
                 {{Key_SPACE}, true, HELD, PRESSED, HELD},
                 {{Key_SPACE}, false, HELD, HELD, HELD},
                 {{Key_SPACE}, false, HELD, HELD, HELD},
                 {{}, false, RELEASED, RELEASED, RELEASED},
                 {{}, false, NONE, NONE, NONE},
             });
}

// The controller's release ending in the step the keyboard presses must
// not wipe the keyboard's press from the combined state.
TEST_F(ActionStates, AKeyboardPressRightAfterTheControllerReleasedCountsAsPressed) {
    PLUG_OR_SKIP(pad);
    InputManager::SetPlayerControllerIndex(0, 0);
    // In the third step the controller goes from RELEASED to NONE while the keyboard goes from
    // NONE to PRESSED, and the combined state has to follow the keyboard.
    Run(pad, {
                 {{}, true, PRESSED, NONE, PRESSED},
                 {{}, false, RELEASED, NONE, RELEASED},
                 {{Key_SPACE}, false, PRESSED, PRESSED, NONE},
                 {{Key_SPACE}, false, HELD, HELD, NONE},
             });
    EXPECT_TRUE(InputManager::IsActionHeld(0, Jump, InputDevice_Keyboard));
}

// A press and release that both reach SDL between two samples: its events
// are all that is left of it, and they make it pressed in the next step
// and released in the one after, for the queries and the actions alike.
TEST_F(ActionStates, ATapBetweenTwoSamplesIsPressedThenReleased) {
    PLUG_OR_SKIP(pad);
    InputManager::SetPlayerControllerIndex(0, 0);
    // Takes the event by value, so setting its type leaves the caller's copy alone. A failed
    // ASSERT only returns from the lambda, and the test itself runs on.
    auto push = [](SDL_Event event, Uint32 down, Uint32 up) {
        event.type = down;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        event.type = up;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    };
    SDL_Event key, mouse, button;
    SDL_zero(key);
    key.key.keysym.scancode = SDL_SCANCODE_SPACE;
    key.key.keysym.sym = SDLK_SPACE;
    SDL_zero(mouse);
    mouse.button.button = SDL_BUTTON_LEFT;
    SDL_zero(button);
    // SDL identifies the pad in button events by its joystick instance id, not by the manager's
    // slot number.
    button.cbutton.which = pad->ID;
    button.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    // One row for each kind of input, with the queries that watch it. The mouse button is bound to
    // no action, so its row has no action state to compare.
    struct {
        const char* Name;
        std::function<void()> Tap;
        std::function<bool()> Down, Pressed, Released;
        int Device; // the device whose action state follows it, -1: none
    } cases[] = {
        {"a key", [&] { push(key, SDL_KEYDOWN, SDL_KEYUP); }, [] { return InputManager::IsKeyDown(Key_SPACE); },
            [] { return InputManager::IsKeyPressed(Key_SPACE); },
            [] { return InputManager::IsKeyReleased(Key_SPACE); }, InputDevice_Keyboard},
        {"a mouse button", [&] { push(mouse, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP); },
            [] { return (InputManager::MouseDown & 1) != 0; }, [] { return (InputManager::MousePressed & 1) != 0; },
            [] { return (InputManager::MouseReleased & 1) != 0; }, -1},
        {"a controller button", [&] { push(button, SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP); },
            [] { return InputManager::ControllerIsButtonHeld(0, Button_A); },
            [] { return InputManager::ControllerIsButtonPressed(0, Button_A); },
            [] { return !InputManager::ControllerIsButtonHeld(0, Button_A); }, InputDevice_Controller},
    };
    for (const auto& c : cases) {
        // The down and up events are both queued before the event loop runs, and neither the fake
        // keys nor the virtual button is ever set. The samples taken by the polls therefore show
        // nothing down, and the events alone must produce the tap.
        c.Tap();
        Application::PollEvents();
        // Down and pressed, then released, then nothing.
        const struct {
            bool Down;
            int Action;
        } steps[] = {{true, PRESSED}, {false, RELEASED}, {false, NONE}};
        // The third step also brings jump back to NONE, so the next row starts from an idle
        // action.
        for (int n = 0; n < 3; n++) {
            PadStep();
            EXPECT_EQ(c.Down(), steps[n].Down) << c.Name << ", step " << n;
            EXPECT_EQ(c.Pressed(), n == 0) << c.Name << ", step " << n;
            // Checked in this step only: the controller's row reads released as not held, which is
            // just as true in the step after.
            if (n == 1)
                EXPECT_TRUE(c.Released()) << c.Name << ", step " << n;
            if (c.Device >= 0) {
                EXPECT_EQ(State(-1), steps[n].Action) << c.Name << ", step " << n;
                EXPECT_EQ(State(c.Device), steps[n].Action) << c.Name << ", step " << n;
            }
        }
    }
}

// A key held across samples comes down once, whatever its events say.
TEST_F(ActionStates, AKeyHeldAcrossSamplesWithItsEventsIsPressedOnce) {
    SDL_Event key;
    SDL_zero(key);
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_SPACE;
    ASSERT_EQ(SDL_PushEvent(&key), 1) << SDL_GetError();
    // The key-down event is taken in before the first poll, so Run's first step meets both the
    // event and the sampled key. They must merge into one press, with plain HELD in the second
    // step.
    Application::PollEvents();
    Run(NULL, {
                  {{Key_SPACE}, false, PRESSED, PRESSED, NONE},
                  {{Key_SPACE}, false, HELD, HELD, NONE},
                  {{}, false, RELEASED, RELEASED, NONE},
                  {{}, false, NONE, NONE, NONE},
              });
}

TEST_F(ActionStates, APlayerWithoutAConnectedControllerNeverUsesIt) {
    PLUG_OR_SKIP(pad);
    // The button stays down from here until the pad is unplugged, so the slot alone decides
    // whether the player sees it.
    SetButton(pad, SDL_CONTROLLER_BUTTON_A, true);
    for (int slot : {-7, 5}) {
        InputManager::SetPlayerControllerIndex(0, slot);
        // A negative slot is stored as -1, so -7 reads back as -1. Slot 5 is kept as given even
        // though no controller is in it.
        EXPECT_EQ(InputManager::GetPlayerControllerIndex(0), slot < 0 ? -1 : slot);
        PadStep();
        PadStep();
        EXPECT_FALSE(InputManager::IsActionHeld(0, Jump)) << slot;
        EXPECT_FALSE(InputManager::IsPlayerUsingDevice(0, InputDevice_Controller)) << slot;
    }
    InputManager::SetPlayerControllerIndex(0, 0);
    PadStep();
    // The button went down long before the slot was assigned, but the action was idle until now,
    // so the first poll that can see it counts as a press.
    EXPECT_TRUE(InputManager::IsActionPressed(0, Jump, InputDevice_Controller));
    EXPECT_TRUE(InputManager::IsPlayerUsingDevice(0, InputDevice_Controller));
    // Without its pad the action reads as up, so the next poll gives a normal release instead of
    // leaving it held.
    Unplug(pad);
    PadStep();
    EXPECT_TRUE(InputManager::IsActionReleased(0, Jump, InputDevice_Controller));
    EXPECT_EQ(InputManager::GetPlayerControllerIndex(7), -1);
}

TEST_F(ActionStates, TheAnalogValueComesFromTheAxisElseFromTheActionState) {
    // Keyboard binds only: full while held.
    EXPECT_EQ(InputManager::GetAnalogActionInput(0, Fire), 0.0f);
    Press(Key_F);
    PadStep();
    EXPECT_EQ(InputManager::GetAnalogActionInput(0, Fire), 1.0f);
    Lift(Key_F);
    PadStep();
    EXPECT_EQ(InputManager::GetAnalogActionInput(0, Fire), 0.0f);

    PLUG_OR_SKIP(pad);
    InputManager::SetPlayerControllerIndex(0, 0);
    ControllerAxisBind* axis = new ControllerAxisBind(Axis_LEFTY);
    axis->AxisNegative = true;
    // Fire already has the F key at index 0, so the axis is added at index 1.
    ASSERT_EQ(InputManager::AddPlayerInputBind(0, Fire, axis, false), 1);
    SetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -16384);
    PadStep();
    // The raw value is divided by 32767 and keeps its sign: -16384 gives about -0.500015. That is
    // just beyond the digital threshold, so the same reading also presses the action.
    EXPECT_FLOAT_EQ(InputManager::GetAnalogActionInput(0, Fire), -16384 / 32767.0f);
    EXPECT_TRUE(InputManager::IsActionPressed(0, Fire)); // past -0.5
    EXPECT_EQ(InputManager::GetAnalogActionInput(0, 5), 0.0f);
}

TEST_F(InputTest, BindListsOwnTheirBindsAndRejectBadIndexesWithoutTakingThem) {
    ASSERT_EQ(InputManager::AddPlayer(), 0);
    int action = InputManager::RegisterAction("jump");
    KeyboardBind* keyA = new KeyboardBind(Key_A);
    EXPECT_EQ(InputManager::AddPlayerInputBind(0, action, keyA, false), 0);
    EXPECT_EQ(InputManager::GetPlayerInputBind(0, action, 0, false), keyA);

    // Not taken: the caller keeps (and here deletes) them.
    std::unique_ptr<InputBind> stray(new KeyboardBind(Key_B));
    // In turn these try an unregistered action, a player that does not exist, an index past the
    // one bind, and the still empty default list. The pointer stays with the unique_ptr, so a list
    // that kept it would lead to a second delete.
    EXPECT_EQ(InputManager::AddPlayerInputBind(0, 1, stray.get(), false), -1);
    EXPECT_EQ(InputManager::AddPlayerInputBind(1, action, stray.get(), false), -1);
    EXPECT_FALSE(InputManager::SetPlayerInputBind(0, action, stray.get(), 1, false));
    EXPECT_FALSE(InputManager::SetPlayerInputBind(0, action, stray.get(), 0, true));
    EXPECT_EQ(InputManager::AddPlayerInputBind(0, action, NULL, false), -1);
    EXPECT_EQ(InputManager::GetPlayerInputBindCount(0, action, false), 1);

    // The new bind takes the place of the old one at index 0. The list owned keyA, so that pointer
    // is not used after this.
    EXPECT_TRUE(InputManager::SetPlayerInputBind(0, action, new ControllerButtonBind(Button_X), 0, false));
    EXPECT_EQ(InputManager::GetPlayerInputBind(0, action, 0, false)->Type, InputBind_ControllerButton);
    InputManager::AddPlayerInputBind(0, action, new KeyboardBind(Key_C), false);
    // The list now holds the button and the C key, so 2 is one past the end. Removing index 0 then
    // moves C down to index 0.
    EXPECT_FALSE(InputManager::RemovePlayerInputBind(0, action, 2, false));
    EXPECT_TRUE(InputManager::RemovePlayerInputBind(0, action, 0, false));
    ASSERT_EQ(InputManager::GetPlayerInputBindCount(0, action, false), 1);
    EXPECT_EQ(static_cast<KeyboardBind*>(InputManager::GetPlayerInputBind(0, action, 0, false))->Key, Key_C);
    EXPECT_EQ(InputManager::GetPlayerInputBind(0, action, 1, false), nullptr);
    EXPECT_EQ(InputManager::GetPlayerInputBind(0, action, -1, false), nullptr);

    // Defaults become the current binds as clones.
    InputManager::AddPlayerInputBind(0, action, new KeyboardBind(Key_D), true);
    // The current list held C and ends up with D alone, so a reset replaces the binds instead of
    // adding to them.
    InputManager::ResetPlayerBinds(0);
    ASSERT_EQ(InputManager::GetPlayerInputBindCount(0, action, false), 1);
    InputBind* current = InputManager::GetPlayerInputBind(0, action, 0, false);
    EXPECT_NE(current, InputManager::GetPlayerInputBind(0, action, 0, true));
    EXPECT_EQ(static_cast<KeyboardBind*>(current)->Key, Key_D);
    // Clearing the defaults leaves the current bind in place, which works because it is a separate
    // object.
    InputManager::ClearPlayerBinds(0, action, true);
    EXPECT_EQ(InputManager::GetPlayerInputBindCount(0, action, true), 0);
    EXPECT_EQ(InputManager::GetPlayerInputBindCount(0, action, false), 1);
    EXPECT_EQ(InputManager::GetPlayerInputBindCount(0, 9, false), 0);
}

TEST_F(InputTest, ActionsAreRegisteredOnceAndGrowEveryPlayer) {
    InputManager::AddPlayer();
    InputManager::AddPlayer();
    EXPECT_EQ(InputManager::RegisterAction("left"), 0);
    EXPECT_EQ(InputManager::RegisterAction("right"), 1);
    // Registering a known name again returns its existing id, so the list still has two entries
    // afterwards.
    EXPECT_EQ(InputManager::RegisterAction("left"), 0);
    EXPECT_EQ(InputManager::RegisterAction(NULL), -1);
    EXPECT_EQ(InputManager::Actions.size(), 2u);
    // Both players were added before the actions, so their per-action lists must have grown with
    // each registration.
    for (InputPlayer& player : InputManager::Players) {
        EXPECT_EQ(player.Binds.size(), 2u);
        EXPECT_EQ(player.ControllerState.size(), 2u);
    }
    // A player added later starts with every action.
    InputManager::AddPlayer();
    EXPECT_EQ(InputManager::Players[2].DefaultBinds.size(), 2u);

    EXPECT_EQ(InputManager::GetActionID("right"), 1);
    // Names are matched with their case, so this does not find the action registered in lower
    // case.
    EXPECT_EQ(InputManager::GetActionID("Right"), -1);
    EXPECT_EQ(InputManager::GetActionID(""), -1);
    EXPECT_EQ(InputManager::GetActionID(NULL), -1);

    // Gives the player a bind, so that clearing the inputs has more to drop than empty lists. The
    // players themselves remain.
    InputManager::AddPlayerInputBind(0, 1, new KeyboardBind(Key_RIGHT), false);
    InputManager::ClearInputs();
    EXPECT_EQ(InputManager::GetActionID("left"), -1);
    EXPECT_EQ(InputManager::Players[0].Binds.size(), 0u);
    Step(); // players without actions update
    EXPECT_FALSE(InputManager::IsAnyActionHeld(0));
}

} // namespace
