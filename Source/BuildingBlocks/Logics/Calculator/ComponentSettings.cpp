#include "ComponentSettings.h"

#include "LogicsTypes.h"
#include "OXContext.h"
#include "OXParameterManager.h"

namespace {

struct SettingsType
{
    OXGUID Guid;
    const char* Name;
    const char* Flags;
};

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

} // namespace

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

void UnregisterComponentSettingsTypes(OXContext* context)
{
    OXParameterManager* manager = context ? context->GetParameterManager() : nullptr;
    if (!manager)
        return;
    for (const SettingsType& type : SettingsTypes)
        manager->UnRegisterParameterType(type.Guid);
}
