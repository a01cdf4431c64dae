#pragma once
// A whole file mapped read-only for the object's lifetime.
#include <cstdint>

enum NuMMF_Error {
    NUMMF_NOERROR = 0,      // mapped; the object is valid
    NUMMF_FILEERROR = 1,    // cannot be opened or sized; also after destruction
    NUMMF_MAPPINGERROR = 2, // no mapping can be made (an empty file ends here)
    NUMMF_VIEWERROR = 3,    // the view cannot be mapped
};

class NuMemoryMappedFile
{
public:
    explicit NuMemoryMappedFile(const char* path);
    ~NuMemoryMappedFile();
    NuMemoryMappedFile(const NuMemoryMappedFile&) = delete;
    NuMemoryMappedFile& operator=(const NuMemoryMappedFile&) = delete;

    void* GetBase() const { return const_cast<void*>(m_Base); }
    uint64_t GetFileSize() const { return m_Size; }
    int IsValid() const { return m_Error == NUMMF_NOERROR ? 1 : 0; }
    NuMMF_Error GetErrorType() const { return m_Error; }

private:
    int m_File;
    const void* m_Base = nullptr;
    uint64_t m_Size = 0;
    NuMMF_Error m_Error = NUMMF_FILEERROR;
};
