// The blocks that command the player, read or set its state in the
// interface manager, and make, test and delete the game information record.
#include "InterfaceBlocks.h"

#include <cstring>

#include "InterfaceBlock.h"
#include "InterfaceManager.h"
#include "OXContext.h"
#include "PlayerMessage.h"

namespace {

constexpr size_t OlcNameLimit = InterfaceManager::OlcNameSize - 1;
constexpr size_t RegistryPathLimit = CGameInfo::RegistryPathSize - 1;

int ExitToSystem(const OXBehaviorContext& context)
{
    PostToMainWindow(context.Context, PLAYER_MESSAGE_EXITTOSYSTEM, 0, 0);
    context.Behavior->ActivateOutput(0);
    return OXBR_OK;
}

int LoadOLC(const OXBehaviorContext& context)
{
    OXBehavior& block = *context.Behavior;
    const std::string name = ReadTextOrEmpty(block, 0, OlcNameLimit);
    InterfaceManager* manager = FindInterfaceManager(context.Context);
    if (!manager) {
        context.Context->OutputToConsole("LoadOLC: im == NULL");
    } else if (!manager->GameInfo) {
        context.Context->OutputToConsole("LoadOLC: gameInfo == NULL, exit OLC");
    } else {
        // The player reads the name when it handles the message: a later
        // load before then replaces it.
        std::memcpy(manager->OlcName, name.c_str(), name.size() + 1);
        PostToMainWindow(context.Context, PLAYER_MESSAGE_LOADCOMPOSITION, reinterpret_cast<uintptr_t>(manager->OlcName),
                         0);
    }
    block.ActivateOutput(0);
    return OXBR_OK;
}

int RestartOLC(const OXBehaviorContext& context)
{
    InterfaceManager* manager = FindInterfaceManager(context.Context);
    if (!manager || !manager->GameInfo)
        context.Context->OutputToConsole("RestartOLC: gameInfo == NULL, exit OLC");
    PostToMainWindow(context.Context, PLAYER_MESSAGE_RESTARTCOMPOSITION, 0, 0);
    context.Behavior->ActivateOutput(0);
    return OXBR_OK;
}

int LimitFramerate(const OXBehaviorContext& context)
{
    OXBehavior& block = *context.Behavior;
    const int32_t rate = ReadInput<int32_t>(block, 0, 60);
    PostToRenderWindow(context.Context, PLAYER_MESSAGE_LIMITFRAMERATE, static_cast<uintptr_t>(static_cast<intptr_t>(rate)),
                       0);
    block.ActivateInput(0, 0);
    block.ActivateOutput(0);
    return OXBR_OK;
}

int PlayerActive(const OXBehaviorContext& context)
{
    context.Behavior->ActivateOutput(context.Context->IsInInterfaceMode() ? 1 : 0);
    return OXBR_OK;
}

int SetTaskSwitchHandler(const OXBehaviorContext& context)
{
    InterfaceManager* manager = FindInterfaceManager(context.Context);
    if (!manager || !manager->GameInfo) {
        context.Context->OutputToConsole("SetTaskSwitchHandler: gameInfo == NULL, exit OLC");
        return OXBR_OK;
    }
    manager->TaskSwitchEnabled = ReadInput<int32_t>(*context.Behavior, 0, 1) == 1;
    context.Behavior->ActivateOutput(0);
    return OXBR_OK;
}

int IsRookie(const OXBehaviorContext& context)
{
    InterfaceManager* manager = FindInterfaceManager(context.Context);
    context.Behavior->ActivateOutput(!manager ? 2 : manager->Rookie ? 0 : 1);
    return OXBR_OK;
}

int SetRookie(const OXBehaviorContext& context)
{
    InterfaceManager* manager = FindInterfaceManager(context.Context);
    if (!manager) {
        context.Behavior->ActivateOutput(1);
        return OXBR_OK;
    }
    manager->Rookie = ReadInput<int32_t>(*context.Behavior, 0, 0) == 1;
    context.Behavior->ActivateOutput(0);
    return OXBR_OK;
}

// The record's address travels through "Integer" parameters, 8 bytes wide.
void WriteAddress(OXBehavior& block, const CGameInfo* record)
{
    const uint64_t address = reinterpret_cast<uintptr_t>(record);
    block.SetOutputParameterValue(0, &address, sizeof(address));
}

int CreateNewGameInfo(const OXBehaviorContext& context)
{
    OXBehavior& block = *context.Behavior;
    const char* path = ReadText(block, 0);
    InterfaceManager* manager = FindInterfaceManager(context.Context);
    if (!manager) {
        context.Context->OutputToConsole("CreateNewGameInfo: im == NULL");
        WriteAddress(block, nullptr);
        block.ActivateOutput(0);
        return OXBR_OK;
    }
    if (!manager->GameInfo) {
        auto* record = new CGameInfo;
        if (path) {
            const std::string text = ReadTextOrEmpty(block, 0, RegistryPathLimit);
            std::memcpy(record->RegistryPath, text.c_str(), text.size() + 1);
        }
        manager->AdoptGameInfo(record);
    }
    WriteAddress(block, manager->GameInfo);
    block.ActivateOutput(0);
    return OXBR_OK;
}

// The script's address is only compared with the manager's record, never
// followed.
bool IsManagersRecord(OXBehavior& block, InterfaceManager* manager)
{
    uint64_t address = 0;
    ReadInput(block, 0, &address, sizeof(address));
    return manager && address == reinterpret_cast<uintptr_t>(manager->GameInfo);
}

int DeleteGameInfo(const OXBehaviorContext& context)
{
    InterfaceManager* manager = FindInterfaceManager(context.Context);
    if (IsManagersRecord(*context.Behavior, manager)) {
        manager->DeleteGameInfo();
        context.Behavior->ActivateOutput(0);
    } else {
        context.Behavior->ActivateOutput(1);
    }
    return OXBR_OK;
}

int ExistsGameInfo(const OXBehaviorContext& context)
{
    const bool exists = IsManagersRecord(*context.Behavior, FindInterfaceManager(context.Context));
    context.Behavior->ActivateOutput(exists ? 0 : 1);
    return OXBR_OK;
}

} // namespace

