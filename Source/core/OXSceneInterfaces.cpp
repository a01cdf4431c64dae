// Casts from any object to the scene interfaces. The interfaces are virtual
// bases of their implementations, so the class test is followed by a
// dynamic_cast.
#include "OX3dEntity.h"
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
