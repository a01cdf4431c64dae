#pragma once
// Byte layout of composition, object, behaviour-graph and player files, and
// the helpers that read, check and write their headers and header 1. Every
// integer is little-endian with no padding anywhere; the records below give
// the layouts, and the helpers read and write them field by field, so no
// in-memory pointer ever reaches a file.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "OXDefines.h"
#include "OXErrors.h"
#include "XArray.h"
#include "XClassArray.h"

struct OXFileInfo;
struct OXFileObject;
struct OXFileNameBlock;
struct OXFilePluginDependencies;
struct OXChunkRecords;

constexpr char OXFileMagic[8] = {'O', 'r', 'l', 'a', ' ', 'F', 'i', '\0'};
// Readers recognise a file by the first four bytes of the magic alone.
constexpr int OXFileMagicCheckedLength = 4;
constexpr uint32_t OXFileEngineVersion = 0x13022002;
constexpr uint32_t OXFileVersionWritten = 8;
constexpr uint32_t OXFileNewestVersionRead = 9;
constexpr uint32_t OXFileFirstVersionWithDataChecksum = 2;
constexpr uint32_t OXFileFirstVersionWithNewObjectEntry = 4;
constexpr uint32_t OXFileFirstVersionWithHeaderPart1 = 5;
constexpr uint32_t OXFileFirstVersionWithManagers = 6;
constexpr uint32_t OXFileFirstVersionWithHeader1 = 7;
// Also the first with the whole-file checksum, a packed header 1, the
// plug-in dependency lists and included files.
constexpr uint32_t OXFileFirstVersionWithDependencies = 8;

constexpr int OXFileHeaderPart0Size = 32;
constexpr int OXFileHeaderPart1Size = 32;
constexpr int OXFileHeaderSize = OXFileHeaderPart0Size + OXFileHeaderPart1Size;
constexpr int OXFileChecksumOffset = 8;

// Set in a table entry's file id for an object saved as a reference.
constexpr uint32_t OXFileReferenceBit = 0x80000000u;
// Either write-mode bit offers header 1 and the data section to deflate.
constexpr OX_FILE_WRITEMODE OXFilePackingWriteModes = 0x1 | 0x8;
// The included-files section written: its size, then the count alone.
constexpr int32_t OXFileIncludedSectionSize = 4;
// Product values from a header that are this version or newer are unknown
// to the reader and replaced.
constexpr uint32_t OXFileFirstUnknownProductVersion = 12;
constexpr uint32_t OXFileReplacementProductVersion = 0;
constexpr uint32_t OXFileReplacementProductBuild = 0x01010000;
// Deflate never expands its input more than this many times on inflation.
constexpr int64_t OXFileMaximumInflationRatio = 1032;

struct OXFileHeaderPart0
{
    char Signature[8];
    uint32_t Crc;
    uint32_t EngineVersion;
    uint32_t FileVersion;
    uint32_t Reserved;
    uint32_t FileWriteMode;
    int32_t Hdr1PackSize;
};
static_assert(sizeof(OXFileHeaderPart0) == OXFileHeaderPart0Size, "header part 0 is 32 bytes");

struct OXFileHeaderPart1
{
    int32_t DataPackSize;
    int32_t DataUnPackSize;
    int32_t ManagerCount;
    int32_t ObjectCount;
    int32_t MaxIDSaved;
    uint32_t ProductVersion;
    uint32_t ProductBuild;
    int32_t Hdr1UnPackSize;
};
static_assert(sizeof(OXFileHeaderPart1) == OXFileHeaderPart1Size, "header part 1 is 32 bytes");

struct OXFileHeader
{
    OXFileHeaderPart0 Part0;
    OXFileHeaderPart1 Part1;
};
static_assert(sizeof(OXFileHeader) == OXFileHeaderSize, "the header is 64 bytes");

// Fixed part of an object-table entry; the name's bytes follow, no NUL.
struct OXFileObjectRecord
{
    int32_t FileId;
    int32_t ClassId;
    int32_t FileOffset;
    int32_t NameLength;
};
static_assert(sizeof(OXFileObjectRecord) == 16, "object-table entry is 16 bytes before the name");

struct OXFileGuidRecord
{
    uint32_t D1;
    uint32_t D2;
};
static_assert(sizeof(OXFileGuidRecord) == 8, "a GUID is 8 bytes");

// Head of a dependency list; the GUIDs follow.
struct OXFileDependencyListRecord
{
    int32_t Category;
    int32_t GuidCount;
};
static_assert(sizeof(OXFileDependencyListRecord) == 8, "dependency-list head is 8 bytes");

// Head of an entry of the managers' part; the chunk's bytes follow.
struct OXFileManagerRecord
{
    OXFileGuidRecord Manager;
    int32_t ChunkSize;
};
static_assert(sizeof(OXFileManagerRecord) == 12, "manager entry head is 12 bytes");

struct OXFileIncludedFilesRecord
{
    int32_t SectionSize;
    int32_t Count;
};
static_assert(sizeof(OXFileIncludedFilesRecord) == 8, "included-files announcement is 8 bytes");

