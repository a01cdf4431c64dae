#pragma once
// The library's twelve blocks: their prototypes, and their declarations in
// the order the library stores them, with the pins the blocks that run
// until switched off share.
#include "OXBehaviorPrototype.h"
#include "OXErrors.h"
#include "XArray.h"

class OXObjectDeclaration;

OXERROR CreateJoystickControllerPrototype(OXBehaviorPrototype** result);
OXERROR CreateJoystickMapperPrototype(OXBehaviorPrototype** result);
OXERROR CreateJoystickWaiterPrototype(OXBehaviorPrototype** result);
OXERROR CreateKeyEventPrototype(OXBehaviorPrototype** result);
OXERROR CreateKeyWaiterPrototype(OXBehaviorPrototype** result);
OXERROR CreateKeyboardControllerPrototype(OXBehaviorPrototype** result);
OXERROR CreateKeyboardMapperPrototype(OXBehaviorPrototype** result);
OXERROR CreateSwitchOnKeyPrototype(OXBehaviorPrototype** result);
OXERROR CreateInputStringPrototype(OXBehaviorPrototype** result);
OXERROR CreateGetMousePositionPrototype(OXBehaviorPrototype** result);
OXERROR CreateGetMouseDisplacementPrototype(OXBehaviorPrototype** result);
OXERROR CreateMouseWaiterPrototype(OXBehaviorPrototype** result);

void RegisterControllersDeclarations(XArray<OXObjectDeclaration*>* declarations);

// Inputs "On" and "Off", the pins of the blocks that run until switched off.
void DeclareOnOff(OXBehaviorPrototype& prototype);
