/*
 * Connects a "Mark System" block to its pool of marks. The prototype declares the pins, parameters
 * and settings, the callback makes, adapts and drops the mark system, and the frame function turns
 * active pins into new marks. The frame function only adds marks: ageing and drawing happen in the
 * render callback it registers on each frame the block stays on. The two sides share nothing but
 * the mark system, which each looks up by context and behaviour id.
 */
#include "MarkSystemBlock.h"

#include <algorithm>

#include "BlockAccess.h"
#include "MarkSystem.h"
#include "NuBbox.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"
#include "OXTimeManager.h"
#include "RenderHooks.h"
#include "VisualsClasses.h"

namespace {

// Inputs and outputs are numbered separately, in the order the prototype declares them. Index 3
// exists on either side only after ApplyContinuousPins has added it.
enum MarkPins {
    OnInput = 0,
    OffInput = 1,
    MarkInput = 2,
    EndMarkInput = 3,
    ExitOnOutput = 0,
    ExitOffOutput = 1,
    ExitMarkOutput = 2,
    ExitEndMarkOutput = 3,
};
// Must follow the order of the DeclareInParameter calls. Those fill 0 to 9, so the parameter that
// continuous mode creates lands at 10, TextureScaleInput.
enum MarkInputs {
    PositionInput = 0,
    NormalInput,
    ReferentialInput,
    ColorInput,
    SizeInput,
    MaterialInput,
    LifespanInput,
    FadingTimeInput,
    UVsInput,
    OffsetInput,
    TextureScaleInput,
};
enum MarkLocals { MaximumMarksSetting = 1, ContinuousSetting = 2, SupportingEntitySetting = 3 };
constexpr int DefaultMaximumMarks = 200;
constexpr int ContinuousInputCount = 4;
constexpr int SingleInputCount = 3;
constexpr float DefaultTextureScale = 0.2f;
// Inputs, outputs and input parameters the author may add.
constexpr uint32_t MarkSystemBehaviorFlags = 0x7000000;
// Large enough that a supporting entity of no mesh of its own is never
// culled before its marks are drawn.
constexpr float SupportBoxHalfSize = 10000.0f;

OXContext* ContextOf(OXBehavior& behavior) { return behavior.GetOXContext(); }

// A setting of 0 or -5 gives 1, since the pool needs at least one record.
int MaximumMarks(const BlockAccess& block)
{
    return std::max(block.Local(MaximumMarksSetting, DefaultMaximumMarks), 1);
}

// Brings the pins in line with the setting. The count test makes repeated calls harmless: 3 inputs
// become 4 once, and a second call finds 4 and does nothing. With any other count neither branch
// runs.
void ApplyContinuousPins(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    const bool continuous = block.BoolLocal(ContinuousSetting, false);
    if (continuous && block.InputCount() == SingleInputCount) {
        behavior.AddInput("End Mark");
        behavior.AddOutput("Exit End Mark");
        behavior.CreateInputParameter("Texture Scale", OXTYPE_FLOAT);
    } else if (!continuous && block.InputCount() == ContinuousInputCount) {
        behavior.DeleteInput(EndMarkInput);
        behavior.DeleteOutput(ExitEndMarkOutput);
        block.DestroyInputParameter(TextureScaleInput);
    }
}

void ApplySettings(BlockAccess& block, MarkSystem& marks)
{
    const int maximum = MaximumMarks(block);
    // Resizing also resets the pool, so it is done only on a real change: going from 200 to 300
    // drops the current marks, while editing another setting keeps them.
    if (maximum != marks.Capacity())
        marks.Resize(maximum);
    ApplyContinuousPins(block);
}

// An existing system is returned as it is; settings are applied here only to one just made.
MarkSystem& MarksOf(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    if (MarkSystem* marks = FindMarkSystem(ContextOf(behavior), behavior.GetID()))
        return *marks;
    MarkSystem& made = MakeMarkSystem(ContextOf(behavior), behavior.GetID(), MaximumMarks(block));
    ApplySettings(block, made);
    return made;
}

void RegisterDrawing(BlockAccess& block)
{
    void* argument = BehaviorArgument(block.Behavior());
    if (OX3dEntity* support = OX3dEntity::Cast(block.Behavior().GetLocalParameterObject(SupportingEntitySetting))) {
        // Only an entity of exactly this class gets the large box; entities of other classes keep
        // their own bounds.
        if (support->GetClassID() == OXCID_3DENTITY) {
            const NuBbox box(SupportBoxHalfSize);
            support->SetBoundingBox(&box, 1);
        }
        support->AddPostRenderCallback(DrawMarksAfterEntity, argument, 1);
    } else if (OXRenderContext* renderContext = block.RenderContext()) {
        renderContext->AddPostRenderCallback(DrawMarks, argument, 1, 0);
    }
}

// The material is left out because it selects the group rather than describing the mark;
// RunMarkSystem reads it separately.
MarkPlacement ReadPlacement(const BlockAccess& block)
{
    MarkPlacement placement;
    placement.Position = block.Input(PositionInput, NuVector());
    placement.Normal = block.Input(NormalInput, NuVector());
    placement.Referential = block.EntityInput(ReferentialInput);
    placement.Color = block.Input(ColorInput, NuColor(1.0f, 1.0f, 1.0f, 1.0f));
    placement.Size = block.Input(SizeInput, 1.0f);
    placement.Lifespan = block.Input(LifespanInput, 5000.0f);
    placement.Offset = block.Input(OffsetInput, 0.0f);
    placement.FadingTime = block.Input(FadingTimeInput, 1000.0f);
    placement.Coordinates = block.Input(UVsInput, NuRect(0.0f, 0.0f, 0.0f, 0.0f));
    return placement;
}

// On is tested before Off, so it wins when both are active. On together with Mark first empties
// the pool and then adds the new mark. Off returns before drawing is registered, leaving the
// records in the pool until a reset.
int RunMarkSystem(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    MarkSystem& marks = MarksOf(block);
    if (block.Take(OnInput)) {
        block.Fire(ExitOnOutput);
        marks.Reset();
    } else if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        return BlockAccess::Done;
    }
    // Comes before the early return below, so that frames without a new mark still age and draw
    // the existing ones.
    RegisterDrawing(block);
    bool end = false;
    // The count is checked first because this pin is absent in single mode. If End Mark and Mark
    // are both active, both exits fire but only one point is added, and it closes the trail.
    if (block.InputCount() >= ContinuousInputCount && block.Take(EndMarkInput)) {
        block.Fire(ExitEndMarkOutput);
        end = true;
    } else if (!block.IsActive(MarkInput)) {
        return BlockAccess::ActivateNextFrame;
    }
    if (block.Take(MarkInput))
        block.Fire(ExitMarkOutput);
    const MarkPlacement placement = ReadPlacement(block);
    OXObject* material = block.ObjectInput(MaterialInput);
    // Marks without a material share the group of id 0.
    const OX_ID materialId = material ? material->GetID() : 0;
    // The result is ignored: the exits have already fired, and the block stays on even when no
    // mark was added.
    if (block.BoolLocal(ContinuousSetting, false))
        marks.AddTrailPoint(materialId, placement, end);
    else
        marks.AddSquare(materialId, placement);
    return BlockAccess::ActivateNextFrame;
}

