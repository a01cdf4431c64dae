#pragma once
// The block library's reads and whole writes of a value of known size as
// they were: through the value's read pointer, and WriteValue once the size
// is the value's. The tests hold the short routes to them.
#include <cstring>

#include "OXParameter.h"
#include "OXParameterOut.h"

namespace logicstest {

template <class T>
bool ReadThroughPointer(OXParameter* parameter, T& value)
{
    const void* data = parameter ? parameter->ReadDataPtr(1) : nullptr;
    if (!data)
        return false;
    const int size = parameter->GetDataSize();
    if (size >= static_cast<int>(sizeof(T)))
        std::memcpy(&value, data, sizeof(T));
    else if (size > 0)
        std::memcpy(&value, data, static_cast<size_t>(size));
    return true;
}

template <class T>
bool WriteWholeThroughValue(OXParameter* parameter, const T& value)
{
    if (!parameter || parameter->GetDataSize() != static_cast<int>(sizeof(T)))
        return false;
    parameter->WriteValue(&value, static_cast<int>(sizeof(T)));
    return true;
}

} // namespace logicstest
