// The nodal path's debug display through a recording rasterizer: the
// render states it sets, a triangle per node coloured by occupation, one
// line per pair of links coloured by activity at each end, and the
// matrices given back.
#include "NodalPathGraph.h"
#include "NuMatrix.h"
#include "OX3dEntity.h"
#include "ROXRenderFrameFixture.h"

namespace {

class NodalPathDisplayTest : public ROXRenderFrameFixture
{
protected:
    OX3dEntity* Frame(const NuVector& position)
    {
        OX3dEntity* frame = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY, "Frame"));
        frame->SetPosition(&position);
        return frame;
    }
};

TEST_F(NodalPathDisplayTest, DrawsNodesAndLinksAndRestoresTheMatrices)
{
    NodalPathGraph graph(m_Context);
    // Inside the view volume of the context's identity view and projection.
    OX3dEntity* frames[3] = { Frame(NuVector(-0.5f, 0, 0.5f)), Frame(NuVector(0, 0, 0.5f)),
                              Frame(NuVector(0.5f, 0, 0.5f)) };
    for (OX3dEntity* frame : frames)
        graph.AddNode(frame->GetID());
    graph.AddLink(0, 1, 1.0f, NodalLinkEnabled | NodalLinkActive);
    graph.AddLink(1, 0, 1.0f, NodalLinkEnabled);
    graph.AddLink(1, 2, 1.0f, NodalLinkEnabled | NodalLinkActive);
    graph.SetOccupant(frames[1], frames[0]);
    graph.UpdateDistances();

    NuMatrix world;
    world.Data[3][0] = 7.0f;
    m_RenderContext->SetWorldTransformationMatrix(world);
    const NuMatrix view = m_RenderContext->GetViewTransformationMatrix();
    m_Recording->ResetLog();
    DrawNodalPath(m_RenderContext, &graph);

    const std::pair<int, int64_t> states[] = { { 15, 0 }, { 7, 1 }, { 22, 1 }, { 14, 0 }, { 27, 1 }, { 19, 5 }, { 20, 6 } };
    for (const auto& [state, value] : states)
        EXPECT_EQ(m_Recording->LastRenderState(state), value) << state;

    std::vector<std::vector<uint32_t>> triangles;
    std::vector<std::vector<uint32_t>> lines;
    for (const RecordedDraw& draw : m_Recording->m_Draws) {
        if (draw.Type == NU_TRIANGLELIST)
            triangles.push_back(draw.Colors);
        else if (draw.Type == NU_LINELIST)
            lines.push_back(draw.Colors);
    }
    ASSERT_EQ(triangles.size(), 3u);
    EXPECT_EQ(triangles[0], std::vector<uint32_t>(3, 0x994C4CFFu));
    EXPECT_EQ(triangles[1], std::vector<uint32_t>(3, 0x99FF0000u));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (std::vector<uint32_t>{ 0x9900FF00u, 0x99FF0000u }));
    EXPECT_EQ(lines[1], (std::vector<uint32_t>{ 0x9900FF00u, 0x990000FFu }));

    EXPECT_EQ(m_RenderContext->GetWorldTransformationMatrix().Data[3][0], 7.0f);
    EXPECT_EQ(m_RenderContext->GetViewTransformationMatrix().Data[3][2], view.Data[3][2]);

    // A node whose frame is gone is dropped as it is met.
    m_Context->DestroyObject(frames[2]);
    m_Recording->ResetLog();
    DrawNodalPath(m_RenderContext, &graph);
    EXPECT_EQ(graph.GetNodeCount(), 2);
}

// A link with an end off the screen is drawn up to the screen's edge, its
// colours where the whole line would have them; a link that crosses the
// screen with both ends off it is drawn across; one that misses it is not.
TEST_F(NodalPathDisplayTest, LinksLeavingTheViewAreClippedToItsEdges)
{
    NodalPathGraph graph(m_Context);
    OX3dEntity* frames[4] = { Frame(NuVector(0, 0, 0.5f)), Frame(NuVector(3, 0, 0.5f)), Frame(NuVector(-3, 0, 0.5f)),
                              Frame(NuVector(0, 3, 0.5f)) };
    for (OX3dEntity* frame : frames)
        graph.AddNode(frame->GetID());
    graph.AddLink(0, 1, 1.0f, NodalLinkEnabled | NodalLinkActive);
    graph.AddLink(2, 1, 1.0f, NodalLinkEnabled | NodalLinkActive);
    graph.AddLink(3, 1, 1.0f, NodalLinkEnabled | NodalLinkActive);
    graph.UpdateDistances();
    m_Recording->SetViewport(&m_RenderContext->m_Viewport);
    m_Recording->ResetLog();
    DrawNodalPath(m_RenderContext, &graph);

    std::vector<const RecordedDraw*> lines;
    for (const RecordedDraw& draw : m_Recording->m_Draws)
        if (draw.Type == NU_LINELIST)
            lines.push_back(&draw);
    ASSERT_EQ(lines.size(), 2u);
    // Screen x of clip x: 160 + 160 x on the 320 pixels of the view.
    const auto screenX = [](const RecordedDraw& line, int vertex) { return line.Positions[4 * vertex]; };
    EXPECT_FLOAT_EQ(screenX(*lines[0], 0), 160.0f);
    EXPECT_FLOAT_EQ(screenX(*lines[0], 1), 320.0f);
    EXPECT_EQ(lines[0]->Colors[0], 0x9900FF00u);
    // A third of the way from green to the one-way end's blue.
    EXPECT_EQ(lines[0]->Colors[1], 0x9900AA55u);
    EXPECT_FLOAT_EQ(screenX(*lines[1], 0), 0.0f);
    EXPECT_FLOAT_EQ(screenX(*lines[1], 1), 320.0f);
    for (const RecordedDraw* line : lines)
        for (int vertex = 0; vertex < 2; ++vertex)
            EXPECT_FLOAT_EQ(line->Positions[4 * vertex + 1], 120.0f);
}

} // namespace
