#pragma once
// The keyboard: the engine's key codes (DirectInput scan codes, 0x80 set
// for the extended keys) against SDL scancodes, translation into
// characters under the current layout, and key names.

namespace OxPlatform {

// The SDL scancode of a key code and back; 0 when the key has none.
int KeyCodeToScancode(unsigned keyCode);
unsigned ScancodeToKeyCode(int scancode);

// Modifiers held for a translation beside those the system sees down.
struct HeldModifiers {
    bool leftShift = false;
    bool rightShift = false;
    bool leftControl = false;
    bool rightControl = false;
    bool leftAlt = false;
    bool rightAlt = false; // the layout's AltGr where it has one
};

// Whether the key is down now, as far as the system has told the process:
// the events waiting are taken in first (they stay queued for the pump).
// False while no window of the process could have the keyboard (SDL's
// video is not running).
bool IsKeyDown(unsigned keyCode);
// Whether keys can be held at all: false without a video driver that takes
// keys from a keyboard (none running, or SDL's offscreen and dummy ones).
bool KeyStatesReadable();

// The Unicode character the key types with those modifiers, Caps Lock and
// Num Lock as the system has them, under the current layout (XKB_DEFAULT_*
// or the system's keyboard settings; a US layout when no keymap can be
// built). Control characters count. 0 when the key types nothing.
char32_t TranslateKey(unsigned keyCode, const HeldModifiers& modifiers);

// The key's name cut to capacity - 1 bytes and terminated; its length, or
// 0 (and an empty string) for a key without a name.
int KeyName(unsigned keyCode, char* name, int capacity);

} // namespace OxPlatform
