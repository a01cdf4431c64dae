/*
 * Captures typed text over many frames. "On" loads the reset text, each later run applies the
 * buffered keys through a TextInputEditor, and "Off" or an ending key stores the plain text and
 * stops. Between frames the state lives in two local parameters, the caret and a working text that
 * contains a marker character, so they must be written together. The callback sizes the working
 * buffer and has to run before the first capture; RunInputString limits the text to what that
 * buffer holds.
 */
#include "ToolboxInputString.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "BlockAccess.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXInputManager.h"
#include "OXParameterLocal.h"
#include "TextInputEditor.h"
#include "TextInputKeys.h"

namespace {

enum Inputs { OnInput = 0, OffInput };
enum Outputs { OnOutput = 0, OffOutput, UpdatedOutput };
enum InputParameters { ResetStringParameter = 0, EndKeyParameter };
enum OutputParameters { StringOutput = 0, WithoutCaretOutput, KeyOutput };
// Settings and unnamed locals share one numbering in order of declaration: the five settings take
// 0 to 4, the caret 5 and the working text 6.
enum Locals {
    MaxSizeSetting = 0,
    RepetitionSetting,
    MultilineSetting,
    DisabledSectionsSetting,
    UseCaretSetting,
    CaretLocal,
    WorkingTextLocal,
};

// Used only when the setting cannot be read; the declared default is 512.
constexpr int UnreadableMaxSize = 32;
// The marker and the terminator beside the characters.
constexpr int WorkingTextExtra = 2;

// At least 1, so that the buffer has room for one character and the caret limit maxSize - 1 does
// not fall below 0.
int MaxSizeSettingOf(const BlockAccess& block) { return std::max(block.Local(MaxSizeSetting, UnreadableMaxSize), 1); }

// The working text's buffer, as the last callback sized it.
struct WorkingText
{
    OXParameterLocal* Local = nullptr;
    int BufferSize = 0;

