// The natives of the Input class: mouse and keyboard, the names of keys,
// buttons and axes, the players' action states, and the players' current and
// default binds as script bind maps.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/InputManager.h>

// ---------------------------------------------------------------- checks

static bool CheckKey(int32 key, uint32 threadID) {
    // The bounds are inclusive, so the last accepted code is one below the count. A code of -1 is
    // refused here like any other value outside the range.
    return LOCAL::CheckRange("Keyboard key", key, 0, NUM_KEYBOARD_KEYS - 1, threadID);
}
static bool CheckButton(int32 button, uint32 threadID) {
    return LOCAL::CheckRange("Controller button", button, 0, NUM_CONTROLLER_BUTTONS - 1, threadID);
}
static bool CheckAxis(int32 axis, uint32 threadID) {
    return LOCAL::CheckRange("Controller axis", axis, 0, NUM_CONTROLLER_AXES - 1, threadID);
}
static bool CheckPlayer(int32 player, uint32 threadID) {
    // The upper bound is asked of the manager at each call, unlike the fixed counts of the other
    // checks. With four players the range is 0 to 3; with none it is 0 to -1, which no index can
    // meet.
    return LOCAL::CheckRange("Player index", player, 0, InputManager::GetPlayerCount() - 1, threadID);
}
static bool CheckDevice(int32 device, uint32 threadID) {
    return LOCAL::CheckRange("Input device", device, 0, NUM_INPUT_DEVICE_TYPES - 1, threadID);
}
// A null name was refused by its getter already; only a name that names
// no action is reported here.
static bool CheckAction(int action, const char* name, uint32 threadID) {
    // Zero is a valid action number, so only negative numbers count as "no such action".
    if (action >= 0)
        return true;
    if (name)
        THROW_ERROR("Invalid input action \"%s\"!", name);
    return false;
}

// The player (first argument) and action (second, by name) of a native.
// Natives read them with their other arguments and check them afterwards,
// the player first unless the native says otherwise.
struct PlayerAction {
    // Not yet checked when the record is filled; a caller passes the record to CheckPlayerAction
    // before it uses either number.
    int32 Player;
    // Kept beside the number so that CheckAction can quote it in its message, and can tell a name
    // that was refused from one that is unknown.
    const char* Name;
    // Negative when the name matches no action.
    int Action;
};
// Only reads, so that a native can read its remaining arguments before any range is checked. The
// caller must already have checked that there are at least two arguments, since slots 0 and 1 are
// read without looking at the count.
static PlayerAction ReadPlayerAction(VMValue* args, uint32 threadID) {
    PlayerAction which;
    which.Player = LOCAL::GetInteger(args, 0, threadID);
    which.Name = LOCAL::GetString(args, 1, threadID);
    which.Action = InputManager::GetActionID(which.Name);
    return which;
}
// The && stops at the first failure, so a call with both a bad player and an unknown action gets
// one report, not two. The flag decides which of them that is.
static bool CheckPlayerAction(const PlayerAction& which, uint32 threadID, bool actionFirst = false) {
    if (actionFirst)
        return CheckAction(which.Action, which.Name, threadID) && CheckPlayer(which.Player, threadID);
    return CheckPlayer(which.Player, threadID) && CheckAction(which.Action, which.Name, threadID);
}

// ---------------------------------------------------------------- mouse and keyboard

static VMValue MousePosition(int argCount, uint32 threadID, bool wantY) {
    CHECK_ARGCOUNT(0);
    int x = 0, y = 0;
    // SDL fills both coordinates in one call, relative to the window that has mouse focus. The
    // button mask it returns is not used, as the button natives read the masks kept by
    // InputManager.
    SDL_GetMouseState(&x, &y);
    return DECIMAL_VAL((float)(wantY ? y : x));
}
VMValue Input_GetMouseX(int argCount, VMValue* args, uint32 threadID) {
    return MousePosition(argCount, threadID, false);
}
VMValue Input_GetMouseY(int argCount, VMValue* args, uint32 threadID) {
    return MousePosition(argCount, threadID, true);
}

