/*
 * Projects a caster's shadow onto the meshes of objects that carry the receiver attribute. The
 * block owns a camera, a texture and a material, whose ids are kept in a record in a local buffer
 * and looked up again at each run. A run renders the caster into the texture, describes the result
 * as a ShadowProjection, and lets a ReceiverPass update an extra material channel on each receiver
 * mesh: its texture coordinates first, then the faces that take part. The behaviour callback
 * creates the companions, resizes the texture, and removes the channels before saving, pausing or
 * deletion.
 */
#include "ShadowCaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "BlockAccess.h"
#include "CompanionObjects.h"
#include "NuBbox.h"
#include "NuColor.h"
#include "NuIntersect.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXLight.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXParameterLocal.h"
#include "OXRenderContext.h"
#include "OXTexture.h"
#include "VisualsClasses.h"
#include "VisualsPlugin.h"
#include "XObjectPointerArray.h"

using BuildingBlocksShared::OwnCompanion;
using BuildingBlocksShared::ReuseOrMakeCompanion;

namespace {

enum CasterPins { OnInput = 0, OffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };
enum CasterInputs { LightInput = 0, MinimumInput = 1, MaximumInput = 2, SoftInput = 3 };
enum CasterLocals { DataLocal = 0, SizeSetting = 1 };
constexpr int DirectionalLight = 3;
constexpr int LargestTextureSize = 4096;
// Squared length at or below which a direction is left unscaled, which avoids dividing by zero or
// nearly zero.
constexpr float SmallSquare = 1.1920929e-07f;
constexpr uint32_t BlendZero = 1;
constexpr uint32_t BlendSourceColor = 3;
constexpr int TextureBlendDecal = 1;
constexpr int AddressClamp = 3;
constexpr int FilterLinear = 2;
constexpr uint32_t WhiteBorder = 0xFFFFFFFF;
// Face channel masks have sixteen bits.
constexpr int MaskedChannels = 16;

// Gives a default record when the buffer is missing or its size differs from the structure, so
// foreign or outdated bytes are not read as ids. The bytes are copied out, which asks nothing of
// the buffer's alignment.
ShadowCasterData ReadRecord(OXBehavior& behavior)
{
    ShadowCasterData record;
    OXParameterLocal* data = behavior.GetLocalParameter(DataLocal);
    const void* bytes = data ? data->GetReadDataPtr(0) : nullptr;
    if (bytes && data->GetDataSize() == static_cast<int>(sizeof(record)))
        std::memcpy(&record, bytes, sizeof(record));
    return record;
}

// The block's own objects as pointers for the length of one call; between calls the stored ids
// stand for them. Complete leaves out the attribute, because Receivers deals with a negative index
// by itself.
struct Companions
{
    OXCamera* Camera = nullptr;
    OXTexture* Texture = nullptr;
    OXMaterial* Material = nullptr;
    int ReceiverAttribute = -1;

