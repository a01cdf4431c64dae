/*
 * Translates DirectInput key codes and key states into characters, names and platform scan codes,
 * leaving the lookup to OxPlatform. Nothing is remembered between calls.
 */
#include "NuKeyboard.h"

#include "NuCodePage1252.h"
#include "OxKeyboard.h"

char NuScanCodeToAscii(unsigned int keyCode, const unsigned char keyStates[256])
{
    OxPlatform::HeldModifiers modifiers;
    // Null states are accepted; the modifiers then keep their default values.
    if (keyStates) {
        modifiers.leftShift = keyStates[42] != 0;
        modifiers.rightShift = keyStates[54] != 0;
        modifiers.leftAlt = keyStates[56] != 0;
        modifiers.rightAlt = keyStates[184] != 0;
        modifiers.leftControl = keyStates[29] != 0;
        modifiers.rightControl = keyStates[157] != 0;
    }
    return static_cast<char>(NuUnicodeToCodePage1252(OxPlatform::TranslateKey(keyCode, modifiers)));
}

int NuScanCodeToName(unsigned int keyCode, char* name)
{
    if (!name)
        return 0;
    // Key codes of 128 and above are the extended keys, whatever else they carry.
    const unsigned int key = (keyCode & 0x7Fu) | (keyCode >= 0x80u ? 0x80u : 0u);
    // The folded code always lies within 0 to 255: 0x11C keeps its low bits 0x1C and gains 0x80,
    // giving 0x9C, while 0x1C stays as it is.
    const int length = OxPlatform::KeyName(key, name, 32);
    return length + 1;
}

int NuKeyCodeToPlatformScanCode(unsigned int keyCode) { return OxPlatform::KeyCodeToScancode(keyCode); }

unsigned int NuPlatformScanCodeToKeyCode(int platformScanCode)
{
    return OxPlatform::ScancodeToKeyCode(platformScanCode);
}

bool NuIsKeyHeld(unsigned int keyCode) { return OxPlatform::IsKeyDown(keyCode); }

bool NuKeyStatesReadable() { return OxPlatform::KeyStatesReadable(); }
