#pragma once
// A context with the render engine's classes registered and a render
// manager over the null rasterizer, built from the linked classes.
#include <gtest/gtest.h>

#include "OXContext.h"
#include "OXGlobals.h"
#include "OXRasterizerDiscovery.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"

#include <string>

class ROXRenderManagerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        RegisterRenderEngineClasses();
        // An empty folder: the process list holds the null rasterizer alone.
        GetRasterizerDiscovery().DiscoverRasterizers((std::string(OX_RASTERIZER_FIXTURE_DIR) + "/Empty/").c_str());
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
        m_Manager = new ROXRenderManager(m_Context);
    }

    void TearDown() override
    {
        OXCloseContext(m_Context);
        OXShutdown();
    }

    OXContext* m_Context = nullptr;
    ROXRenderManager* m_Manager = nullptr;
};
