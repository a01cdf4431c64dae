#pragma once
// Walks a folder, and optionally its sub-folders, yielding the full path of
// every file that matches a pattern: the folder's own files first, then each
// sub-folder depth first. Links to folders are never entered, so a link loop
// cannot make the scan endless. A path that would not fit in 259 characters
// is skipped rather than cut, since a cut path names another file.
#include <cstdint>

namespace OxPlatform {
struct FileSearchRecord;
}

class OXDirectoryParser
{
public:
    static constexpr int PathSize = 260;

    OXDirectoryParser(const char* folder, const char* pattern, bool recursive);
    ~OXDirectoryParser();
    OXDirectoryParser(const OXDirectoryParser&) = delete;
    OXDirectoryParser& operator=(const OXDirectoryParser&) = delete;

    // A null folder or pattern keeps the previous one.
    void Reset(const char* folder, const char* pattern, bool recursive);
    // The next file's path, valid until the next call; null at the end, after
    // which a further call starts the scan over.
    const char* GetNextFile();

private:
    static constexpr uint32_t Recursive = 1;
    static constexpr uint32_t OwnFilesDone = 2;

    void EndScan();
    const char* NextOwnFile();
    const char* NextFileInSubFolders();
    bool NextSubFolder(char* subFolder);
    bool NextEntry(const char* pattern);

    OxPlatform::FileSearchRecord* m_FindRecord = nullptr;
    intptr_t m_SearchHandle = -1;
    char* m_FullPath = nullptr;
    char* m_Folder = nullptr;
    char* m_Pattern = nullptr;
    uint32_t m_Flags = 0;
    OXDirectoryParser* m_Nested = nullptr;
};
