/*
 * Exercises 2D entities of the render engine: their place in the foreground or background tree,
 * how rectangles follow a parent, clipping, drawing, picking, deletion and chunks. The tests build
 * entities through the fixture's helpers and then look either at the entities themselves or at the
 * draws and render states kept by the recording device. Clipped rectangles are the shared step:
 * UpdateClippedRects computes them, and drawing and picking rest on them, so tests that pick
 * without rendering update them by hand. Callback order is gathered in one static list, which has
 * to be cleared before each recording.
 */
#include "ROXRenderFrameFixture.h"

#include "OXLevel.h"
#include "OXStateChunk.h"
#include "ROX2dEntity.h"
#include "ROXMaterial.h"
#include "ROXSprite.h"
#include "ROXChunkRoundTrip.h"
#include "ROXTexture.h"

#include <string>
#include <vector>

namespace {

class ROX2dEntityTest : public ROXRenderFrameFixture
{
protected:
    // The rect is given in the same coordinates with or without a parent: a child at (10, 20)
    // inside a parent at (100, 50) does not shift on being attached. Passing another class id,
    // such as the sprite's, builds a derived entity through the same path.
    ROX2dEntity* Entity(const NuRect& rect, OX2dEntity* parent = nullptr, OX_CLASSID classId = ROX2dEntity::m_ClassID)
    {
        auto* entity = ROX2dEntity::Cast(m_Context->CreateObject(classId));
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // cannot stand in a function that returns a pointer.
        EXPECT_NE(entity, nullptr);
        entity->SetRect(rect);
        entity->SetParent(parent);
        return entity;
    }
    // Visible and drawn whatever the current scene.
    ROX2dEntity* Drawn(const NuRect& rect, OX2dEntity* parent = nullptr)
    {
        ROX2dEntity* entity = Entity(rect, parent);
        entity->ModifyObjectFlags(OX_OBJECT_INTERFACEOBJ, 0);
        return entity;
    }
    // Alpha is fixed at 1, so a red material shows up in the recorded vertices as the packed
    // colour 0xFFFF0000.
    ROXMaterial* Material(float red, float green, float blue)
    {
        auto* material = ROXMaterial::Cast(m_Context->CreateObject(OXCID_MATERIAL));
        EXPECT_NE(material, nullptr);
        material->SetDiffuse(NuColor(red, green, blue, 1.0f));
        return material;
    }
    ROX2dEntity* Foreground() { return m_RenderContext->Get2dRoot(0); }
    ROX2dEntity* Background() { return m_RenderContext->Get2dRoot(1); }

    // Serves as both pre- and post-render callback. The argument carries the tag given at
    // registration, so one function yields entries such as "pre:parent" and "post:parent".
    static void Record(OXRenderContext*, OXRenderObject* object, void* argument)
    {
        Calls().push_back(std::string(static_cast<const char*>(argument)) + ":" + object->GetName());
    }
    // The list is a function-local static and outlives a single test, so entries stay until
    // someone clears them.
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }
};

