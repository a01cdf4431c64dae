/*
 * Registers class ID 53 with the same notification source and default options as ROXMesh, but its
 * own parameter GUID.
 */
#include "ROXPatchMesh.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXDependencies.h"

OXObject* ROXPatchMesh::CreateInstance(OXContext* context) { return new (std::nothrow) ROXPatchMesh(context); }

void ROXPatchMesh::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, 30);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x75FD45B5, 0x59E70E4B));
    OXClassRegisterDefaultOptions(m_ClassID, 2);
}

// Reports none, unlike ROXMesh, whose list names Material.
const char* ROXPatchMesh::GetDependencies(int, int) { return nullptr; }

int ROXPatchMesh::GetDependenciesCount(int) { return 0; }
