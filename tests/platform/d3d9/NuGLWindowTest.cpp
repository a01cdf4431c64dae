// A device on a real window of an X server (run under xvfb-run): what it
// presents is read back from the server, top row first; a device on a
// child window presents into the child's region of its top-level window.
#include "NuD3D9.h"
#include "OxWindow.h"
#include "XServerImage.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};

// Clears to the fill colour, draws the mark over the top-left quarter and presents.
void DrawAndPresent(void* window, UINT width, UINT height, D3DCOLOR fill, D3DCOLOR mark)
{
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3D, nullptr);
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    parameters.Windowed = TRUE;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters,
                                     &device),
              D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, fill, 1.0f, 0);
    const float right = static_cast<float>(width) / 2.0f;
    const float bottom = static_cast<float>(height) / 2.0f;
    const ScreenVertex quad[4] = {{0, 0, 0.5f, 1, mark}, {right, 0, 0.5f, 1, mark}, {0, bottom, 0.5f, 1, mark},
                                  {right, bottom, 0.5f, 1, mark}};
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof(quad), 0, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &buffer,
                                         nullptr),
              D3D_OK);
    void* data = nullptr;
    buffer->Lock(0, 0, &data, 0);
    std::memcpy(data, quad, sizeof(quad));
    buffer->Unlock();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex));
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    device->EndScene();
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
    device->Release();
    direct3D->Release();
}

} // namespace

TEST(NuGLWindow, PresentShowsTheBackBufferInTheWindowTopRowFirst)
{
    void* window = OxPlatform::CreateTopLevelWindow("NuD3D9 window test", 10, 10, 64, 48);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    XServerImage::WaitUntilShown(window);
    DrawAndPresent(window, 64, 48, 0xFFC02020, 0xFF2040E0);
    const XServerImage image(window);
    ASSERT_TRUE(image.Valid());
    EXPECT_EQ(image.At(5, 5), 0x2040E0u) << "the mark is at the top left";
    EXPECT_EQ(image.At(31, 23), 0x2040E0u);
    EXPECT_EQ(image.At(32, 5), 0xC02020u);
    EXPECT_EQ(image.At(5, 24), 0xC02020u) << "the bottom left is not marked";
    EXPECT_EQ(image.At(63, 47), 0xC02020u);
    OxPlatform::DestroyWindow(window);
}

TEST(NuGLWindow, ChildWindowPresentsIntoItsRegion)
{
    void* parent = OxPlatform::CreateTopLevelWindow("NuD3D9 child window test", 10, 10, 64, 48);
    ASSERT_NE(parent, nullptr);
    void* child = OxPlatform::CreateChildWindow(parent, 16, 8, 32, 24);
    ASSERT_NE(child, nullptr);
    XServerImage::WaitUntilShown(parent);
    DrawAndPresent(parent, 64, 48, 0xFF101010, 0xFF101010);
    DrawAndPresent(child, 32, 24, 0xFF20A040, 0xFFE0E020);
    const XServerImage image(parent);
    ASSERT_TRUE(image.Valid());
    EXPECT_EQ(image.At(16 + 2, 8 + 2), 0xE0E020u) << "the child's top left";
    EXPECT_EQ(image.At(16 + 15, 8 + 11), 0xE0E020u);
    EXPECT_EQ(image.At(16 + 20, 8 + 18), 0x20A040u);
    EXPECT_EQ(image.At(16 + 31, 8 + 23), 0x20A040u) << "the child's bottom right";
    OxPlatform::DestroyWindow(parent);
}
