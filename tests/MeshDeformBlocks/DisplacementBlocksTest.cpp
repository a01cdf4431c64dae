// The per-vertex displacements: "Noise" against an independent model of the
// gradient noise fed the same generator sequence, the cosine wave of "Sine
// Deform", the texture under the coordinates of "Texture Displace" in its
// three layouts, and the vertex range of "Vertex Translate".
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "MeshDeformFixture.h"
#include "ModelRunner.h"
#include "Nu2DVector.h"
#include "NuRandom.h"
#include "OXBuiltinParameterTypes.h"
#include "OXTexture.h"
#include "PerlinNoise3.h"

namespace {

using namespace meshtest;

// The fixture gives each test a fresh tube with an owning entity and keeps its untouched positions
// in initial. Expected values are computed from initial, so a test that replaces mesh must capture
// its own starting positions.
class DisplacementTest : public MeshDeformTest
{
protected:
    void SetUp() override
    {
        MeshDeformTest::SetUp();
        // The 3 and the 4 multiply to the 12 vertices that the range test asserts, so changing the
        // tube's size also changes that test's table.
        mesh = Cylinder("Tube", 3, 4, 1.0f, 2.0f);
        GiveOwner(mesh);
        initial = Positions(mesh);
    }

    OXMesh* mesh = nullptr;
    std::vector<NuVector> initial;
};

TEST_F(DisplacementTest, NoiseTablesAndValuesMatchTheModel)
{
    // The same number seeds the model process and the local generator, which is what makes their
    // tables comparable entry by entry.
    constexpr unsigned Seed = 20261219;
    const float seedInput = 0.7f;
    const float scale = 0.8f;
    const NuVector axis(0.1f, -0.3f, 0.5f);
    // Three sample points go in per vertex, in the order x, y, z of the coordinate they displace.
    // The results come back in this order, so the checks below can find them by index alone.
    std::vector<std::vector<double>> points;
    // The seed input is not a generator seed here. It becomes the third noise coordinate after
    // scaling, 0.7 * 0.01 = 0.007.
    const float depth = seedInput * 0.01f;
    for (const NuVector& p : initial) {
        const float x = p.x * scale + 0.5f;
        const float y = p.y * scale + 0.5f;
        const float z = p.z * scale + 0.5f;
        // Each coordinate is displaced by noise taken over the other two, so x is sampled at (y,
        // z), y at (x, z) and z at (x, y).
        points.push_back({ y, z, depth });
        points.push_back({ x, z, depth });
        points.push_back({ x, y, depth });
    }
    std::vector<std::vector<double>> model;
    if (!RunModel(std::string(MESH_NOISE_MODEL) + " " + std::to_string(Seed), points, model))
        GTEST_SKIP() << "the numpy model cannot run here";
    // The first two rows are the permutation and the gradients, and one row per sample point
    // follows them.
    ASSERT_EQ(model.size(), 2 + points.size());
    // The seed has to be set immediately before the tables are built, since any other draw from
    // the generator in between would shift the sequence away from the model's.
    NuSrand(Seed);
    const PerlinNoise3 tables;
    ASSERT_EQ(model[0].size(), static_cast<size_t>(PerlinNoise3::TableSize));
    for (int index = 0; index < PerlinNoise3::TableSize; ++index) {
        ASSERT_EQ(tables.Permutation()[index], static_cast<int>(model[0][static_cast<size_t>(index)])) << index;
        // The model's gradients are one flat row with three numbers per entry, so component 2 of
        // gradient 5 is at 3 * 5 + 2 = 17.
        for (int component = 0; component < 3; ++component)
            ASSERT_NEAR(tables.Gradient(index)[component], model[1][static_cast<size_t>(3 * index + component)], 1e-6)
                << index;
    }
    // The block builds the library's tables on its first run from the same sequence.
    NuSrand(Seed);
    OXBehavior* noise = Block(NoiseGuid);
    FeedDefaults(noise);
    Feed(noise, 0, seedInput);
    Feed(noise, 1, scale);
    Feed(noise, 2, axis);
    const blockharness::BlockRun run = Run(noise);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    const std::vector<NuVector> moved = Positions(mesh);
    for (size_t index = 0; index < initial.size(); ++index) {
        SCOPED_TRACE(index);
        // Vertex 0 uses rows 2, 3 and 4, and vertex 1 uses rows 5, 6 and 7. The three axis
        // components differ in size and sign, so swapped axes or a lost sign would show.
        const NuVector expected(initial[index].x + axis.x * static_cast<float>(model[2 + 3 * index][0]),
                                initial[index].y + axis.y * static_cast<float>(model[3 + 3 * index][0]),
                                initial[index].z + axis.z * static_cast<float>(model[4 + 3 * index][0]));
        ExpectNear(moved[index], expected, 1e-5f);
    }
}

// Covers what happens between runs: a zero axis moves nothing, equal inputs give equal positions,
// and an integer seed acts like the float of the same value.
TEST_F(DisplacementTest, NoiseResetsRepeatsAndStopsWithoutAMesh)
{
    // The kept values are what a run starts from. Without them the displacements of successive
    // runs would add up and the comparisons below would fail.
    KeepInitialValue(mesh);
    OXBehavior* noise = Block(NoiseGuid);
    FeedDefaults(noise);
    Feed(noise, 2, NuVector(0, 0, 0));
    Run(noise);
    EXPECT_EQ(Positions(mesh), initial);
    Feed(noise, 2, NuVector(0.1f, 0, 0));
    Run(noise);
    const std::vector<NuVector> once = Positions(mesh);
    Run(noise);
    // Exact equality is intended, because the second run must start again from the initial
    // vertices and repeat the same arithmetic.
    EXPECT_EQ(Positions(mesh), once);
    for (size_t index = 0; index < once.size(); ++index) {
        // The axis has zero y and z here, so those coordinates must stay bit for bit the same, not
        // just close.
        EXPECT_EQ(once[index].y, initial[index].y);
        EXPECT_EQ(once[index].z, initial[index].z);
    }
    // Without a target or a mesh: nothing, pins untouched.
    for (OXObject* target : { static_cast<OXObject*>(nullptr), static_cast<OXObject*>(Object("Bare", nullptr)) }) {
        OXBehavior* lost = Block(NoiseGuid);
        Target(lost, target);
        const blockharness::BlockRun run = Run(lost);
        EXPECT_EQ(run.Result, OXBR_OK);
        EXPECT_TRUE(run.InActive);
        EXPECT_FALSE(run.OutActive);
    }
    // Old behaviours kept the seed as an Integer.
    OXBehavior* old = Block(NoiseGuid);
    FeedDefaults(old);
    // The input is retyped first and its source from FeedDefaults detached, so that the integer
    // fed next is what the block reads.
    old->GetInputParameter(0)->SetGUID(OXTYPE_INT);
    old->GetInputParameter(0)->SetDirectSource(nullptr);
    Feed(old, 0, 70);
    Feed(old, 2, NuVector(0.1f, 0, 0));
    Feed(old, 1, 50.0f);
    Run(old);
    const std::vector<NuVector> integer = Positions(mesh);
    OXBehavior* modern = Block(NoiseGuid);
    FeedDefaults(modern);
    Feed(modern, 0, 70.0f);
    Feed(modern, 2, NuVector(0.1f, 0, 0));
    Run(modern);
    // The integer 70 and the float 70.0 must lead to identical positions. The comparison is valid
    // after two runs because the second one does not build on the first.
    EXPECT_EQ(Positions(mesh), integer);
}

// Checks the formula p + cos(L * t + p) * p * amplitude on x, with the other two amplitudes at
// zero, and then how the stored time is reset and wrapped.
TEST_F(DisplacementTest, SineDeformMovesEachCoordinateByItsOwnWave)
{
    KeepInitialValue(mesh);
    OXBehavior* sine = Block(SineDeformGuid);
    FeedDefaults(sine);
    Feed(sine, 0, NuVector(1, 0, 0));
    Feed(sine, 1, 0.5f);
    Feed(sine, 2, 2.0f);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        // This must match local 0, which starts at zero and is advanced by the same 0.25 at the
        // end of each pass, giving times 0, 0.25 and 0.5.
        const float time = frame * 0.25f;
        const blockharness::BlockRun run = Run(sine);
        EXPECT_EQ(run.Result, OXBR_OK);
        const std::vector<NuVector> moved = Positions(mesh);
        for (size_t index = 0; index < initial.size(); ++index) {
            const NuVector& p = initial[index];
            // At time 0 a vertex at x = 1 goes to 1 + cos(1) * 0.5, about 1.27, and one at x = 0
            // stays because the wave is scaled by the coordinate. The offset is measured from the
            // initial position in every frame.
            ExpectNear(moved[index], NuVector(p.x + std::cos(2.0f * time + p.x) * p.x * 0.5f, p.y, p.z), 1e-5f);
        }
        // The harness runs with no frame time: the wave's time is moved by hand.
        SetLocal(sine, 0, time + 0.25f);
    }
    // The loop leaves the time at 0.75, so the zero read below can come from the reset. The run in
    // between adds nothing, as there is no frame time.
    sine->CallCallbackFunction(OXCB_RESET);
    EXPECT_EQ(Run(sine).Result, OXBR_OK);
    // Starting at -1 keeps a read that writes nothing from passing as a time of zero.
    float time = -1.0f;
    sine->GetLocalParameterValue(0, &time);
    EXPECT_EQ(time, 0.0f);
    // One period at most: 2 pi / L comes off once.
    SetLocal(sine, 0, 3.2f);
    Run(sine);
    sine->GetLocalParameterValue(0, &time);
    // L is still 2, so the period is pi and 3.2 lies just beyond it, which leaves about 0.058.
    EXPECT_NEAR(time, 3.2f - Pi, 1e-5f);
    OXBehavior* lost = Block(SineDeformGuid);
    Target(lost, Object("Bare", nullptr));
    // An entity without a mesh is a target error for this block, unlike "Noise", which returns OK
    // and leaves its output off.
    EXPECT_EQ(Run(lost).Result, OXBR_TARGETERROR);
}

