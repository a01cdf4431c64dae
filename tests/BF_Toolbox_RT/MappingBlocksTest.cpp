// The light-dependent, environment and UV mapping blocks and cel-shading on
// small meshes of the owner: the textures they make, the coordinates they
// write per vertex for chosen light and camera places, and what they refuse.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Blocks/LightMappingBlocks.h"
#include "MeshBlocksFixture.h"
#include "NuColor.h"
#include "OXMaterial.h"
#include "OXRasterizerEnums.h"
#include "OXTexture.h"
#include "StateRecordingRenderContext.h"

namespace toolboxtest {
namespace {

constexpr float Loose = 2e-3f; // the engine's fast normalisation

// A unit quad in the xz plane, normals up, with coordinates (x, z).
OXMesh* UpQuad(OXContext* context)
{
    OXMesh* mesh = testmeshes::Quad(context, 0, 0, 1, 1, 0, 0);
    mesh->BuildNormals();
    // Texture coordinates equal the position, so expected values can be read off the geometry. The
    // tests rely on the vertex order: 0 at (0, 0, 0), 2 at (1, 0, 1) and 3 at (1, 0, 0).
    for (int vertex = 0; vertex < 4; ++vertex) {
        NuVector position;
        mesh->GetVertexPosition(vertex, &position);
        mesh->SetVertexTextureCoordinates(vertex, position.x, position.z);
    }
    return mesh;
}

// Null stands for a channel without a material as well as a material without a texture, so callers
// assert on the result before using it.
OXTexture* ChannelTexture(OXMesh* mesh, int channel)
{
    OXMaterial* material = mesh->GetChannelMaterial(channel);
    return material ? material->GetTexture(0) : nullptr;
}

TEST_F(MeshBlocksTest, CelShadingRampHasThreeTonesAndULightsTheVertices)
{
    OXMesh* mesh = Give(UpQuad(context));
    OX3dEntity* light = Entity("Sun", NuVector(0.5f, 1000, 0.5f), OXCID_LIGHT);
    OXBehavior* cel = Block(CelShadingGuid);
    FeedObject(cel, 0, light);
    Feed(cel, 1, NuColor(1, 1, 1, 1));
    const auto run = Step(cel, { "On" });
    // The block asks to run again next frame. The later steps without an input rely on this to
    // follow the light.
    EXPECT_EQ(run.Result, BlockAccess::ActivateNextFrame);
    EXPECT_EQ(run.Fired, blockharness::Names{ "Exit On" });
    ASSERT_EQ(mesh->GetChannelCount(), 1);
    EXPECT_EQ(mesh->GetChannelSourceBlend(0), 3u);
    EXPECT_EQ(mesh->GetChannelDestBlend(0), 2u);
    OXTexture* ramp = ChannelTexture(mesh, 0);
    ASSERT_NE(ramp, nullptr);
    EXPECT_STREQ(ramp->GetName(), "Tex CEL-Shading");
    // The ramp has 16 texels in three bands: 0 to 2 hold 127, 3 to 7 hold 191 and 8 to 15 hold
    // 255. The tone is repeated in the three colour bytes and the top byte is 0.
    for (int texel = 0; texel < 16; ++texel) {
        const uint32_t tone = texel < 3 ? 127 : (texel < 8 ? 191 : 255);
        EXPECT_EQ(ramp->GetPixel(texel, 0), tone << 16 | tone << 8 | tone) << texel;
    }

    // Straight above: u 0; level with the quad far off: u 1; below: u 1.
    const struct
    {
        NuVector Light;
        float U;
    } cases[] = { { NuVector(0.5f, 1000, 0.5f), 0 },
                  { NuVector(1e5f, 0, 0.5f), 1 },
                  { NuVector(0.5f, -50, 0.5f), 1 },
                  { NuVector(0, 1, 0), 1 - 1 / std::sqrt(2.0f) } };
    // The coordinate is 1 minus the cosine between normal and light direction, with negative
    // cosines taken as 0. For the light at (0, 1, 0), vertex 3 sees it along (-1, 1, 0) / sqrt 2,
    // so the cosine is 0.707 and u is 0.293. From below the cosine would be negative, which gives
    // 1 and not more.
    for (const auto& entry : cases) {
        light->SetPosition(&entry.Light);
        EXPECT_EQ(Step(cel).Result, BlockAccess::ActivateNextFrame);
        // Vertex 3 is (1, 0, 0): the last case sees it at 45 degrees.
        const float expected = entry.U;
        EXPECT_NEAR(UVOf(mesh, 3, 0).first, expected, Loose) << entry.Light.x << " " << entry.Light.y;
        EXPECT_EQ(UVOf(mesh, 3, 0).second, 0.0f);
    }
    EXPECT_EQ(Step(cel, { "Off" }).Fired, blockharness::Names{ "Exit Off" });
    // Switching off stops the updates but leaves the added channel on the mesh.
    EXPECT_EQ(mesh->GetChannelCount(), 1);
}

// Unsharing the vertices and building face normals gives a box corner several vertices with
// different normals. The block has to merge them by position, or the tones would break along the
// box's edges.
TEST_F(MeshBlocksTest, CelShadingGivesOneNormalToEveryVertexOfAPlace)
{
    OXMesh* mesh = Give(testmeshes::Box(context, NuVector(1, 1, 1)));
    mesh->UnshareVertices();
    mesh->BuildFaceNormals();
    OXBehavior* cel = Block(CelShadingGuid);
    FeedObject(cel, 0, Entity("Lamp", NuVector(0, 10, 0), OXCID_LIGHT));
    Step(cel, { "On" });
    OXParameterLocal* buffer = cel->GetLocalParameter(0);
    // Local parameter 0 holds the block's own normals, one per mesh vertex at 12 bytes, that is
    // three floats. The size is asserted first because the loops below read the buffer by vertex
    // number.
    ASSERT_EQ(buffer->GetDataSize(), mesh->GetVertexCount() * 12);
    const auto* normals = static_cast<const NuVector*>(buffer->GetReadDataPtr(1));
    for (int first = 0; first < mesh->GetVertexCount(); ++first) {
        EXPECT_NEAR(normals[first].Magnitude(), 1.0f, 1e-5f);
        for (int second = first + 1; second < mesh->GetVertexCount(); ++second) {
            NuVector a, b;
            mesh->GetVertexPosition(first, &a);
            mesh->GetVertexPosition(second, &b);
            // Positions are compared exactly, which works because unsharing copies them unchanged.
            // The zero tolerance then asks for identical normals, not just similar ones.
            if (a.x == b.x && a.y == b.y && a.z == b.z)
                ExpectNear(normals[first], normals[second], 0);
        }
    }
}

TEST_F(MeshBlocksTest, CelShadingNeedsALightAndWritesOnlyTheChannelItAdded)
{
    OXMesh* mesh = Give(UpQuad(context));
    OXBehavior* cel = Block(CelShadingGuid);
    // Without a light the block must fail before it creates anything, so neither a channel nor its
    // material may be left behind.
    EXPECT_EQ(Step(cel, { "On" }).Result, BlockAccess::ParameterError);
    EXPECT_EQ(mesh->GetChannelCount(), 0);
    EXPECT_EQ(context->GetObjectByNameAndClass("Mat CEL-Shading", OXCID_MATERIAL), nullptr);

    // Two channels are there beforehand, so the block's own becomes number 2. A block that assumed
    // channel 0 would overwrite foreign coordinates.
    for (const char* name : { "first", "second" }) {
        OXMaterial* material = dynamic_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, name));
        mesh->AddChannel(material, 1);
    }
    FeedObject(cel, 0, Entity("Lamp", NuVector(0.5f, 10, 0.5f), OXCID_LIGHT));
    Step(cel, { "On" });
    ASSERT_EQ(mesh->GetChannelCount(), 3);
    EXPECT_STREQ(mesh->GetChannelMaterial(2)->GetName(), "Mat CEL-Shading");
    // From vertex 2 at (1, 0, 1) the light lies along (-0.5, 10, -0.5), of length sqrt 100.5, so
    // the cosine is 0.9975 and u about 0.0025.
    EXPECT_NEAR(UVOf(mesh, 2, 2).first, 1 - 10 / std::sqrt(100.5f), Loose);
    // Channel -1 stands for the mesh's own coordinates. Channel 1 still matches them, so the block
    // has not written to it.
    EXPECT_EQ(UVOf(mesh, 2, 1), UVOf(mesh, 2, -1));
}

