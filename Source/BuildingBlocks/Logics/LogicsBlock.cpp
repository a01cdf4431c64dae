/*
 * Moves values between a block function and the parameters of its behaviour. Reads go through
 * CopyOut and writes through CopyIn, both limited to the smaller of the two sizes, so a retyped
 * parameter cannot cause an overrun. A failed read leaves the caller's buffer alone, which is how
 * the fallbacks of the header's templates survive. Writes made through a raw pointer have to be
 * followed by DataChanged on an output.
 */
#include "LogicsBlock.h"

#include <algorithm>
#include <cstring>

#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"

namespace {

bool CopyOut(OXParameter* parameter, void* buffer, int size)
{
    const void* data = parameter ? parameter->GetReadDataPtr(1) : nullptr;
    if (!data)
        return false;
    // With a 4-byte buffer and a 12-byte parameter the first 4 bytes are copied; with a 1-byte
    // parameter the other 3 bytes keep the fallback's.
    std::memcpy(buffer, data, static_cast<size_t>(std::min(size, parameter->GetDataSize())));
    return true;
}

// A value as large as the parameter's goes in whole through SetValue (which
// pushes an output's value on); a larger parameter keeps its bytes beyond
// the value, which goes in through the write pointer. Whether it was the latter.
bool CopyIn(OXParameter* parameter, const void* buffer, int size)
{
    if (!parameter)
        return false;
    if (parameter->GetDataSize() <= size) {
        parameter->SetValue(buffer, 0);
        return false;
    }
    void* data = parameter->GetWriteDataPtr();
    if (!data)
        return false;
    std::memcpy(data, buffer, static_cast<size_t>(size));
    return true;
}

} // namespace

void LogicsBlock::Announce(int output)
{
    if (OXParameterOut* parameter = m_Behavior.GetOutputParameter(output))
        parameter->DataChanged();
}

const char* LogicsBlock::InputText(int index)
{
    OXParameterIn* input = m_Behavior.GetInputParameter(index);
    return input ? TextOf(input->ResolveSource()) : nullptr;
}

const char* LogicsBlock::TextOf(OXParameter* parameter)
{
    const void* data = parameter ? parameter->GetReadDataPtr(1) : nullptr;
    // The size is asked for only when there is data, so a null parameter is not dereferenced.
    const int size = data ? parameter->GetDataSize() : 0;
    if (size <= 0 || !std::memchr(data, 0, static_cast<size_t>(size)))
        return nullptr;
    return static_cast<const char*>(data);
}

bool LogicsBlock::ReadInputBytes(int index, void* buffer, int size)
{
    OXParameterIn* input = m_Behavior.GetInputParameter(index);
    return input && CopyOut(input->ResolveSource(), buffer, size);
}

bool LogicsBlock::ReadOutputBytes(int index, void* buffer, int size)
{
    return CopyOut(m_Behavior.GetOutputParameter(index), buffer, size);
}

bool LogicsBlock::ReadLocalBytes(int index, void* buffer, int size)
{
    return CopyOut(m_Behavior.GetLocalParameter(index), buffer, size);
}

void LogicsBlock::WriteOutputBytes(int index, const void* buffer, int size)
{
    OXParameterOut* parameter = m_Behavior.GetOutputParameter(index);
    if (CopyIn(parameter, buffer, size))
        parameter->DataChanged();
}

void LogicsBlock::WriteLocalBytes(int index, const void* buffer, int size)
{
    // The result is dropped because DataChanged is called for outputs only.
    CopyIn(m_Behavior.GetLocalParameter(index), buffer, size);
}
