// The blocks that command the player, read or set its state in the
// interface manager, and make, test and delete the game information record.
#include "InterfaceBlocks.h"

#include <cstring>

#include "InterfaceManager.h"
#include "InterfaceManagerAccess.h"
#include "OXContext.h"
#include "PlayerMessage.h"

namespace {

// One byte of the manager's buffer is kept for the terminator: 512 - 1 leaves 511 characters.
constexpr size_t OlcNameLimit = InterfaceManager::OlcNameSize - 1;
constexpr size_t RegistryPathLimit = CGameInfo::RegistryPathSize - 1;

// Posts the request and activates Out straight away, without looking at the manager or its record.
int ExitToSystem(const OXBehaviorContext& context)
{
    PostToMainWindow(context.Context, PLAYER_MESSAGE_EXITTOSYSTEM, 0, 0);
    context.Behavior->ActivateOutput(0);
    return BlockAccess::Done;
}

// Out fires in every case, also when the load was refused with a console line, so a script can't
// tell from it that a load was posted.
int LoadOLC(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Cutting the name before the copy keeps size() + 1 within OlcName: 600 characters become 511
    // plus the terminator, 512 bytes.
    const std::string name = block.TextInput(0).substr(0, OlcNameLimit);
    InterfaceManager* manager = FindInterfaceManager(context.Context);
    if (!manager) {
        context.Context->OutputToConsole("LoadOLC: im == NULL");
    } else if (!manager->GameInfo) {
        context.Context->OutputToConsole("LoadOLC: gameInfo == NULL, exit OLC");
    } else {
        // The player reads the name when it handles the message: a later
        // load before then replaces it.
        std::memcpy(manager->OlcName, name.c_str(), name.size() + 1);
        // The message carries an address, so it has to point into the manager; the local string is
        // gone once this function returns.
        PostToMainWindow(context.Context, PLAYER_MESSAGE_LOADCOMPOSITION, reinterpret_cast<uintptr_t>(manager->OlcName),
                         0);
    }
    block.Fire(0);
    return BlockAccess::Done;
}

int RestartOLC(const OXBehaviorContext& context)
{
    InterfaceManager* manager = FindInterfaceManager(context.Context);
    // Unlike in LoadOLC, a missing manager or record is only reported: the restart is posted all
    // the same.
    if (!manager || !manager->GameInfo)
        context.Context->OutputToConsole("RestartOLC: gameInfo == NULL, exit OLC");
    PostToMainWindow(context.Context, PLAYER_MESSAGE_RESTARTCOMPOSITION, 0, 0);
    context.Behavior->ActivateOutput(0);
    return BlockAccess::Done;
}

// Goes to the render context's window, not the main one. Without a render context nothing is
// posted, yet Out still fires.
int LimitFramerate(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const int32_t rate = block.Input<int32_t>(0, 60);
    // The rate is widened with its sign, so a receiver that narrows wParam to 32 bits gets the
    // same number back: -1 stays -1.
    PostToRenderWindow(context.Context, PLAYER_MESSAGE_LIMITFRAMERATE,
                       static_cast<uintptr_t>(static_cast<intptr_t>(rate)), 0);
    block.Consume(0);
    block.Fire(0);
    return BlockAccess::Done;
}

int PlayerActive(const OXBehaviorContext& context)
{
    // Interface mode selects output 1, "InActive"; otherwise output 0, "Active", is taken.
    context.Behavior->ActivateOutput(context.Context->IsInInterfaceMode() ? 1 : 0);
    return BlockAccess::Done;
}

int SetTaskSwitchHandler(const OXBehaviorContext& context)
{
    InterfaceManager* manager = FindInterfaceManager(context.Context);
    // Without a manager or a record the setting stays as it was and no output is activated, so
    // blocks linked to Out don't run.
    if (!manager || !manager->GameInfo) {
        context.Context->OutputToConsole("SetTaskSwitchHandler: gameInfo == NULL, exit OLC");
        return BlockAccess::Done;
    }
    // Only the value 1 enables task switching; 0 and a number such as 2 both disable it.
    manager->TaskSwitchEnabled = BlockAccess(context).Input<int32_t>(0, 1) == 1;
    context.Behavior->ActivateOutput(0);
    return BlockAccess::Done;
}

int IsRookie(const OXBehaviorContext& context)
{
    InterfaceManager* manager = FindInterfaceManager(context.Context);
    // Output 2, "FAILED", stands for a missing manager, 0 for a rookie and 1 for none.
    context.Behavior->ActivateOutput(!manager ? 2 : manager->Rookie ? 0 : 1);
    return BlockAccess::Done;
}

// Output 0 says that the flag was stored, whether it became true or false; output 1 says that
// there was no manager to store it in.
int SetRookie(const OXBehaviorContext& context)
{
    InterfaceManager* manager = FindInterfaceManager(context.Context);
    if (!manager) {
        context.Behavior->ActivateOutput(1);
        return BlockAccess::Done;
    }
    manager->Rookie = BlockAccess(context).Input<int32_t>(0, 0) == 1;
    context.Behavior->ActivateOutput(0);
    return BlockAccess::Done;
}

// The record's address travels through "Integer" parameters, 8 bytes wide.
void WriteAddress(BlockAccess& block, const CGameInfo* record)
{
    // Going through uintptr_t into 64 bits gives 8 defined bytes for any pointer size, with a null
    // record written as 0.
    const uint64_t address = reinterpret_cast<uintptr_t>(record);
    block.Behavior().SetOutputParameterValue(0, &address, sizeof(address));
}

// Makes a record only when the manager holds none. Otherwise the existing one stays, the path
// input has no effect on it, and its address is written out again, so two runs in a row yield the
// same address.
int CreateNewGameInfo(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Serves only to tell whether the input has a source; the text itself is read again below.
    // Without a source the new record's path is left as constructed.
    const char* path = SourceText(block, 0);
    InterfaceManager* manager = FindInterfaceManager(context.Context);
    if (!manager) {
        context.Context->OutputToConsole("CreateNewGameInfo: im == NULL");
        // Writing 0 replaces an address left by an earlier run.
        WriteAddress(block, nullptr);
        block.Fire(0);
        return BlockAccess::Done;
    }
    if (!manager->GameInfo) {
        auto* record = new CGameInfo;
        if (path) {
            const std::string text = block.TextInput(0).substr(0, RegistryPathLimit);
            std::memcpy(record->RegistryPath, text.c_str(), text.size() + 1);
        }
        // From here on the manager owns the record and deletes it, so a block must go through the
        // manager to get rid of it.
        manager->AdoptGameInfo(record);
    }
    WriteAddress(block, manager->GameInfo);
    block.Fire(0);
    return BlockAccess::Done;
}

// The script's address is only compared with the manager's record, never
// followed.
bool IsManagersRecord(BlockAccess& block, InterfaceManager* manager)
{
    // Starting at 0 makes the bytes that the read leaves unfilled count as zero in the comparison.
    uint64_t address = 0;
    block.ReadInput(0, &address, sizeof(address));
    return manager && address == reinterpret_cast<uintptr_t>(manager->GameInfo);
}

int DeleteGameInfo(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    InterfaceManager* manager = FindInterfaceManager(context.Context);
    if (IsManagersRecord(block, manager)) {
        // This also clears the manager's pointer, so a second run with the old address ends at
        // "Not Found" as long as no new record has been made.
        manager->DeleteGameInfo();
        block.Fire(0);
    } else {
        block.Fire(1);
    }
    return BlockAccess::Done;
}

int ExistsGameInfo(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Fire(IsManagersRecord(block, FindInterfaceManager(context.Context)) ? 0 : 1);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateExitToSystemPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Exit to System", [](OXBehaviorPrototype& p) {
        p.DeclareInput("In");
        p.DeclareOutput("Out");
        p.SetFunction(ExitToSystem);
    });
}

