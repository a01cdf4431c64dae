#pragma once
// The fixed-function state of a device as Direct3D defines it, and the
// vertex layout of the current FVF code or declaration.
#include "NuD3D9Records.h"

#include <array>

class NuGLTextureStorage;
class NuGLVertexBuffer;
class NuGLIndexBuffer;
class NuGLVertexDeclaration;

constexpr UINT NuGLStageCount = 8;
constexpr UINT NuGLStoredLightCount = 128;
constexpr UINT NuGLActiveLightCount = 8;
constexpr UINT NuGLClipPlaneCount = 6;
constexpr UINT NuGLStreamCount = 8;

struct NuGLStreamSource {
    NuGLVertexBuffer* Buffer = nullptr;
    UINT Offset = 0;
    UINT Stride = 0;
};

struct NuGLDeviceState {
    DWORD RenderStates[D3D9RenderStateCount];
    DWORD StageStates[NuGLStageCount][D3D9TextureStageStateCount];
    DWORD SamplerStates[NuGLStageCount][D3D9SamplerStateCount];
    NuGLTextureStorage* Textures[NuGLStageCount];
    D3DMATRIX World;
    D3DMATRIX View;
    D3DMATRIX Projection;
    D3DMATRIX TextureMatrices[NuGLStageCount];
    D3DMATERIAL9 Material;
    D3DVIEWPORT9 Viewport;
    float ClipPlanes[NuGLClipPlaneCount][4];
    std::array<D3DLIGHT9, NuGLStoredLightCount> Lights;
    std::array<bool, NuGLStoredLightCount> LightSet;
    DWORD EnabledLights[NuGLActiveLightCount]; // indices, in the order enabled
    UINT EnabledLightCount;
    NuGLStreamSource Streams[NuGLStreamCount];
    NuGLIndexBuffer* Indices;
    DWORD FVF;
    NuGLVertexDeclaration* Declaration;

    // Direct3D's defaults; the bound objects are cleared (not released).
    void SetDefaults(bool autoDepthStencil, UINT width, UINT height);
};

// The elements that feed the fixed-function pipeline, with their end marker.
struct NuGLVertexLayout {
    D3DVERTEXELEMENT9 Elements[MAXD3DDECLLENGTH + 1];
    bool Valid = false;
    // Positions in pixels with 1/w (the FVF code's XYZRHW, or POSITIONT).
    bool Pretransformed = false;
};

D3DMATRIX NuGLIdentityMatrix();
D3DMATRIX NuGLMultiply(const D3DMATRIX& left, const D3DMATRIX& right);
