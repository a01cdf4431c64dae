#pragma once
// The block functions of "BF List Driver" and "BF List ScreenModes": the
// render drivers and a driver's display modes into data arrays, with the
// driver and mode in use from the game's interface manager. One source
// serves both the player and the game's interface library.
struct OXBehaviorContext;

int ListDriver(const OXBehaviorContext& context);
int ListScreenModes(const OXBehaviorContext& context);
