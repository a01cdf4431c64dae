// Results: packing group lightmaps into one atlas per object, and the
// results chunk saved and loaded, whole, without its identifier, and
// crafted to lie about its counts, indices and references.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "AddonFixture.h"
#include "LightmapGenerator.h"
#include "OXStateChunk.h"

namespace {

constexpr int PointLight = 1;

// Patch and Record build packing input by hand, without a bake, so each test chooses sizes and
// colours freely. One flat colour per patch makes the atlas readable: the colour found at a texel
// tells whose patch it came from.
class LightmapResultsTest : public addontest::AddonTest
{
protected:
    void SetUp() override
    {
        AddonTest::SetUp();
        if (HasFatalFailure())
            return;
        Render();
        generator = std::make_unique<LightmapGenerator>(context);
        // The records name this object by id, and its name ends up in the atlas name "LightMap
        // Wall".
        wall = Object("Wall", NuVector(), Floor("Wall", 1.0f, 1.0f));
    }

    void TearDown() override
    {
        generator.reset();
        AddonTest::TearDown();
    }

    // Gives null for an id that no longer leads to a texture, which is how the tests see that one
    // was destroyed.
    OXTexture* Texture(OX_ID id) { return dynamic_cast<OXTexture*>(context->GetObjectA(id)); }

    // A patch of one quad over a texture of the size filled with the colour.
    LightmapPatch Patch(int width, int height, uint32_t colour)
    {
        auto* texture = dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, "Group"));
        EXPECT_NE(texture, nullptr);
        texture->Create(width, height, 32, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                texture->SetPixel(x, y, colour);
        LightmapPatch patch;
        patch.Texture = texture->GetID();
        // The corners sit one texel inside the edge, as in a baked lightmap: a width of 16 gives
        // 1/16 and 15/16.
        const float u0 = 1.0f / width, u1 = 1.0f - 1.0f / width;
        const float v0 = 1.0f / height, v1 = 1.0f - 1.0f / height;
        const float corners[4][2] = { { u0, v0 }, { u0, v1 }, { u1, v1 }, { u1, v0 } };
        for (int corner = 0; corner < 4; ++corner)
            patch.Vertices.push_back({ { 0, 0, 0 }, 0xFFFFFFFF, 0, corners[corner][0], corners[corner][1],
                                       static_cast<uint32_t>(corner) });
        // The indices count from the patch's own first vertex, so packing has to shift them when
        // it joins patches.
        patch.Indices = { 0, 1, 2, 0, 2, 3 };
        patch.SourceFaces = { 0, 1 };
        return patch;
    }

    LightmapObjectRecord Record(const std::vector<LightmapPatch>& patches)
    {
        LightmapObjectRecord record;
        record.Object = wall->GetID();
        record.Patches = patches;
        return record;
    }

    // The atlas texel under each vertex has the colour of the vertex's patch.
    void ExpectVerticesOnTheirColours(const LightmapPatch& combined, const std::vector<uint32_t>& colourOfVertex)
    {
        OXTexture* atlas = Texture(combined.Texture);
        ASSERT_NE(atlas, nullptr);
        ASSERT_EQ(combined.Vertices.size(), colourOfVertex.size());
        for (size_t index = 0; index < combined.Vertices.size(); ++index) {
            const LightmapVertex& vertex = combined.Vertices[index];
            ASSERT_GE(vertex.U, 0.0f);
            ASSERT_LE(vertex.U, 1.0f);
            ASSERT_GE(vertex.V, 0.0f);
            ASSERT_LE(vertex.V, 1.0f);
            // Cutting to an integer picks the texel the coordinate falls in: u = 1/16 in a 16 wide
            // atlas reads column 1.
            const int x = static_cast<int>(vertex.U * atlas->GetWidth());
            const int y = static_cast<int>(vertex.V * atlas->GetHeight());
            EXPECT_EQ(atlas->GetPixel(x, y), colourOfVertex[index]) << "vertex " << index;
        }
    }

    std::unique_ptr<LightmapGenerator> generator;
    OX3dEntity* wall = nullptr;
};

