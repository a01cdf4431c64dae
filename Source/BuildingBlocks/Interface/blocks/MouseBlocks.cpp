// The mouse and control blocks: "Mouse Cursor" (a textured quad with an
// optional drop shadow at the mouse in place of the system cursor), "Mouse
// Cursor System", "Drag and Drop", "PushButton" and "Draw Rectangle". The
// 2D entity under the mouse is the one the font manager picked before the
// frame's behaviours ran.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "BlockAccess.h"
#include "InterfaceBlockPrototypes.h"
#include "InterfaceBlockSupport.h"
#include "InterfaceDrawing.h"
#include "InterfaceTypes.h"
#include "NuColor.h"
#include "NuRect.h"
#include "OX2dEntity.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXFontManager.h"
#include "OXInputManager.h"
#include "OXMaterial.h"
#include "OXRasterizerEnums.h"
#include "OXRasterizerTypes.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"
#include "OXTexture.h"
#include "OXTextureFont.h"
#include "TextPrimitives.h"

namespace {

constexpr int LeftButton = 0;

// A missing font manager gives null, the same answer as no entity under the mouse, so callers must
// test their own target for null before comparing the two.
OX2dEntity* EntityUnderMouse(OXContext* context)
{
    OXFontManager* manager = FontManagerOf(context);
    return manager ? manager->EntityUnderMouse : nullptr;
}

// Dragging and cursor drawing both read the mouse through this helper, so they work in the same
// coordinates.
Nu2DVector MouseInWindow(OXInputManager& input)
{
    Nu2DVector mouse;
    input.GetMousePosition(&mouse, 0);
    return mouse;
}

// "Mouse Cursor".
enum CursorPins { OnInput = 0, OffInput = 1 };
// The values are parameter positions and must follow the order of the DeclareInParameter calls in
// CreateMouseCursorPrototype.
enum CursorInputs {
    CursorTextureInput = 0,
    CursorSizeInput,
    CursorColorInput,
    ShadowInput,
    ShadowDistanceInput,
    ShadowAngleInput,
    ShadowIntensityInput,
};
// Screen-space corners with one colour each and one texture-coordinate set.
constexpr uint32_t CursorQuadFlags = OX_DP_COLOR | OX_DP_TEXTURE0;
// Serves as vertex count, index count and loop bound in DrawCursorQuad, so the buffers asked for
// and the data written agree.
constexpr int QuadCorners = 4;

void ShowSystemCursor(OXContext* context, bool show)
{
    if (OXInputManager* input = InputManagerOf(context))
        input->ShowCursor(show ? 1 : 0);
}

// Set once per draw, before the shadow and the cursor quad, which share these states. The texture
// may be null, and the quads are submitted all the same.
void SetCursorStates(OXRenderContext& renderContext, OXTexture* texture)
{
    renderContext.SetTexture(texture, 0, 0);
    // Modulating multiplies the texture by the vertex colour. That lets Cursor Color tint the
    // picture and keeps the shadow quad black whatever the texture holds.
    renderContext.SetTextureStageState(StageTextureBlend, TextureBlendModulate, 0);
    // Without culling, the quad also shows when a negative size reverses the winding of its
    // corners.
    renderContext.SetState(StateCullMode, CullNone);
    renderContext.SetState(StateSourceBlend, BlendSourceAlpha);
    renderContext.SetState(StateDestinationBlend, BlendInverseSourceAlpha);
    renderContext.SetState(StateAlphaBlendEnable, 1);
    // With depth testing and writing off, draw order alone decides what is on top: the cursor
    // lands over the scene and over its own shadow.
    renderContext.SetState(StateZEnable, 0);
    renderContext.SetState(StateZWriteEnable, 0);
}

// Corners top-left, top-right, bottom-right, bottom-left, as a fan.
void DrawCursorQuad(OXRenderContext& renderContext, const Nu2DVector& topLeft, const Nu2DVector& size, uint32_t color)
{
    OXDrawPrimitiveData* data = renderContext.GetDrawPrimitiveStructure(CursorQuadFlags, QuadCorners);
    uint16_t* indices = renderContext.GetDrawPrimitiveIndices(QuadCorners);
    // If either buffer is unavailable the quad is dropped for this frame. Nothing else depends on
    // it.
    if (!data || !data->PositionPtr || !indices)
        return;
    // With the top left at (100, 50) and a size of (32, 32) the corners are (100, 50), (132, 50),
    // (132, 82) and (100, 82). The fan then covers them with the triangles 0-1-2 and 0-2-3, so
    // this order must match that of the texture coordinates below.
    const float corners[QuadCorners][2] = { { topLeft.x, topLeft.y },
                                            { topLeft.x + size.x, topLeft.y },
                                            { topLeft.x + size.x, topLeft.y + size.y },
                                            { topLeft.x, topLeft.y + size.y } };
    const float uvs[QuadCorners][2] = { { 0.0f, 0.0f }, { 1.0f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 1.0f } };
    const VertexWriter vertices{ data };
    for (int corner = 0; corner < QuadCorners; ++corner) {
        vertices.Position(corner, corners[corner][0], corners[corner][1], 0.5f);
        vertices.Color(corner, color);
        vertices.TexCoord(corner, uvs[corner][0], uvs[corner][1]);
        indices[corner] = static_cast<uint16_t>(corner);
    }
    renderContext.DrawPrimitive(NU_TRIANGLEFAN, indices, QuadCorners, data);
}

// Runs each frame while the block is on, but draws nothing itself: it registers DrawMouseCursor,
// which reads the parameters and the mouse position at render time. The system cursor is hidden
// only in the run that takes On, which is why MouseCursorCallback has to hide it again after a
// pause or a scene change.
int MouseCursor(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Off is tested first, so if both inputs arrive together the system cursor is shown and no
    // drawing is registered.
    if (block.Take(OffInput)) {
        ShowSystemCursor(block.Context(), true);
        return BlockAccess::Done;
    }
    if (block.Take(OnInput))
        ShowSystemCursor(block.Context(), false);
    if (OXRenderContext* renderContext = block.RenderContext())
        renderContext->AddPostSpriteRenderCallback(DrawMouseCursor, BehaviorCallbackArgument(block.Behavior()), 1);
    return BlockAccess::ActivateNextFrame;
}

// Keeps the system cursor in step with the block when its frame function is not running. A paused
// or deactivated script no longer draws the textured cursor, so the user would have no pointer at
// all unless the system one came back.
int MouseCursorCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    OXScene* scene = block.Context() ? block.Context()->GetCurrentScene() : nullptr;
    switch (context.CallbackMessage) {
    case OXCB_PAUSE:
    case OXCB_DEACTIVATESCRIPT:
        ShowSystemCursor(block.Context(), true);
        break;
    case OXCB_RESUME:
    case OXCB_NEWSCENE:
    case OXCB_ACTIVATESCRIPT:
        // These messages can arrive while the block is off or its script is not active in the
        // current scene. Hiding the cursor then would leave no pointer, because no run of
        // MouseCursor would draw a replacement.
        if (scene && behavior.IsParentScriptActiveInScene(scene) && behavior.IsActive())
            ShowSystemCursor(block.Context(), false);
        break;
    default:
        break;
    }
    return OX_OK;
}

