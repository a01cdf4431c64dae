/*
 * Adds a separate class identity to ROX3dObject and no state of its own.
 */
#pragma once
// A 3D object that belongs to a character.
#include "ROX3dObject.h"

class ROXBodyPart : public ROX3dObject
{
public:
    explicit ROXBodyPart(OXContext* context, const char* name = nullptr)
        : OXRenderObject(context, name), ROX3dObject(context, name)
    {
    }

    OX_CLASSID GetClassID() override { return m_ClassID; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "BodyPart"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    // Hides the ID 41 inherited from ROX3dObject. ROXCharacter registers for notifications with
    // the literal 42, so both must change together.
    static inline OX_CLASSID m_ClassID = 42;
};