    bool Complete() const { return Camera && Texture && Material; }
};

// Looks up without creating, so a member may come back null. Used where making new objects would
// be wrong, as when saving or deleting; MakeCompanions is the counterpart that fills the gaps.
Companions FindCompanions(OXBehavior& behavior, const ShadowCasterData& record)
{
    Companions found;
    found.Camera = OXCamera::Cast(OwnCompanion(behavior, record.CameraId, OXCID_TARGETCAMERA, ShadowCasterCameraName));
    found.Texture = AsTexture(OwnCompanion(behavior, record.TextureId, OXCID_TEXTURE, ShadowCasterTextureName));
    found.Material = AsMaterial(OwnCompanion(behavior, record.MaterialId, OXCID_MATERIAL, ShadowCasterMaterialName));
    found.ReceiverAttribute = record.ReceiverAttribute;
    return found;
}

// Creates the texture anew when the width differs from the rounded setting: 100 asks for 128, and
// a texture already 128 wide is kept.
void ResizeShadowTexture(BlockAccess& block, OXTexture& texture)
{
    const int size = ShadowTextureSize(block.Local(SizeSetting, ShadowCasterDefaultSize));
    if (size != texture.GetWidth())
        texture.Create(size, size, 32, 0);
}

// The companions the record names when they are still there, else new
// ones; the record is written again.
Companions MakeCompanions(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    // Read before anything is made: the held ids decide what can be reused, and the record is
    // overwritten further down.
    const ShadowCasterData held = ReadRecord(behavior);
    Companions made;
    made.Camera = OXCamera::Cast(ReuseOrMakeCompanion(behavior, held.CameraId, OXCID_TARGETCAMERA, ShadowCasterCameraName));
    made.Texture = AsTexture(ReuseOrMakeCompanion(behavior, held.TextureId, OXCID_TEXTURE, ShadowCasterTextureName));
    made.Material = AsMaterial(ReuseOrMakeCompanion(behavior, held.MaterialId, OXCID_MATERIAL, ShadowCasterMaterialName));
    // A square view to match the square shadow texture.
    if (made.Camera)
        made.Camera->SetAspectRatio(1, 1);
    // Set up again on reused materials too, so the link to the texture holds even when the texture
    // had to be made anew.
    if (made.Material) {
        made.Material->SetDiffuse(NuColor(1.0f, 1.0f, 1.0f, 1.0f));
        made.Material->SetSpecular(NuColor(1.0f, 1.0f, 1.0f, 1.0f));
        made.Material->SetPower(0.0f);
        made.Material->SetTexture0(made.Texture);
        made.Material->SetTextureBlendMode(TextureBlendDecal);
        made.Material->SetTextureAddressMode(AddressClamp);
        made.Material->SetTextureMinMode(FilterLinear);
        made.Material->SetTextureMagMode(FilterLinear);
        made.Material->SetTextureBorderColor(WhiteBorder);
    }
    if (OXAttributeManager* attributes = block.Context() ? block.Context()->GetAttributeManager() : nullptr)
        made.ReceiverAttribute = attributes->RegisterNewAttributeType(ShadowCasterReceiverAttribute, OXTYPE_NONE,
                                                                      OXCID_3DOBJECT, OX_ATTRIBUT_SYSTEM);
    // An id of 0 marks a companion that could not be made; the next run then finds the set
    // incomplete and tries again.
    ShadowCasterData record;
    record.CameraId = made.Camera ? static_cast<int32_t>(made.Camera->GetID()) : 0;
    record.TextureId = made.Texture ? static_cast<int32_t>(made.Texture->GetID()) : 0;
    record.MaterialId = made.Material ? static_cast<int32_t>(made.Material->GetID()) : 0;
    record.ReceiverAttribute = made.ReceiverAttribute;
    behavior.SetLocalParameterValue(DataLocal, &record, static_cast<int>(sizeof(record)));
    if (made.Texture)
        ResizeShadowTexture(block, *made.Texture);
    return made;
}

// Null when there is no attribute manager or the index is negative or not valid. The pointer leads
// to the manager's own list and not to a copy.
const XObjectPointerArray* Receivers(OXContext* context, int attribute)
{
    OXAttributeManager* attributes = context ? context->GetAttributeManager() : nullptr;
    if (!attributes || attribute < 0 || !attributes->IsAttributeIndexValid(attribute))
        return nullptr;
    return &attributes->GetAttributeListPtr(attribute);
}

// Calls visit with the entity and its current mesh. A null list visits nothing, and entries that
// are not 3D entities or have no mesh are passed over.
template <class Visit>
void ForEachReceiverMesh(const XObjectPointerArray* receivers, Visit&& visit)
{
    for (int index = 0; receivers && index < receivers->Size(); ++index) {
        OX3dEntity* receiver = OX3dEntity::Cast((*receivers)[index]);
        OXMesh* mesh = receiver ? receiver->GetCurrentMesh() : nullptr;
        if (mesh)
            visit(*receiver, *mesh);
    }
}

// Finds the channels through the material, so this has to run while the material still exists.
void RemoveReceiverChannels(OXContext* context, const Companions& companions)
{
    if (!companions.Material)
        return;
    ForEachReceiverMesh(Receivers(context, companions.ReceiverAttribute),
                        [&](OX3dEntity&, OXMesh& mesh) { mesh.RemoveChannelByMaterial(companions.Material); });
}

// A negative channel means the mesh does not have one, and there is nothing to switch off.
void DeactivateChannel(OXMesh& mesh, int channel)
{
    if (channel >= 0)
        mesh.SetChannelActive(channel, 0);
}

// The shadow camera's view frustum in world space.
NuFrustum LightFrustum(OXCamera& camera)
{
    NuVector position;
    camera.GetPosition(&position, nullptr);
    NuVector direction;
    NuVector up;
    NuVector right;
    camera.GetOrientation(&direction, &up, &right, nullptr);
    int aspectWidth = 1;
    int aspectHeight = 1;
    camera.GetAspectRatio(aspectWidth, aspectHeight);
    // Half the width of the near plane: with a field of view of 90 degrees and a near clip of 2 it
    // is tan(45°) * 2 = 2. The height follows from the aspect ratio, and a zero ratio width falls
    // back to a square.
    const float halfWidth = std::tan(camera.GetFov() / 2.0f) * camera.GetNearClip();
    const float halfHeight =
        aspectWidth != 0 ? halfWidth * static_cast<float>(aspectHeight) / static_cast<float>(aspectWidth) : halfWidth;
    return NuFrustum(position, right, up, direction, halfWidth, halfHeight, camera.GetNearClip(), camera.GetFarClip());
}

// The settings of one run, applied to the receivers in turn. It holds references to the camera and
// material, so it must not outlive the run that builds it. Update decides whether a mesh's channel
// is active, Project computes its coordinates, and MaskFaces picks the faces.
struct ReceiverPass
{
    OXCamera& Camera;
    OXMaterial& Material;
    ShadowProjection Projection;
    NuFrustum Frustum;
    bool Shadowed;

