/*
 * Gives the declaration table access to prototype makers that are defined in several source files.
 * The makers all have one signature, so a table row can hold any of them in the same field. The
 * new prototype comes back through the pointer argument and the outcome as an OXERROR. A maker
 * added here reaches authors once a row of the table names it.
 */
#pragma once
// The prototype makers of the library's blocks, by the file that holds each.
#include "OXBehaviorPrototype.h"
#include "OXErrors.h"

// AnimationSetupBlocks.cpp
OXERROR CreateAddAnimationPrototype(OXBehaviorPrototype** result);
// The doubled "Create" is the makers' usual prefix followed by a block name that itself starts
// with that word, "Create Blended Animation".
OXERROR CreateCreateBlendedAnimationPrototype(OXBehaviorPrototype** result);
OXERROR CreateCreateBlendedAnimation2Prototype(OXBehaviorPrototype** result);
OXERROR CreateSetBlendedAnimationFactorPrototype(OXBehaviorPrototype** result);
OXERROR CreateShareCharacterAnimationKeysPrototype(OXBehaviorPrototype** result);
OXERROR CreateExcludeFromAnimationPrototype(OXBehaviorPrototype** result);

// AnimationFrameBlocks.cpp
OXERROR CreateSetAnimationFramePrototype(OXBehaviorPrototype** result);
OXERROR CreateSetAnimationStepPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetBodypartAnimationFramePrototype(OXBehaviorPrototype** result);

// CharacterQueryBlocks.cpp
OXERROR CreateSetFloorReferenceObjectPrototype(OXBehaviorPrototype** result);
OXERROR CreateGetNearestObjectPrototype(OXBehaviorPrototype** result);
OXERROR CreateIKPositionPrototype(OXBehaviorPrototype** result);
OXERROR CreateLODCharacterAnimationPrototype(OXBehaviorPrototype** result);

// AnimationSynchronizer.cpp
OXERROR CreateAnimationSynchronizerPrototype(OXBehaviorPrototype** result);

// FixedControllers.cpp
OXERROR CreateCharacterControllerPrototype(OXBehaviorPrototype** result);
OXERROR CreateEnhancedCharacterControllerPrototype(OXBehaviorPrototype** result);

// UnlimitedController.cpp
OXERROR CreateUnlimitedControllerPrototype(OXBehaviorPrototype** result);

// CurveFollowBlocks.cpp
OXERROR CreateCharacterCurveFollowPrototype(OXBehaviorPrototype** result);
OXERROR CreateEnhancedCharacterCurveFollowPrototype(OXBehaviorPrototype** result);

// CharacterGoTo.cpp
OXERROR CreateCharacterGoToPrototype(OXBehaviorPrototype** result);
