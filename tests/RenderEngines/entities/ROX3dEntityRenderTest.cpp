/*
 * Puts single entities, or a parent and a child, through their mesh list, boxes, visibility,
 * rendering, ray tests and skin, and checks return values and state flags. Rendering is observed
 * from two sides: callbacks append their names to a list, and the fixture's device logs the draws
 * and calls it receives. The callbacks are free functions, so they reach the list through a global
 * pointer that SetUp aims at the current test's list and TearDown clears. Steps within a test
 * often build on the state left by the steps before, so their order matters.
 */
#include "ROXMeshFixture.h"

#include "OXMesh.h"
#include "OXRasterizerEnums.h"
#include "ROX3dEntity.h"
#include "ROXMeshGeometry.h"
#include "ROXSceneGraph.h"
#include "ROXSkin.h"

#include <string>
#include <vector>

namespace {

// An absolute margin for each component, suited to the small coordinates used here.
constexpr float Tolerance = 1e-4f;
constexpr float HalfPi = 1.5707963f;

// Points to the list of the running test and does not own it. Null outside a test, in which case
// Record does nothing.
std::vector<std::string>* g_Calls = nullptr;

// The argument has to be a C string. Its text is copied into the list and not written to, which is
// why the tests may cast away the const of a literal.
void Record(OXRenderContext*, OXRenderObject*, void* argument)
{
    if (g_Calls)
        g_Calls->push_back(static_cast<const char*>(argument));
}

// Removes every callback of the object it is called for.
void RemoveAll(OXRenderContext*, OXRenderObject* object, void*) { object->RemoveAllCallbacks(); }

// Removes every callback, then adds one to a fresh record.
void RemoveAllAndAddAgain(OXRenderContext*, OXRenderObject* object, void*)
{
    // Runs while the entity is walking the very callbacks being removed, so the new registration
    // has to go into a record made afterwards.
    object->RemoveAllCallbacks();
    object->AddPostRenderCallback(Record, const_cast<char*>("added"));
}

void ExpectNear(const NuVector& actual, const NuVector& expected, const char* what = "")
{
    EXPECT_NEAR(actual.x, expected.x, Tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, Tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, Tolerance) << what;
}

class ROX3dEntityRenderTest : public ROXMeshFixture
{
protected:
    void SetUp() override
    {
        ROXMeshFixture::SetUp();
        // Set after the base fixture is ready and before the test body, so the first callback
        // already finds the list.
        g_Calls = &m_Calls;
    }

    void TearDown() override
    {
        // Cleared before the base class tears down, so a callback that ran during the teardown
        // would record nothing.
        g_Calls = nullptr;
        ROXMeshFixture::TearDown();
    }

    ROX3dEntity* NewEntity(const char* name = "Entity")
    {
        return dynamic_cast<ROX3dEntity*>(m_Context->CreateObject(ROX3dEntity::m_ClassID, name));
    }

    // A unit square in the XY plane.
    ROXMesh* NewSquare()
    {
        // Two by two points make four vertices and a flat box from (0, 0, 0) to (1, 1, 0), the
        // numbers the box, ray and skin tests count on.
        ROXMesh* mesh = NewMesh("Square");
        MakeGrid(mesh, 2, 2);
        return mesh;
    }

