// "Text Display", text written into a sprite text the block owns, and
// "BitmapText Display", text drawn glyph by glyph from a bitmap-font sprite
// after the frame's sprites. Both gather their text from "Text" and the
// input parameters an author adds after it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "BitmapFont.h"
#include "BlockAccess.h"
#include "CompanionObjects.h"
#include "InterfaceBlockPrototypes.h"
#include "InterfaceBlockSupport.h"
#include "InterfaceDrawing.h"
#include "InterfaceTypes.h"
#include "NuColor.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXInterfaceModeManager.h"
#include "OXLevel.h"
#include "OXParameter.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXRenderContext.h"
#include "OXScene.h"
#include "OXSprite.h"
#include "OXSpriteText.h"

namespace {

// The text an input parameter's source gives: a "String" as it stands,
// any other type as its value's text.
std::string SourceText(OXParameter* source)
{
    // An input without a source gives an empty text, which GatherTexts then skips.
    if (!source)
        return std::string();
    if (source->GetGUID() == OXTYPE_STRING)
        return ParameterText(source);
    // The buffer holds at least 256 bytes and more when the parameter reports a longer text: a
    // reported 300 gives 300 bytes, a reported 12 or 0 still gives 256.
    constexpr int UsualLength = 256;
    std::vector<char> text(static_cast<size_t>(std::max(UsualLength, source->GetStringValue(nullptr, 1))), '\0');
    source->GetStringValue(text.data(), 1);
    // The last byte is forced to zero, so building the string from the pointer stops inside the
    // buffer even if the text filled it.
    text.back() = '\0';
    return std::string(text.data());
}

// Calls visit(index, text) for each input parameter from first on whose
// source gives a text that is not empty.
template <class Visit>
void GatherTexts(OXBehavior& behavior, int first, Visit&& visit)
{
    // The run of text inputs has no fixed end: the block's actual input count decides, so inputs
    // added by an author are included without further code.
    for (int index = first; index < behavior.GetInputParameterCount(); ++index) {
        OXParameterIn* input = behavior.GetInputParameter(index);
        const std::string text = SourceText(input ? input->ResolveSource() : nullptr);
        if (!text.empty())
            visit(index, text);
    }
}

// "Text Display".
enum TextDisplayPins { OnInput = 0, OffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };
// The first four have fixed meanings; FirstTextInput is 4, the index of "Text", and everything
// from there on is text.
enum TextDisplayInputs { OffsetInput = 0, ColorInput, AlignmentInput, SizeInput, FirstTextInput };
// These indices follow the prototype's declarations, where the "Sprite Size" setting comes after
// four locals and so is local 4. The two retired places must stay declared, or that setting would
// move.
enum TextDisplayLocals { SpriteTextLocal = 0, FontRecordLocal, UnusedLocal, OldFaceLocal, SpriteSizeLocal };
constexpr const char* SpriteTextName = "TextDisplay Sprite";
// A block saved below this version has its font record rebuilt by UpgradeFontRecord on loading.
constexpr uint32_t TextDisplayVersion = 0x00020000;
constexpr uint32_t SpriteTextLeft = 2;
constexpr int DefaultTextSize = 10;
// Style is a set of bits, so a value of 3 asks for italic and underline together.
constexpr uint32_t ItalicStyle = 1;
constexpr uint32_t UnderlineStyle = 2;

// Stored in local 1 as raw bytes: 56 for the face and 4 each for weight and style make 64.
// Changing a field's size or order would make saved blocks read wrongly.
struct TextDisplayFont
{
    static constexpr int FaceNameSize = 56;
    char FaceName[FaceNameSize];
    int32_t Weight;
    uint32_t Style;

