#pragma once
// The parameter types the library registers in every context, and the
// class types of the render engine that its blocks declare by the GUIDs
// compositions store.
#include "OXDefines.h"

class OXContext;

constexpr OXGUID LOGICS_TYPE_INTERSECTIONPRECISION(0x6CF55733, 0x5AF72DAE);
constexpr OXGUID LOGICS_TYPE_RECTANGLEMODE(0x5A6A3BD9, 0x07E2797D);
constexpr OXGUID LOGICS_TYPE_PROXIMITY(0x7FFF5699, 0x7571336D);

constexpr OXGUID LOGICS_CLASSTYPE_3DENTITY(0x5B8A05D5, 0x31EA28D4);

// Enumerations of the engine core that the blocks declare parameters of.
constexpr OXGUID LOGICS_TYPE_COMPARISONOPERATOR(0x79B90856, 0x75D070FF);
constexpr OXGUID LOGICS_TYPE_BINARYOPERATOR(0x2CE46C85, 0x4B791332);
constexpr OXGUID LOGICS_TYPE_ARRAYCOLUMNTYPE(0x615D017C, 0x54A9524F);

// The plug-in's init callback: registers the ten types and hides nine of
// them from type lists. Registration results are not tested: a GUID already
// taken leaves the type registered first, which is then the one hidden.
OXERROR LogicsInit(OXContext* context);
// The plug-in's exit callback: unregisters the ten types by GUID.
OXERROR LogicsExit(OXContext* context);

// Marks the type as not to be shown in type lists.
void HideParameterType(OXContext* context, OXGUID type);
