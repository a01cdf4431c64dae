/*
 * Records which scenes an object belongs to as one bit per scene index in m_SceneInMask and
 * answers membership questions from that mask. Changes go through the scene: AddToScene and
 * RemoveFromScene hand the object to it, and the bit itself changes in AddSceneIn and
 * RemoveSceneIn, which the scene calls back. Turning a bit back into a scene takes a search
 * through the context's scene list. Activity is not stored here but asked of the scene.
 */
#include "OXSceneObject.h"

#include <new>

#include "OXAttributeManager.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXScene.h"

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
    // 32 mask bits take 4 bytes, so a mask of 64 bits counts as 8.
    return OXObject::GetMemoryOccupation() + (m_SceneInMask.Size() / 32) * 4 - 24;
}

void OXSceneObject::AddToScene(OXScene* scene, int)
{
    if (scene)
        scene->AddObject(this);
}

void OXSceneObject::RemoveFromScene(OXScene* scene, int)
{
    if (scene)
        scene->RemoveObject(this);
}

void OXSceneObject::AddSceneIn(OXScene* scene)
{
    // A repeated call ends here, so the attribute lists are not refreshed again for a scene the
    // object is already in.
    if (!scene || scene->GetSceneIndex() < 0 || m_SceneInMask.IsSet(scene->GetSceneIndex()))
        return;
    m_SceneInMask.Set(scene->GetSceneIndex());
    if (OXAttributeManager* attributes = m_Context ? m_Context->GetAttributeManager() : nullptr)
        attributes->RefreshList(this, scene);
}

void OXSceneObject::RemoveSceneIn(OXScene* scene)
{
    if (scene)
        m_SceneInMask.Unset(scene->GetSceneIndex());
}

int OXSceneObject::IsInScene(OXScene* scene) const
{
    return scene && m_SceneInMask.IsSet(scene->GetSceneIndex()) ? 1 : 0;
}

int OXSceneObject::GetSceneInCount() const { return m_SceneInMask.BitSetCount(); }

OXScene* OXSceneObject::GetSceneIn(int n)
{
    if (n < 0 || !m_Context)
        return nullptr;
    int bit = 0;
    // ++seen runs for set bits alone, so it counts ranks from 0. With bits 1 and 4 set and n = 1,
    // bit 1 makes seen 0, bit 4 makes it 1, and the loop stops with bit at 4.
    for (int seen = -1; bit < m_SceneInMask.Size(); ++bit)
        if (m_SceneInMask.IsSet(bit) && ++seen == n)
            break;
    if (bit >= m_SceneInMask.Size())
        return nullptr;
    const int count = m_Context->GetObjectsCountByClassID(OXCID_SCENE);
    const OX_ID* ids = m_Context->GetObjectsListByClassID(OXCID_SCENE);
    for (int index = 0; ids && index < count; ++index) {
        OXScene* scene = static_cast<OXScene*>(m_Context->GetObjectA(ids[index]));
        if (scene && scene->GetSceneIndex() == bit)
            return scene;
    }
    return nullptr;
}

void OXSceneObject::RemoveFromAllScenes()
{
    // Clearing a bit lowers the rank of the bits above it. Starting at the last rank keeps the
    // rest valid: with bits 1, 4 and 9, clearing 9 leaves 4 at rank 1.
    for (int n = GetSceneInCount() - 1; n >= 0; --n)
        if (OXScene* scene = GetSceneIn(n))
            scene->RemoveObject(this);
}

int OXSceneObject::IsActiveInScene(OXScene* scene) { return scene ? scene->IsObjectActive(this) : 0; }

int OXSceneObject::IsActiveInCurrentScene()
{
    return m_Context ? IsActiveInScene(m_Context->GetCurrentScene()) : 0;
}

// With std::nothrow a failed allocation gives null instead of an exception.
OXObject* OXSceneObject::CreateInstance(OXContext* context) { return new (std::nothrow) OXSceneObject(context); }
const char* OXSceneObject::GetClassNameA() { return "Scene Object"; }
void OXSceneObject::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, SceneObjectParameterType);
    OXClassRegisterDefaultDependencies(m_ClassID, 1, OX_DEPENDENCIES_COPY);
}

const char* OXSceneObject::GetDependencies(int index, int mode)
{
    return index == 0 && mode == OX_DEPENDENCIES_COPY ? "Scenes Belonging" : nullptr;
}

int OXSceneObject::GetDependenciesCount(int mode) { return mode == OX_DEPENDENCIES_COPY ? 1 : 0; }

OXSceneObject* OXSceneObject::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_SCENEOBJECT) ? static_cast<OXSceneObject*>(object) : nullptr;
}
