#pragma once
// One-shot blocks over engine-wide settings: every limit of the time
// manager at once ("Time Settings"), the kind of render driver in use
// ("Hardware Level"), a line on the console ("Output To Console"), small
// values in the user's configuration store ("Read Config", "Write Config")
// and the sound manager's listener factors ("Set Listener Properties").
#include "OXBehaviorPrototype.h"
#include "OXDefines.h"

struct OXBehaviorContext;
struct OXRenderDriverDesc;

constexpr OXGUID TimeSettingsGuid(0x060A0F8C, 0x09203B5F);
constexpr OXGUID HardwareLevelGuid(0x1B241485, 0x1F572AAC);
constexpr OXGUID OutputToConsoleGuid(0x18655B3F, 0x68291DC3);
constexpr OXGUID ReadConfigGuid(0x4A888D94, 0x21CCCCFA);
constexpr OXGUID WriteConfigGuid(0x4A797D94, 0x21AB5CFA);
constexpr OXGUID SetListenerPropertiesGuid(0xBCFDE546, 0xFEEFD18B);

// The "Rasterizer Api" value of a driver: OpenGL for that family, else the
// DirectX level of the capability flags; never DirectX 9.
int RasterizerApiOf(const OXRenderDriverDesc& driver);

OXERROR CreateTimeSettingsPrototype(OXBehaviorPrototype** result);
OXERROR CreateHardwareLevelPrototype(OXBehaviorPrototype** result);
OXERROR CreateOutputToConsolePrototype(OXBehaviorPrototype** result);
OXERROR CreateReadConfigPrototype(OXBehaviorPrototype** result);
OXERROR CreateWriteConfigPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetListenerPropertiesPrototype(OXBehaviorPrototype** result);

int RunTimeSettings(const OXBehaviorContext& context);
int RunHardwareLevel(const OXBehaviorContext& context);
int RunOutputToConsole(const OXBehaviorContext& context);
int RunReadConfig(const OXBehaviorContext& context);
int RunWriteConfig(const OXBehaviorContext& context);
int RunSetListenerProperties(const OXBehaviorContext& context);
