// "2D Text" and "3D Text", which hand a texture font their text every frame
// from a post-render callback of their target, or queue it once per "In"
// with the font manager in the "Multiple" layout; and "Set Caret Position",
// which marks the caret in a string with the character of code 8.
#include <algorithm>
#include <string>

#include "BlockAccess.h"
#include "InterfaceBlockPrototypes.h"
#include "InterfaceBlockSupport.h"
#include "InterfaceDrawing.h"
#include "InterfaceTypes.h"
#include "NuBbox.h"
#include "NuMatrix.h"
#include "NuRect.h"
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXFontManager.h"
#include "OXMaterial.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"
#include "OXSprite3D.h"
#include "OXTextureFont.h"

namespace {

// Both text blocks work in two stages. Text2d and Text3d run as the behaviour and, in the ordinary
// layout, just register Draw2dText or Draw3dText on the target; the callback later finds the
// behaviour again by id and draws. The "Multiple" layout skips the callback and calls the same
// drawing routine straight from the behaviour. Other blocks may use the same font object, so a
// draw first writes margins, offsets, caret and clip rectangle into it, then calls DrawString,
// then reads the extents and line count back.
enum TextPins { OnInput = 0, OffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };
// The values are positions in the order of the DeclareInParameter calls in DeclareTextBlock, from
// 0 for "Font" to 8 for "Caret Material". A parameter inserted in one place must be inserted in
// the other.
enum TextInputs {
    FontInput = 0,
    TextInput,
    AlignmentInput,
    MarginsInput,
    OffsetInput,
    IndentationInput,
    BackgroundInput,
    CaretSizeInput,
    CaretMaterialInput,
};
// These exist in the two-pin layout alone: SwitchPinLayout destroys them for "Multiple", whose
// draws return before WriteTextResults.
enum TextOutputs { TextExtentsOutput = 0, LineCountOutput };
enum TextLocals { TextPropertiesLocal = 0 };
constexpr int CenteredAlignment = 0;
constexpr float DefaultMargin = 2.0f;
// 3D margins are read in sixteenths of the entity's scaled unit.
constexpr float MarginsPer3dUnit = 16.0f;
constexpr float EmptyBoxExtent = 1000000.0f;
constexpr char Caret = 8;

int TextProperties(const BlockAccess& block) { return block.Local(TextPropertiesLocal, 0); }

// What both text blocks hand the font before a draw: the font and text, the
// alignment and flags, the margins, offsets and caret written into the font.
struct TextDraw
{
    OXFontManager* Manager = nullptr;
    OXTextureFont* Font = nullptr;
    int FontIndex = 0;
    const char* Text = nullptr;
    int Alignment = CenteredAlignment;
    int Flags = 0;
    OXMaterial* Background = nullptr;
};

// False when the manager, the font or the text is missing.
bool PrepareTextDraw(const BlockAccess& block, TextDraw& draw)
{
    draw.Manager = FontManagerOf(block.Context());
    if (!draw.Manager)
        return false;
    // The spacing rule is a field of the manager, shared by blocks of different versions, so it is
    // set again before each text is prepared.
    SetRelativeSpacing(*draw.Manager, block.Version());
    // Font indices start at 1, so the fallback 0 names no font.
    draw.FontIndex = block.Input(FontInput, 0);
    draw.Font = draw.Manager->GetFont(draw.FontIndex);
    // Without a font the text stays null, so the one test below covers both cases.
    draw.Text = draw.Font ? block.InputText(TextInput) : nullptr;
    if (!draw.Text)
        return false;
    draw.Alignment = block.Input(AlignmentInput, CenteredAlignment);
    // This overwrites the margins on the font itself. Draw3dTextWith rescales them afterwards, so
    // it must run after this function.
    draw.Font->Margins = block.Input(MarginsInput, NuRect(DefaultMargin, DefaultMargin, DefaultMargin, DefaultMargin));
    draw.Background = AsMaterial(block.ObjectInput(BackgroundInput));
    draw.Flags = TextProperties(block);
    return true;
}

// Called once PrepareTextDraw has found the font. Leaving it out would draw with the offsets and
// caret of whichever block used the font before.
void ReadOffsetsAndCaret(const BlockAccess& block, OXTextureFont& font)
{
    font.Offset = block.Input(OffsetInput, Nu2DVector());
    font.ParagraphIndentation = block.Input(IndentationInput, Nu2DVector());
    block.ReadInput(CaretSizeInput, &font.CaretSize, static_cast<int>(sizeof(font.CaretSize)));
    font.CaretMaterial = AsMaterial(block.ObjectInput(CaretMaterialInput));
}

// The values are what the font's latest layout left behind, so this belongs directly after the
// DrawString of the same text.
void WriteTextResults(BlockAccess& block, const OXTextureFont& font)
{
    block.SetOutput(TextExtentsOutput, font.TextExtents);
    block.SetOutput(LineCountOutput, font.LineCount);
}

// The argument order matters when edges touch. With a spanning 0 to 10 and b 10 to 20
// horizontally, 10 <= 10 counts as meeting; with the two swapped, 10 < 10 fails and they are
// apart. This is the exact negation of RectanglesDisjoint.
bool Overlap(const NuRect& a, const NuRect& b)
{
    return a.left < b.right && b.left <= a.right && a.top < b.bottom && b.top <= a.bottom;
}

// The clip rectangle of a 2D entity: the view when it clips to the camera,
// its parent's rectangle when it clips to its parent, their intersection
// when it does both and they meet, the parent's alone when they do not.
void ClipToCameraAndParent(OXRenderContext& renderContext, OX2dEntity& entity, OXTextureFont& font, int& flags)
{
    if (entity.IsClipToCamera()) {
        flags |= TEXT_CLIPRECT;
        renderContext.GetViewRect(&font.ClipRect);
    }
    OX2dEntity* parent = (entity.GetFlags() & OX_2DENTITY_CLIPTOPARENT) ? entity.GetParent() : nullptr;
    if (!parent)
        return;
    NuRect source;
    NuRect rect;
    parent->GetRects(source, rect);
    // No clip rectangle is in force yet, so the parent's is taken whole.
    if (!(flags & TEXT_CLIPRECT)) {
        flags |= TEXT_CLIPRECT;
        font.ClipRect = rect;
        return;
    }
    // A reference into the font, not a copy. The new rectangle is built completely from it before
    // the assignment replaces it.
    const NuRect& clip = font.ClipRect;
    // The parent's rectangle goes first, which settles touching edges. A view from 0 to 800 and a
    // parent from 700 to 900 give 700 to 800; a parent that ends exactly where the view begins
    // still meets it and gives a clip of zero width.
    if (Overlap(rect, clip))
        font.ClipRect = NuRect(std::max(rect.left, clip.left), std::max(rect.top, clip.top),
                               std::min(rect.right, clip.right), std::min(rect.bottom, clip.bottom));
    else
        font.ClipRect = rect;
}

// Fog switched off for the time of a text draw and set back after it.
class FogOff
{
public:
    // The old state is read in the initialiser list, before the body overwrites it.
    explicit FogOff(OXRenderContext& renderContext)
        : m_RenderContext(renderContext), m_Saved(renderContext.GetState(StateFogEnable))
    {
        renderContext.SetState(StateFogEnable, 0);
    }
    // Being a destructor, this also restores fog on the early return of the queued path.
    ~FogOff() { m_RenderContext.SetState(StateFogEnable, m_Saved); }
    FogOff(const FogOff&) = delete;
    FogOff& operator=(const FogOff&) = delete;

private:
    // Held by reference, so the render context must outlive the guard.
    OXRenderContext& m_RenderContext;
    uint32_t m_Saved;
};

void Draw2dTextWith(BlockAccess& block, OXRenderContext& renderContext, OX2dEntity& entity)
{
    TextDraw draw;
    if (!PrepareTextDraw(block, draw))
        return;
    OXTextureFont& font = *draw.Font;
    ReadOffsetsAndCaret(block, font);
    NuRect zone;
    entity.GetRect(zone);
    // A viewport-relative rectangle is moved by the view's origin to get window coordinates: left
    // 10 and right 110 in a view starting at 200 become 210 and 310.
    if (entity.IsViewportRelative()) {
        NuRect view;
        renderContext.GetViewRect(&view);
        zone = NuRect(zone.left + view.left, zone.top + view.top, zone.right + view.left, zone.bottom + view.top);
    }
    const FogOff fog(renderContext);
    ClipToCameraAndParent(renderContext, entity, font, draw.Flags);
    if (draw.Flags & TEXT_MULTIPLE) {
        // Text2d calls this path directly without testing visibility, so the test is made here.
        // Text3d makes its own before calling.
        if (entity.IsVisible())
            draw.Manager->QueueText(entity.GetID(), draw.FontIndex, draw.Text, font.Scale, font.Color, font.EndColor,
                                    draw.Alignment, &zone, draw.Background, draw.Flags);
        return;
    }
    {
        // The inner braces end the window viewport as soon as the text is drawn. It is active when
        // the entity does not clip to the camera.
        const WindowViewport viewport(renderContext, !entity.IsClipToCamera());
        // DrawString shrinks the rectangle in place by the margins, which is why it gets the local
        // zone.
        font.DrawString(&renderContext, &entity, draw.Text, draw.Alignment, &zone, draw.Background, draw.Flags, 1);
    }
    WriteTextResults(block, font);
}

// Text units are the entity's scaled units, with Y running downwards.
NuMatrix TextMatrix(const NuMatrix& world, const NuVector& scale)
{
    // The first three rows are the entity's axes and are divided by its scale; the fourth, the
    // position, stays as it is. With a vertical scale of 2, text at y = -2 lands at local y = 1,
    // the top of the entity. No component of the scale may be zero, which the caller checks.
    NuMatrix text = world;
    const float rowFactors[3] = { 1.0f / scale.x, -1.0f / scale.y, -1.0f / scale.z };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            text[row][column] *= rowFactors[row];
    return text;
}

// The reverse of TextMatrix: text extents are divided by the scale and y is negated, so the top
// edge yields the maximum. With scale.y 2, a top of -2 and a bottom of 1 give a box from -0.5 to 1
// in y.
void FitBoxToText(OX3dEntity& entity, const OXTextureFont& font, const NuVector& scale, bool background)
{
    const NuRect& extents = font.TextExtents;
    NuVector maximum(extents.right / scale.x, -extents.top / scale.y, 0.0f);
    NuVector minimum(extents.left / scale.x, -extents.bottom / scale.y, 0.0f);
    // The zone from -scale to scale is -1 to 1 in local units, so with a background the box is
    // widened to hold at least that, however short the text.
    if (background) {
        maximum = NuVector(std::max(maximum.x, 1.0f), std::max(maximum.y, 1.0f), std::max(maximum.z, 1.0f));
        minimum = NuVector(std::min(minimum.x, -1.0f), std::min(minimum.y, -1.0f), std::min(minimum.z, -1.0f));
    }
    const NuBbox box(minimum, maximum);
    entity.SetBoundingBox(&box, 1);
}

void Draw3dTextWith(BlockAccess& block, OXRenderContext& renderContext, OX3dEntity& entity)
{
    TextDraw draw;
    if (!PrepareTextDraw(block, draw))
        return;
    OXTextureFont& font = *draw.Font;
    // The default margin of 2 becomes 0.125 of a scaled unit.
    font.Margins = NuRect(font.Margins.left / MarginsPer3dUnit, font.Margins.top / MarginsPer3dUnit,
                          font.Margins.right / MarginsPer3dUnit, font.Margins.bottom / MarginsPer3dUnit);
    ReadOffsetsAndCaret(block, font);
    // Justified text is laid out from the left, so the right bit is cleared and the left bit set:
    // right and top (6) becomes left and top (5), centred (0) becomes left (1). The vertical bits
    // are kept.
    if (draw.Flags & TEXT_JUSTIFIED)
        draw.Alignment = (draw.Alignment & ~ALIGN_RIGHT) | ALIGN_LEFT;
    draw.Flags |= TEXT_3D;
    NuVector scale;
    entity.GetScale(&scale, 0);
    // The text frame divides by the scale: a flattened entity shows no text.
    if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f)
        return;
    const bool sprite = OXIsChildClassOf(&entity, OXCID_SPRITE3D) != 0;
    NuRect zone(-scale.x, -scale.y, scale.x, scale.y);
    // A sprite's zone comes from its own box, which is why the box is not fitted to the text
    // afterwards; otherwise each draw would change the zone of the next.
    if (sprite) {
        const NuBbox& box = entity.GetBoundingBox(1);
        zone = NuRect(scale.x * box.Min.x, scale.y * box.Min.y, scale.x * box.Max.x, scale.y * box.Max.y);
    }
    // Queued text leaves here, before the world matrix is touched, so there is nothing to restore.
    if (draw.Flags & TEXT_MULTIPLE) {
        draw.Manager->QueueText(entity.GetID(), draw.FontIndex, draw.Text, font.Scale, font.Color, font.EndColor,
                                draw.Alignment, &zone, draw.Background, draw.Flags);
        return;
    }
    // A copy, taken before the transformation changes, so that the entity's own matrix can be put
    // back after the text.
    const NuMatrix world = entity.GetWorldMatrix();
    renderContext.SetWorldTransformationMatrix(TextMatrix(world, scale));
    font.DrawString(&renderContext, &entity, draw.Text, draw.Alignment, &zone, draw.Background, draw.Flags, 1);
    renderContext.SetWorldTransformationMatrix(world);
    if (!sprite)
        FitBoxToText(entity, font, scale, draw.Background != nullptr);
    WriteTextResults(block, font);
}

