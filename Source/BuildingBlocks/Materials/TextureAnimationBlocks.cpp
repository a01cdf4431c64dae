// The blocks that animate textures over time: "Movie Player" steps a
// texture through its image slots, "Texture Scroller" and "Texture Sine"
// move a mesh's texture coordinates by a constant step or by a travelling
// sine wave around the coordinates saved when the block was attached.
#include <algorithm>
#include <cmath>
#include <vector>

#include "BlockAccess.h"
#include "MaterialBlocks.h"
#include "ObjectClasses.h"
#include "Nu2DVector.h"
#include "OXBuiltinParameterTypes.h"
#include "OXMesh.h"
#include "OXPatchMesh.h"
#include "SlotPlayback.h"
#include "TextureWave.h"

namespace {

using namespace BuildingBlocksShared;

// Both enums follow the order of the DeclareInParameter calls in their prototypes, since the
// blocks read inputs by position.
enum ScrollerParameters { ScrollVectorParameter = 0, ScrollChannelParameter };
enum SineParameters { XAmplitudeParameter = 0, YAmplitudeParameter, VelocityParameter, SineChannelParameter };
// The buffer is declared first and the float second in the Texture Sine prototype. The block and
// its callback share SavedLocal, so swapping the declarations breaks both.
enum SineLocals { SavedLocal = 0, PhaseLocal };

constexpr float TwoPi = 6.2831855f;

// Looks at the Off input first, so a run with Off ends without a slot change or even a look at the
// target. Otherwise PlaySlots gets the slot count and a setter, and the lambda is how the chosen
// slot reaches the texture.
int MoviePlayer(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(SlotPlayerOff))
        return BlockAccess::Done;
    OXTexture* texture = AsTexture(block.TargetObject());
    if (!texture)
        return BlockAccess::TargetError;
    return PlaySlots(block, texture->GetSlotCount(), [texture](int slot) { texture->SetCurrentSlot(slot); });
}

// The first coordinate's whole units come off the step, so it never drifts
// further than one unit and the step from 0 and the others keep their
// distances to it.
int TextureScroller(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Comes before the checks, so it also happens on the paths that return early without moving
    // anything.
    block.Switch();
    OXBeObject* target = block.TargetObject();
    OXMesh* mesh = OXIsChildClassOf(target, OXCID_MESH) ? OXMesh::Cast(target) : nullptr;
    if (!mesh)
        return BlockAccess::TargetError;
    const Nu2DVector step = block.Input(ScrollVectorParameter, Nu2DVector(0.0f, 0.0f));
    const int channel = block.Input(ScrollChannelParameter, -1);
    EditableUVs uvs = EditableUVsOf(*mesh, channel);
    if (!uvs.Data)
        return BlockAccess::Done;
    // A patch mesh keeps the count that came with its UV data. For other meshes the vertex count
    // replaces it, and a negative count becomes 0 so that nothing is moved.
    if (!OXIsChildClassOf(mesh, OXPatchMesh::ClassID))
        uvs.Count = std::max(mesh->GetVertexCount(), 0);
    if (uvs.Count > 0) {
        // Both offsets are fixed before the loop, because its first pass changes entry 0. With U
        // at 1.95 and a step of 0.1, du is 0.1 - 1 = -0.9 and U becomes 1.05; with U at -1.2, du
        // is 1.1 and U becomes -0.1.
        const float du = step.x - std::trunc(uvs[0].U);
        const float dv = step.y - std::trunc(uvs[0].V);
        for (int index = 0; index < uvs.Count; ++index) {
            uvs[index].U += du;
            uvs[index].V += dv;
        }
    }
    mesh->EditableUVsMoved();
    return BlockAccess::Done;
}

// Only the pairs that both the saved buffer and the mesh hold move; with
// none the block answers a parameter error.
int TextureSine(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    WaveShape shape;
    shape.AmplitudeX = block.Input(XAmplitudeParameter, 0.1f);
    shape.AmplitudeY = block.Input(YAmplitudeParameter, 0.1f);
    shape.Velocity = block.Input(VelocityParameter, 1.0f);
    // The mesh is the block's owner, not its target, because the callback saves and restores the
    // coordinates of the owner. The prototype accordingly sets no TargetableBlock flag.
    OXMesh* mesh = OXMesh::Cast(block.Behavior().GetOwner());
    const int channel = block.Input(SineChannelParameter, -1);
    // The channel -1 is accepted besides the indices from 0 to the channel count less one.
    if (!mesh || channel < -1 || channel >= mesh->GetChannelCount()) {
        block.Switch();
        return BlockAccess::ParameterError;
    }
    const EditableUVs uvs = EditableUVsOf(*mesh, channel);
    shape.Phase = block.Local(PhaseLocal, 0.0f);
    const std::vector<TexturePair> saved = SavedPairs(block.Behavior(), SavedLocal);
    if (WaveCoordinates(uvs, saved, shape) == 0) {
        block.Switch();
        return BlockAccess::ParameterError;
    }
    mesh->EditableUVsMoved();
    // The wave above used the stored phase, so this advance shows from the next run on.
    float phase = shape.Phase + block.DeltaTime() * 0.001f;
    // Takes off one full period, which keeps a growing phase small: at velocity 2 and phase 3.15
    // the product 6.3 passes TwoPi, and subtracting 3.1416 leaves about 0.008. A velocity of 0
    // makes the product 0, so the division is not reached.
    if (phase * shape.Velocity > TwoPi)
        phase -= TwoPi / shape.Velocity;
    block.SetLocal(PhaseLocal, phase);
    block.Switch();
    return BlockAccess::Done;
}

// Attaching fills the buffer that TextureSine reads, and detaching puts the saved coordinates back
// on the mesh. The prototype registers for all messages, so the others fall through to 0, as does
// an owner that is no mesh.
int TextureSineCallback(const OXBehaviorContext& context)
{
    OXBehavior* behavior = context.Behavior;
    OXMesh* mesh = behavior ? OXMesh::Cast(behavior->GetOwner()) : nullptr;
    if (!mesh)
        return 0;
    if (context.CallbackMessage == OXCB_ATTACH)
        SaveBaseCoordinates(*behavior, *mesh, SavedLocal);
    else if (context.CallbackMessage == OXCB_DETACH)
        RestoreBaseCoordinates(*behavior, *mesh, SavedLocal);
    return 0;
}

} // namespace

OXERROR CreateMoviePlayerPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Movie Player", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Synchro Out");
        prototype.DeclareOutput("One Loop Played");
        prototype.DeclareInParameter("Duration", OXTYPE_TIME, "0m 5s 0ms");
        prototype.DeclareInParameter("Loop", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Starting Slot", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Ending Slot", OXTYPE_INT, "0");
        prototype.DeclareOutParameter("Current Slot", OXTYPE_INT);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_FLOAT);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(MoviePlayer);
    });
}

OXERROR CreateTextureScrollerPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Texture Scroller", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Scroll Vector", OXTYPE_2DVECTOR, "0.1,0.1");
        prototype.DeclareInParameter("Channel", OXTYPE_INT, "-1");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(TextureScroller);
    });
}

OXERROR CreateTextureSinePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Texture Sine", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("X Amplitude", OXTYPE_FLOAT, "0.1");
        prototype.DeclareInParameter("Y Amplitude", OXTYPE_FLOAT, "0.1");
        prototype.DeclareInParameter("Velocity", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("Channel", OXTYPE_INT, "-1");
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_FLOAT, "0.0");
        prototype.SetFunction(TextureSine);
        prototype.SetBehaviorCallbackFct(TextureSineCallback, AllCallbackMessages);
    });
}
