/*
 * Two blocks draw a shadow by giving floor meshes an extra material channel and rewriting its
 * texture coordinates before rendering. Each creates its own material, lists the floors under its
 * target, takes the channel off floors that dropped out of the list and maps the rest. The run
 * functions register a pre-render callback that does this mapping. The first block keeps its state
 * in records held for the context and takes its pins when run; the second keeps a buffer in a
 * local parameter and takes its pins in the callback. Channels are found by material, so they are
 * removed before the material is destroyed.
 */
#include "FloorShadows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BlockAccess.h"
#include "BlockRecords.h"
#include "CallbackBehavior.h"
#include "CompanionObjects.h"
#include "Nu2DVector.h"
#include "NuBbox.h"
#include "NuColor.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXFloorManager.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXParameterLocal.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"
#include "OXTexture.h"
#include "ObjectClasses.h"
#include "ShadowFloorChannels.h"
#include "XObjectPointerArray.h"

using BuildingBlocksShared::CallbackArgument;
using BuildingBlocksShared::CallbackBehavior;
using BuildingBlocksShared::CallbackContext;
using BuildingBlocksShared::MakeCompanion;
using BuildingBlocksShared::OwnCompanion;

namespace {

using BuildingBlocksShared::FloorMesh;
using BuildingBlocksShared::RemoveShadowChannel;

enum ShadowPins { OnInput = 0, OffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };
enum SimpleShadowInputs { SimpleTextureInput = 0, SizeScaleInput = 1, MaximumHeightInput = 2 };
enum RealShadowInputs {
    LightVectorInput = 0,
    RealTextureInput = 1,
    SizeInput = 2,
    SourceBlendInput = 3,
    DestBlendInput = 4
};
// The local named Active holds 1 when the mapping is stopped and 0 while it runs, the reverse of
// what the name suggests; code that touches it must keep that sense.
enum RealShadowLocals { DataLocal = 0, ActiveLocal = 1 };
constexpr int SimpleDataLocal = 0;
constexpr int AddressClamp = 3;
constexpr int BlendCopy = 7;
constexpr uint32_t BlendZero = 1;
constexpr uint32_t BlendSourceColor = 3;
constexpr uint32_t BlendSourceAlpha = 5;
constexpr uint32_t BlendInverseSourceAlpha = 6;
constexpr uint32_t CallbackDelete = 2;
constexpr int CallbackCreationFailed = -6;
constexpr OXGUID BlendFactorType(0x089E28D4, 0x2EF031D2);
constexpr const char* SimpleMaterialName = "BF_SimpleShadow Material";
constexpr const char* RealMaterialName = "SimpleShadow Material";

// Emissive at full white saturates the lit colour, so the scene's lights do not tint the shadow.
OXMaterial* MakeShadowMaterial(OXBehavior& behavior, const char* name)
{
    OXMaterial* material = AsMaterial(MakeCompanion(behavior, OXCID_MATERIAL, name));
    if (!material)
        return nullptr;
    material->SetEmissive(NuColor(1.0f, 1.0f, 1.0f, 1.0f));
    material->SetDiffuse(NuColor(1.0f, 1.0f, 1.0f, 1.0f));
    material->SetSpecular(NuColor(0.0f, 0.0f, 0.0f, 1.0f));
    material->SetAmbient(NuColor(0.0f, 0.0f, 0.0f, 1.0f));
    // Floor vertices far from the caster get coordinates well outside 0 to 1. Clamping repeats the
    // texture's edge there, where wrapping would tile the shadow over the whole floor.
    material->SetTextureAddressMode(AddressClamp);
    material->SetTextureBlendMode(BlendCopy);
    return material;
}

// The floor's shadow channel, added when missing; -1 without a mesh.
int ShadowChannel(OXMesh& mesh, OXMaterial& material, bool* added = nullptr)
{
    int channel = mesh.FindChannel(&material);
    if (channel < 0) {
        // The search by material comes first so that a floor mapped frame after frame keeps one
        // channel. The flag is written on this path alone, so callers set it to false beforehand.
        channel = mesh.AddChannel(&material, 0);
        if (added)
            *added = channel >= 0;
    }
    return channel;
}

// u and v from each vertex's local position by the rule.
template <class Rule>
void WriteShadowCoordinates(OXMesh& mesh, int channel, Rule rule)
{
    // The strides are in bytes, hence the unsigned char pointers. The rule gets local x and z
    // without the height, so the texture is projected along the mesh's own y axis.
    uint32_t positionStride = 0;
    uint32_t uvStride = 0;
    const auto* positions = static_cast<const unsigned char*>(mesh.GetPositionsPtr(&positionStride));
    auto* uvs = static_cast<unsigned char*>(mesh.GetTextureCoordinatesPtr(&uvStride, channel));
    if (!positions || !uvs)
        return;
    const int count = mesh.GetVertexCount();
    for (int vertex = 0; vertex < count; ++vertex, positions += positionStride, uvs += uvStride) {
        float point[3];
        std::memcpy(point, positions, sizeof(point));
        float uv[2];
        rule(point[0], point[2], uv);
        std::memcpy(uvs, uv, sizeof(uv));
    }
    mesh.UVsChanged();
}

// The texture is set only when the id differs from the stored one. A record made for a new
// material must therefore start with an id other than the wanted texture's, or that material would
// stay without a texture.
void UpdateTexture(OXContext& context, OXMaterial& material, int32_t& storedId, int32_t textureId)
{
    if (textureId == storedId)
        return;
    storedId = textureId;
    material.SetTexture0(AsTexture(context.GetObjectA(textureId)));
}

bool Holds(const int32_t* ids, int count, int32_t id) { return std::find(ids, ids + count, id) != ids + count; }

// "BF Simple Shadow" --------------------------------------------------------

using SimpleShadowRecords = BlockRecords<SimpleShadowData>;
constexpr OXGUID SimpleShadowRecordsGuid(0x7F0517C3, 0x52CC76BC);

SimpleShadowRecords* SimpleRecordsOf(OXContext* context, bool create)
{
    return SimpleShadowRecords::Of(context, SimpleShadowRecordsGuid, "BF Simple Shadow Records", create);
}

// Writes the address itself, not the record, hence the size of a pointer. The functions here find
// the record through the context's records and do not read this local back.
void StoreSimpleAddress(OXBehavior& behavior, SimpleShadowData* record)
{
    behavior.SetLocalParameterValue(SimpleDataLocal, &record, static_cast<int>(sizeof(record)));
}

// Channels go first, since they are looked up by the material, then the material, then the record,
// whose pointer must not be used after Forget. Clearing the stored address keeps the local from
// naming a forgotten record. A second call finds no record and does nothing.
void ReleaseSimpleShadow(OXBehavior& behavior, OXContext& context)
{
    SimpleShadowRecords* records = SimpleRecordsOf(&context, false);
    SimpleShadowData* record = records ? records->Find(behavior) : nullptr;
    if (!record)
        return;
    if (OXMaterial* material =
            AsMaterial(OwnCompanion(behavior, record->MaterialId, OXCID_MATERIAL, SimpleMaterialName))) {
        for (int index = 0; index < record->FloorCount; ++index)
            RemoveShadowChannel(context, record->FloorIds[index], material);
        material->SetTexture0(nullptr);
        context.DestroyObject(material);
    }
    records->Forget(behavior);
    StoreSimpleAddress(behavior, nullptr);
}

int RunGravitySimpleShadow(const OXBehaviorContext& behaviorContext);

void SimpleShadowPreRender(OXRenderContext* renderContext, void* argument)
{
    OXContext* context = renderContext ? renderContext->GetOXContext() : nullptr;
    if (OXBehavior* behavior = CallbackBehavior(context, argument, RunGravitySimpleShadow))
        LaySimpleShadow(renderContext, *behavior);
}

} // namespace

