/*
 * Lays a shadow texture on the floors under the behaviour's owner, frame after frame, by giving
 * each floor's mesh a channel of one material the block owns. State lives in a record kept as raw
 * bytes in a local parameter: RunSimpleShadow reads it, has CollectShadowFloors gather the floors,
 * takes the channel off those that dropped out, lays it on the current ones and stores the record
 * again. The callback makes the material and strips the channels when the script stops. Channels
 * are found through the material pointer, so they must come off before the material is destroyed.
 */
#include "SimpleShadow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BlockAccess.h"
#include "CompanionObjects.h"
#include "NuBbox.h"
#include "NuColor.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXFloorManager.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXParameterLocal.h"
#include "OXSceneParameterTypes.h"
#include "OXTexture.h"
#include "VisualsClasses.h"
#include "XObjectPointerArray.h"

using BuildingBlocksShared::CompanionLife;
using BuildingBlocksShared::OwnCompanion;
using BuildingBlocksShared::ReuseOrMakeCompanion;

namespace {

// These numbers are positions in the declaration order of CreateSimpleShadowPrototype, so the two
// must change together.
enum SimpleShadowPins { OnInput = 0, OffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };
enum SimpleShadowInputs { TextureInput = 0, SizeScaleInput = 1, MaximumHeightInput = 2 };
constexpr int DataLocal = 0;
// Clamping stretches the texture's border over the floor outside the shadow square, so a border
// that isn't white tints the rest of the mesh.
constexpr int AddressClamp = 3;
constexpr int BlendCopy = 7;
// With a zero source factor and the source colour as destination factor, white texels leave the
// floor as it is and black ones turn it black.
constexpr uint32_t BlendZero = 1;
constexpr uint32_t BlendSourceColor = 3;
constexpr float DefaultSizeScale = 2.0f;
constexpr float DefaultMaximumHeight = 100.0f;

// The size written here is the size ReadSimpleShadowData insists on before it copies anything
// back.
void StoreRecord(OXBehavior& behavior, const SimpleShadowData& record)
{
    behavior.SetLocalParameterValue(DataLocal, &record, static_cast<int>(sizeof(record)));
}

OXMaterial* ShadowMaterial(OXBehavior& behavior, const SimpleShadowData& record)
{
    return AsMaterial(OwnCompanion(behavior, record.MaterialId, OXCID_MATERIAL, SimpleShadowMaterialName, CompanionLife::Saved));
}

// The material is left with the flags it was created with.
OXMaterial* MakeShadowMaterial(OXBehavior& behavior, OX_ID held)
{
    OXMaterial* material =
        AsMaterial(ReuseOrMakeCompanion(behavior, held, OXCID_MATERIAL, SimpleShadowMaterialName, CompanionLife::Saved));
    if (!material)
        return nullptr;
    material->SetEmissive(NuColor(1.0f, 1.0f, 1.0f, 1.0f));
    material->SetDiffuse(NuColor(1.0f, 1.0f, 1.0f, 1.0f));
    material->SetSpecular(NuColor(0.0f, 0.0f, 0.0f, 1.0f));
    material->SetAmbient(NuColor(0.0f, 0.0f, 0.0f, 1.0f));
    material->SetTextureAddressMode(AddressClamp);
    material->SetTextureBlendMode(BlendCopy);
    return material;
}

// Starts over with a default record that knows just the material. Dropping the old texture id
// matters for a new material, since RunSimpleShadow sets the texture when the input differs from
// the recorded id.
SimpleShadowData FreshRecord(OXMaterial* material)
{
    SimpleShadowData record;
    record.MaterialId = material ? static_cast<int32_t>(material->GetID()) : 0;
    return record;
}

bool Holds(const SimpleShadowData& record, int32_t id)
{
    return std::find(record.FloorIds, record.FloorIds + record.FloorCount, id) != record.FloorIds + record.FloorCount;
}

// The owner's width along its own x axis times the size scale, in world
// units, is one unit of the shadow's coordinates; 0 without a width.
float ShadowScale(OX3dEntity& owner, float sizeScale)
{
    const NuBbox& box = owner.GetBoundingBox(1);
    // Row 0 of the world matrix is the owner's x axis, so its length is the owner's scale along x.
    // A box 3 wide at world scale 2 with a size scale of 2 gives a width of 12 and a result of
    // 1/12.
    const float width = (box.Max.x - box.Min.x) * sizeScale * owner.GetWorldMatrix().GetRow(0).Magnitude();
    const float scale = 1.0f / width;
    // Dividing by a zero width gives infinity; it becomes 0, which RunSimpleShadow takes to mean
    // that no floor gets a shadow.
    return std::isfinite(scale) ? scale : 0.0f;
}

// Projects along the floor's y axis: a vertex's y isn't used. Position and vertices share the
// floor's own coordinates; the floor's scale turns their difference into world units and the
// shadow scale turns that into texture units around the centre 0.5. With a scale of 0.5, a floor
// scale of 1 and position.x = 3, uc is 2, so vertices at x = 2, 3 and 4 get u = 1, 0.5 and 0.
void MapShadow(OXMesh& mesh, int channel, float scale, const NuVector& position, const NuVector& floorScale)
{
    uint32_t positionStride = 0;
    uint32_t uvStride = 0;
    const auto* positions = static_cast<const unsigned char*>(mesh.GetPositionsPtr(&positionStride));
    auto* uvs = static_cast<unsigned char*>(mesh.GetTextureCoordinatesPtr(&uvStride, channel));
    if (!positions || !uvs)
        return;
    const float sx = scale * floorScale.x;
    const float sz = scale * floorScale.z;
    const float uc = 0.5f + sx * position.x;
    const float vc = 0.5f + sz * position.z;
    const int count = mesh.GetVertexCount();
    for (int vertex = 0; vertex < count; ++vertex, positions += positionStride, uvs += uvStride) {
        float point[3];
        std::memcpy(point, positions, sizeof(point));
        const float uv[2] = { uc - sx * point[0], vc - sz * point[2] };
        std::memcpy(uvs, uv, sizeof(uv));
    }
    // The coordinates were written through a raw pointer, so the mesh has to be told that they
    // changed.
    mesh.UVsChanged();
}

void LayShadow(OXContext& context, OXMaterial& material, int32_t floorId, float scale, const NuVector& position,
               const NuVector& floorScale)
{
    OX3dEntity* floor = OX3dEntity::Cast(context.GetObjectA(floorId));
    OXMesh* mesh = floor ? floor->GetCurrentMesh() : nullptr;
    if (!mesh)
        return;
    // A floor that already has the channel is just mapped again; the blend factors are set once,
    // when the channel is added.
    int channel = mesh->FindChannel(&material);
    if (channel < 0) {
        channel = mesh->AddChannel(&material, 0);
        if (channel < 0)
            return;
        mesh->SetChannelSourceBlend(channel, BlendZero);
        mesh->SetChannelDestBlend(channel, BlendSourceColor);
    }
    MapShadow(*mesh, channel, scale, position, floorScale);
}

int RunSimpleShadow(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    OX3dEntity* owner = OX3dEntity::Cast(behavior.GetOwner());
    if (!owner || !context.Context)
        return BlockAccess::TargetError;
    SimpleShadowData record = ReadSimpleShadowData(behavior);
    OXMaterial* material = ShadowMaterial(behavior, record);
    if (!material) {
        material = MakeShadowMaterial(behavior, 0);
        record = FreshRecord(material);
    }
    // Copied before the floor list is rebuilt, so that the floors of the last run can be compared
    // with the new ones.
    const SimpleShadowData previous = record;
    // Off wins when both inputs are active: the run ends here, before On is looked at.
    if (block.Take(OffInput)) {
        block.Fire(block.OutputCount() >= 2 ? ExitOffOutput : ExitOnOutput);
        RemoveShadowChannels(*context.Context, previous.FloorIds, material, previous.FloorCount);
        StoreRecord(behavior, record);
        return BlockAccess::Done;
    }
    if (block.Take(OnInput))
        block.Fire(ExitOnOutput);
    // Without a material nothing can be laid; the block stays active and tries to make one again
    // next frame.
    if (!material)
        return BlockAccess::ActivateNextFrame;

    const int32_t texture = block.Input<int32_t>(TextureInput, record.TextureId);
    if (texture != record.TextureId) {
        record.TextureId = texture;
        material->SetTexture0(AsTexture(context.Context->GetObjectA(texture)));
    }
    record.SizeScale = block.Input(SizeScaleInput, DefaultSizeScale);
    const float maximumHeight = block.Input(MaximumHeightInput, DefaultMaximumHeight);
    const float scale = ShadowScale(*owner, record.SizeScale);
    ShadowFloorFrames frames;
    if (scale != 0.0f)
        CollectShadowFloors(record, *owner, behavior, frames, maximumHeight);
    else
        record.FloorCount = 0;

    // If the last run covered floors 7 and 9 and this one covers 9 and 12, floor 7 loses its
    // channel here, and 9 and 12 are laid below.
    for (int index = 0; index < previous.FloorCount; ++index)
        if (!Holds(record, previous.FloorIds[index]))
            RemoveShadowChannels(*context.Context, &previous.FloorIds[index], material, 1);
    // Floor ids and frames run in parallel: one index names the same floor in both.
    for (int index = 0; index < record.FloorCount; ++index)
        LayShadow(*context.Context, *material, record.FloorIds[index], scale, frames.Positions[index],
                  frames.Scales[index]);
    StoreRecord(behavior, record);
    return BlockAccess::ActivateNextFrame;
}

int SimpleShadowCallback(const OXBehaviorContext& context)
{
    OXBehavior* behavior = context.Behavior;
    if (!behavior || !context.Context)
        return 0;
    const SimpleShadowData record = ReadSimpleShadowData(*behavior);
    switch (context.CallbackMessage) {
    case CallbackCreate:
    case OXCB_LOAD:
        // A held material is reused, but the record starts fresh, so the remembered floors and
        // texture id are dropped.
        StoreRecord(*behavior, FreshRecord(MakeShadowMaterial(*behavior, record.MaterialId)));
        break;
    case CallbackDelete:
        if (OXMaterial* material = ShadowMaterial(*behavior, record)) {
            RemoveShadowChannels(*context.Context, record.FloorIds, material, record.FloorCount);
            context.Context->DestroyObject(material);
        }
        break;
    // Material and record survive these messages; on the next run LayShadow finds no channel and
    // adds it again.
    case OXCB_PAUSE:
    case OXCB_RESET:
    case OXCB_NEWSCENE:
    case OXCB_DEACTIVATESCRIPT:
        if (OXMaterial* material = ShadowMaterial(*behavior, record))
            RemoveShadowChannels(*context.Context, record.FloorIds, material, record.FloorCount);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

SimpleShadowData ReadSimpleShadowData(OXBehavior& behavior)
{
    SimpleShadowData record;
    OXParameterLocal* data = behavior.GetLocalParameter(DataLocal);
    const void* bytes = data ? data->GetReadDataPtr(0) : nullptr;
    if (!bytes || data->GetDataSize() != static_cast<int>(sizeof(record)))
        return record;
    std::memcpy(&record, bytes, sizeof(record));
    // The count comes out of saved bytes; held to the limit, it cannot send the loops past the end
    // of FloorIds.
    record.FloorCount = std::clamp(record.FloorCount, 0, MaximumShadowFloors);
    return record;
}

void RemoveShadowChannels(OXContext& context, const int32_t* floorIds, OXMaterial* material, int count)
{
    if (!material || !floorIds)
        return;
    for (int index = 0; index < count; ++index) {
        OX3dEntity* floor = OX3dEntity::Cast(context.GetObjectA(floorIds[index]));
        OXMesh* mesh = floor ? floor->GetCurrentMesh() : nullptr;
        const int channel = mesh ? mesh->FindChannel(material) : -1;
        if (channel >= 0)
            mesh->RemoveChannel(channel);
    }
}

OXERROR CreateSimpleShadowPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Simple Shadow", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareInParameter("Texture", OXTYPE_TEXTURE);
        prototype.DeclareInParameter("Size Scale", OXTYPE_FLOAT, "2.0");
        prototype.DeclareInParameter("Maximum Height", OXTYPE_FLOAT, "100.0");
        prototype.DeclareLocalParameter("Data", OXTYPE_BUFFER);
        prototype.SetBehaviorCallbackFct(SimpleShadowCallback, AllCallbackMessages);
        prototype.SetFunction(RunSimpleShadow);
    });
}
