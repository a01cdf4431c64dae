#pragma once
// What the reader takes from a RIFF WAVE file's own chunks: the "fmt "
// values (an extensible file counts by its sub-format) and where the "data"
// chunk and its length field lie.
#include <cstdint>

class WaveByteSource;

constexpr uint16_t WaveFormatPcm = 1;
constexpr uint16_t WaveFormatMsAdpcm = 2;
constexpr uint16_t WaveFormatIeeeFloat = 3;
constexpr uint16_t WaveFormatALaw = 6;
constexpr uint16_t WaveFormatMuLaw = 7;
constexpr uint16_t WaveFormatImaAdpcm = 0x11;
constexpr uint16_t WaveFormatExtensible = 0xFFFE;

struct WaveFileHeader {
    uint16_t FormatTag = 0;
    uint16_t Channels = 0;
    uint32_t SamplesPerSecond = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
    int64_t DataOffset = -1; // first byte of the data
    uint32_t DeclaredDataSize = 0;
};

// False unless the bytes start a RIFF WAVE file with a "fmt " chunk before
// its "data" chunk.
bool ReadWaveFileHeader(WaveByteSource& bytes, WaveFileHeader& header);
