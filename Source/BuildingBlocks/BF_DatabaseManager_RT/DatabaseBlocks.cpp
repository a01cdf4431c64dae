/*
 * Puts four building blocks in front of one database manager: setting the file and its crypted
 * flag, registering arrays or clearing the registrations, saving, and loading. Each function finds
 * the manager through the context, consumes its input, makes the manager call, reports known
 * failures on the console and finishes within the same activation. The blocks hand nothing to each
 * other directly; what one sets reaches the next through the manager, so properties and
 * registrations belong before a save. The prototypes fix the input, output and parameter indices
 * the functions use, and the table at the end offers them for registration.
 */
#include "DatabaseBlocks.h"

#include "BlockAccess.h"
#include "DatabaseManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "PluginInfoRecord.h"

namespace {

constexpr const char* DatabaseCategory = "BF Database";
constexpr const char* DatabaseAuthor = "Brightfold";

// The unchecked cast relies on this GUID belonging to a DatabaseManager. A missing manager comes
// back as null, which each caller tests before use.
DatabaseManager* FindDatabaseManager(OXContext* context)
{
    return static_cast<DatabaseManager*>(context->GetManagerByGuid(BF_DATABASE_MANAGER_GUID));
}

// Output 0 is "OK" and output 1 "Error", so every prototype below must declare them in that order.
// Returning Done means no block here carries on into the next frame.
int Finish(BlockAccess& block, bool ok)
{
    block.Fire(ok ? 0 : 1);
    return BlockAccess::Done;
}

int SetDatabaseProperties(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    DatabaseManager* manager = FindDatabaseManager(context.Context);
    if (!manager) {
        context.Context->OutputToConsole("BF_SetDatabaseProperties: dm==NULL.");
        return Finish(block, false);
    }
    const char* file = block.InputText(0);
    // The fallback of 1 agrees with the "TRUE" default in the prototype.
    const int32_t crypted = block.Input<int32_t>(1, 1);
    if (!file) {
        context.Context->OutputToConsole("BF_SetDatabaseProperties: No file specified");
        return Finish(block, false);
    }
    // An empty name is refused by the manager, and the block still ends on OK.
    manager->SetProperties(file, crypted);
    return Finish(block, true);
}

// Serves two inputs, at most one per run: when both are active, "Register" is handled and returns
// before "Clear" is looked at.
int RegisterArray(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    DatabaseManager* manager = FindDatabaseManager(context.Context);
    if (!manager) {
        context.Context->OutputToConsole("BF_RegisterArray: dm==NULL.");
        return Finish(block, false);
    }
    if (block.IsActive(0)) {
        block.Consume(0);
        OXObject* array = block.ObjectInput(0);
        if (!array) {
            context.Context->OutputToConsole("BF_RegisterArray: No array specified");
            return Finish(block, false);
        }
        // Just the name is handed over, not the array itself, so an array can have disappeared by
        // the time it is saved; SaveDatabase reports that case.
        const int result = manager->RegisterArray(array->GetName());
        if (result == DatabaseManager::Success)
            return Finish(block, true);
        // Any failure other than a repeated registration gets the general message.
        context.Context->OutputToConsole(result == DatabaseManager::AlreadyRegistered
                                             ? "BF_RegisterArray: Array is already registered"
                                             : "BF_RegisterArray: Error in registration");
        return Finish(block, false);
    }
    if (block.IsActive(1)) {
        block.Consume(1);
        manager->ClearArrays();
        return Finish(block, true);
    }
    // Reached when neither input is active; no output fires.
    return BlockAccess::Done;
}

int SaveDatabase(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    DatabaseManager* manager = FindDatabaseManager(context.Context);
    if (!manager) {
        context.Context->OutputToConsole("BF_SaveDatabase: dm==NULL.");
        return Finish(block, false);
    }
    // The block has no parameters of its own: which arrays go to which file is the manager's
    // state.
    const int result = manager->SaveArrays(context.Context);
    // Two results have their own message. Any other failure still fires "Error", but without a
    // console line.
    if (result == DatabaseManager::NothingSaved)
        context.Context->OutputToConsole("BF_SaveDatabase: File content error");
    else if (result == DatabaseManager::ArrayGone)
        context.Context->OutputToConsole("BF_SaveDatabase: A registered array is no longer available! File was NOT "
                                         "saved");
    return Finish(block, result == DatabaseManager::Success);
}

int LoadDatabase(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    DatabaseManager* manager = FindDatabaseManager(context.Context);
    if (!manager) {
        context.Context->OutputToConsole("BF_LoadDatabase: dm==NULL.");
        return Finish(block, false);
    }
    block.Take(0);
    // Only the value 1 turns automatic registration on. If the parameter cannot be read the
    // fallback is 0, which means off, although the prototype's default is "TRUE".
    const bool autoRegister = block.Input<int32_t>(0, 0) == 1;
    // The array name is passed on unchecked, so an absent one is left for the manager to judge.
    const int result = manager->LoadArray(context.Context, autoRegister, block.InputText(1));
    // Success returns directly; the failures print their line and leave the switch for the shared
    // "Error" exit.
    switch (result) {
    case DatabaseManager::Success:
        return Finish(block, true);
    case DatabaseManager::FileUnusable:
        context.Context->OutputToConsole("BF_LoadDatabase: Error when opening file");
        break;
    case DatabaseManager::FileMalformed:
        context.Context->OutputToConsole("BF_LoadDatabase: File content error");
        break;
    case DatabaseManager::NoSuchArray:
        context.Context->OutputToConsole(
            "BF_LoadDatabase: There is no array in the file or the specified array does not exist");
        break;
    // Results without a message of their own end on "Error" silently.
    default:
        break;
    }
    return Finish(block, false);
}

OXERROR CreateRegisterArrayPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Register Array", [](OXBehaviorPrototype& p) {
        // "Register" becomes input 0 and "Clear" input 1, the numbers RegisterArray tests.
        p.DeclareInput("Register");
        p.DeclareInput("Clear");
        p.DeclareInParameter("Array", OXTYPE_DATAARRAY);
        p.DeclareOutput("OK");
        p.DeclareOutput("Error");
        p.SetFunction(RegisterArray);
    });
}

