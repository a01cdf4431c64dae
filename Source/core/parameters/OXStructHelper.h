#pragma once
// Reads one structure value: the members' types and names from the type's
// description, and the member parameters whose ids the value holds.
#include "OXContext.h"
#include "OXParameter.h"
#include "OXStructStruct.h"

class OXStructHelper
{
public:
    OXStructHelper(OXContext* context, int type, OX_ID* memberIds);
    OXStructHelper(OXContext* context, OXGUID type, OX_ID* memberIds);
    explicit OXStructHelper(OXParameter* parameter);

    int GetMemberCount() const { return m_Description ? m_Description->Count : 0; }
    OXGUID GetMemberGUID(int index) const;
    const char* GetMemberName(int index) const;
    // Null for an index out of range, past the ids the value holds, or an
    // id that names no parameter.
    OXParameter* GetMember(int index) const
    {
        if (!m_Context || !m_MemberIds || index < 0 || index >= GetMemberCount() || index >= m_MemberIdCount)
            return nullptr;
        return OXParameter::Cast(m_Context->GetObjectA(m_MemberIds[index]));
    }

private:
    OXContext* m_Context = nullptr;
    OXStructStruct* m_Description = nullptr;
    OX_ID* m_MemberIds = nullptr;
    int m_MemberIdCount = 0;
};