// Looks the record up afresh and leaves when there is none, so a callback that runs after the
// release changes nothing. The old floor list is copied before the new one is collected, to find
// the floors that dropped out.
void LaySimpleShadow(OXRenderContext* renderContext, OXBehavior& behaviorRef)
{
    OXBehavior* behavior = &behaviorRef;
    OXContext* context = behavior->GetOXContext();
    SimpleShadowData* record = FindGravitySimpleShadow(*behavior);
    if (!record || !context)
        return;
    const OXBehaviorContext callbackContext = CallbackContext(*behavior, renderContext);
    BlockAccess block(callbackContext);
    OX3dEntity* target = block.Target();
    OXMaterial* material = AsMaterial(OwnCompanion(*behavior, record->MaterialId, OXCID_MATERIAL, SimpleMaterialName));
    if (!target || !material)
        return;
    const SimpleShadowData previous = *record;
    UpdateTexture(*context, *material, record->TextureId, block.Input<int32_t>(SimpleTextureInput, record->TextureId));
    record->SizeScale = block.Input(SizeScaleInput, 2.0f);
    const float maximumHeight = block.Input(MaximumHeightInput, 100.0f);
    const NuBbox& box = target->GetBoundingBox(1);
    // The length of the world matrix's first row brings in the target's scale: an extent of 2 and
    // a length of 3 give 6. This one width serves both u and v, whatever the target's depth.
    const float width = (box.Max.x - box.Min.x) * target->GetWorldMatrix().GetRow(0).Magnitude();
    const float scale = 1.0f / (width * record->SizeScale);
    // Also turns away an infinite or NaN reciprocal. The floors then keep their channels and
    // coordinates from the last mapping, though the texture is already updated.
    if (record->SizeScale == 0.0f || width == 0.0f || !std::isfinite(scale))
        return;
    ShadowFloorFrames frames;
    CollectShadowFloors(*record, *target, *behavior, frames, maximumHeight);
    for (int index = 0; index < previous.FloorCount; ++index)
        if (!Holds(record->FloorIds, record->FloorCount, previous.FloorIds[index]))
            RemoveShadowChannel(*context, previous.FloorIds[index], material);
    for (int index = 0; index < record->FloorCount; ++index) {
        OXMesh* mesh = FloorMesh(*context, record->FloorIds[index]);
        bool added = false;
        const int channel = mesh ? ShadowChannel(*mesh, *material, &added) : -1;
        if (channel < 0)
            continue;
        // Set once, when the channel is new. Zero and source colour multiply the floor's colour by
        // the texel: white leaves the floor as it is, 0.5 halves it. A texture with a white edge
        // is needed, as clamping spreads that edge over the rest of the floor.
        if (added) {
            mesh->SetChannelSourceBlend(channel, BlendZero);
            mesh->SetChannelDestBlend(channel, BlendSourceColor);
        }
        const NuVector& position = frames.Positions[index];
        const float ku = scale * frames.Scales[index].x;
        const float kv = scale * frames.Scales[index].z;
        // The shadow's position maps to 0.5, the middle of the texture. With a width of 2 and a
        // size scale of 2, scale is 0.25; at a floor scale of 1, a vertex 2 units below position.x
        // gets 0.5 + 0.25 * 2 = 1 and one 2 units above gets 0, so the texture spans 4 units.
        WriteShadowCoordinates(*mesh, channel, [&](float x, float z, float* uv) {
            uv[0] = 0.5f + ku * (position.x - x);
            uv[1] = 0.5f + kv * (position.z - z);
        });
    }
}

