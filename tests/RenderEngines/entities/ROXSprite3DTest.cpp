/*
 * Tests 3D sprites against values worked out by hand: the rectangle made by size and offset,
 * turning towards a viewpoint, ray hits, drawing, and saving to a chunk. Drawing is covered along
 * two paths. Sprites can be queued into a batch on their material, which is then listed in the
 * render context and drawn by DrawSprite3DBatches, or a single sprite can go through Render with
 * its frustum test and callbacks. The fixture's recording of rasterizer calls shows what reached
 * the device. A final test rebuilds the turning modes with glm for random viewpoints.
 */
#include "ROXChunkRoundTrip.h"
#include "ROXRenderFrameFixture.h"

#include "NuMatrix.h"
#include "OXMesh.h"
#include "OXRasterizerEnums.h"
#include "OXStateChunk.h"
#include "ROXMaterial.h"
#include "ROXSceneGraph.h"
#include "ROXSprite3D.h"
#include "ROXTexture.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The tolerance is absolute and applies to each component, to absorb the rounding that rotations
// leave behind.
void ExpectVector(const NuVector& actual, const NuVector& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectBox(const NuBbox& box, const NuVector& minimum, const NuVector& maximum)
{
    ExpectVector(box.Min, minimum);
    ExpectVector(box.Max, maximum);
}

class ROXSprite3DTest : public ROXRenderFrameFixture
{
protected:
    ROXSprite3D* NewSprite() { return ROXSprite3D::Cast(m_Context->CreateObject(ROXSprite3D::m_ClassID, "sprite")); }
    ROXMaterial* NewMaterial()
    {
        return dynamic_cast<ROXMaterial*>(m_Context->CreateObject(ROXMaterial::m_ClassID, "material"));
    }
    // Typed so that the scene interface's ray test is the one called.
    static int Hit(ROXSprite3D* sprite, const NuVector& start, const NuVector& end,
                   OXRayIntersectionDesc* description, OX3dEntity* referential = nullptr)
    {
        // With the default null referential the points are in world space; passing an entity means
        // they are in that entity's space.
        return sprite->RayIntersection(&start, &end, description, referential);
    }
    // Spells out the matrix layout the tests rely on: the three axes are rows 0 to 2 and the
    // position is row 3.
    static NuMatrix Rows(const NuVector& x, const NuVector& y, const NuVector& z, const NuVector& position)
    {
        return NuMatrix(x, y, z, position);
    }
};

TEST_F(ROXSprite3DTest, SizeAndOffsetShapeTheRectangle)
{
    ROXSprite3D* sprite = NewSprite();
    ASSERT_NE(sprite, nullptr);
    // Argument 1 asks for the box in the sprite's own space and 0 for the world box. A new sprite
    // is 2 by 2 and centred on its origin.
    ExpectBox(sprite->GetBoundingBox(1), NuVector(-1.0f, -1.0f, 0.0f), NuVector(1.0f, 1.0f, 0.0f));
    sprite->SetPosition(10.0f, 0.0f, 0.0f);
    ExpectBox(sprite->GetBoundingBox(0), NuVector(9.0f, -1.0f, 0.0f), NuVector(11.0f, 1.0f, 0.0f));

    sprite->SetOffset(Nu2DVector(1.0f, 1.0f));
    sprite->SetSize(Nu2DVector(4.0f, 2.0f));
    // The offset counts in half sizes: each side runs from half x (offset - 1) to half x (offset +
    // 1). For width 4 and offset 1 that is 2 x 0 = 0 to 2 x 2 = 4.
    ExpectBox(sprite->GetBoundingBox(1), NuVector(0.0f, 0.0f, 0.0f), NuVector(4.0f, 2.0f, 0.0f));
    Nu2DVector size;
    sprite->GetSize(&size);
    EXPECT_FLOAT_EQ(size.x, 4.0f);
    EXPECT_FLOAT_EQ(size.y, 2.0f);
    // Offset -1 puts the rectangle on the other side of the origin: x from 2 x -2 = -4 to 0. At
    // position 10 the world box then spans 6 to 10.
    sprite->SetOffset(Nu2DVector(-1.0f, 0.0f));
    ExpectBox(sprite->GetBoundingBox(1), NuVector(-4.0f, -1.0f, 0.0f), NuVector(0.0f, 1.0f, 0.0f));
    // The world box follows the new rectangle.
    ExpectBox(sprite->GetBoundingBox(0), NuVector(6.0f, -1.0f, 0.0f), NuVector(10.0f, 1.0f, 0.0f));

    // A user box is not taken.
    const NuBbox box(NuVector(-9.0f, -9.0f, -9.0f), NuVector(9.0f, 9.0f, 9.0f));
    // The call answers 1 although the rectangle still defines the box, so the result does not tell
    // a caller that the box was used.
    EXPECT_EQ(sprite->SetBoundingBox(&box, 1), 1);
    ExpectBox(sprite->GetBoundingBox(1), NuVector(-4.0f, -1.0f, 0.0f), NuVector(0.0f, 1.0f, 0.0f));
}

TEST_F(ROXSprite3DTest, ModeTurnsTheSpriteTowardsTheViewpoint)
{
    ROXSprite3D* sprite = NewSprite();
    ROX3dEntity* viewpoint = ROX3dEntity::Cast(m_Context->CreateObject(ROX3dEntity::m_ClassID));
    ASSERT_TRUE(sprite && viewpoint);
    const NuVector position(1.0f, 2.0f, 3.0f);
    // The sprite starts with a quarter turn about Z, so an orientation left alone can be told from
    // one reset to the world axes.
    const NuMatrix own = Rows(NuVector(0.0f, 1.0f, 0.0f), NuVector(-1.0f, 0.0f, 0.0f), NuVector(0.0f, 0.0f, 1.0f),
                              position);
    // Looking down at 53 degrees, and turned a quarter about Y.
    const NuMatrix tilted = Rows(NuVector(1.0f, 0.0f, 0.0f), NuVector(0.0f, 0.6f, 0.8f), NuVector(0.0f, -0.8f, 0.6f),
                                 NuVector(5.0f, 5.0f, 5.0f));
    const NuMatrix turned = Rows(NuVector(0.0f, 0.0f, -1.0f), NuVector(0.0f, 1.0f, 0.0f), NuVector(1.0f, 0.0f, 0.0f),
                                 NuVector());
    // Looking straight down with its up along X: no up direction in YZ.
    const NuMatrix down = Rows(NuVector(0.0f, 0.0f, 1.0f), NuVector(1.0f, 0.0f, 0.0f), NuVector(0.0f, -1.0f, 0.0f),
                               NuVector());
    struct Case {
        int mode;
        const NuMatrix* view;
        NuVector x, y, z;
    };
    // XROTATE keeps the world X axis and takes Z from X cross the view's Y; for the tilted view
    // that is (0, -0.8, 0.6), the view's own Z. YROTATE keeps the world Y axis and takes X from Y
    // cross the view's Z, (0.6, 0, 0) before normalizing. For the view straight down the cross
    // product is zero, and the expected Y and Z rows are zero too. ORIENTABLE and the unknown mode
    // 7 leave the sprite's own axes.
    const Case cases[] = {
        {OX_SPRITE3D_BILLBOARD, &tilted, tilted.GetRow(0), tilted.GetRow(1), tilted.GetRow(2)},
        {OX_SPRITE3D_XROTATE, &tilted, tilted.GetRow(0), tilted.GetRow(1), tilted.GetRow(2)},
        {OX_SPRITE3D_YROTATE, &tilted, NuVector(1.0f, 0.0f, 0.0f), NuVector(0.0f, 1.0f, 0.0f), NuVector(0.0f, 0.0f, 1.0f)},
        {OX_SPRITE3D_XROTATE, &turned, NuVector(1.0f, 0.0f, 0.0f), NuVector(0.0f, 1.0f, 0.0f), NuVector(0.0f, 0.0f, 1.0f)},
        {OX_SPRITE3D_YROTATE, &turned, turned.GetRow(0), turned.GetRow(1), turned.GetRow(2)},
        {OX_SPRITE3D_XROTATE, &down, NuVector(1.0f, 0.0f, 0.0f), NuVector(), NuVector()},
        {OX_SPRITE3D_ORIENTABLE, &tilted, own.GetRow(0), own.GetRow(1), own.GetRow(2)},
        {7, &tilted, own.GetRow(0), own.GetRow(1), own.GetRow(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Orient overwrites the world matrix, so it is set again for each case; otherwise the
        // modes that leave the axes alone would show the previous case's result.
        sprite->SetWorldMatrix(own);
        viewpoint->SetWorldMatrix(*c.view);
        sprite->SetMode(c.mode);
        sprite->Orient(viewpoint);
        const NuMatrix& world = sprite->GetWorldMatrix();
        ExpectVector(world.GetRow(0), c.x);
        ExpectVector(world.GetRow(1), c.y);
        ExpectVector(world.GetRow(2), c.z);
        ExpectVector(world.GetRow(3), position);
        // The sprite has no parent here, so its local matrix has to follow the world matrix
        // exactly.
        EXPECT_EQ(sprite->GetLocalMatrix(), world);
    }
}

TEST_F(ROXSprite3DTest, RayMeetsTheRectangleInItsPlane)
{
    ROXSprite3D* sprite = NewSprite();
    ASSERT_NE(sprite, nullptr);
    sprite->SetSize(Nu2DVector(4.0f, 2.0f));
    // The rectangle is left, top, right, bottom. V grows downwards, so local y = -1 reads the
    // bottom value 1.0, y = 1 reads the top value 0.5, and the centre reads 0.5 and 0.75.
    sprite->SetUVMapping(NuRect(0.25f, 0.5f, 0.75f, 1.0f));
    sprite->SetPosition(10.0f, 0.0f, 0.0f);
    struct Case {
        NuVector start, end;
        int hit;
        NuVector point;
        float distance, u, v;
    };
    // The end point gives a direction and not a limit: the third ray runs from z = 2 to z = 1, yet
    // meets the plane z = 0 at distance 2. Distances are lengths from the start, so the first ray
    // gives 5 and not the fraction 0.5.
    const Case cases[] = {
        {NuVector(10.0f, 0.0f, -5.0f), NuVector(10.0f, 0.0f, 5.0f), 1, NuVector(0.0f, 0.0f, 0.0f), 5.0f, 0.5f, 0.75f},
        // Edges belong to the rectangle.
        {NuVector(8.0f, -1.0f, -1.0f), NuVector(8.0f, -1.0f, 1.0f), 1, NuVector(-2.0f, -1.0f, 0.0f), 1.0f, 0.25f, 1.0f},
        {NuVector(12.0f, 1.0f, 2.0f), NuVector(12.0f, 1.0f, 1.0f), 1, NuVector(2.0f, 1.0f, 0.0f), 2.0f, 0.75f, 0.5f},
        {NuVector(12.01f, 0.0f, -1.0f), NuVector(12.01f, 0.0f, 1.0f), 0, NuVector(), 0.0f, 0.0f, 0.0f},
        // A ray in the plane never meets it.
        {NuVector(9.0f, 0.0f, 0.0f), NuVector(11.0f, 0.0f, 0.0f), 0, NuVector(), 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start.x << " " << c.start.z);
        OXRayIntersectionDesc description;
        // The description is optional, and leaving it out must not change the answer.
        EXPECT_EQ(Hit(sprite, c.start, c.end, nullptr), c.hit);
        ASSERT_EQ(Hit(sprite, c.start, c.end, &description), c.hit);
        if (!c.hit)
            continue;
        // The point is in the sprite's space: a hit at world x = 8 on a sprite at x = 10 reads -2.
        ExpectVector(description.Point, c.point);
        // The same normal is expected from either side: the first ray comes from negative z and
        // the third from positive z.
        ExpectVector(description.Normal, NuVector(0.0f, 0.0f, -1.0f));
        EXPECT_FLOAT_EQ(description.Distance, c.distance);
        EXPECT_FLOAT_EQ(description.U, c.u);
        EXPECT_FLOAT_EQ(description.V, c.v);
        // A hit leaves Entity null, so a caller cannot learn from the description which sprite was
        // hit.
        EXPECT_EQ(description.Entity, nullptr);
    }
    // Points given in the sprite's own space are used as they are.
    const NuVector start(0.0f, 0.0f, -1.0f);
    const NuVector end(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(Hit(sprite, start, end, nullptr, sprite), 1);
    // Read as world points, the same ray passes x = 0, while the sprite covers x from 8 to 12.
    EXPECT_EQ(Hit(sprite, start, end, nullptr), 0);
}

TEST_F(ROXSprite3DTest, RayHitNeedsATexelThatPassesTheAlphaTest)
{
    ROXSprite3D* sprite = NewSprite();
    ROXMaterial* material = NewMaterial();
    auto* texture = dynamic_cast<ROXTexture*>(m_Context->CreateObject(ROXTexture::m_ClassID, "texture"));
    ASSERT_TRUE(sprite && material && texture);
    ASSERT_TRUE(texture->Create(3, 3, 32));
    texture->SetPixel(0, 0, 0x00FFFFFF);
    texture->SetPixel(1, 0, 0xFFFFFFFF);
    // Alphas 0x80 and 0x7F are 128 and 127, one on each side of the reference 128 set below. An
    // alpha equal to the reference passes.
    texture->SetPixel(0, 1, 0x80FFFFFF);
    texture->SetPixel(1, 1, 0x7FFFFFFF);
    material->SetTexture0(texture);
    material->SetAlphaRef(128);
    sprite->SetMaterial(material);
    // Columns and rows trunc(2u) and trunc(2v); v runs from the bottom (1) up.
    struct Case {
        float x, y;
        int hit;
    };
    // The point (-0.5, 0.5) has u = 0.25 and v = 0.25, so it reads texel (0, 0) with alpha 0 and
    // misses. The point (-0.5, -0.5) has v = 0.75, reads texel (0, 1) with alpha 128 and hits.
    const Case cases[] = {{-0.5f, 0.5f, 0}, {0.5f, 0.5f, 1}, {-0.5f, -0.5f, 1}, {0.5f, -0.5f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
        const NuVector start(c.x, c.y, -1.0f);
        const NuVector end(c.x, c.y, 1.0f);
        OXRayIntersectionDesc description;
        EXPECT_EQ(Hit(sprite, start, end, &description), c.hit);
    }
    // Without a material nothing is tested.
    sprite->SetMaterial(nullptr);
    // This is the ray that missed in the first case above, so the hit comes from removing the
    // material alone.
    const NuVector start(-0.5f, 0.5f, -1.0f);
    const NuVector end(-0.5f, 0.5f, 1.0f);
    OXRayIntersectionDesc description;
    EXPECT_EQ(Hit(sprite, start, end, &description), 1);
}

TEST_F(ROXSprite3DTest, QueuedSpritesAreDrawnInOneBatchPerMaterial)
{
    ROXSprite3D* first = NewSprite();
    ROXSprite3D* second = NewSprite();
    ROXMaterial* material = NewMaterial();
    ASSERT_TRUE(first && second && material);
    // Without a material there is no batch to join, so the answer is 0.
    EXPECT_EQ(first->QueueInMaterialBatch(), 0);
    first->SetMaterial(material);
    second->SetMaterial(material);
    first->SetOffset(Nu2DVector(1.0f, 1.0f));
    first->SetSize(Nu2DVector(4.0f, 2.0f));
    first->SetUVMapping(NuRect(0.1f, 0.2f, 0.3f, 0.4f));
    // Turned a quarter about Z and moved: X runs along +Y, Y along -X.
    first->SetWorldMatrix(Rows(NuVector(0.0f, 1.0f, 0.0f), NuVector(-1.0f, 0.0f, 0.0f), NuVector(0.0f, 0.0f, 1.0f),
                               NuVector(10.0f, 0.0f, 5.0f)));
    second->SetPosition(0.0f, 0.0f, 7.0f);

    // The answer 1 means that this call made the material newly queued and that it now has to be
    // listed in the render context. The second sprite joins the same batch and gets 0, which keeps
    // the material from being listed twice.
    EXPECT_EQ(first->QueueInMaterialBatch(), 1);
    EXPECT_EQ(second->QueueInMaterialBatch(), 0);
    ROXSprite3DBatch* batch = material->GetSprite3DBatch(0);
    ASSERT_NE(batch, nullptr);
    // Each sprite adds four vertices. The capacity equals the size, so two sprites leave no spare
    // storage.
    ASSERT_EQ(batch->Vertices.Size(), 8);
    EXPECT_EQ(batch->Vertices.Capacity(), 8);
    struct Corner {
        NuVector position;
        float u, v;
    };
    // The corners go from lower left to upper left, upper right and lower right. The first
    // sprite's local rectangle is (0, 0) to (4, 2), so its upper left corner (0, 2) turns to (-2,
    // 0) and lands at (8, 0, 5) after the move.
    const Corner corners[] = {
        {NuVector(10.0f, 0.0f, 5.0f), 0.1f, 0.4f},  {NuVector(8.0f, 0.0f, 5.0f), 0.1f, 0.2f},
        {NuVector(8.0f, 4.0f, 5.0f), 0.3f, 0.2f},   {NuVector(10.0f, 4.0f, 5.0f), 0.3f, 0.4f},
        {NuVector(-1.0f, -1.0f, 7.0f), 0.0f, 1.0f}, {NuVector(-1.0f, 1.0f, 7.0f), 0.0f, 0.0f},
        {NuVector(1.0f, 1.0f, 7.0f), 1.0f, 0.0f},   {NuVector(1.0f, -1.0f, 7.0f), 1.0f, 1.0f},
    };
    for (int index = 0; index < 8; ++index) {
        SCOPED_TRACE(index);
        const ROXSprite3DBatchVertex& vertex = batch->Vertices[index];
        ExpectVector(NuVector(vertex.Position[0], vertex.Position[1], vertex.Position[2]), corners[index].position);
        EXPECT_FLOAT_EQ(vertex.Position[3], 1.0f);
        EXPECT_FLOAT_EQ(vertex.U, corners[index].u);
        EXPECT_FLOAT_EQ(vertex.V, corners[index].v);
    }

    // The test lists the material by hand, which is the step the answer 1 above asks for.
    m_RenderContext->m_Sprite3DBatches.PushBack(material);
    m_RenderContext->DrawSprite3DBatches();
    ASSERT_EQ(m_Recording->m_Draws.size(), 1u);
    // Two sprites of two triangles each, at three indices a triangle, make 12.
    EXPECT_EQ(m_Recording->m_Draws[0].IndexCount, 12);
    EXPECT_FALSE(material->GetFlags() & ROXMaterial::FlagSprite3DQueued);
    // Drawing empties the batch and clears the queued flag but keeps the batch itself, so the next
    // sprite starts a new round and gets 1 again.
    EXPECT_EQ(batch->Vertices.Size(), 0);
    EXPECT_EQ(first->QueueInMaterialBatch(), 1);
}

// A first frame of many sprites moves the batch once, not once a sprite, and
// the next frame reuses its storage; a sprite queued over and over (more
// quads than the context has sprites) grows it by doubling.
TEST_F(ROXSprite3DTest, ABigFirstFrameMovesTheBatchRarely)
{
    ROXMaterial* material = NewMaterial();
    ASSERT_NE(material, nullptr);
    constexpr int Sprites = 1000;
    std::vector<ROXSprite3D*> sprites;
    for (int index = 0; index < Sprites; ++index) {
        sprites.push_back(NewSprite());
        ASSERT_NE(sprites.back(), nullptr);
        sprites.back()->SetMaterial(material);
    }
    // Queues the sprites the given number of times and counts the different storage addresses seen
    // after each call, so 1 means that the batch did not move between calls.
    const auto frame = [&](int repeats) {
        std::set<const void*> storages;
        for (int repeat = 0; repeat < repeats; ++repeat)
            for (ROXSprite3D* sprite : sprites) {
                sprite->QueueInMaterialBatch();
                storages.insert(material->GetSprite3DBatch(0)->Vertices.Begin());
            }
        return storages.size();
    };
    EXPECT_EQ(frame(1), 1u);
    ROXSprite3DBatch* batch = material->GetSprite3DBatch(0);
    ASSERT_EQ(batch->Vertices.Size(), 4 * Sprites);
    const ROXSprite3DBatchVertex* storage = batch->Vertices.Begin();
    m_RenderContext->m_Sprite3DBatches.PushBack(material);
    m_RenderContext->DrawSprite3DBatches();
    EXPECT_EQ(frame(1), 1u);
    EXPECT_EQ(batch->Vertices.Begin(), storage);
    // The frame before was not drawn, so the batch starts with 1,000 quads and ends with 65,000.
    // Six doublings give 64,000 and the seventh 128,000, so with the starting address at most
    // eight are seen.
    EXPECT_LE(frame(64), 8u);
    // 65 repeats and not 64, because the undrawn frame is still in the batch.
    EXPECT_EQ(batch->Vertices.Size(), 4 * Sprites * 65);
}

TEST_F(ROXSprite3DTest, FrustumTestOrientsAndMarksTheSprite)
{
    ROXSprite3D* sprite = NewSprite();
    ASSERT_NE(sprite, nullptr);
    ROX3dEntity* viewpoint = m_RenderContext->GetViewpoint();
    ASSERT_NE(viewpoint, nullptr);
    viewpoint->SetWorldMatrix(Rows(NuVector(0.0f, 0.0f, -1.0f), NuVector(0.0f, 1.0f, 0.0f), NuVector(1.0f, 0.0f, 0.0f),
                                   NuVector()));
    // Without a render context there is no view to test against, and the answer is 0.
    EXPECT_EQ(sprite->IsInViewFrustum(nullptr, 0), 0);

    // Forgets the calls recorded so far, so the counts below belong to the next test alone.
    m_Recording->m_Calls.clear();
    sprite->IsInViewFrustum(m_RenderContext, 0x1);
    // The viewpoint's Z axis is (1, 0, 0). Finding it in the sprite shows that the frustum test
    // turns the sprite itself, without a separate call to Orient.
    ExpectVector(sprite->GetWorldMatrix().GetRow(2), NuVector(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(sprite->GetStateFlags() & OX_3DENTITY_STATE_FRUSTUMTESTED);
    EXPECT_EQ(m_Recording->Calls("SetTransformMatrix").size(), 1u);
    const std::vector<RecordedCall> tests = m_Recording->Calls("ComputeBoxVisibility");
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(tests[0].Arguments[0], 0);
    // With 0x1 the second argument is not zero, so extents are asked for; the call with 0x100
    // below passes zero there.
    EXPECT_NE(tests[0].Arguments[1], 0);

    // Told the world matrix is already set and no extents wanted.
    m_Recording->m_Calls.clear();
    sprite->IsInViewFrustum(m_RenderContext, 0x100);
    EXPECT_TRUE(m_Recording->Calls("SetTransformMatrix").empty());
    ASSERT_EQ(m_Recording->Calls("ComputeBoxVisibility").size(), 1u);
    EXPECT_EQ(m_Recording->Calls("ComputeBoxVisibility")[0].Arguments[1], 0);
}

TEST_F(ROXSprite3DTest, RenderRunsTheCallbacksOfAVisibleSprite)
{
    ROXSprite3D* sprite = NewSprite();
    ROXMaterial* material = NewMaterial();
    ASSERT_TRUE(sprite && material);
    sprite->SetMaterial(material);
    std::vector<std::string> calls;
    // A lambda without captures converts to the plain function pointer a callback needs, so the
    // list and the label travel through the void pointer. The pairs have to outlive each Render
    // call.
    const auto record = [](OXRenderContext*, OXRenderObject*, void* argument) {
        auto* pair = static_cast<std::pair<std::vector<std::string>*, const char*>*>(argument);
        pair->first->push_back(pair->second);
    };
    std::pair<std::vector<std::string>*, const char*> pre(&calls, "pre");
    std::pair<std::vector<std::string>*, const char*> post(&calls, "post");
    sprite->AddPreRenderCallback(record, &pre);
    sprite->AddPostRenderCallback(record, &post);
    m_RenderContext->m_DebugModeFlags = 1;
    m_RenderContext->m_DebugStepCount = 10;
    m_RenderContext->m_DebugText = "";

    // Inside the clip volume of the identity view and projection, then far behind it.
    sprite->SetSize(Nu2DVector(0.5f, 0.5f));
    sprite->SetPosition(0.0f, 0.0f, 0.5f);
    // Render answers 1 whether or not the sprite is drawn, so the callbacks and the debug text are
    // what show the difference.
    EXPECT_EQ(sprite->Render(m_RenderContext, 0), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"pre", "post"}));
    // The second argument removes flags. While the tested mark stays set, Render would trust the
    // earlier result and draw the sprite at its new place.
    sprite->ModifyStateFlags(0, OX_3DENTITY_STATE_FRUSTUMTESTED);
    sprite->SetPosition(0.0f, 0.0f, -1000.0f);
    EXPECT_EQ(sprite->Render(m_RenderContext, 0), 1);
    // A sprite outside the frustum runs neither callback, so the count stays at two.
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_TRUE(sprite->IsAllOutsideFrustum());

    // Already tested in this pass: drawn without a new test.
    m_Recording->m_Calls.clear();
    // The mark from the previous call is still set and the sprite is still far outside, yet it is
    // drawn. The mark therefore has to be cleared before each pass in which a sprite should be
    // tested afresh.
    EXPECT_EQ(sprite->Render(m_RenderContext, 0), 1);
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_TRUE(m_Recording->Calls("ComputeBoxVisibility").empty());
    // With the frustum test skipped, Render still has to set the world matrix itself, and once is
    // enough.
    EXPECT_EQ(m_Recording->Calls("SetTransformMatrix").size(), 1u);
    const std::string text = m_RenderContext->m_DebugText.CStr();
    EXPECT_NE(text.find("sprite : Drawn"), std::string::npos);
    EXPECT_NE(text.find("sprite : Not drawn"), std::string::npos);
    // Each of the three Render calls takes one step, drawn or not: 10 - 3 = 7.
    EXPECT_EQ(m_RenderContext->m_DebugStepCount, 7);
    m_RenderContext->m_DebugModeFlags = 0;
}

TEST_F(ROXSprite3DTest, RenderedWithMaterialOnly)
{
    ROXSprite3D* sprite = NewSprite();
    ROXMaterial* material = NewMaterial();
    ASSERT_TRUE(sprite && material);
    EXPECT_EQ(sprite->IsToBeRendered(), 0);
    EXPECT_EQ(sprite->IsToBeRenderedLast(), 0);
    sprite->SetMaterial(material);
    EXPECT_EQ(sprite->IsToBeRendered(), 1);
    EXPECT_EQ(sprite->IsToBeRenderedLast(), 0);
    // The sprite moves to the last group once its material counts as transparent, which here takes
    // blending, the destination blend and disabled depth writes together.
    material->EnableAlphaBlend(1);
    material->SetDestBlend(6);
    material->EnableZWrite(0);
    EXPECT_EQ(sprite->IsToBeRenderedLast(), material->IsAlphaTransparent());
    // The line above would also hold if both answers were 0, so the value itself is pinned here.
    EXPECT_EQ(sprite->IsToBeRenderedLast(), 1);
    // The render-first flag wins over a transparent material.
    sprite->ModifyStateFlags(OX_3DENTITY_STATE_RENDERFIRST, 0);
    EXPECT_EQ(sprite->IsToBeRenderedLast(), 0);
    sprite->Show(OX_HIDE);
    EXPECT_EQ(sprite->IsToBeRendered(), 0);
    sprite->Show(OX_SHOW);

    EXPECT_EQ(sprite->IsObjectUsed(material, OXCID_MATERIAL), 1);
    m_Context->DestroyObject(material);
    // Destroying the material has to clear the sprite's pointer, which would otherwise refer to a
    // freed object at the next Render.
    EXPECT_EQ(sprite->GetMaterial(), nullptr);
    EXPECT_EQ(sprite->IsToBeRendered(), 0);
    EXPECT_EQ(sprite->Render(m_RenderContext, 0), 1);
}

TEST_F(ROXSprite3DTest, ChunkKeepsModeRectangleMappingAndMaterial)
{
    ROXSprite3D* sprite = NewSprite();
    ROXMaterial* material = NewMaterial();
    ASSERT_TRUE(sprite && material);
    sprite->SetMode(OX_SPRITE3D_YROTATE);
    sprite->SetSize(Nu2DVector(6.0f, 2.0f));
    sprite->SetOffset(Nu2DVector(0.5f, -1.0f));
    sprite->SetUVMapping(NuRect(0.1f, 0.2f, 0.3f, 0.4f));
    sprite->SetMaterial(material);

    // 0x3FFFFF covers bits 0 to 21, and the sprite's own part is asked for with the next bit,
    // 0x400000. Without that bit the chunk carries the entity's class ID.
    OXStateChunk* entityOnly = sprite->Save(nullptr, 0x3FFFFF);
    ASSERT_NE(entityOnly, nullptr);
    EXPECT_EQ(entityOnly->GetChunkClassID(), ROX3dEntity::m_ClassID);
    // A chunk returned by Save belongs to the caller and has to be freed here.
    DeleteOXStateChunk(entityOnly);
    OXStateChunk* chunk = sprite->Save(nullptr, 0x400000);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->GetChunkClassID(), ROXSprite3D::m_ClassID);

    ROXSprite3D* loaded = NewSprite();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    // The chunk is freed before the values are read, so the loaded sprite cannot depend on the
    // chunk's memory.
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(loaded->GetMode(), OX_SPRITE3D_YROTATE);
    Nu2DVector size;
    loaded->GetSize(&size);
    EXPECT_FLOAT_EQ(size.x, 6.0f);
    EXPECT_FLOAT_EQ(size.y, 2.0f);
    Nu2DVector offset;
    loaded->GetOffset(&offset);
    EXPECT_FLOAT_EQ(offset.x, 0.5f);
    EXPECT_FLOAT_EQ(offset.y, -1.0f);
    // The box is rebuilt from the loaded size and offset: x from 3 x (0.5 - 1) = -1.5 to 3 x (0.5
    // + 1) = 4.5, and y from 1 x (-1 - 1) = -2 to 0.
    ExpectBox(loaded->GetBoundingBox(1), NuVector(-1.5f, -2.0f, 0.0f), NuVector(4.5f, 0.0f, 0.0f));
    NuRect mapping;
    loaded->GetUVMapping(&mapping);
    EXPECT_FLOAT_EQ(mapping.top, 0.2f);
    EXPECT_FLOAT_EQ(mapping.bottom, 0.4f);
    // The material is restored as a reference to the existing object, not as a copy.
    EXPECT_EQ(loaded->GetMaterial(), static_cast<OXMaterial*>(material));
}

TEST_F(ROXSprite3DTest, LargeBatchesDrawInRunsThatSixteenBitIndicesReach)
{
    // 20,000 sprites of one material: 16,384 in the first draw, the rest in a second.
    ROXMaterial* material = NewMaterial();
    ASSERT_NE(material, nullptr);
    ROXSprite3D* sprite = NewSprite();
    sprite->SetMaterial(material);
    constexpr int Count = 20000;
    // One sprite is enough, because its vertices are written at the moment it is queued and moving
    // it later does not change them.
    for (int index = 0; index < Count; ++index) {
        sprite->SetPosition(static_cast<float>(index), 0.0f, 0.0f);
        sprite->QueueInMaterialBatch();
    }
    m_RenderContext->m_Sprite3DBatches.PushBack(material);
    m_RenderContext->DrawSprite3DBatches();
    ASSERT_EQ(m_Recording->m_Draws.size(), 2u);
    // 16,384 sprites x 4 vertices = 65,536, exactly what indices 0 to 65,535 can reach. The second
    // run has 3,616 sprites, so 14,464 vertices and 21,696 indices.
    const int runs[2] = {16384, Count - 16384};
    for (int draw = 0; draw < 2; ++draw) {
        SCOPED_TRACE(draw);
        const RecordedDraw& recorded = m_Recording->m_Draws[static_cast<size_t>(draw)];
        EXPECT_EQ(recorded.VertexCount, 4 * runs[draw]);
        EXPECT_EQ(recorded.IndexCount, 6 * runs[draw]);
        // Indices count from the start of their own run, so the largest stays below that draw's
        // vertex count.
        EXPECT_LT(*std::max_element(recorded.Indices.begin(), recorded.Indices.end()), recorded.VertexCount);
        // Each run starts at its own first sprite: x = 16,384 x draw - 1 for its corner 0.
        ASSERT_GE(recorded.Positions.size(), 4u);
        EXPECT_FLOAT_EQ(recorded.Positions[0], static_cast<float>(16384 * draw) - 1.0f);
    }
    // The statistics count sprites, not draw calls.
    EXPECT_EQ(m_RenderContext->m_Stats.NbObjectDrawn, Count);
}

TEST_F(ROXSprite3DTest, RayOnARectangleWithoutAreaReadsARealTexel)
{
    // A zero-size rectangle gives its edge as the texture coordinate, never
    // a division of zero by zero.
    ROXSprite3D* sprite = NewSprite();
    ROXMaterial* material = NewMaterial();
    auto* texture = dynamic_cast<ROXTexture*>(m_Context->CreateObject(ROXTexture::m_ClassID, "texture"));
    ASSERT_TRUE(sprite && material && texture);
    ASSERT_TRUE(texture->Create(2, 2, 32));
    // All four texels are opaque, so whichever of them is read gives a hit and the result does not
    // depend on the choice.
    for (int texel = 0; texel < 4; ++texel)
        texture->SetPixel(texel % 2, texel / 2, 0xFFFFFFFF);
    material->SetTexture0(texture);
    material->SetAlphaRef(128);
    sprite->SetMaterial(material);
    sprite->SetSize(Nu2DVector(0.0f, 0.0f));
    const NuVector start(0.0f, 0.0f, -1.0f);
    const NuVector end(0.0f, 0.0f, 1.0f);
    // Each address mode from 1 to 4 handles the coordinate in its own way, so each has to cope
    // with the edge value.
    for (int mode = 1; mode <= 4; ++mode) {
        material->SetTextureAddressMode(mode);
        OXRayIntersectionDesc description;
        EXPECT_EQ(Hit(sprite, start, end, &description), 1) << "mode " << mode;
        // Exact comparison is intended: the edge is handed over without arithmetic, and a NaN
        // would compare unequal and fail.
        EXPECT_EQ(description.U, 0.0f);
        EXPECT_EQ(description.V, 1.0f);
    }
}

TEST_F(ROXSprite3DTest, MaterialOfAnotherClassInTheChunkIsIgnored)
{
    ROXSprite3D* sprite = NewSprite();
    sprite->SetMaterial(NewMaterial());
    OXStateChunk* chunk = sprite->Save(nullptr, 0x400000);
    // The chunk was saved while the id still meant a material. By the time of loading the id has
    // to lead to a texture, so Load must check the class of what it finds.
    TakeOverId(m_Context, sprite->GetMaterial(), [&] { return m_Context->CreateObject(OXCID_TEXTURE); });
    ROXSprite3D* loaded = NewSprite();
    // A material that cannot be used is dropped without failing the load.
    ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    EXPECT_EQ(loaded->GetMaterial(), nullptr);
    DeleteOXStateChunk(chunk);
}

} // namespace

// The three turning modes built with glm from the viewpoint's axes, for
// viewpoints turned at random.
TEST_F(ROXSprite3DTest, ModesMatchTheirGlmConstruction)
{
    ROXSprite3D* sprite = NewSprite();
    ROX3dEntity* viewpoint = ROX3dEntity::Cast(m_Context->CreateObject(ROX3dEntity::m_ClassID));
    ASSERT_TRUE(sprite && viewpoint);
    // A fixed seed gives the same turns on each run with a given standard library, so a failing
    // trial number can be reproduced.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (int trial = 0; trial < 40; ++trial) {
        // The angle is in radians, up to 3 either way, which is about 172 degrees.
        const glm::quat turn =
            glm::angleAxis(value(random) * 3.0f, glm::normalize(glm::vec3(value(random), value(random), value(random) + 0.01f)));
        const glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(value(random), 2.0f, -5.0f)) * glm::mat4_cast(turn);
        NuMatrix viewMatrix;
        // glm stores columns one after the other and NuMatrix stores rows, so the same 16 floats
        // turn glm's axis columns into the axis rows used here, without a transpose.
        std::memcpy(viewMatrix.Data, glm::value_ptr(view), sizeof viewMatrix.Data);
        viewpoint->SetWorldMatrix(viewMatrix);
        const glm::vec3 viewX(view[0]), viewY(view[1]), viewZ(view[2]);
        const glm::vec3 xAxis(1.0f, 0.0f, 0.0f), yAxis(0.0f, 1.0f, 0.0f);
        // X cross the view's Y is perpendicular to X and so lies in the YZ plane. It vanishes when
        // the view's Y runs along X; the fixed straight-down view in the earlier mode test covers
        // that case.
        const glm::vec3 xRotateZ = glm::normalize(glm::cross(xAxis, viewY));
        const glm::vec3 yRotateX = glm::normalize(glm::cross(yAxis, viewZ));
        struct Case {
            int mode;
            glm::vec3 x, y, z;
        };
        // The remaining axis is the cross product of the two known ones, in the order that keeps
        // the frame right-handed: Y = Z x X for XROTATE and Z = X x Y for YROTATE.
        const Case cases[] = {
            {OX_SPRITE3D_BILLBOARD, viewX, viewY, viewZ},
            {OX_SPRITE3D_XROTATE, xAxis, glm::normalize(glm::cross(xRotateZ, xAxis)), xRotateZ},
            {OX_SPRITE3D_YROTATE, yRotateX, yAxis, glm::normalize(glm::cross(yRotateX, yAxis))},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "trial " << trial << " mode " << c.mode);
            // The axes left by the previous case are not reset, so the expected rows hold only if
            // these modes build them from the viewpoint alone.
            sprite->SetPosition(1.0f, 2.0f, 3.0f);
            sprite->SetMode(c.mode);
            sprite->Orient(viewpoint);
            const NuMatrix& world = sprite->GetWorldMatrix();
            ExpectVector(world.GetRow(0), NuVector(c.x.x, c.x.y, c.x.z), 1e-5f);
            ExpectVector(world.GetRow(1), NuVector(c.y.x, c.y.y, c.y.z), 1e-5f);
            ExpectVector(world.GetRow(2), NuVector(c.z.x, c.z.y, c.z.z), 1e-5f);
            ExpectVector(world.GetRow(3), NuVector(1.0f, 2.0f, 3.0f));
        }
    }
}
