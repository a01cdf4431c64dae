/*
 * Two blocks that share pins and inputs but keep their results differently. The plane block's run
 * function projects the target's scaled bounding rectangle from the light into a corner record
 * held per behaviour, and a pre-render callback registered by the same run draws that record as a
 * quad in the target's own frame. The mapping block keeps a saved buffer instead: each run
 * rebuilds its list of floors, removes its material's channel from floors that dropped out, and
 * writes fresh texture coordinates on the rest. In both, the behaviour callback undoes this on
 * detach or delete, the mapping block removing channels before it destroys their material.
 */
#include "ShadowPlane.h"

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
#include "OXContext.h"
#include "OXFloorManager.h"
#include "OXMesh.h"
#include "OXParameterLocal.h"
#include "OXRasterizerEnums.h"
#include "OXRasterizerTypes.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"
#include "RenderEffectTypes.h"
#include "RenderStateGuard.h"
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

// Inputs and outputs are numbered separately, so the values repeat. They must follow the
// declaration order in DeclareShadowInputs.
enum ShadowPins { OnInput = 0, OffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };
// Used by both blocks, since DeclareShadowInputs declares these parameters in the same order for
// each.
enum ShadowInputs { LightInput = 0, TextureInput = 1, SizeInput = 2, SourceBlendInput = 3, DestBlendInput = 4 };
// Each block declares a single local parameter, so this index and the next are both 0 but belong
// to different blocks.
constexpr int CornersLocal = 0;
constexpr int DataLocal = 0;
constexpr int AddressClamp = 3;
constexpr int BlendCopy = 7;
// Measured in the target object's frame, because the segment that uses it is built there.
constexpr float RayLength = 100000.0f;
// Material creation and the later lookup both pass this name, so the two calls must keep using the
// same one.
constexpr const char* MappingMaterialName = "SimpleShadow Material";
constexpr uint32_t QuadVertexFlags = 0x215;

// Render states in the engine's numbering.
constexpr int ZEnable = 7;
constexpr int ZWriteEnable = 14;
constexpr int SourceBlendState = 19;
constexpr int DestBlendState = 20;
constexpr int CullMode = 22;
constexpr int AlphaBlendEnable = 27;
constexpr int FogEnable = 28;
constexpr int Wrap0 = 128;
constexpr int Lighting = 137;
constexpr int ColorVertex = 141;
constexpr uint32_t CullClockwise = 2;
constexpr int TextureBlend = 39;
constexpr int MinificationFilter = 17;
constexpr int MagnificationFilter = 16;
constexpr uint32_t BlendDecal = 1;
constexpr uint32_t FilterLinear = 2;

using CornerRecords = BlockRecords<ShadowPlaneCorners>;
constexpr OXGUID CornerRecordsGuid(0x137C3D67, 0x3FF1752E);

// With create unset the result may be null, and callers that only read or release check for that.
// Only the "On" path asks for creation.
CornerRecords* CornersOf(OXContext* context, bool create)
{
    return CornerRecords::Of(context, CornerRecordsGuid, "BF ShadowPlane Corners", create);
}

// The local holds the address, not the corners. The code here finds the corners through the
// records, so the address has to be rewritten whenever the record is made or dropped.
void StoreCornersAddress(OXBehavior& behavior, ShadowPlaneCorners* corners)
{
    behavior.SetLocalParameterValue(CornersLocal, &corners, static_cast<int>(sizeof(corners)));
}

// The address is cleared together with the record, otherwise the local would keep pointing at
// corners that are gone. Records are not created just to be emptied.
void ReleaseCorners(OXBehavior& behavior)
{
    if (CornerRecords* records = CornersOf(behavior.GetOXContext(), false))
        records->Forget(behavior);
    StoreCornersAddress(behavior, nullptr);
}

// Declared ahead because the render callback and the run function name each other.
int RunShadowPlane(const OXBehaviorContext& behaviorContext);

