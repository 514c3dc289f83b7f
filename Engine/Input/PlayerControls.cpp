// The "controls" section of the game configuration: the input players, the
// actions and each player's default binds, read once at start-up.

#include <Engine/InputManager.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/TextFormats/XML/XMLParser.h>
#include <Engine/Utilities/StringUtils.h>

// Players the section can declare: ids 1 to 7.
static const int MaxPlayerCount = 7;

// Accepts a null node. The type test keeps a text node that happens to spell the name from passing
// as an element.
static bool IsElement(XMLNode* node, const char* name) {
    return node && node->Name.Type == XML_TOKEN_ELEMENT && XMLParser::MatchToken(node->Name, name);
}

// An element's text: its first child when that is text, without the
// whitespace that ends a pretty-printed element's text (the reader keeps
// it); empty when the element has none.
static std::string ElementText(XMLNode* element) {
    if (element->Children.empty() || element->Children[0]->Name.Type != XML_TOKEN_TEXT)
        return std::string();
    std::string text = XMLParser::TokenToStdString(element->Children[0]->Name);
    // Only the end is trimmed; leading whitespace stays and would keep a name from matching. For
    // "A" followed by a newline, end is 0 and one character is kept.
    size_t end = text.find_last_not_of(" \t\r\n");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// Leaves out as it was when the attribute is missing.
static bool GetAttribute(XMLNode* element, const char* name, std::string* out) {
    if (!element->Attributes.Exists(name))
        return false;
    *out = XMLParser::TokenToStdString(element->Attributes.Get(name));
    return true;
}

// False covers both a missing attribute and text that is not a number; out must not be relied on
// then.
static bool GetIntegerAttribute(XMLNode* element, const char* name, int* out) {
    std::string text;
    return GetAttribute(element, name, &text) && StringUtils::ToNumber(out, text);
}

// Parses into a local first, so a missing or unreadable attribute leaves the value the bind was
// constructed with.
static void GetDecimalAttribute(XMLNode* element, const char* name, double* out) {
    std::string text;
    double value;
    if (GetAttribute(element, name, &text) && StringUtils::ToDecimal(&value, text))
        *out = value;
}

static XMLNode* FindTopElement(XMLNode* document) {
    if (!document)
        return NULL;
    for (XMLNode* child : document->Children) {
        if (child->Name.Type == XML_TOKEN_ELEMENT)
            return child;
    }
    return NULL;
}

// Walks the same children three times: to count players, to register actions, then to read binds.
// The references into Players are taken in the last walk, after the list has stopped growing,
// because growth moves the players.
void InputManager::InitPlayerControls(XMLNode* document) {
    XMLNode* controls = XMLParser::SearchNode(FindTopElement(document), "controls");
    if (!controls)
        return;

    // Starting at 1 gives a section without player elements one player. Ids 1 and 3 make three
    // players; an id of 9 is ignored, not lowered to 7.
    int count = 1;
    for (XMLNode* child : controls->Children) {
        int id;
        if (IsElement(child, "player") && GetIntegerAttribute(child, "id", &id) && id > count &&
            id <= MaxPlayerCount)
            count = id;
    }
    for (int i = 0; i < count; i++)
        AddPlayer();

    // Every action exists before any bind names one, wherever the action
    // elements stand.
    for (XMLNode* child : controls->Children) {
        if (!IsElement(child, "action"))
            continue;
        // A repeated name is harmless: RegisterAction returns the id it already has.
        std::string name = ElementText(child);
        if (!name.empty())
            RegisterAction(name.c_str());
    }

    for (XMLNode* child : controls->Children) {
        int id;
        // Ids above the limit never raised count, so this range test also keeps the index below
        // inside the list.
        if (!IsElement(child, "player") || !GetIntegerAttribute(child, "id", &id) || id < 1 || id > count)
            continue;
        InputPlayer& player = Players[id - 1];
        // Player 1 reads controller slot 0, player 2 slot 1 and so on, whether or not a controller
        // is in that slot yet.
        player.ControllerIndex = id - 1;
        ParsePlayerControls(player, child);
        // Has to happen inside the loop: a later player's "copy" element reads this player's
        // current binds, and this call is what fills them from the defaults.
        player.ResetBinds();
    }
}

// The bind kind named by a "copy" attribute, or -1.
static int BindTypeByName(const std::string& name) {
    if (name == "key")
        return InputBind_Keyboard;
    if (name == "button")
        return InputBind_ControllerButton;
    if (name == "axis")
        return InputBind_ControllerAxis;
    return -1;
}

void InputManager::ParsePlayerControls(InputPlayer& player, XMLNode* playerElement) {
    for (XMLNode* child : playerElement->Children) {
        if (!IsElement(child, "default"))
            continue;
        std::string name;
        // An element with an action attribute is never treated as a copy, even when the action is
        // unknown and its binds are skipped.
        if (GetAttribute(child, "action", &name)) {
            int action = GetActionID(name.c_str());
            if (action >= 0)
                ParseDefaultInputBinds(player, action, name, child);
            continue;
        }
        // Copies another player's current binds, which exist only when
        // that player's element came earlier in the document.
        std::string kind;
        int id;
        if (!GetAttribute(child, "copy", &kind) || !GetIntegerAttribute(child, "id", &id))
            continue;
        int type = BindTypeByName(kind);
        // An unknown kind, or an id outside the players made above, copies nothing.
        if (type >= 0 && id >= 1 && id <= GetPlayerCount())
            player.CopyDefaultBinds(Players[id - 1], type);
    }
}

static InputBind* ParseKeyBind(XMLNode* element, const std::string& text, std::string& actionName) {
    int key = InputManager::ParseKeyName(text.c_str());
    // The name "UNKNOWN" parses to 65535, which is not negative, so it makes a bind without an
    // error.
    if (key < 0) {
        Log::Print(Log::LOG_ERROR, "Unknown key \"%s\" for action \"%s\"!", text.c_str(), actionName.c_str());
        return NULL;
    }
    KeyboardBind* bind = new KeyboardBind(key);
    std::string modifiers;
    if (GetAttribute(element, "modifiers", &modifiers))
        bind->Modifiers = InputManager::ParseKeyModifiers(modifiers, actionName);
    return bind;
}

static InputBind* ParseButtonBind(const std::string& text, std::string& actionName) {
    int button = InputManager::ParseButtonName(text.c_str());
    if (button < 0) {
        Log::Print(Log::LOG_ERROR, "Unknown controller button \"%s\" for action \"%s\"!", text.c_str(),
            actionName.c_str());
        return NULL;
    }
    return new ControllerButtonBind(button);
}

// "+LEFTX" or "LEFTX" for the positive direction, "-LEFTX" for the negative.
static InputBind* ParseAxisBind(XMLNode* element, const std::string& text, std::string& actionName) {
    // The sign is skipped only for the lookup: "-LEFTX" searches for "LEFTX", while the error
    // message prints the text as written.
    bool hasSign = text[0] == '-' || text[0] == '+';
    int axis = InputManager::ParseAxisName(text.c_str() + (hasSign ? 1 : 0));
    if (axis < 0) {
        Log::Print(Log::LOG_ERROR, "Unknown controller axis \"%s\" for action \"%s\"!", text.c_str(),
            actionName.c_str());
        return NULL;
    }
    ControllerAxisBind* bind = new ControllerAxisBind(axis);
    bind->AxisNegative = text[0] == '-';
    GetDecimalAttribute(element, "deadzone", &bind->AxisDeadzone);
    GetDecimalAttribute(element, "digital_threshold", &bind->AxisDigitalThreshold);
    return bind;
}

// One element may hold several key, button and axis children; each becomes a bind of its own, and
// one that fails to parse does not stop the rest.
void InputManager::ParseDefaultInputBinds(InputPlayer& player, int action, std::string& actionName,
    XMLNode* defaultElement) {
    for (XMLNode* child : defaultElement->Children) {
        bool key = IsElement(child, "key");
        bool button = !key && IsElement(child, "button");
        bool axis = !key && !button && IsElement(child, "axis");
        if (!key && !button && !axis)
            continue;
        // An element without a name binds nothing, as an action element
        // without one registers nothing.
        std::string text = ElementText(child);
        if (text.empty())
            continue;
        InputBind* bind;
        if (key)
            bind = ParseKeyBind(child, text, actionName);
        else if (button)
            bind = ParseButtonBind(text, actionName);
        else
            bind = ParseAxisBind(child, text, actionName);
        // A negative result means the player did not take the bind, so it still has to be deleted
        // here. After success the player's list owns it.
        if (bind && player.AddDefaultBind(action, bind) < 0)
            delete bind;
    }
}

// Words match exactly, in lower case. An unknown word is logged and skipped while the others still
// count, so "ctrl foo" gives 0x002 and one error.
uint16 InputManager::ParseKeyModifiers(std::string& words, std::string& actionName) {
    static const struct {
        const char* Word;
        uint16 Bit;
    } Words[] = {
#define ZAVEL_KEYMOD_WORD(suffix, word, bit, sdl) {word, bit},
        ZAVEL_KEYMOD_LIST(ZAVEL_KEYMOD_WORD)
#undef ZAVEL_KEYMOD_WORD
    };

    uint16 bits = 0;
    size_t start = 0;
    while (true) {
        // For "shift lalt" the first space is at 5, giving "shift", and start becomes 6. The next
        // search finds no space, so the rest, "lalt", is the last piece and the result is 0x001 |
        // 0x080 = 0x081. Two spaces in a row yield an empty piece, which is logged as unknown.
        size_t end = words.find(' ', start);
        std::string piece = words.substr(start, end == std::string::npos ? std::string::npos : end - start);
        bool known = false;
        for (const auto& entry : Words) {
            if (piece == entry.Word) {
                bits |= entry.Bit;
                known = true;
                break;
            }
        }
        if (!known)
            Log::Print(Log::LOG_ERROR, "Unknown key modifier \"%s\" for action \"%s\"!", piece.c_str(),
                actionName.c_str());
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return bits;
}
