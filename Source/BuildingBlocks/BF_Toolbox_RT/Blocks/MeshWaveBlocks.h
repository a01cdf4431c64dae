#pragma once
// Blocks that move a 3D object's mesh or rewrite its coordinates every
// frame: the ocean ("BF PMS_Meshdeform"), ripple ("BF_RippleWave") and sine
// ("BF SinusMeshdeform") deformers, the magnet ("BF MagnetMeshForm"), the
// reflection and refraction mappers and the UV transform ("BF_SetMapping").
// The deformers keep the mesh's positions from before the deformation in a
// local and put them back on Detach and Reset; what a deformer builds for
// itself (wave tables, the ripple's height field) lives in a record of the
// block, never in a local a file could supply.
#include "OXBehaviorPrototype.h"

class OXContext;

OXERROR CreatePMSMeshdeformPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateRippleWavePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSinusMeshdeformPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateMagnetMeshFormPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateReflectionMappingPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateRefractionMappingPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetMappingPrototype(OXBehaviorPrototype** prototype);

// Entry i of the shared sine table, i = |value| taken modulo 360 (0 for a
// value that is no number).
float SineTableEntry(float value);
// How many records of the deformers' state the context holds.
int DeformerRecordsHeld(OXContext* context);
