#pragma once
// The textures the texture blocks act on, by class: null for none or for
// an object of another class.
#include "OX2dEntity.h"
#include "OXClassRegistry.h"
#include "OXTexture.h"

inline OXTexture* AddonTexture(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_TEXTURE) ? dynamic_cast<OXTexture*>(object) : nullptr;
}

constexpr OX_CLASSID Addon2dEntityClass = 27;