TEST_F(ROX2dEntityTest, NewEntityHasItsDefaultsAndHangsUnderTheForegroundRoot)
{
    ROX2dEntity* entity = Entity(NuRect(0.0f, 0.0f, 10.0f, 10.0f));
    // Compares the whole flag word, so a change to any single default bit fails here.
    EXPECT_EQ(entity->GetFlags(), 0x280501u);
    NuRect source;
    entity->GetSourceRect(source);
    EXPECT_EQ(source, NuRect(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(entity->GetZOrder(), 0);
    // At root level: no parent, held by the root.
    EXPECT_EQ(entity->GetParent(), nullptr);
    EXPECT_EQ(entity->IsRootObject(), 1);
    ASSERT_EQ(Foreground()->GetChildrenCount(), 1);
    EXPECT_EQ(Foreground()->GetChild(0), entity);

    // For an entity at root level, changing the layer means moving from one root's child list to
    // the other's; it must not stay listed in both.
    entity->SetBackground(1);
    EXPECT_EQ(Foreground()->GetChildrenCount(), 0);
    EXPECT_EQ(Background()->GetChild(0), entity);
    EXPECT_EQ(entity->IsBackground(), 1);
}

TEST_F(ROX2dEntityTest, SetParentRefusesCyclesAndChildrenFollowTheirParentsLayer)
{
    ROX2dEntity* top = Entity(NuRect());
    ROX2dEntity* middle = Entity(NuRect(), top);
    ROX2dEntity* bottom = Entity(NuRect(), middle);
    // Top is already an ancestor of bottom, so this link would close a loop and a walk over the
    // tree would not end. The refusal returns 0 and leaves the existing parents as they were.
    EXPECT_EQ(top->SetParent(bottom), 0);
    EXPECT_EQ(top->SetParent(top), 0);
    EXPECT_EQ(top->GetParent(), nullptr);
    EXPECT_EQ(bottom->GetParent(), middle);
    EXPECT_EQ(middle->IsRootObject(), 0);

    // A child does not change layer by itself; attached anew it takes its parent's.
    top->SetBackground(1);
    EXPECT_EQ(middle->IsBackground(), 1);
    middle->SetBackground(0);
    EXPECT_EQ(middle->IsBackground(), 1);
    // Starts in the foreground, so the background state seen below can only come from being
    // attached to top.
    ROX2dEntity* other = Entity(NuRect());
    EXPECT_EQ(other->SetParent(top), 1);
    EXPECT_EQ(other->IsBackground(), 1);

    // Z order sorts the siblings; the walk is depth-first pre-order.
    middle->SetZOrder(5);
    // Middle was attached first but now has z order 5 against other's 0, so other moves ahead of
    // it.
    EXPECT_EQ(top->GetChild(0), other);
    std::vector<OX2dEntity*> walk;
    // Passing null starts the walk, passing the last result continues it, and null ends it. The
    // entity on which the walk is called is not part of the result.
    for (OX2dEntity* entity = top->HierarchyParser(nullptr); entity; entity = top->HierarchyParser(entity))
        walk.push_back(entity);
    EXPECT_EQ(walk, (std::vector<OX2dEntity*>{other, middle, bottom}));
    std::vector<OX2dEntity*> roots;
    for (OX2dEntity* entity = Background()->HierarchyParser(nullptr); entity;
         entity = Background()->HierarchyParser(entity))
        roots.push_back(entity);
    // The four are top, other, middle and bottom; the background root itself is not counted.
    EXPECT_EQ(roots.size(), 4u);
}

TEST_F(ROX2dEntityTest, ChildrenFollowTheParentsRectByTheirStickFlags)
{
    // All four rects are in the same coordinates, the child's not being relative to its parent.
    // The stick value lists the edges whose margin to the parent is to be kept.
    struct Case {
        uint32_t stick;
        NuRect parentBefore;
        NuRect childBefore;
        NuRect parentAfter;
        NuRect expected;
    };
    const uint32_t both = OX_2DENTITY_STICKLEFT | OX_2DENTITY_STICKRIGHT | OX_2DENTITY_STICKTOP |
                          OX_2DENTITY_STICKBOTTOM;
    // Row one keeps margins of 10, 20, 10 and 30, so a 200 by 300 parent gives right 190 and
    // bottom 270. In row two the centre sits at half of 100 and moves to half of 200, giving 90 to
    // 110 at size 20. Row three keeps 10 to the right and 5 to the bottom, so the edges land on
    // 240 and 145. Row four keeps the offset 15 - 10 = 5. Row five keeps that offset across, while
    // downwards the centre goes from 50 to 100.
    const Case cases[] = {
        // Both margins kept when the parent widens.
        {both, NuRect(0, 0, 100, 100), NuRect(10, 20, 90, 70), NuRect(0, 0, 200, 300), NuRect(10, 20, 190, 270)},
        // Neither: the centre keeps its relative place, the size stays.
        {0, NuRect(0, 0, 100, 100), NuRect(40, 40, 60, 60), NuRect(0, 0, 200, 200), NuRect(90, 90, 110, 110)},
        // Right and bottom only: the far margins are kept.
        {OX_2DENTITY_STICKRIGHT | OX_2DENTITY_STICKBOTTOM, NuRect(0, 0, 100, 100), NuRect(70, 80, 90, 95), NuRect(50, 50, 250, 150), NuRect(220, 130, 240, 145)},
        // A parent without extent gives no centre to keep: the offset stays.
        {0, NuRect(10, 10, 10, 10), NuRect(15, 15, 25, 25), NuRect(0, 0, 100, 100), NuRect(5, 5, 15, 15)},
        // Without width only: the offset stays across, the centre rule holds down.
        {0, NuRect(10, 0, 10, 100), NuRect(15, 40, 25, 60), NuRect(0, 0, 100, 200), NuRect(5, 90, 15, 110)},
    };
    for (const Case& c : cases) {
        ROX2dEntity* parent = Entity(c.parentBefore);
        ROX2dEntity* child = Entity(c.childBefore, parent);
        // Sits in the child's top left corner with its default stick flags. In the first row the
        // child widens from 80 to 180, and the grandchild's left edge must still coincide with the
        // child's.
        ROX2dEntity* grandchild = Entity(NuRect(c.childBefore.left, c.childBefore.top, c.childBefore.left + 1.0f,
                                                c.childBefore.top + 1.0f),
                                         child);
        // The first argument adds flags and the second removes them, so exactly the case's stick
        // bits remain out of the four, whatever the defaults were.
        child->ModifyFlags(c.stick, both & ~c.stick);
        parent->SetRect(c.parentAfter);
        NuRect rect;
        child->GetRect(rect);
        EXPECT_EQ(rect, c.expected) << c.stick;
        // The rule goes down the subtree; keepChildren leaves it alone.
        grandchild->GetRect(rect);
        EXPECT_EQ(rect.left, c.expected.left) << c.stick;
        // With the second argument at 0 this jump back would move the child again; its unchanged
        // rect shows that the 1 cut it off from the parent's change.
        parent->SetRect(c.parentBefore, 1);
        child->GetRect(rect);
        EXPECT_EQ(rect, c.expected) << c.stick;
    }
}

TEST_F(ROX2dEntityTest, HomogeneousRectsFollowTheReferenceRect)
{
    ROX2dEntity* parent = Entity(NuRect(100, 50, 300, 150));
    ROX2dEntity* child = Entity(NuRect(), parent);
    // Fractions are accepted only in homogeneous mode. The refused call must not touch the pixel
    // rect either, which is why the rect is read back as empty below.
    EXPECT_EQ(child->SetHomogeneousRect(NuRect(0, 0, 1, 1)), -1);
    NuRect rect;
    EXPECT_EQ(child->GetHomogeneousRect(rect), -1);
    child->GetRect(rect);
    EXPECT_EQ(rect, NuRect());

    child->SetHomogeneousCoordinates(1);
    EXPECT_EQ(child->GetFlags() & OX_2DENTITY_HOMOGENEOUS, OX_2DENTITY_HOMOGENEOUS);
    // The parent is 200 wide and 100 high at (100, 50), so the left edge becomes 100 + 0.25 * 200
    // = 150 and the top 50 + 0.5 * 100 = 100.
    EXPECT_EQ(child->SetHomogeneousRect(NuRect(0.25f, 0.5f, 0.75f, 1.0f)), 0);
    child->GetRect(rect);
    EXPECT_EQ(rect, NuRect(150, 100, 250, 150));

    // Through a resize of the parent the child keeps its place, and the
    // next render puts it back at its fractions of the new rect.
    parent->SetRect(NuRect(0, 0, 400, 200));
    child->GetRect(rect);
    EXPECT_EQ(rect, NuRect(150, 100, 250, 150));
    // Here the fractions are applied to the new 400 by 200 parent: 0.25 * 400 = 100 to 0.75 * 400
    // = 300 across, and 100 to 200 down.
    child->UpdateClippedRects(m_RenderContext);
    child->GetRect(rect);
    EXPECT_EQ(rect, NuRect(100, 100, 300, 200));

    // Set in pixels, the fractions follow once at the next render.
    child->SetPosition(Nu2DVector(0, 0));
    // The flag records that pixels are now ahead of the fractions. The next update turns the 200
    // by 100 rect at the origin into 200 / 400 and 100 / 200, both 0.5, and clears the flag so
    // that the fractions lead again.
    EXPECT_NE(child->GetFlags() & OX_2DENTITY_RECTCHANGED, 0u);
    child->UpdateClippedRects(m_RenderContext);
    EXPECT_EQ(child->GetFlags() & OX_2DENTITY_RECTCHANGED, 0u);
    child->GetHomogeneousRect(rect);
    EXPECT_EQ(rect, NuRect(0.0f, 0.0f, 0.5f, 0.5f));
    Nu2DVector size;
    // The second argument asks for the size as a fraction of the reference, not in pixels.
    EXPECT_EQ(child->GetSize(size, 1), 0);
    EXPECT_EQ(size.x, 0.5f);

    // A reference without extent keeps the fractions.
    parent->SetRect(NuRect(10, 10, 10, 10), 1);
    // The parent is a point now, so there is no width or height to divide by; the earlier
    // fractions have to survive instead of turning into infinities.
    child->SetRect(NuRect(3, 3, 8, 8));
    child->GetHomogeneousRect(rect);
    EXPECT_EQ(rect, NuRect(0.0f, 0.0f, 0.5f, 0.5f));

    child->ModifyFlags(0, OX_2DENTITY_HOMOGENEOUS);
    EXPECT_EQ(child->GetHomogeneousRect(rect), -1);
}

TEST_F(ROX2dEntityTest, ClippedRectsMapTheClippedPartIntoTheSource)
{
    // The field drawn is the expected result of UpdateClippedRects: 1 if some part remains to be
    // drawn, 0 if nothing does. The source is expected in fractions, since plain entities start
    // with a unit source rect.
    struct Case {
        int windowWidth;
        NuRect rect;
        uint32_t flags;
        int drawn;
        NuRect clipped;
        NuRect source;
    };
    // Row one loses 50 of 100 on the left, so the source starts at 0.5. Row two loses 50 of 200 on
    // both sides, leaving 0.25 to 0.75. Row three starts at 120, beyond a window of 100, and both
    // results are empty. Row four moves to (20, 30), and the view of 20 by 10 leaves 20 / 40 of
    // the width and 10 / 40 of the height.
    const Case cases[] = {
        {640, NuRect(-50, 0, 50, 10), 0, 1, NuRect(0, 0, 50, 10), NuRect(0.5f, 0, 1, 1)},
        {100, NuRect(-50, 0, 150, 10), 0, 1, NuRect(0, 0, 100, 10), NuRect(0.25f, 0, 0.75f, 1)},
        {100, NuRect(120, 0, 150, 10), 0, 0, NuRect(), NuRect()},
        // Viewport relative: moved by the view's origin, then clipped to the view.
        {320, NuRect(0, 0, 40, 40), OX_2DENTITY_VIEWPORTRELATIVE | OX_2DENTITY_CLIPTOCAMERA, 1,
         NuRect(20, 30, 40, 40), NuRect(0, 0, 0.5f, 0.25f)},
    };
    for (const Case& c : cases) {
        m_RenderContext->m_CurrentSettings.Width = c.windowWidth;
        m_RenderContext->m_Viewport = OXViewportData();
        // The small view is set up for all rows, yet only the last one has flags that refer to it;
        // the others must clip to the window and ignore it.
        m_RenderContext->m_Viewport.ViewX = 20;
        m_RenderContext->m_Viewport.ViewY = 30;
        m_RenderContext->m_Viewport.ViewWidth = 20;
        m_RenderContext->m_Viewport.ViewHeight = 10;
        ROX2dEntity* entity = Entity(c.rect);
        // SetFlags replaces the whole word, so no default flag takes part in the clipping.
        entity->SetFlags(c.flags);
        EXPECT_EQ(entity->UpdateClippedRects(m_RenderContext), c.drawn);
        EXPECT_EQ(entity->GetClippedRect(), c.clipped) << c.windowWidth;
        EXPECT_EQ(entity->GetClippedSourceRect(), c.source) << c.windowWidth;
    }

    // A sprite's source extent is its image in pixels; a child may clip to its parent.
    m_RenderContext->m_CurrentSettings.Width = 320;
    auto* sprite = ROXSprite::Cast(m_Context->CreateObject(ROXSprite::m_ClassID));
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->CreateImage(64, 32), 1);
    sprite->SetFlags(0);
    sprite->SetPosition(Nu2DVector(-32, 0));
    ROX2dEntity* parent = Entity(NuRect(0, 0, 10, 10));
    parent->SetFlags(0);
    sprite->SetParent(parent);
    sprite->SetClipToParent(1);
    // The parent goes first because the sprite is clipped against the parent's own clipped rect,
    // which must be current by then.
    parent->UpdateClippedRects(m_RenderContext);
    EXPECT_EQ(sprite->UpdateClippedRects(m_RenderContext), 1);
    EXPECT_EQ(sprite->GetClippedRect(), NuRect(0, 0, 10, 10));
    // The sprite covers -32 to 32, and the parent shows 0 to 10 of that. The first 32 pixels of
    // the image are cut off, leaving columns 32 to 42 and rows 0 to 10.
    EXPECT_EQ(sprite->GetClippedSourceRect(), NuRect(32, 0, 42, 10));
}

TEST_F(ROX2dEntityTest, DrawingPutsOneRoundedQuadInTheMaterialsColour)
{
    // Each edge has a different fraction to show the rounding to whole pixels: 10.4 gives 10, 20.6
    // gives 21, 30.5 goes up to 31 and 40.2 gives 40.
    ROX2dEntity* entity = Drawn(NuRect(10.4f, 20.6f, 30.5f, 40.2f));
    entity->SetFlags(OX_2DENTITY_BACKGROUND);
    ROXMaterial* material = Material(1.0f, 0.0f, 0.0f);
    auto* texture = ROXTexture::Cast(m_Context->CreateObject(OXCID_TEXTURE));
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->Create(4, 4), 1);
    material->SetTexture0(texture);
    entity->SetMaterial(material);
    entity->UseSourceRect(1);
    // Takes the left half of the texture, so u ends at 0.5 in the right corners while v still runs
    // from 0 to 1.
    entity->SetSourceRect(NuRect(0.0f, 0.0f, 0.5f, 1.0f));
    // Fog has to be on beforehand, otherwise switching it off and restoring it could not be told
    // from leaving it alone. The log is reset after the setup so that the recorded calls come from
    // Render.
    m_RenderContext->SetFogMode(1);
    m_Recording->ResetLog();

    EXPECT_EQ(entity->Render(m_RenderContext), 0);
    ASSERT_EQ(m_Recording->m_Draws.size(), 1u);
    const RecordedDraw& draw = m_Recording->m_Draws[0];
    EXPECT_EQ(draw.Type, NU_TRIANGLEFAN);
    EXPECT_EQ(draw.VertexCount, 4);
    // No transform flag: the positions are already in window pixels and bypass the matrices.
    EXPECT_EQ(draw.Data.Flags & (OX_DP_TRANSFORM | OX_DP_COLOR | OX_DP_TEXTURE0), OX_DP_COLOR | OX_DP_TEXTURE0);
    // Four floats per corner, in the order x, y, z, w, going round from the top left by way of the
    // top right.
    EXPECT_EQ(draw.Positions, (std::vector<float>{10, 21, 0, 1, 31, 21, 0, 1, 31, 40, 0, 1, 10, 40, 0, 1}));
    EXPECT_EQ(draw.Colors, (std::vector<uint32_t>(4, 0xFFFF0000)));
    EXPECT_EQ(draw.TextureCoordinates, (std::vector<float>{0, 0, 0.5f, 0, 0.5f, 1, 0, 1}));
    EXPECT_EQ(m_Recording->LastRenderState(NU_RS_CULLMODE), 1);
    EXPECT_EQ(m_Recording->LastRenderState(NU_RS_ZFUNC), 8);
    EXPECT_EQ(m_Recording->LastRenderState(NU_RS_ZWRITEENABLE), 0);
    // Fog is off for the draw and back on after it.
    const int fogOff = m_Recording->IndexOf("SetRenderState", {NU_RS_FOGENABLE, 0});
    // Index order in the log is what proves that fog was off during the draw; the last recorded
    // state alone shows only that it came back.
    ASSERT_GE(fogOff, 0);
    EXPECT_LT(fogOff, m_Recording->IndexOf("DrawPrimitive"));
    EXPECT_EQ(m_Recording->LastRenderState(NU_RS_FOGENABLE), 1);
    // Not clipped to the camera: drawn with the whole window as viewport, then the view again.
    const std::vector<RecordedCall> viewports = m_Recording->Calls("SetViewport");
    ASSERT_EQ(viewports.size(), 2u);
    EXPECT_EQ(viewports[0].Arguments, (std::vector<int64_t>{0, 0, 320, 240}));
}

