#pragma once
// How each Direct3D format lives in OpenGL: its internal format, the
// client format and type that carry the Direct3D bytes as they lie in
// memory, and the swizzle that makes the X formats read alpha 1.
#include "NuD3D9Types.h"
#include "NuGL.h"

struct NuGLFormat {
    D3DFORMAT Format;
    GLenum InternalFormat;
    GLenum ClientFormat; // 0 for the compressed formats
    GLenum ClientType;
    bool AlphaOne;
    // Uploaded as four floats a pixel, converted from the Direct3D bytes.
    bool ConvertedToFloat;
    // Non-zero: textures are stored in the base format given, which lets
    // OpenGL keep the client bytes as they are (the sized format would
    // convert them on every upload and read-back).
    GLenum MatchingBaseFormat;
};

// Null for a format OpenGL does not carry here.
const NuGLFormat* NuGLFindFormat(D3DFORMAT format);
// The Direct3D pixels of one row converted to four floats each (for the
// formats that OpenGL has no match for).
void NuGLConvertRowToFloat(D3DFORMAT format, const uint8_t* source, float* destination, UINT width);
