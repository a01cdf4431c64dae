// "Input String": a line editor fed by the input manager's key events.
#include <cstring>
#include <vector>

#include "ControllersDeclaration.h"
#include "ControllersDeclarations.h"
#include "ControllersPlugin.h"
#include "InputBlockAccess.h"
#include "InputStringEditor.h"
#include "NuKeyboard.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXInputManager.h"

namespace {

constexpr OXGUID InputStringGuid(0x693E7E4B, 0x100104C4);

constexpr int OnInput = 0;
constexpr int OffInput = 1;
constexpr int OnOutput = 0;
constexpr int OffOutput = 1;
constexpr int UpdatedOutput = 2;
constexpr int ResetStringInput = 0;
constexpr int EndKeyInput = 1;
constexpr int StringOutput = 0;
constexpr int KeyOutput = 1;

constexpr int MaxSizeLocal = 0;
constexpr int RepetitionLocal = 1;
constexpr int MultilineLocal = 2;
constexpr int SectionsLocal = 3;
constexpr int UseCaretLocal = 4;
constexpr int CaretLocal = 5;
constexpr int BufferLocal = 6;
constexpr int EditingLocal = 7;
constexpr int UnreadableMaxSize = 32;

// "Keyboard Section" bits.
constexpr int NumPadSection = 1;
constexpr int ArrowsSection = 2;

// Scan codes.
constexpr int BackspaceKey = 14;
constexpr int ReturnKey = 28;
constexpr int KeypadEnterKey = 156;
constexpr int HomeKey = 199;
constexpr int PageUpKey = 201;
constexpr int LeftKey = 203;
constexpr int RightKey = 205;
constexpr int EndKey = 207;
constexpr int PageDownKey = 209;
constexpr int DeleteKey = 211;
constexpr char EscapeCharacter = 27;

struct KeypadCharacter
{
    int Key;
    char Character;
};

constexpr KeypadCharacter KeypadCharacters[] = {
    { 55, '*' }, { 71, '7' }, { 72, '8' }, { 73, '9' }, { 74, '-' }, { 75, '4' },
    { 76, '5' }, { 77, '6' }, { 78, '+' }, { 79, '1' }, { 80, '2' }, { 81, '3' },
    { 82, '0' }, { 83, '.' }, { 141, '=' }, { 179, ',' }, { 181, '/' },
};

struct LocalDescription
{
    const char* Name;
    OXGUID Type;
    const char* Default;
};

constexpr LocalDescription InputStringLocals[] = {
    { "Max Size", OXTYPE_INT, "512" },
    { "Keyboard Repetition", OXTYPE_BOOL, "TRUE" },
    { "Multiline", OXTYPE_BOOL, "FALSE" },
    { "Disable Keyboard Section", CONTROLLERS_TYPE_KEYBOARDSECTION, "0" },
    { "Use Caret", OXTYPE_BOOL, "FALSE" },
    { nullptr, OXTYPE_INT, "0" },
    { nullptr, OXTYPE_STRING, nullptr },
    { nullptr, OXTYPE_BOOL, "FALSE" },
};

int MaxSizeOf(OXBehavior& behavior) { return LocalValue(behavior, MaxSizeLocal, UnreadableMaxSize); }

// The stored buffer and caret, made sound.
InputStringEditor LoadEditor(OXBehavior& behavior)
{
    InputStringEditor editor(MaxSizeOf(behavior));
    OXParameterLocal* buffer = behavior.GetLocalParameter(BufferLocal);
    const char* text = buffer ? static_cast<const char*>(buffer->GetReadDataPtr(0)) : nullptr;
    editor.Load(text, buffer ? buffer->GetDataSize() : 0, LocalValue(behavior, CaretLocal, 0));
    return editor;
}

// The buffer is Max Size + 2 bytes: the text, the mark and the terminator.
void StoreEditor(OXBehavior& behavior, const InputStringEditor& editor)
{
    if (OXParameterLocal* buffer = behavior.GetLocalParameter(BufferLocal)) {
        std::vector<char> bytes(static_cast<size_t>(editor.MaxSize()) + 2, '\0');
        const std::string text = editor.Buffer();
        std::memcpy(bytes.data(), text.data(), text.size());
        buffer->SetValue(bytes.data(), static_cast<int>(bytes.size()));
    }
    const int caret = editor.Caret();
    behavior.SetLocalParameterValue(CaretLocal, &caret, static_cast<int>(sizeof(caret)));
}

void PublishText(OXBehavior& behavior, const std::string& text)
{
    behavior.SetOutputParameterValue(StringOutput, text.c_str(), static_cast<int>(text.size()) + 1);
}

// With "Use Caret" the mark goes out too, for a text display to draw.
void Publish(OXBehavior& behavior, const InputStringEditor& editor)
{
    PublishText(behavior, LocalValue(behavior, UseCaretLocal, 0) ? editor.Buffer() : editor.Text());
}

// Behaviours saved before the block kept its text in locals.
void UpgradeLegacyLocals(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    if (behavior.GetLocalParameter(BufferLocal))
        return;
    if (context.Context)
        context.Context->OutputToConsoleEx("The behavior Input String is not compatible with the version 1.0");
    for (int index = behavior.GetLocalParameterCount(); index <= EditingLocal; ++index) {
        const LocalDescription& description = InputStringLocals[index];
        OXParameterLocal* local = behavior.CreateLocalParameter(description.Name, description.Type);
        if (local && description.Default)
            local->SetStringValue(description.Default);
    }
    StoreEditor(behavior, InputStringEditor(MaxSizeOf(behavior)));
}

void SetEditing(OXBehavior& behavior, int editing)
{
    behavior.SetLocalParameterValue(EditingLocal, &editing, static_cast<int>(sizeof(editing)));
}

int SwitchOff(OXBehavior& behavior, OXInputManager& input)
{
    if (LocalValue(behavior, RepetitionLocal, 1))
        input.EnableKeyRepeat(0);
    if (LocalValue(behavior, EditingLocal, 0)) {
        PublishText(behavior, LoadEditor(behavior).Text());
        SetEditing(behavior, 0);
    }
    behavior.ActivateInput(OffInput, 0);
    behavior.ActivateOutput(OffOutput, 1);
    return OXBR_OK;
}

int SwitchOn(OXBehavior& behavior, OXInputManager& input)
{
    SetEditing(behavior, 1);
    input.EnableKeyRepeat(LocalValue(behavior, RepetitionLocal, 1));
    behavior.ActivateInput(OnInput, 0);
    OXParameterIn* reset = behavior.GetInputParameter(ResetStringInput);
    OXParameter* source = reset ? reset->ResolveSource() : nullptr;
    const char* value = source ? static_cast<const char*>(source->GetReadDataPtr(1)) : nullptr;
    // The text within its value, terminated or not.
    const std::string text = value ? std::string(value, strnlen(value, static_cast<size_t>(source->GetDataSize())))
                                   : std::string();
    InputStringEditor editor(MaxSizeOf(behavior));
    editor.Reset(text.c_str());
    StoreEditor(behavior, editor);
    Publish(behavior, editor);
    behavior.ActivateOutput(OnOutput, 1);
    return OXBR_ACTIVATENEXTFRAME;
}

const KeypadCharacter* KeypadCharacterOf(int key)
{
    for (const KeypadCharacter& entry : KeypadCharacters)
        if (entry.Key == key)
            return &entry;
    return nullptr;
}

bool IsArrowKey(int key)
{
    return key == LeftKey || key == RightKey || key == HomeKey || key == PageUpKey || key == EndKey ||
           key == PageDownKey;
}

// One press, ending keys excepted; whether the text or the caret changed.
bool ApplyKey(InputStringEditor& editor, OXInputManager& input, int key, bool multiline, int sections)
{
    const bool numPad = KeypadCharacterOf(key) || key == KeypadEnterKey;
    if ((numPad && (sections & NumPadSection)) || (IsArrowKey(key) && (sections & ArrowsSection)))
        return false;
    if (const KeypadCharacter* keypad = KeypadCharacterOf(key))
        return editor.Insert(keypad->Character);
    switch (key) {
    case BackspaceKey:
        return editor.Backspace();
    case DeleteKey:
        return editor.Delete();
    case ReturnKey:
    case KeypadEnterKey:
        return editor.InsertNewline();
    case LeftKey:
        return editor.Left();
    case RightKey:
        return editor.Right();
    case HomeKey:
        return editor.Home(multiline);
    case PageUpKey:
        return editor.PageUp();
    case EndKey:
        return editor.End(multiline);
    case PageDownKey:
        return editor.PageDown();
    default:
        break;
    }
    const char character = NuScanCodeToAscii(static_cast<unsigned>(key), input.GetKeyboardState());
    // A mark typed as a character would make a second caret.
    if (character == 0 || character == EscapeCharacter || character == InputStringEditor::Mark)
        return false;
    if (character == '\n')
        return editor.InsertNewline();
    return editor.Insert(character);
}

bool EndsInput(int key, bool multiline, int endKey)
{
    if (multiline)
        return endKey != 0 && endKey == key;
    return key == ReturnKey || key == KeypadEnterKey;
}

int Edit(OXBehavior& behavior, OXInputManager& input)
{
    const bool multiline = LocalValue(behavior, MultilineLocal, 0) != 0;
    const int endKey = multiline ? InputValue(behavior, EndKeyInput, 0) : 0;
    const int sections = LocalValue(behavior, SectionsLocal, 0);
    const int count = input.GetKeyBufferCount();
    if (count < 1)
        return OXBR_ACTIVATENEXTFRAME;
    InputStringEditor editor = LoadEditor(behavior);
    bool changed = false;
    for (int index = 0; index < count; ++index) {
        int key = 0;
        if (input.GetKeyFromBuffer(index, &key) != 1)
            continue;
        SetOutputValue(behavior, KeyOutput, key);
        if (EndsInput(key, multiline, endKey)) {
            StoreEditor(behavior, editor);
            PublishText(behavior, editor.Text());
            behavior.ActivateOutput(OffOutput, 1);
            return OXBR_OK;
        }
        changed |= ApplyKey(editor, input, key, multiline, sections);
    }
    if (!changed)
        return OXBR_ACTIVATENEXTFRAME;
    StoreEditor(behavior, editor);
    Publish(behavior, editor);
    behavior.ActivateOutput(behavior.GetOutputCount() > UpdatedOutput ? UpdatedOutput : OffOutput, 1);
    return OXBR_ACTIVATENEXTFRAME;
}

int InputString(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    UpgradeLegacyLocals(context);
    OXInputManager* input = FindInputManager(context);
    if (!input)
        return InputBlockFailure;
    if (behavior.IsInputActive(OffInput))
        return SwitchOff(behavior, *input);
    if (behavior.IsInputActive(OnInput))
        return SwitchOn(behavior, *input);
    return Edit(behavior, *input);
}

int InputStringCallback(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    const uint32_t message = context.CallbackMessage;
    const bool restart = message == InputBlockCreateMessage || message == OXCB_RESET || message == OXCB_LOAD;
    if (!restart && message != OXCB_SETTINGSEDITED)
        return 0;
    if (restart)
        SetEditing(behavior, 0);
    behavior.EnableInputParameter(EndKeyInput, LocalValue(behavior, MultilineLocal, 0));
    if (OXParameterLocal* buffer = behavior.GetLocalParameter(BufferLocal)) {
        InputStringEditor editor(MaxSizeOf(behavior));
        if (!restart)
            editor.Cut(static_cast<const char*>(buffer->GetReadDataPtr(0)), buffer->GetDataSize(),
                       LocalValue(behavior, CaretLocal, 0));
        StoreEditor(behavior, editor);
    }
    return 0;
}

OXERROR CreateInputStringPrototype(OXBehaviorPrototype** result)
{
    return MakeControllersPrototype(result, "Input String", 0, InputString, InputStringCallback,
                                    [](OXBehaviorPrototype& prototype) {
                                        DeclareOnOff(prototype);
                                        prototype.DeclareOutput("On");
                                        prototype.DeclareOutput("Off");
                                        prototype.DeclareOutput("Updated String");
                                        prototype.DeclareInParameter("Reset String", OXTYPE_STRING);
                                        prototype.DeclareInParameter("End Key", OXTYPE_KEYBOARDKEY);
                                        prototype.DeclareOutParameter("String", OXTYPE_STRING);
                                        prototype.DeclareOutParameter("Key", OXTYPE_KEYBOARDKEY);
                                        for (int index = 0; index < 5; ++index) {
                                            const LocalDescription& local = InputStringLocals[index];
                                            prototype.DeclareSetting(local.Name, local.Type, local.Default);
                                        }
                                        for (int index = 5; index <= EditingLocal; ++index) {
                                            const LocalDescription& local = InputStringLocals[index];
                                            prototype.DeclareLocalParameter(local.Name, local.Type, local.Default);
                                        }
                                    });
}

} // namespace

OXObjectDeclaration* DeclareInputString()
{
    return DeclareControllersBlock("Input String", "Captures text entered by user.", ControllersKeyboardCategory,
                                   InputStringGuid, CreateInputStringPrototype);
}
