#pragma once
// The registry key of the game's settings that the value blocks use: the
// record's path followed by the script's key text.
#include <string>

class CGameInfo;

namespace RegistryKeyPath {

// The joined text, record path and key text, is at most this long as stored.
constexpr size_t JoinedLimit = 511;

bool FitsJoined(const CGameInfo& record, const std::string& keyText);
// The record's path read as a key, then the key text unchanged. The default
// path is stored with enclosing quotes and doubled backslashes (an escaping
// slip in the game's data): one pair of enclosing quotes is dropped and a
// run of backslashes in the record's path is one separator, so the default
// names Software\Tiltway\Settings.
std::string Form(const CGameInfo& record, const std::string& keyText);

} // namespace RegistryKeyPath
