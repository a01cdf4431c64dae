#pragma once
// The orbit shared by "Mouse", "Generic", "Joystick" and "Keyboard Camera
// Orbit": the moved entity sits on a sphere around the centre at the
// horizontal angle H, the vertical angle V and the radius R, each the
// initial value captured by "On" plus an offset that the member's input
// step changes every frame.
//
// Angles: V from the +Y axis (0 straight above the centre), H in the XZ
// plane from +X towards +Z; the point is centre + R (sin V cos H, cos V,
// sin V sin H) in the frame of "Target Referential" (the world without
// one). An entity whose up axis pointed down at the start is kept upside
// down: its V0 is negative.
#include "BlockAccess.h"
#include "NuVector.h"

class OXInputManager;

namespace cameraorbit {

enum Inputs { OnInput = 0, OffInput };
enum Outputs { ExitOnOutput = 0, ExitOffOutput };
enum Parameters {
    TargetPositionParameter = 0,
    TargetReferentialParameter,
    MoveSpeedParameter,
    ReturnSpeedParameter,
    MinHorizontalParameter,
    MaxHorizontalParameter,
    MinVerticalParameter,
    MaxVerticalParameter,
    ZoomSpeedParameter,
    ZoomMinParameter,
    ZoomMaxParameter,
};
enum Locals { InitialLocal = 0, OffsetsLocal, StoppingLocal, LimitsSetting, ReturnsSetting, FirstMemberLocal };

// Written into the first initial component (and by "Generic Camera Orbit"
// into dH): the block has not been started, or has nothing left to do.
constexpr float NotStarted = 12345789.0f;
constexpr float Pi = 3.14159265f;
constexpr float HalfPi = 1.57079633f;
constexpr float TwoPi = 6.28318531f;

// The speeds and limits of a frame, with the fallbacks of unreadable values.
struct OrbitSettings
{
    float MoveSpeed = 0.87f;
    float ReturnSpeed = 1.75f;
    float MinHorizontal = -HalfPi;
    float MaxHorizontal = HalfPi;
    float MinVertical = -HalfPi;
    float MaxVertical = HalfPi;
    float ZoomSpeed = 40.0f;
    float ZoomMin = -40.0f;
    float ZoomMax = 10.0f;
    bool Limits = true;
};

OrbitSettings ReadOrbitSettings(const BlockAccess& block);

// What a member's input step works on: the offsets (dH, dV, dR) and the
// stopping flag, both changed in place.
struct OrbitStep
{
    BlockAccess& Block;
    // Null when the context has none.
    OXInputManager* Input;
    NuVector& Offsets;
    float FrameTime; // milliseconds
    bool Returns;
    bool& Stopping;
};

using OrbitInputStep = void (*)(OrbitStep& step);

// The behaviour function of every member, around the member's input step.
int RunOrbit(const OXBehaviorContext& context, OrbitInputStep inputStep);

// Steps the members share. dt is the frame time in seconds.
// Both angle offsets towards 0 by at most the return step; dR stays.
void ReturnOffsets(NuVector& offsets, const OrbitSettings& settings, float dt);
// dH and dV into their ranges and dR into [-Zoom Max, -Zoom Min].
void ClampOffsets(NuVector& offsets, const OrbitSettings& settings);
// One component moved up or down by the step; with limits the move stops at
// the limit.
void StepUp(float& value, float step, float maximum, bool limits);
void StepDown(float& value, float step, float minimum, bool limits);
// "Zoom In" brings the entity closer (dR down to -Zoom Max), "Zoom Out"
// takes it away (dR up to -Zoom Min).
void Zoom(NuVector& offsets, const OrbitSettings& settings, float dt, bool zoomIn, bool zoomOut);

// Create and Load mark the block as not started; SettingsEdited enables
// "Return Speed" with "Returns" and the limits with "Limits".
void MarkNotStarted(OXBehavior& behavior, bool clearOffsets);
void EnableOrbitParameters(OXBehavior& behavior);

} // namespace cameraorbit
