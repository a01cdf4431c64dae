#pragma once
// A piecewise cubic Hermite spline through an ordered list of curve points,
// open or closed, measured by arc length. Every change only clears
// OX_OBJECT_UPTODATE; the next query or drawing recomputes.
#include "OX3dEntity.h"
#include "OXErrors.h"

class OXCurvePoint;
struct NuColor;
struct NuVector;

constexpr OX_CLASSID OXCID_CURVE = 43;

class OXCurve : public virtual OX3dEntity
{
public:
    virtual float GetLength() = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual int IsOpen() = 0;
    // The parameter runs from 0 to 1 along the arc length; the tangent, when
    // asked for, is of unit length.
    virtual OXERROR GetPos(float parameter, NuVector* position, NuVector* tangent = nullptr) = 0;
    virtual OXERROR GetLocalPos(float parameter, NuVector* position, NuVector* tangent = nullptr) = 0;
    virtual OXERROR GetTangents(OXCurvePoint* point, NuVector* in, NuVector* out) = 0;
    virtual OXERROR GetTangentsByIndex(int index, NuVector* in, NuVector* out) = 0;
    virtual OXERROR SetTangents(OXCurvePoint* point, NuVector* in, NuVector* out) = 0;
    virtual OXERROR SetTangentsByIndex(int index, NuVector* in, NuVector* out) = 0;
    virtual void SetFittingCoeff(float coefficient) = 0;
    virtual float GetFittingCoeff() = 0;
    virtual OXERROR RemoveControlPoint(OXCurvePoint* point) = 0;
    virtual OXERROR InsertControlPoint(OXCurvePoint* before, OXCurvePoint* point) = 0;
    virtual OXERROR AddControlPoint(OXCurvePoint* point) = 0;
    virtual int GetControlPointCount() = 0;
    virtual OXCurvePoint* GetControlPoint(int index) = 0;
    virtual OXERROR RemoveAllControlPoints() = 0;
    virtual OXERROR SetStepCount(int count) = 0;
    virtual int GetStepCount() = 0;
    virtual OXERROR CreateLineMesh() = 0;
    virtual OXERROR UpdateMesh() = 0;
    virtual NuColor* GetColor(NuColor* color) = 0;
    virtual OXERROR SetColor(NuColor* color) = 0;
    virtual void Update() = 0;

    static OXCurve* Cast(OXObject* object);
};
