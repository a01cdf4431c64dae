#pragma once
// Records passed through the rasterizer interface. Both the render engine
// and the rasterizer plug-ins compile them, so their layout is the contract
// between the separately built libraries.
#include "NuColor.h"
#include "NuVector.h"
#include "OXRasterizerEnums.h"
#include "XString.h"

#include <cstdint>

class OXRasterizer;

using OXStartRasterizerFunction = OXRasterizer* (*)(void* mainWindow);
using OXCloseRasterizerFunction = void (*)(OXRasterizer* rasterizer);

// Filled by a plug-in's export "OXRasterizerGetInfo"; the render engine
// writes the DLL name and the library handle.
struct OXRasterizerInfo
{
    XString DllName;
    XString Description;
    void* LibraryHandle = nullptr;
    OXStartRasterizerFunction StartFunction = nullptr;
    OXCloseRasterizerFunction CloseFunction = nullptr;
    uint8_t Reserved[8] = {};
};

using OXRasterizerGetInfoFunction = void (*)(OXRasterizerInfo* info);

struct OXDisplayMode
{
    int32_t Width;
    int32_t Height;
    int32_t Bpp;
    int32_t RefreshRate;
};
static_assert(sizeof(OXDisplayMode) == 16);

// Each field is copied by the Direct3D 9 rasterizer from the capability of
// the same meaning.
struct OX3DCapabilities
{
    uint32_t DevCaps;
    uint32_t Reserved[3];
    uint32_t StencilCaps;
    uint32_t MinTextureWidth;
    uint32_t MinTextureHeight;
    uint32_t MaxTextureWidth;
    uint32_t MaxTextureHeight;
    uint32_t MaxClipPlanes;
    uint32_t VertexProcessCaps;
    uint32_t MaxActiveLights;
    uint32_t MaxNumberTextureStage;
    uint32_t MaxNumberBlendStage;
    uint32_t MaxTextureRatio;
    uint32_t TextureFilterCaps;
    uint32_t TextureAddressCaps;
    uint32_t TextureCaps;
    uint32_t MiscCaps;
    uint32_t AlphaCmpCaps;
    uint32_t ZCmpCaps;
    uint32_t RasterCaps;
    uint32_t SrcBlendCaps;
    uint32_t DestBlendCaps;
};
static_assert(sizeof(OX3DCapabilities) == 96);

struct OX2DCapabilities
{
    uint32_t Family;
    uint32_t VideoMemorySize; // bytes
    uint32_t Reserved;
    uint32_t Caps;
};
static_assert(sizeof(OX2DCapabilities) == 16);

struct OXViewportData
{
    int32_t ViewX = 0;
    int32_t ViewY = 0;
    int32_t ViewWidth = 0;
    int32_t ViewHeight = 0;
    float ViewZMin = 0.0f;
    float ViewZMax = 1.0f;
};
static_assert(sizeof(OXViewportData) == 24);

struct OXMaterialData
{
    NuColor Diffuse;
    NuColor Ambient;
    NuColor Specular;
    NuColor Emissive;
    float SpecularPower = 0.0f;
};
static_assert(sizeof(OXMaterialData) == 68);

// Field order and widths of the Direct3D 9 light record.
struct OXLightData
{
    int32_t Type = 1;
    NuColor Diffuse{ 1.0f, 1.0f, 1.0f, 1.0f };
    NuColor Specular;
    NuColor Ambient;
    NuVector Position;
    NuVector Direction;
    float Range = 5000.0f;
    float FallOffShape = 1.0f;
    float Attenuation0 = 1.0f;
    float Attenuation1 = 0.0f;
    float Attenuation2 = 0.0f;
    float HotSpot = 0.6981317f;
    float FallOff = 0.7853982f;
};
static_assert(sizeof(OXLightData) == 104);

// Vertex data handed to DrawPrimitive; a null pointer marks an absent component.
struct OXDrawPrimitiveData
{
    static constexpr int ExtraTextureSets = 7;

    int32_t VertexCount = 0;
    uint32_t Flags = 0; // OXDrawPrimitiveFlags
    void* PositionPtr = nullptr;
    int32_t PositionStride = 0;
    void* NormalPtr = nullptr;
    int32_t NormalStride = 0;
    void* ColorPtr = nullptr;
    int32_t ColorStride = 0;
    void* SpecularColorPtr = nullptr;
    int32_t SpecularColorStride = 0;
    void* TexCoordPtr = nullptr;
    int32_t TexCoordStride = 0;
    void* TexCoordPtrs[ExtraTextureSets] = {};
    int32_t TexCoordStrides[ExtraTextureSets] = {};
};

// The record of TransformVertices. Positions are 4-float homogeneous vectors.
struct OXTransformVertexData
{
    void* InVertices = nullptr;
    int32_t InStride = 0;
    void* OutVertices = nullptr;
    int32_t OutStride = 0; // 0 means 16
    void* ScreenVertices = nullptr;
    int32_t ScreenStride = 0; // 0 means 16
    uint32_t* ClipFlags = nullptr;
    void* Reserved[2] = {};
    uint32_t ResultClipFlags = 0; // AND of every vertex's flags, masked with 0x3F0
};

// One entry of the render-state cache.
struct OXRenderStateEntry
{
    uint32_t Value;
    int32_t Valid;
    int32_t Locked;
    uint32_t Default;
};
static_assert(sizeof(OXRenderStateEntry) == 16);
