// Casts from any object to the scene interfaces: the class test, then the
// cast that reaches a virtual base (OXSceneCast.h). OX3dEntity's and
// OXCamera's are inline in their headers.
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXAnimation.h"
#include "OXBodyPart.h"
#include "OXCharacter.h"
#include "OXClassRegistry.h"
#include "OXCurve.h"
#include "OXCurvePoint.h"
#include "OXDefines.h"
#include "OXGrid.h"
#include "OXKeyedAnimation.h"
#include "OXKinematicChain.h"
#include "OXLayer.h"
#include "OXMesh.h"
#include "OXObjectAnimation.h"
#include "OXPatchMesh.h"
#include "OXPlace.h"
#include "OXRenderObject.h"
#include "OXSceneCast.h"
#include "OXSprite3D.h"
#include "OXSpriteText.h"
#include "OXTargetCamera.h"
#include "OXTargetLight.h"

// The cast is evaluated only when the class test passes; otherwise the result is null. Defining
// this here keeps the class registry and OXSceneCast.h out of OXRenderObject.h.
OXRenderObject* OXRenderObject::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_RENDEROBJECT) ? OXSceneCast<OXRenderObject>(object) : nullptr;
}

// The class id and the template argument must name the same class. The compiler cannot notice a
// mismatch, so change both when copying one of these functions.
OX3dObject* OX3dObject::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_3DOBJECT) ? OXSceneCast<OX3dObject>(object) : nullptr;
}

OXCurvePoint* OXCurvePoint::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_CURVEPOINT) ? OXSceneCast<OXCurvePoint>(object) : nullptr;
}

OXCurve* OXCurve::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_CURVE) ? OXSceneCast<OXCurve>(object) : nullptr;
}

OXSprite3D* OXSprite3D::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_SPRITE3D) ? OXSceneCast<OXSprite3D>(object) : nullptr;
}

// Tests against the class's own ClassID member instead of an OXCID_ constant; the sprite, sprite
// text and patch mesh casts do the same.
OX2dEntity* OX2dEntity::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OX2dEntity::ClassID) ? OXSceneCast<OX2dEntity>(object) : nullptr;
}

// None of the headers included above is named after OXSprite, so its declaration arrives through
// another one. Trimming the include list can break this definition.
OXSprite* OXSprite::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXSprite::ClassID) ? OXSceneCast<OXSprite>(object) : nullptr;
}

OXSpriteText* OXSpriteText::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXSpriteText::ClassID) ? OXSceneCast<OXSpriteText>(object) : nullptr;
}

OXMesh* OXMesh::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_MESH) ? OXSceneCast<OXMesh>(object) : nullptr;
}

OXPatchMesh* OXPatchMesh::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXPatchMesh::ClassID) ? OXSceneCast<OXPatchMesh>(object) : nullptr;
}

OXAnimation* OXAnimation::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_ANIMATION) ? OXSceneCast<OXAnimation>(object) : nullptr;
}

OXKeyedAnimation* OXKeyedAnimation::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_KEYEDANIMATION) ? OXSceneCast<OXKeyedAnimation>(object) : nullptr;
}

OXObjectAnimation* OXObjectAnimation::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_OBJECTANIMATION) ? OXSceneCast<OXObjectAnimation>(object) : nullptr;
}

OXTargetCamera* OXTargetCamera::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_TARGETCAMERA) ? OXSceneCast<OXTargetCamera>(object) : nullptr;
}

// As with OXSprite, the declaration of OXLight comes in through another header.
OXLight* OXLight::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_LIGHT) ? OXSceneCast<OXLight>(object) : nullptr;
}

OXTargetLight* OXTargetLight::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_TARGETLIGHT) ? OXSceneCast<OXTargetLight>(object) : nullptr;
}

// OXPlace inherits OX3dEntity virtually, and C++ forbids a static_cast down from a virtual base,
// so OXSceneCast has to find the derived object. The address returned may differ from the one
// passed in; do not swap in a reinterpret_cast or compare the two as raw addresses.
OXPlace* OXPlace::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_PLACE) ? OXSceneCast<OXPlace>(object) : nullptr;
}

OXGrid* OXGrid::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_GRID) ? OXSceneCast<OXGrid>(object) : nullptr;
}

OXLayer* OXLayer::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_LAYER) ? OXSceneCast<OXLayer>(object) : nullptr;
}

OXCharacter* OXCharacter::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_CHARACTER) ? OXSceneCast<OXCharacter>(object) : nullptr;
}

OXBodyPart* OXBodyPart::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_BODYPART) ? OXSceneCast<OXBodyPart>(object) : nullptr;
}

// An object of an unrelated class is an ordinary case with a null result, not an error, so callers
// test the pointer before using it.
OXKinematicChain* OXKinematicChain::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_KINEMATICCHAIN) ? OXSceneCast<OXKinematicChain>(object) : nullptr;
}
