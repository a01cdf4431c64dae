/*
 * Checks the packing, checksum, string, byte-order and bitmap-property helpers of OXUtilities.h
 * against fixed values and against Python's zlib. One fixed byte sample feeds the inflation and
 * checksum tests: a stored stream must inflate to it, and its checksums are compared with ones
 * Python computed. Packed and unpacked blocks sit in a smart pointer that gives them back through
 * OXDeletePointer. The Python half of the round trip runs last, so the checks made in memory count
 * even where python3 is missing.
 */
#include "OXUtilities.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// 64 bytes of (i * 7 + 3) & 0xFF, then "chunk" twenty times.
std::vector<uint8_t> SampleBytes()
{
    std::vector<uint8_t> bytes;
    // The values wrap at 256: index 36 gives 255 and index 37 gives 262 & 0xFF = 6. With the 100
    // letters that follow, the sample is 164 bytes long.
    for (int index = 0; index < 64; ++index)
        bytes.push_back(static_cast<uint8_t>((index * 7 + 3) & 0xFF));
    for (int repeat = 0; repeat < 20; ++repeat)
        for (char letter : std::string("chunk"))
            bytes.push_back(static_cast<uint8_t>(letter));
    return bytes;
}

// python3: zlib.compress(SampleBytes(), 9)
const uint8_t SamplePackedByPython[] = {
    0x78, 0xDA, 0x63, 0xE6, 0x12, 0x94, 0x90, 0x57, 0xD3, 0x35, 0xB1, 0x76, 0xF2, 0x0C, 0x08, 0x8F, 0x4B,
    0xCD, 0x29, 0xAE, 0x6A, 0xEC, 0xE8, 0x9F, 0x36, 0x77, 0xC9, 0xEA, 0x4D, 0x3B, 0x0F, 0x1C, 0x3F, 0x77,
    0xF5, 0xCE, 0xE3, 0x57, 0x1F, 0x7F, 0xFC, 0x67, 0xE3, 0x15, 0x91, 0x56, 0xD2, 0x34, 0x30, 0xB7, 0x73,
    0xF5, 0x09, 0x8E, 0x4A, 0xCC, 0xC8, 0x2F, 0xAB, 0x6D, 0xE9, 0x9E, 0x34, 0x73, 0xC1, 0xF2, 0x75, 0x5B,
    0xF7, 0x24, 0x67, 0x94, 0xE6, 0x65, 0xD3, 0x98, 0x00, 0x00, 0xD7, 0x18, 0x46, 0xD5};

// Lets unique_ptr free a block with OXDeletePointer instead of delete. It is not called for a null
// result, so a failed call needs no special case.
struct PointerDeleter
{
    void operator()(void* pointer) const { OXDeletePointer(pointer); }
};
using Block = std::unique_ptr<uint8_t, PointerDeleter>;

bool PythonPresent()
{
    return std::system("python3 -c 'import zlib' >/dev/null 2>&1") == 0;
}

} // namespace

TEST(OXUtilities, UnPackDataInflatesWhatPythonPacked)
{
    const std::vector<uint8_t> expected = SampleBytes();
    Block unpacked(static_cast<uint8_t*>(
        OXUnPackData(static_cast<int>(expected.size()), SamplePackedByPython, sizeof SamplePackedByPython)));
    ASSERT_NE(unpacked, nullptr);
    EXPECT_EQ(std::memcmp(unpacked.get(), expected.data(), expected.size()), 0);
}

TEST(OXUtilities, UnpackRefusesWrongSizesAndDamagedStreams)
{
    const int size = static_cast<int>(SampleBytes().size());
    std::vector<uint8_t> damaged(SamplePackedByPython, SamplePackedByPython + sizeof SamplePackedByPython);
    // XOR with a non-zero value always changes the byte, so the size and the compressed data stay
    // right and the checksum alone is wrong.
    damaged[damaged.size() - 1] ^= 0x55; // the Adler-32 trailer
    struct Case
    {
        const char* name;
        int unpackedSize;
        const uint8_t* packed;
        int packedSize;
    };
    // The sample inflates to 164 bytes, so 165 asks for one byte too many and 163 leaves no room
    // for the last one. A refused call returns null and leaves the caller nothing to free.
    const Case cases[] = {
        {"short inflation", size + 1, SamplePackedByPython, sizeof SamplePackedByPython},
        {"long inflation", size - 1, SamplePackedByPython, sizeof SamplePackedByPython},
        {"size zero", 0, SamplePackedByPython, sizeof SamplePackedByPython},
        {"negative size", -5, SamplePackedByPython, sizeof SamplePackedByPython},
        {"beyond any deflate ratio", 0x7FFFFFFF, SamplePackedByPython, sizeof SamplePackedByPython},
        {"truncated stream", size, SamplePackedByPython, 40},
        {"damaged checksum", size, damaged.data(), static_cast<int>(damaged.size())},
        {"null data", size, nullptr, 10},
        {"empty data", size, SamplePackedByPython, 0},
    };
    for (const Case& test : cases)
        EXPECT_EQ(OXUnPackData(test.unpackedSize, test.packed, test.packedSize), nullptr) << test.name;
}

