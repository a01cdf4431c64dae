#pragma once
// Holds nothing: it exists under its GUID and name only, and no block
// looks it up.
#include "ToolboxManager.h"

constexpr OXGUID BF_DX_MANAGER_GUID(0x6B7D4793, 0x423C6AD4);

class DXManager : public ToolboxManager
{
public:
    explicit DXManager(OXContext* context) : ToolboxManager(context, BF_DX_MANAGER_GUID, "BF_DXManager") {}
};