// Head of an included file's name; the bytes follow, then an i32 content size and the content.
struct OXFileIncludedFileRecord
{
    int32_t NameLength;
};
static_assert(sizeof(OXFileIncludedFileRecord) == 4, "included-file name length is 4 bytes");

class OXFileFormat
{
public:
    // The little-endian word at bytes, on every host.
    static uint32_t LoadDword(const uint8_t* bytes)
    {
        return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
               (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    }

    // A bounded little-endian reader. A field that would pass the end reads
    // as 0 and leaves the cursor where it is.
    class Cursor
    {
    public:
        Cursor(const void* data, size_t size) : m_Data(static_cast<const uint8_t*>(data)), m_Size(data ? size : 0) {}
        size_t Remaining() const { return m_Size - m_Position; }
        size_t Position() const { return m_Position; }
        const uint8_t* Current() const { return m_Data + m_Position; }
        // 0, without moving, when fewer than four bytes remain. Inline: the
        // table and the data section read a few words for every object.
        int32_t ReadInt() { return static_cast<int32_t>(ReadDword()); }
        uint32_t ReadDword()
        {
            if (Remaining() < sizeof(uint32_t))
                return 0;
            const uint32_t value = LoadDword(m_Data + m_Position);
            m_Position += sizeof(uint32_t);
            return value;
        }
        // Moves past count bytes; false, without moving, when fewer remain.
        bool Skip(size_t count)
        {
            if (count > Remaining())
                return false;
            m_Position += count;
            return true;
        }

    private:
        const uint8_t* m_Data;
        size_t m_Size;
        size_t m_Position = 0;
    };

    static bool IsPackedWriteMode(OX_FILE_WRITEMODE mode) { return (mode & OXFilePackingWriteModes) != 0; }

    // Where and why a read refused its bytes: an offset into the buffer it
    // was given and what was wrong there, in words for a person.
    struct Problem
    {
        size_t Offset = 0;
        char What[192] = {};
    };

    // A header filled as a save writes it, checksum 0.
    static OXFileHeader MakeHeader(OX_FILE_WRITEMODE writeMode, int hdr1Size, int dataSize, int managerCount,
                                   int objectCount, int maxIdSaved, uint32_t productVersion, uint32_t productBuild);
    static void WriteHeader(const OXFileHeader& header, uint8_t bytes[OXFileHeaderSize]);

    // Reads part 0, and part 1 from version 5 on, and checks them against
    // the buffer: magic, versions above the newest read, negative counts and
    // sizes, and stored sections that would pass the end all refuse the
    // file. A reserved word that is not 0 reads the whole of part 0 as zero
    // and sets *obsolete. On failure the header is left as it was.
    static OXERROR ReadHeader(const void* buffer, size_t size, OXFileHeader& header, bool* obsolete = nullptr,
                              Problem* problem = nullptr);
    // The 64 header bytes as stored, without any check: part 0 reads as zero
    // when its reserved word is not 0, part 1 only from version 5 on.
    static OXFileHeader ParseHeader(const void* buffer);
    // The packed sizes against the unpacked ones: a section is packed only
    // under a packing write mode (header 1 of version 8 and 9 always checked
    // as it is always inflated when the sizes differ), and what it inflates
    // to stays within what deflate can reach from its stored bytes.
    static OXERROR CheckPackedSizes(const OXFileHeader& header, Problem* problem = nullptr);
    // The header summary, for a file of that size.
    static void FillFileInfo(const OXFileHeader& header, size_t fileSize, OXFileInfo& info);

    // Adler-32 from 0 over part 0 with its checksum taken as 0, part 1,
    // header 1 as stored and the data section as stored. The buffer must
    // hold them all (ReadHeader checks that for the files it accepts).
    static uint32_t ComputeChecksum(const void* file, size_t size, const OXFileHeader& header);
    static uint32_t ComputeChecksum(const OXFileHeader& header, const void* hdr1, int hdr1Size, const void* data,
                                    int dataSize);
    // What zlib's adler32 gives for size bytes continued from the checksum
    // adler (both halves below 65521, as every checksum has them), in a
    // fraction of its time.
    static uint32_t Adler32(uint32_t adler, const void* bytes, size_t size);
    // What OXPackData gives for the bytes at the level (compress2's bytes
    // in a buffer of compressBound's size, freed with OXDeletePointer; null
    // with packedSize 0 when they did not pack): the deflate stream written
    // raw between the stream's header and its Adler-32, which is taken
    // apart in a fraction of zlib's time.
    static void* PackData(const void* bytes, int size, int& packedSize, int level);
    // PackData's bytes for bytes handed over piece by piece, in order: the
    // pieces go through one deflate without a flush between them, whose
    // output depends only on the bytes and the level, not on where they
    // were cut. Begin refuses (and End after it) where PackData would take
    // another route: the caller then packs the whole with PackData.
    class PackStream
    {
    public:
        PackStream() = default;
        ~PackStream();
        PackStream(const PackStream&) = delete;
        PackStream& operator=(const PackStream&) = delete;

        // size is the count of bytes the pieces will hold in all.
        bool Begin(int size, int level);
        bool Add(const void* bytes, int count);
        // After size bytes: PackData's buffer and size, which the caller
        // frees; false when the stream failed anywhere.
        bool End(void*& packed, int& packedSize);

    private:
        void Fail();
        struct z_stream_s* m_Stream = nullptr;
        uint8_t* m_Packed = nullptr;
        int m_Size = 0;
        int m_Added = 0;
        int m_Level = 0;
        uint32_t m_Checksum = 1;
    };

    // Header 1, reading. Each refuses a count or size that is negative or
    // that the remaining bytes cannot hold, and then leaves its destination
    // as it was. A class id outside [0, classCount) refuses the table.
    // *refusedClassId, when given, receives the class id that refused the
    // table. A problem, when given, is told where in the cursor's bytes and
    // why a read refused them. With names, the entries' names share one
    // block, which replaces the one given (the old entries' names, which may
    // lie in it, are released first).
    static OXERROR ReadObjectTable(Cursor& cursor, int objectCount, int classCount, XArray<OXFileObject>& objects,
                                   int* refusedClassId = nullptr, Problem* problem = nullptr,
                                   OXFileNameBlock* names = nullptr);
    static OXERROR ReadPluginDependencies(Cursor& cursor, XClassArray<OXFilePluginDependencies>& dependencies,
                                          Problem* problem = nullptr);
    // The count of included files announced; maximumCount bounds it by what
    // the rest of the file could hold.
    static OXERROR ReadIncludedFilesAnnouncement(Cursor& cursor, int maximumCount, int& count,
                                                 Problem* problem = nullptr);

    // Header 1, writing (appended to bytes).
    // Each entry's file index is written plus fileIndexBase.
    static void WriteObjectTable(const XArray<OXFileObject>& objects, XArray<uint8_t>& bytes, int fileIndexBase = 0);
    // One entry's record (its file id, class, file index and a name of
    // nameLength bytes) written at the end of the first size bytes of bytes,
    // which grows when it has no room: to twice its capacity, or to what is
    // needed when more. The new size; bytes keeps its own size until the
    // caller sets it. Inline: a save writes one for every object. A table so
    // written with the offsets from some start, then given
    // AddToObjectTableOffsets(base) over its records' bytes, holds what
    // WriteObjectTable(objects, bytes, base) appends.
    static int StoreObjectTableEntry(uint32_t id, int32_t classId, uint32_t fileIndex, const char* name,
                                     size_t nameLength, XArray<uint8_t>& bytes, int size)
    {
        const int needed = size + TableRecordBytes + static_cast<int>(nameLength);
        if (needed > bytes.Capacity())
            GrowObjectTable(bytes, size, needed);
        uint8_t* at = bytes.Begin() + size;
        StoreDword(at, id);
        StoreDword(at + 4, static_cast<uint32_t>(classId));
        StoreDword(at + TableRecordFileIndexAt, fileIndex);
        StoreDword(at + TableRecordNameLengthAt, static_cast<uint32_t>(nameLength));
        if (nameLength)
            __builtin_memcpy(at + TableRecordBytes, name, nameLength);
        return needed;
    }
    static void AddToObjectTableOffsets(uint8_t* table, int size, int fileIndexBase);
    static void WritePluginDependencies(const XClassArray<OXFilePluginDependencies>& dependencies,
                                        XArray<uint8_t>& bytes);
    static void WriteIncludedFilesAnnouncement(int count, XArray<uint8_t>& bytes);
    static void WriteInt(int32_t value, XArray<uint8_t>& bytes);

    // Frees the names (but those in names) and chunks the entries own and
    // empties the array; records, when given, is the block where the chunks
    // were placed.
    static void ReleaseObjects(XArray<OXFileObject>& objects, const OXFileNameBlock* names = nullptr,
                               OXChunkRecords* records = nullptr);
    static void FreeNameBlock(OXFileNameBlock& names);

private:
    // A table record: file id, class, file index and name length, then the name.
    static constexpr int TableRecordBytes = 16;
    static constexpr int TableRecordFileIndexAt = 8;
    static constexpr int TableRecordNameLengthAt = 12;
    // The little-endian word, in one store where that is the host's order.
    static void StoreDword(uint8_t* bytes, uint32_t value)
    {
        if constexpr (std::endian::native == std::endian::little) {
            __builtin_memcpy(bytes, &value, sizeof value);
        } else {
            bytes[0] = static_cast<uint8_t>(value);
            bytes[1] = static_cast<uint8_t>(value >> 8);
            bytes[2] = static_cast<uint8_t>(value >> 16);
            bytes[3] = static_cast<uint8_t>(value >> 24);
        }
    }
    // Room for needed bytes, the first size kept.
    static void GrowObjectTable(XArray<uint8_t>& bytes, int size, int needed);
};
