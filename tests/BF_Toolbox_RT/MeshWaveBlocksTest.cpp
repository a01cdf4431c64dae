// The plane, height-map and mesh-wave blocks on small grids of the owner:
// the shapes they make, the heights of their examples, what they refuse,
// and the positions they put back.
#include <algorithm>
#include <cmath>
#include <string>
#include <unistd.h>

#include "Blocks/MeshWaveBlocks.h"
#include "MeshBlocksFixture.h"
#include "NuRandom.h"
#include "OXMaterial.h"
#include "OXObjectArray.h"
#include "OXTexture.h"

namespace toolboxtest {
namespace {

// Checks the blocks mainly by the vertices they leave behind. The test of a deforming block gives
// the owner a flat mesh, makes the block, feeds its inputs and steps it with the active pins
// named, then reads the positions back and compares them with values worked out beforehand. The
// mesh has to be current before the block is made, since that is when the positions are saved.
// Restoring is tested by calling the detach and reset callbacks directly. The grids start at
// height 0, so any other y is the block's own work.
constexpr float TwoPi = 6.2831855f;

// Looks for the text anywhere inside a line, so a message is still found when the console puts
// other words around it.
bool HasLine(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Two columns by three rows make 6 cells. With four vertices of its own per cell that gives 24
// vertices, and with two faces per cell 12 faces; cells that shared corners would need only 12
// vertices.
TEST_F(MeshBlocksTest, GeneratePlaneMakesFourVerticesACellAndRefusesTooManyCells)
{
    OXBehavior* plane = Block(GeneratePlaneGuid);
    Feed(plane, 0, NuVector(5, 0, 0));
    Feed(plane, 2, 2);
    Feed(plane, 3, 3);
    EXPECT_EQ(Step(plane, { "In" }).Fired, blockharness::Names{ "Out" });
    OXMesh* mesh = OXMesh::Cast(context->GetObjectByNameAndClass("GeneratedMesh", OXCID_MESH));
    auto* entity = OX3dEntity::Cast(context->GetObjectByNameAndClass("GeneratedEntity", OXCID_3DENTITY));
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetCurrentMesh(), mesh);
    EXPECT_EQ(mesh->GetVertexCount(), 24);
    EXPECT_EQ(mesh->GetFaceCount(), 12);
    // Cell 2 is row 1, column 0; face 5 is its second.
    const std::vector<NuVector> positions = Positions(mesh);
    ExpectNear(positions[8], NuVector(0, 0, -1), 0);
    ExpectNear(positions[9], NuVector(0, 0, -2), 0);
    ExpectNear(positions[10], NuVector(1, 0, -2), 0);
    int a = 0, b = 0, c = 0;
    mesh->GetFaceVertexIndex(5, &a, &b, &c);
    EXPECT_EQ(std::vector<int>({ a, b, c }), std::vector<int>({ 11, 8, 10 }));
    NuVector placed;
    entity->GetPosition(&placed);
    ExpectNear(placed, NuVector(5, 0, 0), 0);

    // Counted after the accepted plane, so a refused size that had already made its mesh would
    // raise the number. The sizes tried are 200 by 100, which would need 80000 vertices, and a
    // negative column count.
    const int meshes = context->GetObjectsCountByClassID(OXCID_MESH);
    for (auto size : { std::make_pair(200, 100), std::make_pair(-1, 4) }) {
        Feed(plane, 2, size.first);
        Feed(plane, 3, size.second);
        console.clear();
        Step(plane, { "In" });
        EXPECT_EQ(context->GetObjectsCountByClassID(OXCID_MESH), meshes) << size.first;
        EXPECT_TRUE(HasLine(console, "BF_GeneratePlane")) << size.first;
    }
}

// A 2 by 2 texture whose texels' alphas are 10, 20 (top row) and 30, 255.
OXMaterial* HeightMaterial(OXContext* context)
{
    // The height sits in the top byte of each 32-bit texel, hence the shift by 24; the colour
    // bytes stay 0, so a height read from a colour channel would come out as 0.
    auto* texture = dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, "heights"));
    texture->Create(2, 2, 32);
    texture->SetPixel(0, 0, 10u << 24);
    texture->SetPixel(1, 0, 20u << 24);
    texture->SetPixel(0, 1, 30u << 24);
    texture->SetPixel(1, 1, 255u << 24);
    auto* material = dynamic_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, "height material"));
    material->SetTexture0(texture);
    return material;
}

