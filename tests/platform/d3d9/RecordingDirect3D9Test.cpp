// The recording back end answers through Direct3DCreate9 while its scope lives.
#include "RecordingDirect3D9.h"

#include <gtest/gtest.h>

// The scope goes up before Direct3DCreate9 is called, because only while it lives does that call
// answer with the recording object.
TEST(RecordingDirect3D9, ScopeAnswersDirect3DCreate9AndRecordsTheDevice)
{
    NuD3D9AdapterProfile profile = RecordingDirect3D9::DefaultProfile();
    // The default profile has no pure device, so the capability is added before the profile goes
    // to the scope, and the creation below asks for one.
    profile.Caps.DevCaps |= D3DDEVCAPS_PUREDEVICE;
    RecordingDirect3D9Scope scope({profile});
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_EQ(direct3D, scope.Last());
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = 64;
    parameters.BackBufferHeight = 32;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = TRUE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE,
                                     &parameters, &device),
              D3D_OK);
    RecordingDevice9* recording = scope.LastDevice();
    ASSERT_EQ(recording, device);
    // The format was left at zero, which is D3DFMT_UNKNOWN; creation writes its choice back into
    // the caller's structure, which the Resets below use again.
    EXPECT_EQ(parameters.BackBufferFormat, D3DFMT_X8R8G8B8) << "defaults are filled in";

    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    DWORD value = 0;
    // A pure device refuses this Get, so the test reads state through the recording's own
    // accessor, which still answers.
    EXPECT_EQ(device->GetTextureStageState(0, D3DTSS_COLOROP, &value), D3DERR_INVALIDCALL) << "pure device";
    EXPECT_EQ(recording->RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
    EXPECT_EQ(recording->Log().Count("SetRenderState", {D3DRS_CULLMODE, D3DCULL_CW}), 1u);

    // The queued answer is used up by the first Present, so the second gets the default.
    recording->Log().QueueResult("Present", D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_TRUE(NuD3D9TestHooks::LoseDevice(device));
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    NuD3D9TestHooks::AllowDeviceReset(device);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

    // A default-pool buffer makes Reset refuse until it is released; the Reset that then succeeds
    // also ends the loss.
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &buffer, nullptr), D3D_OK);
    EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL);
    buffer->Release();
    EXPECT_EQ(device->Reset(&parameters), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    device->Release();
    direct3D->Release();
}
