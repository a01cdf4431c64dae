#pragma once
// The dependency options of one operation mode: one option word per class
// id, and a flag that can override every word at once.
#include <cstdint>

#include "OXDefines.h"
#include "XSArray.h"

enum OX_DEPENDENCIES_FLAGS {
    OX_DEPENDENCIES_PERCLASS = 0,
    OX_DEPENDENCIES_NONE = 1,
    OX_DEPENDENCIES_ALL = 2,
};

// The mode a dependencies context starts in: no class tests it, and it
// reads the copy defaults.
constexpr int OX_DEPENDENCIES_UNSETMODE = 5;

class OXDependencies : public XSArray<uint32_t>
{
public:
    OXDependencies() = default;

    int GetFlags() const { return m_Flags; }
    void SetFlags(int flags) { m_Flags = flags; }

    // The class's option word as the flag makes it: 0 under "none", 0xFFFF
    // under "all". Ids come from files and plug-ins, so one outside the set
    // answers 0.
    uint32_t GetClassDependencies(OX_CLASSID classId) const;
    // The stored word alone, the flag ignored; 0 outside the set.
    uint32_t GetClassWord(OX_CLASSID classId) const;

    int m_Flags = OX_DEPENDENCIES_NONE;
};