// Nothing is drawn unless both the behaviour and a 3D entity come out of the arguments; the
// context is taken from the render context, so a null one ends up here as a null context.
void ShadowPlaneRender(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    OXContext* context = renderContext ? renderContext->GetOXContext() : nullptr;
    OXBehavior* behavior = CallbackBehavior(context, argument, RunShadowPlane);
    OX3dEntity* entity = OX3dEntity::Cast(object);
    if (behavior && entity)
        DrawShadowPlane(*renderContext, *entity, *behavior);
}

} // namespace

void DrawShadowPlane(OXRenderContext& renderContextRef, OX3dEntity& entityRef, OXBehavior& behaviorRef)
{
    OXRenderContext* renderContext = &renderContextRef;
    OX3dEntity* entity = &entityRef;
    OXBehavior* behavior = &behaviorRef;
    OXContext* context = behavior->GetOXContext();
    // The callback is registered even when "On" never made a record, so missing corners are an
    // expected case and end in a console message.
    const ShadowPlaneCorners* corners = FindShadowPlaneCorners(*behavior);
    if (!corners) {
        context->OutputToConsole("keine Geometriedaten", 0);
        return;
    }
    const OXBehaviorContext callbackContext = CallbackContext(*behavior, renderContext);
    BlockAccess block(callbackContext);
    RenderStateGuard guard(*renderContext);
    // The corners were computed relative to the entity, so its world matrix is what puts them in
    // their place in the scene.
    guard.SetWorldTransformationMatrix(entity->GetWorldMatrix());
    guard.SetTexture(AsTexture(block.ObjectInput(TextureInput)), 0, 0);
    // The quad covers whatever is already drawn at its pixels, and the entity, drawn afterwards,
    // goes over the quad.
    guard.SetState(ZEnable, 0);
    guard.SetState(ZWriteEnable, 0);
    guard.SetState(CullMode, CullClockwise);
    // With the fallback factors, zero for the source and source colour for the destination, the
    // result is the pixel already there times the texture: white leaves it as it was, a grey of
    // 0.5 halves it, black makes it black.
    guard.SetState(SourceBlendState, block.Input<uint32_t>(SourceBlendInput, BlendZero));
    guard.SetState(DestBlendState, block.Input<uint32_t>(DestBlendInput, BlendSourceColor));
    guard.SetState(AlphaBlendEnable, 1);
    guard.SetState(FogEnable, 0);
    guard.SetState(Wrap0, 0);
    guard.SetState(Lighting, 0);
    guard.SetState(ColorVertex, 1);
    guard.SetTextureStageState(TextureBlend, BlendDecal, 0);
    guard.SetTextureStageState(MinificationFilter, FilterLinear, 0);
    guard.SetTextureStageState(MagnificationFilter, FilterLinear, 0);
    OXDrawPrimitiveData* data = renderContext->GetDrawPrimitiveStructure(QuadVertexFlags, 4);
    uint16_t* indices = renderContext->GetDrawPrimitiveIndices(4);
    // Positions and indices are required; colours and texture coordinates are filled in below only
    // if the structure provides them.
    if (!data || !data->PositionPtr || !indices)
        return;
    // One pair per corner, in the order RunShadowPlane stores them: u runs from the box's Max.x
    // side to its Min.x side, v from Min.z to Max.z. Reordering one table without the other would
    // turn or twist the picture.
    const float uvs[4][2] = { { 0.0f, 0.0f }, { 1.0f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 1.0f } };
    for (int vertex = 0; vertex < 4; ++vertex) {
        // Each component has its own stride, so every vertex is addressed by base plus stride
        // times index rather than as a packed array.
        auto* base =
            static_cast<unsigned char*>(data->PositionPtr) + static_cast<size_t>(data->PositionStride) * vertex;
        std::memcpy(base, &corners->Corners[vertex], sizeof(NuVector));
        // White vertex colours, with lighting off, add no tint of their own to the texture.
        if (data->ColorPtr) {
            const uint32_t white = 0xFFFFFFFF;
            std::memcpy(static_cast<unsigned char*>(data->ColorPtr) + static_cast<size_t>(data->ColorStride) * vertex,
                        &white, sizeof(white));
        }
        if (data->TexCoordPtr)
            std::memcpy(static_cast<unsigned char*>(data->TexCoordPtr) +
                            static_cast<size_t>(data->TexCoordStride) * vertex,
                        uvs[vertex], sizeof(uvs[vertex]));
        indices[vertex] = static_cast<uint16_t>(vertex);
    }
    // The fan makes the triangles 0-1-2 and 0-2-3, so the corners have to go round the rectangle;
    // a crosswise order would fold the quad.
    renderContext->DrawPrimitive(NU_TRIANGLEFAN, indices, 4, data);
}

