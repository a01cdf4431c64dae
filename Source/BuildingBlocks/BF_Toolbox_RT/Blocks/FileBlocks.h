#pragma once
// The file blocks of the toolbox: copy, delete and test files, make, remove
// and list folders, read and set the current folder, cut a file name out of
// a path and replace a search path of the path manager. Every path a script
// gives is resolved as data paths are and handed to the file layer as it
// stands: no shell, and wildcards only where "BF_ListDir" searches.
#include <string>

#include "OXBehaviorPrototype.h"

class OXDataArray;

OXERROR CreateCopyFilePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateCreateDirectoryPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateDeleteFilePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateExistFilePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateGetCurrentDirectoryPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetCurrentDirectoryPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateGetFileNameFromPathPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateRemoveDirectoryPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateReplacePathPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateListDirPrototype(OXBehaviorPrototype** prototype);

// The text behind the last separator ('/' or '\'), or the whole path.
std::string FileNameFromPath(const char* path, bool slash);

enum class ListDirResult { Listed, NoSearch };
// Appends the name of every entry the search pattern finds, "." and ".."
// left out, as a row of the array's first column (nothing without an array).
ListDirResult ListDirectory(const char* searchPath, OXDataArray* array);
