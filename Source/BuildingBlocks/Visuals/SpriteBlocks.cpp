/*
 * Drives two sprite blocks. The movie player steps a target sprite through its slots and leaves
 * the timing to PlaySlots. The multi angle block hides its owner and shows a 3D sprite in its
 * place, choosing among several pictures by the direction from which the viewpoint sees it. That
 * sprite and its material are companions named by two locals: the callback makes them on create or
 * load and moves the sprite between scenes, while RunSpriteMultiAngle looks them up and changes
 * picture, mapping and size.
 */
#include "SpriteBlocks.h"

#include <algorithm>
#include <cmath>

#include "BlockAccess.h"
#include "CompanionObjects.h"
#include "Nu2DVector.h"
#include "NuColor.h"
#include "NuRect.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXMaterial.h"
#include "OXRenderContext.h"
#include "OXScene.h"
#include "OXSceneParameterTypes.h"
#include "OXSprite.h"
#include "OXSprite3D.h"
#include "OXTexture.h"
#include "SlotPlayback.h"
#include "VisualsClasses.h"

using BuildingBlocksShared::OwnCompanion;
using BuildingBlocksShared::PlaySlots;
using BuildingBlocksShared::ReuseOrMakeCompanion;
using BuildingBlocksShared::SlotPlayerOff;

