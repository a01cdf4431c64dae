#pragma once
// The cursor's position in screen pixels.
#include "NuRect.h"

// Nonzero on success; a null point fails.
int NuGetCursorPos(OXPOINT* point);
// Moves the system cursor; nonzero on success.
int NuSetCursorPos(int x, int y);