// The expected heights are a tenth of the alphas: 30 gives 3.0, 20 gives 2.0 and 255 gives 25.5.
// The v values 0, 0.6 and 0.9 are expected to land on image row 1 and only v = 1 on row 0, while u
// = 1 and v = 1 must still pick a texel inside the image.
TEST_F(MeshBlocksTest, HighMapLiftsFromAlphaReadBottomUpAndInsideTheImage)
{
    OXMesh* mesh = Give(Grid(2));
    mesh->SetAllFacesMaterial(HeightMaterial(context));
    const float uvs[4][2] = { { 0, 0 }, { 1, 1 }, { 0.6f, 0.6f }, { 0.1f, 0.9f } };
    for (int vertex = 0; vertex < 4; ++vertex)
        mesh->SetVertexTextureCoordinates(vertex, uvs[vertex][0], uvs[vertex][1]);
    const std::vector<NuVector> before = Positions(mesh);
    OXBehavior* lift = Block(HighMapMeshformGuid);
    FeedDefaults(lift);
    const float heights[4] = { 3.0f, 2.0f, 25.5f, 3.0f };
    // The second pass must give the same heights as the first. A lift that started from the
    // already moved vertices would put vertex 0 at 6.0 instead of 3.0.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(Step(lift, { "In" }).Fired, blockharness::Names{ "Out" });
        const std::vector<NuVector> after = Positions(mesh);
        for (int vertex = 0; vertex < 4; ++vertex)
            ExpectNear(after[static_cast<size_t>(vertex)],
                       NuVector(before[static_cast<size_t>(vertex)].x, heights[vertex],
                                before[static_cast<size_t>(vertex)].z));
    }
    EXPECT_EQ(mesh->GetObjectFlags() & OX_OBJECT_FILEREFERENCE, 0u);

    lift->CallCallbackFunction(OXCB_DETACH);
    EXPECT_EQ(Positions(mesh)[2].y, 0.0f);
    // Without a texture at the index nothing moves, and "Out" still fires.
    Feed(lift, 0, 3);
    EXPECT_EQ(Step(lift, { "In" }).Fired, blockharness::Names{ "Out" });
    EXPECT_EQ(Positions(mesh)[2].y, 0.0f);
}

// Keeps vertex order, so an index into the result is also row * side + column of the grid it was
// read from.
std::vector<float> Heights(const std::vector<NuVector>& positions)
{
    std::vector<float> heights;
    for (const NuVector& position : positions)
        heights.push_back(position.y);
    return heights;
}

// Goes from no amplitude, through one wave whose height can be computed here, to the repeatability
// of the random phases. The later steps rely on the inputs and locals set by the earlier ones, so
// their order matters.
TEST_F(MeshBlocksTest, OceanHeightsOfTheExamplesAndTheSameWavesForEveryIn)
{
    OXMesh* mesh = Give(Grid(4));
    OXBehavior* ocean = Block(PMSMeshdeformGuid);
    FeedDefaults(ocean);
    Feed(ocean, 6, 0.0f);
    EXPECT_EQ(Step(ocean, { "In" }).Result, BlockAccess::ActivateNextFrame);
    for (float height : Heights(Positions(mesh)))
        EXPECT_EQ(height, 0.0f);

    // No X wavelength: one height everywhere, -1.8 Ax sin of the third draw.
    NuRandomSequence draws(10);
    // The first two draws are thrown away because the expected phase comes from the third.
    // Dividing by 32767 spreads a draw over one turn; 16384, for example, gives about half a turn.
    draws.Next();
    draws.Next();
    const float phase = TwoPi * static_cast<float>(draws.Next()) / 32767.0f;
    Feed(ocean, 5, 0.0f);
    Feed(ocean, 6, 0.5f);
    Step(ocean, { "In" });
    for (float height : Heights(Positions(mesh)))
        EXPECT_NEAR(height, -1.8f * 0.5f * std::sin(phase), 1e-5f);

    Feed(ocean, 5, 10.0f);
    // Setting local 1 back to 0 before each \"In\" gives both starts the same beginning. The plain
    // step between them changes the mesh first, so equal heights afterwards mean that the phases
    // were made again alike and not merely left in place.
    SetLocal(ocean, 1, 0.0f);
    Step(ocean, { "In" }, 40);
    const std::vector<float> first = Heights(Positions(mesh));
    Step(ocean, {}, 40);
    SetLocal(ocean, 1, 0.0f);
    Step(ocean, { "In" }, 40);
    EXPECT_EQ(Heights(Positions(mesh)), first);
    // Vertices 5 and 6 are neighbours in row 1, columns 1 and 2. They must differ, or a flat sheet
    // would pass the comparison above.
    EXPECT_NE(first[5], first[6]);
    EXPECT_EQ(mesh->GetObjectFlags() & OX_OBJECT_FILEREFERENCE, 0u);

    EXPECT_EQ(Step(ocean, { "Off" }).Fired, blockharness::Names{ "Exit Off" });
    ocean->CallCallbackFunction(OXCB_RESET);
    for (float height : Heights(Positions(mesh)))
        EXPECT_EQ(height, 0.0f);
}

