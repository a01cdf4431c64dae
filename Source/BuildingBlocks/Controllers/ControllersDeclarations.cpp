#include "ControllersDeclarations.h"

#include "OXDeclarationRegistry.h"

void RegisterControllersDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    using Declare = OXObjectDeclaration* (*)();
    constexpr Declare blocks[] = {
        DeclareJoystickController, DeclareJoystickMapper,   DeclareJoystickWaiter, DeclareKeyEvent,
        DeclareKeyWaiter,          DeclareKeyboardController, DeclareKeyboardMapper, DeclareSwitchOnKey,
        DeclareInputString,        DeclareGetMousePosition, DeclareGetMouseDisplacement, DeclareMouseWaiter,
    };
    for (Declare declare : blocks)
        OXStoreDeclaration(declarations, declare());
}
