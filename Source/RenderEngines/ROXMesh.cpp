/*
 * Registers class ID 32, with materials (class 30) as its notification source, and serves its one
 * dependency name from a table.
 */
#include "ROXMesh.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXDependencies.h"
#include "ROXDependencyNames.h"

OXObject* ROXMesh::CreateInstance(OXContext* context) { return new (std::nothrow) ROXMesh(context); }

void ROXMesh::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, 30);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x24535345, 0x65D15229));
    OXClassRegisterDefaultOptions(m_ClassID, 2);
}

namespace {

constexpr const char* DependencyNames[] = {"Material"};

} // namespace

const char* ROXMesh::GetDependencies(int index, int) { return ROXDependencyName(DependencyNames, index); }

// Reads the same table as GetDependencies, so the names and their count come from one place.
int ROXMesh::GetDependenciesCount(int mode) { return ROXDependencyCount(DependencyNames, mode); }