// The ocean has 7 inputs with one wave and 3 more for each further one, so three waves give 7 + 2
// * 3 = 13 and the third wave's pins are 10 to 12. The sine has 4 per wave, so three give 12 and
// the second wave's are 4 to 7. The pins change in the settings callback, so the local is set
// before it is called.
TEST_F(MeshBlocksTest, WaveCountSettingsAddAndRemoveTheirPins)
{
    Give(Grid(2));
    OXBehavior* ocean = Block(PMSMeshdeformGuid);
    SetLocal(ocean, 5, 3);
    ocean->CallCallbackFunction(OXCB_SETTINGSEDITED);
    ASSERT_EQ(ocean->GetInputParameterCount(), 13);
    EXPECT_EQ(InputParameterNames(ocean)[10], "3.Wavelength in Y");
    EXPECT_EQ(InputParameterNames(ocean)[12], "3.Amplitude in X");
    SetLocal(ocean, 5, 0);
    // A count of 0 is raised to 1 and written back to the setting, which leaves the 7 inputs of a
    // single wave.
    ocean->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(ocean->GetInputParameterCount(), 7);
    EXPECT_EQ(Local<int>(ocean, 5), 1);

    OXBehavior* sine = Block(SinusMeshdeformGuid);
    SetLocal(sine, 0, 3);
    sine->CallCallbackFunction(OXCB_SETTINGSEDITED);
    ASSERT_EQ(sine->GetInputParameterCount(), 12);
    const blockharness::Names names = InputParameterNames(sine);
    EXPECT_EQ(blockharness::Names(names.begin() + 4, names.begin() + 8),
              (blockharness::Names{ "2. Timefactor", "2. Heigth", "2. Wavelength", "2. SinPos" }));
    SetLocal(sine, 0, 1);
    sine->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(sine->GetInputParameterCount(), 4);
}

// 99 vertices lie between 9 * 9 and 10 * 10, so no side fits and the block must answer with an
// error. Grids of side 3 and 2 are accepted, but a drop has to leave them flat.
TEST_F(MeshBlocksTest, RippleNeedsASquareGridAndMovesOnlyInnerCells)
{
    OXMesh* odd = Give(OXMesh::Cast(context->CreateObject(OXCID_MESH, "odd")));
    odd->SetVertexCount(99);
    OXBehavior* ripple = Block(RippleWaveGuid);
    FeedDefaults(ripple);
    EXPECT_EQ(Step(ripple, { "In" }).Result, BlockAccess::ParameterError);
    EXPECT_TRUE(HasLine(console, "Mesh hat keine quadratische Topologie!"));

    for (int side : { 3, 2 }) {
        OXMesh* small = Give(Grid(side));
        EXPECT_EQ(Step(ripple, { "In" }).Fired, blockharness::Names{ "Exit In" });
        EXPECT_EQ(Step(ripple, { "Drop" }).Result, BlockAccess::ActivateNextFrame);
        Step(ripple);
        for (float height : Heights(Positions(small)))
            EXPECT_EQ(height, 0.0f) << side;
    }

    // Without damping or pull the velocities stay, so heights grow linearly.
    OXMesh* grid = Give(Grid(6));
    Feed(ripple, 1, 1.0f);
    Feed(ripple, 2, 0.0f);
    Step(ripple, { "In" });
    // Taken after \"In\", when the block holds its record, so that the detach below can be seen to
    // release exactly one.
    const int held = DeformerRecordsHeld(context);
    Step(ripple, { "Drop" });
    const std::vector<float> once = Heights(Positions(grid));
    Step(ripple);
    const std::vector<float> twice = Heights(Positions(grid));
    float deepest = 0.0f;
    for (size_t cell = 0; cell < once.size(); ++cell) {
        EXPECT_FLOAT_EQ(twice[cell], 2 * once[cell]) << cell;
        deepest = std::min(deepest, once[cell]);
    }
    // At least one cell must have gone down. Heights that were all 0 would satisfy the doubling
    // check without any ripple.
    EXPECT_LT(deepest, 0.0f);
    ripple->CallCallbackFunction(OXCB_DETACH);
    for (float height : Heights(Positions(grid)))
        EXPECT_EQ(height, 0.0f);
    EXPECT_EQ(DeformerRecordsHeld(context), held - 1);
    EXPECT_EQ(Step(ripple).Result, BlockAccess::Done);
}

