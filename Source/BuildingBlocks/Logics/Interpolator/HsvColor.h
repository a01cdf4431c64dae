#pragma once
// Colours as hue (degrees, -1 for a grey), saturation and value.
#include "NuVector.h"

// (H, S, V) of the red, green and blue.
NuVector RGBToHSV(float r, float g, float b);
// (r, g, b) of the hue, saturation and value; a hue outside 0 to 360 with a
// saturation leaves fallback.
NuVector HSVToRGB(float h, float s, float v, const NuVector& fallback);
