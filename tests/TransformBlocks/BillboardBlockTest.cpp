// "Billboard" through the block harness with a render context whose
// viewpoint is turned and moved: the facing of a 3D sprite and of a mesh
// face, the "World Matrix" output, the texture kept at one texel per pixel
// by resizing or by moving, and the cases that give the ratio no meaning.
#include <cmath>

#include "Nu2DVector.h"
#include "OX3dObject.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"
#include "OXSceneParameterTypes.h"
#include "OXSprite3D.h"
#include "OXTexture.h"
#include "TransformBlocksFixture.h"

namespace {

using namespace transformtest;

enum BillboardInput { FaceIndex = 0, TextureFactor = 3, ApplyTransformation = 4, ScaleInsteadOfMove = 5 };

NuVector Axis(const NuMatrix& matrix, int row)
{
    NuVector axis = matrix.GetRow(row);
    axis.Normalize();
    return axis;
}

class BillboardBlockTest : public TransformBlocksTest
{
protected:
    void SetUp() override
    {
        TransformBlocksTest::SetUp();
        OXRECT rect = { 0, 0, 320, 240 };
        renderContext = context->GetRenderManager()->CreateRenderContext(nullptr, 0, &rect);
        ASSERT_NE(renderContext, nullptr);
        viewer = renderContext->GetViewpoint();
        ASSERT_NE(viewer, nullptr);
        const NuVector position(2, 1, -12);
        viewer->SetPosition(&position);
        const NuVector up(0, 1, 0);
        viewer->Rotate(&up, Degrees(20.0f));
        // The view and projection of the viewpoint as it is now.
        renderContext->Render();
        viewer->GetOrientation(&viewDirection, &viewUp, &viewRight);
    }

    OXBehavior* Billboard(OX3dEntity* target)
    {
        OXBehavior* block = Block(BillboardGuid);
        EXPECT_EQ(block->UseTarget(1), OX_OK);
        OXParameterLocal* source = context->CreateOXParameterLocal("target", OXTYPE_3DENTITY);
        const OX_ID id = target->GetID();
        source->SetValue(&id, 4);
        block->GetTargetParameter()->SetDirectSource(source);
        FeedDefaults(block);
        return block;
    }

    OXSprite3D* TexturedSprite(int textureHeight)
    {
        auto* sprite = OXSprite3D::Cast(Entity("Sprite", NuVector(3, 2, 6), OXCID_SPRITE3D));
        auto* texture = dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, "Texture"));
        EXPECT_EQ(texture->Create(32, textureHeight), 1);
        auto* material = dynamic_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, "Material"));
        material->SetTexture0(texture);
        sprite->SetMaterial(material);
        sprite->SetSize(Nu2DVector(1.0f, 1.0f));
        return sprite;
    }

    // The sprite's height on screen, in pixels, as it faces the viewer.
    float ScreenSpan(OXSprite3D* sprite)
    {
        Nu2DVector size;
        sprite->GetSize(&size);
        NuVector bottom(-size.x / 2, -size.y / 2, 0);
        NuVector top(-size.x / 2, size.y / 2, 0);
        float low[4] = {}, high[4] = {};
        renderContext->Transform(low, &bottom, sprite);
        renderContext->Transform(high, &top, sprite);
        return std::fabs(low[1] - high[1]);
    }

    OXRenderContext* renderContext = nullptr;
    OX3dEntity* viewer = nullptr;
    NuVector viewDirection, viewUp, viewRight;
};

TEST_F(BillboardBlockTest, ASpriteTurnsItsZAxisToTheViewerAndItsYAxisUp)
{
    OXSprite3D* sprite = TexturedSprite(64);
    const NuVector turn(1, 1, 0);
    sprite->Rotate(&turn, 1.1f);
    OXBehavior* block = Billboard(sprite);
    Feed(block, TextureFactor, 0.0f);
    const blockharness::BlockRun run = Run(block);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    const NuMatrix& matrix = sprite->GetWorldMatrix();
    ExpectNear(Axis(matrix, 2), -viewDirection);
    ExpectNear(Axis(matrix, 1), viewUp);
    ExpectNear(Axis(matrix, 0), -viewRight);
    ExpectNear(matrix.GetPosition(), NuVector(3, 2, 6));
}