OXERROR CreateExitToSystemPrototype(OXBehaviorPrototype** result)
{
    return MakeInterfacePrototype(result, "BF Exit to System", ExitToSystem, [](OXBehaviorPrototype& p) { p.DeclareOutput("Out"); });
}

OXERROR CreateLoadOLCPrototype(OXBehaviorPrototype** result)
{
    return MakeInterfacePrototype(result, "BF Load OLC", LoadOLC, [](OXBehaviorPrototype& p) {
        p.DeclareOutput("Out");
        p.DeclareInParameter("OLC Name", OXTYPE_STRING);
    });
}

OXERROR CreateRestartOLCPrototype(OXBehaviorPrototype** result)
{
    return MakeInterfacePrototype(result, "BF Restart OLC", RestartOLC, [](OXBehaviorPrototype& p) { p.DeclareOutput("Out"); });
}

OXERROR CreateLimitFrameratePrototype(OXBehaviorPrototype** result)
{
    return MakeInterfacePrototype(result, "BF Limit Framerate", LimitFramerate, [](OXBehaviorPrototype& p) {
        p.DeclareOutput("Out");
        p.DeclareInParameter("Framerate", OXTYPE_INT, "60");
    });
}

OXERROR CreatePlayerActivePrototype(OXBehaviorPrototype** result)
{
    return MakeInterfacePrototype(result, "BF Player Active", PlayerActive, [](OXBehaviorPrototype& p) {
        p.DeclareOutput("Active");
        p.DeclareOutput("InActive");
    });
}

OXERROR CreateSetTaskSwitchHandlerPrototype(OXBehaviorPrototype** result)
{
    return MakeInterfacePrototype(result, "BF Set TaskSwitchHandler", SetTaskSwitchHandler, [](OXBehaviorPrototype& p) {
        p.DeclareOutput("Out");
        p.DeclareInParameter("Enable TaskSwitch", OXTYPE_BOOL, "TRUE");
    });
}

OXERROR CreateIsRookiePrototype(OXBehaviorPrototype** result)
{
    return MakeInterfacePrototype(result, "BF Is Rookie", IsRookie, [](OXBehaviorPrototype& p) {
        p.DeclareOutput("Rookie");
        p.DeclareOutput("No Rookie");
        p.DeclareOutput("FAILED");
    });
}

OXERROR CreateSetRookiePrototype(OXBehaviorPrototype** result)
{
    return MakeInterfacePrototype(result, "BF Set Rookie", SetRookie, [](OXBehaviorPrototype& p) {
        p.DeclareOutput("Active");
        p.DeclareOutput("InActive");
        p.DeclareInParameter("Is Rookie", OXTYPE_BOOL);
    });
}

OXERROR CreateCreateNewGameInfoPrototype(OXBehaviorPrototype** result)
{
    return MakeInterfacePrototype(result, "BF Create new GameInfo", CreateNewGameInfo, [](OXBehaviorPrototype& p) {
        p.DeclareOutput("Out");
        p.DeclareInParameter("Registry Path", OXTYPE_STRING);
        p.DeclareOutParameter("Address of GameInfo (hex)", OXTYPE_INT);
    });
}

OXERROR CreateDeleteGameInfoPrototype(OXBehaviorPrototype** result)
{
    return MakeInterfacePrototype(result, "BF Delete GameInfo ", DeleteGameInfo, [](OXBehaviorPrototype& p) {
        p.DeclareOutput("Deleted");
        p.DeclareOutput("Not Found");
        p.DeclareInParameter("Address of GameInfo (hex)", OXTYPE_INT);
    });
}

OXERROR CreateExistsGameInfoPrototype(OXBehaviorPrototype** result)
{
    return MakeInterfacePrototype(result, "BF Exists GameInfo ?", ExistsGameInfo, [](OXBehaviorPrototype& p) {
        p.DeclareOutput("True");
        p.DeclareOutput("False");
        p.DeclareInParameter("Address of GameInfo (hex)", OXTYPE_INT);
    });
}
