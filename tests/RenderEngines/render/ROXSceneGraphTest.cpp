#include "ROXRenderManagerFixture.h"

#include "NuFrustum.h"
#include "OXMesh.h"
#include "OXRasterizerEnums.h"
#include "ROX3dEntity.h"
#include "ROX3dObject.h"
#include "ROXCharacter.h"
#include "ROXCullPlanes.h"
#include "ROXPlace.h"
#include "ROXRenderContext.h"
#include "NuSIMDBackend.h"
#include "NuSIMDFeatures.h"
#include "ROXSceneGraph.h"
#include "RecordingRasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

// A view turned by yaw about the vertical, at the origin.
NuMatrix YawView(float yaw)
{
    NuMatrix view;
    view.Data[0][0] = std::cos(yaw);
    view.Data[0][2] = -std::sin(yaw);
    view.Data[2][0] = std::sin(yaw);
    view.Data[2][2] = std::cos(yaw);
    return view;
}

std::vector<ROX3dEntity*>* g_DrawLog = nullptr;

// Logs its draws; drawn whenever visible, with a box it is given.
template <class Base>
class DrawnEntity : public Base
{
public:
    explicit DrawnEntity(OXContext* context) : OXRenderObject(context), Base(context)
    {
        this->ModifyStateFlags(OX_3DENTITY_STATE_VISIBLE, 0); }

    int IsToBeRendered() override { return (this->GetStateFlags() & OX_3DENTITY_STATE_VISIBLE) ? 1 : 0; }
    int Render(OXRenderContext*, uint32_t) override
    {
        if (g_DrawLog)
            g_DrawLog->push_back(this);
        return 1;
    }
    void SetLocalBox(const NuVector& minimum, const NuVector& maximum)
    {
        // A user box set without marking the node stale.
        this->m_LocalBoundingBox = NuBbox(minimum, maximum);
        this->ModifyStateFlags(OX_3DENTITY_STATE_USERBOX | OX_3DENTITY_STATE_HASBOX, 0);
    }
};

using TestEntity = DrawnEntity<ROX3dEntity>;

class TestPlace : public DrawnEntity<ROXPlace>
{
public:
    explicit TestPlace(OXContext* context) : OXRenderObject(context), DrawnEntity(context) {}
    void SetClip(const NuRect& rect) { m_ClipRect = rect; }
};

class ProbedEntity;
struct TwinScene;
struct WalkResult;
struct RouteTwin;
struct EditOnDraw;
struct RouteScene;

class ROXSceneGraphTest : public ROXRenderManagerFixture
{
protected:
    // Twin scenes of one parent each over a line of count leaves far left of
    // the view, and one more leaf in view past them, so that the parent's
    // subtree is walked at all; each leaf logs its draws in its twin.
    void MakeLineOfLeaves(TwinScene* twins, ProbedEntity** parents, int count);
    // One walk of each twin, the first leaf by leaf, the second with plane
    // rejection and slots: what each drew and left must be the same.
    WalkResult WalkTwinsAlike(TwinScene* twins, const char* what);
    // Count entities drawn from random as scene says, the same under each
    // twin's top, with their edits on draw in edits (one list per twin).
    void AttachRouteScene(RouteTwin* twins, std::vector<EditOnDraw>* edits, int count, std::mt19937& random,
                          const RouteScene& scene);
    // A twin's context, drawing through rasterizer with projection, its
    // mesh and its top.
    void MakeRouteTwin(RouteTwin& twin, OXRasterizerContext* rasterizer, const NuMatrix& projection);

    void SetUp() override
    {
        ROXRenderManagerFixture::SetUp();
        g_DrawLog = &m_Drawn;
        m_Render = NewContext();
        m_Root = m_Manager->GetSceneGraphRoot();
    }

    void TearDown() override
    {
        m_Entities.clear();
        for (ROXRenderContext* renderContext : m_RenderContexts) {
            renderContext->m_RasterizerContext = nullptr;
            delete renderContext;
        }
        g_DrawLog = nullptr;
        ROXRenderManagerFixture::TearDown();
    }

    ROXRenderContext* NewContext()
    {
        ROXRenderContext* renderContext = new ROXRenderContext(m_Context);
        renderContext->m_Viewport.ViewWidth = 640;
        renderContext->m_Viewport.ViewHeight = 480;
        m_RenderContexts.push_back(renderContext);
        return renderContext;
    }

    template <class Entity = TestEntity>
    Entity* Attached(ROXRenderContext* renderContext = nullptr, OXSceneCullNode* parent = nullptr)
    {
        auto entity = std::make_unique<Entity>(m_Context);
        Entity* result = entity.get();
        m_Entities.push_back(std::move(entity));
        result->AddToRenderContext(renderContext ? renderContext : m_Render);
        if (parent) {
            m_Root->RemoveNode(result->GetSceneGraphNode());
            parent->AddNode(result->GetSceneGraphNode());
        }
        return result;
    }

    // A camera at the origin looking down +Z through a 90-degree view.
    void UseRasterizerWithView()
    {
        NuMatrix projection;
        const float nearClip = 1.0f;
        const float farClip = 100.0f;
        projection[2][2] = farClip / (farClip - nearClip);
        projection[2][3] = 1.0f;
        projection[3][2] = -projection[2][2] * nearClip;
        projection[3][3] = 0.0f;
        m_Rasterizer.SetTransformMatrix(OX_MATRIX_VIEW, NuMatrix::Identity());
        m_Rasterizer.SetTransformMatrix(OX_MATRIX_PROJECTION, projection);
        m_Rasterizer.SetViewport(&m_Render->m_Viewport);
        m_Render->m_ProjectionMatrix = projection;
        m_Render->m_RasterizerContext = &m_Rasterizer;
        m_Rasterizer.ResetLog();
    }

    std::vector<ROX3dEntity*> Draw()
    {
        m_Drawn.clear();
        m_Root->RenderHierarchy(m_Render, 0xFF);
        return m_Drawn;
    }

    ROXRenderContext* m_Render = nullptr;
    OXSceneCullNode* m_Root = nullptr;
    RecordingRasterizerContext m_Rasterizer;
    std::vector<ROX3dEntity*> m_Drawn;
    std::vector<ROXRenderContext*> m_RenderContexts;
    std::vector<std::unique_ptr<ROX3dEntity>> m_Entities;
};

TEST_F(ROXSceneGraphTest, SetPriorityClampsAndOffsetsTheStoredValue)
{
    OXSceneCullNode* node = Attached()->GetSceneGraphNode();
    const struct {
        int priority;
        int stored;
    } cases[] = {{20000, 20000}, {-20000, 0}, {5, 10005}, {0, 10000}};
    for (const auto& c : cases) {
        node->SetPriority(c.priority, 0);
        EXPECT_EQ(node->GetPriority(), c.stored) << c.priority;
    }
    node->SetPriority(300, 0);
    EXPECT_EQ(m_Root->GetHighestDescendantPriority(), 10300);
    // Lowering the highest child recomputes the parent from the child's own
    // value and its highest descendant (a leaf keeps the initial 10000).
    node->SetPriority(-5, 0);
    EXPECT_EQ(m_Root->GetHighestDescendantPriority(), 10000);
}

TEST_F(ROXSceneGraphTest, DrawsHigherPrioritiesFirstKeepingTheOrderOfEqualOnes)
{
    TestEntity* low = Attached();
    TestEntity* first = Attached();
    TestEntity* second = Attached();
    low->GetSceneGraphNode()->SetPriority(0, 0);
    first->GetSceneGraphNode()->SetPriority(5, 0);
    second->GetSceneGraphNode()->SetPriority(5, 0);

    EXPECT_EQ(Draw(), (std::vector<ROX3dEntity*>{first, second, low}));
    EXPECT_EQ(Draw(), (std::vector<ROX3dEntity*>{first, second, low}));
    // The render-last state raises the node above everything.
    low->ModifyStateFlags(OX_3DENTITY_STATE_RENDERFIRST, 0);
    EXPECT_EQ(Draw(), (std::vector<ROX3dEntity*>{low, first, second}));
}

TEST_F(ROXSceneGraphTest, DetachingMovesTheChildBehindTheDrawableOnes)
{
    ROXRenderContext* other = NewContext();
    TestEntity* parent = Attached(other);
    OXSceneCullNode* parentNode = parent->GetSceneGraphNode();
    TestEntity* detached = Attached(m_Render, parentNode);
    TestEntity* kept = Attached(other, parentNode);
    ASSERT_EQ(parentNode->GetDrawableCount(), 2);
    EXPECT_EQ(parentNode->GetSubtreeMask(), m_Render->GetRenderContextMask() | other->GetRenderContextMask());

    detached->RemoveFromRenderContext(m_Render);

    EXPECT_EQ(parentNode->GetDrawableCount(), 1);
    EXPECT_EQ(parentNode->GetChild(0), kept->GetSceneGraphNode());
    EXPECT_EQ(parentNode->GetChild(1), detached->GetSceneGraphNode());
    EXPECT_EQ(detached->GetSceneGraphNode()->GetIndex(), 1);
    EXPECT_EQ(parentNode->GetSubtreeMask(), other->GetRenderContextMask());
    EXPECT_EQ(m_Root->GetSubtreeMask(), other->GetRenderContextMask());
    EXPECT_TRUE(Draw().empty()) << "nothing left in this context";

    kept->GetSceneGraphNode()->GetParent()->RemoveNode(kept->GetSceneGraphNode());
    EXPECT_EQ(parentNode->GetChildrenCount(), 1);
    EXPECT_EQ(parentNode->GetDrawableCount(), 0);
    EXPECT_EQ(kept->GetSceneGraphNode()->GetParent(), nullptr);
}

TEST_F(ROXSceneGraphTest, HiddenParentStaysDrawableOnlyWhenItLeadsToVisibleChildren)
{
    const struct {
        uint32_t parentHidden;
        int childVisible;
        int parentDrawable;
    } cases[] = {
        {0, 1, 1},
        {OX_3DENTITY_STATE_HIERARCHICALLYHIDDEN, 0, 0},
        {0, 0, 0},
    };
    for (const auto& c : cases) {
        TestEntity* parent = Attached();
        TestEntity* child = Attached(m_Render, parent->GetSceneGraphNode());
        parent->ModifyStateFlags(c.parentHidden, OX_3DENTITY_STATE_VISIBLE);
        if (!c.childVisible)
            child->ModifyStateFlags(0, OX_3DENTITY_STATE_VISIBLE);
        EXPECT_EQ(parent->GetSceneGraphNode()->IsDrawable(), c.parentDrawable) << c.parentHidden << c.childVisible;
        if (c.parentDrawable)
            EXPECT_EQ(Draw(), (std::vector<ROX3dEntity*>{child}));
        else
            EXPECT_TRUE(Draw().empty());
        parent->RemoveFromRenderContext(m_Render);
        child->RemoveFromRenderContext(m_Render);
    }
}

TEST_F(ROXSceneGraphTest, DeferredUpdatesStoreMasksAndOneRebuildCatchesUp)
{
    m_Render->DeferSceneGraphUpdate(1);
    TestEntity* hidden = Attached();
    hidden->ModifyStateFlags(0, OX_3DENTITY_STATE_VISIBLE);
    TestEntity* visible = Attached();
    TestEntity* alsoHidden = Attached();
    alsoHidden->ModifyStateFlags(0, OX_3DENTITY_STATE_VISIBLE);
    EXPECT_EQ(visible->GetSceneGraphNode()->GetOwnMask(), m_Render->GetRenderContextMask());
    EXPECT_EQ(m_Root->GetSubtreeMask(), 0u);
    EXPECT_TRUE(Draw().empty());

    m_Render->DeferSceneGraphUpdate(0);

    EXPECT_EQ(m_Root->GetSubtreeMask(), m_Render->GetRenderContextMask());
    EXPECT_EQ(m_Root->GetDrawableCount(), 1);
    EXPECT_EQ(m_Root->GetChild(0), visible->GetSceneGraphNode());
    EXPECT_EQ(m_Root->GetChild(1), alsoHidden->GetSceneGraphNode()) << "the others fill from the back";
    EXPECT_EQ(m_Root->GetChild(2), hidden->GetSceneGraphNode());
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(m_Root->GetChild(index)->GetIndex(), index);
    EXPECT_EQ(Draw(), (std::vector<ROX3dEntity*>{visible}));
}

TEST_F(ROXSceneGraphTest, HierarchicalBoxIsTheUnionAndStaysCachedUntilInvalidated)
{
    TestEntity* parent = Attached();
    OXSceneCullNode* parentNode = parent->GetSceneGraphNode();
    TestEntity* child = Attached(m_Render, parentNode);
    const NuBbox initial = parentNode->GetHierarchicalBox();
    EXPECT_EQ(parentNode->ComputeHierarchicalBox(), 0) << "no entity has a box yet";
    EXPECT_EQ(parentNode->GetHierarchicalBox(), initial);

    child->GetSceneGraphNode()->InvalidateBox(1);
    parent->SetLocalBox(NuVector(0, 0, 0), NuVector(1, 1, 1));
    child->SetLocalBox(NuVector(-2, 0, 0), NuVector(0, 3, 0.5f));
    ASSERT_EQ(parentNode->ComputeHierarchicalBox(), 1);
    EXPECT_EQ(parentNode->GetHierarchicalBox(), NuBbox(NuVector(-2, 0, 0), NuVector(1, 3, 1)));

    child->SetLocalBox(NuVector(-5, 0, 0), NuVector(0, 1, 1));
    parentNode->ComputeHierarchicalBox();
    EXPECT_EQ(parentNode->GetHierarchicalBox().Min.x, -2.0f) << "cached";
    child->GetSceneGraphNode()->InvalidateBox(1);
    parentNode->ComputeHierarchicalBox();
    EXPECT_EQ(parentNode->GetHierarchicalBox().Min.x, -5.0f);

    NuMatrix moved;
    moved[3][0] = 10.0f;
    child->SetWorldMatrix(moved);
    parentNode->ComputeHierarchicalBox();
    EXPECT_EQ(parentNode->GetHierarchicalBox(), NuBbox(NuVector(0, 0, 0), NuVector(10, 1, 1))) << "moving invalidates";
}

TEST_F(ROXSceneGraphTest, CullsSubtreesWhollyOutsideAndWalksThoseInsideUntested)
{
    UseRasterizerWithView();
    TestEntity* outside = Attached();
    outside->SetLocalBox(NuVector(200, 0, 10), NuVector(201, 1, 11));
    TestEntity* outsideChild = Attached(m_Render, outside->GetSceneGraphNode());
    outsideChild->SetLocalBox(NuVector(200, 0, 12), NuVector(201, 1, 13));
    TestEntity* outsideGrandChild = Attached(m_Render, outsideChild->GetSceneGraphNode());
    TestEntity* inside = Attached();
    inside->SetLocalBox(NuVector(-1, -1, 10), NuVector(1, 1, 11));
    TestEntity* insideChild = Attached(m_Render, inside->GetSceneGraphNode());
    insideChild->SetLocalBox(NuVector(0, 0, 20), NuVector(1, 1, 21));

    EXPECT_EQ(Draw(), (std::vector<ROX3dEntity*>{inside, insideChild}));
    for (TestEntity* entity : {outside, outsideChild, outsideGrandChild})
        EXPECT_TRUE(entity->GetSceneGraphNode()->IsAllOutsideFrustum());
    EXPECT_TRUE(inside->GetSceneGraphNode()->IsAllInsideFrustum());
    EXPECT_TRUE(insideChild->GetSceneGraphNode()->IsAllInsideFrustum());
    // One hierarchical test per root child; nothing below them is tested.
    EXPECT_EQ(m_Rasterizer.CountCalls("ComputeBoxVisibility"), 2);
    EXPECT_GE(m_Render->GetStats().SceneTraversalTime, 0.0f);
}

