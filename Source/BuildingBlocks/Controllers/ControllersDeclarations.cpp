/*
 * Holds the table of controller blocks and hands it to the shared row registration, which makes
 * and stores a declaration for each row. A row pairs a block's texts and GUID with the function
 * that builds its prototype; here that function is only stored as a pointer, not called. The rows
 * are positional initialisers, so their values must follow the member order of
 * BlockDeclarationFields. AuthorName is the last member and is left out of the rows, so it keeps
 * its default.
 */
#include "ControllersDeclarations.h"

#include "OXInputManager.h"
#include "PluginInfoRecord.h"

namespace {

// Rows share these constants, so changing one moves each block of that category.
// ControllersDeclaration.h spells the same three texts under other names, and nothing but care
// keeps the two sets equal.
constexpr const char* JoystickCategory = "Controllers/Joystick";
constexpr const char* KeyboardCategory = "Controllers/Keyboard";
constexpr const char* MouseCategory = "Controllers/Mouse";

// The library's blocks in the order it stores them; every one needs the
// input manager.
const BlockDeclarationFields Declarations[] = {
    { "Joystick Controller", "Sends standard joystick messages to the building block owner.", JoystickCategory,
      OXGUID(0x0085EBC1, 0x21935422), OXCID_BEOBJECT, BlockDefaultVersion, CreateJoystickControllerPrototype,
      LumivoreAuthorGuid, INPUT_MANAGER_GUID },
    { "Joystick Mapper", "Binds specific messages to joystick commands.", JoystickCategory,
      OXGUID(0x03ED1BEA, 0x25692ECC), OXCID_BEOBJECT, BlockDefaultVersion, CreateJoystickMapperPrototype,
      LumivoreAuthorGuid, INPUT_MANAGER_GUID },
    { "Joystick Waiter", "Activates different outputs according to Joystick commands.", JoystickCategory,
      OXGUID(0x012D010B, 0x013D010B), OXCID_BEOBJECT, 0x00020000, CreateJoystickWaiterPrototype, LumivoreAuthorGuid,
      INPUT_MANAGER_GUID },
    { "Key Event", "Activates one output when a specific key is pressed and a different output when the released.",
      KeyboardCategory, OXGUID(0x1AF2274B, 0x6B8C1524), OXCID_BEOBJECT, BlockDefaultVersion, CreateKeyEventPrototype,
      LumivoreAuthorGuid, INPUT_MANAGER_GUID },
    { "Key Waiter", "Waits for a key to be pressed.", KeyboardCategory, OXGUID(0x016D010B, 0x017D010B), OXCID_BEOBJECT,
      BlockDefaultVersion, CreateKeyWaiterPrototype, LumivoreAuthorGuid, INPUT_MANAGER_GUID },
    { "Keyboard Controller", "Emulates joystick messages using the keyboard.", KeyboardCategory,
      OXGUID(0x43F1D000, 0x1A2B3C4D), OXCID_BEOBJECT, BlockDefaultVersion, CreateKeyboardControllerPrototype,
      LumivoreAuthorGuid, INPUT_MANAGER_GUID },
    { "Keyboard Mapper", "Binds specific messages to keyboard keys.", KeyboardCategory, OXGUID(0x053B2BDE, 0x2F8F1D74),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateKeyboardMapperPrototype, LumivoreAuthorGuid, INPUT_MANAGER_GUID },
    { "Switch On Key", "Activates the appropriate output when receiving a Key.", KeyboardCategory,
      OXGUID(0x1F49612E, 0x6CD63DE0), OXCID_BEOBJECT, BlockDefaultVersion, CreateSwitchOnKeyPrototype,
      LumivoreAuthorGuid, INPUT_MANAGER_GUID },
    { "Input String", "Captures text entered by user.", KeyboardCategory, OXGUID(0x693E7E4B, 0x100104C4),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateInputStringPrototype, LumivoreAuthorGuid, INPUT_MANAGER_GUID },
    { "Get Mouse Position", "Gets the position of the mouse.", MouseCategory, OXGUID(0x5B1F1381, 0x5C640372),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateGetMousePositionPrototype, LumivoreAuthorGuid, INPUT_MANAGER_GUID },
    { "Get Mouse Displacement", "Gets the mouse relative movement.", MouseCategory, OXGUID(0x32D26C84, 0x3C741F89),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateGetMouseDisplacementPrototype, LumivoreAuthorGuid,
      INPUT_MANAGER_GUID },
    { "Mouse Waiter", "Activates different outputs according to mouse actions.", MouseCategory,
      OXGUID(0x014D010B, 0x015D010B), OXCID_BEOBJECT, BlockDefaultVersion, CreateMouseWaiterPrototype,
      LumivoreAuthorGuid, INPUT_MANAGER_GUID },
};

} // namespace

void RegisterControllersDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    // The span takes its length from the array, so a new row is registered without a count to
    // update.
    RegisterDeclarationRows(declarations, Declarations);
}

void DeclareOnOff(OXBehaviorPrototype& prototype)
{
    // Declared in this order, the pins get the numbers 0 and 1 that InputString.cpp uses as
    // OnInput and OffInput. A prototype should call this before it declares other inputs, or the
    // numbers shift.
    prototype.DeclareInput("On");
    prototype.DeclareInput("Off");
}
