/*
 * Moves a mesh's texture coordinates in a wave around a saved copy of them. The callback saves the
 * copy on attach and puts it back on detach; each run in between reads the copy, writes displaced
 * coordinates into the mesh and advances a phase kept in a local. Without the saved copy a run
 * changes nothing.
 */
#include "TextureSine.h"

#include <cmath>
#include <vector>

#include "BlockAccess.h"
#include "OXBuiltinParameterTypes.h"
#include "OXMesh.h"
#include "TextureWave.h"

namespace {

enum Parameters { XAmplitudeParameter = 0, YAmplitudeParameter, VelocityParameter, ChannelParameter };
enum Locals { SavedLocal = 0, PhaseLocal };

constexpr float TwoPi = 6.2831855f;

using BuildingBlocksShared::EditableUVsOf;
using BuildingBlocksShared::TexturePair;

int RunTextureSine(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const float amplitudeX = block.Input(XAmplitudeParameter, 0.1f);
    const float amplitudeY = block.Input(YAmplitudeParameter, 0.1f);
    const float velocity = block.Input(VelocityParameter, 1.0f);
    OXMesh* mesh = OXMesh::Cast(context.Behavior->GetTarget());
    if (!mesh)
        return BlockAccess::TargetError;
    if (!BuildingBlocksShared::HasSavedPairs(*context.Behavior, SavedLocal))
        return BlockAccess::ParameterError;
    const int channel = block.Input(ChannelParameter, -1);
    // Valid channels run from -1 to one below the mesh's channel count, so a mesh with two
    // channels accepts -1, 0 and 1. An invalid one still fires Out.
    if (channel < -1 || channel >= mesh->GetChannelCount()) {
        block.Switch(0, 0);
        return BlockAccess::ParameterError;
    }
    const BuildingBlocksShared::EditableUVs uvs = EditableUVsOf(*mesh, channel);
    if (uvs.Count <= 0)
        return BlockAccess::ParameterError;
    // The wave starts from the saved coordinates each time and not from the mesh's present ones;
    // otherwise the displacements would add up from run to run.
    const std::vector<TexturePair> saved = BuildingBlocksShared::SavedPairs(*context.Behavior, SavedLocal);
    float phase = block.Local(PhaseLocal, 0.0f);
    BuildingBlocksShared::WaveCoordinates(uvs, saved, { amplitudeX, amplitudeY, velocity, phase });
    // The mesh is told of the change only after all the coordinates are written.
    mesh->EditableUVsMoved();
    // The phase counts seconds, so a frame of 20 ms adds 0.02. It is advanced after the wave is
    // applied and so counts from the next run.
    phase += block.DeltaTime() * 0.001f;
    if (velocity != 0.0f && std::fabs(phase * velocity) > TwoPi)
        phase -= TwoPi / velocity;
    block.SetLocal(PhaseLocal, phase);
    block.Switch(0, 0);
    return BlockAccess::Done;
}

// The save and the restore use the same local, and both need a mesh as the target; without one the
// message is ignored.
int TextureSineCallback(const OXBehaviorContext& context)
{
    OXBehavior* behavior = context.Behavior;
    OXMesh* mesh = behavior ? OXMesh::Cast(behavior->GetTarget()) : nullptr;
    if (!mesh)
        return 0;
    if (context.CallbackMessage == OXCB_ATTACH)
        BuildingBlocksShared::SaveBaseCoordinates(*behavior, *mesh, SavedLocal);
    else if (context.CallbackMessage == OXCB_DETACH)
        BuildingBlocksShared::RestoreBaseCoordinates(*behavior, *mesh, SavedLocal);
    return 0;
}

} // namespace

OXERROR CreateTextureSinePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_TextureSine", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("X Amplitude", OXTYPE_FLOAT, "0.1");
        prototype.DeclareInParameter("Y Amplitude", OXTYPE_FLOAT, "0.1");
        prototype.DeclareInParameter("Velocity", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("Channel", OXTYPE_INT, "-1");
        // These two locals have no names and are reached by index alone, so the buffer has to stay
        // first and the phase second.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_FLOAT, "0.0");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunTextureSine);
        prototype.SetBehaviorCallbackFct(TextureSineCallback, AllCallbackMessages);
    });
}