OXERROR CreateLoadOLCPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Load OLC", [](OXBehaviorPrototype& p) {
        p.DeclareInput("In");
        p.DeclareOutput("Out");
        p.DeclareInParameter("OLC Name", OXTYPE_STRING);
        p.SetFunction(LoadOLC);
    });
}

OXERROR CreateRestartOLCPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Restart OLC", [](OXBehaviorPrototype& p) {
        p.DeclareInput("In");
        p.DeclareOutput("Out");
        p.SetFunction(RestartOLC);
    });
}

OXERROR CreateLimitFrameratePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Limit Framerate", [](OXBehaviorPrototype& p) {
        p.DeclareInput("In");
        p.DeclareOutput("Out");
        // The same 60 is the fallback in LimitFramerate; change both together.
        p.DeclareInParameter("Framerate", OXTYPE_INT, "60");
        p.SetFunction(LimitFramerate);
    });
}

OXERROR CreatePlayerActivePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Player Active", [](OXBehaviorPrototype& p) {
        p.DeclareInput("In");
        p.DeclareOutput("Active");
        p.DeclareOutput("InActive");
        p.SetFunction(PlayerActive);
    });
}

OXERROR CreateSetTaskSwitchHandlerPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Set TaskSwitchHandler", [](OXBehaviorPrototype& p) {
        p.DeclareInput("In");
        p.DeclareOutput("Out");
        p.DeclareInParameter("Enable TaskSwitch", OXTYPE_BOOL, "TRUE");
        p.SetFunction(SetTaskSwitchHandler);
    });
}

