// The level-of-detail blocks: the manager's options, an entity's "LOD
// Object" attribute, progressive meshes, and meshes chosen by the camera's
// distance without the manager.
#include <cmath>

#include "LODManager.h"
#include "LODNumbers.h"
#include "MeshAccess.h"
#include "MeshDeformTypes.h"
#include "MeshPrototype.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXMesh.h"
#include "OXRenderContext.h"

namespace {

// Fallback for the "Modify Parameters" mask: with every bit set, all of the first 32 inputs count
// as enabled.
constexpr uint32_t AllSettings = 0xFFFFFFFF;
constexpr uint32_t CallbackMessageCreate = 7;

// dynamic_cast gives null both when no manager is registered under the GUID and when the one found
// has another type, so callers must test the result before using it.
LODManager* FindManager(OXContext* context)
{
    return context ? dynamic_cast<LODManager*>(context->GetManagerByGuid(LOD_MANAGER_GUID)) : nullptr;
}

// Input i is read and applied only while bit i of "Modify Parameters" is set.
int LODSettingsCallback(const OXBehaviorContext& context)
{
    // Two messages bring the inputs in line with the mask, and any other returns with them as they
    // were.
    if (context.CallbackMessage != CallbackMessageCreate && context.CallbackMessage != OXCB_SETTINGSEDITED)
        return 0;
    const BlockAccess block(context);
    const uint32_t enabled = block.Local<uint32_t>(0, AllSettings);
    // Bit i decides input i: a mask of 5 (binary 101) enables inputs 0 and 2 and disables input 1.
    // The test against 32 comes before the shift because shifting a 32-bit value by 32 or more is
    // undefined; inputs past that point are disabled.
    for (int index = 0; index < block.Behavior().GetInputParameterCount(); ++index)
        block.Behavior().EnableInputParameter(index, index < 32 && ((enabled >> index) & 1u) ? 1 : 0);
    return 0;
}

// The blocks ask for the state that LODSettingsCallback left on the input and do not read the mask
// again.
bool Enabled(const BlockAccess& block, int input) { return block.Behavior().IsInputParameterEnabled(input) != 0; }

// Copies the enabled inputs into the manager, then reports the manager's values. Switch runs
// before the manager is tested, so it happens without a manager too, in which case the output
// parameters are not written.
int LODManagerOptions(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    LODManager* manager = FindManager(block.Context());
    block.Switch();
    if (!manager)
        return BlockAccess::Done;
    // SetActive does more than store the value: a change attaches or detaches the render callbacks
    // of the entities that carry the attribute.
    if (Enabled(block, 0))
        manager->SetActive(block.Input<int>(0, 1));
    if (Enabled(block, 1))
        manager->SetGlobalLODFactor(block.Input<float>(1, 1.0f));
    if (Enabled(block, 2))
        manager->SetBuildNormals(block.Input<int>(2, 0));
    // Read back after the writes, so an output shows the value in force even when its input is
    // disabled.
    block.SetOutput(0, manager->IsActive());
    block.SetOutput(1, manager->GetGlobalLODFactor());
    block.SetOutput(2, manager->GetBuildNormals());
    return BlockAccess::Done;
}

// The four flags in the order of the blocks' parameters.
constexpr uint32_t FlagOrder[] = { LOD_MULTIPLEMESHES, LOD_CHARACTERANIMATION, LOD_PATCHMESH, LOD_ALPHA };
// Must equal the length of FlagOrder, which the loops index with it. It is also the index of the
// first ratio parameter, since the ratios follow the flags.
constexpr int FlagCount = 4;
constexpr int RatioCount = 6;

// Edits the target's options in place through the pointer the manager returns, adding the
// attribute first if the entity lacks it. Inputs 0 to 3 are the flags and 4 to 9 the ratios; a
// disabled input leaves its field as it was.
int SetLODAttribute(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    LODManager* manager = FindManager(block.Context());
    if (!target || !manager)
        return BlockAccess::Done;
    block.Switch();
    LODOptions* options = manager->GetLODOptions(target);
    if (!options) {
        target->SetAttribute(manager->GetAttributeType(), 0);
        // The options are looked up again because the first lookup gave null. They can still be
        // missing, for example while the manager has no attribute type, so the second result needs
        // its own test.
        options = manager->GetLODOptions(target);
        if (!options)
            return BlockAccess::Done;
    }
    for (int index = 0; index < FlagCount; ++index) {
        if (!Enabled(block, index))
            continue;
        // Sets or clears one bit and keeps the others, so flags whose inputs are disabled survive.
        if (block.Input<int>(index, 0))
            options->Flags |= FlagOrder[index];
        else
            options->Flags &= ~FlagOrder[index];
    }
    // Fractions in the order of the ratio inputs, equal to the prototype's defaults of 40, 1, 100,
    // 3, 10 and 5 percent.
    const float fallbacks[RatioCount] = { 0.4f, 0.01f, 1.0f, 0.03f, 0.1f, 0.05f };
    // Treats the six floats that start at ScreenMag as an array, so they must stay adjacent and in
    // the order of the block's parameters. Input 6, for instance, goes to ratios[2].
    float* ratios = &options->ScreenMag;
    for (int index = 0; index < RatioCount; ++index)
        if (Enabled(block, FlagCount + index))
            ratios[index] = block.Input<float>(FlagCount + index, fallbacks[index]);
    return BlockAccess::Done;
}

// Reads the target's options without ever adding the attribute. Without a target or a manager it
// returns before it touches the input or either output.
int GetLODAttribute(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    LODManager* manager = FindManager(block.Context());
    if (!target || !manager)
        return BlockAccess::Done;
    // The input is cleared by hand, not through Switch, because the output to fire depends on the
    // lookup that follows.
    block.Behavior().ActivateInput(0, 0);
    const LODOptions* options = manager->GetLODOptions(target);
    if (!options) {
        // The output parameters are not written on this path, so they must not be taken as this
        // entity's values.
        block.Behavior().ActivateOutput(1, 1);
        return BlockAccess::Done;
    }
    block.Behavior().ActivateOutput(0, 1);
    for (int index = 0; index < FlagCount; ++index)
        block.SetOutput(index, (options->Flags & FlagOrder[index]) ? 1 : 0);
    const float* ratios = &options->ScreenMag;
    for (int index = 0; index < RatioCount; ++index)
        block.SetOutput(FlagCount + index, ratios[index]);
    return BlockAccess::Done;
}

// Builds or destroys the progressive data first and then passes on the two morph settings,
// whichever way the first input went. Without a mesh it returns before Switch.
int SetProgressiveMeshOptions(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXMesh* mesh = TargetMesh(block);
    if (!mesh)
        return BlockAccess::Done;
    block.Switch();
    if (block.Input<int>(0, 1))
        mesh->BuildProgressiveMesh();
    else
        mesh->DestroyProgressiveMesh();
    mesh->EnableProgressiveMorph(block.Input<int>(1, 0));
    mesh->SetProgressiveMorphStep(block.Input<int>(2, 0));
    return BlockAccess::Done;
}

// Once turned on, the block asks to run again in the next frame and picks a mesh from the camera
// distance each time. The second input ends this, and it is tested first so that it wins when both
// inputs are active.
int LevelOfDetail(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    if (behavior.IsInputActive(1)) {
        block.Switch(1, 1);
        return BlockAccess::Done;
    }
    block.Switch(0, 0);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    const float nearest = block.Input<float>(0, 100.0f);
    const float farthest = block.Input<float>(1, 1000.0f);
    OX3dEntity* viewpoint = context.CurrentRenderContext ? context.CurrentRenderContext->GetViewpoint() : nullptr;
    // Without a viewpoint there is no distance to measure, so the current mesh stays and the block
    // tries again in the next frame.
    if (!viewpoint)
        return BlockAccess::ActivateNextFrame;
    NuVector position;
    // The position is asked for relative to the viewpoint, so the length of the vector is the
    // distance between the two.
    target->GetPosition(&position, viewpoint);
    const float distance = position.Magnitude();
    float share = 0.0f;
    // Maps the distance to 0..1: with bounds 100 and 1000, a distance of 550 gives 450 / 900 =
    // 0.5. Equal bounds would divide by zero, so they become a step at that distance. Swapped
    // bounds still work and reverse the order of the meshes.
    if (farthest != nearest)
        share = std::fmin(std::fmax((distance - nearest) / (farthest - nearest), 0.0f), 1.0f);
    else
        share = distance >= farthest ? 1.0f : 0.0f;
    // The conversion drops the fraction, so the last mesh appears only at a share of 1. With four
    // meshes a share of 0.5 gives 3 * 0.5 = 1.5, hence mesh 1.
    const int index = ClampToInt(static_cast<double>(target->GetMeshCount() - 1) * share);
    target->SetCurrentMesh(target->GetMesh(index), 0);
    return BlockAccess::ActivateNextFrame;
}

} // namespace

OXERROR CreateLODManagerOptionsPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "LOD Manager Options", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Activate", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Global LOD Factor", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("Build Normals For Progressive Meshes", OXTYPE_BOOL, "FALSE");
        prototype.DeclareOutParameter("Active", OXTYPE_BOOL);
        prototype.DeclareOutParameter("Global LOD Factor", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("Build Normals For Progressive Meshes", OXTYPE_BOOL);
        // The names must follow the order of the input parameters, since LODSettingsCallback
        // matches bit i to input i. This setting is the one read there as local 0.
        prototype.DeclareSetting("Modify Parameters", OXTYPE_LODMANAGERSETTINGS,
                                 "Activate,Global LOD Factor,Build Normals For Progressive Meshes");
        FinishMeshPrototype(prototype, LODManagerOptions, 0, LODSettingsCallback);
    });
}

OXERROR CreateSetLODAttributePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set LOD Attribute", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        // The loop's order has to match FlagOrder, and the ratios declared after it have to match
        // the fields that follow ScreenMag, because SetLODAttribute finds both by index.
        for (const char* name : { "Multiple Meshes", "Character Animation", "Patch Mesh", "Alpha" })
            prototype.DeclareInParameter(name, OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Screen Mag", OXTYPE_PERCENTAGE, "40");
        prototype.DeclareInParameter("Screen Min", OXTYPE_PERCENTAGE, "1");
        prototype.DeclareInParameter("Faces Mag", OXTYPE_PERCENTAGE, "100");
        prototype.DeclareInParameter("Faces Min", OXTYPE_PERCENTAGE, "3");
        prototype.DeclareInParameter("Screen Alpha Mag", OXTYPE_PERCENTAGE, "10");
        prototype.DeclareInParameter("Screen Alpha Min", OXTYPE_PERCENTAGE, "5");
        prototype.DeclareSetting("Modify Parameters", OXTYPE_LODATTRIBUTESETTINGS,
                                 "Multiple Meshes,Character Animation,Patch Mesh,Alpha,Screen Mag,Screen Min,Face "
                                 "Mag,Face Min,Screen Alpha Mag,Screen Alpha Min");
        FinishMeshPrototype(prototype, SetLODAttribute, TargetableBlock, LODSettingsCallback);
    });
}

