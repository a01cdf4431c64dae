#pragma once
// Paths that come from data (compositions, scripts, ini files) are written
// for Windows: '\' separators, drive letters and letter case that may not
// match the files. This layer turns them into paths of this system.
#include <string>

class NuDataPath
{
public:
    // '\' becomes '/', and a drive prefix ("C:") is dropped, so "C:\a\b"
    // becomes "/a/b" and "C:b" becomes "b".
    static std::string ToNative(const char* path);
    // ToNative, then, when the path does not exist as written, each
    // component is looked up in its folder without regard to letter case.
    // Components that match nothing are kept as written, so the result also
    // names files that are still to be created.
    static std::string Resolve(const char* path);
    // A name meant to stay inside one folder: not empty, not "." and
    // without "..", separators or a drive prefix.
    static bool IsSafeLeafName(const char* name);
};
