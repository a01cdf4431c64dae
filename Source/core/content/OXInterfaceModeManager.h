#pragma once
// A host's manager that answers the questions an editor asks its user.
// The engine asks it one question, the name clash of a new object, when
// neither an automatic load mode nor a remembered answer settles it.
#include "OXBaseManager.h"

class OXBehavior;

// Replies to the name-clash question.
enum OX_NAMECLASH_REPLY {
    OX_NAMECLASH_CREATE = 0,
    OX_NAMECLASH_DUPLICATEALL = 1,
    OX_NAMECLASH_RENAME = 2,
    OX_NAMECLASH_RENAMEALL = 3,
    OX_NAMECLASH_REUSE = 4,
    OX_NAMECLASH_REUSEALL = 5,
};

class OXInterfaceModeManager : public OXBaseManager
{
public:
    OXInterfaceModeManager(OXContext* context, const char* name)
        : OXBaseManager(context, INTERFACE_MODE_MANAGER_GUID, name)
    {
    }

    // An object of class classId is to be named like an existing one.
    virtual int AskNameClash(const char* name, OX_CLASSID classId) = 0;
    // Notices from blocks whose behaviour changed while it was edited, so
    // that the editor shows it again; the engine's blocks send the second.
    virtual void OnBehaviorChanged(OXBehavior*, int) {}
    virtual void OnBehaviorRefreshed(OXBehavior*, int) {}
};
