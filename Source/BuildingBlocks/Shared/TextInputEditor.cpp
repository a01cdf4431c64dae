/*
 * Holds a text and a caret and changes them one key at a time. Apply sorts a key into an edit, a
 * caret move or a character to insert, and the private helpers carry it out. They share one
 * invariant: the caret lies between 0 and the length, and in a full text it stands on the last
 * character at most. FromWorkingText and WithMarker convert from and to the form in which a marker
 * character shows the caret.
 */
#include "TextInputEditor.h"

#include <algorithm>

namespace {

struct KeypadKey
{
    unsigned Code;
    char Character;
};

// Scan codes with a fixed character. Apply looks here before it uses the typed character, so these
// keys give the same result in every layout.
constexpr KeypadKey KeypadKeys[] = {
    { 55, '*' }, { 71, '7' }, { 72, '8' },  { 73, '9' },  { 74, '-' },  { 75, '4' },
    { 76, '5' }, { 77, '6' }, { 78, '+' },  { 79, '1' },  { 80, '2' },  { 81, '3' },
    { 82, '0' }, { 83, '.' }, { 141, '=' }, { 179, ',' }, { 181, '/' },
};

constexpr char LineBreak = 10;
constexpr char Escape = 27;

bool IsArrowKey(unsigned key)
{
    switch (key) {
    case TextInputEditor::Left:
    case TextInputEditor::Right:
    case TextInputEditor::PageUp:
    case TextInputEditor::Home:
    case TextInputEditor::End:
    case TextInputEditor::PageDown:
        return true;
    default:
        return false;
    }
}

} // namespace

TextInputEditor::TextInputEditor(std::string text, int caret, int maxSize, bool multiline)
    : m_Text(std::move(text)), m_MaxSize(std::max(maxSize, 1)), m_Multiline(multiline)
{
    // The text is cut before the caret is clamped, since the caret's upper limit depends on the
    // final length. A size of at least 1 means that a full text is never empty, so Length() - 1 is
    // a valid index.
    if (Length() > m_MaxSize)
        m_Text.resize(static_cast<size_t>(m_MaxSize));
    const int last = Full() ? Length() - 1 : Length();
    m_Caret = std::clamp(caret, 0, std::max(last, 0));
}

TextInputEditor TextInputEditor::FromWorkingText(const std::string& working, int caret, int maxSize, bool multiline)
{
    std::string text = working;
    size_t marker = std::string::npos;
    // A marker at the given caret wins over an earlier one, and only one is removed. Without a
    // marker the given caret is kept, and the constructor clamps it.
    if (caret >= 0 && static_cast<size_t>(caret) < text.size() && text[static_cast<size_t>(caret)] == Marker)
        marker = static_cast<size_t>(caret);
    else
        marker = text.find(Marker);
    if (marker != std::string::npos) {
        text.erase(marker, 1);
        caret = static_cast<int>(marker);
    }
    return TextInputEditor(std::move(text), caret, maxSize, multiline);
}

std::string TextInputEditor::WithMarker() const
{
    std::string working = m_Text;
    working.insert(static_cast<size_t>(m_Caret), 1, Marker);
    return working;
}

char TextInputEditor::KeypadCharacter(unsigned key)
{
    for (const KeypadKey& keypad : KeypadKeys)
        if (keypad.Code == key)
            return keypad.Character;
    return 0;
}

