#include "BlockAccess.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXObjectManager.h"
#include "OXParameter.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"

bool ReadParameterValue(OXParameter* parameter, void* buffer, int size)
{
    const void* value = parameter ? parameter->ReadDataPtr(1) : nullptr;
    if (!value)
        return false;
    std::memcpy(buffer, value, static_cast<size_t>(std::clamp(parameter->GetDataSize(), 0, size)));
    return true;
}

std::string_view ParameterTextView(OXParameter* parameter)
{
    const auto* text = static_cast<const char*>(parameter ? parameter->ReadDataPtr(1) : nullptr);
    if (!text || parameter->GetDataSize() <= 0)
        return std::string_view();
    return std::string_view(text, strnlen(text, static_cast<size_t>(parameter->GetDataSize())));
}

std::string ParameterText(OXParameter* parameter) { return std::string(ParameterTextView(parameter)); }

const char* TerminatedText(OXParameter* parameter)
{
    const void* data = parameter ? parameter->ReadDataPtr(1) : nullptr;
    const int size = data ? parameter->GetDataSize() : 0;
    if (size <= 0 || !std::memchr(data, 0, static_cast<size_t>(size)))
        return nullptr;
    return static_cast<const char*>(data);
}

namespace {

OXParameter* SourceOf(OXBehavior& behavior, int index) { return behavior.GetInputSource(index); }

// A value as large as the parameter's goes in whole through SetValue (which
// pushes an output's value on); a larger parameter keeps its bytes beyond
// the value, which goes in through the write pointer. Whether it was the latter.
bool StoreBytes(OXParameter* parameter, const void* buffer, int size)
{
    if (!parameter)
        return false;
    if (parameter->GetDataSize() <= size) {
        parameter->WriteValue(buffer);
        return false;
    }
    void* data = parameter->GetWriteDataPtr();
    if (!data)
        return false;
    std::memcpy(data, buffer, static_cast<size_t>(size));
    return true;
}

} // namespace

OXBaseManager* BlockAccess::FindManager(OXGUID guid) const
{
    OXContext* context = Context();
    return context ? context->GetManagerByGuid(guid) : nullptr;
}

OX3dEntity* BlockAccess::Target() const { return OX3dEntity::Cast(m_Behavior.GetTarget()); }

bool BlockAccess::ReadInput(int index, void* buffer, int size) const
{
    return ReadParameterValue(SourceOf(m_Behavior, index), buffer, size);
}

bool BlockAccess::ReadLocal(int index, void* buffer, int size) const
{
    return ReadParameterValue(m_Behavior.GetLocalParameter(index), buffer, size);
}

bool BlockAccess::ReadOutput(int index, void* buffer, int size) const
{
    return ReadParameterValue(m_Behavior.GetOutputParameter(index), buffer, size);
}

OXParameter* BlockAccess::InputSource(int index) const { return SourceOf(m_Behavior, index); }

bool BlockAccess::HasInput(int index) const
{
    OXParameter* source = SourceOf(m_Behavior, index);
    return source && source->ReadDataPtr(1);
}

std::string BlockAccess::TextInput(int index) const { return ParameterText(SourceOf(m_Behavior, index)); }

const char* BlockAccess::InputText(int index) const { return TerminatedText(SourceOf(m_Behavior, index)); }

OXGUID BlockAccess::InputType(int index) const
{
    OXParameterIn* input = m_Behavior.GetInputParameter(index);
    return input ? input->GetGUID() : OXGUID();
}

// The entity an input's source named at its last read, kept in the spare
// bytes of the source's value: the entity and a seal of the removal stamp
// of then with the entity's address. While the stamp stands still the
// entity is alive and in its table under its id, so it is still the answer
// when the value holds that id; the seal keeps bytes written there by
// anything else from passing for a kept entity.
OX3dEntity* BlockAccess::ReadEntityInput(OXParameter* source)
{
    const void* data = source->ReadDataPtr(1);
    uint8_t* spare = source->SpareValueBytes(data);
    if (!spare)
        return OX3dEntity::Cast(source->ValueObjectAt(data));
    OX_ID id = 0;
    std::memcpy(&id, data, sizeof(id));
    // No object ever takes id 0.
    if (id == 0)
        return nullptr;
    const uint32_t stamp = OXObjectManager::RemovalStamp();
    if (OX3dEntity* kept = KeptEntity(spare, id, stamp))
        return kept;
    OX3dEntity* entity = nullptr;
    std::memcpy(&entity, spare + 4, sizeof(entity));
    OX3dEntity* found = OX3dEntity::Cast(source->ValueObjectAt(data));
    // A null answer is not kept: an object made later may take the id.
    if (found || entity) {
        const uint32_t kept = found && stamp != OXObjectManager::RemovalStampSpent ? EntitySeal(stamp, found) : 0;
        std::memcpy(spare, &kept, sizeof(kept));
        std::memcpy(spare + 4, &found, sizeof(found));
    }
    return found;
}

void BlockAccess::SetOutputText(int index, const char* text)
{
    m_Behavior.SetOutputParameterValue(index, text, static_cast<int>(std::strlen(text)) + 1);
}

void BlockAccess::Announce(int output)
{
    OXParameterOut* parameter = m_Behavior.GetOutputParameter(output);
    if (parameter && parameter->GetDestinationCount() > 0)
        parameter->DataChanged();
}

void BlockAccess::StoreLocalBytes(int index, const void* buffer, int size)
{
    StoreBytes(m_Behavior.GetLocalParameter(index), buffer, size);
}

void BlockAccess::StoreOutputBytes(int index, const void* buffer, int size)
{
    OXParameterOut* parameter = m_Behavior.GetOutputParameter(index);
    if (StoreBytes(parameter, buffer, size))
        parameter->DataChanged();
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
