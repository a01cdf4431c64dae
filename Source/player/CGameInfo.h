#pragma once
// The game information record that the player makes at every level start
// and the game's interface manager points at. Texts end within their
// fixed size; the player and the game's blocks share this layout.
#include <cstdint>
#include <cstring>

class CGameInfo
{
public:
    static constexpr int NameSize = 128;
    static constexpr int RegistryPathSize = 512;
    // The root the registry path is read below: the current user's.
    static inline void* const CurrentUserRoot = reinterpret_cast<void*>(uintptr_t(0x80000001));

    CGameInfo()
    {
        // The quotes and the doubled backslashes are part of the stored text.
        std::strcpy(RegistryPath, "\"Software\\\\Tiltway\\\\Settings\"");
    }
    virtual ~CGameInfo() = default;

    char GameName[NameSize] = {};
    char LevelName[NameSize] = {};
    char OlcFile[NameSize] = {};
    char Folder[NameSize] = {};
    char RegistryPath[RegistryPathSize] = {};
    void* RootKey = CurrentUserRoot;
    int32_t GameScore = 0;
    int32_t LevelScore = 0;
    int32_t GameId = 0;
    int32_t LevelId = 0;
    int32_t GameBonus = 0;
    int32_t LevelBonus = 0;
    int32_t LevelReached = 0;
};