OXERROR CreateGetLODAttributePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Get LOD Attribute", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        // GetLODAttribute fires output 0 or 1 by number, so "Found" has to be declared first.
        prototype.DeclareOutput("LOD Attribute Found");
        prototype.DeclareOutput("LOD Attribute Not Found");
        for (const char* name : { "Multiple Meshes", "Character Animation", "Patch Mesh", "Alpha" })
            prototype.DeclareOutParameter(name, OXTYPE_BOOL);
        for (const char* name :
             { "Screen Mag", "Screen Min", "Faces Mag", "Faces Min", "Screen Alpha Mag", "Screen Alpha Min" })
            prototype.DeclareOutParameter(name, OXTYPE_PERCENTAGE);
        FinishMeshPrototype(prototype, GetLODAttribute);
    });
}

OXERROR CreateSetProgressiveMeshOptionsPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Progressive Mesh Options", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Active", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("GeoMorph", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("GeoMorph Steps", OXTYPE_INT, "0");
        FinishMeshPrototype(prototype, SetProgressiveMeshOptions);
    });
}

OXERROR CreateLevelOfDetailPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Level Of Detail", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        // The defaults repeat the fallback values in LevelOfDetail; change both together.
        prototype.DeclareInParameter("Distance Min", OXTYPE_FLOAT, "100");
        prototype.DeclareInParameter("Distance Max", OXTYPE_FLOAT, "1000");
        FinishMeshPrototype(prototype, LevelOfDetail, 0, nullptr, 5);
    });
}
