/*
 * Turns headers, object tables, plug-in lists and included-file announcements into little-endian
 * bytes and back, and packs and checksums the sections around them. The readers work on a copy of
 * the caller's cursor and hand over their results only once the whole part has proved sound, so a
 * refused part leaves the caller's data as it was. Refusals go through one helper that notes an
 * offset and a text. Packing exists in two forms, one call for a whole buffer and a stream fed in
 * pieces, which share the code that closes the zlib stream. Names and chunks of a table may lie in
 * shared blocks, so a table's entries are released before the blocks they point into.
 */
#include "OXFileFormat.h"

#include <emmintrin.h>
#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "OXContext.h"
#include "NuMemory.h"
#include "OXFile.h"
#include "OXObjectArena.h"
#include "OXStateChunk.h"
#include "OXStateChunkRecords.h"
#include "OXUtilities.h"

namespace {

// Names of a table up to this length are copied in one fixed-size block.
constexpr size_t ShortNameBytes = 16;

int32_t LoadInt(const uint8_t* bytes) { return static_cast<int32_t>(OXFileFormat::LoadDword(bytes)); }

// Stores the low byte first whatever the machine's own order and at any alignment: 0x01020304
// becomes 04 03 02 01.
void StoreDword(uint8_t* bytes, uint32_t value)
{
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
    bytes[2] = static_cast<uint8_t>(value >> 16);
    bytes[3] = static_cast<uint8_t>(value >> 24);
}

void StoreInt(uint8_t* bytes, int32_t value) { StoreDword(bytes, static_cast<uint32_t>(value)); }

// The sum of the four 32-bit lanes.
uint64_t LaneSum(__m128i lanes)
{
    // The aligned store needs a 16-byte boundary. The lanes are added as 64-bit values because
    // four of them together can pass 32 bits.
    alignas(16) uint32_t values[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(values), lanes);
    return static_cast<uint64_t>(values[0]) + values[1] + values[2] + values[3];
}

} // namespace

// Sixteen bytes a step. Over n bytes b[0..n) the sums become
// s1 + sum(b[i]) and s2 + n * s1 + sum((n - i) * b[i]); in steps of sixteen
// the weight n - i is 16 for each step after a byte's own, plus 16 - j for
// its place j in its step. A block of 5,536 bytes keeps every lane below 2^32.
uint32_t OXFileFormat::Adler32(uint32_t adler, const void* data, size_t size)
{
    constexpr uint32_t Base = 65521;
    // 5552 is exactly 347 steps of sixteen. A step adds at most 8 * 255 = 2040 to a lane of sums,
    // so a lane of before reaches at most 2040 * (346 * 347 / 2) = 122,463,240 in a block, well
    // inside 32 bits.
    constexpr size_t BlockBytes = 5552 / 16 * 16;
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint64_t s1 = adler & 0xFFFF;
    uint64_t s2 = adler >> 16;
    const __m128i zero = _mm_setzero_si128();
    const __m128i firstWeights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i lastWeights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (size >= 16) {
        const size_t block = std::min(size, BlockBytes) / 16 * 16;
        // Byte sums (in the low lane of each half), those of the steps
        // before each step, and the bytes weighted by their place.
        __m128i sums = zero;
        __m128i before = zero;
        __m128i weighted = zero;
        for (size_t at = 0; at < block; at += 16) {
            const __m128i step = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            // Adds the sums as they stood before this step, so each earlier byte is counted once
            // more for every later step. In a block of 32 bytes, before ends as the sum of the
            // first sixteen; times 16, plus its place weight of 16, that gives the first byte its
            // weight of 32.
            before = _mm_add_epi32(before, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(step, zero));
            // The bytes are widened to 16 bits because the multiply-add works on signed 16-bit
            // values; it adds neighbouring products into 32-bit lanes, at most 255 * (16 + 15) =
            // 7905 each.
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(step, zero), firstWeights));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(step, zero), lastWeights));
        }
        // s2 has to be updated before s1, since its formula needs the s1 from before this block.
        s2 = (s2 + s1 * block + 16 * LaneSum(before) + LaneSum(weighted)) % Base;
        s1 = (s1 + LaneSum(sums)) % Base;
        bytes += block;
        size -= block;
    }
    // Fewer than sixteen bytes are left, so the plain sums cannot overflow 64 bits and the
    // remainder is taken once, on return. With no data at all the checksum passed in comes back,
    // each half reduced.
    for (; size > 0; --size) {
        s1 += *bytes++;
        s2 += s1;
    }
    return static_cast<uint32_t>((s2 % Base) << 16 | (s1 % Base));
}

namespace {

// A zlib stream is a two-byte header, the raw deflate data and a four-byte Adler-32. The callers
// let deflate write only the middle and leave room for the other two.
constexpr int StreamHeaderBytes = 2;
constexpr int StreamTrailerBytes = 4;
// The memory level zlib itself uses when none is given.
constexpr int DefaultMemoryLevel = 8;

// The levels deflate takes the same way whatever room it has for output;
// a stored stream's blocks follow that room, which the header changes.
bool DeflatesAlikeInAnyRoom(int level) { return level != 0 && level >= Z_DEFAULT_COMPRESSION && level <= Z_BEST_COMPRESSION; }

// The stream's header and Adler-32 around streamBytes of raw deflate at
// packed + StreamHeaderBytes; the whole size, or -1 past 31 bits.
int64_t CloseStream(Bytef* packed, uLong streamBytes, int level, uint32_t checksum)
{
    constexpr int DefaultLevel = 6;
    // The header deflate writes for a 32 KB window at the level, with no
    // dictionary: a multiple of 31.
    const int effective = level == Z_DEFAULT_COMPRESSION ? DefaultLevel : level;
    // Two bits that tell the effort class: levels 0 and 1 give 0, levels 2 to 5 give 1, level 6
    // gives 2, and 7 to 9 give 3.
    const uint32_t levelFlags = effective < 2 ? 0 : effective < 6 ? 1 : effective == 6 ? 2 : 3;
    uint32_t header = (Z_DEFLATED + ((MAX_WBITS - 8) << 4)) << 8 | levelFlags << 6;
    // The low five bits are still zero here, so adding 1 to 31 cannot carry into the level bits.
    // At level 6 the header is 0x7880, which leaves 3 on division by 31; adding 28 gives 0x789C.
    header += 31 - header % 31;
    // Header and trailer of a zlib stream are stored high byte first, unlike the words of the file
    // around them.
    packed[0] = static_cast<Bytef>(header >> 8);
    packed[1] = static_cast<Bytef>(header);
    Bytef* trailer = packed + StreamHeaderBytes + streamBytes;
    trailer[0] = static_cast<Bytef>(checksum >> 24);
    trailer[1] = static_cast<Bytef>(checksum >> 16);
    trailer[2] = static_cast<Bytef>(checksum >> 8);
    trailer[3] = static_cast<Bytef>(checksum);
    const uLong total = StreamHeaderBytes + streamBytes + StreamTrailerBytes;
    return total > 0x7FFFFFFFu ? -1 : static_cast<int64_t>(total);
}

} // namespace

