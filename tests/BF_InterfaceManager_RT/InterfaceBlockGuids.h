/*
 * Names the blocks for the test files, which pass these constants to Block to have one made. A
 * GUID is two 32-bit words and must equal the one the library declares, or the block is not found.
 * The constants are constexpr at namespace scope and so have internal linkage, which lets several
 * test files include them without clashing definitions.
 */
#pragma once
// The declaration GUIDs of the blocks the tests make.
#include "OXDefines.h"

namespace interfacetests {

constexpr OXGUID RestartOLCGuid(0x0B585F6F, 0x46253C21);
constexpr OXGUID LoadOLCGuid(0x63DD09A7, 0x567F7218);
constexpr OXGUID ExitToSystemGuid(0x5BC50AF4, 0x41E92536);
constexpr OXGUID InstallArrayGuid(0x41F47EC4, 0x69470BBD);
constexpr OXGUID WriteArrayGuid(0x07414AF4, 0x505E52EE);
constexpr OXGUID ReadArrayGuid(0x5C825017, 0x6D367973);
constexpr OXGUID UninstallArrayGuid(0x77DD56CF, 0x63DC30B4);
constexpr OXGUID CreateNewGameInfoGuid(0x0A8B6C27, 0x402B43B4);
constexpr OXGUID ExistsGameInfoGuid(0x56173AA5, 0x73FF1A7F);
constexpr OXGUID DeleteGameInfoGuid(0x29F17890, 0x2E0117A2);
constexpr OXGUID LimitFramerateGuid(0x12A40E8F, 0x6F2D0613);
constexpr OXGUID ChangeScreenModeGuid(0x38B84D97, 0x13932F28);
constexpr OXGUID ListScreenModesGuid(0x4E7A0194, 0x040328FD);
constexpr OXGUID ListDriverGuid(0x62D00456, 0x30EB4245);
constexpr OXGUID WindowActivateGuid(0x70936783, 0x7FEE4A3B);
constexpr OXGUID SetRookieGuid(0x77DE64DF, 0x694F141F);
constexpr OXGUID SetTaskSwitchHandlerGuid(0x10043A79, 0x03BA2461);
// From here to SetLevelReachedGuid the same values also stand as literals in the table of abort
// codes in InterfaceMessagesTest.cpp, so a change has to be made in both places.
constexpr OXGUID GetGameBonusGuid(0x12480CB5, 0x4816349F);
constexpr OXGUID GetGameNameGuid(0x39B21B0C, 0x5DB65810);
constexpr OXGUID SetGameNameGuid(0x30641426, 0x12403BB9);
constexpr OXGUID SetGameScoreGuid(0x2A5A3D0B, 0x04E6466C);
constexpr OXGUID GetGameDataGuid(0x16875322, 0x72422C5C);
constexpr OXGUID SetLevelDataGuid(0x02030EA1, 0x30182971);
constexpr OXGUID GetLevelDataGuid(0x6BCA40F9, 0x42641A24);
constexpr OXGUID GetLevelIDGuid(0x649011FE, 0x437D5918);
constexpr OXGUID GetLevelScoreGuid(0x7FE65A65, 0x490A49B5);
constexpr OXGUID SetLevelReachedGuid(0x0CF151B2, 0x0B1B6001);
// The four setters take value, key text and value name as inputs 0 to 2; the getters below take
// key text and name and give the value on output 0.
constexpr OXGUID SetStringValueGuid(0x74A35F75, 0x3AD00FAA);
constexpr OXGUID SetIntegerValueGuid(0x175C07D1, 0x1D235544);
constexpr OXGUID SetFloatValueGuid(0x0060522F, 0x041D4C1F);
constexpr OXGUID SetBooleanValueGuid(0x69FB3783, 0x50262517);
constexpr OXGUID GetStringValueGuid(0x75FF55A7, 0x378205D0);
constexpr OXGUID GetIntegerValueGuid(0x50C02B30, 0x2E5A2EDA);
constexpr OXGUID GetFloatValueGuid(0x00FE6FE4, 0x12A66150);
constexpr OXGUID GetBooleanValueGuid(0x5ACE7E01, 0x199B76FD);
constexpr OXGUID WriteRegistryGuid(0x7AA8084E, 0x1EE229B7);
constexpr OXGUID ReadRegistryGuid(0x460044B5, 0x6E927B66);

} // namespace interfacetests
