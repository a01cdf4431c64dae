#pragma once
// The game's interface manager as the player and the game's blocks share
// it: found by its GUID, its fields in this order after the manager base.
// The game's interface library owns the manager; the player writes the
// display settings, the rookie flag and a new game information record
// into it after every load.
#include "OXBaseManager.h"
#include "OXContext.h"

#include <cstdint>

class CGameInfo;

constexpr OXGUID BF_INTERFACE_MANAGER_GUID(0x30833801, 0x6DEE620D);

class InterfaceManager : public OXBaseManager
{
public:
    static constexpr int OlcNameSize = 512;

    explicit InterfaceManager(OXContext* context)
        : OXBaseManager(context, BF_INTERFACE_MANAGER_GUID, "BF Interface Manager")
    {
        context->RegisterNewManager(this);
    }

    // PostProcess, PreClearAll, PostClearAll, OnOXInit, OnOXEnd, OnOXPlay
    // and OnOXReset, none of which changes a field.
    uint32_t GetValidFunctionsMask() override { return 0x41F8; }

    int32_t ScreenMode = 0;
    int32_t Driver = 0;
    bool TaskSwitchEnabled = true;
    bool Rookie = false;
    CGameInfo* GameInfo = nullptr; // not owned
    char OlcName[OlcNameSize] = {};
    bool WindowActivated = false;
};
