// A composition whose script sets an entity's position, turns it around a
// referential every frame and sets its Euler orientation, over a ground
// declared a floor by its "Floor" attribute: saved through the context,
// loaded back by the composition reader into a fresh context whose plug-ins
// come from the build tree's folders, and played frame by frame on the null
// rasterizer. Each frame the entity's matrix is the one computed by hand and
// the floor manager answers the ground under it.
#include <cmath>
#include <filesystem>
#include <string>

#include "CompositionFixture.h"
#include "NuRect.h"
#include "OXFloorManager.h"
#include "OXLevel.h"
#include "OXMesh.h"
#include "OXObjectArray.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"
#include "TransformBlocksFixture.h"

namespace {

using namespace transformtest;

// At 20 degrees a frame, eight frames reach 160 degrees, so no position repeats and the path
// crosses the line x = z, where the ground's two faces meet.
constexpr int Frames = 8;
const NuVector Start(4.0f, 0.5f, 3.0f);
const NuVector Centre(2.0f, 0.0f, 3.0f);
constexpr float Step = Degrees(20.0f);
const NuVector Euler(Degrees(10.0f), Degrees(20.0f), Degrees(30.0f));
constexpr float GroundHeight = -1.0f;

// Write builds the scene in the fixture's context, with Ground supplying the floor, and hands back
// only the path of the saved file. The test then works on the reloaded objects.
class TransformCompositionTest : public CompositionTest
{
protected:
    // Two triangles split the square along x = z: face 0 covers the side where z is larger, face 1
    // the side where x is larger. The order of the corners turns both normals up, which the test
    // relies on when it expects (0, 1, 0).
    OX3dEntity* Ground()
    {
        OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, "Ground Mesh"));
        mesh->SetVertexCount(4);
        const NuVector corners[4] = { NuVector(-10, GroundHeight, -10), NuVector(-10, GroundHeight, 10),
                                      NuVector(10, GroundHeight, 10), NuVector(10, GroundHeight, -10) };
        for (int vertex = 0; vertex < 4; ++vertex)
            mesh->SetVertexPosition(vertex, &corners[vertex]);
        mesh->SetFaceCount(2);
        mesh->SetFaceVertexIndex(0, 0, 1, 2);
        mesh->SetFaceVertexIndex(1, 0, 2, 3);
        mesh->BuildFaceNormals();
        OX3dEntity* ground = OX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, "Ground"));
        ground->SetCurrentMesh(mesh, 1);
        return ground;
    }

    std::string Write()
    {
        OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Transform Level"));
        OX3dEntity* referential = OX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, "Centre"));
        referential->SetPosition(&Centre);
        const NuVector up(0, 1, 0);
        // The referential's own 30 degrees do not show in the expected orbit: the axis (0, 1, 0)
        // is the same in its frame as in the world, so ExpectedMatrix needs only its position.
        referential->Rotate(&up, Degrees(30.0f), nullptr, 0);
        OX3dEntity* mover = OX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, "Mover"));
        OX3dEntity* ground = Ground();
        auto* floors = static_cast<OXFloorManager*>(context->GetManagerByGuid(FLOOR_MANAGER_GUID));
        EXPECT_NE(floors, nullptr);
        floors->AddFloorObject(ground, OX_FLOOR_FACES, 0, 3, 0, 1);

        OXBehavior* script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Mover Script"));
        script->UseGraph();
        script->SetType(1);
        script->CreateInput("Start");
        OXBehavior* place = Block(script, SetPositionGuid);
        Value(place, 0, Start);
        OXBehavior* orbit = Block(script, RotateAroundGuid);
        Value(orbit, 0, NuVector(0, 1, 0));
        Value(orbit, 1, Step);
        Value(orbit, 2, referential->GetID());
        Value(orbit, 3, 1);
        Value(orbit, 4, 1);
        OXBehavior* orient = Block(script, SetEulerOrientationGuid);
        Value(orient, 0, Euler);
        Value(orient, 1, 1);
        // Links of delay 0 run placing, turning and orienting within one frame, so frame 1 already
        // shows one turn. Placing is not part of the loop; if it were, each frame would begin
        // again at Start and the turns would not add up. Orienting follows the turn, so the Euler
        // angles decide the final rotation.
        Link(script, script->GetInput(0), place->GetInput(0), 0);
        Link(script, place->GetOutput(0), orbit->GetInput(0), 0);
        Link(script, orbit->GetOutput(0), orient->GetInput(0), 0);
        // Once a frame, the next turn.
        Link(script, orient->GetOutput(0), orbit->GetInput(0), 1);
        EXPECT_EQ(mover->AddScript(script), OX_OK);
        for (OXObject* object : { static_cast<OXObject*>(referential), static_cast<OXObject*>(mover),
                                  static_cast<OXObject*>(ground) })
            EXPECT_EQ(level->AddObject(object), OX_OK);
        // The script is not listed, so the test depends on the save reaching it through the listed
        // objects.
        OXObjectArray saved;
        for (OXObject* object : { static_cast<OXObject*>(level), static_cast<OXObject*>(referential),
                                  static_cast<OXObject*>(mover), static_cast<OXObject*>(ground),
                                  static_cast<OXObject*>(ground->GetCurrentMesh()) })
            saved.InsertRear(object);
        const std::string path = (folder / "Transform.olc").string();
        EXPECT_EQ(context->Save(path.c_str(), &saved, 0xFFFFFFFF), OX_OK);
        return path;
    }

};

