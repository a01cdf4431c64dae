#pragma once
// Materials and textures have no class-id cast of their own: the object as
// one, or null for none and for an object of another class.
#include "OXClassRegistry.h"
#include "OXMaterial.h"
#include "OXTexture.h"

inline OXMaterial* AsMaterial(OXObject* object)
{
    return object && OXIsChildClassOf(object, OXCID_MATERIAL) ? static_cast<OXMaterial*>(object) : nullptr;
}

inline OXTexture* AsTexture(OXObject* object)
{
    return object && OXIsChildClassOf(object, OXCID_TEXTURE) ? static_cast<OXTexture*>(object) : nullptr;
}
