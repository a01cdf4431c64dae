#include "TransformBlock.h"

#include <algorithm>
#include <cstring>

#include "OX3dEntity.h"
#include "OXParameter.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"

OX3dEntity* TransformBlock::Target() const { return OX3dEntity::Cast(m_Behavior.GetTarget()); }

void TransformBlock::SwitchPins()
{
    m_Behavior.ActivateInput(0, 0);
    m_Behavior.ActivateOutput(0, 1);
}

OX3dEntity* TransformBlock::EntityInput(int index) { return OX3dEntity::Cast(m_Behavior.GetInputParameterObject(index)); }

OXGUID TransformBlock::InputType(int index) const
{
    const OXParameterIn* input = m_Behavior.GetInputParameter(index);
    return input ? input->GetGUID() : OXGUID();
}

int TransformBlock::KeepChildren(int hierarchyInput) { return Input<int>(hierarchyInput, 1) ? 0 : 1; }

namespace {

bool ReadValueBytes(OXParameter* parameter, void* buffer, int size)
{
    const void* value = parameter ? parameter->GetReadDataPtr(1) : nullptr;
    if (!value)
        return false;
    std::memcpy(buffer, value, static_cast<size_t>(std::clamp(parameter->GetDataSize(), 0, size)));
    return true;
}

} // namespace

bool TransformBlock::ReadInputBytes(int index, void* buffer, int size)
{
    OXParameterIn* input = m_Behavior.GetInputParameter(index);
    return ReadValueBytes(input ? input->ResolveSource() : nullptr, buffer, size);
}

bool TransformBlock::ReadLocalBytes(int index, void* buffer, int size)
{
    return ReadValueBytes(m_Behavior.GetLocalParameter(index), buffer, size);
}
