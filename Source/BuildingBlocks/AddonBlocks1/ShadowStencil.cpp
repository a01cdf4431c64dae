/*
 * Draws stencil shadows cast by the entities that carry the caster attribute, with the behaviour's
 * target as the light. Each active frame the block registers two callbacks: the pre-render one
 * marks silhouette records that may be out of date, and the post-render one counts shadow volumes
 * in the stencil buffer, then covers the pixels left with a count. A record belongs to a mesh and
 * hangs as a pointer in the mesh's attribute parameter; the attribute callbacks create and free
 * it. Every state change of the render pass goes through one guard, which lives for that pass.
 */
#include "ShadowStencil.h"

#include <cstdint>
#include <cstring>

#include "AddonBlocksPlugin.h"
#include "BlockAccess.h"
#include "NuMatrix.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXParameterOut.h"
#include "OXRasterizerEnums.h"
#include "OXRasterizerTypes.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"
#include "OXSceneParameterTypes.h"
#include "RenderStateGuard.h"
#include "SilhouetteData.h"

namespace {

enum Inputs { OnInput, OffInput };
enum Outputs { ExitOn, ExitOff };
enum Parameters { RangeFactorParameter, MaterialParameter, ShowVolumesParameter, PenetrateParameter };
enum OutputParameters { OccludersOutput };

// Render-state values in the rasterizer's numbering.
constexpr uint32_t FillSolid = 3;
constexpr uint32_t ShadeFlat = 1;
constexpr uint32_t BlendZero = 1;
constexpr uint32_t BlendOne = 2;
constexpr uint32_t CullNone = 1;
constexpr uint32_t CullClockwise = 2;
constexpr uint32_t CullCounterClockwise = 3;
constexpr uint32_t CompareLessEqual = 4;
constexpr uint32_t CompareNotEqual = 6;
constexpr uint32_t CompareAlways = 8;
constexpr uint32_t StencilKeep = 1;
constexpr uint32_t StencilIncrement = 7;
constexpr uint32_t StencilDecrement = 8;

constexpr uint32_t ClearStencilBuffer = 0x40;
// Volume vertices are given in the caster's frame and go through the transforms.
constexpr uint32_t VolumeVertexFlags = OX_DP_TRANSFORM | OX_DP_DOCLIP | OX_DP_COLOR;
// Without the transform flag the quad's positions are taken as screen coordinates.
constexpr uint32_t ScreenQuadFlags = OX_DP_COLOR;
// Mesh flags under which a caster without skin keeps its facings.
constexpr uint32_t StillMeshFlag = 0x4;
constexpr uint32_t MovedPositionsFlag = 0x20000;
// Drawn slightly nearer the eye than the surfaces they start on.
constexpr float VolumeDepthScale = 0.999f;
constexpr float DirectionEpsilon = 1.1920929e-7f;

OXBehavior* BehaviorOfArgument(OXRenderContext* renderContext, void* argument)
{
    OXContext* context = renderContext ? renderContext->GetOXContext() : nullptr;
    const auto id = static_cast<OX_ID>(reinterpret_cast<uintptr_t>(argument));
    return OXBehavior::Cast(OXGetObject(context, id));
}

// Returns -1 without an attribute manager, so callers can treat it like an unknown name and test
// for a negative type.
int AttributeType(OXContext* context, const char* name)
{
    OXAttributeManager* attributes = context ? context->GetAttributeManager() : nullptr;
    return attributes ? attributes->GetAttributeTypeByName(name) : -1;
}

// The parameter's bytes are a pointer to the record, copied out with memcpy. Missing or too short
// data reads as no record.
SilhouetteData* HeldRecord(OXParameterOut& parameter)
{
    SilhouetteData* record = nullptr;
    const void* data = parameter.GetReadDataPtr(0);
    if (data && parameter.GetDataSize() >= static_cast<int>(sizeof(record)))
        std::memcpy(&record, data, sizeof(record));
    return record;
}

// The caster's current mesh's record, the mesh given "SSCMesh" first when
// it lacks the attribute's parameter.
SilhouetteData* RecordOf(OXMesh& mesh, int meshType)
{
    OXParameterOut* parameter = mesh.GetAttributeParameter(meshType);
    if (!parameter) {
        mesh.SetAttribute(meshType);
        // Asked for again because the parameter comes with the attribute; the record in it is the
        // one SSCMeshAttributeCallback stores.
        parameter = mesh.GetAttributeParameter(meshType);
    }
    return parameter ? HeldRecord(*parameter) : nullptr;
}

// A missing manager, an unknown attribute and an empty list all give null, so callers have one
// case to test. The list stays the attribute manager's own.
const XObjectPointerArray* CasterList(OXContext* context)
{
    OXAttributeManager* attributes = context ? context->GetAttributeManager() : nullptr;
    const int casterType = AttributeType(context, ShadowStencilCasterAttribute);
    if (!attributes || casterType < 0)
        return nullptr;
    const XObjectPointerArray& casters = attributes->GetAttributeListPtr(casterType);
    return casters.Size() > 0 ? &casters : nullptr;
}

// Packs alpha, red, green and blue from the high byte down. Values are clamped and then cut off,
// not rounded: 0.5 gives 127, so opaque half red is 0xFF7F0000.
uint32_t Packed(const NuColor& colour)
{
    const auto byte = [](float value) -> uint32_t {
        if (value <= 0.0f)
            return 0;
        if (value >= 1.0f)
            return 255;
        return static_cast<uint32_t>(value * 255.0f);
    };
    return byte(colour.a) << 24 | byte(colour.r) << 16 | byte(colour.g) << 8 | byte(colour.b);
}

// A material made current sets states of its own on the rasterizer; they
// are recorded first, so the guard puts them back too.
void KeepMaterialStates(RenderStateGuard& guard)
{
    constexpr int states[] = { NU_RS_CULLMODE,        NU_RS_SPECULARENABLE, NU_RS_SHADEMODE,  NU_RS_FILLMODE,
                               NU_RS_ZWRITEENABLE,    NU_RS_ZFUNC,          NU_RS_SRCBLEND,   NU_RS_DESTBLEND,
                               NU_RS_ALPHABLENDENABLE, NU_RS_TEXTUREPERSPECTIVE, NU_RS_LIGHTING };
    constexpr int stageStates[] = { NU_TSS_MAGFILTER, NU_TSS_MINFILTER,    NU_TSS_ADDRESSU,
                                    NU_TSS_ADDRESSV,  NU_TSS_TEXCOORDINDEX, NU_TSS_TEXTURETRANSFORMFLAGS };
    OXRenderContext& context = guard.Context();
    // Writing a state's present value back through the guard changes nothing on the device but
    // makes the guard know the value to restore.
    for (int state : states)
        guard.SetState(state, context.GetState(state));
    for (int state : stageStates) {
        uint32_t value = 0;
        // A stage state that can't be read is left out, as recording the 0 would later set a wrong
        // value.
        if (context.GetTextureStageState(state, &value, 0))
            guard.SetTextureStageState(state, value, 0);
    }
    guard.SetTexture(nullptr, 0, 0);
}

// Gives the point on the near plane straight ahead of the camera, not the camera's position, since
// drawing starts at that plane. A camera at the origin looking along +z with a near clip of 1
// gives (0, 0, 1). Without a camera the viewpoint's position is used.
NuVector EyePoint(OXRenderContext& renderContext)
{
    NuVector eye;
    if (OXCamera* camera = renderContext.GetAttachedCamera()) {
        camera->GetPosition(&eye);
        const NuMatrix& world = camera->GetWorldMatrix();
        // The third row of the world matrix is the camera's view axis. It is normalized because a
        // scaled camera would otherwise stretch the near distance; an axis of almost no length is
        // left undivided.
        NuVector direction(world.Data[2][0], world.Data[2][1], world.Data[2][2]);
        if (direction.SquareMagnitude() > DirectionEpsilon)
            direction.Normalize();
        return eye + direction * camera->GetNearClip();
    }
    if (OX3dEntity* viewpoint = renderContext.GetViewpoint())
        viewpoint->GetPosition(&eye);
    return eye;
}

// A result that is not null is sure to have a current mesh, which ShadowStencilPreRender relies on
// when it uses the mesh unchecked.
OX3dEntity* VisibleCaster(OXObject* object)
{
    OX3dEntity* caster = OX3dEntity::Cast(object);
    return caster && caster->IsVisible() && caster->GetCurrentMesh() ? caster : nullptr;
}

// The number of caster surfaces the segment from the light to the eye crosses.
int SurfacesCrossed(const XObjectPointerArray& casters, const NuVector& light, const NuVector& eye)
{
    int count = 0;
    for (OXObject* object : casters) {
        OX3dEntity* caster = VisibleCaster(object);
        if (!caster)
            continue;
        NuVector start;
        NuVector end;
        // Both ends go into the caster's own frame, where its mesh is defined, so the caster's
        // position, rotation and scale are accounted for.
        caster->InverseTransform(&start, &light);
        caster->InverseTransform(&end, &eye);
        count += caster->RayIntersection(&start, &end, nullptr, caster, 1);
    }
    return count;
}

struct VolumeStyle
{
    bool ShowVolumes = false;
    uint32_t Colour = 0;
};

// Sets what all volumes share and leaves the cull mode and the stencil pass operation to
// StencilVolumeTarget, which changes them between its two draws. Style.Colour is filled in just
// when the volumes are shown.
void SetVolumeStates(RenderStateGuard& guard, OXMaterial& material, VolumeStyle& style)
{
    if (style.ShowVolumes) {
        KeepMaterialStates(guard);
        // Made current before the states below, so that these win over whatever the material sets.
        material.SetAsCurrent(&guard.Context());
        style.Colour = Packed(material.GetDiffuse());
    } else {
        guard.SetTexture(nullptr, 0, 0);
    }
    guard.SetState(NU_RS_FILLMODE, FillSolid);
    guard.SetState(NU_RS_LIGHTING, 0);
    guard.SetState(NU_RS_SHADEMODE, ShadeFlat);
    // The volumes are tested against the scene's depth but don't write their own, or one volume
    // would hide the faces of the next and spoil the count.
    guard.SetState(NU_RS_ZENABLE, 1);
    guard.SetState(NU_RS_ZWRITEENABLE, 0);
    guard.SetState(NU_RS_ZFUNC, CompareLessEqual);
    if (!style.ShowVolumes) {
        // Colour writes leave the frame as it is.
        guard.SetState(NU_RS_ALPHABLENDENABLE, 1);
        // Source times 0 plus destination times 1 leaves each pixel's colour unchanged, so a
        // volume touches just the stencil.
        guard.SetState(NU_RS_SRCBLEND, BlendZero);
        guard.SetState(NU_RS_DESTBLEND, BlendOne);
    }
    guard.SetState(NU_RS_ALPHATESTENABLE, 0);
    guard.SetState(NU_RS_STENCILENABLE, 1);
    guard.SetState(NU_RS_STENCILMASK, 255);
    guard.SetState(NU_RS_STENCILWRITEMASK, 255);
    // The stencil test lets everything through and a failed depth test keeps the count, so just
    // the faces in front of the scene's surface are counted.
    guard.SetState(NU_RS_STENCILFUNC, CompareAlways);
    guard.SetState(NU_RS_STENCILFAIL, StencilKeep);
    guard.SetState(NU_RS_STENCILZFAIL, StencilKeep);
}

// Each batch of a volume is drawn twice: its front faces count up, its
// back faces down.
class StencilVolumeTarget : public VolumeBatchTarget
{
public:
    StencilVolumeTarget(RenderStateGuard& guard, uint32_t colour) : m_Guard(guard), m_Colour(colour) {}

