/*
 * Keeps a type index and an owner pointer for each parameter. Both are plain stored values that
 * are set after construction, and the derived parameter classes share them.
 */
#pragma once
// A typed value owned by an object.
#include "OXObject.h"

class OXParameter : public OXObject
{
public:
    explicit OXParameter(OXContext* context, const char* name = nullptr);
    ~OXParameter() override;

    OX_CLASSID GetClassID() override;

    // Type index of the parameter manager, -1 for none.
    int GetType() const { return m_Type; }
    void SetType(int type) { m_Type = type; }
    OXObject* GetOwner() const { return m_Owner; }
    // Stores the pointer only; neither the new owner nor a former one is touched.
    void SetOwner(OXObject* owner) { m_Owner = owner; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXParameter* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

protected:
    int m_Type = -1;
    // Null until SetOwner is called; the destructor does not delete it.
    OXObject* m_Owner = nullptr;
};
