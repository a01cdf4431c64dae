// The blocks that manage a mesh's material channels. Each takes its target,
// switches its pins, and works on the target when it is a mesh or on the
// current mesh of a 3D entity (their declarations name Mesh, but authors
// retype the target); with neither they do nothing, without error.
#include "BlockAccess.h"
#include "MaterialBlocks.h"
#include "ObjectClasses.h"
#include "MaterialParameterTypes.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXMesh.h"
#include "OXSceneParameterTypes.h"

namespace {

// Positions of the input parameters, which must follow the order in which the prototypes below
// declare them. In "Remove Channel" the second position holds the material, not a number or a
// flag; "Add Channel" declares its material first and so reads position 0 directly.
enum ChannelParameters { ChannelParameter = 0, ValueParameter = 1 };
constexpr int AddedChannelOutput = 0;

using ChannelWork = void (*)(BlockAccess& block, OXMesh& mesh);

// Finds the mesh to work on. An entity without a current mesh gives null just as a target of
// another class does, so callers need only one null test.
OXMesh* ChannelMesh(OXBeObject* target)
{
    if (OXIsChildClassOf(target, OXCID_MESH))
        return OXMesh::Cast(target);
    if (OXIsChildClassOf(target, OXCID_3DENTITY)) {
        OX3dEntity* entity = OX3dEntity::Cast(target);
        return entity ? entity->GetCurrentMesh() : nullptr;
    }
    return nullptr;
}

// The frame shared by the channel blocks. A missing mesh skips the work but still returns Done,
// and the pins have switched by then, so the graph carries on either way.
int OnChannelMesh(const OXBehaviorContext& context, ChannelWork work)
{
    BlockAccess block(context);
    // The target is taken before the pins switch, while the work reads its input parameters only
    // afterwards.
    OXBeObject* target = block.TargetObject();
    block.Switch();
    if (OXMesh* mesh = ChannelMesh(target))
        work(block, *mesh);
    return BlockAccess::Done;
}

// A channel below 0 names none.
int ChannelIndex(const BlockAccess& block, int fallback) { return block.Input(ChannelParameter, fallback); }

int ActivateChannel(const OXBehaviorContext& context)
{
    // The lambda captures nothing, which lets it convert to the plain function pointer
    // ChannelWork; anything it needs must come through the block and the mesh.
    return OnChannelMesh(context, [](BlockAccess& block, OXMesh& mesh) {
        const int channel = ChannelIndex(block, 0);
        // An unread flag counts as false, so the channel is switched off rather than on.
        const bool activate = block.BoolInput(ValueParameter, false);
        if (channel >= 0)
            mesh.SetChannelActive(channel, activate ? 1 : 0);
    });
}

// A material already in a channel gives that channel's index; no material -1.
int AddChannel(const OXBehaviorContext& context)
{
    return OnChannelMesh(context, [](BlockAccess& block, OXMesh& mesh) {
        // An empty input or an object that is not a material reaches the mesh as null. Without a
        // mesh this line never runs and the output is not written.
        const int channel = mesh.AddChannel(AsMaterial(block.ObjectInput(0)), 1);
        block.SetOutput(AddedChannelOutput, channel);
    });
}

// An index of 0 or more removes that channel, whatever the material input
// holds; below 0 the channel of the material goes.
int RemoveChannel(const OXBehaviorContext& context)
{
    return OnChannelMesh(context, [](BlockAccess& block, OXMesh& mesh) {
        // The fallback is -1 here, not 0 as in the other blocks, so an unread index leads to
        // removal by material and never takes channel 0 by accident.
        const int channel = ChannelIndex(block, -1);
        OXMaterial* material = AsMaterial(block.ObjectInput(ValueParameter));
        if (channel >= 0)
            mesh.RemoveChannel(channel);
        else
            mesh.RemoveChannelByMaterial(material);
    });
}

int SetChannelDestBlend(const OXBehaviorContext& context)
{
    return OnChannelMesh(context, [](BlockAccess& block, OXMesh& mesh) {
        const int channel = ChannelIndex(block, 0);
        // The fallback is the same factor the prototype declares as its default, Inverse Source
        // Alpha, so an unread input behaves like an untouched one.
        const int blend = block.Input(ValueParameter, BlendInverseSourceAlpha);
        if (channel >= 0)
            mesh.SetChannelDestBlend(channel, static_cast<uint32_t>(blend));
    });
}

int SetChannelMaterial(const OXBehaviorContext& context)
{
    return OnChannelMesh(context, [](BlockAccess& block, OXMesh& mesh) {
        const int channel = ChannelIndex(block, 0);
        OXMaterial* material = AsMaterial(block.ObjectInput(ValueParameter));
        // Null is passed on as well: an empty material input still calls the mesh for that
        // channel. Only a negative index prevents the call.
        if (channel >= 0)
            mesh.SetChannelMaterial(channel, material);
    });
}

int SetChannelSrcBlend(const OXBehaviorContext& context)
{
    return OnChannelMesh(context, [](BlockAccess& block, OXMesh& mesh) {
        const int channel = ChannelIndex(block, 0);
        // Mirrors the destination block, but falls back to Source Alpha; the two defaults together
        // give ordinary alpha blending.
        const int blend = block.Input(ValueParameter, BlendSourceAlpha);
        if (channel >= 0)
            mesh.SetChannelSourceBlend(channel, static_cast<uint32_t>(blend));
    });
}

// Declares what the channel blocks have in common and leaves the parameters to the callback. The
// order of the calls inside the callback fixes the indices the block functions read by.
template <class Declare>
OXERROR MakeChannelPrototype(OXBehaviorPrototype** result, const char* name, OXBehaviorFunction function,
                             Declare&& declareParameters)
{
    return MakeBlockPrototype(result, name, [&](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        declareParameters(prototype);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(function);
    });
}

} // namespace

