/*
 * Reads and changes materials, textures and the render context for a group of blocks, each made of
 * a run function and a Create function that declares its pins. The run functions address pins by
 * number, so the enums must follow the order of the Declare calls. Most blocks finish their work
 * in a single run; frustum clipping asks to be run again each frame. It records what it hid in a
 * map shared with its callback, which uses that record to show the entities again when the script
 * is deactivated.
 */
#include "MaterialStateBlocks.h"

#include <map>
#include <set>

#include "BlockAccess.h"
#include "NuImageDescEx.h"
#include "NuMatrix.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXMaterial.h"
#include "OXRenderContext.h"
#include "OXRenderDriverDesc.h"
#include "OXRenderManager.h"
#include "OXScene.h"
#include "OXSceneParameterTypes.h"
#include "OXTexture.h"
#include "ObjectClasses.h"

namespace {

constexpr OXGUID FilterModeType(0x2BD753B3, 0x563E5165);
constexpr OXGUID CameraType(0x3CF24D6F, 0x216204F9);
// These numbers are positions in the prototype's list of parameters; inserting a parameter there
// means changing them here too.
enum MipMapParameters { FilterMinParameter = 0, FilterMagParameter, MipMapCountParameter };
enum TextureInfoOutputs { MaxVideoMemoryOutput = 0, TextureCountOutput, SystemMemoryOutput, VideoTextureCountOutput,
                          VideoMemoryOutput };
// Serves as the fallback for both filters when their parameters are read.
constexpr int AnisotropicFilter = 7;
constexpr int AntialiasState = 2;
constexpr uint32_t InViewFrustumFlags = 0xFF;
// Authors may add inputs to these blocks.
constexpr uint32_t AuthorExtendedBlock = 0x4040000;

int SetMaterialValues(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXMaterial* target = AsMaterial(block.TargetObject());
    OXMaterial* source = AsMaterial(block.ObjectInput(0));
    // Both materials are needed: if either is missing, the run ends before anything is copied and
    // before Switch is called.
    if (!target || !source)
        return BlockAccess::ParameterError;
    CopyMaterialValues(*target, *source);
    block.Switch();
    return BlockAccess::Done;
}

int SetMipMapping(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // The output fires before the material is looked up, so the flow goes on even when there is
    // nothing to change.
    if (block.Take(0))
        block.Fire(0);
    OXMaterial* material = AsMaterial(block.TargetObject());
    if (!material)
        return BlockAccess::Done;
    OXTexture* texture = material->GetTexture(0);
    const int minification = block.Input<int>(FilterMinParameter, AnisotropicFilter);
    const int magnification = block.Input<int>(FilterMagParameter, AnisotropicFilter);
    const int levels = block.Input<int>(MipMapCountParameter, 1);
    // The filters follow only if the texture accepts the mipmap levels. A material without a
    // texture keeps the filters it has.
    if (texture && texture->UseMipmap(levels)) {
        material->SetTextureMinMode(minification);
        material->SetTextureMagMode(magnification);
    }
    return BlockAccess::Done;
}

// Bytes of an image, or none for a compressed one, which the console hears of.
double ImageBytes(OXContext& context, const NuImageDescEx& desc)
{
    // Any flag set in the description counts as compression, and the image then adds 0 bytes to
    // the total.
    if (desc.Flags != 0) {
        context.OutputToConsole("Compressed Texture Found!!!", 1);
        return 0.0;
    }
    // Both factors are widened before they are multiplied, so a large image cannot overflow an
    // int. 256 lines of 1024 bytes give 262144.
    return static_cast<double>(desc.Height) * static_cast<double>(desc.BytesPerLine);
}

int TextureInfo(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    OXContext& engine = *block.Context();
    OXRenderManager* renders = engine.GetRenderManager();
    // This output is in megabytes, whereas the two memory outputs written after the loop are in
    // kilobytes.
    block.SetOutput(MaxVideoMemoryOutput,
                    VideoMemoryMegabytes(renders ? renders->GetRenderDriverDescription(0) : nullptr));
    int textures = 0;
    int inVideo = 0;
    double systemBytes = 0.0;
    double videoBytes = 0.0;
    const int count = engine.GetObjectsCountByClassID(OXCID_TEXTURE);
    const OX_ID* ids = engine.GetObjectsListByClassID(OXCID_TEXTURE);
    // A null list skips the loop, and the outputs then report zero textures and zero bytes.
    for (int index = 0; ids && index < count; ++index) {
        OXObject* object = engine.GetObjectA(ids[index]);
        OXTexture* texture = OXIsChildClassOf(object, OXCID_TEXTURE) ? dynamic_cast<OXTexture*>(object) : nullptr;
        if (!texture)
            continue;
        NuImageDescEx desc;
        desc.Size = sizeof(NuImageDescEx);
        // A texture in video memory enters both sums: its video image here and its system image
        // further down.
        if (texture->IsInVideoMemory() && texture->GetVideoTextureDesc(desc)) {
            ++inVideo;
            videoBytes += ImageBytes(engine, desc);
        }
        // The description is cleared and its size set again, so that nothing the video query
        // filled in is counted as system memory.
        desc = NuImageDescEx();
        desc.Size = sizeof(NuImageDescEx);
        texture->GetSystemTextureDesc(desc);
        // The texture is counted whatever its image adds, so a compressed one raises the number
        // but not the bytes.
        ++textures;
        systemBytes += ImageBytes(engine, desc);
    }
    block.SetOutput(TextureCountOutput, textures);
    // Dividing by 1024 turns the bytes into kilobytes: 262144 bytes go out as 256.
    block.SetOutput(SystemMemoryOutput, static_cast<float>(systemBytes / 1024.0));
    block.SetOutput(VideoTextureCountOutput, inVideo);
    block.SetOutput(VideoMemoryOutput, static_cast<float>(videoBytes / 1024.0));
    block.Fire(0);
    return BlockAccess::Done;
}

int SetFSAA(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Without a render context the state is left alone, but Switch is still called.
    if (OXRenderContext* render = block.RenderContext())
        render->SetState(AntialiasState, block.BoolInput(0, false) ? 1u : 0u);
    block.Switch();
    return BlockAccess::Done;
}

OXScene* CurrentScene(const OXBehaviorContext& context)
{
    // The scene given with the call takes precedence; the engine's current scene is the fallback,
    // so context.Context must be set whenever CurrentScene is null.
    return context.CurrentScene ? context.CurrentScene : context.Context->GetCurrentScene();
}

// The entities each clipping block hid and has not shown since, by the
// block's id: stopping the script shows these and no others.
std::map<OX_ID, std::set<OX_ID>>& HiddenByClipping()
{
    // Being local to the function, the map is built on first use. It holds ids instead of
    // pointers, so that the callback can look each entity up again before touching it.
    static std::map<OX_ID, std::set<OX_ID>> hidden;
    return hidden;
}

// Both ways out ask for another run in the next frame, so a render context or scene that is
// missing now is simply tried again then.
int ViewFrustumClipping(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(0))
        block.Fire(0);
    OXRenderContext* render = block.RenderContext();
    OXScene* scene = CurrentScene(context);
    if (!render || !scene)
        return BlockAccess::ActivateNextFrame;
    // The view comes back as it was: its camera, or its own place when it
    // followed none.
    OXCamera* previous = render->GetAttachedCamera();
    OX3dEntity* viewpoint = render->GetViewpoint();
    // The matrix is held by value and read before the camera is attached, so later moves of the
    // viewpoint do not change it.
    const NuMatrix place = viewpoint ? viewpoint->GetWorldMatrix() : NuMatrix();
    OXCamera* camera = dynamic_cast<OXCamera*>(block.ObjectInput(0));
    if (camera)
        render->AttachViewpointToCamera(camera);
    // The frustum test below is asked of this render context, so the camera has to be attached
    // before that loop and the old view may return only after it.
    render->DrawScene(0);
    // The entry is created on the first run. References into a std::map stay valid while other
    // entries come and go, so this one holds for the whole loop.
    std::set<OX_ID>& hidden = HiddenByClipping()[block.Behavior().GetID()];
    for (OXObject* object : scene->ComputeObjectList(OXCID_3DENTITY, 1)) {
        OX3dEntity* entity = OX3dEntity::Cast(object);
        if (!entity)
            continue;
        if (entity->IsInViewFrustum(render, InViewFrustumFlags)) {
            // Whatever is in view is shown, even if something other than this block hid it, and
            // its id leaves the record.
            entity->Show(OX_SHOW);
            hidden.erase(entity->GetID());
        } else {
            // Only an entity that was visible until now is recorded. One hidden by other means
            // stays out of the set, and one this block hid in an earlier frame keeps its entry.
            if (entity->IsVisible())
                hidden.insert(entity->GetID());
            entity->Show(OX_HIDE);
        }
    }
    // Without a camera input the view was not switched, so neither branch runs.
    if (camera && previous) {
        render->AttachViewpointToCamera(previous);
    } else if (camera) {
        render->DetachViewpointFromCamera();
        if (viewpoint)
            viewpoint->SetWorldMatrix(place);
    }
    return BlockAccess::ActivateNextFrame;
}

int ViewFrustumClippingCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_DEACTIVATESCRIPT)
        return OX_OK;
    auto& all = HiddenByClipping();
    const auto found = all.find(context.Behavior->GetID());
    if (found == all.end())
        return OX_OK;
    // An id that no longer leads to an object is passed over.
    for (OX_ID id : found->second)
        if (OXObject* entity = context.Context->GetObjectA(id))
            entity->Show(OX_SHOW);
    // With the entry gone, a restarted script begins with an empty record and does not show
    // entities left over from its previous run.
    all.erase(found);
    return OX_OK;
}

void DeclareInOut(OXBehaviorPrototype& prototype, const char* input = "In", const char* output = "Out")
{
    prototype.DeclareInput(input);
    prototype.DeclareOutput(output);
}

} // namespace

int VideoMemoryMegabytes(const OXRenderDriverDesc* driver)
{
    // The shift divides by 1048576 and drops the remainder: 67108864 bytes give 64, and 1572864
    // give 1.
    return driver ? static_cast<int>(driver->Caps2D.VideoMemorySize >> 20) : 0;
}

// Each value goes through its own getter and setter, so a further material setting is carried over
// only once it has a line here. Of the textures, slot 0 alone is passed on.
void CopyMaterialValues(OXMaterial& target, OXMaterial& source)
{
    target.SetAmbient(source.GetAmbient());
    target.SetDiffuse(source.GetDiffuse());
    target.SetEmissive(source.GetEmissive());
    target.SetPower(source.GetPower());
    target.SetSpecular(source.GetSpecular());
    target.SetTexture0(source.GetTexture(0));
    target.SetTextureBlendMode(source.GetTextureBlendMode());
    target.SetTextureMinMode(source.GetTextureMinMode());
    target.SetTextureMagMode(source.GetTextureMagMode());
    target.SetTextureAddressMode(source.GetTextureAddressMode());
    target.SetTextureBorderColor(source.GetTextureBorderColor());
    target.EnablePerspectiveCorrection(source.PerspectiveCorrectionEnabled());
    target.SetSourceBlend(source.GetSourceBlend());
    target.SetDestBlend(source.GetDestBlend());
    target.EnableAlphaBlend(source.AlphaBlendEnabled());
    target.SetTwoSided(source.IsTwoSided());
    target.EnableZWrite(source.ZWriteEnabled());
    target.SetZFunc(source.GetZFunc());
    target.SetFillMode(source.GetFillMode());
    target.SetShadeMode(source.GetShadeMode());
    target.EnableAlphaTest(source.AlphaTestEnabled());
    target.SetAlphaFunc(source.GetAlphaFunc());
    target.SetAlphaRef(source.GetAlphaRef());
}

OXERROR CreateSetMaterialValuesPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_Set Material Values", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        prototype.DeclareInParameter("Get Material", OXTYPE_MATERIAL);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(SetMaterialValues);
    });
}

OXERROR CreateSetMipMappingPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_SetMipMapping", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        // The enumeration's own spelling: its names are read case by case.
        prototype.DeclareInParameter("Filter Min", FilterModeType, "Anisotropic");
        prototype.DeclareInParameter("Filter Mag", FilterModeType, "Anisotropic");
        prototype.DeclareInParameter("MipMap Count", OXTYPE_INT, "1");
        prototype.SetBehaviorFlags(AuthorExtendedBlock);
        prototype.SetFunction(SetMipMapping);
    });
}

OXERROR CreateTextureInfoPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_TextureInfo", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        // The outputs are declared in the order of TextureInfoOutputs, which TextureInfo relies on
        // when it writes them.
        prototype.DeclareOutParameter("MaxVideoMemory", OXTYPE_INT);
        prototype.DeclareOutParameter("NumberOfTextures", OXTYPE_INT);
        prototype.DeclareOutParameter("UsedSystemMemory", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("TexturesInVideoMemory", OXTYPE_INT);
        prototype.DeclareOutParameter("UsedVideoTextureMemory", OXTYPE_FLOAT);
        prototype.SetFunction(TextureInfo);
    });
}

OXERROR CreateSetFSAAPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_SetFSAA", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype, "On", "Exit On");
        prototype.DeclareInParameter("FSAA", OXTYPE_BOOL);
        prototype.SetFunction(SetFSAA);
    });
}

OXERROR CreateViewFrustumClippingPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_ViewFrustumClipping", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        prototype.DeclareInParameter("Camera", CameraType);
        prototype.DeclareLocalParameter("MatChannel", OXTYPE_INT, "0");
        prototype.DeclareLocalParameter("", OXTYPE_BUFFER);
        prototype.SetBehaviorFlags(AuthorExtendedBlock);
        prototype.SetFunction(ViewFrustumClipping);
        // Without this callback, entities out of view at the moment the script stops would stay
        // hidden.
        prototype.SetBehaviorCallbackFct(ViewFrustumClippingCallback, AllCallbackMessages);
    });
}