// Adds a texture of one colour and one shared coordinate for all vertices. Every vertex then
// samples the same texel, and a single expected number serves the whole mesh.
class TextureDisplaceTest : public DisplacementTest
{
protected:
    OXTexture* Texture(int width, int height, uint32_t color)
    {
        auto* texture = dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, "Height"));
        EXPECT_NE(texture, nullptr);
        EXPECT_TRUE(texture->Create(width, height, 32));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                texture->SetPixel(x, y, color);
        return texture;
    }

    // Acts on the current mesh, so it has to be called again after mesh is replaced.
    void AllCoordinates(float u, float v)
    {
        for (int index = 0; index < mesh->GetVertexCount(); ++index)
            mesh->SetVertexTextureCoordinates(index, u, v);
    }
};

// The one marked texel has a different value in every channel, and the rest of the image is white.
// A wrong texel or a swapped channel therefore changes the height.
TEST_F(TextureDisplaceTest, TheLayoutsOfTheThreeVersions)
{
    OXTexture* texture = Texture(64, 64, 0xFFFFFFFF);
    // Column and row 31 from (0.5, 0.5) over the 63-pixel rectangle of (-1, -1).
    texture->SetPixel(31, 31, 0x80402010);
    // 0.5 * 63 = 31.5, which is cut to 31 in both directions.
    AllCoordinates(0.5f, 0.5f);
    const struct
    {
        uint32_t Version;
        // The height replaces y and is not added to it, so vertices from different rings end at
        // the same value. The first row gives 32 * 0.5 = 16, the others 6.4 + 6.4 + 4.8 + 51.2 =
        // 68.8.
        float Y;
    } cases[] = {
        // Red 0x40 with the one scale on green (component 1).
        { 0x10000, 0x20 * 0.5f },
        { 0x20000, 0x40 * 0.1f + 0x20 * 0.2f + 0x10 * 0.3f + 0x80 * 0.4f },
        { 0x30000, 0x40 * 0.1f + 0x20 * 0.2f + 0x10 * 0.3f + 0x80 * 0.4f },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.Version);
        OXBehavior* displace = Block(TextureDisplaceGuid);
        // The version is set before anything is fed, because inputs 1 to 4 have different types
        // and meanings in the two layouts.
        SetVersion(displace, entry.Version);
        FeedDefaults(displace);
        FeedObject(displace, 0, texture);
        if (entry.Version == 0x10000) {
            Feed(displace, 1, 0.5f);
            Feed(displace, 2, 1);
            Feed(displace, 3, Nu2DVector(0, 0));
            Feed(displace, 4, Nu2DVector(-1, -1));
        } else {
            // Scales 0.1 to 0.4 go to red, green, blue and alpha in that order, while the corner
            // inputs keep their defaults.
            for (int channel = 0; channel < 4; ++channel)
                Feed(displace, 1 + channel, 0.1f * static_cast<float>(channel + 1));
        }
        // Zero in this local selects the height along y, and 1 selects the displacement along the
        // normals used in the next test.
        SetLocal(displace, 0, 0);
        const blockharness::BlockRun run = Run(displace);
        EXPECT_EQ(run.Result, OXBR_OK);
        EXPECT_TRUE(run.OutActive);
        for (const NuVector& position : Positions(mesh))
            EXPECT_NEAR(position.y, entry.Y, 1e-4f);
    }
}