namespace {

// Off is tested first and returns, so with both pins set it wins and On is not taken in that call.
// With neither set, the callback is registered again for the coming frame.
int RunGravitySimpleShadow(const OXBehaviorContext& behaviorContext)
{
    BlockAccess block(behaviorContext);
    OXContext* context = block.Context();
    OXRenderContext* renderContext = block.RenderContext();
    if (!renderContext || !context)
        return BlockAccess::ParameterError;
    if (!block.Target())
        return BlockAccess::TargetError;
    OXBehavior& behavior = block.Behavior();
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        ReleaseSimpleShadow(behavior, *context);
        return BlockAccess::Done;
    }
    if (block.Take(OnInput)) {
        block.Fire(ExitOnOutput);
        // A second On without an Off between them would otherwise leave the old material and its
        // channels behind.
        ReleaseSimpleShadow(behavior, *context);
        OXMaterial* material = MakeShadowMaterial(behavior, SimpleMaterialName);
        if (!material)
            return BlockAccess::ParameterError;
        SimpleShadowData& record = SimpleRecordsOf(context, true)->Store(behavior);
        record.MaterialId = static_cast<int32_t>(material->GetID());
        StoreSimpleAddress(behavior, &record);
    }
    renderContext->AddPreRenderCallback(SimpleShadowPreRender, CallbackArgument(behavior), 1);
    return BlockAccess::ActivateNextFrame;
}

