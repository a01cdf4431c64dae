#include "NuMemoryMappedFile.h"

#include "NuDataPath.h"
#include "OxFileMapping.h"

NuMemoryMappedFile::NuMemoryMappedFile(const char* path) : m_File(OxPlatform::InvalidFile)
{
    if (!path)
        return;
    const int file = OxPlatform::OpenFileForReading(NuDataPath::Resolve(path).c_str());
    if (file == OxPlatform::InvalidFile)
        return;
    uint64_t size = 0;
    if (!OxPlatform::GetFileSize(file, &size)) {
        OxPlatform::CloseFile(file);
        return;
    }
    m_Size = size;
    // The system maps file and view in one step; an empty file, which has
    // no mapping object on the engine's original platform, fails there.
    if (size == 0) {
        OxPlatform::CloseFile(file);
        m_Error = NUMMF_MAPPINGERROR;
        return;
    }
    const void* base = OxPlatform::MapWholeFile(file, size);
    if (!base) {
        OxPlatform::CloseFile(file);
        m_Error = NUMMF_VIEWERROR;
        return;
    }
    m_File = file;
    m_Base = base;
    m_Error = NUMMF_NOERROR;
}

NuMemoryMappedFile::~NuMemoryMappedFile()
{
    OxPlatform::UnmapFile(m_Base, m_Size);
    OxPlatform::CloseFile(m_File);
    m_Base = nullptr;
    m_File = OxPlatform::InvalidFile;
    m_Error = NUMMF_FILEERROR;
}
