#pragma once
// An author's printf-style format for one element of "Create String". The
// C runtime would read any value its conversions ask for, so a format is
// used only with the one value it fits: exactly one conversion, of a kind
// that matches the value, with flags, width and precision as digits, no
// "*", no "n" and no length modifier; "%%" is text. Any other format gives
// the element's text form.
#include <string>

class ElementFormat
{
public:
    enum class Kind {
        Unusable, // not a format for one value: the text form stands
        Integer,  // d i u x X o c
        Float,    // e E f F g G a A
        Text,     // s
    };

    explicit ElementFormat(const char* format);

    Kind GetKind() const { return m_Kind; }
    bool EndsWithS() const { return m_EndsWithS; }

    // The value formatted; false (and nothing written) when the format is
    // not of that kind.
    bool Format(int value, std::string& text) const;
    bool Format(double value, std::string& text) const;
    bool Format(const char* value, std::string& text) const;

private:
    template <class T>
    bool Print(Kind kind, T value, std::string& text) const;

    const char* m_Format;
    Kind m_Kind = Kind::Unusable;
    bool m_EndsWithS = false;
};
