#pragma once
// The editing rules of the text input blocks on a text of at most MaxSize
// characters and its caret, apart from the block's buffer with its caret
// marker and the input manager, so that they can be driven key by key. A
// full text's caret never stands after its last character: typing there
// overwrites it. A key answers a change only when it moves the caret or
// edits the text, and for a line break that finds no room.
#include <string>

class TextInputEditor
{
public:
    // DirectInput scan codes of the keys with a meaning of their own.
    enum Key : unsigned {
        Backspace = 14,
        Return = 28,
        KeypadEnter = 156,
        Home = 199,
        PageUp = 201,
        Left = 203,
        Right = 205,
        End = 207,
        PageDown = 209,
        Delete = 211,
    };
    // Bits of the "Disable Keyboard Section" flags.
    static constexpr int NumPadSection = 1;
    static constexpr int ArrowsSection = 2;
    static constexpr char Marker = 8;

    TextInputEditor(std::string text, int caret, int maxSize, bool multiline);

    // Applies one pressed key; typed is the character the layout gives it
    // (0 for none). Answers whether the text or the caret changed.
    bool Apply(unsigned key, char typed, int disabledSections);

    const std::string& Text() const { return m_Text; }
    int Caret() const { return m_Caret; }
    int MaxSize() const { return m_MaxSize; }
    // The text with the marker at the caret.
    std::string WithMarker() const;

    // The keypad character of a scan code, whatever the layout; 0 for others.
    static char KeypadCharacter(unsigned key);
    // The working text's text and caret: the marker at the caret, or the
    // first marker anywhere, is taken out.
    static TextInputEditor FromWorkingText(const std::string& working, int caret, int maxSize, bool multiline);

private:
    bool Full() const { return static_cast<int>(m_Text.size()) >= m_MaxSize; }
    int Length() const { return static_cast<int>(m_Text.size()); }
    bool Insert(char character, bool lineBreak);
    bool Erase(int index);
    bool MoveTo(int caret);
    bool BackspaceKey();
    bool DeleteForward();
    bool HomeKey();
    bool EndKey();
    bool PageDownKey();

    std::string m_Text;
    int m_Caret = 0;
    int m_MaxSize = 1;
    bool m_Multiline = false;
};