// Pausing takes out the callback alone, so record, material and channels stay and resuming can
// carry on with them. The other four messages release everything. Removal passes the same function
// and argument as registration.
int GravitySimpleShadowCallback(const OXBehaviorContext& behaviorContext)
{
    OXBehavior* behavior = behaviorContext.Behavior;
    OXContext* context = behaviorContext.Context;
    if (!behavior || !context)
        return 0;
    OXRenderContext* renderContext = behaviorContext.CurrentRenderContext;
    switch (behaviorContext.CallbackMessage) {
    case OXCB_DETACH:
    case OXCB_RESET:
    case OXCB_NEWSCENE:
    case OXCB_DEACTIVATESCRIPT:
        if (renderContext)
            renderContext->RemovePreRenderCallback(SimpleShadowPreRender, CallbackArgument(*behavior));
        ReleaseSimpleShadow(*behavior, *context);
        break;
    case OXCB_PAUSE:
        if (renderContext)
            renderContext->RemovePreRenderCallback(SimpleShadowPreRender, CallbackArgument(*behavior));
        break;
    case OXCB_RESUME:
        if (renderContext)
            renderContext->AddPreRenderCallback(SimpleShadowPreRender, CallbackArgument(*behavior), 1);
        break;
    default:
        break;
    }
    return 0;
}

// "BF RealShadowMapping" ----------------------------------------------------

void StoreRealShadowData(OXBehavior& behavior, const RealShadowData& record)
{
    behavior.SetLocalParameterValue(DataLocal, &record, static_cast<int>(sizeof(record)));
}

OXMaterial* RealShadowMaterial(OXBehavior& behavior, const RealShadowData& record)
{
    return AsMaterial(OwnCompanion(behavior, record.MaterialId, OXCID_MATERIAL, RealMaterialName));
}

void RemoveRealShadowChannels(OXContext& context, const ShadowFloorRecord* floors, OXMaterial* material, int count)
{
    for (int index = 0; index < count; ++index)
        RemoveShadowChannel(context, floors[index].FloorId, material);
}

