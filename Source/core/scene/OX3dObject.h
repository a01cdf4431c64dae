#pragma once
// A 3D entity shown through its meshes; it adds nothing to the entity but
// its class.
#include "OX3dEntity.h"

constexpr OX_CLASSID OXCID_3DOBJECT = 41;

class OX3dObject : public virtual OX3dEntity
{
public:
    static OX3dObject* Cast(OXObject* object);
};
