/*
 * Checks how a render context finds what lies under a point or inside a rectangle, without
 * rendering a frame. A point pick goes through m_PickList, the screen rectangles noted by
 * AddExtents2D: an entity whose rectangle holds the point gets a ray test, and the nearest hit
 * wins. Sub-views under the point may answer first or hide the main view, and 2D entities are
 * reported beside the 3D hit. RayTarget gives preset answers and records the ray it received, so
 * tests can check both the choice and the ray arithmetic. Rectangle picks go through the added
 * objects' render extents instead.
 */
#include <gtest/gtest.h>

#include "OXMesh.h"
#include "ROX2dEntity.h"
#include "ROX3dEntity.h"
#include "ROXCamera.h"
#include "ROXRenderContext.h"
#include "ROXRenderManagerFixture.h"

#include <cmath>
#include <vector>

namespace {

// State flag that point picking requires, unless the caller passes 1 as the last argument of Pick.
// ModifyStateFlags takes the bits to set first and the bits to remove second.
constexpr uint32_t Pickable = 0x1;

// A 3D entity whose ray test answers a fixed hit and records what it was asked.
class RayTarget : public ROX3dEntity
{
public:
    explicit RayTarget(OXContext* context) : OXRenderObject(context), ROX3dEntity(context) { ModifyStateFlags(Pickable, 0); }

    int RayIntersection(const NuVector* start, const NuVector* end, OXRayIntersectionDesc* description,
                        OX3dEntity* referential, int options) override
    {
        ++Calls;
        LastStart = *start;
        LastEnd = *end;
        LastReferential = referential ? dynamic_cast<ROX3dEntity*>(referential) : nullptr;
        LastOptions = options;
        // Options are 0 for a ray from the main view and 1 for a ray from a sub-view, so a test
        // can let the entity be hit in one and missed in the other.
        const bool hit = options ? HitsInSubView : HitsInMainView;
        if (!hit)
            return 0;
        description->Distance = Distance;
        description->Face = Face;
        description->Point = NuVector(1.0f, 2.0f, 3.0f);
        description->Normal = NuVector(0.0f, 0.0f, -1.0f);
        description->U = 0.25f;
        description->V = 0.75f;
        return 1;
    }
    void GetRenderExtents(NuRect& extents) const override { extents = Extents; }
    // Passes 0 for a world-space box, which the sub-view ray is tested against before
    // RayIntersection is called.
    void SetWorldBox(const NuBbox& box) { SetBoundingBox(&box, 0); }

    bool HitsInMainView = true;
    bool HitsInSubView = false;
    float Distance = 10.0f;
    int Face = 3;
    NuRect Extents;
    int Calls = 0;
    NuVector LastStart;
    NuVector LastEnd;
    ROX3dEntity* LastReferential = nullptr;
    int LastOptions = -1;
};

class ROXRenderContextPickTest : public ROXRenderManagerFixture
{
protected:
    void SetUp() override
    {
        ROXRenderManagerFixture::SetUp();
        m_RenderContext = new ROXRenderContext(m_Context);
        m_RenderContext->m_Viewport.ViewWidth = 100;
        m_RenderContext->m_Viewport.ViewHeight = 50;
    }

    // The objects made here belong to the context, which destroys them on closing.

    // An entity drawn over `rect` in the last frame.
    RayTarget* Drawn(const NuRect& rect)
    {
        RayTarget* entity = new RayTarget(m_Context);
        NuRect copy = rect;
        m_RenderContext->AddExtents2D(&copy, entity);
        return entity;
    }

    ROX2dEntity* Sprite(ROX2dEntity* parent, const NuRect& rect)
    {
        ROX2dEntity* entity = new ROX2dEntity(m_Context);
        entity->SetRect(rect);
        entity->SetParent(parent);
        // Picking reads the rectangles a frame clipped.
        entity->UpdateClippedRects(m_RenderContext);
        return entity;
    }

    void AddSubView(const NuRect& rect, uint32_t options)
    {
        if (!m_Camera)
            m_Camera = new ROXCamera(m_Context);
        ROXSubViewEntry entry;
        entry.Rect = rect;
        entry.RenderFlags = options | ROX_RENDER_SUBVIEWRENDER;
        entry.CameraId = m_Camera->GetID();
        m_RenderContext->m_SubViews.PushBack(entry);
    }