// Only the low five bits of the number choose the bit, unchecked: buttons
// past the eighth are never down.
static VMValue MouseBit(int argCount, VMValue* args, uint32 threadID, int32 mask) {
    CHECK_ARGCOUNT(1);
    int32 button = LOCAL::GetInteger(args, 0, threadID);
    // The mask is made unsigned so that the shift brings in zeros, and & 31 keeps the shift count
    // within the 32 bits, since a negative or larger count would be undefined. With a mask of 6
    // (binary 110), button 0 gives 0 and buttons 1 and 2 give 1.
    return INTEGER_VAL((int32)(((uint32)mask >> (button & 31)) & 1));
}
VMValue Input_IsMouseButtonDown(int argCount, VMValue* args, uint32 threadID) {
    return MouseBit(argCount, args, threadID, InputManager::MouseDown);
}
VMValue Input_IsMouseButtonPressed(int argCount, VMValue* args, uint32 threadID) {
    return MouseBit(argCount, args, threadID, InputManager::MousePressed);
}
VMValue Input_IsMouseButtonReleased(int argCount, VMValue* args, uint32 threadID) {
    return MouseBit(argCount, args, threadID, InputManager::MouseReleased);
}

// Shared body of the three key natives, which differ only in the manager function they pass. That
// function is called only with a key that passed CheckKey; a refused key gives null rather than 0,
// so a script can tell it from a key that is up.
static VMValue KeyState(int argCount, VMValue* args, uint32 threadID, bool (*state)(int)) {
    CHECK_ARGCOUNT(1);
    int32 key = LOCAL::GetInteger(args, 0, threadID);
    if (!CheckKey(key, threadID))
        return NULL_VAL;
    return INTEGER_VAL(state(key) ? 1 : 0);
}
VMValue Input_IsKeyDown(int argCount, VMValue* args, uint32 threadID) {
    return KeyState(argCount, args, threadID, InputManager::IsKeyDown);
}
VMValue Input_IsKeyPressed(int argCount, VMValue* args, uint32 threadID) {
    return KeyState(argCount, args, threadID, InputManager::IsKeyPressed);
}
VMValue Input_IsKeyReleased(int argCount, VMValue* args, uint32 threadID) {
    return KeyState(argCount, args, threadID, InputManager::IsKeyReleased);
}

// ---------------------------------------------------------------- names

// The range is checked here, so the manager's "UNKNOWN" for -1 never
// reaches a script.
static VMValue CodeName(int argCount, VMValue* args, uint32 threadID, bool (*check)(int32, uint32),
    const char* (*name)(int)) {
    CHECK_ARGCOUNT(1);
    int32 code = LOCAL::GetInteger(args, 0, threadID);
    if (!check(code, threadID))
        return NULL_VAL;
    return LOCAL::ReturnString(name(code));
}
// The checker and the name function must be of the same kind: the checker's range is the only
// thing that bounds the code handed to the name function.
VMValue Input_GetKeyName(int argCount, VMValue* args, uint32 threadID) {
    return CodeName(argCount, args, threadID, CheckKey, InputManager::GetKeyName);
}
VMValue Input_GetButtonName(int argCount, VMValue* args, uint32 threadID) {
    return CodeName(argCount, args, threadID, CheckButton, InputManager::GetButtonName);
}
VMValue Input_GetAxisName(int argCount, VMValue* args, uint32 threadID) {
    return CodeName(argCount, args, threadID, CheckAxis, InputManager::GetAxisName);
}

// The reverse of CodeName. A name the parser does not know is no error here: its negative result
// becomes null without a report, so a script can test whether a name exists.
static VMValue ParseName(int argCount, VMValue* args, uint32 threadID, int (*parse)(const char*)) {
    CHECK_ARGCOUNT(1);
    char* name = LOCAL::GetString(args, 0, threadID);
    if (!name)
        return NULL_VAL;
    int code = parse(name);
    return code < 0 ? NULL_VAL : INTEGER_VAL(code);
}
VMValue Input_ParseKeyName(int argCount, VMValue* args, uint32 threadID) {
    return ParseName(argCount, args, threadID, InputManager::ParseKeyName);
}
VMValue Input_ParseButtonName(int argCount, VMValue* args, uint32 threadID) {
    return ParseName(argCount, args, threadID, InputManager::ParseButtonName);
}
VMValue Input_ParseAxisName(int argCount, VMValue* args, uint32 threadID) {
    return ParseName(argCount, args, threadID, InputManager::ParseAxisName);
}

