/*
 * Implements two visual blocks: one shows and hides its target in a frame cycle, the other makes
 * its target transparent. The blink keeps its place in the cycle in a local parameter between
 * calls. The transparency goes from the target down through its children if asked, then by object
 * class to meshes and materials. Values are set outright, never multiplied in, so a material
 * reached twice, for instance through two meshes that share it, ends up the same.
 */
#include "BlinkBlocks.h"

#include <algorithm>
#include <cmath>

#include "BlockAccess.h"
#include "NuColor.h"
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OXBodyPart.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXClassRegistry.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXSprite3D.h"
#include "VisualsClasses.h"

namespace {

enum BlendFactor { BlendZero = 1, BlendOne = 2, BlendSourceAlpha = 5, BlendInverseSourceAlpha = 6 };
constexpr int PrelitMesh = 0;

int RunBlink(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBeObject* target = block.TargetObject();
    if (!target)
        return BlockAccess::TargetError;
    // Negative counts become 0. The 64-bit type keeps the sum of two large counts from
    // overflowing.
    const int64_t hidden = std::max(block.Input(0, 10), 0);
    const int64_t shown = std::max(block.Input(1, 10), 0);
    // With both counts 0 there is no cycle: the target keeps its visibility, and the remainder
    // below never divides by zero.
    if (hidden + shown > 0) {
        const int64_t frame = block.Local(0, 20);
        // The hidden part comes first. With 10 hidden and 20 shown frames, 0 to 9 hide, 10 to 29
        // show, and 29 wraps to 0.
        target->Show(frame >= hidden ? OX_SHOW : OX_HIDE);
        block.SetLocal(0, static_cast<int>((frame + 1) % (hidden + shown)));
    }
    // Reached only with a target; without one the pins stay as they were.
    block.Switch();
    return BlockAccess::Done;
}

void ApplyMeshTransparency(OXMesh& mesh, const Transparency& transparency)
{
    mesh.SetTransparent(1);
    // For this lit mode the alpha also goes into the vertex colours, as the material's diffuse
    // alpha alone is not relied on.
    if (mesh.GetLitMode() == PrelitMesh) {
        // An alpha of 0.5 gives 127, so 0x7F in the top byte; the mask keeps the vertex's other
        // three bytes.
        const uint32_t alpha = VertexAlphaByte(transparency.Alpha) << 24;
        for (int vertex = 0; vertex < mesh.GetVertexCount(); ++vertex)
            mesh.SetVertexColor(vertex, (mesh.GetVertexColor(vertex) & 0x00FFFFFF) | alpha);
    }
    for (int index = 0; index < mesh.GetMaterialCount(); ++index)
        if (OXMaterial* material = mesh.GetMaterial(index))
            ApplyMaterialTransparency(*material, transparency);
}

// The specific classes are tested before the general 3D entity, whose branch goes through meshes.
// A character is handled part by part through recursion, a sprite through its own material.
void ApplyObjectTransparency(OXRenderObject& object, const Transparency& transparency)
{
    if (OXIsChildClassOf(&object, Entity2DClass)) {
        OX2dEntity* entity = OX2dEntity::Cast(&object);
        if (OXMaterial* material = entity ? entity->GetMaterial() : nullptr)
            ApplyMaterialTransparency(*material, transparency);
    } else if (OXIsChildClassOf(&object, OXCID_CHARACTER)) {
        OXCharacter* character = OXCharacter::Cast(&object);
        for (int part = 0; character && part < character->GetBodyPartCount(); ++part)
            if (OXBodyPart* bodyPart = character->GetBodyPart(part))
                ApplyObjectTransparency(*bodyPart, transparency);
    } else if (OXIsChildClassOf(&object, OXCID_SPRITE3D)) {
        OXSprite3D* sprite = OXSprite3D::Cast(&object);
        if (OXMaterial* material = sprite ? sprite->GetMaterial() : nullptr)
            ApplyMaterialTransparency(*material, transparency);
    } else if (OX3dEntity* entity = OX3dEntity::Cast(&object)) {
        for (int index = 0; index < entity->GetMeshCount(); ++index)
            if (OXMesh* mesh = entity->GetMesh(index))
                ApplyMeshTransparency(*mesh, transparency);
    }
}

int RunMakeTransparent(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // The pins switch before the target test, so "Out" fires even when the block returns
    // TargetError.
    block.Switch();
    Transparency transparency;
    transparency.SourceBlend = block.Input(0, static_cast<int>(BlendSourceAlpha));
    transparency.DestinationBlend = block.Input(1, static_cast<int>(BlendInverseSourceAlpha));
    transparency.Alpha = block.Input(2, 0.5f);
    const bool hierarchy = block.BoolInput(3, true);
    OXRenderObject* target = OXRenderObject::Cast(block.TargetObject());
    if (!target)
        return BlockAccess::TargetError;
    ApplyTransparency(*target, transparency, hierarchy);
    return BlockAccess::Done;
}

} // namespace

