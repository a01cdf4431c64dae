/*
 * Drives a render context's draw lists against a recording rasterizer and checks order, states and
 * draw calls from the logs instead of from pixels. For the transparent queue, Queue makes an
 * entity with its cull node, gives the node a context mask, priority and frame stamp, and adds it
 * to m_Queue; DrawTransparents runs one pass and returns the labels the entities wrote while
 * drawn. The nodes point at the entities and the queue at the nodes, so teardown takes them apart
 * in the opposite order. Later tests cover state locks, sprite batches, target lights and the
 * clear colour.
 */
#include "ROXRenderFrameFixture.h"

#include "OXRasterizerEnums.h"
#include "ROX3dEntity.h"
#include "ROXDrawList.h"
#include "OXLight.h"
#include "ROXMaterial.h"
#include "ROXTargetLight.h"
#include "ROXTargetCamera.h"
#include "ROXSprite3D.h"
#include "ROXSceneGraph.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// An entity whose drawing is logged, with boxes set by the test.
class DrawnEntity : public ROX3dEntity
{
public:
    DrawnEntity(OXContext* context, std::string label, std::vector<std::string>& log)
        : OXRenderObject(context), ROX3dEntity(context), m_Label(std::move(label)), m_Log(log)
    {
    }
    int Render(OXRenderContext*, uint32_t) override
    {
        m_Log.push_back(m_Label);
        return 1;
    }
    // A box of the given half sizes around a position, local and world alike.
    void Place(const NuVector& position, const NuVector& halfSize)
    {
        NuMatrix world;
        world.Data[3][0] = position.x;
        world.Data[3][1] = position.y;
        world.Data[3][2] = position.z;
        SetWorldMatrix(world);
        // The box is centred on the entity's own origin and SetBoundingBox gets 1 for local space;
        // the world box follows from the matrix. Half sizes (5, 5, 0) at z 10 give a flat box from
        // z 10 to z 10.
        const NuBbox local(NuVector(-halfSize.x, -halfSize.y, -halfSize.z), halfSize);
        SetBoundingBox(&local, 1);
    }

private:
    std::string m_Label;
    std::vector<std::string>& m_Log;
};

class ROXDrawListTest : public ROXRenderFrameFixture
{
protected:
    void TearDown() override
    {
        // The queue holds bare node pointers and the nodes hold entity pointers, so nodes leave
        // the queue first, then die before the entities, and the base fixture goes last because
        // the entities still belong to its context.
        for (auto& node : m_Nodes)
            m_Queue.RemoveTransparent(node.get());
        m_Nodes.clear();
        m_Entities.clear();
        ROXRenderFrameFixture::TearDown();
    }

    // A transparent entity queued for this frame.
    OXSceneCullNode* Queue(const char* label, float z, int priority = 0)
    {
        auto entity = std::make_unique<DrawnEntity>(m_Context, label, m_Drawn);
        entity->Place(NuVector(0.0f, 0.0f, z), NuVector(1.0f, 1.0f, 1.0f));
        auto node = std::make_unique<OXSceneCullNode>(entity.get());
        // Opens the node to this render context; with a mask of 0 the pass skips it.
        node->SetRenderContextMask(m_RenderContext->GetRenderContextMask(), 1);
        node->SetPriority(priority, 1);
        // An entry is drawn only while its stamp equals the render context's frame count, and an
        // older stamp gets it removed from the queue during the pass.
        node->SetFrameStamp(m_RenderContext->m_FrameCount);
        m_Queue.AddTransparent(node.get());
        m_Entities.push_back(std::move(entity));
        m_Nodes.push_back(std::move(node));
        // Stays valid while more entries are queued: the vector moves its unique_ptrs, not the
        // nodes.
        return m_Nodes.back().get();
    }

    std::vector<std::string> DrawTransparents()
    {
        m_Drawn.clear();
        m_Queue.RenderTransparents(m_RenderContext, 0xFF);
        return m_Drawn;
    }

    OXSceneCullNode m_Queue;
    // Declared before the entities, which refer to it, so it is destroyed after them.
    std::vector<std::string> m_Drawn;
    std::vector<std::unique_ptr<DrawnEntity>> m_Entities;
    std::vector<std::unique_ptr<OXSceneCullNode>> m_Nodes;
};

