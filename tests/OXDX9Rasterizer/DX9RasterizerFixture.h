#pragma once
// A Direct3D 9 rasterizer started over the recording back end, with
// adapter profiles that each test shapes before it starts, and contexts
// created on it.
#include "D3D9TestSupport.h"
#include "OXD3DXFunctions.h"
#include "OXDX9Rasterizer.h"
#include "OXDX9RasterizerContext.h"
#include "OXDX9RasterizerDriver.h"
#include "RecordingDirect3D9.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class DX9RecordingFixture : public ::testing::Test
{
protected:
    void TearDown() override;

    // Starts the rasterizer over m_Adapters (D3DX is loaded from the build tree).
    void StartRasterizer(void* mainWindow = nullptr);
    OXDX9RasterizerDriver* Driver(int index = 0) const;
    // A context created windowed (without window unless one is given) on driver 0.
    OXDX9RasterizerContext* CreateContext(int width = 320, int height = 240, int bpp = 32, int zbpp = 24,
                                          int stencilBpp = 8, int fullscreen = 0, void* window = nullptr);
    // A context on driver 0 that has not been created, for set-up first.
    OXDX9RasterizerContext* NewContext();
    RecordingDevice9* Device() const { return m_Scope ? m_Scope->LastDevice() : nullptr; }
    RecordingLog& Log() const { return Device()->Log(); }
    // The device's calls of the method, in order.
    std::vector<RecordedDeviceCall> CallsOf(const char* method) const;
    RecordingLog& Direct3DLog() const { return m_Scope->Last()->Log(); }

    std::vector<NuD3D9AdapterProfile> m_Adapters{RecordingDirect3D9::DefaultProfile()};
    std::unique_ptr<RecordingDirect3D9Scope> m_Scope;
    std::unique_ptr<OXDX9Rasterizer> m_Rasterizer;
};