// ---------------------------------------------------------------- actions and players

VMValue Input_GetActionList(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    // The empty test comes first, so the lock is not taken when there is nothing to build. A game
    // with no actions therefore gives null, not an empty array.
    if (InputManager::Actions.empty() || !ScriptManager::Lock())
        return NULL_VAL;
    ObjArray* array = NewArray();
    // The strings are copies in the order of the manager's list, made while the lock is held along
    // with the array that receives them.
    for (const InputAction& action : InputManager::Actions)
        array->Values->push_back(OBJECT_VAL(CopyString(action.Name.c_str(), action.Name.size())));
    ScriptManager::Unlock();
    return OBJECT_VAL(array);
}

VMValue Input_ActionExists(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    char* name = LOCAL::GetString(args, 0, threadID);
    if (!name)
        return NULL_VAL;
    // An unknown name is an ordinary answer of 0 here, so the number is compared directly and not
    // passed to CheckAction, which would report it.
    return INTEGER_VAL(InputManager::GetActionID(name) >= 0 ? 1 : 0);
}

// The device is read only when it is given: two arguments always ask for
// the combined state.
template <bool (*Combined)(int, int), bool (*PerDevice)(int, int, int)>
static VMValue ActionState(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(2);
    PlayerAction which = ReadPlayerAction(args, threadID);
    if (!CheckPlayerAction(which, threadID))
        return NULL_VAL;
    // Player and action have been checked by now, so both forms refuse the same bad arguments
    // before they part. Arguments after the third are ignored.
    if (argCount < 3)
        return INTEGER_VAL(Combined(which.Player, which.Action) ? 1 : 0);
    int32 device = LOCAL::GetInteger(args, 2, threadID);
    if (!CheckDevice(device, threadID))
        return NULL_VAL;
    return INTEGER_VAL(PerDevice(which.Player, which.Action, device) ? 1 : 0);
}
VMValue Input_IsActionHeld(int argCount, VMValue* args, uint32 threadID) {
    // The same name is given twice on purpose. The template's parameter types pick the overload:
    // the first takes player and action, the second also takes a device.
    return ActionState<InputManager::IsActionHeld, InputManager::IsActionHeld>(argCount, args, threadID);
}
VMValue Input_IsActionPressed(int argCount, VMValue* args, uint32 threadID) {
    return ActionState<InputManager::IsActionPressed, InputManager::IsActionPressed>(argCount, args, threadID);
}
VMValue Input_IsActionReleased(int argCount, VMValue* args, uint32 threadID) {
    return ActionState<InputManager::IsActionReleased, InputManager::IsActionReleased>(argCount, args, threadID);
}

// The counterpart of ActionState for natives that take no action, so the device moves up to the
// second argument. The two function types again choose between overloads of one name.
template <bool (*Combined)(int), bool (*PerDevice)(int, int)>
static VMValue AnyActionState(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(1);
    int32 player = LOCAL::GetInteger(args, 0, threadID);
    if (!CheckPlayer(player, threadID))
        return NULL_VAL;
    if (argCount < 2)
        return INTEGER_VAL(Combined(player) ? 1 : 0);
    int32 device = LOCAL::GetInteger(args, 1, threadID);
    if (!CheckDevice(device, threadID))
        return NULL_VAL;
    return INTEGER_VAL(PerDevice(player, device) ? 1 : 0);
}
VMValue Input_IsAnyActionHeld(int argCount, VMValue* args, uint32 threadID) {
    return AnyActionState<InputManager::IsAnyActionHeld, InputManager::IsAnyActionHeld>(argCount, args, threadID);
}
VMValue Input_IsAnyActionPressed(int argCount, VMValue* args, uint32 threadID) {
    return AnyActionState<InputManager::IsAnyActionPressed, InputManager::IsAnyActionPressed>(argCount, args,
        threadID);
}
VMValue Input_IsAnyActionReleased(int argCount, VMValue* args, uint32 threadID) {
    return AnyActionState<InputManager::IsAnyActionReleased, InputManager::IsAnyActionReleased>(argCount, args,
        threadID);
}

