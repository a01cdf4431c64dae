#pragma once
// Helpers of the layer's tests: a headless device, read-back of its back
// buffer, pictures written for a person to look at, and the comparison of
// two pictures with the worst pixel reported.
#include "NuD3D9.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct D3D9Picture {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels; // A8R8G8B8, top row first

    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

// A picture painted pixel by pixel, and a part of one.
D3D9Picture PictureOf(int width, int height, const std::function<uint32_t(int, int)>& pixel);
D3D9Picture Crop(const D3D9Picture& picture, int left, int top, int width, int height);

// A windowed device, released with the object: on a surfaceless context
// unless a window is given.
class D3D9TestDevice
{
public:
    explicit D3D9TestDevice(UINT width = 64, UINT height = 64, D3DFORMAT format = D3DFMT_A8R8G8B8,
                            D3DFORMAT depth = D3DFMT_D24S8, D3DMULTISAMPLE_TYPE samples = D3DMULTISAMPLE_NONE,
                            HWND window = nullptr);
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
    uint32_t First = 0; // the two pictures' pixels there
    uint32_t Second = 0;
    std::string Text() const;
};
// Colour channels only unless alpha is asked for.
PictureDifference ComparePictures(const D3D9Picture& first, const D3D9Picture& second, bool withAlpha = false);

// Keeps the worst pixel of many cases, names the cases past the tolerance
// and saves the pictures as "<name>-layer" and "<name>-<reference>": of
// every case, or of the first and the failing ones.
class CaseReport
{
public:
    explicit CaseReport(int tolerance, std::string referenceName = "opengl", bool saveEveryCase = true);
    void Add(const std::string& name, const D3D9Picture& layer, const D3D9Picture& reference, bool withAlpha = false);
    // A test failure listing every case past the tolerance.
    void Check() const;

private:
    int m_Tolerance;
    std::string m_ReferenceName;
    bool m_SaveEveryCase;
    PictureDifference m_Worst;
    std::string m_Failed;
    bool m_Saved = false;
};

// A position with a colour (D3DFVF_XYZ | D3DFVF_DIFFUSE).
struct ColorVertex {
    float x, y, z;
    D3DCOLOR diffuse;
};
constexpr DWORD ColorVertexFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// Two clockwise triangles over (left, bottom)-(right, top) at depth z,
// corner colours top-left, top-right, bottom-right, bottom-left.
std::vector<ColorVertex> ColorQuad(float left, float bottom, float right, float top, float z,
                                   const D3DCOLOR (&colors)[4]);
std::vector<ColorVertex> ColorQuad(float left, float bottom, float right, float top, float z, D3DCOLOR color);
void DrawColorVertices(IDirect3DDevice9* device, const std::vector<ColorVertex>& vertices,
                       D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST);
// Clears every buffer and draws the vertex colours alone, unlit and
// unculled, as OpenGL's fixed function draws without a texture.
void UseVertexColors(IDirect3DDevice9* device, D3DCOLOR clear = 0xFF000000);

// Draws the texture's level 0 at pixels (0, 0) to (width, height), point
// sampled, texel centres on pixel centres, the texture's colour only.
void DrawTextureOneToOne(IDirect3DDevice9* device, IDirect3DBaseTexture9* texture, int width, int height);

// Draws the vertices from a buffer of their own, in a scene of its own.
HRESULT DrawVertices(IDirect3DDevice9* device, D3DPRIMITIVETYPE type, DWORD fvf, const void* vertices, UINT stride,
                     UINT count);

uint32_t FloatBits(float value);
D3DMATRIX IdentityMatrix();
D3DMATRIX PerspectiveMatrix(float fieldOfView, float aspect, float nearPlane, float farPlane);
// Left-handed, width and height of the view volume, depth 0 at the near plane.
D3DMATRIX OrthographicMatrix(float width, float height, float nearPlane, float farPlane);
D3DMATRIX TranslationMatrix(float x, float y, float z);
D3DMATRIX ScaleMatrix(float x, float y, float z);
// Rotation by the angle about the axis (0 x, 1 y, 2 z), Direct3D's sense.
D3DMATRIX RotationMatrix(int axis, float angle);
// Row vectors: a point goes through first, then second.
D3DMATRIX MultiplyMatrices(const D3DMATRIX& first, const D3DMATRIX& second);
D3DMATRIX InvertMatrix(const D3DMATRIX& matrix);
// A row vector (x, y, z, w) times the matrix.
void TransformVector(const D3DMATRIX& matrix, const float (&vector)[4], float (&result)[4]);
D3DCOLORVALUE Color(float r, float g, float b, float a = 1.0f);
// A colour's channels, 0 to 1, rounded to an A8R8G8B8 pixel after clamping.
uint32_t PackColor(float r, float g, float b, float a = 1.0f);
