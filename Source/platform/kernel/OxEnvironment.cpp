/*
 * Wraps getenv and setenv, refusing null or empty names and names holding '='.
 */
#include "OxEnvironment.h"

#include <cstdlib>
#include <cstring>

namespace OxPlatform {

bool GetEnvironmentVariable(const char* name, std::string* value)
{
    if (!name || !name[0] || std::strchr(name, '='))
        return false;
    const char* text = std::getenv(name);
    if (!text)
        return false;
    // Copied out, because a later change to the environment may invalidate getenv's pointer. A
    // failed lookup leaves the caller's string alone.
    value->assign(text);
    return true;
}

bool SetEnvironmentVariable(const char* name, const char* value)
{
    if (!name || !name[0] || std::strchr(name, '='))
        return false;
    if (!value)
        return unsetenv(name) == 0;
    return setenv(name, value, 1) == 0;
}

} // namespace OxPlatform