TEST_F(MeshBlocksTest, CelOutlineDrawsWithDepthCompareAlwaysAndPutsItBack)
{
    // Points only: the render engine draws nothing of them into a context
    // that is not its own.
    OXMesh* points = Give(OXMesh::Cast(context->CreateObject(OXCID_MESH, "points")));
    points->SetVertexCount(3);
    OXBehavior* cel = Block(CelShadingGuid);
    StateRecordingRenderContext recording;
    // A starting value other than the 8 that the callback sets, so that putting it back can be
    // seen.
    recording.States[NU_RS_ZFUNC] = 4;
    // The callback gets the block's ID packed into the pointer argument, not its address. An ID
    // can be looked up after the block is gone, where an address would dangle.
    DrawCelOutline(&recording, owner, reinterpret_cast<void*>(static_cast<uintptr_t>(cel->GetID())));
    EXPECT_EQ(recording.States[NU_RS_ZFUNC], 4u);
    // Asserted before front and back are used, as both are undefined on an empty vector.
    ASSERT_FALSE(recording.Changes.empty());
    EXPECT_EQ(recording.Changes.front(), "state 23=8");
    EXPECT_EQ(recording.Changes.back(), "state 23=4");

    // A registration outliving its block draws nothing.
    recording.Changes.clear();
    // The ID is read before the block is destroyed, because the pointer may not be used
    // afterwards.
    const OX_ID gone = cel->GetID();
    context->DestroyObject(cel);
    DrawCelOutline(&recording, owner, reinterpret_cast<void*>(static_cast<uintptr_t>(gone)));
    EXPECT_TRUE(recording.Changes.empty());
}

