/*
 * Turns draw flags into an interleaved vertex layout, packs separately strided component arrays
 * into that layout, and points a draw record back into memory laid out that way. The format and
 * vertex size worked out from the flags are what the copy takes as input. All of this rests on one
 * component order: position, normal, diffuse, specular, then 8-byte texture coordinate sets. A
 * change to that order or to a component's size has to be made in the size calculation, the copy
 * and the pointer setup together.
 */
#include "OXVertexFormat.h"

#include <cstddef>
#include <cstring>

namespace {

// 1-based position of the highest texture-set bit (draw-flag bits 9 to 16).
uint32_t TextureSetCount(uint32_t drawFlags)
{
    // The scan runs downwards so the highest bit decides: flags with only the third texture bit
    // give 3, and the two sets below it still get room in the vertex.
    for (uint32_t set = 8; set > 0; --set)
        if (drawFlags & (OX_DP_TEXTURE0 << (set - 1)))
            return set;
    return 0;
}

void CopyComponent(uint8_t* destination, uint32_t vertexSize, const void* source, int sourceStride, size_t bytes,
                   int count)
{
    const uint8_t* from = static_cast<const uint8_t*>(source);
    // A source stride of 0 repeats the first element for every vertex.
    for (int i = 0; i < count; ++i)
        std::memcpy(destination + static_cast<ptrdiff_t>(i) * vertexSize, from + static_cast<ptrdiff_t>(i) * sourceStride,
                    bytes);
}

void FillComponent(uint8_t* destination, uint32_t vertexSize, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        std::memcpy(destination + static_cast<ptrdiff_t>(i) * vertexSize, &value, sizeof(value));
}

bool IsMeshVertexLayout(NU_VERTEX_FORMAT format, uint32_t vertexSize, const OXDrawPrimitiveData& data)
{
    const uint8_t* positions = static_cast<const uint8_t*>(data.PositionPtr);
    // The offsets follow from the sizes: 12 bytes of position, 12 of normal and 8 of texture
    // coordinates make 32. The pointers must also lie in one block, or a single copy would miss
    // the normals or coordinates.
    return format == (NU_VF_POSITION | NU_VF_NORMAL | NU_VF_TEX1) && vertexSize == 32 && data.PositionStride == 32 &&
           data.NormalStride == 32 && data.TexCoordStride == 32 && positions && data.NormalPtr == positions + 12 &&
           data.TexCoordPtr == positions + 24;
}

} // namespace

NU_VERTEX_FORMAT GetVertexFormatFromFlags(uint32_t drawFlags, uint32_t& vertexSize)
{
    const uint32_t textureSets = TextureSetCount(drawFlags);
    uint32_t format;
    if ((drawFlags & (OX_DP_TRANSFORM | OX_DP_LIGHT)) == (OX_DP_TRANSFORM | OX_DP_LIGHT)) {
        // Lit vertices never carry colours.
        format = NU_VF_POSITION | NU_VF_NORMAL;
        vertexSize = 24;
    } else {
        if (drawFlags & OX_DP_TRANSFORM) {
            format = NU_VF_POSITION;
            vertexSize = 12;
        } else {
            format = NU_VF_POSITIONRHW;
            // Without the transform flag the position has four floats instead of three.
            vertexSize = 16;
        }
        if (drawFlags & OX_DP_COLOR) {
            format |= NU_VF_DIFFUSE;
            vertexSize += 4;
        }
        if (drawFlags & OX_DP_SPECULAR) {
            format |= NU_VF_SPECULAR;
            vertexSize += 4;
        }
    }
    format |= textureSets << NU_VF_TEXCOUNT_SHIFT;
    // Example: transform, colour and one texture set without lighting give 12 + 4 + 8 = 24 bytes.
    vertexSize += 8 * textureSets;
    return static_cast<NU_VERTEX_FORMAT>(format);
}

