/*
 * Draws the flattened shadows of attributed objects onto a plane entity, by two callbacks around
 * the plane's own draw. RunPlanarShadow adds them for the coming frame, the first only when the
 * shadows are to be confined and stencil bits exist. MarkShadowPlane saves the stencil states,
 * lets the plane write one bit and leaves a StencilMark in the list shared through Marks();
 * DrawPlaneShadows takes it out again, matched by render context and plane. CastShadows then
 * checks light and camera, sets up the confinement and lets a ShadowPass draw each caster, while
 * ShadowRestore undoes the changes of both callbacks at the end.
 */
#include "PlanarShadow.h"

#include <vector>

#include "BlockAccess.h"
#include "NuBbox.h"
#include "NuBoxPlaneDistance.h"
#include "NuColor.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXLight.h"
#include "OXMesh.h"
#include "OXRenderContext.h"
#include "PlanarEffects.h"
#include "RenderHooks.h"
#include "RenderStateRecord.h"
#include "VisualsClasses.h"
#include "VisualsPlugin.h"
#include "XObjectPointerArray.h"

namespace {

enum ShadowPins { OnInput = 0, OffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };
enum ShadowInputs { GroupsInput = 0, LightInput = 1, ColorInput = 2, NormalInput = 3 };
constexpr int DiscardOffPlaneSetting = 0;
// Carries from the plane's pre-render callback to its post-render callback
// whether the stencil test was on before the plane was drawn.
constexpr uint32_t PlaneNoteFlag = 0x20;
constexpr int DirectionalLight = 3;
// Moves the shadows' depth slightly towards the viewer, in front of the
// plane they lie on.
constexpr float ShadowDepthBias = 1.005f;

// What the pre-render callback changed on one plane's render context.
struct StencilMark
{
    OXRenderContext* RenderContext = nullptr;
    OXRenderObject* Plane = nullptr;
    RenderStateRecord Before;
    // The single bit the plane writes; the shadows are tested against the same one.
    uint32_t Mask = 0;
};

// The marks of the planes drawn since their pre-render callback: a plane's
// post-render callback follows its pre-render callback within the same
// draw, so the list holds one entry a plane being drawn, and the few that a
// draw abandoned are replaced as the list turns over.
class StencilMarks
{
public:
    // Bounds what abandoned draws can leave behind: with 64 marks held, the next one pushes out
    // the oldest.
    static constexpr size_t Limit = 64;

    // An older mark for the same pair goes first; Take returns the first match and would otherwise
    // hand out the stale one. New marks go to the back, so the front is the oldest.
    void Keep(const StencilMark& mark)
    {
        Drop(mark.RenderContext, mark.Plane);
        if (m_Marks.size() >= Limit)
            m_Marks.erase(m_Marks.begin());
        m_Marks.push_back(mark);
    }

    // Removes what it finds, so a mark serves one draw only; without a match the caller's mark
    // stays untouched. The two pointers are compared and not followed.
    bool Take(OXRenderContext* renderContext, OXRenderObject* plane, StencilMark& mark)
    {
        for (auto entry = m_Marks.begin(); entry != m_Marks.end(); ++entry) {
            if (entry->RenderContext == renderContext && entry->Plane == plane) {
                mark = *entry;
                m_Marks.erase(entry);
                return true;
            }
        }
        return false;
    }

private:
    void Drop(OXRenderContext* renderContext, OXRenderObject* plane)
    {
        StencilMark dropped;
        Take(renderContext, plane, dropped);
    }

    std::vector<StencilMark> m_Marks;
};

// Made on the first call and kept for the whole run, since the two callbacks have no other place
// in common for the record.
StencilMarks& Marks()
{
    static StencilMarks marks;
    return marks;
}

// Serves both the mark and ShadowRestore. A stencil state newly changed by either callback has to
// be added here, or it will not be set back.
void SaveStencilStates(RenderStateRecord& record, OXRenderContext& renderContext)
{
    record.Save(renderContext, { StencilEnableState, StencilFailState, StencilDepthFailState, StencilPassState,
                                 StencilFunctionState, StencilReferenceState, StencilMaskState,
                                 StencilWriteMaskState });
}

// The shadow callback's record, set back on every way out of the callback.
class ShadowRestore
{
public:
    // The stencil states saved here are those after the plane's draw, with MarkShadowPlane's
    // changes still in them; the states from before it are in the mark. The note flag is cleared
    // once read, so that it cannot speak for a later draw.
    ShadowRestore(OXRenderContext& renderContext, OX3dEntity& plane, const StencilMark* mark, Confinement mode)
        : m_RenderContext(renderContext), m_Mark(mark), m_Mode(mode)
    {
        SaveStencilStates(m_Stencil, renderContext);
        const uint32_t flags = plane.GetEntityFlags();
        m_Note = (flags & PlaneNoteFlag) != 0;
        if (m_Note)
            plane.SetEntityFlags(flags & ~PlaneNoteFlag);
        m_Clip.Save(renderContext);
        m_Drawing.Save(renderContext, { DepthWriteState, CullState, SourceBlendState, DestinationBlendState,
                                        AlphaBlendState });
        m_Texture = renderContext.GetTextureHandle(0);
    }

