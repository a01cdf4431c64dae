/*
 * Synthesises a fading sine tone as 16-bit samples and stores samples as a mono PCM WAV file. The
 * samples pass between the two steps as a plain vector. The writer builds the whole file image in
 * memory, then puts it on disk under a temporary name and renames it into place.
 */
#include "WaveFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace compose {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int BytesPerSample = 2;

void PutLittleEndian(std::string& bytes, uint32_t value, int size)
{
    // Low byte first whatever the host's byte order: 0x1234 with size 2 gives 34 12.
    for (int index = 0; index < size; ++index)
        bytes.push_back(static_cast<char>((value >> (8 * index)) & 0xFF));
}

} // namespace

std::vector<int16_t> Tone(float frequency, float seconds, int rate, float volume)
{
    // A rate or length of zero or less gives an empty vector, so the divisions by count and rate
    // below never meet zero.
    const int count = rate > 0 && seconds > 0.0f ? static_cast<int>(std::lround(seconds * rate)) : 0;
    std::vector<int16_t> samples(static_cast<size_t>(count));
    const double peak = std::clamp(static_cast<double>(volume), 0.0, 1.0) * 32767.0;
    for (int index = 0; index < count; ++index) {
        // Falls from 1 to 1/count, not quite to 0: with 4000 samples the last factor is 0.00025.
        const double fade = 1.0 - static_cast<double>(index) / count;
        const double wave = std::sin(2.0 * Pi * frequency * index / rate);
        samples[static_cast<size_t>(index)] = static_cast<int16_t>(std::lround(peak * fade * wave));
    }
    return samples;
}

bool WriteWave(const std::string& path, const std::vector<int16_t>& samples, int rate)
{
    if (rate <= 0)
        return false;
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * BytesPerSample);
    std::string bytes = "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36.
    PutLittleEndian(bytes, 36 + dataSize, 4);
    bytes += "WAVEfmt ";
    PutLittleEndian(bytes, 16, 4);
    PutLittleEndian(bytes, 1, 2); // PCM
    PutLittleEndian(bytes, 1, 2); // mono
    PutLittleEndian(bytes, static_cast<uint32_t>(rate), 4);
    PutLittleEndian(bytes, static_cast<uint32_t>(rate * BytesPerSample), 4);
    PutLittleEndian(bytes, BytesPerSample, 2);
    PutLittleEndian(bytes, 8 * BytesPerSample, 2);
    bytes += "data";
    PutLittleEndian(bytes, dataSize, 4);
    for (const int16_t sample : samples)
        PutLittleEndian(bytes, static_cast<uint16_t>(sample), BytesPerSample);

    const std::string partial = path + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A failed open or write also shows here, as the stream keeps its error state.
        if (!file.flush()) {
            file.close();
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (!error)
        return true;
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    return false;
}

} // namespace compose
