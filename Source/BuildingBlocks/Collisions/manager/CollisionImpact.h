#pragma once
// One collision as the detection reports it. The "Impact Data" bits of the
// caller choose which fields are written; the others keep what the caller
// put there. Blocks of this library read the record field by field, so its
// layout is fixed.
#include <cstddef>
#include <cstdint>

#include "NuMatrix.h"
#include "NuVector.h"

// "Impact Data" bits.
enum CollisionImpactFlags : uint32_t {
    IMPACT_TOUCHEDOBSTACLE = 1,
    IMPACT_TOUCHEDSUBOBSTACLE = 2,
    IMPACT_TOUCHEDFACE = 4,
    IMPACT_TOUCHINGFACE = 8,
    IMPACT_TOUCHEDVERTEX = 16,
    IMPACT_TOUCHINGVERTEX = 32,
    IMPACT_WORLDMATRIX = 64,
    IMPACT_POINT = 128,
    IMPACT_NORMAL = 256,
    IMPACT_OBJECTPART = 512,
};

struct CollisionImpact
{
    // The entity of the tested hierarchy that collided; 0 when none.
    uint32_t ObjectPart = 0;
    uint32_t TouchedObstacle = 0;
    // The entity of the obstacle's hierarchy that was hit; 0 when none.
    uint32_t TouchedSubObstacle = 0;
    int32_t TouchedVertex = 0;
    int32_t TouchingVertex = 0;
    // -1 when unknown.
    int32_t TouchedFace = 0;
    int32_t TouchingFace = 0;
    // The free placement found for the tested entity.
    NuMatrix ImpactWorldMatrix;
    NuVector ImpactPoint;
    // Unit length, world coordinates.
    NuVector ImpactNormal;
    uint32_t OwnerEntity = 0;
};

static_assert(offsetof(CollisionImpact, ImpactWorldMatrix) == 28, "seven 32-bit fields lead the record");
static_assert(offsetof(CollisionImpact, ImpactPoint) == 92, "the matrix is sixteen floats");
static_assert(offsetof(CollisionImpact, OwnerEntity) == 116, "point and normal are three floats each");
static_assert(sizeof(CollisionImpact) == 120, "no padding in the record");