uint32_t VertexAlphaByte(float alpha)
{
    // Truncates toward zero and keeps the low byte, so values outside 0 to 1 wrap instead of
    // clamping: 2.0 gives 510, then 254, and -1.0 gives -255, then 1.
    const double scaled = std::trunc(static_cast<double>(alpha) * 255.0);
    // The negated comparison also catches NaN. The bound lies below the 64-bit limit, so the cast
    // that follows is defined.
    if (!(std::fabs(scaled) < 9.0e18))
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(scaled)) & 0xFF);
}

void ApplyMaterialTransparency(OXMaterial& material, const Transparency& transparency)
{
    material.SetSourceBlend(transparency.SourceBlend);
    material.SetDestBlend(transparency.DestinationBlend);
    // Counts as opaque when the destination adds nothing, or when the standard alpha pair meets an
    // alpha of exactly 1. Other factor pairs blend even at alpha 1.
    const bool opaque = transparency.DestinationBlend == BlendZero ||
                        (transparency.Alpha == 1.0f && transparency.DestinationBlend == BlendInverseSourceAlpha &&
                         transparency.SourceBlend == BlendSourceAlpha);
    material.EnableAlphaBlend(opaque ? 0 : 1);
    // Depth writes are the reverse of blending, so blended surfaces do not hide what is drawn
    // behind them later.
    material.EnableZWrite(opaque ? 1 : 0);
    NuColor diffuse = material.GetDiffuse();
    diffuse.a = transparency.Alpha;
    material.SetDiffuse(diffuse);
}

// Children are handled before the object itself, and the recursion passes true on, so the whole
// subtree is covered.
void ApplyTransparency(OXRenderObject& object, const Transparency& transparency, bool hierarchy)
{
    if (hierarchy) {
        if (OXIsChildClassOf(&object, OXCID_3DENTITY)) {
            OX3dEntity* entity = OX3dEntity::Cast(&object);
            for (int child = 0; entity && child < entity->GetChildrenCount(); ++child)
                if (OX3dEntity* next = entity->GetChild(child))
                    ApplyTransparency(*next, transparency, true);
        } else if (OX2dEntity* entity = OX2dEntity::Cast(&object)) {
            for (int child = 0; child < entity->GetChildrenCount(); ++child)
                if (OX2dEntity* next = entity->GetChild(child))
                    ApplyTransparency(*next, transparency, true);
        }
    }
    ApplyObjectTransparency(object, transparency);
}

OXERROR CreateBlinkPrototype(OXBehaviorPrototype** result)
{
    // The defaults make a cycle of 30 frames that starts hidden.
    return MakeBlockPrototype(result, "Blink", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Hidden frames", OXTYPE_INT, "10");
        prototype.DeclareInParameter("Shown frames", OXTYPE_INT, "20");
        prototype.DeclareLocalParameter("currentFrame", OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunBlink);
    });
}

OXERROR CreateMakeTransparentPrototype(OXBehaviorPrototype** result)
{
    // Parameters are read by position, so their order here must match the indices 0 to 3 in
    // RunMakeTransparent.
    return MakeBlockPrototype(result, "Make Transparent", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Source Blend", OXTYPE_BLENDFACTOR, "Source Alpha");
        prototype.DeclareInParameter("Destination Blend", OXTYPE_BLENDFACTOR, "Inverse Source Alpha");
        prototype.DeclareInParameter("Alpha", OXTYPE_FLOAT, "0.5");
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunMakeTransparent);
    });
}
