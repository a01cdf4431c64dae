/*
 * Opens an AVI file and walks its nested RIFF chunks, collecting the stream headers, formats and
 * index data from which the frame tables are built. Open runs ParseFile, which descends through
 * ParseHeaderList into ParseStreamList, and then BuildFrameTables. The walkers share m_Position,
 * where the next chunk header is read, and m_ListEnds, the stack of open list ends. ReadChunk does
 * not advance the position, so each walker must follow it with EnterList or SkipChunk or it would
 * read the same chunk again.
 */
#include "AviFile.h"

#include "AviBytes.h"

#include <cstring>

namespace {

constexpr uint32_t RiffId = AviFourCC("RIFF");
constexpr uint32_t ListId = AviFourCC("LIST");
constexpr uint32_t AviForm = AviFourCC("AVI ");
constexpr uint32_t HeaderListForm = AviFourCC("hdrl");
constexpr uint32_t StreamListForm = AviFourCC("strl");
constexpr uint32_t MovieListForm = AviFourCC("movi");
constexpr uint32_t MainHeaderId = AviFourCC("avih");
constexpr uint32_t StreamHeaderId = AviFourCC("strh");
constexpr uint32_t StreamFormatId = AviFourCC("strf");
constexpr uint32_t StreamIndexId = AviFourCC("indx");
constexpr uint32_t LegacyIndexId = AviFourCC("idx1");
constexpr uint32_t VideoType = AviFourCC("vids");
constexpr uint32_t AudioType = AviFourCC("auds");

constexpr int64_t SmallestFile = 12;
// The least size taken for both "avih" and "strh"; m_MainHeader has the same size and must change
// with it.
constexpr uint32_t HeaderBytes = 56;
constexpr uint32_t MainHeaderStreamCount = 24;
constexpr uint32_t BitmapInfoBytes = 40;
constexpr uint32_t BitmapMasksEnd = 52;
// Bounds the buffer allocated from a size that the file supplies.
constexpr uint32_t MaximumFormatBytes = 4u << 20;
constexpr uint32_t WaveFormatBytes = 16;
constexpr uint32_t WaveFormatExBytes = 18;
constexpr uint32_t MaximumSuperIndexEntries = 0x40000;
constexpr uint32_t IndexHeaderBytes = 24;

} // namespace

AviFile::~AviFile() { Close(); }

// Resets all parsing state, so Open can call it both before a new file and after a parse that
// stopped halfway with lists still open. The main header's bytes stay, but m_HasMainHeader keeps
// them from being used.
void AviFile::Close()
{
    if (m_File)
        std::fclose(m_File);
    m_File = nullptr;
    m_FileSize = 0;
    m_Position = 0;
    m_ListEnds.clear();
    m_HasMainHeader = false;
    m_MoviData = m_MoviEnd = 0;
    m_HasMovi = false;
    m_LegacyIndexData = m_LegacyIndexSize = 0;
    m_Streams.clear();
    m_Opened = false;
}

bool AviFile::Open(const char* fileName)
{
    Close();
    m_File = fileName ? std::fopen(fileName, "rb") : nullptr;
    if (!m_File)
        return false;
    // If the seek fails the size stays 0, and the test for the smallest file below refuses it.
    if (fseeko(m_File, 0, SEEK_END) == 0)
        m_FileSize = ftello(m_File);
    if (m_FileSize < SmallestFile || !ParseFile() || !BuildFrameTables()) {
        Close();
        return false;
    }
    m_Opened = true;
    return true;
}

bool AviFile::ReadAt(int64_t position, void* out, int64_t size)
{
    // The size is subtracted rather than added to the position, so a huge position cannot overflow
    // the sum.
    if (!m_File || position < 0 || size < 0 || position > m_FileSize - size)
        return false;
    if (size == 0)
        return true;
    return fseeko(m_File, position, SEEK_SET) == 0 &&
           std::fread(out, 1, static_cast<size_t>(size), m_File) == static_cast<size_t>(size);
}

// Chunks

