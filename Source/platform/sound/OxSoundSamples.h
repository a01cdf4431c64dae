#pragma once
// The sample conversions of the pump: PCM of the rings to the floats that
// OpenAL is fed (it takes neither 24- nor 32-bit PCM), with DirectSound's
// volume and pan laws.
#include <cstdint>

namespace OxPlatform {

struct ChannelGains {
    float Left = 1.0f;
    float Right = 1.0f;
};

// 10^(volume / 2000); the minimum volume is silence.
float VolumeGain(int32_t volume);

// DirectSound's pan law: the side away from the pan is attenuated by the pan's
// hundredths of a decibel, the other keeps its level; a full pan silences the
// far side.
ChannelGains PanGains(int32_t pan);

// Frames of PCM (8-bit unsigned, or 16-, 24- or 32-bit signed little-endian)
// to floats in -1..1. A mono output takes the one channel as it is; a stereo
// output takes a mono source in both channels, and scales each channel by
// its gain.
void ConvertFrames(const uint8_t* pcm, int frames, int channels, int bits, int outputChannels, ChannelGains gains,
                   float* output);

} // namespace OxPlatform