namespace {

// The floor hit first by the vertical segment under the light, and the
// hit's height in the floor's own frame.
bool FindFloorBelowLight(OXContext& context, OX3dEntity& object, const NuVector& light, float& height)
{
    auto* floors = static_cast<OXFloorManager*>(context.GetManagerByGuid(FLOOR_MANAGER_GUID));
    OXAttributeManager* attributes = context.GetAttributeManager();
    if (!floors || !attributes)
        return false;
    // Both ends are in the object's frame, on its own y axis at x = 0 and z = 0, and the segment
    // starts at the light's height. The object is therefore passed as the reference of the
    // intersection test.
    const NuVector start(0.0f, light.y, 0.0f);
    const NuVector end(0.0f, light.y - RayLength, 0.0f);
    const XObjectPointerArray& list = attributes->GetGlobalAttributeListPtr(floors->GetFloorAttribute());
    // Floors are tried in list order and the first one hit ends the search, so the order of the
    // list decides between several floors.
    for (int index = 0; index < list.Size(); ++index) {
        OX3dEntity* floor = OX3dEntity::Cast(list[index]);
        // Floors drawn by the render engine are left out; the quad lies on
        // floor proxies with hidden meshes.
        if (!floor || !floor->IsVisible() || floor->IsToBeRendered())
            continue;
        OXRayIntersectionDesc description;
        if (floor->RayIntersection(&start, &end, &description, &object, 0) > 0) {
            height = description.Point.y;
            return true;
        }
    }
    return false;
}

// Projects the rectangle for the frame and asks to be run again. "Off" is tested first, so when
// both pins are active it wins and the run ends without registering the callback. The corner
// record survives "Off"; it goes on detach or delete.
int RunShadowPlane(const OXBehaviorContext& behaviorContext)
{
    BlockAccess block(behaviorContext);
    OX3dEntity* object = block.Target();
    OXContext* context = block.Context();
    OXBehavior& behavior = block.Behavior();
    if (!object || !context)
        return BlockAccess::ParameterError;
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        return BlockAccess::Done;
    }
    if (block.Take(OnInput)) {
        block.Fire(ExitOnOutput);
        // The record is made at "On" alone; runs without it find no corners and skip the
        // projection.
        ShadowPlaneCorners& corners = CornersOf(context, true)->Store(behavior);
        StoreCornersAddress(behavior, &corners);
    }
    // Registered before the checks below, so a frame without a light or a floor still draws the
    // corners left by the last successful projection.
    object->AddPreRenderCallback(ShadowPlaneRender, CallbackArgument(behavior), 1);
    OX3dEntity* lightEntity = block.EntityInput(LightInput);
    ShadowPlaneCorners* corners = FindShadowPlaneCorners(behavior);
    if (!lightEntity || !corners || !block.Find<OXFloorManager>(FLOOR_MANAGER_GUID))
        return BlockAccess::ActivateNextFrame;
    const Nu2DVector size = block.Input(SizeInput, Nu2DVector(1.0f, 1.0f));
    NuVector light;
    // Taken relative to the object, which keeps the light, the rectangle and the resulting corners
    // in one frame.
    lightEntity->GetPosition(&light, object);
    const NuBbox& box = object->GetBoundingBox(1);
    // The rectangle lies at height 0 of the object's frame and is scaled about its origin, not its
    // own centre: a box from x = -2 to 2 with a size of 1.5 spans -3 to 3. The corners go round
    // the rectangle, as the triangle fan and the texture coordinate table need.
    const NuVector base[4] = { NuVector(size.x * box.Max.x, 0.0f, size.y * box.Min.z),
                               NuVector(size.x * box.Min.x, 0.0f, size.y * box.Min.z),
                               NuVector(size.x * box.Min.x, 0.0f, size.y * box.Max.z),
                               NuVector(size.x * box.Max.x, 0.0f, size.y * box.Max.z) };
    float height = 0.0f;
    // Leaving here keeps the previous corners. The negated comparison also turns away a height
    // that is not a number.
    if (!FindFloorBelowLight(*context, *object, light, height) || !(height > 0.0f))
        return BlockAccess::ActivateNextFrame;
    const float distance = light.Magnitude();
    // The length is the divisor below, so a light exactly at the object's origin stops here.
    if (!(distance > 0.0f))
        return BlockAccess::ActivateNextFrame;
    const float t = height / distance;
    // Written straight into the record that DrawShadowPlane looks up, so no further store is
    // needed.
    for (int corner = 0; corner < 4; ++corner)
        corners->Corners[corner] = light + (base[corner] - light) * t;
    return BlockAccess::ActivateNextFrame;
}

