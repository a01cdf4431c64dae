#pragma once
// The composition the player plays to show the render effects: a room (a
// floor and a back wall) lit by a lamp that carries "ShadowStencil", with a
// box hovering over the floor that carries "Shadow Stencil Caster"; a sun
// high in the back with a "Lens Flare" of four flares; and beside the room
// a basin, a pit whose floor lies 3 below the room's, filled with fog by a
// "Volumetric Fog" under a plane just below the rim. The eye looks down on
// all of it from the front.
#include "NuVector.h"

namespace effectscomposition {

constexpr int ShotWidth = 640;
constexpr int ShotHeight = 480;
const NuVector EyeAt(0.0f, 7.0f, -14.0f);
const NuVector LookedAt(-0.5f, 0.0f, 1.0f);
const NuVector LampAt(-2.0f, 8.0f, -3.0f);
const NuVector CasterAt(-4.5f, 2.5f, 0.5f);
constexpr float CasterHalf = 1.0f;
const NuVector SunAt(3.5f, 4.5f, 12.0f);
constexpr float RoomLeft = -9.0f;
constexpr float RoomRight = 0.0f;
constexpr float RoomFront = -11.0f;
constexpr float RoomBack = 6.0f;
constexpr float WallHeight = 6.0f;
constexpr float BasinLeft = 1.0f;
constexpr float BasinRight = 7.0f;
constexpr float BasinFront = -4.0f;
constexpr float BasinBack = 3.0f;
constexpr float BasinDepth = 3.0f;
constexpr float FogLevel = -0.5f;
constexpr float FogDensity = 0.2f;

} // namespace effectscomposition
