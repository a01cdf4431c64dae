/*
 * Gives each render engine class a run-time id and registers it under its parent's id with its
 * static creation, naming and dependency functions. The parent ids are read from the classes' own
 * static members as the calls run, so the order of the list matters: a parent is registered before
 * its children. The hierarchy table is built once the whole list is in.
 */
#include "ROXClassRegistration.h"

#include "OXClassRegistry.h"
#include "ROX2dEntity.h"
#include "ROX3dEntity.h"
#include "ROX3dObject.h"
#include "ROXAnimation.h"
#include "ROXBodyPart.h"
#include "ROXCamera.h"
#include "ROXCharacter.h"
#include "ROXCurve.h"
#include "ROXCurvePoint.h"
#include "ROXGrid.h"
#include "ROXKeyedAnimation.h"
#include "ROXKinematicChain.h"
#include "ROXLayer.h"
#include "ROXLight.h"
#include "ROXMaterial.h"
#include "ROXMesh.h"
#include "ROXObjectAnimation.h"
#include "ROXPatchMesh.h"
#include "ROXPlace.h"
#include "ROXRenderContext.h"
#include "ROXRenderObject.h"
#include "ROXSprite.h"
#include "ROXSprite3D.h"
#include "ROXSpriteText.h"
#include "ROXTargetCamera.h"
#include "ROXTargetLight.h"
#include "ROXTexture.h"

namespace {

// Class must offer a static m_ClassID and the five static functions passed on here, as no instance
// exists yet.
template <class Class>
void RegisterRenderEngineClass(OX_CLASSID parentId)
{
    // An id of 0 or less counts as not assigned. A positive one is kept, so running the
    // registration again reuses the same ids and the parent links stay valid.
    if (Class::m_ClassID <= 0)
        Class::m_ClassID = OXClassGetNewIdentifier();
    OXClassRegister(Class::m_ClassID, parentId, Class::Register, Class::CreateInstance, Class::GetClassNameA,
                    Class::GetDependencies, Class::GetDependenciesCount);
}

} // namespace

void RegisterRenderEngineClasses()
{
    RegisterRenderEngineClass<ROXRenderContext>(OXCID_OBJECT);
    RegisterRenderEngineClass<ROXKinematicChain>(OXCID_OBJECT);
    RegisterRenderEngineClass<ROXMaterial>(OXCID_BEOBJECT);
    RegisterRenderEngineClass<ROXTexture>(OXCID_BEOBJECT);
    RegisterRenderEngineClass<ROXMesh>(OXCID_BEOBJECT);
    // The parent id is passed by value: placed above ROXMesh's line, this would hand over the id
    // ROXMesh had before it was assigned one. The same holds down longer chains, such as
    // ROXRenderObject, ROX2dEntity, ROXSprite and ROXSpriteText.
    RegisterRenderEngineClass<ROXPatchMesh>(ROXMesh::m_ClassID);
    RegisterRenderEngineClass<ROXAnimation>(OXCID_SCENEOBJECT);
    RegisterRenderEngineClass<ROXKeyedAnimation>(ROXAnimation::m_ClassID);
    RegisterRenderEngineClass<ROXObjectAnimation>(OXCID_SCENEOBJECT);
    RegisterRenderEngineClass<ROXLayer>(OXCID_OBJECT);
    RegisterRenderEngineClass<ROXRenderObject>(OXCID_BEOBJECT);
    RegisterRenderEngineClass<ROX2dEntity>(ROXRenderObject::m_ClassID);
    RegisterRenderEngineClass<ROX3dEntity>(ROXRenderObject::m_ClassID);
    RegisterRenderEngineClass<ROXCamera>(ROX3dEntity::m_ClassID);
    RegisterRenderEngineClass<ROXLight>(ROX3dEntity::m_ClassID);
    RegisterRenderEngineClass<ROXCurvePoint>(ROX3dEntity::m_ClassID);
    RegisterRenderEngineClass<ROXCurve>(ROX3dEntity::m_ClassID);
    RegisterRenderEngineClass<ROX3dObject>(ROX3dEntity::m_ClassID);
    RegisterRenderEngineClass<ROXSprite3D>(ROX3dEntity::m_ClassID);
    RegisterRenderEngineClass<ROXCharacter>(ROX3dEntity::m_ClassID);
    RegisterRenderEngineClass<ROXPlace>(ROX3dEntity::m_ClassID);
    RegisterRenderEngineClass<ROXGrid>(ROX3dEntity::m_ClassID);
    RegisterRenderEngineClass<ROXBodyPart>(ROX3dObject::m_ClassID);
    RegisterRenderEngineClass<ROXTargetCamera>(ROXCamera::m_ClassID);
    RegisterRenderEngineClass<ROXTargetLight>(ROXLight::m_ClassID);
    RegisterRenderEngineClass<ROXSprite>(ROX2dEntity::m_ClassID);
    RegisterRenderEngineClass<ROXSpriteText>(ROXSprite::m_ClassID);
    // Stays last, so that the table is built from all the classes registered above.
    OXBuildClassHierarchyTable();
}
