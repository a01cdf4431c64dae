#pragma once
// The test library of the "Mesh Probe" block, which drives and watches the
// mesh-modification composition that the player plays.
#include "OXGUID.h"

constexpr OXGUID MeshProbeBlocksGuid(0xDE30B10C, 0x43);
constexpr OXGUID MeshProbeGuid(0xDE30B10C, 0x44);

// What a probe does every frame.
enum MeshProbeMode {
    // Reports the mesh drawn last frame and whether the materials are back,
    // then moves its subject away from the camera.
    ProbeLevelOfDetail = 0,
    // Fires "Out" and reports whether the subject's vertices are finite.
    ProbePulse = 1,
    // Moves the two joined objects and reports after each draw how many
    // joint vertices sit on a joined object's vertex.
    ProbeJoint = 2,
    // Reports whether the exploding subject is shown and its face count;
    // makes every frame last 16 ms at least.
    ProbeWatch = 3,
};
