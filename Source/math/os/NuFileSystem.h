#pragma once
// Files and folders, the working folder, the temporary folder and free
// space. Paths may be written as data writes them ('\' separators, drive
// letters, letter case that differs): see NuDataPath.
#include <cstdint>

#include "XString.h"

// Joins a folder and a file name into dst (260 bytes); 1, or 0 when an
// argument is null or the result would not fit. The separator follows the
// folder's style: '\' for a folder written with backslashes or a drive
// letter, '/' otherwise.
int NuMakePath(char* dst, const char* folder, const char* file);
// Creates every missing folder along a file path; the text after the last
// separator names a file and is not created. 0 when a folder on the way
// cannot be made or is a file.
int NuCreateFileTree(const char* path);
// 1 when the folder was created (0 also when it exists).
int NuMakeDirectory(const char* path);
// Nonzero when the empty folder was removed.
int NuRemoveDirectory(const char* path);
// Deletes a folder and all its content for good; symbolic links inside are
// removed, never followed. 1 on success.
int NuDeleteDirectory(const char* path);
// The working folder into a buffer of 260 bytes; 1 on success.
int NuGetCurrentDirectory(char* buffer);
int NuSetCurrentDirectory(const char* path);
// The system's temporary folder with its trailing separator; empty when
// it is longer than 511 characters.
XString NuGetTempPath();
// 1 when the folder's volume has at least the bytes free to this user.
int NuTestDiskSpace(const char* folder, uint64_t bytes);