// Packs a whole buffer into a zlib stream in one deflate call. The result is allocated with
// mynewarray and belongs to the caller; its allocation is usually larger than packedSize. When
// this path cannot set up or finish deflate it starts over through OXPackData, while a failed
// allocation or a stream past 31 bits gives null with packedSize still 0.
void* OXFileFormat::PackData(const void* bytes, int size, int& packedSize, int level)
{
    // The other levels take compress2 itself, which refuses an unknown one.
    packedSize = 0;
    if (!bytes || size <= 0)
        return nullptr;
    if (!DeflatesAlikeInAnyRoom(level))
        return OXPackData(bytes, size, packedSize, level);
    // compressBound already counts the header and trailer, so their six bytes are taken off again
    // when avail_out is set.
    const uLong bound = compressBound(static_cast<uLong>(size));
    auto* packed = static_cast<Bytef*>(mynewarray(bound));
    if (!packed)
        return nullptr;
    z_stream stream{};
    // Negative window bits ask for raw deflate, without zlib's own header and checksum. That lets
    // CloseStream write them, with the checksum from Adler32 above.
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, DefaultMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        mydeletearray(packed);
        return OXPackData(bytes, size, packedSize, level);
    }
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(bytes));
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = packed + StreamHeaderBytes;
    stream.avail_out = static_cast<uInt>(bound - StreamHeaderBytes - StreamTrailerBytes);
    // All input is present and the output should fit, so one finishing call must reach the end of
    // the stream; any other answer means it did not.
    const int result = deflate(&stream, Z_FINISH);
    const uLong streamBytes = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        mydeletearray(packed);
        return OXPackData(bytes, size, packedSize, level);
    }
    // The checksum inside a zlib stream starts from 1. ComputeChecksum starts the file's own from
    // 0, so the two seeds must not be mixed up.
    const int64_t total = CloseStream(packed, streamBytes, level, Adler32(1, bytes, static_cast<size_t>(size)));
    if (total < 0) {
        mydeletearray(packed);
        return nullptr;
    }
    packedSize = static_cast<int>(total);
    return packed;
}

// Frees what an unfinished stream still holds; after a successful End nothing is left to free.
OXFileFormat::PackStream::~PackStream() { Fail(); }

// Releases the deflate state and the output buffer. It may be called in any state and repeatedly,
// since both pointers are cleared, and afterwards Add and End refuse until Begin succeeds again.
void OXFileFormat::PackStream::Fail()
{
    if (m_Stream) {
        deflateEnd(m_Stream);
        delete m_Stream;
        m_Stream = nullptr;
    }
    if (m_Packed)
        mydeletearray(m_Packed);
    m_Packed = nullptr;
}

