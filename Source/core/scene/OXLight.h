#pragma once
// One light source of the scene. Its parameters live in the record that a
// rasterizer light slot takes, so loading it is a refresh of position and
// direction and a hand-over.
#include "NuColor.h"
#include "OX3dEntity.h"

constexpr OX_CLASSID OXCID_LIGHT = 38;
constexpr OX_CLASSID OXCID_TARGETLIGHT = 39;

enum OX_LIGHT_TYPE {
    OX_LIGHTPOINT = 1,
    OX_LIGHTSPOT = 2,
    OX_LIGHTDIREC = 3,
};

class OXLight : public virtual OX3dEntity
{
public:
    virtual void SetColor(const NuColor& color) = 0;
    virtual const NuColor& GetColor() = 0;
    virtual void SetConstantAttenuation(float value) = 0;
    virtual void SetLinearAttenuation(float value) = 0;
    virtual void SetQuadraticAttenuation(float value) = 0;
    virtual float GetConstantAttenuation() = 0;
    virtual float GetLinearAttenuation() = 0;
    virtual float GetQuadraticAttenuation() = 0;
    virtual int GetType() = 0;
    // Stored unchecked; an unknown type becomes a point light when loaded.
    virtual void SetType(int type) = 0;
    virtual float GetRange() = 0;
    virtual void SetRange(float range) = 0;
    // Cone angles of a spot light, in radians.
    virtual float GetHotSpot() = 0;
    virtual float GetFallOff() = 0;
    virtual void SetHotSpot(float angle) = 0;
    virtual void SetFallOff(float angle) = 0;
    virtual float GetFallOffShape() = 0;
    virtual void SetFallOffShape(float shape) = 0;
    virtual void Activate(int active) = 0;
    virtual int GetActivity() = 0;
    virtual void SetSpecularFlag(int specular) = 0;
    virtual int GetSpecularFlag() = 0;
    // Null for a plain light, which also ignores SetTarget.
    virtual OX3dEntity* GetTarget() = 0;
    virtual void SetTarget(OX3dEntity* target) = 0;
    virtual float GetLightPower() = 0;
    virtual void SetLightPower(float power) = 0;

    static OXLight* Cast(OXObject* object);
};