    void Update(OX3dEntity& receiver, OXMesh& mesh) const
    {
        int channel = mesh.FindChannel(&Material);
        // The channel is switched off and not removed, so it can be used again as soon as there is
        // a shadow.
        if (!Shadowed) {
            DeactivateChannel(mesh, channel);
            return;
        }
        // Tests the receiver's box against the shadow camera's view first, which spares the work
        // per vertex for objects the shadow cannot reach. A channel is first added once a receiver
        // has passed this test.
        if (!NuIntersect::FrustumOBB(Frustum, receiver.GetBoundingBox(1), receiver.GetWorldMatrix())) {
            DeactivateChannel(mesh, channel);
            return;
        }
        if (channel < 0) {
            channel = mesh.AddChannel(&Material, 0);
            if (channel < 0)
                return;
            mesh.SetChannelLit(channel, 0);
            // A zero source factor with the source colour as destination factor multiplies the
            // receiver by the texture: white leaves a pixel alone, mid grey halves it. The channel
            // is unlit so that lighting does not alter that factor.
            mesh.SetChannelSourceBlend(channel, BlendZero);
            mesh.SetChannelDestBlend(channel, BlendSourceColor);
        }
        mesh.SetChannelActive(channel, 1);
        // A receiver that is not on screen keeps its channel but has it off, and its coordinates
        // are not computed until it is seen again.
        if (!receiver.IsVisible() || receiver.IsAllOutsideFrustum()) {
            DeactivateChannel(mesh, channel);
            return;
        }
        Project(receiver, mesh, channel);
    }

    void Project(OX3dEntity& receiver, OXMesh& mesh, int channel) const
    {
        uint32_t positionStride = 0;
        uint32_t uvStride = 0;
        const void* positions = mesh.GetPositionsPtr(&positionStride);
        // The coordinates of this channel, separate from those of the mesh's own material.
        auto* uvs = static_cast<float*>(mesh.GetTextureCoordinatesPtr(&uvStride, channel));
        const int count = mesh.GetVertexCount();
        if (!positions || !uvs || count <= 0)
            return;
        std::vector<uint32_t> flags(static_cast<size_t>(count));
        NuVector toLight;
        // Despite the variable's name this is the direction in which the shadow camera looks, away
        // from the light. It is asked for relative to the receiver so that it can be compared with
        // the mesh's own face normals.
        Camera.GetOrientation(&toLight, nullptr, nullptr, &receiver);
        const float square = toLight.SquareMagnitude();
        if (square > SmallSquare)
            toLight = toLight / std::sqrt(square);
        NuMatrix receiverToLight;
        // Takes a vertex from the receiver's space through world space into the shadow camera's,
        // so each point needs one multiplication.
        Nu3DMultiplyMatrix(receiverToLight, Camera.GetInverseWorldMatrix(), receiver.GetWorldMatrix());
        ProjectReceiverPoints(Projection, receiverToLight, positions, positionStride, count, uvs, uvStride,
                              flags.data());
        // The coordinates were written straight into the mesh's memory, so the mesh has to be
        // told.
        mesh.UVsChanged();
        MaskFaces(mesh, channel, flags, toLight);
    }