NuBbox Box(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
{
    NuBbox box;
    box.Min = NuVector(minX, minY, minZ);
    box.Max = NuVector(maxX, maxY, maxZ);
    return box;
}

TEST(ROXDrawListOrder, CompareBoxOrderCases)
{
    const NuBbox unit = Box(0, 0, 0, 1, 1, 1);
    const NuBbox inner = Box(0.25f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f);
    const NuBbox large = Box(-5, -5, -5, 5, 5, 5);
    const NuBbox apart = Box(3, 0, 0, 4, 1, 1);
    const NuBbox overlapping = Box(0.5f, 0.5f, 0.5f, 2, 2, 2);
    struct Case {
        const char* Name;
        NuBbox A, B;
        NuVector Eye;
        int Expected;
    };
    // A result of 1 means A is drawn first, -1 that B is, and 0 that boxes alone do not decide. An
    // inner box goes before the one around it when the eye is outside both or inside both. With
    // the eye inside the outer box only, the outer goes first: at (2, 2, 2) the eye is within the
    // -5 to 5 box but beyond the inner one's 0.75, so the last case gives -1.
    const Case cases[] = {
        {"eye in A, B apart", unit, apart, NuVector(0.5f, 0.5f, 0.5f), -1},
        {"eye in A, A inside B", inner, unit, NuVector(0.5f, 0.5f, 0.5f), 1},
        {"eye in A, overlap", unit, overlapping, NuVector(0.1f, 0.1f, 0.1f), 0},
        {"eye outside, apart", unit, apart, NuVector(-9, 0.5f, 0.5f), 0},
        {"eye outside, B inside A", unit, inner, NuVector(-9, 0.5f, 0.5f), -1},
        {"eye outside both, A inside B", inner, unit, NuVector(-9, 0.5f, 0.5f), 1},
        {"eye in B only, A inside B", inner, large, NuVector(2, 2, 2), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareBoxOrder(c.A, c.B, c.Eye), c.Expected) << c.Name;
}

TEST_F(ROXDrawListTest, FlatQuadIsDrawnBeforeABoxOnTheEyesSide)
{
    std::vector<std::string> log;
    DrawnEntity quad(m_Context, "quad", log);
    DrawnEntity box(m_Context, "box", log);
    // The quad is flat at z 10 and the box spans 4 to 6, between it and the eye at 0, so the quad
    // lies behind and has to be drawn first.
    quad.Place(NuVector(0, 0, 10), NuVector(5, 5, 0));
    box.Place(NuVector(0, 0, 5), NuVector(1, 1, 1));
    const NuVector eye(0, 0, 0);
    EXPECT_EQ(CompareTransparentOrder(&quad, &box, eye), 1);
    // Behind the quad, the box goes first.
    box.Place(NuVector(0, 0, 20), NuVector(1, 1, 1));
    EXPECT_EQ(CompareTransparentOrder(&quad, &box, eye), -1);
    EXPECT_EQ(CompareTransparentOrder(nullptr, &box, eye), 0);
}

TEST_F(ROXDrawListTest, UnsortedQueueKeepsFirstQueuedOrderFrameAfterFrame)
{
    m_Manager->SetRenderOptions("SortTransparentObjects", 0);
    Queue("near", 10.0f);
    Queue("far", 50.0f);
    EXPECT_EQ(DrawTransparents(), (std::vector<std::string>{"near", "far"}));
    // The second pass gives the same order too, which shows that entries stay queued after being
    // drawn.
    EXPECT_EQ(DrawTransparents(), (std::vector<std::string>{"near", "far"}));
}

TEST_F(ROXDrawListTest, SortedQueueDrawsPriorityFirstThenBackToFront)
{
    Queue("near", 10.0f);
    Queue("far", 50.0f);
    Queue("middle", 30.0f);
    EXPECT_EQ(DrawTransparents(), (std::vector<std::string>{"far", "middle", "near"}));

    // At z 5 this is the nearest entity and would come last by distance; priority 100 outranks
    // that.
    Queue("urgent", 5.0f, 100);
    EXPECT_EQ(DrawTransparents(), (std::vector<std::string>{"urgent", "far", "middle", "near"}));
    EXPECT_EQ(m_Queue.GetTransparentCount(), 4);
}

TEST_F(ROXDrawListTest, EntryNotQueuedThisFrameLeavesAndComesBackAtTheEnd)
{
    OXSceneCullNode* first = Queue("first", 50.0f);
    Queue("second", 10.0f);
    ASSERT_EQ(DrawTransparents().size(), 2u);

    // Next frame only the second is queued again.
    m_RenderContext->m_FrameCount = 1;
    // The first node keeps its old stamp, so the next pass removes it and clears its
    // InTransparentQueue flag.
    m_Nodes[1]->SetFrameStamp(1);
    EXPECT_EQ(DrawTransparents(), (std::vector<std::string>{"second"}));
    EXPECT_EQ(m_Queue.GetTransparentCount(), 1);
    EXPECT_FALSE(first->GetFlags() & OXSceneCullNode::InTransparentQueue);

    first->SetFrameStamp(1);
    m_Queue.AddTransparent(first);
    ASSERT_EQ(m_Queue.GetTransparentCount(), 2);
    // Read before another pass, which would sort by depth and move this entry at z 50 to the front
    // again.
    EXPECT_EQ(m_Queue.GetTransparentEntry(1)->Node, first);
}

TEST_F(ROXDrawListTest, SingleEntryOfAnotherContextIsSkippedButKept)
{
    OXSceneCullNode* node = Queue("other", 10.0f);
    node->SetRenderContextMask(0, 1);
    EXPECT_TRUE(DrawTransparents().empty());
    // A foreign context only hides the entry, unlike a stale frame stamp, which removes it.
    EXPECT_EQ(m_Queue.GetTransparentCount(), 1);
}

TEST_F(ROXDrawListTest, RenderOptionsImposeFogAndLocks)
{
    OXSceneRenderList& list = *m_RenderContext->m_SceneList;
    // A mode other than the 3 expected below, so the 3 can only come from the forced option.
    list.m_FogMode = 2;
    m_Manager->SetRenderOptions("ForceLinearFog", 1);
    m_Manager->SetRenderOptions("DisableSpecular", 1);

    // With 0x10000 present the fog goes to the pixel mode; the second half takes that bit away and
    // the vertex mode gets it.
    m_Driver.m_3DCaps.RasterCaps = 0x100 | 0x10000;
    list.ApplyRenderOptions(m_Recording);
    EXPECT_EQ(m_Recording->LastRenderState(NU_RS_FOGENABLE), 1);
    EXPECT_EQ(m_Recording->LastRenderState(NU_RS_FOGPIXELMODE), 3);
    EXPECT_EQ(m_Recording->LastRenderState(NU_RS_SPECULARENABLE), 0);
    EXPECT_EQ(m_Recording->m_StateCache[NU_RS_SPECULARENABLE].Locked, 1);
    EXPECT_EQ(m_Recording->LastRenderState(NU_RS_CULLMODE), 3);

    // Without table fog the vertex fog mode takes it.
    m_Recording->ResetLog();
    m_Driver.m_3DCaps.RasterCaps = 0x100;
    list.ApplyRenderOptions(m_Recording);
    // -1 means that the state was not written since the log was reset.
    EXPECT_EQ(m_Recording->LastRenderState(NU_RS_FOGPIXELMODE), -1);
    EXPECT_EQ(m_Recording->LastRenderState(NU_RS_FOGVERTEXMODE), 3);

    // Flat shading locks the shade mode.
    m_RenderContext->m_GlobalRenderMode[0] = 1;
    list.ApplyRenderOptions(m_Recording);
    EXPECT_EQ(m_Recording->m_StateCache[NU_RS_SHADEMODE].Locked, 1);
    EXPECT_EQ(m_Recording->m_StateCache[NU_RS_SHADEMODE].Value, 1u);
}

TEST_F(ROXDrawListTest, DrawNeedsAViewpoint)
{
    OXSceneRenderList& list = *m_RenderContext->m_SceneList;
    ROX3dEntity* viewpoint = list.m_Viewpoint;
    list.m_Viewpoint = nullptr;
    EXPECT_EQ(list.Draw(ROX_RENDER_DEFAULTSETTINGS), OXERR_NOTINITIALIZED);
    list.m_Viewpoint = viewpoint;
    EXPECT_EQ(list.Draw(ROX_RENDER_DEFAULTSETTINGS), OX_OK);
    EXPECT_EQ(m_Recording->LastRenderState(NU_RS_AMBIENT), list.m_AmbientLightColor);
}

TEST_F(ROXDrawListTest, SpriteBatchesGoOutInOneIndexedDrawPerMaterial)
{
    auto* material = static_cast<ROXMaterial*>(m_Context->CreateObject(ROXMaterial::m_ClassID));
    ASSERT_NE(material, nullptr);
    material->SetDiffuse(NuColor{1.0f, 0.5f, 0.0f, 0.5f});
    ROXSprite3DBatch* batch = material->GetSprite3DBatch(1);
    ASSERT_NE(batch, nullptr);
    batch->Vertices.Resize(8);
    // Queues the material by hand, flag and list entry together; drawing has to undo both, as the
    // checks after the draw show.
    material->ModifyFlags(ROXMaterial::FlagSprite3DQueued, 0);
    m_RenderContext->m_Sprite3DBatches.PushBack(material);
    m_RenderContext->m_Stats = OXRenderStats();

    m_RenderContext->DrawSprite3DBatches();
    ASSERT_EQ(m_Recording->m_Draws.size(), 1u);
    const RecordedDraw& draw = m_Recording->m_Draws[0];
    EXPECT_EQ(draw.Type, NU_TRIANGLELIST);
    // Four corners make two triangles, 0 1 2 and 0 2 3, and the second sprite repeats the pattern
    // with 4 added.
    EXPECT_EQ(draw.Indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(draw.Data.Flags, 0x231u);
    EXPECT_EQ(draw.Data.PositionStride, 32);
    ASSERT_EQ(draw.Colors.size(), 8u);
    // Diffuse (1, 0.5, 0, 0.5) packed as alpha, red, green, blue: 0.5 * 255 is 127.5 and is cut to
    // 0x7F, not rounded up to 0x80.
    EXPECT_EQ(draw.Colors[7], 0x7FFF7F00u);
    const OXRenderStats& stats = m_RenderContext->GetStats();
    EXPECT_EQ(stats.NbObjectDrawn, 2);
    EXPECT_EQ(stats.NbTrianglesDrawn, 4);
    EXPECT_EQ(stats.NbVerticesProcessed, 8);
    EXPECT_EQ(m_RenderContext->m_Sprite3DBatches.Size(), 0);
    EXPECT_EQ(batch->Vertices.Size(), 0);
    EXPECT_FALSE(material->GetFlags() & ROXMaterial::FlagSprite3DQueued);

    // Flushing draws only inside the transparent pass.
    batch->Vertices.Resize(4);
    m_RenderContext->m_Sprite3DBatches.PushBack(material);
    m_RenderContext->FlushSprite3DBatches();
    EXPECT_EQ(m_Recording->m_Draws.size(), 1u);
    m_RenderContext->m_InTransparentPass = 1;
    m_RenderContext->FlushSprite3DBatches();
    m_RenderContext->m_InTransparentPass = 0;
    ASSERT_EQ(m_Recording->m_Draws.size(), 2u);
    EXPECT_EQ(m_Recording->m_Draws[1].IndexCount, 6);
    m_Context->DestroyObject(material);
}

TEST_F(ROXDrawListTest, SpritesOfOneMaterialShareADrawButTheTransparentPassKeepsTheirOrder)
{
    auto* first = static_cast<ROXMaterial*>(m_Context->CreateObject(ROXMaterial::m_ClassID));
    auto* second = static_cast<ROXMaterial*>(m_Context->CreateObject(ROXMaterial::m_ClassID));
    ROXSprite3D* sprites[3];
    OXMaterial* materials[3] = {first, second, first};
    for (int index = 0; index < 3; ++index) {
        sprites[index] = dynamic_cast<ROXSprite3D*>(m_Context->CreateObject(ROXSprite3D::m_ClassID));
        ASSERT_NE(sprites[index], nullptr);
        sprites[index]->SetMaterial(materials[index]);
    }

    // Opaque: the first material is queued once and its two sprites go out together.
    for (ROXSprite3D* sprite : sprites)
        m_RenderContext->AddSprite3DBatch(sprite);
    EXPECT_EQ(m_RenderContext->m_Sprite3DBatches.Size(), 2);
    m_RenderContext->DrawSprite3DBatches();
    ASSERT_EQ(m_Recording->m_Draws.size(), 2u);
    EXPECT_EQ(m_Recording->m_Draws[0].IndexCount, 12);
    EXPECT_EQ(m_Recording->m_Draws[1].IndexCount, 6);

    // Transparent: a sprite of another material sends out what is queued first.
    m_Recording->m_Draws.clear();
    // The materials come as first, second, first, so the second and third sprites each push out
    // the one before, and the closing DrawSprite3DBatches sends the last: three draws of six
    // indices.
    m_RenderContext->m_InTransparentPass = 1;
    for (ROXSprite3D* sprite : sprites)
        m_RenderContext->AddSprite3DBatch(sprite);
    m_RenderContext->DrawSprite3DBatches();
    m_RenderContext->m_InTransparentPass = 0;
    ASSERT_EQ(m_Recording->m_Draws.size(), 3u);
    for (const RecordedDraw& draw : m_Recording->m_Draws)
        EXPECT_EQ(draw.IndexCount, 6);
    for (ROXSprite3D* sprite : sprites)
        m_Context->DestroyObject(sprite);
    m_Context->DestroyObject(first);
    m_Context->DestroyObject(second);
}

TEST_F(ROXDrawListTest, EachFrameTurnsTargetCamerasAndLightsAndLoadsTheLightsIntoSlots)
{
    auto* target = dynamic_cast<ROX3dEntity*>(m_Context->CreateObject(ROX3dEntity::m_ClassID, "Target"));
    auto* camera = dynamic_cast<ROXTargetCamera*>(m_Context->CreateObject(ROXTargetCamera::m_ClassID, "Eye"));
    auto* spot = dynamic_cast<ROXTargetLight*>(m_Context->CreateObject(ROXTargetLight::m_ClassID, "Spot"));
    auto* point = dynamic_cast<ROXTargetLight*>(m_Context->CreateObject(ROXTargetLight::m_ClassID, "Bulb"));
    ASSERT_TRUE(target && camera && spot && point);
    // The target lies on the X axis and the others at the origin, so turning toward it gives a Z
    // axis of (1, 0, 0).
    target->SetPosition(10.0f, 0.0f, 0.0f);
    spot->SetType(OX_LIGHTSPOT);
    point->SetType(OX_LIGHTPOINT);
    for (ROX3dEntity* entity : {static_cast<ROX3dEntity*>(camera), static_cast<ROX3dEntity*>(spot),
                                static_cast<ROX3dEntity*>(point)}) {
        entity->SetPosition(0.0f, 0.0f, 0.0f);
        m_RenderContext->AddObject(entity);
    }
    camera->SetTarget(target);
    spot->SetTarget(target);
    point->SetTarget(target);
    m_RenderContext->AttachViewpointToCamera(camera);

    // Drops calls made during setup, so the light slots found below belong to this frame.
    m_Recording->m_Calls.clear();
    ASSERT_EQ(m_RenderContext->Render(), OX_OK);
    // Z axes point at the target; the point light stays as it was.
    NuVector direction;
    camera->GetOrientation(&direction, nullptr, nullptr);
    EXPECT_NEAR(direction.x, 1.0f, 1e-4f);
    spot->GetOrientation(&direction, nullptr, nullptr);
    EXPECT_NEAR(direction.x, 1.0f, 1e-4f);
    point->GetOrientation(&direction, nullptr, nullptr);
    EXPECT_NEAR(direction.z, 1.0f, 1e-4f);
    // Both lights take a slot, in attachment order.
    EXPECT_GE(m_Recording->IndexOf("SetLight", {0}), 0);
    EXPECT_GE(m_Recording->IndexOf("SetLight", {1}), 0);
    EXPECT_EQ(m_Recording->IndexOf("SetLight", {2}), -1);
}

TEST_F(ROXDrawListTest, ClearTakesTheBackgroundMaterialColourClamped)
{
    ROXMaterial* background = m_RenderContext->GetBackgroundMaterial();
    ASSERT_NE(background, nullptr);
    // Green 1.5 is clamped to 0xFF and blue -1 to 0, red 0.5 becomes 0x7F and alpha 1 becomes
    // 0xFF, which packs to 0xFF7FFF00.
    background->SetDiffuse(NuColor{0.5f, 1.5f, -1.0f, 1.0f});
    m_Recording->ResetLog();
    ASSERT_EQ(m_RenderContext->Clear(ROX_RENDER_CLEARBACK | ROX_RENDER_CLEARZ), OX_OK);
    EXPECT_EQ(m_Recording->CountCalls("Clear", {ROX_RENDER_CLEARBACK | ROX_RENDER_CLEARZ, 0xFF7FFF00}), 1);
    // Without the colour bit the material is not asked.
    m_Recording->ResetLog();
    ASSERT_EQ(m_RenderContext->Clear(ROX_RENDER_CLEARZ), OX_OK);
    EXPECT_EQ(m_Recording->CountCalls("Clear", {ROX_RENDER_CLEARZ, 0}), 1);
}

} // namespace