// The prototype subscribes to all messages, but just these two matter; the rest fall through.
int ShadowPlaneCallback(const OXBehaviorContext& behaviorContext)
{
    if (behaviorContext.Behavior &&
        (behaviorContext.CallbackMessage == OXCB_DETACH || behaviorContext.CallbackMessage == CallbackDelete))
        ReleaseCorners(*behaviorContext.Behavior);
    return 0;
}

// "BF ShadowMapping" --------------------------------------------------------

void StoreMappingData(OXBehavior& behavior, const ShadowMappingData& data)
{
    // Writes the whole record at exactly the size ReadShadowMappingData checks for, so a change to
    // the structure makes older buffers read as fresh ones.
    behavior.SetLocalParameterValue(DataLocal, &data, static_cast<int>(sizeof(data)));
}

// Looks the material up by saved id, class and name together. Null is possible, and attach or load
// answers it by making a new material.
OXMaterial* MappingMaterial(OXBehavior& behavior, const ShadowMappingData& data)
{
    return AsMaterial(OwnCompanion(behavior, data.MaterialId, OXCID_MATERIAL, MappingMaterialName));
}

// Works from the stored floor list and leaves that list unchanged, so a second call goes over the
// same floors again.
void RemoveShadowChannels(const ShadowMappingData& data, OXMaterial* material, OXContext& context)
{
    for (int index = 0; index < data.FloorCount; ++index)
        RemoveShadowChannel(context, data.Floors[index].FloorId, material);
}

