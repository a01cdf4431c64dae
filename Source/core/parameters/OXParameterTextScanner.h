#pragma once
// Reads numbers the way scanf's "%d" and "%f" do, in the C locale whatever
// the process locale is: white space skipped before a number, reading stops
// at the first character that does not fit.

class OXParameterTextScanner
{
public:
    explicit OXParameterTextScanner(const char* text) : m_Text(text ? text : "") {}

    // "%d": a sign and decimal digits; the value wraps to 32 bits.
    bool Int(int& value);
    // "%f": decimal or exponent notation, "inf" and "nan".
    bool Float(float& value);
    // One ordinary format character; a space matches any run of white space.
    bool Literal(char character);
    bool Literals(const char* characters);

    static char LowerAscii(char character)
    {
        return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
    }

private:
    void SkipSpace();

    const char* m_Text;
};
