#pragma once
// How a 64-bit cell holds each column type's value; shared by the array's
// operations, its persistence and its text files.
#include <cstdint>
#include <cstring>

#include "OXParameterOut.h"
#include "OXUtilities.h"

namespace OXDataCells {

inline int32_t Low32(uint64_t cell) { return static_cast<int32_t>(static_cast<uint32_t>(cell)); }

inline float FloatOf(uint64_t cell)
{
    const uint32_t bits = static_cast<uint32_t>(cell);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

inline uint64_t CellOfFloat(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

inline uint64_t CellOfInt(int32_t value) { return static_cast<uint32_t>(value); }

inline const char* StringOf(uint64_t cell) { return reinterpret_cast<const char*>(static_cast<uintptr_t>(cell)); }

inline OXParameterOut* CellParameter(uint64_t cell) { return reinterpret_cast<OXParameterOut*>(static_cast<uintptr_t>(cell)); }

inline uint64_t CellOfPointer(const void* pointer) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer)); }

inline uint64_t CellOfNewString(const char* text) { return CellOfPointer(text ? OXStrdup(text) : nullptr); }

inline void FreeString(uint64_t& cell)
{
    OXDeletePointer(reinterpret_cast<void*>(static_cast<uintptr_t>(cell)));
    cell = 0;
}

// The first 32 bits of a parameter's value; 0 when it holds fewer.
inline uint32_t FirstWordOf(OXParameter* parameter)
{
    const void* data = parameter ? parameter->GetReadDataPtr(1) : nullptr;
    uint32_t word = 0;
    if (data && parameter->GetDataSize() >= static_cast<int>(sizeof(word)))
        std::memcpy(&word, data, sizeof(word));
    return word;
}

inline uint32_t FirstWordOfCell(uint64_t cell) { return FirstWordOf(CellParameter(cell)); }

} // namespace OXDataCells