int64_t AviFile::Limit() const
{
    // The innermost open list sets the bound; with no list open it is the end of the file.
    if (m_ListEnds.empty() || m_ListEnds.back() > m_FileSize)
        return m_FileSize;
    return m_ListEnds.back();
}

bool AviFile::ReadChunk(Chunk& chunk)
{
    const int64_t start = m_Position;
    const int64_t limit = Limit();
    uint8_t header[12];
    if (start + 8 > limit || !ReadAt(start, header, 8))
        return false;
    chunk.Id = AviRead32(header);
    chunk.Size = AviRead32(header + 4);
    chunk.Start = start;
    chunk.IsList = chunk.Id == RiffId || chunk.Id == ListId;
    // For a list, Size counts the four bytes of the form type but Data starts after them, which is
    // why the end of a list is Data + Size - 4 wherever it is computed.
    chunk.Data = start + 8;
    if (chunk.IsList) {
        if (chunk.Size < 4 || !ReadAt(start + 8, header + 8, 4))
            return false;
        chunk.Form = AviRead32(header + 8);
        chunk.Data += 4;
    }
    // A chunk that runs past its enclosing list is refused although its fields are already filled
    // in; this ends the caller's walk.
    return start + 8 + static_cast<int64_t>(chunk.Size) <= limit;
}

void AviFile::EnterList(const Chunk& chunk)
{
    // A list at 100 with Size 20 has Data at 112 and ends at 112 + 20 - 4 = 128.
    m_ListEnds.push_back(chunk.Data + chunk.Size - 4);
    m_Position = chunk.Data;
}

void AviFile::LeaveList()
{
    if (m_ListEnds.empty())
        return;
    // Resumes at the list's end wherever the walk inside it stopped, so a damaged tail does not
    // shift the chunks that follow.
    m_Position = m_ListEnds.back();
    m_ListEnds.pop_back();
}

bool AviFile::SkipChunk(const Chunk& chunk)
{
    // Chunks are padded to even sizes: data at 100 with Size 5 puts the next header at 106.
    const int64_t next = chunk.Data + chunk.Size + (chunk.Size & 1) - (chunk.IsList ? 4 : 0);
    if (next > Limit())
        return false;
    m_Position = next;
    return true;
}

bool AviFile::ReadData(const Chunk& chunk, void* out, int64_t size)
{
    return size <= chunk.Size && ReadAt(chunk.Data, out, size);
}

// Headers

bool AviFile::ParseFile()
{
    m_Position = 0;
    Chunk riff;
    if (!ReadChunk(riff) || riff.Id != RiffId || riff.Form != AviForm)
        return false;
    EnterList(riff);
    bool headerList = false;
    Chunk chunk;
    // The first header list, "movi" list and "idx1" count; later ones are skipped like unknown
    // chunks.
    while (ReadChunk(chunk)) {
        if (chunk.IsList && chunk.Form == HeaderListForm && !headerList) {
            EnterList(chunk);
            if (!ParseHeaderList())
                return false;
            LeaveList();
            headerList = true;
            continue;
        }
        if (chunk.IsList && chunk.Form == MovieListForm && !m_HasMovi) {
            // The movie list is recorded but not entered, since frames are found through the
            // indexes.
            m_MoviData = chunk.Data;
            m_MoviEnd = chunk.Data + chunk.Size - 4;
            m_HasMovi = true;
        } else if (!chunk.IsList && chunk.Id == LegacyIndexId && !m_LegacyIndexData) {
            m_LegacyIndexData = chunk.Data;
            m_LegacyIndexSize = chunk.Size;
        }
        // Running out of room ends the walk without failing; what was found so far decides the
        // result.
        if (!SkipChunk(chunk))
            break;
    }
    LeaveList();
    return headerList && m_HasMovi;
}

