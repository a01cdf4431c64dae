// "Camera Color Filter", a coloured quad laid over the viewport after the
// scene while the filtered camera is the one viewed, and "Vertigo", the
// dolly zoom that keeps the focal plane's apparent size while the camera
// moves along its own Z axis.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "BlockAccess.h"
#include "CameraBlocks.h"
#include "NuColor.h"
#include "NuRect.h"
#include "OX2dCurve.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXRasterizerEnums.h"
#include "OXRasterizerTypes.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"

namespace {

// "Camera Color Filter".
enum FilterPins { FilterOnInput = 0, FilterOffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };
// These are the positions in which CreateCameraColorFilterPrototype declares the input parameters;
// DrawColorFilter reads them by index, so both orders must change together.
enum FilterParameters { FilterColorParameter = 0, DensityParameter, HardLightParameter };
// Diffuse colours and one texture-coordinate set; the positions are
// already in screen space.
constexpr uint32_t FilterQuadFlags = OX_DP_COLOR | OX_DP_TEXTURE0;
constexpr int QuadCorners = 4;
// Direct3D's numbering of blend factors and cull modes.
constexpr uint32_t BlendOne = 2;
constexpr uint32_t BlendSourceAlpha = 5;
constexpr uint32_t BlendInverseSourceAlpha = 6;
constexpr uint32_t CullNone = 1;

// "Vertigo".
enum VertigoPins { VertigoInInput = 0, LoopInInput = 1, OutOutput = 0, LoopOutOutput = 1 };
// The order repeats the DeclareInParameter calls of CreateVertigoPrototype, because the values are
// fetched by position.
enum VertigoParameters {
    FocalPointParameter = 0,
    FrameCountParameter,
    ForwardParameter,
    DistortionParameter,
    CurveParameter,
};
// What "In" works out for the later "Loop In" steps. The locals are declared without names, so
// only their order and types tie them to these numbers.
enum VertigoLocals { FramesLeftLocal = 0, HalfWidthLocal, ProgressLocal, ProgressStepLocal, TotalMoveLocal };
// Floor for the divisor in StepVertigo: with the camera on the focal plane the distance would be
// 0.
constexpr float NearestFocalDistance = 0.0001f;

// The render callback finds its behaviour by id, and does nothing once the
// behaviour is gone.
void* BehaviorArgument(const OXBehavior& behavior)
{
    // The id travels in the pointer's own bits, so nothing is allocated for the callback and no
    // behaviour pointer is held until the frame is drawn.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(behavior.GetID()));
}

// Undoes BehaviorArgument, then looks the id up in the context that owns the render context.
OXBehavior* BehaviorOfArgument(OXRenderContext* renderContext, void* argument)
{
    OXContext* context = renderContext ? renderContext->GetOXContext() : nullptr;
    const auto id = static_cast<OX_ID>(reinterpret_cast<uintptr_t>(argument));
    return OXBehavior::Cast(OXGetObject(context, id));
}

// Hard light mixes, source * a + scene * (1 - a); otherwise the quad is added, source + scene. At
// a density of 0.2 the first gives 20% filter and 80% scene, while the second leaves the scene
// whole and adds 20% of the colour.
void SetFilterStates(OXRenderContext& renderContext, bool hardLight)
{
    renderContext.SetState(NU_RS_SRCBLEND, hardLight ? BlendSourceAlpha : BlendOne);
    renderContext.SetState(NU_RS_DESTBLEND, hardLight ? BlendInverseSourceAlpha : BlendOne);
    // With no texture bound, the vertex colours alone decide what the quad looks like.
    renderContext.SetTexture(nullptr, 0, 0);
    // Without culling, the winding of the fan does not matter.
    renderContext.SetState(NU_RS_CULLMODE, CullNone);
    renderContext.SetState(NU_RS_ALPHABLENDENABLE, 1);
    // The quad has to cover the scene whatever its depth, and must leave no depth of its own
    // behind.
    renderContext.SetState(NU_RS_ZENABLE, 0);
    renderContext.SetState(NU_RS_ZWRITEENABLE, 0);
}

// The viewport as a fan of four screen-space corners of one colour.
void DrawViewportQuad(OXRenderContext& renderContext, uint32_t color)
{
    NuRect view;
    renderContext.GetViewRect(&view);
    OXDrawPrimitiveData* data = renderContext.GetDrawPrimitiveStructure(FilterQuadFlags, QuadCorners);
    uint16_t* indices = renderContext.GetDrawPrimitiveIndices(QuadCorners);
    // Positions and indices are required, while the colour array is optional and tested on its own
    // in the loop.
    if (!data || !data->PositionPtr || !indices)
        return;
    const float corners[QuadCorners][2] = {
        { view.left, view.top }, { view.right, view.top }, { view.right, view.bottom }, { view.left, view.bottom }
    };
    auto* positions = static_cast<uint8_t*>(data->PositionPtr);
    auto* colors = static_cast<uint8_t*>(data->ColorPtr);
    for (int corner = 0; corner < QuadCorners; ++corner) {
        // Strides count bytes, which is why the arrays are walked as uint8_t and cast for each
        // vertex.
        auto* position = reinterpret_cast<float*>(positions + corner * data->PositionStride);
        position[0] = corners[corner][0];
        position[1] = corners[corner][1];
        position[2] = 0.0f;
        // The fourth component of a vertex already in screen space is its reciprocal w; 1 means no
        // perspective.
        position[3] = 1.0f;
        if (colors)
            *reinterpret_cast<uint32_t*>(colors + corner * data->ColorStride) = color;
        // Corners run round the rectangle from the top left, so the fan makes the triangles 0-1-2
        // and 0-2-3. Another order would fold the quad over itself.
        indices[corner] = static_cast<uint16_t>(corner);
    }
    renderContext.DrawPrimitive(NU_TRIANGLEFAN, indices, QuadCorners, data);
}

// Runs after the scene is rendered, outside the behaviour's own call. It finds the block again by
// id, reads the parameters at that moment, and draws only when there is still a block to draw for.
void DrawColorFilter(OXRenderContext* renderContext, void* argument)
{
    OXBehavior* behavior = BehaviorOfArgument(renderContext, argument);
    if (!behavior)
        return;
    OXCamera* viewed = renderContext->GetAttachedCamera();
    // Other cameras may be attached when the frame is drawn; the filter belongs to the target
    // camera alone.
    if (!viewed || static_cast<OXObject*>(viewed) != behavior->GetTarget())
        return;
    // The callback is given no behaviour context, so one is filled with the fields at hand to let
    // BlockAccess read the parameters.
    OXBehaviorContext record;
    record.Behavior = behavior;
    record.Context = behavior->GetOXContext();
    record.CurrentRenderContext = renderContext;
    const BlockAccess block(record);
    NuColor color = block.Input(FilterColorParameter, NuColor(1.0f, 0.0f, 0.0f, 0.0f));
    const float density = block.Input(DensityParameter, 20.0f);
    const bool hardLight = block.BoolInput(HardLightParameter, false);
    if (hardLight) {
        // Hard light leaves the colour as it is and uses the density as the blend weight.
        color.a = density;
    } else {
        // Additive blending ignores alpha, so the density must scale the channels themselves: red
        // 1.0 at density 0.2 adds 0.2 of red.
        color = NuColor(color.r * density, color.g * density, color.b * density, 1.0f);
    }
    SetFilterStates(*renderContext, hardLight);
    DrawViewportQuad(*renderContext, color.ToARGB());
    // Depth writing and testing go back on for whatever is drawn next.
    renderContext->SetState(NU_RS_ZWRITEENABLE, 1);
    renderContext->SetState(NU_RS_ZENABLE, 1);
}

// "Off" is tested first and ends the block without adding a callback, even if "On" is active too.
// In every other case the callback is added again and the block asks to run next frame, so only
// the first run has an "On" to answer.
int CameraColorFilter(const OXBehaviorContext& context)
{
    if (!context.Behavior)
        return BlockAccess::ContextError;
    BlockAccess block(context);
    if (block.Take(FilterOffInput)) {
        block.Fire(ExitOffOutput);
        return BlockAccess::Done;
    }
    if (block.Take(FilterOnInput))
        block.Fire(ExitOnOutput);
    // A callback of this frame only: the filter goes with the first frame the
    // block no longer runs.
    if (OXRenderContext* renderContext = block.RenderContext())
        renderContext->AddPostRenderCallback(DrawColorFilter, BehaviorArgument(block.Behavior()), 1, 0);
    return BlockAccess::ActivateNextFrame;
}

// The position in the camera's own axes, so z is the distance along the line the camera moves on.
NuVector PositionSeenBy(OX3dEntity& entity, OXCamera& camera)
{
    NuVector position;
    entity.GetPosition(&position, &camera);
    return position;
}

// "In": the move and the focal half-width the effect keeps.
int PrepareVertigo(BlockAccess& block, OXCamera& camera)
{
    // A count of zero or less is refused, since the progress step below is 1 / frames.
    const int frames = block.Input(FrameCountParameter, 100);
    OX3dEntity* focalPoint = block.EntityInput(FocalPointParameter);
    if (frames <= 0 || !focalPoint)
        return BlockAccess::ParameterError;
    const NuVector focal = PositionSeenBy(*focalPoint, camera);
    float amount = std::clamp(block.Input(DistortionParameter, 0.5f), 0.0f, 1.0f);
    float distance = focal.z;
    if (!block.BoolInput(ForwardParameter, true)) {
        // Moving away by a / (1 - a) of the distance undoes a forward move by a.
        if (amount >= 1.0f)
            return BlockAccess::ParameterError;
        // From a distance of 10, a forward move with 0.5 covers 5 and leaves 5. Going back, 0.5 /
        // (1 - 0.5) = 1 times 5 covers the same 5. An amount of 1 would divide by zero, hence the
        // refusal above.
        amount = amount / (1.0f - amount);
        distance = -focal.z;
    }
    block.SetLocal(FramesLeftLocal, frames);
    // Half the width visible at the focal plane: a 90 degree field of view at distance 10 gives
    // tan(45) * 10 = 10.
    block.SetLocal(HalfWidthLocal, std::tan(camera.GetFov() / 2.0f) * std::fabs(focal.z));
    block.SetLocal(ProgressLocal, 0.0f);
    block.SetLocal(ProgressStepLocal, 1.0f / static_cast<float>(frames));
    block.SetLocal(TotalMoveLocal, NuVector(0.0f, 0.0f, amount * distance));
    block.Consume(VertigoInInput);
    // "In" only prepares. The first movement comes when the graph leads "Loop Out" back to "Loop
    // In".
    block.Fire(LoopOutOutput);
    return BlockAccess::Done;
}

// One loop step: the share of the move the curve gives this step, then the
// field of view that keeps the focal plane's half-width.
int StepVertigo(BlockAccess& block, OXCamera& camera, int framesLeft)
{
    block.Consume(LoopInInput);
    auto* curve = block.HeldByInput<OX2dCurve>(CurveParameter);
    if (!curve)
        return BlockAccess::ParameterError;
    const float halfWidth = block.Local(HalfWidthLocal, 0.0f);
    const float progress = block.Local(ProgressLocal, 0.0f);
    const float progressStep = block.Local(ProgressStepLocal, 0.0f);
    const NuVector totalMove = block.Local(TotalMoveLocal, NuVector());
    // The differences add up over the loop to the curve's end value minus its start value, so a
    // curve from 0 to 1 makes exactly the whole move, however it bends between.
    const float share = curve->GetY(progress + progressStep) - curve->GetY(progress);
    const NuVector move = totalMove * share;
    // The camera is its own reference, so the move follows its present Z axis even if it has
    // turned since "In".
    camera.Translate(&move, &camera, 0);
    OX3dEntity* focalPoint = block.EntityInput(FocalPointParameter);
    if (!focalPoint)
        return BlockAccess::ParameterError;
    // Measured again after the move, so a focal point that moves by itself is followed as well.
    const float distance = std::max(std::fabs(PositionSeenBy(*focalPoint, camera).z), NearestFocalDistance);
    // Inverse of the half-width formula: width 10 at distance 5 gives 2 atan(2), about 127
    // degrees.
    camera.SetFov(2.0f * std::atan(halfWidth / distance));
    --framesLeft;
    block.SetLocal(FramesLeftLocal, framesLeft);
    block.SetLocal(ProgressLocal, progress + progressStep);
    // The last step leaves by "Out". An error return above fires neither output, so the loop stops
    // there.
    block.Fire(framesLeft > 0 ? LoopOutOutput : OutOutput);
    return BlockAccess::Done;
}

// "In" wins over "Loop In" and restarts the effect; an activation without "In" counts as a loop
// step.
int Vertigo(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXCamera* camera = OXCamera::Cast(block.TargetObject());
    if (!camera)
        return BlockAccess::TargetError;
    const int framesLeft = block.Local(FramesLeftLocal, 0);
    if (block.IsActive(VertigoInInput))
        return PrepareVertigo(block, *camera);
    return StepVertigo(block, *camera, framesLeft);
}

} // namespace

OXERROR CreateCameraColorFilterPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Camera Color Filter", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareInParameter("Filter Color", OXTYPE_COLOR, "255,0,0,0");
        prototype.DeclareInParameter("Density", OXTYPE_PERCENTAGE, "20");
        prototype.DeclareInParameter("Hard Light", OXTYPE_BOOL, "FALSE");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(CameraColorFilter);
    });
}

OXERROR CreateVertigoPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Vertigo", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareInput("Loop In");
        prototype.DeclareOutput("Out");
        prototype.DeclareOutput("Loop Out");
        prototype.DeclareInParameter("Focal Point", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Number of Frames", OXTYPE_INT, "100");
        prototype.DeclareInParameter("Forward", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Distortion Amount", OXTYPE_PERCENTAGE, "50");
        prototype.DeclareInParameter("Progression Curve", OXTYPE_2DCURVE);
        // Five unnamed locals in the order of VertigoLocals: the frame count, three floats and the
        // move.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_INT);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_FLOAT);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_FLOAT);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_FLOAT);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_VECTOR);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(Vertigo);
    });
}
