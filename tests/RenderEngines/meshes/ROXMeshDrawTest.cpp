/*
 * Renders small meshes through a recording rasterizer context and checks the draws, render states
 * and callbacks that come out of it. A test builds a mesh with the fixture's helpers, renders it
 * through m_RenderContext, then reads the recorded draws from m_Device. The recorded list grows
 * from render to render, so a test either clears it before the render it looks at or expects
 * running totals. The index buffer tests put a second context, m_Buffers, in place of m_Device
 * during their set-up, and their draws have to be read from there.
 */
#include <gtest/gtest.h>

#include "ROXMeshFixture.h"
#include "ROX3dEntity.h"
#include "ROXTexture.h"

#include <string>

class ROXMeshDrawTest : public ROXMeshFixture
{
protected:
    void SetUp() override
    {
        ROXMeshFixture::SetUp();
        m_Device.UpdateObjectArrays(m_Manager->GetRasterizer(0));
    }

    // Counts the recorded draws since m_Draws was last cleared. The whole name has to match, so
    // "DrawPrimitive" does not take in draws made as "DrawPrimitiveVB".
    int Draws(const char* operation) const
    {
        int count = 0;
        for (const RecordedDraw& draw : m_Device.m_Draws)
            count += draw.Operation == operation ? 1 : 0;
        return count;
    }

    // The callbacks are static functions with no fixture to write to, so they share this one list.
    // It outlives a single test, which is why a test clears it before the render it wants to read.
    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> log;
        return log;
    }
    static void Pre(OXRenderContext*, OX3dEntity*, OXMesh*, void* argument)
    {
        // The argument is read as a null-terminated string, so a callback of this kind has to be
        // registered with one; it shows in the log which registration ran.
        Log().push_back(std::string("pre:") + static_cast<const char*>(argument));
    }
    static void Main(OXRenderContext*, OX3dEntity*, OXMesh*, void* argument)
    {
        Log().push_back(std::string("main:") + static_cast<const char*>(argument));
    }
    static void Post(OXRenderContext*, OX3dEntity*, OXMesh*, void* argument)
    {
        Log().push_back(std::string("post:") + static_cast<const char*>(argument));
    }
    // Leaves its argument alone, unlike the three callbacks above, so it can be registered with a
    // null one.
    static void Group(OXRenderContext*, OX3dEntity*, OXMesh*, OXMaterial* material, void*)
    {
        Log().push_back(material ? "group:material" : "group:default");
    }
};

TEST_F(ROXMeshDrawTest, WithoutRasterizerContextNothingIsDrawn)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 2, 2);
    m_RenderContext->m_RasterizerContext = nullptr;
    EXPECT_EQ(mesh->Render(m_RenderContext, nullptr), OXERR_NORASTERIZERCONTEXT);
    // The context is put back before the second check, so that the 0 from Draw comes from the mesh
    // having nothing in it and not from the missing context.
    m_RenderContext->m_RasterizerContext = &m_Device;
    ROXMesh* empty = NewMesh("Empty");
    EXPECT_EQ(empty->Draw(m_RenderContext, nullptr), 0);
    EXPECT_TRUE(m_Device.m_Draws.empty());
}

