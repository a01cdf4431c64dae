/*
 * Holds the vectorised normal routines to a plain scalar rebuild, value for value, on random
 * meshes full of awkward numbers. The scalar functions run in a chain: face normals from corners,
 * sums per vertex from face normals, then normalised vectors or a total difference from the stored
 * normals. The first tests call the lane routines directly, with wide lanes allowed and then
 * forbidden. The later ones go through saving and loading a mesh, where the same difference
 * decides whether normals are written or rebuilt. The lane switch is shared state, so the tests
 * that change it set it back.
 */
#include <gtest/gtest.h>

#include "OXMeshVertex.h"
#include "ROXMesh.h"
#include "ROXMeshFixture.h"
#include "ROXMeshNormals.h"
#include "ROXMeshStoredFaces.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// The one-at-a-time rebuild the lanes must reproduce, kept as it was.
namespace scalar {

// Compared with the squared length, so vectors shorter than about 0.000345 are returned as they
// came.
constexpr float NormalizeThreshold = 1.1920929e-7f;

NuVector Normalized(const NuVector& vector)
{
    const float squared = vector.x * vector.x + vector.y * vector.y + vector.z * vector.z;
    // A NaN fails this comparison and goes on to the arithmetic, which keeps it NaN.
    if (squared <= NormalizeThreshold)
        return vector;
    const float estimate = 1.0f / std::sqrt(squared);
    // One Newton step on the reciprocal square root. For a squared length of 4 the estimate is 0.5
    // and the factor 1.5 - 0.5 x 4 x 0.25 = 1, leaving 0.5. If the squared length overflows to
    // infinity, the estimate is 0 and infinity times 0 makes the result NaN. The order of
    // operations matters, because the lanes are compared with it bit for bit.
    return vector * (estimate * (1.5f - 0.5f * squared * estimate * estimate));
}

NuVector Cross(const NuVector& a, const NuVector& b)
{
    return NuVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

void FaceNormals(std::vector<OXMeshFace>& faces, const std::vector<uint16_t>& indices,
                 const std::vector<OXMeshVertex>& vertices)
{
    const int vertexCount = static_cast<int>(vertices.size());
    for (size_t face = 0; face < faces.size(); ++face) {
        const uint16_t* corners = &indices[3 * face];
        // A single corner past the end zeroes the whole normal, so the face adds nothing to its
        // valid corners either.
        if (corners[0] >= vertexCount || corners[1] >= vertexCount || corners[2] >= vertexCount) {
            faces[face].Normal = NuVector(0.0f, 0.0f, 0.0f);
            continue;
        }
        const NuVector& p0 = vertices[corners[0]].Position;
        const NuVector n = Cross(vertices[corners[1]].Position - p0, vertices[corners[2]].Position - p0);
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // Multiplies by the reciprocal instead of dividing, which can round differently. The
        // product is kept as it is when its length is zero or NaN; with a zero length its
        // components may still be tiny nonzero numbers whose squares vanished.
        faces[face].Normal = length > 0.0f ? n * (1.0f / length) : n;
    }
}

// Adds unit normals, so a large face weighs no more than a small one, and a face that names a
// vertex twice counts twice there. Additions follow face and corner order, on which the rounding
// of the sums depends.
std::vector<NuVector> Sums(const std::vector<OXMeshFace>& faces, const std::vector<uint16_t>& indices, int vertexCount)
{
    std::vector<NuVector> sums(vertexCount, NuVector(0.0f, 0.0f, 0.0f));
    for (size_t face = 0; face < faces.size(); ++face)
        for (int corner = 0; corner < 3; ++corner) {
            const int vertex = indices[3 * face + corner];
            if (vertex < vertexCount)
                sums[vertex] += faces[face].Normal;
        }
    return sums;
}

float Difference(const std::vector<NuVector>& sums, const std::vector<OXMeshVertex>& vertices)
{
    float difference = 0.0f;
    for (size_t index = 0; index < vertices.size(); ++index) {
        // Both sides are normalised first, so a stored normal that differs just in length hardly
        // adds to the total. One NaN component anywhere makes the whole total NaN.
        const NuVector delta = Normalized(sums[index]) - Normalized(vertices[index].Normal);
        difference += std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
    }
    return difference;
}

} // namespace scalar

// Comparing bit patterns tells 0 from -0 and one NaN payload from another, which the float
// comparison cannot do.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

float FromBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Coordinates that reach every branch of the formulas: whole numbers (exact
// ties, degenerate and repeated corners), ordinary reals, magnitudes whose
// products overflow or vanish, zeros of both signs, infinities and NaNs of
// several payloads.
float Coordinate(std::mt19937& random)
{
    static const float Specials[] = { 0.0f,
                                      -0.0f,
                                      1.0f,
                                      -1.0f,
                                      std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::quiet_NaN(),
                                      FromBits(0xFFC00000u),
                                      FromBits(0x7FC12345u),
                                      FromBits(0xFF800001u),
                                      1e30f,
                                      -3e25f,
                                      1e-30f,
                                      1e-20f,
                                      std::numeric_limits<float>::denorm_min(),
                                      std::numeric_limits<float>::max() };
    // Of sixteen kinds, five give whole numbers from -4 to 4, seven ordinary reals, two very small
    // reals and two an entry of the table.
    const int kind = static_cast<int>(random() % 16);
    if (kind < 5)
        return static_cast<float>(static_cast<int>(random() % 9) - 4);
    if (kind < 12)
        return std::uniform_real_distribution<float>(-100.0f, 100.0f)(random);
    if (kind < 14)
        return std::uniform_real_distribution<float>(-1e-3f, 1e-3f)(random);
    return Specials[random() % (sizeof(Specials) / sizeof(Specials[0]))];
}

// Plain arrays in the shape the scalar functions take, with three entries of Indices for each
// face.
struct RandomMesh
{
    std::vector<OXMeshVertex> Vertices;
    std::vector<uint16_t> Indices;
    int FaceCount = 0;
};

// Faces over a small pool of corners share vertices; a few name vertices
// past the end, as a damaged file or an edit before the vertex count grows
// leaves them.
RandomMesh MakeRandomMesh(std::mt19937& random, int vertexCount, int faceCount, bool allFinite)
{
    RandomMesh mesh;
    mesh.Vertices.resize(vertexCount);
    for (OXMeshVertex& vertex : mesh.Vertices) {
        auto coordinate = [&] {
            return allFinite ? std::uniform_real_distribution<float>(-10.0f, 10.0f)(random) : Coordinate(random);
        };
        vertex.Position = NuVector(coordinate(), coordinate(), coordinate());
        vertex.Normal = NuVector(coordinate(), coordinate(), coordinate());
        // Random bit patterns, NaNs included, so that a routine disturbing the texture coordinates
        // beside the normal would be noticed.
        vertex.U = FromBits(static_cast<uint32_t>(random()));
        vertex.V = FromBits(static_cast<uint32_t>(random()));
    }
    mesh.FaceCount = faceCount;
    // Corners are drawn from the first few vertices up to a random limit, and a small limit makes
    // many faces share a vertex. With no vertices the limit is 1, which avoids a remainder by
    // zero; the index 0 it yields is then itself past the end.
    const int pool = vertexCount > 0 ? 1 + static_cast<int>(random() % vertexCount) : 1;
    for (int corner = 0; corner < 3 * faceCount; ++corner) {
        // Out of 40 kinds, 0 names one of the three numbers just past the end (10, 11 or 12 for
        // ten vertices) and 1 names the largest 16-bit number. Kinds 2 to 4 repeat the previous
        // corner of the same face and so make it degenerate; the first corner of a face has none
        // to repeat.
        const int kind = static_cast<int>(random() % 40);
        int index = static_cast<int>(random() % pool);
        if (kind == 0)
            index = vertexCount + static_cast<int>(random() % 3);
        else if (kind == 1)
            index = 65535;
        else if (kind < 5 && corner % 3)
            index = mesh.Indices[corner - 1];
        // With 65536 vertices the numbers past the end wrap to 0, 1 or 2 and name real vertices.
        mesh.Indices.push_back(static_cast<uint16_t>(index));
    }
    return mesh;
}

// The same bits, or NaN on both sides: x86 passes on the first operand's NaN
// when both are NaN, and which operand comes first in the scalar code is the
// compiler's choice, made afresh wherever it is compiled.
bool SameValue(float actual, float expected)
{
    return Bits(actual) == Bits(expected) || (std::isnan(actual) && std::isnan(expected));
}

void ExpectSameValues(const NuVector& actual, const NuVector& expected, const char* what, size_t index)
{
    // The bits are printed too, since two floats can look the same in decimal and still differ.
    EXPECT_TRUE(SameValue(actual.x, expected.x) && SameValue(actual.y, expected.y) && SameValue(actual.z, expected.z))
        << what << " " << index << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ") bits " << std::hex
        << Bits(actual.x) << " " << Bits(actual.y) << " " << Bits(actual.z) << ", expected (" << expected.x << ", "
        << expected.y << ", " << expected.z << ") bits " << Bits(expected.x) << " " << Bits(expected.y) << " "
        << Bits(expected.z);
}

// Stricter than ExpectSameValues: meant for data that is copied and not computed, where even a NaN
// must keep its payload.
void ExpectSameBits(const NuVector& actual, const NuVector& expected, const char* what, size_t index)
{
    EXPECT_TRUE(Bits(actual.x) == Bits(expected.x) && Bits(actual.y) == Bits(expected.y) &&
                Bits(actual.z) == Bits(expected.z))
        << what << " " << index;
}

} // namespace

TEST(ROXMeshNormalsTest, LanesGiveTheScalarRebuildToTheBit)
{
    for (const bool wide : { true, false }) {
        SCOPED_TRACE(wide ? "eight lanes where the processor has them" : "four lanes");
        AllowWideMeshNormalLanes(wide);
        // Seeded inside the loop, so both lane widths work on the same meshes.
        std::mt19937 random(72);
        for (int round = 0; round < 1500; ++round) {
            // The first 40 rounds stay tiny, with 0 to 8 vertices and 0 to 9 faces. They cover
            // empty arrays and counts too small to fill a set of lanes.
            const int vertexCount = round < 40 ? round % 9 : 1 + static_cast<int>(random() % 200);
            const int faceCount = round < 40 ? round / 4 : static_cast<int>(random() % 300);
            const bool allFinite = round % 5 == 0;
            SCOPED_TRACE(testing::Message()
                         << "round " << round << ", " << vertexCount << " vertices, " << faceCount << " faces");
            RandomMesh mesh = MakeRandomMesh(random, vertexCount, faceCount, allFinite);

            std::vector<OXMeshFace> expectedFaces(faceCount);
            scalar::FaceNormals(expectedFaces, mesh.Indices, mesh.Vertices);
            const std::vector<NuVector> expectedSums = scalar::Sums(expectedFaces, mesh.Indices, vertexCount);
            const float expectedDifference = scalar::Difference(expectedSums, mesh.Vertices);

            // Material and mask lie beside the normal: they must survive.
            std::vector<OXMeshFace> faces(faceCount);
            for (int face = 0; face < faceCount; ++face) {
                // The normals start as a NaN and two odd numbers, which must all be overwritten.
                // The mask differs from face to face, so a write landing on a neighbour would
                // show.
                faces[face].Normal = NuVector(FromBits(0x7F811111u), 5.0f, -5.0f);
                faces[face].MaterialIndex = static_cast<uint16_t>(face);
                faces[face].ChannelMask = static_cast<uint16_t>(0xA000 + face);
            }
            ComputeMeshFaceNormals(faces.data(), mesh.Indices.data(), faceCount, mesh.Vertices.data(), vertexCount);
            for (int face = 0; face < faceCount; ++face) {
                ExpectSameValues(faces[face].Normal, expectedFaces[face].Normal, "face", face);
                EXPECT_EQ(faces[face].MaterialIndex, static_cast<uint16_t>(face));
                EXPECT_EQ(faces[face].ChannelMask, static_cast<uint16_t>(0xA000 + face));
            }

            std::vector<OXMeshFace> summedFaces(faceCount);
            std::vector<OXMeshNormalSum> sums(vertexCount);
            // Starting from 9 shows that the routine clears the sums itself; a vertex without
            // faces is expected to end at zero.
            for (OXMeshNormalSum& sum : sums)
                sum.x = sum.y = sum.z = 9.0f;
            ComputeMeshFaceNormalsAndSums(summedFaces.data(), mesh.Indices.data(), faceCount, mesh.Vertices.data(),
                                          vertexCount, sums.data());
            for (int face = 0; face < faceCount; ++face)
                ExpectSameValues(summedFaces[face].Normal, expectedFaces[face].Normal, "summed face", face);
            for (int vertex = 0; vertex < vertexCount; ++vertex)
                ExpectSameValues(NuVector(sums[vertex].x, sums[vertex].y, sums[vertex].z), expectedSums[vertex], "sum",
                                 vertex);

            // Measured against the stored normals of the source mesh, which is why the normalising
            // step below works on a copy.
            const float difference = SumMeshNormalDifferences(sums.data(), mesh.Vertices.data(), vertexCount);
            EXPECT_TRUE(SameValue(difference, expectedDifference)) << difference << " against " << expectedDifference;

            std::vector<OXMeshVertex> normalized = mesh.Vertices;
            NormalizeMeshNormalSums(sums.data(), normalized.data(), vertexCount);
            for (int vertex = 0; vertex < vertexCount; ++vertex) {
                ExpectSameValues(normalized[vertex].Normal, scalar::Normalized(expectedSums[vertex]), "vertex", vertex);
                // Normalising may touch nothing but the normal: position and texture coordinates
                // must come through with their exact bits.
                ExpectSameBits(normalized[vertex].Position, mesh.Vertices[vertex].Position, "position", vertex);
                EXPECT_EQ(Bits(normalized[vertex].U), Bits(mesh.Vertices[vertex].U));
                EXPECT_EQ(Bits(normalized[vertex].V), Bits(mesh.Vertices[vertex].V));
            }
        }
    }
    // Allows wide lanes again, since the switch would otherwise stay off for tests that run later
    // in the same process.
    AllowWideMeshNormalLanes(true);
}

// Faces sections taken apart with their normals in one pass: where every
// corner names a vertex (and every material a group, unless the table maps
// them) the corners, materials, masks, damage, face normals and sums are
// those of the parse followed by the scalar rebuild; elsewhere the pass
// declines. Counts reach every tail of eight and vertex numbers past 32767.
TEST(ROXMeshNormalsTest, StoredFacesReadWithTheirNormalsGiveTheParseAndTheScalarRebuild)
{
    // Counts above 32767, where vertex numbers compared as signed 16-bit values would turn
    // negative. With 65536 vertices no 16-bit corner can be out of range.
    constexpr int LargeVertexCounts[] = { 32769, 40000, 65536 };
    std::mt19937 random(7200);
    for (const bool wide : { true, false }) {
        AllowWideMeshNormalLanes(wide);
        for (int round = 0; round < 600; ++round) {
            const int vertexCount = round % 50 == 7 ? LargeVertexCounts[random() % 3]
                                    : round < 40    ? round % 3
                                                    : 1 + static_cast<int>(random() % 200);
            // In the first 40 rounds the face count is the round number, so each remainder after
            // division by eight turns up, with no more than two vertices outside the large case.
            const int faceCount = round < 40 ? round : static_cast<int>(random() % 300);
            const int groupCount = static_cast<int>(random() % 4);
            // Ranges from -1 to 3, so an absent and an empty table are tried as well.
            const int entryCount = static_cast<int>(random() % 5) - 1;
            const bool identity = random() % 2 == 0;
            const bool mended = round % 3 != 0;
            SCOPED_TRACE(testing::Message()
                         << (wide ? "eight lanes, " : "four lanes, ") << "round " << round << ": " << vertexCount
                         << " vertices, " << faceCount << " faces, " << groupCount << " groups, " << entryCount
                         << " entries" << (identity ? " mapping to themselves" : ""));
            RandomMesh mesh = MakeRandomMesh(random, vertexCount, faceCount, round % 4 == 0);
            // Two rounds in three fold the corners into range so that the pass has sections to
            // accept; the others keep corners that may make it decline. The maximum with 1 avoids
            // a remainder by zero when there are no vertices.
            if (mended)
                for (uint16_t& corner : mesh.Indices)
                    corner = static_cast<uint16_t>(corner % std::max(vertexCount, 1));
            // One element more than the count keeps the array from being empty, so there is a
            // valid pointer to pass even when the count is -1 or 0.
            std::vector<int32_t> entries(static_cast<size_t>(std::max(entryCount, 0)) + 1);
            for (size_t entry = 0; entry < entries.size(); ++entry)
                entries[entry] = identity ? static_cast<int32_t>(entry) : static_cast<int32_t>(random() % 5);
            const uint32_t materialLimit = static_cast<uint32_t>(std::max({ groupCount, entryCount, 1 }));
            std::vector<uint32_t> words(2 * static_cast<size_t>(faceCount) + 1);
            for (int face = 0; face < faceCount; ++face) {
                // Most materials fall below the larger of the two counts, and about one in fifty
                // is an arbitrary 16-bit number that usually names nothing.
                const uint32_t material =
                    random() % 50 == 0 ? static_cast<uint32_t>(random() % 65536) : random() % materialLimit;
                // A face takes two words: corners 0 and 1 in the low and high halves of the first,
                // corner 2 and the material in those of the second. Corners 1, 2, 3 with material
                // 4 give 0x00020001 and 0x00040003.
                words[2 * face] = mesh.Indices[3 * face] | (static_cast<uint32_t>(mesh.Indices[3 * face + 1]) << 16);
                words[2 * face + 1] = mesh.Indices[3 * face + 2] | (material << 16);
            }
            // A table maps when some entry differs from its own position: {0, 1} does not, {0, 2}
            // does. An empty or absent table leaves this false.
            bool maps = false;
            for (int entry = 0; entry < entryCount; ++entry)
                maps = maps || entries[entry] != entry;
            // Predicts whether the pass accepts the section. Raw material numbers are held to the
            // group count only when the table does not map them.
            bool inRange = faceCount > 0 && vertexCount > 0 && groupCount > 0;
            for (int face = 0; face < faceCount; ++face)
                inRange = inRange && mesh.Indices[3 * face] < vertexCount && mesh.Indices[3 * face + 1] < vertexCount &&
                          mesh.Indices[3 * face + 2] < vertexCount &&
                          (maps || (words[2 * face + 1] >> 16) < static_cast<uint32_t>(groupCount));

            // Four extra entries with a fixed pattern follow the corners. The comparison further
            // down covers them too, so a write past the last corner shows up as a mismatch.
            std::vector<uint16_t> expectedIndices(3 * static_cast<size_t>(faceCount) + 4, 0xBEEF);
            std::vector<OXMeshFace> expectedFaces(static_cast<size_t>(faceCount));
            for (int face = 0; face < faceCount; ++face) {
                expectedFaces[face].Normal = NuVector(FromBits(0x7F811111u), 5.0f, -5.0f);
                expectedFaces[face].MaterialIndex = 0xABCD;
                expectedFaces[face].ChannelMask = static_cast<uint16_t>(0xA000 + face);
            }
            // Copied before the parse below fills the expected arrays, so that both readers start
            // from the same contents.
            std::vector<uint16_t> indices = expectedIndices;
            std::vector<OXMeshFace> faces = expectedFaces;
            const bool expectedOutside =
                ReadStoredFaces(words.data(), 2, faceCount, vertexCount, entries.data(), entryCount, groupCount,
                                expectedIndices.data(), expectedFaces.data());
            // Runs after the parse, because the normals are built from the corners as they were
            // read and not from those in the words.
            scalar::FaceNormals(expectedFaces,
                                std::vector<uint16_t>(expectedIndices.begin(), expectedIndices.begin() + 3 * faceCount),
                                mesh.Vertices);
            const std::vector<NuVector> expectedSums = scalar::Sums(expectedFaces, expectedIndices, vertexCount);

            for (const bool withSums : { true, false }) {
                SCOPED_TRACE(withSums ? "with sums" : "without sums");
                std::vector<uint16_t> readIndices = indices;
                std::vector<OXMeshFace> readFaces = faces;
                std::vector<OXMeshNormalSum> sums(static_cast<size_t>(vertexCount));
                for (OXMeshNormalSum& sum : sums)
                    sum.x = sum.y = sum.z = 9.0f;
                bool outside = false;
                const bool read = ReadStoredFacesWithNormals(words.data(), faceCount, mesh.Vertices.data(), vertexCount,
                                                             StoredMaterialMap(entries.data(), entryCount, groupCount),
                                                             readIndices.data(), readFaces.data(),
                                                             withSums ? sums.data() : nullptr, outside);
                // Acceptance is expected when wide lanes are allowed and every number is in range.
                // After a refusal the outputs have no expected contents, so nothing more is
                // compared.
                EXPECT_EQ(read, wide && inRange);
                if (!read)
                    continue;
                EXPECT_EQ(readIndices, expectedIndices);
                EXPECT_EQ(outside, expectedOutside);
                for (int face = 0; face < faceCount; ++face) {
                    ExpectSameValues(readFaces[face].Normal, expectedFaces[face].Normal, "face", face);
                    EXPECT_EQ(readFaces[face].MaterialIndex, expectedFaces[face].MaterialIndex) << "face " << face;
                    EXPECT_EQ(readFaces[face].ChannelMask, expectedFaces[face].ChannelMask) << "face " << face;
                }
                // A null sums pointer asks for the face normals alone, and then there are no sums
                // to check.
                if (withSums)
                    for (int vertex = 0; vertex < vertexCount; ++vertex)
                        ExpectSameValues(NuVector(sums[vertex].x, sums[vertex].y, sums[vertex].z), expectedSums[vertex],
                                         "sum", vertex);
            }
            // One bad round is enough to study; stopping here keeps a single fault from filling
            // the log with hundreds of rounds.
            if (testing::Test::HasFailure())
                break;
        }
    }
    AllowWideMeshNormalLanes(true);
}

// Adds helpers that turn chunks into bytes and back, so that saves can be compared as a whole and
// loads start from a fresh chunk and not from the one just written.
class ROXMeshNormalsRoundTripTest : public ROXMeshFixture
{
protected:
    static std::vector<uint8_t> Bytes(OXStateChunk* chunk)
    {
        // The call with a null buffer returns the size, and the second call fills a buffer of that
        // size.
        std::vector<uint8_t> bytes(static_cast<size_t>(chunk->ConvertToBuffer(nullptr)));
        chunk->ConvertToBuffer(bytes.data());
        return bytes;
    }

