#include "OxUniqueFolder.h"

#include <cstdlib>
#include <vector>

namespace OxPlatform {

bool MakeUniqueFolder(const char* parent, const char* prefix, std::string* created)
{
    if (!parent || !parent[0] || !prefix || !created)
        return false;
    std::string pattern = parent;
    if (!pattern.empty() && pattern.back() != '/')
        pattern += '/';
    pattern += prefix;
    pattern += "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    // mkdtemp refuses an existing entry of the name, a planted symbolic link
    // included, and makes the folder with mode 0700.
    if (!mkdtemp(buffer.data()))
        return false;
    *created = buffer.data();
    return true;
}

} // namespace OxPlatform
