// The frame tables of an AVI file: from the OpenDML indexes when a stream
// has them, else from the legacy "idx1" with the base of its offsets
// detected.
#include <cstring>

#include "AviBytes.h"
#include "AviFile.h"

namespace {

constexpr uint32_t IndexHeaderBytes = 24;
constexpr uint32_t MaximumStandardIndexEntries = 1000000;
constexpr size_t MaximumTableEntries = 4000000;
constexpr uint32_t MaximumFrameBytes = 0x10000000;
// Set in an OpenDML size field when the frame is not a key frame; the other 31 bits are the size.
constexpr uint32_t NotKeyFrame = 0x80000000u;
constexpr uint32_t LegacyKeyFrame = 0x10;
constexpr uint32_t LegacyEntryBytes = 16;
constexpr int BaseDetectionEntries = 128;
constexpr int CheckedEntries = 64;
constexpr uint32_t VideoType = AviFourCC("vids");
constexpr uint32_t AudioType = AviFourCC("auds");

bool IsStandardIndexId(uint32_t id)
{
    // Matches "ix" followed by any two characters, such as "ix00", as well as "indx".
    return (id & 0xFFFF) == ('i' | 'x' << 8) || id == AviFourCC("indx");
}

struct LegacyEntry
{
    uint32_t Id;
    uint32_t Flags;
    uint32_t Offset;
    uint32_t Size;
};

} // namespace

// The OpenDML indexes come first. The legacy index is used only when they yield no entry at all or
// pass the table limit, so the two are not mixed within a file.
bool AviFile::BuildFrameTables()
{
    if (BuildOpenDmlTables())
        return true;
    return BuildLegacyTables();
}

// OpenDML

// -1 when the index is not usable (skipped), -2 when the table would pass
// its limit, else 0.
int AviFile::ReadStandardIndex(int64_t position, int64_t size, AviStream& stream, std::vector<AviFrameEntry>& table)
{
    // The caller's size serves only for this early refusal; the size in the chunk's own header
    // bounds the reads below.
    if (position < 0 || position >= m_FileSize || (size >= 1 && size < IndexHeaderBytes))
        return -1;
    uint8_t header[8 + IndexHeaderBytes];
    if (!ReadAt(position, header, sizeof(header)))
        return -1;
    const uint32_t chunkSize = AviRead32(header + 4);
    if (!IsStandardIndexId(AviRead32(header)) || chunkSize < IndexHeaderBytes ||
        position + 8 + static_cast<int64_t>(chunkSize) > m_FileSize)
        return -1;
    const uint8_t* index = header + 8;
    const uint32_t entries = AviRead32(index + 4);
    const uint32_t chunkId = AviRead32(index + 8);
    // Accepts only two-word entries of a standard index. A chunk id already set by a super index
    // must match, so that one stream does not take another's frames.
    if (AviRead16(index) != 2 || index[3] != 1 || (stream.IndexChunkId && chunkId != stream.IndexChunkId) ||
        entries > MaximumStandardIndexEntries || IndexHeaderBytes + 8ull * entries > chunkSize)
        return -1;
    if (table.size() + entries > MaximumTableEntries)
        return -2;
    // Each 32-bit offset is relative to this 64-bit base, which lets an index reach frames beyond
    // 4 GB.
    const uint64_t base = AviRead64(index + 12);
    std::vector<uint8_t> bytes(8ull * entries);
    if (!ReadAt(position + 8 + IndexHeaderBytes, bytes.data(), static_cast<int64_t>(bytes.size())))
        return -1;
    const uint64_t fileSize = static_cast<uint64_t>(m_FileSize);
    for (uint32_t entry = 0; entry < entries; ++entry) {
        const uint32_t offset = AviRead32(bytes.data() + 8 * entry);
        const uint32_t stored = AviRead32(bytes.data() + 8 * entry + 4);
        const uint32_t frameSize = stored & ~NotKeyFrame;
        // The order matters: each subtraction is reached only once it cannot go below zero. In a
        // file of 1000 bytes, base 600 and offset 300 leave 100, so a frame of 200 is skipped.
        // Skipped entries leave no gap in the table.
        if (frameSize == 0 || frameSize > MaximumFrameBytes || base > fileSize || offset > fileSize - base ||
            frameSize > fileSize - base - offset)
            continue;
        // The offset already points at the frame's data, so no chunk header is added. A stored
        // 0x80000400 is a frame of 1024 bytes that is not a key frame.
        table.push_back({ static_cast<int64_t>(base + offset), frameSize, (stored & NotKeyFrame) == 0 });
    }
    return 0;
}

bool AviFile::BuildOpenDmlTables()
{
    bool any = false;
    for (const AviStream& stream : m_Streams)
        any = any || !stream.DirectEntries.empty() || !stream.SuperIndex.empty();
    if (!any)
        return false;
    bool filled = false;
    for (AviStream& stream : m_Streams) {
        // Starts from a copy of the entries found during parsing; those of the super index follow
        // in its order.
        std::vector<AviFrameEntry> table = stream.DirectEntries;
        for (const AviSuperIndexEntry& entry : stream.SuperIndex) {
            if (!entry.Offset || !entry.Size || entry.Offset > static_cast<uint64_t>(m_FileSize))
                continue;
            // A result of -1 skips just this index. At -2 every stream's table is emptied, and the
            // legacy index is tried instead.
            if (ReadStandardIndex(static_cast<int64_t>(entry.Offset), entry.Size, stream, table) == -2) {
                for (AviStream& built : m_Streams)
                    built.Frames.clear();
                return false;
            }
        }
        filled = filled || !table.empty();
        stream.Frames = std::move(table);
    }
    // One stream with entries is enough; the others may stay empty.
    return filled;
}