VMValue Input_GetAnalogActionInput(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(2);
    PlayerAction which = ReadPlayerAction(args, threadID);
    // Passing true checks the action before the player: with an unknown action and a bad player
    // together, the report is about the action, where the other natives would name the player.
    if (!CheckPlayerAction(which, threadID, true))
        return NULL_VAL;
    return DECIMAL_VAL(InputManager::GetAnalogActionInput(which.Player, which.Action));
}

VMValue Input_IsPlayerUsingDevice(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 player = LOCAL::GetInteger(args, 0, threadID);
    int32 device = LOCAL::GetInteger(args, 1, threadID);
    // The || makes the player the first to be reported; the device is checked only when the player
    // is valid.
    if (!CheckPlayer(player, threadID) || !CheckDevice(device, threadID))
        return NULL_VAL;
    return INTEGER_VAL(InputManager::IsPlayerUsingDevice(player, device) ? 1 : 0);
}

VMValue Input_GetPlayerControllerIndex(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 player = LOCAL::GetInteger(args, 0, threadID);
    if (!CheckPlayer(player, threadID))
        return NULL_VAL;
    return INTEGER_VAL(InputManager::GetPlayerControllerIndex(player));
}

// The slot is not compared with the controller list: a player may be set
// to read a slot before its controller is plugged in.
VMValue Input_SetPlayerControllerIndex(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 player = LOCAL::GetInteger(args, 0, threadID);
    // Null is tested before GetInteger, which would otherwise be asked to read a value that is not
    // an integer. Null and a plain -1 reach the manager as the same slot number.
    int32 slot = IS_NULL(args[1]) ? -1 : LOCAL::GetInteger(args, 1, threadID);
    if (!CheckPlayer(player, threadID))
        return NULL_VAL;
    InputManager::SetPlayerControllerIndex(player, slot);
    return NULL_VAL;
}

// ---------------------------------------------------------------- bind maps

// A bind as a script map: the kind's entries in a fixed order, a code of
// -1 (nothing bound) as null, then "type". Null for no bind, or when the
// script lock cannot be taken.
static VMValue BindMap(const InputBind* bind) {
    // The bind is tested before the lock, so a missing bind returns without a lock to release.
    // From here to the Unlock there is no other return, which keeps the pair balanced.
    if (!bind || !ScriptManager::Lock())
        return NULL_VAL;
    // Used for the key, button and axis codes only. BindFromMap passes over null values and starts
    // from -1, so an unbound code survives being read into a map and set again.
    auto code = [](int32 value) { return value == -1 ? NULL_VAL : INTEGER_VAL(value); };
    ObjMap* map = NewMap();
    const char* type = NULL;
    // The Type tag is what makes each cast below valid, so it must agree with the class the bind
    // was created as.
    switch (bind->Type) {
    case InputBind_Keyboard: {
        const KeyboardBind* key = (const KeyboardBind*)bind;
        LOCAL::AddToMap(map, "key", code(key->Key));
        // Written as a plain number, without the null conversion: a value of 0 stays 0.
        LOCAL::AddToMap(map, "modifiers", INTEGER_VAL(key->Modifiers));
        type = "key";
        break;
    }
    case InputBind_ControllerButton:
        LOCAL::AddToMap(map, "button", code(((const ControllerButtonBind*)bind)->Button));
        type = "controller_button";
        break;
    case InputBind_ControllerAxis: {
        const ControllerAxisBind* axis = (const ControllerAxisBind*)bind;
        LOCAL::AddToMap(map, "axis", code(axis->Axis));
        // Written as a decimal because BindEntries accepts only a decimal for this key when the
        // map comes back. The threshold below follows the same rule, while axis_negative goes out
        // as integer 1 or 0 and is read back as an integer.
        LOCAL::AddToMap(map, "axis_deadzone", DECIMAL_VAL((float)axis->AxisDeadzone));
        LOCAL::AddToMap(map, "axis_digital_threshold", DECIMAL_VAL((float)axis->AxisDigitalThreshold));
        LOCAL::AddToMap(map, "axis_negative", INTEGER_VAL(axis->AxisNegative ? 1 : 0));
        type = "controller_axis";
        break;
    }
    // A bind of another type adds nothing and leaves type null, so the script gets an empty map
    // without a "type" entry.
    default:
        break;
    }
    if (type)
        LOCAL::AddToMap(map, "type", OBJECT_VAL(CopyString(type)));
    ScriptManager::Unlock();
    return OBJECT_VAL(map);
}

