#pragma once
// A textured rectangle in its entity's XY plane, drawn in batches per
// material and optionally turned towards the viewpoint.
#include "OX3dEntity.h"

class OXMaterial;
struct Nu2DVector;
struct NuRect;

constexpr OX_CLASSID OXCID_SPRITE3D = 37;

// Values of the parameter enumeration "3DSprite Mode".
enum OX_SPRITE3D_MODE
{
    OX_SPRITE3D_BILLBOARD = 0,
    OX_SPRITE3D_XROTATE = 1,
    OX_SPRITE3D_YROTATE = 2,
    OX_SPRITE3D_ORIENTABLE = 3,
};

class OXSprite3D : public virtual OX3dEntity
{
public:
    virtual void SetMaterial(OXMaterial* material) = 0;
    virtual OXMaterial* GetMaterial() = 0;
    virtual void SetSize(const Nu2DVector& size) = 0;
    virtual void GetSize(Nu2DVector* size) = 0;
    // Where the origin lies on the rectangle: -1 left or bottom edge, 0 the
    // centre, 1 right or top edge.
    virtual void SetOffset(const Nu2DVector& offset) = 0;
    virtual void GetOffset(Nu2DVector* offset) = 0;
    virtual void SetUVMapping(const NuRect& mapping) = 0;
    virtual void GetUVMapping(NuRect* mapping) = 0;
    virtual void SetMode(int mode) = 0;
    virtual int GetMode() = 0;

    static OXSprite3D* Cast(OXObject* object);
};