    // Names in the order the callbacks ran. A test clears it between two renders to see them
    // apart.
    std::vector<std::string> m_Calls;
};

TEST_F(ROX3dEntityRenderTest, MeshListKeepsEachMeshOnceAndFollowsRemovals)
{
    ROX3dEntity* entity = NewEntity();
    ROXMesh* first = NewMesh("First");
    ROXMesh* second = NewMesh("Second");
    EXPECT_EQ(entity->AddMesh(nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(entity->RemoveMesh(first), OXERR_NOTFOUND) << "an empty list";
    EXPECT_EQ(entity->AddMesh(first), OX_OK);
    // Adding a mesh again succeeds without a second entry, so the count stays at 1.
    EXPECT_EQ(entity->AddMesh(first), OX_OK);
    EXPECT_EQ(entity->GetMeshCount(), 1);
    // Returns the previous current mesh, null here because AddMesh does not select what it adds.
    // Selecting a mesh that is not in the list also adds it, hence the count of 2.
    EXPECT_EQ(entity->SetCurrentMesh(second), nullptr);
    EXPECT_EQ(entity->GetMeshCount(), 2);
    // With two meshes the valid indices are 0 and 1; an index past either end gives null.
    EXPECT_EQ(entity->GetMesh(2), nullptr);
    EXPECT_EQ(entity->GetMesh(-1), nullptr);

    EXPECT_EQ(entity->RemoveMesh(second), OX_OK);
    EXPECT_EQ(entity->GetCurrentMesh(), first) << "the first remaining mesh takes over";
    EXPECT_EQ(entity->RemoveMesh(first), OX_OK);
    EXPECT_EQ(entity->GetCurrentMesh(), nullptr);
    EXPECT_EQ(entity->RemoveMesh(nullptr), OXERR_INVALIDPARAMETER);
}

TEST_F(ROX3dEntityRenderTest, BoxesComeFromTheMeshOrFromTheUser)
{
    ROX3dEntity* entity = NewEntity();
    entity->SetPosition(4.0f, 5.0f, 6.0f);
    // The argument 0 asks for the box in world space, 1 for the one in the entity's own space.
    // Without a mesh the box shrinks to the entity's position.
    const NuBbox& pointBox = entity->GetBoundingBox(0);
    ExpectNear(pointBox.Min, NuVector(4.0f, 5.0f, 6.0f), "no mesh: a point");
    ExpectNear(pointBox.Max, NuVector(4.0f, 5.0f, 6.0f), "no mesh: a point");
    EXPECT_FALSE(entity->GetStateFlags() & OX_3DENTITY_STATE_HASBOX);
    EXPECT_EQ(entity->GetRadius(), 0.0f);

    ROXMesh* square = NewSquare();
    entity->SetCurrentMesh(square);
    // The mesh box from (0, 0, 0) to (1, 1, 0), moved by (4, 5, 6), runs from (4, 5, 6) to (5, 6,
    // 6).
    const NuBbox& world = entity->GetBoundingBox(0);
    ExpectNear(world.Min, NuVector(4.0f, 5.0f, 6.0f), "mesh box moved");
    ExpectNear(world.Max, NuVector(5.0f, 6.0f, 6.0f), "mesh box moved");
    EXPECT_TRUE(entity->GetStateFlags() & OX_3DENTITY_STATE_HASBOX);
    EXPECT_GT(entity->GetRadius(), 0.0f);

    // A world box on a turned entity: its local box holds the world box
    // carried back.
    entity->Rotate(0.0f, 0.0f, 1.0f, 0.5f * HalfPi);
    // The entity is turned by 45 degrees, so a box carried into its space and back grows. The side
    // of 2 becomes about 2.83 locally and 4 on the way back, from -1 to 3 with a tight fit. That
    // is why the checks below ask for containment, not equality.
    const NuBbox user(NuVector(0.0f, 0.0f, 0.0f), NuVector(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(entity->SetBoundingBox(&user, 0), 1);
    const NuBbox local = entity->GetBoundingBox(1);
    NuBbox back;
    TransformBoxAABB(back, local, entity->GetWorldMatrix());
    EXPECT_LE(back.Min.x, user.Min.x + Tolerance);
    EXPECT_GE(back.Max.y, user.Max.y - Tolerance);
    EXPECT_TRUE(entity->GetStateFlags() & OX_3DENTITY_STATE_USERBOX);

    // A null box gives up the user's box, and the local box comes from the mesh again.
    EXPECT_EQ(entity->SetBoundingBox(nullptr, 0), 1);
    ExpectNear(entity->GetBoundingBox(1).Max, NuVector(1.0f, 1.0f, 0.0f), "back to the mesh");

    // Sets a user box once more, this time in local space, so that the mesh change below has one
    // to drop.
    entity->SetBoundingBox(&user, 1);
    entity->SetCurrentMesh(NewSquare());
    EXPECT_FALSE(entity->GetStateFlags() & OX_3DENTITY_STATE_USERBOX) << "a new mesh drops the user box";
}

TEST_F(ROX3dEntityRenderTest, HierarchicalHideHidesTheDescendants)
{
    ROX3dEntity* parent = NewEntity();
    ROX3dEntity* child = NewEntity();
    child->SetParent(parent);
    // The hide is recorded on the parent alone. The child keeps its own visible flag and finds out
    // through its parent that it is hidden, so showing the parent brings the child back without
    // touching it.
    parent->Show(OX_HIERARCHICALHIDE);
    EXPECT_FALSE(parent->GetStateFlags() & OX_3DENTITY_STATE_VISIBLE);
    EXPECT_TRUE(parent->GetStateFlags() & OX_3DENTITY_STATE_HIERARCHICALLYHIDDEN);
    EXPECT_TRUE(child->GetObjectFlags() & OX_OBJECT_VISIBLE);
    EXPECT_EQ(child->IsHiddenByParent(), 1);
    EXPECT_EQ(child->IsVisible(), 0);
    parent->Show(OX_SHOW);
    EXPECT_EQ(child->IsVisible(), 1);
    EXPECT_TRUE(parent->GetStateFlags() & OX_3DENTITY_STATE_VISIBLE);
    EXPECT_FALSE(parent->GetStateFlags() & OX_3DENTITY_STATE_HIERARCHICALLYHIDDEN);
}

TEST_F(ROX3dEntityRenderTest, WhatIsRenderedAndInWhichPass)
{
    ROX3dEntity* entity = NewEntity();
    EXPECT_EQ(entity->IsToBeRendered(), 0) << "nothing to draw";
    ROXMesh* square = NewSquare();
    entity->SetCurrentMesh(square);
    // A hidden mesh leaves nothing to draw, so the entity is skipped until it has a callback that
    // might draw something itself.
    square->SetFlags(square->GetFlags() & ~OX_MESH_SHOWN);
    EXPECT_EQ(entity->IsToBeRendered(), 0);
    entity->SetRenderCallback(Record, const_cast<char*>("render"));
    EXPECT_EQ(entity->IsToBeRendered(), 1) << "a hidden mesh with callbacks";
    // The first argument holds the flags to add and the second those to remove, so this clears the
    // visible flag. That outweighs the callback set above.
    entity->ModifyStateFlags(0, OX_3DENTITY_STATE_VISIBLE);
    EXPECT_EQ(entity->IsToBeRendered(), 0);

    EXPECT_EQ(entity->IsToBeRenderedLast(), 0);
    entity->SetRenderLast(1);
    EXPECT_EQ(entity->IsToBeRenderedLast(), 1);
    // The render first flag wins over render last, even though the latter is still set.
    entity->ModifyStateFlags(OX_3DENTITY_STATE_RENDERFIRST, 0);
    EXPECT_EQ(entity->IsToBeRenderedLast(), 0);

    entity->SetZOrder(20000);
    EXPECT_EQ(entity->GetZOrder(), 10000) << "clamped";
}

TEST_F(ROX3dEntityRenderTest, RenderRunsTheCallbacksAroundTheDrawing)
{
    ROX3dEntity* entity = NewEntity();
    entity->SetCurrentMesh(NewSquare());
    // With the frustum test marked as done, Render has to rely on it and not ask the device again.
    // The inverse winding makes it switch the render state before the drawing and back afterwards,
    // which gives the two logged calls.
    entity->ModifyStateFlags(OX_3DENTITY_STATE_FRUSTUMTESTED | OX_3DENTITY_STATE_INVERSEWINDING, 0);
    entity->AddPreRenderCallback(Record, const_cast<char*>("pre"));
    // The trailing 1 makes the registration temporary: it runs in this frame and is gone after the
    // next pre-process.
    entity->AddPreRenderCallback(Record, const_cast<char*>("temporary"), 1);
    entity->AddPostRenderCallback(Record, const_cast<char*>("post"));

    m_Device.ResetLog();
    EXPECT_EQ(entity->Render(m_RenderContext, 0), 1);
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"pre", "temporary", "post"}));
    EXPECT_GT(m_Device.m_Draws.size(), 0u) << "the mesh draws itself without a render callback";
    EXPECT_EQ(m_Device.CountCalls("SetRenderState", {NU_RS_INVERSEWINDING}), 2) << "toggled and back";
    EXPECT_EQ(m_Device.CountCalls("ComputeBoxVisibility"), 0) << "the frustum test was done";

    m_Calls.clear();
    m_Device.ResetLog();
    // Drops the temporary callback, which is why its name is missing from the second list, while
    // the other two stay registered.
    m_Manager->PreProcess();
    entity->SetRenderCallback(Record, const_cast<char*>("render"));
    EXPECT_EQ(entity->Render(m_RenderContext, 0), 1);
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"pre", "render", "post"}));
    EXPECT_EQ(m_Device.m_Draws.size(), 0u) << "the render callback replaces the drawing";

    // A callback that frees the callbacks ends the pass safely.
    entity->AddPreRenderCallback(RemoveAll, nullptr);
    // Still returns 1 although a callback removed the callbacks during the pass: the entity had
    // something to render when it began.
    EXPECT_EQ(entity->Render(m_RenderContext, 0), 1);
    EXPECT_EQ(entity->GetCallbacks(), nullptr);

    // Shows the other return value: 0 means there was nothing to render, which is not the same as
    // being culled.
    ROX3dEntity* empty = NewEntity();
    EXPECT_EQ(empty->Render(m_RenderContext, 0), 0) << "no mesh and no callbacks";
}

