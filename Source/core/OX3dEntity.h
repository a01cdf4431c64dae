#pragma once
// An object of the 3D scene: its place in the hierarchy, its matrices, its
// meshes and boxes. The render engine implements it.
#include "OXRenderObject.h"

class OX3dEntity : public virtual OXRenderObject
{
public:
    static OX3dEntity* Cast(OXObject* object);
};
