/*
 * Walks a folder in two passes over one search handle: first with the caller's pattern for the
 * folder's own files, then with a catch-all pattern for its sub-folders, each handed to a nested
 * parser that works the same way. GetNextFile picks the pass from m_Flags, and NextEntry opens,
 * continues and closes the search for both. One pass must therefore run to its end before the
 * other starts, or it would continue the wrong search.
 */
#include "OXDirectoryParser.h"

#include "NuMemory.h"
#include "OxFileSearch.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

char* CopyText(const char* text)
{
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(mynew(size));
    // Null is passed on when the allocation fails.
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

// Joins folder and name with '/' into a 260-byte buffer; false when the
// result would not fit.
bool JoinPath(char* path, const char* folder, const char* name)
{
    // snprintf returns the length the whole path needs without its terminator, so 259 fits and 260
    // means the text was cut.
    const int written = std::snprintf(path, OXDirectoryParser::PathSize, "%s/%s", folder, name);
    return written >= 0 && written < OXDirectoryParser::PathSize;
}

bool IsDotEntry(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

} // namespace

OXDirectoryParser::OXDirectoryParser(const char* folder, const char* pattern, bool recursive)
{
    Reset(folder, pattern, recursive);
}

OXDirectoryParser::~OXDirectoryParser()
{
    EndScan();
    mydelete(m_FindRecord);
    mydelete(m_FullPath);
    mydelete(m_Folder);
    mydelete(m_Pattern);
}

void OXDirectoryParser::Reset(const char* folder, const char* pattern, bool recursive)
{
    // Copied before anything is released: the arguments may be texts this
    // parser handed out.
    char* folderCopy = folder ? CopyText(folder) : nullptr;
    char* patternCopy = pattern ? CopyText(pattern) : nullptr;

    // Closes the search and drops the nested parser before the record they were working with is
    // released.
    EndScan();
    mydelete(m_FindRecord);
    mydelete(m_FullPath);
    m_FindRecord = static_cast<OxPlatform::FileSearchRecord*>(mynew(sizeof(OxPlatform::FileSearchRecord)));
    m_FullPath = static_cast<char*>(mynew(PathSize));
    if (m_FullPath)
        m_FullPath[0] = 0;

    if (folderCopy) {
        // Folders written for the other platform separate with '\'.
        for (char* character = folderCopy; *character; ++character) {
            if (*character == '\\')
                *character = '/';
        }
        const size_t length = std::strlen(folderCopy);
        // JoinPath puts in the separator itself, so one trailing '/' goes: "data\maps\" ends as
        // "data/maps". A lone "/" becomes an empty text, from which JoinPath still builds "/name".
        if (length > 0 && folderCopy[length - 1] == '/')
            folderCopy[length - 1] = 0;
        mydelete(m_Folder);
        m_Folder = folderCopy;
    }
    if (patternCopy) {
        mydelete(m_Pattern);
        m_Pattern = patternCopy;
    }
    // Also clears OwnFilesDone, so the next call begins with the folder's own files.
    m_Flags = recursive ? Recursive : 0;
}

const char* OXDirectoryParser::GetNextFile()
{
    if (!m_Folder || !m_Pattern || !m_FindRecord || !m_FullPath)
        return nullptr;
    if (!(m_Flags & OwnFilesDone)) {
        if (const char* file = NextOwnFile())
            return file;
        if (!(m_Flags & Recursive))
            return nullptr;
        // NextOwnFile returned null, so NextEntry has left the handle at -1 and the sub-folder
        // pass opens a search of its own.
        m_Flags |= OwnFilesDone;
    }
    return NextFileInSubFolders();
}

void OXDirectoryParser::EndScan()
{
    if (m_SearchHandle != -1) {
        OxPlatform::FileSearchClose(m_SearchHandle);
        m_SearchHandle = -1;
    }
    if (m_Nested) {
        // The nested parser's destructor runs EndScan in turn, which closes the whole chain of
        // deeper searches.
        delete m_Nested;
        m_Nested = nullptr;
    }
}

// Opens the search on the first call and continues it afterwards; at its
// end the handle is closed, so the next call starts over.
bool OXDirectoryParser::NextEntry(const char* pattern)
{
    // The pattern counts only on the call that opens the search; later calls continue whatever
    // search is open.
    if (m_SearchHandle == -1) {
        char searchPattern[PathSize];
        if (!JoinPath(searchPattern, m_Folder, pattern))
            return false;
        m_SearchHandle = OxPlatform::FileSearchFirst(searchPattern, m_FindRecord);
        return m_SearchHandle != -1;
    }
    if (OxPlatform::FileSearchNext(m_SearchHandle, m_FindRecord))
        return true;
    OxPlatform::FileSearchClose(m_SearchHandle);
    m_SearchHandle = -1;
    return false;
}

const char* OXDirectoryParser::NextOwnFile()
{
    while (NextEntry(m_Pattern)) {
        if (m_FindRecord->isFolder)
            continue;
        if (JoinPath(m_FullPath, m_Folder, m_FindRecord->name))
            return m_FullPath;
    }
    return nullptr;
}

bool OXDirectoryParser::NextSubFolder(char* subFolder)
{
    while (NextEntry("*.*")) {
        if (!m_FindRecord->isFolder || IsDotEntry(m_FindRecord->name))
            continue;
        if (JoinPath(subFolder, m_Folder, m_FindRecord->name))
            return true;
    }
    return false;
}

const char* OXDirectoryParser::NextFileInSubFolders()
{
    for (;;) {
        if (m_Nested) {
            // The path lies in the nested parser's buffer, so that parser must live on until a
            // later call finds it exhausted.
            if (const char* file = m_Nested->GetNextFile())
                return file;
            delete m_Nested;
            m_Nested = nullptr;
        }
        char subFolder[PathSize];
        if (!NextSubFolder(subFolder))
            return nullptr;
        // The new parser copies both texts, so the local buffer may go out of scope.
        m_Nested = new (std::nothrow) OXDirectoryParser(subFolder, m_Pattern, true);
        if (!m_Nested)
            return nullptr;
    }
}
