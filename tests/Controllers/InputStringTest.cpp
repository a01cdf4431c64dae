// "Input String" frame by frame, its keys pushed into the queue the input
// manager reads: the text and caret it keeps, the "String" it publishes and
// the outputs it fires, over the editor's edge cases.
#include <algorithm>

#include "ControllersFixture.h"
#include "OXBuiltinParameterTypes.h"

namespace {

using namespace controllerstest;

// Runs one editor block at a time through whole frames and compares what it keeps with what it
// publishes. The kept text holds this character at the caret, while the published text has it only
// when the caret is in use and editing goes on. Settings are written to the block's locals by
// index and take effect through the settings callback, and the reset text is loaded when "On"
// runs. Every test therefore makes the editor, switches it on for a frame, and only then sends
// keys. Locals 5, 6 and 7 are the caret, the kept text and the editing flag.
constexpr char Mark = 8;

// The defaults give a single-line editor with room to spare, no caret shown and no reset text.
struct Settings
{
    int MaxSize = 512;
    bool Multiline = false;
    bool UseCaret = false;
    // A mask of the key sections switched off, as the cases use it: 1 for the keypad and 2 for the
    // arrows, which take Home and PageUp with them.
    int Sections = 0;
    // Null feeds no key, so the parameter keeps the source that FeedDefaults gave it.
    const char* EndKey = nullptr;
    const char* Reset = "";
};

// Each frame's taps, by key name; "Return" and the like as the type names them.
using Taps = std::vector<const char*>;

// Each inner list of Frames is queued together and handled in one Step. With no frames, the
// expectations apply to the frame that ran "On", which is why such cases expect output 0.
struct EditCase
{
    const char* Name;
    Settings Setup;
    std::vector<Taps> Frames;
    std::string Text;
    // Counted in characters before the caret, and also the index of the mark in the kept text.
    int Caret;
    std::string Published;
    std::set<int> Fired; // in the last frame
    // 1 while the editor goes on and 0 once a key has ended it.
    int Result = 1;
};

class InputStringTest : public ControllersTest
{
protected:
    // Returns an editor that is set up but not yet switched on. The locals are written before the
    // callback that reads them, and the end key is fed after it, since that callback enables or
    // disables the end key parameter. Local 1, the key repetition, keeps its default.
    OXBehavior* Editor(const Settings& settings)
    {
        OXBehavior* editor = Made(InputStringGuid);
        SetLocal(editor, 0, settings.MaxSize);
        SetLocal(editor, 2, settings.Multiline ? 1 : 0);
        SetLocal(editor, 3, settings.Sections);
        SetLocal(editor, 4, settings.UseCaret ? 1 : 0);
        editor->CallCallbackFunction(OXCB_SETTINGSEDITED);
        FeedText(editor, 0, settings.Reset);
        if (settings.EndKey)
            Feed(editor, 1, static_cast<int>(Key(settings.EndKey)));
        return editor;
    }

    // Gives the kept text with its mark still inside, or an empty string when the local has no
    // data.
    std::string Buffer(OXBehavior* editor)
    {
        const char* buffer = static_cast<const char*>(editor->GetLocalParameterReadDataPtr(6));
        return buffer ? buffer : "";
    }

    static std::string WithoutMark(std::string text)
    {
        std::erase(text, Mark);
        return text;
    }