TEST_F(TextureDisplaceTest, WhiteGivesTwoHundredFourAndCornersWrap)
{
    // With an all-white image the height shows that the sample came from inside the image, but not
    // which texel was taken.
    OXTexture* texture = Texture(8, 8, 0xFFFFFFFF);
    OXBehavior* displace = Block(TextureDisplaceGuid);
    FeedDefaults(displace);
    FeedObject(displace, 0, texture);
    SetLocal(displace, 0, 0);
    AllCoordinates(-0.25f, 3.75f);
    EXPECT_EQ(Run(displace).Result, OXBR_OK);
    // 204 is 255 * 0.8, so the four default scales add up to 0.8.
    for (const NuVector& position : Positions(mesh))
        EXPECT_FLOAT_EQ(position.y, 204.0f);
    // Huge and non-finite corners and coordinates end, inside the image.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // The first pair has huge and non-finite corners. The second is finite but lies outside the 8
    // pixels on both sides, with a fraction and with minimum above maximum on one axis.
    for (const auto& [minimum, maximum] : { std::pair{ Nu2DVector(1e30f, -1e30f), Nu2DVector(nan, infinity) },
                                            { Nu2DVector(-17.5f, 9.0f), Nu2DVector(16.0f, -8.0f) } }) {
        Feed(displace, 5, minimum);
        Feed(displace, 6, maximum);
        AllCoordinates(nan, 1e20f);
        EXPECT_EQ(Run(displace).Result, OXBR_OK);
        for (const NuVector& position : Positions(mesh))
            EXPECT_FLOAT_EQ(position.y, 204.0f);
    }
    // 3D displacement moves along the normals.
    mesh = Cylinder("Normals", 2, 4, 1.0f, 1.0f);
    GiveOwner(mesh);
    AllCoordinates(0.5f, 0.5f);
    const std::vector<NuVector> start = Positions(mesh);
    // Normals and positions are read before the run, since the expected offset follows the normals
    // of the undisplaced mesh.
    const std::vector<NuVector> normals = Normals(mesh);
    SetLocal(displace, 0, 1);
    // One scale is left non-zero, so a white texel gives a distance of 255 * 0.001 = 0.255.
    Feed(displace, 1, 0.001f);
    Feed(displace, 2, 0.0f);
    Feed(displace, 3, 0.0f);
    Feed(displace, 4, 0.0f);
    Feed(displace, 8, 0);
    EXPECT_EQ(Run(displace).Result, OXBR_OK);
    const std::vector<NuVector> moved = Positions(mesh);
    for (size_t index = 0; index < start.size(); ++index)
        ExpectNear(moved[index], start[index] + normals[index] * 0.255f, 1e-5f);
}

