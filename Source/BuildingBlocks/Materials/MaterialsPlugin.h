#pragma once
// The material library's one plug-in record, whatever the index, its 44
// declarations in the order compositions and the plug-in manager see them,
// and the three parameter types its init callback registers; the exit
// callback removes two of them and leaves the unnamed mapping-options flags
// registered.
#include "OXDefines.h"
#include "XArray.h"

class OXContext;
class OXObjectDeclaration;
struct OXPluginInfo;

constexpr OXGUID MATERIALS_PLUGIN_GUID(0x4C47773A, 0x108369AE);
constexpr OXGUID MATERIALS_TYPE_WRITEMODE(0x675E3903, 0x7A06003C);
constexpr OXGUID MATERIALS_TYPE_MAPPINGOPTIONS(0x11416CD2, 0x293C701E);
constexpr OXGUID MATERIALS_TYPE_VIDEOFORMAT(0x2C1E5D83, 0x37B9284B);

int GetMaterialsInfoCount();
OXPluginInfo* GetMaterialsInfo(int index);
void RegisterMaterialsDeclarations(XArray<OXObjectDeclaration*>* declarations);
OXERROR MaterialsInit(OXContext* context);
OXERROR MaterialsExit(OXContext* context);
