/*
 * Adds the class identity and static registry functions to OXBeObject; no vertices or faces are
 * stored in this class.
 */
#pragma once
// Geometry with its material groups.
#include "OXBeObject.h"

class ROXMesh : public OXBeObject
{
public:
    explicit ROXMesh(OXContext* context, const char* name = nullptr) : OXBeObject(context, name) {}

    // ROXPatchMesh overrides this, so a patch mesh held as a ROXMesh reports 53, not 32.
    OX_CLASSID GetClassID() override { return m_ClassID; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Mesh"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    static inline OX_CLASSID m_ClassID = 32;
};
