#include "InterfaceDeclarations.h"

#include "InterfaceBlock.h"
#include "InterfaceBlocks.h"
#include "OXDeclarationRegistry.h"

namespace {

struct Sheet
{
    const char* Name;
    const char* Description;
    const char* Category;
    OXGUID Guid;
    OXPrototypeCreateFunction Create;
};

// Before the information blocks.
const Sheet Leading[] = {
    {"BF Restart OLC", "Restarts OLC", InterfaceGeneralCategory, OXGUID(0x0B585F6F, 0x46253C21),
     CreateRestartOLCPrototype},
    {"BF Load OLC", "Sends Load OLC", InterfaceGeneralCategory, OXGUID(0x63DD09A7, 0x567F7218),
     CreateLoadOLCPrototype},
    {"BF Exit to System", "Sends Exit to System", InterfaceGeneralCategory, OXGUID(0x5BC50AF4, 0x41E92536),
     CreateExitToSystemPrototype},
    {"BF Install Array", "Install Array to Manager", InterfaceGeneralCategory, OXGUID(0x41F47EC4, 0x69470BBD),
     CreateInstallArrayPrototype},
    {"BF Write Array", "Writes Arrays to manager", InterfaceGeneralCategory, OXGUID(0x07414AF4, 0x505E52EE),
     CreateWriteArrayPrototype},
    {"BF Read Array", "Reads arrays from manager", InterfaceGeneralCategory, OXGUID(0x5C825017, 0x6D367973),
     CreateReadArrayPrototype},
    {"BF Uninstall Array", "Uninstalls Array from Manager", InterfaceGeneralCategory,
     OXGUID(0x77DD56CF, 0x63DC30B4), CreateUninstallArrayPrototype},
    {"BF Create new GameInfo", "Creates new GameInfo", InterfaceGeneralCategory, OXGUID(0x0A8B6C27, 0x402B43B4),
     CreateCreateNewGameInfoPrototype},
    {"BF Exists GameInfo ?", "Checks GameInfo", InterfaceGeneralCategory, OXGUID(0x56173AA5, 0x73FF1A7F),
     CreateExistsGameInfoPrototype},
    {"BF Delete GameInfo ", "Deletes GameInfo", InterfaceGeneralCategory, OXGUID(0x29F17890, 0x2E0117A2),
     CreateDeleteGameInfoPrototype},
    {"BF Limit Framerate", "Limits the framerate.", InterfaceGeneralCategory, OXGUID(0x12A40E8F, 0x6F2D0613),
     CreateLimitFrameratePrototype},
    {"BF Change ScreenMode", "Change Screenmode", InterfaceDisplayCategory, OXGUID(0x38B84D97, 0x13932F28),
     CreateChangeScreenModePrototype},
    {"BF List ScreenModes", "List Screenmodes", InterfaceDisplayCategory, OXGUID(0x4E7A0194, 0x040328FD),
     CreateListScreenModesPrototype},
    {"BF List Driver", "List Drivers", InterfaceDisplayCategory, OXGUID(0x62D00456, 0x30EB4245),
     CreateListDriverPrototype},
    {"BF Window Activate?", "BF Window Activate?", InterfaceDisplayCategory, OXGUID(0x70936783, 0x7FEE4A3B),
     CreateWindowActivatePrototype},
    {"BF Player Active", "Check PlayerActive", InterfaceGeneralCategory, OXGUID(0x0694658D, 0x7FFD236F),
     CreatePlayerActivePrototype},
    {"BF Set TaskSwitchHandler", "Sends Set TaskSwitchHandler", InterfaceGeneralCategory,
     OXGUID(0x10043A79, 0x03BA2461), CreateSetTaskSwitchHandlerPrototype},
};

// After them.
const Sheet Trailing[] = {
    {"BF Set String Value To Registry", "Writes a string value to the registry", InterfaceRegistryCategory,
     OXGUID(0x74A35F75, 0x3AD00FAA), CreateSetStringValueToRegistryPrototype},
    {"BF Set Integer Value To Registry", "Writes an integer value to the registry", InterfaceRegistryCategory,
     OXGUID(0x175C07D1, 0x1D235544), CreateSetIntegerValueToRegistryPrototype},
    {"BF Set Float Value To Registry", "Writes a Float value to the registry", InterfaceRegistryCategory,
     OXGUID(0x0060522F, 0x041D4C1F), CreateSetFloatValueToRegistryPrototype},
    {"BF Set Boolean Value To Registry", "Writes a Boolean value to the registry", InterfaceRegistryCategory,
     OXGUID(0x69FB3783, 0x50262517), CreateSetBooleanValueToRegistryPrototype},
    {"BF Get String Value From Registry", "Reads a string value from the registry", InterfaceRegistryCategory,
     OXGUID(0x75FF55A7, 0x378205D0), CreateGetStringValueFromRegistryPrototype},
    {"BF Get Integer Value From Registry", "Reads an integer value from the registry", InterfaceRegistryCategory,
     OXGUID(0x50C02B30, 0x2E5A2EDA), CreateGetIntegerValueFromRegistryPrototype},
    {"BF Get Float Value From Registry", "Reads a Float value from the registry", InterfaceRegistryCategory,
     OXGUID(0x00FE6FE4, 0x12A66150), CreateGetFloatValueFromRegistryPrototype},
    {"BF Get Boolean Value From Registry", "Reads a Boolean value from the registry", InterfaceRegistryCategory,
     OXGUID(0x5ACE7E01, 0x199B76FD), CreateGetBooleanValueFromRegistryPrototype},
    {"BF_WriteRegistry", "Writes a value to the registry", InterfaceRegistryCategory, OXGUID(0x7AA8084E, 0x1EE229B7),
     CreateWriteRegistryPrototype},
    {"BF_ReadRegistry", "Reads a value from the registry", InterfaceRegistryCategory, OXGUID(0x460044B5, 0x6E927B66),
     CreateReadRegistryPrototype},
    {"BF Set Rookie", "Set PlayerRookie", InterfaceGeneralCategory, OXGUID(0x77DE64DF, 0x694F141F),
     CreateSetRookiePrototype},
    {"BF Is Rookie", "Check PlayerRookie", InterfaceGeneralCategory, OXGUID(0x6DC06ABB, 0x44451DE5),
     CreateIsRookiePrototype},
};

} // namespace

void RegisterInterfaceManagerDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    for (const Sheet& sheet : Leading)
        StoreInterfaceDeclaration(declarations, sheet.Name, sheet.Description, sheet.Category, sheet.Guid, sheet.Create);
    RegisterGameInfoDeclarations(declarations);
    for (const Sheet& sheet : Trailing)
        StoreInterfaceDeclaration(declarations, sheet.Name, sheet.Description, sheet.Category, sheet.Guid, sheet.Create);
}