int Text2d(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX2dEntity* target = OX2dEntity::Cast(block.TargetObject());
    // Off is tested before On, so when both are active just "Exit Off" fires. Text3d tests On
    // first and in the two-pin layout fires both outputs.
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        return BlockAccess::Done;
    }
    if (block.Take(OnInput)) {
        block.Fire(ExitOnOutput);
        // In the "Multiple" layout pin 0 is "In" and output 0 is "Out", so the On constants serve
        // for them too. The block queues its text and finishes without staying active.
        if (TextProperties(block) & TEXT_MULTIPLE) {
            if (target && block.RenderContext())
                Draw2dTextWith(block, *block.RenderContext(), *target);
            return BlockAccess::Done;
        }
    }
    // The callback is added again at each execution, so the block asks to run next frame until Off
    // arrives. It stays active without a target as well.
    if (target)
        target->AddPostRenderCallback(Draw2dText, BehaviorCallbackArgument(block.Behavior()), 1);
    return BlockAccess::ActivateNextFrame;
}

// An entity wholly outside the view loses the box of an earlier frame,
// which would keep it culled; the text draw gives it its box again.
void UncullPlainEntity(OX3dEntity& target)
{
    // Limited to objects whose class is exactly the plain 3D entity; derived classes such as
    // sprites keep their box.
    if (target.GetClassID() != OXCID_3DENTITY || !target.IsAllOutsideFrustum())
        return;
    // The minimum comes first, so +1000000 as minimum and -1000000 as maximum make an inverted box
    // that encloses nothing.
    const NuBbox empty(NuVector(EmptyBoxExtent, EmptyBoxExtent, EmptyBoxExtent),
                       NuVector(-EmptyBoxExtent, -EmptyBoxExtent, -EmptyBoxExtent));
    target.SetBoundingBox(&empty, 0);
}