    // The face cut to 55 characters.
    static TextDisplayFont Make(const std::string& face, int32_t weight)
    {
        // The record starts out zeroed and the copy stops one byte short, so a face of 60
        // characters keeps its first 55 and still ends in a zero. It also leaves no style bits
        // set.
        TextDisplayFont font{};
        std::strncpy(font.FaceName, face.c_str(), FaceNameSize - 1);
        font.Weight = weight;
        return font;
    }
    // The face as saved, read within its bytes.
    std::string Face() const { return std::string(FaceName, strnlen(FaceName, FaceNameSize)); }
};
// ReadFontRecord and the load callback recognise a current record by this size alone, so an
// accidental change of layout has to stop the build.
static_assert(sizeof(TextDisplayFont) == 64, "the font of \"Text Display\" is saved as a 64-byte record");

constexpr const char* DefaultFace = "Arial";
constexpr int32_t NormalWeight = 400;

// The record in local 1; the default font for one of another size.
TextDisplayFont ReadFontRecord(OXBehavior& behavior)
{
    OXParameterLocal* local = behavior.GetLocalParameter(FontRecordLocal);
    const void* data = local ? local->GetReadDataPtr(0) : nullptr;
    // A missing record and one of a different size are treated alike, so a caller always gets a
    // usable font.
    if (!data || local->GetDataSize() != static_cast<int>(sizeof(TextDisplayFont)))
        return TextDisplayFont::Make(DefaultFace, NormalWeight);
    TextDisplayFont font;
    // Copied out instead of used in place, so the result does not depend on the parameter's
    // storage staying unchanged or being aligned for the struct.
    std::memcpy(&font, data, sizeof(font));
    return font;
}

void StoreFontRecord(OXBehavior& behavior, const TextDisplayFont& font)
{
    behavior.SetLocalParameterValue(FontRecordLocal, &font, static_cast<int>(sizeof(font)));
}

// Null when local 0 is empty or holds an object that is not a sprite text; the callers test for
// it.
OXSpriteText* DisplaySprite(OXBehavior& behavior)
{
    return OXSpriteText::Cast(behavior.GetLocalParameterObject(SpriteTextLocal));
}

// Older blocks kept the face as text in local 3 and typed locals 1 to 3
// otherwise; a record of another size is read as one of theirs.
void UpgradeFontRecord(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    // The old face has to be read before the loop below changes the type of local 3.
    const std::string oldFace = ParameterText(behavior.GetLocalParameter(OldFaceLocal));
    for (const auto& [local, type] : { std::pair{ FontRecordLocal, OXTYPE_BUFFER }, std::pair{ UnusedLocal, OXTYPE_NONE },
                                       std::pair{ OldFaceLocal, OXTYPE_NONE } })
        if (OXParameterLocal* parameter = behavior.GetLocalParameter(local))
            parameter->SetGUID(type);
    // Stored only after local 1 has become a buffer. Of the old font just the face survives;
    // weight 400 and no style are set for every upgraded block, and an empty face becomes Arial.
    StoreFontRecord(behavior, TextDisplayFont::Make(oldFace.empty() ? DefaultFace : oldFace, NormalWeight));
}

// Gives the sprite a fresh image of the size in the setting. The old slots are released first, so
// that repeated edits replace the image instead of adding to it.
void MakePicture(BlockAccess& block, OXSpriteText& sprite)
{
    const Nu2DVector size = block.Local(SpriteSizeLocal, Nu2DVector(320.0f, 32.0f));
    sprite.ReleaseAllSlots();
    sprite.CreateImage(static_cast<int>(size.x), static_cast<int>(size.y), 32, 0);
}

// Create and Load: the sprite text, taken back when local 0 still names the
// one this block made, so that a block loaded again leaves none behind.
void MakeDisplaySprite(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    // An id of 0 stands for no held object, which leads to a new sprite text being made.
    OXObject* held = behavior.GetLocalParameterObject(SpriteTextLocal);
    OXObject* object = BuildingBlocksShared::ReuseOrMakeCompanion(behavior, held ? held->GetID() : 0,
                                                                   OXSpriteText::ClassID, SpriteTextName);
    OXSpriteText* sprite = OXSpriteText::Cast(object);
    if (!sprite)
        return;
    sprite->SetClipToCamera(0);
    MakePicture(block, *sprite);
    // The sprite joins the current level when there is one; without a level it is still kept and
    // recorded in local 0.
    if (OXLevel* level = block.Context() ? block.Context()->GetCurrentLevel() : nullptr)
        level->AddObject(sprite);
    // Recorded last, and only for an object that passed the cast, since every later step finds the
    // sprite through this local.
    behavior.SetLocalParameterObject(SpriteTextLocal, sprite);
}

// Compares the text gathered from the inputs with what the sprite already shows and sets font and
// text again only when they differ or "On" has just arrived. The sprite itself is the only memory
// of the last text.
int TextDisplay(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXSpriteText* sprite = DisplaySprite(block.Behavior());
    const char* shown = sprite ? sprite->GetText() : nullptr;
    // Stays true only if the sprite already has a text and "On" does not arrive; only then can the
    // redraw below be skipped.
    bool kept = shown != nullptr;
    const std::string current = shown ? shown : "";
    // "Off" hides the sprite and ends the run before "On" is looked at, so it wins when both are
    // active. The sprite keeps its text.
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        if (sprite)
            sprite->Show(OX_HIDE);
        return BlockAccess::Done;
    }
    if (block.Take(OnInput)) {
        // "On" forces a full refresh even for an unchanged text. This is how a new colour,
        // alignment, size or font takes effect without a change of text.
        kept = false;
        block.Fire(ExitOnOutput);
        if (sprite)
            sprite->Show(OX_SHOW);
    }
    std::string text;
    // Each part is followed by a space, so "Score" and 10 give "Score 10 " with a space at the
    // end. The same string is what the sprite receives, so the comparison below still matches.
    GatherTexts(block.Behavior(), FirstTextInput, [&text](int, const std::string& part) { text += part + ' '; });
    // Without a sprite the block stays active, so its outputs and timing are the same as with one.
    if (!sprite)
        return BlockAccess::ActivateNextFrame;
    const Nu2DVector offset = block.Input(OffsetInput, Nu2DVector());
    Nu2DVector position;
    // The position is checked on each execution, apart from the text, so the sprite follows a
    // moving "Offset" without its text being set again. It is written only when it differs or
    // cannot be read.
    if (!sprite->GetPosition(position, 0) || position.x != offset.x || position.y != offset.y)
        sprite->SetPosition(offset, 0);
    // The early end for the usual frame, in which nothing changed; colour, alignment and size are
    // not compared here.
    if (kept && current == text)
        return BlockAccess::ActivateNextFrame;
    const NuColor color = block.Input(ColorInput, NuColor());
    const TextDisplayFont font = ReadFontRecord(block.Behavior());
    sprite->SetTextColor(color.ToARGB());
    sprite->SetAlign(block.Input(AlignmentInput, SpriteTextLeft));
    sprite->SetFont(font.Face().c_str(), block.Input(SizeInput, DefaultTextSize), font.Weight,
                    (font.Style & ItalicStyle) ? 1 : 0, (font.Style & UnderlineStyle) ? 1 : 0);
    // Set after colour, alignment and font, so that the text is the last change made. The next
    // execution reads it back through GetText to decide whether anything is new.
    sprite->SetText(text.c_str());
    return BlockAccess::ActivateNextFrame;
}