TEST_F(ROX3dEntityRenderTest, AnEntityOutsideTheFrustumIsNotDrawn)
{
    ROX3dEntity* entity = NewEntity();
    entity->SetCurrentMesh(NewSquare());
    entity->AddPreRenderCallback(Record, const_cast<char*>("pre"));
    entity->SetPosition(1000.0f, 0.0f, 0.0f);
    // Returns 1 although nothing is drawn. Being outside the frustum ends the pass before the
    // pre-render callbacks, so the list stays empty.
    EXPECT_EQ(entity->Render(m_RenderContext, 0), 1);
    EXPECT_TRUE(m_Calls.empty());
    EXPECT_EQ(entity->IsAllOutsideFrustum(), 1);
    EXPECT_TRUE(entity->GetStateFlags() & OX_3DENTITY_STATE_FRUSTUMTESTED);

    // Without a render context the answer is 0, but with a context that has no rasterizer context
    // it is 1, so an entity that cannot be tested counts as visible. The pointer is cleared at the
    // end because the render above needs it.
    EXPECT_EQ(entity->IsInViewFrustum(nullptr, 0), 0);
    m_RenderContext->m_RasterizerContext = nullptr;
    EXPECT_EQ(entity->IsInViewFrustum(m_RenderContext, 0), 1) << "nothing to test with";
    EXPECT_EQ(entity->IsInViewFrustumHierarchic(m_RenderContext), 1);
}

