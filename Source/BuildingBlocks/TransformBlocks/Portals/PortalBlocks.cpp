/*
 * Puts two building blocks on top of the portal manager: the functions they run and the prototypes
 * that declare their pins. The first runs every frame while switched on, passes its camera group,
 * depth and own behavior to the manager, and turns culling on or off. The manager then reads that
 * behavior's parameters by position in its pre-render pass, so the order of the declarations is
 * shared with it. The second flags its target entity as a portal, links two places through it and,
 * on request, fits the entity between them.
 */
#include "PortalBlocks.h"

#include <cstring>

#include "NuMatrix.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXGroup.h"
#include "OXPlace.h"
#include "OXSceneParameterTypes.h"
#include "PortalsManager.h"
#include "TransformAccess.h"
#include "TransformBlocksPlugin.h"
#include "TransformPrototype.h"

namespace {

// These values are the positions in which CreatePortalManagementPrototype declares the pins and
// parameters; a new declaration in between shifts them.
enum PortalManagementPin { OnPin = 0, OffPin = 1 };
enum PortalManagementOutputPin { ExitOnPin = 0, ExitOffPin = 1 };
enum PortalManagementInput { DebugCamerasInput = 0, TraversalDepthInput = 1 };
constexpr int AutomaticallyCreatePortalsSetting = 0;

// Hands the manager its inputs every frame while portal culling is on; the
// manager fills the block's outputs in its pre-render pass.
int PortalManagement(const OXBehaviorContext& context)
{
    auto* manager = static_cast<PortalsManager*>(context.Context->GetManagerByGuid(PORTALS_MANAGER_GUID));
    if (!manager)
        return OXBR_NOFUNCTION;
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    // The inputs are handed over before the pins are looked at, so a changed group or depth counts
    // from this frame on without another On.
    manager->SetDebugCameras(OXGroup::Cast(block.ObjectInput(DebugCamerasInput)));
    manager->SetDrivingBehavior(&behavior);
    manager->SetTraversalDepth(block.Input(TraversalDepthInput, 0));
    // Both pins are tested in one run: with On and Off active together, both exits fire, the
    // manager ends up inactive and the block stops.
    if (behavior.IsInputActive(OnPin)) {
        behavior.ActivateInput(OnPin, 0);
        behavior.ActivateOutput(ExitOnPin, 1);
        if (block.Local(AutomaticallyCreatePortalsSetting, 0))
            manager->GeneratePortals();
        manager->SetActive(1);
    }
    // Asking for the next frame is what keeps the block running, and so the inputs flowing, until
    // Off arrives.
    if (!behavior.IsInputActive(OffPin))
        return OXBR_ACTIVATENEXTFRAME;
    behavior.ActivateInput(OffPin, 0);
    behavior.ActivateOutput(ExitOffPin, 1);
    manager->SetActive(0);
    return BlockAccess::Done;
}

int SetPortal(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    target->SetEntityFlags(target->GetEntityFlags() | OX_3DENTITY_PORTAL);
    OXObject* first = block.ObjectInput(0);
    OXObject* second = block.ObjectInput(1);
    // Two empty inputs are equal as well, so this also turns away a block with no places set.
    if (first == second)
        return OXBR_PARAMETERERROR;
    OXPlace* firstPlace = OXPlace::Cast(first);
    OXPlace* secondPlace = OXPlace::Cast(second);
    if (firstPlace)
        firstPlace->AddPortal(secondPlace, target);
    // The link stands on its own; the fit below is an extra, and only it insists on both places.
    if (!block.Input(2, 0))
        return BlockAccess::Done;
    if (!firstPlace || !secondPlace)
        return OXBR_PARAMETERERROR;
    NuMatrix fitted;
    fitted.Clear();
    // Without a fit the target keeps the matrix it had.
    if (firstPlace->ComputeBestFitBBox(secondPlace, &fitted))
        target->SetWorldMatrix(fitted, 0);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreatePortalManagementPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Portal Management", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        // The manager reads the group at input 2 and fills outputs 0 to 2 by index, so these lines
        // must keep their order in step with its constants.
        prototype.DeclareInParameter("Debug Cameras", OXTYPE_GROUP);
        prototype.DeclareInParameter("Traversal Depth", OXTYPE_INT, "0");
        prototype.DeclareInParameter("TransPlace Objects", OXTYPE_GROUP);
        prototype.DeclareOutParameter("Current Places", OXTYPE_COLLECTION);
        prototype.DeclareOutParameter("Rendered Places", OXTYPE_COLLECTION);
        prototype.DeclareOutParameter("Rendered TransPlace Objects", OXTYPE_COLLECTION);
        prototype.DeclareSetting("Automatically Create Portals", OXTYPE_BOOL);
        SetTransformFunction(prototype, PortalManagement, PrototypeNormal, 0);
    });
}

OXERROR CreateSetPortalPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Portal", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        // SetPortal reads these by position: 0 and 1 are the places, 2 is the switch for the fit.
        prototype.DeclareInParameter("Place 1", OXTYPE_PLACE);
        prototype.DeclareInParameter("Place 2", OXTYPE_PLACE);
        prototype.DeclareInParameter("Auto Fit", OXTYPE_BOOL, "FALSE");
        SetTransformFunction(prototype, SetPortal);
    });
}