    // Lends the builder the render context's own vertex and index memory to fill. The structure is
    // kept in m_Data for Close, which therefore needs an Open that returned true before it.
    bool Open(int vertices, int indices, VolumeBatch& batch) override
    {
        OXRenderContext& context = m_Guard.Context();
        m_Data = context.GetDrawPrimitiveStructure(VolumeVertexFlags, vertices);
        batch.Indices = context.GetDrawPrimitiveIndices(indices);
        if (!m_Data || !m_Data->PositionPtr || !batch.Indices)
            return false;
        batch.Positions = static_cast<uint8_t*>(m_Data->PositionPtr);
        batch.PositionStride = m_Data->PositionStride;
        return true;
    }

    void Close(const VolumeBatch& batch) override
    {
        // Open asked for room; the number of vertices really filled is known just now.
        m_Data->VertexCount = batch.VertexCount;
        if (auto* colours = static_cast<uint8_t*>(m_Data->ColorPtr))
            for (int vertex = 0; vertex < batch.VertexCount; ++vertex)
                std::memcpy(colours + static_cast<size_t>(vertex) * m_Data->ColorStride, &m_Colour, sizeof(m_Colour));
        OXRenderContext& context = m_Guard.Context();
        // Culling one winding leaves the front faces, which add 1 where they pass the depth test;
        // the second draw does the back faces, which take 1 away. For a surface inside the volume
        // the front face passes and the back face fails, leaving 1. For a surface behind the
        // volume both pass, 1 - 1 = 0, and for one before it neither does.
        m_Guard.SetState(NU_RS_CULLMODE, CullCounterClockwise);
        m_Guard.SetState(NU_RS_STENCILPASS, StencilIncrement);
        context.DrawPrimitive(NU_TRIANGLELIST, batch.Indices, batch.IndexCount, m_Data);
        m_Guard.SetState(NU_RS_CULLMODE, CullClockwise);
        m_Guard.SetState(NU_RS_STENCILPASS, StencilDecrement);
        context.DrawPrimitive(NU_TRIANGLELIST, batch.Indices, batch.IndexCount, m_Data);
    }

private:
    RenderStateGuard& m_Guard;
    uint32_t m_Colour;
    OXDrawPrimitiveData* m_Data = nullptr;
};

// Brings the mesh's silhouette record up to date for this light, then draws the volume extruded
// from it. A caster whose mesh has no record casts nothing.
void DrawCasterVolume(RenderStateGuard& guard, OX3dEntity& caster, int meshType, const NuVector& light,
                      float rangeFactor, uint32_t colour)
{
    OXMesh* mesh = caster.GetCurrentMesh();
    SilhouetteData* record = mesh ? RecordOf(*mesh, meshType) : nullptr;
    if (!record)
        return;
    // A changed number of faces or vertices means the record describes another shape, so it is
    // rebuilt before its facings are used.
    if (mesh->GetFaceCount() != record->FaceCount || mesh->GetVertexCount() != record->VertexCount)
        BuildSilhouetteData(*record, *mesh);
    NuVector localLight;
    caster.InverseTransform(&localLight, &light);
    // Done for every caster just before its volume is built: casters that share a mesh share its
    // record too, but each sees the light from a different place in its own frame.
    UpdateSilhouetteFacings(*record, *mesh, localLight);
    // The volume is built in the mesh's frame, so the caster's world matrix has to place it.
    guard.SetWorldTransformationMatrix(caster.GetWorldMatrix());
    StencilVolumeTarget target(guard, colour);
    ShadowVolumeBuilder(rangeFactor, *mesh, localLight).BuildSilhouetteQuads(*record, target);
}

// The pixels whose count is not 0, covered over the whole view.
void DrawShadowQuad(RenderStateGuard& guard, OXMaterial& material)
{
    OXRenderContext& context = guard.Context();
    // The material's states are recorded, then the material is made current, and the stencil and
    // depth states follow so that it can't override them.
    KeepMaterialStates(guard);
    material.SetAsCurrent(&context);
    // The quad lies at a fixed depth of 0.5 and must cover near and far surfaces alike, so the
    // depth test is off.
    guard.SetState(NU_RS_ZENABLE, 0);
    // Keeps the counts unchanged while the quad is drawn; the operation still set from the last
    // volume would alter them.
    guard.SetState(NU_RS_STENCILPASS, StencilKeep);
    guard.SetState(NU_RS_STENCILREF, 0);
    // Passes where the reference 0 differs from the count: a pixel left at 1 is shaded, one back
    // at 0 is not.
    guard.SetState(NU_RS_STENCILFUNC, CompareNotEqual);
    guard.SetState(NU_RS_CULLMODE, CullNone);
    NuRect view;
    context.GetViewRect(&view);
    OXDrawPrimitiveData* data = context.GetDrawPrimitiveStructure(ScreenQuadFlags, 4);
    if (data && data->PositionPtr) {
        const float corners[4][2] = {
            { view.left, view.top }, { view.right, view.top }, { view.right, view.bottom }, { view.left, view.bottom }
        };
        const uint32_t colour = Packed(material.GetDiffuse());
        for (int corner = 0; corner < 4; ++corner) {
            const float position[4] = { corners[corner][0], corners[corner][1], 0.5f, 1.0f };
            std::memcpy(static_cast<uint8_t*>(data->PositionPtr) + corner * data->PositionStride, position,
                        sizeof(position));
            if (data->ColorPtr)
                std::memcpy(static_cast<uint8_t*>(data->ColorPtr) + corner * data->ColorStride, &colour,
                            sizeof(colour));
        }
        // The corners run round the view, so the fan makes the triangles 0-1-2 and 0-2-3, which
        // together fill it.
        context.DrawPrimitive(NU_TRIANGLEFAN, nullptr, 4, data);
    }
    guard.SetState(NU_RS_STENCILENABLE, 0);
    guard.SetState(NU_RS_ZENABLE, 1);
}

// The parameter owns its record. After the delete, null is written over the pointer so that
// HeldRecord can't return freed memory; calling this with no record held does no harm.
void ReleaseRecord(OXParameterOut& parameter)
{
    delete HeldRecord(parameter);
    SilhouetteData* none = nullptr;
    parameter.SetValue(&none, sizeof(none));
}

} // namespace