// Starts a stream for exactly size bytes, which Add then supplies in pieces and End completes.
// Whatever an earlier use left is dropped first, so one object can pack several sections in turn.
// False, as for an empty section or level 0, means nothing was started and the caller has to pack
// another way.
bool OXFileFormat::PackStream::Begin(int size, int level)
{
    Fail();
    m_Size = size;
    m_Added = 0;
    m_Level = level;
    m_Checksum = 1;
    if (size <= 0 || !DeflatesAlikeInAnyRoom(level))
        return false;
    const uLong bound = compressBound(static_cast<uLong>(size));
    m_Packed = static_cast<uint8_t*>(mynewarray(bound));
    // The braces zero the whole z_stream, which makes zlib use its default allocator.
    m_Stream = m_Packed ? new (std::nothrow) z_stream{} : nullptr;
    if (!m_Stream ||
        deflateInit2(m_Stream, level, Z_DEFLATED, -MAX_WBITS, DefaultMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        // Deflate was never set up on this z_stream, so it is deleted here without deflateEnd;
        // with the pointer cleared, Fail frees only the output buffer.
        delete m_Stream;
        m_Stream = nullptr;
        Fail();
        return false;
    }
    m_Stream->next_out = m_Packed + StreamHeaderBytes;
    m_Stream->avail_out = static_cast<uInt>(bound - StreamHeaderBytes - StreamTrailerBytes);
    return true;
}

// Compresses the next piece. Any failure throws away the whole stream, so the caller cannot go on
// with the pieces that follow.
bool OXFileFormat::PackStream::Add(const void* bytes, int count)
{
    // Compared by subtraction so that no sum can overflow. With a size of 100 and 90 bytes added,
    // a piece of 10 is taken and one of 11 is refused.
    if (!m_Stream || count < 0 || count > m_Size - m_Added) {
        Fail();
        return false;
    }
    if (count == 0)
        return true;
    // The checksum carries over from piece to piece, so the result does not depend on how the
    // input was cut.
    m_Checksum = Adler32(m_Checksum, bytes, static_cast<size_t>(count));
    m_Stream->next_in = static_cast<Bytef*>(const_cast<void*>(bytes));
    m_Stream->avail_in = static_cast<uInt>(count);
    // The room for output holds the whole stream, so deflate takes every
    // byte; one that stops short has failed.
    while (m_Stream->avail_in > 0) {
        // Comparing avail_in before and after ends the loop when deflate reports success but takes
        // nothing, which would otherwise repeat forever.
        const uInt before = m_Stream->avail_in;
        if (deflate(m_Stream, Z_NO_FLUSH) != Z_OK || m_Stream->avail_in == before) {
            Fail();
            return false;
        }
    }
    m_Added += count;
    return true;
}

// Finishes the stream and passes the buffer to the caller, who frees it as mynewarray memory. It
// succeeds once for each Begin, and only when the pieces added up to exactly the announced size;
// otherwise packed stays null and packedSize 0.
bool OXFileFormat::PackStream::End(void*& packed, int& packedSize)
{
    packed = nullptr;
    packedSize = 0;
    if (!m_Stream || m_Added != m_Size || deflate(m_Stream, Z_FINISH) != Z_STREAM_END) {
        Fail();
        return false;
    }
    // total_out has to be read while the z_stream still exists, so the stream is closed before
    // Fail deletes it.
    const int64_t total = CloseStream(m_Packed, m_Stream->total_out, m_Level, m_Checksum);
    if (total < 0) {
        Fail();
        return false;
    }
    packed = m_Packed;
    packedSize = static_cast<int>(total);
    // The caller owns the buffer now. Clearing the member first makes the Fail below release only
    // the deflate state.
    m_Packed = nullptr;
    Fail();
    return true;
}

namespace {

// Tells the problem, when there is one to tell, and refuses.
OXERROR Refuse(OXFileFormat::Problem* problem, size_t offset, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Always returns OXERR_INVALIDFILE, so a reader can refuse in one return statement. A text too
// long for What is cut and still terminated, and a null problem skips the formatting.
OXERROR Refuse(OXFileFormat::Problem* problem, size_t offset, const char* format, ...)
{
    if (problem) {
        problem->Offset = offset;
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(problem->What, sizeof(problem->What), format, arguments);
        va_end(arguments);
    }
    return OXERR_INVALIDFILE;
}

// Turns an offset inside the second header part into one counted from the start of the file, as
// damage offsets in the header are told.
constexpr size_t Part1Field(size_t offset) { return OXFileHeaderPart0Size + offset; }

// Appends raw bytes. data must not point into the array itself, because growing may move the
// storage before the copy.
void AppendBytes(const void* data, size_t size, XArray<uint8_t>& bytes)
{
    const int start = bytes.Size();
    const int needed = start + static_cast<int>(size);
    // Resize allocates exactly; doubling keeps a table of many small
    // appends linear.
    if (needed > bytes.Capacity())
        bytes.Reserve(needed > 2 * bytes.Capacity() ? needed : 2 * bytes.Capacity());
    // With a capacity of 100, a size of 98 and 4 more bytes, 102 are needed and 200 were reserved,
    // so this Resize finds the room ready.
    bytes.Resize(needed);
    if (size)
        std::memcpy(bytes.Begin() + start, data, size);
}

// Decodes each field at its struct offset instead of copying the struct, so the result depends
// neither on the buffer's alignment nor on the machine's byte order. The caller must have made
// sure that the whole part is there.
OXFileHeaderPart0 ParsePart0(const uint8_t* bytes)
{
    OXFileHeaderPart0 part;
    std::memcpy(part.Signature, bytes, sizeof(part.Signature));
    part.Crc = OXFileFormat::LoadDword(bytes + offsetof(OXFileHeaderPart0, Crc));
    part.EngineVersion = OXFileFormat::LoadDword(bytes + offsetof(OXFileHeaderPart0, EngineVersion));
    part.FileVersion = OXFileFormat::LoadDword(bytes + offsetof(OXFileHeaderPart0, FileVersion));
    part.Reserved = OXFileFormat::LoadDword(bytes + offsetof(OXFileHeaderPart0, Reserved));
    part.FileWriteMode = OXFileFormat::LoadDword(bytes + offsetof(OXFileHeaderPart0, FileWriteMode));
    part.Hdr1PackSize = LoadInt(bytes + offsetof(OXFileHeaderPart0, Hdr1PackSize));
    return part;
}

// Expects a pointer to the second part itself, not to the start of the file, and likewise checks
// no length.
OXFileHeaderPart1 ParsePart1(const uint8_t* bytes)
{
    OXFileHeaderPart1 part;
    part.DataPackSize = LoadInt(bytes + offsetof(OXFileHeaderPart1, DataPackSize));
    part.DataUnPackSize = LoadInt(bytes + offsetof(OXFileHeaderPart1, DataUnPackSize));
    part.ManagerCount = LoadInt(bytes + offsetof(OXFileHeaderPart1, ManagerCount));
    part.ObjectCount = LoadInt(bytes + offsetof(OXFileHeaderPart1, ObjectCount));
    part.MaxIDSaved = LoadInt(bytes + offsetof(OXFileHeaderPart1, MaxIDSaved));
    part.ProductVersion = OXFileFormat::LoadDword(bytes + offsetof(OXFileHeaderPart1, ProductVersion));
    part.ProductBuild = OXFileFormat::LoadDword(bytes + offsetof(OXFileHeaderPart1, ProductBuild));
    part.Hdr1UnPackSize = LoadInt(bytes + offsetof(OXFileHeaderPart1, Hdr1UnPackSize));
    return part;
}

} // namespace

// Describes a file whose sections are not packed: stored and inflated sizes start equal. Whoever
// stores a section packed has to put its smaller stored size in before the header is summed and
// written.
OXFileHeader OXFileFormat::MakeHeader(OX_FILE_WRITEMODE writeMode, int hdr1Size, int dataSize, int managerCount,
                                      int objectCount, int maxIdSaved, uint32_t productVersion, uint32_t productBuild)
{
    OXFileHeader header{};
    std::memcpy(header.Part0.Signature, OXFileMagic, sizeof(OXFileMagic));
    // ComputeChecksum counts this field as zero, so the sum can be taken over the otherwise
    // finished header and then stored here.
    header.Part0.Crc = 0;
    header.Part0.EngineVersion = OXFileEngineVersion;
    header.Part0.FileVersion = OXFileVersionWritten;
    header.Part0.Reserved = 0;
    header.Part0.FileWriteMode = static_cast<uint32_t>(writeMode);
    header.Part0.Hdr1PackSize = hdr1Size;
    header.Part1.DataPackSize = dataSize;
    header.Part1.DataUnPackSize = dataSize;
    header.Part1.ManagerCount = managerCount;
    header.Part1.ObjectCount = objectCount;
    header.Part1.MaxIDSaved = maxIdSaved;
    header.Part1.ProductVersion = productVersion;
    header.Part1.ProductBuild = productBuild;
    header.Part1.Hdr1UnPackSize = hdr1Size;
    return header;
}

// The inverse of the two part parsers: each field goes to the same struct offset it is read from,
// so a field moved in the struct moves in the file as well.
void OXFileFormat::WriteHeader(const OXFileHeader& header, uint8_t bytes[OXFileHeaderSize])
{
    const OXFileHeaderPart0& part0 = header.Part0;
    std::memcpy(bytes, part0.Signature, sizeof(part0.Signature));
    StoreDword(bytes + offsetof(OXFileHeaderPart0, Crc), part0.Crc);
    StoreDword(bytes + offsetof(OXFileHeaderPart0, EngineVersion), part0.EngineVersion);
    StoreDword(bytes + offsetof(OXFileHeaderPart0, FileVersion), part0.FileVersion);
    StoreDword(bytes + offsetof(OXFileHeaderPart0, Reserved), part0.Reserved);
    StoreDword(bytes + offsetof(OXFileHeaderPart0, FileWriteMode), part0.FileWriteMode);
    StoreInt(bytes + offsetof(OXFileHeaderPart0, Hdr1PackSize), part0.Hdr1PackSize);
    const OXFileHeaderPart1& part1 = header.Part1;
    uint8_t* second = bytes + OXFileHeaderPart0Size;
    StoreInt(second + offsetof(OXFileHeaderPart1, DataPackSize), part1.DataPackSize);
    StoreInt(second + offsetof(OXFileHeaderPart1, DataUnPackSize), part1.DataUnPackSize);
    StoreInt(second + offsetof(OXFileHeaderPart1, ManagerCount), part1.ManagerCount);
    StoreInt(second + offsetof(OXFileHeaderPart1, ObjectCount), part1.ObjectCount);
    StoreInt(second + offsetof(OXFileHeaderPart1, MaxIDSaved), part1.MaxIDSaved);
    StoreDword(second + offsetof(OXFileHeaderPart1, ProductVersion), part1.ProductVersion);
    StoreDword(second + offsetof(OXFileHeaderPart1, ProductBuild), part1.ProductBuild);
    StoreInt(second + offsetof(OXFileHeaderPart1, Hdr1UnPackSize), part1.Hdr1UnPackSize);
}

// Decodes and checks the header in the order its fields can be relied on: length, signature,
// version, then counts and sizes. header and obsolete are written only on success, and either
// obsolete or problem may be null.
OXERROR OXFileFormat::ReadHeader(const void* buffer, size_t size, OXFileHeader& header, bool* obsolete,
                                 Problem* problem)
{
    if (!buffer)
        return OXERR_INVALIDFILE;
    if (size < static_cast<size_t>(OXFileHeaderPart0Size))
        return Refuse(problem, size, "the file ends after %zu bytes, inside its %d-byte header", size,
                      OXFileHeaderPart0Size);
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    if (std::memcmp(bytes, OXFileMagic, OXFileMagicCheckedLength) != 0)
        return Refuse(problem, 0, "the file does not begin with the composition signature");
    OXFileHeader read{};
    read.Part0 = ParsePart0(bytes);
    bool isObsolete = false;
    // A non-zero Reserved field marks an obsolete file. Its first part is replaced by a default
    // one, and the version tests below then go by the default FileVersion, not by the stored one.
    if (read.Part0.Reserved != 0) {
        read.Part0 = OXFileHeaderPart0{};
        isObsolete = true;
    }
    const uint32_t version = read.Part0.FileVersion;
    // A version that is too new gets its own error and no note in problem, so callers can tell it
    // from a damaged file.
    if (version > OXFileNewestVersionRead)
        return OXERR_INVALIDVERSION;
    // Older files have no second part. Their Part1 keeps the values it was made with, and a buffer
    // that ends after the first part is accepted.
    if (version >= OXFileFirstVersionWithHeaderPart1) {
        if (size < static_cast<size_t>(OXFileHeaderSize))
            return Refuse(problem, size, "the file ends after %zu bytes, inside its %d-byte header", size,
                          OXFileHeaderSize);
        read.Part1 = ParsePart1(bytes + OXFileHeaderPart0Size);
    }
    OXFileHeaderPart1& part1 = read.Part1;
    // Product versions from this limit on are replaced together with their build, so header can
    // differ here from the bytes in the file.
    if (part1.ProductVersion >= OXFileFirstUnknownProductVersion) {
        part1.ProductVersion = OXFileReplacementProductVersion;
        part1.ProductBuild = OXFileReplacementProductBuild;
    }
    // Counts and sizes become allocations and offsets: none may be negative,
    // and what is stored must lie inside the buffer.
    const struct {
        int32_t Value;
        size_t Offset;
        const char* Name;
    } counts[] = {
        {part1.ManagerCount, Part1Field(offsetof(OXFileHeaderPart1, ManagerCount)), "manager count"},
        {part1.ObjectCount, Part1Field(offsetof(OXFileHeaderPart1, ObjectCount)), "object count"},
        {part1.DataPackSize, Part1Field(offsetof(OXFileHeaderPart1, DataPackSize)), "stored size of the data section"},
        {part1.DataUnPackSize, Part1Field(offsetof(OXFileHeaderPart1, DataUnPackSize)),
         "inflated size of the data section"},
        {part1.Hdr1UnPackSize, Part1Field(offsetof(OXFileHeaderPart1, Hdr1UnPackSize)), "inflated size of header 1"},
    };
    // The first negative value in the order of the list is the one reported, with the offset of
    // its field in the file.
    for (const auto& count : counts)
        if (count.Value < 0)
            return Refuse(problem, count.Offset, "the %s is negative (%d)", count.Name, count.Value);
    // Summed in 64 bits: two sizes of 2,147,483,647 each and the header would wrap a 32-bit total
    // and make a short file look complete.
    uint64_t stored = OXFileHeaderSize;
    if (version >= OXFileFirstVersionWithHeader1) {
        if (read.Part0.Hdr1PackSize < 0)
            return Refuse(problem, offsetof(OXFileHeaderPart0, Hdr1PackSize),
                          "the stored size of header 1 is negative (%d)", read.Part0.Hdr1PackSize);
        stored += static_cast<uint64_t>(read.Part0.Hdr1PackSize);
    }
    // Only from this version on does DataPackSize count towards the required length; for older
    // files with a header 1, the header and header 1 alone must fit.
    if (version >= OXFileFirstVersionWithDependencies)
        stored += static_cast<uint64_t>(part1.DataPackSize);
    if (version >= OXFileFirstVersionWithHeader1 && stored > size)
        return Refuse(problem, size, "the file is cut short: it ends after %zu bytes, but its header 1 and data "
                      "section end at byte %llu", size, static_cast<unsigned long long>(stored));
    header = read;
    if (obsolete)
        *obsolete = isObsolete;
    return OX_OK;
}

// Decodes without any check, so the buffer must hold the first part, and the second too when the
// version calls for it. Unlike ReadHeader it keeps the product version and build as stored.
OXFileHeader OXFileFormat::ParseHeader(const void* buffer)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    OXFileHeader header{};
    header.Part0 = ParsePart0(bytes);
    // The same rule as in ReadHeader, so both agree on which version an obsolete file counts as.
    if (header.Part0.Reserved != 0)
        header.Part0 = OXFileHeaderPart0{};
    if (header.Part0.FileVersion >= OXFileFirstVersionWithHeaderPart1)
        header.Part1 = ParsePart1(bytes + OXFileHeaderPart0Size);
    return header;
}

namespace {

// Equal sizes pass, two zeros included. Otherwise both must be positive and the inflated size must
// stay within the greatest ratio, which keeps a few stored bytes from claiming a huge allocation.
bool PackedSizeFits(int32_t packed, int32_t unpacked)
{
    if (packed == unpacked)
        return true;
    return packed > 0 && unpacked > 0 && static_cast<int64_t>(unpacked) <= packed * OXFileMaximumInflationRatio;
}

} // namespace

// Compares the stored and inflated sizes that ReadHeader took over singly. Differing sizes make
// sense only in a packed write mode and within the inflation ratio, and which sections are checked
// depends on the file version.
OXERROR OXFileFormat::CheckPackedSizes(const OXFileHeader& header, Problem* problem)
{
    const uint32_t version = header.Part0.FileVersion;
    const bool packedMode = IsPackedWriteMode(static_cast<OX_FILE_WRITEMODE>(header.Part0.FileWriteMode));
    const OXFileHeaderPart1& part1 = header.Part1;
    // Chooses the text by write mode: in a packed file the ratio is impossible, in an unpacked one
    // the two sizes should not differ at all.
    const auto refuse = [&](const char* section, size_t offset, int32_t packed, int32_t unpacked) {
        return Refuse(problem, offset, packedMode ? "%s: %d stored bytes cannot inflate to %d bytes"
                                                  : "%s: %d stored bytes differ from its size of %d bytes, but the "
                                                    "file is not packed",
                      section, packed, unpacked);
    };
    const size_t dataSizeOffset = Part1Field(offsetof(OXFileHeaderPart1, DataPackSize));
    if (version >= OXFileFirstVersionWithDependencies) {
        // Header 1 is tested before the data section, so when both are inconsistent the note tells
        // of header 1.
        if (header.Part0.Hdr1PackSize != part1.Hdr1UnPackSize &&
            (!packedMode || !PackedSizeFits(header.Part0.Hdr1PackSize, part1.Hdr1UnPackSize)))
            return refuse("header 1", offsetof(OXFileHeaderPart0, Hdr1PackSize), header.Part0.Hdr1PackSize,
                          part1.Hdr1UnPackSize);
        if (part1.DataPackSize != part1.DataUnPackSize &&
            (!packedMode || !PackedSizeFits(part1.DataPackSize, part1.DataUnPackSize)))
            return refuse("the data section", dataSizeOffset, part1.DataPackSize, part1.DataUnPackSize);
        return OX_OK;
    }
    // Older files carry the data section to the end of the file unless it
    // was packed; only a packed one has sizes to check.
    if (packedMode && part1.DataPackSize != part1.DataUnPackSize &&
        !PackedSizeFits(part1.DataPackSize, part1.DataUnPackSize))
        return refuse("the data section", dataSizeOffset, part1.DataPackSize, part1.DataUnPackSize);
    return OX_OK;
}

// Overwrites everything info held before. The file size keeps only its low 32 bits, so a file of 4
// GB or more reports the remainder.
void OXFileFormat::FillFileInfo(const OXFileHeader& header, size_t fileSize, OXFileInfo& info)
{
    info = OXFileInfo();
    info.ProductVersion = header.Part1.ProductVersion;
    info.ProductBuild = header.Part1.ProductBuild;
    info.FileWriteMode = header.Part0.FileWriteMode;
    info.FileVersion = header.Part0.FileVersion;
    info.EngineVersion = header.Part0.EngineVersion;
    info.FileSize = static_cast<uint32_t>(fileSize);
    info.ObjectCount = static_cast<uint32_t>(header.Part1.ObjectCount);
    info.ManagerCount = static_cast<uint32_t>(header.Part1.ManagerCount);
    info.MaxIDSaved = static_cast<uint32_t>(header.Part1.MaxIDSaved);
    info.Crc = header.Part0.Crc;
    info.Hdr1PackSize = static_cast<uint32_t>(header.Part0.Hdr1PackSize);
    info.Hdr1UnPackSize = static_cast<uint32_t>(header.Part1.Hdr1UnPackSize);
    info.DataPackSize = static_cast<uint32_t>(header.Part1.DataPackSize);
    info.DataUnPackSize = static_cast<uint32_t>(header.Part1.DataUnPackSize);
}

// The sum for a file about to be written. hdr1 and data must be the bytes as they will be stored,
// packed if they are packed, since the overload below sums what lies in the file. An empty or null
// section leaves the sum unchanged.
uint32_t OXFileFormat::ComputeChecksum(const OXFileHeader& header, const void* hdr1, int hdr1Size, const void* data,
                                       int dataSize)
{
    uint8_t bytes[OXFileHeaderSize];
    WriteHeader(header, bytes);
    // The field cannot take part in its own sum, so it counts as zero whatever header holds;
    // writing the result there later does not alter it.
    StoreDword(bytes + OXFileChecksumOffset, 0);
    uint32_t checksum = Adler32(0, bytes, OXFileHeaderSize);
    if (hdr1 && hdr1Size > 0)
        checksum = Adler32(checksum, hdr1, static_cast<size_t>(hdr1Size));
    if (data && dataSize > 0)
        checksum = Adler32(checksum, data, static_cast<size_t>(dataSize));
    return checksum;
}

// The sum of a file that was read, to be compared with its stored one. header supplies only the
// section sizes; the header bytes come from the buffer, because ReadHeader may have replaced the
// product version and build. A null or too short buffer gives 0.
uint32_t OXFileFormat::ComputeChecksum(const void* file, size_t size, const OXFileHeader& header)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(file);
    if (!bytes || size < static_cast<size_t>(OXFileHeaderSize))
        return 0;
    // The stored parts as they lie in the buffer, never beyond its end.
    size_t remaining = size - OXFileHeaderSize;
    // Each section is cut to what is left. With 100 bytes after the header, a header 1 of 30 and a
    // data section of 90, the sum covers 30 and then 70 bytes.
    const size_t hdr1Size = std::min<size_t>(static_cast<size_t>(std::max(header.Part0.Hdr1PackSize, 0)), remaining);
    remaining -= hdr1Size;
    const size_t dataSize = std::min<size_t>(static_cast<size_t>(std::max(header.Part1.DataPackSize, 0)), remaining);
    // Only the first part is copied, as it contains the checksum field to be zeroed; the rest is
    // summed in place. Running the sum over consecutive pieces equals summing them at once.
    uint8_t part0[OXFileHeaderPart0Size];
    std::memcpy(part0, bytes, sizeof(part0));
    StoreDword(part0 + OXFileChecksumOffset, 0);
    uint32_t checksum = Adler32(0, part0, OXFileHeaderPart0Size);
    checksum = Adler32(checksum, bytes + OXFileHeaderPart0Size, OXFileHeaderPart1Size);
    checksum = Adler32(checksum, bytes + OXFileHeaderSize, hdr1Size);
    return Adler32(checksum, bytes + OXFileHeaderSize + hdr1Size, dataSize);
}