// Fills the record's floor list and the block's point outputs. When a manager is missing it
// returns before the count is reset, so the former list stands and the caller removes nothing.
void ComputeShadowFloors(RealShadowData& record, OX3dEntity& target, BlockAccess& block)
{
    OXContext* context = block.Context();
    auto* floors = static_cast<OXFloorManager*>(context->GetManagerByGuid(FLOOR_MANAGER_GUID));
    OXAttributeManager* attributes = context->GetAttributeManager();
    if (!floors || !attributes)
        return;
    const NuVector light = block.Input(LightVectorInput, NuVector());
    const Nu2DVector size = block.Input(SizeInput, Nu2DVector(1.0f, 1.0f));
    NuVector position;
    target.GetPosition(&position, nullptr);
    const NuVector towardsLight = position + light;
    const NuBbox& targetBox = target.GetBoundingBox(0);
    const float halfX = (targetBox.Max.x - targetBox.Min.x) * 0.5f * size.x;
    const float halfZ = (targetBox.Max.z - targetBox.Min.z) * 0.5f * size.y;
    record.FloorCount = 0;
    const XObjectPointerArray& list = attributes->GetGlobalAttributeListPtr(floors->GetFloorAttribute());
    for (int index = 0; index < list.Size(); ++index) {
        OX3dEntity* floor = OX3dEntity::Cast(list[index]);
        if (!floor || !floor->IsVisible() || floor->IsAllOutsideFrustum())
            continue;
        const NuBbox box = floor->GetBoundingBox(0);
        if (towardsLight.y <= 0.0f || box.Min.y >= position.y)
            continue;
        OXRayIntersectionDesc description;
        NuVector hit;
        const bool hits = floor->RayIntersection(&towardsLight, &position, &description, nullptr) > 0;
        if (hits)
            floor->Transform(&hit, &description.Point, nullptr);
        NuVector origin;
        floor->GetPosition(&origin, nullptr);
        // The hit gives the height where the ray meets the floor; without one the floor's origin
        // stands in, so a shadow whose centre misses the mesh can still reach it with a corner.
        const RealShadowPoints points = PlaceRealShadow(position, towardsLight, hits ? &hit : nullptr,
                                                        hits ? hit.y : origin.y, halfX, halfZ, box.Min, box.Max);
        // Written for each floor that gets this far, shadowed or not, so an output ends up with
        // the point of the last floor that placed it.
        for (int point = 0; point < 5; ++point)
            if (points.Placed[point])
                block.SetOutput(point, points.Points[point]);
        if (!points.Shadowed || record.FloorCount >= MaximumRealShadowFloors)
            continue;
        ShadowFloorRecord& entry = record.Floors[record.FloorCount++];
        entry.FloorId = static_cast<int32_t>(floor->GetID());
        // The rectangle is kept in the floor's own frame because the mapping compares it with
        // local vertex positions; no separate floor scale is then needed.
        floor->InverseTransform(&entry.Max, &points.RectangleMax, nullptr);
        floor->InverseTransform(&entry.Min, &points.RectangleMin, nullptr);
    }
}

int RunRealShadowMapping(const OXBehaviorContext& behaviorContext);

void RealShadowPreRender(OXRenderContext* renderContext, void* argument)
{
    OXContext* context = renderContext ? renderContext->GetOXContext() : nullptr;
    if (OXBehavior* behavior = CallbackBehavior(context, argument, RunRealShadowMapping))
        MapRealShadow(renderContext, *behavior);
}

} // namespace

