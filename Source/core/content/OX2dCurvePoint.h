#pragma once
// One control point of a 2D curve. The code that edits a curve reaches the
// fields directly, then calls NotifyUpdate to make the curve consistent.
#include <cstdint>

#include "Nu2DVector.h"

class OX2dCurve;
class OXStateChunk;

// Tangents derive from tension, continuity and bias.
constexpr uint32_t OX_2DCURVEPOINT_TCB = 0x1;
// The segment from this point to the next is a straight line.
constexpr uint32_t OX_2DCURVEPOINT_LINEAR = 0x2;

class OX2dCurvePoint
{
public:
    void NotifyUpdate();
    // 1 when a's x is not below b's, else -1: the sort keeps equal x in order.
    static int CurvePointSortFunc(const OX2dCurvePoint& a, const OX2dCurvePoint& b);
    // The point format of the oldest curve chunks; every section is optional.
    void Read(OXStateChunk* chunk);

    OX2dCurve* m_Curve = nullptr;
    float m_Tension = 0.0f;
    float m_Continuity = 0.0f;
    float m_Bias = 0.0f;
    float m_Length = 0.0f; // from the curve's first point to this one
    Nu2DVector m_Position;
    Nu2DVector m_InTangent;  // used by the segment that ends here
    Nu2DVector m_OutTangent; // used by the segment that starts here
    uint32_t m_Flags = 0;
};
