#ifndef ENGINE_INPUT_KEYTABLE_H
#define ENGINE_INPUT_KEYTABLE_H

// The engine's keyboard keys, in key-code order: the one list that the key
// names, the key codes, the key-to-scancode table and the script's Key_
// constants are all made from. KEY(name) is called once per key; the name is
// both the text that configuration files and scripts use (#name) and the
// suffix of SDL's scancode of the same key (SDL_SCANCODE_##name).
//
// The order is the key code: never reorder or insert, only append, because
// key codes are stored in settings and compiled scripts.
#define ZAVEL_KEY_LIST(KEY)                                                                 \
    KEY(A) KEY(B) KEY(C) KEY(D) KEY(E) KEY(F) KEY(G) KEY(H) KEY(I) KEY(J) KEY(K) KEY(L)     \
    KEY(M) KEY(N) KEY(O) KEY(P) KEY(Q) KEY(R) KEY(S) KEY(T) KEY(U) KEY(V) KEY(W) KEY(X)     \
    KEY(Y) KEY(Z) KEY(1) KEY(2) KEY(3) KEY(4) KEY(5) KEY(6) KEY(7) KEY(8) KEY(9) KEY(0)     \
    KEY(RETURN) KEY(ESCAPE) KEY(BACKSPACE) KEY(TAB) KEY(SPACE) KEY(MINUS) KEY(EQUALS)       \
    KEY(LEFTBRACKET) KEY(RIGHTBRACKET) KEY(BACKSLASH) KEY(SEMICOLON) KEY(APOSTROPHE)        \
    KEY(GRAVE) KEY(COMMA) KEY(PERIOD) KEY(SLASH) KEY(CAPSLOCK) KEY(F1) KEY(F2) KEY(F3)      \
    KEY(F4) KEY(F5) KEY(F6) KEY(F7) KEY(F8) KEY(F9) KEY(F10) KEY(F11) KEY(F12)              \
    KEY(PRINTSCREEN) KEY(SCROLLLOCK) KEY(PAUSE) KEY(INSERT) KEY(HOME) KEY(PAGEUP)           \
    KEY(DELETE) KEY(END) KEY(PAGEDOWN) KEY(RIGHT) KEY(LEFT) KEY(DOWN) KEY(UP)               \
    KEY(NUMLOCKCLEAR) KEY(KP_DIVIDE) KEY(KP_MULTIPLY) KEY(KP_MINUS) KEY(KP_PLUS)            \
    KEY(KP_ENTER) KEY(KP_1) KEY(KP_2) KEY(KP_3) KEY(KP_4) KEY(KP_5) KEY(KP_6) KEY(KP_7)     \
    KEY(KP_8) KEY(KP_9) KEY(KP_0) KEY(KP_PERIOD) KEY(LCTRL) KEY(LSHIFT) KEY(LALT)           \
    KEY(LGUI) KEY(RCTRL) KEY(RSHIFT) KEY(RALT) KEY(RGUI)

// Engine key codes: Key_A is 0, Key_RGUI is 102. Key_UNKNOWN (-1) is no key.
enum {
    Key_UNKNOWN = -1,
#define ZAVEL_KEY_ENUM(name) Key_##name,
    ZAVEL_KEY_LIST(ZAVEL_KEY_ENUM)
#undef ZAVEL_KEY_ENUM
    NUM_KEYBOARD_KEYS
};

static_assert(NUM_KEYBOARD_KEYS == 103, "the key table holds 103 keys");

// The modifier bits of the key state and of keyboard binds, in bit order:
// MOD(constant suffix, word of the controls configuration, bit, SDL's
// modifier mask of which any one sets the bit). The side-blind bits come
// first so that either key of a pair satisfies a bind on them. The GUI keys
// have no modifier bit.
#define ZAVEL_KEYMOD_LIST(MOD)                          \
    MOD(SHIFT, "shift", 0x001, KMOD_LSHIFT | KMOD_RSHIFT) \
    MOD(CTRL, "ctrl", 0x002, KMOD_LCTRL | KMOD_RCTRL)     \
    MOD(ALT, "alt", 0x004, KMOD_LALT | KMOD_RALT)         \
    MOD(LSHIFT, "lshift", 0x008, KMOD_LSHIFT)             \
    MOD(RSHIFT, "rshift", 0x010, KMOD_RSHIFT)             \
    MOD(LCTRL, "lctrl", 0x020, KMOD_LCTRL)                \
    MOD(RCTRL, "rctrl", 0x040, KMOD_RCTRL)                \
    MOD(LALT, "lalt", 0x080, KMOD_LALT)                   \
    MOD(RALT, "ralt", 0x100, KMOD_RALT)                   \
    MOD(NUMLOCK, "numlock", 0x200, KMOD_NUM)              \
    MOD(CAPSLOCK, "capslock", 0x400, KMOD_CAPS)

enum {
#define ZAVEL_KEYMOD_ENUM(suffix, word, bit, sdl) KeyMod_##suffix = bit,
    ZAVEL_KEYMOD_LIST(ZAVEL_KEYMOD_ENUM)
#undef ZAVEL_KEYMOD_ENUM
};

#endif /* ENGINE_INPUT_KEYTABLE_H */
