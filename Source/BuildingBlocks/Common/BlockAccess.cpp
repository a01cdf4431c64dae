#include "BlockAccess.h"

#include <algorithm>
#include <cstring>

#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXParameter.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"

bool ReadParameterValue(OXParameter* parameter, void* buffer, int size)
{
    const void* value = parameter ? parameter->GetReadDataPtr(1) : nullptr;
    if (!value)
        return false;
    std::memcpy(buffer, value, static_cast<size_t>(std::clamp(parameter->GetDataSize(), 0, size)));
    return true;
}

std::string ParameterText(OXParameter* parameter)
{
    const auto* text = static_cast<const char*>(parameter ? parameter->GetReadDataPtr(1) : nullptr);
    if (!text || parameter->GetDataSize() <= 0)
        return std::string();
    return std::string(text, strnlen(text, static_cast<size_t>(parameter->GetDataSize())));
}

OXBaseManager* BlockAccess::FindManager(OXGUID guid) const
{
    OXContext* context = Context();
    return context ? context->GetManagerByGuid(guid) : nullptr;
}

OX3dEntity* BlockAccess::Target() const { return OX3dEntity::Cast(m_Behavior.GetTarget()); }

void BlockAccess::ReadInput(int index, void* buffer, int size) const
{
    OXParameterIn* input = m_Behavior.GetInputParameter(index);
    ReadParameterValue(input ? input->ResolveSource() : nullptr, buffer, size);
}

void BlockAccess::ReadLocal(int index, void* buffer, int size) const
{
    ReadParameterValue(m_Behavior.GetLocalParameter(index), buffer, size);
}

void BlockAccess::ReadOutput(int index, void* buffer, int size) const
{
    ReadParameterValue(m_Behavior.GetOutputParameter(index), buffer, size);
}

bool BlockAccess::HasInput(int index) const
{
    OXParameterIn* input = m_Behavior.GetInputParameter(index);
    OXParameter* source = input ? input->ResolveSource() : nullptr;
    return source && source->GetReadDataPtr(1);
}

std::string BlockAccess::TextInput(int index) const
{
    OXParameterIn* input = m_Behavior.GetInputParameter(index);
    return ParameterText(input ? input->ResolveSource() : nullptr);
}

OX3dEntity* BlockAccess::EntityInput(int index) const
{
    return OX3dEntity::Cast(m_Behavior.GetInputParameterObject(index));
}

void BlockAccess::SetOutputText(int index, const char* text)
{
    m_Behavior.SetOutputParameterValue(index, text, static_cast<int>(std::strlen(text)) + 1);
}

bool BlockAccess::Consume(int input)
{
    if (!m_Behavior.IsInputActive(input))
        return false;
    m_Behavior.ActivateInput(input, 0);
    return true;
}

void BlockAccess::Switch(int from, int to)
{
    m_Behavior.ActivateInput(from, 0);
    m_Behavior.ActivateOutput(to, 1);
}

void BlockAccess::DestroyInputParameter(int index)
{
    OXParameterIn* removed = m_Behavior.RemoveInputParameter(index);
    if (removed && m_Behavior.GetOXContext())
        m_Behavior.GetOXContext()->DestroyObject(removed);
}

void BlockAccess::DestroyOutputParameter(int index)
{
    OXParameterOut* removed = m_Behavior.RemoveOutputParameter(index);
    if (removed && m_Behavior.GetOXContext())
        m_Behavior.GetOXContext()->DestroyObject(removed);
}
