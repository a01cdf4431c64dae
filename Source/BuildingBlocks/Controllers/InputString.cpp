// "Input String": a line editor fed by the input manager's key events.
#include <cstring>
#include <vector>

#include "ControllersDeclarations.h"
#include "ControllersPlugin.h"
#include "InputBlocks.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXInputManager.h"
#include "OXParameterLocal.h"
#include "TextInputEditor.h"
#include "TextInputKeys.h"

namespace {

// Pins and parameters are addressed by number, in the order CreateInputStringPrototype declares
// them. A change of order there must be made here too.
constexpr int OnInput = 0;
constexpr int OffInput = 1;
constexpr int OnOutput = 0;
constexpr int OffOutput = 1;
constexpr int UpdatedOutput = 2;
constexpr int ResetStringInput = 0;
constexpr int EndKeyInput = 1;
constexpr int StringOutput = 0;
constexpr int KeyOutput = 1;

// These index both InputStringLocals and the behaviour's own local parameters, so table, constants
// and prototype must keep one order.
constexpr int MaxSizeLocal = 0;
constexpr int RepetitionLocal = 1;
constexpr int MultilineLocal = 2;
constexpr int SectionsLocal = 3;
constexpr int UseCaretLocal = 4;
constexpr int CaretLocal = 5;
constexpr int BufferLocal = 6;
constexpr int EditingLocal = 7;
// The limit used when the "Max Size" setting cannot be read; it is not the setting's default,
// which is 512.
constexpr int UnreadableMaxSize = 32;

struct LocalDescription
{
    const char* Name;
    OXGUID Type;
    const char* Default;
};

// The first five rows are settings shown by name; the last three are unnamed locals that hold the
// caret, the text and the editing flag between frames. A null default means that no initial value
// is given.
constexpr LocalDescription InputStringLocals[] = {
    { "Max Size", OXTYPE_INT, "512" },     { "Keyboard Repetition", OXTYPE_BOOL, "TRUE" },
    { "Multiline", OXTYPE_BOOL, "FALSE" }, { "Disable Keyboard Section", CONTROLLERS_TYPE_KEYBOARDSECTION, "0" },
    { "Use Caret", OXTYPE_BOOL, "FALSE" }, { nullptr, OXTYPE_INT, "0" },
    { nullptr, OXTYPE_STRING, nullptr },   { nullptr, OXTYPE_BOOL, "FALSE" },
};

int MaxSizeOf(const BlockAccess& block) { return block.Local(MaxSizeLocal, UnreadableMaxSize); }

// The characters of a stored buffer or a reset text up to its terminator
// or its end, every mark dropped.
std::string PlainText(const char* buffer, int length)
{
    // Dropping the mark lets a buffer written by StoreEditor be read back, and makes the stored
    // caret count plain characters only. A null buffer gives an empty text.
    std::string text;
    for (int index = 0; buffer && index < length && buffer[index]; ++index)
        if (buffer[index] != TextInputEditor::Marker)
            text += buffer[index];
    return text;
}

// The stored buffer and caret, made sound whatever they hold: the text cut
// to Max Size, the caret within its shapes.
TextInputEditor LoadEditor(const BlockAccess& block, bool multiline)
{
    // The editor object lives for one call only; the locals carry the text and caret from frame to
    // frame.
    OXParameterLocal* buffer = block.Behavior().GetLocalParameter(BufferLocal);
    const char* text = buffer ? static_cast<const char*>(buffer->GetReadDataPtr(0)) : nullptr;
    return TextInputEditor(PlainText(text, buffer ? buffer->GetDataSize() : 0), block.Local(CaretLocal, 0),
                           MaxSizeOf(block), multiline);
}

// A text longer than Max Size is cut with the caret on its last character,
// else the caret stands after the text.
TextInputEditor ResetEditor(const std::string& text, int maxSize)
{
    return TextInputEditor(text, static_cast<int>(text.size()), maxSize, false);
}

// The buffer is Max Size + 2 bytes: the text, the mark and the terminator.
void StoreEditor(BlockAccess& block, const TextInputEditor& editor)
{
    if (OXParameterLocal* buffer = block.Behavior().GetLocalParameter(BufferLocal)) {
        // With a Max Size of 512 this is 514 zeroed bytes: up to 512 characters and the mark are
        // copied in, which leaves at least one zero as the terminator. The whole buffer is stored,
        // so nothing of a longer earlier text remains.
        std::vector<char> bytes(static_cast<size_t>(editor.MaxSize()) + 2, '\0');
        const std::string text = editor.WithMarker();
        std::memcpy(bytes.data(), text.data(), text.size());
        buffer->SetValue(bytes.data(), static_cast<int>(bytes.size()));
    }
    // Stored together with the text, because the caret is an index into it.
    block.SetLocal(CaretLocal, editor.Caret());
}

// With "Use Caret" the mark goes out too, for a text display to draw.
void Publish(BlockAccess& block, const TextInputEditor& editor)
{
    block.SetOutputText(StringOutput,
                        (block.BoolLocal(UseCaretLocal, false) ? editor.WithMarker() : editor.Text()).c_str());
}

// Behaviours saved before the block kept its text in locals.
void UpgradeLegacyLocals(BlockAccess& block)
{
    // A missing buffer local is what identifies an old behaviour, so this does nothing for one
    // already upgraded.
    OXBehavior& behavior = block.Behavior();
    if (behavior.GetLocalParameter(BufferLocal))
        return;
    if (block.Context())
        block.Context()->OutputToConsoleEx("The behavior Input String is not compatible with the version 1.0");
    // Starts at the number of locals the behaviour already has, so those keep their values and
    // only the missing tail is created. With five locals present, numbers 5, 6 and 7 are added.
    for (int index = behavior.GetLocalParameterCount(); index <= EditingLocal; ++index) {
        const LocalDescription& description = InputStringLocals[index];
        OXParameterLocal* local = behavior.CreateLocalParameter(description.Name, description.Type);
        if (local && description.Default)
            local->SetStringValue(description.Default);
    }
    // Comes last because it writes the buffer and caret locals the loop has just created.
    StoreEditor(block, ResetEditor(std::string(), MaxSizeOf(block)));
}

int SwitchOff(BlockAccess& block, OXInputManager& input)
{
    // Undoes the key repeat that SwitchOn enabled, and only when the setting asked for it.
    if (block.BoolLocal(RepetitionLocal, true))
        input.EnableKeyRepeat(0);
    // The flag is set by SwitchOn, so "Off" on a block that was never switched on leaves the
    // output string as it is. The text goes out without the mark, even with "Use Caret".
    if (block.BoolLocal(EditingLocal, false)) {
        block.SetOutputText(StringOutput, LoadEditor(block, false).Text().c_str());
        block.SetLocal(EditingLocal, 0);
    }
    block.Switch(OffInput, OffOutput);
    return BlockAccess::Done;
}

int SwitchOn(BlockAccess& block, OXInputManager& input)
{
    block.SetLocal(EditingLocal, 1);
    input.EnableKeyRepeat(block.Local(RepetitionLocal, 1));
    // "On" is used up here so that the following frames reach Edit; if it stayed active, each
    // frame would start again from the reset text.
    block.Consume(OnInput);
    // The text passes through PlainText because it may itself contain the mark character.
    const std::string text = block.TextInput(ResetStringInput);
    const TextInputEditor editor =
        ResetEditor(PlainText(text.c_str(), static_cast<int>(text.size())), MaxSizeOf(block));
    StoreEditor(block, editor);
    Publish(block, editor);
    block.Fire(OnOutput);
    return BlockAccess::ActivateNextFrame;
}

// A single-line text ends on Return or the keypad's Enter. In a multiline text those two keys do
// not end the input unless one of them is chosen as "End Key", and an "End Key" of 0 matches no
// key, so only "Off" stops the block.
bool EndsInput(int key, bool multiline, int endKey)
{
    if (multiline)
        return endKey != 0 && endKey == key;
    return key == TextInputEditor::Return || key == TextInputEditor::KeypadEnter;
}

int Edit(BlockAccess& block, OXInputManager& input)
{
    const bool multiline = block.BoolLocal(MultilineLocal, false);
    const int endKey = multiline ? block.Input(EndKeyInput, 0) : 0;
    const int sections = block.Local(SectionsLocal, 0);
    const int count = input.GetKeyBufferCount();
    // With no key events there is nothing to edit, so the stored text is neither loaded nor
    // written.
    if (count < 1)
        return BlockAccess::ActivateNextFrame;
    TextInputEditor editor = LoadEditor(block, multiline);
    const TextInputKeys keys = ApplyKeyBuffer(block, input, KeyOutput, editor, sections,
                                              [&](int key) { return EndsInput(key, multiline, endKey); });
    // Tested before Changed, since characters typed ahead of the end key in the same frame must
    // still be stored and sent out. The final text carries no mark.
    if (keys.Ended) {
        StoreEditor(block, editor);
        block.SetOutputText(StringOutput, editor.Text().c_str());
        block.Fire(OffOutput);
        return BlockAccess::Done;
    }
    if (!keys.Changed)
        return BlockAccess::ActivateNextFrame;
    StoreEditor(block, editor);
    Publish(block, editor);
    // "Updated String" is output 2. A block with just two outputs does not have it, and signals
    // each change on "Off" instead.
    block.Fire(block.OutputCount() > UpdatedOutput ? UpdatedOutput : OffOutput);
    return BlockAccess::ActivateNextFrame;
}

int InputString(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Must run before the locals are read, as the functions below rely on the buffer, caret and
    // editing locals.
    UpgradeLegacyLocals(block);
    OXInputManager* input = FindInputManager(block);
    if (!input)
        return BlockAccess::NoFunction;
    // "Off" is tested first, so it wins when both pins are active in one frame. With neither
    // active, the block is in a later frame of a running edit.
    if (block.IsActive(OffInput))
        return SwitchOff(block, *input);
    if (block.IsActive(OnInput))
        return SwitchOn(block, *input);
    return Edit(block, *input);
}

// Creation, reset and load empty the text and clear the editing flag. Edited settings keep the
// text and fit it to the new Max Size; other messages are ignored.
int InputStringCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const uint32_t message = context.CallbackMessage;
    const bool restart = message == InputBlockCreateMessage || message == OXCB_RESET || message == OXCB_LOAD;
    if (!restart && message != OXCB_SETTINGSEDITED)
        return 0;
    if (restart)
        block.SetLocal(EditingLocal, 0);
    OXBehavior& behavior = block.Behavior();
    // "End Key" has a use only in multiline mode, so the parameter is enabled and disabled with
    // that setting.
    behavior.EnableInputParameter(EndKeyInput, block.Local(MultilineLocal, 0));
    if (OXParameterLocal* buffer = behavior.GetLocalParameter(BufferLocal)) {
        const int maxSize = MaxSizeOf(block);
        if (restart) {
            StoreEditor(block, ResetEditor(std::string(), maxSize));
        } else {
            // Copied out first, because StoreEditor overwrites the buffer this text is read from.
            // With 600 characters and Max Size lowered to 100, the caret becomes 99; a text that
            // still fits keeps its stored caret.
            const std::string text =
                PlainText(static_cast<const char*>(buffer->GetReadDataPtr(0)), buffer->GetDataSize());
            // A text longer than Max Size is cut with the caret on its last character.
            const int caret = static_cast<int>(text.size()) > maxSize ? maxSize - 1 : block.Local(CaretLocal, 0);
            StoreEditor(block, TextInputEditor(text, caret, maxSize, false));
        }
    }
    return 0;
}

} // namespace

