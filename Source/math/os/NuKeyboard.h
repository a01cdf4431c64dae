#pragma once
// Keys as the input manager reads them: DirectInput key codes (the scan
// code, with 0x80 added for the extended keys) and key states (nonzero
// while a key is down).

// The character the key types under the current keyboard layout with the
// modifiers held in the states (left Shift 42, right Shift 54, left Alt 56,
// right Alt 184 acting as AltGr, left Ctrl 29, right Ctrl 157) beside those
// the system sees down, and Caps Lock as the system has it. Windows-1252;
// 0 when the key types nothing or nothing the code page holds.
char NuScanCodeToAscii(unsigned int keyCode, const unsigned char keyStates[256]);

// Writes the key's name, at most 31 characters and its terminator, into a
// buffer of 32 bytes; returns the name's length + 1, or 1 with an empty
// name for a key without one.
int NuScanCodeToName(unsigned int keyCode, char* name);

// The platform's scan code for a key code and back (0 when there is none),
// for turning the platform's key events into key codes.
int NuKeyCodeToPlatformScanCode(unsigned int keyCode);
unsigned int NuPlatformScanCodeToKeyCode(int platformScanCode);

// Whether the key is held now: the asynchronous key state, read without the
// input manager. Only keys that reach the process's windows count.
bool NuIsKeyHeld(unsigned int keyCode);
// Whether keys can be held at all: false where no keyboard reaches the
// process (no display, or a headless one).
bool NuKeyStatesReadable();
