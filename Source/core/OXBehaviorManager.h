#pragma once
// Runs the active scripts of every active behavioural object once per
// frame. Object destructions asked for while it runs are deferred to the
// object manager's PostProcess of the same frame.
#include "OXBaseManager.h"

class OXBeObject;

class OXBehaviorManager : public OXBaseManager
{
public:
    explicit OXBehaviorManager(OXContext* context);
    ~OXBehaviorManager() override;

    // Runs the active scripts once (delta in milliseconds); object
    // destructions asked for meanwhile are deferred.
    OXERROR Execute(float deltaTime);
    int ExecuteDebugStart(float deltaTime);
    // Re-sorts the execution list by object priority.
    void SortObjects();
    // The object leaves the execution list at the start of the next frame.
    OXERROR RemoveObjectNextFrame(OXBeObject* object);
};
