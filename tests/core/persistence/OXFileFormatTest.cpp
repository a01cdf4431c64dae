/*
 * Checks the byte layout of a saved file's header, object table, plug-in lists, included-files
 * announcement and checksum, against fixed bytes and against plainer reference functions.
 * SampleHeader and FileOf build a small well-formed file, and Header1Fixture builds the tables of
 * header 1 on their own; tests read them whole, then with a word changed or bytes cut off. A
 * refused read must leave its destination as it was, so several tests put a marker value there
 * first. Two tests feed random bytes to OXFileFormat and to a reference and compare the results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "OXContext.h"
#include "OXFile.h"
#include "OXFileFormat.h"
#include "NuMemory.h"
#include "OXUtilities.h"

namespace {

struct FieldOffset
{
    const char* Field;
    size_t Actual;
    size_t Expected;
};

// The structs mirror the file, so a reordered field or padding put in by a compiler would shift
// what is read. Part 1 starts at 32, right after part 0, and the whole header is 32 + 32 = 64
// bytes.
TEST(OXFileFormatTest, RecordFieldsSitAtTheirFileOffsets)
{
    const FieldOffset fields[] = {
        {"Signature", offsetof(OXFileHeader, Part0.Signature), 0},
        {"Crc", offsetof(OXFileHeader, Part0.Crc), 8},
        {"EngineVersion", offsetof(OXFileHeader, Part0.EngineVersion), 12},
        {"FileVersion", offsetof(OXFileHeader, Part0.FileVersion), 16},
        {"Reserved", offsetof(OXFileHeader, Part0.Reserved), 20},
        {"FileWriteMode", offsetof(OXFileHeader, Part0.FileWriteMode), 24},
        {"Hdr1PackSize", offsetof(OXFileHeader, Part0.Hdr1PackSize), 28},
        {"DataPackSize", offsetof(OXFileHeader, Part1.DataPackSize), 32},
        {"DataUnPackSize", offsetof(OXFileHeader, Part1.DataUnPackSize), 36},
        {"ManagerCount", offsetof(OXFileHeader, Part1.ManagerCount), 40},
        {"ObjectCount", offsetof(OXFileHeader, Part1.ObjectCount), 44},
        {"MaxIDSaved", offsetof(OXFileHeader, Part1.MaxIDSaved), 48},
        {"ProductVersion", offsetof(OXFileHeader, Part1.ProductVersion), 52},
        {"ProductBuild", offsetof(OXFileHeader, Part1.ProductBuild), 56},
        {"Hdr1UnPackSize", offsetof(OXFileHeader, Part1.Hdr1UnPackSize), 60},
        {"Object.FileId", offsetof(OXFileObjectRecord, FileId), 0},
        {"Object.ClassId", offsetof(OXFileObjectRecord, ClassId), 4},
        {"Object.FileOffset", offsetof(OXFileObjectRecord, FileOffset), 8},
        {"Object.NameLength", offsetof(OXFileObjectRecord, NameLength), 12},
        {"Dependency.Category", offsetof(OXFileDependencyListRecord, Category), 0},
        {"Dependency.GuidCount", offsetof(OXFileDependencyListRecord, GuidCount), 4},
        {"Manager.ChunkSize", offsetof(OXFileManagerRecord, ChunkSize), 8},
        {"Included.Count", offsetof(OXFileIncludedFilesRecord, Count), 4},
        {"sizeof(OXFileHeader)", sizeof(OXFileHeader), 64},
        {"sizeof(OXFileObjectRecord)", sizeof(OXFileObjectRecord), 16},
        {"sizeof(OXFileManagerRecord)", sizeof(OXFileManagerRecord), 12},
    };
    for (const FieldOffset& field : fields)
        EXPECT_EQ(field.Actual, field.Expected) << field.Field;
}

// Must equal what WriteHeader makes of SampleHeader, so change the two together. Words lie low
// byte first: the checksum 0x11223344 stands at offset 8 as 0x44, 0x33, 0x22, 0x11.
constexpr uint8_t GoldenHeader[OXFileHeaderSize] = {
    'O',  'r',  'l',  'a',  ' ',  'F',  'i',  0x00, 0x44, 0x33, 0x22, 0x11, 0x02, 0x20, 0x02, 0x13,
    0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00,
    0x64, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
    0x28, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0x01, 0x14, 0x00, 0x00, 0x00,
};

// Header 1 takes 20 bytes and the data 100, so a file built from it has 64 + 20 + 100 = 184. The
// checksum is a fixed number, not a sum of the file; ReadHeader accepts the header regardless, as
// the tests below show.
OXFileHeader SampleHeader()
{
    OXFileHeader header = OXFileFormat::MakeHeader(1, 20, 100, 2, 3, 40, 5, 0x01020003);
    header.Part0.Crc = 0x11223344;
    return header;
}

// A whole file around a header: header 1 and data of the header's sizes.
std::vector<uint8_t> FileOf(const OXFileHeader& header, size_t extra = 0)
{
    // The two stored sizes must not be negative here, as they are added into the length of the
    // vector. The extra bytes come after the data section, where included files lie.
    std::vector<uint8_t> file(OXFileHeaderSize + header.Part0.Hdr1PackSize + header.Part1.DataPackSize + extra, 0);
    OXFileFormat::WriteHeader(header, file.data());
    // Multiplying by the odd 7 gives neighbouring bytes different values; the pattern repeats
    // after 256 bytes.
    for (size_t index = OXFileHeaderSize; index < file.size(); ++index)
        file[index] = static_cast<uint8_t>(index * 7);
    return file;
}

TEST(OXFileFormatTest, HeaderWritesGoldenBytesAndReadsBack)
{
    const OXFileHeader header = SampleHeader();
    std::vector<uint8_t> file = FileOf(header);
    ASSERT_EQ(std::memcmp(file.data(), GoldenHeader, sizeof(GoldenHeader)), 0);

    OXFileHeader read{};
    bool obsolete = true;
    ASSERT_EQ(OXFileFormat::ReadHeader(file.data(), file.size(), read, &obsolete), OX_OK);
    EXPECT_FALSE(obsolete);
    uint8_t rewritten[OXFileHeaderSize];
    OXFileFormat::WriteHeader(read, rewritten);
    EXPECT_EQ(std::memcmp(rewritten, GoldenHeader, sizeof(GoldenHeader)), 0);

    OXFileInfo info;
    OXFileFormat::FillFileInfo(read, file.size(), info);
    EXPECT_EQ(info.FileVersion, 8u);
    EXPECT_EQ(info.EngineVersion, 0x13022002u);
    EXPECT_EQ(info.ObjectCount, 3u);
    EXPECT_EQ(info.ManagerCount, 2u);
    EXPECT_EQ(info.ProductBuild, 0x01020003u);
    EXPECT_EQ(info.FileSize, 184u);
}

TEST(OXFileFormatTest, ReadHeaderRefusesTruncatedAndHostileHeadersLeavingTheDestination)
{
    struct Case
    {
        const char* Name;
        size_t Offset; // word to overwrite, or SIZE_MAX for none
        uint32_t Value;
        size_t Size; // bytes handed to the reader; 0 for the whole file
        OXERROR Expected;
    };
    // The 184-byte file leaves 120 bytes after the header, so header 1 cannot be 1000; after its
    // 20 bytes there are 100 left, so a data section of 101 is one too long. At 63 bytes the
    // version 8 header lacks the last byte of part 1.
    const Case cases[] = {
        {"fewer than 32 bytes", SIZE_MAX, 0, 31, OXERR_INVALIDFILE},
        {"bad magic", 0, 0x616C724Fu + 1, 0, OXERR_INVALIDFILE},
        {"version above 9", 16, 10, 0, OXERR_INVALIDVERSION},
        {"version 5 under 64 bytes", SIZE_MAX, 0, 63, OXERR_INVALIDFILE},
        {"negative object count", 44, 0xFFFFFFFFu, 0, OXERR_INVALIDFILE},
        {"negative manager count", 40, 0x80000000u, 0, OXERR_INVALIDFILE},
        {"negative header-1 size", 28, 0xFFFFFFF0u, 0, OXERR_INVALIDFILE},
        {"header 1 beyond the data", 28, 1000, 0, OXERR_INVALIDFILE},
        {"data section beyond the data", 32, 101, 0, OXERR_INVALIDFILE},
        {"negative unpacked data size", 36, 0xFFFFFFFFu, 0, OXERR_INVALIDFILE},
    };
    for (const Case& test : cases) {
        std::vector<uint8_t> file = FileOf(SampleHeader());
        // Offset counts bytes from the file start, as in the offset table of the first test: 44 is
        // ObjectCount, 28 is Hdr1PackSize. The word goes in with the byte order of the machine, so
        // the cases need a little-endian one.
        if (test.Offset != SIZE_MAX)
            std::memcpy(file.data() + test.Offset, &test.Value, sizeof(test.Value));
        OXFileHeader read{};
        // A marker: ReadHeader must not touch the destination when it refuses, so 77 has to
        // survive.
        read.Part1.ObjectCount = 77;
        const size_t size = test.Size ? test.Size : file.size();
        EXPECT_EQ(OXFileFormat::ReadHeader(file.data(), size, read), test.Expected) << test.Name;
        EXPECT_EQ(read.Part1.ObjectCount, 77) << test.Name;
    }
    OXFileHeader read{};
    EXPECT_EQ(OXFileFormat::ReadHeader(nullptr, 64, read), OXERR_INVALIDFILE);
}

TEST(OXFileFormatTest, OldAndOddHeadersReadAsTheFormatTells)
{
    // Version 4 has no part 1: its words are not read even when present.
    OXFileHeader old = SampleHeader();
    old.Part0.FileVersion = 4;
    std::vector<uint8_t> file = FileOf(old);
    OXFileHeader read{};
    // 40 bytes hold part 0 and the first 8 bytes of part 1. For version 4 this is enough, and
    // ObjectCount stays 0 although the sample header has 3.
    ASSERT_EQ(OXFileFormat::ReadHeader(file.data(), 40, read), OX_OK);
    EXPECT_EQ(read.Part1.ObjectCount, 0);
    EXPECT_EQ(read.Part0.FileVersion, 4u);

    // A reserved word that is not 0 makes the whole of part 0 zero.
    std::vector<uint8_t> reserved = FileOf(SampleHeader());
    // Byte 20 is the lowest byte of Reserved. The read header still holds version 4 and the sample
    // checksum from the step above, so the zeros checked below were put there by this call.
    reserved[20] = 1;
    bool obsolete = false;
    ASSERT_EQ(OXFileFormat::ReadHeader(reserved.data(), reserved.size(), read, &obsolete), OX_OK);
    EXPECT_TRUE(obsolete);
    EXPECT_EQ(read.Part0.FileVersion, 0u);
    EXPECT_EQ(read.Part0.Crc, 0u);

    // Product versions the reader does not know are replaced.
    OXFileHeader product = SampleHeader();
    // An unknown product version loses its build too: 12 becomes 0, and the build 0x01020003
    // becomes 0x01010000.
    product.Part1.ProductVersion = 12;
    file = FileOf(product);
    ASSERT_EQ(OXFileFormat::ReadHeader(file.data(), file.size(), read), OX_OK);
    EXPECT_EQ(read.Part1.ProductVersion, 0u);
    EXPECT_EQ(read.Part1.ProductBuild, 0x01010000u);
}

TEST(OXFileFormatTest, ChecksumCoversStoredSectionsButNotIncludedFiles)
{
    const OXFileHeader header = SampleHeader();
    std::vector<uint8_t> file = FileOf(header, 16);
    const uint32_t checksum = OXFileFormat::ComputeChecksum(file.data(), file.size(), header);
    // Both overloads must agree: one finds the sections in a whole file, the other gets header 1
    // (20 bytes from 64) and the data (100 bytes from 84) separately.
    EXPECT_EQ(checksum, OXFileFormat::ComputeChecksum(header, file.data() + 64, 20, file.data() + 84, 100));

    // Adler-32 from 0 over the same bytes, the checksum field zeroed.
    std::vector<uint8_t> plain(file.begin(), file.begin() + 184);
    // The 184 bytes leave out the 16 extra ones. The checksum's own four bytes at offset 8 count
    // as zero, since the sum cannot include itself; the start value is 0, not the usual 1 of
    // Adler-32.
    std::memset(plain.data() + 8, 0, 4);
    EXPECT_EQ(checksum, OXComputeDataCRC(plain.data(), static_cast<int>(plain.size()), 0));

    std::vector<uint8_t> changed = file;
    changed[150] ^= 0x01; // data section
    EXPECT_NE(OXFileFormat::ComputeChecksum(changed.data(), changed.size(), header), checksum);
    changed = file;
    changed[8] ^= 0xFF; // the checksum field itself
    changed[190] ^= 0xFF; // an included file
    EXPECT_EQ(OXFileFormat::ComputeChecksum(changed.data(), changed.size(), header), checksum);
}

// Header 1 of three entries (named, unnamed, a reference), two dependency
// lists and two announced included files.
struct Header1Fixture
{
    Header1Fixture()
    {
        objects.Resize(3);
        for (OXFileObject& entry : objects)
            entry = OXFileObject();
        objects[0].Object = 2;
        objects[0].ObjectCid = 21;
        objects[0].FileIndex = 120;
        // Allocated with OXStrdup because ReleaseObjects, called by the destructor, frees the
        // name.
        objects[0].Name = OXStrdup("Level");
        objects[1].Object = 3;
        objects[1].ObjectCid = 8;
        objects[1].FileIndex = 180;
        // The top bit marks an entry as a reference and leaves the id in the other bits: 5 becomes
        // 0x80000005.
        objects[2].Object = static_cast<OX_ID>(5u | OXFileReferenceBit);
        objects[2].ObjectCid = 33;
        objects[2].FileIndex = 184;
        dependencies.Resize(2);
        dependencies[0].m_PluginCategory = 4;
        dependencies[0].m_Guids.PushBack(OXGUID(0x11, 0x22));
        dependencies[0].m_Guids.PushBack(OXGUID(0x33, 0x44));
        dependencies[1].m_PluginCategory = 3;
        // The order matters: Header1RoundTrips reads the three parts back in sequence through one
        // cursor, and the PatchInt offsets below count on the object table being first.
        OXFileFormat::WriteObjectTable(objects, bytes);
        OXFileFormat::WritePluginDependencies(dependencies, bytes);
        OXFileFormat::WriteIncludedFilesAnnouncement(2, bytes);
    }
    ~Header1Fixture() { OXFileFormat::ReleaseObjects(objects); }

    XArray<OXFileObject> objects;
    XClassArray<OXFilePluginDependencies> dependencies;
    XArray<uint8_t> bytes;
};

TEST(OXFileFormatTest, Header1RoundTrips)
{
    Header1Fixture written;
    // 16 + 5 + 16 + 16, then 4 + (8 + 16) + 8, then 8.
    ASSERT_EQ(written.bytes.Size(), 53 + 36 + 8);
    // The third entry starts at 16 + 5 + 16 = 37, after the named entry and the unnamed one. Its
    // id 0x80000005 lies low byte first.
    const uint8_t referenceId[] = {0x05, 0x00, 0x00, 0x80};
    EXPECT_EQ(std::memcmp(written.bytes.Begin() + 37, referenceId, 4), 0);

    OXFileFormat::Cursor cursor(written.bytes.Begin(), static_cast<size_t>(written.bytes.Size()));
    XArray<OXFileObject> objects;
    // Class ids must be below the class count of 64. Each reading call moves the cursor to the
    // start of the next part, until Remaining is 0.
    ASSERT_EQ(OXFileFormat::ReadObjectTable(cursor, 3, 64, objects), OX_OK);
    ASSERT_EQ(objects.Size(), 3);
    EXPECT_STREQ(objects[0].Name, "Level");
    EXPECT_EQ(objects[0].ObjectCid, 21);
    EXPECT_EQ(objects[0].FileIndex, 120);
    EXPECT_EQ(objects[1].Name, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(objects[2].Object) & ~OXFileReferenceBit, 5u);
    EXPECT_NE(static_cast<uint32_t>(objects[2].Object) & OXFileReferenceBit, 0u);
    EXPECT_EQ(objects[2].CreatedObject, 0);

    XClassArray<OXFilePluginDependencies> dependencies;
    ASSERT_EQ(OXFileFormat::ReadPluginDependencies(cursor, dependencies), OX_OK);
    ASSERT_EQ(dependencies.Size(), 2);
    EXPECT_EQ(dependencies[0].m_PluginCategory, 4);
    ASSERT_EQ(dependencies[0].m_Guids.Size(), 2);
    EXPECT_EQ(dependencies[0].m_Guids[1], OXGUID(0x33, 0x44));
    EXPECT_EQ(dependencies[1].m_Guids.Size(), 0);

    int count = -1;
    ASSERT_EQ(OXFileFormat::ReadIncludedFilesAnnouncement(cursor, 2, count), OX_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(cursor.Remaining(), 0u);
    OXFileFormat::ReleaseObjects(objects);
}

// The offset counts bytes and may fall between word boundaries, as 25 does below, so the value is
// copied in rather than assigned through an int pointer. Four bytes must exist from there.
void PatchInt(XArray<uint8_t>& bytes, int offset, int32_t value) { std::memcpy(bytes.Begin() + offset, &value, 4); }

// A load reads its table's names into one block: a second read replaces the
// block, a refused one leaves table and block as they were, and a name put
// in an entry later is still freed on its own (the sanitizer build checks
// that nothing is freed twice or lost).
TEST(OXFileFormatTest, ATableReadIntoANameBlockReplacesItAndFreesOnlyOtherNames)
{
    Header1Fixture written;
    XArray<OXFileObject> objects;
    OXFileNameBlock names;
    // The second round meets a table with names of both kinds: "Level" in the block and "Renamed"
    // on its own. ReadObjectTable has to free the one with the block and the other singly.
    for (int round = 0; round < 2; ++round) {
        OXFileFormat::Cursor cursor(written.bytes.Begin(), static_cast<size_t>(written.bytes.Size()));
        ASSERT_EQ(OXFileFormat::ReadObjectTable(cursor, 3, 64, objects, nullptr, nullptr, &names), OX_OK);
        ASSERT_EQ(objects.Size(), 3);
        EXPECT_STREQ(objects[0].Name, "Level");
        EXPECT_TRUE(names.Holds(objects[0].Name));
        EXPECT_EQ(objects[1].Name, nullptr);
        objects[2].Name = OXStrdup("Renamed");
        EXPECT_FALSE(names.Holds(objects[2].Name));
    }
    // The second entry's class id refuses the table after the first name.
    const char* kept = objects[0].Name;
    XArray<uint8_t> refused = written.bytes;
    // The first entry is 21 bytes long, and the class id is the second word of a record, so 25 is
    // the class id of the second entry. 999 is over the class count of 64.
    PatchInt(refused, 21 + 4, 999);
    OXFileFormat::Cursor cursor(refused.Begin(), static_cast<size_t>(refused.Size()));
    EXPECT_NE(OXFileFormat::ReadObjectTable(cursor, 3, 64, objects, nullptr, nullptr, &names), OX_OK);
    ASSERT_EQ(objects.Size(), 3);
    EXPECT_EQ(objects[0].Name, kept);
    EXPECT_STREQ(objects[0].Name, "Level");
    // The block is needed to tell names inside it from single allocations, so it is freed after
    // the entries are released.
    OXFileFormat::ReleaseObjects(objects, &names);
    OXFileFormat::FreeNameBlock(names);
    EXPECT_EQ(names.Bytes, nullptr);
}

TEST(OXFileFormatTest, ObjectTableRefusesCountsAndSizesBeyondTheData)
{
    struct Case
    {
        const char* Name;
        int Offset;
        int32_t Value;
        int ObjectCount;
        int ClassCount;
    };
    // Offsets point into the first entry: class id at 4, name length at 12; -1 patches nothing.
    // 1000 entries would need 16000 bytes where 97 exist. The last case writes back the 21 already
    // there and lowers the class count to 21, which leaves 0 to 20 as valid ids.
    const Case cases[] = {
        {"more entries than bytes", -1, 0, 1000, 64},
        {"negative count", -1, 0, -1, 64},
        {"name beyond the data", 12, 5000, 3, 64},
        {"negative name length", 12, -2, 3, 64},
        {"negative class id", 4, -1, 3, 64},
        {"class id not registered", 4, 21, 3, 21},
    };
    for (const Case& test : cases) {
        Header1Fixture written;
        if (test.Offset >= 0)
            PatchInt(written.bytes, test.Offset, test.Value);
        OXFileFormat::Cursor cursor(written.bytes.Begin(), static_cast<size_t>(written.bytes.Size()));
        XArray<OXFileObject> objects;
        objects.Resize(1);
        objects[0] = OXFileObject();
        objects[0].Object = 99;
        EXPECT_EQ(OXFileFormat::ReadObjectTable(cursor, test.ObjectCount, test.ClassCount, objects),
                  OXERR_INVALIDFILE)
            << test.Name;
        ASSERT_EQ(objects.Size(), 1) << test.Name;
        EXPECT_EQ(objects[0].Object, 99) << test.Name;
        EXPECT_EQ(cursor.Position(), 0u) << test.Name;
    }
}

// The table reader as it was before it read whole records and short names
// at once: the oracle of the test below.
OXERROR ReadObjectTableAsBefore(OXFileFormat::Cursor& cursor, int objectCount, int classCount,
                                XArray<OXFileObject>& objects, int* refusedClassId, OXFileFormat::Problem* problem,
                                OXFileNameBlock* names)
{
    const auto refuse = [problem](size_t offset, const char* text) {
        if (problem) {
            problem->Offset = offset;
            std::snprintf(problem->What, sizeof(problem->What), "%s", text);
        }
        return OXERR_INVALIDFILE;
    };
    char text[192];
    // Checks the count before anything is allocated. The negative test comes first because the
    // cast would turn -1 into a huge number; the product is taken in 64 bits, so it cannot wrap
    // for a 32-bit count.
    if (objectCount < 0 || static_cast<uint64_t>(objectCount) * sizeof(OXFileObjectRecord) > cursor.Remaining()) {
        std::snprintf(text, sizeof(text), "the object table of %d entries needs at least %llu bytes, but %zu remain",
                      objectCount, static_cast<unsigned long long>(objectCount) * sizeof(OXFileObjectRecord),
                      cursor.Remaining());
        return refuse(cursor.Position(), text);
    }
    // Reads with a copy of the cursor into a table of its own. The caller's cursor and objects
    // change at the very end, after the last point that can refuse.
    OXFileFormat::Cursor reading = cursor;
    XArray<OXFileObject> table;
    table.Resize(objectCount);
    OXFileNameBlock block;
    size_t blockUsed = 0;
    if (names && objectCount > 0) {
        // The names are at most the bytes that remain, and each needs one terminator more, so the
        // block cannot run over. For the 97 bytes of Header1Fixture and 3 entries it has 100
        // bytes, of which "Level" uses 6.
        block.Size = reading.Remaining() + static_cast<size_t>(objectCount);
        block.Bytes = static_cast<char*>(mynewarray(block.Size));
    }
    OXERROR result = OX_OK;
    int made = 0;
    for (int index = 0; index < objectCount && result == OX_OK; ++index) {
        OXFileObject& entry = table[index];
        entry = OXFileObject();
        made = index + 1;
        const size_t entryStart = reading.Position();
        entry.Object = reading.ReadInt();
        entry.ObjectCid = reading.ReadInt();
        entry.FileIndex = reading.ReadInt();
        const int32_t nameLength = reading.ReadInt();
        if ((entry.ObjectCid < 0 || entry.ObjectCid >= classCount) && refusedClassId)
            *refusedClassId = entry.ObjectCid;
        if (entry.ObjectCid < 0 || entry.ObjectCid >= classCount) {
            std::snprintf(text, sizeof(text),
                          "object %d of the table has class id %d, which is no class of this engine", index,
                          entry.ObjectCid);
            result = refuse(entryStart + offsetof(OXFileObjectRecord, ClassId), text);
            break;
        }
        // The sign is tested before the cast to size_t, which would turn -2 into a huge length. A
        // length of 0 passes and leaves Name null.
        if (nameLength < 0 || static_cast<size_t>(nameLength) > reading.Remaining()) {
            std::snprintf(text, sizeof(text), "object %d of the table has a name of %d bytes, but %zu remain", index,
                          nameLength, reading.Remaining());
            result = refuse(entryStart + offsetof(OXFileObjectRecord, NameLength), text);
            break;
        }
        if (nameLength > 0) {
            if (block.Bytes) {
                // Names lie one after another, each with its terminator: lengths 5 and 12 put the
                // second name at 6 and the next free byte at 19.
                entry.Name = block.Bytes + blockUsed;
                blockUsed += static_cast<size_t>(nameLength) + 1;
            } else {
                entry.Name = static_cast<char*>(mynewarray(static_cast<size_t>(nameLength) + 1));
            }
            std::memcpy(entry.Name, reading.Current(), static_cast<size_t>(nameLength));
            entry.Name[nameLength] = '\0';
            reading.Skip(static_cast<size_t>(nameLength));
        }
    }
    if (result != OX_OK) {
        // Entries past the refused one were not set up yet; they are cleared because
        // ReleaseObjects gets the whole table and looks for names to free.
        for (int index = made; index < objectCount; ++index)
            table[index] = OXFileObject();
        OXFileFormat::ReleaseObjects(table, &block);
        OXFileFormat::FreeNameBlock(block);
        return result;
    }
    // The old entries are released while their old block still exists, then the block is freed and
    // replaced. After the swap the released entries sit in the local table.
    OXFileFormat::ReleaseObjects(objects, names);
    if (names) {
        OXFileFormat::FreeNameBlock(*names);
        *names = block;
    }
    objects.Swap(table);
    cursor = reading;
    return OX_OK;
}

// A table of random entries, then damaged: names of every length about the
// 16 bytes copied at once, class ids and name lengths out of range, tables
// cut anywhere (inside a record too) and counts that claim more or fewer
// entries than the bytes hold.
std::vector<uint8_t> RandomTableBytes(std::mt19937& random, int& count)
{
    // Takes the remainder itself instead of using a standard distribution, whose results differ
    // between libraries; mt19937 gives the same numbers everywhere for a seed. The bound must be
    // above 0.
    const auto below = [&random](int bound) { return static_cast<int>(random() % static_cast<uint32_t>(bound)); };
    std::vector<uint8_t> bytes;
    const auto put = [&bytes](int32_t value) {
        const auto* raw = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), raw, raw + 4);
    };
    const int entries = below(10);
    for (int index = 0; index < entries; ++index) {
        put(static_cast<int32_t>(random()));
        // About one id in eight is any 32-bit value, the rest are 0 to 39; the caller's class
        // count of 1 to 40 decides which of those are refused.
        put(below(8) == 0 ? static_cast<int32_t>(random()) : below(40));
        put(static_cast<int32_t>(random()));
        // About a quarter of the entries have no name, a quarter draw a length from 0 to 39, and
        // half get 12 to 19, around the 16 bytes.
        const int length = below(4) == 0 ? 0 : below(3) == 0 ? below(40) : 12 + below(8);
        put(length);
        for (int at = 0; at < length; ++at)
            bytes.push_back(static_cast<uint8_t>(below(3) == 0 ? 'a' + below(26) : 1 + below(255)));
    }
    for (int damage = below(3); damage > 0; --damage) {
        // An earlier cut at 0 can leave nothing, and below(0) would divide by zero.
        if (bytes.empty())
            break;
        const size_t at = static_cast<size_t>(below(static_cast<int>(bytes.size())));
        if (below(2) == 0)
            bytes[at] = static_cast<uint8_t>(random());
        else
            bytes.resize(at);
    }
    // About one table in six gets a count that may be off by one in either direction. With no
    // entries this can give -1, the negative count.
    count = below(6) == 0 ? entries + below(3) - 1 : entries;
    return bytes;
}

TEST(OXFileFormatTest, ATableReadsAsTheFieldByFieldReaderReadsIt)
{
    std::mt19937 random(7210);
    for (int round = 0; round < 6000; ++round) {
        int count = 0;
        std::vector<uint8_t> bytes = RandomTableBytes(random, count);
        // Bytes after the table: its last name may be copied with the room
        // they give or without it.
        const int trailing = static_cast<int>(random() % 24);
        bytes.insert(bytes.end(), static_cast<size_t>(trailing), 0x5A);
        const int classCount = 1 + static_cast<int>(random() % 40);
        const bool withNames = random() % 4 != 0;
        const bool withReports = random() % 2 == 0;
        // About a third of the rounds start up to 7 bytes in, so records fall on odd addresses and
        // reported offsets have to count from the start of the data, not of the table. The minimum
        // keeps the skip within the data.
        const size_t start = random() % 3 == 0 ? std::min<size_t>(bytes.size(), random() % 8) : 0;
        struct Read
        {
            XArray<OXFileObject> Objects;
            OXFileNameBlock Names;
            int RefusedClassId = -12345;
            OXFileFormat::Problem Problem;
            OXERROR Result = OX_OK;
            size_t Position = 0;
        };
        Read reads[2];
        for (int route = 0; route < 2; ++route) {
            Read& read = reads[route];
            // A table read before, which a refused read leaves as it was.
            read.Objects.Resize(1);
            read.Objects[0] = OXFileObject();
            read.Objects[0].Object = 99;
            OXFileFormat::Cursor cursor(bytes.data(), bytes.size());
            cursor.Skip(start);
            int* refused = withReports ? &read.RefusedClassId : nullptr;
            OXFileFormat::Problem* problem = withReports ? &read.Problem : nullptr;
            OXFileNameBlock* names = withNames ? &read.Names : nullptr;
            read.Result = route == 0 ? ReadObjectTableAsBefore(cursor, count, classCount, read.Objects, refused,
                                                               problem, names)
                                     : OXFileFormat::ReadObjectTable(cursor, count, classCount, read.Objects, refused,
                                                                     problem, names);
            read.Position = cursor.Position();
        }
        const Read& before = reads[0];
        const Read& now = reads[1];
        // Stops here if the results differ, since comparing the tables of an accepted and a
        // refused read says nothing more.
        ASSERT_EQ(now.Result, before.Result) << "round " << round;
        EXPECT_EQ(now.Position, before.Position) << "round " << round;
        EXPECT_EQ(now.RefusedClassId, before.RefusedClassId) << "round " << round;
        EXPECT_EQ(now.Problem.Offset, before.Problem.Offset) << "round " << round;
        EXPECT_STREQ(now.Problem.What, before.Problem.What) << "round " << round;
        EXPECT_EQ(now.Names.Size, before.Names.Size) << "round " << round;
        ASSERT_EQ(now.Objects.Size(), before.Objects.Size()) << "round " << round;
        for (int index = 0; index < now.Objects.Size(); ++index) {
            const OXFileObject& a = now.Objects[index];
            const OXFileObject& b = before.Objects[index];
            EXPECT_EQ(a.Object, b.Object) << "round " << round << " entry " << index;
            EXPECT_EQ(a.ObjectCid, b.ObjectCid) << "round " << round << " entry " << index;
            EXPECT_EQ(a.FileIndex, b.FileIndex) << "round " << round << " entry " << index;
            EXPECT_EQ(a.CreatedObject, b.CreatedObject);
            EXPECT_EQ(a.CreatedCid, b.CreatedCid);
            EXPECT_EQ(a.ObjPtr, b.ObjPtr);
            EXPECT_EQ(a.Data, b.Data);
            EXPECT_EQ(a.PackSize | a.PostPackSize | a.Options | a.Reserved2, 0);
            EXPECT_EQ(a.SaveFlags, 0u);
            ASSERT_EQ(a.Name == nullptr, b.Name == nullptr) << "round " << round << " entry " << index;
            if (a.Name) {
                EXPECT_STREQ(a.Name, b.Name) << "round " << round << " entry " << index;
                EXPECT_EQ(now.Names.Holds(a.Name), before.Names.Holds(b.Name));
                if (now.Names.Bytes) {
                    // The two blocks have different addresses, so positions within them are
                    // compared.
                    EXPECT_EQ(a.Name - now.Names.Bytes, b.Name - before.Names.Bytes);
                }
            }
        }
        for (Read& read : reads) {
            OXFileFormat::ReleaseObjects(read.Objects, &read.Names);
            OXFileFormat::FreeNameBlock(read.Names);
        }
    }
}

TEST(OXFileFormatTest, DependenciesAndAnnouncementRefuseHostileCounts)
{
    // Reads the words as dependency lists and checks that a refusal left the old list and the
    // cursor alone. It suits failing input, as a good read would replace the list.
    const auto dependenciesFrom = [](std::vector<int32_t> words) {
        XClassArray<OXFilePluginDependencies> lists;
        lists.Resize(1);
        lists[0].m_PluginCategory = 7;
        OXFileFormat::Cursor cursor(words.data(), words.size() * 4);
        const OXERROR result = OXFileFormat::ReadPluginDependencies(cursor, lists);
        EXPECT_EQ(lists.Size(), 1);
        EXPECT_EQ(lists[0].m_PluginCategory, 7);
        EXPECT_EQ(cursor.Position(), 0u);
        return result;
    };
    // In turn: a negative number of lists, three lists with bytes for one, a negative number of
    // GUIDs, and two GUIDs of 8 bytes each with 12 bytes left.
    EXPECT_EQ(dependenciesFrom({-1}), OXERR_INVALIDFILE);
    EXPECT_EQ(dependenciesFrom({3, 4, 0}), OXERR_INVALIDFILE);
    EXPECT_EQ(dependenciesFrom({1, 4, -1}), OXERR_INVALIDFILE);
    EXPECT_EQ(dependenciesFrom({1, 4, 2, 1, 2, 3}), OXERR_INVALIDFILE);

    const auto announcementFrom = [](std::vector<int32_t> words, int maximum) {
        OXFileFormat::Cursor cursor(words.data(), words.size() * 4);
        int count = 55;
        const OXERROR result = OXFileFormat::ReadIncludedFilesAnnouncement(cursor, maximum, count);
        if (result != OX_OK) {
            EXPECT_EQ(count, 55);
            EXPECT_EQ(cursor.Position(), 0u);
        }
        return result;
    };
    // The first word is the size of what follows, the second the count. Size 2 cannot hold a
    // count, 11 is over the maximum of 10, and size 12 with one word behind it runs past the end;
    // two more words make it valid. Size 0 passes without a count.
    EXPECT_EQ(announcementFrom({-4}, 10), OXERR_INVALIDFILE);
    EXPECT_EQ(announcementFrom({2, 1}, 10), OXERR_INVALIDFILE);
    EXPECT_EQ(announcementFrom({4, -1}, 10), OXERR_INVALIDFILE);
    EXPECT_EQ(announcementFrom({4, 11}, 10), OXERR_INVALIDFILE);
    EXPECT_EQ(announcementFrom({12, 1}, 10), OXERR_INVALIDFILE);
    EXPECT_EQ(announcementFrom({12, 1, 0, 0}, 10), OX_OK);
    EXPECT_EQ(announcementFrom({0}, 10), OX_OK);
    // Missing trailing words read as 0: no included files.
    EXPECT_EQ(announcementFrom({}, 10), OX_OK);
}

} // namespace

namespace {

// How a file's checksum was summed before its own Adler-32, kept as the
// oracle: zlib's adler32, through OXComputeDataCRC, over the same parts.
uint32_t ChecksumThroughZlib(const std::vector<uint8_t>& file, const OXFileHeader& header)
{
    // Without a whole header there is nothing to sum, and the subtraction below would wrap.
    if (file.size() < static_cast<size_t>(OXFileHeaderSize))
        return 0;
    size_t remaining = file.size() - OXFileHeaderSize;
    // A negative size counts as 0 and one too large is cut to what remains; header 1 is served
    // first. With 100 bytes after the header, sizes 70 and 50 are summed as 70 and 30.
    const size_t hdr1Size = std::min<size_t>(static_cast<size_t>(std::max(header.Part0.Hdr1PackSize, 0)), remaining);
    remaining -= hdr1Size;
    const size_t dataSize = std::min<size_t>(static_cast<size_t>(std::max(header.Part1.DataPackSize, 0)), remaining);
    std::vector<uint8_t> part0(file.begin(), file.begin() + OXFileHeaderPart0Size);
    std::fill(part0.begin() + OXFileChecksumOffset, part0.begin() + OXFileChecksumOffset + 4, 0);
    // Starts from 0 and hands each sum to the next call, which gives the same result as one call
    // over the joined parts.
    uint32_t checksum = OXComputeDataCRC(part0.data(), OXFileHeaderPart0Size, 0);
    checksum = OXComputeDataCRC(file.data() + OXFileHeaderPart0Size, OXFileHeaderPart1Size, checksum);
    checksum = OXComputeDataCRC(file.data() + OXFileHeaderSize, static_cast<int>(hdr1Size), checksum);
    return OXComputeDataCRC(file.data() + OXFileHeaderSize + hdr1Size, static_cast<int>(dataSize), checksum);
}

} // namespace

// The checksum of a file is zlib's Adler-32 of its parts, for files of every
// size (across the sums' blocks), bytes of every value (all 0xFF is the
// largest sum), and stated sizes negative, exact or beyond the file; and the
// Adler-32 alone is zlib's continued from any checksum, over any length and
// alignment.
TEST(OXFileFormatTest, ChecksumSumsWhatZlibsAdler32Sums)
{
    std::mt19937 random(7282);
    for (int round = 0; round < 600; ++round) {
        const size_t size = OXFileHeaderSize + random() % (round % 10 == 0 ? 40000 : 600);
        std::vector<uint8_t> file(size);
        const int fill = static_cast<int>(random() % 4);
        for (uint8_t& byte : file)
            byte = fill == 0 ? 0xFF : fill == 1 ? 0 : static_cast<uint8_t>(random());
        OXFileHeader header{};
        const int room = static_cast<int>(size) - OXFileHeaderSize;
        // Gives -20 to room + 19: some sizes are negative, some fit, some go past the end. The
        // room is at least 0, so the divisor is at least 40.
        const auto pickSize = [&] { return static_cast<int>(random() % (room + 40)) - 20; };
        header.Part0.Hdr1PackSize = pickSize();
        header.Part1.DataPackSize = pickSize();
        EXPECT_EQ(OXFileFormat::ComputeChecksum(file.data(), file.size(), header), ChecksumThroughZlib(file, header))
            << "round " << round;
        const size_t offset = random() % 16;
        const size_t length = offset < size ? random() % (size - offset + 1) : 0;
        // 65521 is the modulus of Adler-32, so each 16-bit half of a valid running sum is below
        // it. About a quarter of the rounds start from 1, the usual first value.
        const uint32_t start = random() % 4 == 0 ? 1 : (random() % 65521) << 16 | (random() % 65521);
        EXPECT_EQ(OXFileFormat::Adler32(start, file.data() + offset, length),
                  OXComputeDataCRC(file.data() + offset, static_cast<int>(length), start))
            << "round " << round;
    }
}