TEST_F(ROXSceneGraphTest, CharacterJustOutsideTheViewIsMarkedNearIt)
{
    UseRasterizerWithView();
    const struct {
        float nearZ;
        float farZ;
        uint32_t marked;
    } cases[] = {
        {0.55f, 0.6f, OX_3DENTITY_STATE_DRAWN}, // before the near plane; doubled it is in view
        {0.2f, 0.3f, 0},
    };
    for (const auto& c : cases) {
        auto* character = Attached<DrawnEntity<ROXCharacter>>();
        character->SetLocalBox(NuVector(-0.1f, -0.1f, c.nearZ), NuVector(0.1f, 0.1f, c.farZ));
        Attached(m_Render, character->GetSceneGraphNode());
        EXPECT_TRUE(Draw().empty());
        EXPECT_EQ(character->GetStateFlags() & OX_3DENTITY_STATE_DRAWN, c.marked) << c.nearZ;
        character->RemoveFromRenderContext(m_Render);
    }
}

TEST_F(ROXSceneGraphTest, PlaceClipRectRestrictsItsSubtreeOnly)
{
    const struct {
        NuRect clip;
        int restricted;
    } cases[] = {
        {NuRect(0, 0, 1, 1), 0},
        {NuRect(0, 0, 0, 0), 0},
        {NuRect(0.5f, 0, 0.5f, 1), 0},
        {NuRect(0, 0, 0.5f, 0.5f), 1},
    };
    UseRasterizerWithView();
    TestPlace* place = Attached<TestPlace>();
    place->SetLocalBox(NuVector(-1, -1, 10), NuVector(1, 1, 11));
    Attached(m_Render, place->GetSceneGraphNode())->SetLocalBox(NuVector(-1, -1, 10), NuVector(1, 1, 11));
    for (const auto& c : cases) {
        place->SetClip(c.clip);
        m_Rasterizer.ResetLog();
        Draw();
        const std::vector<RecordedCall> viewports = m_Rasterizer.Calls("SetViewport");
        if (!c.restricted) {
            EXPECT_TRUE(viewports.empty()) << c.clip.right;
            continue;
        }
        ASSERT_EQ(viewports.size(), 2u);
        EXPECT_EQ(viewports[0].Arguments, (std::vector<int64_t>{0, 0, 320, 240}));
        EXPECT_EQ(viewports[1].Arguments, (std::vector<int64_t>{0, 0, 640, 480})) << "given back after the subtree";
        EXPECT_EQ(m_Rasterizer.CountCalls("SetTransformMatrix", {OX_MATRIX_PROJECTION}), 2);
    }
}

TEST_F(ROXSceneGraphTest, TransparentEntitiesAreQueuedOnceAndLeaveTheQueueWhenDeleted)
{
    TestEntity* opaque = Attached();
    TestEntity* glass = Attached();
    glass->ModifyStateFlags(OX_3DENTITY_STATE_RENDERLAST, 0);
    m_Render->m_FrameCount = 7;

    EXPECT_EQ(Draw(), (std::vector<ROX3dEntity*>{opaque}));
    Draw();
    ASSERT_EQ(m_Root->GetTransparentCount(), 1);
    EXPECT_EQ(m_Root->GetTransparentEntry(0)->Node, glass->GetSceneGraphNode());
    EXPECT_EQ(glass->GetSceneGraphNode()->GetFrameStamp(), 7);
    EXPECT_TRUE(glass->GetSceneGraphNode()->GetFlags() & OXSceneCullNode::InTransparentQueue);

    m_Root->RemoveDeletedTransparents();
    EXPECT_EQ(m_Root->GetTransparentCount(), 1);
    glass->ModifyObjectFlags(OX_OBJECT_TOBEDELETED, 0);
    m_Root->RemoveDeletedTransparents();
    EXPECT_EQ(m_Root->GetTransparentCount(), 0);
    EXPECT_FALSE(glass->GetSceneGraphNode()->GetFlags() & OXSceneCullNode::InTransparentQueue);

    // An entity freed while queued takes its entry with it.
    glass->ModifyObjectFlags(0, OX_OBJECT_TOBEDELETED);
    Draw();
    ASSERT_EQ(m_Root->GetTransparentCount(), 1);
    const int rootChildren = m_Root->GetChildrenCount();
    m_Entities.erase(m_Entities.begin() + 1);
    EXPECT_EQ(m_Root->GetTransparentCount(), 0);
    EXPECT_EQ(m_Root->GetChildrenCount(), rootChildren - 1);
}

TEST_F(ROXSceneGraphTest, ResetRootForgetsChildrenAndTheQueue)
{
    TestEntity* glass = Attached();
    glass->ModifyStateFlags(OX_3DENTITY_STATE_RENDERLAST, 0);
    TestEntity* opaque = Attached();
    opaque->GetSceneGraphNode()->SetPriority(40, 0);
    Draw();
    ASSERT_EQ(m_Root->GetTransparentCount(), 1);

    m_Root->ResetRoot();

    EXPECT_EQ(m_Root->GetChildrenCount(), 0);
    EXPECT_EQ(m_Root->GetDrawableCount(), 0);
    EXPECT_EQ(m_Root->GetTransparentCount(), 0);
    EXPECT_EQ(m_Root->GetSubtreeMask(), 0u);
    EXPECT_EQ(m_Root->GetHighestDescendantPriority(), 10000);
    EXPECT_EQ(glass->GetSceneGraphNode()->GetParent(), nullptr);
    EXPECT_FALSE(glass->GetSceneGraphNode()->GetFlags() & OXSceneCullNode::InTransparentQueue);

    // An entity that survives the clear-all is reachable again once attached.
    opaque->AddToRenderContext(m_Render);
    EXPECT_EQ(opaque->GetSceneGraphNode()->GetParent(), m_Root);
    EXPECT_EQ(Draw(), (std::vector<ROX3dEntity*>{opaque}));
}

TEST(NuFrustumPlanes, UnitViewAlongZGivesNearAndFarPlanes)
{
    const NuFrustum frustum(NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(0, 1, 0), NuVector(0, 0, 1), 1, 1, 1, 10);
    // The estimate-based normalisation is within a few units of the last place.
    constexpr float tolerance = 1e-6f;
    EXPECT_NEAR(frustum.NearPlane.Normal.x, 0.0f, tolerance);
    EXPECT_NEAR(frustum.NearPlane.Normal.y, 0.0f, tolerance);
    EXPECT_NEAR(frustum.NearPlane.Normal.z, -1.0f, tolerance);
    EXPECT_NEAR(frustum.NearPlane.D, 1.0f, tolerance);
    EXPECT_NEAR(frustum.FarPlane.Normal.z, 1.0f, tolerance);
    EXPECT_NEAR(frustum.FarPlane.D, -10.0f, 1e-5f);
    EXPECT_FLOAT_EQ(frustum.FarNearRatio, 10.0f);
}

} // namespace

// The walk with its plane rejection against the walk testing every leaf on
// its own, on random scenes (nested entities with boxes, flat boxes, meshes,
// neither, transparent and hidden ones) through views and moves between
// frames: both walks run on each frame from the same poisoned flags and
// extents, and must leave the same draws in the same order, the same queue,
// entity flags, node flags, extents and rasterizer world matrix.
namespace {

class ProbedEntity : public ROX3dEntity
{
public:
    explicit ProbedEntity(OXContext* context) : OXRenderObject(context), ROX3dEntity(context) {}
    void Poison()
    {
        m_RenderExtents = NuRect(-7.0f, -7.0f, -7.0f, -7.0f);
        ModifyStateFlags(0, OX_3DENTITY_STATE_FRUSTUMTESTED);
        GetSceneGraphNode()->ClearFrustumFlags();
    }
};

struct ProbedScene {
    std::vector<ProbedEntity*> Entities;
    std::vector<int> Drawn;
};

void LogDraw(OXRenderContext*, OXRenderObject* object, void* argument)
{
    auto* scene = static_cast<ProbedScene*>(argument);
    for (size_t index = 0; index < scene->Entities.size(); ++index)
        if (static_cast<OXRenderObject*>(scene->Entities[index]) == object)
            scene->Drawn.push_back(static_cast<int>(index));
}

// What one walk leaves.
struct WalkResult {
    std::vector<int> Drawn;
    std::vector<int> Queued;
    std::vector<uint32_t> EntityFlags;
    std::vector<uint32_t> NodeFlags;
    std::vector<std::array<float, 4>> Extents;
    std::array<float, 16> World;
    int BoxTests = 0;
};

} // namespace

TEST_F(ROXSceneGraphTest, PlaneRejectionLeavesWhatTheLeafByLeafWalkLeaves)
{
    UseRasterizerWithView();
    auto* mesh = dynamic_cast<OXMesh*>(m_Context->CreateObject(OXCID_MESH, "Wedge"));
    mesh->SetVertexCount(8);
    for (int corner = 0; corner < 8; ++corner) {
        const NuVector position((corner & 1) ? 1.5f : -0.5f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 2.0f : -1.0f);
        mesh->SetVertexPosition(corner, &position);
    }
    mesh->SetFaceCount(1);
    mesh->SetFaceVertexIndex(0, 0, 1, 2);

    std::mt19937 random(73);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    const int count = 300;
    ProbedScene scene;
    for (int index = 0; index < count; ++index) {
        // A box, a mesh, neither, a transparent mesh, a box flat in z.
        const int kind = static_cast<int>(random() % 5);
        auto* entity = Attached<ProbedEntity>();
        entity->ModifyStateFlags(OX_3DENTITY_STATE_VISIBLE, 0);
        if (kind == 1 || kind == 3) {
            entity->SetCurrentMesh(mesh);
            entity->AddPreRenderCallback(LogDraw, &scene);
            if (kind == 3)
                entity->SetRenderLast(1);
        } else {
            const NuVector low(uniform(-3, 0), uniform(-3, 0), uniform(-3, 0));
            const NuBbox box(low, NuVector(low.x + uniform(0, 3), low.y + uniform(0, 3),
                                           kind == 4 ? low.z : low.z + uniform(0, 3)));
            if (kind != 2)
                entity->SetBoundingBox(&box, 1);
            entity->SetRenderCallback(LogDraw, &scene);
        }
        if (index > 0 && random() % 2)
            entity->SetParent(scene.Entities[random() % static_cast<unsigned>(index)], 0);
        scene.Entities.push_back(entity);
    }

    int rejectingFrames = 0;
    const uint32_t flagSets[3] = {0xFF, 0, 0x100};
    for (int frame = 0; frame < 60; ++frame) {
        for (int step = 0; step < (frame == 0 ? count : count / 5); ++step) {
            ProbedEntity* entity = scene.Entities[random() % count];
            const float a = uniform(-60, 60), b = uniform(-60, 60), c = uniform(-20, 90);
            switch (random() % 6) {
            case 0:
            case 1: entity->SetPosition(a, b, c); break;
            case 2: entity->Rotate(a, b, 1.0f, c * 0.05f); break;
            case 3: entity->SetScale(std::fabs(a) / 30 + 0.1f, 1.0f, std::fabs(b) / 30 + 0.1f); break;
            case 4: entity->Show(a > 20 ? OX_HIERARCHICALHIDE : a > 0 ? OX_HIDE : OX_SHOW); break;
            default: entity->Show(OX_SHOW); break;
            }
        }
        NuMatrix view = YawView(uniform(-3.14f, 3.14f));
        view.Data[3][0] = uniform(-10, 10);
        view.Data[3][1] = uniform(-10, 10);
        view.Data[3][2] = uniform(-10, 30);
        m_Rasterizer.SetTransformMatrix(OX_MATRIX_VIEW, view);
        const uint32_t flags = flagSets[frame % 3];

        WalkResult results[2];
        // Either walk first, so that neither inherits what only the other wrote.
        for (int pass = 0; pass < 2; ++pass) {
            const int rejecting = (pass + frame) % 2;
            WalkResult& result = results[rejecting];
            for (ProbedEntity* entity : scene.Entities)
                entity->Poison();
            scene.Drawn.clear();
            OXSceneCullNode::SetPlaneRejection(rejecting);
            m_Rasterizer.SetTransformMatrix(OX_MATRIX_WORLD, NuMatrix::Identity());
            m_Rasterizer.ResetLog();
            m_Root->RenderHierarchy(m_Render, flags);
            OXSceneCullNode::SetPlaneRejection(1);
            result.Drawn = scene.Drawn;
            result.BoxTests = m_Rasterizer.CountCalls("ComputeBoxVisibility");
            std::memcpy(result.World.data(), &m_Rasterizer.m_WorldMatrix, sizeof(result.World));
            for (ProbedEntity* entity : scene.Entities) {
                result.EntityFlags.push_back(entity->GetStateFlags());
                result.NodeFlags.push_back(entity->GetSceneGraphNode()->GetFlags() &
                                           (OXSceneCullNode::AllInsideFrustum | OXSceneCullNode::AllOutsideFrustum));
                NuRect rect;
                entity->GetRenderExtents(rect);
                result.Extents.push_back({rect.left, rect.top, rect.right, rect.bottom});
            }
            while (m_Root->GetTransparentCount() > 0) {
                OXSceneCullNode* node = m_Root->GetTransparentEntry(0)->Node;
                const auto found = std::find(scene.Entities.begin(), scene.Entities.end(), node->GetEntity());
                result.Queued.push_back(static_cast<int>(found - scene.Entities.begin()));
                m_Root->RemoveTransparent(node);
            }
        }
        const WalkResult& expected = results[0];
        const WalkResult& actual = results[1];
        EXPECT_EQ(actual.Drawn, expected.Drawn) << "frame " << frame;
        EXPECT_EQ(actual.Queued, expected.Queued) << "frame " << frame;
        EXPECT_EQ(actual.EntityFlags, expected.EntityFlags) << "frame " << frame;
        EXPECT_EQ(actual.NodeFlags, expected.NodeFlags) << "frame " << frame;
        EXPECT_EQ(actual.Extents, expected.Extents) << "frame " << frame;
        EXPECT_EQ(actual.World, expected.World) << "frame " << frame;
        EXPECT_LE(actual.BoxTests, expected.BoxTests);
        rejectingFrames += actual.BoxTests < expected.BoxTests;
    }
    // The planes did reject leaves in most frames, or the comparison proves little.
    EXPECT_GT(rejectingFrames, 30);
}

// The same comparison with state carried from frame to frame, so that leaves
// rejected again are rejected from their parent's slots without being read:
// two twin scenes in one graph, each in its own render context, one walked
// with plane rejection and slots, the other leaf by leaf. Between frames both
// take the same moves, reparentings, box and callback changes, hides, mask
// changes and outside reads and writes of the state a rejection leaves, and
// must read and leave the same.
namespace {

struct TwinScene {
    ROXRenderContext* Context = nullptr;
    OXMesh* Mesh = nullptr;
    ProbedScene Scene;
};

struct TwinState {
    std::vector<uint32_t> EntityFlags;
    std::vector<uint32_t> NodeFlags;
    std::vector<std::array<float, 4>> Extents;
    std::vector<int> AllOutside;

    bool operator==(const TwinState& other) const
    {
        return EntityFlags == other.EntityFlags && NodeFlags == other.NodeFlags && Extents == other.Extents &&
               AllOutside == other.AllOutside;
    }
};

TwinState ReadTwin(const ProbedScene& scene)
{
    TwinState state;
    for (ProbedEntity* entity : scene.Entities) {
        state.EntityFlags.push_back(entity->GetStateFlags());
        state.NodeFlags.push_back(entity->GetSceneGraphNode()->GetFlags() &
                                  (OXSceneCullNode::AllInsideFrustum | OXSceneCullNode::AllOutsideFrustum));
        NuRect rect;
        entity->GetRenderExtents(rect);
        state.Extents.push_back({rect.left, rect.top, rect.right, rect.bottom});
        state.AllOutside.push_back(entity->IsAllOutsideFrustum());
    }
    return state;
}

} // namespace