// "Mouse Cursor System".
int MouseCursorSystem(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXInputManager* input = InputManagerOf(block.Context());
    if (!input)
        return BlockAccess::NoFunction;
    input->SetSystemCursor(block.Input(0, 1));
    return BlockAccess::Done;
}

// Accepts whatever message arrives and reports success; it fills the callback slot of "Mouse
// Cursor System", which keeps no state between messages.
int NoCallbackWork(const OXBehaviorContext&) { return OX_OK; }

// "Drag and Drop": the drag state is 0 while dragging, 1 once dropped.
enum DragPins { DragOnInput = 0, DragOffInput = 1, DraggedOutput = 0, DroppedOutput = 1 };
// Positions of the two unnamed locals, in the order CreateDragAndDropPrototype declares them.
enum DragLocals { DragStateLocal = 0, DragOffsetLocal };
constexpr int Dragging = 0;
constexpr int Dropped = 1;

// The top-left corner stays inside the limit, at most a pixel before its
// right and bottom edges; a limit without width or height does not clamp.
Nu2DVector ClampToLimit(Nu2DVector position, const NuRect& limit)
{
    // The declared default limit, (0,0),(0,0), takes this path, so a block left at its defaults
    // drags freely.
    if (limit.left == limit.right || limit.top == limit.bottom)
        return position;
    // With a limit from 0 to 100, an x of -5 becomes 0, while 100 and 120 both become 99. Only the
    // position is limited, not the entity's size, so its body may extend past the right and bottom
    // edges.
    if (position.x < limit.left)
        position.x = limit.left;
    else if (position.x >= limit.right)
        position.x = limit.right - 1.0f;
    if (position.y < limit.top)
        position.y = limit.top;
    else if (position.y >= limit.bottom)
        position.y = limit.bottom - 1.0f;
    return position;
}

