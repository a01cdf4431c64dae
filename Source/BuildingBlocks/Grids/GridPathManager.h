#pragma once
// Path finding over the grids, owned by the grid manager: made anew at
// every reset, stepped once a frame and told of objects about to be
// deleted. It starts empty; its problems, paths and followers come with
// the path-finding blocks.
#include "OXDefines.h"

class GridManager;
class OXAttributeManager;
class OXMessageManager;

class GridPathManager
{
public:
    GridPathManager(GridManager* grids, OXMessageManager* messages, OXAttributeManager* attributes)
        : m_Grids(grids), m_Messages(messages), m_Attributes(attributes)
    {
    }
    GridPathManager(const GridPathManager&) = delete;
    GridPathManager& operator=(const GridPathManager&) = delete;

    // The per-frame step.
    OXERROR Process();
    OXERROR SequenceToBeDeleted(OX_ID* objectIds, int count);

    GridManager* GetGridManager() const { return m_Grids; }
    OXMessageManager* GetMessageManager() const { return m_Messages; }
    OXAttributeManager* GetAttributeManager() const { return m_Attributes; }

private:
    GridManager* m_Grids;
    OXMessageManager* m_Messages;
    OXAttributeManager* m_Attributes;
};
