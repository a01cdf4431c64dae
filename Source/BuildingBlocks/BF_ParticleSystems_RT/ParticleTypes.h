#pragma once
// The GUIDs of the particle library: its two plug-in records, its ten
// parameter types and the eleven blocks' declarations.
#include "OXDefines.h"

constexpr OXGUID PARTICLE_BLOCKS_PLUGIN_GUID(0x5E7B2D90, 0x40CC0AB4);
constexpr OXGUID PARTICLE_MANAGER_GUID(0x1DD91197, 0x01F703F3);

constexpr OXGUID OXTYPE_PARTICLERENDERING(0x089E77D4, 0x2EF077D2);
constexpr OXGUID OXTYPE_LOOPMODE(0x63942D15, 0x05AC51A7);
constexpr OXGUID OXTYPE_EVOLUTIONS(0x270F7B39, 0x6E0B184C);
constexpr OXGUID OXTYPE_VARIANCES(0x083E73D4, 0x2E3073D2);
constexpr OXGUID OXTYPE_INTERACTORSMANAGING(0x083231D4, 0x223173D2);
constexpr OXGUID OXTYPE_DEFLECTORSMANAGING(0x083348D4, 0x234873D2);
constexpr OXGUID OXTYPE_MUTATIONELEMENTS(0x468B2BEC, 0x739211CE);
constexpr OXGUID OXTYPE_TUNNELVALUES(0x479C2CEB, 0x729312ED);
// Two types named "Deflectors": the value of the five shaped deflectors,
// and of the object deflector with its smoothed normal.
constexpr OXGUID OXTYPE_DEFLECTORS(0x57DE0FD9, 0x758A71D6);
constexpr OXGUID OXTYPE_OBJECTDEFLECTORS(0x778D5BD9, 0x5DA52335);

constexpr OXGUID PointParticleSystemGuid(0x506B40F7, 0x30852E46);
constexpr OXGUID LinearParticleSystemGuid(0x1F1E7188, 0x0EC26D1F);
constexpr OXGUID PlanarParticleSystemGuid(0x49957BFE, 0x0FF27FFC);
constexpr OXGUID CubicParticleSystemGuid(0x3D7453F9, 0x1DBA691F);
constexpr OXGUID DiscParticleSystemGuid(0x3FB65480, 0x6CA450E2);
constexpr OXGUID ObjectParticleSystemGuid(0x13172F30, 0x3A7876ED);
constexpr OXGUID CurveParticleSystemGuid(0x4A6524C4, 0x13B55824);
constexpr OXGUID CylindricalParticleSystemGuid(0x67C90F47, 0x1480721E);
constexpr OXGUID SphericalParticleSystemGuid(0x67C88F47, 0x8880721E);
constexpr OXGUID TimeDependentParticleSystemGuid(0x569D2CC2, 0x3BCB01B9);
constexpr OXGUID WaveParticleSystemGuid(0x02DA5A18, 0x52227285);

// Whether the GUID is one of the eleven particle-system blocks'.
bool IsParticleSystemGuid(OXGUID guid);