TEST_F(ROX2dEntityTest, WithoutMaterialAnOutlineIsDrawnOnlyWhileNotPlaying)
{
    ROX2dEntity* entity = Drawn(NuRect(10, 10, 20, 30));
    m_Recording->ResetLog();
    entity->Render(m_RenderContext);
    ASSERT_EQ(m_Recording->m_Draws.size(), 2u);
    EXPECT_EQ(m_Recording->m_Draws[0].Type, NU_TRIANGLEFAN);
    // Alpha 0x66 is 102 of 255, so the filling is black at 40 percent.
    EXPECT_EQ(m_Recording->m_Draws[0].Colors, (std::vector<uint32_t>(4, 0x66000000)));
    const RecordedDraw& outline = m_Recording->m_Draws[1];
    EXPECT_EQ(outline.Type, NU_LINESTRIP);
    // The repeated first index closes the strip into a frame.
    EXPECT_EQ(outline.Indices, (std::vector<uint16_t>{0, 1, 2, 3, 0}));
    // With four floats per vertex, index 4 is the x of the second corner and index 9 the y of the
    // third. The outline runs one pixel inside the far edges: 20 - 1 = 19 and 30 - 1 = 29.
    EXPECT_EQ(outline.Positions[4], 19.0f);
    EXPECT_EQ(outline.Positions[9], 29.0f);
    EXPECT_EQ(outline.Colors[0], 0xFFFFFFFFu);
    EXPECT_EQ(m_Recording->LastRenderState(NU_RS_SRCBLEND), 5);
    EXPECT_EQ(m_Recording->LastRenderState(NU_RS_DESTBLEND), 6);

    OXLevel* level = OXLevel::Cast(m_Context->CreateObject(OXCID_LEVEL, "Level"));
    ASSERT_NE(level, nullptr);
    m_Context->SetCurrentLevel(level);
    ASSERT_EQ(m_Context->Play(), OX_OK);
    // Drops the two draws made before playing, so an empty list means that this Render drew
    // nothing.
    m_Recording->ResetLog();
    entity->Render(m_RenderContext);
    EXPECT_TRUE(m_Recording->m_Draws.empty());
}