// The caller owns the result until the manager accepts it. The type must have passed its range
// check, because whatever is neither keyboard nor button becomes an axis bind. A new bind type
// needs its own case here, in CheckBindCode and in BindMap, and its rows in BindEntries.
static InputBind* NewBind(int type, int32 code) {
    switch (type) {
    case InputBind_Keyboard:
        return new KeyboardBind(code);
    case InputBind_ControllerButton:
        return new ControllerButtonBind(code);
    default:
        return new ControllerAxisBind(code);
    }
}

// The code range of each bind type, as its bare code and its code entry
// are checked.
static bool CheckBindCode(int type, int32 code, uint32 threadID) {
    // The default matches the one in NewBind, so a code is checked against the range of the same
    // kind of bind that will hold it.
    switch (type) {
    case InputBind_Keyboard:
        return CheckKey(code, threadID);
    case InputBind_ControllerButton:
        return CheckButton(code, threadID);
    default:
        return CheckAxis(code, threadID);
    }
}

// One entry a bind map may hold for a bind type: the value's exact type
// (a linked or converted number is refused), and where it goes.
struct BindEntry {
    // Part of the lookup together with Key, so an entry counts only for its own kind of bind:
    // "button" in a map for a keyboard bind is passed over.
    int BindType;
    const char* Key;
    // Compared with the value's own type tag, without conversion: an integer 1 for "axis_deadzone"
    // is refused, and 1.0 is accepted.
    uint8 ValueType;
    bool IsCode; // checked against the bind type's code range
    // Casts the bind without a check, so it may be called only on a bind made for BindType, and
    // only with a value whose type equals ValueType.
    void (*Store)(InputBind* bind, VMValue value);
};

// The keys are the ones BindMap writes, and the two must be kept in step for a map to be read back
// as the same bind. "type" has no row: it is passed over on reading, as the native's own type
// argument decides the kind. The order of rows has no effect, since BindFromMap follows the map's
// order. The lambdas capture nothing, which lets them convert to plain function pointers.
static const BindEntry BindEntries[] = {
    {InputBind_Keyboard, "key", VAL_INTEGER, true,
        [](InputBind* b, VMValue v) { ((KeyboardBind*)b)->Key = AS_INTEGER(v); }},
    {InputBind_Keyboard, "modifiers", VAL_INTEGER, false,
        [](InputBind* b, VMValue v) { ((KeyboardBind*)b)->Modifiers = (uint16)AS_INTEGER(v); }},
    {InputBind_ControllerButton, "button", VAL_INTEGER, true,
        [](InputBind* b, VMValue v) { ((ControllerButtonBind*)b)->Button = AS_INTEGER(v); }},
    {InputBind_ControllerAxis, "axis", VAL_INTEGER, true,
        [](InputBind* b, VMValue v) { ((ControllerAxisBind*)b)->Axis = AS_INTEGER(v); }},
    {InputBind_ControllerAxis, "axis_deadzone", VAL_DECIMAL, false,
        [](InputBind* b, VMValue v) { ((ControllerAxisBind*)b)->AxisDeadzone = AS_DECIMAL(v); }},
    {InputBind_ControllerAxis, "axis_digital_threshold", VAL_DECIMAL, false,
        [](InputBind* b, VMValue v) { ((ControllerAxisBind*)b)->AxisDigitalThreshold = AS_DECIMAL(v); }},
    {InputBind_ControllerAxis, "axis_negative", VAL_INTEGER, false,
        [](InputBind* b, VMValue v) { ((ControllerAxisBind*)b)->AxisNegative = AS_INTEGER(v) != 0; }},
};

