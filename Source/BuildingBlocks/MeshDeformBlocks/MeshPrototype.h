#pragma once
// The frame of every block's prototype creation function, the flags the
// library's prototypes carry and the creation functions of its 28 blocks.
#include <cstdint>

#include "OXBehaviorPrototype.h"
#include "OXDeclarationRegistry.h"
#include "OXDefines.h"
#include "OXErrors.h"

constexpr OX_BEHAVIORPROTOTYPE_FLAGS MeshPrototypeNormal = 1;
// Behaviour flags: the block may act on an object given by a "Target" input.
constexpr uint32_t MeshTargetable = 0x40000;

// Creates the prototype of the name and lets declare fill it. -6 without a
// prototype.
template <class Declare>
OXERROR MakeMeshPrototype(OXBehaviorPrototype** result, const char* name, Declare&& declare)
{
    OXBehaviorPrototype* prototype = CreateOXBehaviorPrototype(name);
    if (!prototype)
        return OXERR_OUTOFMEMORY;
    declare(*prototype);
    *result = prototype;
    return OX_OK;
}

// Flags, function and, when given, the callback for every message.
void FinishMeshPrototype(OXBehaviorPrototype& prototype, OXBehaviorFunction function,
                         uint32_t behaviorFlags = MeshTargetable, OXBehaviorCallback callback = nullptr,
                         OX_BEHAVIORPROTOTYPE_FLAGS flags = MeshPrototypeNormal);

OXERROR CreateSetVertexPropertiesPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetFacePropertiesPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetVertexCountPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetFaceCountPrototype(OXBehaviorPrototype** result);
OXERROR CreatePrecomputeLightingPrototype(OXBehaviorPrototype** result);
OXERROR CreateBendPrototype(OXBehaviorPrototype** result);
OXERROR CreateExplodePrototype(OXBehaviorPrototype** result);
OXERROR CreateMeshMorpherPrototype(OXBehaviorPrototype** result);
OXERROR CreateNoisePrototype(OXBehaviorPrototype** result);
OXERROR CreateSineDeformPrototype(OXBehaviorPrototype** result);
OXERROR CreateMultiMeshMorpherPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetPatchMeshStepsPrototype(OXBehaviorPrototype** result);
OXERROR CreateSkinJoinPrototype(OXBehaviorPrototype** result);
OXERROR CreateStretchPrototype(OXBehaviorPrototype** result);
OXERROR CreateTaperPrototype(OXBehaviorPrototype** result);
OXERROR CreateTwistPrototype(OXBehaviorPrototype** result);
OXERROR CreateTextureDisplacePrototype(OXBehaviorPrototype** result);
OXERROR CreateChangeReferentialPrototype(OXBehaviorPrototype** result);
OXERROR CreateVertexTranslatePrototype(OXBehaviorPrototype** result);
OXERROR CreateInvertWindingPrototype(OXBehaviorPrototype** result);
OXERROR CreateAddMeshPrototype(OXBehaviorPrototype** result);
OXERROR CreateRemoveMeshPrototype(OXBehaviorPrototype** result);
OXERROR CreateSelectMeshPrototype(OXBehaviorPrototype** result);
OXERROR CreateLevelOfDetailPrototype(OXBehaviorPrototype** result);
OXERROR CreateLODManagerOptionsPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetLODAttributePrototype(OXBehaviorPrototype** result);
OXERROR CreateGetLODAttributePrototype(OXBehaviorPrototype** result);
OXERROR CreateSetProgressiveMeshOptionsPrototype(OXBehaviorPrototype** result);
