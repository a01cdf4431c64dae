#pragma once
// Builds the text of a value the way printf's "%d", "%.Nd" and "%g" do, in
// the C locale, into a work buffer of fixed capacity that cuts what does
// not fit.
#include "XArray.h"

class OXParameterTextWriter
{
public:
    // capacity counts the terminating zero.
    explicit OXParameterTextWriter(int capacity);

    void Text(const char* text);
    // minimumDigits as the precision of "%.Nd".
    void Int(int value, int minimumDigits = 1);
    // "%g": six significant digits, fixed or exponent notation.
    void General(double value);

    int Length() const { return m_Length; }
    const char* CStr() const { return m_Buffer.Begin(); }
    // Copies the text with its zero into a buffer the caller sized (when
    // given) and returns the text length plus one.
    int Deliver(char* destination) const;

    // A float-to-int conversion that is defined for every input: values out
    // of range and NaN give INT_MIN, as the x86 conversion instruction does.
    static int TruncateToInt(double value);

private:
    void Append(const char* text, int count);

    XArray<char> m_Buffer;
    int m_Length = 0;
};