namespace {

// The values follow the declaration order in CreateSpriteMultiAnglePrototype. The pictures come
// last, so inputs the author adds continue the list from FirstPictureInput.
enum MultiAngleInputs {
    ScaleXInput = 0,
    ScaleYInput = 1,
    TransparentInput = 2,
    ColorKeyInput = 3,
    MirroringInput = 4,
    FirstPictureInput = 5,
};
enum MultiAngleLocals { SpriteLocal = 0, MaterialLocal = 1 };
// Turns about its vertical axis to face the viewer.
constexpr int YRotateMode = 2;
constexpr float Pi = 3.14159265f;
constexpr float FullTurn = 2.0f * Pi;
// Pictures beyond the first may be added by the author as input parameters.
constexpr uint32_t AddedInputParameters = 0x200;

int RunSpriteMoviePlayer(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Off is handled before the target is looked up, so stopping works without a sprite too.
    if (block.Take(SlotPlayerOff))
        return BlockAccess::Done;
    OXSprite* sprite = OXSprite::Cast(block.TargetObject());
    if (!sprite)
        return BlockAccess::TargetError;
    // PlaySlots picks the slot; the lambda puts it on the sprite.
    return PlaySlots(block, sprite->GetSlotCount(), [sprite](int slot) { sprite->SetCurrentSlot(slot); });
}

// The result can be null, when the local names no sprite of this behaviour, and callers test for
// it.
OXSprite3D* HeldSprite(const BlockAccess& block)
{
    return OXSprite3D::Cast(OwnCompanion(block.Behavior(), block.Local<OX_ID>(SpriteLocal, 0), OXCID_SPRITE3D,
                                         MultiAngleSpriteName));
}

OXMaterial* HeldMaterial(const BlockAccess& block)
{
    return AsMaterial(OwnCompanion(block.Behavior(), block.Local<OX_ID>(MaterialLocal, 0), OXCID_MATERIAL,
                                   MultiAngleMaterialName));
}

// Transparency and key colour are set on the texture itself, not on the material. With
// transparency off, the key colour is left as it was.
void SetColorKey(const BlockAccess& block, OXTexture& texture)
{
    const bool transparent = block.BoolInput(TransparentInput, true);
    texture.SetTransparent(transparent ? 1 : 0);
    if (transparent)
        texture.SetTransparentColor(block.Input(ColorKeyInput, NuColor(0.0f, 0.0f, 0.0f, 0.0f)).ToARGB());
}

Nu2DVector SpriteSize(const BlockAccess& block)
{
    return Nu2DVector(block.Input(ScaleXInput, 1.0f), block.Input(ScaleYInput, 1.0f));
}

int RunSpriteMultiAngle(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXSprite3D* sprite = HeldSprite(block);
    OXRenderContext* renderContext = block.RenderContext();
    OX3dEntity* viewpoint = renderContext ? renderContext->GetViewpoint() : nullptr;
    // The inputs from FirstPictureInput on are pictures: 13 input parameters mean 8 pictures.
    const int pictures = block.Behavior().GetInputParameterCount() - FirstPictureInput;
    if (!sprite || !viewpoint || pictures < 1)
        return BlockAccess::Done;
    const bool mirroring = block.BoolInput(MirroringInput, false);
    NuVector eye;
    NuVector at;
    viewpoint->GetPosition(&eye, nullptr);
    sprite->GetPosition(&at, nullptr);
    // atan2 gives -Pi to Pi, and adding Pi moves that to 0 to a full turn, the range
    // MultiAnglePictureFor expects. A viewer on the sprite's positive x side gives Pi, half a
    // turn, which with 8 pictures and no mirroring is picture 4. Height plays no part.
    const float angle = std::atan2(eye.z - at.z, eye.x - at.x) + Pi;
    const MultiAnglePicture picture = MultiAnglePictureFor(angle, pictures, mirroring);
    // A picture parameter without a texture leaves the sprite as it was.
    OXTexture* texture = AsTexture(block.ObjectInput(FirstPictureInput + picture.Index));
    if (!texture)
        return BlockAccess::Done;
    // Swapping the left and right edges of the mapping flips the picture, so one texture serves
    // both sides.
    sprite->SetUVMapping(picture.Mirrored ? NuRect(1.0f, 0.0f, 0.0f, 1.0f) : NuRect(0.0f, 0.0f, 1.0f, 1.0f));
    SetColorKey(block, *texture);
    if (OXMaterial* material = HeldMaterial(block))
        material->SetTexture0(texture);
    // Read again at each run, so changed scale inputs take effect with the next picture.
    sprite->SetSize(SpriteSize(block));
    return BlockAccess::Done;
}

// Offers the objects the locals name for reuse first and writes the results back to the locals,
// where HeldSprite and HeldMaterial look. The first picture is put on at once, so the sprite has a
// texture before the block has run.
void MakeCompanions(BlockAccess& block, OXScene* scene)
{
    OXBehavior& behavior = block.Behavior();
    auto* sprite = OXSprite3D::Cast(ReuseOrMakeCompanion(behavior, block.Local<OX_ID>(SpriteLocal, 0), OXCID_SPRITE3D,
                                                         MultiAngleSpriteName));
    if (sprite) {
        sprite->SetMode(YRotateMode);
        behavior.SetLocalParameterObject(SpriteLocal, sprite);
    }
    OXMaterial* material = AsMaterial(ReuseOrMakeCompanion(behavior, block.Local<OX_ID>(MaterialLocal, 0),
                                                           OXCID_MATERIAL, MultiAngleMaterialName));
    if (material) {
        material->SetDiffuse(NuColor(1.0f, 1.0f, 1.0f, 1.0f));
        material->SetSpecular(NuColor(0.0f, 0.0f, 0.0f, 1.0f));
        behavior.SetLocalParameterObject(MaterialLocal, material);
        OXTexture* texture = AsTexture(block.ObjectInput(FirstPictureInput));
        material->SetTexture0(texture);
        if (texture)
            SetColorKey(block, *texture);
    }
    if (!sprite)
        return;
    sprite->SetSize(SpriteSize(block));
    sprite->SetMaterial(material);
    // The sprite joins the scene here if the script is already active there; otherwise the new
    // scene message places it.
    if (scene && behavior.IsParentScriptActiveInScene(scene))
        scene->AddObjectToScene(sprite, 1);
}

void LeaveEveryScene(OXSceneObject& object)
{
    // Each pass asks for the first scene still left, as the removal before it changed the list. A
    // null scene stops the loop.
    while (object.GetSceneInCount() > 0) {
        OXScene* scene = object.GetSceneIn(0);
        if (!scene)
            break;
        scene->RemoveObjectFromScene(&object, 1);
    }
}

int SpriteMultiAngleCallback(const OXBehaviorContext& context)
{
    if (!context.Behavior)
        return 0;
    BlockAccess block(context);
    OX3dEntity* owner = OX3dEntity::Cast(context.Behavior->GetOwner());
    switch (context.CallbackMessage) {
    case CallbackCreate:
    case OXCB_LOAD:
        MakeCompanions(block, context.CurrentScene);
        break;
    case OXCB_ATTACH:
        // The position is given relative to the owner, so a zero vector puts the sprite on the
        // owner's origin.
        if (OXSprite3D* sprite = HeldSprite(block); sprite && owner) {
            const NuVector origin;
            sprite->SetPosition(&origin, owner, 0);
        }
        // The owner is hidden because the sprite is seen in its place; detaching shows it again.
        if (owner)
            owner->Show(OX_HIDE);
        break;
    case OXCB_DETACH:
        if (owner)
            owner->Show(OX_SHOW);
        break;
    case CallbackDelete:
        if (OXSprite3D* sprite = HeldSprite(block); sprite && context.Context)
            context.Context->DestroyObject(sprite);
        break;
    case OXCB_NEWSCENE: {
        OXSprite3D* sprite = HeldSprite(block);
        if (!sprite)
            return BlockAccess::TargetError;
        // The sprite leaves its old scenes before it is added to the current one, so it doesn't
        // stay behind in them.
        LeaveEveryScene(*sprite);
        OXScene* scene = context.CurrentScene;
        if (!scene)
            break;
        if (context.Behavior->IsParentScriptActiveInScene(scene)) {
            scene->AddObjectToScene(sprite, 1);
            sprite->Show(OX_SHOW);
        } else if (owner && owner->IsInScene(scene)) {
            scene->AddObjectToScene(sprite, 1);
            // The owner is in the scene but the script isn't active, so the sprite waits there
            // hidden until the activation message shows it.
            sprite->Show(OX_HIDE);
        }
        break;
    }
    case OXCB_ACTIVATESCRIPT:
        if (OXSprite3D* sprite = HeldSprite(block))
            sprite->Show(OX_SHOW);
        break;
    case OXCB_DEACTIVATESCRIPT:
        if (OXSprite3D* sprite = HeldSprite(block))
            sprite->Show(OX_HIDE);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

// Divides the full turn into equal sectors and maps the one holding the angle to a picture.
// Mirroring lets the pictures cover half a turn and reuses the ones between the first and the
// last, flipped, for the other half.
MultiAnglePicture MultiAnglePictureFor(float angle, int pictureCount, bool mirroring)
{
    MultiAnglePicture picture;
    if (pictureCount < 1)
        return picture;
    const float turn = angle / FullTurn;
    // Five pictures with mirroring make 8 sectors: 0 to 4 use their own picture, and 5, 6 and 7
    // use pictures 3, 2 and 1 flipped.
    const int sectors = mirroring ? 2 * pictureCount - 2 : pictureCount;
    int sector = static_cast<int>(static_cast<float>(sectors) * turn);
    // An angle of exactly a full turn gives a sector one past the end and is put in the last one.
    // A single picture with mirroring makes 0 sectors, and the inner maximum then keeps the upper
    // bound at 0.
    sector = std::clamp(sector, 0, std::max(sectors - 1, 0));
    if (mirroring && sector >= pictureCount) {
        picture.Mirrored = true;
        sector = 2 * pictureCount - 2 - sector;
    }
    picture.Index = std::clamp(sector, 0, pictureCount - 1);
    return picture;
}

OXERROR CreateSpriteMoviePlayerPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Sprite Movie Player", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Slot Complete");
        prototype.DeclareOutput("Movie Complete");
        prototype.DeclareInParameter("Duration", OXTYPE_TIME, "0m 5s 0ms");
        prototype.DeclareInParameter("Loop", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Starting Slot", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Ending Slot", OXTYPE_INT, "0");
        prototype.DeclareOutParameter("Current Slot", OXTYPE_INT);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_FLOAT);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunSpriteMoviePlayer);
    });
}

OXERROR CreateSpriteMultiAnglePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Sprite Multi Angle", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Scale X", OXTYPE_FLOAT, "1.0");
        prototype.DeclareInParameter("Scale Y", OXTYPE_FLOAT, "1.0");
        prototype.DeclareInParameter("Transparent", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Color Key", OXTYPE_COLOR, "0,0,0,0");
        prototype.DeclareInParameter("Mirroring", OXTYPE_BOOL, "FALSE");
        // Has to stay the last input declared, because added pictures are counted and indexed from
        // here.
        prototype.DeclareInParameter("Sprite Texture", OXTYPE_TEXTURE);
        prototype.DeclareLocalParameter("Sprite Sprite3D", OXTYPE_SPRITE3D);
        prototype.DeclareLocalParameter("Sprite Material", OXTYPE_MATERIAL);
        prototype.SetBehaviorFlags(AddedInputParameters);
        prototype.SetFunction(RunSpriteMultiAngle);
        prototype.SetBehaviorCallbackFct(SpriteMultiAngleCallback, AllCallbackMessages);
    });
}