// A null scene counts as not shown, so callers can pass the current scene without testing it.
bool ScriptShownIn(OXBehavior& behavior, OXScene* scene)
{
    return scene && behavior.IsParentScriptActiveInScene(scene);
}

// Decides two things for the new scene: whether the sprite belongs to it and whether it is
// visible. A script active there always brings its sprite along, but shows it only if the block is
// running.
void FollowNewScene(BlockAccess& block, OXSpriteText& sprite)
{
    OXBehavior& behavior = block.Behavior();
    OXScene* scene = block.Context() ? block.Context()->GetCurrentScene() : nullptr;
    if (!scene)
        return;
    if (ScriptShownIn(behavior, scene)) {
        scene->AddObjectToScene(&sprite);
        if (behavior.IsActive())
            sprite.Show(OX_SHOW);
        return;
    }
    OXBeObject* owner = behavior.GetOwner();
    // With the script not active, the sprite's membership follows the owner's, so it stays beside
    // its owner; it is hidden in both cases.
    if (owner && owner->IsInScene(scene))
        scene->AddObjectToScene(&sprite);
    else
        scene->RemoveObjectFromScene(&sprite);
    sprite.Show(OX_HIDE);
}

// Create and Load first put the font record in order and then make the sprite; every other message
// needs an existing sprite and does nothing without one.
int TextDisplayCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    const uint32_t message = context.CallbackMessage;
    if (message == BlockCreateMessage)
        StoreFontRecord(behavior, TextDisplayFont::Make(DefaultFace, NormalWeight));
    if (message == OXCB_LOAD) {
        OXParameterLocal* record = behavior.GetLocalParameter(FontRecordLocal);
        // The size is tested besides the version, so a block with a current version but an
        // unusable record is repaired too.
        if (block.Version() < TextDisplayVersion || !record ||
            record->GetDataSize() != static_cast<int>(sizeof(TextDisplayFont)))
            UpgradeFontRecord(block);
    }
    if (message == BlockCreateMessage || message == OXCB_LOAD) {
        // These two messages return here, before the sprite is looked up, because they are the
        // ones that make it.
        MakeDisplaySprite(block);
        return OX_OK;
    }
    OXSpriteText* sprite = DisplaySprite(behavior);
    if (!sprite)
        return OX_OK;
    switch (message) {
    case OXCB_SETTINGSEDITED:
        // "Sprite Size" may have changed, so the image is made again at the new size.
        MakePicture(block, *sprite);
        // The manager is optional: a missing context, a missing manager or one of another type all
        // give null, and the notice is left out.
        if (auto* host = dynamic_cast<OXInterfaceModeManager*>(
                block.Context() ? block.Context()->GetManagerByGuid(INTERFACE_MODE_MANAGER_GUID) : nullptr))
            host->OnBehaviorRefreshed(&behavior, 0);
        break;
    case BlockDeleteMessage:
        // The local is cleared before the sprite is destroyed, so it never names an object that is
        // gone.
        behavior.SetLocalParameterObject(SpriteTextLocal, nullptr);
        block.Context()->DestroyObject(sprite);
        break;
    case OXCB_PAUSE:
    case OXCB_RESET:
    case OXCB_DEACTIVATESCRIPT:
        // Only the sprite is hidden; the block's own state is untouched, which lets the resume
        // case below decide by IsActive whether to show it again.
        sprite->Show(OX_HIDE);
        break;
    case OXCB_RESUME:
    case OXCB_ACTIVATESCRIPT:
        if (ScriptShownIn(behavior, block.Context()->GetCurrentScene()) && behavior.IsActive())
            sprite->Show(OX_SHOW);
        break;
    case OXCB_NEWSCENE:
        FollowNewScene(block, *sprite);
        break;
    default:
        break;
    }
    return OX_OK;
}

