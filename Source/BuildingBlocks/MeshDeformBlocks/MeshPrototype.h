/*
 * Declares the finishing step that block prototypes share and the creation functions that the
 * declaration table points to. A creation function such as CreateMeshMorpherPrototype declares its
 * pins, parameters and locals inside MakeBlockPrototype and calls FinishMeshPrototype last. Its
 * result pointer is passed straight on to MakeBlockPrototype, whose error code it returns.
 */
#pragma once
// The last step of the library's prototypes (made with MakeBlockPrototype)
// and the creation functions of its 28 blocks.
#include <cstdint>

#include "BlockAccess.h"
#include "OXBehaviorPrototype.h"

// Flags, function and, when given, the callback for every message.
void FinishMeshPrototype(OXBehaviorPrototype& prototype, OXBehaviorFunction function,
                         uint32_t behaviorFlags = TargetableBlock, OXBehaviorCallback callback = nullptr,
                         OX_BEHAVIORPROTOTYPE_FLAGS flags = PrototypeNormal);

// The functions stand in the order of the table rows in MeshDeformDeclarations.cpp. A new one
// needs a row there and a new number in the static_assert below that table.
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
// The prototype starts with two pairs of mesh and coefficient; later the block's callback adds or
// removes pairs to match the Mesh Count setting.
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