// Rebuilds the floor list from nothing. The count is cleared before any check, so a missing light
// or manager leaves an empty list, and the run function then removes the channel from every floor
// it had before.
void UpdateShadowFloors(ShadowMappingData& data, OX3dEntity& object, BlockAccess& block)
{
    data.FloorCount = 0;
    OXContext* context = block.Context();
    OX3dEntity* lightEntity = block.EntityInput(LightInput);
    if (!context || !lightEntity)
        return;
    auto* floors = static_cast<OXFloorManager*>(context->GetManagerByGuid(FLOOR_MANAGER_GUID));
    OXAttributeManager* attributes = context->GetAttributeManager();
    if (!floors || !attributes)
        return;
    NuVector light;
    lightEntity->GetPosition(&light, &object);
    NuVector world;
    object.GetPosition(&world, nullptr);
    const Nu2DVector size = block.Input(SizeInput, Nu2DVector(1.0f, 1.0f));
    const NuBbox& box = object.GetBoundingBox(1);
    // The order is free here, because the loop takes only minima, maxima and a hit test from these
    // corners.
    const float corners[4][2] = { { size.x * box.Min.x, size.y * box.Min.z },
                                  { size.x * box.Min.x, size.y * box.Max.z },
                                  { size.x * box.Max.x, size.y * box.Min.z },
                                  { size.x * box.Max.x, size.y * box.Max.z } };
    const XObjectPointerArray& list = attributes->GetGlobalAttributeListPtr(floors->GetFloorAttribute());
    for (int index = 0; index < list.Size(); ++index) {
        OX3dEntity* floor = OX3dEntity::Cast(list[index]);
        if (!floor || !floor->IsVisible() || floor->IsAllOutsideFrustum())
            continue;
        NuVector origin;
        floor->GetPosition(&origin, &object);
        const NuBbox floorBox = floor->GetBoundingBox(1);
        // The light must stand above the object's origin, measured in the object's frame; its
        // height is also the divisor just below.
        if (!(light.y > 0.0f) || !(floorBox.Min.y < world.y))
            continue;
        // Similar triangles: the line from the light through a corner at height 0 is followed down
        // to the floor origin's height. With the light at y = 10 and the floor at y = -5, t is
        // 1.5, so a corner at x = 2 under a light at x = 0 lands at x = 3.
        const float t = (light.y - origin.y) / light.y;
        bool hit = false;
        float minX = 1000.0f;
        float minZ = 1000.0f;
        float maxX = -1000.0f;
        float maxZ = -1000.0f;
        for (const auto& corner : corners) {
            const NuVector point(light.x + (corner[0] - light.x) * t, origin.y, light.z + (corner[1] - light.z) * t);
            NuVector local;
            // The hit test needs the floor's own frame, while the rectangle's bounds stay in the
            // object's frame. One projected corner strictly inside the floor's box in x and z is
            // enough for a hit.
            floor->InverseTransform(&local, &point, &object);
            hit = hit || (floorBox.Min.x < local.x && local.x < floorBox.Max.x && floorBox.Min.z < local.z &&
                          local.z < floorBox.Max.z);
            minX = std::min(minX, point.x);
            minZ = std::min(minZ, point.z);
            maxX = std::max(maxX, point.x);
            maxZ = std::max(maxZ, point.z);
        }
        // A rectangle without extent gives the mapping nothing to divide by.
        if (!hit || !(maxX > minX) || !(maxZ > minZ) || data.FloorCount >= MaximumMappedFloors)
            continue;
        // The count was checked just above, so the index stays within the array.
        ShadowMappingFloor& entry = data.Floors[data.FloorCount++];
        entry.FloorId = static_cast<int32_t>(floor->GetID());
        entry.Max = NuVector(maxX, 0.0f, maxZ);
        entry.Min = NuVector(minX, 0.0f, minZ);
    }
}

// Gives the floor's mesh a channel with the block's material and lays the projected rectangle over
// it as texture coordinates. Floors are held by id, so one that no longer resolves to an entity
// with a mesh is skipped.
void MapFloor(OXContext& context, OX3dEntity& object, OXMaterial& material, const ShadowMappingFloor& entry,
              uint32_t source, uint32_t dest)
{
    OX3dEntity* floor = OX3dEntity::Cast(context.GetObjectA(entry.FloorId));
    OXMesh* mesh = floor ? floor->GetCurrentMesh() : nullptr;
    if (!mesh)
        return;
    // An existing channel is reused; adding without looking would pile up a channel per frame.
    int channel = mesh->FindChannel(&material);
    if (channel < 0)
        channel = mesh->AddChannel(&material, 0);
    if (channel < 0)
        return;
    mesh->SetChannelSourceBlend(channel, source);
    mesh->SetChannelDestBlend(channel, dest);
    uint32_t positionStride = 0;
    uint32_t uvStride = 0;
    const auto* positions = static_cast<const unsigned char*>(mesh->GetPositionsPtr(&positionStride));
    auto* uvs = static_cast<unsigned char*>(mesh->GetTextureCoordinatesPtr(&uvStride, channel));
    if (!positions || !uvs)
        return;
    // Neither can be zero, because UpdateShadowFloors drops rectangles without extent.
    const float width = entry.Max.x - entry.Min.x;
    const float depth = entry.Max.z - entry.Min.z;
    const int count = mesh->GetVertexCount();
    for (int vertex = 0; vertex < count; ++vertex, positions += positionStride, uvs += uvStride) {
        NuVector local;
        std::memcpy(&local, positions, sizeof(local));
        NuVector point;
        // From the floor's frame into the object's, where the entry's bounds were measured.
        object.InverseTransform(&point, &local, floor);
        // The rectangle maps to 0 to 1: with Min.x = -2 and Max.x = 2, a vertex at x = 1 gets u =
        // 0.75. One at x = 4 gets 1.5, and the material's clamped addressing then repeats the
        // texture's edge there, so the edge colour covers the rest of the floor.
        const float uv[2] = { (point.x - entry.Min.x) / width, (point.z - entry.Min.z) / depth };
        std::memcpy(uvs, uv, sizeof(uv));
    }
    mesh->UVsChanged();
}

