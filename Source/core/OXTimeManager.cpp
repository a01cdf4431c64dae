/*
 * Registers itself with the context when constructed, then closes the finished frame's statistics
 * in each PreProcess call.
 */
#include "OXTimeManager.h"

#include "OXContext.h"

OXTimeManager::OXTimeManager(OXContext* context) : OXBaseManager(context, TIME_MANAGER_GUID, "Time Manager")
{
    context->RegisterNewManager(this);
}

OXTimeManager::~OXTimeManager() = default;

OXERROR OXTimeManager::PreProcess()
{
    RollFrameStatistics();
    return OX_OK;
}

int OXTimeManager::GetFunctionPriority(OXMANAGER_FUNCTIONS function)
{
    // Frame time must be measured before any other manager works.
    return function == OXMANAGER_FUNC_PreProcess ? 30000 : 0;
}

uint32_t OXTimeManager::GetValidFunctionsMask() { return OXMANAGER_FUNC_PreProcess; }

void OXTimeManager::RollFrameStatistics()
{
    OXStats& current = m_Context->GetCurrentFrameStats();
    current.TotalFrameTime = m_FrameChronometer.Split();
    const float interfaceTime = current.TotalFrameTime - (current.ProcessTime + current.RenderTime);
    // A 20 ms frame with 12 ms of processing and 9 ms of rendering leaves -1, which becomes 0.
    current.EstimatedInterfaceTime = interfaceTime > 0.0f ? interfaceTime : 0.0f;
    m_Context->GetLastFrameStats() = current;
    const float total = current.TotalFrameTime;
    const float estimated = current.EstimatedInterfaceTime;
    // The copy to the last frame's statistics must precede this reset. Total and interface time
    // are put back afterwards, so they stay readable during the new frame.
    current = OXStats();
    current.TotalFrameTime = total;
    current.EstimatedInterfaceTime = estimated;
    float* userTimes = m_Context->GetUserProfileTimes();
    for (int index = 0; index < 8; ++index)
        userTimes[index] = 0.0f;
}