TEST_F(ROXSceneGraphTest, SlotRejectionsLeaveWhatTheLeafByLeafWalkLeavesFrameAfterFrame)
{
    UseRasterizerWithView();
    TwinScene twins[2];
    for (TwinScene& twin : twins) {
        // Each twin its own mesh, as a walk leaves its mark on the mesh too.
        twin.Mesh = dynamic_cast<OXMesh*>(m_Context->CreateObject(OXCID_MESH, "Wedge"));
        twin.Mesh->SetVertexCount(8);
        for (int corner = 0; corner < 8; ++corner) {
            const NuVector position((corner & 1) ? 1.5f : -0.5f, (corner & 2) ? 1.0f : -1.0f,
                                    (corner & 4) ? 2.0f : -1.0f);
            twin.Mesh->SetVertexPosition(corner, &position);
        }
        twin.Mesh->SetFaceCount(1);
        twin.Mesh->SetFaceVertexIndex(0, 0, 1, 2);
        twin.Context = NewContext();
        twin.Context->m_RasterizerContext = &m_Rasterizer;
        twin.Context->m_ProjectionMatrix = m_Render->m_ProjectionMatrix;
    }
    std::mt19937 random(7373);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    auto randomBox = [&](int flat) {
        const NuVector low(uniform(-3, 0), uniform(-3, 0), uniform(-3, 0));
        return NuBbox(low, NuVector(low.x + uniform(0, 3), low.y + uniform(0, 3), flat ? low.z : low.z + uniform(0, 3)));
    };
    const int count = 300;
    for (int index = 0; index < count; ++index) {
        // Boxes with render callbacks, meshes with callbacks (transparent
        // ones too), meshes drawn without callbacks, with and without a box
        // of their own, and entities without a box.
        const unsigned kind = random() % 8;
        const NuBbox box = randomBox(kind == 4);
        const int parent = index > 0 && random() % 3 == 0 ? static_cast<int>(random() % static_cast<unsigned>(index)) : -1;
        for (TwinScene& twin : twins) {
            auto* entity = Attached<ProbedEntity>(twin.Context);
            entity->ModifyStateFlags(OX_3DENTITY_STATE_VISIBLE, 0);
            if (kind == 1 || kind == 3) {
                entity->SetCurrentMesh(twin.Mesh);
                entity->AddPreRenderCallback(LogDraw, &twin.Scene);
                if (kind == 3)
                    entity->SetRenderLast(1);
            } else if (kind == 6 || kind == 7) {
                entity->SetCurrentMesh(twin.Mesh);
                if (kind == 6)
                    entity->SetBoundingBox(&box, 1);
            } else {
                if (kind != 2)
                    entity->SetBoundingBox(&box, 1);
                entity->SetRenderCallback(LogDraw, &twin.Scene);
            }
            if (parent >= 0)
                entity->SetParent(twin.Scene.Entities[static_cast<size_t>(parent)], 0);
            twin.Scene.Entities.push_back(entity);
        }
    }

    int slotRejections = 0;
    const uint32_t flagSets[4] = {0xFF, 0xFF, 0, 0x100};
    float yaw = 0.0f;
    for (int frame = 0; frame < 120; ++frame) {
        // The same changes on both twins.
        const int steps = frame == 0 ? count : static_cast<int>(random() % 12);
        for (int step = 0; step < steps; ++step) {
            const int target = static_cast<int>(random() % count);
            const int other = static_cast<int>(random() % count);
            const unsigned change = random() % 16;
            const float a = uniform(-60, 60), b = uniform(-60, 60), c = uniform(-20, 90);
            const NuBbox box = randomBox(0);
            for (TwinScene& twin : twins) {
                ProbedEntity* entity = twin.Scene.Entities[static_cast<size_t>(target)];
                ProbedEntity* second = twin.Scene.Entities[static_cast<size_t>(other)];
                switch (change) {
                case 0:
                case 1: entity->SetPosition(a, b, c); break;
                case 2: entity->Rotate(a, b, 1.0f, c * 0.05f); break;
                case 3: entity->SetScale(std::fabs(a) / 30 + 0.1f, 1.0f, std::fabs(b) / 30 + 0.1f); break;
                case 4: entity->Show(a > 20 ? OX_HIERARCHICALHIDE : a > 0 ? OX_HIDE : OX_SHOW); break;
                case 5: entity->SetBoundingBox(&box, 1); break;
                case 6: entity->SetBoundingBox(a > 0 ? nullptr : &box, 1); break;
                case 7:
                    // Reparented, or back under the root; never under its own subtree.
                    if (a > 0) {
                        entity->SetParent(nullptr, 1);
                    } else {
                        OX3dEntity* ancestor = second;
                        while (ancestor && ancestor != entity)
                            ancestor = ancestor->GetParent();
                        if (!ancestor)
                            entity->SetParent(second, a < -30 ? 1 : 0);
                    }
                    break;
                case 8:
                    if (a > 0)
                        entity->RemoveAllCallbacks();
                    else
                        entity->SetRenderCallback(LogDraw, &twin.Scene);
                    break;
                // Outside writers of what a rejection leaves.
                case 9: entity->ModifyStateFlags(0, OX_3DENTITY_STATE_FRUSTUMTESTED); break;
                case 10: entity->GetSceneGraphNode()->ModifyFlags(0, OXSceneCullNode::AllOutsideFrustum); break;
                case 11: entity->IsInViewFrustum(twin.Context, a > 0 ? 0xFF : 0); break;
                case 12:
                    // Out of its context for a while, then back.
                    if (a > 0)
                        entity->RemoveFromRenderContext(twin.Context);
                    else
                        entity->AddToRenderContext(twin.Context);
                    break;
                // The mesh shown or not, or reshaped.
                case 14: twin.Mesh->SetFlags(twin.Mesh->GetFlags() ^ OX_MESH_SHOWN); break;
                case 15: {
                    const NuVector corner(a / 20, b / 20, c / 20);
                    twin.Mesh->SetVertexPosition(static_cast<int>(std::fabs(a)) % 8, &corner);
                    break;
                }
                default: entity->Show(OX_SHOW); break;
                }
            }
            ASSERT_TRUE(ReadTwin(twins[0].Scene) == ReadTwin(twins[1].Scene)) << "frame " << frame << " change " << change;
        }
        // Mostly small turns, so that what was outside mostly stays outside.
        yaw += random() % 10 == 0 ? uniform(-3.14f, 3.14f) : uniform(-0.05f, 0.05f);
        NuMatrix view = YawView(yaw);
        view.Data[3][2] = frame % 7 == 0 ? uniform(-10, 30) : 5.0f;
        m_Rasterizer.SetTransformMatrix(OX_MATRIX_VIEW, view);
        const uint32_t flags = flagSets[frame % 4];

        WalkResult results[2];
        for (int pass = 0; pass < 2; ++pass) {
            // Either twin first.
            const int rejecting = (pass + frame) % 2;
            TwinScene& twin = twins[rejecting];
            WalkResult& result = results[rejecting];
            twin.Scene.Drawn.clear();
            OXSceneCullNode::SetPlaneRejection(rejecting);
            m_Rasterizer.SetTransformMatrix(OX_MATRIX_WORLD, NuMatrix::Identity());
            m_Root->RenderHierarchy(twin.Context, flags);
            OXSceneCullNode::SetPlaneRejection(1);
            if (rejecting)
                slotRejections += OXSceneCullNode::GetLastSlotRejections();
            else
                EXPECT_EQ(OXSceneCullNode::GetLastSlotRejections(), 0);
            result.Drawn = twin.Scene.Drawn;
            std::memcpy(result.World.data(), &m_Rasterizer.m_WorldMatrix, sizeof(result.World));
            const TwinState state = ReadTwin(twin.Scene);
            result.EntityFlags = state.EntityFlags;
            result.NodeFlags = state.NodeFlags;
            result.Extents = state.Extents;
            while (m_Root->GetTransparentCount() > 0) {
                OXSceneCullNode* node = m_Root->GetTransparentEntry(0)->Node;
                const auto found =
                    std::find(twin.Scene.Entities.begin(), twin.Scene.Entities.end(), node->GetEntity());
                result.Queued.push_back(static_cast<int>(found - twin.Scene.Entities.begin()));
                m_Root->RemoveTransparent(node);
            }
        }
        const WalkResult& expected = results[0];
        const WalkResult& actual = results[1];
        ASSERT_EQ(actual.Drawn, expected.Drawn) << "frame " << frame;
        ASSERT_EQ(actual.Queued, expected.Queued) << "frame " << frame;
        ASSERT_EQ(actual.EntityFlags, expected.EntityFlags) << "frame " << frame;
        ASSERT_EQ(actual.NodeFlags, expected.NodeFlags) << "frame " << frame;
        ASSERT_EQ(actual.Extents, expected.Extents) << "frame " << frame;
        ASSERT_EQ(actual.World, expected.World) << "frame " << frame;
    }
    // Slots answered for many leaves (a few dozen leaves a frame are rejected
    // by planes at all), or the comparison proves little.
    EXPECT_GT(slotRejections, 600);
}