TEST_F(BillboardBlockTest, WithoutApplyingTheEntityStaysAndTheMatrixIsTheOutput)
{
    OXSprite3D* applied = TexturedSprite(64);
    OXSprite3D* kept = TexturedSprite(64);
    const NuMatrix before = kept->GetWorldMatrix();
    OXBehavior* first = Billboard(applied);
    Feed(first, TextureFactor, 0.0f);
    Run(first);
    OXBehavior* second = Billboard(kept);
    Feed(second, TextureFactor, 0.0f);
    Feed(second, ApplyTransformation, 0);
    Run(second);
    ExpectNear(kept->GetWorldMatrix(), before);
    ExpectNear(Output<NuMatrix>(second, 0), applied->GetWorldMatrix());
}

// A texture 64 pixels high that spans 128 pixels on screen shows a texel on
// two pixels: the sprite is halved, or moved twice as far along the view.
TEST_F(BillboardBlockTest, ATextureKeepsOneTexelPerPixelBySizeOrByDepth)
{
    for (const bool resize : { true, false }) {
        SCOPED_TRACE(resize ? "resized" : "moved");
        OXSprite3D* sprite = TexturedSprite(64);
        OXBehavior* block = Billboard(sprite);
        Feed(block, TextureFactor, 0.0f);
        Run(block);
        const float span = ScreenSpan(sprite);
        ASSERT_GT(span, 1.0f);
        sprite->SetSize(Nu2DVector(128.0f / span, 128.0f / span));
        ASSERT_NEAR(ScreenSpan(sprite), 128.0f, 0.05f);
        NuVector depthBefore;
        sprite->GetPosition(&depthBefore, viewer);

        Feed(block, TextureFactor, 1.0f);
        Feed(block, ScaleInsteadOfMove, resize ? 1 : 0);
        Run(block);
        Nu2DVector size;
        sprite->GetSize(&size);
        NuVector depthAfter;
        sprite->GetPosition(&depthAfter, viewer);
        if (resize) {
            EXPECT_NEAR(size.y, 64.0f / span, 1e-3f);
            EXPECT_NEAR(depthAfter.z, depthBefore.z, 1e-4f);
        } else {
            EXPECT_NEAR(size.y, 128.0f / span, 1e-5f);
            EXPECT_NEAR(depthAfter.z, depthBefore.z * 2.0f, 1e-3f);
            EXPECT_NEAR(depthAfter.x, depthBefore.x, 1e-4f);
        }
    }
}

// With the factor at 0 or below, or a sprite of no height on screen, there
// is no ratio to keep.
TEST_F(BillboardBlockTest, TheRatioIsSkippedWhenItHasNoMeaning)
{
    const struct
    {
        const char* Case;
        float Factor;
        float Size;
    } cases[] = { { "factor 0", 0.0f, 1.0f }, { "factor below 0", -2.0f, 1.0f }, { "no height", 1.0f, 0.0f } };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.Case);
        OXSprite3D* sprite = TexturedSprite(64);
        sprite->SetSize(Nu2DVector(entry.Size, entry.Size));
        for (const int resize : { 1, 0 }) {
            OXBehavior* block = Billboard(sprite);
            Feed(block, TextureFactor, entry.Factor);
            Feed(block, ScaleInsteadOfMove, resize);
            Run(block);
            Nu2DVector size;
            sprite->GetSize(&size);
            EXPECT_EQ(size.y, entry.Size);
            ExpectNear(sprite->GetWorldMatrix().GetPosition(), NuVector(3, 2, 6));
        }
    }
}