TEST_F(ROX2dEntityTest, RenderWalksTheHierarchyWithCallbacksAroundEachDrawnEntity)
{
    ROX2dEntity* parent = Drawn(NuRect(0, 0, 100, 100));
    parent->SetName("parent");
    ROX2dEntity* late = Drawn(NuRect(0, 0, 10, 10), parent);
    late->SetName("late");
    // The z orders 2, 0 and 3 differ from the order of creation, so the expected sequence early,
    // late, clipped can only come from sorting.
    late->SetZOrder(2);
    ROX2dEntity* early = Drawn(NuRect(0, 0, 10, 10), parent);
    early->SetName("early");
    ROX2dEntity* clipped = Drawn(NuRect(0, 0, 10, 10), parent);
    clipped->SetName("clipped");
    clipped->SetClipToParent(1);
    clipped->SetZOrder(3);
    for (ROX2dEntity* entity : {parent, late, early, clipped}) {
        // The cast is needed because the callback argument is a plain void pointer. Record only
        // reads the text, and a string literal lives as long as the program, so the pointer stays
        // valid.
        entity->AddPreRenderCallback(Record, const_cast<char*>("pre"));
        entity->AddPostRenderCallback(Record, const_cast<char*>("post"));
    }
    Calls().clear();
    // The parent's post callback comes last: its children are drawn between its own two callbacks.
    parent->Render(m_RenderContext);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"pre:parent", "pre:early", "post:early", "pre:late", "post:late",
                                                 "pre:clipped", "post:clipped", "post:parent"}));

    // A hidden parent draws nothing of its own; a child clipped to it goes
    // when the parent lies outside the window.
    parent->Show(OX_HIDE);
    // The 1 leaves the children at 0 to 10 inside the window while the parent goes out of sight.
    // Early and late are not clipped to the parent and still draw; clipped has no overlap left
    // with it.
    parent->SetRect(NuRect(-200, 0, -100, 100), 1);
    Calls().clear();
    parent->Render(m_RenderContext);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"pre:early", "post:early", "pre:late", "post:late"}));

    // Unlike plain hiding, this flag takes the whole subtree out of the render, so even early and
    // late make no callbacks.
    parent->ModifyObjectFlags(OX_OBJECT_HIERARCHICALHIDE, 0);
    Calls().clear();
    parent->Render(m_RenderContext);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ROX2dEntityTest, PickingFindsTheTopmostEntityUnderThePointEdgesIncluded)
{
    ROX2dEntity* back = Entity(NuRect(0, 0, 100, 100));
    // Overlaps back with the same z order; being created later, it lies on top.
    ROX2dEntity* front = Entity(NuRect(0, 0, 50, 50));
    ROX2dEntity* child = Entity(NuRect(10, 10, 20, 20), front);
    for (ROX2dEntity* entity : {back, front, child}) {
        entity->SetFlags(0);
        // Nothing is rendered in this test, so the rects used for the hit test are computed here.
        entity->UpdateClippedRects(m_RenderContext);
    }
    ROX2dEntity* root = Foreground();
    struct Case {
        Nu2DVector point;
        ROX2dEntity* expected;
    };
    // The points (20, 20) and (50, 50) are the far corners of child and front and still count as
    // inside, whereas 101 lies beyond back's edge at 100. That last point gives null, not the root
    // from which the search starts.
    const Case cases[] = {
        {Nu2DVector(15, 15), child}, {Nu2DVector(20, 20), child}, {Nu2DVector(50, 50), front},
        {Nu2DVector(75, 75), back},  {Nu2DVector(101, 5), nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(root->Pick2dEntityTree(c.point, 0), c.expected) << c.point.x;

    child->SetPickable(0);
    EXPECT_EQ(root->Pick2dEntityTree(Nu2DVector(15, 15), 0), front);
    // With 1 as the second argument the search ignores the pickable setting, so the child is found
    // again.
    EXPECT_EQ(root->Pick2dEntityTree(Nu2DVector(15, 15), 1), child);
    front->Show(OX_HIDE);
    // Child was not hidden itself, but hiding front removes it from picking too, so the hit falls
    // through to back.
    EXPECT_EQ(root->Pick2dEntityTree(Nu2DVector(15, 15), 1), back);
    back->ModifyObjectFlags(OX_OBJECT_INTERFACEOBJ, 0);
    // Interface objects are passed over even when the pickable setting is ignored.
    EXPECT_EQ(root->Pick2dEntityTree(Nu2DVector(15, 15), 1), nullptr);
}

TEST_F(ROX2dEntityTest, PickingWithAMaterialTestsTheTexelsAlpha)
{
    ROX2dEntity* entity = Entity(NuRect(0, 0, 40, 40));
    entity->SetFlags(0);
    ROXMaterial* material = Material(1, 1, 1);
    auto* texture = ROXTexture::Cast(m_Context->CreateObject(OXCID_TEXTURE));
    ASSERT_EQ(texture->Create(4, 1), 1);
    // The left two texels are opaque, the right two have alpha 0x10.
    for (int x = 0; x < 4; ++x)
        texture->SetPixel(x, 0, x < 2 ? 0xFF000000 : 0x10000000);
    material->SetTexture0(texture);
    // Four texels across 40 pixels make 10 pixels each. A point at x = 5 falls on texel 0 with
    // alpha 255, which passes the reference of 128; x = 35 falls on texel 3 with alpha 16 and
    // misses. With the reference at 0 the same texel is hit.
    material->SetAlphaRef(0x80);
    entity->SetMaterial(material);
    entity->UpdateClippedRects(m_RenderContext);
    EXPECT_EQ(entity->Pick2dEntityTree(Nu2DVector(5, 5), 0), entity);
    EXPECT_EQ(entity->Pick2dEntityTree(Nu2DVector(35, 5), 0), nullptr);
    material->SetAlphaRef(0);
    EXPECT_EQ(entity->Pick2dEntityTree(Nu2DVector(35, 5), 0), entity);
}

TEST_F(ROX2dEntityTest, DeletingAnEntityHandsItsChildrenToTheNearestLivingAncestor)
{
    ROX2dEntity* top = Entity(NuRect());
    ROX2dEntity* middle = Entity(NuRect(), top);
    ROX2dEntity* kept = Entity(NuRect(), middle);
    ROX2dEntity* rooted = Entity(NuRect(), kept);
    m_Context->DestroyObject(middle);
    EXPECT_EQ(kept->GetParent(), top);
    ASSERT_EQ(top->GetChildrenCount(), 1);
    // No living ancestor is left now, so kept moves to the foreground root. Rooted stays with kept
    // throughout, because only direct children of a deleted entity are handed on.
    m_Context->DestroyObject(top);
    EXPECT_EQ(kept->GetParent(), nullptr);
    EXPECT_EQ(Foreground()->GetChild(0), kept);
    EXPECT_EQ(rooted->GetParent(), kept);

    // A material being deleted is forgotten.
    ROXMaterial* material = Material(1, 1, 1);
    kept->SetMaterial(material);
    m_Context->DestroyObject(material);
    EXPECT_EQ(kept->GetMaterial(), nullptr);
}

TEST_F(ROX2dEntityTest, ChunkKeepsRectsOrderAndParent)
{
    ROX2dEntity* parent = Entity(NuRect(0, 0, 200, 100));
    ROX2dEntity* entity = Entity(NuRect(1, 2, 3, 4), parent);
    entity->SetZOrder(7);
    entity->SetSourceRect(NuRect(0.1f, 0.2f, 0.3f, 0.4f));
    entity->ModifyFlags(OX_2DENTITY_NOTPICKABLE | OX_2DENTITY_CLIPTOPARENT);
    OXStateChunk* chunk = entity->Save(nullptr, 0xFFFFFFFF);
    ASSERT_NE(chunk, nullptr);

    ROX2dEntity* loaded = Entity(NuRect());
    // The chunk names the parent by reference, so loading moves this entity from the root to the
    // same parent; hence two children, the saved entity and the loaded one.
    ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    NuRect rect;
    loaded->GetRect(rect);
    EXPECT_EQ(rect, NuRect(1, 2, 3, 4));
    loaded->GetSourceRect(rect);
    EXPECT_EQ(rect, NuRect(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(loaded->GetZOrder(), 7);
    EXPECT_EQ(loaded->GetFlags(), entity->GetFlags());
    EXPECT_EQ(loaded->GetParent(), parent);
    EXPECT_EQ(parent->GetChildrenCount(), 2);
    DeleteOXStateChunk(chunk);

    // Without a stored source rect a 2D entity shows all of its source, a sprite nothing.
    entity->SetSourceRect(NuRect());
    entity->SetZOrder(0);
    entity->SetParent(nullptr);
    chunk = entity->Save(nullptr, 0xFFFFFFFF);
    chunk->StartRead();
    ASSERT_NE(chunk->SeekIdentifier(0x0010F000), 0);
    // With an empty source rect, z order 0 and no parent, the saved flag word must have these
    // three bits clear, as none of the optional values follows.
    EXPECT_EQ(chunk->ReadDword() & 0x70000u, 0u);
    // The entity still has the source rect and parent from the first load. Values missing from the
    // chunk must be reset, not left over.
    ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    loaded->GetSourceRect(rect);
    EXPECT_EQ(rect, NuRect(0, 0, 1, 1));
    EXPECT_EQ(loaded->GetParent(), nullptr);
    auto* sprite = ROXSprite::Cast(m_Context->CreateObject(ROXSprite::m_ClassID));
    sprite->SetSourceRect(NuRect(1, 1, 2, 2));
    // The qualified call runs the base class loader on a sprite without the sprite's own Load,
    // showing that the base itself picks the default by class.
    ASSERT_EQ(sprite->ROX2dEntity::Load(chunk, nullptr), OX_OK);
    sprite->GetSourceRect(rect);
    EXPECT_EQ(rect, NuRect());
    DeleteOXStateChunk(chunk);
}

TEST_F(ROX2dEntityTest, OlderChunksUseTheirOwnLayout)
{
    OXStateChunk* chunk = CreateOXStateChunk(ROX2dEntity::m_ClassID, nullptr);
    chunk->StartWrite();
    // The version selects the older reader, in which position, size, source and z order each have
    // a section of their own.
    chunk->SetDataVersion(4);
    chunk->WriteIdentifier(0x00004000);
    // One flag is kept and one dropped: a stored RECTCHANGED must not survive, as it would make
    // the next update recompute fractions.
    chunk->WriteDword(OX_2DENTITY_RECTCHANGED | OX_2DENTITY_NOTPICKABLE);
    chunk->WriteIdentifier(0x00008000);
    chunk->WriteInt(5);
    chunk->WriteInt(6);
    chunk->WriteIdentifier(0x00002000);
    chunk->WriteInt(10);
    chunk->WriteInt(20);
    chunk->WriteIdentifier(0x00001000);
    // The older order is right, left, top, bottom, so 40, 10, 20, 30 comes back as the rect (10,
    // 20, 40, 30).
    for (int value : {40, 10, 20, 30})
        chunk->WriteInt(value);
    chunk->WriteIdentifier(0x00100000);
    chunk->WriteInt(-3);
    chunk->CloseChunk();

    ROX2dEntity* entity = Entity(NuRect());
    ASSERT_EQ(entity->Load(chunk, nullptr), OX_OK);
    // Visibility and the flag bit are separate here: the entity reads as not visible although
    // loading adds VISIBLEBIT, along with sticking to the left and top.
    EXPECT_EQ(entity->IsVisible(), 0);
    EXPECT_EQ(entity->GetFlags(), OX_2DENTITY_NOTPICKABLE | OX_2DENTITY_VISIBLEBIT | OX_2DENTITY_STICKLEFT |
                                      OX_2DENTITY_STICKTOP);
    NuRect rect;
    entity->GetRect(rect);
    // Position (5, 6) plus size (10, 20) gives the far corner (15, 26).
    EXPECT_EQ(rect, NuRect(5, 6, 15, 26));
    entity->GetSourceRect(rect);
    EXPECT_EQ(rect, NuRect(10, 20, 40, 30));
    EXPECT_EQ(entity->GetZOrder(), -3);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(entity->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
}

} // namespace

TEST_F(ROX2dEntityTest, ChunkReferencesOfAnotherClassAreIgnored)
{
    ROX2dEntity* parent = Entity(NuRect(0, 0, 100, 100));
    ROX2dEntity* entity = Entity(NuRect(10, 10, 20, 20), parent);
    entity->SetMaterial(Material(1.0f, 0.0f, 0.0f));
    // Saved while the references are still right; the ids are taken over only afterwards, so the
    // chunk itself is well formed.
    OXStateChunk* chunk = entity->Save(nullptr, 0xFFFFFFFF);
    // The parent's id now names a mesh, the material's a texture.
    TakeOverId(m_Context, parent, [&] { return m_Context->CreateObject(OXCID_MESH); });
    TakeOverId(m_Context, entity->GetMaterial(), [&] { return m_Context->CreateObject(OXCID_TEXTURE); });
    ROX2dEntity* loaded = Entity(NuRect());
    chunk->StartRead();
    ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    EXPECT_EQ(loaded->GetParent(), nullptr);
    EXPECT_EQ(loaded->GetMaterial(), nullptr);
    DeleteOXStateChunk(chunk);

    // A sprite takes over the image of a sprite only.
    auto* sprite = ROXSprite::Cast(Entity(NuRect(), nullptr, ROXSprite::m_ClassID));
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->CreateImage(4, 2, 32, 0), 1);
    // Puts a sprite's chunk on top of the data saved by the base class, so that the section added
    // below is read by the sprite's own loader.
    OXStateChunk* takeOver = StartDerivedStateChunk(ROXSprite::m_ClassID, nullptr, sprite->ROX2dEntity::Save(nullptr, 0));
    takeOver->WriteIdentifier(0x00080000);
    // A plain 2D entity where a sprite is expected. The sprite must ignore it and keep its own 4
    // by 2 image.
    takeOver->WriteObject(Entity(NuRect()));
    takeOver->CloseChunk();
    takeOver->StartRead();
    ASSERT_EQ(sprite->Load(takeOver, nullptr), OX_OK);
    EXPECT_EQ(sprite->GetWidth(), 4);
    EXPECT_EQ(sprite->GetHeight(), 2);
    DeleteOXStateChunk(takeOver);
}
