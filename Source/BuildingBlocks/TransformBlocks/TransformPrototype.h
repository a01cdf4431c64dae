#pragma once
// The frame of every block's prototype creation function and the flags
// the library's prototypes carry.
#include <cstdint>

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

// Creates the prototype of the name and lets declare fill it: pins,
// parameters, flags, function and callback. -6 without a prototype.
template <class Declare>
OXERROR MakeTransformPrototype(OXBehaviorPrototype** result, const char* name, Declare&& declare)
{
    OXBehaviorPrototype* prototype = CreateOXBehaviorPrototype(name);
    if (!prototype)
        return OXERR_OUTOFMEMORY;
    prototype->DeclareInput("In");
    prototype->DeclareOutput("Out");
    declare(*prototype);
    *result = prototype;
    return OX_OK;
}

// Finishes a prototype with its flags and function.
void SetTransformFunction(OXBehaviorPrototype& prototype, OXBehaviorFunction function,
                          OX_BEHAVIORPROTOTYPE_FLAGS flags = TransformPrototypeNormal,
                          uint32_t behaviorFlags = TransformTargetable);
