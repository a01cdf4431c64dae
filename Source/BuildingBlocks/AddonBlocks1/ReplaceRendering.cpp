#include <cstdint>

#include "BlockAccess.h"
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
    auto* in = dynamic_cast<OXMaterial*>(block.ObjectInput(InMaterialParameter));
    auto* out = dynamic_cast<OXMaterial*>(block.ObjectInput(OutMaterialParameter));
    if (swap == Swap::InToOut)
        mesh->ReplaceMaterial(in, out);
    else
        mesh->ReplaceMaterial(out, in);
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