// The table is indexed in whole degrees: 725.7 becomes 725 and wraps to 5, and -90.2 gives the
// entry of 90, which is 1 and not -1. NaN must give 0, and 3e9, which is beyond the range of an
// int, must still give a finite entry.
TEST_F(MeshBlocksTest, SineTableIndexWrapsAndCentredStillWavesGiveZero)
{
    EXPECT_FLOAT_EQ(SineTableEntry(725.7f), std::sin(5 / 360.0f * TwoPi));
    EXPECT_FLOAT_EQ(SineTableEntry(-90.2f), 1.0f);
    EXPECT_EQ(SineTableEntry(NAN), 0.0f);
    EXPECT_TRUE(std::isfinite(SineTableEntry(3e9f)));

    OXMesh* mesh = Give(Grid(3));
    OXBehavior* sine = Block(SinusMeshdeformGuid);
    FeedDefaults(sine);
    Feed(sine, 1, 0.0f);
    EXPECT_EQ(Step(sine, { "On" }).Result, BlockAccess::ActivateNextFrame);
    for (float height : Heights(Positions(mesh)))
        EXPECT_EQ(height, 0.0f);
    Feed(sine, 0, 100.0f);
    Feed(sine, 1, 1.0f);
    Feed(sine, 2, 0.0f);
    Step(sine, { "On" });
    // No wavelength: k 0, so the phase stays 0 and the height is sin(d).
    NuVector corner;
    mesh->GetVertexPosition(8, &corner);
    // Vertex 8 is the far corner (2, 0, 2) of the 3 by 3 grid, at a distance of sqrt(8), about
    // 2.83. That picks the entry of 2 degrees, about 0.035, whatever time factor was fed.
    EXPECT_FLOAT_EQ(corner.y, SineTableEntry(std::sqrt(8.0f)));
    sine->CallCallbackFunction(OXCB_DETACH);
    mesh->GetVertexPosition(8, &corner);
    EXPECT_EQ(corner.y, 0.0f);
}

// Three vertices on a line stand for three cases: one close to the magnet that moves by 0.5, one
// that moves by 2 / 4.5, about 0.444, and one at 5 that must stay exactly where it was.
TEST_F(MeshBlocksTest, MagnetPullsFromTheSavedPlacesWithoutDrift)
{
    OXMesh* mesh = Give(OXMesh::Cast(context->CreateObject(OXCID_MESH, "rod")));
    mesh->SetVertexCount(3);
    const NuVector places[3] = { NuVector(0.25f, 0, 0), NuVector(3, 0, 0), NuVector(5, 0, 0) };
    for (int vertex = 0; vertex < 3; ++vertex)
        mesh->SetVertexPosition(vertex, &places[vertex]);
    OXBehavior* magnet = Block(MagnetMeshFormGuid);
    FeedDefaults(magnet);
    FeedObject(magnet, 0, Entity("Magnet"));
    // After \"Off\" the second \"On\" must give the same places again. Pulling from the already
    // pulled vertices would move them further in each cycle.
    for (int cycle = 0; cycle < 2; ++cycle) {
        EXPECT_EQ(Step(magnet, { "On" }).Result, BlockAccess::ActivateNextFrame);
        const std::vector<NuVector> pulled = Positions(mesh);
        EXPECT_NEAR(pulled[0].x, -0.25f, 1e-5f);
        EXPECT_NEAR(pulled[1].x, 3 - 2 / 4.5f, 1e-5f);
        EXPECT_EQ(pulled[2].x, 5.0f);
        EXPECT_EQ(Step(magnet, { "Off" }).Result, BlockAccess::Done);
    }
    // Equal distances pull nothing beyond the sphere, and make no number-less places.
    Feed(magnet, 2, 5.0f);
    Step(magnet, { "On" });
    for (const NuVector& position : Positions(mesh))
        EXPECT_TRUE(std::isfinite(position.x));
    magnet->CallCallbackFunction(OXCB_RESET);
    EXPECT_EQ(Positions(mesh)[0].x, 0.25f);
}