// The plain white diffuse and ambient colours with no specular or emissive leave the look to the
// texture, which RunShadowMapping sets later.
OXMaterial* MakeMappingMaterial(OXBehavior& behavior)
{
    OXMaterial* material = AsMaterial(MakeCompanion(behavior, OXCID_MATERIAL, MappingMaterialName));
    if (!material)
        return nullptr;
    material->SetDiffuse(NuColor(1.0f, 1.0f, 1.0f, 1.0f));
    material->SetAmbient(NuColor(1.0f, 1.0f, 1.0f, 1.0f));
    material->SetSpecular(NuColor(0.0f, 0.0f, 0.0f, 1.0f));
    material->SetEmissive(NuColor(0.0f, 0.0f, 0.0f, 1.0f));
    material->SetTextureAddressMode(AddressClamp);
    material->SetTextureBlendMode(BlendCopy);
    return material;
}

// The old floor list is copied before the new one is built, because the difference between them
// tells which floors must lose the channel. The data is stored last, so the next run compares with
// what was really mapped.
int RunShadowMapping(const OXBehaviorContext& behaviorContext)
{
    BlockAccess block(behaviorContext);
    OX3dEntity* object = block.Target();
    OXContext* context = block.Context();
    OXBehavior& behavior = block.Behavior();
    if (!object || !context)
        return BlockAccess::TargetError;
    ShadowMappingData data = ReadShadowMappingData(behavior);
    const ShadowMappingData previous = data;
    OXMaterial* material = MappingMaterial(behavior, data);
    if (block.Take(OffInput)) {
        // A block with a single output has no second pin to fire, so "Off" then leaves through the
        // first.
        block.Fire(block.OutputCount() >= 2 ? ExitOffOutput : ExitOnOutput);
        RemoveShadowChannels(data, material, *context);
        return BlockAccess::Done;
    }
    if (block.Take(OnInput))
        block.Fire(ExitOnOutput);
    const int32_t texture = block.Input<int32_t>(TextureInput, data.TextureId);
    // The material is touched only when the id changes. A fresh record holds -1, and without a
    // material the id is not recorded, so the change is noticed again once there is one.
    if (texture != data.TextureId && material) {
        data.TextureId = texture;
        material->SetTexture0(AsTexture(context->GetObjectA(texture)));
    }
    const uint32_t source = block.Input<uint32_t>(SourceBlendInput, BlendZero);
    const uint32_t dest = block.Input<uint32_t>(DestBlendInput, BlendSourceColor);
    UpdateShadowFloors(data, *object, block);
    // If the floors were 7 and 9 and are now 9 and 12, floor 7 loses its channel here, 9 keeps it,
    // and 12 gets one in MapFloor.
    for (int index = 0; index < previous.FloorCount; ++index) {
        bool kept = false;
        for (int entry = 0; entry < data.FloorCount && !kept; ++entry)
            kept = data.Floors[entry].FloorId == previous.Floors[index].FloorId;
        if (!kept)
            RemoveShadowChannel(*context, previous.Floors[index].FloorId, material);
    }
    if (material)
        for (int index = 0; index < data.FloorCount; ++index)
            MapFloor(*context, *object, *material, data.Floors[index], source, dest);
    StoreMappingData(behavior, data);
    return BlockAccess::ActivateNextFrame;
}

