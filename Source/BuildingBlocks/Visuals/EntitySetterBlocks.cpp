/*
 * Sets one property, or a closely related pair, of a 2D entity, sprite or 3D sprite per
 * activation. Each run function casts the block's target to the class it needs, reads its inputs
 * by index and makes the matching calls on the target. The Create functions pair a run function
 * with its declared parameters through MakeSetterPrototype, which supplies the pins and flags they
 * share. No state is kept between activations.
 */
#include "EntitySetterBlocks.h"

#include "BlockAccess.h"
#include "Nu2DVector.h"
#include "NuColor.h"
#include "NuRect.h"
#include "OX2dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXMaterial.h"
#include "OXSceneParameterTypes.h"
#include "OXSprite.h"
#include "OXSprite3D.h"
#include "VisualsClasses.h"

// Each block passes "In" to "Out" when it acts. Without a target the
// position and rectangle setters end quietly; the others report it. The
// material and parent setters pass the activation before their call, the
// others after theirs.
namespace {

int RunSet2DMaterial(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX2dEntity* target = OX2dEntity::Cast(block.TargetObject());
    if (!target)
        return BlockAccess::TargetError;
    block.Switch();
    target->SetMaterial(AsMaterial(block.ObjectInput(0)));
    return BlockAccess::Done;
}

int RunSet2DParent(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX2dEntity* target = OX2dEntity::Cast(block.TargetObject());
    if (!target)
        return BlockAccess::TargetError;
    block.Switch();
    target->SetParent(OX2dEntity::Cast(block.ObjectInput(0)));
    return BlockAccess::Done;
}

// An unreadable position counts as (0, 0). The second input, cast to a 2D entity, goes to
// SetPosition as its reference entity.
int RunSet2DPosition(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX2dEntity* target = OX2dEntity::Cast(block.TargetObject());
    if (!target)
        return BlockAccess::Done;
    const Nu2DVector position = block.Input(0, Nu2DVector(0.0f, 0.0f));
    target->SetPosition(position, 0, 0, OX2dEntity::Cast(block.ObjectInput(1)));
    block.Switch();
    return BlockAccess::Done;
}

int RunSet3DSpriteMode(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXSprite3D* target = OXSprite3D::Cast(block.TargetObject());
    if (!target)
        return BlockAccess::TargetError;
    // The fallback is the same mode as the "XRotate" the prototype declares.
    target->SetMode(block.Input(0, static_cast<int>(OX_SPRITE3D_XROTATE)));
    block.Switch();
    return BlockAccess::Done;
}

int RunSetColorKey2D(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXSprite* target = OXSprite::Cast(block.TargetObject());
    if (!target)
        return BlockAccess::TargetError;
    // The fallbacks, a colour of four zeros and true, repeat the defaults declared in the
    // prototype. The float components are packed into one 32-bit ARGB value, the form the sprite's
    // key takes.
    const NuColor key = block.Input(0, NuColor(0.0f, 0.0f, 0.0f, 0.0f));
    target->SetTransparentColor(PackColorARGB(key.r, key.g, key.b, key.a));
    target->SetTransparent(block.BoolInput(1, true) ? 1 : 0);
    block.Switch();
    return BlockAccess::Done;
}

int RunSetRectangles(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX2dEntity* target = OX2dEntity::Cast(block.TargetObject());
    if (!target)
        return BlockAccess::Done;
    // One variable serves both reads, so each setter must stay behind the test of its own read. A
    // rectangle that cannot be read leaves that property of the target as it was; with just
    // "Source" readable, SetSourceRect alone is called.
    NuRect rectangle;
    if (block.ReadInput(0, &rectangle, sizeof(rectangle)))
        target->SetRect(rectangle, 0);
    if (block.ReadInput(1, &rectangle, sizeof(rectangle)))
        target->SetSourceRect(rectangle);
    block.Switch();
    return BlockAccess::Done;
}

// Runs the caller's declarations between the shared pins and the shared flags. The lambda holds
// its captures by reference, so it must be run before this function returns.
template <class Parameters>
OXERROR MakeSetterPrototype(OXBehaviorPrototype** result, const char* name, OXBehaviorFunction function,
                            Parameters&& parameters)
{
    return MakeBlockPrototype(result, name, [&](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        parameters(prototype);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(function);
    });
}

} // namespace

OXERROR CreateSet2DMaterialPrototype(OXBehaviorPrototype** result)
{
    return MakeSetterPrototype(result, "Set 2D Material", RunSet2DMaterial, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Material", OXTYPE_MATERIAL);
    });
}

OXERROR CreateSet2DParentPrototype(OXBehaviorPrototype** result)
{
    return MakeSetterPrototype(result, "Set 2D Parent", RunSet2DParent, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Parent", OXTYPE_2DENTITY);
    });
}

// Declaration order fixes the indices RunSet2DPosition reads: Position is input 0 and Referential
// input 1.
OXERROR CreateSet2DPositionPrototype(OXBehaviorPrototype** result)
{
    return MakeSetterPrototype(result, "Set 2D Position", RunSet2DPosition, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Position", OXTYPE_2DVECTOR);
        prototype.DeclareInParameter("Referential", OXTYPE_2DENTITY);
    });
}

OXERROR CreateSet3DSpriteModePrototype(OXBehaviorPrototype** result)
{
    return MakeSetterPrototype(result, "Set 3DSprite Mode", RunSet3DSpriteMode, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Mode", OXTYPE_3DSPRITEMODE, "XRotate");
    });
}

// RunSetColorKey2D reads the colour as input 0 and the switch as input 1, so the two declarations
// must keep this order.
OXERROR CreateSetColorKey2DPrototype(OXBehaviorPrototype** result)
{
    return MakeSetterPrototype(result, "Set Color Key 2D", RunSetColorKey2D, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Translucide Color", OXTYPE_COLOR, "0,0,0,0");
        prototype.DeclareInParameter("Transparent", OXTYPE_BOOL, "TRUE");
    });
}

// Neither rectangle has a declared default. Destination is input 0, for SetRect, and Source is
// input 1, for SetSourceRect.
OXERROR CreateSetRectanglesPrototype(OXBehaviorPrototype** result)
{
    return MakeSetterPrototype(result, "Set Rectangles", RunSetRectangles, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Destination", OXTYPE_RECT);
        prototype.DeclareInParameter("Source", OXTYPE_RECT);
    });
}
