/*
 * Draws objects a second time, mirrored through the plane of one entity, just before that entity
 * itself is drawn. RunPlanarReflection adds DrawReflections to the mirror for the coming frame and
 * asks to run again in the next; the callback finds its behaviour from the argument and hands over
 * to Reflect. Reflect reads the inputs, gives up when the camera is behind the plane, builds the
 * reflection matrix, confines the drawing by stencil or clip planes and then goes through the
 * attributed objects. ReflectionRestore is built before the first state change, so each way out
 * after it puts the render context back.
 */
#include "PlanarReflection.h"

#include "BlockAccess.h"
#include "NuBbox.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXMesh.h"
#include "OXRenderContext.h"
#include "PlanarEffects.h"
#include "RenderHooks.h"
#include "RenderStateRecord.h"
#include "VisualsClasses.h"
#include "VisualsPlugin.h"
#include "XObjectPointerArray.h"

namespace {

enum ReflectionPins { OnInput = 0, OffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };
enum ReflectionInputs { GroupsInput = 0, NormalInput = 1 };
constexpr int DiscardOffMirrorSetting = 0;
// Compared with a squared length: normals shorter than about 0.000345 are left as they are rather
// than divided by a length near zero.
constexpr float SmallSquare = 1.1920929e-07f; // 2^-23
constexpr uint32_t InverseWindingFlag = 0x1000000;
// The render engine draws the mesh without material, texture or lighting,
// leaving colour and depth as they are.
constexpr uint32_t BareGeometryFlag = 0x4000000;
// Render flag of OX3dEntity::Render: keep the world matrix already set.
constexpr uint32_t KeepWorldMatrix = 0x100;

// Off is looked at first, so with both inputs active the block stops and adds no callback. On is
// needed only to fire its output: the callback is added on every run without Off, as the runs of
// later frames come without an input.
int RunPlanarReflection(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        return BlockAccess::Done;
    }
    if (block.Take(OnInput))
        block.Fire(ExitOnOutput);
    if (OX3dEntity* mirror = block.Target())
        mirror->AddPreRenderCallback(DrawReflections, BehaviorArgument(block.Behavior()), 1);
    return BlockAccess::ActivateNextFrame;
}

// Everything the callback changes, set back on every way out of it. The
// reflected objects' own drawing sets the material states too.
class ReflectionRestore
{
public:
    ReflectionRestore(OXRenderContext& renderContext, OX3dEntity& mirror)
        : m_RenderContext(renderContext), m_Mirror(mirror)
    {
        m_States.Save(renderContext, { StencilEnableState, StencilFailState, StencilDepthFailState,
                                       StencilPassState, StencilFunctionState, StencilReferenceState,
                                       StencilMaskState, StencilWriteMaskState, DepthWriteState, CullState,
                                       SourceBlendState, DestinationBlendState, AlphaBlendState });
        m_Clip.Save(renderContext);
    }
    // The mirror is drawn after the callback, so its own world matrix has to replace the one that
    // DrawMirrored set last.
    ~ReflectionRestore()
    {
        m_States.Restore(m_RenderContext);
        m_Clip.Restore(m_RenderContext);
        if (m_Drawn)
            m_RenderContext.SetWorldTransformationMatrix(m_Mirror.GetWorldMatrix());
    }
    // A copy would set the states back a second time, over whatever had been set in between.
    ReflectionRestore(const ReflectionRestore&) = delete;
    ReflectionRestore& operator=(const ReflectionRestore&) = delete;

    void NoteDrawn() { m_Drawn = true; }

private:
    OXRenderContext& m_RenderContext;
    OX3dEntity& m_Mirror;
    RenderStateRecord m_States;
    UserClipPlaneRecord m_Clip;
    bool m_Drawn = false;
};