// Each run first moves the entity with the state and offset left by the previous run, then looks
// at the mouse button to choose the state for the next one. A drag therefore begins moving the
// entity in the run after the click. Dragged and Dropped fire only when the state changes.
int DragAndDrop(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // The state local starts at 0, which means dragging. Setting it to dropped here keeps the
    // entity from following the mouse before it has been clicked, and also ends a drag left over
    // from an earlier activation.
    if (block.Take(DragOnInput))
        block.SetLocal(DragStateLocal, Dropped);
    if (block.Take(DragOffInput))
        return BlockAccess::Done;
    OXInputManager* input = InputManagerOf(block.Context());
    OX2dEntity* target = OX2dEntity::Cast(block.TargetObject());
    // Without a mouse or a 2D target the block stays active and leaves its state untouched, so it
    // carries on once both are available.
    if (!input || !target)
        return BlockAccess::ActivateNextFrame;
    OX2dEntity* underMouse = EntityUnderMouse(block.Context());
    const NuRect limit = block.Input(0, NuRect());
    const int state = block.Local(DragStateLocal, Dragging);
    const Nu2DVector mouse = MouseInWindow(*input);
    if (state == Dragging) {
        // The offset was stored at the click and runs from the mouse to the entity's position. An
        // entity at (100, 50) clicked at (110, 60) has the offset (-10, -10), so with the mouse at
        // (150, 80) it goes to (140, 70). It keeps the grabbed point under the pointer instead of
        // jumping its corner there.
        const Nu2DVector offset = block.Local(DragOffsetLocal, Nu2DVector());
        // Clamping does not alter the stored offset. An entity held at an edge starts moving again
        // only when the pointer is back where the unclamped position is inside the limit.
        target->SetPosition(ClampToLimit(Nu2DVector(mouse.x + offset.x, mouse.y + offset.y), limit), 0);
    }
    int next = state;
    // A drag needs a click on the target itself. Moving onto it with the button already held
    // matches neither branch and leaves the state as it was.
    if (input->IsMouseClicked(LeftButton) && underMouse == target) {
        Nu2DVector position;
        target->GetPosition(position, 0);
        block.SetLocal(DragOffsetLocal, Nu2DVector(position.x - mouse.x, position.y - mouse.y));
        next = Dragging;
    } else if (!input->IsMouseButtonDown(LeftButton)) {
        next = Dropped;
    }
    // Without this comparison Dropped would fire on each run in which the button is up.
    if (next != state) {
        block.Fire(next == Dragging ? DraggedOutput : DroppedOutput);
        block.SetLocal(DragStateLocal, next);
    }
    return BlockAccess::ActivateNextFrame;
}

// "PushButton". State bits: 1 the left button held anywhere, 2 the button's
// entity under the mouse; 4 alone is disabled.
enum ButtonPins { ButtonOnInput = 0, ButtonOffInput = 1, DisableInput = 2 };
// Positions of the input parameters in the order CreateInterfacePushButtonPrototype declares them.
// Disabled Material comes last, apart from the other materials, so MaterialInputOfState maps
// states to inputs by name rather than by arithmetic.
enum ButtonInputs {
    ReleasedMaterialInput = 0,
    PressedMaterialInput,
    RollOverMaterialInput,
    ButtonFontInput,
    ButtonTextInput,
    PressedOffsetInput,
    DisabledMaterialInput,
};
// The "Events" setting is read as a local too. It is declared after the unnamed state local, hence
// position 1.
enum ButtonLocals { ButtonStateLocal = 0, EventsLocal };
constexpr int HeldBit = 1;
constexpr int OverBit = 2;
constexpr int Pressed = HeldBit | OverBit;
constexpr int Disabled = 4;
// The sum of the six bits in ButtonEvents, 1 + 2 + 4 + 8 + 16 + 32. A new event must extend it as
// well as the table.
constexpr uint32_t AllEvents = 63;
// From this version on the outputs are the events chosen, in their order;
// from the next their names follow "Events".
constexpr uint32_t EventOutputsVersion = 0x00020001;
constexpr uint32_t NamedOutputsVersion = 0x00030000;
constexpr int ClipToDimension = TEXT_CLIP;
constexpr float CaptionMargin = 2.0f;