OXERROR CreateInputStringPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Input String", [](OXBehaviorPrototype& prototype) {
        // Comes first so that "On" and "Off" become inputs 0 and 1.
        DeclareOnOff(prototype);
        prototype.DeclareOutput("On");
        prototype.DeclareOutput("Off");
        prototype.DeclareOutput("Updated String");
        prototype.DeclareInParameter("Reset String", OXTYPE_STRING);
        prototype.DeclareInParameter("End Key", OXTYPE_KEYBOARDKEY);
        prototype.DeclareOutParameter("String", OXTYPE_STRING);
        prototype.DeclareOutParameter("Key", OXTYPE_KEYBOARDKEY);
        // Settings are declared before the plain locals, giving them the numbers 0 to 4 and the
        // locals 5 to 7, as the constants above expect.
        for (int index = 0; index < 5; ++index) {
            const LocalDescription& local = InputStringLocals[index];
            prototype.DeclareSetting(local.Name, local.Type, local.Default);
        }
        for (int index = 5; index <= EditingLocal; ++index) {
            const LocalDescription& local = InputStringLocals[index];
            prototype.DeclareLocalParameter(local.Name, local.Type, local.Default);
        }
        prototype.SetFunction(InputString);
        prototype.SetBehaviorCallbackFct(InputStringCallback, AllCallbackMessages);
    });
}
