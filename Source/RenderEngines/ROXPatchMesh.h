/*
 * Redeclares each static member of ROXMesh, so that names qualified with ROXPatchMesh resolve here
 * and not to the mesh's versions.
 */
#pragma once
// A mesh tessellated from curved patches.
#include "ROXMesh.h"

class ROXPatchMesh : public ROXMesh
{
public:
    explicit ROXPatchMesh(OXContext* context, const char* name = nullptr) : ROXMesh(context, name) {}

    OX_CLASSID GetClassID() override { return m_ClassID; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Patch Mesh"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    // Hides ROXMesh::m_ClassID, which stays 32.
    static inline OX_CLASSID m_ClassID = 53;
};