// Passes the caster attribute on to the entity's meshes: a nonzero event gives each of them the
// mesh attribute, zero takes it away. All meshes are handled, not just the current one, as the
// entity may switch between them. A mesh that lost the attribute but is still drawn by another
// caster gets it back in RecordOf.
void ShadowCasterAttributeCallback(int attributeType, int event, OXBeObject* object, void*)
{
    OX3dEntity* entity = OX3dEntity::Cast(object);
    if (!entity || !entity->GetAttributeParameter(attributeType))
        return;
    const int meshType = AttributeType(entity->GetOXContext(), SSCMeshAttribute);
    if (meshType < 0)
        return;
    for (int index = 0; index < entity->GetMeshCount(); ++index) {
        OXMesh* mesh = entity->GetMesh(index);
        if (!mesh)
            continue;
        if (event)
            mesh->SetAttribute(meshType);
        else
            mesh->RemoveAttribute(meshType);
    }
}

// Ties a record's life to the attribute: a nonzero event builds one and stores its pointer in the
// parameter, zero frees it.
void SSCMeshAttributeCallback(int attributeType, int event, OXBeObject* object, void*)
{
    OXMesh* mesh = OXMesh::Cast(object);
    OXParameterOut* parameter = mesh ? mesh->GetAttributeParameter(attributeType) : nullptr;
    if (!parameter)
        return;
    if (!event) {
        ReleaseRecord(*parameter);
        return;
    }
    auto* record = new SilhouetteData();
    BuildSilhouetteData(*record, *mesh);
    parameter->SetValue(&record, sizeof(record));
}

