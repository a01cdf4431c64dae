#pragma once
// Sounds for compositions, synthesised by the tool and kept as WAV files
// beside them: 16-bit mono PCM.
#include <cstdint>
#include <string>
#include <vector>

namespace compose {

// A tone of the frequency whose loudness falls linearly to nothing over
// its length; volume is the share of full scale it starts at.
std::vector<int16_t> Tone(float frequency, float seconds, int rate, float volume = 0.5f);

// A RIFF WAVE file of the samples, written beside and moved over, so that
// no reader meets half a file. False, and nothing left, on failure.
bool WriteWave(const std::string& path, const std::vector<int16_t>& samples, int rate);

} // namespace compose