// Reads the whole table into a local array and swaps it in at the end. On failure cursor, objects
// and names stay untouched and everything made so far is freed. With names given, all names share
// one block; with null, each has its own allocation, which ReleaseObjects frees.
OXERROR OXFileFormat::ReadObjectTable(Cursor& cursor, int objectCount, int classCount, XArray<OXFileObject>& objects,
                                      int* refusedClassId, Problem* problem, OXFileNameBlock* names)
{
    // The smallest table possible, with no names at all, must fit before anything is allocated, so
    // a damaged count cannot ask for a huge array. The product is taken in 64 bits.
    if (objectCount < 0 || static_cast<uint64_t>(objectCount) * sizeof(OXFileObjectRecord) > cursor.Remaining())
        return Refuse(problem, cursor.Position(),
                      "the object table of %d entries needs at least %llu bytes, but %zu remain", objectCount,
                      static_cast<unsigned long long>(objectCount) * sizeof(OXFileObjectRecord), cursor.Remaining());
    Cursor reading = cursor;
    // Each entry is made empty as it is read, in one pass over the table;
    // those after a refused one only when the table is let go.
    XArray<OXFileObject> table;
    table.Resize(objectCount);
    // Every name and its terminator fit in what remains beside the entries.
    OXFileNameBlock block;
    size_t blockUsed = 0;
    if (names && objectCount > 0) {
        // One extra byte for each entry makes room for the terminators, which the file does not
        // store. Names of 3 and 5 bytes use 4 + 6 = 10 bytes of the block.
        block.Size = reading.Remaining() + static_cast<size_t>(objectCount);
        block.Bytes = static_cast<char*>(mynewarray(block.Size));
        if (!block.Bytes)
            return OXERR_OUTOFMEMORY;
    }
    OXERROR result = OX_OK;
    // Counts the entries already emptied. The cleanup needs it, because ReleaseObjects would
    // otherwise follow pointers in entries never set.
    int made = 0;
    for (int index = 0; index < objectCount && result == OX_OK; ++index) {
        OXFileObject& entry = table[index];
        entry = OXFileObject();
        made = index + 1;
        const size_t entryStart = reading.Position();
        int32_t nameLength;
        // Nearly every entry has its whole record left: read at once. Fewer
        // bytes read field by field, each missing one as 0.
        if (reading.Remaining() >= sizeof(OXFileObjectRecord)) {
            const uint8_t* record = reading.Current();
            entry.Object = static_cast<OX_ID>(LoadDword(record));
            entry.ObjectCid = static_cast<OX_CLASSID>(LoadDword(record + 4));
            entry.FileIndex = static_cast<int>(LoadDword(record + 8));
            nameLength = static_cast<int32_t>(LoadDword(record + 12));
            reading.Skip(sizeof(OXFileObjectRecord));
        } else {
            entry.Object = reading.ReadInt();
            entry.ObjectCid = reading.ReadInt();
            entry.FileIndex = reading.ReadInt();
            nameLength = reading.ReadInt();
        }
        // Refused here so that later code can use the class id as an index. The id is also handed
        // out separately, for a caller that wants to name it.
        if (entry.ObjectCid < 0 || entry.ObjectCid >= classCount) {
            if (refusedClassId)
                *refusedClassId = entry.ObjectCid;
            result = Refuse(problem, entryStart + offsetof(OXFileObjectRecord, ClassId),
                            "object %d of the table has class id %d, which is no class of this engine", index,
                            entry.ObjectCid);
            break;
        }
        // Measured after the record was passed, so the name must fit in what really follows. This
        // check also keeps the names within the block.
        if (nameLength < 0 || static_cast<size_t>(nameLength) > reading.Remaining()) {
            result = Refuse(problem, entryStart + offsetof(OXFileObjectRecord, NameLength),
                            "object %d of the table has a name of %d bytes, but %zu remain", index, nameLength,
                            reading.Remaining());
            break;
        }
        // A length of zero leaves Name null, and the writer stores a null name with length zero
        // again.
        if (nameLength > 0) {
            const size_t length = static_cast<size_t>(nameLength);
            if (block.Bytes) {
                entry.Name = block.Bytes + blockUsed;
                // A short name is copied as one 16-byte block where both
                // sides have the room: the bytes past it in the block are
                // the next name's or nobody's.
                if (length <= ShortNameBytes && reading.Remaining() >= ShortNameBytes &&
                    block.Size - blockUsed >= ShortNameBytes)
                    std::memcpy(entry.Name, reading.Current(), ShortNameBytes);
                else
                    std::memcpy(entry.Name, reading.Current(), length);
                blockUsed += length + 1;
            } else {
                entry.Name = static_cast<char*>(mynewarray(length + 1));
                if (!entry.Name) {
                    result = OXERR_OUTOFMEMORY;
                    break;
                }
                std::memcpy(entry.Name, reading.Current(), length);
            }
            // Must follow the copy: a 3-byte name copied as 16 bytes has a foreign byte at index 3
            // until this line ends it.
            entry.Name[nameLength] = '\0';
            reading.Skip(length);
        }
    }
    if (result != OX_OK) {
        for (int index = made; index < objectCount; ++index)
            table[index] = OXFileObject();
        // The local block goes along so that names inside it are not freed one by one; the block
        // itself is freed right after, once no entry is examined any more.
        ReleaseObjects(table, &block);
        FreeNameBlock(block);
        return result;
    }
    // The old entries are released while the old block's bounds are still known, and only then is
    // that block freed and replaced. The other way round, names inside it would look separately
    // allocated.
    ReleaseObjects(objects, names);
    if (names) {
        FreeNameBlock(*names);
        *names = block;
    }
    objects.Swap(table);
    cursor = reading;
    return OX_OK;
}