// The highlight texels for the oracle's NumPy model of their formula.
TEST_F(MeshBlocksTest, AnisoHighlightCasesForTheOracle)
{
    std::filesystem::create_directories("ToolboxOracles");
    // The path is relative to the working directory. A line holds the size, the four colour
    // values, the metal flag as 0 or 1 and then size times size texels as decimal numbers.
    std::ofstream out("ToolboxOracles/aniso_highlight_cases.txt");
    const struct
    {
        int Size;
        float R, G, B, A;
        // The sizes include 17, which is no power of two: the texel count checked below shows that
        // the size is not rounded.
        bool Metal;
    } cases[] = { { 128, 1, 1, 1, 128 / 255.0f, false },
                  { 32, 1, 0.25f, 0, 1, true },
                  { 17, 0.2f, 0.6f, 1, 0.75f, false } };
    for (const auto& entry : cases) {
        const std::vector<uint32_t> texels =
            AnisoHighlightTexels(entry.Size, entry.R, entry.G, entry.B, entry.A, entry.Metal);
        ASSERT_EQ(texels.size(), static_cast<size_t>(entry.Size * entry.Size));
        out << entry.Size << ' ' << entry.R << ' ' << entry.G << ' ' << entry.B << ' ' << entry.A << ' ' << entry.Metal;
        for (uint32_t texel : texels)
            out << ' ' << texel;
        out << '\n';
    }
}

TEST_F(MeshBlocksTest, AnisoTextureSizeColourAndMetal)
{
    // A size of 1 is raised to 2, giving 2 * 2 = 4 texels.
    EXPECT_EQ(AnisoHighlightTexels(1, 1, 1, 1, 1, false).size(), 4u);
    // With an alpha of 0 the highlight vanishes, and opaque black remains whatever the colour or
    // the metal flag.
    for (uint32_t texel : AnisoHighlightTexels(16, 1, 0.5f, 0.2f, 0, true))
        EXPECT_EQ(texel, 0xFF000000u);
    // The highlight's peak: white without metal, the colour's hue with it.
    const std::vector<uint32_t> plain = AnisoHighlightTexels(9, 1, 0, 0, 1, false);
    const std::vector<uint32_t> metal = AnisoHighlightTexels(9, 1, 0, 0, 1, true);
    // Row 4, column 4 is the middle of a 9 by 9 image. The low byte is blue and the next one
    // green: for pure red they are equal and bright without metal, and both 0 with it.
    const uint32_t peak = plain[4 * 9 + 4];
    EXPECT_EQ(peak & 0xFF, (peak >> 8) & 0xFF);
    EXPECT_GT(peak & 0xFF, 100u);
    EXPECT_EQ(metal[4 * 9 + 4] & 0xFFFF, 0u);
}

