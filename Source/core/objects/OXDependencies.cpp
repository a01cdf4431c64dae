/*
 * Answers a class's option word, letting the set's flag decide before the stored word and bounding
 * ids before indexing.
 */
#include "OXDependencies.h"

uint32_t OXDependencies::GetClassDependencies(OX_CLASSID classId) const
{
    if (m_Flags & OX_DEPENDENCIES_NONE)
        return 0;
    if (m_Flags & OX_DEPENDENCIES_ALL)
        return 0xFFFF;
    return GetClassWord(classId);
}

uint32_t OXDependencies::GetClassWord(OX_CLASSID classId) const
{
    return classId >= 0 && classId < Size() ? (*this)[classId] : 0;
}
