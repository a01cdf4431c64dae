#pragma once
// One stream of an AVI file as its headers and indexes describe it.
#include <cstdint>
#include <vector>

// Four characters as the file stores them, first character lowest.
constexpr uint32_t AviFourCC(const char (&text)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) | static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

struct AviFrameEntry
{
    int64_t Offset = 0; // of the frame's data in the file
    uint32_t Size = 0;
    bool KeyFrame = false;
};
static_assert(sizeof(AviFrameEntry) == 16, "frame tables are limited by their size in bytes");

struct AviSuperIndexEntry
{
    uint64_t Offset = 0;
    uint32_t Size = 0;
    uint32_t Duration = 0;
};

struct AviStream
{
    uint32_t Type = 0;        // "vids", "auds" or another
    uint32_t Compression = 0; // the format's compression, else the header's handler

    // Video.
    int64_t Width = 0;
    int64_t Height = 0;
    bool TopDown = false;
    uint32_t BitCount = 0;
    uint32_t RedMask = 0;
    uint32_t GreenMask = 0;
    uint32_t BlueMask = 0;
    uint32_t AlphaMask = 0;
    std::vector<uint32_t> Palette; // 0xFF000000 | red << 16 | green << 8 | blue

    double FramesPerSecond = 0;
    uint32_t Length = 0;

    // Audio, kept but not decoded.
    uint32_t FormatTag = 0;
    uint32_t SamplesPerSecond = 0;
    uint32_t Channels = 0;
    uint32_t BitsPerSample = 0;
    uint32_t BlockAlign = 0;

    // OpenDML.
    uint32_t IndexChunkId = 0;
    std::vector<AviSuperIndexEntry> SuperIndex;
    std::vector<AviFrameEntry> DirectEntries;

    std::vector<AviFrameEntry> Frames;
};
