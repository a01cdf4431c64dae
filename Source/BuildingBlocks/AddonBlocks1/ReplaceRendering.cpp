/*
 * Draws a mesh with one material in place of another by changing its faces before a draw and
 * changing them back after it. Each active frame the behaviour hangs a pre-render and a
 * post-render callback on the target entity or on its current mesh, passing its own id as the
 * argument. The callbacks find the behaviour again from that id, read the two material inputs and
 * swap in the direction they stand for. When single faces had to be swapped, their list travels
 * from the pre-render to the post-render callback in a per-context table keyed by the behaviour.
 */
#include <algorithm>
#include <cstdint>
#include <vector>

#include "BlockAccess.h"
#include "BlockRecords.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXRenderContext.h"
#include "OXRenderObject.h"
#include "OXSceneParameterTypes.h"
#include "RenderEffectBlocks.h"

namespace {

enum Inputs { OnInput, OffInput };
enum Outputs { ExitOn, ExitOff };
enum Parameters { InMaterialParameter, OutMaterialParameter };
enum Locals { PerObjectSetting };

enum class Swap { InToOut, OutToIn };

// The mesh renames the material of the first group it finds: when the mesh
// already draws faces with "Out Material", the way back would find that
// group as well and take its faces too. Those swaps go face by face, and
// the faces swapped are kept until the draw is over.
struct SwappedFaces
{
    // The id, not a pointer, tells which mesh an entry belongs to, as one behaviour's list can
    // hold entries for several meshes.
    OX_ID Mesh = 0;
    std::vector<int> Faces;
};
using PendingSwaps = BlockRecords<std::vector<SwappedFaces>>;
constexpr OXGUID PendingSwapsGuid(0x52504C53, 0x57415053);

// Decides between the two ways of swapping. A null material stands for faces that have none; such
// faces are looked for one by one, as a face without material need not show in the mesh's material
// list.
bool MeshUses(OXMesh& mesh, OXMaterial* material)
{
    if (!material) {
        for (int face = 0; face < mesh.GetFaceCount(); ++face)
            if (!mesh.GetFaceMaterial(face))
                return true;
        return false;
    }
    for (int index = 0; index < mesh.GetMaterialCount(); ++index)
        if (mesh.GetMaterial(index) == material)
            return true;
    return false;
}

// Takes the quick rename when no face draws with the out material yet. Otherwise, say with faces 0
// and 1 on the in material and face 2 on the out material, it stores {0, 1}, so that SwapBack
// later returns those two and leaves face 2 alone.
void SwapIn(OXBehavior& behavior, OXMesh& mesh, OXMaterial* in, OXMaterial* out)
{
    if (!MeshUses(mesh, out)) {
        mesh.ReplaceMaterial(in, out);
        return;
    }
    SwappedFaces swapped{ mesh.GetID(), {} };
    for (int face = 0; face < mesh.GetFaceCount(); ++face)
        if (mesh.GetFaceMaterial(face) == in)
            swapped.Faces.push_back(face);
    if (swapped.Faces.empty())
        return;
    mesh.SetFacesMaterial(swapped.Faces.data(), static_cast<int>(swapped.Faces.size()), out);
    PendingSwaps* pending = PendingSwaps::Of(behavior.GetOXContext(), PendingSwapsGuid, "Replace Rendering", true);
    std::vector<SwappedFaces>* list = pending ? pending->Find(behavior) : nullptr;
    // A list is made just when the behaviour has none, so entries waiting for other meshes stay in
    // it.
    if (pending && !list)
        list = &pending->Store(behavior);
    if (list)
        list->push_back(std::move(swapped));
}

// Undoes SwapIn for one mesh. Having no entry for the mesh is read as the sign that the whole
// material was renamed, and the rename is run the other way round.
void SwapBack(OXBehavior& behavior, OXMesh& mesh, OXMaterial* in, OXMaterial* out)
{
    PendingSwaps* pending = PendingSwaps::Of(behavior.GetOXContext(), PendingSwapsGuid, "Replace Rendering", false);
    std::vector<SwappedFaces>* list = pending ? pending->Find(behavior) : nullptr;
    const auto found = list ? std::find_if(list->begin(), list->end(),
                                           [&](const SwappedFaces& swap) { return swap.Mesh == mesh.GetID(); })
                            : std::vector<SwappedFaces>::iterator();
    // The null test has to come first: without a list, the iterator above belongs to no container
    // and must not be compared.
    if (!list || found == list->end()) {
        mesh.ReplaceMaterial(out, in);
        return;
    }
    mesh.SetFacesMaterial(found->Faces.data(), static_cast<int>(found->Faces.size()), in);
    // Erased after its faces are used, so the next draw of this mesh starts without an old entry.
    list->erase(found);
}

void SwapMaterials(OXRenderContext* renderContext, OXMesh* mesh, void* behaviorId, Swap swap)
{
    OXContext* context = renderContext ? renderContext->GetOXContext() : nullptr;
    const auto id = static_cast<OX_ID>(reinterpret_cast<uintptr_t>(behaviorId));
    OXBehavior* behavior = OXBehavior::Cast(OXGetObject(context, id));
    if (!behavior || !mesh)
        return;
    OXBehaviorContext record;
    record.Behavior = behavior;
    record.Context = context;
    BlockAccess block(record);
    // An empty input gives null, which is a valid side of the swap: it means faces without
    // material. The inputs are read at each call, so the way back matches the way in as long as
    // they hold the same pair.
    auto* in = dynamic_cast<OXMaterial*>(block.ObjectInput(InMaterialParameter));
    auto* out = dynamic_cast<OXMaterial*>(block.ObjectInput(OutMaterialParameter));
    // Also ends the call when both inputs are empty.
    if (in == out)
        return;
    if (swap == Swap::InToOut)
        SwapIn(*behavior, *mesh, in, out);
    else
        SwapBack(*behavior, *mesh, in, out);
}

OXMesh* CurrentMeshOf(OXRenderObject* object)
{
    OX3dEntity* entity = OX3dEntity::Cast(object);
    return entity ? entity->GetCurrentMesh() : nullptr;
}

} // namespace

