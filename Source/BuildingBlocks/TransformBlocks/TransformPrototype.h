#pragma once
// What the library's prototypes share beside MakeBlockPrototype: the
// reshaping blocks' flags, the categories and the last step of a prototype.
#include <cstdint>

#include "BlockAccess.h"
#include "OXBehaviorPrototype.h"

// Behaviour flags: the reshaping blocks carry 0x4000000 beside the
// targetable bit.
constexpr uint32_t TransformTargetableReshaping = TargetableBlock | 0x4000000;

constexpr const char* TransformBasicCategory = "3D Transformations/Basic";
constexpr const char* TransformConstraintCategory = "3D Transformations/Constraint";
constexpr const char* TransformMovementCategory = "3D Transformations/Movement";
constexpr const char* TransformCurveCategory = "3D Transformations/Curve";
constexpr const char* TransformAnimationCategory = "3D Transformations/Animation";
constexpr const char* PortalsCategory = "Optimizations/Portals";

// Finishes a prototype with its flags and function.
void SetTransformFunction(OXBehaviorPrototype& prototype, OXBehaviorFunction function,
                          OX_BEHAVIORPROTOTYPE_FLAGS flags = PrototypeNormal, uint32_t behaviorFlags = TargetableBlock);
