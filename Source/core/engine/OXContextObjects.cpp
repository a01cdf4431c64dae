// The context's object lookups, which the object manager carries out.
#include "OXContext.h"
#include "OXObject.h"
#include "OXObjectManager.h"

// Without an object manager the lookups below answer null or 0, so callers can't tell that state
// from an ordinary miss.
OXObject* OXContext::GetObjectByName(const char* name, OXObject* previous)
{
    return m_ObjectManager ? m_ObjectManager->GetObjectByName(name, previous) : nullptr;
}

OXObject* OXContext::GetObjectByNameAndClass(const char* name, OX_CLASSID classId, OXObject* previous)
{
    // The manager overloads GetObjectByName for the class filter, while the parent-class search
    // has a name of its own.
    return m_ObjectManager ? m_ObjectManager->GetObjectByName(name, classId, previous) : nullptr;
}

OXObject* OXContext::GetObjectByNameAndParentClass(const char* name, OX_CLASSID classId, OXObject* previous)
{
    return m_ObjectManager ? m_ObjectManager->GetObjectByNameAndParentClass(name, classId, previous) : nullptr;
}

int OXContext::GetObjectCount() { return m_ObjectManager ? m_ObjectManager->GetObjectsCount() : 0; }

int OXContext::GetObjectsCountByClassID(OX_CLASSID classId)
{
    return m_ObjectManager ? m_ObjectManager->GetObjectsCountByClassID(classId) : 0;
}

OX_ID* OXContext::GetObjectsListByClassID(OX_CLASSID classId)
{
    return m_ObjectManager ? m_ObjectManager->GetObjectsListByClassID(classId) : nullptr;
}

// The result is a reference to one array that the context keeps, so the next call overwrites it;
// copy the ids out before calling this again, for example from inside a loop over the result.
const XObjectPointerArray& OXContext::GetObjectListByType(OX_CLASSID classId, int derived)
{
    // Emptied before the manager is checked, so without a manager the caller gets an empty list
    // and not the previous answer.
    m_ObjectListResult.Resize(0);
    if (m_ObjectManager)
        m_ObjectManager->GetObjectListByType(classId, m_ObjectListResult, derived);
    return m_ObjectListResult;
}

int OXContext::GetObjectSize(OXObject* object) { return object ? object->GetMemoryOccupation() : 0; }

void OXContext::DestroyAllDynamicObjects()
{
    if (m_ObjectManager)
        m_ObjectManager->DeleteAllDynamicObjects();
}

void OXContext::ChangeObjectDynamic(OXObject* object, int dynamic)
{
    if (!m_ObjectManager)
        return;
    // Any non-zero value marks the object dynamic; 0 takes the mark away.
    if (dynamic)
        m_ObjectManager->SetDynamic(object);
    else
        m_ObjectManager->UnSetDynamic(object);
}
