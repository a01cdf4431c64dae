#pragma once
// A named, ordered list of behavioural objects.
#include "OXBeObject.h"

class OXGroup : public OXBeObject
{
public:
    explicit OXGroup(OXContext* context, const char* name = nullptr);
    ~OXGroup() override;

    OX_CLASSID GetClassID() override;

    // -1 when the object manager could give none.
    int GetGroupIndex() const { return m_GroupIndex; }
    OXERROR AddObject(OXBeObject* object);
    OXBeObject* RemoveObject(OXBeObject* object);
    int GetObjectCount() const { return m_ObjectArray.Size(); }
    OXBeObject* GetObject(int index) const;

    // Members in the order they joined; OXBeObject edits it when it leaves every group.
    XObjectPointerArray m_ObjectArray;

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXGroup* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

protected:
    int m_GroupIndex = -1;
};