TEST(OXUtilities, PackDataRoundTripsAndPythonInflatesIt)
{
    std::vector<uint8_t> data(100000);
    for (size_t index = 0; index < data.size(); ++index)
        data[index] = static_cast<uint8_t>((index * index) >> 7);
    int packedSize = -1;
    Block packed(static_cast<uint8_t*>(OXPackData(data.data(), static_cast<int>(data.size()), packedSize, 6)));
    ASSERT_NE(packed, nullptr);
    ASSERT_GT(packedSize, 0);
    Block unpacked(static_cast<uint8_t*>(OXUnPackData(static_cast<int>(data.size()), packed.get(), packedSize)));
    ASSERT_NE(unpacked, nullptr);
    EXPECT_EQ(std::memcmp(unpacked.get(), data.data(), data.size()), 0);

    if (!PythonPresent())
        GTEST_SKIP() << "python3 with zlib is not installed";
    // Suites run side by side share the temporary folder.
    const std::string unique = std::to_string(getpid());
    const std::string packedPath = testing::TempDir() + "OXUtilitiesPacked" + unique + ".bin";
    const std::string rawPath = testing::TempDir() + "OXUtilitiesRaw" + unique + ".bin";
    // The stream is a temporary, destroyed at the end of the statement, which flushes and closes
    // the file before Python opens it.
    std::ofstream(packedPath, std::ios::binary).write(reinterpret_cast<const char*>(packed.get()), packedSize);
    std::ofstream(rawPath, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                   static_cast<std::streamsize>(data.size()));
    const std::string command = "python3 -c \"import sys, zlib; a = open(sys.argv[1], 'rb').read(); "
                                "b = open(sys.argv[2], 'rb').read(); sys.exit(0 if zlib.decompress(a) == b else 1)\" " +
                                packedPath + " " + rawPath;
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::remove(packedPath.c_str());
    std::remove(rawPath.c_str());
}

TEST(OXUtilities, PackDataOfNothingGivesNullAndSizeZero)
{
    // The 77 is put back before each call to show that a failing call itself sets the size to
    // zero.
    int packedSize = 77;
    EXPECT_EQ(OXPackData("abc", 0, packedSize, 6), nullptr);
    EXPECT_EQ(packedSize, 0);
    packedSize = 77;
    EXPECT_EQ(OXPackData(nullptr, 10, packedSize, 6), nullptr);
    EXPECT_EQ(packedSize, 0);
    packedSize = 77;
    EXPECT_EQ(OXPackData("abc", 3, packedSize, 42), nullptr) << "an invalid level fails";
    EXPECT_EQ(packedSize, 0);
}

TEST(OXUtilities, ComputeDataCRCIsTheStandardAdler32)
{
    const std::vector<uint8_t> bytes = SampleBytes();
    const int size = static_cast<int>(bytes.size());
    // From start value 1 the low half is 1 + 97 + 98 + 99 = 295 = 0x127, and the high half sums
    // the running values 98 + 196 + 295 = 589 = 0x24D.
    EXPECT_EQ(OXComputeDataCRC("abc", 3, 1), 0x024D0127u);
    // python3: zlib.adler32(data, 0) and zlib.adler32(data, 1)
    EXPECT_EQ(OXComputeDataCRC(bytes.data(), size, 0), 0xD67446D4u);
    // Raising the start value by one adds 1 to the low half. The high half adds up the low one
    // after each of the 164 bytes, so it grows by 0xA4: 0xD674 becomes 0xD718.
    EXPECT_EQ(OXComputeDataCRC(bytes.data(), size, 1), 0xD71846D5u);
    const uint32_t first = OXComputeDataCRC(bytes.data(), 50, 1);
    EXPECT_EQ(OXComputeDataCRC(bytes.data() + 50, size - 50, first), 0xD71846D5u) << "continued from a start value";
    // Null data yields 1, the Adler-32 start value, and not the 5 passed in.
    EXPECT_EQ(OXComputeDataCRC(nullptr, 10, 5), 1u);
}

TEST(OXUtilities, StringHelpersChangeOnlyAsciiLetters)
{
    // The exclamation mark ends the hex escape; a letter from a to f there would be read as part
    // of it. The two bytes above 0x7F have to pass through both conversions unchanged.
    char text[] = "aZ09_-\xC3\xA9!mQ";
    EXPECT_EQ(OXStrupr(text), text);
    EXPECT_STREQ(text, "AZ09_-\xC3\xA9!MQ");
    EXPECT_STREQ(OXStrlwr(text), "az09_-\xC3\xA9!mq");
    EXPECT_EQ(OXStrupr(nullptr), nullptr);
    EXPECT_EQ(OXStrlwr(nullptr), nullptr);

    char* copy = OXStrdup("copied");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "copied");
    OXDeletePointer(copy);
    EXPECT_EQ(OXStrdup(nullptr), nullptr);
    OXDeletePointer(nullptr);
    EXPECT_EQ(OXConvertEndian32(0x12345678u), 0x12345678u);
    EXPECT_EQ(OXConvertEndian16(0x1234), 0x1234);
}

TEST(OXUtilities, CopyBitmapPropertiesCopiesTheStatedSize)
{
    struct Extended
    {
        OXBitmapProperties base;
        int32_t readerField[4];
    } extended;
    // The copy goes by this field, not by the type, so the larger struct's size takes readerField
    // along. Its last element would be lost in a copy of the base alone.
    extended.base.m_Size = sizeof(Extended);
    extended.base.m_ReaderGuid = OXGUID(3, 4);
    std::memcpy(extended.base.m_Ext, "tga", 4);
    extended.readerField[3] = 99;
    auto* copy = OXCopyBitmapProperties(&extended.base);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy, &extended, sizeof extended), 0);
    OXDeletePointer(copy);

    for (int size : {0, -1, 87, 256, 1000}) {
        OXBitmapProperties properties;
        properties.m_Size = size;
        EXPECT_EQ(OXCopyBitmapProperties(&properties), nullptr) << size;
    }
    EXPECT_EQ(OXCopyBitmapProperties(nullptr), nullptr);
}
