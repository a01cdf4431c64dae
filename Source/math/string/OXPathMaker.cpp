#include "OXPathMaker.h"

#include <cstring>

namespace {

// Appends what fits of the text; the path stays terminated.
void AppendCut(char* path, size_t size, size_t* length, const char* text)
{
    if (!text)
        return;
    for (; *text && *length + 1 < size; ++text)
        path[(*length)++] = *text == '\\' ? '/' : *text;
    path[*length] = 0;
}

} // namespace

OXPathMaker::OXPathMaker(const char* drive, const char* dir, const char* name, const char* extension)
{
    size_t length = 0;
    AppendCut(m_Path, sizeof(m_Path), &length, drive);
    // The folder part carries its own trailing separator; none is added.
    AppendCut(m_Path, sizeof(m_Path), &length, dir);
    AppendCut(m_Path, sizeof(m_Path), &length, name);
    if (extension && extension[0]) {
        if (extension[0] != '.')
            AppendCut(m_Path, sizeof(m_Path), &length, ".");
        AppendCut(m_Path, sizeof(m_Path), &length, extension);
    }
}