// Happened compares the state of the previous run with that of the current one. Tests that use
// both report a change once; those that look only at the current state hold on each run for as
// long as it lasts.
struct ButtonEvent
{
    uint32_t Bit;
    const char* Name;
    bool (*Happened)(int before, int now);
};

// The order of the rows fixes the order of the outputs, for firing, for naming and in the
// prototype alike. Moving from state 1 to 3, with the button held elsewhere and then brought over,
// gives Active, Enter Button and In Button but not Pressed, since the press did not begin in this
// run. Going from 3 to 2 gives Released and In Button.
const ButtonEvent ButtonEvents[] = {
    { 1, "Pressed", [](int before, int now) { return !(before & HeldBit) && now == Pressed; } },
    { 2, "Released", [](int before, int now) { return before == Pressed && now == OverBit; } },
    { 4, "Active", [](int, int now) { return now == Pressed; } },
    { 8, "Enter Button", [](int before, int now) { return !(before & OverBit) && (now & OverBit); } },
    { 16, "Exit Button", [](int before, int now) { return (before & OverBit) && !(now & OverBit); } },
    { 32, "In Button", [](int, int now) { return (now & OverBit) != 0; } },
};

// An event's output index is its rank among the chosen events, not its row in the table. With
// events 13 (1 + 4 + 8), Pressed is output 0, Active output 1 and Enter Button output 2.
void FireButtonEvents(BlockAccess& block, uint32_t events, int before, int now)
{
    int output = 0;
    for (const ButtonEvent& event : ButtonEvents) {
        if (!(events & event.Bit))
            continue;
        if (event.Happened(before, now))
            block.Fire(output);
        // Counts each chosen event whether or not it happened; otherwise later events would fire
        // on the wrong output.
        ++output;
    }
}

// Blocks older than the event outputs: "Pressed" when the pointer left,
// "Active" when it entered, "Released" on a release over the button.
void FireOlderButtonEvents(BlockAccess& block, int before, int now)
{
    if (now == before)
        return;
    if ((before & OverBit) && !(now & OverBit))
        block.Fire(0);
    if ((now & OverBit) && !(before & OverBit))
        block.Fire(2);
    if (before == Pressed && now == OverBit)
        block.Fire(1);
}

// Computes the button's state from the mouse each frame, fires the outputs for the step from the
// old state to the new, and registers DrawPushButton, which picks up the state from the local at
// render time. Disabled is the exception: it is not recomputed, so it lasts until On clears it.
int PushButton(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(ButtonOnInput))
        block.SetLocal(ButtonStateLocal, 0);
    if (block.Take(ButtonOffInput))
        return BlockAccess::Done;
    // Tested after On, so when both arrive in one run the button ends up disabled.
    if (block.Take(DisableInput))
        block.SetLocal(ButtonStateLocal, Disabled);
    OX2dEntity* target = OX2dEntity::Cast(block.TargetObject());
    // Read after the inputs are handled, so a fresh On counts as state 0. If the pointer already
    // rests on the button, Enter Button fires in that same run.
    const int before = block.Local(ButtonStateLocal, 0);
    if (!(before & Disabled)) {
        const uint32_t events = block.Local(EventsLocal, AllEvents);
        OXInputManager* input = InputManagerOf(block.Context());
        if (!input)
            return BlockAccess::ActivateNextFrame;
        int now = 0;
        // The null test matters: without it, a missing target would equal the null returned when
        // nothing is under the mouse, and the button would count as hovered.
        if (target && EntityUnderMouse(block.Context()) == target)
            now |= OverBit;
        if (input->IsMouseButtonDown(LeftButton))
            now |= HeldBit;
        if (now != before)
            block.SetLocal(ButtonStateLocal, now);
        if (block.Version() >= EventOutputsVersion)
            FireButtonEvents(block, events, before, now);
        else
            FireOlderButtonEvents(block, before, now);
    }
    // Outside the disabled check, so a disabled button is still drawn, with its own material.
    if (target)
        target->AddPreRenderCallback(DrawPushButton, BehaviorCallbackArgument(block.Behavior()), 1);
    return BlockAccess::ActivateNextFrame;
}

