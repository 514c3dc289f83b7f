/*
 * Checks that InputManager's key codes, key names and SDL scancodes describe the same keys, and
 * that codes or names outside the table are refused. The tests call its static functions directly
 * and read KeyToSDLScancode as an array indexed by key code. The tests that overwrite
 * KeyboardState or KeymodState set them back to zero, because that state is static and outlives a
 * test.
 */
#include <gtest/gtest.h>

#include <Engine/InputManager.h>

#include <set>
#include <string>

namespace {

TEST(KeyTable, EveryKeyNameParsesBackToItsCode) {
    std::set<std::string> names;
    for (int code = 0; code < NUM_KEYBOARD_KEYS; code++) {
        const char* name = InputManager::GetKeyName(code);
        // An ASSERT, not an EXPECT, because inserting a null name into the set of strings below
        // would be undefined.
        ASSERT_NE(name, nullptr) << code;
        EXPECT_EQ(InputManager::ParseKeyName(name), code) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 103u) << "names are unique";
}

// The rows pin the ends of runs, so a key inserted or dropped shifts a later row. Digits follow
// SDL's order, with 1 first and 0 last: codes 26 to 35, and 84 to 93 on the keypad.
TEST(KeyTable, CodesNamesAndScancodesAgreeWithSDL) {
    struct Case {
        const char* name;
        int code;
        SDL_Scancode scancode;
    } cases[] = {
        {"A", 0, SDL_SCANCODE_A},
        {"Z", 25, SDL_SCANCODE_Z},
        {"1", 26, SDL_SCANCODE_1},
        {"0", 35, SDL_SCANCODE_0},
        {"RETURN", 36, SDL_SCANCODE_RETURN},
        {"ESCAPE", 37, SDL_SCANCODE_ESCAPE},
        {"BACKSPACE", 38, SDL_SCANCODE_BACKSPACE},
        {"BACKSLASH", 45, SDL_SCANCODE_BACKSLASH},
        {"SEMICOLON", 46, SDL_SCANCODE_SEMICOLON},
        {"CAPSLOCK", 52, SDL_SCANCODE_CAPSLOCK},
        {"F1", 53, SDL_SCANCODE_F1},
        {"F4", 56, SDL_SCANCODE_F4},
        {"F12", 64, SDL_SCANCODE_F12},
        {"PRINTSCREEN", 65, SDL_SCANCODE_PRINTSCREEN},
        {"NUMLOCKCLEAR", 78, SDL_SCANCODE_NUMLOCKCLEAR},
        {"KP_DIVIDE", 79, SDL_SCANCODE_KP_DIVIDE},
        {"KP_1", 84, SDL_SCANCODE_KP_1},
        {"KP_0", 93, SDL_SCANCODE_KP_0},
        {"KP_PERIOD", 94, SDL_SCANCODE_KP_PERIOD},
        {"LCTRL", 95, SDL_SCANCODE_LCTRL},
        {"RGUI", 102, SDL_SCANCODE_RGUI},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InputManager::ParseKeyName(c.name), c.code) << c.name;
        EXPECT_STREQ(InputManager::GetKeyName(c.code), c.name);
        EXPECT_EQ(InputManager::KeyToSDLScancode[c.code], (int)c.scancode) << c.name;
    }
    EXPECT_EQ(Key_F4, 56);
    EXPECT_EQ(Key_A, 0);
    EXPECT_EQ(Key_RGUI, 102);
    EXPECT_EQ(NUM_KEYBOARD_KEYS, 103);
}

TEST(KeyTable, ScancodesAreDistinctAndSkipTheNonUSHash) {
    std::set<int> scancodes(InputManager::KeyToSDLScancode, InputManager::KeyToSDLScancode + NUM_KEYBOARD_KEYS);
    EXPECT_EQ(scancodes.size(), 103u);
    // SDL places this scancode between BACKSLASH and SEMICOLON, whose key codes 45 and 46 are
    // adjacent, so the table cannot be a plain offset from SDL's numbers.
    EXPECT_EQ(scancodes.count(SDL_SCANCODE_NONUSHASH), 0u);
}

TEST(KeyTable, NamesAreExactAndUnknownIsNoKey) {
    struct Case {
        const char* name;
        int code;
    } cases[] = {
        {"a", -1}, {"f4", -1}, {"F13", -1}, {"", -1}, {" A", -1}, {"A ", -1},
        {"UNKNOWN", 65535}, {"unknown", -1}, {"SPACE", 40}, {"KP_ENTER", 83},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InputManager::ParseKeyName(c.name), c.code) << "'" << c.name << "'";
    EXPECT_EQ(InputManager::ParseKeyName(NULL), -1);
    EXPECT_STREQ(InputManager::GetKeyName(-1), "UNKNOWN");
    EXPECT_STREQ(InputManager::GetKeyName(65535), "UNKNOWN");
    // Past the end of the table the name is null, unlike -1 and 65535, which give "UNKNOWN".
    EXPECT_EQ(InputManager::GetKeyName(103), nullptr);
    EXPECT_EQ(InputManager::GetKeyName(1000), nullptr);
    EXPECT_FALSE(InputManager::IsKeyCode(65535));
    EXPECT_FALSE(InputManager::IsKeyCode(-1));
    EXPECT_FALSE(InputManager::IsKeyCode(103));
}

TEST(KeyTable, KeyQueriesOutsideTheTableReadNothing) {
    // With every byte set, a key inside the table reads as down, as Key_A shows below, so a false
    // result must come from rejecting the code.
    memset(InputManager::KeyboardState, 1, sizeof InputManager::KeyboardState);
    for (int key : {-1, 103, 65535, -100000, 1 << 30}) {
        EXPECT_FALSE(InputManager::IsKeyDown(key)) << key;
        EXPECT_FALSE(InputManager::IsKeyPressed(key)) << key;
        EXPECT_FALSE(InputManager::IsKeyReleased(key)) << key;
    }
    EXPECT_TRUE(InputManager::IsKeyDown(Key_A));
    memset(InputManager::KeyboardState, 0, sizeof InputManager::KeyboardState);
}

TEST(KeyTable, ModifierMasksNeedEveryBit) {
    InputManager::KeymodState = 0x009; // left shift
    EXPECT_TRUE(InputManager::CheckKeyModifiers(0x001));
    // 0x009 and 0x018 share only the bit 0x008, and a partial match is not enough. The state 0x019
    // below holds both bits of the mask.
    EXPECT_FALSE(InputManager::CheckKeyModifiers(0x018));
    EXPECT_TRUE(InputManager::CheckKeyModifiers(0));
    InputManager::KeymodState = 0x019;
    EXPECT_TRUE(InputManager::CheckKeyModifiers(0x018));
    InputManager::KeymodState = 0;
}

} // namespace