// Marks the records of visible casters whose shape may have changed, ahead of the render callback
// that uses them.
void ShadowStencilPreRender(OXRenderContext* renderContext, void* behaviorId)
{
    OXContext* context = renderContext ? renderContext->GetOXContext() : nullptr;
    const XObjectPointerArray* casters = BehaviorOfArgument(renderContext, behaviorId) ? CasterList(context) : nullptr;
    const int meshType = AttributeType(context, SSCMeshAttribute);
    if (!casters || meshType < 0)
        return;
    for (OXObject* object : *casters) {
        OX3dEntity* caster = VisibleCaster(object);
        if (!caster)
            continue;
        OXMesh* mesh = caster->GetCurrentMesh();
        const uint32_t flags = mesh->GetFlags();
        // Skips casters whose facings still hold. Flags of 0x4 without a skin are skipped;
        // 0x20004, or 0x4 on a skinned caster, goes on to be marked.
        if ((flags & StillMeshFlag) && !(flags & MovedPositionsFlag) && !caster->GetSkin())
            continue;
        if (SilhouetteData* record = RecordOf(*mesh, meshType))
            record->Flags |= SilhouetteData::DirtyFlag;
    }
}

// Clears the stencil to a starting count, draws each caster's volume into it and shades the pixels
// that end up above or below 0. It leaves before touching any state if the behaviour, its light,
// the casters, the mesh attribute or the material is missing; the count output then keeps its old
// value.
void ShadowStencilRender(OXRenderContext* renderContext, void* behaviorId)
{
    OXBehavior* behavior = BehaviorOfArgument(renderContext, behaviorId);
    OXContext* context = behavior ? renderContext->GetOXContext() : nullptr;
    const XObjectPointerArray* casters = behavior ? CasterList(context) : nullptr;
    OX3dEntity* light = behavior ? OX3dEntity::Cast(behavior->GetTarget()) : nullptr;
    const int meshType = AttributeType(context, SSCMeshAttribute);
    if (!casters || !light || meshType < 0)
        return;
    NuVector lightPosition;
    light->GetPosition(&lightPosition);
    const NuVector eye = EyePoint(*renderContext);

    OXBehaviorContext record;
    record.Behavior = behavior;
    record.Context = context;
    BlockAccess block(record);
    const float rangeFactor = block.Input(RangeFactorParameter, 1.0f);
    VolumeStyle style;
    style.ShowVolumes = block.BoolInput(ShowVolumesParameter, false);
    const bool penetrate = block.BoolInput(PenetrateParameter, false);
    OXMaterial* material = dynamic_cast<OXMaterial*>(block.ObjectInput(MaterialParameter));
    if (!material)
        return;

    RenderStateGuard guard(*renderContext);
    SetVolumeStates(guard, *material, style);
    const int count = penetrate ? SurfacesCrossed(*casters, lightPosition, eye) : 0;
    // The starting count makes up for volume faces the view can't show because the eye is past
    // them. With the eye inside one volume, a count of 1 and the back face's decrement give 0 for
    // a surface beyond it, while a surface inside stays at 1. Starting from 0, those two results
    // would be -1 and 0, the wrong way round.
    renderContext->Clear(ClearStencilBuffer, static_cast<uint32_t>(count));
    block.SetOutput(OccludersOutput, count);

    NuMatrix projection = renderContext->GetProjectionTransformationMatrix();
    projection.Data[3][2] *= VolumeDepthScale;
    guard.SetProjectionTransformationMatrix(projection);
    for (OXObject* object : *casters)
        if (OX3dEntity* caster = VisibleCaster(object))
            DrawCasterVolume(guard, *caster, meshType, lightPosition, rangeFactor, style.Colour);
    // When the volumes are shown they have been drawn in the material's colour, and the covering
    // quad is left out.
    if (!style.ShowVolumes)
        DrawShadowQuad(guard, *material);
}

