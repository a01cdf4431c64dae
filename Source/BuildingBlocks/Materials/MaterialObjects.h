#pragma once
// The objects the material blocks act on, by class: null for none or for
// an object of another class.
#include "OXClassRegistry.h"
#include "OXMaterial.h"
#include "OXTexture.h"

inline OXMaterial* AsMaterial(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_MATERIAL) ? dynamic_cast<OXMaterial*>(object) : nullptr;
}

inline OXTexture* AsTexture(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_TEXTURE) ? dynamic_cast<OXTexture*>(object) : nullptr;
}