int Text3d(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (block.Take(OnInput)) {
        block.Fire(ExitOnOutput);
        if (TextProperties(block) & TEXT_MULTIPLE) {
            if (target && target->IsVisible() && !target->IsHiddenByParent() && block.RenderContext())
                Draw3dTextWith(block, *block.RenderContext(), *target);
            return BlockAccess::Done;
        }
        if (target)
            target->SetRenderLast(1);
    }
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        return BlockAccess::Done;
    }
    if (!target)
        return BlockAccess::ActivateNextFrame;
    UncullPlainEntity(*target);
    target->AddPostRenderCallback(Draw3dText, BehaviorCallbackArgument(block.Behavior()), 1);
    return BlockAccess::ActivateNextFrame;
}

void EnableByProperties(BlockAccess& block)
{
    const int flags = TextProperties(block);
    OXBehavior& behavior = block.Behavior();
    behavior.EnableInputParameter(BackgroundInput, (flags & TEXT_BACKGROUND) ? 1 : 0);
    behavior.EnableInputParameter(CaretSizeInput, (flags & TEXT_SHOWCARET) ? 1 : 0);
    behavior.EnableInputParameter(CaretMaterialInput, (flags & TEXT_SHOWCARET) ? 1 : 0);
}

// Compositions address pins by index: the "Multiple" layout has one input,
// one output and no output parameter.
void SwitchPinLayout(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    const bool multiple = (TextProperties(block) & TEXT_MULTIPLE) != 0;
    // The output count tells which layout the pins have now: 2 for On/Off, 1 for "Multiple". An
    // edit that leaves that choice alone therefore leaves the pins alone.
    if (multiple && block.OutputCount() == 2) {
        // The higher index goes first here and below, since removing pin 0 first would move pin 1
        // into its place.
        behavior.DeleteInput(OffInput);
        behavior.DeleteInput(OnInput);
        behavior.DeleteOutput(ExitOffOutput);
        behavior.DeleteOutput(ExitOnOutput);
        block.DestroyOutputParameter(LineCountOutput);
        block.DestroyOutputParameter(TextExtentsOutput);
        behavior.CreateInput("In");
        behavior.CreateOutput("Out");
    } else if (!multiple && block.OutputCount() == 1) {
        behavior.DeleteInput(0);
        behavior.DeleteOutput(0);
        // The creation order must give the indices of TextPins and TextOutputs, and match
        // DeclareTextBlock.
        behavior.CreateInput("On");
        behavior.CreateInput("Off");
        behavior.CreateOutput("Exit On");
        behavior.CreateOutput("Exit Off");
        behavior.CreateOutputParameter("Text Extents", OXTYPE_RECT);
        behavior.CreateOutputParameter("Line Count", OXTYPE_INT);
    }
}

int TextCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    switch (context.CallbackMessage) {
    case BlockCreateMessage:
    // Loading refreshes which inputs are enabled but leaves the pins as they are; they change when
    // the settings are edited.
    case OXCB_LOAD:
        EnableByProperties(block);
        break;
    case OXCB_SETTINGSEDITED:
        EnableByProperties(block);
        SwitchPinLayout(block);
        break;
    default:
        break;
    }
    return OX_OK;
}

int SetCaretPosition(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    const char* text = block.InputText(0);
    if (!text)
        return BlockAccess::Done;
    // The fallback -1 means no caret.
    const int position = block.Input(1, -1);
    std::string marked(text);
    // Old carets go first, so the position counts the bytes of the bare text: "abc" with a caret
    // after "b" and position 1 ends with a single caret after "a".
    std::erase(marked, Caret);
    // A position equal to the length puts the caret at the end. A negative or larger one inserts
    // nothing, and the text goes out with its old carets removed. The sign is tested before the
    // cast, which would turn a negative number into a huge one.
    if (position >= 0 && static_cast<size_t>(position) <= marked.size())
        marked.insert(static_cast<size_t>(position), 1, Caret);
    block.SetOutputText(0, marked.c_str());
    return BlockAccess::Done;
}

// Declares the two-pin layout for both blocks, so a change here affects 2D and 3D alike.
void DeclareTextBlock(OXBehaviorPrototype& prototype, OXBehaviorFunction function)
{
    prototype.DeclareInput("On");
    prototype.DeclareInput("Off");
    prototype.DeclareOutput("Exit On");
    prototype.DeclareOutput("Exit Off");
    prototype.DeclareInParameter("Font", OXTYPE_FONTTYPE);
    prototype.DeclareInParameter("Text", OXTYPE_STRING);
    prototype.DeclareInParameter("Alignment", OXTYPE_ALIGNMENT, "Top-Left");
    prototype.DeclareInParameter("Margins", OXTYPE_RECT, "(2,2),(2,2)");
    prototype.DeclareInParameter("Offset", OXTYPE_2DVECTOR);
    prototype.DeclareInParameter("Paragraph Indentation", OXTYPE_2DVECTOR);
    prototype.DeclareInParameter("Background Material", OXTYPE_MATERIAL);
    prototype.DeclareInParameter("Caret Size", OXTYPE_PERCENTAGE, "10");
    prototype.DeclareInParameter("Caret Material", OXTYPE_MATERIAL);
    prototype.DeclareOutParameter("Text Extents", OXTYPE_RECT);
    prototype.DeclareOutParameter("Line Count", OXTYPE_INT);
    prototype.DeclareSetting("Text Properties", TEXT_PROPERTIES_GUID);
    prototype.SetBehaviorFlags(0xF040000);
    prototype.SetFunction(function);
    prototype.SetBehaviorCallbackFct(TextCallback, 0xA40);
}

} // namespace

