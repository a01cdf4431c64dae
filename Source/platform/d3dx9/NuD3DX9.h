/*
 * Gives the exports and their callers one shared set of signatures, constants and records. A
 * function found by name is called through the matching pointer type, so an export and its type
 * must change together; nothing checks the match at run time.
 */
#pragma once
// The D3DX stand-in: the seven functions the rasterizer looks up by name in
// the module "d3dx9_43", with their records and constants.
#include "NuD3D9.h"

// As a width or height this rounds the file's size up to a power of two, as a mip count it asks
// for the full chain, and as a format it counts as not given.
constexpr UINT D3DX_DEFAULT = 0xFFFFFFFF;
// Keeps the file's own size: a side of 300 stays 300 instead of becoming 512.
constexpr UINT D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFE;
// The filter kinds occupy the low byte of a filter argument, and the code masks with 0xFF before
// comparing them.
constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
constexpr DWORD D3DX_FILTER_BOX = 5;
constexpr int MAX_FVF_DECL_SIZE = MAXD3DDECLLENGTH + 1;
// Returned for a source that cannot be read or decoded; null pointers and unusable destinations
// give D3DERR_INVALIDCALL instead.
constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59);

// The file loader reports D3DXIFF_TGA for any data whose first bytes it does not recognise, GIF
// included.
enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
    D3DXIFF_HDR = 7,
    D3DXIFF_PFM = 8
};

// Describes the picture in the file, not the texture made from it, so the sizes are those before
// any rounding.
struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

// Never produced here: shader assembly is not offered.
class ID3DXBuffer;
// Incomplete types are enough here, because the signatures take only pointers to them and the
// exports never look inside.
class ID3DXInclude;
struct D3DXMACRO;
struct PALETTEENTRY;

using D3DXDeclaratorFromFVFFunction = HRESULT (*)(DWORD fvf, D3DVERTEXELEMENT9* declaration);
using D3DXFVFFromDeclaratorFunction = HRESULT (*)(const D3DVERTEXELEMENT9* declaration, DWORD* fvf);
using D3DXAssembleShaderFunction = HRESULT (*)(const char* source, UINT length, const D3DXMACRO* defines,
                                               ID3DXInclude* include, DWORD flags, ID3DXBuffer** shader,
                                               ID3DXBuffer** errors);
using D3DXDisassembleShaderFunction = HRESULT (*)(const DWORD* shader, BOOL colorCode, const char* comments,
                                                  ID3DXBuffer** disassembly);
using D3DXLoadSurfaceFromSurfaceFunction = HRESULT (*)(IDirect3DSurface9* destination,
                                                       const PALETTEENTRY* destinationPalette,
                                                       const RECT* destinationRect, IDirect3DSurface9* source,
                                                       const PALETTEENTRY* sourcePalette, const RECT* sourceRect,
                                                       DWORD filter, D3DCOLOR colorKey);
using D3DXLoadSurfaceFromMemoryFunction = HRESULT (*)(IDirect3DSurface9* destination,
                                                      const PALETTEENTRY* destinationPalette,
                                                      const RECT* destinationRect, const void* sourceMemory,
                                                      D3DFORMAT sourceFormat, UINT sourcePitch,
                                                      const PALETTEENTRY* sourcePalette, const RECT* sourceRect,
                                                      DWORD filter, D3DCOLOR colorKey);
using D3DXCreateTextureFromFileExAFunction = HRESULT (*)(IDirect3DDevice9* device, const char* file, UINT width,
                                                         UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                                         D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                                         D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo,
                                                         PALETTEENTRY* palette, IDirect3DTexture9** texture);