    // A mark's record comes first, being the older one. Without a mark the states found on entry
    // are set back, and the stencil test is then switched off unless the note says it was on
    // before the plane.
    ~ShadowRestore()
    {
        // The saved projection holds a value only once OffsetDepth has run.
        if (m_ProjectionChanged)
            m_RenderContext.SetProjectionTransformationMatrix(m_Projection);
        if (m_Drawn) {
            m_Drawing.Restore(m_RenderContext);
            m_RenderContext.SetTextureHandle(m_Texture, 0);
        }
        if (m_Mark) {
            m_Mark->Before.Restore(m_RenderContext);
        } else if (m_Mode == Confinement::Stencil) {
            m_Stencil.Restore(m_RenderContext);
            if (!m_Note)
                m_RenderContext.SetState(StencilEnableState, 0);
        }
        if (m_Mode == Confinement::ClipPlanes)
            m_Clip.Restore(m_RenderContext);
    }
    ShadowRestore(const ShadowRestore&) = delete;
    ShadowRestore& operator=(const ShadowRestore&) = delete;

    uint32_t SavedState(int state) const { return m_Stencil.Saved(state); }
    // Scales the constant part of the depth. In a perspective matrix where this entry is negative,
    // say -1.0101, it becomes about -1.01515, which lowers the depth before the division by w. To
    // be called once per record: a second call would save the shifted matrix as the original.
    void OffsetDepth()
    {
        m_Projection = m_RenderContext.GetProjectionTransformationMatrix();
        NuMatrix biased = m_Projection;
        biased.Data[3][2] *= ShadowDepthBias;
        m_RenderContext.SetProjectionTransformationMatrix(biased);
        m_ProjectionChanged = true;
    }
    void NoteDrawn() { m_Drawn = true; }

private:
    OXRenderContext& m_RenderContext;
    const StencilMark* m_Mark;
    Confinement m_Mode;
    RenderStateRecord m_Stencil;
    bool m_Note = false;
    UserClipPlaneRecord m_Clip;
    RenderStateRecord m_Drawing;
    int m_Texture = 0;
    NuMatrix m_Projection;
    bool m_ProjectionChanged = false;
    bool m_Drawn = false;
};

// Stencil is preferred because it follows the pixels the plane covered, while the clip planes know
// only its rectangle. RunPlanarShadow makes the same stencil test, so a mark can be expected in
// stencil mode.
Confinement ChooseConfinement(bool discardOffPlane, OXRenderContext& renderContext, OXContext& context)
{
    if (!discardOffPlane)
        return Confinement::None;
    if (HasStencilBits(renderContext))
        return Confinement::Stencil;
    return HasFourClipPlanes(renderContext, context) ? Confinement::ClipPlanes : Confinement::None;
}

// Point and spot lights reach the plane's rectangle only from inside the
// pyramid; a box wholly outside one of its sides casts nothing there.
bool ReachesPlane(OX3dEntity& entity, const SidePlanes& sides)
{
    // The box is local and the world matrix carries it to the space of the side planes. One
    // negative distance is enough to reject the caster; a box outside the pyramid but not wholly
    // outside one side still passes, which costs a draw and loses no shadow.
    const NuBbox& box = entity.GetBoundingBox(1);
    for (const NuPlane& side : sides)
        if (OrientedBoxPlaneDistance(side, box, entity.GetWorldMatrix()) < 0.0f)
            return false;
    return true;
}

// What stays the same for all casters of one callback. It holds references to CastShadows' locals
// and must not outlive that call.
struct ShadowPass
{
    OXRenderContext& RenderContext;
    OX3dEntity& Plane;
    OXLight& Light;
    uint32_t Color;
    NuVector Normal;
    bool Directional;
    SidePlanes Sides;
    ShadowRestore& Restore;

    void Draw(OX3dEntity& caster, OXMesh& mesh)
    {
        // Parallel rays do not spread from the light's position, so the pyramid says nothing about
        // a directional light's casters.
        if (!Directional && !ReachesPlane(caster, Sides))
            return;
        if (DrawMeshShadow(RenderContext, caster, mesh, Light, Plane, Color, Normal))
            Restore.NoteDrawn();
    }