// Separates three outcomes: no texture is a parameter error, a texture without pixels is OK but
// leaves the output off, and a target without a mesh is a target error.
TEST_F(TextureDisplaceTest, MissingPartsEndTheRun)
{
    OXBehavior* displace = Block(TextureDisplaceGuid);
    FeedDefaults(displace);
    blockharness::BlockRun run = Run(displace);
    EXPECT_EQ(run.Result, OXBR_PARAMETERERROR);
    EXPECT_TRUE(run.InActive);
    // A texture without pixels: nothing moves.
    auto* empty = dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, "Empty"));
    FeedObject(displace, 0, empty);
    run = Run(displace);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_FALSE(run.OutActive);
    EXPECT_EQ(Positions(mesh), initial);
    OXBehavior* lost = Block(TextureDisplaceGuid);
    Target(lost, Object("Bare", nullptr));
    EXPECT_EQ(Run(lost).Result, OXBR_TARGETERROR);
}

TEST_F(DisplacementTest, VertexTranslateChecksItsRangeIn64Bits)
{
    ASSERT_EQ(mesh->GetVertexCount(), 12);
    KeepInitialValue(mesh);
    OXBehavior* translate = Block(VertexTranslateGuid);
    FeedDefaults(translate);
    Feed(translate, 2, NuVector(1, 2, 3));
    // A range is accepted when start and count are not negative and their sum is at most 12. So 12
    // with 0 is a valid empty range at the end, while 13 with 0 is not. The INT_MAX rows have sums
    // beyond 32 bits, which must be rejected and not wrap to a small or negative end.
    const struct
    {
        int Start;
        int Count;
        bool Accepted;
    } ranges[] = { { 10, 5, false }, { 10, 2, true }, { -1, 1, false }, { 0, -1, false },
                   { 13, 0, false }, { 12, 0, true }, { 10, INT_MAX, false }, { INT_MAX, INT_MAX, false } };
    for (const auto& range : ranges) {
        SCOPED_TRACE(range.Start);
        SCOPED_TRACE(range.Count);
        // Cleared for every row, so that the last message examined below belongs to this run.
        console.clear();
        Feed(translate, 0, range.Start);
        Feed(translate, 1, range.Count);
        // Read again for each row because a run adds to the current positions: vertices 10 and 11
        // stay moved after the row that accepts them.
        const std::vector<NuVector> before = Positions(mesh);
        const blockharness::BlockRun run = Run(translate);
        EXPECT_EQ(run.Result, range.Accepted ? OXBR_OK : OXBR_PARAMETERERROR);
        EXPECT_EQ(run.InActive, !range.Accepted);
        EXPECT_EQ(run.OutActive, range.Accepted);
        const std::vector<NuVector> after = Positions(mesh);
        for (size_t index = 0; index < after.size(); ++index) {
            // The acceptance test comes first, so start + count is not evaluated for the rejected
            // rows, where it could overflow an int.
            const bool moved = range.Accepted && static_cast<int>(index) >= range.Start &&
                               static_cast<int>(index) < range.Start + range.Count;
            EXPECT_EQ(after[index], moved ? before[index] + NuVector(1, 2, 3) : before[index]) << index;
        }
        if (!range.Accepted) {
            ASSERT_FALSE(console.empty());
            EXPECT_NE(console.back().find("Bad vertices number..."), std::string::npos);
        }
    }
    // "Reset" brings the initial vertices back.
    const blockharness::BlockRun reset = RunPin(translate, 1);
    EXPECT_EQ(reset.Result, OXBR_OK);
    EXPECT_FALSE(reset.InActive);
    EXPECT_TRUE(reset.OutActive);
    EXPECT_EQ(Positions(mesh), initial);
}

