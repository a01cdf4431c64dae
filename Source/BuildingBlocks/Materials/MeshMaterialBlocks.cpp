// The blocks that act on a 3D entity's current mesh, on a mesh or on a 3D
// sprite rather than on a material: lit or prelit drawing, the faces'
// material, prelit colours, the forced-transparent flag and the wrapping.
#include "BlockAccess.h"
#include "MaterialBlocks.h"
#include "ObjectClasses.h"
#include "MaterialParameterTypes.h"
#include "NuColor.h"
#include "OXBuiltinParameterTypes.h"
#include "OXMesh.h"
#include "OXSceneParameterTypes.h"
#include "OXSprite3D.h"

namespace {

// Pin numbers follow the order of the DeclareInput calls in CreateSetTransparentPrototype: "Set"
// is declared first and so is 0. Swapping the declarations without swapping these would invert the
// block.
enum TransparentPins { SetPin = 0, UnSetPin = 1 };
// The numbers are the positions in which the create functions declare the parameters. "Set
// Material 3DSprite" declares just the first of them.
enum MaterialParameters { MaterialParameter = 0, ReplacedParameter = 1 };
enum PrelitParameters { FilteringParameter = 0, AdditionalParameter = 1 };
// Serves both as the fallback of "Set Lighting Mode" and as the mode that "Set Prelit Color"
// forces on a mesh.
constexpr int Prelit = 0;

// Lets null through, so a caller can pass the result of a cast directly and test once for both a
// missing entity and a missing mesh.
OXMesh* CurrentMesh(OX3dEntity* entity) { return entity ? entity->GetCurrentMesh() : nullptr; }

OXMaterial* MaterialInput(const BlockAccess& block, int index) { return AsMaterial(block.ObjectInput(index)); }

// Gives a block one input, one output and the means to act on a chosen target. The create
// functions declare their parameters before calling it; "Set Transparent" does without it because
// it needs two inputs.
void DeclareOneShot(OXBehaviorPrototype& prototype, OXBehaviorFunction function)
{
    prototype.DeclareInput("In");
    prototype.DeclareOutput("Out");
    prototype.SetBehaviorFlags(TargetableBlock);
    prototype.SetFunction(function);
}

// Both failures return before Switch, so the pins are left alone unless the mode has been set.
int SetLightingMode(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* entity = block.Target();
    if (!entity)
        return BlockAccess::TargetError;
    OXMesh* mesh = CurrentMesh(entity);
    if (!mesh)
        return BlockAccess::ParameterError;
    mesh->SetLitMode(block.Input(0, Prelit));
    block.Switch();
    return BlockAccess::Done;
}

// A 3D sprite of exactly its class takes the material itself; any other
// entity's mesh gives it to all its faces or to those of a replaced one.
int SetMaterial(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Unlike its neighbours, this block switches its pins before any check, so a missing target or
    // mesh does not stop the flow.
    block.Switch();
    OXBeObject* target = block.TargetObject();
    if (!target)
        return BlockAccess::TargetError;
    OXMaterial* material = MaterialInput(block, MaterialParameter);
    // The comparison is with the exact class identifier. An object of a class derived from the 3D
    // sprite goes on to the mesh path below.
    if (target->GetClassID() == OXCID_SPRITE3D) {
        if (OXSprite3D* sprite = OXSprite3D::Cast(target))
            sprite->SetMaterial(material);
        return BlockAccess::Done;
    }
    // A target with no mesh ends as Done, not as an error.
    OXMesh* mesh = CurrentMesh(OX3dEntity::Cast(target));
    if (!mesh)
        return BlockAccess::Done;
    // With no material to replace, every face takes the new one. The new material may itself be
    // null and is handed on as it is.
    if (OXMaterial* replaced = MaterialInput(block, ReplacedParameter))
        mesh->ReplaceMaterial(replaced, material);
    else
        mesh->SetAllFacesMaterial(material);
    return BlockAccess::Done;
}

int SetMaterial3DSprite(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXSprite3D* sprite = OXSprite3D::Cast(block.TargetObject());
    if (!sprite)
        return BlockAccess::TargetError;
    sprite->SetMaterial(MaterialInput(block, MaterialParameter));
    block.Switch();
    return BlockAccess::Done;
}

// Sprites take the colours through their material, quantised to 8 bits;
// meshes are made prelit and every vertex takes both colours.
int SetPrelitColor(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBeObject* target = block.TargetObject();
    if (!target)
        return BlockAccess::TargetError;
    // The fallbacks mirror the declared defaults: 128 of 255 is about 0.502, next to the 0.5 used
    // here. Both colours are packed to ARGB once, before the loop over the vertices.
    const uint32_t filtering = block.Input(FilteringParameter, NuColor(1.0f, 1.0f, 1.0f, 0.5f)).ToARGB();
    const uint32_t additional = block.Input(AdditionalParameter, NuColor(0.0f, 0.0f, 0.0f, 0.0f)).ToARGB();
    // This test takes in derived sprite classes, unlike the exact comparison in SetMaterial.
    if (OXIsChildClassOf(target, OXCID_SPRITE3D)) {
        OXSprite3D* sprite = OXSprite3D::Cast(target);
        OXMaterial* material = sprite ? sprite->GetMaterial() : nullptr;
        // A sprite without a material has nowhere to keep the colours, so the block stops before
        // switching its pins.
        if (!material)
            return BlockAccess::ParameterError;
        material->SetDiffuse(NuColor::FromARGB(filtering));
        material->SetSpecular(NuColor::FromARGB(additional));
    } else {
        OXMesh* mesh = CurrentMesh(OX3dEntity::Cast(target));
        if (!mesh)
            return BlockAccess::TargetError;
        mesh->SetLitMode(Prelit);
        for (int vertex = 0; vertex < mesh->GetVertexCount(); ++vertex) {
            mesh->SetVertexColor(vertex, filtering);
            mesh->SetVertexSpecularColor(vertex, additional);
        }
    }
    block.Switch();
    return BlockAccess::Done;
}

// "Set" wins over "UnSet" when both are active; only the winner is consumed.
int SetTransparent(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXMesh* mesh = OXMesh::Cast(block.TargetObject());
    if (!mesh)
        return BlockAccess::TargetError;
    // Any run in which "Set" is not active clears the flag. With both active, "Set" is taken, the
    // flag becomes 1 and "UnSet" is left unconsumed.
    if (block.Take(SetPin)) {
        mesh->SetTransparent(1);
    } else {
        mesh->SetTransparent(0);
        block.Consume(UnSetPin);
    }
    block.Fire(0);
    return BlockAccess::Done;
}

// Follows the same order as SetLightingMode: target, mesh, change, then the pins.
int SetWrapMode(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* entity = block.Target();
    if (!entity)
        return BlockAccess::TargetError;
    OXMesh* mesh = CurrentMesh(entity);
    if (!mesh)
        return BlockAccess::ParameterError;
    mesh->SetWrapMode(block.Input(0, 0));
    block.Switch();
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateSetLightingModePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Lighting Mode", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Lighting Mode", LitModeType, "Prelit");
        DeclareOneShot(prototype, SetLightingMode);
    });
}