    ROXRenderContext* m_RenderContext = nullptr;
    ROXCamera* m_Camera = nullptr;
};

// Larger than the viewport, so the rectangle test passes for any point in view and other
// conditions decide.
const NuRect WholeView(0.0f, 0.0f, 200.0f, 200.0f);

TEST_F(ROXRenderContextPickTest, ViewportEdgesCountAsInside)
{
    RayTarget* entity = Drawn(WholeView);
    EXPECT_EQ(m_RenderContext->Pick(100.0f, 50.0f), entity);
    EXPECT_EQ(m_RenderContext->Pick(0.0f, 0.0f), entity);
    EXPECT_EQ(m_RenderContext->Pick(101.0f, 25.0f), nullptr);
    EXPECT_EQ(m_RenderContext->Pick(50.0f, 51.0f), nullptr);

    // The point is taken relative to the render area's position.
    m_RenderContext->m_CurrentSettings.PosX = 10;
    // With the area at x 10, 110 becomes 100 and is the last value inside, while 111 becomes 101.
    EXPECT_EQ(m_RenderContext->Pick(OXPOINT{110, 25}), entity);
    EXPECT_EQ(m_RenderContext->Pick(OXPOINT{111, 25}), nullptr);
}

TEST_F(ROXRenderContextPickTest, EmptyPickListAndMissedRectanglesPickNothing)
{
    EXPECT_EQ(m_RenderContext->Pick(10.0f, 10.0f), nullptr);
    RayTarget* entity = Drawn(NuRect(20.0f, 20.0f, 30.0f, 30.0f));
    EXPECT_EQ(m_RenderContext->Pick(10.0f, 10.0f), nullptr);
    // The rectangle is checked first, so a miss costs no ray test. Its far corner (30, 30) still
    // counts as inside.
    EXPECT_EQ(entity->Calls, 0);
    EXPECT_EQ(m_RenderContext->Pick(30.0f, 30.0f), entity);
}

TEST_F(ROXRenderContextPickTest, NearestHitWinsAndTiesKeepTheFirstDrawn)
{
    struct Case {
        float first;
        float second;
        int expected;
    };
    // A later hit replaces the current one only when it is strictly nearer, so 4 against 4 keeps
    // index 0.
    for (const Case& c : {Case{5.0f, 3.0f, 1}, Case{3.0f, 5.0f, 0}, Case{4.0f, 4.0f, 0}}) {
        // Empties the list so that a case sees only its own two entities; the earlier ones still
        // exist but count as not drawn.
        m_RenderContext->m_PickList.Clear();
        RayTarget* entities[2] = {Drawn(WholeView), Drawn(WholeView)};
        entities[0]->Distance = c.first;
        entities[1]->Distance = c.second;
        OXPickResult result;
        EXPECT_EQ(m_RenderContext->Pick(50.0f, 25.0f, &result), entities[c.expected]);
        EXPECT_FLOAT_EQ(result.Distance, c.expected ? c.second : c.first);
    }
}

TEST_F(ROXRenderContextPickTest, UnpickableEntityNeedsIgnoreUnpickable)
{
    RayTarget* entity = Drawn(WholeView);
    entity->ModifyStateFlags(0, Pickable);
    EXPECT_EQ(m_RenderContext->Pick(50.0f, 25.0f, nullptr, 0), nullptr);
    EXPECT_EQ(m_RenderContext->Pick(50.0f, 25.0f, nullptr, 1), entity);
}

TEST_F(ROXRenderContextPickTest, FilterLimitsTheCandidates)
{
    RayTarget* nearer = Drawn(WholeView);
    RayTarget* farther = Drawn(WholeView);
    nearer->Distance = 1.0f;
    ROXIntersectionDesc description;
    // Without the filter the nearer entity would win at distance 1; here it is not even asked for
    // a ray test.
    EXPECT_EQ(m_RenderContext->PickEntity(Nu2DVector(50.0f, 25.0f), &description, farther, 0), farther);
    EXPECT_EQ(description.Object, farther);
    EXPECT_FLOAT_EQ(description.Distance, 10.0f);
    EXPECT_EQ(nearer->Calls, 0);
}

TEST_F(ROXRenderContextPickTest, DetachedEntriesAreSkipped)
{
    Drawn(WholeView);
    m_RenderContext->m_PickList[0].Entity = nullptr;
    EXPECT_EQ(m_RenderContext->Pick(50.0f, 25.0f), nullptr);
}

TEST_F(ROXRenderContextPickTest, MainViewRayRunsInTheViewpointFrame)
{
    RayTarget* entity = Drawn(WholeView);
    m_RenderContext->m_NearPlane = 2.0f;
    m_RenderContext->m_Fov = 1.0f;
    // f = 2 * 75 / 100 - 1 = 0.5, g = (2 * -10 + 50) / 100 = 0.3.
    ASSERT_EQ(m_RenderContext->Pick(75.0f, 10.0f), entity);
    // The end point lies on the near plane: near plane 2 times tan(fov / 2), with fov 1, scales f
    // and g, giving about 0.546 and 0.328. Both f and g divide by the width 100, which keeps the
    // aspect ratio, and y is negated because screen y runs down.
    const float scale = 2.0f * std::tan(0.5f);
    EXPECT_EQ(entity->LastStart, NuVector(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(entity->LastEnd.x, 0.5f * scale);
    EXPECT_FLOAT_EQ(entity->LastEnd.y, 0.3f * scale);
    EXPECT_FLOAT_EQ(entity->LastEnd.z, 2.0f);
    EXPECT_EQ(entity->LastReferential, m_RenderContext->GetViewpoint());
    EXPECT_EQ(entity->LastOptions, 0);

    // Without perspective the ray runs parallel to Z: f / zoom is 0.5 / 0.5 = 1 and g / zoom is
    // 0.3 / 0.5 = 0.6, and the end keeps the x of the start.
    m_RenderContext->m_Perspective = 0;
    m_RenderContext->m_Zoom = 0.5f;
    ASSERT_EQ(m_RenderContext->Pick(75.0f, 10.0f), entity);
    EXPECT_FLOAT_EQ(entity->LastStart.x, 1.0f);
    EXPECT_FLOAT_EQ(entity->LastStart.y, 0.6f);
    EXPECT_FLOAT_EQ(entity->LastStart.z, 0.0f);
    EXPECT_FLOAT_EQ(entity->LastEnd.x, 1.0f);
    EXPECT_FLOAT_EQ(entity->LastEnd.z, 2.0f);
}

TEST_F(ROXRenderContextPickTest, ResultCarriesTheHitAndThe2dEntityUnderThePoint)
{
    RayTarget* entity = Drawn(NuRect(0.0f, 0.0f, 40.0f, 40.0f));
    ROX2dEntity* sprite = Sprite(m_Manager->Get2dRootFore(), NuRect(50.0f, 0.0f, 90.0f, 40.0f));

    OXPickResult result;
    EXPECT_EQ(m_RenderContext->Pick(20.0f, 20.0f, &result), entity);
    EXPECT_EQ(result.IntersectionPoint, NuVector(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(result.IntersectionNormal, NuVector(0.0f, 0.0f, -1.0f));
    EXPECT_FLOAT_EQ(result.TexU, 0.25f);
    EXPECT_FLOAT_EQ(result.TexV, 0.75f);
    EXPECT_FLOAT_EQ(result.Distance, 10.0f);
    EXPECT_EQ(result.FaceIndex, 3);
    EXPECT_EQ(result.Sprite, 0u);

    // No 3D hit: a zeroed description with no face, and the sprite's id.
    EXPECT_EQ(m_RenderContext->Pick(60.0f, 20.0f, &result), nullptr);
    EXPECT_FLOAT_EQ(result.Distance, 0.0f);
    EXPECT_EQ(result.FaceIndex, -1);
    EXPECT_EQ(result.Sprite, sprite->GetID());
}

TEST_F(ROXRenderContextPickTest, ClearedSubViewHidesTheMainView)
{
    RayTarget* entity = Drawn(WholeView);
    AddSubView(NuRect(0.0f, 0.0f, 40.0f, 40.0f), ROX_RENDER_CLEARBACK);
    // The entity is not hit by sub-view rays by default, and the cleared background covers the
    // main view there, so nothing is left to pick.
    EXPECT_EQ(m_RenderContext->Pick(20.0f, 20.0f), nullptr);
    EXPECT_EQ(m_RenderContext->Pick(60.0f, 20.0f), entity);

    // A sub-view drawn without clearing lets the main view show through.
    m_RenderContext->m_SubViews[0].RenderFlags = ROX_RENDER_SUBVIEWRENDER;
    EXPECT_EQ(m_RenderContext->Pick(20.0f, 20.0f), entity);
}

TEST_F(ROXRenderContextPickTest, SubViewRayStartsAtItsCamera)
{
    RayTarget* entity = Drawn(NuRect(0.0f, 0.0f, 1.0f, 1.0f));
    entity->HitsInSubView = true;
    entity->HitsInMainView = false;
    AddSubView(NuRect(0.0f, 0.0f, 40.0f, 40.0f), ROX_RENDER_CLEARBACK);
    NuMatrix world;
    world.SetIdentity();
    // Row 3 holds the translation. The point (20, 20) is the centre of the 40 by 40 sub-view, so
    // the ray runs straight along the camera's Z from (5, 0, 0) to (5, 0, 100). It misses the box
    // from x 7 to 9 and passes through the one from 4 to 6.
    world[3][0] = 5.0f;
    m_Camera->SetWorldMatrix(world);
    m_Camera->SetFarClip(100.0f);

    // Only a ray through the entity's world box gets to its ray test.
    entity->SetWorldBox(NuBbox(NuVector(7.0f, -1.0f, 50.0f), NuVector(9.0f, 1.0f, 60.0f)));
    EXPECT_EQ(m_RenderContext->Pick(20.0f, 20.0f), nullptr);
    EXPECT_EQ(entity->Calls, 0);

    // The sub-view tests every drawn entity, whatever rectangle it covered.
    entity->SetWorldBox(NuBbox(NuVector(4.0f, -1.0f, 50.0f), NuVector(6.0f, 1.0f, 60.0f)));
    ASSERT_EQ(m_RenderContext->Pick(20.0f, 20.0f), entity);
    EXPECT_EQ(entity->LastStart, NuVector(5.0f, 0.0f, 0.0f));
    EXPECT_NEAR(entity->LastEnd.x, 5.0f, 1e-4f);
    EXPECT_NEAR(entity->LastEnd.z, 100.0f, 1e-2f);
    EXPECT_EQ(entity->LastReferential, nullptr);
    EXPECT_EQ(entity->LastOptions, 1);

    // Beyond the far clip there is no hit.
    entity->Distance = 150.0f;
    EXPECT_EQ(m_RenderContext->Pick(20.0f, 20.0f), nullptr);
}

TEST_F(ROXRenderContextPickTest, SubViewsWithoutWidthOrCameraAreSkipped)
{
    RayTarget* entity = Drawn(WholeView);
    entity->HitsInSubView = true;
    entity->Distance = 1.0f;
    // A huge box, so the box test cannot be the reason for a skipped sub-view.
    entity->SetWorldBox(NuBbox(1e6f));
    // Left and right are both 20, so the width is zero.
    AddSubView(NuRect(20.0f, 0.0f, 20.0f, 40.0f), ROX_RENDER_CLEARBACK);
    ROXSubViewEntry orphan = m_RenderContext->m_SubViews[0];
    orphan.Rect = NuRect(0.0f, 0.0f, 40.0f, 40.0f);
    // A valid object id, but it belongs to the render context and not to a camera.
    orphan.CameraId = m_RenderContext->GetID();
    m_RenderContext->m_SubViews.PushBack(orphan);

    EXPECT_EQ(m_RenderContext->Pick(20.0f, 20.0f), entity);
    // 0 shows that the answer came from the main view, although both sub-views ask for a cleared
    // background.
    EXPECT_EQ(entity->LastOptions, 0);
}

TEST_F(ROXRenderContextPickTest, RectPickNormalisesAndHonoursFullyInside)
{
    std::vector<RayTarget*> entities;
    // Against a rectangle from 0 to 50, the first lies inside, the second crosses the edge at x 50
    // and the third is outside.
    for (const NuRect& extents : {NuRect(10.0f, 10.0f, 20.0f, 20.0f), NuRect(45.0f, 10.0f, 60.0f, 20.0f),
                                  NuRect(70.0f, 10.0f, 80.0f, 20.0f)}) {
        entities.push_back(new RayTarget(m_Context));
        entities.back()->Extents = extents;
        m_RenderContext->AddObject(entities.back());
    }
    ROX2dEntity* sprite = Sprite(m_Manager->Get2dRootFore(), NuRect(30.0f, 30.0f, 40.0f, 40.0f));
    ROX2dEntity* unpickable = Sprite(m_Manager->Get2dRootFore(), NuRect(30.0f, 30.0f, 40.0f, 40.0f));
    unpickable->ModifyFlags(0x80, 0);

    XObjectPointerArray touched;
    // Corners in reverse order; the pick must swap them before comparing.
    NuRect rect(50.0f, 50.0f, 0.0f, 0.0f);
    EXPECT_EQ(m_RenderContext->RectPick(rect, &touched, 0), 0);
    ASSERT_EQ(touched.Size(), 3);
    // Inserted at the front: the last test comes first.
    EXPECT_EQ(touched[0], sprite);
    EXPECT_EQ(touched[1], entities[1]);
    EXPECT_EQ(touched[2], entities[0]);

    XObjectPointerArray inside;
    NuRect normal(0.0f, 0.0f, 50.0f, 50.0f);
    // The 1 asks for full containment, which drops the entity reaching from 45 to 60.
    m_RenderContext->RectPick(normal, &inside, 1);
    ASSERT_EQ(inside.Size(), 2);
    EXPECT_EQ(inside[0], sprite);
    EXPECT_EQ(inside[1], entities[0]);

    entities[0]->Show(OX_HIDE);
    XObjectPointerArray visible;
    m_RenderContext->RectPick(normal, &visible, 1);
    ASSERT_EQ(visible.Size(), 1);
    EXPECT_EQ(visible[0], sprite);
    EXPECT_EQ(m_RenderContext->RectPick(normal, nullptr, 1), 0);
}

TEST_F(ROXRenderContextPickTest, Pick2DPrefersForegroundAndTopmostChildren)
{
    ROX2dEntity* back = Sprite(m_Manager->Get2dRootBack(), NuRect(0.0f, 0.0f, 50.0f, 50.0f));
    ROX2dEntity* front = Sprite(m_Manager->Get2dRootFore(), NuRect(0.0f, 0.0f, 20.0f, 20.0f));
    // The child is tested before its parent, and the foreground root before the background one, so
    // (7, 7), which lies in all three rectangles, gives the child.
    ROX2dEntity* child = Sprite(front, NuRect(5.0f, 5.0f, 10.0f, 10.0f));

    EXPECT_EQ(m_RenderContext->Pick2D(Nu2DVector(7.0f, 7.0f)), child);
    EXPECT_EQ(m_RenderContext->Pick2D(Nu2DVector(15.0f, 15.0f)), front);
    EXPECT_EQ(m_RenderContext->Pick2D(Nu2DVector(30.0f, 30.0f)), back);
    EXPECT_EQ(m_RenderContext->Pick2D(Nu2DVector(60.0f, 30.0f)), nullptr);

    // Not pickable: skipped; hidden: its children go with it.
    child->ModifyFlags(0x80, 0);
    EXPECT_EQ(m_RenderContext->Pick2D(Nu2DVector(7.0f, 7.0f)), front);
    front->Show(OX_HIDE);
    EXPECT_EQ(m_RenderContext->Pick2D(Nu2DVector(7.0f, 7.0f)), back);
}

TEST_F(ROXRenderContextPickTest, ExtentsWithoutEntityWidenTheObjectsExtents)
{
    NuRect first(10.0f, 20.0f, 30.0f, 40.0f);
    NuRect second(5.0f, 25.0f, 35.0f, 38.0f);
    // With a null entity the rectangle only widens the union and adds no pick entry. Smallest left
    // and top are 5 and 20, largest right and bottom 35 and 40, taken from different rectangles.
    m_RenderContext->AddExtents2D(&first, nullptr);
    m_RenderContext->AddExtents2D(&second, nullptr);
    m_RenderContext->AddExtents2D(nullptr, nullptr);
    EXPECT_EQ(m_RenderContext->m_ObjectsExtents, NuRect(5.0f, 20.0f, 35.0f, 40.0f));
    EXPECT_EQ(m_RenderContext->m_PickList.Size(), 0);
}

} // namespace
