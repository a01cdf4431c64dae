#pragma once
// Enumerations of the rasterizer interface. Their values cross the boundary
// between the render engine and separately built rasterizer plug-ins.
#include <cstdint>

// Object types: bit values, also used as masks.
enum OX_RASTERIZER_OBJECT_TYPE : uint32_t {
    OX_RASTERIZER_OBJ_TEXTURE = 1,
    OX_RASTERIZER_OBJ_SPRITE = 2,
    OX_RASTERIZER_OBJ_VERTEXBUFFER = 4,
    OX_RASTERIZER_OBJ_INDEXBUFFER = 8,
    OX_RASTERIZER_OBJ_VERTEXSHADER = 16,
    OX_RASTERIZER_OBJ_PIXELSHADER = 32,
    OX_RASTERIZER_OBJ_ALL = 63,
};

enum NU_PRIMITIVE_TYPE : int32_t {
    NU_POINTLIST = 1,
    NU_LINELIST = 2,
    NU_LINESTRIP = 3,
    NU_TRIANGLELIST = 4,
    NU_TRIANGLESTRIP = 5,
    NU_TRIANGLEFAN = 6,
};

// Flexible-vertex-format bits; the texture-coordinate set count sits at bit 8.
enum NU_VERTEX_FORMAT : uint32_t {
    NU_VF_NONE = 0,
    NU_VF_POSITION = 0x2,
    NU_VF_POSITIONRHW = 0x4,
    NU_VF_NORMAL = 0x10,
    NU_VF_DIFFUSE = 0x40,
    NU_VF_SPECULAR = 0x80,
    NU_VF_TEXCOUNT_SHIFT = 8,
    NU_VF_TEXCOUNT_MASK = 0xF00,
    NU_VF_TEX1 = 0x100,
};

