#pragma once
// The two forms in which the particle code draws from the process's one
// pseudo-random sequence (NuMath's generator, 0 to 32767): every call is
// one draw, and the order of the calls is part of what a system does.

// In -1..1, never 0.
float RandomSigned();
// In 0..1.
float RandomUnit();
