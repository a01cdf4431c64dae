#pragma once
// Writing vertices into a render context's draw record through its strides,
// whichever buffer the record points into (the scratch arrays or a locked
// vertex buffer), and the size of the batches of indexed draws.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "NuVector.h"
#include "OXRasterizerTypes.h"

// Indexed draws take 16-bit indices: a draw of more vertices goes in
// batches of at most this many, a multiple of 4 so that no square of four
// vertices and no pair of two is split between two batches.
constexpr int BatchVertexLimit = 65532;

// Three floats at the address, unaligned.
inline NuVector LoadVector(const void* address)
{
    float xyz[3];
    std::memcpy(xyz, address, sizeof(xyz));
    return NuVector(xyz[0], xyz[1], xyz[2]);
}

inline void StoreVector(void* address, const NuVector& vector)
{
    const float xyz[3] = { vector.x, vector.y, vector.z };
    std::memcpy(address, xyz, sizeof(xyz));
}

template <class T>
T* StridedElement(void* base, int32_t stride, int index)
{
    return reinterpret_cast<T*>(static_cast<unsigned char*>(base) + static_cast<std::ptrdiff_t>(stride) * index);
}

inline void WritePosition(const OXDrawPrimitiveData& data, int vertex, const NuVector& position)
{
    StoreVector(StridedElement<float>(data.PositionPtr, data.PositionStride, vertex), position);
}

inline NuVector ReadPosition(const OXDrawPrimitiveData& data, int vertex)
{
    return LoadVector(StridedElement<float>(data.PositionPtr, data.PositionStride, vertex));
}

// Nothing when the record has no colours.
inline void WriteColor(const OXDrawPrimitiveData& data, int vertex, uint32_t color)
{
    if (data.ColorPtr)
        *StridedElement<uint32_t>(data.ColorPtr, data.ColorStride, vertex) = color;
}

inline void WriteTextureCoordinates(const OXDrawPrimitiveData& data, int vertex, float u, float v)
{
    if (!data.TexCoordPtr)
        return;
    float* coordinates = StridedElement<float>(data.TexCoordPtr, data.TexCoordStride, vertex);
    coordinates[0] = u;
    coordinates[1] = v;
}

inline void WriteNormal(const OXDrawPrimitiveData& data, int vertex, const NuVector& normal)
{
    if (data.NormalPtr)
        StoreVector(StridedElement<float>(data.NormalPtr, data.NormalStride, vertex), normal);
}