    // A "Mesh" member stands for the caster and its children; without one,
    // every visible part with a visible current mesh casts its own.
    void Cast(OX3dEntity& caster, OXMesh* standIn)
    {
        if (standIn) {
            Draw(caster, *standIn);
            return;
        }
        // The caster's own visibility was checked in CastShadows, so only its mesh is asked here.
        OXMesh* mesh = caster.GetCurrentMesh();
        if (mesh && mesh->IsVisible())
            Draw(caster, *mesh);
        for (OX3dEntity* part = caster.HierarchyParser(nullptr); part; part = caster.HierarchyParser(part)) {
            if (!part->IsVisible() || part->IsHiddenByParent())
                continue;
            OXMesh* partMesh = part->GetCurrentMesh();
            if (partMesh && partMesh->IsVisible())
                Draw(*part, *partMesh);
        }
    }
};

// Off ends the block before any callback is added. Without a target the block stays active and
// looks again in the next frame.
int RunPlanarShadow(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        return BlockAccess::Done;
    }
    if (block.Take(OnInput))
        block.Fire(ExitOnOutput);
    OX3dEntity* plane = block.Target();
    if (!plane)
        return BlockAccess::ActivateNextFrame;
    OXRenderContext* renderContext = block.RenderContext();
    // The marking callback ignores its argument, as its mark is found by render context and plane.
    // When it is not added, the shadow callback still runs, just without a mark.
    if (block.BoolLocal(DiscardOffPlaneSetting, true) && renderContext && HasStencilBits(*renderContext))
        plane->AddPreRenderCallback(MarkShadowPlane, nullptr, 1);
    plane->AddPostRenderCallback(DrawPlaneShadows, BehaviorArgument(block.Behavior()), 1);
    return BlockAccess::ActivateNextFrame;
}

void CastShadows(OXRenderContext& renderContext, OX3dEntity& plane, OXBehavior& behavior, const StencilMark* mark)
{
    OXContext& context = *behavior.GetOXContext();
    const OXBehaviorContext callContext = CallbackContextFor(behavior, &renderContext);
    BlockAccess block(callContext);
    const Confinement mode =
        ChooseConfinement(block.BoolLocal(DiscardOffPlaneSetting, true), renderContext, context);
    // Built before the light and camera checks: their early returns must also undo what
    // MarkShadowPlane changed for the plane.
    ShadowRestore restore(renderContext, plane, mark, mode);

    const uint32_t groups = block.Input<uint32_t>(GroupsInput, 1);
    OXLight* light = OXLight::Cast(block.ObjectInput(LightInput));
    if (!light)
        return;
    const uint32_t color = block.Input(ColorInput, NuColor(0.0f, 0.0f, 0.0f, 1.0f)).ToARGB();
    const NuVector normal = block.Input(NormalInput, NuVector(0.0f, 1.0f, 0.0f));
    OX3dEntity* viewpoint = renderContext.GetViewpoint();
    if (!viewpoint)
        return;
    // In the plane's space the sign of the dot product gives the camera's side: normal (0, 1, 0)
    // and a camera at height -2 give -2, and no shadow is drawn from behind.
    NuVector camera;
    viewpoint->GetPosition(&camera, &plane);
    if (normal.Dot(camera) < 0.0f)
        return;
    const bool directional = light->GetType() == DirectionalLight;
    NuVector lightPosition;
    // World space, like the corners below, as the side planes need both in one space.
    light->GetPosition(&lightPosition, nullptr);
    const PlaneCorners corners =
        TransformCorners(PlaneRectangle(plane.GetBoundingBox(1), normal), plane.GetWorldMatrix());
    const SidePlanes sides = PyramidSidePlanes(corners, lightPosition);

    if (mode == Confinement::Stencil) {
        // MarkShadowPlane sets the write mask to its own bit, so without a mark the saved write
        // mask can still name it.
        const uint32_t mask = mark ? mark->Mask : restore.SavedState(StencilWriteMaskState);
        renderContext.SetState(StencilEnableState, 1);
        // The shadows leave the bit as it is, so each later caster meets the same test. With mask
        // 2 a stencil value of 6 passes (6 & 2 = 2) and a value of 4 fails.
        renderContext.SetState(StencilPassState, StencilKeep);
        renderContext.SetState(StencilReferenceState, 255);
        renderContext.SetState(StencilMaskState, mask);
        renderContext.SetState(StencilWriteMaskState, mask);
        renderContext.SetState(StencilFunctionState, CompareEqual);
    } else if (mode == Confinement::ClipPlanes) {
        SetPyramidClipPlanes(renderContext, sides);
    }
    restore.OffsetDepth();

    const int casterType = AttributeTypeNamed(context, PlanarShadowObjectAttribute);
    OXAttributeManager* attributes = context.GetAttributeManager();
    if (casterType < 0 || !attributes)
        return;
    ShadowPass pass{ renderContext, plane, *light, color, normal, directional, sides, restore };
    const XObjectPointerArray& casters = attributes->GetAttributeListPtr(casterType);
    for (int index = 0; index < casters.Size(); ++index) {
        OX3dEntity* caster = OX3dEntity::Cast(casters[index]);
        // A hidden caster is skipped together with its children, since only Cast walks them.
        if (!caster || !caster->IsVisible() || caster->IsHiddenByParent())
            continue;
        const GroupMembership membership = ReadGroupMembership(context, *caster, casterType);
        if (membership.Groups & groups)
            pass.Cast(*caster, membership.Mesh);
    }
}

} // namespace