// "BitmapText Display".
enum BitmapTextPins {
    // The numbers are pin indices and follow the prototype's order; inputs and outputs are counted
    // separately, so both start at 0.
    OnResetInput = 0,
    BitmapOffInput = 1,
    CarriageReturnInput = 2,
    BitmapExitOnOutput = 0,
    BitmapExitOffOutput = 1,
    LineAddedOutput = 2,
};
// These hold for the current layout. In the older one index 4 is already the first text, so
// VerticalSpacingInput may be read only after HasCurrentLayout has returned true.
enum BitmapTextInputs { PositionInput = 0, SpacingInput, ScaleInput, TextAlignmentInput, VerticalSpacingInput };
// The "Font" setting is declared before the two locals and is therefore local 0.
enum BitmapTextLocals { FontSpriteLocal = 0, AccumulatedTextLocal, BitmapFontLocal };
// The current layout's first text; the older one, without "Vertical
// Spacing", starts one earlier.
constexpr int FirstBitmapText = 5;
constexpr int FirstOlderBitmapText = 4;
// This and the next value repeat the prototype's defaults; the vertical one also serves all blocks
// of the older layout, which have no such input.
constexpr int DefaultVerticalSpacing = 20;
constexpr int DefaultCharacterSpacing = 1;
enum TextAlignmentValue { AlignLeft = 1, AlignRight = 2, AlignCenter = 3 };
constexpr char LineBar = '|';

// The layouts are told apart by the pin count: a block with "Carriage Return" has three inputs,
// and 3 > 2; one without it has at most two.
bool HasCurrentLayout(const OXBehavior& behavior) { return behavior.GetInputCount() > CarriageReturnInput; }

// Joins the text inputs into one string. In the current layout a bar becomes a line break, so
// "a|b" is drawn as two lines; in the older layout the bar stays a character.
std::string GatherBitmapText(OXBehavior& behavior)
{
    const bool current = HasCurrentLayout(behavior);
    const int first = current ? FirstBitmapText : FirstOlderBitmapText;
    std::string text;
    GatherTexts(behavior, first, [&](int index, std::string part) {
        if (current)
            std::replace(part.begin(), part.end(), LineBar, '\n');
        // The space goes before each part except the one at the first index, so "Score" and 10
        // give "Score 10". If the first input is empty it is skipped and the next part still
        // brings its space: " 10".
        if (index != first)
            text += ' ';
        text += part;
    });
    return text;
}

std::string AccumulatedText(OXBehavior& behavior)
{
    return ParameterText(behavior.GetLocalParameter(AccumulatedTextLocal));
}

