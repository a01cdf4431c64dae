#pragma once
// The seven hidden flags types that tell which components of a composite
// value an author chose to modify, one per kind of value.
#include "OXDefines.h"

class OXContext;

constexpr OXGUID LOGICS_TYPE_MODIFY2DVECTORSETTINGS(0x741F6152, 0x574D1DC0);
constexpr OXGUID LOGICS_TYPE_MODIFYBOXSETTINGS(0x741F6152, 0x574D1DC1);
constexpr OXGUID LOGICS_TYPE_MODIFYCOLORSETTINGS(0x741F6152, 0x574D1DC2);
constexpr OXGUID LOGICS_TYPE_MODIFYEULERANGLESSETTINGS(0x741F6152, 0x574D1DC3);
constexpr OXGUID LOGICS_TYPE_MODIFYQUATERNIONSETTINGS(0x741F6152, 0x574D1DC4);
constexpr OXGUID LOGICS_TYPE_MODIFYRECTSETTINGS(0x741F6152, 0x574D1DC5);
constexpr OXGUID LOGICS_TYPE_MODIFYVECTORSETTINGS(0x741F6152, 0x574D1DC6);

// Registers the seven types in their order and hides each.
void RegisterComponentSettingsTypes(OXContext* context);
void UnregisterComponentSettingsTypes(OXContext* context);
