/*
 * Holds the one settings record of the process, fills it from a text file and turns a speed into
 * the pitch and fade of a band.
 */
#include "MotorSettings.h"

#include "CLocaleFormat.h"

MotorSettings& TheMotorSettings()
{
    static MotorSettings settings;
    return settings;
}

void ReadMotorSettings(std::FILE* file, MotorSettings& settings)
{
    ScanFileInCLocale(file, "Volume:%f\n", &settings.Volume);
    for (MotorBand& band : settings.Bands) {
        ScanFileInCLocale(file, "PitchMax:%f PitchMin:%f vMax:%f vMin:%f vFadeIn:%f vFadeOut:%f\n", &band.PitchMax,
                          &band.PitchMin, &band.vMax, &band.vMin, &band.vFadeIn, &band.vFadeOut);
    }
}

// The gain ramps up from 0 at vMin to 1 at vFadeIn and down from 1 at
// vFadeOut to 0 at vMax.
MotorBandLevel BandLevel(const MotorBand& band, float speed)
{
    MotorBandLevel level;
    // The upper limit is excluded, so bands that meet at a speed do not both claim it. A NaN speed
    // fails the test too.
    if (!(band.vMin <= speed && speed < band.vMax))
        return level;
    level.InBand = true;
    level.Pitch = band.vMax == band.vMin
                      ? band.PitchMin
                      : (band.PitchMax - band.PitchMin) / (band.vMax - band.vMin) * (speed - band.vMin) + band.PitchMin;
    // With vMin 10 and vFadeIn 20, a speed of 15 gives 1 - (-5 / -10) = 0.5.
    if (band.vFadeIn > speed)
        level.Fade = band.vMin == band.vFadeIn ? 1.0f : 1.0f - (speed - band.vFadeIn) / (band.vMin - band.vFadeIn);
    else if (speed > band.vFadeOut)
        level.Fade = band.vMax == band.vFadeOut ? 1.0f : 1.0f - (speed - band.vFadeOut) / (band.vMax - band.vFadeOut);
    else
        level.Fade = 1.0f;
    return level;
}