static const BindEntry* FindBindEntry(int type, const char* key) {
    for (const BindEntry& entry : BindEntries) {
        // The comparison is exact, including case, so "Key" does not match "key". No match gives
        // null, which the caller treats as an entry to pass over.
        if (entry.BindType == type && strcmp(entry.Key, key) == 0)
            return &entry;
    }
    return NULL;
}

// The bind a map describes. Every entry is looked at, in the map's order,
// and each refused one is reported; a map with any refused entry gives no
// bind at all, so that a script never ends up with a bind that is part
// what it asked for and part cleared. Other keys and null values are
// passed over.
static InputBind* BindFromMap(ObjMap* map, int type, uint32 threadID) {
    if (!ScriptManager::Lock())
        return NULL;
    // Starts with nothing bound, so a map without a code entry, or with a null one, gives a bind
    // whose code is -1. A code written as -1 in the map is different: it fails the range check and
    // refuses the map.
    InputBind* bind = NewBind(type, -1);
    bool refused = false;
    map->Keys->WithAllOrdered([&](uint32 hash, ObjString* key) {
        const BindEntry* entry = key ? FindBindEntry(type, key->Chars) : NULL;
        VMValue value;
        // This return leaves only the callback for this entry; the walk goes on with the next key.
        if (!entry || !map->Values->GetIfExists(hash, &value) || IS_NULL(value))
            return;
        // The type is settled before the branches below use AS_INTEGER or Store, which read the
        // value as that type without looking. For example, an axis map with a valid "axis" and an
        // integer "axis_deadzone" stores the axis, reports the deadzone, and is then dropped as a
        // whole.
        if (value.Type != entry->ValueType) {
            THROW_ERROR("Expected \"%s\" to be of type %s instead of %s.", entry->Key, GetTypeString(entry->ValueType),
                GetValueTypeString(value));
            refused = true;
        }
        else if (entry->IsCode && !CheckBindCode(type, AS_INTEGER(value), threadID))
            refused = true;
        else
            entry->Store(bind, value);
    });
    // Released before the result is judged, so the refused and the accepted path share one Unlock.
    ScriptManager::Unlock();
    if (refused) {
        // The bind has not been given to anyone yet, so it is freed here, with whatever entries
        // were already stored in it.
        delete bind;
        return NULL;
    }
    return bind;
}

// The bind argument of the setting and adding natives (the fourth): a bare
// code (an integer, exactly) or a bind map. Null after a report.
static InputBind* ReadBind(VMValue* args, int type, uint32 threadID) {
    // Slot 3 is read directly, so the calling native must have checked for four arguments. The
    // integer case has to come first, as what is left is read as a map.
    if (IS_INTEGER(args[3])) {
        int32 code = AS_INTEGER(args[3]);
        // Only the code is given; the other fields keep what the bind's constructor sets. A map is
        // the way to choose modifiers or axis settings.
        return CheckBindCode(type, code, threadID) ? NewBind(type, code) : NULL;
    }
    ObjMap* map = LOCAL::GetMap(args, 3, threadID);
    return map ? BindFromMap(map, type, threadID) : NULL;
}

// The checks the setting and adding natives share, after their arguments
// are read: player, action, bind type; then the bind itself is read. Null
// after a report.
static InputBind* CheckAndReadBind(VMValue* args, uint32 threadID, const PlayerAction& which, int32 type) {
    if (!CheckPlayerAction(which, threadID))
        return NULL;
    // This must come before ReadBind: NewBind and CheckBindCode take an unlisted type for an axis,
    // so a wrong number would not be noticed there.
    if (!LOCAL::CheckRange("Input bind type", type, 0, NUM_INPUT_BIND_TYPES - 1, threadID))
        return NULL;
    return ReadBind(args, type, threadID);
}

// The bind maps of one action's list, in list order.
static ObjArray* BindArray(int32 player, int action, bool isDefault) {
    // Both callers hold the script lock around this call, as the array is created here. BindMap
    // takes the lock again for each bind, so the lock has to allow nested taking by one thread.
    ObjArray* array = NewArray();
    int count = InputManager::GetPlayerInputBindCount(player, action, isDefault);
    for (int i = 0; i < count; i++) {
        VMValue map = BindMap(InputManager::GetPlayerInputBind(player, action, i, isDefault));
        // A null is left out rather than stored, so the array holds maps only and can be shorter
        // than the count.
        if (!IS_NULL(map))
            array->Values->push_back(map);
    }
    return array;
}

