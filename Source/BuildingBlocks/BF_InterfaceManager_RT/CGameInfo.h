#pragma once
// The game information record that the player makes after every load and
// hands to the game's interface manager, which owns it from then on. Texts
// end within their fixed size; the player and the game's blocks share this
// layout.
#include <cstdint>
#include <cstring>
#include <string>

#include "OxRegistryKey.h"

class CGameInfo
{
public:
    static constexpr int NameSize = 128;
    static constexpr int RegistryPathSize = 512;
    // The quotes and the doubled backslashes belong to the stored text; the
    // registry blocks read the key through them (see RegistryKeyPath).
    static constexpr const char* DefaultRegistryPath = "\"Software\\\\Tiltway\\\\Settings\"";

    CGameInfo() { std::strcpy(RegistryPath, DefaultRegistryPath); }
    virtual ~CGameInfo() = default;

    char GameName[NameSize] = {};
    char LevelName[NameSize] = {};
    char OlcFile[NameSize] = {};
    char Folder[NameSize] = {};
    char RegistryPath[RegistryPathSize] = {};
    OxPlatform::RegistryHiveId RootKey = OxPlatform::RegistryHiveId::CurrentUser;
    int32_t GameScore = 0;
    int32_t LevelScore = 0;
    int32_t GameId = 0;
    int32_t LevelId = 0;
    int32_t GameBonus = 0;
    int32_t LevelBonus = 0;
    int32_t LevelReached = 0;
};

static_assert(std::char_traits<char>::length(CGameInfo::DefaultRegistryPath) == 29);
static_assert(sizeof(CGameInfo) == 8 + 4 * CGameInfo::NameSize + CGameInfo::RegistryPathSize + 4 + 7 * 4,
              "the record's layout is shared between the player and the game's library");
