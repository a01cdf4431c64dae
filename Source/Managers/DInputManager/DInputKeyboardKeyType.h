#pragma once
// The "Keyboard Key" parameter type: an "Integer" holding a key code, shown
// as the key's name.
#include "OXDefines.h"

class OXContext;
class OXParameter;

OXERROR RegisterKeyboardKeyType(OXContext* context);
void UnRegisterKeyboardKeyType(OXContext* context);

// Value to text (write 0): the name's length + 1, or 0 for a key without a
// name; a null text receives nothing and gets the same answer. Text to value
// (write 1): the key of the name, 256 for an unknown one, 0 for an empty text.
int KeyboardKeyText(OXParameter* parameter, char* text, int write);
