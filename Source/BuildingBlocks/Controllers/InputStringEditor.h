#pragma once
// The line editor of "Input String": a text of at most Max Size characters
// and a caret, kept in the block's buffer as the text with a mark (code 8)
// at the caret. When the text is full the caret may stand on its last
// character, which typing then replaces.
#include <string>

class InputStringEditor
{
public:
    static constexpr char Mark = 8;

    // Max Size counts as at least 1: the buffer must hold the mark.
    explicit InputStringEditor(int maxSize);

    // Takes a stored buffer and caret, made sound whatever they hold: marks
    // dropped, the text cut to Max Size, the caret within its shapes.
    void Load(const char* buffer, int length, int caret);
    // A new text without marks; cut to Max Size with the caret on its last
    // character when longer.
    void Reset(const char* text);
    // SettingsEdited: a text longer than Max Size is cut with the caret on
    // its last character.
    void Cut(const char* buffer, int length, int caret);

    // The text with the mark, and without.
    std::string Buffer() const;
    const std::string& Text() const { return m_Text; }
    int Caret() const { return m_Caret; }
    int MaxSize() const { return m_MaxSize; }

    // Each answers whether it changed the text or the caret.
    bool Insert(char character);
    // A newline is not placed in the last free place.
    bool InsertNewline();
    bool Backspace();
    bool Delete();
    bool Left();
    bool Right();
    bool Home(bool multiline);
    bool PageUp();
    bool End(bool multiline);
    bool PageDown();

private:
    int Length() const { return static_cast<int>(m_Text.size()); }
    bool IsFullOnLast() const { return Length() == m_MaxSize && m_Caret == m_MaxSize - 1; }
    bool HasOneFreeAtEnd() const { return Length() == m_MaxSize - 1 && m_Caret == Length(); }
    void Settle();

    int m_MaxSize;
    std::string m_Text;
    int m_Caret = 0;
};