// idx1

namespace {

// The stream an "idx1" chunk id belongs to: its number in two decimal digits
// and a suffix by the stream's type; -1 when none.
int StreamOfChunk(uint32_t id, const std::vector<AviStream>& streams)
{
    // The first character is in the lowest byte: "01wb" has tens '0' and units '1' and belongs to
    // stream 1 if that is audio.
    const char tens = static_cast<char>(id & 0xFF);
    const char units = static_cast<char>((id >> 8) & 0xFF);
    if (tens < '0' || tens > '9' || units < '0' || units > '9')
        return -1;
    const int number = (tens - '0') * 10 + (units - '0');
    if (number >= static_cast<int>(streams.size()))
        return -1;
    const uint32_t suffix = id >> 16;
    const uint32_t type = streams[number].Type;
    if (type == VideoType)
        return suffix == ('d' | 'c' << 8) || suffix == ('d' | 'b' << 8) ? number : -1;
    if (type == AudioType)
        return suffix == ('w' | 'b' << 8) ? number : -1;
    // Streams that are neither video nor audio accept any suffix.
    return number;
}

bool SizeInRange(uint32_t size) { return size >= 1 && size <= MaximumFrameBytes; }

} // namespace

bool AviFile::BuildLegacyTables()
{
    for (AviStream& stream : m_Streams)
        stream.Frames.clear();
    const int64_t position = m_LegacyIndexData;
    const int64_t size = m_LegacyIndexSize;
    if (position <= 0 || size < LegacyEntryBytes || position + size > m_FileSize)
        return false;
    // The division drops an incomplete entry at the end.
    const int64_t count = size / LegacyEntryBytes;
    if (count < 1 || count > static_cast<int64_t>(MaximumTableEntries))
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(count * LegacyEntryBytes));
    if (!ReadAt(position, bytes.data(), static_cast<int64_t>(bytes.size())))
        return false;
    std::vector<LegacyEntry> entries(static_cast<size_t>(count));
    for (int64_t entry = 0; entry < count; ++entry) {
        const uint8_t* at = bytes.data() + entry * LegacyEntryBytes;
        entries[entry] = { AviRead32(at), AviRead32(at + 4), AviRead32(at + 8), AviRead32(at + 12) };
    }

    // Offsets count from the file's start or from the "movi" list.
    const int64_t movieBase = m_MoviData - 4;
    // A base is right for an entry when the chunk header found there has the same id and at least
    // the indexed size. A failed read counts as no match.
    auto headerMatches = [&](int64_t base, const LegacyEntry& entry) {
        uint8_t header[8];
        return ReadAt(base + entry.Offset, header, 8) && AviRead32(header) == entry.Id && AviRead32(header + 4) >= entry.Size;
    };
    auto fits = [&](int64_t base, const LegacyEntry& entry) {
        return base + entry.Offset >= 0 && base + entry.Offset + 8 + static_cast<int64_t>(entry.Size) <= m_FileSize;
    };
    // Up to 128 usable entries vote for one of the two bases; entries for no stream or with a size
    // out of range are not counted.
    int fromStart = 0;
    int fromMovie = 0;
    int examined = 0;
    for (const LegacyEntry& entry : entries) {
        if (examined == BaseDetectionEntries)
            break;
        if (StreamOfChunk(entry.Id, m_Streams) < 0 || !SizeInRange(entry.Size))
            continue;
        ++examined;
        fromStart += headerMatches(0, entry) ? 1 : 0;
        fromMovie += headerMatches(movieBase, entry) ? 1 : 0;
    }
    // A tie, including no match at all, goes to the file's start.
    const int64_t chosen = fromMovie > fromStart ? movieBase : 0;
    const int64_t other = chosen == 0 ? movieBase : 0;

    int taken = 0;
    bool any = false;
    for (const LegacyEntry& entry : entries) {
        const int stream = StreamOfChunk(entry.Id, m_Streams);
        if (stream < 0 || !SizeInRange(entry.Size))
            continue;
        int64_t base = fits(chosen, entry) ? chosen : other;
        if (!fits(base, entry))
            continue;
        // Until 64 entries have been taken, each is checked against the file and may switch to the
        // other base by itself. Later entries need only fit in the file, which spares a read for
        // each.
        if (taken < CheckedEntries && !headerMatches(base, entry)) {
            base = base == chosen ? other : chosen;
            if (!fits(base, entry) || !headerMatches(base, entry))
                continue;
        }
        ++taken;
        std::vector<AviFrameEntry>& table = m_Streams[stream].Frames;
        // Entries are 16 bytes, so a table stops at 3,999,999 of them: one more would make
        // 64,000,000 bytes. Passing the limit fails the whole build.
        if ((table.size() + 1) * sizeof(AviFrameEntry) > 63999999) {
            for (AviStream& built : m_Streams)
                built.Frames.clear();
            return false;
        }
        // The index points at the chunk header, so 8 is added to reach the data. With m_MoviData
        // at 2048 the movie base is 2044, and offset 4 gives a header at 2048 and data at 2056.
        table.push_back({ base + entry.Offset + 8, entry.Size, (entry.Flags & LegacyKeyFrame) != 0 });
        any = true;
    }
    // With no entry taken this is false, and Open then closes the file.
    return any;
}