    // A face all of whose vertices share an outside flag leaves the channel;
    // the others keep it while they look toward the light.
    static void MaskFaces(OXMesh& mesh, int channel, const std::vector<uint32_t>& flags, const NuVector& toLight)
    {
        // A higher channel has no bit in a 16-bit mask, so its faces are left unmasked. Channel 3
        // uses bit 8.
        if (channel >= MaskedChannels)
            return;
        const auto bit = static_cast<uint16_t>(1u << channel);
        const uint16_t* faces = mesh.GetFaceIndices();
        uint32_t normalStride = 0;
        const auto* normals = static_cast<const unsigned char*>(mesh.GetFaceNormalsPtr(&normalStride));
        const int faceCount = mesh.GetFaceCount();
        if (!faces || !normals)
            return;
        // The normals advance in the loop header, so the continue below keeps them in step with
        // the faces.
        for (int face = 0; face < faceCount; ++face, normals += normalStride) {
            const uint16_t* corners = faces + 3 * face;
            if (corners[0] >= flags.size() || corners[1] >= flags.size() || corners[2] >= flags.size())
                continue;
            float normal[3];
            std::memcpy(normal, normals, sizeof(normal));
            // Corners flagged left, left and top, and left share the left bit, so the face is
            // outside. Left, right and top share none: such a face may span the shadow and is
            // kept.
            const bool outside = (flags[corners[0]] & flags[corners[1]] & flags[corners[2]]) != 0;
            // A negative product means the normal points against the viewing direction, so the
            // face looks at the light. Faces turned away would otherwise show the shadow on their
            // back.
            const bool facing = normal[0] * toLight.x + normal[1] * toLight.y + normal[2] * toLight.z < 0.0f;
            // The arguments are the bits to add and to remove, so a face that dropped out in one
            // frame can return in the next.
            if (!outside && facing)
                mesh.ChangeFaceChannelMask(face, bit, 0);
            else
                mesh.ChangeFaceChannelMask(face, 0, bit);
        }
    }
};

int RunShadowCaster(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* caster = block.Target();
    if (!caster)
        return BlockAccess::TargetError;
    Companions companions = FindCompanions(block.Behavior(), ReadRecord(block.Behavior()));
    // Replaces companions that have disappeared since the record was written; when the three are
    // present nothing is made.
    if (!companions.Complete())
        companions = MakeCompanions(block);
    // Off is handled before On. It removes the channels and returns Done, which ends the chain of
    // runs that the other exits keep going with ActivateNextFrame.
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        RemoveReceiverChannels(block.Context(), companions);
        return BlockAccess::Done;
    }
    // On just fires its output here. The shadow is updated below in each run that gets that far,
    // not just in the one where On arrived.
    if (block.Take(OnInput))
        block.Fire(ExitOnOutput);
    const XObjectPointerArray* receivers = Receivers(block.Context(), companions.ReceiverAttribute);
    if (!receivers || receivers->Size() == 0 || !companions.Complete())
        return BlockAccess::ActivateNextFrame;
    // The same constant gives the projection's Spread below; the rendered texture and the computed
    // coordinates fit together as long as both use it.
    companions.Camera->SetFov(ShadowCasterFov);
    OXLight* light = OXLight::Cast(block.ObjectInput(LightInput));
    OXRenderContext* renderContext = block.RenderContext();
    if (!light || !renderContext)
        return BlockAccess::ActivateNextFrame;

    ShadowProjection projection;
    projection.Directional = light->GetType() == DirectionalLight;
    projection.Spread = std::tan(ShadowCasterFov / 2.0f);
    NuVector barycentre;
    caster->GetBaryCenter(&barycentre);
    const float minimum = block.Input(MinimumInput, 5.0f);
    const float maximum = block.Input(MaximumInput, 50.0f);
    const bool soft = block.BoolInput(SoftInput, false);
    const ShadowSilhouette silhouette = RenderShadowTexture(*caster, *renderContext, *companions.Texture, *light,
                                                            *companions.Camera, minimum, maximum, soft);
    projection.Width = silhouette.Width;
    projection.Height = silhouette.Height;
    // Depth of the caster's barycentre along the camera's axis. It and the far clip are read after
    // the texture is rendered, so that they describe the camera the texture was rendered with.
    projection.CasterDepth = NuMultiplyVector(companions.Camera->GetInverseWorldMatrix(), barycentre).z;
    projection.FarClip = companions.Camera->GetFarClip();
    // A silhouette without extent maps nowhere.
    const bool shadowed = silhouette.InRange && silhouette.Width != 0.0f && silhouette.Height != 0.0f;
    // The pass is also made without a shadow, because channels left active by an earlier run have
    // to be switched off.
    const ReceiverPass pass{ *companions.Camera, *companions.Material, projection,
                             LightFrustum(*companions.Camera), shadowed };
    ForEachReceiverMesh(receivers, [&](OX3dEntity& receiver, OXMesh& mesh) { pass.Update(receiver, mesh); });
    return BlockAccess::ActivateNextFrame;
}