// ---------------------------------------------------------------- binds, current and default

static VMValue GetBind(int argCount, VMValue* args, uint32 threadID, bool isDefault) {
    CHECK_AT_LEAST_ARGCOUNT(2);
    PlayerAction which = ReadPlayerAction(args, threadID);
    // Without a third argument the index is 0, the first bind of the action. The index is not
    // checked in this file; where the manager returns no bind for it, BindMap turns that into
    // null.
    int32 index = LOCAL::GetOptionalInteger(args, argCount, 2, 0, threadID);
    if (!CheckPlayerAction(which, threadID))
        return NULL_VAL;
    return BindMap(InputManager::GetPlayerInputBind(which.Player, which.Action, index, isDefault));
}

// A bind the list does not take (an index outside it) is dropped.
static VMValue SetBind(int argCount, VMValue* args, uint32 threadID, bool isDefault) {
    CHECK_AT_LEAST_ARGCOUNT(4);
    PlayerAction which = ReadPlayerAction(args, threadID);
    int32 type = LOCAL::GetInteger(args, 2, threadID);
    // The index is the fifth argument, after the bind, and is 0 when left out. It is read before
    // the checks, like the other arguments.
    int32 index = LOCAL::GetOptionalInteger(args, argCount, 4, 0, threadID);
    InputBind* bind = CheckAndReadBind(args, threadID, which, type);
    // The manager owns the bind once it returns true; on false it is still ours and must be freed.
    // A null bind has been reported already and leaves the player's list untouched.
    if (bind && !InputManager::SetPlayerInputBind(which.Player, which.Action, bind, index, isDefault))
        delete bind;
    return NULL_VAL;
}

static VMValue AddBind(int argCount, VMValue* args, uint32 threadID, bool isDefault) {
    CHECK_ARGCOUNT(4);
    PlayerAction which = ReadPlayerAction(args, threadID);
    int32 type = LOCAL::GetInteger(args, 2, threadID);
    InputBind* bind = CheckAndReadBind(args, threadID, which, type);
    if (!bind)
        return NULL_VAL;
    // Ownership follows the result: an index of 0 or more means the manager keeps the bind, and a
    // negative one means it did not take it.
    int index = InputManager::AddPlayerInputBind(which.Player, which.Action, bind, isDefault);
    if (index < 0) {
        delete bind;
        return NULL_VAL;
    }
    // The script gets the new bind's place in the list, which it can pass as the index to the
    // getting, setting and removing natives.
    return INTEGER_VAL(index);
}

static VMValue RemoveBind(int argCount, VMValue* args, uint32 threadID, bool isDefault) {
    CHECK_AT_LEAST_ARGCOUNT(2);
    PlayerAction which = ReadPlayerAction(args, threadID);
    // Taken from the argument count because the index alone cannot tell: a missing index reads as
    // 0, the same as an explicit 0. With two arguments the whole list is cleared, with an index of
    // 0 only the first bind goes.
    bool one = argCount >= 3;
    int32 index = LOCAL::GetOptionalInteger(args, argCount, 2, 0, threadID);
    if (!CheckPlayerAction(which, threadID))
        return NULL_VAL;
    if (one)
        InputManager::RemovePlayerInputBind(which.Player, which.Action, index, isDefault);
    else
        InputManager::ClearPlayerBinds(which.Player, which.Action, isDefault);
    return NULL_VAL;
}

static VMValue GetBindList(int argCount, VMValue* args, uint32 threadID, bool isDefault) {
    CHECK_ARGCOUNT(2);
    PlayerAction which = ReadPlayerAction(args, threadID);
    // The lock comes last in the condition, so a failed check returns without holding it.
    if (!CheckPlayerAction(which, threadID) || !ScriptManager::Lock())
        return NULL_VAL;
    VMValue list = OBJECT_VAL(BindArray(which.Player, which.Action, isDefault));
    ScriptManager::Unlock();
    return list;
}

