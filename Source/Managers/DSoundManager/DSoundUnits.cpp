/*
 * Converts between linear gains or pans and hundredths of a decibel. Hundredths and Linear hold
 * the logarithm and its inverse, and the exported functions settle the ends of the scales before
 * calling them, so log10 meets neither zero nor a negative number. A pan is expressed as the
 * attenuation of the side turned away from, with the sign giving the direction.
 */
#include "DSoundUnits.h"

#include <cmath>

namespace {

constexpr int32_t SilentVolume = -10000;
constexpr int32_t FullPan = 10000;

// In single precision, as the units were always computed: log10 of 0.001
// rounds to -3 there and gives -6000, not -5999.
int32_t Hundredths(float linear) { return static_cast<int32_t>(std::trunc(std::log10(linear) * 2000.0f)); }

float Linear(int32_t hundredths) { return std::pow(10.0f, static_cast<float>(hundredths) / 2000.0f); }

} // namespace

int32_t GainToVolume(float gain)
{
    // The negated test sends NaN to silence too.
    if (!(gain > 0.0f))
        return SilentVolume;
    if (gain >= 1.0f)
        return 0;
    return Hundredths(gain);
}

float VolumeToGain(int32_t volume)
{
    if (volume < -9999)
        return 0.0f;
    if (volume < 0)
        return Linear(volume);
    return 1.0f;
}

int32_t PanToDirectSoundPan(float pan)
{
    if (pan == 0.0f || std::isnan(pan))
        return 0;
    pan = std::fmin(std::fmax(pan, -1.0f), 1.0f);
    if (pan > 0.0f) {
        const float remaining = 1.0f - pan;
        if (remaining <= 0.0f)
            return FullPan;
        if (remaining >= 1.0f)
            return 0;
        // Pan 0.5 leaves 0.5: log10 gives -0.301, times 2000 and truncated -602, hence 602.
        return -Hundredths(remaining);
    }
    const float remaining = pan + 1.0f;
    if (remaining <= 0.0f)
        return -FullPan;
    if (remaining >= 1.0f)
        return 0;
    return Hundredths(remaining);
}

float DirectSoundPanToPan(int32_t pan)
{
    if (pan < 0)
        return pan < -9999 ? -1.0f : Linear(pan) - 1.0f;
    if (pan == 0)
        return 0.0f;
    return pan < FullPan ? 1.0f - Linear(-pan) : 1.0f;
}

uint32_t TruncateToDword(float value)
{
    // 2^32 is the first float too large for the cast, which would be undefined there.
    if (!(value >= 0.0f) || value >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(value);
}
