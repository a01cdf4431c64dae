// The text input's editing rules, key stream by key stream.
#include <gtest/gtest.h>

#include "TextInputEditor.h"

namespace toolboxtest {
namespace {

using Editor = TextInputEditor;

// One key press as Apply takes it: the key code and the character typed with it, 0 when there is
// none.
struct Stroke
{
    unsigned Key;
    char Typed;
};

// Uses the same key code for each character, so what these strokes do depends on the character
// alone.
constexpr Stroke Type(char character) { return { 30, character }; }
// Sends no character. Keypad codes still produce one: 71, 55, 83, 181 and 141 are expected to give
// "7*./=".
constexpr Stroke Press(unsigned key) { return { key, 0 }; }

// The first fields set up the editor, Keys is the stream and the last two are the state after it.
// Caret counts the characters in front of it, MaxSize the characters the text may hold, and
// Disabled is 0 or the key section that is switched off.
struct EditCase
{
    const char* Name;
    const char* Text;
    int Caret;
    int MaxSize;
    bool Multiline;
    int Disabled;
    std::vector<Stroke> Keys;
    const char* Expected;
    int ExpectedCaret;
};

// A full text holds its caret at most at MaxSize - 1, on the last character, so typing there
// overwrites: "abc" with caret 2 and 'x' gives "abx", and Backspace then removes that x and not
// the b. Further left a character is inserted and the end is cut: "abcd" with size 5 and caret 1
// becomes "axbcd", then "axybc" with caret 3. With size 1 the caret therefore stays at 0.
TEST(TextInputEditor, EditingCases)
{
    const EditCase cases[] = {
        { "typing into a full text overwrites its last character", "abc", 2, 3, false, 0, { Type('x') }, "abx", 2 },
        { "backspace there leaves the caret at the end", "abc", 2, 3, false, 0, { Type('x'), Press(Editor::Backspace) },
          "ab", 2 },
        { "filling the text keeps the caret before the last character", "ab", 2, 3, false, 0, { Type('c') }, "abc",
          2 },
        { "right and page down stop before the last character", "ab", 2, 3, false, 0,
          { Type('c'), Press(Editor::Right), Press(Editor::PageDown) }, "abc", 2 },
        { "inserting into a full text drops its last character", "abc", 1, 3, false, 0, { Type('x') }, "axb", 2 },
        { "the text fills, then drops its end", "abcd", 1, 5, false, 0, { Type('x'), Type('y') }, "axybc", 3 },
        { "return is ignored on one line", "ab", 2, 9, false, 0,
          { Press(Editor::Return), Press(Editor::KeypadEnter) }, "ab", 2 },
        { "return and keypad enter break lines", "ab", 2, 9, true, 0,
          { Press(Editor::Return), Press(Editor::KeypadEnter) }, "ab\n\n", 4 },
        { "keypad enter is silenced with the keypad", "ab", 2, 9, true, Editor::NumPadSection,
          { Press(Editor::Return), Press(Editor::KeypadEnter) }, "ab\n", 3 },
        { "home goes to the start of the line", "ab\ncd", 4, 9, true, 0, { Press(Editor::Home) }, "ab\ncd", 3 },
        { "home right after a line break stays", "ab\ncd", 3, 9, true, 0, { Press(Editor::Home) }, "ab\ncd", 3 },
        { "home on one line goes to the start", "abcd", 3, 9, false, 0, { Press(Editor::Home) }, "abcd", 0 },
        { "end stops before the line break", "ab\ncd", 1, 9, true, 0, { Press(Editor::End) }, "ab\ncd", 2 },
        { "end without a line break goes to the end", "abcd", 1, 9, true, 0, { Press(Editor::End) }, "abcd", 4 },
        { "arrows switched off", "abcd", 2, 9, false, Editor::ArrowsSection,
          { Press(Editor::Left), Press(Editor::Home), Press(Editor::End), Press(Editor::PageUp),
            Press(Editor::PageDown), Press(Editor::Right) },
          "abcd", 2 },
        { "backspace and delete work with the arrows off", "abcd", 2, 9, false, Editor::ArrowsSection,
          { Press(Editor::Backspace), Press(Editor::Delete) }, "ad", 1 },
        { "delete at the end does nothing", "ab", 2, 9, false, 0, { Press(Editor::Delete) }, "ab", 2 },
        { "delete on a full text's last character", "abc", 2, 3, false, 0, { Press(Editor::Delete) }, "ab", 2 },
        { "keypad characters whatever the layout", "", 0, 9, false, 0,
          { Press(71), Press(55), Press(83), Press(181), Press(141) }, "7*./=", 5 },
        { "keypad characters switched off", "", 0, 9, false, Editor::NumPadSection, { Press(71), Press(82) }, "", 0 },
        { "escape and keys without a character", "a", 1, 9, false, 0, { { 1, 27 }, { 59, 0 } }, "a", 1 },
        { "left, page up and right", "abc", 3, 9, false, 0,
          { Press(Editor::Left), Press(Editor::PageUp), Press(Editor::Right) }, "abc", 1 },
        { "a one-character text", "", 0, 1, false, 0, { Type('a'), Type('b'), Press(Editor::Right) }, "b", 0 },
    };
    for (const EditCase& entry : cases) {
        // Each case gets a fresh editor, so no case depends on the one before it.
        Editor editor(entry.Text, entry.Caret, entry.MaxSize, entry.Multiline);
        // The strokes run in order on the same editor and the result is compared after the last
        // one; a wrong step in between shows up through the final text or caret.
        for (const Stroke& stroke : entry.Keys)
            editor.Apply(stroke.Key, stroke.Typed, entry.Disabled);
        EXPECT_EQ(editor.Text(), entry.Expected) << entry.Name;
        EXPECT_EQ(editor.Caret(), entry.ExpectedCaret) << entry.Name;
    }
}

TEST(TextInputEditor, ChangesAreReportedOnlyForKeysThatDoSomething)
{
    // The caret stands at the end with room for one more character, so Right and Delete have
    // nothing to act on and must report false.
    Editor editor("ab", 2, 3, true);
    EXPECT_FALSE(editor.Apply(Editor::Right, 0, 0));
    EXPECT_FALSE(editor.Apply(Editor::Delete, 0, 0));
    // This fills the text to "abc" and leaves the caret at 2, before the c, which sets up the full
    // text for the line break below.
    EXPECT_TRUE(editor.Apply(30, 'c', 0));
    // A line break that finds no room still refreshes the outputs.
    EXPECT_TRUE(editor.Apply(Editor::Return, 0, 0));
    EXPECT_EQ(editor.Text(), "abc");
    // The marker is the backspace character, put in at the caret: two characters, the marker, then
    // the rest.
    EXPECT_EQ(editor.WithMarker(), std::string("ab\bc"));
}

TEST(TextInputEditor, WorkingTextRoundTrip)
{
    // The marker is taken out of the text and does not count toward it: five characters come in
    // and four remain, with the caret where the marker stood.
    const Editor editor = Editor::FromWorkingText(std::string("ab\bcd"), 2, 9, false);
    EXPECT_EQ(editor.Text(), "abcd");
    EXPECT_EQ(editor.Caret(), 2);
    // A caret that does not point at the marker follows the marker.
    EXPECT_EQ(Editor::FromWorkingText(std::string("a\bbc"), 3, 9, false).Caret(), 1);
    // No marker (after the End Key): the text as it is.
    EXPECT_EQ(Editor::FromWorkingText("abc", 7, 9, false).Caret(), 3);
    // Longer than the size: cut.
    EXPECT_EQ(Editor::FromWorkingText("abcdef", 0, 3, false).Text(), "abc");
}

} // namespace
} // namespace toolboxtest