bool TextInputEditor::Apply(unsigned key, char typed, int disabledSections)
{
    const bool numPadOff = (disabledSections & NumPadSection) != 0;
    // Home, End and the page keys count as arrow keys here, so the one flag turns them all off.
    if (IsArrowKey(key) && (disabledSections & ArrowsSection))
        return false;
    switch (key) {
    case Backspace:
        return BackspaceKey();
    case Delete:
        return DeleteForward();
    case Return:
        return m_Multiline && Insert(LineBreak, true);
    case KeypadEnter:
        return !numPadOff && m_Multiline && Insert(LineBreak, true);
    case Left:
        return m_Caret > 0 && MoveTo(m_Caret - 1);
    case Right:
        // The second test keeps the caret off the place after a full text: with size 4 and "abcd"
        // it stops at 3.
        return m_Caret < Length() && m_Caret + 1 < m_MaxSize && MoveTo(m_Caret + 1);
    case PageUp:
        return m_Caret > 0 && MoveTo(0);
    case Home:
        return HomeKey();
    case End:
        return EndKey();
    case PageDown:
        return PageDownKey();
    default:
        break;
    }
    // A keypad key ends here even when its section is disabled; it does not fall through to the
    // typed character.
    if (const char keypad = KeypadCharacter(key))
        return !numPadOff && Insert(keypad, false);
    // A marker typed as a character would make a second caret.
    if (typed == 0 || typed == Escape || typed == Marker)
        return false;
    return Insert(typed, typed == LineBreak);
}

bool TextInputEditor::Insert(char character, bool lineBreak)
{
    const size_t caret = static_cast<size_t>(m_Caret);
    // On the last character of a full text a key overwrites it and the caret stays: "abcd" at 3
    // with size 4 becomes "abce" after an e.
    if (Full() && m_Caret == Length() - 1) {
        if (!lineBreak)
            m_Text[caret] = character;
        return true;
    }
    // The character that fills the text is appended without moving the caret, which then stands on
    // it: "abc" at 3 becomes "abcd", still at 3. Moving it would break the invariant.
    if (Length() == m_MaxSize - 1 && m_Caret == Length()) {
        if (!lineBreak)
            m_Text.push_back(character);
        return true;
    }
    // Read before the insertion, which changes the length. A full text loses its last character:
    // with size 4, "abcd" at 1 becomes "axbc" with the caret at 2.
    const bool wasFull = Full();
    m_Text.insert(caret, 1, character);
    ++m_Caret;
    if (wasFull)
        m_Text.resize(static_cast<size_t>(m_MaxSize));
    return true;
}

bool TextInputEditor::Erase(int index)
{
    m_Text.erase(static_cast<size_t>(index), 1);
    return true;
}

bool TextInputEditor::MoveTo(int caret)
{
    if (caret == m_Caret)
        return false;
    m_Caret = caret;
    return true;
}

bool TextInputEditor::BackspaceKey()
{
    if (m_Caret == 0)
        return false;
    // On the last character of a full text, Backspace removes that character instead of the one
    // before it. The caret keeps its index and now stands at the end.
    if (Full() && m_Caret == Length() - 1)
        return Erase(Length() - 1);
    --m_Caret;
    return Erase(m_Caret);
}

bool TextInputEditor::DeleteForward()
{
    if (m_Text.empty())
        return false;
    if (Full() && m_Caret == Length() - 1)
        return Erase(Length() - 1);
    if (m_Caret >= Length())
        return false;
    return Erase(m_Caret);
}

bool TextInputEditor::HomeKey()
{
    // Testing for 0 first keeps the index m_Caret - 1 valid. A caret already at the start of its
    // line stays there.
    if (m_Caret == 0 || m_Text[static_cast<size_t>(m_Caret - 1)] == LineBreak)
        return false;
    if (!m_Multiline)
        return MoveTo(0);
    // The search starts before the caret, so a break under the caret is not taken for the start of
    // its line. In "ab", break, "cd" with the caret at 5, the break is at 2 and the caret goes to
    // 3.
    const size_t previous = m_Text.rfind(LineBreak, static_cast<size_t>(m_Caret - 1));
    return MoveTo(previous == std::string::npos ? 0 : static_cast<int>(previous) + 1);
}

bool TextInputEditor::EndKey()
{
    if (m_Multiline) {
        const size_t next = m_Text.find(LineBreak, static_cast<size_t>(m_Caret));
        // The caret stops on the break itself, so pressing End again finds the same break and
        // reports no change.
        if (next != std::string::npos)
            return MoveTo(static_cast<int>(next));
    }
    return PageDownKey();
}

bool TextInputEditor::PageDownKey()
{
    if (m_Caret >= Length())
        return false;
    return MoveTo(Full() ? Length() - 1 : Length());
}
