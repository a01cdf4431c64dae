#pragma once
// The engine's notion of time: the delta time of the current frame, which
// the context hands to the behaviours. At each frame start it also closes
// the previous frame's statistics.
#include "OXBaseManager.h"

class OXTimeManager : public OXBaseManager
{
public:
    explicit OXTimeManager(OXContext* context);
    ~OXTimeManager() override;

    OXERROR PreProcess() override;
    int GetFunctionPriority(OXMANAGER_FUNCTIONS function) override;
    uint32_t GetValidFunctionsMask() override;

    // Milliseconds.
    float GetLastDeltaTime() const { return m_DeltaTime; }
    void SetLastDeltaTime(float deltaTime) { m_DeltaTime = deltaTime; }

protected:
    void RollFrameStatistics();

    float m_DeltaTime = 0.0f;
    NuTimeProfiler m_FrameChronometer;
};