void Draw2dText(OXRenderContext* renderContext, OXRenderObject* entity, void* behaviorId)
{
    // Text2d is passed so that an id now belonging to another kind of block gives null. It must be
    // the function registered in Create2dTextPrototype.
    OXBehavior* behavior = BehaviorOfCallbackArgument(renderContext, behaviorId, Text2d);
    OX2dEntity* target = OX2dEntity::Cast(entity);
    if (!behavior || !target)
        return;
    // The callback runs outside the behaviour's execution, so a record is made for reading its
    // parameters.
    const OXBehaviorContext record = DrawingRecord(*behavior, renderContext);
    BlockAccess block(record);
    Draw2dTextWith(block, *renderContext, *target);
}

void Draw3dText(OXRenderContext* renderContext, OXRenderObject* entity, void* behaviorId)
{
    // Matched against Text3d, the function that registered this callback, so the 2D block's
    // behaviour is not accepted here.
    OXBehavior* behavior = BehaviorOfCallbackArgument(renderContext, behaviorId, Text3d);
    OX3dEntity* target = OX3dEntity::Cast(entity);
    if (!behavior || !target)
        return;
    const OXBehaviorContext record = DrawingRecord(*behavior, renderContext);
    BlockAccess block(record);
    Draw3dTextWith(block, *renderContext, *target);
}

OXERROR Create2dTextPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "2D Text",
                              [](OXBehaviorPrototype& prototype) { DeclareTextBlock(prototype, Text2d); });
}

OXERROR Create3dTextPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "3D Text",
                              [](OXBehaviorPrototype& prototype) { DeclareTextBlock(prototype, Text3d); });
}

OXERROR CreateSetCaretPositionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Caret Position", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        // SetCaretPosition reads these by number, "Text" as 0 and "Caret Position" as 1, so their
        // order must stay.
        prototype.DeclareInParameter("Text", OXTYPE_STRING);
        prototype.DeclareInParameter("Caret Position", OXTYPE_INT);
        prototype.DeclareOutParameter("Text", OXTYPE_STRING);
        prototype.SetFunction(SetCaretPosition);
    });
}
