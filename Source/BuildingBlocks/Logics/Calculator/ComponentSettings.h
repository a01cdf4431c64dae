#pragma once
// The seven kinds of composite values whose components "Modify Component"
// replaces, each with the hidden flags type that tells which components an
// author chose: the table of their components and the registration of the
// flags types.
#include <cstdint>

#include "OXDefines.h"

class OXContext;

constexpr OXGUID LOGICS_TYPE_MODIFY2DVECTORSETTINGS(0x741F6152, 0x574D1DC0);
constexpr OXGUID LOGICS_TYPE_MODIFYBOXSETTINGS(0x741F6152, 0x574D1DC1);
constexpr OXGUID LOGICS_TYPE_MODIFYCOLORSETTINGS(0x741F6152, 0x574D1DC2);
constexpr OXGUID LOGICS_TYPE_MODIFYEULERANGLESSETTINGS(0x741F6152, 0x574D1DC3);
constexpr OXGUID LOGICS_TYPE_MODIFYQUATERNIONSETTINGS(0x741F6152, 0x574D1DC4);
constexpr OXGUID LOGICS_TYPE_MODIFYRECTSETTINGS(0x741F6152, 0x574D1DC5);
constexpr OXGUID LOGICS_TYPE_MODIFYVECTORSETTINGS(0x741F6152, 0x574D1DC6);

// A setting value: the row's code in bits 28 to 31 (0 stands for the vector
// row), the chosen components' flags below.
constexpr uint32_t ModifyComponentCodeMask = 0xF0000000;
constexpr uint32_t ModifyComponentFlagsMask = 0x0FFFFFFF;

// One component of a kind of value: where its floats lie in the value.
struct ModifyComponent
{
    uint32_t Flag;
    const char* Name;
    OXGUID Type;
    int Offset;
    int Floats;
};

struct ModifyComponentRow
{
    OXGUID ValueType;
    OXGUID SettingsType;
    uint32_t Code;
    int ComponentCount;
    ModifyComponent Components[4];
    // The value the components are written into before "Vin" is read over it.
    int ValueFloats;
    float Start[6];
};

struct ModifyComponentTable
{
    static constexpr int RowCount = 7;
    ModifyComponentRow Rows[RowCount];

    // The row of a setting value's code, or null for a code of no row.
    const ModifyComponentRow* RowOfCode(uint32_t value) const;
    // The row serving the value type, or null.
    const ModifyComponentRow* RowOfType(OXGUID valueType) const;
    const ModifyComponentRow& VectorRow() const { return Rows[RowCount - 1]; }
};

// The one table; component types are named by GUID, the same in every context.
const ModifyComponentTable& ComponentTable();

// Registers the seven flags types in the table's order and hides each.
void RegisterComponentSettingsTypes(OXContext* context);
void UnregisterComponentSettingsTypes(OXContext* context);