OXERROR CreateSetMaterialPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Material", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Material", OXTYPE_MATERIAL);
        prototype.DeclareInParameter("Material to replace", OXTYPE_MATERIAL);
        DeclareOneShot(prototype, SetMaterial);
    });
}

// The prototype is marked obsolete while its row stays in the declaration table, so compositions
// that use the block still find it.
OXERROR CreateSetMaterial3DSpritePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(
        result, "Set Material 3DSprite",
        [](OXBehaviorPrototype& prototype) {
            prototype.DeclareInParameter("Material", OXTYPE_MATERIAL);
            DeclareOneShot(prototype, SetMaterial3DSprite);
        },
        PrototypeObsolete);
}

OXERROR CreateSetPrelitColorPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Prelit Color", [](OXBehaviorPrototype& prototype) {
        // The order must match PrelitParameters, since SetPrelitColor reads these by number.
        prototype.DeclareInParameter("Filtering Color", OXTYPE_COLOR, "255, 255, 255, 128");
        prototype.DeclareInParameter("Additional Color", OXTYPE_COLOR, "0, 0, 0, 0");
        DeclareOneShot(prototype, SetPrelitColor);
    });
}

OXERROR CreateSetTransparentPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Transparent", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Set");
        prototype.DeclareInput("UnSet");
        prototype.DeclareOutput("Out");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(SetTransparent);
    });
}

OXERROR CreateSetWrapModePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Wrap Mode", [](OXBehaviorPrototype& prototype) {
        // The default is given by name here, while SetWrapMode falls back on the number 0.
        prototype.DeclareInParameter("Wrap Mode", WrapModeType, "None");
        DeclareOneShot(prototype, SetWrapMode);
    });
}
