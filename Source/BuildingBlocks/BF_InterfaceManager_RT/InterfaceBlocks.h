/*
 * Gives the declaration tables one creation function per block, all with one signature, so that a
 * table row can hold the function's address. Each hands its prototype back through result and
 * reports success or failure as its return value. The game information blocks are the exception:
 * their own registration function adds them to a declaration array directly.
 */
#pragma once
// The prototype creation functions of the library's blocks, by family.
#include "OXDeclarationRegistry.h"
#include "OXErrors.h"
#include "XArray.h"

// Forward declarations are enough, as both types appear here only behind pointers.
class OXBehaviorPrototype;
class OXObjectDeclaration;

// Player commands, player state and the record's life.
OXERROR CreateRestartOLCPrototype(OXBehaviorPrototype** result);
OXERROR CreateLoadOLCPrototype(OXBehaviorPrototype** result);
OXERROR CreateExitToSystemPrototype(OXBehaviorPrototype** result);
OXERROR CreateCreateNewGameInfoPrototype(OXBehaviorPrototype** result);
// Exists and Delete take the address that the creating block wrote out and compare it with the
// record the manager holds.
OXERROR CreateExistsGameInfoPrototype(OXBehaviorPrototype** result);
OXERROR CreateDeleteGameInfoPrototype(OXBehaviorPrototype** result);
OXERROR CreateLimitFrameratePrototype(OXBehaviorPrototype** result);
OXERROR CreatePlayerActivePrototype(OXBehaviorPrototype** result);
OXERROR CreateSetTaskSwitchHandlerPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetRookiePrototype(OXBehaviorPrototype** result);
OXERROR CreateIsRookiePrototype(OXBehaviorPrototype** result);

// Installed arrays.
OXERROR CreateInstallArrayPrototype(OXBehaviorPrototype** result);
OXERROR CreateWriteArrayPrototype(OXBehaviorPrototype** result);
OXERROR CreateReadArrayPrototype(OXBehaviorPrototype** result);
OXERROR CreateUninstallArrayPrototype(OXBehaviorPrototype** result);

// Display.
OXERROR CreateChangeScreenModePrototype(OXBehaviorPrototype** result);
// The list and change blocks belong to the display category, like the window activation block.
OXERROR CreateListScreenModesPrototype(OXBehaviorPrototype** result);
OXERROR CreateListDriverPrototype(OXBehaviorPrototype** result);
OXERROR CreateWindowActivatePrototype(OXBehaviorPrototype** result);

// Registry values and arrays.
OXERROR CreateSetStringValueToRegistryPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetIntegerValueToRegistryPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetFloatValueToRegistryPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetBooleanValueToRegistryPrototype(OXBehaviorPrototype** result);
OXERROR CreateGetStringValueFromRegistryPrototype(OXBehaviorPrototype** result);
OXERROR CreateGetIntegerValueFromRegistryPrototype(OXBehaviorPrototype** result);
OXERROR CreateGetFloatValueFromRegistryPrototype(OXBehaviorPrototype** result);
OXERROR CreateGetBooleanValueFromRegistryPrototype(OXBehaviorPrototype** result);
// These two handle either a single value or a whole data array, depending on a setting of the
// block.
OXERROR CreateWriteRegistryPrototype(OXBehaviorPrototype** result);
OXERROR CreateReadRegistryPrototype(OXBehaviorPrototype** result);

// The 22 game and level information blocks, declared from their own table.
void RegisterGameInfoDeclarations(XArray<OXObjectDeclaration*>* declarations);
