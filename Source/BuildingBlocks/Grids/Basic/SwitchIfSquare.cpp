/*
 * Tests one square against several layers, stores the value found in each and fires the outputs of
 * those that are not 0. The square is looked up once, then the layer inputs are walked from the
 * last to the first. The run function finds its outputs by index alone, so it depends on the edit
 * callback, which adds or removes pins at the end until they pair up with the layer inputs again.
 */
#include "SwitchIfSquare.h"

#include <cstdint>

#include "GridManager.h"
#include "GridsAccess.h"
#include "GridsTypes.h"
#include "NuVector.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXGrid.h"
#include "OXLayer.h"
#include "OXParameterOut.h"

namespace {

constexpr int In = 0;
constexpr int NoneOutput = 0;
constexpr int PositionInput = 0;
constexpr int ReferenceInput = 1;
// Layer input k (from 1) is input parameter k + 1, with output k and
// output parameter k - 1.
constexpr int FirstLayerInput = 2;
constexpr uint32_t SwitchBehaviorFlags = 0xE000200;

int SwitchIfSquare(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    block.Consume(In);
    NuVector position = block.Input(PositionInput, NuVector(0.0f, 0.0f, 0.0f));
    OX3dEntity* reference = OX3dEntity::Cast(block.ObjectInput(ReferenceInput));
    GridManager* grids = FindGridManager(block);
    const GridSquare square = grids ? FindSquareAt(*grids, position, reference) : GridSquare();
    bool fired = false;
    // With five input parameters there are three layer inputs: layerInput runs 3, 2, 1 and reads
    // parameters 4, 3, 2. Several outputs can fire in one run, the highest number first. Without a
    // grid the body is never entered.
    for (int layerInput = behavior.GetInputParameterCount() - FirstLayerInput; square.Grid && layerInput >= 1;
         --layerInput) {
        OXLayer* layer = square.Grid->GetLayer(block.Input<int32_t>(layerInput + 1, 1));
        // A layer type the grid lacks counts as no hit, and its value output is not written in
        // this run.
        if (!layer)
            continue;
        int32_t value = 0;
        layer->GetValue(square.X, square.Z, &value);
        // Stored before the output fires, and also when the value is 0.
        block.StoreOutput(layerInput - 1, value);
        if (value != 0) {
            block.Fire(layerInput);
            fired = true;
        }
    }
    // Also reached when there is no manager, no grid under the position or no matching layer.
    if (!fired)
        block.Fire(NoneOutput);
    return BlockAccess::Done;
}

// One output and one "Value" output parameter per layer input.
void KeepOutputsInStepWithLayers(OXBehavior& behavior)
{
    // Never negative, so the removal loops below stop at "None" and at zero value parameters.
    const int layers =
        behavior.GetInputParameterCount() > FirstLayerInput ? behavior.GetInputParameterCount() - FirstLayerInput : 0;
    // The extra one is "None" at output 0. Since it is counted, the current count is the next
    // layer's number: with "None" and "Layer1" present, the count of 2 names "Layer2". A failed
    // call leaves the count unchanged, so each of these loops breaks on failure instead of
    // spinning forever.
    while (behavior.GetOutputCount() < layers + 1)
        if (behavior.AddOutput(IndexedName("Layer%d", behavior.GetOutputCount()).Text) < 0)
            break;
    // Taken from the end, so the remaining outputs keep their indices.
    while (behavior.GetOutputCount() > layers + 1)
        if (behavior.DeleteOutput(behavior.GetOutputCount() - 1) != OX_OK)
            break;
    // No "None" is counted among the parameters, hence the + 1 in the name: the first is "Value1".
    while (behavior.GetOutputParameterCount() < layers)
        if (!behavior.CreateOutputParameter(IndexedName("Value%d", behavior.GetOutputParameterCount() + 1).Text,
                                            OXTYPE_INT))
            break;
    OXContext* context = behavior.GetOXContext();
    while (behavior.GetOutputParameterCount() > layers) {
        OXParameterOut* removed = behavior.RemoveOutputParameter(behavior.GetOutputParameterCount() - 1);
        if (!removed)
            break;
        // Removal only hands the parameter back; it is destroyed here as a separate step.
        if (context)
            context->DestroyObject(removed);
    }
}

int SwitchIfSquareCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_EDITED)
        return 0;
    OXBehavior& behavior = *context.Behavior;
    KeepOutputsInStepWithLayers(behavior);
    // Starts at 2, so the position and the reference entity keep their types.
    for (int index = FirstLayerInput; index < behavior.GetInputParameterCount(); ++index)
        RetypeToLayerType(behavior.GetInputParameter(index));
    return 0;
}

} // namespace

OXERROR CreateSwitchIfSquarePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Switch If Square", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("None");
        // The pins declared here already pair up for one layer, as KeepOutputsInStepWithLayers
        // would leave them.
        prototype.DeclareOutput("Layer1");
        prototype.DeclareInParameter("Pos 3D", OXTYPE_VECTOR, "0,0,0");
        prototype.DeclareInParameter("Ref", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Layer1", OXTYPE_LAYERTYPE, "- default -");
        prototype.DeclareOutParameter("Value1", OXTYPE_INT);
        prototype.SetFunction(SwitchIfSquare);
        prototype.SetBehaviorFlags(SwitchBehaviorFlags);
        prototype.SetBehaviorCallbackFct(SwitchIfSquareCallback, 0xFFFFFFFF, nullptr);
    });
}
