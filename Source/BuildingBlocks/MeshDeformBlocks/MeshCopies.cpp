/*
 * Copies a mesh with an empty dependency list and marks the result private.
 */
#include "MeshCopies.h"

#include "OXContext.h"
#include "OXDependencies.h"
#include "OXMesh.h"

namespace {

constexpr uint32_t PrivateObjectFlags = OX_OBJECT_INTERFACEOBJ | OX_OBJECT_PRIVATE | OX_OBJECT_NOTTOBESAVED;

} // namespace

OXMesh* CopyPrivateMesh(OXContext* context, OXMesh* source, const char* suffix)
{
    if (!context || !source)
        return nullptr;
    OXDependencies none;
    OXMesh* copy = OXMesh::Cast(context->CopyObject(source, &none, suffix, 0));
    // The flags are set after the copy exists; the second argument, 0, names none to remove.
    if (copy)
        copy->ModifyObjectFlags(PrivateObjectFlags, 0);
    return copy;
}