TEST_F(ROXMeshDrawTest, StaticMeshMovesIntoTheVertexBufferAfterThreeDraws)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 3, 3);
    for (int draw = 0; draw < 3; ++draw)
        ASSERT_EQ(mesh->Render(m_RenderContext, nullptr), OX_OK);
    EXPECT_EQ(Draws("DrawPrimitive"), 3);
    // Nine vertices in a 3 by 3 grid make 2 x 2 squares of two triangles each: 8 faces, 24
    // indices.
    EXPECT_EQ(m_Device.m_Draws[0].IndexCount, 24);
    EXPECT_EQ(m_Device.m_Draws[0].VertexCount, 9);
    // The fourth render fills the vertex buffer, with one lock, and already draws from it. The
    // fifth draws from it again, so the lock count has to stay at 1.
    mesh->Render(m_RenderContext, nullptr);
    EXPECT_EQ(Draws("DrawPrimitiveVB"), 1);
    EXPECT_EQ(mesh->IsVertexBufferValid(), 1);
    EXPECT_EQ(m_Device.CountCalls("LockVertexBuffer"), 1);
    mesh->Render(m_RenderContext, nullptr);
    EXPECT_EQ(Draws("DrawPrimitiveVB"), 2);
    EXPECT_EQ(m_Device.CountCalls("LockVertexBuffer"), 1);

    // A change sends the next three draws back to system memory.
    const NuVector moved(0.0f, 0.0f, 1.0f);
    mesh->SetVertexPosition(4, &moved);
    mesh->Render(m_RenderContext, nullptr);
    EXPECT_EQ(Draws("DrawPrimitive"), 4);
    EXPECT_EQ(mesh->IsVertexBufferValid(), 0);
    // The render has to take note of the moved vertex and clear the flag even though it drew from
    // system memory and left the vertex buffer invalid.
    EXPECT_FALSE(mesh->GetFlags() & OX_MESH_POSITIONS_DIRTY);
}

TEST_F(ROXMeshDrawTest, GroupsWithPrivateVerticesDrawFromThemAndTransparentOnesLast)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 3, 2);
    ROXMaterial* glass = NewMaterial("Glass");
    glass->SetSourceBlend(5);
    glass->SetDestBlend(6);
    glass->EnableAlphaBlend(1);
    ROXMaterial* opaque = NewMaterial("Opaque");
    // The transparent material goes on the lower face numbers, so drawing in face order would put
    // it first; only ordering by transparency gives the expected result.
    mesh->SetFaceMaterial(0, glass);
    mesh->SetFaceMaterial(1, glass);
    mesh->SetFaceMaterial(2, opaque);
    mesh->SetFaceMaterial(3, opaque);
    mesh->Render(m_RenderContext, nullptr);
    ASSERT_EQ(m_Device.m_Draws.size(), 2u);
    // The opaque group (faces 2 and 3) first, the glass after it, each on its own vertices.
    EXPECT_EQ(m_Device.m_Draws[0].VertexCount, 4);
    EXPECT_EQ(m_Device.m_Draws[0].Positions[4], 2.0f);
    // The indices count from 0 to 3 within the group's own four vertices, not within the six of
    // the mesh.
    EXPECT_EQ(m_Device.m_Draws[1].Indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(m_Device.m_Draws[1].Positions[0], 0.0f);
}

TEST_F(ROXMeshDrawTest, CallbacksRunAroundTheReplacementDraw)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 2, 2);
    Log().clear();
    // Callback arguments are passed as void pointers to non-const data, which a string literal
    // does not convert to, hence the arrays. Their addresses also matter: the same pointer has to
    // be given again to remove a callback.
    static char pre[] = "a";
    static char main[] = "b";
    static char post[] = "c";
    EXPECT_EQ(mesh->AddPreRenderCallback(Pre, pre), 1);
    // The same function with the same argument is refused the second time, so it runs once per
    // render.
    EXPECT_EQ(mesh->AddPreRenderCallback(Pre, pre), 0);
    EXPECT_EQ(mesh->AddPostRenderCallback(Post, post), 1);
    // With a null function the mesh still draws itself, as the single DrawPrimitive below shows.
    mesh->SetRenderCallback(nullptr, main);
    mesh->Render(m_RenderContext, nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{"pre:a", "post:c"}));
    EXPECT_EQ(Draws("DrawPrimitive"), 1);

    Log().clear();
    mesh->SetRenderCallback(Main, main);
    mesh->Render(m_RenderContext, nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{"pre:a", "main:b", "post:c"}));
    // The draws were not cleared after the first render, so a total still at 1 means that Main
    // took the place of the mesh's own draw.
    EXPECT_EQ(Draws("DrawPrimitive"), 1);

    Log().clear();
    mesh->RemoveRenderCallback();
    EXPECT_EQ(mesh->RemovePreRenderCallback(Pre, pre), 1);
    EXPECT_EQ(mesh->AddMaterialGroupPreRenderCallback(Group, nullptr), 1);
    mesh->Render(m_RenderContext, nullptr);
    // The post-render callback is still there from the first part; only the render and pre-render
    // ones were removed.
    EXPECT_EQ(Log(), (std::vector<std::string>{"group:default", "post:c"}));
    // The result is 0 although callbacks were registered. The two checks after it show that they
    // are gone: no callback record is left, and removing Post finds nothing.
    EXPECT_EQ(mesh->RemoveAllCallbacks(), 0);
    EXPECT_EQ(mesh->GetRenderCallbacks(), nullptr);
    EXPECT_EQ(mesh->RemovePostRenderCallback(Post, post), 0);
}