    // The caller owns the returned chunk and has to release it with DeleteOXStateChunk.
    static OXStateChunk* FromBytes(const std::vector<uint8_t>& bytes)
    {
        OXStateChunk* chunk = CreateOXStateChunk(0);
        EXPECT_TRUE(chunk->ConvertFromBuffer(bytes.data(), static_cast<int>(bytes.size())));
        return chunk;
    }

    static uint32_t VertexSaveFlags(const std::vector<uint8_t>& bytes)
    {
        OXStateChunk* chunk = FromBytes(bytes);
        chunk->StartRead();
        uint32_t flags = 0xFFFFFFFFu;
        // The flags are the second value of the section, after an integer that is skipped, hence
        // the minimum of 8 bytes. When the section is missing or shorter, the result keeps all its
        // bits set.
        if (chunk->SeekIdentifierAndReturnSize(0x20000) >= 8) {
            chunk->ReadInt();
            flags = chunk->ReadDword();
        }
        DeleteOXStateChunk(chunk);
        return flags;
    }

    // The mesh's arrays as the scalar rebuild takes them.
    static RandomMesh ArraysOf(ROXMesh* mesh)
    {
        // Texture coordinates are not fetched, as the scalar functions never look at them.
        RandomMesh arrays;
        arrays.Vertices.resize(mesh->GetVertexCount());
        for (int vertex = 0; vertex < mesh->GetVertexCount(); ++vertex) {
            mesh->GetVertexPosition(vertex, &arrays.Vertices[vertex].Position);
            mesh->GetVertexNormal(vertex, &arrays.Vertices[vertex].Normal);
        }
        arrays.FaceCount = mesh->GetFaceCount();
        for (int face = 0; face < arrays.FaceCount; ++face) {
            int corners[3] = { 0, 0, 0 };
            mesh->GetFaceVertexIndex(face, &corners[0], &corners[1], &corners[2]);
            for (int corner : corners)
                arrays.Indices.push_back(static_cast<uint16_t>(corner));
        }
        return arrays;
    }
};

// Random meshes through the mesh itself: the save leaves out the normals
// exactly when the scalar rebuild gives back the stored ones, the load
// rebuilds what the scalar rebuild gives from the loaded arrays, and saving
// what was loaded writes the same bytes again.
TEST_F(ROXMeshNormalsRoundTripTest, SaveAndLoadDecideAndRebuildAsTheScalarRebuild)
{
    std::mt19937 random(7272);
    for (int round = 0; round < 120; ++round) {
        // At least one vertex, because the mean difference below divides by this count.
        const int vertexCount = 1 + static_cast<int>(random() % 120);
        const int faceCount = static_cast<int>(random() % 160);
        const bool allFinite = round % 2 == 0;
        SCOPED_TRACE(testing::Message() << "round " << round);
        RandomMesh source = MakeRandomMesh(random, vertexCount, faceCount, allFinite);
        ROXMesh* mesh = NewMesh();
        mesh->SetVertexCount(vertexCount);
        mesh->SetFaceCount(faceCount);
        for (int face = 0; face < faceCount; ++face)
            mesh->SetFaceVertexIndex(face, source.Indices[3 * face], source.Indices[3 * face + 1],
                                     source.Indices[3 * face + 2]);
        // Half the meshes keep rebuilt normals, the others their own.
        if (round % 4 < 2) {
            for (int vertex = 0; vertex < vertexCount; ++vertex)
                mesh->SetVertexPosition(vertex, &source.Vertices[vertex].Position);
            // These rounds store what the mesh itself builds, so their normals should agree with a
            // rebuild. The other rounds store random normals, which usually do not.
            mesh->BuildNormals();
        }
        for (int vertex = 0; vertex < vertexCount; ++vertex) {
            mesh->SetVertexPosition(vertex, &source.Vertices[vertex].Position);
            if (round % 4 >= 2)
                mesh->SetVertexNormal(vertex, &source.Vertices[vertex].Normal);
            // Every third round gives all vertices one colour; the others draw an opaque colour
            // per vertex.
            mesh->SetVertexColor(vertex, round % 3 ? 0xFF000000u | static_cast<uint32_t>(random()) : 0xFF336699u);
            mesh->SetVertexTextureCoordinates(vertex, static_cast<float>(vertex % 5), 0.5f);
        }
        // With the flag cleared, the save cannot go by a note that the normals were built, and the
        // expected choice rests on the measured difference.
        mesh->SetFlags(mesh->GetFlags() & ~OX_MESH_NORMALS_BUILT);

        // Read back from the mesh before the save, so the expectation starts from what the mesh
        // really holds.
        RandomMesh saved = ArraysOf(mesh);
        std::vector<OXMeshFace> expectedFaces(saved.FaceCount);
        scalar::FaceNormals(expectedFaces, saved.Indices, saved.Vertices);
        const float difference =
            scalar::Difference(scalar::Sums(expectedFaces, saved.Indices, vertexCount), saved.Vertices);
        // The normals are left out when the mean difference per vertex is below 0.001: over 100
        // vertices a total of 0.05 gives 0.0005 and leaves them out, while 0.5 gives 0.005 and
        // stores them. The negated comparison makes a NaN total count as left out, which a plain
        // less-than would not.
        const bool normalsLeftOut = !(difference / static_cast<float>(vertexCount) >= 0.001f);

        OXStateChunk* chunk = mesh->Save(nullptr, 0xFFF000);
        const std::vector<uint8_t> first = Bytes(chunk);
        DeleteOXStateChunk(chunk);
        // Bit 0x4 of the saved flags is set when the normals are left out.
        EXPECT_EQ((VertexSaveFlags(first) & 0x4) != 0, normalsLeftOut) << difference;
        // In the rounds with their own normals nothing here called BuildNormals, yet after the
        // save the face normals must match the scalar ones.
        for (int face = 0; face < saved.FaceCount; ++face)
            ExpectSameValues(*mesh->GetFaceNormal(face), expectedFaces[face].Normal, "saved face", face);

        ROXMesh* loaded = NewMesh("Loaded");
        chunk = FromBytes(first);
        chunk->StartRead();
        EXPECT_EQ(loaded->Load(chunk, nullptr), OX_OK);
        DeleteOXStateChunk(chunk);
        RandomMesh arrays = ArraysOf(loaded);
        if (normalsLeftOut) {
            std::vector<OXMeshFace> faces(arrays.FaceCount);
            // Rebuilt from the loaded arrays and not the saved ones, since corners past the end
            // have changed on the way.
            scalar::FaceNormals(faces, arrays.Indices, arrays.Vertices);
            const std::vector<NuVector> sums = scalar::Sums(faces, arrays.Indices, vertexCount);
            for (int vertex = 0; vertex < vertexCount; ++vertex)
                ExpectSameValues(arrays.Vertices[vertex].Normal, scalar::Normalized(sums[vertex]), "loaded vertex",
                                 vertex);
        } else {
            // Stored normals are copied data, so they must return with the same bits, NaN payloads
            // included.
            for (int vertex = 0; vertex < vertexCount; ++vertex)
                ExpectSameBits(arrays.Vertices[vertex].Normal, saved.Vertices[vertex].Normal, "stored normal", vertex);
        }

        // Faces past the end came back naming vertex 0: from there on the bytes hold.
        chunk = loaded->Save(nullptr, 0xFFF000);
        const std::vector<uint8_t> second = Bytes(chunk);
        DeleteOXStateChunk(chunk);
        ROXMesh* again = NewMesh("Again");
        // The second save is loaded into a third mesh and saved once more; from this point another
        // round trip must change nothing.
        chunk = FromBytes(second);
        chunk->StartRead();
        EXPECT_EQ(again->Load(chunk, nullptr), OX_OK);
        DeleteOXStateChunk(chunk);
        chunk = again->Save(nullptr, 0xFFF000);
        EXPECT_EQ(Bytes(chunk), second);
        DeleteOXStateChunk(chunk);
        bool damaged = false;
        for (uint16_t corner : saved.Indices)
            damaged = damaged || corner >= vertexCount;
        // The first save equals the second only under conditions: a corner past the end comes back
        // as vertex 0 and so alters the bytes, and normals that were left out come back rebuilt
        // and not as they were.
        if (!damaged && (VertexSaveFlags(first) & 0x4) == 0) {
            EXPECT_EQ(second, first);
        }
        if (testing::Test::HasFailure())
            return;
    }
}

// A save of a large mesh writes into the block the last one left, uncleared:
// saved again and again, with the earlier chunk freed or still alive, with
// its normals left out or stored, it writes the bytes of the first save.
TEST_F(ROXMeshNormalsRoundTripTest, ALargeMeshSavedAgainWritesTheSameBytes)
{
    std::mt19937 random(73);
    // A grid of 150 by 150 gives 22500 vertices and 2 x 149 x 149 = 44402 faces, and its vertex
    // numbers still fit in 16 bits.
    constexpr int Side = 150;
    ROXMesh* mesh = NewMesh();
    mesh->SetVertexCount(Side * Side);
    for (int vertex = 0; vertex < Side * Side; ++vertex) {
        // Random heights from 0 to 1.98 tilt the faces in different ways, so the normals vary over
        // the grid.
        const NuVector position(static_cast<float>(vertex % Side), static_cast<float>(vertex / Side),
                                static_cast<float>(random() % 100) / 50.0f);
        mesh->SetVertexPosition(vertex, &position);
        mesh->SetVertexColor(vertex, 0xFF000000u | static_cast<uint32_t>(random()));
    }
    mesh->SetFaceCount(2 * (Side - 1) * (Side - 1));
    int face = 0;
    for (int row = 0; row + 1 < Side; ++row)
        for (int column = 0; column + 1 < Side; ++column) {
            // Each cell is split along one diagonal. In row 1, column 2 the corner is 152, and the
            // faces are 152, 153, 303 and 152, 303, 302.
            const int corner = row * Side + column;
            mesh->SetFaceVertexIndex(face++, corner, corner + 1, corner + Side + 1);
            mesh->SetFaceVertexIndex(face++, corner, corner + Side + 1, corner + Side);
        }
    mesh->BuildNormals();
    mesh->SetFlags(mesh->GetFlags() & ~OX_MESH_NORMALS_BUILT);
    // Built normals have to come first, since the second pass overwrites some of them for good.
    for (const bool ownNormals : { false, true }) {
        if (ownNormals)
            for (int vertex = 0; vertex < Side * Side; vertex += 3) {
                const NuVector tilted(0.0f, 0.6f, 0.8f);
                mesh->SetVertexNormal(vertex, &tilted);
            }
        OXStateChunk* chunk = mesh->Save(nullptr, 0xFFF000);
        const std::vector<uint8_t> first = Bytes(chunk);
        EXPECT_EQ((VertexSaveFlags(first) & 0x4) == 0, ownNormals);
        OXStateChunk* alive = nullptr;
        // Saves 0 and 1 free the previous chunk first. Save 2 keeps it alive while writing
        // another, and save 3 frees the newer chunk with the older one still held.
        for (int save = 0; save < 4; ++save) {
            if (save == 2)
                alive = chunk;
            else
                DeleteOXStateChunk(chunk);
            chunk = mesh->Save(nullptr, 0xFFF000);
            EXPECT_EQ(Bytes(chunk), first) << "save " << save << (ownNormals ? ", own normals" : "");
        }
        // Two different chunks are left at the end: the last one saved and the one kept since save
        // 2.
        DeleteOXStateChunk(chunk);
        DeleteOXStateChunk(alive);
    }
}