    // Starts at -1, which no case expects, so a failed read cannot pass for a caret at the start.
    int Caret(OXBehavior* editor)
    {
        int caret = -1;
        editor->GetLocalParameterValue(5, &caret);
        return caret;
    }
};

TEST_F(InputStringTest, EditsTheTextAsTheKeysArrive)
{
    // The caret stops at the last place of a full text, so the next letter replaces what is there.
    // With size 4, "abcdef" is cut to "abcd" with the caret at 3, and X gives "abcx". With size 3,
    // A, B and C fill the text and D makes it "abd". Size 0 still leaves one place, so B replaces
    // A. Return in multi-line needs two free places: "ab" in size 3 has one, so the text stays,
    // yet the update output fires.
    const std::vector<EditCase> cases = {
        { "three letters", { 512, false, false, 0, nullptr, "abc" }, {}, "abc", 3, "abc", { 0 }, 1 },
        { "reset text longer than max size", { 4, false, false, 0, nullptr, "abcdef" }, {}, "abcd", 3, "abcd", { 0 } },
        { "typing on the last character replaces it", { 4, false, false, 0, nullptr, "abcdef" }, { { "X" } }, "abcx",
          3, "abcx", { 2 } },
        { "max size 3 and four letters", { 3, false, false, 0, nullptr, "" }, { { "A" }, { "B" }, { "C" }, { "D" } },
          "abd", 2, "abd", { 2 } },
        { "return ends a single line and publishes no mark", { 512, false, true }, { { "H", "I" }, { "Return" } },
          "hi", 2, "hi", { 1 }, 0 },
        { "keypad enter ends a single line whatever the sections", { 512, false, false, 1 },
          { { "H" }, { "Keypad Enter" } }, "h", 1, "h", { 1 }, 0 },
        { "multi-line with end key 0 takes newlines", { 512, true }, { { "A", "Return", "B", "Keypad Enter" } },
          "a\nb\n", 4, "a\nb\n", { 2 } },
        { "multi-line end key ends", { 512, true, false, 0, "F1" }, { { "A" }, { "F1", "B" } }, "a", 1, "a", { 1 }, 0 },
        { "home before the next letter", {}, { { "B", "Home", "A" } }, "ab", 1, "ab", { 2 } },
        { "end at the end keeps the letter", {}, { { "X", "End" } }, "x", 1, "x", { 2 } },
        { "home in multi-line goes to the line start", { 512, true }, { { "A", "Return", "B", "C", "Home", "D" } },
          "a\ndbc", 3, "a\ndbc", { 2 } },
        { "end in multi-line stops before the newline", { 512, true, false, 0, nullptr, "ab\ncd" },
          { { "PageUp", "End", "X" } }, "abx\ncd", 3, "abx\ncd", { 2 } },
        { "keypad characters", {}, { { "Keypad 4", "Keypad *", "Keypad /", "Keypad ." } }, "4*/.", 4, "4*/.", { 2 } },
        { "numpad section off types nothing", { 512, false, false, 1 }, { { "Keypad 4", "Keypad *" } }, "", 0, "",
          {} },
        { "arrows move the caret", { 512, false, false, 0, nullptr, "abc" }, { { "Left", "Left", "X", "Right" } },
          "axbc", 3, "axbc", { 2 } },
        { "arrows section off moves nothing", { 512, false, false, 2, nullptr, "abc" },
          { { "Left", "Home", "PageUp", "X" } }, "abcx", 4, "abcx", { 2 } },
        { "arrow keys alone with the section off change nothing", { 512, false, false, 2, nullptr, "abc" },
          { { "Left", "Home" } }, "abc", 3, "abc", {} },
        { "escape is ignored", {}, { { "Escape" } }, "", 0, "", {} },
        { "left at the start finds nothing to do", {}, { { "Left", "Home", "PageUp" } }, "", 0, "", {} },
        { "several presses fire updated once", {}, { { "A", "B", "C" } }, "abc", 3, "abc", { 2 } },
        { "backspace on a full text with the caret on the last", { 3, false, false, 0, nullptr, "abc" },
          { { "Backspace" } }, "ab", 2, "ab", { 2 } },
        { "delete on a full text with the caret on the last", { 3, false, false, 0, nullptr, "abc" },
          { { "Delete" } }, "ab", 2, "ab", { 2 } },
        { "delete at the end finds nothing", { 5, false, false, 0, nullptr, "abc" }, { { "Delete" } }, "abc", 3,
          "abc", {} },
        { "backspace and delete inside", { 8, false, false, 0, nullptr, "abcd" },
          { { "Left", "Left", "Backspace", "Delete" } }, "ad", 1, "ad", { 2 } },
        { "page down on a full text stops before the last", { 3, false, false, 0, nullptr, "abc" },
          { { "PageUp", "PageDown", "X" } }, "abx", 2, "abx", { 2 } },
        { "return in multi-line needs two free places", { 3, true, false, 0, nullptr, "ab" }, { { "Return" } }, "ab",
          2, "ab", { 2 } },
        { "use caret publishes the mark", { 512, false, true, 0, nullptr, "ab" }, { { "Left" } }, "ab", 1,
          std::string("a") + Mark + "b", { 2 } },
        { "max size 0 still holds one character", { 0 }, { { "A" }, { "B" } }, "b", 0, "b", { 2 } },
    };
    for (const EditCase& edit : cases) {
        SCOPED_TRACE(edit.Name);
        // Each case has a new editor. The earlier ones stay in the context but are not stepped, so
        // they take none of its keys.
        OXBehavior* editor = Editor(edit.Setup);
        editor->ActivateInput(0, 1);
        Frame frame = Step(editor);
        ASSERT_EQ(frame.Result, 1);
        for (const Taps& taps : edit.Frames) {
            // Every tap of the frame is in the queue before the block runs, so three letters here
            // are one update and not three.
            for (const char* key : taps)
                Tap(Key(key));
            frame = Step(editor);
        }
        const std::string buffer = Buffer(editor);
        // One mark, no more and no less, must survive every edit. Its position is checked against
        // the caret local below, so for "ab" with the caret at 1 the kept text is "a", the mark,
        // then "b".
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), Mark), 1);
        EXPECT_EQ(WithoutMark(buffer), edit.Text);
        EXPECT_EQ(Caret(editor), edit.Caret);
        EXPECT_EQ(buffer.find(Mark), static_cast<size_t>(edit.Caret));
        EXPECT_EQ(OutputText(editor, 0), edit.Published);
        EXPECT_EQ(frame.Fired, edit.Fired);
        EXPECT_EQ(frame.Result, edit.Result);
    }
}

