/*
 * Starts a rasterizer over a recording Direct3D 9, hands out contexts on it and picks recorded
 * calls out by method. StartRasterizer has to come before the driver and context helpers, which go
 * through m_Rasterizer.
 */
#include "DX9RasterizerFixture.h"

void DX9RecordingFixture::TearDown()
{
    // The loop relies on DestroyContext taking the context out of m_Contexts. Contexts go first,
    // then the rasterizer, then the scope beneath it; a second call finds nothing left.
    if (m_Rasterizer)
        for (OXRasterizerDriver* driver : m_Rasterizer->m_Drivers)
            while (!driver->m_Contexts.IsEmpty())
                driver->DestroyContext(driver->m_Contexts.Back());
    m_Rasterizer.reset();
    m_Scope.reset();
}

void DX9RecordingFixture::StartRasterizer(void* mainWindow)
{
    // The adapter profiles are handed over here, so a test changes m_Adapters before this call.
    m_Scope = std::make_unique<RecordingDirect3D9Scope>(m_Adapters);
    m_Rasterizer = std::make_unique<OXDX9Rasterizer>();
    ASSERT_EQ(m_Rasterizer->Start(mainWindow), 1);
}

OXDX9RasterizerDriver* DX9RecordingFixture::Driver(int index) const
{
    return static_cast<OXDX9RasterizerDriver*>(m_Rasterizer->GetDriver(index));
}

OXDX9RasterizerContext* DX9RecordingFixture::NewContext()
{
    return static_cast<OXDX9RasterizerContext*>(Driver()->CreateContext());
}

OXDX9RasterizerContext* DX9RecordingFixture::CreateContext(int width, int height, int bpp, int zbpp, int stencilBpp,
                                                           int fullscreen, void* window)
{
    OXDX9RasterizerContext* context = NewContext();
    EXPECT_EQ(context->Create(window, 0, 0, width, height, bpp, fullscreen, 0, zbpp, stencilBpp), 1);
    return context;
}


std::vector<RecordedDeviceCall> DX9RecordingFixture::CallsOf(const char* method) const
{
    std::vector<RecordedDeviceCall> found;
    for (const RecordedDeviceCall& call : Log().Calls())
        if (call.Is(method))
            found.push_back(call);
    return found;
}
