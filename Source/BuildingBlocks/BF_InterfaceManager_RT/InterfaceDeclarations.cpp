/*
 * Describes the library's blocks in two constant tables and registers them around the game and
 * level information blocks, whose table lies elsewhere. Each row joins a block's name,
 * description, category and GUID with its creation function, so a block is reached through its row
 * and not by a direct call from here. The single function passes the caller's array through three
 * steps, and the order of those steps, together with the order of the rows, gives the order of
 * registration. Every row has its own GUID and shares the same class id, version and author.
 */
#include "InterfaceDeclarations.h"

#include "InterfaceBlocks.h"
#include "InterfaceManagerAccess.h"
#include "PluginInfoRecord.h"

namespace {

// Before the information blocks.
const BlockDeclarationFields Leading[] = {
    { "BF Restart OLC", "Restarts OLC", InterfaceGeneralCategory, OXGUID(0x0B585F6F, 0x46253C21), OXCID_BEOBJECT,
      BlockDefaultVersion, CreateRestartOLCPrototype, LumivoreAuthorGuid, OXGUID(), InterfaceAuthorName },
    { "BF Load OLC", "Sends Load OLC", InterfaceGeneralCategory, OXGUID(0x63DD09A7, 0x567F7218), OXCID_BEOBJECT,
      BlockDefaultVersion, CreateLoadOLCPrototype, LumivoreAuthorGuid, OXGUID(), InterfaceAuthorName },
    { "BF Exit to System", "Sends Exit to System", InterfaceGeneralCategory, OXGUID(0x5BC50AF4, 0x41E92536),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateExitToSystemPrototype, LumivoreAuthorGuid, OXGUID(),
      InterfaceAuthorName },
    { "BF Install Array", "Install Array to Manager", InterfaceGeneralCategory, OXGUID(0x41F47EC4, 0x69470BBD),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateInstallArrayPrototype, LumivoreAuthorGuid, OXGUID(),
      InterfaceAuthorName },
    { "BF Write Array", "Writes Arrays to manager", InterfaceGeneralCategory, OXGUID(0x07414AF4, 0x505E52EE),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateWriteArrayPrototype, LumivoreAuthorGuid, OXGUID(),
      InterfaceAuthorName },
    { "BF Read Array", "Reads arrays from manager", InterfaceGeneralCategory, OXGUID(0x5C825017, 0x6D367973),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateReadArrayPrototype, LumivoreAuthorGuid, OXGUID(),
      InterfaceAuthorName },
    { "BF Uninstall Array", "Uninstalls Array from Manager", InterfaceGeneralCategory, OXGUID(0x77DD56CF, 0x63DC30B4),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateUninstallArrayPrototype, LumivoreAuthorGuid, OXGUID(),
      InterfaceAuthorName },
    { "BF Create new GameInfo", "Creates new GameInfo", InterfaceGeneralCategory, OXGUID(0x0A8B6C27, 0x402B43B4),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateCreateNewGameInfoPrototype, LumivoreAuthorGuid, OXGUID(),
      InterfaceAuthorName },
    { "BF Exists GameInfo ?", "Checks GameInfo", InterfaceGeneralCategory, OXGUID(0x56173AA5, 0x73FF1A7F),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateExistsGameInfoPrototype, LumivoreAuthorGuid, OXGUID(),
      InterfaceAuthorName },
    { "BF Delete GameInfo ", "Deletes GameInfo", InterfaceGeneralCategory, OXGUID(0x29F17890, 0x2E0117A2),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateDeleteGameInfoPrototype, LumivoreAuthorGuid, OXGUID(),
      InterfaceAuthorName },
    { "BF Limit Framerate", "Limits the framerate.", InterfaceGeneralCategory, OXGUID(0x12A40E8F, 0x6F2D0613),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateLimitFrameratePrototype, LumivoreAuthorGuid, OXGUID(),
      InterfaceAuthorName },
    { "BF Change ScreenMode", "Change Screenmode", InterfaceDisplayCategory, OXGUID(0x38B84D97, 0x13932F28),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateChangeScreenModePrototype, LumivoreAuthorGuid, OXGUID(),
      InterfaceAuthorName },
    { "BF List ScreenModes", "List Screenmodes", InterfaceDisplayCategory, OXGUID(0x4E7A0194, 0x040328FD),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateListScreenModesPrototype, LumivoreAuthorGuid, OXGUID(),
      InterfaceAuthorName },
    { "BF List Driver", "List Drivers", InterfaceDisplayCategory, OXGUID(0x62D00456, 0x30EB4245), OXCID_BEOBJECT,
      BlockDefaultVersion, CreateListDriverPrototype, LumivoreAuthorGuid, OXGUID(), InterfaceAuthorName },
    { "BF Window Activate?", "BF Window Activate?", InterfaceDisplayCategory, OXGUID(0x70936783, 0x7FEE4A3B),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateWindowActivatePrototype, LumivoreAuthorGuid, OXGUID(),
      InterfaceAuthorName },
    { "BF Player Active", "Check PlayerActive", InterfaceGeneralCategory, OXGUID(0x0694658D, 0x7FFD236F),
      OXCID_BEOBJECT, BlockDefaultVersion, CreatePlayerActivePrototype, LumivoreAuthorGuid, OXGUID(),
      InterfaceAuthorName },
    { "BF Set TaskSwitchHandler", "Sends Set TaskSwitchHandler", InterfaceGeneralCategory,
      OXGUID(0x10043A79, 0x03BA2461), OXCID_BEOBJECT, BlockDefaultVersion, CreateSetTaskSwitchHandlerPrototype,
      LumivoreAuthorGuid, OXGUID(), InterfaceAuthorName },
};

// After them.
const BlockDeclarationFields Trailing[] = {
    { "BF Set String Value To Registry", "Writes a string value to the registry", InterfaceRegistryCategory,
      OXGUID(0x74A35F75, 0x3AD00FAA), OXCID_BEOBJECT, BlockDefaultVersion, CreateSetStringValueToRegistryPrototype,
      LumivoreAuthorGuid, OXGUID(), InterfaceAuthorName },
    { "BF Set Integer Value To Registry", "Writes an integer value to the registry", InterfaceRegistryCategory,
      OXGUID(0x175C07D1, 0x1D235544), OXCID_BEOBJECT, BlockDefaultVersion, CreateSetIntegerValueToRegistryPrototype,
      LumivoreAuthorGuid, OXGUID(), InterfaceAuthorName },
    { "BF Set Float Value To Registry", "Writes a Float value to the registry", InterfaceRegistryCategory,
      OXGUID(0x0060522F, 0x041D4C1F), OXCID_BEOBJECT, BlockDefaultVersion, CreateSetFloatValueToRegistryPrototype,
      LumivoreAuthorGuid, OXGUID(), InterfaceAuthorName },
    { "BF Set Boolean Value To Registry", "Writes a Boolean value to the registry", InterfaceRegistryCategory,
      OXGUID(0x69FB3783, 0x50262517), OXCID_BEOBJECT, BlockDefaultVersion, CreateSetBooleanValueToRegistryPrototype,
      LumivoreAuthorGuid, OXGUID(), InterfaceAuthorName },
    { "BF Get String Value From Registry", "Reads a string value from the registry", InterfaceRegistryCategory,
      OXGUID(0x75FF55A7, 0x378205D0), OXCID_BEOBJECT, BlockDefaultVersion, CreateGetStringValueFromRegistryPrototype,
      LumivoreAuthorGuid, OXGUID(), InterfaceAuthorName },
    { "BF Get Integer Value From Registry", "Reads an integer value from the registry", InterfaceRegistryCategory,
      OXGUID(0x50C02B30, 0x2E5A2EDA), OXCID_BEOBJECT, BlockDefaultVersion, CreateGetIntegerValueFromRegistryPrototype,
      LumivoreAuthorGuid, OXGUID(), InterfaceAuthorName },
    { "BF Get Float Value From Registry", "Reads a Float value from the registry", InterfaceRegistryCategory,
      OXGUID(0x00FE6FE4, 0x12A66150), OXCID_BEOBJECT, BlockDefaultVersion, CreateGetFloatValueFromRegistryPrototype,
      LumivoreAuthorGuid, OXGUID(), InterfaceAuthorName },
    { "BF Get Boolean Value From Registry", "Reads a Boolean value from the registry", InterfaceRegistryCategory,
      OXGUID(0x5ACE7E01, 0x199B76FD), OXCID_BEOBJECT, BlockDefaultVersion, CreateGetBooleanValueFromRegistryPrototype,
      LumivoreAuthorGuid, OXGUID(), InterfaceAuthorName },
    { "BF_WriteRegistry", "Writes a value to the registry", InterfaceRegistryCategory, OXGUID(0x7AA8084E, 0x1EE229B7),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateWriteRegistryPrototype, LumivoreAuthorGuid, OXGUID(),
      InterfaceAuthorName },
    { "BF_ReadRegistry", "Reads a value from the registry", InterfaceRegistryCategory, OXGUID(0x460044B5, 0x6E927B66),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateReadRegistryPrototype, LumivoreAuthorGuid, OXGUID(),
      InterfaceAuthorName },
    { "BF Set Rookie", "Set PlayerRookie", InterfaceGeneralCategory, OXGUID(0x77DE64DF, 0x694F141F), OXCID_BEOBJECT,
      BlockDefaultVersion, CreateSetRookiePrototype, LumivoreAuthorGuid, OXGUID(), InterfaceAuthorName },
    { "BF Is Rookie", "Check PlayerRookie", InterfaceGeneralCategory, OXGUID(0x6DC06ABB, 0x44451DE5), OXCID_BEOBJECT,
      BlockDefaultVersion, CreateIsRookiePrototype, LumivoreAuthorGuid, OXGUID(), InterfaceAuthorName },
};

} // namespace

// Hands the same array to three steps in turn: 17 leading rows, 22 information blocks and 12
// trailing rows, which makes the 51 declarations that the header speaks of. The tables are
// constant and nothing is remembered between calls, so a second call with the same array would go
// through all the rows again. A block added to either table changes the total, and the header's
// number has to follow it.
void RegisterInterfaceManagerDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    // The table is passed without a count, so a new row needs no other change here. It does move
    // the later blocks: with 17 rows the information blocks start at the 18th place, with 18 rows
    // they would start at the 19th.
    RegisterDeclarationRows(declarations, Leading);
    // These take places 18 to 39 of the order. They are kept between the two tables, so a new
    // block of another family belongs in Leading or Trailing, according to the side on which it is
    // to appear.
    RegisterGameInfoDeclarations(declarations);
    // Places 40 to 51: first the ten registry blocks, then the two rookie blocks, which are in the
    // general category although they stand in this table. The category comes from the row itself,
    // so a row's place in the tables affects only the order and not where the block is listed.
    RegisterDeclarationRows(declarations, Trailing);
}