OXERROR CreateIsRookiePrototype(OXBehaviorPrototype** result)
{
    // IsRookie selects outputs by number, so their order here has to stay 0 "Rookie", 1 "No
    // Rookie", 2 "FAILED".
    return MakeBlockPrototype(result, "BF Is Rookie", [](OXBehaviorPrototype& p) {
        p.DeclareInput("In");
        p.DeclareOutput("Rookie");
        p.DeclareOutput("No Rookie");
        p.DeclareOutput("FAILED");
        p.SetFunction(IsRookie);
    });
}

OXERROR CreateSetRookiePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Set Rookie", [](OXBehaviorPrototype& p) {
        p.DeclareInput("In");
        p.DeclareOutput("Active");
        p.DeclareOutput("InActive");
        p.DeclareInParameter("Is Rookie", OXTYPE_BOOL);
        p.SetFunction(SetRookie);
    });
}

OXERROR CreateCreateNewGameInfoPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Create new GameInfo", [](OXBehaviorPrototype& p) {
        p.DeclareInput("In");
        p.DeclareOutput("Out");
        p.DeclareInParameter("Registry Path", OXTYPE_STRING);
        // Declared as an integer but filled with 8 bytes by WriteAddress; the Delete and Exists
        // blocks take it through inputs of the same type.
        p.DeclareOutParameter("Address of GameInfo (hex)", OXTYPE_INT);
        p.SetFunction(CreateNewGameInfo);
    });
}

OXERROR CreateDeleteGameInfoPrototype(OXBehaviorPrototype** result)
{
    // The space at the end of the name is also in the block's declaration row, so keep the two
    // alike.
    return MakeBlockPrototype(result, "BF Delete GameInfo ", [](OXBehaviorPrototype& p) {
        p.DeclareInput("In");
        p.DeclareOutput("Deleted");
        p.DeclareOutput("Not Found");
        p.DeclareInParameter("Address of GameInfo (hex)", OXTYPE_INT);
        p.SetFunction(DeleteGameInfo);
    });
}

OXERROR CreateExistsGameInfoPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Exists GameInfo ?", [](OXBehaviorPrototype& p) {
        p.DeclareInput("In");
        p.DeclareOutput("True");
        p.DeclareOutput("False");
        p.DeclareInParameter("Address of GameInfo (hex)", OXTYPE_INT);
        p.SetFunction(ExistsGameInfo);
    });
}
