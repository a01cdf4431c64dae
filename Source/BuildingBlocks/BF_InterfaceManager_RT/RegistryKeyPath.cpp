/*
 * Builds the registry key text for the value blocks; a caller tests the length with FitsJoined
 * before it asks Form for the text.
 */
#include "RegistryKeyPath.h"

#include <cstring>

#include "CGameInfo.h"

namespace RegistryKeyPath {

bool FitsJoined(const CGameInfo& record, const std::string& keyText)
{
    // The scan stops at the array's size, so a path that fills it without a terminator is still
    // measured.
    return strnlen(record.RegistryPath, CGameInfo::RegistryPathSize) + keyText.size() <= JoinedLimit;
}

std::string Form(const CGameInfo& record, const std::string& keyText)
{
    std::string stored(record.RegistryPath, strnlen(record.RegistryPath, CGameInfo::RegistryPathSize));
    if (stored.size() >= 2 && stored.front() == '"' && stored.back() == '"')
        stored = stored.substr(1, stored.size() - 2);
    std::string path;
    for (char c : stored)
        if (c != '\\' || path.empty() || path.back() != '\\')
            path += c;
    return path + keyText;
}

} // namespace RegistryKeyPath
