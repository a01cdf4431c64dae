/*
 * Edits a text of limited length with a caret, one key action per method. Load, Reset and Cut
 * bring in a text, the other methods change it or move the caret, and Buffer gives it back with
 * the mark at the caret. The caret stays between 0 and the length, but on a full text it stops on
 * the last character. The editing methods return false when there is nothing to do.
 */
#include "InputStringEditor.h"

#include <algorithm>
#include <cstring>

// A limit of at least 1 keeps m_MaxSize - 1, the caret's place in a full text, from going
// negative.
InputStringEditor::InputStringEditor(int maxSize) : m_MaxSize(std::max(maxSize, 1)) {}

void InputStringEditor::Load(const char* buffer, int length, int caret)
{
    m_Text.clear();
    for (int index = 0; buffer && index < length && buffer[index]; ++index)
        if (buffer[index] != Mark)
            m_Text += buffer[index];
    if (Length() > m_MaxSize)
        m_Text.resize(static_cast<size_t>(m_MaxSize));
    m_Caret = caret;
    // Settle compares the caret with the length, so it must follow the cut.
    Settle();
}

void InputStringEditor::Reset(const char* text)
{
    Load(text, text ? static_cast<int>(std::strlen(text)) : 0, 0);
    // With a limit of 4, "abc" puts the caret at 3, after the text, and "abcdef" becomes "abcd"
    // with the caret at 3, on the "d".
    m_Caret = Length() < m_MaxSize ? Length() : m_MaxSize - 1;
}

void InputStringEditor::Cut(const char* buffer, int length, int caret)
{
    // Counted before Load, which shortens the text and so hides whether anything was cut.
    int textLength = 0;
    for (int index = 0; buffer && index < length && buffer[index]; ++index)
        textLength += buffer[index] != Mark;
    Load(buffer, length, caret);
    if (textLength > m_MaxSize)
        m_Caret = m_MaxSize - 1;
}

// The caret within the text, and not past the last character of a full one.
void InputStringEditor::Settle()
{
    m_Caret = std::clamp(m_Caret, 0, Length());
    if (Length() == m_MaxSize)
        m_Caret = std::min(m_Caret, m_MaxSize - 1);
}

std::string InputStringEditor::Buffer() const
{
    std::string buffer = m_Text;
    // The mark comes on top of the limit, so the result can hold m_MaxSize + 1 characters.
    buffer.insert(static_cast<size_t>(m_Caret), 1, Mark);
    return buffer;
}

bool InputStringEditor::Insert(char character)
{
    if (IsFullOnLast()) {
        m_Text.back() = character;
        return true;
    }
    if (HasOneFreeAtEnd()) {
        // The caret is not moved: with a limit of 4, "abc" and the caret at 3 become "abcd" with
        // the caret on the "d". Moving it to 4 would put it past the end of a full text.
        m_Text += character;
        return true;
    }
    m_Text.insert(static_cast<size_t>(m_Caret), 1, character);
    ++m_Caret;
    // Inserting into a full text pushes its last character out: "abcd" with the caret at 1 and an
    // "x" typed becomes "axbc".
    if (Length() > m_MaxSize)
        m_Text.pop_back();
    return true;
}

bool InputStringEditor::InsertNewline()
{
    // In these two states the newline is dropped and the text stays as it was.
    if (IsFullOnLast() || HasOneFreeAtEnd())
        return true;
    return Insert('\n');
}

bool InputStringEditor::Backspace()
{
    if (m_Caret <= 0)
        return false;
    if (IsFullOnLast()) {
        // The character under the caret goes, and the caret then stands just after the shortened
        // text without being moved.
        m_Text.pop_back();
        return true;
    }
    m_Text.erase(static_cast<size_t>(m_Caret - 1), 1);
    --m_Caret;
    return true;
}

bool InputStringEditor::Delete()
{
    if (m_Text.empty())
        return false;
    if (IsFullOnLast()) {
        m_Text.pop_back();
        return true;
    }
    if (m_Caret >= Length())
        return false;
    m_Text.erase(static_cast<size_t>(m_Caret), 1);
    return true;
}

bool InputStringEditor::Left()
{
    if (m_Caret <= 0)
        return false;
    --m_Caret;
    return true;
}

bool InputStringEditor::Right()
{
    // The second test stops the caret at m_MaxSize - 1, the last place a full text allows.
    if (m_Caret >= Length() || m_Caret + 1 >= m_MaxSize)
        return false;
    ++m_Caret;
    return true;
}

bool InputStringEditor::Home(bool multiline)
{
    if (m_Caret <= 0 || m_Text[static_cast<size_t>(m_Caret - 1)] == '\n')
        return false;
    if (!multiline) {
        m_Caret = 0;
        return true;
    }
    // In "ab\ncd" with the caret at 5, the search finds the newline at 2 and the caret goes to 3,
    // the start of that line.
    const size_t newline = m_Text.rfind('\n', static_cast<size_t>(m_Caret - 1));
    m_Caret = newline == std::string::npos ? 0 : static_cast<int>(newline) + 1;
    return true;
}

bool InputStringEditor::PageUp()
{
    if (m_Caret <= 0)
        return false;
    m_Caret = 0;
    return true;
}

bool InputStringEditor::End(bool multiline)
{
    if (multiline) {
        const size_t newline = m_Text.find('\n', static_cast<size_t>(m_Caret));
        if (newline != std::string::npos) {
            m_Caret = static_cast<int>(newline);
            return true;
        }
    }
    // Reached in single-line mode, or on the last line, where the end of the line is the end of
    // the text.
    return PageDown();
}

bool InputStringEditor::PageDown()
{
    if (m_Caret >= Length())
        return false;
    m_Caret = Length() == m_MaxSize ? m_MaxSize - 1 : Length();
    return true;
}
