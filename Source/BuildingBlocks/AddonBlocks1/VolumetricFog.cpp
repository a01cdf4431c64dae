/*
 * Fogs the space below a plane by giving each mesh of a group an extra material channel whose
 * second texture coordinate is recomputed per vertex before drawing. While it runs, the block
 * function adds a pre-render callback to the group's render objects and asks to be run again next
 * frame. The callback receives the block's object ID, finds the block again, reads its parameters
 * and expresses eye, plane and view direction in the object's own space. FogCoordinate then turns
 * that frame and a vertex into one value. The "Off" input ends the cycle.
 */
#include <cstdint>
#include <cstring>

#include "BlockAccess.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXGroup.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXRenderContext.h"
#include "OXRenderObject.h"
#include "OXSceneParameterTypes.h"
#include "RenderEffectBlocks.h"

namespace {

enum Inputs { OnInput, OffInput };
enum Outputs { ExitOn, ExitOff };
enum Parameters { MaterialParameter, DensityParameter, GroupParameter };

constexpr float FallbackDensity = 0.01f;
// Vertices less than this above the plane count as in the fog.
constexpr float PlaneMargin = 0.001f;
// "Blend Factor" values of the fog channel.
constexpr uint32_t BlendOne = 2;
constexpr uint32_t BlendInverseSourceColour = 4;

// The callback argument is an object ID packed into a pointer-sized value by RunVolumetricFog, not
// an address. It must be looked up through the context and never dereferenced.
OXBehavior* BehaviorOfArgument(OXRenderContext* renderContext, void* argument)
{
    OXContext* context = renderContext ? renderContext->GetOXContext() : nullptr;
    const auto id = static_cast<OX_ID>(reinterpret_cast<uintptr_t>(argument));
    return OXBehavior::Cast(OXGetObject(context, id));
}

int FogChannel(OXMesh& mesh, OXMaterial* material)
{
    const int found = mesh.FindChannel(material);
    if (found >= 0)
        return found;
    const int added = mesh.AddChannel(material, 0);
    if (added >= 0) {
        mesh.SetChannelSourceBlend(added, BlendOne);
        mesh.SetChannelDestBlend(added, BlendInverseSourceColour);
    }
    return added;
}

// All vectors end up in the entity's space, so the mesh's positions can be used without
// transforming each vertex.
FogFrame FrameOf(OX3dEntity& entity, OX3dEntity& plane, OX3dEntity& eye, float density)
{
    FogFrame frame;
    frame.Density = density;
    const NuVector up(0.0f, 1.0f, 0.0f);
    const NuVector forward(0.0f, 0.0f, 1.0f);
    entity.InverseTransformVector(&frame.Normal, &up, &plane);
    eye.GetPosition(&frame.Eye, &entity);
    NuVector planePoint;
    plane.GetPosition(&planePoint, &entity);
    NuVector view;
    entity.InverseTransformVector(&view, &forward, &eye);
    NuVector scale;
    entity.GetScale(&scale, 1);
    // The view vector is negated because it is multiplied with a vector running from the vertex
    // back to the eye, so depth in front of the eye is positive. Both factors of that product are
    // in entity space, hence the squared scale: at scale 2, a local distance of 5 and a local
    // direction of 0.5 give 5 x 0.5 x 4 = 10.
    frame.Depth = NuVector(-view.x * scale.x * scale.x, -view.y * scale.y * scale.y, -view.z * scale.z * scale.z);
    // Signed distance along the plane's normal: negative when the eye is on the fog's side.
    frame.EyeHeight = DotProduct(frame.Eye - planePoint, frame.Normal);
    return frame;
}

} // namespace

