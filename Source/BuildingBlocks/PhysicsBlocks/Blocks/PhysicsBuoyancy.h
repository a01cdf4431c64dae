#pragma once
// "PhysicsBuoyancy": turns the target's body into a volume of liquid whose
// surface passes through three marker entities and whose current runs from
// a fourth to a fifth; bodies inside it float.
#include <cstdint>

#include "OXBehaviorPrototype.h"
#include "PhysicsCallback.h"

OXERROR CreatePhysicsBuoyancyPrototype(OXBehaviorPrototype** prototype);

// The buoyancy template in the order of its nineteen 32-bit values; the
// named ones come from the block's parameters, the others are fixed.
struct PhysicsBuoyancyRecord
{
    int32_t Reserved0 = 0;
    float MediumDensity = 998.0f;
    float MediumDampFactor = 1.0f;
    float MediumFrictionFactor = 0.05f;
    float AirplaneFactor = 0.0f;
    float Fixed5 = 1e-10f;
    float Fixed6 = 0.01f;
    float Viscosity = 0.01f;
    float SuctionFactor = 0.1f;
    int32_t Fixed9 = 0;
    int32_t Fixed10 = 10;
    int32_t Fixed11 = 15;
    int32_t Fixed12 = 1;
    int32_t Fixed13 = 1;
    float Fixed14 = 1.0f;
    float Fixed15 = 1.0f;
    float Fixed16 = 1.0f;
    float Fixed17 = 0.01f;
    int32_t Fixed18 = 1;
};
static_assert(sizeof(PhysicsBuoyancyRecord) == 19 * 4, "nineteen 32-bit values");

class PhysicsBuoyancyCallback final : public PhysicsCallback
{
public:
    using PhysicsCallback::PhysicsCallback;
    int Execute() override;
};
