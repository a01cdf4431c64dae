// The OpenGL device drawn headless and read back: clears, pretransformed
// and transformed geometry, Direct3D's conventions.
#include "D3D9TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
};
constexpr DWORD ScreenFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

void DrawScreenQuad(IDirect3DDevice9* device, float left, float top, float right, float bottom, D3DCOLOR color)
{
    const ScreenVertex vertices[4] = {{left, top, 0.5f, 1.0f, color},
                                      {right, top, 0.5f, 1.0f, color},
                                      {left, bottom, 0.5f, 1.0f, color},
                                      {right, bottom, 0.5f, 1.0f, color}};
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof(vertices), D3DUSAGE_WRITEONLY, ScreenFVF, D3DPOOL_DEFAULT, &buffer, nullptr),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, vertices, sizeof(vertices));
    buffer->Unlock();
    device->SetFVF(ScreenFVF);
    device->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex));
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
}

} // namespace

TEST(NuGLDevice, ClearFillsTheViewportWithTheColour)
{
    D3D9TestDevice device(32, 16);
    ASSERT_EQ(device.CreationResult(), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204060, 1.0f, 0), D3D_OK);
    const D3D9Picture picture = device.ReadBackBuffer();
    ASSERT_EQ(picture.Width, 32);
    EXPECT_EQ(picture.At(0, 0), 0xFF204060u);
    EXPECT_EQ(picture.At(31, 15), 0xFF204060u);
}

TEST(NuGLDevice, ScreenQuadCoversExactlyItsPixels)
{
    D3D9TestDevice device(16, 16);
    ASSERT_EQ(device.CreationResult(), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->BeginScene();
    DrawScreenQuad(device.Get(), 0.0f, 0.0f, 4.0f, 4.0f, 0xFFFFFFFF);
    device->EndScene();
    const D3D9Picture picture = device.ReadBackBuffer();
    SavePicture("ScreenQuadCoversExactlyItsPixels", picture);
    int covered = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (picture.At(x, y) == 0xFFFFFFFFu) {
                ++covered;
                EXPECT_TRUE(x < 4 && y < 4) << x << "," << y;
            }
    EXPECT_EQ(covered, 16);
}