int MarkSystemCallback(const OXBehaviorContext& context)
{
    if (!context.Behavior)
        return 0;
    BlockAccess block(context);
    OXBehavior& behavior = *context.Behavior;
    switch (context.CallbackMessage) {
    case CallbackCreate:
    case OXCB_LOAD: {
        MarkSystem& made = MakeMarkSystem(ContextOf(behavior), behavior.GetID(), MaximumMarks(block));
        ApplySettings(block, made);
        break;
    }
    case OXCB_RESET: {
        // If no system exists yet, this makes one, so the reset works in either case.
        MarkSystem& marks = MarksOf(block);
        marks.Reset();
        ApplySettings(block, marks);
        break;
    }
    case OXCB_SETTINGSEDITED:
        ApplySettings(block, MarksOf(block));
        break;
    case CallbackDelete:
        // A drawing callback that still runs after this finds no system and returns.
        ForgetMarkSystem(ContextOf(behavior), behavior.GetID());
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

// The behaviour and its marks are looked up anew on each call instead of being held by pointer, so
// either may have gone since registration; any missing link ends the call.
void DrawMarks(OXRenderContext* renderContext, void* argument)
{
    OXBehavior* behavior = renderContext ? BehaviorOfArgument(*renderContext, argument) : nullptr;
    OXContext* context = behavior ? behavior->GetOXContext() : nullptr;
    MarkSystem* marks = context ? FindMarkSystem(context, behavior->GetID()) : nullptr;
    if (!marks)
        return;
    const OXTimeManager* time = context->GetTimeManager();
    // Marks age only when this callback runs, so their lifespan does not advance while the block
    // is off. Without a time manager they are drawn but do not age.
    marks->Update(time ? time->GetFrameDelta() : 0.0f);
    // Rendering happens outside the block's own call, so a context is built here to read its
    // input.
    const OXBehaviorContext callContext = CallbackContextFor(*behavior, renderContext);
    const BlockAccess block(callContext);
    marks->Draw(*renderContext, *context, block.Input(TextureScaleInput, DefaultTextureScale));
}

void DrawMarksAfterEntity(OXRenderContext* renderContext, OXRenderObject*, void* argument)
{
    DrawMarks(renderContext, argument);
}

OXERROR CreateMarkSystemPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Mark System", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareInput("Mark");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareOutput("Exit Mark");
        prototype.DeclareInParameter("Position", OXTYPE_VECTOR, "0,0,0");
        prototype.DeclareInParameter("Normal", OXTYPE_VECTOR, "0,1,0");
        prototype.DeclareInParameter("Referential", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Color and Alpha", OXTYPE_COLOR, "255,255,255,255");
        prototype.DeclareInParameter("Size", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("Material", OXTYPE_MATERIAL);
        prototype.DeclareInParameter("Lifespan", OXTYPE_TIME, "0m 5s 0ms");
        prototype.DeclareInParameter("Fading Time", OXTYPE_TIME, "0m 1s 0ms");
        prototype.DeclareInParameter("UVs", OXTYPE_RECT, "0,0,0,0");
        prototype.DeclareInParameter("Position Offset", OXTYPE_FLOAT, "0");
        // Holds local index 0; without it the settings below would no longer match MarkLocals,
        // which starts at 1.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_POINTER);
        prototype.DeclareSetting("Maximum Marks", OXTYPE_INT, "200");
        prototype.DeclareSetting("Continuous Marks", OXTYPE_BOOL, "FALSE");
        prototype.DeclareSetting("Supporting Entity", OXTYPE_3DENTITY);
        prototype.SetBehaviorFlags(MarkSystemBehaviorFlags);
        prototype.SetFunction(RunMarkSystem);
        prototype.SetBehaviorCallbackFct(MarkSystemCallback, AllCallbackMessages);
    });
}