TEST_F(ROX3dEntityRenderTest, RayIntersectionReportsWorldDistances)
{
    // Comes before the ray tests, which work on the mesh's geometry.
    InitMeshGeometryFunctions();
    ROX3dEntity* entity = NewEntity();
    // The square will lie at z 10 and span 0 to 2 after scaling, so this ray hits it after 10
    // world units. In the entity's own space the same stretch is 5 long, so the expected 10 shows
    // that the distance is converted back.
    const NuVector start(1.0f, 1.0f, 20.0f);
    const NuVector end(1.0f, 1.0f, 0.0f);
    OXRayIntersectionDesc found;
    EXPECT_EQ(entity->RayIntersection(&start, &end, &found, nullptr, 1), 0) << "no mesh";

    entity->SetCurrentMesh(NewSquare());
    entity->SetScale(2.0f, 2.0f, 2.0f);
    entity->SetPosition(0.0f, 0.0f, 10.0f);
    ASSERT_GT(entity->RayIntersection(&start, &end, &found, nullptr, 1), 0);
    EXPECT_EQ(found.Entity, entity);
    EXPECT_NEAR(found.Distance, 10.0f, Tolerance);

    // In the entity's own space the points are taken as they are.
    const NuVector localStart(0.5f, 0.5f, 5.0f);
    const NuVector localEnd(0.5f, 0.5f, -5.0f);
    ASSERT_GT(entity->RayIntersection(&localStart, &localEnd, &found, entity, 1), 0);
    EXPECT_NEAR(found.Distance, 5.0f, Tolerance);

    // Halfway down, at z 10, this ray has reached (3, 3), outside the square's 0 to 2, so it
    // misses.
    const NuVector away(5.0f, 5.0f, 0.0f);
    EXPECT_EQ(entity->RayIntersection(&start, &away, &found, nullptr, 1), 0);
    EXPECT_EQ(entity->RayIntersection(nullptr, &end, &found, nullptr, 1), 0);
}

