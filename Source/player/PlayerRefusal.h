#pragma once
// Why the player cannot play a composition, as the one line a refused load
// ends with: "Cannot play FILE: REASON.", in words a user understands.
#include "XClassArray.h"

#include <string>
#include <vector>

struct OXFileDamage;
struct OXFilePluginDependencies;

namespace PlayerRefusal {

std::string Line(const std::string& file, const std::string& reason);

// What the file on disk is, when that already refuses it: a folder, not a
// regular file, unreadable, empty, not a composition, or of a file version
// newer than the reader's. Empty when it exists and may be a composition;
// "no such file" when it does not exist.
std::string FromTheFile(const std::string& path);
// A name the path manager found nowhere: what lies at the first of the
// folders searched that holds something of that name, or that none does.
std::string FromTheSearch(const std::string& name, const std::vector<std::string>& folders);
// The fault the file reader noted.
std::string FromDamage(const OXFileDamage& damage);
// The plug-ins the file names whose bits are clear, by library or manager
// name where the GUID is one of this system's.
std::string FromMissingPlugins(XClassArray<OXFilePluginDependencies>& dependencies);

} // namespace PlayerRefusal