// Works on a copy of the saved buffer and writes it back at the end together with the stopped
// flag. Mapping does not wait for On: it happens on each call while the flag is clear.
void MapRealShadow(OXRenderContext* renderContext, OXBehavior& behaviorRef)
{
    OXBehavior* behavior = &behaviorRef;
    OXContext* context = behavior->GetOXContext();
    if (!context)
        return;
    const OXBehaviorContext callbackContext = CallbackContext(*behavior, renderContext);
    BlockAccess block(callbackContext);
    OXParameterLocal* data = behavior->GetLocalParameter(DataLocal);
    if (!data || data->GetDataSize() != static_cast<int>(sizeof(RealShadowData)))
        return;
    bool stopped = block.BoolLocal(ActiveLocal, false);
    RealShadowData record = ReadRealShadowData(*behavior);
    OXMaterial* material = RealShadowMaterial(*behavior, record);
    // Taken before Off can empty the list and before ComputeShadowFloors overwrites it, so floors
    // that drop out can still be found.
    const RealShadowData previous = record;
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        if (material)
            RemoveRealShadowChannels(*context, record.Floors, material, record.FloorCount);
        record.FloorCount = 0;
        stopped = true;
    }
    OX3dEntity* target = block.Target();
    bool map = false;
    // Read after Off, so with both pins set On has the last word and the floors are mapped anew in
    // the same call.
    if (block.Take(OnInput)) {
        block.Fire(ExitOnOutput);
        stopped = false;
        map = true;
    } else {
        map = !stopped;
    }
    if (map && target && material) {
        UpdateTexture(*context, *material, record.TextureId, block.Input<int32_t>(RealTextureInput, record.TextureId));
        const uint32_t source = block.Input<uint32_t>(SourceBlendInput, BlendSourceAlpha);
        const uint32_t dest = block.Input<uint32_t>(DestBlendInput, BlendInverseSourceAlpha);
        ComputeShadowFloors(record, *target, block);
        for (int index = 0; index < previous.FloorCount; ++index) {
            bool kept = false;
            for (int entry = 0; entry < record.FloorCount && !kept; ++entry)
                kept = record.Floors[entry].FloorId == previous.Floors[index].FloorId;
            if (!kept)
                RemoveShadowChannel(*context, previous.Floors[index].FloorId, material);
        }
        for (int index = 0; index < record.FloorCount; ++index) {
            const ShadowFloorRecord& entry = record.Floors[index];
            OXMesh* mesh = FloorMesh(*context, entry.FloorId);
            const int channel = mesh ? ShadowChannel(*mesh, *material) : -1;
            if (channel < 0)
                continue;
            mesh->SetChannelSourceBlend(channel, source);
            mesh->SetChannelDestBlend(channel, dest);
            const float width = entry.Max.x - entry.Min.x;
            const float depth = entry.Max.z - entry.Min.z;
            // Linear from the rectangle's minimum to its maximum: with Min.x at -2 and Max.x at 0,
            // a vertex at x = -1 gets u = (-1 + 2) / 2 = 0.5.
            WriteShadowCoordinates(*mesh, channel, [&](float x, float z, float* uv) {
                uv[0] = (x - entry.Min.x) / width;
                uv[1] = (z - entry.Min.z) / depth;
            });
        }
    } else {
        // After an Off in this call the count is already 0 and nothing is left to remove. Emptying
        // the list keeps later calls from stripping the same floors again.
        if ((!map || !target) && material)
            RemoveRealShadowChannels(*context, record.Floors, material, record.FloorCount);
        record.FloorCount = 0;
    }
    StoreRealShadowData(*behavior, record);
    block.SetLocal(ActiveLocal, stopped ? 1 : 0);
}

