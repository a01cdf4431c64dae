#include <gtest/gtest.h>

#include "ROXMeshFixture.h"
#include "ROXProgressiveMesh.h"

class ROXMeshProgressiveTest : public ROXMeshFixture
{
};

TEST_F(ROXMeshProgressiveTest, FlatInteriorVerticesGoFirstAndTheMapPointsDown)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 3, 3);
    ASSERT_EQ(mesh->BuildProgressiveMesh(), OX_OK);
    EXPECT_EQ(mesh->BuildProgressiveMesh(), OXERR_INVALIDPARAMETER);
    ASSERT_EQ(mesh->GetVertexCount(), 9);
    EXPECT_EQ(mesh->GetRenderedVertexCount(), 9);
    // The centre is the only vertex off the border: it is cut first, so it ends last.
    NuVector last;
    mesh->GetVertexPosition(8, &last);
    EXPECT_EQ(last.x, 1.0f);
    EXPECT_EQ(last.y, 1.0f);
    const XArray<int32_t>& map = mesh->GetProgressiveData()->CollapseData;
    ASSERT_EQ(map.Size(), 9);
    for (int index = 1; index < 9; ++index)
        EXPECT_LT(map[index], index);
    // Every face still names the moved vertices: the mesh keeps its shape.
    NuVector corner;
    float area = 0.0f;
    for (int face = 0; face < mesh->GetFaceCount(); ++face) {
        const NuVector a = *mesh->GetFaceVertex(face, 0), b = *mesh->GetFaceVertex(face, 1),
                       c = *mesh->GetFaceVertex(face, 2);
        area += 0.5f * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
    }
    EXPECT_FLOAT_EQ(area, 4.0f);
    (void)corner;
}

TEST_F(ROXMeshProgressiveTest, SettersClampAndOnlyProgressiveMeshesTakeThem)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 3, 3);
    mesh->SetRenderedVertexCount(4);
    EXPECT_EQ(mesh->GetRenderedVertexCount(), 0);
    mesh->EnableProgressiveMorph(1);
    EXPECT_EQ(mesh->IsProgressiveMorphEnabled(), 0);
    ASSERT_EQ(mesh->BuildProgressiveMesh(), OX_OK);
    const int cases[][2] = {{20, 9}, {-3, 0}, {5, 5}};
    for (const auto& test : cases) {
        mesh->SetRenderedVertexCount(test[0]);
        EXPECT_EQ(mesh->GetRenderedVertexCount(), test[1]);
    }
    mesh->DestroyProgressiveMesh();
    EXPECT_FALSE(mesh->IsProgressive());
    EXPECT_EQ(mesh->GetRenderedVertexCount(), 0);
    EXPECT_EQ(mesh->GetRenderCallbacks()->m_PreCallbacks.Size(), 0);
}

TEST_F(ROXMeshProgressiveTest, UpdateSelectsTheFacesThatStayWhole)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 10, 10);
    ASSERT_EQ(mesh->BuildProgressiveMesh(), OX_OK);
    mesh->UpdateProgressiveMesh();
    EXPECT_EQ(mesh->GetMaterialGroup(0)->Primitives[0].Indices.Size(), 3 * mesh->GetFaceCount());
    EXPECT_TRUE(mesh->IsUpToDate());

    mesh->SetRenderedVertexCount(35);
    EXPECT_FALSE(mesh->IsUpToDate());
    mesh->UpdateProgressiveMesh();
    const int kept = mesh->GetMaterialGroup(0)->Primitives[0].Indices.Size();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 3 * mesh->GetFaceCount());
    for (int index = 0; index < kept; ++index)
        EXPECT_LT(mesh->GetMaterialGroup(0)->Primitives[0].Indices[index], 35);

    mesh->EnableProgressiveMorph(1);
    mesh->SetProgressiveMorphStep(10);
    mesh->UpdateProgressiveMesh();
    EXPECT_EQ(mesh->GetProgressiveData()->SelectionBound, 40);

    mesh->SetRenderedVertexCount(0);
    mesh->SetProgressiveMorphStep(0);
    mesh->EnableProgressiveMorph(0);
    mesh->UpdateProgressiveMesh();
    EXPECT_EQ(mesh->GetMaterialGroup(0)->Primitives[0].Indices.Size(), 0);
}
