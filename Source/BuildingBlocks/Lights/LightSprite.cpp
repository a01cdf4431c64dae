// "Light Sprite": the owner light shown as a glow, a 3D sprite with an
// additive material the block makes for itself, kept at the light's place
// while the block runs. Colour, texture and size are taken at "On".
#include <cstdint>

#include "BlockAccess.h"
#include "CompanionObjects.h"
#include "LightBlocks.h"
#include "NuColor.h"
#include "Nu2DVector.h"
#include "NuVector.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterLocal.h"
#include "OXContext.h"
#include "OXLevel.h"
#include "OXLight.h"
#include "OXMaterial.h"
#include "OXScene.h"
#include "OXSceneParameterTypes.h"
#include "OXSprite3D.h"
#include "OXTexture.h"

using namespace BuildingBlocksShared;

namespace {

// Two index spaces share this enum: 0 and 1 count inputs, while LoopOutput counts outputs. The
// numbers must match the order of the declarations in CreateLightSpritePrototype.
enum Pins { OnInput = 0, OffInput = 1, LoopOutput = 0 };
enum Parameters { TextureParameter = 0, SizeScaleParameter };
enum Locals { SpriteLocal = 0 };

// The same name is given when a companion is made and when its id is looked up again, so both uses
// must go through this constant.
constexpr const char* SpriteName = "DOL Sprite3D";
constexpr const char* MaterialName = "DOL Material";
constexpr uint32_t CreateMessage = 7;
constexpr uint32_t DeleteMessage = 2;
constexpr int BlendOne = 2;

// The Buffer of local 0, saved with the behaviour.
struct SpriteRecord
{
    // Ids are kept rather than pointers, since the record outlives a session and the objects may
    // be gone by the next run. Zero is written when a companion could not be made.
    int32_t Sprite = 0;
    int32_t Material = 0;
    // 1 while the block runs; it gates nothing.
    int32_t Running = 0;
};
// Three 4-byte fields give 12 bytes without padding. The record is copied as raw bytes, so the
// order and width of its fields are part of the saved format.
static_assert(sizeof(SpriteRecord) == 12, "the sprite record is saved in compositions");

// False when the local holds less than a record.
bool ReadRecord(const OXBehavior& behavior, SpriteRecord& record)
{
    OXParameterLocal* local = behavior.GetLocalParameter(SpriteLocal);
    // The size is tested before the copy because a Buffer that was never written may hold fewer
    // than 12 bytes. The record is left untouched on this path, so a fresh one keeps its zeros.
    if (!local || local->GetDataSize() < static_cast<int>(sizeof(SpriteRecord)))
        return false;
    return ReadParameterValue(local, &record, static_cast<int>(sizeof(record)));
}

void WriteRecord(OXBehavior& behavior, const SpriteRecord& record)
{
    behavior.SetLocalParameterValue(SpriteLocal, &record, static_cast<int>(sizeof(record)));
}

// The id is resolved anew at each call, so callers must be ready for null when the sprite no
// longer exists.
OXSprite3D* SpriteOf(OXBehavior& behavior, const SpriteRecord& record)
{
    return OXSprite3D::Cast(OwnCompanion(behavior, record.Sprite, OXCID_SPRITE3D, SpriteName));
}

OXMaterial* MaterialOf(OXBehavior& behavior, const SpriteRecord& record)
{
    return dynamic_cast<OXMaterial*>(OwnCompanion(behavior, record.Material, OXCID_MATERIAL, MaterialName));
}

void Hide(OXSprite3D* sprite)
{
    if (sprite)
        sprite->Show(OX_HIDE);
}

// Additive, without depth writes.
OXMaterial* MakeGlowMaterial(OXBehavior& behavior, OX_ID previous)
{
    // A material taken back returns here with its settings as they are; the set-up below is for a
    // new one.
    if (auto* reused = dynamic_cast<OXMaterial*>(OwnCompanion(behavior, previous, OXCID_MATERIAL, MaterialName)))
        return reused;
    auto* material = dynamic_cast<OXMaterial*>(MakeCompanion(behavior, OXCID_MATERIAL, MaterialName));
    if (!material)
        return nullptr;
    material->EnableAlphaBlend(1);
    // With depth writes on, the glow's flat quad could hide things drawn behind it later.
    material->EnableZWrite(0);
    // With both factors at one, the result is source plus destination: a glow of 0.3 over a
    // background of 0.5 gives 0.8, so the sprite can brighten but not darken.
    material->SetSourceBlend(BlendOne);
    material->SetDestBlend(BlendOne);
    // Black adds nothing under this blend. StartGlow replaces the diffuse colour with the light's
    // at "On", while the specular colour stays black.
    material->SetDiffuse(NuColor(0.0f, 0.0f, 0.0f, 0.9f));
    material->SetSpecular(NuColor(0.0f, 0.0f, 0.0f, 1.0f));
    return material;
}

OXSprite3D* MakeGlowSprite(const OXBehaviorContext& context, OX_ID previous, OXMaterial* material)
{
    OXBehavior& behavior = *context.Behavior;
    auto* sprite = OXSprite3D::Cast(OwnCompanion(behavior, previous, OXCID_SPRITE3D, SpriteName));
    if (!sprite) {
        sprite = OXSprite3D::Cast(MakeCompanion(behavior, OXCID_SPRITE3D, SpriteName));
        if (!sprite)
            return nullptr;
        // A new sprite has to join the level to take part in it; one taken back skips this.
        if (OXLevel* level = context.Context ? context.Context->GetCurrentLevel() : nullptr)
            level->AddObject(sprite);
        // Keeps the glow from catching picks meant for the objects behind it.
        sprite->SetPickable(0);
    }
    // Done for a sprite taken back as well, because its material may have just been made anew. It
    // stays hidden until LightSprite shows it.
    sprite->SetMaterial(material);
    sprite->Show(OX_HIDE);
    return sprite;
}

// Create and Load: the sprite and its material, taken back when the ids of
// the record still name them.
void MakeCompanions(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    SpriteRecord previous;
    // The result can be ignored: on failure the ids stay zero, and new companions are made.
    ReadRecord(behavior, previous);
    // The material comes first because the sprite is given it.
    OXMaterial* material = MakeGlowMaterial(behavior, previous.Material);
    OXSprite3D* sprite = MakeGlowSprite(context, previous.Sprite, material);
    // A fresh record is written, so Running starts at 0 even if the saved one held 1.
    SpriteRecord record;
    record.Sprite = sprite ? sprite->GetID() : 0;
    record.Material = material ? material->GetID() : 0;
    WriteRecord(behavior, record);
}

void DestroyCompanions(OXBehavior& behavior)
{
    SpriteRecord record;
    if (!ReadRecord(behavior, record))
        return;
    // The sprite goes before the material it uses.
    if (OXSprite3D* sprite = SpriteOf(behavior, record))
        OXDestroyObject(sprite);
    if (OXMaterial* material = MaterialOf(behavior, record))
        OXDestroyObject(material);
}

// The sprite leaves every scene and joins the new one when the script runs there.
void MoveToScene(const OXBehaviorContext& context, OXSprite3D& sprite)
{
    // Counts down because each removal shortens the list. Going up through three scenes, removing
    // index 0 would move the second scene to index 0, and index 1 would then skip it.
    for (int index = sprite.GetSceneInCount() - 1; index >= 0; --index)
        if (OXScene* scene = sprite.GetSceneIn(index))
            scene->RemoveObjectFromScene(&sprite, 1);
    OXScene* scene = context.Context ? context.Context->GetCurrentScene() : nullptr;
    if (scene && context.Behavior->IsParentScriptActiveInScene(scene))
        scene->AddObjectToScene(&sprite, 1);
}

int LightSpriteCallback(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    const uint32_t message = context.CallbackMessage;
    // Creation and loading come before the record is read, since this is where it is first
    // written.
    if (message == CreateMessage || message == OXCB_LOAD) {
        MakeCompanions(context);
        return 0;
    }
    if (message == DeleteMessage) {
        DestroyCompanions(behavior);
        return 0;
    }
    SpriteRecord record;
    if (!ReadRecord(behavior, record))
        return 0;
    OXSprite3D* sprite = SpriteOf(behavior, record);
    switch (message) {
    // The record is not changed here, and no message is needed to undo the hiding: LightSprite
    // shows the sprite again at its next run.
    case OXCB_PAUSE:
    case OXCB_RESET:
    case OXCB_DEACTIVATESCRIPT:
        Hide(sprite);
        break;
    case OXCB_NEWSCENE:
        if (sprite)
            MoveToScene(context, *sprite);
        break;
    default:
        break;
    }
    return 0;
}

// Each channel within 0 to 1 and on an 8-bit step; alpha 1.
NuColor GlowColor(const NuColor& light)
{
    const auto quantised = [](float channel) {
        // The cast cuts off the fraction: 0.5 * 255 = 127.5 becomes 127, giving about 0.498. A
        // channel of 1.3 is first clamped to 1 and stays 1.
        return static_cast<float>(static_cast<int>(NuColor::ClampChannel(channel) * 255.0f)) / 255.0f;
    };
    return NuColor(quantised(light.r), quantised(light.g), quantised(light.b), 1.0f);
}

int StartGlow(BlockAccess& block, OXLight& light, OXSprite3D& sprite, const SpriteRecord& record)
{
    OXMaterial* material = MaterialOf(block.Behavior(), record);
    if (!material)
        return BlockAccess::ParameterError;
    // An object that is not a texture, or none at all, is passed on as null.
    material->SetTexture0(dynamic_cast<OXTexture*>(block.ObjectInput(TextureParameter)));
    material->SetDiffuse(GlowColor(light.GetColor()));
    // With a range of 50, a scale value of 1.0 gives a sprite of 50 by 50. With no value the
    // fallback of 0.1 gives 5 by 5, so it is not the same as the declared default.
    const float size = light.GetRange() * block.Input(SizeScaleParameter, 0.1f);
    sprite.SetSize(Nu2DVector(size, size));
    return BlockAccess::Done;
}

int LightSprite(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // This block works on its owner, not on a target as the light setters do.
    OXLight* light = OXLight::Cast(block.Behavior().GetOwner());
    SpriteRecord record;
    if (!light || !ReadRecord(block.Behavior(), record))
        return BlockAccess::ParameterError;
    OXSprite3D* sprite = SpriteOf(block.Behavior(), record);
    if (!sprite)
        return BlockAccess::ParameterError;
    record.Running = 1;
    WriteRecord(block.Behavior(), record);

    // "On" is handled before "Off", so when both arrive in one run the sprite is set up, placed
    // and then hidden. The output fires at "On" and at "Off", not on the frames between.
    if (block.Take(OnInput)) {
        block.Fire(LoopOutput);
        if (const int result = StartGlow(block, *light, *sprite, record); result != BlockAccess::Done)
            return result;
    }
    NuVector position;
    // The position is read again at each run, which is how the sprite follows a moving light;
    // colour and size are not refreshed here.
    light->GetPosition(&position);
    sprite->SetPosition(&position, nullptr, 0);
    sprite->Show(OX_SHOW);

    if (block.Take(OffInput)) {
        block.Fire(LoopOutput);
        sprite->Show(OX_HIDE);
        record.Running = 0;
        WriteRecord(block.Behavior(), record);
        return BlockAccess::Done;
    }
    // Asks to be run again next frame, until "Off" ends the loop with Done.
    return BlockAccess::ActivateNextFrame;
}

} // namespace

OXERROR CreateLightSpritePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Light Sprite", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Out (Loop)");
        prototype.DeclareInParameter("Texture", OXTYPE_TEXTURE);
        prototype.DeclareInParameter("Size Scale", OXTYPE_PERCENTAGE, "100");
        // This nameless Buffer is local 0, where the record lives. It is declared without a value;
        // MakeCompanions fills it.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
        prototype.SetFunction(LightSprite);
        // The callback needs creation, deletion, loading, pause, reset, script deactivation and
        // scene changes, so a narrower mask would have to keep all of these.
        prototype.SetBehaviorCallbackFct(LightSpriteCallback, AllCallbackMessages);
    });
}
