#include "TextureSine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "BlockAccess.h"
#include "OXBuiltinParameterTypes.h"
#include "OXMesh.h"
#include "OXParameterLocal.h"

namespace {

enum Parameters { XAmplitudeParameter = 0, YAmplitudeParameter, VelocityParameter, ChannelParameter };
enum Locals { SavedLocal = 0, PhaseLocal };

constexpr float TwoPi = 6.2831855f;

struct TexturePair
{
    float U;
    float V;
};
static_assert(sizeof(TexturePair) == 8);

// The coordinates of a channel (-1: the mesh's own) with their stride in bytes.
struct EditableUVs
{
    unsigned char* Data = nullptr;
    uint32_t Stride = 0;
    int Count = 0;

    TexturePair& operator[](int index) const { return *reinterpret_cast<TexturePair*>(Data + index * Stride); }
};

EditableUVs UVsOf(OXMesh& mesh, int channel)
{
    EditableUVs uvs;
    uvs.Data = static_cast<unsigned char*>(mesh.GetEditableUVs(&uvs.Stride, channel));
    uvs.Count = uvs.Data ? mesh.GetEditableUVCount() : 0;
    return uvs;
}

// The saved pairs: never more than the buffer holds, whatever the mesh has now.
std::vector<TexturePair> SavedPairs(OXBehavior& behavior)
{
    OXParameterLocal* saved = behavior.GetLocalParameter(SavedLocal);
    const void* data = saved ? saved->GetReadDataPtr(1) : nullptr;
    std::vector<TexturePair> pairs;
    if (!data || saved->GetDataSize() < static_cast<int>(sizeof(TexturePair)))
        return pairs;
    pairs.resize(static_cast<size_t>(saved->GetDataSize()) / sizeof(TexturePair));
    std::memcpy(pairs.data(), data, pairs.size() * sizeof(TexturePair));
    return pairs;
}

int RunTextureSine(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const float amplitudeX = block.Input(XAmplitudeParameter, 0.1f);
    const float amplitudeY = block.Input(YAmplitudeParameter, 0.1f);
    const float velocity = block.Input(VelocityParameter, 1.0f);
    OXMesh* mesh = OXMesh::Cast(context.Behavior->GetTarget());
    if (!mesh)
        return BlockAccess::TargetError;
    OXParameterLocal* savedLocal = context.Behavior->GetLocalParameter(SavedLocal);
    if (!savedLocal || !savedLocal->GetReadDataPtr(1))
        return BlockAccess::ParameterError;
    const int channel = block.Input(ChannelParameter, -1);
    if (channel < -1 || channel >= mesh->GetChannelCount()) {
        block.Switch(0, 0);
        return BlockAccess::ParameterError;
    }
    const EditableUVs uvs = UVsOf(*mesh, channel);
    if (uvs.Count <= 0)
        return BlockAccess::ParameterError;
    const std::vector<TexturePair> saved = SavedPairs(*context.Behavior);
    float phase = block.Local(PhaseLocal, 0.0f);
    const int count = std::min(uvs.Count, static_cast<int>(saved.size()));
    for (int index = 0; index < count; ++index) {
        const float angle = (static_cast<float>(index) / static_cast<float>(uvs.Count) - 0.5f) * 4.0f + phase * velocity;
        const TexturePair& origin = saved[static_cast<size_t>(index)];
        uvs[index].U = std::cos(angle) * ((0.5f - origin.U) * amplitudeX) + origin.U;
        uvs[index].V = std::sin(angle) * ((0.5f - origin.V) * amplitudeY) + origin.V;
    }
    mesh->EditableUVsMoved();
    phase += block.DeltaTime() * 0.001f;
    if (velocity != 0.0f && std::fabs(phase * velocity) > TwoPi)
        phase -= TwoPi / velocity;
    block.SetLocal(PhaseLocal, phase);
    block.Switch(0, 0);
    return BlockAccess::Done;
}

void SaveCoordinates(OXBehavior& behavior, OXMesh& mesh)
{
    const EditableUVs uvs = UVsOf(mesh, -1);
    if (uvs.Count <= 0)
        return;
    std::vector<TexturePair> pairs(static_cast<size_t>(uvs.Count));
    for (int index = 0; index < uvs.Count; ++index)
        pairs[static_cast<size_t>(index)] = uvs[index];
    behavior.SetLocalParameterValue(SavedLocal, pairs.data(), static_cast<int>(pairs.size() * sizeof(TexturePair)));
}

void RestoreCoordinates(OXBehavior& behavior, OXMesh& mesh)
{
    const EditableUVs uvs = UVsOf(mesh, -1);
    const std::vector<TexturePair> saved = SavedPairs(behavior);
    if (uvs.Count <= 0 || saved.empty())
        return;
    const int count = std::min(uvs.Count, static_cast<int>(saved.size()));
    for (int index = 0; index < count; ++index)
        uvs[index] = saved[static_cast<size_t>(index)];
    mesh.EditableUVsMoved();
}

int TextureSineCallback(const OXBehaviorContext& context)
{
    OXBehavior* behavior = context.Behavior;
    OXMesh* mesh = behavior ? OXMesh::Cast(behavior->GetTarget()) : nullptr;
    if (!mesh)
        return 0;
    if (context.CallbackMessage == OXCB_ATTACH)
        SaveCoordinates(*behavior, *mesh);
    else if (context.CallbackMessage == OXCB_DETACH)
        RestoreCoordinates(*behavior, *mesh);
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
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_FLOAT, "0.0");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunTextureSine);
        prototype.SetBehaviorCallbackFct(TextureSineCallback, AllCallbackMessages);
    });
}
