/*
 * Rescales the generator's integers 0 to 32767 linearly to floats.
 */
#include "ParticleRandom.h"

#include "NuRandom.h"

// The offset 16383.5 falls between two integers, so zero cannot come out.
float RandomSigned() { return (static_cast<float>(NuRand()) - 16383.5f) / 16383.5f; }

float RandomUnit() { return static_cast<float>(NuRand()) / 32767.0f; }