// Reads a count of lists, then for each its category, its number of GUIDs and the GUIDs as two
// words each. dependencies and cursor change only when every list was read.
OXERROR OXFileFormat::ReadPluginDependencies(Cursor& cursor, XClassArray<OXFilePluginDependencies>& dependencies,
                                             Problem* problem)
{
    Cursor reading = cursor;
    const size_t countAt = reading.Position();
    const int32_t listCount = reading.ReadInt();
    // Both counts are checked against the bytes left before they size an array, each entry taken
    // at its smallest stored size.
    if (listCount < 0 || static_cast<uint64_t>(listCount) * sizeof(OXFileDependencyListRecord) > reading.Remaining())
        return Refuse(problem, countAt, "the plug-in dependencies announce %d lists, but %zu bytes remain", listCount,
                      reading.Remaining());
    XClassArray<OXFilePluginDependencies> lists;
    lists.Resize(listCount);
    for (OXFilePluginDependencies& list : lists) {
        list.m_PluginCategory = reading.ReadInt();
        const size_t guidCountAt = reading.Position();
        const int32_t guidCount = reading.ReadInt();
        if (guidCount < 0 || static_cast<uint64_t>(guidCount) * sizeof(OXFileGuidRecord) > reading.Remaining())
            return Refuse(problem, guidCountAt, "a plug-in dependency list announces %d GUIDs, but %zu bytes remain",
                          guidCount, reading.Remaining());
        list.m_Guids.Resize(guidCount);
        for (OXGUID& guid : list.m_Guids) {
            guid.d1 = reading.ReadDword();
            guid.d2 = reading.ReadDword();
        }
        // The mask is not stored in the file; it starts empty for the load to fill in.
        list.ValidityMask.Clear();
    }
    dependencies.Swap(lists);
    cursor = reading;
    return OX_OK;
}

