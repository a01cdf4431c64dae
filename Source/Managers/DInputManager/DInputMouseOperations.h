#pragma once
// The parameter operations that read the mouse through the input manager:
// "Get Mouse X", "Get Mouse Y" and "Get Mouse Position", the last also with
// a Boolean operand that asks for the position in the player's render window.

class OXContext;
class OXParameterIn;
class OXParameterOut;

void RegisterMouseOperations(OXContext* context);
void UnRegisterMouseOperations(OXContext* context);

void GetMouseX(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second);
void GetMouseY(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second);
void GetMousePosition(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second);
void GetMousePositionInWindow(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                              OXParameterIn* second);