void MarkShadowPlane(OXRenderContext* renderContext, OXRenderObject* planeObject, void*)
{
    if (!renderContext || !planeObject)
        return;
    StencilMark mark;
    mark.RenderContext = renderContext;
    mark.Plane = planeObject;
    // Has to come before the first SetState below, or the record would hold this callback's own
    // values.
    SaveStencilStates(mark.Before, *renderContext);
    const bool stencilOn = renderContext->GetState(StencilEnableState) != 0;
    if (OX3dEntity* plane = OX3dEntity::Cast(planeObject)) {
        const uint32_t flags = plane->GetEntityFlags();
        plane->SetEntityFlags(stencilOn ? (flags | PlaneNoteFlag) : (flags & ~PlaneNoteFlag));
    }
    renderContext->SetState(StencilEnableState, 1);
    mark.Mask = 1u << TakeStencilBit(*renderContext);
    // Keeps later effects of the same frame from being given this bit while it is in use.
    renderContext->MarkStencilBitsUsed(mark.Mask);
    if (stencilOn) {
        // Another effect's stencil test stays in force.
        renderContext->SetState(StencilWriteMaskState, mark.Mask);
    } else {
        // With no other test in force the plane passes everywhere, and the replace writes 255
        // through the write mask: for mask 4 it sets bit 4 and leaves the others.
        renderContext->SetState(StencilReferenceState, 255);
        renderContext->SetState(StencilMaskState, 0);
        renderContext->SetState(StencilWriteMaskState, mark.Mask);
        renderContext->SetState(StencilFunctionState, CompareAlways);
    }
    renderContext->SetState(StencilFailState, StencilKeep);
    // Pixels where the plane is hidden by something nearer stay unmarked and get no shadow.
    renderContext->SetState(StencilDepthFailState, StencilKeep);
    renderContext->SetState(StencilPassState, StencilReplace);
    Marks().Keep(mark);
}

void DrawPlaneShadows(OXRenderContext* renderContext, OXRenderObject* planeObject, void* argument)
{
    if (!renderContext || !planeObject)
        return;
    StencilMark mark;
    // Taken before the behaviour is looked up, so the mark leaves the list even when the behaviour
    // is gone.
    const bool marked = Marks().Take(renderContext, planeObject, mark);
    OX3dEntity* plane = OX3dEntity::Cast(planeObject);
    OXBehavior* behavior = BehaviorOfArgument(*planeObject, argument);
    // CastShadows and its ShadowRestore are not reached on this way out, so the states from before
    // the plane are set back here.
    if (!plane || !behavior || !behavior->GetOXContext()) {
        if (marked)
            mark.Before.Restore(*renderContext);
        return;
    }
    CastShadows(*renderContext, *plane, *behavior, marked ? &mark : nullptr);
}

// The order of the declarations gives the indices in ShadowPins, ShadowInputs and
// DiscardOffPlaneSetting. The light has no default, and CastShadows draws nothing until one is
// given.
OXERROR CreatePlanarShadowPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Planar Shadow", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareInParameter("Shadowing Group(s)", OXTYPE_FILTER, "1");
        prototype.DeclareInParameter("Light", OXTYPE_LIGHT);
        prototype.DeclareInParameter("Color", OXTYPE_COLOR, "0, 0, 0, 255");
        prototype.DeclareInParameter("Plane Normal", OXTYPE_VECTOR, "0,1,0");
        prototype.DeclareSetting("Discard Off Plane Shadow", OXTYPE_BOOL, "TRUE");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunPlanarShadow);
    });
}