TEST_F(ROXMeshDrawTest, ProgressiveMeshProcessesAVertexCountFromItsSettings)
{
    struct Case {
        int Rendered;
        int Step;
        int Processed;
    };
    // 100 vertices: halving stops before going below the rendered count. A step
    // rounds down (to 20 here), but never below the vertices the selected faces name.
    const Case cases[] = {{30, 0, 50}, {30, 16, 30}, {100, 0, 100}, {0, 0, 6}};
    for (const Case& test : cases) {
        // Tells the cases apart in a failure message: 30 rendered with step 16 shows as 3016.
        SCOPED_TRACE(test.Rendered * 100 + test.Step);
        ROXMesh* mesh = NewMesh();
        MakeGrid(mesh, 10, 10);
        ASSERT_EQ(mesh->BuildProgressiveMesh(), OX_OK);
        mesh->SetRenderedVertexCount(test.Rendered);
        mesh->SetProgressiveMorphStep(test.Step);
        m_Device.m_Draws.clear();
        mesh->Render(m_RenderContext, nullptr);
        // Stays at -1 if nothing was drawn, which matches no expected count, so a missing draw
        // fails the comparison.
        int processed = -1;
        for (const RecordedDraw& draw : m_Device.m_Draws)
            processed = draw.VertexCount;
        if (test.Rendered == 0) {
            EXPECT_TRUE(m_Device.m_Draws.empty() || m_Device.m_Draws[0].IndexCount == 0);
            continue;
        }
        EXPECT_EQ(processed, test.Processed);
    }
}

TEST_F(ROXMeshDrawTest, ModulatingChannelUsesASecondStageWhenTheDriverHasOne)
{
    for (int stages : {2, 1}) {
        SCOPED_TRACE(stages);
        // The capability is changed before the mesh is made and rendered, and each pass uses a new
        // mesh, so no channel state carries over from the two-stage pass.
        m_Driver.m_3DCaps.MaxNumberTextureStage = static_cast<uint32_t>(stages);
        ROXMesh* mesh = NewMesh();
        MakeGrid(mesh, 2, 2);
        ROXMaterial* detail = NewMaterial("Detail");
        auto* texture = static_cast<ROXTexture*>(m_Context->CreateObject(ROXTexture::m_ClassID, "Tex"));
        detail->SetTexture0(texture);
        // The result is the index of the new channel, the one asked about below.
        ASSERT_EQ(mesh->AddChannel(detail), 0);
        m_Device.m_Draws.clear();
        mesh->Render(m_RenderContext, nullptr);
        if (stages == 2) {
            EXPECT_TRUE(mesh->GetChannelFlags(0) & OX_CHANNEL_IN_STAGE);
            ASSERT_EQ(m_Device.m_Draws.size(), 1u);
            EXPECT_EQ(m_Device.m_Draws[0].Data.Flags & 0x400, 0x400u);
        } else {
            EXPECT_FALSE(mesh->GetChannelFlags(0) & OX_CHANNEL_IN_STAGE);
            // With a single stage the channel cannot share the mesh's draw, so it takes a second
            // one of its own.
            EXPECT_EQ(m_Device.m_Draws.size(), 2u);
            EXPECT_FALSE(mesh->IsChannelLit(0));
        }
    }
}

