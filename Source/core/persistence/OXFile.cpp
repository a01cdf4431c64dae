#include "OXFile.h"

#include <cstdio>
#include <cstring>

#include "NuMemoryMappedFile.h"
#include "OXClassRegistry.h"
#include "OXFileFormat.h"
#include "OXPathSplitter.h"
#include "OXStateChunk.h"
#include "OXUtilities.h"

namespace {

constexpr int FileNameBufferSize = 256;

} // namespace

const char* OXFileNameWithoutFolder(const char* path)
{
    static char buffer[FileNameBufferSize];
    if (!path)
        return nullptr;
    const OXPathSplitter splitter(path);
    // Longer names are cut to the buffer.
    if (std::snprintf(buffer, sizeof(buffer), "%s%s", splitter.GetName(), splitter.GetExtension()) < 0)
        buffer[0] = '\0';
    return buffer;
}

OXFile::~OXFile()
{
    ClearData();
    ResetLoadSettings();
}

void OXFile::ResetLoadSettings()
{
    if (!m_Context)
        return;
    m_Context->SetAutomaticLoadMode(OX_LOADMODE_UNSET, OX_LOADMODE_UNSET, OX_LOADMODE_UNSET, OX_LOADMODE_UNSET);
    m_Context->SetUserLoadCallback(nullptr, nullptr);
}

void OXFile::ReleaseParser()
{
    if (m_Parser) {
        if (m_Parser->OwnsData)
            OXDeletePointer(const_cast<uint8_t*>(m_Parser->Data));
        delete m_Parser;
        m_Parser = nullptr;
    }
    delete m_MappedFile;
    m_MappedFile = nullptr;
}

void OXFile::SizeClassIndexLists()
{
    m_IndexByClassId.Clear();
    m_IndexByClassId.Resize(OXGetClassCount());
}

void OXFile::ClearData()
{
    OXFileFormat::ReleaseObjects(m_FileObjects);
    for (OXFileManagerData& entry : m_ManagersData)
        DeleteOXStateChunk(entry.data);
    m_ManagersData.Clear();
    m_PluginsDep.Clear();
    m_IndexByClassId.Clear();
    m_IncludedFiles.Clear();
    m_IndexByID.Clear();
    m_ReferencedObjects.Clear();
    m_AlreadySavedMask.Clear();
    m_AlreadyReferencedMask.Clear();
    OXDeletePointer(m_FileName);
    m_FileName = nullptr;
    ReleaseParser();
    m_SaveIDMax = 0;
    m_Flags = 0;
    m_SceneSaved = 0;
    m_ReadFileDataDone = 0;
}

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

int OXFile::IsObjectToBeSaved(OX_ID id) const
{
    for (const OXFileObject& entry : m_FileObjects)
        if (entry.Object == id)
            return 1;
    return 0;
}

void OXFile::RemapManagerInt(OXGUID manager, int* conversionTable, int count)
{
    for (OXFileObject& entry : m_FileObjects)
        if (entry.Data)
            entry.Data->RemapManagerInt(manager, conversionTable, count);
}

void OXFile::UpdateAndApplyAnimationsTo(OXCharacter*) {}

void OXFile::WriteStats() {}
