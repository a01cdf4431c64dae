/*
 * Gives characters a class identity on top of ROX3dEntity, with no fields of their own.
 */
#pragma once
// A hierarchy of body parts with its animations.
#include "ROX3dEntity.h"

class ROXCharacter : public ROX3dEntity
{
public:
    explicit ROXCharacter(OXContext* context, const char* name = nullptr)
        : OXRenderObject(context, name), ROX3dEntity(context, name)
    {
    }

    OX_CLASSID GetClassID() override { return m_ClassID; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Character"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    // ROXBodyPart registers for notifications from the literal ID 40, so a new value here must be
    // repeated there.
    static inline OX_CLASSID m_ClassID = 40;
};