OXERROR CreateActivateChannelPrototype(OXBehaviorPrototype** result)
{
    return MakeChannelPrototype(result, "Activate Channel", ActivateChannel, [](OXBehaviorPrototype& prototype) {
        // Defaults are given as text and agree with the fallbacks in ActivateChannel: channel 0,
        // not active.
        prototype.DeclareInParameter("Channel", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Activate", OXTYPE_BOOL, "FALSE");
    });
}

OXERROR CreateAddChannelPrototype(OXBehaviorPrototype** result)
{
    return MakeChannelPrototype(result, "Add Channel", AddChannel, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Material", OXTYPE_MATERIAL);
        // The first output parameter, which AddedChannelOutput addresses as index 0.
        prototype.DeclareOutParameter("Channel", OXTYPE_INT);
    });
}

OXERROR CreateRemoveChannelPrototype(OXBehaviorPrototype** result)
{
    return MakeChannelPrototype(result, "Remove Channel", RemoveChannel, [](OXBehaviorPrototype& prototype) {
        // With the default of -1 a newly placed block removes by material; setting the index to 2,
        // say, removes channel 2 instead.
        prototype.DeclareInParameter("Channel", OXTYPE_INT, "-1");
        prototype.DeclareInParameter("Material", OXTYPE_MATERIAL);
    });
}

OXERROR CreateSetChannelDestBlendPrototype(OXBehaviorPrototype** result)
{
    return MakeChannelPrototype(result, "Set Channel Dest Blend", SetChannelDestBlend,
                                [](OXBehaviorPrototype& prototype) {
                                    prototype.DeclareInParameter("Channel", OXTYPE_INT, "0");
                                    // The default is the enumeration's entry by name, so it must
                                    // match the spelling registered for BlendFactorType.
                                    prototype.DeclareInParameter("Blending Mode", BlendFactorType,
                                                                 "Inverse Source Alpha");
                                });
}

OXERROR CreateSetChannelMaterialPrototype(OXBehaviorPrototype** result)
{
    return MakeChannelPrototype(result, "Set Channel Material", SetChannelMaterial,
                                [](OXBehaviorPrototype& prototype) {
                                    prototype.DeclareInParameter("Channel", OXTYPE_INT, "0");
                                    prototype.DeclareInParameter("Material", OXTYPE_MATERIAL);
                                });
}

OXERROR CreateSetChannelSrcBlendPrototype(OXBehaviorPrototype** result)
{
    return MakeChannelPrototype(result, "Set Channel Src Blend", SetChannelSrcBlend,
                                [](OXBehaviorPrototype& prototype) {
                                    prototype.DeclareInParameter("Channel", OXTYPE_INT, "0");
                                    prototype.DeclareInParameter("Blending Mode", BlendFactorType, "Source Alpha");
                                });
}
