/*
 * Holds the shared constant vectors, handed out by reference, and the expansion of a heading and
 * elevation in whole degrees into a direction by table lookup.
 */
#include "NuVector.h"

#include "NuCompressedVector.h"
#include "NuTrigTable.h"

namespace {

constexpr NuVector kAxis0(0.0f, 0.0f, 0.0f);
constexpr NuVector kAxis1(1.0f, 1.0f, 1.0f);
constexpr NuVector kAxisX(1.0f, 0.0f, 0.0f);
constexpr NuVector kAxisY(0.0f, 1.0f, 0.0f);
constexpr NuVector kAxisZ(0.0f, 0.0f, 1.0f);

} // namespace

const NuVector& NuVector::axis0() { return kAxis0; }
const NuVector& NuVector::axis1() { return kAxis1; }
const NuVector& NuVector::axisX() { return kAxisX; }
const NuVector& NuVector::axisY() { return kAxisY; }
const NuVector& NuVector::axisZ() { return kAxisZ; }

NuVector& NuVector::operator=(const NuCompressedVector& compressed)
{
    // Heading 0 with elevation 0 gives (0, 0, 1), heading 90 about (1, 0, 0), and elevation 90
    // about (0, -1, 0).
    const float cosineElevation = Tcos(compressed.Elevation);
    x = cosineElevation * Tsin(compressed.Heading);
    y = -Tsin(compressed.Elevation);
    z = cosineElevation * Tcos(compressed.Heading);
    return *this;
}