int ShadowCasterCallback(const OXBehaviorContext& context)
{
    if (!context.Behavior || !context.Context)
        return 0;
    BlockAccess block(context);
    OXBehavior& behavior = *context.Behavior;
    switch (context.CallbackMessage) {
    case CallbackCreate:
    case OXCB_LOAD:
        MakeCompanions(block);
        break;
    case OXCB_SETTINGSEDITED:
        if (OXTexture* texture = FindCompanions(behavior, ReadRecord(behavior)).Texture)
            ResizeShadowTexture(block, *texture);
        break;
    // Keeps the shadow channels out of what is saved, and off the meshes while the block is
    // paused. The next run adds them again where needed.
    case OXCB_PRESAVE:
    case OXCB_PAUSE:
        RemoveReceiverChannels(context.Context, FindCompanions(behavior, ReadRecord(behavior)));
        break;
    case CallbackDelete: {
        const Companions companions = FindCompanions(behavior, ReadRecord(behavior));
        // Must come before the material is destroyed, since the channels are found through it.
        RemoveReceiverChannels(context.Context, companions);
        OXDestroyObject(companions.Texture);
        OXDestroyObject(companions.Material);
        OXDestroyObject(companions.Camera);
        break;
    }
    default:
        break;
    }
    return 0;
}

} // namespace

// Rounds up to a power of two: below 1 gives the default, and 4096 or more gives 4096.
int ShadowTextureSize(int setting)
{
    if (setting < 1)
        return ShadowCasterDefaultSize;
    if (setting >= LargestTextureSize)
        return LargestTextureSize;
    // Starts from the lowest set bit and doubles until it reaches the setting: 100 starts at 4 and
    // goes 8, 16, 32, 64, 128, while 64 is its own lowest bit and stays. The upper limit above
    // keeps the doubling from overflowing.
    int size = setting & -setting;
    while (size < setting)
        size *= 2;
    return size;
}

