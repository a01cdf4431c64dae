#pragma once
// The library's twelve block declarations, in the order it stores them.
#include "XArray.h"

class OXObjectDeclaration;

OXObjectDeclaration* DeclareJoystickController();
OXObjectDeclaration* DeclareJoystickMapper();
OXObjectDeclaration* DeclareJoystickWaiter();
OXObjectDeclaration* DeclareKeyEvent();
OXObjectDeclaration* DeclareKeyWaiter();
OXObjectDeclaration* DeclareKeyboardController();
OXObjectDeclaration* DeclareKeyboardMapper();
OXObjectDeclaration* DeclareSwitchOnKey();
OXObjectDeclaration* DeclareInputString();
OXObjectDeclaration* DeclareGetMousePosition();
OXObjectDeclaration* DeclareGetMouseDisplacement();
OXObjectDeclaration* DeclareMouseWaiter();

void RegisterControllersDeclarations(XArray<OXObjectDeclaration*>* declarations);