// Compositions address outputs by index: one output per event chosen.
int PushButtonCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Blocks below this version keep the output names they have, even where their outputs already
    // follow the chosen events.
    if (context.CallbackMessage != OXCB_SETTINGSEDITED || block.Version() < NamedOutputsVersion)
        return OX_OK;
    OXBehavior& behavior = block.Behavior();
    const uint32_t events = block.Local(EventsLocal, AllEvents);
    int output = 0;
    for (const ButtonEvent& event : ButtonEvents) {
        if (!(events & event.Bit))
            continue;
        if (OXBehaviorIO* pin = behavior.GetOutput(output))
            pin->SetName(event.Name);
        else
            behavior.CreateOutput(event.Name);
        ++output;
    }
    // Deleting from the end leaves the indices of the renamed outputs in front unchanged.
    while (block.OutputCount() > output)
        behavior.DeleteOutput(block.OutputCount() - 1);
    return OX_OK;
}

// State 1, the button held while the pointer is elsewhere, falls to the default with state 0, so a
// press outside the button does not change its look.
int MaterialInputOfState(int state)
{
    switch (state) {
    case OverBit:
        return RollOverMaterialInput;
    case Pressed:
        return PressedMaterialInput;
    case Disabled:
        return DisabledMaterialInput;
    default:
        return ReleasedMaterialInput;
    }
}

// Takes the rectangle by value: the pressed shift moves only the text and leaves the caller's
// rectangle alone.
void DrawCaption(BlockAccess& block, OXRenderContext& renderContext, OX2dEntity& entity, NuRect rect, int state)
{
    OXTextureFont* font = FontOf(FontManagerOf(block.Context()), block.Input(ButtonFontInput, 0));
    if (!font)
        return;
    // These are fields of the font object itself, set at each draw so that values left there by
    // other text do not displace the caption.
    font->Margins = NuRect(CaptionMargin, CaptionMargin, CaptionMargin, CaptionMargin);
    font->Offset = Nu2DVector();
    font->ParagraphIndentation = Nu2DVector();
    const char* text = block.InputText(ButtonTextInput);
    if (!text)
        return;
    // With the declared offset of (1, 1), a rectangle from (10, 10) to (110, 40) becomes (11, 11)
    // to (111, 41). Both corners shift, so the space for the text keeps its size.
    if (state == Pressed) {
        const Nu2DVector offset = block.Input(PressedOffsetInput, Nu2DVector());
        rect = NuRect(rect.left + offset.x, rect.top + offset.y, rect.right + offset.x, rect.bottom + offset.y);
    }
    font->DrawString(&renderContext, &entity, text, 0, &rect, nullptr, ClipToDimension, 1);
}

// "Draw Rectangle".
enum RectangleInputs {
    // The order must follow the DeclareInParameter calls in CreateDrawRectanglePrototype.
    InteriorInput = 0,
    ColorInput,
    MaterialInput,
    ScreenInput,
    TextureInput,
    BorderInput,
    BorderColorInput,
    BorderSizeInput,
};

// Draws nothing itself: it packs the parameters into one record and queues it with the font
// manager. A rectangle with neither interior nor border is left out of the queue, and that still
// counts as success.
int DrawRectangle(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    const bool interior = block.BoolInput(InteriorInput, true);
    const NuColor color = block.Input(ColorInput, NuColor());
    OXMaterial* material = AsMaterial(block.ObjectInput(MaterialInput));
    const NuRect screen = block.Input(ScreenInput, NuRect(10.0f, 10.0f, 100.0f, 100.0f));
    const NuRect uv = block.Input(TextureInput, NuRect(0.0f, 0.0f, 1.0f, 1.0f));
    const bool border = block.BoolInput(BorderInput, false);
    if (!interior && !border)
        return BlockAccess::Done;
    const NuColor borderColor = block.Input(BorderColorInput, NuColor());
    // The record's sign tells a border alone from a border around the
    // interior, so a border is never thinner than nothing; a border alone
    // of no width is nothing to draw.
    const float size = std::max(block.Input(BorderSizeInput, 0.0f), 0.0f);
    if (!interior && size == 0.0f)
        return BlockAccess::Done;
    OXFontManager* manager = FontManagerOf(block.Context());
    if (!manager)
        return BlockAccess::ContextError;
    QueuedRectangle rectangle;
    rectangle.Color = color.ToARGB();
    rectangle.Material = material;
    rectangle.BorderColor = borderColor.ToARGB();
    // For a size of 2, interior with border gives 2, a border alone gives -2, and an interior
    // alone gives 0 whatever the size input holds.
    rectangle.BorderSize = !border ? 0.0f : interior ? size : -size;
    rectangle.Rect = screen;
    rectangle.UV = uv;
    manager->QueueRectangle(rectangle);
    return BlockAccess::Done;
}

} // namespace