void SetAccumulatedText(OXBehavior& behavior, const std::string& text)
{
    // The size includes the closing zero, so even an empty text is stored as one byte and reads
    // back as empty.
    behavior.SetLocalParameterValue(AccumulatedTextLocal, text.c_str(), static_cast<int>(text.size()) + 1);
}

// False without a record.
bool ReadBitmapFont(OXBehavior& behavior, BitmapFont& font)
{
    // On false the caller's font is left as it was, so each caller decides what an absent record
    // means: a new scan, an empty font or no drawing.
    OXParameterLocal* local = behavior.GetLocalParameter(BitmapFontLocal);
    const void* data = local ? local->GetReadDataPtr(0) : nullptr;
    if (!data || local->GetDataSize() <= 0)
        return false;
    // The saved size is passed along because it tells FromSaved which form of record it has been
    // given.
    font = BitmapFont::FromSaved(data, local->GetDataSize());
    return true;
}

void StoreBitmapFont(OXBehavior& behavior, const BitmapFont& font)
{
    // The font is saved as its raw bytes, so its size and layout are part of the saved format.
    behavior.SetLocalParameterValue(BitmapFontLocal, &font, static_cast<int>(sizeof(font)));
}

OXSprite* FontSprite(OXBehavior& behavior) { return OXSprite::Cast(behavior.GetLocalParameterObject(FontSpriteLocal)); }

// Registered when the block is switched on or resumed, not on every frame, and taken away by
// RemoveBitmapDrawing. That call must name the same function and argument to match the
// registration.
void AddBitmapDrawing(OXRenderContext* renderContext, OXBehavior& behavior)
{
    if (renderContext)
        renderContext->AddPostSpriteRenderCallback(DrawBitmapText, BehaviorCallbackArgument(behavior), 0);
}

void RemoveBitmapDrawing(OXRenderContext* renderContext, OXBehavior& behavior)
{
    if (renderContext)
        renderContext->RemovePostSpriteRenderCallback(DrawBitmapText, BehaviorCallbackArgument(behavior));
}

// Maintains the accumulated text in local 1 and switches the drawing on and off; the glyphs are
// drawn by DrawBitmapText from that text. In the current layout a changed "Text" input appears
// only after "On/Reset" or "Carriage Return".
int BitmapTextDisplay(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    if (block.IsActive(BitmapOffInput)) {
        RemoveBitmapDrawing(block.RenderContext(), behavior);
        block.Consume(BitmapOffInput);
        // A pending "On/Reset" is dropped together with "Off", so the drawing just removed is not
        // started again by an input from the same moment.
        block.Consume(OnResetInput);
        block.Fire(BitmapExitOffOutput);
        return BlockAccess::Done;
    }
    bool reset = false;
    if (block.Take(OnResetInput)) {
        AddBitmapDrawing(block.RenderContext(), behavior);
        block.Fire(BitmapExitOnOutput);
        // Cleared before the carriage return is handled, so that when both inputs arrive together
        // the new text starts the display instead of joining the old lines.
        SetAccumulatedText(behavior, std::string());
        reset = true;
    }
    const bool current = HasCurrentLayout(behavior);
    const bool carriageReturn = current && block.IsActive(CarriageReturnInput);
    if (!current || carriageReturn || reset) {
        const std::string text = GatherBitmapText(behavior);
        if (carriageReturn) {
            block.Consume(CarriageReturnInput);
            block.Fire(LineAddedOutput);
            const std::string old = AccumulatedText(behavior);
            // The first line is stored without a break before it. With "a" stored and "b" gathered
            // the result is "a" and "b" on two lines. Lines pile up until the next "On/Reset".
            SetAccumulatedText(behavior, old.empty() ? text : old + '\n' + text);
        } else if (reset) {
            SetAccumulatedText(behavior, text);
        }
    }
    return BlockAccess::ActivateNextFrame;
}