// Reads the size of the section and then the count inside it. A size of zero is valid and means no
// files. count and cursor are set only on success.
OXERROR OXFileFormat::ReadIncludedFilesAnnouncement(Cursor& cursor, int maximumCount, int& count, Problem* problem)
{
    Cursor reading = cursor;
    const size_t sizeAt = reading.Position();
    const int32_t sectionSize = reading.ReadInt();
    if (sectionSize < 0)
        return Refuse(problem, sizeAt, "the included-files announcement has a negative size (%d)", sectionSize);
    int32_t announced = 0;
    if (sectionSize > 0) {
        if (sectionSize < static_cast<int32_t>(sizeof(int32_t)) || static_cast<size_t>(sectionSize) > reading.Remaining())
            return Refuse(problem, sizeAt, "the included-files announcement claims %d bytes, but %zu remain",
                          sectionSize, reading.Remaining());
        const size_t countAt = reading.Position();
        announced = reading.ReadInt();
        // The caller limits the count by the room at the end of the file, so a damaged one is
        // caught before any included file is read.
        if (announced < 0 || announced > maximumCount)
            return Refuse(problem, countAt, "%d included files are announced, but the end of the file has room for "
                          "%d", announced, maximumCount);
        // Bytes after the count are passed over, so a longer section stays readable: of a size of
        // 12, 4 are the count and 8 are skipped.
        reading.Skip(static_cast<size_t>(sectionSize) - sizeof(int32_t));
    }
    count = announced;
    cursor = reading;
    return OX_OK;
}