// Writes a coordinate pair and a set of outside flags for each point; both strides are in bytes. A
// directional light uses a parallel mapping in which depth does not change the coordinates, other
// lights a perspective one. For the parallel case Width and Height must not be zero, which the
// caller ensures by projecting only when it has a silhouette with extent.
void ProjectReceiverPoints(const ShadowProjection& projection, const NuMatrix& receiverToLight, const void* points,
                           uint32_t pointStride, int count, float* coordinates, uint32_t coordinateStride,
                           uint32_t* flags)
{
    const auto* in = static_cast<const unsigned char*>(points);
    auto* out = reinterpret_cast<unsigned char*>(coordinates);
    if (projection.Directional) {
        NuMatrix toTexture = receiverToLight;
        const float uScale = 0.5f / projection.Width;
        const float vScale = -1.0f / projection.Height;
        // Builds the mapping into the matrix, so the loop needs no further arithmetic: u becomes
        // 0.5 + 0.5 * x / Width and v becomes 0.5 - y / Height. The scaling covers the translation
        // row too, so the 0.5 offsets must be added afterwards.
        for (int row = 0; row < 4; ++row) {
            toTexture.Data[row][0] *= uScale;
            toTexture.Data[row][1] *= vScale;
        }
        toTexture.Data[3][0] += 0.5f;
        toTexture.Data[3][1] += 0.5f;
        for (int index = 0; index < count; ++index, in += pointStride, out += coordinateStride) {
            NuVector point;
            std::memcpy(&point, in, sizeof(point));
            const NuVector q = NuMultiplyVector(toTexture, point);
            uint32_t flag = 0;
            // A point between the light and the caster cannot receive its shadow, even when its
            // coordinates fall inside the texture.
            if (projection.CasterDepth > q.z)
                flag |= NearerThanCaster;
            if (q.x < 0.0f)
                flag |= OutsideLeft;
            if (q.x > 1.0f)
                flag |= OutsideRight;
            if (q.y < 0.0f)
                flag |= OutsideBottom;
            if (q.y > 1.0f)
                flag |= OutsideTop;
            flags[index] = flag;
            const float uv[2] = { q.x, q.y };
            std::memcpy(out, uv, sizeof(uv));
        }
        return;
    }
    // The frustum sits in the shadow camera's own space, at the origin and looking along z, with
    // its near plane at the caster's depth. Depth 10 and Spread 0.5 give a half width of 5 there.
    const float halfWidth = projection.CasterDepth * projection.Spread;
    const NuFrustum frustum(NuVector(0.0f, 0.0f, 0.0f), NuVector(1.0f, 0.0f, 0.0f), NuVector(0.0f, 1.0f, 0.0f),
                            NuVector(0.0f, 0.0f, 1.0f), halfWidth, halfWidth, projection.CasterDepth,
                            projection.FarClip);
    for (int index = 0; index < count; ++index, in += pointStride, out += coordinateStride) {
        NuVector point;
        std::memcpy(&point, in, sizeof(point));
        const NuVector q = NuMultiplyVector(receiverToLight, point);
        uint32_t flag = 0;
        // A positive classification puts the point on the outer side of that plane.
        if (frustum.NearPlane.Classify(q) > 0.0f)
            flag = NearerThanCaster;
        else if (frustum.FarPlane.Classify(q) > 0.0f)
            flag = BeyondFarClip;
        if (frustum.LeftPlane.Classify(q) > 0.0f)
            flag |= OutsideLeft;
        else if (frustum.RightPlane.Classify(q) > 0.0f)
            flag |= OutsideRight;
        if (frustum.TopPlane.Classify(q) > 0.0f)
            flag |= OutsideTop;
        else if (frustum.BottomPlane.Classify(q) > 0.0f)
            flag |= OutsideBottom;
        flags[index] = flag;
        const float depth = q.z * projection.Spread;
        // Half the view's width at the point's depth is z * Spread. For (2, 1, 10) and Spread 0.5
        // that is 5, so scale is 0.1 and the coordinates are (0.7, 0.4). At depth 0 the scale is
        // 0, which gives the centre and avoids the division.
        const float scale = depth != 0.0f ? 0.5f / depth : 0.0f;
        const float uv[2] = { 0.5f + scale * q.x, 0.5f - scale * q.y };
        std::memcpy(out, uv, sizeof(uv));
    }
}

// Acts when the attribute is taken off, since later runs no longer visit the object to clear its
// channel. No behaviour is at hand here, so channels are recognised by material name, which covers
// those of several shadow casters at once.
void ShadowReceiverAttributeCallback(int, int event, OXBeObject* object, void*)
{
    if (event || !object)
        return;
    OX3dEntity* entity = OX3dEntity::Cast(object);
    OXMesh* mesh = entity ? entity->GetCurrentMesh() : nullptr;
    if (!mesh)
        return;
    int channel = 0;
    // The index moves on only past a channel that stays: after channel 1 is removed, the former
    // channel 2 is found at 1 and must be looked at too.
    while (channel < mesh->GetChannelCount()) {
        OXMaterial* material = mesh->GetChannelMaterial(channel);
        const char* name = material ? material->GetName() : nullptr;
        if (name && std::strcmp(name, ShadowCasterMaterialName) == 0)
            mesh->RemoveChannel(channel);
        else
            ++channel;
    }
}

OXERROR CreateShadowCasterPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "ShadowCaster", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareInParameter("Light", OXTYPE_LIGHT);
        prototype.DeclareInParameter("Min Light Distance", OXTYPE_FLOAT, "5.0f");
        prototype.DeclareInParameter("Max Light Distance", OXTYPE_FLOAT, "50.0f");
        prototype.DeclareInParameter("Soft Shadow", OXTYPE_BOOL, "FALSE");
        // The nameless buffer for the record takes index 0 and the resolution setting index 1, as
        // DataLocal and SizeSetting expect, so their order must stay.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
        prototype.DeclareSetting("Shadow Resolution Size", OXTYPE_INT, "128");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunShadowCaster);
        prototype.SetBehaviorCallbackFct(ShadowCasterCallback, AllCallbackMessages);
    });
}