// Splits the text at its line breaks and draws one line at a time. Position, spacing, scale and
// alignment are read at each draw, so unlike the text they take effect at once.
void DrawBitmapLines(BlockAccess& block, OXRenderContext& renderContext, const BitmapFont& font,
                     const std::string& text)
{
    const Nu2DVector position = block.Input(PositionInput, Nu2DVector());
    const int spacing = block.Input(SpacingInput, DefaultCharacterSpacing);
    const Nu2DVector scaleVector = block.Input(ScaleInput, Nu2DVector(1.0f, 1.0f));
    const float scale[2] = { scaleVector.x, scaleVector.y };
    const int alignment = block.Input(TextAlignmentInput, static_cast<int>(AlignLeft));
    const int verticalSpacing = HasCurrentLayout(block.Behavior())
                                    ? block.Input(VerticalSpacingInput, DefaultVerticalSpacing)
                                    : DefaultVerticalSpacing;
    const int x = TruncateToInt(position.x);
    // Kept as a float and cut to a pixel per line, while x is cut once for all lines.
    float y = position.y;
    size_t start = 0;
    while (start < text.size()) {
        // Without a further break, find returns its largest value and the minimum turns it into
        // the text's end. An empty line between two breaks still moves y down; a break at the very
        // end adds no line.
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        const int lineY = TruncateToInt(y);
        if (alignment == AlignLeft)
            font.Draw(&renderContext, line.c_str(), x, lineY, spacing, scale);
        else if (alignment == AlignRight)
            font.Draw(&renderContext, line.c_str(), x - font.GetTextWidth(line.c_str(), spacing, scale), lineY,
                      spacing, scale);
        else if (alignment == AlignCenter)
            font.Draw(&renderContext, line.c_str(), x - (font.GetTextWidth(line.c_str(), spacing, scale) >> 1),
                      lineY, spacing, scale);
        y += static_cast<float>(verticalSpacing);
        start = end + 1;
    }
}

// Pause, reset and deactivation give the marker columns back; resuming
// hides them again, so that filtering never shows them beside a glyph.
void ShowMarkers(BlockAccess& block, bool hide)
{
    // Without a saved font there are no marker columns to change, and nothing happens.
    BitmapFont font;
    if (ReadBitmapFont(block.Behavior(), font))
        font.SetSeparatorColumns(hide ? 1 : 0, block.Context());
}

void ScanFontSprite(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    OXSprite* sprite = FontSprite(behavior);
    if (!sprite)
        return;
    // The font sprite is only a source of glyphs and is hidden, so that the whole sheet does not
    // appear on screen.
    sprite->Show(OX_HIDE);
    BitmapFont font;
    if (!ReadBitmapFont(behavior, font))
        font = BitmapFont();
    // A record already made from this sprite is kept, so editing the settings without choosing
    // another font does not scan it again.
    if (font.Sprite == sprite->GetID())
        return;
    font.Create(sprite->GetID(), block.Context());
    StoreBitmapFont(behavior, font);
}

// A saved record of another size is upgraded; the sprite's id is taken
// from the setting, whose id the load remapped.
void LoadBitmapFont(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    OXSprite* sprite = FontSprite(behavior);
    BitmapFont font;
    // The sprite is scanned only when no record was saved; otherwise the saved glyph data is kept.
    if (!ReadBitmapFont(behavior, font) && sprite)
        font.Create(sprite->GetID(), block.Context());
    // An absent sprite is recorded as id 0, so the record does not go on naming an object from
    // before the load.
    font.Sprite = sprite ? sprite->GetID() : 0;
    if (sprite)
        sprite->Show(OX_HIDE);
    StoreBitmapFont(behavior, font);
}

int BitmapTextDisplayCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    OXScene* scene = block.Context() ? block.Context()->GetCurrentScene() : nullptr;
    switch (context.CallbackMessage) {
    case BlockCreateMessage:
        // An empty record is stored first, so local 2 holds one even when no font has been chosen
        // yet and the scan returns early.
        StoreBitmapFont(behavior, BitmapFont());
        ScanFontSprite(block);
        break;
    case OXCB_SETTINGSEDITED:
        ScanFontSprite(block);
        break;
    case OXCB_LOAD:
        LoadBitmapFont(block);
        break;
    case OXCB_PAUSE:
    case OXCB_RESET:
    case OXCB_DEACTIVATESCRIPT:
        ShowMarkers(block, false);
        // Only an active block can have its drawing registered by a run, so only then is it
        // removed; the markers are given back in either case.
        if (behavior.IsActive())
            RemoveBitmapDrawing(context.CurrentRenderContext, behavior);
        break;
    case OXCB_RESUME:
    case OXCB_ACTIVATESCRIPT:
        ShowMarkers(block, true);
        // The drawing returns only for a block that is still active and whose script runs in the
        // current scene.
        if (ScriptShownIn(behavior, scene) && behavior.IsActive())
            AddBitmapDrawing(context.CurrentRenderContext, behavior);
        break;
    case OXCB_DETACH:
        // Removed without asking whether the block is active, so no registration outlasts a
        // detached block.
        RemoveBitmapDrawing(context.CurrentRenderContext, behavior);
        break;
    case OXCB_NEWSCENE:
        if (!ScriptShownIn(behavior, scene))
            RemoveBitmapDrawing(context.CurrentRenderContext, behavior);
        else if (block.IsActive(OnResetInput))
            AddBitmapDrawing(context.CurrentRenderContext, behavior);
        break;
    default:
        break;
    }
    return OX_OK;
}

} // namespace

