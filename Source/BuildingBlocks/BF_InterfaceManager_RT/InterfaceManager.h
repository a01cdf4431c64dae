#pragma once
// The game's interface manager as the player and the game's blocks share
// it: found by its GUID, its fields in this order after the manager base.
// The game's interface library makes and deletes the manager; the player
// writes the display settings, the rookie flag and a new game information
// record into it after every load.
#include <cstdint>

#include "CGameInfo.h"
#include "COrlaArrayList.h"
#include "OXBaseManager.h"
#include "OXContext.h"

constexpr OXGUID BF_INTERFACE_MANAGER_GUID(0x30833801, 0x6DEE620D);

class InterfaceManager : public OXBaseManager
{
public:
    static constexpr int OlcNameSize = 512;

    // Defined here, so every module that reads the manager knows its type.
    explicit InterfaceManager(OXContext* context)
        : OXBaseManager(context, BF_INTERFACE_MANAGER_GUID, "BF Interface Manager")
    {
        context->RegisterNewManager(this);
    }
    // Deletes the installed arrays and the record it holds.
    ~InterfaceManager() override { DeleteGameInfo(); }

    // PostProcess, PreClearAll, PostClearAll, OnOXInit, OnOXEnd, OnOXPlay
    // and OnOXReset, none of which changes a field.
    uint32_t GetValidFunctionsMask() override { return 0x41F8; }

    // The manager owns the record it holds: a new one replaces (and deletes)
    // the old, so the record a block deleted is never used or deleted again.
    void AdoptGameInfo(CGameInfo* record)
    {
        if (record != GameInfo)
            delete GameInfo;
        GameInfo = record;
    }
    void DeleteGameInfo() { AdoptGameInfo(nullptr); }

    int32_t ScreenMode = 0;
    int32_t Driver = 0;
    bool TaskSwitchEnabled = true;
    bool Rookie = false;
    CGameInfo* GameInfo = nullptr;
    char OlcName[OlcNameSize] = {};
    bool WindowActivated = false;
    COrlaArrayList ArrayList;
};
