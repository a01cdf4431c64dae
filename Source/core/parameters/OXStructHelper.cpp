/*
 * Looks up the description of a structure type through the context's parameter manager and pairs
 * it with an array of member ids. The helper owns neither, so it must not outlive them. An unknown
 * type, or a null context or parameter, leaves it with no members, and each getter then returns an
 * empty result.
 */
#include "OXStructHelper.h"

#include "OXParameterManager.h"

OXStructHelper::OXStructHelper(OXContext* context, int type, OX_ID* memberIds)
    : m_Context(context), m_MemberIds(memberIds)
{
    OXParameterManager* manager = context ? context->GetParameterManager() : nullptr;
    m_Description = manager ? manager->GetStructDescByType(type) : nullptr;
    // The caller's array is taken to hold one id per member, since nothing here can measure it.
    m_MemberIdCount = GetMemberCount();
}

OXStructHelper::OXStructHelper(OXContext* context, OXGUID type, OX_ID* memberIds)
    : OXStructHelper(context,
                     context && context->GetParameterManager() ? context->GetParameterManager()->ParameterGuidToType(type)
                                                               : -1,
                     memberIds)
{
}

OXStructHelper::OXStructHelper(OXParameter* parameter)
{
    if (!parameter)
        return;
    m_Context = parameter->GetOXContext();
    OXParameterManager* manager = m_Context ? m_Context->GetParameterManager() : nullptr;
    m_Description = manager ? manager->GetStructDescByType(parameter->GetType()) : nullptr;
    m_MemberIds = static_cast<OX_ID*>(parameter->GetReadDataPtr(1));
    // The count comes from the value's real size: 12 bytes give three ids even if the type has
    // four members.
    m_MemberIdCount = m_MemberIds ? parameter->GetDataSize() / static_cast<int>(sizeof(OX_ID)) : 0;
}

OXGUID OXStructHelper::GetMemberGUID(int index) const
{
    return index >= 0 && index < GetMemberCount() ? m_Description->MemberGuids[index] : OXGUID();
}

const char* OXStructHelper::GetMemberName(int index) const
{
    return index >= 0 && index < GetMemberCount() ? m_Description->MemberNames[index] : nullptr;
}