// By hand: the orbit about the centre's vertical, p·R with R the turn about
// Y (rows (c, 0, -s), (0, 1, 0), (s, 0, c)), and the Euler rows.
NuMatrix ExpectedMatrix(int frame)
{
    // The angle comes from the frame number instead of adding up turns. Start lies at (2, 0.5, 0)
    // from Centre, so frame 1 gives 2 x cos 20 = 1.879 and -2 x sin 20 = -0.684, a position of
    // about (3.879, 0.5, 2.316).
    const float angle = Step * static_cast<float>(frame);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const NuVector offset = Start - Centre;
    const NuVector position = Centre + NuVector(offset.x * c + offset.z * s, offset.y, -offset.x * s + offset.z * c);
    const float cx = std::cos(Euler.x), sx = std::sin(Euler.x);
    const float cy = std::cos(Euler.y), sy = std::sin(Euler.y);
    const float cz = std::cos(Euler.z), sz = std::sin(Euler.z);
    NuMatrix matrix;
    // These rows are the product of the turns about X, then Y, then Z, for row vectors. Another
    // order would give a different matrix for the same three angles.
    matrix.SetRow(0, NuVector(cz * cy, sz * cy, -sy), 0.0f);
    matrix.SetRow(1, NuVector(sy * sx * cz - sz * cx, sy * sx * sz + cz * cx, cy * sx), 0.0f);
    matrix.SetRow(2, NuVector(sy * cx * cz + sz * sx, sy * cx * sz - cz * sx, cy * cx), 0.0f);
    matrix.SetPosition(position);
    return matrix;
}

TEST_F(TransformCompositionTest, PlaysFrameByFrameAfterSaveAndLoad)
{
    const std::string path = Write();
    ASSERT_NO_FATAL_FAILURE(LoadFresh(path));
    // The reloaded objects are new ones in a new context, so they are found again by name.
    OX3dEntity* mover = OX3dEntity::Cast(context->GetObjectByNameAndClass("Mover", OXCID_3DENTITY));
    OX3dEntity* ground = OX3dEntity::Cast(context->GetObjectByNameAndClass("Ground", OXCID_3DENTITY));
    ASSERT_NE(mover, nullptr);
    ASSERT_NE(ground, nullptr);
    auto* floors = static_cast<OXFloorManager*>(context->GetManagerByGuid(FLOOR_MANAGER_GUID));
    ASSERT_NE(floors, nullptr);
    // The floor must already be registered from the file, since nothing in this test adds it to
    // the fresh context.
    ASSERT_EQ(floors->GetFloorObjectCount(), 1);
    OXRenderManager* renderManager = context->GetRenderManager();
    ASSERT_NE(renderManager, nullptr);
    OXRECT rect = { 0, 0, 320, 240 };
    OXRenderContext* renderContext = renderManager->CreateRenderContext(nullptr, 0, &rect);
    ASSERT_NE(renderContext, nullptr);

    context->Reset();
    ASSERT_EQ(context->Play(), OX_OK);
    // Counting starts at 1 because the first Process both places the entity and turns it once.
    for (int frame = 1; frame <= Frames; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_EQ(context->Process(), OX_OK);
        renderContext->Render();
        ExpectNear(mover->GetWorldMatrix(), ExpectedMatrix(frame), 1e-4f);
        NuVector position;
        mover->GetPosition(&position);
        OX3dEntity* floor = nullptr;
        int face = -1;
        NuVector normal;
        float distance = 0.0f;
        ASSERT_EQ(floors->GetNearestFloor(&position, &floor, &face, &normal, &distance, nullptr), OX_FLOOR_BELOW);
        EXPECT_EQ(floor, ground);
        // At frame 5 the entity is at x 1.653, z 1.030, over face 1; at frame 6 it is at x 1.0, z
        // 1.268, over face 0.
        EXPECT_EQ(face, position.x >= position.z ? 1 : 0);
        // The distance is signed, negative for a floor below: -1 - 0.5 = -1.5. It stays constant
        // because the orbit keeps the height.
        EXPECT_NEAR(distance, GroundHeight - Start.y, 1e-5f);
        ExpectNear(normal, NuVector(0, 1, 0));
    }
}

} // namespace
