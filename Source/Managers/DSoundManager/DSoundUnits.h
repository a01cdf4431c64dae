#pragma once
// The engine's linear gains and pans and DirectSound's logarithmic units:
// volumes from -10000 (silence) to 0 and pans from -10000 (left) to 10000
// (right), in hundredths of a decibel.
#include <cstdint>

int32_t GainToVolume(float gain);
float VolumeToGain(int32_t volume);
int32_t PanToDirectSoundPan(float pan);
float DirectSoundPanToPan(int32_t pan);

// A float truncated toward zero into a DirectSound DWORD; a value outside
// its range (negative, too large or not a number) gives 0xFFFFFFFF, which
// DirectSound refuses for every angle and frequency.
uint32_t TruncateToDword(float value);