// The mirror's own mesh writes a free stencil bit; what follows is drawn
// where it did. A mirror without a current mesh writes nothing, and then
// nothing reflected passes the test.
void ConfineToMirrorPixels(OXRenderContext& renderContext, OX3dEntity& mirror)
{
    // The bit comes as an index: index 2 gives the mask 1 << 2 = 4.
    const uint32_t mask = 1u << TakeStencilBit(renderContext);
    renderContext.SetState(StencilEnableState, 1);
    // The reference has all eight low bits set, so a replace under write mask 4 sets just bit 4,
    // and the later comparison under the same mask needs no other reference.
    renderContext.SetState(StencilReferenceState, 255);
    renderContext.SetState(StencilWriteMaskState, mask);
    renderContext.SetState(StencilFunctionState, CompareAlways);
    renderContext.SetState(StencilFailState, StencilKeep);
    // Where something nearer hides the mirror the bit is not written, so no reflection is drawn
    // over that object.
    renderContext.SetState(StencilDepthFailState, StencilKeep);
    renderContext.SetState(StencilPassState, StencilReplace);
    // Set for this one render only; left on, the mirror's own draw afterwards would lack its
    // material too.
    mirror.ModifyStateFlags(BareGeometryFlag, 0);
    if (OXMesh* mesh = mirror.GetCurrentMesh()) {
        mesh->Render(&renderContext, &mirror);
        renderContext.MarkStencilBitsUsed(mask);
    }
    mirror.ModifyStateFlags(0, BareGeometryFlag);
    // From here on the bit is read and no longer written, so every reflected object meets the same
    // test. With mask 4 a stencil value of 5 passes (5 & 4 = 4) and a value of 3 fails (3 & 4 =
    // 0).
    renderContext.SetState(StencilPassState, StencilKeep);
    renderContext.SetState(StencilReferenceState, 255);
    renderContext.SetState(StencilMaskState, mask);
    renderContext.SetState(StencilFunctionState, CompareEqual);
}

void ConfineToMirrorPyramid(OXRenderContext& renderContext, OX3dEntity& mirror, const NuVector& normal,
                            const NuVector& camera)
{
    // The normal is local, so the rectangle is chosen in the local box and only then carried to
    // world space, where the camera must be given too.
    const PlaneCorners corners =
        TransformCorners(PlaneRectangle(mirror.GetBoundingBox(1), normal), mirror.GetWorldMatrix());
    SetPyramidClipPlanes(renderContext, PyramidSidePlanes(corners, camera));
}

// One entity drawn mirrored: its world matrix through the mirror, its
// faces' winding reversed for the time of the draw.
void DrawMirrored(OXRenderContext& renderContext, OX3dEntity& entity, const NuMatrix& reflection, bool draw)
{
    NuMatrix world;
    Nu3DMultiplyMatrix(world, reflection, entity.GetWorldMatrix());
    renderContext.SetWorldTransformationMatrix(world);
    // Only the winding bit is put back: the draw itself keeps the others.
    const uint32_t winding = entity.GetStateFlags() & InverseWindingFlag;
    // A reflection turns the order of each triangle's corners round, and culling would otherwise
    // drop the faces that should be seen. The first argument sets bits, the second clears them:
    // with the flag clear, the call sets it here and the call after the draw clears it; with the
    // flag set, the other way round.
    entity.ModifyStateFlags(winding ^ InverseWindingFlag, winding);
    if (draw)
        entity.Render(&renderContext, KeepWorldMatrix);
    entity.ModifyStateFlags(winding, winding ^ InverseWindingFlag);
}

// A "Mesh" member stands in for the object's own geometry and its
// children; it is added to the object only for the draw when it was not
// one of its meshes already.
void DrawStandIn(OXRenderContext& renderContext, OX3dEntity& object, OXMesh& standIn, const NuMatrix& reflection)
{
    bool owned = false;
    for (int index = 0; index < object.GetMeshCount(); ++index)
        owned = owned || object.GetMesh(index) == &standIn;
    OXMesh* remembered = object.GetCurrentMesh();
    object.SetCurrentMesh(&standIn, 1);
    DrawMirrored(renderContext, object, reflection, true);
    if (!owned)
        object.RemoveMesh(&standIn);
    object.SetCurrentMesh(remembered, 0);
}

void ReflectObjects(OXRenderContext& renderContext, OX3dEntity& mirror, OXContext& context, uint32_t groups,
                    const NuMatrix& reflection)
{
    const int type = AttributeTypeNamed(context, ReflectedObjectAttribute);
    OXAttributeManager* attributes = context.GetAttributeManager();
    if (type < 0 || !attributes)
        return;
    const XObjectPointerArray& objects = attributes->GetAttributeListPtr(type);
    for (int index = 0; index < objects.Size(); ++index) {
        OX3dEntity* object = OX3dEntity::Cast(objects[index]);
        if (!object || object == &mirror)
            continue;
        const GroupMembership membership = ReadGroupMembership(context, *object, type);
        // One shared bit is enough: groups 6 and 2 meet in 2, groups 6 and 1 do not meet.
        if (!(membership.Groups & groups))
            continue;
        if (membership.Mesh) {
            DrawStandIn(renderContext, *object, *membership.Mesh, reflection);
            continue;
        }
        // A hidden object does not end the walk; its parts are judged by their own visibility and
        // their parents'.
        DrawMirrored(renderContext, *object, reflection, object->IsVisible() != 0);
        for (OX3dEntity* part = object->HierarchyParser(nullptr); part; part = object->HierarchyParser(part))
            DrawMirrored(renderContext, *part, reflection, part->IsVisible() && !part->IsHiddenByParent());
    }
}