    std::string Read() const
    {
        const auto* data = static_cast<const char*>(Local->GetReadDataPtr(1));
        // The length search stops at the buffer's end, so a text without a terminator is not read
        // past it.
        return std::string(data, strnlen(data, static_cast<size_t>(BufferSize)));
    }
    // Written whole and zero-filled, so the buffer keeps its size.
    void Write(const std::string& text) const
    {
        std::vector<char> buffer(static_cast<size_t>(BufferSize), 0);
        // Copies at most one byte less than the buffer, so the last byte stays zero and ends the
        // text.
        std::memcpy(buffer.data(), text.data(), std::min(text.size(), buffer.size() - 1));
        Local->SetValue(buffer.data(), BufferSize);
    }
    // The characters the buffer holds room for beside the marker and the terminator.
    int Capacity() const { return BufferSize - WorkingTextExtra; }
};

// Must succeed before Read or Write is used, since both rely on Local and BufferSize. A buffer
// below 3 bytes is refused: one character, the marker and the terminator are the least.
bool FindWorkingText(OXBehavior& behavior, WorkingText& working)
{
    working.Local = behavior.GetLocalParameter(WorkingTextLocal);
    if (!working.Local || !working.Local->GetReadDataPtr(1))
        return false;
    working.BufferSize = working.Local->GetDataSize();
    return working.Capacity() >= 1;
}

// Removes each marker character, wherever it stands. Needed on "Off", where the text comes
// straight from the buffer and not from an editor.
std::string WithoutMarker(const std::string& text)
{
    std::string plain = text;
    plain.erase(std::remove(plain.begin(), plain.end(), TextInputEditor::Marker), plain.end());
    return plain;
}

// Stores the text without a marker and puts the caret back to 0. The caller passes text that is
// already plain.
int EndCapture(BlockAccess& block, const WorkingText& working, const std::string& text, int output)
{
    working.Write(text);
    block.SetLocal(CaretLocal, 0);
    block.SetOutputText(StringOutput, text.c_str());
    block.Fire(output);
    return BlockAccess::Done;
}

int StartCapture(BlockAccess& block, OXInputManager& input, const WorkingText& working, int maxSize)
{
    input.EnableKeyRepeat(block.BoolLocal(RepetitionSetting, true) ? 1 : 0);
    const std::string reset = block.TextInput(ResetStringParameter);
    block.SetOutputText(WithoutCaretOutput, reset.c_str());
    std::string text = reset;
    int caret = static_cast<int>(text.size());
    // A reset text that fills the limit is cut to it and the caret is set before its last
    // character: with a limit of 5, "abcdefg" becomes "abcde" with the caret at 4. A shorter text
    // has the caret at its end.
    if (static_cast<int>(text.size()) >= maxSize) {
        text.resize(static_cast<size_t>(maxSize));
        caret = maxSize - 1;
    }
    const TextInputEditor editor(text, caret, maxSize, false);
    working.Write(editor.WithMarker());
    // Taken from the editor, not from the local variable, so that it agrees with the marker just
    // written.
    block.SetLocal(CaretLocal, editor.Caret());
    const bool useCaret = block.BoolLocal(UseCaretSetting, false);
    block.SetOutputText(StringOutput, (useCaret ? editor.WithMarker() : editor.Text()).c_str());
    block.Fire(OnOutput);
    return BlockAccess::ActivateNextFrame;
}

int Capture(BlockAccess& block, OXInputManager& input, const WorkingText& working, int maxSize)
{
    const bool multiline = block.BoolLocal(MultilineSetting, false);
    // Without "Multiline" the end key is 0, which the test passed to ApplyKeyBuffer treats as no
    // end key.
    const int endKey = multiline ? block.Input(EndKeyParameter, 0) : 0;
    const int disabled = block.Local(DisabledSectionsSetting, 0);
    const int count = input.GetKeyBufferCount();
    // A frame without keys returns before the working text is read and parsed.
    if (count <= 0)
        return BlockAccess::ActivateNextFrame;
    // The editor lives for one run only and is rebuilt from the marked text and the stored caret.
    TextInputEditor editor =
        TextInputEditor::FromWorkingText(working.Read(), block.Local(CaretLocal, 0), maxSize, multiline);
    const TextInputKeys keys = ApplyKeyBuffer(block, input, KeyOutput, editor, disabled,
                                              [endKey](int key) { return endKey != 0 && key == endKey; });
    // Checked before Changed, so characters typed in the same frame ahead of the ending key are
    // still stored by EndCapture.
    if (keys.Ended)
        return EndCapture(block, working, editor.Text(), OffOutput);
    // Keys that alter nothing leave the stored text alone and do not fire "Updated String".
    if (!keys.Changed)
        return BlockAccess::ActivateNextFrame;
    working.Write(editor.WithMarker());
    block.SetLocal(CaretLocal, editor.Caret());
    const bool useCaret = block.BoolLocal(UseCaretSetting, false);
    block.SetOutputText(StringOutput, (useCaret ? editor.WithMarker() : editor.Text()).c_str());
    block.SetOutputText(WithoutCaretOutput, editor.Text().c_str());
    block.Fire(UpdatedOutput);
    return BlockAccess::ActivateNextFrame;
}

int RunInputString(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    WorkingText working;
    if (!FindWorkingText(*context.Behavior, working))
        return BlockAccess::ParameterError;
    // A "Max Size" larger than the buffer the last callback made waits for
    // the next callback: the text never grows beyond its buffer.
    const int maxSize = std::min(MaxSizeSettingOf(block), working.Capacity());
    auto* input = block.Find<OXInputManager>(INPUT_MANAGER_GUID);
    if (!input) {
        if (context.Context)
            context.Context->OutputToConsole("Can't get the Input Manager", 1);
        return OXBR_NOFUNCTION;
    }
    // "Off" is handled before "On"; when both are active, "On" is not taken in this run.
    if (block.Take(OffInput)) {
        // Key repeat is switched off only if the setting says this block switched it on.
        if (block.BoolLocal(RepetitionSetting, true))
            input->EnableKeyRepeat(0);
        return EndCapture(block, working, WithoutMarker(working.Read()), OffOutput);
    }
    if (block.Take(OnInput))
        return StartCapture(block, *input, working, maxSize);
    return Capture(block, *input, working, maxSize);
}

int InputStringCallback(const OXBehaviorContext& context)
{
    switch (context.CallbackMessage) {
    case OXCB_ATTACH:
    case OXCB_LOAD:
    case OXCB_SETTINGSEDITED:
        break;
    default:
        return 0;
    }
    if (!context.Behavior)
        return 0;
    BlockAccess block(context);
    OXBehavior& behavior = *context.Behavior;
    behavior.EnableInputParameter(EndKeyParameter, block.BoolLocal(MultilineSetting, false) ? 1 : 0);
    // For a "Max Size" of 512 this is 514 zero bytes. Writing them both sizes the buffer and
    // empties the text, so a change of settings discards what was typed, and the caret has to
    // return to 0 with it.
    const std::vector<char> empty(static_cast<size_t>(MaxSizeSettingOf(block) + WorkingTextExtra), 0);
    behavior.SetLocalParameterValue(WorkingTextLocal, empty.data(), static_cast<int>(empty.size()));
    behavior.SetOutputParameterValue(StringOutput, empty.data(), static_cast<int>(empty.size()));
    block.SetLocal(CaretLocal, 0);
    return 0;
}

} // namespace

OXERROR CreateInputStringPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF InputString", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("On");
        prototype.DeclareOutput("Off");
        prototype.DeclareOutput("Updated String");
        prototype.DeclareInParameter("Reset String", OXTYPE_STRING);
        prototype.DeclareInParameter("End Key", OXTYPE_KEYBOARDKEY);
        prototype.DeclareOutParameter("String", OXTYPE_STRING);
        prototype.DeclareOutParameter("StringWithoutCaret", OXTYPE_STRING);
        prototype.DeclareOutParameter("Key", OXTYPE_KEYBOARDKEY);
        prototype.DeclareSetting("Max Size", OXTYPE_INT, "512");
        prototype.DeclareSetting("Keyboard Repetition", OXTYPE_BOOL, "TRUE");
        prototype.DeclareSetting("Multiline", OXTYPE_BOOL, "FALSE");
        prototype.DeclareSetting("Disable Keyboard Section", BF_KEYBOARD_SECTION_TYPE_GUID, "0");
        prototype.DeclareSetting("Use Caret", OXTYPE_BOOL, "FALSE");
        // The two unnamed locals must follow the settings, caret first, to match CaretLocal and
        // WorkingTextLocal.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_INT, "0");
        prototype.DeclareLocalParameter(nullptr, OXTYPE_STRING);
        prototype.SetFunction(RunInputString);
        prototype.SetBehaviorCallbackFct(InputStringCallback, AllCallbackMessages);
    });
}