void OXFileFormat::WriteInt(int32_t value, XArray<uint8_t>& bytes)
{
    uint8_t word[4];
    StoreInt(word, value);
    AppendBytes(word, sizeof(word), bytes);
}

// Each entry is written straight into the array's storage: the array grows
// only when an entry does not fit in what it holds (a save reserves the
// whole table), as appending field by field would have grown it.
void OXFileFormat::WriteObjectTable(const XArray<OXFileObject>& objects, XArray<uint8_t>& bytes, int fileIndexBase)
{
    // size is the end of the bytes written so far and runs ahead of the array's own size until the
    // final Resize.
    int size = bytes.Size();
    for (const OXFileObject& entry : objects)
        size = StoreObjectTableEntry(entry.Object, entry.ObjectCid,
                                     static_cast<uint32_t>(entry.FileIndex) + static_cast<uint32_t>(fileIndexBase),
                                     entry.Name, entry.Name ? std::strlen(entry.Name) : 0, bytes, size);
    // Makes the array's size match what was written; without it the new entries would not count as
    // its content.
    bytes.Resize(size);
}

// Makes room in the middle of a table. size must not exceed the present capacity.
void OXFileFormat::GrowObjectTable(XArray<uint8_t>& bytes, int size, int needed)
{
    // Comes first so that the entries already stored count as content and are kept when Reserve
    // moves the storage. With a capacity of 64, a need of 80 reserves 128 and a need of 200
    // reserves 200.
    bytes.Resize(size);
    bytes.Reserve(needed > 2 * bytes.Capacity() ? needed : 2 * bytes.Capacity());
}

