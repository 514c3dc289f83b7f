/*
 * Loads small configuration texts and checks the players, actions and binds the input manager
 * builds from their controls section. A text is parsed, handed to the manager and freed again, so
 * whatever is checked afterwards has to live in the manager alone. Player ids in the text start at
 * 1 while the manager's indexes start at 0, so id 1 is read back as player 0. Binds are read into
 * the defaults and cloned into the current list, and the last argument of the bind calls picks
 * between the two. Tests that load more than once clear the manager in between where earlier
 * players or actions would disturb the counts.
 */
#include "Input/InputTestUtils.h"

#include "LogCapture.h"

namespace {

class PlayerControls : public InputTest {
protected:
    // A configuration whose controls section holds `controls`.
    static void Load(const std::string& controls) {
        LoadControls("<?xml version=\"1.0\"?>\n<gameconfig>\n  <controls>\n" + controls +
            "\n  </controls>\n</gameconfig>\n");
    }
    // Looks in the default list, by action name. The result has the base type, so callers check
    // its Type before they use the fields of the class they cast it to.
    static InputBind* Default(int player, const char* action, int index) {
        return InputManager::GetPlayerInputBind(player, InputManager::GetActionID(action), index, true);
    }
    static int DefaultCount(int player, const char* action) {
        return InputManager::GetPlayerInputBindCount(player, InputManager::GetActionID(action), true);
    }
};

TEST_F(PlayerControls, WithoutAControlsSectionThereAreNoPlayersNorActions) {
    const char* configs[] = {
        "<gameconfig><display/></gameconfig>",
        "<gameconfig/>",
        "<!-- only a comment -->",
    };
    // Nothing is cleared between the texts, because none of them may leave a player or an action
    // behind.
    for (const char* config : configs) {
        LoadControls(config);
        EXPECT_EQ(InputManager::GetPlayerCount(), 0) << config;
        EXPECT_TRUE(InputManager::Actions.empty()) << config;
    }
    // A null document is accepted and builds nothing, and a query for player 0 then answers false.
    InputManager::InitPlayerControls(NULL);
    EXPECT_EQ(InputManager::GetPlayerCount(), 0);
    EXPECT_FALSE(InputManager::IsActionHeld(0, 0));
}

TEST_F(PlayerControls, TheLargestPlayerIdUpToSevenGivesThePlayerCount) {
    // Without a usable id there is still one player, so an id of 9 alone gives 1. Ids above 7 are
    // passed over, not cut down to 7: with 7 and 8 the 7 counts. An id that is no number, or a
    // missing one, leaves the 2 beside it as the largest.
    struct Case {
        const char* players;
        int count;
    } cases[] = {
        {"", 1},
        {"<player id=\"3\"/>", 3},
        {"<player id=\"9\"/>", 1},
        {"<player id=\"7\"/><player id=\"8\"/>", 7},
        {"<player id=\"2\"/><player id=\"x\"/><player/>", 2},
    };
    for (const Case& c : cases) {
        // Starts the case without players, so that the count comes from its own text.
        InputManager::ClearPlayers();
        Load(c.players);
        EXPECT_EQ(InputManager::GetPlayerCount(), c.count) << c.players;
    }
}

TEST_F(PlayerControls, OnlyDeclaredPlayersReadTheirControllerSlot) {
    Load(R"(<action>jump</action>
    <player id="3"><default action="jump"><key>SPACE</key></default></player>)");
    ASSERT_EQ(InputManager::GetPlayerCount(), 3);
    // Players 1 and 2 of the text exist only because id 3 raises the count. They have no element
    // of their own, so they get neither a controller slot nor binds.
    for (int player : {0, 1}) {
        EXPECT_EQ(InputManager::GetPlayerControllerIndex(player), -1);
        EXPECT_EQ(InputManager::GetPlayerInputBindCount(player, 0, false), 0);
    }
    // A declared player gets the slot one below its id: id 3 gives slot 2.
    EXPECT_EQ(InputManager::GetPlayerControllerIndex(2), 2);
    EXPECT_EQ(InputManager::GetPlayerInputBindCount(2, 0, false), 1);

    // A player element above the count is not read at all.
    InputManager::ClearPlayers();
    InputManager::ClearInputs();
    Load(R"(<action>jump</action><player id="9"><default action="jump"><key>A</key></default></player>)");
    // This one player comes from the minimum count. The binds of id 9 must not end up with it.
    ASSERT_EQ(InputManager::GetPlayerCount(), 1);
    EXPECT_EQ(InputManager::GetPlayerControllerIndex(0), -1);
    EXPECT_EQ(InputManager::GetPlayerInputBindCount(0, 0, true), 0);
}

TEST_F(PlayerControls, BindsOfEveryKindWithTheirOptions) {
    // The capture has to exist before the load, or messages logged while reading would be missed.
    LogCapture log;
    // The action is declared after the player that binds it, yet its name is still found.
    Load(R"(
    <player id="1">
      <default action="right">
        <key modifiers="ctrl shift">S</key>
        <button>DPAD_RIGHT</button>
        <axis deadzone="0.2">-LEFTX</axis>
        <axis digital_threshold="0.75" deadzone="much">+RIGHTX</axis>
        <axis>LEFTY</axis>
        <touch>somewhere</touch>
      </default>
    </player>
    <action>right</action>)");
    // Neither the touch element nor the deadzone that is no number counts as an error.
    EXPECT_EQ(log.Errors(), 0) << log.Text();
    ASSERT_EQ(InputManager::GetActionID("right"), 0);
    // Six elements give five binds, since the touch element makes none.
    ASSERT_EQ(DefaultCount(0, "right"), 5);

    KeyboardBind* key = static_cast<KeyboardBind*>(Default(0, "right", 0));
    ASSERT_EQ(key->Type, InputBind_Keyboard);
    EXPECT_EQ(key->Key, Key_S);
    EXPECT_EQ(key->Modifiers, KeyMod_CTRL | KeyMod_SHIFT);
    ControllerButtonBind* button = static_cast<ControllerButtonBind*>(Default(0, "right", 1));
    ASSERT_EQ(button->Type, InputBind_ControllerButton);
    EXPECT_EQ(button->Button, Button_DPAD_RIGHT);

    // Expected values in the order of the axis elements. A leading minus makes the bind negative,
    // and a plus or no sign makes it positive. Left out, the deadzone is 0 and the threshold 0.5.
    struct AxisCase {
        int axis;
        bool negative;
        double deadzone, threshold;
    } axes[] = {
        {Axis_LEFTX, true, 0.2, 0.5},
        {Axis_RIGHTX, false, 0.0, 0.75}, // a deadzone that is no number is ignored
        {Axis_LEFTY, false, 0.0, 0.5},
    };
    for (int i = 0; i < 3; i++) {
        // The key and the button take indexes 0 and 1, so the axes start at 2.
        ControllerAxisBind* axis = static_cast<ControllerAxisBind*>(Default(0, "right", 2 + i));
        ASSERT_EQ(axis->Type, InputBind_ControllerAxis);
        EXPECT_EQ(axis->Axis, axes[i].axis) << i;
        EXPECT_EQ(axis->AxisNegative, axes[i].negative) << i;
        EXPECT_EQ(axis->AxisDeadzone, axes[i].deadzone) << i;
        EXPECT_EQ(axis->AxisDigitalThreshold, axes[i].threshold) << i;
    }
    // The current binds start as clones of the defaults.
    ASSERT_EQ(InputManager::GetPlayerInputBindCount(0, 0, false), 5);
    EXPECT_NE(InputManager::GetPlayerInputBind(0, 0, 0, false), Default(0, "right", 0));
}

TEST_F(PlayerControls, NamesNotInTheTablesAreLoggedAndSkipped) {
    LogCapture log;
    Load(R"(<action>jump</action>
    <player id="1"><default action="jump">
      <key>space</key>
      <key modifiers="Ctrl shift  alt">J</key>
      <button>TRIANGLE</button>
      <axis>-LEFTZ</axis>
      <axis>*LEFTX</axis>
      <key>UNKNOWN</key>
      <key></key>
      <key/>
    </default></player>)");
    std::string text = log.Text();
    // The modifier list is split at each single blank, so the two blanks before alt enclose an
    // empty word that is reported as well. Matching minds the case, which is why space and Ctrl
    // are unknown.
    ExpectInOrder(text, {
        "    ERROR: Unknown key \"space\" for action \"jump\"!\n",
        "    ERROR: Unknown key modifier \"Ctrl\" for action \"jump\"!\n",
        "    ERROR: Unknown key modifier \"\" for action \"jump\"!\n",
        "    ERROR: Unknown controller button \"TRIANGLE\" for action \"jump\"!\n",
        "    ERROR: Unknown controller axis \"-LEFTZ\" for action \"jump\"!\n",
        "    ERROR: Unknown controller axis \"*LEFTX\" for action \"jump\"!\n",
    });
    // Exactly six, so UNKNOWN and the two keys without text log nothing.
    EXPECT_EQ(log.Errors(), 6) << text;

    // The modifier words that were known still count; UNKNOWN binds the
    // no-key code, which is never down.
    ASSERT_EQ(DefaultCount(0, "jump"), 2);
    KeyboardBind* j = static_cast<KeyboardBind*>(Default(0, "jump", 0));
    EXPECT_EQ(j->Key, Key_J);
    EXPECT_EQ(j->Modifiers, KeyMod_SHIFT | KeyMod_ALT);
    KeyboardBind* unknown = static_cast<KeyboardBind*>(Default(0, "jump", 1));
    EXPECT_EQ(unknown->Key, 0xFFFF);
    // Puts every scancode down, so a code that wrongly mapped to some real key would show up as
    // held.
    memset(Fake.Keys, 1, sizeof Fake.Keys);
    Fake.Mods = 0;
    InputManager::ClearPlayerBinds(0, 0, false);
    // The default list still owns this bind, so the current list is given a clone. Otherwise two
    // lists would own one object.
    InputManager::AddPlayerInputBind(0, 0, unknown->Clone(), false);
    Step();
    EXPECT_FALSE(InputManager::IsActionHeld(0, 0));
}

TEST_F(PlayerControls, ActionsAreRegisteredOnceBeforeAnyBindIsRead) {
    Load(R"(<player id="1"><default action="fire"><key>F</key></default>
      <default action="nothing"><key>N</key></default></player>
    <action>jump</action><action>fire</action><action>jump</action><action></action>
    <action>
      duck
    </action>)");
    // Ids follow the order of first mention: jump 0, fire 1, duck 2. The repeated and the empty
    // element add none, and a default that names an undeclared action does not register it.
    ASSERT_EQ(InputManager::Actions.size(), 3u);
    EXPECT_EQ(InputManager::GetActionID("jump"), 0);
    EXPECT_EQ(InputManager::GetActionID("fire"), 1);
    EXPECT_EQ(InputManager::GetActionID("duck"), 2); // the text without its surrounding blanks
    EXPECT_EQ(DefaultCount(0, "fire"), 1);
    EXPECT_EQ(DefaultCount(0, "jump"), 0);
}

TEST_F(PlayerControls, CopyTakesTheCurrentBindsOfAPlayerReadEarlier) {
    // Player 2 takes the A and DPAD_LEFT buttons from player 1, then the axis. The kind buttons,
    // the id 9 and the missing id match nothing and add nothing.
    Load(R"(<action>jump</action><action>left</action>
    <player id="1">
      <default action="jump"><key>SPACE</key><button>A</button></default>
      <default action="left"><button>DPAD_LEFT</button><axis>-LEFTX</axis></default>
      <default copy="button" id="2"/>
    </player>
    <player id="2">
      <default action="jump"><key>W</key></default>
      <default copy="button" id="1"/>
      <default copy="axis" id="1"/>
      <default copy="buttons" id="1"/>
      <default copy="key" id="9"/>
      <default copy="key"/>
    </player>)");
    ASSERT_EQ(InputManager::GetPlayerCount(), 2);
    // Player 1 copied from player 2 before player 2 had any binds.
    EXPECT_EQ(DefaultCount(0, "jump"), 2);
    EXPECT_EQ(DefaultCount(0, "left"), 2);

    // Copied binds go behind those the player already has.
    ASSERT_EQ(DefaultCount(1, "jump"), 2); // W, then the copied A
    EXPECT_EQ(Default(1, "jump", 0)->Type, InputBind_Keyboard);
    EXPECT_EQ(static_cast<ControllerButtonBind*>(Default(1, "jump", 1))->Button, Button_A);
    ASSERT_EQ(DefaultCount(1, "left"), 2); // DPAD_LEFT, then -LEFTX
    EXPECT_EQ(static_cast<ControllerButtonBind*>(Default(1, "left", 0))->Button, Button_DPAD_LEFT);
    ControllerAxisBind* axis = static_cast<ControllerAxisBind*>(Default(1, "left", 1));
    ASSERT_EQ(axis->Type, InputBind_ControllerAxis);
    EXPECT_TRUE(axis->AxisNegative);
    // Index 1 of action left is the axis of player 1. The copy must be another object, since each
    // list owns its binds.
    EXPECT_NE(axis, InputManager::GetPlayerInputBind(0, 1, 1, false)); // a clone
}

// The controls reach the players at start-up, from the configuration the
// shell holds, and the keys of one poll drive them.
TEST_F(PlayerControls, TheShellsConfigurationDrivesThePlayers) {
    // The shell's own start-up call reads this global, so the test fills it instead of passing a
    // document.
    Application::GameConfig = ParseXMLText(R"(<game><controls><action>jump</action>
    <player id="1"><default action="jump"><key modifiers="ctrl">SPACE</key></default></player>
    </controls></game>)");
    ASSERT_NE(Application::GameConfig, nullptr);
    Application::InitPlayerControls();
    // The document goes away before the first poll, so the binds must not point into it.
    Application::DisposeGameConfig();
    ASSERT_EQ(InputManager::GetPlayerCount(), 1);
    Press(Key_SPACE);
    Step();
    // SPACE is down but the bind also asks for ctrl, so the action is not held.
    EXPECT_FALSE(InputManager::IsActionHeld(0, 0));
    // The right ctrl key alone satisfies the modifier. SPACE is still down in the fake source, so
    // this change is enough to hold the action.
    Fake.Mods = KMOD_RCTRL;
    Step();
    EXPECT_TRUE(InputManager::IsActionHeld(0, 0));
}

} // namespace