namespace {

// The callback writes the flag, so an Off taken while rendering ends the block at its next run:
// the callback just added is taken out again and Done is returned.
int RunRealShadowMapping(const OXBehaviorContext& behaviorContext)
{
    BlockAccess block(behaviorContext);
    OXRenderContext* renderContext = block.RenderContext();
    if (!renderContext)
        return BlockAccess::ParameterError;
    if (!block.Target())
        return BlockAccess::TargetError;
    void* argument = CallbackArgument(block.Behavior());
    renderContext->AddPreRenderCallback(RealShadowPreRender, argument, 1);
    if (!block.BoolLocal(ActiveLocal, false))
        return BlockAccess::ActivateNextFrame;
    renderContext->RemovePreRenderCallback(RealShadowPreRender, argument);
    return BlockAccess::Done;
}

// Pause and the reset messages strip the channels but leave the material and the buffer, so a
// later mapping can rebuild the list and add channels again. Detach and delete also destroy the
// material, once its channels are gone.
int RealShadowMappingCallback(const OXBehaviorContext& behaviorContext)
{
    OXBehavior* behavior = behaviorContext.Behavior;
    OXContext* context = behaviorContext.Context;
    if (!behavior || !context)
        return 0;
    const RealShadowData record = ReadRealShadowData(*behavior);
    switch (behaviorContext.CallbackMessage) {
    case OXCB_ATTACH:
    case OXCB_LOAD: {
        OXMaterial* material = RealShadowMaterial(*behavior, record);
        if (!material)
            material = MakeShadowMaterial(*behavior, RealMaterialName);
        if (!material)
            return CallbackCreationFailed;
        // A fresh record drops the saved floors and sets the texture id back to -1, so the next
        // mapping sets the wanted texture again. The flag of 0 lets mapping start without On.
        RealShadowData fresh;
        fresh.MaterialId = static_cast<int32_t>(material->GetID());
        StoreRealShadowData(*behavior, fresh);
        const int stopped = 0;
        behavior->SetLocalParameterValue(ActiveLocal, &stopped, static_cast<int>(sizeof(stopped)));
        break;
    }
    case OXCB_DETACH:
    case CallbackDelete:
        if (OXMaterial* material = RealShadowMaterial(*behavior, record)) {
            RemoveRealShadowChannels(*context, record.Floors, material, record.FloorCount);
            context->DestroyObject(material);
        }
        break;
    case OXCB_PAUSE:
    case OXCB_RESET:
    case OXCB_NEWSCENE:
    case OXCB_DEACTIVATESCRIPT:
        if (OXMaterial* material = RealShadowMaterial(*behavior, record))
            RemoveRealShadowChannels(*context, record.Floors, material, record.FloorCount);
        break;
    default:
        break;
    }
    return 0;
}

void DeclareShadowPins(OXBehaviorPrototype& prototype)
{
    prototype.DeclareInput("On");
    prototype.DeclareInput("Off");
    prototype.DeclareOutput("Exit On");
    prototype.DeclareOutput("Exit Off");
}

} // namespace

SimpleShadowData* FindGravitySimpleShadow(OXBehavior& behavior)
{
    SimpleShadowRecords* records = SimpleRecordsOf(behavior.GetOXContext(), false);
    return records ? records->Find(behavior) : nullptr;
}

// The count is clamped because loops index the 16 floors with it: a stored 40 becomes 16 and -3
// becomes 0. The result is a copy, so changes last only once StoreRealShadowData writes them back.
RealShadowData ReadRealShadowData(OXBehavior& behavior)
{
    RealShadowData record;
    OXParameterLocal* data = behavior.GetLocalParameter(DataLocal);
    const void* bytes = data ? data->GetReadDataPtr(0) : nullptr;
    if (!bytes || data->GetDataSize() != static_cast<int>(sizeof(record)))
        return record;
    std::memcpy(&record, bytes, sizeof(record));
    record.FloorCount = std::clamp(record.FloorCount, 0, MaximumRealShadowFloors);
    return record;
}

