/*
 * Makes the short key for reader lookup from a file name and compares two keys character by
 * character, folding only the ASCII letters A to Z.
 */
#include "OXFileExtension.h"

#include "OXPathSplitter.h"

namespace {

char LowerAscii(char character)
{
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

} // namespace

OXFileExtension OXFileExtension::FromFileName(const char* fileName)
{
    if (!fileName)
        return OXFileExtension();
    const OXPathSplitter splitter(fileName);
    const char* extension = splitter.GetExtension();
    return OXFileExtension(*extension == '.' ? extension + 1 : extension);
}

bool OXFileExtension::Matches(const OXFileExtension& other) const
{
    for (int index = 0; index < 4; ++index) {
        if (LowerAscii(m_Data[index]) != LowerAscii(other.m_Data[index]))
            return false;
        // The characters just matched, so both keys end here: "AB" and "ab" compare equal.
        if (!m_Data[index])
            return true;
    }
    return true;
}
