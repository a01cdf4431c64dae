#pragma once
// The test library of the player's recording run: "Walker", "Pose Probe",
// "Key Presser", "Array Probe", "Time Mark", "Value Probe" and
// "Orientation Probe".
#include "OXGUID.h"

constexpr OXGUID RecordingProbeBlocksGuid(0x70B0C5E2, 0);
constexpr OXGUID WalkerGuid(0x70B0C5E2, 1);
constexpr OXGUID PoseProbeGuid(0x70B0C5E2, 2);
constexpr OXGUID KeyPresserGuid(0x70B0C5E2, 3);
constexpr OXGUID ArrayProbeGuid(0x70B0C5E2, 4);
constexpr OXGUID TimeMarkGuid(0x70B0C5E2, 5);
constexpr OXGUID ValueProbeGuid(0x70B0C5E2, 6);
constexpr OXGUID OrientationProbeGuid(0x70B0C5E2, 7);

// The walker's place after its frame-th step: x = 0.5 f, y = sin(0.2 f).
constexpr int WalkerSteps = 30;