static VMValue GetBindCount(int argCount, VMValue* args, uint32 threadID, bool isDefault) {
    CHECK_AT_LEAST_ARGCOUNT(2);
    PlayerAction which = ReadPlayerAction(args, threadID);
    if (!CheckPlayerAction(which, threadID))
        return NULL_VAL;
    // Builds no script objects, so it needs no script lock, unlike the list and map natives.
    return INTEGER_VAL(InputManager::GetPlayerInputBindCount(which.Player, which.Action, isDefault));
}

// No player check: a player outside the list has no binds, so every
// action maps to an empty array.
static VMValue GetBindMap(int argCount, VMValue* args, uint32 threadID, bool isDefault) {
    CHECK_ARGCOUNT(1);
    int32 player = LOCAL::GetInteger(args, 0, threadID);
    // As with the action list, a game without actions gives null and not an empty map.
    if (InputManager::Actions.empty() || !ScriptManager::Lock())
        return NULL_VAL;
    ObjMap* map = NewMap();
    // Binds are looked up by the action's ID, not by its position in the list, and filed under its
    // name. Each action gets an entry, even when its array is empty.
    for (const InputAction& action : InputManager::Actions)
        LOCAL::AddToMap(map, action.Name.c_str(), OBJECT_VAL(BindArray(player, (int)action.ID, isDefault)));
    ScriptManager::Unlock();
    return OBJECT_VAL(map);
}

VMValue Input_GetActionBind(int argCount, VMValue* args, uint32 threadID) {
    // From here on, false selects the player's current binds; the rest of the work is the same as
    // for the defaults.
    return GetBind(argCount, args, threadID, false);
}
VMValue Input_SetActionBind(int argCount, VMValue* args, uint32 threadID) {
    return SetBind(argCount, args, threadID, false);
}
VMValue Input_AddActionBind(int argCount, VMValue* args, uint32 threadID) {
    return AddBind(argCount, args, threadID, false);
}
VMValue Input_RemoveActionBind(int argCount, VMValue* args, uint32 threadID) {
    return RemoveBind(argCount, args, threadID, false);
}
VMValue Input_GetBoundActionList(int argCount, VMValue* args, uint32 threadID) {
    return GetBindList(argCount, args, threadID, false);
}
VMValue Input_GetBoundActionCount(int argCount, VMValue* args, uint32 threadID) {
    return GetBindCount(argCount, args, threadID, false);
}
VMValue Input_GetBoundActionMap(int argCount, VMValue* args, uint32 threadID) {
    return GetBindMap(argCount, args, threadID, false);
}
VMValue Input_GetDefaultActionBind(int argCount, VMValue* args, uint32 threadID) {
    // True selects the default binds. The argument rules and results are those of the matching
    // native above, since both run the same helper.
    return GetBind(argCount, args, threadID, true);
}
VMValue Input_SetDefaultActionBind(int argCount, VMValue* args, uint32 threadID) {
    return SetBind(argCount, args, threadID, true);
}
VMValue Input_AddDefaultActionBind(int argCount, VMValue* args, uint32 threadID) {
    return AddBind(argCount, args, threadID, true);
}
VMValue Input_RemoveDefaultActionBind(int argCount, VMValue* args, uint32 threadID) {
    return RemoveBind(argCount, args, threadID, true);
}
VMValue Input_GetDefaultBoundActionList(int argCount, VMValue* args, uint32 threadID) {
    return GetBindList(argCount, args, threadID, true);
}
VMValue Input_GetDefaultBoundActionCount(int argCount, VMValue* args, uint32 threadID) {
    return GetBindCount(argCount, args, threadID, true);
}
VMValue Input_GetDefaultBoundActionMap(int argCount, VMValue* args, uint32 threadID) {
    return GetBindMap(argCount, args, threadID, true);
}

VMValue Input_ResetActionBindsToDefaults(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 player = LOCAL::GetInteger(args, 0, threadID);
    // Resets one player across all actions at once. The script gets null either way, so only the
    // report tells a refused player from a reset that was carried out.
    if (CheckPlayer(player, threadID))
        InputManager::ResetPlayerBinds(player);
    return NULL_VAL;
}
