/*
 * Cuts a path from the left within the constructor: the drive, then everything up to the last
 * separator, then name and extension from what remains. The parts start out as empty strings, so
 * an early return leaves the missing ones empty. For "C:\dir\a.tar.gz" they are "C:", "/dir/",
 * "a.tar" and ".gz".
 */
#include "OXPathSplitter.h"

#include <cstring>

namespace {

bool IsAsciiLetter(char character)
{
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
}

void CopyCut(char* part, size_t size, const char* text, size_t length)
{
    if (length >= size)
        length = size - 1;
    for (size_t index = 0; index < length; ++index)
        part[index] = text[index] == '\\' ? '/' : text[index];
    part[length] = 0;
}

} // namespace

OXPathSplitter::OXPathSplitter(const char* path)
{
    if (!path || !path[0])
        return;
    // Reading path[1] is valid because path[0] is not the terminator.
    if (IsAsciiLetter(path[0]) && path[1] == ':') {
        m_Drive[0] = path[0];
        m_Drive[1] = ':';
        path += 2;
    }
    const char* rest = path;
    const char* lastSeparator = nullptr;
    for (const char* character = path; *character; ++character) {
        if (*character == '/' || *character == '\\')
            lastSeparator = character;
    }
    if (lastSeparator) {
        CopyCut(m_Dir, sizeof(m_Dir), path, static_cast<size_t>(lastSeparator - path) + 1);
        rest = lastSeparator + 1;
    }
    // A path that ends in a separator, such as "a/b/", has no name or extension.
    if (!rest[0])
        return;
    // A leading dot belongs to the name (".profile"); dots in folders never count.
    const char* dot = std::strrchr(rest, '.');
    if (dot && dot != rest) {
        CopyCut(m_Name, sizeof(m_Name), rest, static_cast<size_t>(dot - rest));
        CopyCut(m_Extension, sizeof(m_Extension), dot, std::strlen(dot));
    } else {
        CopyCut(m_Name, sizeof(m_Name), rest, std::strlen(rest));
    }
}
