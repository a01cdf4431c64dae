#include "DatabaseBlocks.h"

#include "BlockDeclaration.h"
#include "DatabaseManager.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXBehaviorPrototype.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXDeclarationRegistry.h"
#include "OXErrors.h"
#include "OXParameterIn.h"

namespace {

constexpr const char* DatabaseCategory = "BF Database";

DatabaseManager* FindDatabaseManager(OXContext* context)
{
    return static_cast<DatabaseManager*>(context->GetManagerByGuid(BF_DATABASE_MANAGER_GUID));
}

// A Boolean input read as an integer; fallback without a source.
int32_t ReadFlag(OXBehavior& block, int index, int32_t fallback)
{
    OXParameterIn* input = block.GetInputParameter(index);
    OXParameter* source = input ? input->ResolveSource() : nullptr;
    const auto* value = source && source->GetDataSize() >= 4 ? static_cast<const int32_t*>(source->GetReadDataPtr(1))
                                                               : nullptr;
    return value ? *value : fallback;
}

const char* ReadText(OXBehavior& block, int index)
{
    return static_cast<const char*>(block.GetInputParameterReadDataPtr(index));
}

int Finish(OXBehavior& block, bool ok)
{
    block.ActivateOutput(ok ? 0 : 1);
    return OXBR_OK;
}

int SetDatabaseProperties(const OXBehaviorContext& context)
{
    OXBehavior& block = *context.Behavior;
    block.ActivateInput(0, 0);
    DatabaseManager* manager = FindDatabaseManager(context.Context);
    if (!manager) {
        context.Context->OutputToConsole("BF_SetDatabaseProperties: dm==NULL.");
        return Finish(block, false);
    }
    const char* file = ReadText(block, 0);
    const int32_t crypted = ReadFlag(block, 1, 1);
    if (!file) {
        context.Context->OutputToConsole("BF_SetDatabaseProperties: No file specified");
        return Finish(block, false);
    }
    // An empty name is refused by the manager, and the block still ends on OK.
    manager->SetProperties(file, crypted);
    return Finish(block, true);
}

int RegisterArray(const OXBehaviorContext& context)
{
    OXBehavior& block = *context.Behavior;
    DatabaseManager* manager = FindDatabaseManager(context.Context);
    if (!manager) {
        context.Context->OutputToConsole("BF_RegisterArray: dm==NULL.");
        return Finish(block, false);
    }
    if (block.IsInputActive(0)) {
        block.ActivateInput(0, 0);
        OXObject* array = block.GetInputParameterObject(0);
        if (!array) {
            context.Context->OutputToConsole("BF_RegisterArray: No array specified");
            return Finish(block, false);
        }
        const int result = manager->RegisterArray(array->GetName());
        if (result == DatabaseManager::Success)
            return Finish(block, true);
        context.Context->OutputToConsole(result == DatabaseManager::AlreadyRegistered
                                             ? "BF_RegisterArray: Array is already registered"
                                             : "BF_RegisterArray: Error in registration");
        return Finish(block, false);
    }
    if (block.IsInputActive(1)) {
        block.ActivateInput(1, 0);
        manager->ClearArrays();
        return Finish(block, true);
    }
    return OXBR_OK;
}

int SaveDatabase(const OXBehaviorContext& context)
{
    OXBehavior& block = *context.Behavior;
    block.ActivateInput(0, 0);
    DatabaseManager* manager = FindDatabaseManager(context.Context);
    if (!manager) {
        context.Context->OutputToConsole("BF_SaveDatabase: dm==NULL.");
        return Finish(block, false);
    }
    const int result = manager->SaveArrays(context.Context);
    if (result == DatabaseManager::NothingSaved)
        context.Context->OutputToConsole("BF_SaveDatabase: File content error");
    else if (result == DatabaseManager::ArrayGone)
        context.Context->OutputToConsole("BF_SaveDatabase: A registered array is no longer available! File was NOT "
                                         "saved");
    return Finish(block, result == DatabaseManager::Success);
}

int LoadDatabase(const OXBehaviorContext& context)
{
    OXBehavior& block = *context.Behavior;
    DatabaseManager* manager = FindDatabaseManager(context.Context);
    if (!manager) {
        context.Context->OutputToConsole("BF_LoadDatabase: dm==NULL.");
        return Finish(block, false);
    }
    if (block.IsInputActive(0))
        block.ActivateInput(0, 0);
    const bool autoRegister = ReadFlag(block, 0, 0) == 1;
    const int result = manager->LoadArray(context.Context, autoRegister, ReadText(block, 1));
    switch (result) {
    case DatabaseManager::Success: return Finish(block, true);
    case DatabaseManager::FileUnusable:
        context.Context->OutputToConsole("BF_LoadDatabase: Error when opening file");
        break;
    case DatabaseManager::FileMalformed: context.Context->OutputToConsole("BF_LoadDatabase: File content error"); break;
    case DatabaseManager::NoSuchArray:
        context.Context->OutputToConsole(
            "BF_LoadDatabase: There is no array in the file or the specified array does not exist");
        break;
    default: break;
    }
    return Finish(block, false);
}

template <class Declare>
OXERROR MakePrototype(OXBehaviorPrototype** result, const char* name, OXBehaviorFunction function, Declare&& declare)
{
    OXBehaviorPrototype* prototype = CreateOXBehaviorPrototype(name);
    if (!prototype)
        return OXERR_OUTOFMEMORY;
    declare(*prototype);
    prototype->DeclareOutput("OK");
    prototype->DeclareOutput("Error");
    prototype->SetFunction(function);
    prototype->SetFlags(1);
    *result = prototype;
    return OX_OK;
}

OXERROR CreateRegisterArrayPrototype(OXBehaviorPrototype** result)
{
    return MakePrototype(result, "Register Array", RegisterArray, [](OXBehaviorPrototype& p) {
        p.DeclareInput("Register");
        p.DeclareInput("Clear");
        p.DeclareInParameter("Array", OXTYPE_DATAARRAY);
    });
}

OXERROR CreateLoadDatabasePrototype(OXBehaviorPrototype** result)
{
    return MakePrototype(result, "Load Database", LoadDatabase, [](OXBehaviorPrototype& p) {
        p.DeclareInput("Load");
        p.DeclareInParameter("Auto Register", OXTYPE_BOOL, "TRUE");
        p.DeclareInParameter("Array Name", OXTYPE_STRING);
    });
}

OXERROR CreateSaveDatabasePrototype(OXBehaviorPrototype** result)
{
    return MakePrototype(result, "Save Database", SaveDatabase, [](OXBehaviorPrototype& p) { p.DeclareInput("Save"); });
}

OXERROR CreateSetDatabasePropertiesPrototype(OXBehaviorPrototype** result)
{
    return MakePrototype(result, "Set Database Properties", SetDatabaseProperties, [](OXBehaviorPrototype& p) {
        p.DeclareInput("Set");
        p.DeclareInParameter("File", OXTYPE_STRING);
        p.DeclareInParameter("Crypted", OXTYPE_BOOL, "TRUE");
    });
}

struct Sheet
{
    const char* Name;
    const char* Description;
    OXGUID Guid;
    OXPrototypeCreateFunction Create;
};

const Sheet Sheets[] = {
    {"BF Register Array", "Registers an array for storage in a database", OXGUID(0x348773DC, 0x19AE6322),
     CreateRegisterArrayPrototype},
    {"BF Load Database", "Get arrays from a database", OXGUID(0x05441494, 0x38AC7789), CreateLoadDatabasePrototype},
    {"BF Save Database", "Stores the registered arrays to a database", OXGUID(0x5D303E9D, 0x552C0AF2),
     CreateSaveDatabasePrototype},
    {"BF Set Database Properties", "Sets the properties of the database", OXGUID(0x1436624F, 0x34E1290A),
     CreateSetDatabasePropertiesPrototype},
};

} // namespace

void RegisterDatabaseDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    for (const Sheet& sheet : Sheets) {
        BlockDeclarationFields fields;
        fields.Name = sheet.Name;
        fields.Description = sheet.Description;
        fields.Category = DatabaseCategory;
        fields.Guid = sheet.Guid;
        fields.CreatePrototype = sheet.Create;
        fields.AuthorName = "Brightfold";
        OXStoreDeclaration(declarations, DeclareBuildingBlock(fields));
    }
}