TEST_F(ROXMeshDrawTest, LinesDrawWithoutFacesButNeverPastTheVertices)
{
    ROXMesh* mesh = NewMesh();
    mesh->SetVertexCount(3);
    mesh->SetLineCount(2);
    // Two lines starting at vertex 0 join 0 to 1 and 1 to 2, which gives the index list 0, 1, 1,
    // 2.
    mesh->MakeLineStrip(0, 2, 0);
    EXPECT_EQ(mesh->Draw(m_RenderContext, nullptr), 1);
    ASSERT_EQ(m_Device.m_Draws.size(), 1u);
    EXPECT_EQ(m_Device.m_Draws[0].Type, NU_LINELIST);
    EXPECT_EQ(m_Device.m_Draws[0].Indices, (std::vector<uint16_t>{0, 1, 1, 2}));

    // Faces and lines left naming vertices that are gone: no draw reads past the arrays.
    mesh->SetFaceCount(1);
    mesh->SetFaceVertexIndex(0, 0, 1, 2);
    // Vertex 2 goes away while the face and the second line still name it.
    mesh->SetVertexCount(2);
    m_Device.m_Draws.clear();
    mesh->Draw(m_RenderContext, nullptr);
    for (const RecordedDraw& draw : m_Device.m_Draws) {
        EXPECT_NE(draw.Type, NU_LINELIST);
        for (uint16_t index : draw.Indices)
            EXPECT_LT(index, 2);
    }
}

// The recording context with index buffers it keeps in memory.
class IndexBufferContext : public RecordingRasterizerContext
{
public:
    using RecordingRasterizerContext::RecordingRasterizerContext;
    // Takes over index buffers only and hands other object types to the base. There is room for
    // one buffer whatever the index: a second request replaces the description and zeroes the
    // contents.
    int CreateObject(int index, uint32_t objectType, void* desc) override
    {
        if (objectType != OX_RASTERIZER_OBJ_INDEXBUFFER)
            return RecordingRasterizerContext::CreateObject(index, objectType, desc);
        m_IndexDesc = *static_cast<OXIndexBufferDesc*>(desc);
        m_Indices.assign(m_IndexDesc.MaxIndexCount, 0);
        return 1;
    }
    // An empty index list stands for no buffer, so this gives null until one has been created.
    OXIndexBufferDesc* GetIndexBufferData(int) override { return m_Indices.empty() ? nullptr : &m_IndexDesc; }
    void* LockIndexBuffer(int, int start, int count, uint32_t) override
    {
        // A range past the end gets null: with room for 24 indices, 8 from 20 on would reach 28.
        // The pointer leads straight into the stored indices, so unlocking has nothing to copy
        // back.
        return start + count <= static_cast<int>(m_Indices.size()) ? m_Indices.data() + start : nullptr;
    }
    int UnlockIndexBuffer(int) override { return 1; }

    OXIndexBufferDesc m_IndexDesc;
    std::vector<uint16_t> m_Indices;
};

// Index buffers on, over a driver that has them; the mesh drawn four times
// has filled its vertex and index buffers.
class ROXMeshIndexBufferTest : public ROXMeshDrawTest
{
protected:
    void SetUp() override
    {
        ROXMeshDrawTest::SetUp();
        m_Driver.m_RasterizerCaps |= 0x10000;
        m_Buffers.UpdateObjectArrays(m_Manager->GetRasterizer(0));
        m_RenderContext->m_RasterizerContext = &m_Buffers;
        m_Manager->SetRenderOptions("UseIndexBuffers", 1);
    }
    void TearDown() override
    {
        // The render context goes back to m_Device before the base tears down, so that it finds
        // the context it set up.
        m_RenderContext->m_RasterizerContext = &m_Device;
        ROXMeshDrawTest::TearDown();
    }