TEST_F(LightmapResultsTest, TwoSquaresAreStackedAndTheAtlasTrimmedToTheirWidth)
{
    LightmapObjectRecord record = Record({ Patch(16, 16, 0xFF0000FF), Patch(16, 16, 0xFF00FF00) });
    // Packing replaces the record's patches, so the id is kept aside to look the old texture up
    // afterwards.
    const OX_ID first = record.Patches[0].Texture;
    generator->PackObjectLightmaps(record);
    ASSERT_EQ(record.Patches.size(), 1u);
    const LightmapPatch& combined = record.Patches[0];
    OXTexture* atlas = Texture(combined.Texture);
    ASSERT_NE(atlas, nullptr);
    EXPECT_STREQ(atlas->GetName(), "LightMap Wall");
    // Before the trim the atlas is 32 wide. The squares stand at (0, 0) and (0, 16) and use only
    // columns 0 to 15, so the right half is cut off.
    EXPECT_EQ(atlas->GetWidth(), 16);
    EXPECT_EQ(atlas->GetHeight(), 32);
    EXPECT_EQ(atlas->GetPixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(atlas->GetPixel(15, 16), 0xFF00FF00u);
    EXPECT_EQ(Texture(first), nullptr) << "consumed lightmaps are destroyed";
    // The second patch's indices are moved up by the four vertices of the first.
    EXPECT_EQ(combined.Indices, (std::vector<uint16_t>{ 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7 }));
    EXPECT_EQ(combined.SourceFaces.size(), 4u);
    // u is doubled by the trim: the first patch's u of 1/16 lands on 1/16.
    EXPECT_FLOAT_EQ(combined.Vertices[0].U, 1.0f / 16);
    // The height is not trimmed: the second patch starts at row 16 of 32 and its corner is one
    // texel in, so v = 17 / 32.
    EXPECT_FLOAT_EQ(combined.Vertices[4].V, 0.5f + 0.5f / 16);
    ExpectVerticesOnTheirColours(combined, { 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF00FF00, 0xFF00FF00,
                                             0xFF00FF00, 0xFF00FF00 });
}

TEST_F(LightmapResultsTest, SmallPatchesFillTheColumnBesideTheLargeOnes)
{
    LightmapObjectRecord record = Record({ Patch(8, 8, 0xFF000001), Patch(16, 16, 0xFF000002),
                                           Patch(8, 8, 0xFF000003), Patch(16, 16, 0xFF000004) });
    generator->PackObjectLightmaps(record);
    ASSERT_EQ(record.Patches.size(), 1u);
    OXTexture* atlas = Texture(record.Patches[0].Texture);
    ASSERT_NE(atlas, nullptr);
    // The small squares reach to column 23, and 24 columns need a width of 32, so nothing is
    // trimmed here.
    EXPECT_EQ(atlas->GetWidth(), 32);
    EXPECT_EQ(atlas->GetHeight(), 32);
    // Sorted largest first: the squares at (0, 0) and (0, 16), the small
    // ones at (16, 0) and (16, 8).
    const uint32_t at00 = atlas->GetPixel(0, 0), at016 = atlas->GetPixel(0, 16);
    // Patches of equal size may come out of the sort in either order, so both are accepted.
    EXPECT_TRUE((at00 == 0xFF000002 && at016 == 0xFF000004) || (at00 == 0xFF000004 && at016 == 0xFF000002));
    const uint32_t at160 = atlas->GetPixel(16, 0), at168 = atlas->GetPixel(16, 8);
    EXPECT_TRUE((at160 == 0xFF000001 && at168 == 0xFF000003) || (at160 == 0xFF000003 && at168 == 0xFF000001));
    EXPECT_EQ(atlas->GetPixel(24, 0), 0u) << "unused atlas texels stay 0";
}

TEST_F(LightmapResultsTest, NothingPlacedLeavesEveryPatchWithItsOwnTexture)
{
    // C is 32: the 4 × 64 patch, first in order, never fits and takes the
    // only free position with it.
    LightmapObjectRecord record = Record({ Patch(4, 64, 0xFF000001), Patch(4, 4, 0xFF000002) });
    const OX_ID tall = record.Patches[0].Texture;
    const OX_ID small = record.Patches[1].Texture;
    generator->PackObjectLightmaps(record);
    ASSERT_EQ(record.Patches.size(), 2u);
    EXPECT_EQ(record.Patches[0].Texture, tall);
    EXPECT_EQ(record.Patches[1].Texture, small);
    EXPECT_NE(Texture(tall), nullptr);
    // An atlas that received no patch must not stay behind in the context.
    EXPECT_EQ(context->GetObjectByNameAndClass("LightMap Wall", OXCID_TEXTURE), nullptr);
    // The coordinates are untouched as well: one texel in on a width of 4.
    EXPECT_FLOAT_EQ(record.Patches[1].Vertices[0].U, 0.25f);
}

TEST_F(LightmapResultsTest, RandomPatchSetsNeverOverlapAndTrimToPowersOfTwo)
{
    std::mt19937 random(68);
    for (int trial = 0; trial < 30; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<LightmapPatch> patches;
        std::vector<uint32_t> colours;
        const int count = 2 + static_cast<int>(random() % 7);
        for (int index = 0; index < count; ++index) {
            const int width = 4 << (random() % 4);
            const int height = 4 << (random() % 4);
            // Within a trial each patch has its own colour, and the opaque alpha keeps it apart
            // from unused atlas texels, which are 0.
            const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(trial * 16 + index + 1);
            patches.push_back(Patch(width, height, colour));
        }
        LightmapObjectRecord record = Record(patches);
        std::vector<std::pair<OX_ID, uint32_t>> colourOfTexture;
        for (size_t index = 0; index < patches.size(); ++index)
            colourOfTexture.emplace_back(patches[index].Texture, Texture(patches[index].Texture)->GetPixel(0, 0));
        generator->PackObjectLightmaps(record);
        ASSERT_FALSE(record.Patches.empty());
        OXTexture* atlas = Texture(record.Patches[0].Texture);
        ASSERT_NE(atlas, nullptr);
        const int width = atlas->GetWidth();
        const int height = atlas->GetHeight();
        EXPECT_EQ(width & (width - 1), 0);
        EXPECT_EQ(height & (height - 1), 0);
        // Every left patch kept its own texture; every placed vertex reads
        // the colour of its own patch.
        size_t placedVertices = record.Patches[0].Vertices.size();
        for (size_t index = 1; index < record.Patches.size(); ++index)
            EXPECT_NE(Texture(record.Patches[index].Texture), nullptr);
        EXPECT_EQ(placedVertices % 4, 0u);
        // Patches are quads, so every four vertices in a row belong to one patch. If another patch
        // had been drawn over one of its corners, the four texels would no longer share a colour.
        for (size_t vertex = 0; vertex < placedVertices; vertex += 4) {
            const LightmapVertex& corner = record.Patches[0].Vertices[vertex];
            const uint32_t colour = atlas->GetPixel(static_cast<int>(corner.U * width), static_cast<int>(corner.V * height));
            for (int other = 1; other < 4; ++other) {
                const LightmapVertex& next = record.Patches[0].Vertices[vertex + other];
                EXPECT_EQ(atlas->GetPixel(static_cast<int>(next.U * width), static_cast<int>(next.V * height)), colour);
            }
            EXPECT_NE(colour, 0u);
        }
        generator->ClearResults(true);
        context->DestroyObject(atlas);
        for (LightmapPatch& patch : record.Patches)
            context->DestroyObject(patch.Texture);
    }
}

class ResultsChunkTest : public LightmapResultsTest
{
protected:
    void SetUp() override
    {
        LightmapResultsTest::SetUp();
        if (HasFatalFailure())
            return;
        chunk = CreateOXStateChunk(0);
    }
    void TearDown() override
    {
        DeleteOXStateChunk(chunk);
        LightmapResultsTest::TearDown();
    }

    void Bake()
    {
        Light("Lamp", PointLight, NuVector(0, 2, 0), 10.0f);
        Object("Pillar", NuVector(3, 1, 0), Box("Pillar", NuVector(0.5f, 1.0f, 0.5f)));
        // With no group given, the wall and the pillar both become receivers, which accounts for
        // the two results expected after this bake.
        generator->SetReceivers(nullptr, 0, -1);
        generator->SetOccluders(nullptr);
        generator->SetLights(nullptr);
        generator->Generate(2.0f, std::cos(0.17f), 1, 0);
    }

    OXStateChunk* chunk = nullptr;
};

TEST_F(ResultsChunkTest, SavedResultsLoadBackWithoutTheirSourceFaces)
{
    Bake();
    ASSERT_EQ(generator->Results().size(), 2u);
    generator->SaveResults(*chunk);
    // The second generator works on the same context, so the saved ids lead to the same objects
    // and textures.
    LightmapGenerator loaded(context);
    loaded.LoadResults(*chunk);
    ASSERT_EQ(loaded.Results().size(), generator->Results().size());
    for (size_t record = 0; record < loaded.Results().size(); ++record) {
        const LightmapObjectRecord& saved = generator->Results()[record];
        const LightmapObjectRecord& back = loaded.Results()[record];
        EXPECT_EQ(back.Object, saved.Object);
        ASSERT_EQ(back.Patches.size(), saved.Patches.size());
        for (size_t patch = 0; patch < back.Patches.size(); ++patch) {
            EXPECT_EQ(back.Patches[patch].Texture, saved.Patches[patch].Texture);
            EXPECT_EQ(back.Patches[patch].Indices, saved.Patches[patch].Indices);
            ASSERT_EQ(back.Patches[patch].Vertices.size(), saved.Patches[patch].Vertices.size());
            // The vertices must come back bit for bit. The counts were asserted equal just before,
            // so the comparison stays inside both arrays.
            EXPECT_EQ(std::memcmp(back.Patches[patch].Vertices.data(), saved.Patches[patch].Vertices.data(),
                                  back.Patches[patch].Vertices.size() * sizeof(LightmapVertex)),
                      0);
            EXPECT_TRUE(back.Patches[patch].SourceFaces.empty());
        }
    }
    // Both now name the same textures; the copy lets them go.
    loaded.ClearResults(false);
}

TEST_F(ResultsChunkTest, AChunkWithoutTheIdentifierLoadsNoResults)
{
    // The bake gives the generator results of its own first; the test then shows that a failed
    // load clears them rather than keeping them.
    Bake();
    chunk->StartWrite();
    chunk->WriteIdentifier(LightmapResultsIdentifier + 1);
    // An object count that would be read if the wrong identifier went unnoticed.
    chunk->WriteInt(1);
    chunk->CloseChunk();
    generator->LoadResults(*chunk);
    EXPECT_TRUE(generator->Results().empty());
}

TEST_F(ResultsChunkTest, CraftedChunksLoadWhatTheyTrulyHold)
{
    auto* texture = dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, "Saved"));
    ASSERT_NE(texture, nullptr);
    texture->Create(4, 4, 32, 0);
    // A live object of another class: the reference resolves, but not to a texture.
    OXMesh* notATexture = wall->GetCurrentMesh();
    const LightmapVertex vertex = { { 0, 0, 0 }, 0xFFFFFFFF, 0, 0.5f, 0.5f, 0 };
    // Writes one patch in the order LoadResults reads it: texture reference, index count, 16-bit
    // indices, vertex count, vertices. The raw blocks carry no size of their own, so the loader
    // has nothing but the two counts to go by.
    const auto writePatch = [&](OXObject* reference, std::vector<uint16_t> indices, int vertices) {
        chunk->WriteObject(reference);
        chunk->WriteInt(static_cast<int>(indices.size()));
        chunk->WriteBufferNoSize(static_cast<int>(indices.size() * 2), indices.data());
        chunk->WriteInt(vertices);
        for (int index = 0; index < vertices; ++index)
            chunk->WriteBufferNoSize(sizeof(vertex), &vertex);
    };
    struct Case
    {
        const char* Name;
        std::function<void()> Write;
        // One entry per result expected after loading, holding the number of patches that result
        // keeps; an empty list means no results at all.
        std::vector<size_t> PatchesPerObject;
    };
    const std::vector<Case> cases = {
        { "huge object count", [&] { chunk->WriteInt(0x7FFFFFFF); }, {} },
        { "huge patch count",
          [&] {
              chunk->WriteInt(1);
              chunk->WriteObjectID(wall->GetID());
              // The count is far beyond what the chunk can hold. The object is kept but none of
              // its patches, not even the well-formed one that follows.
              chunk->WriteInt(0x40000000);
              writePatch(texture, { 0, 1, 2 }, 3);
          },
          { 0 } },
        { "huge index count",
          [&] {
              chunk->WriteInt(1);
              chunk->WriteObjectID(wall->GetID());
              chunk->WriteInt(1);
              chunk->WriteObject(texture);
              // Nothing follows this count, and its size in bytes, twice the count, no longer fits
              // a 32-bit int.
              chunk->WriteInt(0x7FFFFFF0);
          },
          { 0 } },
        { "an index past the vertices, a reference that is no texture, one good patch",
          [&] {
              chunk->WriteInt(1);
              chunk->WriteObjectID(wall->GetID());
              chunk->WriteInt(3);
              // Index 3 points past vertices 0 to 2. This patch and the next are dropped one by
              // one while reading goes on, so the third still loads.
              writePatch(texture, { 0, 1, 3 }, 3);
              writePatch(notATexture, { 0, 1, 2 }, 3);
              writePatch(texture, { 0, 1, 2 }, 3);
          },
          { 1 } },
        { "truncated in the second object",
          [&] {
              chunk->WriteInt(2);
              chunk->WriteObjectID(wall->GetID());
              chunk->WriteInt(1);
              writePatch(texture, { 0, 1, 2 }, 3);
              chunk->WriteObjectID(wall->GetID());
              // Two patches are announced, but the second breaks off after its index count of 3.
              // What was complete before that point is kept: one patch for each object.
              chunk->WriteInt(2);
              writePatch(texture, { 0, 1, 2 }, 3);
              chunk->WriteObject(texture);
              chunk->WriteInt(3);
          },
          { 1, 1 } },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.Name);
        // Each case writes the same chunk anew, and a fresh generator loads it, so no case sees
        // the results of another.
        chunk->StartWrite();
        chunk->WriteIdentifier(LightmapResultsIdentifier);
        row.Write();
        chunk->CloseChunk();
        LightmapGenerator loaded(context);
        loaded.LoadResults(*chunk);
        ASSERT_EQ(loaded.Results().size(), row.PatchesPerObject.size());
        for (size_t record = 0; record < row.PatchesPerObject.size(); ++record)
            EXPECT_EQ(loaded.Results()[record].Patches.size(), row.PatchesPerObject[record]);
        // False lets the texture live on, as the following cases write a reference to it again.
        loaded.ClearResults(false);
    }
}

} // namespace