bool AviFile::ParseHeaderList()
{
    Chunk chunk;
    while (ReadChunk(chunk)) {
        if (chunk.IsList && chunk.Form == StreamListForm) {
            EnterList(chunk);
            if (!ParseStreamList())
                return false;
            LeaveList();
            continue;
        }
        if (!chunk.IsList && chunk.Id == MainHeaderId && !m_HasMainHeader) {
            if (chunk.Size < HeaderBytes || !ReadData(chunk, m_MainHeader, HeaderBytes))
                return false;
            m_HasMainHeader = true;
        }
        if (!SkipChunk(chunk))
            break;
    }
    if (!m_HasMainHeader)
        return false;
    // A stored count of 0 is accepted as unspecified; any other must equal the number of stream
    // lists parsed.
    const uint32_t streams = AviRead32(m_MainHeader + MainHeaderStreamCount);
    return streams <= MaximumStreams && (streams == 0 || streams == m_Streams.size());
}

// Collects one stream in a local object and adds it to m_Streams only when both header and format
// were read. The format and index are ignored until the header has been seen, because
// ReadStreamFormat chooses its layout by the stream type.
bool AviFile::ParseStreamList()
{
    AviStream stream;
    bool hasHeader = false;
    bool hasFormat = false;
    Chunk chunk;
    while (ReadChunk(chunk)) {
        if (!chunk.IsList && chunk.Id == StreamHeaderId && !hasHeader) {
            if (!ReadStreamHeader(chunk, stream))
                return false;
            hasHeader = true;
        } else if (!chunk.IsList && chunk.Id == StreamFormatId && hasHeader && !hasFormat) {
            if (!ReadStreamFormat(chunk, stream))
                return false;
            hasFormat = true;
        } else if (!chunk.IsList && chunk.Id == StreamIndexId && hasHeader) {
            if (!ReadStreamIndex(chunk, stream))
                return false;
        }
        if (!SkipChunk(chunk))
            break;
    }
    if (!hasHeader || !hasFormat || m_Streams.size() >= MaximumStreams)
        return false;
    m_Streams.push_back(std::move(stream));
    return true;
}

bool AviFile::ReadStreamHeader(const Chunk& chunk, AviStream& stream)
{
    uint8_t header[HeaderBytes];
    if (chunk.Size < HeaderBytes || !ReadData(chunk, header, HeaderBytes))
        return false;
    stream.Type = AviRead32(header);
    stream.Compression = AviRead32(header + 4);
    const uint32_t scale = AviRead32(header + 20);
    const uint32_t rate = AviRead32(header + 24);
    stream.Length = AviRead32(header + 32);
    // A rate of 30000 with a scale of 1001 gives about 29.97; a zero scale gives 0 instead of a
    // division by zero.
    stream.FramesPerSecond = scale ? static_cast<double>(rate) / scale : 0;
    return true;
}