int ShadowMappingCallback(const OXBehaviorContext& behaviorContext)
{
    OXBehavior* behavior = behaviorContext.Behavior;
    OXContext* context = behaviorContext.Context;
    if (!behavior || !context)
        return 0;
    const ShadowMappingData data = ReadShadowMappingData(*behavior);
    switch (behaviorContext.CallbackMessage) {
    case OXCB_ATTACH:
    case OXCB_LOAD: {
        OXMaterial* material = MappingMaterial(*behavior, data);
        if (!material)
            material = MakeMappingMaterial(*behavior);
        // A fresh record forgets the old floors and the texture id, so the next run with a texture
        // input sets the texture again. An existing material is kept.
        ShadowMappingData fresh;
        fresh.MaterialId = material ? static_cast<int32_t>(material->GetID()) : 0;
        StoreMappingData(*behavior, fresh);
        break;
    }
    case OXCB_DETACH:
    case CallbackDelete:
        if (OXMaterial* material = MappingMaterial(*behavior, data)) {
            // The channels are found by their material, so they must go before it is destroyed.
            RemoveShadowChannels(data, material, *context);
            context->DestroyObject(material);
        }
        break;
    case OXCB_PAUSE:
    case OXCB_RESET:
    case OXCB_NEWSCENE:
    case OXCB_DEACTIVATESCRIPT:
        // Only the channels go; the material and the record stay, and the next run adds the
        // channels again through MapFloor.
        RemoveShadowChannels(data, MappingMaterial(*behavior, data), *context);
        break;
    default:
        break;
    }
    return 0;
}

// The order of these calls fixes the numbers in ShadowPins and ShadowInputs. The blend defaults
// match the fallbacks used when the inputs are read.
void DeclareShadowInputs(OXBehaviorPrototype& prototype, OXGUID lightType)
{
    prototype.DeclareInput("On");
    prototype.DeclareInput("Off");
    prototype.DeclareOutput("Exit On");
    prototype.DeclareOutput("Exit Off");
    prototype.DeclareInParameter("Light", lightType);
    prototype.DeclareInParameter("Texture", OXTYPE_TEXTURE);
    prototype.DeclareInParameter("Size", OXTYPE_2DVECTOR, "1,1");
    prototype.DeclareInParameter("SourceBlend", OXTYPE_BLENDFACTOR, "Zero");
    prototype.DeclareInParameter("DestBlend", OXTYPE_BLENDFACTOR, "Source Color");
}

} // namespace

// Looking up never creates the records, so this can be called before the first "On" and gives
// null.
ShadowPlaneCorners* FindShadowPlaneCorners(OXBehavior& behavior)
{
    CornerRecords* records = CornersOf(behavior.GetOXContext(), false);
    return records ? records->Find(behavior) : nullptr;
}

ShadowMappingData ReadShadowMappingData(OXBehavior& behavior)
{
    ShadowMappingData data;
    OXParameterLocal* local = behavior.GetLocalParameter(DataLocal);
    const void* bytes = local ? local->GetReadDataPtr(0) : nullptr;
    // The size is read only once the bytes are known, which also proves the parameter exists.
    if (!bytes || local->GetDataSize() != static_cast<int>(sizeof(data)))
        return data;
    std::memcpy(&data, bytes, sizeof(data));
    // The count comes from saved data and bounds loops over a fixed array, so it is limited before
    // anyone uses it.
    data.FloorCount = std::clamp(data.FloorCount, 0, MaximumMappedFloors);
    return data;
}

// The one local declared here is CornersLocal. The light input accepts a light, while the mapping
// block takes any 3D entity.
OXERROR CreateShadowPlanePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF ShadowPlane", [](OXBehaviorPrototype& prototype) {
        DeclareShadowInputs(prototype, OXTYPE_LIGHT);
        prototype.DeclareLocalParameter("ShadowStruct", OXTYPE_POINTER);
        prototype.SetBehaviorFlags(TargetableBlock);
        // Only to let the corners go with the block.
        prototype.SetBehaviorCallbackFct(ShadowPlaneCallback, AllCallbackMessages);
        prototype.SetFunction(RunShadowPlane);
    });
}

// The one local declared here is DataLocal, a buffer that holds the whole record rather than an
// address.
OXERROR CreateShadowMappingPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF ShadowMapping", [](OXBehaviorPrototype& prototype) {
        DeclareShadowInputs(prototype, OXTYPE_3DENTITY);
        prototype.DeclareLocalParameter("Data", OXTYPE_BUFFER);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetBehaviorCallbackFct(ShadowMappingCallback, AllCallbackMessages);
        prototype.SetFunction(RunShadowMapping);
    });
}