// Vertex 3 at (1, 0, 0) sees the camera along (3, 4, 0) / 5 = (0.6, 0.8, 0) and the light along
// (0, 0, 1). The light thus adds nothing in x and y until it is moved.
TEST_F(MeshBlocksTest, AnisoSteersTheNewestChannelFromLightAndCamera)
{
    OXMesh* mesh = Give(UpQuad(context));
    OX3dEntity* light = Entity("Light", NuVector(1, 0, 5));
    OX3dEntity* camera = Entity("Camera", NuVector(4, 4, 0));
    OXBehavior* aniso = Block(AnisoMappingGuid);
    // Both the light and the camera are still missing, and the block reports this instead of
    // adding a channel; the count of 1 further down depends on that.
    EXPECT_EQ(Step(aniso, { "On" }).Result, BlockAccess::ParameterError);
    FeedObject(aniso, 0, light);
    FeedObject(aniso, 1, camera);
    Feed(aniso, 2, 8);
    EXPECT_EQ(Step(aniso, { "On" }).Result, BlockAccess::ActivateNextFrame);
    ASSERT_EQ(mesh->GetChannelCount(), 1);
    EXPECT_EQ(mesh->GetChannelSourceBlend(0), 2u);
    EXPECT_EQ(mesh->GetChannelDestBlend(0), 2u);
    OXTexture* highlight = ChannelTexture(mesh, 0);
    ASSERT_NE(highlight, nullptr);
    EXPECT_EQ(highlight->GetWidth(), 8);
    // Conic, normals up: (a, b) = (1, 0), so (u, v) is the camera direction's (x, y).
    EXPECT_NEAR(UVOf(mesh, 3, 0).first, 0.6f, Loose);
    EXPECT_NEAR(UVOf(mesh, 3, 0).second, 0.8f, Loose);

    // Radial: a = b = |N|, so the light's direction is added.
    Feed(aniso, 5, 2);
    // Switching on again adds a second channel, and from then on the block writes to that one.
    Step(aniso, { "On" });
    ASSERT_EQ(mesh->GetChannelCount(), 2);
    EXPECT_NEAR(UVOf(mesh, 3, 1).first, 0.6f, Loose);
    EXPECT_NEAR(UVOf(mesh, 3, 1).second, 0.8f, Loose);
    // Seen from vertex 3 the light is now along (0, 1, 0), so v becomes 0.8 + 1 = 1.8.
    Place(light, NuVector(1, 5, 0));
    Step(aniso);
    EXPECT_NEAR(UVOf(mesh, 3, 1).second, 1.8f, Loose);

    // Reset takes the block's last channel away, not one it did not add.
    aniso->CallCallbackFunction(OXCB_RESET);
    EXPECT_EQ(mesh->GetChannelCount(), 1);
    OXMaterial* other = dynamic_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, "Other"));
    mesh->AddChannel(other, 1);
    aniso->CallCallbackFunction(OXCB_RESET);
    EXPECT_EQ(mesh->GetChannelCount(), 2);
}

