#pragma once
// Base of the toolbox's three managers: registered with the context by the
// constructor, answering the mask 0x41F8 and leaving every event to the
// base, so their data is never saved or reset by the engine: only blocks
// change it, for the life of the context.
#include "OXBaseManager.h"

class ToolboxManager : public OXBaseManager
{
public:
    ToolboxManager(OXContext* context, OXGUID guid, const char* name);
    ~ToolboxManager() override = default;

    // PostProcess, PreClearAll, PostClearAll, OnOXInit, OnOXEnd, OnOXPlay, OnOXReset.
    static constexpr uint32_t ValidFunctions = 0x41F8;
    uint32_t GetValidFunctionsMask() override { return ValidFunctions; }
};