    ROXMesh* DrawnFourTimes()
    {
        ROXMesh* mesh = NewMesh();
        MakeGrid(mesh, 3, 3);
        for (int draw = 0; draw < 4; ++draw)
            mesh->Render(m_RenderContext, nullptr);
        return mesh;
    }

    IndexBufferContext m_Buffers{&m_Driver};
};

TEST_F(ROXMeshIndexBufferTest, IndexBufferServesTheGroupsOnceFilled)
{
    ROXMesh* mesh = DrawnFourTimes();
    ASSERT_FALSE(m_Buffers.m_Draws.empty());
    EXPECT_EQ(m_Buffers.m_Draws.back().Operation, "DrawPrimitiveVBIB");
    EXPECT_EQ(m_Buffers.m_Draws.back().IndexCount, 24);
    EXPECT_EQ(mesh->GetMaterialGroup(0)->Primitives[0].IndexBufferStart, 0);
    // Only the first 24 entries are compared, since the buffer may be larger than the one list it
    // holds; the start of 0 checked above makes them the right ones.
    const std::vector<uint16_t> stored(m_Buffers.m_Indices.begin(), m_Buffers.m_Indices.begin() + 24);
    const auto& list = mesh->GetMaterialGroup(0)->Primitives[0].Indices;
    EXPECT_EQ(stored, std::vector<uint16_t>(list.Begin(), list.End()));
}

TEST_F(ROXMeshIndexBufferTest, AnIndexBufferDroppedWithTheVertexBufferIsNoLongerDrawnFrom)
{
    ROXMesh* mesh = DrawnFourTimes();
    ASSERT_EQ(m_Buffers.m_Draws.back().Operation, "DrawPrimitiveVBIB");

    // More vertices than the vertex buffer holds: it is made again, and the
    // index buffer deleted with it is not rebuilt with index buffers off.
    m_Manager->SetRenderOptions("UseIndexBuffers", 0);
    mesh->SetVertexCount(12);
    m_Buffers.m_Draws.clear();
    mesh->Render(m_RenderContext, nullptr);
    ASSERT_FALSE(m_Buffers.m_Draws.empty());
    for (const RecordedDraw& draw : m_Buffers.m_Draws)
        EXPECT_EQ(draw.Operation, "DrawPrimitiveVB");
    // A start of -1 marks a list that has no place in an index buffer, which keeps the next draw
    // from using the old position.
    EXPECT_EQ(mesh->GetMaterialGroup(0)->Primitives[0].IndexBufferStart, -1);
}

TEST_F(ROXMeshDrawTest, DepthOnlyEntityGetsOneTriangleListWithoutMaterial)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 2, 2);
    // The mesh gets a material on purpose: it must leave no trace in the draw.
    mesh->SetAllFacesMaterial(NewMaterial("Unseen"));
    auto* entity = dynamic_cast<ROX3dEntity*>(m_Context->CreateObject(OXCID_3DENTITY, "Entity"));
    ASSERT_NE(entity, nullptr);
    entity->ModifyStateFlags(0x2000000, 0);
    mesh->Render(m_RenderContext, entity);
    ASSERT_EQ(m_Device.m_Draws.size(), 1u);
    // One square, two triangles, six indices, all in a single draw.
    EXPECT_EQ(m_Device.m_Draws[0].IndexCount, 6);
    EXPECT_EQ(m_Device.LastRenderState(14), 1);
    EXPECT_EQ(m_Device.LastRenderState(20), 2);
    EXPECT_EQ(m_Device.CountCalls("SetTexture", {0, 0}), 1);
}
