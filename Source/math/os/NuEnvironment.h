#pragma once
// The process environment, module file names and the operating system.
#include <cstdint>
#include <string>
#include <vector>

#include "XString.h"

enum NU_OSINFO {
    NU_OS_UNKNOWN = 0,
    NU_OS_WIN32S = 1,
    NU_OS_WIN95 = 2,
    NU_OS_WIN98 = 3,
    NU_OS_WINME = 4,
    NU_OS_WINNT4 = 5,
    NU_OS_WIN2000 = 6,
};

// Puts a folder in front of the folders NuSharedLibrary searches. The
// system loader reads its own search path only at start, so the list is
// kept here; each call puts the folder in front again.
void NuAddLibrarySearchPath(const char* folder);
// The folders NuSharedLibrary searches, front first.
std::vector<std::string> NuGetLibrarySearchFolders();
// The same list as one text: each folder followed by ';'.
std::string NuGetLibrarySearchPath();

// 1 and the value when the variable exists and is not empty; otherwise 0
// and an empty value.
int NuGetEnvironmentVariable(const char* name, XString& value);
// A null value removes the variable; nonzero on success.
int NuSetEnvironmentVariable(const char* name, const char* value);

// The module's absolute file name (a null module names the program); the
// number of characters copied, the size itself when the name was cut to
// fit, 0 on failure.
uint64_t NuGetModuleFileName(void* module, char* buffer, uint64_t size);
// A loaded module by file name (".dll" stands for ".so"); a null name gives
// the program. Null when no such module is loaded.
void* NuGetModuleHandle(const char* name);
// The module that holds an address, e.g. a function of the caller's own.
void* NuGetModuleHandleFromAddress(const void* address);

// This system is none of the kinds the engine tells apart.
NU_OSINFO NuGetOs();
