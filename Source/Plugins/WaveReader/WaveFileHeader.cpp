/*
 * Walks the chunks of a RIFF WAVE source from offset 12 until it meets "data", filling the header
 * on the way. ReadFormat decodes the "fmt " chunk, and all other chunks are skipped by their size.
 * Success needs both chunks, in that order.
 */
#include "WaveFileHeader.h"

#include <cstring>

#include "WaveByteSource.h"

namespace {

constexpr int64_t RiffHeaderBytes = 12;
constexpr int64_t ChunkHeaderBytes = 8;
constexpr uint32_t PlainFormatBytes = 16;
// The extensible record: the plain one, its extra size, valid bits, channel
// mask and the sub-format GUID, whose first two bytes are the format tag.
constexpr uint32_t ExtensibleFormatBytes = 40;
constexpr size_t SubFormatOffset = 24;

uint16_t Word(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

uint32_t Dword(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Fails on a chunk below 16 bytes or a short read. Sizes from 16 to 39 use just the plain 16
// bytes, so an extensible tag in such a chunk stays as it is.
bool ReadFormat(WaveByteSource& bytes, int64_t offset, uint32_t size, WaveFileHeader& header)
{
    if (size < PlainFormatBytes)
        return false;
    uint8_t format[ExtensibleFormatBytes] = {};
    const size_t wanted = size >= ExtensibleFormatBytes ? ExtensibleFormatBytes : PlainFormatBytes;
    if (bytes.ReadAt(offset, format, wanted) != wanted)
        return false;
    header.FormatTag = Word(format);
    header.Channels = Word(format + 2);
    header.SamplesPerSecond = Dword(format + 4);
    header.BlockAlign = Word(format + 12);
    header.BitsPerSample = Word(format + 14);
    if (header.FormatTag == WaveFormatExtensible && wanted == ExtensibleFormatBytes)
        header.FormatTag = Word(format + SubFormatOffset);
    return true;
}

} // namespace

bool ReadWaveFileHeader(WaveByteSource& bytes, WaveFileHeader& header)
{
    header = WaveFileHeader();
    uint8_t riff[RiffHeaderBytes];
    // The RIFF size in bytes 4 to 7 is not compared with the real length.
    if (bytes.ReadAt(0, riff, sizeof(riff)) != sizeof(riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    bool formatRead = false;
    // Every chunk moves the walk on by at least its header, so it ends.
    for (int64_t offset = RiffHeaderBytes; offset + ChunkHeaderBytes <= bytes.Length();) {
        uint8_t chunk[ChunkHeaderBytes];
        if (bytes.ReadAt(offset, chunk, sizeof(chunk)) != sizeof(chunk))
            return false;
        const uint32_t size = Dword(chunk + 4);
        const int64_t body = offset + ChunkHeaderBytes;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (!ReadFormat(bytes, body, size, header))
                return false;
            formatRead = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            header.DataOffset = body;
            // Kept as written in the file: it may be 0 or reach past the end, and the caller has
            // to allow for both.
            header.DeclaredDataSize = size;
            return formatRead;
        }
        // Chunks start on even offsets, so an odd size is followed by one pad byte: a 5-byte body
        // at 20 puts the next chunk at 26. The 64-bit sum cannot wrap on a large 32-bit size.
        offset = body + static_cast<int64_t>(size) + (size & 1);
    }
    return false;
}