// Adds the base to the file offsets of a table that is already in bytes, for when the base is
// known only after the table was made. It steps from record to record by the name lengths; with a
// base of 500, an offset of 20 becomes 520.
void OXFileFormat::AddToObjectTableOffsets(uint8_t* table, int size, int fileIndexBase)
{
    int at = 0;
    while (size - at >= TableRecordBytes) {
        uint8_t* record = table + at;
        StoreDword(record + TableRecordFileIndexAt,
                   LoadDword(record + TableRecordFileIndexAt) + static_cast<uint32_t>(fileIndexBase));
        const uint32_t nameLength = LoadDword(record + TableRecordNameLengthAt);
        // Compared as unsigned, so a negative length counts as too long as well. The walk stops
        // there instead of stepping outside the table.
        if (nameLength > static_cast<uint32_t>(size - at - TableRecordBytes))
            return;
        at += TableRecordBytes + static_cast<int>(nameLength);
    }
}

// Writes the layout ReadPluginDependencies reads, so the two must change together. Which plug-ins
// were found is not written.
void OXFileFormat::WritePluginDependencies(const XClassArray<OXFilePluginDependencies>& dependencies,
                                           XArray<uint8_t>& bytes)
{
    WriteInt(dependencies.Size(), bytes);
    for (const OXFilePluginDependencies& list : dependencies) {
        WriteInt(list.m_PluginCategory, bytes);
        WriteInt(list.m_Guids.Size(), bytes);
        for (const OXGUID& guid : list.m_Guids) {
            WriteInt(static_cast<int32_t>(guid.d1), bytes);
            WriteInt(static_cast<int32_t>(guid.d2), bytes);
        }
    }
}

void OXFileFormat::WriteIncludedFilesAnnouncement(int count, XArray<uint8_t>& bytes)
{
    // The size tells the reader how many bytes follow it and must agree with what is written here,
    // which is the count alone.
    WriteInt(OXFileIncludedSectionSize, bytes);
    WriteInt(count, bytes);
}

// Frees what the entries own and empties the array, but not the shared blocks: names and records
// only tell which pointers lie inside them, and the caller frees them afterwards. Either may be
// null.
void OXFileFormat::ReleaseObjects(XArray<OXFileObject>& objects, const OXFileNameBlock* names, OXChunkRecords* records)
{
    // Each chunk is a cold read by now: the one some entries ahead is asked
    // for early. An entry takes a few instructions, so 8 ahead left the read
    // of each chunk waiting on memory; 32 ahead covers its latency.
    // The name block's and the chunk block's bounds are read once: neither
    // changes while entries go. An entry without name or chunk costs no call.
    constexpr int ChunksAhead = 32;
    const int count = objects.Size();
    // Without a block both bounds are 0, so every name lies outside and is freed by itself. The
    // addresses are compared as integers because ordering pointers into unrelated allocations is
    // not defined.
    const uintptr_t namesBegin = names && names->Bytes ? reinterpret_cast<uintptr_t>(names->Bytes) : 0;
    const uintptr_t namesEnd = names && names->Bytes ? namesBegin + names->Size : 0;
    const uintptr_t recordsBegin = records ? reinterpret_cast<uintptr_t>(records->Records) : 0;
    // Only the records in use count as part of the block.
    const uintptr_t recordsEnd = records ? reinterpret_cast<uintptr_t>(records->Records + records->Used) : 0;
    OXFileObject* entries = objects.Begin();
    for (int index = 0; index < count; ++index) {
        if (index + ChunksAhead < count)
            OXPrefetchStateChunk(entries[index + ChunksAhead].Data);
        const OXFileObject& entry = entries[index];
        if (char* name = entry.Name) {
            const uintptr_t at = reinterpret_cast<uintptr_t>(name);
            if (at < namesBegin || at >= namesEnd)
                OXDeletePointer(name);
        }
        if (OXStateChunk* chunk = entry.Data) {
            // OXReleaseStateChunk, its block test done with the bounds above.
            const uintptr_t at = reinterpret_cast<uintptr_t>(chunk);
            // A chunk in the block that owns nothing needs no release, as its memory goes with the
            // block. One outside the block, or one that still owns something, takes the full call.
            if (at < recordsBegin || at >= recordsEnd || !chunk->OwnsNothing())
                OXReleaseStateChunkOutOfLine(records, chunk);
        }
    }
    objects.Clear();
}

// Call it only when no entry points into the block any more. If an arena took the block, the arena
// frees the bytes, so only the hold on it is given up and Bytes is not deleted here.
void OXFileFormat::FreeNameBlock(OXFileNameBlock& names)
{
    if (names.Arena)
        OXReleaseArenaNames(names.Arena);
    else
        OXDeletePointer(names.Bytes);
    // The reset drops both pointers, so the same bytes or arena are not released twice and Holds
    // answers false.
    names = OXFileNameBlock();
}