constexpr NU_VERTEX_FORMAT operator|(NU_VERTEX_FORMAT a, NU_VERTEX_FORMAT b)
{
    return static_cast<NU_VERTEX_FORMAT>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

// Render-state numbers: the early ones as Direct3D 7 numbers them, the later
// ones as Direct3D 9 does, plus the engine's own 253 and 254.
enum NU_RENDER_STATE : int32_t {
    NU_RS_ANTIALIAS = 2,
    NU_RS_TEXTUREPERSPECTIVE = 4,
    NU_RS_ZENABLE = 7,
    NU_RS_FILLMODE = 8,
    NU_RS_SHADEMODE = 9,
    NU_RS_LINEPATTERN = 10,
    NU_RS_ZWRITEENABLE = 14,
    NU_RS_ALPHATESTENABLE = 15,
    NU_RS_SRCBLEND = 19,
    NU_RS_DESTBLEND = 20,
    NU_RS_CULLMODE = 22,
    NU_RS_ZFUNC = 23,
    NU_RS_ALPHAREF = 24,
    NU_RS_ALPHAFUNC = 25,
    NU_RS_DITHERENABLE = 26,
    NU_RS_ALPHABLENDENABLE = 27,
    NU_RS_FOGENABLE = 28,
    NU_RS_SPECULARENABLE = 29,
    NU_RS_FOGCOLOR = 34,
    NU_RS_FOGPIXELMODE = 35,
    NU_RS_FOGSTART = 36,
    NU_RS_FOGEND = 37,
    NU_RS_FOGDENSITY = 38,
    NU_RS_EDGEANTIALIAS = 40,
    NU_RS_ZBIAS = 47,
    NU_RS_RANGEFOGENABLE = 48,
    NU_RS_STENCILENABLE = 52,
    NU_RS_STENCILFAIL = 53,
    NU_RS_STENCILZFAIL = 54,
    NU_RS_STENCILPASS = 55,
    NU_RS_STENCILFUNC = 56,
    NU_RS_STENCILREF = 57,
    NU_RS_STENCILMASK = 58,
    NU_RS_STENCILWRITEMASK = 59,
    NU_RS_TEXTUREFACTOR = 60,
    NU_RS_WRAP0 = 128,
    NU_RS_WRAP7 = 135,
    NU_RS_CLIPPING = 136,
    NU_RS_LIGHTING = 137,
    NU_RS_AMBIENT = 139,
    NU_RS_FOGVERTEXMODE = 140,
    NU_RS_COLORVERTEX = 141,
    NU_RS_LOCALVIEWER = 142,
    NU_RS_NORMALIZENORMALS = 143,
    NU_RS_CLIPPLANEENABLE = 152,
    NU_RS_TEXTURETARGET = 253,
    NU_RS_INVERSEWINDING = 254,
    NU_RS_MAXSTATE = 256,
};

// Texture-stage-state numbers of Direct3D 7, plus the engine's 39 and 40.
enum NU_TEXTURE_STAGE_STATE : int32_t {
    NU_TSS_COLOROP = 1,
    NU_TSS_COLORARG1 = 2,
    NU_TSS_COLORARG2 = 3,
    NU_TSS_ALPHAOP = 4,
    NU_TSS_ALPHAARG1 = 5,
    NU_TSS_ALPHAARG2 = 6,
    NU_TSS_BUMPENVMAT00 = 7,
    NU_TSS_BUMPENVMAT01 = 8,
    NU_TSS_BUMPENVMAT10 = 9,
    NU_TSS_BUMPENVMAT11 = 10,
    NU_TSS_TEXCOORDINDEX = 11,
    NU_TSS_ADDRESS = 12,
    NU_TSS_ADDRESSU = 13,
    NU_TSS_ADDRESSV = 14,
    NU_TSS_BORDERCOLOR = 15,
    NU_TSS_MAGFILTER = 16,
    NU_TSS_MINFILTER = 17,
    NU_TSS_BUMPENVLSCALE = 22,
    NU_TSS_BUMPENVLOFFSET = 23,
    NU_TSS_TEXTURETRANSFORMFLAGS = 24,
    NU_TSS_ADDRESSW = 25,
    NU_TSS_TEXTUREBLENDMODE = 39,
    NU_TSS_COMBINEPRESET = 40,
    NU_TSS_MAXSTATE = 41,
};

// Texture-coordinate generation modes added to NU_TSS_TEXCOORDINDEX.
enum NU_TEXCOORD_GENERATION : uint32_t {
    NU_TCI_CAMERASPACENORMAL = 0x10000,
    NU_TCI_CAMERASPACEPOSITION = 0x20000,
    NU_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000,
};

enum OX_CLEAR_FLAGS : uint32_t {
    OX_CLEAR_DEPTH = 0x10,
    OX_CLEAR_COLOR = 0x20,
    OX_CLEAR_STENCIL = 0x40,
};

enum OXDrawPrimitiveFlags : uint32_t {
    OX_DP_TRANSFORM = 0x1,
    OX_DP_LIGHT = 0x2,
    OX_DP_DOCLIP = 0x4,
    OX_DP_COLOR = 0x10,
    OX_DP_SPECULAR = 0x20,
    OX_DP_TEXTURE0 = 0x200, // set n is 0x200 << n
    OX_DP_TEXTURESETS = 0x1FE00,
    OX_DP_VBUFFER = 0x10000000,
};

// Rasterizer capability flags the engine reads.
enum OX_RASTERIZER_CAPS : uint32_t {
    OX_RASTERIZER_CLAMPNEEDSALPHATEST = 0x2,
    OX_RASTERIZER_VERTEXBUFFERS = 0x4,
    OX_RASTERIZER_HARDWARE = 0x20,
    OX_RASTERIZER_HARDWARETL = 0x40,
};

// Texture-filter capability bits of the 3D capabilities record.
enum OX_TEXTURE_FILTER_CAPS : uint32_t {
    OX_FILTER_POINT = 0x1,
    OX_FILTER_LINEAR = 0x2,
    OX_FILTER_MIPPOINT = 0x14,
    OX_FILTER_MIPLINEAR = 0x28,
    OX_FILTER_ANISOTROPIC = 0x400,
};

enum OX_TEXTURE_DESC_FLAGS : uint32_t {
    OX_TEXTURE_VALID = 0x1,
    OX_TEXTURE_MANAGED = 0x80,
    OX_TEXTURE_DYNAMIC = 0x100,
    OX_TEXTURE_ENGINE = 0x800,
    OX_TEXTURE_ALPHA = 0x1000,
    OX_TEXTURE_CUBEMAP = 0x2000,
    OX_TEXTURE_BUMPMAP = 0x4000,
    OX_TEXTURE_RENDERTARGET = 0x10000000,
};

// Flags of vertex- and index-buffer descriptors.
enum OX_BUFFER_DESC_FLAGS : uint32_t {
    OX_BUFFER_VALID = 0x1,
    OX_BUFFER_WRITEONLY = 0x4,
    OX_BUFFER_DYNAMIC = 0x8,
    OX_BUFFER_DOCLIP = 0x10,
};

// Matrix types of SetTransformMatrix; 16 + n is the texture matrix of stage n.
enum OX_MATRIX_TYPE : int32_t {
    OX_MATRIX_WORLD = 1,
    OX_MATRIX_VIEW = 2,
    OX_MATRIX_PROJECTION = 3,
    OX_MATRIX_TEXTURE0 = 16,
};

// Matrix-valid flags of a rasterizer context.
enum OX_MATRIX_VALID_FLAGS : uint32_t {
    OX_MATRIX_WORLDVIEWPROJ_VALID = 0x1,
    OX_MATRIX_VIEWPROJ_VALID = 0x2,
};
