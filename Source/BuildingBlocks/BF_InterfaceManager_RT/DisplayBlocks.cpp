// The display blocks: the driver and mode lists (the player's own block
// functions), the screen-mode change the player makes, and the window
// activation flag.
#include "InterfaceBlocks.h"

#include "DisplayListFunctions.h"
#include "InterfaceManager.h"
#include "InterfaceManagerAccess.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXRenderDriverDesc.h"
#include "OXRenderManager.h"
#include "PlayerMessage.h"

namespace {

// Checks the manager, the driver and the mode in turn before asking the player to switch. Each
// failed check writes a console line, fires output 1 and returns without sending anything.
int ChangeScreenMode(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const int32_t driver = block.Input<int32_t>(0, 0);
    const int32_t mode = block.Input<int32_t>(1, 0);
    // The manager is only tested for here, not read.
    if (!FindInterfaceManager(context.Context)) {
        context.Context->OutputToConsole("Change Screen Mode: im == NULL");
        block.Fire(1);
        return BlockAccess::Done;
    }
    OXRenderManager* renderManager = context.Context->GetRenderManager();
    // A missing render manager and an unknown driver id both end as a null description and so
    // share one message.
    const OXRenderDriverDesc* description = renderManager ? renderManager->GetRenderDriverDescription(driver) : nullptr;
    if (!description) {
        context.Context->OutputToConsoleEx("Change Screen Mode: No Driver Description for Driver-ID '%d' is found",
                                           driver);
        block.Fire(1);
        return BlockAccess::Done;
    }
    // The mode is an index into the driver's DisplayModes, so the range and null tests must come
    // before the element is read. With a count of 5, modes 0 to 4 pass the range test, and one of
    // those with 8 bits per pixel is still refused.
    if (mode < 0 || mode >= description->DisplayModeCount || !description->DisplayModes ||
        description->DisplayModes[mode].Bpp < 16) {
        context.Context->OutputToConsole("Change Screen Mode: ScreenMode is not exist");
        block.Fire(1);
        return BlockAccess::Done;
    }
    // Sent: the player switches (and writes the manager's driver and mode)
    // before it answers.
    const intptr_t switched = SendToMainWindow(context.Context, PLAYER_MESSAGE_CHANGESCREENMODE,
                                               static_cast<uintptr_t>(static_cast<intptr_t>(mode)), driver);
    // The player's answer picks the output: nonzero fires "Out", zero fires "Error".
    block.Fire(switched ? 0 : 1);
    return BlockAccess::Done;
}

// Reports a window activation once. If the flag is set, this run clears it and fires output 0; the
// next run fires output 1 unless the flag has been set again. A missing manager also gives output
// 1.
int WindowActivate(const OXBehaviorContext& context)
{
    InterfaceManager* manager = FindInterfaceManager(context.Context);
    if (manager && manager->WindowActivated) {
        // Cleared on reading, so when several of these blocks run after one activation, only the
        // first sees it.
        manager->WindowActivated = false;
        context.Behavior->ActivateOutput(0);
    } else {
        context.Behavior->ActivateOutput(1);
    }
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateChangeScreenModePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Change ScreenMode", [](OXBehaviorPrototype& p) {
        p.DeclareInput("In");
        // ChangeScreenMode addresses pins by number, so the order of declaration counts: "Out" is
        // 0 and "Error" is 1, while the driver is input 0 and the mode input 1. Swapping two lines
        // would swap their meaning without a compile error.
        p.DeclareOutput("Out");
        p.DeclareOutput("Error");
        p.DeclareInParameter("Driver ID", OXTYPE_INT);
        p.DeclareInParameter("ScreenMode ID", OXTYPE_INT);
        p.SetFunction(ChangeScreenMode);
    });
}

OXERROR CreateListDriverPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF List Driver", [](OXBehaviorPrototype& p) {
        p.DeclareInput("In");
        p.DeclareOutput("OK");
        p.DeclareOutput("Error");
        p.DeclareInParameter("Driver List", OXTYPE_DATAARRAY);
        p.DeclareOutParameter("Installed Driver", OXTYPE_INT);
        p.SetFunction(ListDriver);
    });
}

OXERROR CreateListScreenModesPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF List ScreenModes", [](OXBehaviorPrototype& p) {
        p.DeclareInput("In");
        p.DeclareOutput("OK");
        p.DeclareOutput("Error");
        p.DeclareInParameter("Driver ID", OXTYPE_INT);
        p.DeclareInParameter("Return: Modes", OXTYPE_DATAARRAY);
        p.DeclareOutParameter("Installed Mode", OXTYPE_INT);
        p.SetFunction(ListScreenModes);
    });
}

OXERROR CreateWindowActivatePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Window Activate?", [](OXBehaviorPrototype& p) {
        p.DeclareInput("In");
        // Output 0 is the one WindowActivate fires when the flag was set, output 1 the one for all
        // other runs.
        p.DeclareOutput("Activate");
        p.DeclareOutput("else");
        p.SetFunction(WindowActivate);
    });
}
