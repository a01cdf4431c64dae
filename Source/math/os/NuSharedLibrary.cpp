#include "NuSharedLibrary.h"

#include "NuEnvironment.h"
#include "OxFloatingPoint.h"
#include "OxLibraryLoader.h"

void* NuSharedLibrary::Load(const char* path)
{
    ReleaseLibrary();
    // Both registers are saved whole: a module built with fast-math flags
    // sets flush-to-zero from its constructors, which run inside the load.
    const OxPlatform::FloatingPointState saved = OxPlatform::SaveFloatingPointState();
    m_Module = OxPlatform::LoadLibrary(path, NuGetLibrarySearchFolders());
    OxPlatform::RestoreFloatingPointState(saved);
    return m_Module;
}

void* NuSharedLibrary::GetFunctionPtr(const char* name)
{
    if (!m_Module || !name)
        return nullptr;
    return OxPlatform::GetProcAddress(m_Module, name);
}

void NuSharedLibrary::ReleaseLibrary()
{
    if (m_Module)
        OxPlatform::FreeLibrary(m_Module);
    m_Module = nullptr;
}