// Each change to a leaf its parent's slot rejects: the next walk answers as
// the leaf-by-leaf walk does, on a twin given the same change.
TEST_F(ROXSceneGraphTest, EveryChangeOfASlottedLeafIsSeenByTheNextWalk)
{
    UseRasterizerWithView();
    using Change = void (*)(ProbedEntity* leaf, ProbedEntity* parent, ROXRenderContext* context, ProbedScene* scene);
    // The leaf: a box with callbacks (0), a mesh with callbacks (1), a mesh
    // drawn without callbacks (2).
    const struct {
        const char* name;
        NuVector position;
        Change change;
        int leafKind = 0;
    } cases[] = {
        {"moved into view", NuVector(0, 0, -20), [](ProbedEntity* leaf, ProbedEntity*, ROXRenderContext*,
                                                   ProbedScene*) { leaf->SetPosition(0, 0, 40, nullptr, 0); }},
        {"moved within the outside", NuVector(60, 0, 20),
         [](ProbedEntity* leaf, ProbedEntity*, ROXRenderContext*, ProbedScene*) { leaf->SetPosition(0, 0, -30); }},
        {"its parent moved", NuVector(60, 0, 20),
         [](ProbedEntity*, ProbedEntity* parent, ROXRenderContext*, ProbedScene*) {
             parent->Translate(-60, 0, 0);
         }},
        {"a box over the view", NuVector(60, 0, 20),
         [](ProbedEntity* leaf, ProbedEntity*, ROXRenderContext*, ProbedScene*) {
             const NuBbox wide(NuVector(-100, -1, -1), NuVector(1, 1, 1));
             leaf->SetBoundingBox(&wide, 1);
         }},
        {"its box dropped", NuVector(60, 0, 20),
         [](ProbedEntity* leaf, ProbedEntity*, ROXRenderContext*, ProbedScene*) { leaf->SetBoundingBox(nullptr, 1); }},
        {"hidden", NuVector(60, 0, 20),
         [](ProbedEntity* leaf, ProbedEntity*, ROXRenderContext*, ProbedScene*) { leaf->Show(OX_HIDE); }},
        {"its callbacks removed", NuVector(60, 0, 20),
         [](ProbedEntity* leaf, ProbedEntity*, ROXRenderContext*, ProbedScene*) { leaf->RemoveAllCallbacks(); }},
        {"its frustum-tested flag cleared", NuVector(0, 0, -20),
         [](ProbedEntity* leaf, ProbedEntity*, ROXRenderContext*, ProbedScene*) {
             leaf->ModifyStateFlags(0, OX_3DENTITY_STATE_FRUSTUMTESTED);
         }},
        {"its flags set anew", NuVector(60, 0, 20),
         [](ProbedEntity* leaf, ProbedEntity*, ROXRenderContext*, ProbedScene*) {
             leaf->SetStateFlags(leaf->GetStateFlags() & ~OX_3DENTITY_STATE_FRUSTUMTESTED);
         }},
        {"its node's outside mark cleared", NuVector(60, 0, 20),
         [](ProbedEntity* leaf, ProbedEntity*, ROXRenderContext*, ProbedScene*) {
             leaf->GetSceneGraphNode()->ClearFrustumFlags();
         }},
        {"extents written by a test from outside the walk", NuVector(0, 0, -20),
         [](ProbedEntity* leaf, ProbedEntity*, ROXRenderContext* context, ProbedScene*) {
             leaf->Poison();
             leaf->IsInViewFrustum(context, 0xFF);
         }},
        {"reparented to the root", NuVector(60, 0, 20),
         [](ProbedEntity* leaf, ProbedEntity*, ROXRenderContext*, ProbedScene*) { leaf->SetParent(nullptr, 0); }},
        {"an earlier sibling removed", NuVector(60, 0, 20),
         [](ProbedEntity*, ProbedEntity*, ROXRenderContext*, ProbedScene* scene) {
             scene->Entities[0]->SetParent(scene->Entities[1], 1);
         }},
        {"out of the render context", NuVector(60, 0, 20),
         [](ProbedEntity* leaf, ProbedEntity*, ROXRenderContext* context, ProbedScene*) {
             leaf->RemoveFromRenderContext(context);
         }},
        {"its mesh reshaped into view, its box read since", NuVector(60, 0, 20),
         [](ProbedEntity* leaf, ProbedEntity*, ROXRenderContext*, ProbedScene*) {
             const NuVector corner(-60, 0, 0);
             leaf->GetCurrentMesh()->SetVertexPosition(0, &corner);
             leaf->GetCurrentMesh()->GetLocalBox();
         },
         1},
        {"its mesh hidden", NuVector(60, 0, 20),
         [](ProbedEntity* leaf, ProbedEntity*, ROXRenderContext*, ProbedScene*) {
             OXMesh* mesh = leaf->GetCurrentMesh();
             mesh->SetFlags(mesh->GetFlags() & ~OX_MESH_SHOWN);
         },
         2},
        {"another mesh", NuVector(0, 0, -20),
         [](ProbedEntity* leaf, ProbedEntity*, ROXRenderContext*, ProbedScene* scene) {
             leaf->SetCurrentMesh(scene->Entities[0]->GetCurrentMesh());
         },
         1},
    };
    // Two contexts for all cases: a graph takes 32 at most.
    ROXRenderContext* contexts[2] = {NewContext(), NewContext()};
    for (ROXRenderContext* context : contexts) {
        context->m_RasterizerContext = &m_Rasterizer;
        context->m_ProjectionMatrix = m_Render->m_ProjectionMatrix;
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwinScene twins[2];
        for (int side = 0; side < 2; ++side) {
            TwinScene& twin = twins[side];
            twin.Context = contexts[side];
            // A sibling before the parent, a parent in view and its leaf;
            // a mesh of the twin's own for each.
            const NuBbox unit(NuVector(-1, -1, -1), NuVector(1, 1, 1));
            for (int index = 0; index < 3; ++index) {
                auto* entity = Attached<ProbedEntity>(twin.Context);
                entity->ModifyStateFlags(OX_3DENTITY_STATE_VISIBLE, 0);
                auto* mesh = dynamic_cast<OXMesh*>(m_Context->CreateObject(OXCID_MESH, "Cube"));
                mesh->SetVertexCount(8);
                for (int corner = 0; corner < 8; ++corner) {
                    const NuVector position((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f,
                                            (corner & 4) ? 1.0f : -1.0f);
                    mesh->SetVertexPosition(corner, &position);
                }
                mesh->SetFaceCount(1);
                mesh->SetFaceVertexIndex(0, 0, 1, 2);
                entity->SetCurrentMesh(mesh);
                const int kind = index == 2 ? c.leafKind : 0;
                if (kind == 0)
                    entity->SetBoundingBox(&unit, 1);
                if (kind != 2)
                    entity->SetRenderCallback(LogDraw, &twin.Scene);
                twin.Scene.Entities.push_back(entity);
            }
            twin.Scene.Entities[0]->SetPosition(70, 0, 20);
            twin.Scene.Entities[1]->SetPosition(0, 0, 20);
            twin.Scene.Entities[2]->SetPosition(&c.position);
            twin.Scene.Entities[2]->SetParent(twin.Scene.Entities[1], 1);
        }
        auto walk = [&](int rejecting) {
            TwinScene& twin = twins[rejecting];
            twin.Scene.Drawn.clear();
            OXSceneCullNode::SetPlaneRejection(rejecting);
            m_Rasterizer.SetTransformMatrix(OX_MATRIX_WORLD, NuMatrix::Identity());
            m_Root->RenderHierarchy(twin.Context, 0xFF);
            OXSceneCullNode::SetPlaneRejection(1);
            std::array<float, 16> world;
            std::memcpy(world.data(), &m_Rasterizer.m_WorldMatrix, sizeof(world));
            return std::make_pair(twin.Scene.Drawn, world);
        };
        for (int frame = 0; frame < 2; ++frame) {
            walk(0);
            walk(1);
        }
        ASSERT_TRUE(twins[1].Scene.Entities[2]->GetSceneGraphNode()->IsSlotCurrent());
        ASSERT_EQ(OXSceneCullNode::GetLastSlotRejections(), 2) << "the sibling and the leaf";
        for (TwinScene& twin : twins)
            c.change(twin.Scene.Entities[2], twin.Scene.Entities[1], twin.Context, &twin.Scene);
        EXPECT_TRUE(ReadTwin(twins[0].Scene) == ReadTwin(twins[1].Scene));
        for (int frame = 0; frame < 2; ++frame) {
            const auto expected = walk(0);
            const auto actual = walk(1);
            EXPECT_EQ(actual.first, expected.first) << "frame " << frame;
            EXPECT_EQ(actual.second, expected.second) << "frame " << frame;
            EXPECT_TRUE(ReadTwin(twins[0].Scene) == ReadTwin(twins[1].Scene)) << "frame " << frame;
        }
        for (TwinScene& twin : twins)
            for (ProbedEntity* entity : twin.Scene.Entities)
                entity->RemoveFromRenderContext(twin.Context);
    }
}

// A leaf its slot rejected while no extents were asked for holds the extents
// it had before: once they are asked for, the slot must not answer for it.
TEST_F(ROXSceneGraphTest, ASlotKeptWithoutExtentsDoesNotAnswerAWalkThatAsksForThem)
{
    UseRasterizerWithView();
    TwinScene twins[2];
    for (TwinScene& twin : twins) {
        twin.Context = NewContext();
        twin.Context->m_RasterizerContext = &m_Rasterizer;
        twin.Context->m_ProjectionMatrix = m_Render->m_ProjectionMatrix;
        const NuBbox unit(NuVector(-1, -1, -1), NuVector(1, 1, 1));
        for (int index = 0; index < 10; ++index) {
            auto* entity = Attached<ProbedEntity>(twin.Context);
            entity->ModifyStateFlags(OX_3DENTITY_STATE_VISIBLE, 0);
            entity->SetBoundingBox(&unit, 1);
            entity->SetRenderCallback(LogDraw, &twin.Scene);
            entity->SetPosition(static_cast<float>(index) * 3.0f - 15.0f, 0, 20);
            twin.Scene.Entities.push_back(entity);
        }
    }
    auto walk = [&](int rejecting, uint32_t flags) {
        TwinScene& twin = twins[rejecting];
        twin.Scene.Drawn.clear();
        OXSceneCullNode::SetPlaneRejection(rejecting);
        m_Rasterizer.SetTransformMatrix(OX_MATRIX_WORLD, NuMatrix::Identity());
        m_Root->RenderHierarchy(twin.Context, flags);
        OXSceneCullNode::SetPlaneRejection(1);
        return twin.Scene.Drawn;
    };
    // In view with extents, then turned so that most lie outside in front
    // and walked without them, then asked for them again.
    const struct {
        float yaw;
        uint32_t flags;
    } frames[] = {{0.0f, 0xFF}, {0.0f, 0xFF}, {1.4f, 0}, {1.4f, 0}, {1.4f, 0}, {1.4f, 0xFF}, {1.4f, 0xFF}};
    int slotted = 0;
    for (const auto& frame : frames) {
        NuMatrix view;
        view.Data[0][0] = std::cos(frame.yaw);
        view.Data[0][2] = -std::sin(frame.yaw);
        view.Data[2][0] = std::sin(frame.yaw);
        view.Data[2][2] = std::cos(frame.yaw);
        m_Rasterizer.SetTransformMatrix(OX_MATRIX_VIEW, view);
        const auto expected = walk(0, frame.flags);
        const auto actual = walk(1, frame.flags);
        slotted += OXSceneCullNode::GetLastSlotRejections();
        EXPECT_EQ(actual, expected) << "flags " << frame.flags;
        EXPECT_TRUE(ReadTwin(twins[0].Scene) == ReadTwin(twins[1].Scene)) << "flags " << frame.flags;
    }
    EXPECT_GT(slotted, 5) << "the slots answered some walks";
}

// Wide rows of leaves, as scenes of many boxes have: whole blocks of them
// are rejected by one box, and leaves in view skip the planes. Twin grids
// (each under a parent of its own) are walked one with
// planes and slots, the other leaf by leaf; some leaves move a sibling of
// their block while they are drawn. Between frames both take the same
// changes, and after every frame they must have left the same.
namespace {

struct MoveOnDraw {
    ProbedScene* Scene = nullptr;
    int Self = 0;
    int Target = 0;
    int Toggle = 0;
    NuVector Home;
};

void MoveSiblingOnDraw(OXRenderContext*, OXRenderObject*, void* argument)
{
    auto* mover = static_cast<MoveOnDraw*>(argument);
    mover->Scene->Drawn.push_back(mover->Self);
    ProbedEntity* target = mover->Scene->Entities[static_cast<size_t>(mover->Target)];
    mover->Toggle ^= 1;
    // Beside the leaf being drawn, so into the view, and home again on
    // the next draw.
    NuVector beside;
    mover->Scene->Entities[static_cast<size_t>(mover->Self)]->GetPosition(&beside);
    beside.x += 0.5f;
    target->SetPosition(mover->Toggle ? &beside : &mover->Home);
}

} // namespace

TEST_F(ROXSceneGraphTest, BlocksRejectedWholeAndLeavesInViewLeaveWhatTheLeafByLeafWalkLeaves)
{
    UseRasterizerWithView();
    constexpr int side = 24;
    constexpr int count = side * side;
    TwinScene twins[2];
    std::vector<MoveOnDraw> movers[2];
    for (int which = 0; which < 2; ++which) {
        TwinScene& twin = twins[which];
        twin.Context = NewContext();
        twin.Context->m_RasterizerContext = &m_Rasterizer;
        twin.Context->m_ProjectionMatrix = m_Render->m_ProjectionMatrix;
        movers[which].resize(count);
        // Each twin's leaves under a parent of their own, so that moves
        // within a parent's children happen alike in both.
        auto* parent = Attached<ProbedEntity>(twin.Context);
        parent->ModifyStateFlags(OX_3DENTITY_STATE_VISIBLE, 0);
        const NuBbox unit(NuVector(-1.0f, -1.0f, -1.0f), NuVector(1.0f, 1.0f, 1.0f));
        for (int index = 0; index < count; ++index) {
            auto* entity = Attached<ProbedEntity>(twin.Context);
            entity->ModifyStateFlags(OX_3DENTITY_STATE_VISIBLE, 0);
            entity->SetBoundingBox(&unit, 1);
            entity->SetParent(parent, 0);
            const NuVector home(static_cast<float>(index % side - side / 2) * 8.0f, 0.0f,
                                static_cast<float>(index / side - side / 2) * 8.0f);
            entity->SetPosition(&home);
            twin.Scene.Entities.push_back(entity);
        }
        for (int index = 0; index < count; ++index) {
            ProbedEntity* entity = twin.Scene.Entities[static_cast<size_t>(index)];
            // A leaf early in its block of eight moves one later in it.
            MoveOnDraw& mover = movers[which][static_cast<size_t>(index)];
            mover = {&twin.Scene, index, index + 4, 0, NuVector()};
            twin.Scene.Entities[static_cast<size_t>(index + 4) % count]->GetPosition(&mover.Home);
            if (index % 8 == 1)
                entity->SetRenderCallback(MoveSiblingOnDraw, &mover);
            else
                entity->SetRenderCallback(LogDraw, &twin.Scene);
        }
    }
    std::mt19937 random(7374);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    int blockRejections = 0;
    int planeSkips = 0;
    const uint32_t flagSets[4] = {0xFF, 0xFF, 0, 0x100};
    float yaw = 0.0f;
    for (int frame = 0; frame < 90; ++frame) {
        const int steps = static_cast<int>(random() % 6);
        for (int step = 0; step < steps; ++step) {
            const int target = static_cast<int>(random() % count);
            const unsigned change = random() % 10;
            const float a = uniform(-90, 90), b = uniform(-90, 90);
            const NuBbox box(NuVector(-2.0f, -1.0f, -0.5f), NuVector(a / 30, 1.0f, 0.5f));
            for (int which = 0; which < 2; ++which) {
                TwinScene& twin = twins[which];
                ProbedEntity* entity = twin.Scene.Entities[static_cast<size_t>(target)];
                switch (change) {
                case 0: entity->SetPosition(a, 0.0f, b); break;
                case 1: entity->Show(a > 0 ? OX_HIDE : OX_SHOW); break;
                case 2: entity->SetBoundingBox(&box, 1); break;
                case 3:
                    if (a > 0)
                        entity->RemoveAllCallbacks();
                    else
                        entity->SetRenderCallback(LogDraw, &twin.Scene);
                    break;
                case 4: entity->ModifyStateFlags(0, OX_3DENTITY_STATE_FRUSTUMTESTED); break;
                case 5: entity->GetSceneGraphNode()->ModifyFlags(0, OXSceneCullNode::AllOutsideFrustum); break;
                case 6: entity->IsInViewFrustum(twin.Context, a > 0 ? 0xFF : 0); break;
                case 7:
                    if (a > 0)
                        entity->RemoveFromRenderContext(twin.Context);
                    else
                        entity->AddToRenderContext(twin.Context);
                    break;
                default: break;
                }
            }
            ASSERT_TRUE(ReadTwin(twins[0].Scene) == ReadTwin(twins[1].Scene)) << "frame " << frame << " change " << change;
        }
        // Small turns, now and then a jump and a step of the eye.
        yaw += random() % 12 == 0 ? uniform(-3.14f, 3.14f) : uniform(-0.03f, 0.03f);
        NuMatrix view = YawView(yaw);
        view.Data[3][1] = -2.0f;
        view.Data[3][2] = frame % 9 == 0 ? uniform(-40, 40) : 3.0f;
        m_Rasterizer.SetTransformMatrix(OX_MATRIX_VIEW, view);
        const uint32_t flags = flagSets[frame % 4];

        WalkResult results[2];
        for (int pass = 0; pass < 2; ++pass) {
            const int rejecting = (pass + frame) % 2;
            TwinScene& twin = twins[rejecting];
            WalkResult& result = results[rejecting];
            twin.Scene.Drawn.clear();
            OXSceneCullNode::SetPlaneRejection(rejecting);
            m_Rasterizer.SetTransformMatrix(OX_MATRIX_WORLD, NuMatrix::Identity());
            m_Root->RenderHierarchy(twin.Context, flags);
            OXSceneCullNode::SetPlaneRejection(1);
            if (rejecting) {
                blockRejections += OXSceneCullNode::GetLastBlockRejections();
                planeSkips += OXSceneCullNode::GetLastPlaneSkips();
            }
            result.Drawn = twin.Scene.Drawn;
            std::memcpy(result.World.data(), &m_Rasterizer.m_WorldMatrix, sizeof(result.World));
            const TwinState state = ReadTwin(twin.Scene);
            result.EntityFlags = state.EntityFlags;
            result.NodeFlags = state.NodeFlags;
            result.Extents = state.Extents;
        }
        const WalkResult& expected = results[0];
        const WalkResult& actual = results[1];
        ASSERT_EQ(actual.Drawn, expected.Drawn) << "frame " << frame;
        ASSERT_EQ(actual.EntityFlags, expected.EntityFlags) << "frame " << frame;
        ASSERT_EQ(actual.NodeFlags, expected.NodeFlags) << "frame " << frame;
        ASSERT_EQ(actual.Extents, expected.Extents) << "frame " << frame;
        ASSERT_EQ(actual.World, expected.World) << "frame " << frame;
    }
    // Both ways were taken often, or the comparison proves little.
    EXPECT_GT(blockRejections, 1000);
    EXPECT_GT(planeSkips, 300);
}

namespace {

void ROXSceneGraphTest::MakeLineOfLeaves(TwinScene* twins, ProbedEntity** parents, int count)
{
    const NuBbox unit(NuVector(-1.0f, -1.0f, -1.0f), NuVector(1.0f, 1.0f, 1.0f));
    for (int which = 0; which < 2; ++which) {
        TwinScene& twin = twins[which];
        twin.Context = NewContext();
        twin.Context->m_RasterizerContext = &m_Rasterizer;
        twin.Context->m_ProjectionMatrix = m_Render->m_ProjectionMatrix;
        parents[which] = Attached<ProbedEntity>(twin.Context);
        parents[which]->ModifyStateFlags(OX_3DENTITY_STATE_VISIBLE, 0);
        for (int index = 0; index <= count; ++index) {
            auto* entity = Attached<ProbedEntity>(twin.Context);
            entity->ModifyStateFlags(OX_3DENTITY_STATE_VISIBLE, 0);
            entity->SetBoundingBox(&unit, 1);
            entity->SetParent(parents[which], 0);
            entity->SetPosition(index < count ? -100.0f - 2.5f * static_cast<float>(index) : 0.0f, 0.0f, 50.0f);
            entity->SetRenderCallback(LogDraw, &twin.Scene);
            twin.Scene.Entities.push_back(entity);
        }
    }
}

WalkResult ROXSceneGraphTest::WalkTwinsAlike(TwinScene* twins, const char* what)
{
    WalkResult results[2];
    for (int which = 0; which < 2; ++which) {
        TwinScene& twin = twins[which];
        twin.Scene.Drawn.clear();
        OXSceneCullNode::SetPlaneRejection(which);
        m_Rasterizer.SetTransformMatrix(OX_MATRIX_WORLD, NuMatrix::Identity());
        m_Root->RenderHierarchy(twin.Context, 0xFF);
        OXSceneCullNode::SetPlaneRejection(1);
        const TwinState state = ReadTwin(twin.Scene);
        results[which].Drawn = twin.Scene.Drawn;
        results[which].EntityFlags = state.EntityFlags;
        results[which].NodeFlags = state.NodeFlags;
        results[which].Extents = state.Extents;
        std::memcpy(results[which].World.data(), &m_Rasterizer.m_WorldMatrix, sizeof(results[which].World));
    }
    EXPECT_EQ(results[1].Drawn, results[0].Drawn) << what;
    EXPECT_EQ(results[1].EntityFlags, results[0].EntityFlags) << what;
    EXPECT_EQ(results[1].NodeFlags, results[0].NodeFlags) << what;
    EXPECT_EQ(results[1].Extents, results[0].Extents) << what;
    EXPECT_EQ(results[1].World, results[0].World) << what;
    return results[1];
}

} // namespace

// A line of leaves outside the view, walked until whole groups of eight
// blocks are rejected by one box each; then one change at a time, each of
// which some group's box must no longer answer for: a leaf moved into view
// (its box pushed at the move), the whole line moved in by its parent (each
// leaf's matrix made anew from the parent's), a box grown into view, a leaf
// shown again. Each is walked against the leaf-by-leaf twin.
TEST_F(ROXSceneGraphTest, GroupsOfBlocksAndPushedBoxesLeaveWhatTheLeafByLeafWalkLeaves)
{
    UseRasterizerWithView();
    constexpr int count = 128;
    TwinScene twins[2];
    ProbedEntity* parents[2] = {};
    MakeLineOfLeaves(twins, parents, count);
    const NuBbox unit(NuVector(-1.0f, -1.0f, -1.0f), NuVector(1.0f, 1.0f, 1.0f));
    auto walkBoth = [&](const char* what) { return WalkTwinsAlike(twins, what).Drawn.size(); };
    const NuBbox grown(NuVector(-1.0f, -1.0f, -1.0f), NuVector(300.0f, 1.0f, 1.0f));
    struct Change {
        const char* What;
        std::function<void(int which, bool apply)> Make;
    };
    const Change changes[] = {
        {"a leaf moved into view",
         [&](int which, bool apply) {
             twins[which].Scene.Entities[37]->SetPosition(apply ? 0.0f : -100.0f - 2.5f * 37, 0.0f, 50.0f);
         }},
        {"the line moved in by its parent",
         [&](int which, bool apply) { parents[which]->SetPosition(apply ? 250.0f : 0.0f, 0.0f, 0.0f); }},
        {"a box grown into view",
         [&](int which, bool apply) { twins[which].Scene.Entities[70]->SetBoundingBox(apply ? &grown : &unit, 1); }},
        {"a leaf moved into view while hidden, then shown",
         [&](int which, bool apply) {
             ProbedEntity* entity = twins[which].Scene.Entities[100];
             if (!apply) {
                 entity->SetPosition(-100.0f - 2.5f * 100, 0.0f, 50.0f);
                 return;
             }
             entity->Show(OX_HIDE);
             entity->SetPosition(0.0f, 0.0f, 50.0f);
             entity->Show(OX_SHOW);
         }},
    };
    for (const Change& change : changes) {
        const bool first = &change == &changes[0];
        // Slots kept, then block summaries, then group boxes, then used.
        for (int walk = 0; walk < 4; ++walk)
            ASSERT_EQ(walkBoth(change.What), 1u) << change.What;
        ASSERT_EQ(OXSceneCullNode::GetLastBlockRejections(), count) << change.What;
        for (int which = 0; which < 2; ++which)
            change.Make(which, true);
        // The move gave the slot its box; the walk need not read the leaf.
        if (first) {
            EXPECT_TRUE(twins[1].Scene.Entities[37]->GetSceneGraphNode()->IsSlotBoxCurrent());
        }
        EXPECT_GT(walkBoth(change.What), 1u) << change.What;
        walkBoth(change.What);
        for (int which = 0; which < 2; ++which)
            change.Make(which, false);
        walkBoth(change.What);
    }
}

// Groups of blocks rejected by their boxes while children move within the
// parent: a child taken out shifts every later slot down a lane, a sort
// swaps two, a rebuilt draw order stales them all. The leaf in view lands in a block of a group kept
// before, which must not answer for it.
TEST_F(ROXSceneGraphTest, GroupsOfBlocksForgetTheirBoxesWhenChildrenMoveWithinTheParent)
{
    UseRasterizerWithView();
    constexpr int count = 128;
    TwinScene twins[2];
    ProbedEntity* parents[2] = {};
    MakeLineOfLeaves(twins, parents, count);
    auto walkBoth = [&](const char* what) { return WalkTwinsAlike(twins, what).Drawn; };
    struct Change {
        const char* What;
        std::function<void(int which)> Apply;
        std::function<void(int which)> Undo;
    };
    const Change changes[] = {
        {"the draw order rebuilt after a leaf of the first group lost its mask",
         [&](int which) {
             twins[which].Scene.Entities[5]->GetSceneGraphNode()->SetOwnMask(0);
             parents[which]->GetSceneGraphNode()->RebuildDrawOrder();
         },
         [&](int which) {
             ProbedEntity* entity = twins[which].Scene.Entities[5];
             entity->GetSceneGraphNode()->SetOwnMask(entity->GetRenderContextMask());
             parents[which]->GetSceneGraphNode()->RebuildDrawOrder();
         }},
        {"a leaf of the first group taken out and put back last",
         [&](int which) { twins[which].Scene.Entities[5]->SetParent(nullptr, 0); },
         [&](int which) { twins[which].Scene.Entities[5]->SetParent(parents[which], 0); }},
        {"the leaf in view drawn first",
         [&](int which) { twins[which].Scene.Entities[count]->SetZOrder(5); },
         [&](int which) { twins[which].Scene.Entities[count]->SetZOrder(0); }},
        {"a leaf of the second group taken out for good",
         [&](int which) { twins[which].Scene.Entities[70]->SetParent(nullptr, 0); }, nullptr},
    };
    for (const Change& change : changes) {
        // Slots kept, then block summaries, then group boxes, then used.
        for (int walk = 0; walk < 4; ++walk)
            ASSERT_EQ(walkBoth(change.What), std::vector<int>{count}) << change.What;
        ASSERT_GE(OXSceneCullNode::GetLastBlockRejections(), 64) << change.What;
        for (int which = 0; which < 2; ++which)
            change.Apply(which);
        for (int walk = 0; walk < 3; ++walk)
            EXPECT_EQ(walkBoth(change.What), std::vector<int>{count}) << change.What;
        if (change.Undo) {
            for (int which = 0; which < 2; ++which)
                change.Undo(which);
            walkBoth(change.What);
        }
    }
}

// Blocks of leaves rejected alike, each block tried by one box around its
// lanes where no summary was kept (every leaf moved): a leaf moved to a
// place no box can be made at (infinite, not a number, beyond the largest
// float) must fall to its own test, not be rejected with the rest.
TEST_F(ROXSceneGraphTest, BlocksOfMovedLeavesWithADamagedLeafLeaveWhatTheLeafByLeafWalkLeaves)
{
    UseRasterizerWithView();
    constexpr int count = 24;
    TwinScene twins[2];
    const NuBbox unit(NuVector(-1.0f, -1.0f, -1.0f), NuVector(1.0f, 1.0f, 1.0f));
    const auto place = [](int index) {
        // In front of the eye and far to the left, or behind it.
        return index < count / 2 ? NuVector(-100.0f - 3.0f * static_cast<float>(index), 0.0f, 50.0f)
                                 : NuVector(-100.0f - 3.0f * static_cast<float>(index), 0.0f, -50.0f);
    };
    for (int which = 0; which < 2; ++which) {
        TwinScene& twin = twins[which];
        twin.Context = NewContext();
        twin.Context->m_RasterizerContext = &m_Rasterizer;
        twin.Context->m_ProjectionMatrix = m_Render->m_ProjectionMatrix;
        auto* parent = Attached<ProbedEntity>(twin.Context);
        parent->ModifyStateFlags(OX_3DENTITY_STATE_VISIBLE, 0);
        for (int index = 0; index <= count; ++index) {
            auto* entity = Attached<ProbedEntity>(twin.Context);
            entity->ModifyStateFlags(OX_3DENTITY_STATE_VISIBLE, 0);
            entity->SetBoundingBox(&unit, 1);
            entity->SetParent(parent, 0);
            const NuVector position = index < count ? place(index) : NuVector(0.0f, 0.0f, 50.0f);
            entity->SetPosition(&position);
            entity->SetRenderCallback(LogDraw, &twin.Scene);
            twin.Scene.Entities.push_back(entity);
        }
    }
    const auto walkBoth = [&](const char* what, uint32_t flags) {
        TwinState states[2];
        for (int which = 0; which < 2; ++which) {
            twins[which].Scene.Drawn.clear();
            OXSceneCullNode::SetPlaneRejection(which);
            m_Rasterizer.SetTransformMatrix(OX_MATRIX_WORLD, NuMatrix::Identity());
            m_Root->RenderHierarchy(twins[which].Context, flags);
            OXSceneCullNode::SetPlaneRejection(1);
            states[which] = ReadTwin(twins[which].Scene);
        }
        EXPECT_EQ(twins[1].Scene.Drawn, twins[0].Scene.Drawn) << what;
        EXPECT_EQ(states[1].Extents, states[0].Extents) << what;
        EXPECT_TRUE(states[1] == states[0]) << what;
    };
    const float infinity = std::numeric_limits<float>::infinity();
    const float damaged[] = {infinity, -infinity, std::numeric_limits<float>::quiet_NaN(), 3e38f, -3e38f};
    const int leaves[] = {0, 5, 13, 23};
    // The box is made four lanes or eight lanes a vector, as the back end allows.
    const int previous = NuGetSIMDOverride();
    for (const int backEnd : {NU_SIMD_BACKEND_SSE2, NU_SIMD_BACKEND_AVX}) {
        ASSERT_EQ(NuSetSIMDOverride(backEnd), 1);
        for (const uint32_t flags : {0xFFu, 0u}) {
            for (const float value : damaged) {
                for (const int leaf : leaves) {
                    for (int walk = 0; walk < 2; ++walk)
                        walkBoth("settled", flags);
                    // Every leaf moved by nothing, one to the damaged place.
                    for (int which = 0; which < 2; ++which)
                        for (int index = 0; index < count; ++index) {
                            NuVector position = place(index);
                            if (index == leaf)
                                position.x = position.z = value;
                            twins[which].Scene.Entities[static_cast<size_t>(index)]->SetPosition(&position);
                        }
                    walkBoth("damaged", flags);
                    walkBoth("damaged again", flags);
                    for (int which = 0; which < 2; ++which) {
                        const NuVector position = place(leaf);
                        twins[which].Scene.Entities[static_cast<size_t>(leaf)]->SetPosition(&position);
                    }
                    walkBoth("mended", flags);
                }
            }
        }
    }
    NuSetSIMDOverride(previous);
}

// A block of leaves rejected alike in one render context, every leaf moved
// (so no summary holds) and walked in another context that some of the
// leaves are not attached to: those must be passed over as the leaf-by-leaf
// walk passes them over, not rejected with the rest (which would owe their
// world matrices to the rasterizer).
TEST_F(ROXSceneGraphTest, MovedBlocksWalkedInAnotherContextPassOverTheLeavesItLacks)
{
    UseRasterizerWithView();
    constexpr int count = 24;
    TwinScene twins[2];
    ROXRenderContext* others[2] = {};
    const NuBbox unit(NuVector(-1.0f, -1.0f, -1.0f), NuVector(1.0f, 1.0f, 1.0f));
    const auto place = [](int index) {
        return index == 0 ? NuVector(0.0f, 0.0f, 50.0f) : NuVector(-100.0f - 3.0f * static_cast<float>(index), 0.0f, 50.0f);
    };
    // The leaves the other context lacks: the last of a block, one within
    // it, and every leaf of the last block but its first.
    const auto inOther = [](int index) { return index < 17 && index != 10 && index != 15; };
    for (int which = 0; which < 2; ++which) {
        TwinScene& twin = twins[which];
        for (ROXRenderContext*& renderContext : {std::ref(twin.Context), std::ref(others[which])}) {
            renderContext = NewContext();
            renderContext->m_RasterizerContext = &m_Rasterizer;
            renderContext->m_ProjectionMatrix = m_Render->m_ProjectionMatrix;
        }
        auto* parent = Attached<ProbedEntity>(twin.Context);
        parent->AddToRenderContext(others[which]);
        parent->ModifyStateFlags(OX_3DENTITY_STATE_VISIBLE, 0);
        // The leaf in view first, so that the blocks after it are the last walked.
        for (int index = 0; index < count; ++index) {
            auto* entity = Attached<ProbedEntity>(twin.Context);
            if (inOther(index))
                entity->AddToRenderContext(others[which]);
            entity->ModifyStateFlags(OX_3DENTITY_STATE_VISIBLE, 0);
            entity->SetBoundingBox(&unit, 1);
            entity->SetParent(parent, 0);
            const NuVector position = place(index);
            entity->SetPosition(&position);
            entity->SetRenderCallback(LogDraw, &twin.Scene);
            twin.Scene.Entities.push_back(entity);
        }
    }
    const auto walkBoth = [&](const char* what, bool other, uint32_t flags) {
        TwinState states[2];
        std::array<float, 16> worlds[2];
        for (int which = 0; which < 2; ++which) {
            twins[which].Scene.Drawn.clear();
            OXSceneCullNode::SetPlaneRejection(which);
            m_Rasterizer.SetTransformMatrix(OX_MATRIX_WORLD, NuMatrix::Identity());
            m_Root->RenderHierarchy(other ? others[which] : twins[which].Context, flags);
            OXSceneCullNode::SetPlaneRejection(1);
            states[which] = ReadTwin(twins[which].Scene);
            std::memcpy(worlds[which].data(), &m_Rasterizer.m_WorldMatrix, sizeof(worlds[which]));
        }
        EXPECT_EQ(twins[1].Scene.Drawn, twins[0].Scene.Drawn) << what;
        EXPECT_TRUE(states[1] == states[0]) << what;
        EXPECT_EQ(worlds[1], worlds[0]) << what;
    };
    for (const uint32_t flags : {0xFFu, 0u}) {
        for (int round = 0; round < 3; ++round) {
            walkBoth("settled", false, flags);
            walkBoth("settled again", false, flags);
            for (TwinScene& twin : twins)
                for (int index = 1; index < count; ++index) {
                    const NuVector position = place(index);
                    twin.Scene.Entities[static_cast<size_t>(index)]->SetPosition(&position);
                }
            walkBoth("moved, in the other context", true, flags);
            walkBoth("in the other context again", true, flags);
        }
    }
}

// Leaves behind the eye hold extents widened to the viewport's edges; their
// slots and block summaries must not answer once the viewport changed.
TEST_F(ROXSceneGraphTest, ExtentsWidenedBehindTheEyeFollowTheViewport)
{
    UseRasterizerWithView();
    constexpr int count = 16;
    TwinScene twins[2];
    const NuBbox unit(NuVector(-1.0f, -1.0f, -1.0f), NuVector(1.0f, 1.0f, 1.0f));
    for (int which = 0; which < 2; ++which) {
        TwinScene& twin = twins[which];
        twin.Context = NewContext();
        twin.Context->m_RasterizerContext = &m_Rasterizer;
        twin.Context->m_ProjectionMatrix = m_Render->m_ProjectionMatrix;
        auto* parent = Attached<ProbedEntity>(twin.Context);
        parent->ModifyStateFlags(OX_3DENTITY_STATE_VISIBLE, 0);
        // Behind the eye and far to the left, all widened alike; the last
        // leaf in view, so that the parent's subtree is walked.
        for (int index = 0; index <= count; ++index) {
            auto* entity = Attached<ProbedEntity>(twin.Context);
            entity->ModifyStateFlags(OX_3DENTITY_STATE_VISIBLE, 0);
            entity->SetBoundingBox(&unit, 1);
            entity->SetParent(parent, 0);
            if (index < count)
                entity->SetPosition(-100.0f - 3.0f * static_cast<float>(index), 0.0f, -50.0f);
            else
                entity->SetPosition(0.0f, 0.0f, 50.0f);
            entity->SetRenderCallback(LogDraw, &twin.Scene);
            twin.Scene.Entities.push_back(entity);
        }
    }
    OXViewportData wide = m_Render->m_Viewport;
    OXViewportData narrow = wide;
    narrow.ViewX = 32;
    narrow.ViewY = 16;
    narrow.ViewWidth = 320;
    narrow.ViewHeight = 240;
    const OXViewportData* viewports[] = {&wide, &wide, &wide, &narrow, &narrow, &wide};
    for (int walk = 0; walk < 6; ++walk) {
        const OXViewportData* viewport = viewports[walk];
        m_Rasterizer.SetViewport(const_cast<OXViewportData*>(viewport));
        TwinState states[2];
        for (int which = 0; which < 2; ++which) {
            twins[which].Scene.Drawn.clear();
            OXSceneCullNode::SetPlaneRejection(which);
            m_Root->RenderHierarchy(twins[which].Context, 0xFF);
            OXSceneCullNode::SetPlaneRejection(1);
            states[which] = ReadTwin(twins[which].Scene);
        }
        // By the third walk the blocks answer from their summaries.
        if (walk == 2) {
            EXPECT_EQ(OXSceneCullNode::GetLastBlockRejections(), count);
        }
        ASSERT_EQ(twins[1].Scene.Drawn, twins[0].Scene.Drawn) << viewport->ViewWidth;
        ASSERT_EQ(states[1].Extents, states[0].Extents) << viewport->ViewWidth;
        ASSERT_TRUE(states[1] == states[0]) << viewport->ViewWidth;
    }
}

// The walk's own route for leaves of plain 3D entities and objects against
// the route through their functions, on twin scenes walked in their own
// render contexts (one twin each way): nested entities with boxes, flat
// boxes, meshes drawn with and without callbacks, transparent ones, none,
// hidden ones, render callbacks that move, hide, reshape or turn transparent
// other entities during the walk, and subclasses that override what the
// route fuses (which must take the functions). Both must draw the same in
// the same order, make the same rasterizer calls with the same matrices and
// boxes, and leave the same queue, pick list, flags, extents and counts.
namespace {

class NeverRenderedEntity : public ROX3dEntity
{
public:
    explicit NeverRenderedEntity(OXContext* context) : OXRenderObject(context), ROX3dEntity(context) {}
    int IsToBeRendered() override { return 0; }
};

class DrawnLastEntity : public ROX3dEntity
{
public:
    explicit DrawnLastEntity(OXContext* context) : OXRenderObject(context), ROX3dEntity(context) {}
    int IsToBeRenderedLast() override { return 1; }
};

class AlwaysInViewEntity : public ROX3dEntity
{
public:
    explicit AlwaysInViewEntity(OXContext* context) : OXRenderObject(context), ROX3dEntity(context) {}
    int IsInViewFrustum(OXRenderContext* renderContext, uint32_t flags) override
    {
        ROX3dEntity::IsInViewFrustum(renderContext, flags);
        return 1;
    }
};

class CountedRenderEntity : public ROX3dEntity
{
public:
    explicit CountedRenderEntity(OXContext* context) : OXRenderObject(context), ROX3dEntity(context) {}
    int Render(OXRenderContext* renderContext, uint32_t flags) override
    {
        ++Renders;
        return ROX3dEntity::Render(renderContext, flags) + 1;
    }
    int Renders = 0;
};

// The rasterizer's calls with the matrices and boxes they were given.
class TracingRasterizer : public RecordingRasterizerContext
{
public:
    int SetTransformMatrix(int type, const NuMatrix& matrix) override
    {
        Trace.push_back(-1.0f - static_cast<float>(type));
        Trace.insert(Trace.end(), &matrix.Data[0][0], &matrix.Data[0][0] + 16);
        return RecordingRasterizerContext::SetTransformMatrix(type, matrix);
    }
    int ComputeBoxVisibility(const NuBbox& box, int worldSpace, NuRect* extents) override
    {
        const int visibility = RecordingRasterizerContext::ComputeBoxVisibility(box, worldSpace, extents);
        const float values[9] = {-10.0f - static_cast<float>(worldSpace), box.Min.x, box.Min.y, box.Min.z,
                                 box.Max.x, box.Max.y, box.Max.z, extents ? 1.0f : 0.0f,
                                 static_cast<float>(visibility)};
        Trace.insert(Trace.end(), values, values + 9);
        return visibility;
    }
    std::vector<float> Trace;
};

struct RouteTwin {
    ROXRenderContext* Context = nullptr;
    OXMesh* Mesh = nullptr;
    // Each twin under a top of its own, so that both lay out their
    // children's slots alike.
    ROX3dEntity* Top = nullptr;
    std::vector<ROX3dEntity*> Entities;
    std::vector<int> Drawn;
};

int IndexIn(const RouteTwin& twin, const OXRenderObject* object)
{
    for (size_t index = 0; index < twin.Entities.size(); ++index)
        if (static_cast<const OXRenderObject*>(twin.Entities[index]) == object)
            return static_cast<int>(index);
    return -1;
}

void LogRouteDraw(OXRenderContext*, OXRenderObject* object, void* argument)
{
    auto* twin = static_cast<RouteTwin*>(argument);
    twin->Drawn.push_back(IndexIn(*twin, object));
}

// Drawing one entity changes another.
struct EditOnDraw {
    RouteTwin* Twin = nullptr;
    int Target = 0;
    int Kind = 0;
};

void EditSceneOnDraw(OXRenderContext*, OXRenderObject* object, void* argument)
{
    auto* edit = static_cast<EditOnDraw*>(argument);
    edit->Twin->Drawn.push_back(IndexIn(*edit->Twin, object));
    ROX3dEntity* target = edit->Twin->Entities[static_cast<size_t>(edit->Target)];
    switch (edit->Kind) {
    case 0: target->Translate(3.0f, 0.0f, -2.0f); break;
    case 1: target->Show((target->GetStateFlags() & OX_3DENTITY_STATE_VISIBLE) ? OX_HIDE : OX_SHOW); break;
    case 2: target->SetRenderLast((target->GetStateFlags() & OX_3DENTITY_STATE_RENDERLAST) ? 0 : 1); break;
    default: {
        const NuBbox grown(NuVector(-1.0f, -1.0f, -1.0f), NuVector(2.0f, 1.5f, 4.0f));
        target->SetBoundingBox(&grown, 1);
        break;
    }
    }
}

struct RouteResult {
    std::vector<int> Drawn;
    std::vector<int> Queued;
    std::vector<std::array<float, 5>> Picks;
    std::vector<float> Trace;
    std::vector<uint32_t> EntityFlags;
    std::vector<uint32_t> NodeFlags;
    std::vector<std::array<float, 4>> Extents;
    std::vector<int> Renders;
    std::array<int, 3> Counts = {};

    bool operator==(const RouteResult& other) const
    {
        return Drawn == other.Drawn && Queued == other.Queued && Picks == other.Picks && Trace == other.Trace &&
               EntityFlags == other.EntityFlags && NodeFlags == other.NodeFlags && Extents == other.Extents &&
               Renders == other.Renders && Counts == other.Counts;
    }
};

// A twin's mesh, made of the corners of the box from low to high with one
// face, and its top (attached already) shown.
void FurnishRouteTwin(RouteTwin& twin, const NuVector& low, const NuVector& high)
{
    twin.Mesh->SetVertexCount(8);
    for (int corner = 0; corner < 8; ++corner) {
        const NuVector position((corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y,
                                (corner & 4) ? high.z : low.z);
        twin.Mesh->SetVertexPosition(corner, &position);
    }
    twin.Mesh->SetFaceCount(1);
    twin.Mesh->SetFaceVertexIndex(0, 0, 1, 2);
    twin.Top->ModifyStateFlags(OX_3DENTITY_STATE_VISIBLE, 0);
}

void ROXSceneGraphTest::MakeRouteTwin(RouteTwin& twin, OXRasterizerContext* rasterizer, const NuMatrix& projection)
{
    twin.Context = NewContext();
    twin.Context->m_RasterizerContext = rasterizer;
    twin.Context->m_ProjectionMatrix = projection;
    twin.Mesh = dynamic_cast<OXMesh*>(m_Context->CreateObject(OXCID_MESH, "Wedge"));
    twin.Top = Attached<ROX3dEntity>(twin.Context);
    FurnishRouteTwin(twin, NuVector(-0.5f, -1.0f, -1.0f), NuVector(1.5f, 1.0f, 2.0f));
}

// A perspective from 1 to 100 that keeps x and y as they are.
NuMatrix RouteProjection()
{
    NuMatrix projection;
    projection[2][2] = 100.0f / 99.0f;
    projection[2][3] = 1.0f;
    projection[3][2] = -projection[2][2];
    projection[3][3] = 0.0f;
    return projection;
}

// A box of up to 3 a side near the origin; a flat one has no depth.
NuBbox RandomRouteBox(std::mt19937& random, int flat)
{
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    const NuVector low(uniform(-3, 0), uniform(-3, 0), uniform(-3, 0));
    return NuBbox(low, NuVector(low.x + uniform(0, 3), low.y + uniform(0, 3), flat ? low.z : low.z + uniform(0, 3)));
}

enum class RouteClass { Plain, Object, NeverRendered, DrawnLast, AlwaysInView, Counted };

// How a random twin scene is drawn: the classes of the types past the eight
// plain ones, one in how many entities take a parent below the top, an
// edit on draw and (unless 0) a hide, the callback that logs a draw, and
// whether mesh leaves with no pre-render callback log theirs too.
struct RouteScene {
    std::vector<RouteClass> Classes;
    unsigned ParentOdds = 3;
    unsigned EditOdds = 5;
    unsigned HideOdds = 0;
    OXRenderCallback Log = nullptr;
    bool LogMeshLeaves = false;
};

void ROXSceneGraphTest::AttachRouteScene(RouteTwin* twins, std::vector<EditOnDraw>* edits, int count,
                                         std::mt19937& random, const RouteScene& scene)
{
    edits[0].resize(static_cast<size_t>(count));
    edits[1].resize(static_cast<size_t>(count));
    const unsigned types = 8 + static_cast<unsigned>(scene.Classes.size());
    for (int index = 0; index < count; ++index) {
        const unsigned type = random() % types;
        const unsigned kind = random() % 8;
        const NuBbox box = RandomRouteBox(random, kind == 4);
        const int parent = index > 0 && random() % scene.ParentOdds == 0
                               ? static_cast<int>(random() % static_cast<unsigned>(index))
                               : -1;
        const int edit = random() % scene.EditOdds == 0 && index > 0;
        const EditOnDraw editing = {nullptr, static_cast<int>(random() % count), static_cast<int>(random() % 4)};
        const int hidden = scene.HideOdds && random() % scene.HideOdds == 0;
        const RouteClass routeClass = type < 8 ? RouteClass::Plain : scene.Classes[type - 8];
        for (int which = 0; which < 2; ++which) {
            RouteTwin& twin = twins[which];
            ROX3dEntity* entity = nullptr;
            switch (routeClass) {
            case RouteClass::Plain: entity = Attached<ROX3dEntity>(twin.Context); break;
            case RouteClass::Object: entity = Attached<ROX3dObject>(twin.Context); break;
            case RouteClass::NeverRendered: entity = Attached<NeverRenderedEntity>(twin.Context); break;
            case RouteClass::DrawnLast: entity = Attached<DrawnLastEntity>(twin.Context); break;
            case RouteClass::AlwaysInView: entity = Attached<AlwaysInViewEntity>(twin.Context); break;
            case RouteClass::Counted: entity = Attached<CountedRenderEntity>(twin.Context); break;
            }
            entity->ModifyStateFlags(OX_3DENTITY_STATE_VISIBLE, 0);
            EditOnDraw& editOf = edits[which][static_cast<size_t>(index)];
            editOf = editing;
            editOf.Twin = &twin;
            if (kind == 1 || kind == 3) {
                entity->SetCurrentMesh(twin.Mesh);
                entity->AddPreRenderCallback(scene.Log, &twin);
                if (kind == 3)
                    entity->SetRenderLast(1);
            } else if (kind == 6 || kind == 7) {
                entity->SetCurrentMesh(twin.Mesh);
                if (kind == 6)
                    entity->SetBoundingBox(&box, 1);
                if (scene.LogMeshLeaves)
                    entity->SetRenderCallback(scene.Log, &twin);
            } else {
                if (kind != 2)
                    entity->SetBoundingBox(&box, 1);
                if (edit)
                    entity->SetRenderCallback(EditSceneOnDraw, &editOf);
                else
                    entity->SetRenderCallback(scene.Log, &twin);
            }
            entity->SetParent(parent >= 0 ? twin.Entities[static_cast<size_t>(parent)] : twin.Top, 0);
            if (hidden)
                entity->Show(index % 2 ? OX_HIERARCHICALHIDE : OX_HIDE);
            twin.Entities.push_back(entity);
        }
    }
}

// What a twin's walk left: its draws, the rasterizer's trace, the pick
// list, each entity's flags, extents and render count, the walk's counters
// and the transparent queue (emptied); each node's slot state where slots
// is given.
void ReadRouteResult(const RouteTwin& twin, const std::vector<float>& trace, OXSceneCullNode* root,
                     RouteResult& result, std::vector<int>* slots = nullptr)
{
    result.Drawn = twin.Drawn;
    result.Trace = trace;
    for (const ROXPickListEntry& pick : twin.Context->m_PickList)
        result.Picks.push_back({pick.Rect.left, pick.Rect.top, pick.Rect.right, pick.Rect.bottom,
                                static_cast<float>(IndexIn(twin, pick.Entity))});
    for (ROX3dEntity* entity : twin.Entities) {
        const OXSceneCullNode* node = entity->GetSceneGraphNode();
        result.EntityFlags.push_back(entity->GetStateFlags());
        result.NodeFlags.push_back(node->GetFlags() &
                                   (OXSceneCullNode::AllInsideFrustum | OXSceneCullNode::AllOutsideFrustum));
        NuRect rect;
        entity->GetRenderExtents(rect);
        result.Extents.push_back({rect.left, rect.top, rect.right, rect.bottom});
        if (auto* counted = dynamic_cast<CountedRenderEntity*>(entity))
            result.Renders.push_back(counted->Renders);
        if (slots)
            slots->push_back(node->IsSlotCurrent() * 2 + node->IsSlotBoxCurrent());
    }
    result.Counts = {OXSceneCullNode::GetLastSlotRejections(), OXSceneCullNode::GetLastBlockRejections(),
                     OXSceneCullNode::GetLastPlaneSkips()};
    while (root->GetTransparentCount() > 0) {
        OXSceneCullNode* node = root->GetTransparentEntry(0)->Node;
        result.Queued.push_back(IndexIn(twin, node->GetEntity()));
        root->RemoveTransparent(node);
    }
}

} // namespace

TEST_F(ROXSceneGraphTest, PlainLeafRouteLeavesWhatTheEntitysOwnCallsLeave)
{
    TracingRasterizer rasterizer;
    const NuMatrix projection = RouteProjection();
    rasterizer.SetTransformMatrix(OX_MATRIX_VIEW, NuMatrix::Identity());
    rasterizer.SetTransformMatrix(OX_MATRIX_PROJECTION, projection);
    rasterizer.SetViewport(&m_Render->m_Viewport);

    RouteTwin twins[2];
    const int count = 240;
    std::vector<EditOnDraw> edits[2];
    std::mt19937 random(7312);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    for (RouteTwin& twin : twins)
        MakeRouteTwin(twin, &rasterizer, projection);
    // Mostly plain entities and objects, some of each overriding class.
    AttachRouteScene(twins, edits, count, random,
                     {{RouteClass::Object, RouteClass::Object, RouteClass::NeverRendered, RouteClass::DrawnLast,
                       RouteClass::AlwaysInView, RouteClass::Counted},
                      3, 5, 9, LogRouteDraw, false});

    int plainLeaves = 0;
    const uint32_t flagSets[4] = {0xFF, 0xFF, 0, 0x100};
    float yaw = 0.0f;
    for (int frame = 0; frame < 120; ++frame) {
        // The same changes on both twins.
        const int steps = frame == 0 ? 0 : static_cast<int>(random() % 10);
        for (int step = 0; step < steps; ++step) {
            const int target = static_cast<int>(random() % count);
            const int other = static_cast<int>(random() % count);
            const unsigned change = random() % 9;
            const float a = uniform(-60, 60), b = uniform(-60, 60), c = uniform(-20, 90);
            const NuBbox box = RandomRouteBox(random, 0);
            for (RouteTwin& twin : twins) {
                ROX3dEntity* entity = twin.Entities[static_cast<size_t>(target)];
                ROX3dEntity* second = twin.Entities[static_cast<size_t>(other)];
                switch (change) {
                case 0:
                case 1: entity->SetPosition(a, b, c); break;
                case 2: entity->Rotate(a, b, 1.0f, c * 0.05f); break;
                case 3: entity->Show(a > 20 ? OX_HIERARCHICALHIDE : a > 0 ? OX_HIDE : OX_SHOW); break;
                case 4: entity->SetBoundingBox(a > 40 ? nullptr : &box, 1); break;
                case 5: entity->SetRenderLast(a > 0 ? 1 : 0); break;
                case 6:
                    // Reparented, or back under the top; never under its own subtree.
                    if (a > 0) {
                        entity->SetParent(twin.Top, 1);
                    } else {
                        OX3dEntity* ancestor = second;
                        while (ancestor && ancestor != entity)
                            ancestor = ancestor->GetParent();
                        if (!ancestor)
                            entity->SetParent(second, 0);
                    }
                    break;
                case 7: twin.Mesh->SetFlags(twin.Mesh->GetFlags() ^ OX_MESH_SHOWN); break;
                default: entity->Show(OX_SHOW); break;
                }
            }
        }
        // Mostly small turns, so that slots keep answering.
        yaw += random() % 10 == 0 ? uniform(-3.14f, 3.14f) : uniform(-0.05f, 0.05f);
        NuMatrix view = YawView(yaw);
        view.Data[3][2] = frame % 7 == 0 ? uniform(-10, 30) : 5.0f;
        rasterizer.SetTransformMatrix(OX_MATRIX_VIEW, view);
        const uint32_t flags = flagSets[frame % 4];

        RouteResult results[2];
        for (int pass = 0; pass < 2; ++pass) {
            // Either twin first; twin 1 takes the plain route.
            const int plain = (pass + frame) % 2;
            RouteTwin& twin = twins[plain];
            twin.Drawn.clear();
            twin.Context->m_PickList.Clear();
            rasterizer.SetTransformMatrix(OX_MATRIX_WORLD, NuMatrix::Identity());
            rasterizer.Trace.clear();
            OXSceneCullNode::SetPlainLeafRoute(plain);
            m_Root->RenderHierarchy(twin.Context, flags);
            OXSceneCullNode::SetPlainLeafRoute(1);
            if (plain)
                plainLeaves += OXSceneCullNode::GetLastPlainLeaves();
            else
                EXPECT_EQ(OXSceneCullNode::GetLastPlainLeaves(), 0);
            ReadRouteResult(twin, rasterizer.Trace, m_Root, results[plain]);
        }
        const RouteResult& expected = results[0];
        const RouteResult& actual = results[1];
        ASSERT_EQ(actual.Drawn, expected.Drawn) << "frame " << frame;
        ASSERT_EQ(actual.Queued, expected.Queued) << "frame " << frame;
        ASSERT_EQ(actual.Picks, expected.Picks) << "frame " << frame;
        ASSERT_EQ(actual.Trace, expected.Trace) << "frame " << frame;
        ASSERT_EQ(actual.EntityFlags, expected.EntityFlags) << "frame " << frame;
        ASSERT_EQ(actual.NodeFlags, expected.NodeFlags) << "frame " << frame;
        ASSERT_EQ(actual.Extents, expected.Extents) << "frame " << frame;
        ASSERT_EQ(actual.Renders, expected.Renders) << "frame " << frame;
        ASSERT_EQ(actual.Counts, expected.Counts) << "frame " << frame;
        ASSERT_TRUE(actual == expected);
    }
    // The plain route took most leaves the walks met, or the comparison
    // proves little.
    EXPECT_GT(plainLeaves, 120 * 40);
}

// The parent's own steps for plain leaves its slots show in view against
// the plain route's general steps, on twin rows of leaves mostly in view, so
// that whole blocks take them: render callbacks that move, hide, reshape,
// turn transparent or reparent a leaf of the same block or another, hide
// the leaf drawn, or turn the view, all during the walk; subclasses and
// nested leaves among them. Both must draw and leave the same, and keep
// the same slots.
namespace {

struct InViewEdit {
    RouteTwin* Twin = nullptr;
    TracingRasterizer* Rasterizer = nullptr;
    float* Yaw = nullptr;
    int Target = 0;
    int Kind = 0;
};

void EditInViewOnDraw(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    auto* edit = static_cast<InViewEdit*>(argument);
    RouteTwin& twin = *edit->Twin;
    ROX3dEntity* target = twin.Entities[static_cast<size_t>(edit->Target)];
    EditOnDraw plain = {&twin, edit->Target, edit->Kind};
    switch (edit->Kind) {
    case 0:
    case 1:
    case 2:
    case 3: EditSceneOnDraw(renderContext, object, &plain); return;
    case 4: {
        // Under the leaf drawn, or back under the top.
        twin.Drawn.push_back(IndexIn(twin, object));
        auto* drawn = dynamic_cast<ROX3dEntity*>(object);
        if (target->GetParent() != static_cast<OX3dEntity*>(twin.Top)) {
            target->SetParent(twin.Top, 1);
            return;
        }
        OX3dEntity* ancestor = drawn;
        while (ancestor && ancestor != target)
            ancestor = ancestor->GetParent();
        if (!ancestor)
            target->SetParent(drawn, 1);
        return;
    }
    case 5:
        twin.Drawn.push_back(IndexIn(twin, object));
        dynamic_cast<ROX3dEntity*>(object)->Show(OX_HIDE);
        return;
    default:
        twin.Drawn.push_back(IndexIn(twin, object));
        *edit->Yaw += 0.02f;
        edit->Rasterizer->SetTransformMatrix(OX_MATRIX_VIEW, YawView(*edit->Yaw));
        return;
    }
}

} // namespace

TEST_F(ROXSceneGraphTest, InViewLeavesTakenByTheirParentLeaveWhatThePlainRouteLeaves)
{
    TracingRasterizer rasterizer;
    NuMatrix projection;
    projection[2][2] = 100.0f / 99.0f;
    projection[2][3] = 1.0f;
    projection[3][2] = -projection[2][2];
    projection[3][3] = 0.0f;
    rasterizer.SetTransformMatrix(OX_MATRIX_PROJECTION, projection);
    rasterizer.SetViewport(&m_Render->m_Viewport);

    RouteTwin twins[2];
    const int count = 320;
    std::vector<InViewEdit> edits[2];
    float yaws[2] = {};
    std::mt19937 random(5521);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    auto inFront = [&] {
        const float z = uniform(4, 70);
        return NuVector(uniform(-0.9f, 0.9f) * z, uniform(-0.9f, 0.9f) * z, z);
    };
    for (int which = 0; which < 2; ++which) {
        RouteTwin& twin = twins[which];
        twin.Context = NewContext();
        twin.Context->m_RasterizerContext = &rasterizer;
        twin.Context->m_ProjectionMatrix = projection;
        twin.Mesh = dynamic_cast<OXMesh*>(m_Context->CreateObject(OXCID_MESH, "Cube"));
        twin.Top = Attached<ROX3dEntity>(twin.Context);
        FurnishRouteTwin(twin, NuVector(-1.0f, -1.0f, -1.0f), NuVector(1.0f, 1.0f, 1.0f));
        edits[which].resize(count);
    }
    const NuBbox cube(NuVector(-1.0f, -1.0f, -1.0f), NuVector(1.0f, 1.0f, 1.0f));
    for (int index = 0; index < count; ++index) {
        // Mostly plain entities and objects with a box and a callback.
        const unsigned type = random() % 24;
        const unsigned kind = random() % 12;
        const NuVector position = inFront();
        const int nested = index > 0 && random() % 16 == 0;
        const int parent = nested ? static_cast<int>(random() % static_cast<unsigned>(index)) : -1;
        const int edit = random() % 6 == 0;
        // Half the edits reach a leaf a few places away, most often in the
        // same block.
        const int near = index + static_cast<int>(random() % 9) - 4;
        const int target = random() % 2 ? static_cast<int>(random() % count) : std::clamp(near, 0, count - 1);
        const int editKind = static_cast<int>(random() % 7);
        const int ownBox = random() % 2 == 0;
        for (int which = 0; which < 2; ++which) {
            RouteTwin& twin = twins[which];
            ROX3dEntity* entity = nullptr;
            switch (type) {
            case 0:
            case 1:
            case 2:
            case 3: entity = Attached<ROX3dObject>(twin.Context); break;
            case 4: entity = Attached<DrawnLastEntity>(twin.Context); break;
            case 5: entity = Attached<AlwaysInViewEntity>(twin.Context); break;
            case 6: entity = Attached<CountedRenderEntity>(twin.Context); break;
            case 7: entity = Attached<NeverRenderedEntity>(twin.Context); break;
            default: entity = Attached<ROX3dEntity>(twin.Context); break;
            }
            entity->ModifyStateFlags(OX_3DENTITY_STATE_VISIBLE, 0);
            InViewEdit& editOf = edits[which][static_cast<size_t>(index)];
            editOf = {&twin, &rasterizer, &yaws[which], target, editKind};
            if (kind == 0) {
                // Drawn by its mesh, with a box of its own or the mesh's.
                entity->SetCurrentMesh(twin.Mesh);
                if (ownBox)
                    entity->SetBoundingBox(&cube, 1);
            } else if (kind == 1) {
                entity->SetCurrentMesh(twin.Mesh);
                entity->AddPreRenderCallback(LogRouteDraw, &twin);
                entity->SetRenderLast(1);
            } else {
                entity->SetBoundingBox(&cube, 1);
                if (edit)
                    entity->SetRenderCallback(EditInViewOnDraw, &editOf);
                else
                    entity->SetRenderCallback(LogRouteDraw, &twin);
            }
            entity->SetParent(parent >= 0 ? twin.Entities[static_cast<size_t>(parent)] : twin.Top, 0);
            entity->SetPosition(position.x, position.y, position.z);
            twin.Entities.push_back(entity);
        }
    }

    int inViewLeaves = 0;
    const uint32_t flagSets[4] = {0xFF, 0xFF, 0, 0x100};
    float yaw = 0.0f;
    for (int frame = 0; frame < 100; ++frame) {
        // The same changes on both twins.
        const int steps = frame == 0 ? 0 : static_cast<int>(random() % 8);
        for (int step = 0; step < steps; ++step) {
            const int target = static_cast<int>(random() % count);
            const unsigned change = random() % 6;
            const NuVector position = inFront();
            const float turn = uniform(-1, 1);
            for (RouteTwin& twin : twins) {
                ROX3dEntity* entity = twin.Entities[static_cast<size_t>(target)];
                switch (change) {
                case 0:
                case 1: entity->SetPosition(position.x, position.y, position.z); break;
                case 2: entity->Rotate(turn, 1.0f, 0.0f, turn); break;
                case 3: entity->Show(turn > 0.5f ? OX_HIDE : OX_SHOW); break;
                case 4: entity->SetRenderLast(turn > 0.6f ? 1 : 0); break;
                default: entity->Show(OX_SHOW); break;
                }
            }
        }
        // Small turns, and now and then a wide one.
        yaw += random() % 12 == 0 ? uniform(-1.5f, 1.5f) : uniform(-0.03f, 0.03f);
        const uint32_t flags = flagSets[frame % 4];

        RouteResult results[2];
        std::vector<int> slots[2];
        for (int pass = 0; pass < 2; ++pass) {
            // Either twin first; twin 1 takes the parent's own steps.
            const int own = (pass + frame) % 2;
            RouteTwin& twin = twins[own];
            twin.Drawn.clear();
            twin.Context->m_PickList.Clear();
            yaws[own] = yaw;
            rasterizer.SetTransformMatrix(OX_MATRIX_VIEW, YawView(yaw));
            rasterizer.SetTransformMatrix(OX_MATRIX_WORLD, NuMatrix::Identity());
            rasterizer.Trace.clear();
            OXSceneCullNode::SetInViewLeafRoute(own);
            m_Root->RenderHierarchy(twin.Context, flags);
            OXSceneCullNode::SetInViewLeafRoute(1);
            if (own)
                inViewLeaves += OXSceneCullNode::GetLastInViewLeaves();
            else
                EXPECT_EQ(OXSceneCullNode::GetLastInViewLeaves(), 0);
            ReadRouteResult(twin, rasterizer.Trace, m_Root, results[own], &slots[own]);
        }
        const RouteResult& expected = results[0];
        const RouteResult& actual = results[1];
        ASSERT_EQ(actual.Drawn, expected.Drawn) << "frame " << frame;
        ASSERT_EQ(actual.Queued, expected.Queued) << "frame " << frame;
        ASSERT_EQ(actual.Picks, expected.Picks) << "frame " << frame;
        ASSERT_EQ(actual.Trace, expected.Trace) << "frame " << frame;
        ASSERT_EQ(actual.EntityFlags, expected.EntityFlags) << "frame " << frame;
        ASSERT_EQ(actual.NodeFlags, expected.NodeFlags) << "frame " << frame;
        ASSERT_EQ(actual.Extents, expected.Extents) << "frame " << frame;
        ASSERT_EQ(actual.Renders, expected.Renders) << "frame " << frame;
        ASSERT_EQ(actual.Counts, expected.Counts) << "frame " << frame;
        ASSERT_EQ(slots[1], slots[0]) << "frame " << frame;
    }
    // Most leaves drawn took the parent's steps, or the comparison proves
    // little.
    EXPECT_GT(inViewLeaves, 100 * 60);
}

// Where the render and rasterizer contexts are the engine's own classes the
// walk sends a leaf's world matrix and tests its box in one call to the
// rasterizer: against twins whose rasterizer's class only forwards the
// matrix (so takes the two calls), on the same scene of boxes, meshes,
// subclasses and callbacks that move, hide, reshape or turn transparent
// other entities, frame after frame. Each draw must meet the same
// rasterizer matrices to the bit, and the walks leave the same.
namespace {

class ForwardingRasterizer : public OXRasterizerContext
{
public:
    int SetTransformMatrix(int type, const NuMatrix& matrix) override
    {
        return OXRasterizerContext::SetTransformMatrix(type, matrix);
    }
};

// The rasterizer's world, model-view and total matrices, bit for bit, and
// whether the total is valid.
void AppendRasterizerState(std::vector<uint32_t>& states, const OXRasterizerContext& rasterizer)
{
    for (const NuMatrix* matrix :
         {&rasterizer.m_WorldMatrix, &rasterizer.m_ModelViewMatrix, &rasterizer.m_TotalMatrix}) {
        uint32_t bits[16];
        std::memcpy(bits, matrix->Data, sizeof bits);
        states.insert(states.end(), bits, bits + 16);
    }
    states.push_back(rasterizer.m_MatrixValid & OX_MATRIX_WORLDVIEWPROJ_VALID);
}

// Each twin's draws with the rasterizer's state each met.
RouteTwin* g_StateTwins[2] = {};
std::vector<uint32_t> g_DrawStates[2];

void LogDrawState(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    auto* twin = static_cast<RouteTwin*>(argument);
    twin->Drawn.push_back(IndexIn(*twin, object));
    AppendRasterizerState(g_DrawStates[twin == g_StateTwins[1] ? 1 : 0],
                          *static_cast<ROXRenderContext*>(renderContext)->m_RasterizerContext);
}

} // namespace

TEST_F(ROXSceneGraphTest, WorldSentAndBoxTestedInOneCallLeaveWhatTheTwoCallsLeave)
{
    OXRasterizerContext own;
    ForwardingRasterizer forwarding;
    ASSERT_TRUE(own.TakesOwnWorldBoxTest());
    ASSERT_FALSE(forwarding.TakesOwnWorldBoxTest());
    OXRasterizerContext* rasterizers[2] = {&own, &forwarding};
    const NuMatrix projection = RouteProjection();

    RouteTwin twins[2];
    const int count = 200;
    std::vector<EditOnDraw> edits[2];
    std::mt19937 random(9127);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    for (int which = 0; which < 2; ++which) {
        RouteTwin& twin = twins[which];
        rasterizers[which]->SetTransformMatrix(OX_MATRIX_PROJECTION, projection);
        MakeRouteTwin(twin, rasterizers[which], projection);
        rasterizers[which]->SetViewport(&twin.Context->m_Viewport);
        g_StateTwins[which] = &twin;
    }
    AttachRouteScene(twins, edits, count, random,
                     {{RouteClass::Object, RouteClass::Object, RouteClass::DrawnLast, RouteClass::AlwaysInView}, 4,
                      6, 0, LogDrawState, true});

    size_t draws = 0;
    const uint32_t flagSets[3] = {0xFF, 0, 0x100};
    float yaw = 0.0f;
    for (int frame = 0; frame < 90; ++frame) {
        const int steps = frame == 0 ? 0 : static_cast<int>(random() % 8);
        for (int step = 0; step < steps; ++step) {
            const int target = static_cast<int>(random() % count);
            const unsigned change = random() % 5;
            const float a = uniform(-60, 60), b = uniform(-60, 60), c = uniform(-20, 90);
            const NuBbox box = RandomRouteBox(random, 0);
            for (RouteTwin& twin : twins) {
                ROX3dEntity* entity = twin.Entities[static_cast<size_t>(target)];
                switch (change) {
                case 0: entity->SetPosition(a, b, c); break;
                case 1: entity->Rotate(a, b, 1.0f, c * 0.05f); break;
                case 2: entity->Show(a > 20 ? OX_HIERARCHICALHIDE : a > 0 ? OX_HIDE : OX_SHOW); break;
                case 3: entity->SetBoundingBox(a > 40 ? nullptr : &box, 1); break;
                default: entity->SetRenderLast(a > 0 ? 1 : 0); break;
                }
            }
        }
        yaw += random() % 10 == 0 ? uniform(-3.14f, 3.14f) : uniform(-0.05f, 0.05f);
        NuMatrix view = YawView(yaw);
        view.Data[3][2] = frame % 7 == 0 ? uniform(-10, 30) : 5.0f;
        const uint32_t flags = flagSets[frame % 3];
        RouteResult results[2];
        for (int pass = 0; pass < 2; ++pass) {
            const int which = (pass + frame) % 2;
            RouteTwin& twin = twins[which];
            twin.Drawn.clear();
            g_DrawStates[which].clear();
            twin.Context->m_PickList.Clear();
            rasterizers[which]->SetTransformMatrix(OX_MATRIX_VIEW, view);
            rasterizers[which]->SetTransformMatrix(OX_MATRIX_WORLD, NuMatrix::Identity());
            m_Root->RenderHierarchy(twin.Context, flags);
            ReadRouteResult(twin, {}, m_Root, results[which]);
            AppendRasterizerState(g_DrawStates[which], *rasterizers[which]);
        }
        ASSERT_EQ(results[1].Drawn, results[0].Drawn) << "frame " << frame;
        ASSERT_EQ(g_DrawStates[1], g_DrawStates[0]) << "frame " << frame;
        ASSERT_TRUE(results[1] == results[0]) << "frame " << frame;
        draws += results[0].Drawn.size();
    }
    g_StateTwins[0] = g_StateTwins[1] = nullptr;
    // Most frames drew leaves, or the comparison proves little.
    EXPECT_GT(draws, 90u * 40u);
}

// The walk takes world boxes with the axes side by side, and a moved leaf's
// box is written straight to its slot lane; both must be the boxes of the
// axis-by-axis loop to the bit, infinities, zeros' signs and denormals
// included, and the lane write must touch no other lane.
TEST(OXCullPlanesTest, WorldBoxAcrossIsTheAxisByAxisBoxToTheBit)
{
    std::mt19937 random(7375);
    const float specials[] = {0.0f, -0.0f, 1e-40f, -1e-40f, std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                              3e38f, -3e38f, 1.0f};
    auto value = [&]() {
        const unsigned kind = random() % 20;
        if (kind < 3)
            return specials[random() % 10];
        if (kind < 6) {
            const uint32_t bits = random();
            float any;
            std::memcpy(&any, &bits, sizeof(any));
            return any;
        }
        return std::uniform_real_distribution<float>(-1000.0f, 1000.0f)(random);
    };
    int boxes = 0;
    for (int trial = 0; trial < 200000; ++trial) {
        NuMatrix world;
        for (auto& row : world.Data)
            for (float& element : row)
                element = value();
        NuBbox box(NuVector(value(), value(), value()), NuVector(value(), value(), value()));
        if (trial % 2) {
            // Mostly ordered boxes, so that most give a box at all.
            if (box.Min.x > box.Max.x)
                std::swap(box.Min.x, box.Max.x);
            if (box.Min.y > box.Max.y)
                std::swap(box.Min.y, box.Max.y);
            if (box.Min.z > box.Max.z)
                std::swap(box.Min.z, box.Max.z);
        }
        // A flat box from +0 to -0 on every axis: each half size is -0, and
        // only a sum that starts from +0 gives a +0 half.
        if (trial % 1000 == 0)
            box = NuBbox(NuVector(0.0f, 0.0f, 0.0f), NuVector(-0.0f, -0.0f, -0.0f));
        OXCullPlanes::WorldBox expected;
        OXCullPlanes::WorldBox actual;
        const int made = OXCullPlanes::WorldBoxOf(world, box, expected);
        ASSERT_EQ(OXCullPlanes::WorldBoxAcross(world, box, actual), made) << "trial " << trial;
        float lanes[3][3][8];
        std::fill(&lanes[0][0][0], &lanes[0][0][0] + 72, 5.0f);
        const int lane = trial % 8;
        ASSERT_EQ(OXCullPlanes::WorldBoxToLane(world, box, lanes[0], lanes[1], lanes[2], lane), made != 0)
            << "trial " << trial;
        for (int part = 0; part < 3; ++part)
            for (int axis = 0; axis < 3; ++axis)
                for (int other = 0; other < 8; ++other)
                    if (other != lane || !made) {
                        ASSERT_EQ(lanes[part][axis][other], 5.0f) << "trial " << trial << " lane " << other;
                    }
        if (!made)
            continue;
        // The lane's box, read back into the form WorldBoxOf writes.
        OXCullPlanes::WorldBox written;
        for (int axis = 0; axis < 3; ++axis) {
            written.Centre[axis] = lanes[0][axis][lane];
            written.Half[axis] = lanes[1][axis][lane];
            written.Bound[axis] = lanes[2][axis][lane];
        }
        // Bit for bit; a NaN only as a NaN, as which NaN comes out rests on
        // the compiler's order of operands (and no plane rejects it).
        static_assert(sizeof(OXCullPlanes::WorldBox) == 9 * sizeof(float));
        float want[9];
        std::memcpy(want, &expected, sizeof(want));
        for (const OXCullPlanes::WorldBox* made : {&actual, &written}) {
            float got[9];
            std::memcpy(got, made, sizeof(got));
            for (int element = 0; element < 9; ++element) {
                if (std::isnan(want[element])) {
                    ASSERT_TRUE(std::isnan(got[element])) << "trial " << trial << " element " << element;
                    continue;
                }
                ASSERT_EQ(std::memcmp(&got[element], &want[element], sizeof(float)), 0)
                    << "trial " << trial << " element " << element;
            }
        }
        ++boxes;
    }
    EXPECT_GT(boxes, 50000);
}

// Four leaves' boxes side by side, as moved slots take them: each lane written
// is WorldBoxOf's box to the bit (a NaN only as a NaN), every other lane of
// the slot arrays is left as it was, and lanes not written may name any leaf.
TEST(OXCullPlanesTest, WorldBoxesOfFourAreTheAxisByAxisBoxesToTheBit)
{
    std::mt19937 random(7376);
    const float specials[] = {0.0f, -0.0f, 1e-40f, std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                              3e38f, 1.0f};
    auto value = [&]() {
        const unsigned kind = random() % 20;
        if (kind < 3)
            return specials[random() % 8];
        if (kind < 5) {
            const uint32_t bits = random();
            float any;
            std::memcpy(&any, &bits, sizeof(any));
            return any;
        }
        return std::uniform_real_distribution<float>(-1000.0f, 1000.0f)(random);
    };
    int written = 0;
    for (int trial = 0; trial < 50000; ++trial) {
        NuMatrix worlds[4];
        NuBbox boxes[4];
        const NuMatrix* worldOf[4];
        const NuBbox* boxOf[4];
        unsigned lanes = random() % 16;
        for (int lane = 0; lane < 4; ++lane) {
            for (auto& row : worlds[lane].Data)
                for (float& element : row)
                    element = value();
            NuVector low(value(), value(), value());
            NuVector high(value(), value(), value());
            for (int axis = 0; axis < 3; ++axis)
                if (trial % 3 && (&low.x)[axis] > (&high.x)[axis])
                    std::swap((&low.x)[axis], (&high.x)[axis]);
            boxes[lane] = NuBbox(low, high);
            if (!OXCullPlanes::TakesBox(boxes[lane]))
                lanes &= ~(1u << lane);
            worldOf[lane] = &worlds[lane];
            boxOf[lane] = &boxes[lane];
        }
        float centre[3][8], half[3][8], bound[3][8];
        for (auto* arrays : {&centre, &half, &bound})
            for (auto& axis : *arrays)
                for (float& element : axis)
                    element = value();
        float before[3][3][8];
        std::memcpy(before[0], centre, sizeof(centre));
        std::memcpy(before[1], half, sizeof(half));
        std::memcpy(before[2], bound, sizeof(bound));
        const int first = trial % 2 ? 4 : 0;
        OXCullPlanes::WorldBoxesOfFour(worldOf, boxOf, lanes, centre, half, bound, first);
        for (int lane = 0; lane < 8; ++lane) {
            const int own = lane - first;
            const bool isWritten = own >= 0 && own < 4 && ((lanes >> own) & 1u);
            OXCullPlanes::WorldBox expected;
            if (isWritten) {
                ASSERT_EQ(OXCullPlanes::WorldBoxOf(worlds[own], boxes[own], expected), 1);
                ++written;
            }
            for (int axis = 0; axis < 3; ++axis) {
                const float got[3] = {centre[axis][lane], half[axis][lane], bound[axis][lane]};
                const float want[3] = {isWritten ? expected.Centre[axis] : before[0][axis][lane],
                                       isWritten ? expected.Half[axis] : before[1][axis][lane],
                                       isWritten ? expected.Bound[axis] : before[2][axis][lane]};
                for (int part = 0; part < 3; ++part) {
                    if (isWritten && std::isnan(want[part])) {
                        ASSERT_TRUE(std::isnan(got[part])) << "trial " << trial << " lane " << lane;
                        continue;
                    }
                    ASSERT_EQ(std::memcmp(&got[part], &want[part], sizeof(float)), 0)
                        << "trial " << trial << " lane " << lane << " axis " << axis << " part " << part;
                }
            }
        }
    }
    EXPECT_GT(written, 40000);
}

// Blocks of eight boxes are tested plane by plane, four or eight lanes a
// vector, and single boxes against the planes side by side: every lane and
// every box must answer exactly as the box-by-box test answers, on planes
// and boxes of any values (flat boxes, zeros of either sign, denormals,
// infinities and NaNs among them).
TEST(OXCullPlanesTest, LaneTestsAnswerAsTheBoxByBoxTestInEachLane)
{
    std::mt19937 random(7377);
    const float specials[] = {0.0f, -0.0f, 1e-40f, -1e-40f, std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                              3e38f, -3e38f, 1.0f};
    auto value = [&](float range) {
        const unsigned kind = random() % 40;
        if (kind < 2)
            return specials[random() % 10];
        if (kind < 3) {
            const uint32_t bits = random();
            float any;
            std::memcpy(&any, &bits, sizeof(any));
            return any;
        }
        return std::uniform_real_distribution<float>(-range, range)(random);
    };
    const bool wideHere = NuGetSIMDFeatures().AVX != 0;
    unsigned answered[2] = {};
    for (int trial = 0; trial < 20000; ++trial) {
        NuMatrix view;
        NuMatrix projection;
        for (NuMatrix* matrix : {&view, &projection})
            for (auto& row : matrix->Data)
                for (float& element : row)
                    element = trial % 50 ? std::uniform_real_distribution<float>(-2.0f, 2.0f)(random) : value(2.0f);
        OXCullPlanes planes;
        planes.Build(view, projection);
        if (trial == 0) {
            EXPECT_EQ(planes.Wide, NuGetSIMDEffectiveBackend() >= NU_SIMD_BACKEND_AVX);
        }
        float centre[3][8], half[3][8], bound[3][8];
        for (int lane = 0; lane < 8; ++lane)
            for (int axis = 0; axis < 3; ++axis) {
                centre[axis][lane] = value(100.0f);
                // Flat boxes and boxes of one point among them.
                half[axis][lane] = random() % 8 ? std::fabs(value(20.0f)) : (random() % 2 ? 0.0f : -0.0f);
                bound[axis][lane] = std::fabs(centre[axis][lane]) + half[axis][lane];
            }
        unsigned wanted[2][6] = {};
        for (int lane = 0; lane < 8; ++lane) {
            OXCullPlanes::WorldBox box;
            for (int axis = 0; axis < 3; ++axis) {
                box.Centre[axis] = centre[axis][lane];
                box.Half[axis] = half[axis][lane];
                box.Bound[axis] = bound[axis][lane];
            }
            const OXCullPlanes::Sides sides = planes.TestWorld(box);
            // One box against the planes side by side, as block summaries
            // are tested.
            for (int wide = 0; wide < 2; ++wide) {
                if (wide && !wideHere)
                    continue;
                planes.Wide = wide != 0;
                const OXCullPlanes::Sides across = planes.TestAcross(box);
                ASSERT_EQ(across.Outside, sides.Outside) << "trial " << trial << " lane " << lane << " wide " << wide;
                ASSERT_EQ(across.Inside, sides.Inside) << "trial " << trial << " lane " << lane << " wide " << wide;
            }
            for (int plane = 0; plane < 6; ++plane) {
                wanted[0][plane] |= ((sides.Outside >> plane) & 1u) << lane;
                wanted[1][plane] |= ((sides.Inside >> plane) & 1u) << lane;
            }
        }
        for (int wide = 0; wide < 2; ++wide) {
            if (wide && !wideHere)
                continue;
            unsigned outside[6];
            unsigned inside[6];
            std::fill(outside, outside + 6, 0xDEADu);
            std::fill(inside, inside + 6, 0xDEADu);
            planes.Wide = wide != 0;
            planes.TestLanes(centre, half, bound, outside, inside);
            for (int plane = 0; plane < 6; ++plane) {
                ASSERT_EQ(outside[plane], wanted[0][plane]) << "trial " << trial << " plane " << plane << " wide " << wide;
                ASSERT_EQ(inside[plane], wanted[1][plane]) << "trial " << trial << " plane " << plane << " wide " << wide;
            }
        }
        for (int plane = 0; plane < 6; ++plane) {
            answered[0] += static_cast<unsigned>(__builtin_popcount(wanted[0][plane]));
            answered[1] += static_cast<unsigned>(__builtin_popcount(wanted[1][plane]));
        }
    }
    // Both answers come up often, and so does neither.
    EXPECT_GT(answered[0], 100000u);
    EXPECT_GT(answered[1], 100000u);
    EXPECT_LT(answered[0] + answered[1], 20000u * 48u * 9u / 10u);
}
