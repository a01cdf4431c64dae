#pragma once
// A render context created over the null rasterizer, then given a recording
// rasterizer context so that tests see every call a frame makes.
#include "ROXRenderManagerFixture.h"

#include "OXRasterizerContext.h"
#include "OXRasterizerDriver.h"
#include "ROXRenderContext.h"
#include "RecordingRasterizer.h"

#include <string>
#include <vector>

class ROXRenderFrameFixture : public ROXRenderManagerFixture
{
protected:
    void SetUp() override
    {
        ROXRenderManagerFixture::SetUp();
        OXRECT rect = {0, 0, 320, 240};
        m_RenderContext = static_cast<ROXRenderContext*>(m_Manager->CreateRenderContext(nullptr, 0, &rect));
        ASSERT_NE(m_RenderContext, nullptr);
        m_RenderContext->DestroyDevice();
        // The driver owns the recording context; destroying the render context hands it back.
        m_Recording = static_cast<RecordingRasterizerContext*>(m_Driver.CreateContext());
        m_Recording->m_Width = 320;
        m_Recording->m_Height = 240;
        m_RenderContext->m_RasterizerContext = m_Recording;
        m_RenderContext->m_Driver = &m_Driver;
        m_RenderContext->m_CurrentSettings.Width = 320;
        m_RenderContext->m_CurrentSettings.Height = 240;
        m_RenderContext->m_Viewport.ViewWidth = 320;
        m_RenderContext->m_Viewport.ViewHeight = 240;
        m_RenderContext->SetValid();
    }

    void TearDown() override
    {
        m_Manager->DestroyRenderContext(m_RenderContext);
        ROXRenderManagerFixture::TearDown();
    }

    // Callbacks append their argument (a C string) to the fixture's trace.
    static void Trace(OXRenderContext*, void* argument) { Events().push_back(static_cast<const char*>(argument)); }
    static std::vector<std::string>& Events()
    {
        static std::vector<std::string> events;
        return events;
    }

    RecordingRasterizerDriver m_Driver;
    RecordingRasterizerContext* m_Recording = nullptr;
    ROXRenderContext* m_RenderContext = nullptr;
};
