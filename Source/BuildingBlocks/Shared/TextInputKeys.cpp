/*
 * Gives the character of a scan code, or 0 when the code lies outside the 256 key states.
 */
#include "TextInputKeys.h"

#include "NuKeyboard.h"

char TypedCharacter(OXInputManager& input, unsigned code)
{
    constexpr unsigned KeyStateCount = 256;
    const unsigned char* states = input.GetKeyboardState();
    return states && code < KeyStateCount ? NuScanCodeToAscii(code, states) : 0;
}