void ReplaceRenderingObjectPreRender(OXRenderContext* renderContext, OXRenderObject* object, void* behaviorId)
{
    SwapMaterials(renderContext, CurrentMeshOf(object), behaviorId, Swap::InToOut);
}

void ReplaceRenderingObjectPostRender(OXRenderContext* renderContext, OXRenderObject* object, void* behaviorId)
{
    SwapMaterials(renderContext, CurrentMeshOf(object), behaviorId, Swap::OutToIn);
}

void ReplaceRenderingMeshPreRender(OXRenderContext* renderContext, OX3dEntity*, OXMesh* mesh, void* behaviorId)
{
    SwapMaterials(renderContext, mesh, behaviorId, Swap::InToOut);
}

void ReplaceRenderingMeshPostRender(OXRenderContext* renderContext, OX3dEntity*, OXMesh* mesh, void* behaviorId)
{
    SwapMaterials(renderContext, mesh, behaviorId, Swap::OutToIn);
}

int RunReplaceRendering(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Off is looked at first and wins when both inputs are active; no callbacks are added in that
    // run.
    if (block.Take(OffInput)) {
        block.Fire(ExitOff);
        return BlockAccess::Done;
    }
    if (block.Take(OnInput))
        block.Fire(ExitOn);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    OXMesh* mesh = target->GetCurrentMesh();
    // Without a mesh the block stays active and tries again next frame.
    if (!mesh)
        return BlockAccess::ActivateNextFrame;
    void* argument = reinterpret_cast<void*>(static_cast<uintptr_t>(block.Behavior().GetID()));
    if (block.BoolLocal(PerObjectSetting, false)) {
        target->AddPreRenderCallback(ReplaceRenderingObjectPreRender, argument, 1);
        target->AddPostRenderCallback(ReplaceRenderingObjectPostRender, argument, 1);
    } else {
        mesh->AddPreRenderCallback(ReplaceRenderingMeshPreRender, argument, 1);
        mesh->AddPostRenderCallback(ReplaceRenderingMeshPostRender, argument, 1);
    }
    return BlockAccess::ActivateNextFrame;
}

OXERROR CreateReplaceRenderingPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Replace Rendering", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareInParameter("In Material", OXTYPE_MATERIAL);
        prototype.DeclareInParameter("Out Material", OXTYPE_MATERIAL);
        prototype.DeclareSetting("Per Object", OXTYPE_BOOL, "FALSE");
        prototype.SetFunction(RunReplaceRendering);
        prototype.SetBehaviorFlags(TargetableBlock);
    });
}
