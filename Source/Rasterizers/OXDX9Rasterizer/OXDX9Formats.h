#pragma once
// Direct3D 9 formats and the engine's pixel formats, both ways, and the
// texture descriptors of Direct3D formats.
#include "NuD3D9Types.h"
#include "NuImageDescEx.h"

class OXTextureDesc;

// Texture-descriptor flag of a block-compressed format.
constexpr uint32_t OXDX9TextureCompressed = 0x4;

NU_PIXELFORMAT D3DFormatToPixelFormat(D3DFORMAT format);
D3DFORMAT PixelFormatToD3DFormat(NU_PIXELFORMAT format);
// The format of the descriptor's image description; 0 for a null descriptor.
D3DFORMAT TextureDescToD3DFormat(const OXTextureDesc* desc);
// Flags and image description of the format; flags, mipmap count and the
// description cleared for a format the table does not hold.
void D3DFormatToTextureDesc(D3DFORMAT format, OXTextureDesc& desc);

bool IsDXTFormat(D3DFORMAT format);