TEST_F(DisplacementTest, VertexTranslateTakesTheVectorFromItsReferential)
{
    const NuVector axis(0, 1, 0);
    // After the quarter turn the object's x axis no longer matches the world's, so the two ways of
    // reading the vector give different results.
    owner->Rotate(&axis, Pi / 2);
    OXBehavior* translate = Block(VertexTranslateGuid);
    FeedDefaults(translate);
    Feed(translate, 2, NuVector(1, 0, 0));
    FeedObject(translate, 3, owner);
    Run(translate);
    // With the owner as referential the vector is already in the mesh's frame and is added
    // unchanged.
    ExpectNear(Positions(mesh)[0], initial[0] + NuVector(1, 0, 0));
    // No referential: the vector is a world one, turned into the object's frame.
    FeedObject(translate, 3, nullptr);
    Run(translate);
    NuVector local;
    const NuVector world(1, 0, 0);
    owner->InverseTransformVector(&local, &world, nullptr);
    // The second displacement comes on top of the first, hence both terms.
    ExpectNear(Positions(mesh)[0], initial[0] + NuVector(1, 0, 0) + local);
    // Confirms that the rotation took effect. Without it local would equal world and the check
    // above could not tell the frames apart.
    EXPECT_GT(std::fabs(local.z), 0.9f);
}

} // namespace