// The render callback behind AddBitmapDrawing. It runs outside the block's execution, so it finds
// the behaviour from the argument, reads the saved font and gives up quietly when the behaviour,
// the record or the sprite is missing.
void DrawBitmapText(OXRenderContext* renderContext, void* behaviorId)
{
    OXBehavior* behavior = BehaviorOfCallbackArgument(renderContext, behaviorId, BitmapTextDisplay);
    if (!behavior)
        return;
    BitmapFont font;
    if (!ReadBitmapFont(*behavior, font))
        return;
    OXSprite* sprite = SpriteOf(behavior->GetOXContext(), font.Sprite);
    if (!sprite)
        return;
    // The record lets the block's inputs be read as if it were executing, with this render
    // context.
    const OXBehaviorContext record = DrawingRecord(*behavior, renderContext);
    BlockAccess block(record);
    DrawBitmapLines(block, *renderContext, font.WithinSprite(*sprite), AccumulatedText(*behavior));
}

OXERROR CreateTextDisplayPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Text Display", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareInParameter("Offset", OXTYPE_2DVECTOR);
        prototype.DeclareInParameter("Color", OXTYPE_COLOR, "255,255,255,255");
        prototype.DeclareInParameter("Alignment", OXTYPE_SPRITETEXTALIGNMENT, "Left");
        prototype.DeclareInParameter("Size", OXTYPE_INT, "10");
        prototype.DeclareInParameter("Text", OXTYPE_STRING);
        // The four locals keep the places TextDisplayLocals gives them. The two of no type hold
        // indices 2 and 3, so that the setting declared after them is local 4.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_SPRITETEXT);
        const TextDisplayFont font = TextDisplayFont::Make(DefaultFace, NormalWeight);
        // A new block carries a valid 64-byte font record from the start, the same one the create
        // callback stores.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER, &font, static_cast<int>(sizeof(font)));
        prototype.DeclareLocalParameter(nullptr, OXTYPE_NONE);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_NONE);
        prototype.DeclareSetting("Sprite Size", OXTYPE_2DVECTOR, "320,25");
        prototype.SetBehaviorFlags(0x220);
        prototype.SetFunction(TextDisplay);
        prototype.SetBehaviorCallbackFct(TextDisplayCallback, AllCallbackMessages);
    });
}

OXERROR CreateBitmapTextDisplayPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BitmapText Display", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On/Reset");
        prototype.DeclareInput("Off");
        // The third input is also what marks the current layout for HasCurrentLayout; removing it
        // would make new blocks be read as older ones.
        prototype.DeclareInput("Carriage Return");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareOutput("Line Added");
        prototype.DeclareInParameter("Position", OXTYPE_2DVECTOR);
        prototype.DeclareInParameter("Character Spacing", OXTYPE_INT, "1");
        prototype.DeclareInParameter("Scale", OXTYPE_2DVECTOR, "1.0,1.0");
        prototype.DeclareInParameter("Alignment", OXTYPE_TEXTALIGNMENT, "Left");
        prototype.DeclareInParameter("Vertical Spacing", OXTYPE_INT, "20");
        // The sixth input parameter, index 5, which FirstBitmapText must match. A further fixed
        // parameter placed before it would shift where the texts begin.
        prototype.DeclareInParameter("Text", OXTYPE_STRING);
        prototype.DeclareSetting("Font", OXTYPE_SPRITE);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_STRING);
        const BitmapFont empty;
        // The size saved here is that of the current BitmapFont, the same one StoreBitmapFont
        // writes.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER, &empty, static_cast<int>(sizeof(empty)));
        prototype.SetBehaviorFlags(0x200);
        prototype.SetFunction(BitmapTextDisplay);
        prototype.SetBehaviorCallbackFct(BitmapTextDisplayCallback, AllCallbackMessages);
    });
}