void VolumetricFogPreRender(OXRenderContext* renderContext, OXRenderObject* object, void* behaviorId)
{
    OXBehavior* behavior = BehaviorOfArgument(renderContext, behaviorId);
    OX3dEntity* entity = behavior ? OX3dEntity::Cast(object) : nullptr;
    OXMesh* mesh = entity ? entity->GetCurrentMesh() : nullptr;
    if (!mesh || !entity->IsVisible() || entity->IsAllOutsideFrustum())
        return;
    // The callback runs outside the block's own function, so it builds the context record through
    // which BlockAccess reads the parameters.
    OXBehaviorContext record;
    record.Behavior = behavior;
    record.Context = renderContext->GetOXContext();
    BlockAccess block(record);
    auto* material = dynamic_cast<OXMaterial*>(block.ObjectInput(MaterialParameter));
    OX3dEntity* plane = block.Target();
    OX3dEntity* eye = renderContext->GetViewpoint();
    if (!plane || !eye)
        return;
    const float density = block.Input(DensityParameter, FallbackDensity);
    // The channel must exist before its coordinates can be requested; a negative index is refused
    // below together with missing pointers.
    const int channel = FogChannel(*mesh, material);
    uint32_t coordinateStride = 0;
    uint32_t positionStride = 0;
    auto* coordinates = static_cast<uint8_t*>(mesh->GetTextureCoordinatesPtr(&coordinateStride, channel));
    const auto* positions = static_cast<const uint8_t*>(mesh->GetPositionsPtr(&positionStride));
    if (channel < 0 || !coordinates || !positions)
        return;
    const FogFrame frame = FrameOf(*entity, *plane, *eye, density);
    const int vertexCount = mesh->GetVertexCount();
    for (int vertex = 0; vertex < vertexCount; ++vertex) {
        NuVector position;
        std::memcpy(&position, positions + static_cast<size_t>(vertex) * positionStride, sizeof(position));
        const float v = FogCoordinate(frame, position);
        // The offset of one float skips u, so only v changes. Copying by stride works for
        // interleaved vertex data as well.
        std::memcpy(coordinates + static_cast<size_t>(vertex) * coordinateStride + sizeof(float), &v, sizeof(v));
    }
    mesh->UVsChanged();
}

float FogCoordinate(const FogFrame& frame, const NuVector& vertex)
{
    const NuVector toEye = frame.Eye - vertex;
    const float height = DotProduct(toEye, frame.Normal);
    // Height is the eye's height over the vertex, so this tests whether the vertex lies less than
    // PlaneMargin above the plane. The negated comparison also sends NaN to 0.
    if (!(height + PlaneMargin > frame.EyeHeight))
        return 0.0f;
    const float depth = DotProduct(toEye, frame.Depth);
    // With the eye below the plane the whole way to the vertex counts as fog.
    if (frame.EyeHeight < 0.0f)
        return depth * frame.Density;
    // A vertex at the eye's own height has no segment below the plane.
    if (height == 0.0f)
        return 0.0f;
    // Only the part of the line below the plane counts, a share of 1 - EyeHeight / height. With
    // the eye 4 above and the vertex 1 below, height is 5 and the share 0.2; depth 10 at density
    // 0.1 gives 0.2.
    return (frame.Density - frame.EyeHeight * frame.Density / height) * depth;
}

int RunVolumetricFog(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // "Off" is tested first and therefore wins when both inputs are active.
    if (block.Take(OffInput)) {
        block.Fire(ExitOff);
        return BlockAccess::Done;
    }
    if (block.Take(OnInput))
        block.Fire(ExitOn);
    // Without a group the block ends here, after "Exit On" has already fired.
    OXGroup* group = OXGroup::Cast(block.ObjectInput(GroupParameter));
    if (!group)
        return BlockAccess::Done;
    void* argument = reinterpret_cast<void*>(static_cast<uintptr_t>(block.Behavior().GetID()));
    for (int index = 0; index < group->GetObjectCount(); ++index)
        if (OXRenderObject* object = OXRenderObject::Cast(group->GetObjectA(index)))
            object->AddPreRenderCallback(VolumetricFogPreRender, argument, 1);
    return BlockAccess::ActivateNextFrame;
}

OXERROR CreateVolumetricFogPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Volumetric Fog", [](OXBehaviorPrototype& prototype) {
        // The declaration order has to match the Inputs, Outputs and Parameters enums, whose
        // values serve as indices.
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareInParameter("Material", OXTYPE_MATERIAL);
        prototype.DeclareInParameter("FogDensity", OXTYPE_PERCENTAGE, "1");
        prototype.DeclareInParameter("Group", OXTYPE_GROUP);
        prototype.SetFunction(RunVolumetricFog);
        // The callback takes the fog plane from the block's target, so the block has to be
        // targetable.
        prototype.SetBehaviorFlags(TargetableBlock);
    });
}