// Runs during rendering, after MouseCursor has returned, so it recovers the behaviour from the
// callback argument and gives up if there is none. Position, size and colours are read here rather
// than in the block's run, so the quad uses the mouse position at draw time.
void DrawMouseCursor(OXRenderContext* renderContext, void* behaviorId)
{
    OXBehavior* behavior = BehaviorOfCallbackArgument(renderContext, behaviorId, MouseCursor);
    OXInputManager* input = behavior ? InputManagerOf(behavior->GetOXContext()) : nullptr;
    if (!input)
        return;
    const OXBehaviorContext record = DrawingRecord(*behavior, renderContext);
    const BlockAccess block(record);
    OXObject* textureObject = block.ObjectInput(CursorTextureInput);
    // An object that is not a texture is treated like an empty input, and the quad is drawn
    // without a texture.
    auto* texture = textureObject && OXIsChildClassOf(textureObject, OXCID_TEXTURE)
                        ? dynamic_cast<OXTexture*>(textureObject)
                        : nullptr;
    SetCursorStates(*renderContext, texture);
    const Nu2DVector size = block.Input(CursorSizeInput, Nu2DVector());
    const NuColor color = block.Input(CursorColorInput, NuColor());
    const Nu2DVector mouse = MouseInWindow(*input);
    // The shadow must go first, since with depth testing off the later quad covers the earlier
    // one.
    if (block.BoolInput(ShadowInput, false)) {
        const float distance = block.Input(ShadowDistanceInput, 4.0f);
        const float angle = block.Input(ShadowAngleInput, 1.0f);
        const float intensity = block.Input(ShadowIntensityInput, 0.8f);
        // Screen y grows downwards, so a positive sine moves the shadow down, and the negated
        // cosine moves it right for angles beyond a quarter turn. A distance of 4 at 120 degrees
        // (2.094 radians) gives about (2, 3.46), to the lower right.
        const Nu2DVector offset(-std::cos(angle) * distance, std::sin(angle) * distance);
        DrawCursorQuad(*renderContext, Nu2DVector(mouse.x + offset.x, mouse.y + offset.y), size,
                       PackColorARGB(0.0f, 0.0f, 0.0f, intensity));
    }
    DrawCursorQuad(*renderContext, mouse, size, color.ToARGB());
}

// Called before the target entity renders, with the state PushButton last stored. It picks the
// material for that state, fills the entity's rectangle, then draws the caption, in that order so
// the text lies on top of the fill.
void DrawPushButton(OXRenderContext* renderContext, OXRenderObject* entityObject, void* behaviorId)
{
    OXBehavior* behavior = BehaviorOfCallbackArgument(renderContext, behaviorId, PushButton);
    OX2dEntity* entity = OX2dEntity::Cast(entityObject);
    if (!behavior || !entity)
        return;
    const OXBehaviorContext record = DrawingRecord(*behavior, renderContext);
    BlockAccess block(record);
    if (OXFontManager* manager = FontManagerOf(block.Context()))
        SetRelativeSpacing(*manager, block.Version());
    // Stays in scope to the end of the function, so both the fill and the caption are drawn while
    // it exists.
    const WindowViewport viewport(*renderContext, !entity->IsClipToCamera());
    NuRect source;
    NuRect rect;
    entity->GetRects(source, rect);
    const int state = block.Local(ButtonStateLocal, 0);
    OXMaterial* material = AsMaterial(block.ObjectInput(MaterialInputOfState(state)));
    // Opaque white stands in when the state has no material. "Current Material" is then not
    // written and keeps its earlier value.
    uint32_t color = 0xFFFFFFFF;
    if (material) {
        color = material->GetDiffuse().ToARGB();
        block.SetOutputObject(0, material);
    }
    DrawFilledRectangle(renderContext, color, material, &rect, &source);
    DrawCaption(block, *renderContext, *entity, rect, state);
}

