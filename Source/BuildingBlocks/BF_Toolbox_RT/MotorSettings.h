#pragma once
// The speed bands and pitch ranges of a vehicle's three engine samples, one
// record for the whole process: every "BF_LoadMotorSettings" and
// "BF_MotorSound" block of every context shares it, the last load and the
// last global volume written winning.
#include <cstdio>

struct MotorBand
{
    float PitchMax = 0.0f;
    float PitchMin = 0.0f;
    float vMax = 0.0f;
    float vMin = 0.0f;
    float vFadeIn = 0.0f;
    float vFadeOut = 0.0f;
};

struct MotorSettings
{
    static constexpr int BandCount = 3;

    float Volume = 1.0f;
    float GlobalVolume = 1.0f;
    MotorBand Bands[BandCount];
};

MotorSettings& TheMotorSettings();

// Reads the settings text: a "Volume:" line, then one line per band. Each
// line is scanned by the C library's rules in the C locale; a line stops at
// its first mismatch, and what is not read keeps its value.
void ReadMotorSettings(std::FILE* file, MotorSettings& settings);

// A speed's pitch and fade within one band: zero outside it.
struct MotorBandLevel
{
    bool InBand = false;
    float Pitch = 0.0f;
    float Fade = 0.0f;
};
MotorBandLevel BandLevel(const MotorBand& band, float speed);
