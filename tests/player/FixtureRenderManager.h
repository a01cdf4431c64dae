/*
 * Presents a fixed table of drivers and display modes through the render manager interface, for
 * tests that choose a mode. The constructor turns each driver into a description, which the count
 * and description calls then serve by index. No render context can be had from it.
 */
#pragma once
// A render manager over a fixed list of drivers and their modes.
#include "OXRenderDriverDesc.h"
#include "OXContext.h"
#include "OXRenderManager.h"

#include <cstring>
#include <utility>
#include <vector>

class FixtureRenderManager : public OXRenderManager
{
public:
    struct Driver {
        const char* Name;
        std::vector<OXDisplayMode> Modes;
    };

    // With a context, the manager is registered with it, which deletes it.
    explicit FixtureRenderManager(std::vector<Driver> drivers, OXContext* context = nullptr)
        : OXRenderManager(context, "Fixture Render Manager"), m_Drivers(std::move(drivers)),
          m_Descriptions(m_Drivers.size())
    {
        if (context)
            context->RegisterNewManager(this);
        for (size_t index = 0; index < m_Drivers.size(); ++index) {
            std::strcpy(m_Descriptions[index].DriverName, m_Drivers[index].Name);
            std::strcpy(m_Descriptions[index].DriverDesc, "fixture");
            m_Descriptions[index].DisplayModeCount = static_cast<int32_t>(m_Drivers[index].Modes.size());
            // The description borrows the vector's storage, so m_Drivers must keep its contents
            // from here on; a driver without modes gets null with a count of 0.
            m_Descriptions[index].DisplayModes = m_Drivers[index].Modes.empty() ? nullptr : m_Drivers[index].Modes.data();
        }
    }

    int GetRenderDriverCount() override { return static_cast<int>(m_Drivers.size()); }
    OXRenderDriverDesc* GetRenderDriverDescription(int index) override
    {
        return index >= 0 && index < static_cast<int>(m_Descriptions.size()) ? &m_Descriptions[index] : nullptr;
    }
    OXRenderContext* GetRenderContext(int) override { return nullptr; }
    int GetRenderContextCount() override { return 0; }
    OXERROR DestroyRenderContext(OXRenderContext*) override { return OX_OK; }

private:
    std::vector<Driver> m_Drivers;
    // Sized from m_Drivers in the initialiser list, so it must stay declared after it.
    std::vector<OXRenderDriverDesc> m_Descriptions;
};
