// "Grid Path Init": the path graph built over the layer types of every input.
#include <cstdint>
#include <vector>

#include "GridManager.h"
#include "GridPathBlocks.h"
#include "GridPathManager.h"
#include "GridsAccess.h"
#include "GridsTypes.h"
#include "OXParameterIn.h"

namespace {

// Builds the path graph on demand: the run function collects one layer type from each input, finds
// the path manager through the grid manager and has it build the graph from that list. Control
// leaves through Out when the build reports success, and through Error when it does not or when
// either manager is absent. A separate edit callback gives inputs added later the same type as the
// declared one.
constexpr int In = 0;
constexpr int Out = 0;
constexpr int Error = 1;
constexpr uint32_t InitBehaviorFlags = 0x200;

int GridPathInit(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(In);
    std::vector<int> layers;
    for (int input = 0; input < block.Behavior().GetInputParameterCount(); ++input)
        layers.push_back(block.Input<int32_t>(input, 0));
    GridManager* grids = FindGridManager(block);
    GridPathManager* paths = grids ? grids->GetGridPathManager() : nullptr;
    // The list is a local, so the pointer handed to BuildGraph is good only for the length of this
    // call.
    block.Fire(paths && paths->BuildGraph(&layers) ? Out : Error);
    return BlockAccess::Done;
}

// Inputs the author adds are layer types too.
int GridPathInitCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_EDITED && context.CallbackMessage != OXCB_SETTINGSEDITED)
        return 0;
    OXBehavior& behavior = *context.Behavior;
    // Input 0 is skipped because the prototype already declares it as "Layer 1"; index 1 becomes
    // "Layer 2".
    for (int index = 1; index < behavior.GetInputParameterCount(); ++index)
        if (OXParameterIn* input = behavior.GetInputParameter(index))
            input->SetGUID(OXTYPE_LAYERTYPE, 0, IndexedName("Layer %d", index + 1).Text);
    return 0;
}

} // namespace

OXERROR CreateGridPathInitPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Grid Path Init", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareOutput("Error");
        prototype.DeclareInParameter("Layer 1", OXTYPE_LAYERTYPE);
        prototype.SetFunction(GridPathInit);
        prototype.SetBehaviorFlags(InitBehaviorFlags);
        prototype.SetBehaviorCallbackFct(GridPathInitCallback, 0xFFFFFFFF, nullptr);
    });
}
