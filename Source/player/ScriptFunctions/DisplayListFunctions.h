#pragma once
// The player's own functions for two blocks of the game's interface
// library: "BF List Driver" fills its array with the render drivers and
// "BF List ScreenModes" with the screen modes of one driver, each giving
// the interface manager's current choice on its output parameter. They
// answer as block functions do: outputs activated, 0 returned.
struct OXBehaviorContext;

// Inputs: "Driver List" (array). Output parameter: "Installed Driver".
// Outputs: "OK", "Error".
int ListDriver(const OXBehaviorContext& context);
// Inputs: "Driver ID", "Return: Modes" (array). Output parameter:
// "Installed Mode". Outputs: "OK", "Error".
int ListScreenModes(const OXBehaviorContext& context);
