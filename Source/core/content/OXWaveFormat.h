#pragma once
// Wave format of a source or of decoded sound data, shared with sound readers
// and sound manager plug-ins.
#include <cstdint>

// Packed to the 18 bytes of the Windows wave format record those modules exchange.
#pragma pack(push, 1)
struct OXWaveFormat {
    uint16_t FormatTag = 0; // 1 = PCM
    uint16_t Channels = 0;
    uint32_t SamplesPerSecond = 0;
    uint32_t AverageBytesPerSecond = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
    uint16_t ExtraSize = 0;
};
#pragma pack(pop)

static_assert(sizeof(OXWaveFormat) == 18, "OXWaveFormat keeps the 18-byte wave format layout");
