#include "OXJpegCodec.h"

#include "OXUtilities.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A scan naming a Huffman table the stream never defines is refused: the
// decoder would read that table from memory it never initialised.
TEST(OXJpegCodecTest, AScanNamingAnUndefinedTableIsRefused)
{
    std::vector<uint8_t> plane(16 * 16);
    for (size_t index = 0; index < plane.size(); ++index)
        plane[index] = static_cast<uint8_t>(index * 7);
    int size = 0;
    uint8_t* encoded = EncodePlaneJpeg(plane.data(), 16, 16, 90, size);
    ASSERT_NE(encoded, nullptr);
    std::vector<uint8_t> stream(encoded, encoded + size);
    OXDeletePointer(encoded);

    uint8_t* decoded = DecodePlaneJpeg(stream.data(), size, 16, 16);
    EXPECT_NE(decoded, nullptr);
    OXDeletePointer(decoded);

    size_t scan = 2;
    while (scan + 1 < stream.size() && !(stream[scan] == 0xFF && stream[scan + 1] == 0xDA))
        ++scan;
    ASSERT_LT(scan + 6, stream.size());
    // The first component's table selectors: DC and AC table 3, never defined.
    stream[scan + 6] = 0x33;
    EXPECT_EQ(DecodePlaneJpeg(stream.data(), size, 16, 16), nullptr);
}

} // namespace
