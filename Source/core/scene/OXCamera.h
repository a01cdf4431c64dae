#pragma once
// A viewpoint with the parameters of its projection. The render context takes
// them over from the camera its viewpoint is attached to while
// OX_OBJECT_UPTODATE is clear; every change of a parameter clears it.
#include "OX3dEntity.h"

struct NuMatrix;

constexpr OX_CLASSID OXCID_CAMERA = 34;
constexpr OX_CLASSID OXCID_TARGETCAMERA = 35;

enum OX_PROJECTION_TYPE {
    OX_PERSPECTIVEPROJECTION = 1,
    OX_ORTHOGRAPHICPROJECTION = 2,
};

class OXCamera : public virtual OX3dEntity
{
public:
    virtual float GetNearClip() = 0;
    virtual void SetNearClip(float distance) = 0;
    virtual float GetFarClip() = 0;
    virtual void SetFarClip(float distance) = 0;
    // The full horizontal view angle, in radians.
    virtual float GetFov() = 0;
    virtual void SetFov(float radians) = 0;
    virtual int GetProjectionType() = 0;
    virtual void SetProjectionType(int type) = 0;
    virtual void SetOrthographicZoom(float zoom) = 0;
    virtual float GetOrthographicZoom() = 0;
    virtual void SetAspectRatio(int width, int height) = 0;
    virtual void GetAspectRatio(int& width, int& height) = 0;
    // The camera's own projection, in row-vector form; the camera is unchanged.
    virtual void ComputeProjectionMatrix(NuMatrix& projection) = 0;
    virtual void ResetRoll() = 0;
    // Turns the camera about its own viewing axis.
    virtual void Roll(float angle) = 0;
    // Null for a plain camera, which also ignores SetTarget.
    virtual OX3dEntity* GetTarget() = 0;
    virtual void SetTarget(OX3dEntity* target) = 0;

    static OXCamera* Cast(OXObject* object);
};

// Inline, as OX3dEntity::Cast.
inline OXCamera* OXCamera::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_CAMERA) ? OXSceneCast<OXCamera>(object) : nullptr;
}
