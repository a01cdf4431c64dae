// Casts from any object to the scene interfaces. The interfaces are virtual
// bases of their implementations, so the class test is followed by a
// dynamic_cast.
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXAnimation.h"
#include "OXKeyedAnimation.h"
#include "OXObjectAnimation.h"
#include "OXCurve.h"
#include "OXCurvePoint.h"
#include "OXMesh.h"
#include "OXPatchMesh.h"
#include "OXSprite3D.h"
#include "OXSpriteText.h"
#include "OXGrid.h"
#include "OXLayer.h"
#include "OXPlace.h"
#include "OXTargetCamera.h"
#include "OXTargetLight.h"
#include "OXCharacter.h"
#include "OXBodyPart.h"
#include "OXKinematicChain.h"
#include "OXClassRegistry.h"
#include "OXDefines.h"
#include "OXRenderObject.h"

OXRenderObject* OXRenderObject::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_RENDEROBJECT) ? dynamic_cast<OXRenderObject*>(object) : nullptr;
}

OX3dEntity* OX3dEntity::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_3DENTITY) ? dynamic_cast<OX3dEntity*>(object) : nullptr;
}

OX3dObject* OX3dObject::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_3DOBJECT) ? dynamic_cast<OX3dObject*>(object) : nullptr;
}

OXCurvePoint* OXCurvePoint::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_CURVEPOINT) ? dynamic_cast<OXCurvePoint*>(object) : nullptr;
}

OXCurve* OXCurve::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_CURVE) ? dynamic_cast<OXCurve*>(object) : nullptr;
}

OXSprite3D* OXSprite3D::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_SPRITE3D) ? dynamic_cast<OXSprite3D*>(object) : nullptr;
}

OX2dEntity* OX2dEntity::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OX2dEntity::ClassID) ? dynamic_cast<OX2dEntity*>(object) : nullptr;
}

OXSprite* OXSprite::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXSprite::ClassID) ? dynamic_cast<OXSprite*>(object) : nullptr;
}

OXSpriteText* OXSpriteText::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXSpriteText::ClassID) ? dynamic_cast<OXSpriteText*>(object) : nullptr;
}

OXMesh* OXMesh::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_MESH) ? dynamic_cast<OXMesh*>(object) : nullptr;
}

OXPatchMesh* OXPatchMesh::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXPatchMesh::ClassID) ? dynamic_cast<OXPatchMesh*>(object) : nullptr;
}

OXAnimation* OXAnimation::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_ANIMATION) ? dynamic_cast<OXAnimation*>(object) : nullptr;
}

OXKeyedAnimation* OXKeyedAnimation::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_KEYEDANIMATION) ? dynamic_cast<OXKeyedAnimation*>(object) : nullptr;
}

OXObjectAnimation* OXObjectAnimation::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_OBJECTANIMATION) ? dynamic_cast<OXObjectAnimation*>(object) : nullptr;
}

OXCamera* OXCamera::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_CAMERA) ? dynamic_cast<OXCamera*>(object) : nullptr;
}

OXTargetCamera* OXTargetCamera::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_TARGETCAMERA) ? dynamic_cast<OXTargetCamera*>(object) : nullptr;
}

OXLight* OXLight::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_LIGHT) ? dynamic_cast<OXLight*>(object) : nullptr;
}

OXTargetLight* OXTargetLight::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_TARGETLIGHT) ? dynamic_cast<OXTargetLight*>(object) : nullptr;
}

OXPlace* OXPlace::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_PLACE) ? dynamic_cast<OXPlace*>(object) : nullptr;
}

OXGrid* OXGrid::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_GRID) ? dynamic_cast<OXGrid*>(object) : nullptr;
}

OXLayer* OXLayer::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_LAYER) ? dynamic_cast<OXLayer*>(object) : nullptr;
}

OXCharacter* OXCharacter::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_CHARACTER) ? dynamic_cast<OXCharacter*>(object) : nullptr;
}

OXBodyPart* OXBodyPart::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_BODYPART) ? dynamic_cast<OXBodyPart*>(object) : nullptr;
}

OXKinematicChain* OXKinematicChain::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_KINEMATICCHAIN) ? dynamic_cast<OXKinematicChain*>(object) : nullptr;
}