TEST_F(InputStringTest, OnAndOffSetTheKeyRepeatAndOffPublishesOnlyAfterOn)
{
    // The caret is in use here, so the published text shows whether the mark was taken out.
    OXBehavior* editor = Editor({ 512, false, true, 0, nullptr, "ab" });
    editor->ActivateInput(1, 1);
    EXPECT_EQ(Step(editor).Fired, std::set<int>{ 1 });
    // "Off" fires its output even when editing never began, but the reset text must not be
    // published.
    EXPECT_EQ(OutputText(editor, 0), "");
    editor->ActivateInput(0, 1);
    Step(editor);
    EXPECT_TRUE(input->IsKeyRepeatEnabled());
    EXPECT_EQ(OutputText(editor, 0), std::string("ab") + Mark);
    editor->ActivateInput(1, 1);
    const Frame off = Step(editor);
    EXPECT_EQ(off.Result, 0);
    EXPECT_EQ(off.Fired, std::set<int>{ 1 });
    EXPECT_FALSE(input->IsKeyRepeatEnabled());
    // Ending the edit publishes the text once more, now without the mark that was at its end.
    EXPECT_EQ(OutputText(editor, 0), "ab");
    // Without repetition "On" switches the repeat off and "Off" leaves it.
    SetLocal(editor, 1, 0);
    // The "Off" above left the repeat disabled, so it is enabled by hand to show that "On" is what
    // clears it.
    input->EnableKeyRepeat(1);
    editor->ActivateInput(0, 1);
    Step(editor);
    EXPECT_FALSE(input->IsKeyRepeatEnabled());
}

TEST_F(InputStringTest, SettingsEditedCutsTheTextAndResetEmptiesIt)
{
    OXBehavior* editor = Editor({ 512, false, false, 0, nullptr, "abcdef" });
    editor->ActivateInput(0, 1);
    Step(editor);
    // In a single line the end key has no part, so its parameter is disabled until multi-line is
    // set.
    EXPECT_EQ(editor->IsInputParameterEnabled(1), 0);
    SetLocal(editor, 0, 3);
    SetLocal(editor, 2, 1);
    // The new locals change nothing until this call. Cutting "abcdef" to size 3 leaves "abc" with
    // the caret on the last character, at 2. The data size of 5 is those three characters, the
    // mark and the terminator.
    editor->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(editor->IsInputParameterEnabled(1), 1);
    EXPECT_EQ(Buffer(editor), std::string("ab") + Mark + "c");
    EXPECT_EQ(Caret(editor), 2);
    EXPECT_EQ(editor->GetLocalParameter(6)->GetDataSize(), 5);
    editor->CallCallbackFunction(OXCB_RESET);
    EXPECT_EQ(Buffer(editor), std::string(1, Mark));
    EXPECT_EQ(Caret(editor), 0);
    // Starts at 1 so that a failed read is not taken for a cleared flag.
    int editing = 1;
    editor->GetLocalParameterValue(7, &editing);
    EXPECT_EQ(editing, 0);
}

TEST_F(InputStringTest, AnOlderBehaviourGainsItsLocalsAndEditsOn)
{
    OXBehavior* editor = Editor({ 4 });
    // Removes locals 7, 6 and 5, from the back so that the indices still to be visited do not
    // shift. The five settings remain, and the block has to make the other three again when it
    // runs.
    for (int local = editor->GetLocalParameterCount() - 1; local >= 5; --local)
        context->DestroyObject(editor->RemoveLocalParameter(local));
    editor->ActivateInput(0, 1);
    Step(editor);
    EXPECT_TRUE(ConsoleLinesHold(console, "The behavior Input String is not compatible with the version 1.0"));
    ASSERT_EQ(editor->GetLocalParameterCount(), 8);
    // Typing after the repair shows that the new locals work as well as exist: the letter reaches
    // both the published and the kept text.
    Tap(Key("A"));
    Step(editor);
    EXPECT_EQ(OutputText(editor, 0), "a");
    EXPECT_EQ(Buffer(editor), std::string("a") + Mark);
}

} // namespace
