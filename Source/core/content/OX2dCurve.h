#pragma once
// A chain of control points in the plane joined by straight or cubic Hermite
// segments: the value of "2D Curve" parameters, owned by the parameter that
// holds it (not a context object) and saved inside the parameter's chunk.
#include "Nu2DVector.h"
#include "OX2dCurvePoint.h"
#include "XArray.h"

class OXStateChunk;

class OX2dCurve
{
public:
    // Points (0, 0) and (1, 1).
    OX2dCurve();
    // The copy's points belong to the copy.
    OX2dCurve(const OX2dCurve& other);
    OX2dCurve& operator=(const OX2dCurve& other);
    ~OX2dCurve() = default;

    void AddControlPoint(const Nu2DVector& position);
    void Update();
    void UpdatePointsAndTangents();

    // The y at x in [0, 1]; 0 with fewer than two points.
    float GetY(float x);
    // The point at a fraction of the curve's length; -1 without output or second point.
    int GetPos(float step, Nu2DVector* position);

    // A new chunk the caller owns.
    OXStateChunk* Dump();
    int Read(OXStateChunk* chunk);

    int GetControlPointCount() const { return m_ControlPoints.Size(); }
    // Null out of range.
    OX2dCurvePoint* GetControlPoint(int index);
    float GetLength() const { return m_TotalLength; }
    float GetFittingCoeff() const { return m_FittingCoeff; }
    void SetFittingCoeff(float coefficient) { m_FittingCoeff = coefficient; }

private:
    void SortControlPoints();
    void UpdateLengths();
    float SegmentLength(int index) const;
    Nu2DVector Evaluate(int index, float t) const;
    void ResizeControlPoints(int count);
    void ReadOldPointList(OXStateChunk* chunk);
    void ReadPointList(OXStateChunk* chunk);

    XArray<OX2dCurvePoint> m_ControlPoints; // sorted by x after Update
    float m_TotalLength = 0.0f;
    float m_FittingCoeff = 0.0f;
};
