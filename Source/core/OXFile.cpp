#include "OXFile.h"

OX_ID OXFile::LoadFindObject(int index) const
{
    if (index < 0 || index >= m_FileObjects.Size())
        return 0;
    return m_FileObjects[index].CreatedObject;
}

int OXFile::SaveFindObjectIndex(OX_ID id) const
{
    const int* index = m_IndexByID.FindPtr(id);
    return index ? *index : -1;
}
