/*
 * Adds objects to a scene and removes them, next to the usual class id, factory, registration and
 * cast. Membership is asked of the object and changed through it, by IsInScene, AddSceneIn and
 * RemoveSceneIn; the scene keeps no list here.
 */
#include "OXScene.h"

#include "OXClassRegistry.h"

OX_CLASSID OXScene::m_ClassID = 10;

OXScene::OXScene(OXContext* context, const char* name) : OXBeObject(context, name) {}

OXScene::~OXScene() = default;

OX_CLASSID OXScene::GetClassID() { return m_ClassID; }

void OXScene::AddObject(OXSceneObject* object)
{
    // Null, a scene and an object already in this scene are ignored without an error, so adding
    // twice has no further effect.
    if (!object || object->GetClassID() == OXCID_SCENE || object->IsInScene(this))
        return;
    object->AddSceneIn(this);
}

void OXScene::RemoveObject(OXSceneObject* object)
{
    // The null test must come first; an object outside this scene is left alone.
    if (object && object->IsInScene(this))
        object->RemoveSceneIn(this);
}

OXObject* OXScene::CreateInstance(OXContext* context) { return new OXScene(context); }

const char* OXScene::GetClassNameA() { return "Scene"; }

void OXScene::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x25AE6BD7, 0x7C8F73A2));
    OXClassNeedNotificationFrom(m_ClassID, OXCID_SCENEOBJECT);
}

// The class adds no dependency options of its own.
const char* OXScene::GetDependencies(int index, int mode) { return OXBeObject::GetDependencies(index, mode); }

int OXScene::GetDependenciesCount(int mode) { return OXBeObject::GetDependenciesCount(mode); }

OXScene* OXScene::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXScene*>(object) : nullptr;
}
