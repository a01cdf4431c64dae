/*
 * Releases a file's in-memory tables and translates between object ids and table indices.
 */
#include "OXFile.h"

#include "OXFileFormat.h"
#include "OXStateChunk.h"
#include "OXUtilities.h"

OXFile::~OXFile() { ClearData(); }

void OXFile::ClearData()
{
    OXFileFormat::ReleaseObjects(m_FileObjects);
    // The entries hold raw chunk pointers, so the chunks are deleted before the array is emptied.
    for (OXFileManagerData& entry : m_ManagersData)
        DeleteOXStateChunk(entry.data);
    m_ManagersData.Clear();
    m_PluginsDep.Clear();
    m_IncludedFiles.Clear();
    m_IndexByID.Clear();
    m_ReferencedObjects.Clear();
    m_AlreadySavedMask.Clear();
    m_AlreadyReferencedMask.Clear();
    OXDeletePointer(m_FileName);
    // The destructor calls ClearData again, so no stale pointer may remain.
    m_FileName = nullptr;
    m_ReadFileDataDone = 0;
}

OX_ID OXFile::LoadFindObject(int index) const
{
    if (index < 0 || index >= m_FileObjects.Size())
        return 0;
    return m_FileObjects[index].CreatedObject;
}

// A missing id gives -1 because 0 is a valid index.
int OXFile::SaveFindObjectIndex(OX_ID id) const
{
    const int* index = m_IndexByID.FindPtr(id);
    return index ? *index : -1;
}