TEST_F(ROX3dEntityRenderTest, SkinDeformsOnlyAMeshItCovers)
{
    ROX3dEntity* entity = NewEntity();
    EXPECT_EQ(entity->UpdateSkin(), 0) << "no skin";
    ROXMesh* square = NewSquare();
    entity->SetCurrentMesh(square);
    auto* skin = static_cast<ROXSkin*>(entity->CreateSkin());
    ASSERT_NE(skin, nullptr);
    // The number of vertex records has to match the mesh; with one too few the update returns 0.
    skin->SetVertexCount(3);
    EXPECT_EQ(entity->UpdateSkin(), 0) << "three records for four vertices";

    // One bone at the origin; each vertex follows it fully from a moved
    // initial position.
    ROX3dEntity* bone = NewEntity();
    // The bone records have to exist before one of them is given its entity, just as a vertex
    // needs its bone count before an index or a weight is set.
    skin->SetBoneCount(1);
    skin->GetBoneData(0)->SetBone(bone);
    skin->SetVertexCount(4);
    for (int index = 0; index < 4; ++index) {
        OXSkinVertexData* vertex = skin->GetVertexData(index);
        vertex->SetBoneCount(1);
        vertex->SetBoneIndex(0, 0);
        vertex->SetWeight(0, 1.0f);
        // The mesh has y between 0 and 1, so a y of 7 can only come from the skin. The bone is
        // left unmoved and has the full weight, so vertex 2 ends exactly at its initial position,
        // (2, 7, 0).
        const NuVector position(static_cast<float>(index), 7.0f, 0.0f);
        vertex->SetInitialPosition(&position);
    }
    EXPECT_EQ(entity->UpdateSkin(), 1);
    EXPECT_TRUE(square->GetFlags() & OX_MESH_DEFORMED);
    NuVector moved;
    square->GetVertexPosition(2, &moved);
    ExpectNear(moved, NuVector(2.0f, 7.0f, 0.0f));
    EXPECT_EQ(entity->DestroySkin(), 1);
    EXPECT_EQ(entity->GetSkin(), nullptr);
}

TEST_F(ROX3dEntityRenderTest, ACallbackThatClearsTheCallbacksEndsTheirWalk)
{
    // One row of the table: whether the clearing callback runs after the drawing or before it,
    // which one it is, and the names expected in order.
    struct Case {
        bool inPost;
        OXRenderCallback clear;
        std::vector<std::string> calls;
    };
    // The record freed under the walk is never read again: the entries
    // after the clearing one do not run, and the walk ends cleanly.
    const Case cases[] = {
        {false, RemoveAll, {"first"}},
        {true, RemoveAll, {"first", "post"}},
        {false, RemoveAllAndAddAgain, {"first", "added"}},
        {true, RemoveAllAndAddAgain, {"first", "post"}},
    };
    // A callback added while clearing before the drawing runs in the same render, since the
    // post-render walk begins later and finds the new record. Added during the post-render walk it
    // does not run, as that walk has already ended.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inPost << (c.clear == RemoveAll ? " clear" : " clear and add"));
        ROX3dEntity* entity = NewEntity();
        entity->SetCurrentMesh(NewSquare());
        // Marks the frustum test as done, so that Render goes on to the callbacks wherever the
        // camera looks.
        entity->ModifyStateFlags(OX_3DENTITY_STATE_FRUSTUMTESTED, 0);
        // Registered as temporary so that the record goes away while a removal is still due; the
        // pre-process at the end of the loop then has to cope with an entity that no longer has
        // that record.
        entity->AddPreRenderCallback(Record, const_cast<char*>("first"), 1);
        if (c.inPost) {
            entity->AddPostRenderCallback(Record, const_cast<char*>("post"));
            entity->AddPostRenderCallback(c.clear, nullptr);
        } else {
            entity->AddPreRenderCallback(c.clear, nullptr);
        }
        // Registered after the clearing callback in all four cases and expected in none of the
        // lists, so its name would show up if the walk went on too far.
        entity->AddPostRenderCallback(Record, const_cast<char*>("last"));
        m_Calls.clear();
        EXPECT_EQ(entity->Render(m_RenderContext, 0), 1);
        EXPECT_EQ(m_Calls, c.calls);
        // The temporary registration went with the record.
        m_Manager->PreProcess();
    }
}

} // namespace