uint8_t* CopyDrawPrimitiveToVertexBuffer(uint8_t* destination, NU_VERTEX_FORMAT format, uint32_t vertexSize,
                                         const OXDrawPrimitiveData& data)
{
    // A negative vertex count is treated as zero, so nothing is written and the returned end
    // equals destination.
    const int count = data.VertexCount > 0 ? data.VertexCount : 0;
    if (!destination)
        return destination;
    if (IsMeshVertexLayout(format, vertexSize, data)) {
        std::memcpy(destination, data.PositionPtr, static_cast<size_t>(count) * 32);
        return destination + static_cast<ptrdiff_t>(count) * 32;
    }
    uint8_t* component = destination;
    const size_t positionBytes = (format & NU_VF_POSITIONRHW) ? 16 : 12;
    // A missing position or normal array leaves those bytes as they were, but the offset still
    // moves on so that later components keep their place.
    if (data.PositionPtr)
        CopyComponent(component, vertexSize, data.PositionPtr, data.PositionStride, positionBytes, count);
    component += positionBytes;
    if (format & NU_VF_NORMAL) {
        if (data.NormalPtr)
            CopyComponent(component, vertexSize, data.NormalPtr, data.NormalStride, 12, count);
        component += 12;
    }
    if (format & NU_VF_DIFFUSE) {
        // Missing diffuse colours are filled with all bits set, and missing specular colours with
        // zero, so these fields don't keep old buffer contents.
        if (data.ColorPtr)
            CopyComponent(component, vertexSize, data.ColorPtr, data.ColorStride, 4, count);
        else
            FillComponent(component, vertexSize, 0xFFFFFFFF, count);
        component += 4;
    }
    if (format & NU_VF_SPECULAR) {
        if (data.SpecularColorPtr)
            CopyComponent(component, vertexSize, data.SpecularColorPtr, data.SpecularColorStride, 4, count);
        else
            FillComponent(component, vertexSize, 0, count);
        component += 4;
    }
    const uint32_t textureSets = (format & NU_VF_TEXCOUNT_MASK) >> NU_VF_TEXCOUNT_SHIFT;
    for (uint32_t set = 0; set < textureSets; ++set) {
        // Set 0 has its own fields in the record; set n above it is found at index n - 1 of the
        // arrays.
        const void* source = set == 0 ? data.TexCoordPtr : data.TexCoordPtrs[set - 1];
        const int stride = set == 0 ? data.TexCoordStride : data.TexCoordStrides[set - 1];
        if (source)
            CopyComponent(component, vertexSize, source, stride, 8, count);
        component += 8;
    }
    return destination + static_cast<ptrdiff_t>(vertexSize) * count;
}

void SetDrawPrimitivePointers(void* memory, const OXVertexBufferDesc& desc, OXDrawPrimitiveData& data)
{
    uint8_t* address = static_cast<uint8_t*>(memory);
    const int stride = static_cast<int>(desc.VertexSize);
    const uint32_t format = desc.VertexFormat;
    data.PositionPtr = address;
    data.PositionStride = stride;
    address += (format & NU_VF_POSITION) ? 12 : 16;
    // Components must be placed in layout order, because each one present moves address on for the
    // next. An absent one gets a null pointer and stride 0, which clears what the record held
    // before.
    auto place = [&](uint32_t bit, void*& pointer, int32_t& pointerStride, int bytes) {
        if (format & bit) {
            pointer = address;
            pointerStride = stride;
            address += bytes;
        } else {
            pointer = nullptr;
            pointerStride = 0;
        }
    };
    place(NU_VF_NORMAL, data.NormalPtr, data.NormalStride, 12);
    place(NU_VF_DIFFUSE, data.ColorPtr, data.ColorStride, 4);
    place(NU_VF_SPECULAR, data.SpecularColorPtr, data.SpecularColorStride, 4);
    data.TexCoordPtr = address;
    data.TexCoordStride = stride;
    for (int set = 0; set < OXDrawPrimitiveData::ExtraTextureSets; ++set) {
        data.TexCoordPtrs[set] = nullptr;
        data.TexCoordStrides[set] = 0;
    }
    const uint32_t textureSets = (format & NU_VF_TEXCOUNT_MASK) >> NU_VF_TEXCOUNT_SHIFT;
    if (textureSets >= 2)
        for (int set = 0; set < OXDrawPrimitiveData::ExtraTextureSets; ++set) {
            data.TexCoordPtrs[set] = address + 8 * (set + 1);
            data.TexCoordStrides[set] = stride;
        }
}