bool AviFile::ReadStreamFormat(const Chunk& chunk, AviStream& stream)
{
    if (stream.Type == AudioType) {
        uint8_t format[WaveFormatExBytes] = {};
        // The first 16 bytes hold every field taken here, so the shorter format without the two
        // extra bytes is enough.
        if (chunk.Size < WaveFormatBytes ||
            !ReadData(chunk, format, chunk.Size < WaveFormatExBytes ? chunk.Size : WaveFormatExBytes))
            return false;
        stream.FormatTag = AviRead16(format);
        stream.Channels = AviRead16(format + 2);
        stream.SamplesPerSecond = AviRead32(format + 4);
        stream.BlockAlign = AviRead16(format + 12);
        stream.BitsPerSample = AviRead16(format + 14);
        return true;
    }
    // Streams of other types keep their place in m_Streams, because chunk ids refer to streams by
    // number.
    if (stream.Type != VideoType)
        return true;
    if (chunk.Size < BitmapInfoBytes || chunk.Size > MaximumFormatBytes)
        return false;
    std::vector<uint8_t> format(chunk.Size);
    if (!ReadData(chunk, format.data(), chunk.Size))
        return false;
    // Held in 64 bits so that negating the lowest 32-bit height cannot overflow. A stored height
    // of -480 means top-down rows and Height 480.
    const int64_t width = static_cast<int32_t>(AviRead32(format.data() + 4));
    const int64_t height = static_cast<int32_t>(AviRead32(format.data() + 8));
    stream.Width = width > 0 ? width : 0;
    stream.TopDown = height < 0;
    stream.Height = height < 0 ? -height : height;
    stream.BitCount = AviRead16(format.data() + 14);
    const uint32_t compression = AviRead32(format.data() + 16);
    // A zero compression leaves the handler from the stream header in place.
    if (compression)
        stream.Compression = compression;
    // Compression 3 stores its three masks at bytes 40 to 51. Uncompressed 16 and 32-bit pixels
    // have none, so the usual five and eight bits per channel are filled in.
    if (compression == 3 && chunk.Size >= BitmapMasksEnd) {
        stream.RedMask = AviRead32(format.data() + 40);
        stream.GreenMask = AviRead32(format.data() + 44);
        stream.BlueMask = AviRead32(format.data() + 48);
    } else if (compression == 0 && stream.BitCount == 16) {
        stream.RedMask = 0x7C00;
        stream.GreenMask = 0x03E0;
        stream.BlueMask = 0x001F;
    } else if (compression == 0 && stream.BitCount == 32) {
        stream.RedMask = 0x00FF0000;
        stream.GreenMask = 0x0000FF00;
        stream.BlueMask = 0x000000FF;
    }
    if (stream.BitCount <= 8) {
        const uint32_t possible = 1u << stream.BitCount;
        uint32_t colours = AviRead32(format.data() + 32);
        // Zero stands for a full table, and larger counts are cut to it: 256 entries at 8 bits.
        if (colours == 0 || colours > possible)
            colours = possible;
        uint32_t start = AviRead32(format.data());
        if (start < BitmapInfoBytes)
            start = BitmapInfoBytes;
        // The 64-bit sum keeps a large header size from wrapping. A palette that does not fit is
        // left empty, and the stream is still accepted.
        if (static_cast<uint64_t>(start) + 4ull * colours <= chunk.Size) {
            for (uint32_t colour = 0; colour < colours; ++colour) {
                const uint8_t* entry = format.data() + start + 4 * colour;
                stream.Palette.push_back(0xFF000000u | static_cast<uint32_t>(entry[2]) << 16 |
                                         static_cast<uint32_t>(entry[1]) << 8 | entry[0]);
            }
        }
    }
    return true;
}

// Handles both forms of "indx": a standard index lists frames directly, while a super index lists
// where further standard indexes lie, to be read later by BuildOpenDmlTables. Returning false
// rejects the whole file, not just the index.
bool AviFile::ReadStreamIndex(const Chunk& chunk, AviStream& stream)
{
    uint8_t header[IndexHeaderBytes];
    if (chunk.Size < IndexHeaderBytes || !ReadData(chunk, header, IndexHeaderBytes))
        return false;
    const uint16_t wordsPerEntry = AviRead16(header);
    const uint8_t subType = header[2];
    const uint8_t type = header[3];
    const uint32_t entries = AviRead32(header + 4);
    if (subType == 1 || wordsPerEntry == 3)
        return false;
    if (type == 1) {
        // The chunk's start is passed because ReadStandardIndex reads the chunk header itself. Its
        // result is ignored: an unusable index adds no entries and parsing goes on.
        ReadStandardIndex(chunk.Start, chunk.Size, stream, stream.DirectEntries);
        return true;
    }
    // The product is taken in 64 bits, and the table must lie within the chunk before memory is
    // allocated for it.
    if (type != 0 || wordsPerEntry != 4 || entries > MaximumSuperIndexEntries ||
        IndexHeaderBytes + 16ull * entries > chunk.Size)
        return false;
    stream.IndexChunkId = AviRead32(header + 8);
    std::vector<uint8_t> table(16ull * entries);
    if (!ReadAt(chunk.Data + IndexHeaderBytes, table.data(), static_cast<int64_t>(table.size())))
        return false;
    // A later super index replaces an earlier one.
    stream.SuperIndex.clear();
    for (uint32_t entry = 0; entry < entries; ++entry) {
        const uint8_t* bytes = table.data() + 16 * entry;
        stream.SuperIndex.push_back({ AviRead64(bytes), AviRead32(bytes + 8), AviRead32(bytes + 12) });
    }
    return true;
}
