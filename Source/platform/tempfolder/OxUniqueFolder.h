#pragma once
// Folders that only this process may use, made under a shared folder such as
// the system's temporary folder.
#include <string>

namespace OxPlatform {

// Creates a new folder named by the prefix and six further characters chosen
// so that no existing entry is reused, readable and writable by the owner
// alone (0700). False, and nothing made, when no folder could be created.
bool MakeUniqueFolder(const char* parent, const char* prefix, std::string* created);

} // namespace OxPlatform
