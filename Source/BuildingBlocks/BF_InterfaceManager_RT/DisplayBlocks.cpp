// The display blocks: the driver and mode lists (the player's own block
// functions), the screen-mode change the player makes, and the window
// activation flag.
#include "InterfaceBlocks.h"

#include "InterfaceBlock.h"
#include "InterfaceManager.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXRenderDriverDesc.h"
#include "OXRenderManager.h"
#include "DisplayListFunctions.h"
#include "PlayerMessage.h"

namespace {

int ChangeScreenMode(const OXBehaviorContext& context)
{
    OXBehavior& block = *context.Behavior;
    const int32_t driver = ReadInput<int32_t>(block, 0, 0);
    const int32_t mode = ReadInput<int32_t>(block, 1, 0);
    if (!FindInterfaceManager(context.Context)) {
        context.Context->OutputToConsole("Change Screen Mode: im == NULL");
        block.ActivateOutput(1);
        return OXBR_OK;
    }
    OXRenderManager* renderManager = context.Context->GetRenderManager();
    const OXRenderDriverDesc* description = renderManager ? renderManager->GetRenderDriverDescription(driver) : nullptr;
    if (!description) {
        context.Context->OutputToConsoleEx("Change Screen Mode: No Driver Description for Driver-ID '%d' is found",
                                           driver);
        block.ActivateOutput(1);
        return OXBR_OK;
    }
    if (mode < 0 || mode >= description->DisplayModeCount || !description->DisplayModes ||
        description->DisplayModes[mode].Bpp < 16) {
        context.Context->OutputToConsole("Change Screen Mode: ScreenMode is not exist");
        block.ActivateOutput(1);
        return OXBR_OK;
    }
    // Sent: the player switches (and writes the manager's driver and mode)
    // before it answers.
    const intptr_t switched =
        SendToMainWindow(context.Context, PLAYER_MESSAGE_CHANGESCREENMODE, static_cast<uintptr_t>(static_cast<intptr_t>(mode)),
                         driver);
    block.ActivateOutput(switched ? 0 : 1);
    return OXBR_OK;
}

int WindowActivate(const OXBehaviorContext& context)
{
    InterfaceManager* manager = FindInterfaceManager(context.Context);
    if (manager && manager->WindowActivated) {
        manager->WindowActivated = false;
        context.Behavior->ActivateOutput(0);
    } else {
        context.Behavior->ActivateOutput(1);
    }
    return OXBR_OK;
}

} // namespace

OXERROR CreateChangeScreenModePrototype(OXBehaviorPrototype** result)
{
    return MakeInterfacePrototype(result, "BF Change ScreenMode", ChangeScreenMode, [](OXBehaviorPrototype& p) {
        p.DeclareOutput("Out");
        p.DeclareOutput("Error");
        p.DeclareInParameter("Driver ID", OXTYPE_INT);
        p.DeclareInParameter("ScreenMode ID", OXTYPE_INT);
    });
}

OXERROR CreateListDriverPrototype(OXBehaviorPrototype** result)
{
    return MakeInterfacePrototype(result, "BF List Driver", ListDriver, [](OXBehaviorPrototype& p) {
        p.DeclareOutput("OK");
        p.DeclareOutput("Error");
        p.DeclareInParameter("Driver List", OXTYPE_DATAARRAY);
        p.DeclareOutParameter("Installed Driver", OXTYPE_INT);
    });
}

OXERROR CreateListScreenModesPrototype(OXBehaviorPrototype** result)
{
    return MakeInterfacePrototype(result, "BF List ScreenModes", ListScreenModes, [](OXBehaviorPrototype& p) {
        p.DeclareOutput("OK");
        p.DeclareOutput("Error");
        p.DeclareInParameter("Driver ID", OXTYPE_INT);
        p.DeclareInParameter("Return: Modes", OXTYPE_DATAARRAY);
        p.DeclareOutParameter("Installed Mode", OXTYPE_INT);
    });
}

OXERROR CreateWindowActivatePrototype(OXBehaviorPrototype** result)
{
    return MakeInterfacePrototype(result, "BF Window Activate?", WindowActivate, [](OXBehaviorPrototype& p) {
        p.DeclareOutput("Activate");
        p.DeclareOutput("else");
    });
}