// The shift starts from the coordinates saved when the block was switched on, not from those of
// the last frame. That is why an amount of 0 brings vertex 3 back to exactly (1, 0) after it had
// moved.
TEST_F(MeshBlocksTest, BumpMapShiftsAlongTheEdgesAndSparesCollapsedCorners)
{
    OXMesh* mesh = Give(UpQuad(context));
    OX3dEntity* light = Entity("Light", NuVector(1, 0, 5));
    OXBehavior* bump = Block(BumpMapGuid);
    Feed(bump, 0, -1);
    EXPECT_EQ(Step(bump, { "On" }).Result, BlockAccess::ParameterError);
    FeedObject(bump, 1, light);
    Feed(bump, 2, 0.5f);
    EXPECT_EQ(Step(bump, { "On" }).Result, BlockAccess::ActivateNextFrame);
    // Vertex 3 (1, 0, 0) of face (0, 2, 3): edges towards -x and +z, light along +z.
    EXPECT_NEAR(UVOf(mesh, 3, -1).first, 1.0f, Loose);
    EXPECT_NEAR(UVOf(mesh, 3, -1).second, 0.5f, Loose);
    Feed(bump, 2, 0.0f);
    Step(bump);
    EXPECT_EQ(UVOf(mesh, 3, -1), std::make_pair(1.0f, 0.0f));

    // Vertex 0 is last in a face with two corners on it: it keeps its saved
    // coordinates where it would have moved.
    Feed(bump, 2, 0.5f);
    Step(bump);
    // Shows that vertex 0 does move in the intact mesh; otherwise the unchanged coordinates after
    // the collapse would prove nothing.
    EXPECT_GT(UVOf(mesh, 0, -1).first, 0.4f);
    // Face 1 now uses vertex 0 twice, so one of its edges has no length and no direction to shift
    // along.
    mesh->SetFaceVertexIndex(1, 0, 0, 3);
    Step(bump);
    EXPECT_EQ(UVOf(mesh, 0, -1), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(Step(bump, { "Off" }).Result, BlockAccess::Done);
}

TEST_F(MeshBlocksTest, ReflectionLooksUpTheMirroredView)
{
    OXMesh* mesh = Give(UpQuad(context));
    OXBehavior* reflect = Block(ReflectionMappingGuid);
    Feed(reflect, 0, -1);
    // Without a camera it waits, writing nothing.
    EXPECT_EQ(Step(reflect, { "On" }).Result, BlockAccess::ActivateNextFrame);
    // Vertex 2 keeps the (1, 1) it was built with while no camera is given.
    EXPECT_EQ(UVOf(mesh, 2, -1), std::make_pair(1.0f, 1.0f));
    FeedObject(reflect, 1, Entity("Eye", NuVector(1, 3, 1)));
    EXPECT_EQ(Step(reflect).Result, BlockAccess::ActivateNextFrame);
    // Vertex 2 lies straight below the eye, so the mirrored view goes straight up. Its x and z are
    // 0, and mapping -1..1 to 0..1 makes that 0.5.
    EXPECT_NEAR(UVOf(mesh, 2, -1).first, 0.5f, Loose);
    EXPECT_NEAR(UVOf(mesh, 2, -1).second, 0.5f, Loose);
    // From vertex 0 the eye is at 45 degrees in x and z; the mirror keeps x, z.
    const float expected = (1 - 1 / std::sqrt(11.0f)) * 0.5f;
    EXPECT_NEAR(UVOf(mesh, 0, -1).first, expected, Loose);
    EXPECT_NEAR(UVOf(mesh, 0, -1).second, expected, Loose);
}

TEST_F(MeshBlocksTest, RefractionProjectsOnTheFloorAndSparesLevelRays)
{
    OXMesh* mesh = Give(UpQuad(context));
    OXBehavior* refract = Block(RefractionMappingGuid);
    Feed(refract, 0, -1);
    OX3dEntity* eye = Entity("Eye", NuVector(1, 50, 0));
    FeedObject(refract, 1, eye);
    Feed(refract, 2, -1.0f);
    Feed(refract, 3, 0.0f);
    Step(refract, { "On" });
    // Straight down from (1, 0, 0): u = (max x - x) / width, v likewise.
    EXPECT_NEAR(UVOf(mesh, 3, -1).first, 0.0f, Loose);
    EXPECT_NEAR(UVOf(mesh, 3, -1).second, 1.0f, Loose);

    // Level with vertex 3, the ray never meets the floor.
    mesh->SetVertexTextureCoordinates(3, 0.25f, 0.75f);
    Place(eye, NuVector(10, 0, 0));
    Step(refract);
    EXPECT_EQ(UVOf(mesh, 3, -1), std::make_pair(0.25f, 0.75f));

    // A box flat in x gives u 0.
    OXMesh* wall = Give(testmeshes::Quad(context, 0, 0, 0, 1, 0, 1));
    // The width in x is 0 here and would be a divisor, so u is fixed at 0 and v must stay finite.
    wall->BuildNormals();
    Place(eye, NuVector(3, 50, 0.5f));
    Step(refract);
    for (int vertex = 0; vertex < 4; ++vertex) {
        EXPECT_EQ(UVOf(wall, vertex, -1).first, 0.0f) << vertex;
        EXPECT_TRUE(std::isfinite(UVOf(wall, vertex, -1).second)) << vertex;
    }
}

TEST_F(MeshBlocksTest, SetMappingTurnsTilesAndOffsetsAboutTheRange)
{
    OXMesh* mesh = Give(UpQuad(context));
    OXBehavior* mapping = Block(SetMappingGuid);
    FeedDefaults(mapping);
    const auto uvs = [&] {
        std::vector<std::pair<float, float>> all;
        for (int vertex = 0; vertex < 4; ++vertex)
            all.push_back(UVOf(mesh, vertex, -1));
        return all;
    };
    // Taken before the first run. It proves that the default settings change nothing, and it is
    // the starting point for every case below.
    const auto before = uvs();
    EXPECT_EQ(Step(mapping, { "In" }).Fired, blockharness::Names{ "Out" });
    EXPECT_EQ(uvs(), before);

    const struct
    {
        float Angle;
        float TileU, TileV, OffsetU, OffsetV;
        float U3, V3; // vertex 3 starts at (1, 0)
    } cases[] = { { 0, 2, 1, 0, 0, 1.5f, 0 },
                  { 0, 1, 1, 0.25f, -1, 1.25f, -1 },
                  { 3.14159265f / 2, 1, 1, 0, 0, 1, 1 },
                  { 3.14159265f, 1, 1, 0, 0, 0, 1 } };
    // Turning and tiling work about the middle of the coordinate range, (0.5, 0.5). Tiling u by 2
    // takes vertex 3 from 1 to (1 - 0.5) * 2 + 0.5 = 1.5. A quarter turn takes its distance from
    // the middle, (0.5, -0.5), to (0.5, 0.5), which gives (1, 1). Offsets are simply added.
    for (const auto& entry : cases) {
        // The block changes the coordinates in place, so without this reset the cases would pile
        // up on one another.
        for (int vertex = 0; vertex < 4; ++vertex)
            mesh->SetVertexTextureCoordinates(vertex, before[static_cast<size_t>(vertex)].first,
                                              before[static_cast<size_t>(vertex)].second);
        Feed(mapping, 2, entry.Angle);
        Feed(mapping, 3, std::make_pair(entry.OffsetU, entry.OffsetV));
        Feed(mapping, 4, std::make_pair(entry.TileU, entry.TileV));
        Step(mapping, { "In" });
        EXPECT_NEAR(UVOf(mesh, 3, -1).first, entry.U3, 1e-5f) << entry.Angle << " " << entry.TileU;
        EXPECT_NEAR(UVOf(mesh, 3, -1).second, entry.V3, 1e-5f) << entry.Angle << " " << entry.TileU;
    }

    // Planar from above on a box flat in x: u 0 everywhere.
    Give(testmeshes::Quad(context, 0, 0, 0, 1, 0, 1));
    Feed(mapping, 1, 1);
    // Angle, offset and tiling go back to neutral, so the coordinates show the planar projection
    // alone.
    Feed(mapping, 2, 0.0f);
    Feed(mapping, 3, std::make_pair(0.0f, 0.0f));
    Feed(mapping, 4, std::make_pair(1.0f, 1.0f));
    Step(mapping, { "In" });
    // The box has no extent in x to divide by; u has to come out as exactly 0.
    for (int vertex = 0; vertex < 4; ++vertex)
        EXPECT_EQ(UVOf(owner->GetCurrentMesh(), vertex, -1).first, 0.0f);
    Feed(mapping, 0, 3);
    EXPECT_EQ(Step(mapping, { "In" }).Result, BlockAccess::ParameterError);
}

} // namespace
} // namespace toolboxtest