int RunShadowStencil(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(OffInput)) {
        block.Fire(ExitOff);
        return BlockAccess::Done;
    }
    if (block.Take(OnInput))
        block.Fire(ExitOn);
    OXRenderManager* manager = block.Context() ? block.Context()->GetRenderManager() : nullptr;
    OXRenderContext* first = manager ? manager->GetRenderContext(0) : nullptr;
    if (!first)
        return BlockAccess::ActivateNextFrame;
    int stencilBits = 0;
    first->GetPixelFormat(nullptr, nullptr, &stencilBits);
    OXRenderContext* current = block.RenderContext();
    // Without stencil bits no callback is added, so no shadows are drawn, yet the block stays
    // active. The bits are asked of render context 0, while the callbacks go to the current one.
    if (stencilBits != 0 && current) {
        void* argument = reinterpret_cast<void*>(static_cast<uintptr_t>(block.Behavior().GetID()));
        // The volumes are drawn after the scene because they are tested against the depth it has
        // left behind.
        current->AddPostRenderCallback(ShadowStencilRender, argument, 1, 1);
        current->AddPreRenderCallback(ShadowStencilPreRender, argument, 1);
    }
    return BlockAccess::ActivateNextFrame;
}

OXERROR CreateShadowStencilPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "ShadowStencil", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareInParameter("Shadow Range Factor", OXTYPE_FLOAT, "20");
        prototype.DeclareInParameter("Shadow Material", OXTYPE_MATERIAL);
        prototype.DeclareInParameter("Show Shadow Volumes", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Camera Can Penetrate Shadow", OXTYPE_BOOL, "FALSE");
        prototype.DeclareOutParameter("Light Occluders Count", OXTYPE_INT);
        prototype.SetFunction(RunShadowStencil);
        prototype.SetBehaviorFlags(TargetableBlock);
    });
}
