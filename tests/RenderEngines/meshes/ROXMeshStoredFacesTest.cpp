/*
 * Checks ReadStoredFaces against a plain word-by-word parse of the same packed face records. A
 * fixed-seed generator makes 3000 sections of varying size, stride and damage. Both parsers start
 * from identical output buffers, and their return values, corners, materials and untouched face
 * fields are then compared. The reference parse sets the rules: a bad corner becomes vertex 0, a
 * bad material becomes group 0, and either one makes the result true.
 */
#include <gtest/gtest.h>

#include "ROXMesh.h"
#include "ROXMeshStoredFaces.h"

#include <random>
#include <vector>

namespace {

// The face parse as it stood: every face taken apart word by word.
bool OldReadStoredFaces(const uint32_t* words, int stride, int faceCount, int vertexCount, const int32_t* entries,
                        int entryCount, int groupCount, uint16_t* indices, OXMeshFace* faces)
{
    // A negative entryCount means no table, the same as 0. Without the clamp, -1 would turn into
    // 4,294,967,295 and each material would be looked up.
    const uint32_t mapped = entryCount >= 0 ? static_cast<uint32_t>(entryCount) : 0u;
    const uint32_t vertices = static_cast<uint32_t>(vertexCount);
    const uint32_t groups = static_cast<uint32_t>(groupCount);
    bool outside = false;
    for (int face = 0; face < faceCount; ++face) {
        // A face is two words: corners 0 and 1 in the low and high half of the first, corner 2 and
        // the material in the second. 0x00020001 and 0x00030004 give corners 1, 2, 4 and material
        // 3. With a stride of 0 every face reads the same two words.
        const uint32_t first = words[stride * face];
        const uint32_t second = words[stride * face + 1];
        const uint32_t corner0 = first & 0xFFFF;
        const uint32_t corner1 = first >> 16;
        const uint32_t corner2 = second & 0xFFFF;
        outside |= (corner0 >= vertices) | (corner1 >= vertices) | (corner2 >= vertices);
        indices[3 * face] = static_cast<uint16_t>(corner0 < vertices ? corner0 : 0u);
        indices[3 * face + 1] = static_cast<uint16_t>(corner1 < vertices ? corner1 : 0u);
        indices[3 * face + 2] = static_cast<uint16_t>(corner2 < vertices ? corner2 : 0u);
        uint32_t material = second >> 16;
        // A material past the table is taken directly as a group number. A negative entry becomes
        // a huge unsigned value, which the group check below rejects.
        if (material < mapped)
            material = static_cast<uint32_t>(entries[material]);
        const bool noGroup = material >= groups;
        outside |= noGroup;
        faces[face].MaterialIndex = static_cast<uint16_t>(noGroup ? 0u : material);
    }
    return outside;
}

} // namespace

// Random sections, mostly sound (the quick path) and some with a corner or
// a material out of range, a table or none, a stride of 0: the corners, the
// materials, the report of damage and the untouched parts of each face must
// be those of the old parse.
TEST(ROXMeshStoredFacesTest, SectionsParseAsTheWordByWordParse)
{
    // Corners have 16 bits, so with 65535 vertices only the value 65535 is out of range, and with
    // 65536 or more none is.
    constexpr int VertexCounts[] = { 0, 1, 2, 7, 300, 65535, 65536, 70000 };
    std::mt19937 random(72);
    for (int round = 0; round < 3000; ++round) {
        // The first 50 rounds cycle through 0 to 4 faces, so empty and tiny sections are sure to
        // occur.
        const int faceCount = round < 50 ? round % 5 : static_cast<int>(random() % 200);
        const int vertexCount = VertexCounts[random() % std::size(VertexCounts)];
        const int groupCount = static_cast<int>(random() % 4);
        const int entryCount = static_cast<int>(random() % 6) - 1;
        const int stride = random() % 8 == 0 ? 0 : 2;
        const int damage = static_cast<int>(random() % 4); // 0: none, else one in 30 values wild
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << faceCount << " faces, " << vertexCount
                                        << " vertices, " << groupCount << " groups, " << entryCount
                                        << " entries, stride " << stride << ", damage " << damage);
        auto value = [&](uint32_t limit) -> uint32_t {
            if (damage && random() % 30 == 0)
                return static_cast<uint32_t>(random() % 65536);
            return limit > 0 ? static_cast<uint32_t>(random() % limit) : 0u;
        };
        const uint32_t vertexLimit = static_cast<uint32_t>(std::min(vertexCount, 65536));
        const uint32_t materialLimit = entryCount > 0 ? static_cast<uint32_t>(entryCount) : groupCount;
        std::vector<uint32_t> words(2 * static_cast<size_t>(std::max(faceCount, 1)));
        for (int face = 0; face < faceCount; ++face) {
            words[2 * face] = value(vertexLimit) | (value(vertexLimit) << 16);
            words[2 * face + 1] = value(vertexLimit) | (value(materialLimit) << 16);
        }
        // The extra slot keeps the table non-empty even when entryCount is -1 or 0.
        std::vector<int32_t> entries(static_cast<size_t>(std::max(entryCount, 0)) + 1);
        // Half the tables map each entry to itself, as a save of distinct materials writes them.
        const bool identity = random() % 2 == 0;
        // A mapped value can reach groupCount + 1, so a sound entry number may still lead to a
        // missing group.
        for (size_t entry = 0; entry < entries.size(); ++entry)
            entries[entry] = identity ? static_cast<int32_t>(entry) : static_cast<int32_t>(random() % (groupCount + 2));

        // Two guard values follow the last corner; comparing whole vectors shows a write past the
        // end.
        std::vector<uint16_t> indices(3 * static_cast<size_t>(faceCount) + 2, 0xBEEF);
        std::vector<uint16_t> expectedIndices = indices;
        std::vector<OXMeshFace> faces(static_cast<size_t>(faceCount));
        for (int face = 0; face < faceCount; ++face) {
            // Normal and ChannelMask get values that differ by face, so a parser that overwrites
            // or shifts them is noticed.
            faces[face].Normal = NuVector(static_cast<float>(face), 2.0f, 3.0f);
            faces[face].MaterialIndex = 0xABCD;
            faces[face].ChannelMask = static_cast<uint16_t>(face);
        }
        std::vector<OXMeshFace> expectedFaces = faces;

        const bool outside = ReadStoredFaces(words.data(), stride, faceCount, vertexCount, entries.data(), entryCount,
                                             groupCount, indices.data(), faces.data());
        const bool expectedOutside =
            OldReadStoredFaces(words.data(), stride, faceCount, vertexCount, entries.data(), entryCount, groupCount,
                               expectedIndices.data(), expectedFaces.data());
        EXPECT_EQ(outside, expectedOutside);
        EXPECT_EQ(indices, expectedIndices);
        for (int face = 0; face < faceCount; ++face) {
            EXPECT_EQ(faces[face].MaterialIndex, expectedFaces[face].MaterialIndex) << "face " << face;
            EXPECT_EQ(faces[face].ChannelMask, expectedFaces[face].ChannelMask) << "face " << face;
            EXPECT_EQ(faces[face].Normal.x, expectedFaces[face].Normal.x) << "face " << face;
        }
    }
}