// Extends the line from the light point through the target to the floor's height. With the target
// at (0, 5, 0), the light point at (1, 10, 0) and the floor at 0, t is (0 - 5) / (5 - 10) = 1 and
// the centre is (-1, 0, 0). With a rise near 0 there is no crossing: no corner is placed and the
// floor is not shadowed, even with a hit.
RealShadowPoints PlaceRealShadow(const NuVector& target, const NuVector& towardsLight, const NuVector* hit,
                                 float floorHeight, float halfX, float halfZ, const NuVector& floorMin,
                                 const NuVector& floorMax)
{
    RealShadowPoints points;
    const float rise = towardsLight.y - target.y;
    const bool placeable = std::fabs(rise) > 1e-6f;
    NuVector centre;
    if (placeable) {
        const float t = (floorHeight - target.y) / (target.y - towardsLight.y);
        centre = target + (target - towardsLight) * t;
        centre.y = floorHeight;
    }
    // Three corners and the centre itself. Three are enough for the rectangle, as they reach both
    // ends of x and z: around (-1, 0, 0) with halves of 1 it runs from (-2, -1) to (0, 1).
    const NuVector offsets[4] = { NuVector(-halfX, 0.0f, -halfZ), NuVector(halfX, 0.0f, -halfZ),
                                  NuVector(halfX, 0.0f, halfZ), NuVector(0.0f, 0.0f, 0.0f) };
    if (hit) {
        points.Points[0] = *hit;
        points.Placed[0] = true;
    } else if (placeable) {
        points.Points[0] = centre;
        points.Placed[0] = true;
    }
    points.RectangleMin = NuVector(1000.0f, 0.0f, 1000.0f);
    points.RectangleMax = NuVector(-1000.0f, 0.0f, -1000.0f);
    for (int corner = 0; corner < 4 && placeable; ++corner) {
        const NuVector point = centre + offsets[corner];
        points.Points[corner + 1] = point;
        points.Placed[corner + 1] = true;
        points.RectangleMin.x = std::min(points.RectangleMin.x, point.x);
        points.RectangleMin.z = std::min(points.RectangleMin.z, point.z);
        points.RectangleMax.x = std::max(points.RectangleMax.x, point.x);
        points.RectangleMax.z = std::max(points.RectangleMax.z, point.z);
    }
    // One placed point strictly within the floor's box in x and z is enough; the height is not
    // compared.
    bool inside = false;
    for (int point = 0; point < 5; ++point)
        inside = inside ||
                 (points.Placed[point] && floorMin.x < points.Points[point].x && points.Points[point].x < floorMax.x &&
                  floorMin.z < points.Points[point].z && points.Points[point].z < floorMax.z);
    // A rectangle without extent leaves the mapping undefined.
    const bool extended =
        points.RectangleMax.x > points.RectangleMin.x && points.RectangleMax.z > points.RectangleMin.z;
    points.Shadowed = inside && extended;
    return points;
}

// The order of the declarations fixes the indexes that the enums at the top name, so a parameter
// inserted here shifts those after it and the enum must follow.
OXERROR CreateGravitySimpleShadowPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Simple Shadow", [](OXBehaviorPrototype& prototype) {
        DeclareShadowPins(prototype);
        prototype.DeclareInParameter("Texture", OXTYPE_TEXTURE);
        prototype.DeclareInParameter("Size Scale", OXTYPE_FLOAT, "2.0");
        prototype.DeclareInParameter("Maximum Height", OXTYPE_FLOAT, "100.0");
        prototype.DeclareLocalParameter("Data", OXTYPE_POINTER, "NULL");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetBehaviorCallbackFct(GravitySimpleShadowCallback, AllCallbackMessages);
        prototype.SetFunction(RunGravitySimpleShadow);
    });
}

OXERROR CreateRealShadowMappingPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF RealShadowMapping", [](OXBehaviorPrototype& prototype) {
        DeclareShadowPins(prototype);
        prototype.DeclareInParameter("Light-Vector", OXTYPE_VECTOR);
        prototype.DeclareInParameter("Texture", OXTYPE_TEXTURE);
        prototype.DeclareInParameter("Size", OXTYPE_2DVECTOR, "1,1");
        prototype.DeclareInParameter("SourceBlend", BlendFactorType, "Zero");
        prototype.DeclareInParameter("DestBlend", BlendFactorType, "Source Color");
        // The outputs take the points by index: the first gets the hit, or the centre without one,
        // the next three the corners and the fifth the centre.
        prototype.DeclareOutParameter("Eckpunkt1", OXTYPE_VECTOR);
        prototype.DeclareOutParameter("Eckpunkt2", OXTYPE_VECTOR);
        prototype.DeclareOutParameter("Eckpunkt3", OXTYPE_VECTOR);
        prototype.DeclareOutParameter("Eckpunkt4", OXTYPE_VECTOR);
        prototype.DeclareOutParameter("Mittelpunkt", OXTYPE_VECTOR);
        prototype.DeclareLocalParameter("Data", OXTYPE_BUFFER);
        prototype.DeclareLocalParameter("Active", OXTYPE_BOOL);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetBehaviorCallbackFct(RealShadowMappingCallback, AllCallbackMessages);
        prototype.SetFunction(RunRealShadowMapping);
    });
}
