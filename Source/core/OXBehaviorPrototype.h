#pragma once
// What a building-block library's creation function builds once per
// declaration: the block's identity and the class it applies to. Pins,
// parameters and the block function join it with the behaviour classes.
#include "OXDefines.h"
#include "XString.h"

class OXBehaviorPrototype
{
public:
    explicit OXBehaviorPrototype(const char* name = nullptr);
    virtual ~OXBehaviorPrototype();
    OXBehaviorPrototype(const OXBehaviorPrototype&) = delete;
    OXBehaviorPrototype& operator=(const OXBehaviorPrototype&) = delete;

    OXGUID GetGuid() const { return m_Guid; }
    void SetGuid(OXGUID guid) { m_Guid = guid; }
    OX_CLASSID GetApplyToClassID() const { return m_ApplyToClassID; }
    void SetApplyToClassID(OX_CLASSID classId) { m_ApplyToClassID = classId; }
    const char* GetName() const { return m_Name.CStr(); }

protected:
    OXGUID m_Guid;
    OX_CLASSID m_ApplyToClassID = 0;
    XString m_Name;
};

// Stores a new prototype through its argument; 0 when it did.
typedef OXERROR (*OXPrototypeCreateFunction)(OXBehaviorPrototype** prototype);
