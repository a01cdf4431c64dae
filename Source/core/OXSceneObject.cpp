/*
 * Gives scene objects their class identity, their memory count and the one dependency option they
 * offer. Register, GetDependencies and GetDependenciesCount all describe that same option, for
 * copying, and have to change together. Classes such as scenes work with these objects through the
 * membership methods.
 */
#include "OXSceneObject.h"

#include <new>

#include "OXClassRegistry.h"

OX_CLASSID OXSceneObject::m_ClassID = OXCID_SCENEOBJECT;

namespace {

// Parameter type that holds a reference to a scene object.
constexpr OXGUID SceneObjectParameterType(0x5BDF2D37, 0x64EA731F);

} // namespace

OXSceneObject::OXSceneObject(OXContext* context, const char* name) : OXObject(context, name) {}
OXSceneObject::OXSceneObject() = default;
OXSceneObject::~OXSceneObject() = default;

OX_CLASSID OXSceneObject::GetClassID() { return m_ClassID; }

int OXSceneObject::GetMemoryOccupation()
{
    // The mask is counted in whole groups of 32, four bytes each: a size of 64 adds 8, and a size
    // of 40 adds 4.
    return OXObject::GetMemoryOccupation() + (m_SceneInMask.Size() / 32) * 4 - 24;
}

void OXSceneObject::AddToScene(OXScene*, int) {}
void OXSceneObject::RemoveFromScene(OXScene*, int) {}
void OXSceneObject::AddSceneIn(OXScene*) {}
void OXSceneObject::RemoveSceneIn(OXScene*) {}
int OXSceneObject::IsInScene(OXScene*) const { return 0; }
// Counts the bits set, so an empty mask gives 0.
int OXSceneObject::GetSceneInCount() const { return m_SceneInMask.BitSetCount(); }
OXScene* OXSceneObject::GetSceneIn(int) { return nullptr; }
void OXSceneObject::RemoveFromAllScenes() {}
int OXSceneObject::IsActiveInScene(OXScene*) { return 0; }
int OXSceneObject::IsActiveInCurrentScene() { return 0; }

// With nothrow, a failed allocation gives null instead of an exception, so the caller has to test
// the result.
OXObject* OXSceneObject::CreateInstance(OXContext* context) { return new (std::nothrow) OXSceneObject(context); }
const char* OXSceneObject::GetClassNameA() { return "Scene Object"; }
void OXSceneObject::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, SceneObjectParameterType);
    OXClassRegisterDefaultDependencies(m_ClassID, 1, OX_DEPENDENCIES_COPY);
}

const char* OXSceneObject::GetDependencies(int index, int mode)
{
    // Index 0 in copy mode is the single valid pair; another index or mode gives null.
    return index == 0 && mode == OX_DEPENDENCIES_COPY ? "Scenes Belonging" : nullptr;
}

// Matches GetDependencies: one option for copying, so index 0 is valid, and none in other modes.
int OXSceneObject::GetDependenciesCount(int mode) { return mode == OX_DEPENDENCIES_COPY ? 1 : 0; }

OXSceneObject* OXSceneObject::Cast(OXObject* object)
{
    // Tests against the constant that m_ClassID is initialised from, so an object of this very
    // class passes.
    return OXIsChildClassOf(object, OXCID_SCENEOBJECT) ? static_cast<OXSceneObject*>(object) : nullptr;
}