OXERROR CreateLoadDatabasePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Load Database", [](OXBehaviorPrototype& p) {
        p.DeclareInput("Load");
        // Parameter 0 is the flag and parameter 1 the name; swapping these declarations would swap
        // what LoadDatabase reads.
        p.DeclareInParameter("Auto Register", OXTYPE_BOOL, "TRUE");
        p.DeclareInParameter("Array Name", OXTYPE_STRING);
        p.DeclareOutput("OK");
        p.DeclareOutput("Error");
        p.SetFunction(LoadDatabase);
    });
}

OXERROR CreateSaveDatabasePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Save Database", [](OXBehaviorPrototype& p) {
        p.DeclareInput("Save");
        p.DeclareOutput("OK");
        p.DeclareOutput("Error");
        p.SetFunction(SaveDatabase);
    });
}

OXERROR CreateSetDatabasePropertiesPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Database Properties", [](OXBehaviorPrototype& p) {
        p.DeclareInput("Set");
        // Likewise read by position: the file name is parameter 0, the crypted flag parameter 1.
        p.DeclareInParameter("File", OXTYPE_STRING);
        p.DeclareInParameter("Crypted", OXTYPE_BOOL, "TRUE");
        p.DeclareOutput("OK");
        p.DeclareOutput("Error");
        p.SetFunction(SetDatabaseProperties);
    });
}

// Each row ties a block's name, description and GUID to the function that creates its prototype.
// The GUIDs have to differ from one another, and a new block needs both a creator above and a row
// here.
const BlockDeclarationFields Declarations[] = {
    { "BF Register Array", "Registers an array for storage in a database", DatabaseCategory,
      OXGUID(0x348773DC, 0x19AE6322), OXCID_BEOBJECT, BlockDefaultVersion, CreateRegisterArrayPrototype,
      LumivoreAuthorGuid, OXGUID(), DatabaseAuthor },
    { "BF Load Database", "Get arrays from a database", DatabaseCategory, OXGUID(0x05441494, 0x38AC7789),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateLoadDatabasePrototype, LumivoreAuthorGuid, OXGUID(), DatabaseAuthor },
    { "BF Save Database", "Stores the registered arrays to a database", DatabaseCategory,
      OXGUID(0x5D303E9D, 0x552C0AF2), OXCID_BEOBJECT, BlockDefaultVersion, CreateSaveDatabasePrototype,
      LumivoreAuthorGuid, OXGUID(), DatabaseAuthor },
    { "BF Set Database Properties", "Sets the properties of the database", DatabaseCategory,
      OXGUID(0x1436624F, 0x34E1290A), OXCID_BEOBJECT, BlockDefaultVersion, CreateSetDatabasePropertiesPrototype,
      LumivoreAuthorGuid, OXGUID(), DatabaseAuthor },
};

} // namespace

// The table is passed whole and without a count, so adding a row requires no change here.
void RegisterDatabaseDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterDeclarationRows(declarations, Declarations);
}