TEST_F(MeshBlocksTest, SavedBuffersOfAnotherLengthMoveOnlyTheVerticesBothHold)
{
    OXMesh* mesh = Give(Grid(4));
    OXBehavior* ocean = Block(PMSMeshdeformGuid);
    FeedDefaults(ocean);
    // Seven floats are two whole vectors and one float left over, while the mesh has 16 vertices.
    // Vertices 0 and 1 therefore have a saved place, and the rest must keep their own.
    const float shortBuffer[7] = { 9, 9, 9, 8, 8, 8, 1 };
    ASSERT_EQ(ocean->SetLocalParameterValue(0, shortBuffer, sizeof(shortBuffer)), OX_OK);
    Step(ocean, { "In" });
    const std::vector<NuVector> deformed = Positions(mesh);
    for (size_t vertex = 2; vertex < deformed.size(); ++vertex)
        EXPECT_EQ(deformed[vertex].y, 0.0f) << vertex;
    ocean->CallCallbackFunction(OXCB_DETACH);
    // Detaching puts vertex 1 at the (8, 8, 8) of the short buffer and leaves vertex 2 at its grid
    // place, since the single float left over is no position.
    ExpectNear(Positions(mesh)[1], NuVector(8, 8, 8), 0);
    ExpectNear(Positions(mesh)[2], NuVector(2, 0, 0), 0);
}

// Two deformed meshes of 5 by 5 go through a save and a load. 25 vertices and 4 * 4 * 2 = 32 faces
// must come back, with the deformed positions unchanged to the bit of tolerance 0.
TEST_F(MeshBlocksTest, ACompositionSavedAfterDeformingKeepsItsMeshesWhole)
{
    OXMesh* mesh = Give(Grid(5, "Ocean Mesh"));
    owner->SetName("Ocean");
    OXBehavior* ocean = Block(PMSMeshdeformGuid);
    FeedDefaults(ocean);
    Step(ocean, { "In" }, 500);
    OXMesh* rippled = Grid(5, "Ripple Mesh");
    OX3dEntity* pond = Entity("Pond", NuVector(), OXCID_3DOBJECT);
    pond->SetCurrentMesh(rippled, 1);
    OXBehavior* pondScript = ScriptOf(pond);
    OXBehavior* ripple = Block(RippleWaveGuid, pondScript);
    FeedDefaults(ripple);
    Step(ripple, { "In" });
    Step(ripple, { "Drop" });
    Step(ripple);
    // Copied out now because Restart closes the context and leaves the mesh pointers unusable.
    const std::vector<NuVector> oceanHeights = Positions(mesh);
    const std::vector<NuVector> pondHeights = Positions(rippled);

    OXObjectArray saved;
    for (OXObject* object : std::initializer_list<OXObject*>{ owner, mesh, pond, rippled })
        saved.InsertRear(object);
    // The process id keeps two test processes running at once from writing to the same file.
    const std::string path = ::testing::TempDir() + "ToolboxDeformed-" + std::to_string(getpid()) + ".olc";
    ASSERT_EQ(context->Save(path.c_str(), &saved, 0xFFFFFFFF), OX_OK);
    Restart();
    OXObjectArray loaded;
    ASSERT_EQ(context->Load(path.c_str(), &loaded), OX_OK);
    std::remove(path.c_str());
    for (const auto& [entityName, heights] :
         { std::make_pair("Ocean", oceanHeights), std::make_pair("Pond", pondHeights) }) {
        auto* entity = OX3dEntity::Cast(context->GetObjectByNameAndClass(entityName, OXCID_3DOBJECT));
        ASSERT_NE(entity, nullptr) << entityName;
        OXMesh* back = entity->GetCurrentMesh();
        ASSERT_NE(back, nullptr) << entityName;
        EXPECT_EQ(back->GetObjectFlags() & OX_OBJECT_FILEREFERENCE, 0u) << entityName;
        ASSERT_EQ(back->GetVertexCount(), 25) << entityName;
        EXPECT_EQ(back->GetFaceCount(), 32) << entityName;
        const std::vector<NuVector> positions = Positions(back);
        for (size_t vertex = 0; vertex < positions.size(); ++vertex)
            ExpectNear(positions[vertex], heights[vertex], 0);
    }
}

} // namespace
} // namespace toolboxtest
