#pragma once
// Records of any size whose element i lies at Ptr + i * Stride.
#include <cstdint>

struct NuStridedData
{
    void* Ptr;
    uint32_t Stride;

    constexpr NuStridedData() : Ptr(nullptr), Stride(0) {}
    constexpr NuStridedData(void* pointer, uint32_t stride) : Ptr(pointer), Stride(stride) {}

    // Offsets are formed in unsigned 32-bit arithmetic, as the kernels form them.
    template <typename Element>
    Element* At(uint32_t index) const
    {
        return reinterpret_cast<Element*>(static_cast<uint8_t*>(Ptr) + static_cast<uint32_t>(index * Stride));
    }
};
static_assert(sizeof(NuStridedData) == sizeof(void*) + sizeof(void*), "pointer, 32-bit stride, padding");
