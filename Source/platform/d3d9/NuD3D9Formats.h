#pragma once
// Sizes of the Direct3D formats the layer offers, and vertex formats (FVF
// codes) with their declarations. Shared by the device and the D3DX
// stand-in.
#include "NuD3D9Records.h"

struct NuD3D9FormatInfo {
    D3DFORMAT Format;
    uint8_t BytesPerPixel; // 0 for the block-compressed formats
    uint8_t BlockBytes;    // bytes of a 4x4 block, 0 when not compressed
    bool HasAlpha;
};

// Null for a format the layer does not know.
const NuD3D9FormatInfo* NuD3D9FindFormat(D3DFORMAT format);
bool NuD3D9IsCompressed(D3DFORMAT format);
bool NuD3D9IsDepthFormat(D3DFORMAT format);
// Bytes of one row of pixels, or of one row of 4x4 blocks.
UINT NuD3D9RowPitch(D3DFORMAT format, UINT width);
// Rows of pixels, or of blocks.
UINT NuD3D9RowCount(D3DFORMAT format, UINT height);

// The elements of an FVF code in stream 0, ended by D3DDECL_END; false for
// a code the layer does not offer.
bool NuD3D9DeclarationFromFVF(DWORD fvf, D3DVERTEXELEMENT9 (&elements)[MAXD3DDECLLENGTH + 1]);
// The FVF code of a declaration in FVF order, or false.
bool NuD3D9FVFFromDeclaration(const D3DVERTEXELEMENT9* elements, DWORD& fvf);
// Bytes of one vertex of an FVF code, 0 when the code is not offered.
UINT NuD3D9VertexSize(DWORD fvf);
// Bytes of one element of a declaration type, 0 when not offered.
UINT NuD3D9ElementSize(BYTE type);
