#pragma once
// A find-first/find-next file search over one folder.
//
// Names match their pattern without regard to case, '*' and '?' being the
// wildcards and "*.*" matching every name. A pattern that ends in ".dll"
// matches the platform's shared-module suffix ".so" instead, so the engine's
// plug-in patterns keep their written form.
//
// Entries come sorted by name without regard to case, so scans give the
// same order on every file system. "." and ".." come as folders. Only
// regular files (or links to regular files) come as files and only real
// folders as folders: a link to a folder is left out, so a recursive scan
// can never loop through one; sockets, pipes, devices and broken links are
// left out too.
#include <cstdint>

namespace OxPlatform {

struct FileSearchRecord
{
    char name[256];
    bool isFolder;
};

// Opens a search for "folder/pattern" (a pattern without '/' searches the
// working folder) and fills the record with the first entry. Returns the
// search handle, or -1 when the folder cannot be read or nothing matches.
intptr_t FileSearchFirst(const char* searchPattern, FileSearchRecord* record);
// The next entry; false at the end of the search.
bool FileSearchNext(intptr_t handle, FileSearchRecord* record);
void FileSearchClose(intptr_t handle);

} // namespace OxPlatform
