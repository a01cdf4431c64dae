#pragma once
// Helpers of the layer's tests: a headless device, read-back of its back
// buffer, pictures written for a person to look at, and the comparison of
// two pictures with the worst pixel reported.
#include "NuD3D9.h"

#include <cstdint>
#include <string>
#include <vector>

struct D3D9Picture {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels; // A8R8G8B8, top row first

    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

// A device on a surfaceless context (no window), released with the object.
class D3D9TestDevice
{
public:
    explicit D3D9TestDevice(UINT width = 64, UINT height = 64, D3DFORMAT format = D3DFMT_A8R8G8B8,
                            D3DFORMAT depth = D3DFMT_D24S8, D3DMULTISAMPLE_TYPE samples = D3DMULTISAMPLE_NONE);
    ~D3D9TestDevice();
    D3D9TestDevice(const D3D9TestDevice&) = delete;
    D3D9TestDevice& operator=(const D3D9TestDevice&) = delete;

    IDirect3DDevice9* operator->() const { return m_Device; }
    IDirect3DDevice9* Get() const { return m_Device; }
    IDirect3D9* Direct3D() const { return m_Direct3D; }
    HRESULT CreationResult() const { return m_Result; }
    D3DPRESENT_PARAMETERS& Parameters() { return m_Parameters; }

    // The back buffer's pixels through GetRenderTargetData.
    D3D9Picture ReadBackBuffer() const;

private:
    IDirect3D9* m_Direct3D = nullptr;
    IDirect3DDevice9* m_Device = nullptr;
    D3DPRESENT_PARAMETERS m_Parameters{};
    HRESULT m_Result = D3D_OK;
};

// The back buffer's pixels of any device through GetRenderTargetData.
D3D9Picture ReadBackBufferOf(IDirect3DDevice9* device);

// Writes the picture as a PNG beside the test binary, under "pictures/".
void SavePicture(const std::string& name, const D3D9Picture& picture);

struct PictureDifference {
    int Worst = 0; // largest channel difference, 0 to 255
    int X = -1;
    int Y = -1;
    std::string Text() const;
};
// Colour channels only unless alpha is asked for.
PictureDifference ComparePictures(const D3D9Picture& first, const D3D9Picture& second, bool withAlpha = false);

// Draws the texture's level 0 at pixels (0, 0) to (width, height), point
// sampled, texel centres on pixel centres, the texture's colour only.
void DrawTextureOneToOne(IDirect3DDevice9* device, IDirect3DBaseTexture9* texture, int width, int height);

uint32_t FloatBits(float value);
D3DMATRIX IdentityMatrix();
D3DMATRIX PerspectiveMatrix(float fieldOfView, float aspect, float nearPlane, float farPlane);
D3DMATRIX TranslationMatrix(float x, float y, float z);
D3DCOLORVALUE Color(float r, float g, float b, float a = 1.0f);
