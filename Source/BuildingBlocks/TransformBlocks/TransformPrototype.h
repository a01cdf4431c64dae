#pragma once
// The frame of every block's prototype creation function and the flags
// the library's prototypes carry.
#include <cstdint>
#include <initializer_list>

#include "OXBehaviorPrototype.h"
#include "OXDeclarationRegistry.h"
#include "OXDefines.h"
#include "OXErrors.h"

// Prototype flags: an ordinary block, and one kept only for old compositions.
constexpr OX_BEHAVIORPROTOTYPE_FLAGS TransformPrototypeNormal = 1;
constexpr OX_BEHAVIORPROTOTYPE_FLAGS TransformPrototypeObsolete = 4;

// Behaviour flags: the block may act on an object given by a "Target"
// input; the reshaping blocks also carry 0x4000000.
constexpr uint32_t TransformTargetable = 0x40000;
constexpr uint32_t TransformTargetableReshaping = 0x4040000;

constexpr const char* TransformBasicCategory = "3D Transformations/Basic";
constexpr const char* TransformConstraintCategory = "3D Transformations/Constraint";
constexpr const char* TransformMovementCategory = "3D Transformations/Movement";
constexpr const char* TransformCurveCategory = "3D Transformations/Curve";
constexpr const char* TransformAnimationCategory = "3D Transformations/Animation";
constexpr const char* PortalsCategory = "Optimizations/Portals";

// Creates the prototype of the name with its input and output pins and
// lets declare fill in the rest: parameters, flags, function and callback.
// -6 without a prototype.
template <class Declare>
OXERROR MakeBlockPrototype(OXBehaviorPrototype** result, const char* name, std::initializer_list<const char*> inputs,
                           std::initializer_list<const char*> outputs, Declare&& declare)
{
    OXBehaviorPrototype* prototype = CreateOXBehaviorPrototype(name);
    if (!prototype)
        return OXERR_OUTOFMEMORY;
    for (const char* input : inputs)
        prototype->DeclareInput(input);
    for (const char* output : outputs)
        prototype->DeclareOutput(output);
    declare(*prototype);
    *result = prototype;
    return OX_OK;
}

// A block with the pins "In" and "Out" (and any the declaration adds).
template <class Declare>
OXERROR MakeTransformPrototype(OXBehaviorPrototype** result, const char* name, Declare&& declare)
{
    return MakeBlockPrototype(result, name, { "In" }, { "Out" }, static_cast<Declare&&>(declare));
}

// The pins of the loop blocks, "Loop In" and "Loop Out" after "In" and "Out".
template <class Declare>
OXERROR MakeLoopPrototype(OXBehaviorPrototype** result, const char* name, Declare&& declare)
{
    return MakeBlockPrototype(result, name, { "In", "Loop In" }, { "Out", "Loop Out" },
                              static_cast<Declare&&>(declare));
}

// Finishes a prototype with its flags and function.
void SetTransformFunction(OXBehaviorPrototype& prototype, OXBehaviorFunction function,
                          OX_BEHAVIORPROTOTYPE_FLAGS flags = TransformPrototypeNormal,
                          uint32_t behaviorFlags = TransformTargetable);
