#pragma once
// One control point of a 3D curve: its spline parameters. Every change marks
// the owning curve out of date; the curve recomputes on its next query.
#include "OX3dEntity.h"

class OXCurve;
struct NuVector;

constexpr OX_CLASSID OXCID_CURVEPOINT = 36;

class OXCurvePoint : public virtual OX3dEntity
{
public:
    virtual OXCurve* GetCurve() = 0;
    virtual float GetBias() = 0;
    virtual void SetBias(float bias) = 0;
    virtual float GetTension() = 0;
    virtual void SetTension(float tension) = 0;
    virtual float GetContinuity() = 0;
    virtual void SetContinuity(float continuity) = 0;
    virtual int IsLinear() = 0;
    virtual void SetLinear(int linear) = 0;
    // Tangents computed from tension, continuity and bias. Switching it does
    // not outdate the curve.
    virtual void SetTCBMode(int tcb) = 0;
    virtual int IsTCBMode() = 0;
    // The arc length from the curve's start, as of the curve's last update.
    virtual float GetLength() = 0;
    // Null pointers are skipped.
    virtual void GetTangents(NuVector* in, NuVector* out) = 0;
    virtual void SetTangents(const NuVector* in, const NuVector* out) = 0;
    virtual void NotifyUpdate() = 0;

    static OXCurvePoint* Cast(OXObject* object);
};