// A mesh face without material: its normal towards the viewer, the edge from
// its second vertex to its first up; the entity keeps its world scale.
TEST_F(BillboardBlockTest, AMeshFaceFacesTheViewerWithItsFirstEdgeUp)
{
    OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, "Face"));
    mesh->SetVertexCount(3);
    const NuVector corners[3] = { NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(0, 1, 0) };
    for (int vertex = 0; vertex < 3; ++vertex)
        mesh->SetVertexPosition(vertex, &corners[vertex]);
    mesh->SetFaceCount(1);
    mesh->SetFaceVertexIndex(0, 0, 1, 2);
    mesh->BuildFaceNormals();
    OX3dEntity* object = Entity("Object", NuVector(-1, 0, 4), OXCID_3DOBJECT);
    object->SetCurrentMesh(mesh, 1);
    const NuVector scale(2, 2, 2);
    object->SetScale(&scale, 0, 1);
    OXBehavior* block = Billboard(object);
    Feed(block, FaceIndex, 0);
    Run(block);
    NuVector normal;
    const NuVector localNormal = *mesh->GetFaceNormal(0);
    object->TransformVector(&normal, &localNormal);
    normal.Normalize();
    ExpectNear(normal, -viewDirection);
    NuVector edge;
    const NuVector localEdge = corners[0] - corners[1];
    object->TransformVector(&edge, &localEdge);
    edge.Normalize();
    ExpectNear(edge, viewUp);
    NuVector kept;
    object->GetScale(&kept, 0);
    ExpectNear(kept, scale, 1e-4f);
    // A face index past the count falls back to the entity's own Z and Y.
    Feed(block, FaceIndex, 5);
    Run(block);
    ExpectNear(Axis(object->GetWorldMatrix(), 2), -viewDirection);
    ExpectNear(Axis(object->GetWorldMatrix(), 1), viewUp);
}

// Texture coordinates that do not grow across the face name no upward
// direction: the face falls back to its edge and keeps no ratio.
TEST_F(BillboardBlockTest, ATexturedFaceWithFlatCoordinatesUsesItsEdge)
{
    OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, "Face"));
    mesh->SetVertexCount(3);
    const NuVector corners[3] = { NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(0, 1, 0) };
    for (int vertex = 0; vertex < 3; ++vertex) {
        mesh->SetVertexPosition(vertex, &corners[vertex]);
        mesh->SetVertexTextureCoordinates(vertex, 0.5f, 0.5f);
    }
    mesh->SetFaceCount(1);
    mesh->SetFaceVertexIndex(0, 0, 1, 2);
    mesh->BuildFaceNormals();
    auto* texture = dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, "Texture"));
    texture->Create(16, 16);
    auto* material = dynamic_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, "Material"));
    material->SetTexture0(texture);
    mesh->SetFaceMaterial(0, material);
    OX3dEntity* object = Entity("Object", NuVector(1, 1, 3), OXCID_3DOBJECT);
    object->SetCurrentMesh(mesh, 1);
    OXBehavior* block = Billboard(object);
    Feed(block, FaceIndex, 0);
    Feed(block, ScaleInsteadOfMove, 0);
    Run(block);
    const NuMatrix& matrix = object->GetWorldMatrix();
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            ASSERT_TRUE(std::isfinite(matrix.Data[row][column]));
    ExpectNear(matrix.GetPosition(), NuVector(1, 1, 3));
    NuVector edge;
    const NuVector localEdge = corners[0] - corners[1];
    object->TransformVector(&edge, &localEdge);
    edge.Normalize();
    ExpectNear(edge, viewUp);
}

TEST_F(BillboardBlockTest, WithoutATargetTheBlockFailsAfterItsPins)
{
    OXBehavior* block = Block(BillboardGuid);
    ASSERT_EQ(block->UseTarget(1), OX_OK);
    const blockharness::BlockRun run = Run(block);
    EXPECT_EQ(run.Result, OXBR_TARGETERROR);
    EXPECT_TRUE(run.OutActive);
    EXPECT_FALSE(run.InActive);
}

// The harness's context has no render context: nothing to face.
TEST_F(TransformBlocksTest, BillboardWithoutARenderContextChangesNothing)
{
    const NuVector turn(0, 1, 0);
    owner->Rotate(&turn, 0.4f);
    const NuMatrix before = owner->GetWorldMatrix();
    OXBehavior* block = Block(BillboardGuid);
    FeedDefaults(block);
    const blockharness::BlockRun run = Run(block);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    ExpectNear(owner->GetWorldMatrix(), before);
}

} // namespace
