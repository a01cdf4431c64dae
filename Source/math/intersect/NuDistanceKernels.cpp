/*
 * Scalar reference versions of the distance kernels, and the switch between them and the vector
 * versions. The point kernels project the point onto the shape's direction, clamp the parameter
 * where the shape ends, and return the squared length of what is left. Static initialisation
 * registers the selector, which stores the chosen table in one atomic pointer that readers load on
 * every call.
 */
#include "NuDistanceKernels.h"

#include "NuKernelSelection.h"
#include "NuRay.h"
#include "NuVector.h"

#include <atomic>
#include <cmath>

namespace {

void ReferencePairTerms(const NuRay& first, const NuRay& second, NuDistancePairTerms& terms)
{
    const NuVector k = first.Origin - second.Origin;
    terms.a00 = first.Direction.Dot(first.Direction);
    terms.a01 = -first.Direction.Dot(second.Direction);
    terms.a11 = second.Direction.Dot(second.Direction);
    // The signs of a01 and b1 come from expanding |k + s D0 - t D1|^2, where t enters negatively.
    terms.b0 = first.Direction.Dot(k);
    terms.b1 = -second.Direction.Dot(k);
    terms.c = k.Dot(k);
    terms.det = std::fabs(terms.a00 * terms.a11 - terms.a01 * terms.a01);
}

float ReferencePointLine(const NuVector& point, const NuRay& line, float* t)
{
    const NuVector d = point - line.Origin;
    const float e = d.Dot(line.Direction);
    const float length = line.Direction.Dot(line.Direction);
    const float parameter = e / length;
    if (t)
        *t = parameter;
    const NuVector offset = d - line.Direction * parameter;
    return offset.Dot(offset);
}

float ReferencePointRay(const NuVector& point, const NuRay& ray, float* t)
{
    NuVector d = point - ray.Origin;
    const float e = d.Dot(ray.Direction);
    float parameter = 0.0f;
    // A zero direction gives e = 0, so this test also keeps the division from seeing a zero
    // length.
    if (e > 0.0f) {
        parameter = e / ray.Direction.Dot(ray.Direction);
        d = d - ray.Direction * parameter;
    }
    if (t)
        *t = parameter;
    return d.Dot(d);
}

float ReferencePointSegment(const NuVector& point, const NuRay& segment, float* t)
{
    NuVector d = point - segment.Origin;
    const float e = d.Dot(segment.Direction);
    const float length = segment.Direction.Dot(segment.Direction);
    float parameter = 0.0f;
    // With Direction (4,0,0) and d = (6,1,0), e = 24 is not below 16, so t = 1 and the result is
    // |(2,1,0)|^2 = 5.
    if (e > 0.0f) {
        if (e < length) {
            parameter = e / length;
            d = d - segment.Direction * parameter;
        } else {
            parameter = 1.0f;
            d = d - segment.Direction;
        }
    }
    if (t)
        *t = parameter;
    return d.Dot(d);
}

[[maybe_unused]] const bool distanceSelectorRegistered =
    (NuRegisterKernelSelector(NuKernelModule::Distance, &NuSelectDistanceKernels), true);

} // namespace

const NuDistanceKernelTable NuDistanceKernelsReference = {
    &ReferencePairTerms,
    &ReferencePointLine,
    &ReferencePointRay,
    &ReferencePointSegment,
};

// Constant initialisation sets this before any dynamic initialiser runs, so an early selection is
// not overwritten.
constinit std::atomic<const NuDistanceKernelTable*> NuDistanceKernelsSelected{ &NuDistanceKernelsReference };

void NuSelectDistanceKernels(int effectiveBackend)
{
    NuDistanceKernelsSelected.store(effectiveBackend == 1 ? &NuDistanceKernelsReference : &NuDistanceKernelsVector,
                                    std::memory_order_relaxed);
}