OXERROR CreateMouseCursorPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Mouse Cursor", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareInParameter("Cursor Texture", OXTYPE_TEXTURE);
        prototype.DeclareInParameter("Cursor Size", OXTYPE_2DVECTOR, "32,32");
        prototype.DeclareInParameter("Cursor Color", OXTYPE_COLOR, "255,255,255,255");
        prototype.DeclareInParameter("Shadow", OXTYPE_BOOL);
        prototype.DeclareInParameter("Shadow Distance", OXTYPE_FLOAT, "4.0");
        prototype.DeclareInParameter("Shadow Angle", OXTYPE_ANGLE, "0:120");
        prototype.DeclareInParameter("Shadow Intensity", OXTYPE_PERCENTAGE, "30");
        prototype.SetFunction(MouseCursor);
        prototype.SetBehaviorCallbackFct(MouseCursorCallback, AllCallbackMessages);
    });
}

OXERROR CreateMouseCursorSystemPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Mouse Cursor System", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Mouse Pointer", OXTYPE_MOUSEPOINTERS, "Normal Select");
        prototype.SetFunction(MouseCursorSystem);
        prototype.SetBehaviorCallbackFct(NoCallbackWork, AllCallbackMessages);
    });
}

OXERROR CreateDragAndDropPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Drag and Drop", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Dragged");
        prototype.DeclareOutput("Dropped");
        // A rectangle without width or height, which ClampToLimit reads as no limit.
        prototype.DeclareInParameter("Limit Rectangle", OXTYPE_RECT, "(0,0),(0,0)");
        // The two locals have no names and are reached by position alone: the drag state first,
        // then the offset.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_INT, "0");
        prototype.DeclareLocalParameter(nullptr, OXTYPE_2DVECTOR, "0");
        prototype.SetFunction(DragAndDrop);
    });
}

OXERROR CreateInterfacePushButtonPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "PushButton", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareInput("Disable");
        // Outputs come from the same table that fires them, and the "Events" default below names
        // all six, so a new block's outputs line up with its events before any setting is edited.
        for (const ButtonEvent& event : ButtonEvents)
            prototype.DeclareOutput(event.Name);
        prototype.DeclareInParameter("Released Material", OXTYPE_MATERIAL);
        prototype.DeclareInParameter("Pressed Material", OXTYPE_MATERIAL);
        prototype.DeclareInParameter("RollOver Material", OXTYPE_MATERIAL);
        prototype.DeclareInParameter("Font", OXTYPE_FONTTYPE);
        prototype.DeclareInParameter("Text", OXTYPE_STRING);
        prototype.DeclareInParameter("Pressed Offset", OXTYPE_2DVECTOR, "1,1");
        prototype.DeclareInParameter("Disabled Material", OXTYPE_MATERIAL);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_INT, "0");
        prototype.DeclareSetting("Events", OXTYPE_BUTTONEVENTS,
                                 "Pressed,Released,Active,Enter Button,Exit Button,In Button");
        prototype.DeclareOutParameter("Current Material", OXTYPE_MATERIAL);
        prototype.SetBehaviorFlags(0x2000000);
        prototype.SetFunction(PushButton);
        prototype.SetBehaviorCallbackFct(PushButtonCallback, AllCallbackMessages);
    });
}

OXERROR CreateDrawRectanglePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Draw Rectangle", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Interior", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Color", OXTYPE_COLOR, "255,255,255,255");
        prototype.DeclareInParameter("Material", OXTYPE_MATERIAL);
        prototype.DeclareInParameter("Screen Coordinates", OXTYPE_RECT, "(10,10),(100,100)");
        prototype.DeclareInParameter("Texture Coordinates", OXTYPE_RECT, "(0,0),(1,1)");
        prototype.DeclareInParameter("Border", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Border Color", OXTYPE_COLOR, "255,255,255,255");
        prototype.DeclareInParameter("Border Size", OXTYPE_FLOAT, "1.0");
        prototype.SetFunction(DrawRectangle);
    });
}