void Reflect(OXRenderContext& renderContext, OX3dEntity& mirror, OXBehavior& behavior)
{
    OXContext& context = *behavior.GetOXContext();
    const OXBehaviorContext callContext = CallbackContextFor(behavior, &renderContext);
    BlockAccess block(callContext);
    const uint32_t groups = block.Input<uint32_t>(GroupsInput, 1);
    const NuVector localNormal = block.Input(NormalInput, NuVector(0.0f, 1.0f, 0.0f));
    OX3dEntity* viewpoint = renderContext.GetViewpoint();
    if (!viewpoint)
        return;
    // Taken in the mirror's space, where the plane passes through the origin, so the sign of the
    // dot product tells the side. With normal (0, 1, 0) a camera at (3, -2, 5) gives -2 and
    // nothing is drawn; 0, on the plane, goes on.
    NuVector camera;
    viewpoint->GetPosition(&camera, &mirror);
    if (camera.Dot(localNormal) < 0.0f)
        return;
    ReflectionRestore restore(renderContext, mirror);
    NuVector normal;
    mirror.TransformVector(&normal, &localNormal, nullptr);
    // ReflectionMatrix needs a unit normal, and the mirror's scale may have stretched this one:
    // (0, 2, 0) would give a factor of 1 - 2*2*2 = -7 instead of -1.
    if (normal.SquareMagnitude() > SmallSquare)
        normal = normal / normal.Magnitude();
    // The plane goes through the mirror's origin, wherever its box lies.
    NuVector origin;
    const NuVector zero(0.0f, 0.0f, 0.0f);
    mirror.Transform(&origin, &zero, nullptr);
    const NuMatrix reflection = ReflectionMatrix(normal, origin);

    // With neither stencil bits nor four clip planes the reflections are drawn unconfined.
    if (block.BoolLocal(DiscardOffMirrorSetting, true)) {
        if (HasStencilBits(renderContext)) {
            ConfineToMirrorPixels(renderContext, mirror);
        } else if (HasFourClipPlanes(renderContext, context)) {
            NuVector worldCamera;
            viewpoint->GetPosition(&worldCamera, nullptr);
            ConfineToMirrorPyramid(renderContext, mirror, localNormal, worldCamera);
        }
    }
    restore.NoteDrawn();
    ReflectObjects(renderContext, mirror, context, groups, reflection);
}

} // namespace

// Built for row vectors, with the translation in the last row: x becomes x - 2(x.n)n + 2(p.n)n.
// For n = (0, 1, 0) and p = (0, 2, 0), twice is 4 and (1, 5, 0) goes to (1, -5 + 4, 0) = (1, -1,
// 0), from 3 above the plane to 3 below.
NuMatrix ReflectionMatrix(const NuVector& n, const NuVector& point)
{
    const float twice = 2.0f * point.Dot(n);
    NuMatrix matrix;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            matrix.Data[row][column] = (row == column ? 1.0f : 0.0f) - 2.0f * n[row] * n[column];
        matrix.Data[row][3] = 0.0f;
        matrix.Data[3][row] = twice * n[row];
    }
    matrix.Data[3][3] = 1.0f;
    return matrix;
}

void DrawReflections(OXRenderContext* renderContext, OXRenderObject* mirrorObject, void* argument)
{
    OX3dEntity* mirror = OX3dEntity::Cast(mirrorObject);
    OXBehavior* behavior = mirror ? BehaviorOfArgument(*mirror, argument) : nullptr;
    if (!renderContext || !behavior || !behavior->GetOXContext())
        return;
    Reflect(*renderContext, *mirror, *behavior);
}

// The order of the declarations gives the indices in ReflectionPins, ReflectionInputs and
// DiscardOffMirrorSetting, so both have to change together.
OXERROR CreatePlanarReflectionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Planar Reflection", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareInParameter("Reflection Group(s)", OXTYPE_FILTER, "1");
        prototype.DeclareInParameter("Plane Normal", OXTYPE_VECTOR, "0,1,0");
        prototype.DeclareSetting("Discard Off Mirror Reflection", OXTYPE_BOOL, "TRUE");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunPlanarReflection);
    });
}
