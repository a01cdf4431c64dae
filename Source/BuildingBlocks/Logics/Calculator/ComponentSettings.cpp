/*
 * Holds the fixed data that ties each kind of composite value to its flags type, its components
 * and its starting floats, and answers lookups in it. A setting value finds its row through the
 * code in its top four bits, a value type through its GUID, and both searches hand out pointers
 * into one constant table that callers neither free nor change. A separate list gives the names
 * and flag strings under which the flags types are registered with a context's parameter manager
 * and later taken out again.
 */
#include "ComponentSettings.h"

#include "LogicsTypes.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterManager.h"

namespace {

// One flags type as the parameter manager is told about it. Flags is a comma-separated list of
// name=value pairs.
struct SettingsType
{
    OXGUID Guid;
    const char* Name;
    const char* Flags;
};

// Each value in a flags string has to equal the Flag of the same component in the table below,
// since a setting value carries only the number. For a colour, R and B chosen together give 1 + 16
// = 17.
constexpr SettingsType SettingsTypes[] = {
    { LOGICS_TYPE_MODIFY2DVECTORSETTINGS, "Modify 2DVector Settings", "Modify X=1,Modify Y=4" },
    { LOGICS_TYPE_MODIFYBOXSETTINGS, "Modify Box Settings", "Modify Min=1,Modify Max=4" },
    { LOGICS_TYPE_MODIFYCOLORSETTINGS, "Modify Color Settings", "Modify R=1,Modify G=4,Modify B=16,Modify Alpha=64" },
    { LOGICS_TYPE_MODIFYEULERANGLESSETTINGS, "Modify EulerAngles Settings",
      "Modify Angle1=1,Modify Angle2=4,Modify Angle3=16" },
    { LOGICS_TYPE_MODIFYQUATERNIONSETTINGS, "Modify Quaternion Settings",
      "Modify X=1,Modify Y=4,Modify Z=16,Modify W=64" },
    { LOGICS_TYPE_MODIFYRECTSETTINGS, "Modify Rect Settings", "Modify TopLeft=1,Modify BottomRight=4" },
    { LOGICS_TYPE_MODIFYVECTORSETTINGS, "Modify Vector Settings", "Modify X=1,Modify Y=4,Modify Z=16" },
};

// The empty box is an inverted one: its Max corner starts at minus this value and its Min corner
// at plus this value.
constexpr float Huge = 1000000.0f;

// A box is its Max corner, then its Min corner; it starts empty.
constexpr ModifyComponentTable Table = { {
    { OXTYPE_2DVECTOR, LOGICS_TYPE_MODIFY2DVECTORSETTINGS, 0x10000000, 2,
      { { 1, "X", OXTYPE_FLOAT, 0, 1 }, { 4, "Y", OXTYPE_FLOAT, 1, 1 } }, 2, { 0.0f, 0.0f } },
    { OXTYPE_BOX, LOGICS_TYPE_MODIFYBOXSETTINGS, 0x20000000, 2,
      { { 1, "Min", OXTYPE_VECTOR, 3, 3 }, { 4, "Max", OXTYPE_VECTOR, 0, 3 } }, 6,
      { -Huge, -Huge, -Huge, Huge, Huge, Huge } },
    { OXTYPE_COLOR, LOGICS_TYPE_MODIFYCOLORSETTINGS, 0x30000000, 4,
      { { 1, "R", OXTYPE_FLOAT, 0, 1 }, { 4, "G", OXTYPE_FLOAT, 1, 1 }, { 16, "B", OXTYPE_FLOAT, 2, 1 },
        { 64, "Alpha", OXTYPE_FLOAT, 3, 1 } },
      4, { 0.0f, 0.0f, 0.0f, 0.0f } },
    { OXTYPE_EULERANGLES, LOGICS_TYPE_MODIFYEULERANGLESSETTINGS, 0x40000000, 3,
      { { 1, "Angle 1", OXTYPE_ANGLE, 0, 1 }, { 4, "Angle 2", OXTYPE_ANGLE, 1, 1 },
        { 16, "Angle 3", OXTYPE_ANGLE, 2, 1 } },
      3, { 0.0f, 0.0f, 0.0f } },
    { OXTYPE_QUATERNION, LOGICS_TYPE_MODIFYQUATERNIONSETTINGS, 0x50000000, 4,
      { { 1, "X", OXTYPE_FLOAT, 0, 1 }, { 4, "Y", OXTYPE_FLOAT, 1, 1 }, { 16, "Z", OXTYPE_FLOAT, 2, 1 },
        { 64, "W", OXTYPE_FLOAT, 3, 1 } },
      4, { 0.0f, 0.0f, 0.0f, 1.0f } },
    // Without a readable "Vin" a rectangle starts at zeros.
    { OXTYPE_RECT, LOGICS_TYPE_MODIFYRECTSETTINGS, 0x60000000, 2,
      { { 1, "TopLeft", OXTYPE_2DVECTOR, 0, 2 }, { 4, "BottomRight", OXTYPE_2DVECTOR, 2, 2 } }, 4,
      { 0.0f, 0.0f, 0.0f, 0.0f } },
    { OXTYPE_VECTOR, LOGICS_TYPE_MODIFYVECTORSETTINGS, 0x70000000, 3,
      { { 1, "X", OXTYPE_FLOAT, 0, 1 }, { 4, "Y", OXTYPE_FLOAT, 1, 1 }, { 16, "Z", OXTYPE_FLOAT, 2, 1 } }, 3,
      { 0.0f, 0.0f, 0.0f } },
} };

} // namespace

// Only the top four bits choose the row: 0x70000005 gives code 0x70000000, the vector row, and
// leaves 5, X and Y, as flags. A code without a row, such as 0x80000000, gives null, so callers
// must check.
const ModifyComponentRow* ModifyComponentTable::RowOfCode(uint32_t value) const
{
    const uint32_t code = value & ModifyComponentCodeMask;
    // A bare 5 has code 0 and is also read as a vector setting. VectorRow takes the last row, so
    // the vector row must stay at the end of the table.
    if (code == 0)
        return &VectorRow();
    for (const ModifyComponentRow& row : Rows)
        if (row.Code == code)
            return &row;
    return nullptr;
}

// Compares the GUID of the value itself, not that of its flags type; a type outside the table
// gives null.
const ModifyComponentRow* ModifyComponentTable::RowOfType(OXGUID valueType) const
{
    for (const ModifyComponentRow& row : Rows)
        if (row.ValueType == valueType)
            return &row;
    return nullptr;
}

const ModifyComponentTable& ComponentTable() { return Table; }

// Does nothing without a context or a parameter manager. Hiding is a second pass, so it starts
// only once all the types are registered.
void RegisterComponentSettingsTypes(OXContext* context)
{
    OXParameterManager* manager = context ? context->GetParameterManager() : nullptr;
    if (!manager)
        return;
    for (const SettingsType& type : SettingsTypes)
        manager->RegisterNewFlags(type.Guid, type.Name, type.Flags);
    for (const SettingsType& type : SettingsTypes)
        HideParameterType(context, type.Guid);
}

// Takes out by GUID what the registration put in, and likewise does nothing without a context or
// manager.
void UnregisterComponentSettingsTypes(OXContext* context)
{
    OXParameterManager* manager = context ? context->GetParameterManager() : nullptr;
    if (!manager)
        return;
    for (const SettingsType& type : SettingsTypes)
        manager->UnRegisterParameterType(type.Guid);
}
