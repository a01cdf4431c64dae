/*
 * Checks what a rasterizer context does without a real device: caching states, combining matrices,
 * transforming vertices, testing boxes, and managing its tables of buffers and sprites. Small
 * subclasses stand in for the device by storing what they are asked to create or load. The matrix
 * and box tests feed seeded random input to the context and compare the result, mostly bit for
 * bit, with a plain loop, a kernel or a second context. Where a test switches the SIMD back end,
 * it notes the previous override first and puts it back at the end, since the setting is not part
 * of the context.
 */
#include "NuCoreKernels.h"
#include "NuGeometry.h"
#include "NuSIMDBackend.h"
#include "OXRasterizer.h"
#include "OXRasterizerContext.h"
#include "OXRasterizerDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace {

// A context whose device keeps every vertex buffer it is asked for.
class VertexBufferContext : public OXRasterizerContext
{
public:
    using OXRasterizerContext::OXRasterizerContext;

    // Plays the device's part for vertex buffers and refuses other object types, a null
    // description and an index outside the table with 0. An existing entry is deleted and replaced
    // by a heap copy, so the caller's description need not outlive the call. The copy is marked
    // valid, as GetDynamicVertexBuffer's callers expect to find it.
    int CreateObject(int index, uint32_t objectType, void* desc) override
    {
        if (objectType != OX_RASTERIZER_OBJ_VERTEXBUFFER || !desc || index < 0 || index >= m_VertexBuffers.Size())
            return 0;
        ++Created;
        delete m_VertexBuffers[index];
        auto* stored = new OXVertexBufferDesc(*static_cast<OXVertexBufferDesc*>(desc));
        stored->Flags |= OX_BUFFER_VALID;
        m_VertexBuffers[index] = stored;
        return 1;
    }

    // Counts the buffers really made, which is how the tests tell a reused buffer from a new one.
    int Created = 0;
};

// Takes the first driver of a started rasterizer and gives it a VertexBufferContext. The context
// goes into the driver's own list, and the fixture has no code to delete it.
struct OXRasterizerContextTest : ::testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(rasterizer.Start(nullptr), 1);
        driver = rasterizer.GetDriver(0);
        // The capabilities are overwritten so that vertex buffer support does not depend on what
        // the driver reports by itself.
        driver->m_RasterizerCaps = OX_RASTERIZER_VERTEXBUFFERS;
        context = new VertexBufferContext(driver);
        driver->m_Contexts.PushBack(context);
        // The model-view matrix stays zero until a world or view matrix is set.
        context->SetTransformMatrix(OX_MATRIX_WORLD, NuMatrix());
    }

    OXRasterizer rasterizer;
    OXRasterizerDriver* driver = nullptr;
    VertexBufferContext* context = nullptr;
};

// The product element by element, each summed from zero in k order.
NuMatrix PlainProduct(const NuMatrix& first, const NuMatrix& second)
{
    NuMatrix product;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            // Starting from +0 matters for the bit comparison: +0 plus -0 is +0, so four products
            // of -0 sum to +0, while a sum begun with the first product would stay -0. The order
            // of k matters as well, because float addition rounds at each step.
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += first.Data[row][k] * second.Data[k][column];
            product.Data[row][column] = sum;
        }
    return product;
}

} // namespace

TEST_F(OXRasterizerContextTest, RenderStateSetTwiceReachesTheDeviceOnce)
{
    // The first call counts as a change even though 3 is also the default an unset cull mode
    // answers, because the cache does not yet hold a value. The second finds the same value and
    // answers 1 without another change.
    EXPECT_EQ(context->SetRenderState(NU_RS_CULLMODE, 3), 0);
    EXPECT_EQ(context->SetRenderState(NU_RS_CULLMODE, 3), 1);
    EXPECT_EQ(context->m_AppliedRenderStateChanges, 1);
    EXPECT_EQ(context->m_RedundantRenderStateChanges, 1);
    EXPECT_EQ(context->SetRenderState(NU_RS_CULLMODE, 2), 0);
    uint32_t value = 0;
    EXPECT_EQ(context->GetRenderState(NU_RS_CULLMODE, &value), 1);
    EXPECT_EQ(value, 2u);
    // The states run from 0 to 255. Numbers outside that range are turned away with 0 by both the
    // setter and the getter.
    EXPECT_EQ(context->SetRenderState(256, 1), 0);
    EXPECT_EQ(context->SetRenderState(-1, 1), 0);
    EXPECT_EQ(context->GetRenderState(256, &value), 0);
}

TEST_F(OXRasterizerContextTest, LockedStateKeepsItsValue)
{
    ASSERT_EQ(context->SetRenderState(NU_RS_FOGENABLE, 0), 0);
    // A locked state swallows the new value: the setter answers 1, as for a redundant change, the
    // cached 0 stays, and the count of applied changes remains at 1 from the call before the lock.
    context->m_StateCache[NU_RS_FOGENABLE].Locked = 1;
    EXPECT_EQ(context->SetRenderState(NU_RS_FOGENABLE, 1), 1);
    uint32_t value = 5;
    EXPECT_EQ(context->GetRenderState(NU_RS_FOGENABLE, &value), 1);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(context->m_AppliedRenderStateChanges, 1);
}

TEST_F(OXRasterizerContextTest, UnsetStatesAnswerTheirDefaults)
{
    struct Case {
        int state;
        uint32_t expected;
    };
    const Case cases[] = {
        {NU_RS_SHADEMODE, 2},   {NU_RS_CULLMODE, 3},         {NU_RS_SRCBLEND, 2},
        {NU_RS_DESTBLEND, 1},   {NU_RS_ALPHAFUNC, 8},        {NU_RS_STENCILFUNC, 8},
        {NU_RS_STENCILMASK, 0xFFFFFFFF}, {NU_RS_ZENABLE, 1}, {NU_RS_FILLMODE, 3},
        {NU_RS_ZFUNC, 4},       {NU_RS_STENCILPASS, 1},      {NU_RS_TEXTUREFACTOR, 0xFF000000},
        {NU_RS_CLIPPING, 1},    {NU_RS_LIGHTING, 1},         {NU_RS_NORMALIZENORMALS, 1},
        {NU_RS_FOGENABLE, 0},   {NU_RS_WRAP0 + 7, 0},        {NU_RS_INVERSEWINDING, 0},
    };
    for (const Case& c : cases) {
        // The odd starting value shows that the getter really writes the default. Its answer of 0
        // tells the caller that the value was not set by anyone, as opposed to 1 for a cached one.
        uint32_t value = 12345;
        EXPECT_EQ(context->GetRenderState(c.state, &value), 0) << c.state;
        EXPECT_EQ(value, c.expected) << c.state;
    }
}

TEST_F(OXRasterizerContextTest, StagesTellWhatTheyWereLastGiven)
{
    uint32_t value = 77;
    // Unlike an unset render state, an unset stage state has no default: the getter answers 0 and
    // leaves the caller's variable at 77.
    EXPECT_EQ(context->GetTextureStageState(1, NU_TSS_TEXTUREBLENDMODE, &value), 0);
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(context->GetStageTexture(1), -1);
    context->SetTextureStageState(1, NU_TSS_TEXTUREBLENDMODE, 4);
    context->SetTextureStageState(1, NU_TSS_TEXTUREBLENDMODE, 2);
    // The texture comes first and the stage second: texture 5 goes to stage 1, and texture 0 to
    // stage 2. Stage 2 then answers 0, which must stay distinct from the -1 of a stage that was
    // given nothing.
    context->SetTexture(5, 1);
    context->SetTexture(0, 2);
    EXPECT_EQ(context->GetTextureStageState(1, NU_TSS_TEXTUREBLENDMODE, &value), 1);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(context->GetTextureStageState(0, NU_TSS_TEXTUREBLENDMODE, &value), 0);
    EXPECT_EQ(context->GetStageTexture(1), 5);
    EXPECT_EQ(context->GetStageTexture(2), 0);
    // Beyond the stages and states the engine numbers nothing is kept.
    context->SetTextureStageState(OXRasterizerContext::StageCount, 1, 1);
    // NU_TSS_MAXSTATE is itself already out of range, as is StageCount for the stages, so both are
    // bounds and not valid indices.
    context->SetTextureStageState(0, NU_TSS_MAXSTATE, 1);
    EXPECT_EQ(context->GetTextureStageState(OXRasterizerContext::StageCount, 1, &value), 0);
    EXPECT_EQ(context->GetTextureStageState(0, NU_TSS_MAXSTATE, &value), 0);
    EXPECT_EQ(context->GetStageTexture(-1), -1);
}

TEST_F(OXRasterizerContextTest, LightsBeyondTheTableAreIgnored)
{
    OXLightData light;
    light.Range = 12.0f;
    // The base class answers 0 even though it keeps the light, so the return value does not tell
    // whether the data was stored. Index 127 is the last one in the table.
    EXPECT_EQ(context->SetLight(127, &light), 0);
    EXPECT_EQ(context->m_CurrentLightData[127].Range, 12.0f);
    light.Range = 99.0f;
    context->SetLight(128, &light);
    context->SetLight(0, nullptr);
    // Light 0 still has its default range, so neither index 128 nor the null light wrote into the
    // table.
    EXPECT_EQ(context->m_CurrentLightData[0].Range, 5000.0f);
}

TEST_F(OXRasterizerContextTest, WorldAndViewCombineWorldFirst)
{
    NuMatrix world;
    world.SetPosition(NuVector(1.0f, 0.0f, 0.0f));
    NuMatrix view;
    // With row vectors, this view turns x onto y and y onto -x. The order of the product therefore
    // shows: world first takes the origin to (1,0,0) and then (0,1,0), while view first would
    // leave it at (1,0,0).
    view.Data[0][0] = 0.0f;
    view.Data[0][1] = 1.0f;
    view.Data[1][0] = -1.0f;
    view.Data[1][1] = 0.0f;
    context->SetTransformMatrix(OX_MATRIX_WORLD, world);
    context->SetTransformMatrix(OX_MATRIX_VIEW, view);
    // (0,0,0) moves to (1,0,0) in the world, then the view turns it onto y.
    EXPECT_FLOAT_EQ(context->m_ModelViewMatrix.Data[3][0], 0.0f);
    EXPECT_FLOAT_EQ(context->m_ModelViewMatrix.Data[3][1], 1.0f);
    // Setting a matrix updates the model-view product at once but marks the products with the
    // projection stale. TransformVertices below makes the total matrix when it needs it and sets
    // its valid bit.
    EXPECT_EQ(context->m_MatrixValid, 0u);

    float in[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float out[4] = {};
    uint32_t clip = 0;
    OXTransformVertexData data;
    data.InVertices = in;
    data.InStride = 16;
    data.OutVertices = out;
    data.ClipFlags = &clip;
    EXPECT_EQ(context->TransformVertices(1, &data), 1);
    EXPECT_FLOAT_EQ(out[1], 1.0f);
    // The point has y equal to w, exactly on the clip boundary, and that counts as inside.
    EXPECT_EQ(clip, 0u);
    EXPECT_EQ(context->m_MatrixValid & OX_MATRIX_WORLDVIEWPROJ_VALID, OX_MATRIX_WORLDVIEWPROJ_VALID);
}

// The combined matrices are four-column products summed from zero in k
// order: bit for bit the plain loop over elements, signed zeros included.
TEST_F(OXRasterizerContextTest, CombinedMatricesAreThePlainProductsBitForBit)
{
    // A fixed seed makes a failing round come back on the next run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-300.0f, 300.0f);
    // A few entries are exact zeros of either sign, as in projections.
    const auto fill = [&](NuMatrix& matrix) {
        for (auto& row : matrix.Data)
            for (float& entry : row) {
                const unsigned pick = random() % 8;
                entry = pick == 0 ? 0.0f : pick == 1 ? -0.0f : value(random);
            }
    };
    for (int round = 0; round < 200; ++round) {
        NuMatrix world, view, projection;
        fill(world);
        fill(view);
        fill(projection);
        context->SetTransformMatrix(OX_MATRIX_WORLD, world);
        context->SetTransformMatrix(OX_MATRIX_VIEW, view);
        context->SetTransformMatrix(OX_MATRIX_PROJECTION, projection);
        // Both products are stale after the three setters, so both are asked for by their bits
        // before they are read.
        context->UpdateMatrices(OX_MATRIX_WORLDVIEWPROJ_VALID | OX_MATRIX_VIEWPROJ_VALID);
        const NuMatrix total = PlainProduct(context->m_ModelViewMatrix, projection);
        const NuMatrix viewProjection = PlainProduct(view, projection);
        // The entries stay finite, so no NaN can arise and memcmp may be used on the whole matrix.
        // It also tells -0 from +0, which a float comparison would not.
        EXPECT_EQ(std::memcmp(&context->m_TotalMatrix, &total, sizeof total), 0) << round;
        EXPECT_EQ(std::memcmp(&context->m_ViewProjectionMatrix, &viewProjection, sizeof viewProjection), 0) << round;
    }
}

namespace {

// Every element the same bits, but that a NaN need only be a NaN: which NaN
// a sum of two NaNs gives rests on the order in which the compiler puts the
// operands, and differs between builds of the same source.
bool SameBitsOrBothNaN(const NuMatrix& a, const NuMatrix& b)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            const float x = a.Data[row][column];
            const float y = b.Data[row][column];
            if (std::isnan(x) && std::isnan(y))
                continue;
            // The bits are compared rather than the values, since -0 == 0 would hide a wrong sign
            // of zero.
            if (std::memcmp(&x, &y, sizeof x) != 0)
                return false;
        }
    return true;
}

} // namespace

// The model-view matrix is Nu3DMultiplyMatrix's, kept as the oracle: both of
// its ways (two matrices of identity axes add their translations), signed
// zeros, infinities and NaNs, and axes that are identity but for -0 or a NaN.
TEST_F(OXRasterizerContextTest, ModelViewIsTheAffineProductBitForBit)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    const float infinity = std::numeric_limits<float>::infinity();
    const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, infinity, -infinity, std::nanf(""), 1e-40f, 3e38f};
    const auto fill = [&](NuMatrix& matrix) {
        // Kinds 0 and 1 stay general matrices, kind 2 becomes identity axes with a translation,
        // and kind 3 is the same with one element replaced. That aims at both ways of the product
        // and at the test that chooses between them.
        const unsigned kind = random() % 4;
        for (auto& row : matrix.Data)
            for (float& entry : row) {
                const unsigned pick = random() % 10;
                entry = pick < 3 ? special[random() % std::size(special)] : value(random);
            }
        if (kind >= 2) {
            // Identity axes with a translation, now and then spoiled in one element.
            const NuVector position(matrix.Data[3][0], matrix.Data[3][1], matrix.Data[3][2]);
            matrix.SetIdentity();
            matrix.SetPosition(position);
            if (kind == 3) {
                float& spoiled = matrix.Data[random() % 4][random() % 4];
                spoiled = special[random() % std::size(special)];
            }
        }
    };
    int shortcuts = 0;
    for (int round = 0; round < 20000; ++round) {
        NuMatrix world, view;
        fill(world);
        fill(view);
        NuMatrix expected;
        // The view is passed first although the world is applied first to a vertex.
        // ModelViewProduct takes its arguments in the same order.
        Nu3DMultiplyMatrix(expected, view, world);
        NuMatrix product;
        OXRasterizerContext::ModelViewProduct(product, view, world);
        ASSERT_TRUE(SameBitsOrBothNaN(product, expected)) << round;
        // The second comparison goes through the setters, so it also covers the product being
        // remade when the world changes after the view.
        context->SetTransformMatrix(OX_MATRIX_VIEW, view);
        context->SetTransformMatrix(OX_MATRIX_WORLD, world);
        ASSERT_TRUE(SameBitsOrBothNaN(context->m_ModelViewMatrix, expected)) << round;
        // Checks all four columns of the three axis rows and the last element of the translation
        // row. An element of -0 passes because it compares equal to 0, while a NaN compares
        // unequal to everything and fails.
        const auto identityAxes = [](const NuMatrix& m) {
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 4; ++column)
                    if (m.Data[row][column] != (row == column ? 1.0f : 0.0f))
                        return false;
            return m.Data[3][3] == 1.0f;
        };
        shortcuts += identityAxes(view) && identityAxes(world) ? 1 : 0;
    }
    // Kind 2 is drawn for both matrices in about one round of 16, or 1250 of 20000, so the bound
    // of 500 leaves room for chance and still proves that the translation-only case was met often.
    EXPECT_GT(shortcuts, 500);
}

// The four-column products take two rows a vector where the back end
// offers AVX, four columns a vector otherwise: on both, each element is the
// plain loop's (summed from zero in k order), for matrices of signed zeros,
// infinities, NaNs, denormals and the largest floats, through both the box
// test and UpdateMatrices.
TEST_F(OXRasterizerContextTest, CombinedMatricesAreThePlainProductsOnEveryBackEnd)
{
    std::mt19937 random(31);
    std::uniform_real_distribution<float> value(-300.0f, 300.0f);
    const float infinity = std::numeric_limits<float>::infinity();
    const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, infinity, -infinity, std::nanf(""), 1e-40f, 3e38f, -3e38f};
    const auto fill = [&](NuMatrix& matrix) {
        for (auto& row : matrix.Data)
            for (float& entry : row) {
                const unsigned pick = random() % 8;
                entry = pick == 0 ? 0.0f : pick == 1 ? -0.0f : pick == 2 ? special[random() % std::size(special)]
                                                                         : value(random);
            }
    };
    const int previous = NuGetSIMDOverride();
    for (const int backEnd : {NU_SIMD_BACKEND_SSE2, NU_SIMD_BACKEND_AVX}) {
        // The override must be accepted, or the loop would test the wrong kernels without
        // noticing.
        ASSERT_EQ(NuSetSIMDOverride(backEnd), 1);
        const NuBbox box(NuVector(-1.0f, -1.0f, -1.0f), NuVector(1.0f, 1.0f, 1.0f));
        for (int round = 0; round < 5000; ++round) {
            NuMatrix world, view, projection;
            fill(world);
            fill(view);
            fill(projection);
            context->SetTransformMatrix(OX_MATRIX_VIEW, view);
            context->SetTransformMatrix(OX_MATRIX_PROJECTION, projection);
            context->SetTransformMatrix(OX_MATRIX_WORLD, world);
            // Odd rounds let the box test make the products, each call just the one it needs:
            // object space the total matrix, world space the view-projection. Even rounds ask
            // UpdateMatrices for both.
            if (round % 2) {
                context->ComputeBoxVisibility(box, 0);
                context->ComputeBoxVisibility(box, 1);
            } else {
                context->UpdateMatrices(OX_MATRIX_WORLDVIEWPROJ_VALID | OX_MATRIX_VIEWPROJ_VALID);
            }
            // Infinities and NaNs among the entries give NaN sums, so the comparison has to accept
            // one NaN for another.
            ASSERT_TRUE(SameBitsOrBothNaN(context->m_TotalMatrix, PlainProduct(context->m_ModelViewMatrix, projection)))
                << backEnd << " " << round;
            ASSERT_TRUE(SameBitsOrBothNaN(context->m_ViewProjectionMatrix, PlainProduct(view, projection)))
                << backEnd << " " << round;
        }
    }
    // The override outlives the context, so later tests would run on the last back end without
    // this.
    NuSetSIMDOverride(previous);
}

TEST_F(OXRasterizerContextTest, TransformVerticesReportsClipFlagsAndScreenPositions)
{
    OXViewportData viewport{0, 0, 200, 100, 0.0f, 1.0f};
    context->SetViewport(&viewport);
    // With w = 1, a vertex is inside for x and y from -1 to 1 and z from 0 to 1. The first one is
    // inside, the second is too far right, and the third is too far right, below and beyond the
    // far plane.
    const float in[3][4] = {{0.5f, 0.5f, 0.5f, 1.0f}, {2.0f, 0.0f, 0.5f, 1.0f}, {3.0f, -4.0f, 2.0f, 1.0f}};
    float screen[3][4] = {};
    uint32_t clip[3] = {};
    OXTransformVertexData data;
    data.InVertices = const_cast<float*>(&in[0][0]);
    data.InStride = 16;
    data.ScreenVertices = screen;
    data.ClipFlags = clip;
    EXPECT_EQ(context->TransformVertices(3, &data), 1);
    EXPECT_EQ(clip[0], 0u);
    EXPECT_EQ(clip[1], uint32_t(NUCLIP_OUT_RIGHT));
    EXPECT_EQ(clip[2], uint32_t(NUCLIP_OUT_RIGHT | NUCLIP_OUT_BOTTOM | NUCLIP_OUT_FAR));
    // The result holds the flags shared by the whole batch. The first vertex has none, so nothing
    // is left.
    EXPECT_EQ(data.ResultClipFlags, 0u);
    // x = 0.5 maps to (0.5 + 1) / 2 * 200 = 150. Screen y runs downwards, so y = 0.5 maps to (1 -
    // 0.5) / 2 * 100 = 25.
    EXPECT_FLOAT_EQ(screen[0][0], 150.0f);
    EXPECT_FLOAT_EQ(screen[0][1], 25.0f);
    EXPECT_FLOAT_EQ(screen[0][2], 0.5f);
    EXPECT_FLOAT_EQ(screen[0][3], 1.0f);

    data.InVertices = const_cast<float*>(&in[1][0]);
    EXPECT_EQ(context->TransformVertices(2, &data), 1);
    // Without the inside vertex, the remaining two share just the right plane, so a caller could
    // drop the batch as a whole.
    EXPECT_EQ(data.ResultClipFlags, uint32_t(NUCLIP_OUT_RIGHT));
    data.InVertices = nullptr;
    EXPECT_EQ(context->TransformVertices(2, &data), 0);
}

TEST_F(OXRasterizerContextTest, BoxVisibilityTellsOutsidePartlyAndInside)
{
    struct Case {
        NuBbox box;
        int expected;
    };
    // The boxes differ in x alone: -0.5 to 0.5 lies within the limits of ±1, 0.5 to 1.5 crosses
    // the right one, and 2 to 3 is wholly beyond it.
    const Case cases[] = {
        {NuBbox(NuVector(-0.5f, -0.5f, 0.1f), NuVector(0.5f, 0.5f, 0.9f)), 2},
        {NuBbox(NuVector(0.5f, -0.5f, 0.1f), NuVector(1.5f, 0.5f, 0.9f)), 1},
        {NuBbox(NuVector(2.0f, -0.5f, 0.1f), NuVector(3.0f, 0.5f, 0.9f)), 0},
    };
    for (const Case& c : cases) {
        // SetUp left an identity world matrix, so object space and world space must answer alike.
        EXPECT_EQ(context->ComputeBoxVisibility(c.box, 0, nullptr), c.expected);
        EXPECT_EQ(context->ComputeBoxVisibility(c.box, 1, nullptr), c.expected);
    }
}

namespace {

// The box test as UpdateMatrices and the kernel made it before the product
// moved into the test, kept as the oracle.
int BoxVisibilityByUpdateMatrices(OXRasterizerContext& context, const NuBbox& box, int worldSpace, NuRect* extents)
{
    // A box in world space needs just view and projection, while one in object space needs the
    // world matrix too. Asking for one product leaves the other's valid bit alone, which the
    // caller compares.
    const uint32_t wanted = worldSpace ? OX_MATRIX_VIEWPROJ_VALID : OX_MATRIX_WORLDVIEWPROJ_VALID;
    context.UpdateMatrices(wanted);
    const NuMatrix& matrix = worldSpace ? context.m_ViewProjectionMatrix : context.m_TotalMatrix;
    const OXViewportData& viewport = context.m_ViewportData;
    // The rectangle holds edges, not sizes: left, top, right and bottom.
    NuRect screen(static_cast<float>(viewport.ViewX), static_cast<float>(viewport.ViewY),
                  static_cast<float>(viewport.ViewX + viewport.ViewWidth),
                  static_cast<float>(viewport.ViewY + viewport.ViewHeight));
    unsigned orFlags = 0;
    unsigned andFlags = 0;
    NuCoreKernels().TransformBox2D(matrix, box, extents ? &screen : nullptr, extents, orFlags, andFlags);
    // A flag common to all eight corners means the whole box lies beyond one plane: 0, outside. A
    // flag on some corner gives 1, partly inside. Corners beyond different planes also give 1,
    // even if nothing would be visible.
    if (andFlags & NUCLIP_OUT_ALL)
        return 0;
    return (orFlags & NUCLIP_OUT_ALL) ? 1 : 2;
}

// A perspective of the given horizontal scale: corners behind the eye have
// w < 0.
NuMatrix Perspective(float scaleX)
{
    NuMatrix projection;
    projection.Data[0][0] = scaleX;
    projection.Data[1][1] = 1.3f;
    projection.Data[2][2] = 1.0f;
    // With this 1 and the 0 at the last element, w becomes the vertex's own z. A corner at z = -2
    // gets w = -2, and z = 0.5 gives a clip z of 0, the near plane.
    projection.Data[2][3] = 1.0f;
    projection.Data[3][2] = -0.5f;
    projection.Data[3][3] = 0.0f;
    return projection;
}

// A box from a corner entry draws, its sides 2 give or take 6; now and
// then flat, or inverted along y.
template <class Entry>
NuBbox RandomBox(std::mt19937& random, std::uniform_real_distribution<float>& value, const Entry& entry)
{
    NuVector minimum(entry(), entry(), entry());
    // Where the values run from -6 to 6, as in the tests using this, sides run from -4 to 8, so a
    // box can also come out inverted along x or z.
    NuVector maximum = minimum + NuVector(value(random) + 2.0f, value(random) + 2.0f, value(random) + 2.0f);
    if (random() % 6 == 0)
        maximum.z = minimum.z;
    if (random() % 40 == 0)
        maximum.y = minimum.y - 1.0f;
    return NuBbox(minimum, maximum);
}

} // namespace

// Two contexts given the same calls, one answering its box tests itself and
// one through the oracle: the same answers, extents, derived matrices and
// valid bits, over world and object space, with and without extents, tests
// repeated on valid matrices and after each kind of matrix change, and
// matrices and boxes of signed zeros, infinities and NaNs.
TEST_F(OXRasterizerContextTest, BoxVisibilityGivesWhatUpdateMatricesAndTheKernelGave)
{
    // A plain context on the same driver serves as the second one. Its world matrix is set as in
    // SetUp, so both start from the same model-view matrix.
    OXRasterizerContext oracle(driver);
    oracle.SetTransformMatrix(OX_MATRIX_WORLD, NuMatrix());
    std::mt19937 random(23);
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    const float infinity = std::numeric_limits<float>::infinity();
    const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, infinity, -infinity, std::nanf(""), 1e-40f, 3e38f};
    const auto entry = [&] {
        return random() % 16 == 0 ? special[random() % std::size(special)] : value(random);
    };
    const auto fill = [&](NuMatrix& matrix) {
        for (auto& row : matrix.Data)
            for (float& element : row)
                element = entry();
    };
    OXViewportData viewport;
    viewport.ViewX = 8;
    viewport.ViewY = 4;
    viewport.ViewWidth = 640;
    viewport.ViewHeight = 480;
    context->SetViewport(&viewport);
    oracle.SetViewport(&viewport);
    int answers[3] = {};
    for (int round = 0; round < 20000; ++round) {
        // 0, 1 and 2 change the world, view or projection matrix. 3 and 4 change nothing, so about
        // two rounds in five test again on matrices left from earlier.
        const int change = static_cast<int>(random() % 5);
        if (change < 3) {
            NuMatrix matrix;
            fill(matrix);
            const int type = change == 0 ? OX_MATRIX_WORLD : change == 1 ? OX_MATRIX_VIEW : OX_MATRIX_PROJECTION;
            context->SetTransformMatrix(type, matrix);
            oracle.SetTransformMatrix(type, matrix);
        }
        NuVector minimum(entry(), entry(), entry());
        NuVector maximum = minimum + NuVector(value(random) + 1.0f, value(random) + 1.0f, value(random) + 1.0f);
        if (random() % 6 == 0)
            maximum.z = minimum.z;
        const NuBbox box(minimum, maximum);
        const int worldSpace = static_cast<int>(random() % 2);
        const bool withExtents = random() % 4 != 0;
        // Both rectangles start with the same recognisable values, so the comparison also catches
        // a write where the other side leaves the extents alone.
        NuRect extents(1.0f, 2.0f, 3.0f, 4.0f);
        NuRect expectedExtents = extents;
        const int answer = context->ComputeBoxVisibility(box, worldSpace, withExtents ? &extents : nullptr);
        const int expected =
            BoxVisibilityByUpdateMatrices(oracle, box, worldSpace, withExtents ? &expectedExtents : nullptr);
        ASSERT_EQ(answer, expected) << round;
        ASSERT_EQ(std::memcmp(&extents, &expectedExtents, sizeof extents), 0) << round;
        // The valid bits must agree as well: a box test that made a product without marking it, or
        // marked one it did not make, would mislead later calls.
        ASSERT_EQ(context->m_MatrixValid, oracle.m_MatrixValid) << round;
        const uint32_t valid = oracle.m_MatrixValid;
        // A product is compared just while its bit is set, since a stale one may hold anything.
        if (valid & OX_MATRIX_WORLDVIEWPROJ_VALID) {
            ASSERT_EQ(std::memcmp(&context->m_TotalMatrix, &oracle.m_TotalMatrix, sizeof(NuMatrix)), 0) << round;
        }
        if (valid & OX_MATRIX_VIEWPROJ_VALID) {
            ASSERT_EQ(std::memcmp(&context->m_ViewProjectionMatrix, &oracle.m_ViewProjectionMatrix, sizeof(NuMatrix)),
                      0)
                << round;
        }
        ++answers[answer];
    }
    // The three bounds make sure that the random input reached each answer often enough. Inside is
    // the rarest, so it has the lowest bound.
    EXPECT_GT(answers[0], 1000);
    EXPECT_GT(answers[1], 1000);
    EXPECT_GT(answers[2], 200);
}

// On each back end the box test answers as the current kernel table's
// TransformBox2D would (AVX making all eight corners at once where the
// vector kernels are current): the same answer and the same extents to the
// bit, over boxes flat, inverted, reaching behind the eye, of NaN, infinite
// and huge bounds, projections that put corners at w of either sign and of
// 0, and viewports of every kind, with and without extents.
TEST_F(OXRasterizerContextTest, BoxVisibilityAnswersAsTheKernelOnEveryBackEnd)
{
    std::mt19937 random(41);
    std::uniform_real_distribution<float> value(-6.0f, 6.0f);
    const float infinity = std::numeric_limits<float>::infinity();
    const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, infinity, -infinity, std::nanf(""), 1e-40f, 3e38f, -3e38f};
    const auto entry = [&] { return random() % 24 == 0 ? special[random() % std::size(special)] : value(random); };
    const int previous = NuGetSIMDOverride();
    for (const int backEnd : {NU_SIMD_BACKEND_NONE, NU_SIMD_BACKEND_SSE2, NU_SIMD_BACKEND_AVX}) {
        ASSERT_EQ(NuSetSIMDOverride(backEnd), 1);
        int answers[3] = {};
        int widened = 0;
        for (int round = 0; round < 20000; ++round) {
            // View, projection and viewport stay for eight rounds while the world changes in each.
            // The view-projection product can thus be reused between world-space tests, and the
            // total matrix has to follow the world.
            if (round % 8 == 0) {
                NuMatrix view;
                NuMatrix projection;
                for (auto& row : view.Data)
                    for (float& element : row)
                        element = entry();
                // A perspective now and then: corners behind the eye have w < 0.
                if (random() % 2) {
                    // The horizontal scale lies between 0.4 and 1.6, as value draws from -6 to 6.
                    projection = Perspective(1.0f + value(random) * 0.1f);
                } else {
                    for (auto& row : projection.Data)
                        for (float& element : row)
                            element = entry();
                }
                context->SetTransformMatrix(OX_MATRIX_VIEW, view);
                context->SetTransformMatrix(OX_MATRIX_PROJECTION, projection);
                OXViewportData viewport;
                viewport.ViewX = static_cast<int>(random() % 64) - 16;
                viewport.ViewY = static_cast<int>(random() % 64);
                // Now and then the viewport has no width, so its left and right edges coincide.
                // The x offset above may also be negative, down to -16.
                viewport.ViewWidth = random() % 10 == 0 ? 0 : 1 + static_cast<int>(random() % 1024);
                viewport.ViewHeight = 1 + static_cast<int>(random() % 768);
                context->SetViewport(&viewport);
            }
            NuMatrix world;
            world.SetPosition(NuVector(entry(), entry(), entry()));
            // Two worlds in three keep identity axes and just move the box. The others get random
            // axes, which may hold infinities and NaNs.
            if (random() % 3 == 0)
                for (int row = 0; row < 3; ++row)
                    for (int column = 0; column < 3; ++column)
                        world.Data[row][column] = entry();
            context->SetTransformMatrix(OX_MATRIX_WORLD, world);
            const NuBbox box = RandomBox(random, value, entry);
            const int worldSpace = static_cast<int>(random() % 2);
            const bool withExtents = random() % 4 != 0;
            NuRect extents(1.0f, 2.0f, 3.0f, 4.0f);
            const int answer = context->ComputeBoxVisibility(box, worldSpace, withExtents ? &extents : nullptr);
            // The reference is taken after the call, because the box test itself brings the
            // product up to date.
            const NuMatrix& matrix = worldSpace ? context->m_ViewProjectionMatrix : context->m_TotalMatrix;
            const OXViewportData& viewport = context->m_ViewportData;
            const NuRect screen(static_cast<float>(viewport.ViewX), static_cast<float>(viewport.ViewY),
                                static_cast<float>(viewport.ViewX + viewport.ViewWidth),
                                static_cast<float>(viewport.ViewY + viewport.ViewHeight));
            NuRect expectedExtents(1.0f, 2.0f, 3.0f, 4.0f);
            unsigned orFlags = 0;
            unsigned andFlags = 0;
            // The kernel works on the matrix the context made, so this comparison is about the box
            // test alone. A wrong product would not show here; the plain-product test looks for
            // that.
            NuCoreKernels().TransformBox2D(matrix, box, withExtents ? &screen : nullptr,
                                           withExtents ? &expectedExtents : nullptr, orFlags, andFlags);
            const int expected = (andFlags & NUCLIP_OUT_ALL) ? 0 : (orFlags & NUCLIP_OUT_ALL) ? 1 : 2;
            ASSERT_EQ(answer, expected) << backEnd << " " << round;
            ASSERT_EQ(std::memcmp(&extents, &expectedExtents, sizeof extents), 0)
                << backEnd << " " << round << ": " << extents.left << " " << extents.top << " " << extents.right
                << " " << extents.bottom << " against " << expectedExtents.left << " " << expectedExtents.top << " "
                << expectedExtents.right << " " << expectedExtents.bottom;
            ++answers[answer];
            // Counts the boxes that have a corner beyond the near plane, are not rejected as a
            // whole, and had extents asked for. Their extents cannot simply come from projecting
            // every corner, so the test insists on meeting enough of them.
            widened += withExtents && (orFlags & NUCLIP_OUT_NEAR) && !(andFlags & NUCLIP_OUT_ALL) ? 1 : 0;
        }
        EXPECT_GT(answers[0], 1000) << backEnd;
        EXPECT_GT(answers[1], 1000) << backEnd;
        EXPECT_GT(answers[2], 200) << backEnd;
        EXPECT_GT(widened, 200) << backEnd;
    }
    NuSetSIMDOverride(previous);
}

// The world matrix sent and the box tested in one call leave what the two
// calls leave, on every back end: the answer, the extents and every matrix
// to the bit, and the same valid products; only the class's own way takes it.
TEST_F(OXRasterizerContextTest, WorldSentAndBoxTestedInOneCallLeaveWhatTheTwoCallsLeave)
{
    // VertexBufferContext overrides nothing but CreateObject and still answers false, so a derived
    // context has to be driven through the two separate calls.
    EXPECT_FALSE(context->TakesOwnWorldBoxTest());
    OXRasterizerContext own(driver);
    EXPECT_TRUE(own.TakesOwnWorldBoxTest());
    std::mt19937 random(53);
    std::uniform_real_distribution<float> value(-6.0f, 6.0f);
    const float infinity = std::numeric_limits<float>::infinity();
    const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, infinity, -infinity, std::nanf(""), 1e-40f, 3e38f, -3e38f};
    const auto entry = [&] { return random() % 24 == 0 ? special[random() % std::size(special)] : value(random); };
    // Makes a matrix fit for the product that merely adds translations. The -0 lands on one of
    // twelve places: on the nine off the diagonal it still equals 0, and on the three diagonal
    // ones it takes the place of the 1, which makes the matrix a general one.
    const auto identityAxes = [&](NuMatrix& matrix) {
        matrix.SetIdentity();
        matrix.SetPosition(NuVector(entry(), entry(), entry()));
        // Now and then an axis element that compares equal to the identity's.
        if (random() % 4 == 0)
            matrix.Data[random() % 3][random() % 4] = -0.0f;
    };
    const int previous = NuGetSIMDOverride();
    for (const int backEnd : {NU_SIMD_BACKEND_NONE, NU_SIMD_BACKEND_SSE2, NU_SIMD_BACKEND_AVX}) {
        ASSERT_EQ(NuSetSIMDOverride(backEnd), 1);
        // Both contexts are made anew for each back end, so no product made by the previous one is
        // carried over.
        OXRasterizerContext twoCalls(driver);
        OXRasterizerContext oneCall(driver);
        int answers[3] = {};
        for (int round = 0; round < 12000; ++round) {
            if (round % 16 == 0) {
                NuMatrix view;
                if (random() % 3 == 0) {
                    identityAxes(view);
                } else {
                    for (auto& row : view.Data)
                        for (float& element : row)
                            element = entry();
                }
                NuMatrix projection = Perspective(1.0f + value(random) * 0.1f);
                // Normally w equals z under this projection. With the last element replaced, w
                // becomes z plus that element, so corners in front of the eye can have a negative
                // w too.
                if (random() % 4 == 0)
                    projection.Data[3][3] = entry();
                OXViewportData viewport;
                viewport.ViewX = static_cast<int>(random() % 64) - 16;
                viewport.ViewY = static_cast<int>(random() % 64);
                viewport.ViewWidth = 1 + static_cast<int>(random() % 1024);
                viewport.ViewHeight = 1 + static_cast<int>(random() % 768);
                // The products valid or not beforehand.
                const bool updated = random() % 2 != 0;
                // Both contexts get the same calls in the same order, so any later difference
                // comes from the call under test.
                for (OXRasterizerContext* target : {&twoCalls, &oneCall}) {
                    target->SetTransformMatrix(OX_MATRIX_VIEW, view);
                    target->SetTransformMatrix(OX_MATRIX_PROJECTION, projection);
                    target->SetViewport(&viewport);
                    // Half of the time both products are valid before the world is sent. The
                    // single call must then drop the old total matrix just as the setter does, and
                    // keep the view-projection valid.
                    if (updated)
                        target->UpdateMatrices(OX_MATRIX_WORLDVIEWPROJ_VALID | OX_MATRIX_VIEWPROJ_VALID);
                }
            }
            NuMatrix world;
            // Half of the worlds have identity axes. Together with the views of that kind, they
            // reach both ways of making the model-view matrix.
            if (random() % 2) {
                identityAxes(world);
            } else {
                for (auto& row : world.Data)
                    for (float& element : row)
                        element = entry();
            }
            const NuBbox box = RandomBox(random, value, entry);
            const bool withExtents = random() % 4 != 0;
            NuRect twoExtents(1.0f, 2.0f, 3.0f, 4.0f);
            NuRect oneExtents = twoExtents;
            // The reference is the plain pair of calls, in object space, since a world-space test
            // would not use the matrix just sent.
            twoCalls.SetTransformMatrix(OX_MATRIX_WORLD, world);
            const int expected = twoCalls.ComputeBoxVisibility(box, 0, withExtents ? &twoExtents : nullptr);
            const int answer =
                oneCall.SendWorldAndComputeBoxVisibility(world, box, withExtents ? &oneExtents : nullptr);
            ASSERT_EQ(answer, expected) << backEnd << " " << round;
            ASSERT_EQ(std::memcmp(&oneExtents, &twoExtents, sizeof oneExtents), 0) << backEnd << " " << round;
            // The world matrix is merely stored, so even its NaNs must keep their bits. The
            // products below are computed and may differ in which NaN they hold.
            ASSERT_EQ(std::memcmp(&oneCall.m_WorldMatrix, &twoCalls.m_WorldMatrix, sizeof(NuMatrix)), 0)
                << backEnd << " " << round;
            ASSERT_TRUE(SameBitsOrBothNaN(oneCall.m_ModelViewMatrix, twoCalls.m_ModelViewMatrix))
                << backEnd << " " << round;
            ASSERT_TRUE(SameBitsOrBothNaN(oneCall.m_TotalMatrix, twoCalls.m_TotalMatrix)) << backEnd << " " << round;
            // Equal bits mean that a later call on either context remakes the same products.
            ASSERT_EQ(oneCall.m_MatrixValid, twoCalls.m_MatrixValid) << backEnd << " " << round;
            ++answers[answer];
        }
        EXPECT_GT(answers[0], 500) << backEnd;
        EXPECT_GT(answers[1], 500) << backEnd;
        EXPECT_GT(answers[2], 200) << backEnd;
    }
    NuSetSIMDOverride(previous);
}

TEST_F(OXRasterizerContextTest, DynamicVertexBufferIsReusedUntilItIsTooSmall)
{
    // The arguments are the format, the number of vertices, the size of one vertex in bytes and
    // whether the buffer is for clipping.
    const int slot = context->GetDynamicVertexBuffer(NU_VF_POSITIONRHW | NU_VF_DIFFUSE, 10, 20, 0);
    EXPECT_EQ(slot, 4);
    const OXVertexBufferDesc* desc = context->GetVertexBufferData(slot);
    ASSERT_NE(desc, nullptr);
    // Small requests are rounded up to 4096 vertices, so the request for exactly 4096 below still
    // fits and makes no new buffer.
    EXPECT_EQ(desc->MaxVertexCount, 4096u);
    EXPECT_EQ(desc->Flags, uint32_t(OX_BUFFER_VALID | OX_BUFFER_WRITEONLY | OX_BUFFER_DYNAMIC));
    EXPECT_EQ(desc->CurrentVCount, 0u);
    EXPECT_EQ(context->GetDynamicVertexBuffer(NU_VF_POSITIONRHW | NU_VF_DIFFUSE, 4096, 20, 0), slot);
    EXPECT_EQ(context->Created, 1);

    EXPECT_EQ(context->GetDynamicVertexBuffer(NU_VF_POSITIONRHW | NU_VF_DIFFUSE, 5000, 20, 0), slot);
    EXPECT_EQ(context->Created, 2);
    // A larger request replaces the buffer in the same slot, with 100 vertices to spare beyond the
    // 5000 asked for.
    EXPECT_EQ(context->GetVertexBufferData(slot)->MaxVertexCount, 5100u);

    const int clipped = context->GetDynamicVertexBuffer(NU_VF_POSITIONRHW | NU_VF_DIFFUSE, 10, 20, 1);
    // Clipping adds 128 to the slot, so clipped and unclipped drawing of one format have separate
    // buffers and do not replace each other's.
    EXPECT_EQ(clipped, 4 + 128);
    EXPECT_EQ(context->GetVertexBufferData(clipped)->Flags,
              uint32_t(OX_BUFFER_VALID | OX_BUFFER_WRITEONLY | OX_BUFFER_DYNAMIC | OX_BUFFER_DOCLIP));
}

TEST_F(OXRasterizerContextTest, DynamicSlotsPackFormatAndClipping)
{
    struct Case {
        uint32_t format;
        uint32_t clip;
        int slot;
    };
    // A slot is the sum of the format's packed bits and the clip bit, plus 1. Position with normal
    // and one texture set gives 4 + 8 + 1 = 13. In the last case 0x800 contributes 8 << 3 = 64, so
    // the slot is 1 + 2 + 4 + 64 + 128 + 1 = 200.
    const Case cases[] = {
        {NU_VF_POSITION, 0, 1},
        {NU_VF_POSITIONRHW, 0, 2},
        {NU_VF_POSITION | NU_VF_NORMAL | NU_VF_TEX1, 0, 1 + 4 + 8},
        {NU_VF_POSITIONRHW | NU_VF_DIFFUSE | NU_VF_SPECULAR | 0x800, 1, (1 | 2 | 4 | 8 << 3 | 128) + 1},
    };
    for (const Case& c : cases) {
        const int slot = context->GetDynamicVertexBuffer(static_cast<NU_VERTEX_FORMAT>(c.format), 1, 32, c.clip);
        EXPECT_EQ(slot, c.slot) << c.format;
        EXPECT_LT(slot, 256);
    }
}

TEST_F(OXRasterizerContextTest, SharedSlotWithAnotherLayoutIsMadeAnew)
{
    const int normal = context->GetDynamicVertexBuffer(NU_VF_POSITION | NU_VF_NORMAL, 10, 24, 0);
    const int specular = context->GetDynamicVertexBuffer(NU_VF_POSITION | NU_VF_SPECULAR, 10, 16, 0);
    // Normal and specular share the bit worth 4, so both formats land in slot 5. The packing is
    // thus not unique, and the buffer found there has to be checked against the layout asked for.
    EXPECT_EQ(normal, specular);
    // A buffer laid out for 24 bytes a vertex cannot serve vertices of 16, so the second request
    // makes a new one even though 10 vertices would fit.
    EXPECT_EQ(context->Created, 2);
    EXPECT_EQ(context->GetVertexBufferData(specular)->VertexSize, 16u);
}

TEST_F(OXRasterizerContextTest, FlushAndDeleteEmptyTheTables)
{
    context->GetDynamicVertexBuffer(NU_VF_POSITION, 10, 12, 0);
    EXPECT_NE(context->GetVertexBufferData(1), nullptr);
    EXPECT_EQ(context->DeleteObject(1, OX_RASTERIZER_OBJ_VERTEXBUFFER), 1);
    // A deleted entry reads as null, so a caller has to check the description before using a slot
    // it remembers.
    EXPECT_EQ(context->GetVertexBufferData(1), nullptr);
    // Both an object type of 3 and an index beyond the table are answered with 0 and leave the
    // tables as they are.
    EXPECT_EQ(context->DeleteObject(1, 3), 0);
    EXPECT_EQ(context->DeleteObject(100000, OX_RASTERIZER_OBJ_TEXTURE), 0);
    context->GetDynamicVertexBuffer(NU_VF_POSITION, 10, 12, 0);
    // Flushing works on one type at a time: emptying the textures leaves the vertex buffer just
    // made in slot 1.
    EXPECT_EQ(context->FlushObjects(OX_RASTERIZER_OBJ_TEXTURE), 1);
    EXPECT_NE(context->GetVertexBufferData(1), nullptr);
    EXPECT_EQ(context->FlushObjects(OX_RASTERIZER_OBJ_VERTEXBUFFER), 1);
    EXPECT_EQ(context->GetVertexBufferData(1), nullptr);
}

namespace {

// Keeps each upload for the test to look at, in the order the tiles are sent.
class TextureRecordingContext : public OXRasterizerContext
{
public:
    using OXRasterizerContext::OXRasterizerContext;
    int LoadTexture(int texture, const NuImageDescEx& surface, int mipLevel) override
    {
        // The pixels are copied, since the surface is just lent for the call. Its size is pitch
        // times height, so padding within a row is included.
        Loaded.push_back({texture, surface.Width, surface.Height, surface.BytesPerLine, mipLevel,
                          std::vector<uint8_t>(surface.Image, surface.Image + surface.BytesPerLine * surface.Height)});
        return 1;
    }
    struct Load {
        int texture, width, height, pitch, mip;
        std::vector<uint8_t> pixels;
    };
    std::vector<Load> Loaded;
};

} // namespace

TEST(OXRasterizerContextSpriteTest, LoadSpriteUploadsEachTilePadded)
{
    OXRasterizer rasterizer;
    ASSERT_EQ(rasterizer.Start(nullptr), 1);
    TextureRecordingContext context(rasterizer.GetDriver(0));
    NuImageDescEx image;
    NuPixelFormat2ImageDesc(_32_ARGB8888, image);
    std::vector<uint32_t> pixels(3 * 2);
    // Pixels are numbered from 1, so that 0 can mean padding: the rows are 1 2 3 and 4 5 6.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint32_t>(i + 1);
    image.Width = 3;
    image.Height = 2;
    image.BytesPerLine = 12;
    image.Image = reinterpret_cast<uint8_t*>(pixels.data());
    // Slot 5 has no sprite description yet, and LoadSprite answers 0 without one.
    EXPECT_EQ(context.LoadSprite(5, image), 0);

    auto* sprite = new OXSpriteDesc;
    // A tile names its texture, its position in the image, the size it covers there and the size
    // of its texture. Texture 7 takes the left 2 × 2 pixels, and texture 8 the last column, 1
    // pixel wide in a texture of 2 × 2.
    sprite->Tiles.PushBack(OXSpriteTile{7, 0, 0, 2, 2, 2, 2});
    sprite->Tiles.PushBack(OXSpriteTile{8, 2, 0, 1, 2, 2, 2});
    context.m_Sprites[5] = sprite;
    EXPECT_EQ(context.LoadSprite(5, image), 1);
    ASSERT_EQ(context.Loaded.size(), 2u);
    EXPECT_EQ(context.Loaded[1].texture, 8);
    // The pitch is the texture's, 2 texels of 4 bytes, not the image's 12.
    EXPECT_EQ(context.Loaded[1].pitch, 8);
    EXPECT_EQ(context.Loaded[1].mip, -1);
    const uint32_t* second = reinterpret_cast<const uint32_t*>(context.Loaded[1].pixels.data());
    // Each row of the second tile holds one image pixel and one of padding: 3 0, then 6 0.
    EXPECT_EQ(second[0], 3u);
    EXPECT_EQ(second[1], 0u);
    EXPECT_EQ(second[2], 6u);
    EXPECT_EQ(second[3], 0u);
    const uint32_t* first = reinterpret_cast<const uint32_t*>(context.Loaded[0].pixels.data());
    EXPECT_EQ(first[0], 1u);
    // The first tile is full and holds 1 2, then 4 5. The jump from 2 to 4 shows that the copy
    // steps through the image by the image's own pitch.
    EXPECT_EQ(first[3], 5u);
}

TEST(OXRasterizerContextSpriteTest, TileBeyondTheImageCopiesOnlyWhatExists)
{
    OXRasterizer rasterizer;
    ASSERT_EQ(rasterizer.Start(nullptr), 1);
    TextureRecordingContext context(rasterizer.GetDriver(0));
    NuImageDescEx image;
    NuPixelFormat2ImageDesc(_32_ARGB8888, image);
    uint32_t pixels[4] = {1, 2, 3, 4};
    image.Width = 2;
    image.Height = 2;
    image.BytesPerLine = 8;
    image.Image = reinterpret_cast<uint8_t*>(pixels);
    auto* sprite = new OXSpriteDesc;
    // The tile starts at the last pixel of a 2 × 2 image but claims 4 × 4, so the copy has to be
    // cut to 1 × 1 or it would read past the pixels.
    sprite->Tiles.PushBack(OXSpriteTile{7, 1, 1, 4, 4, 4, 4});
    context.m_Sprites[1] = sprite;
    EXPECT_EQ(context.LoadSprite(1, image), 1);
    ASSERT_EQ(context.Loaded.size(), 1u);
    const uint32_t* texels = reinterpret_cast<const uint32_t*>(context.Loaded[0].pixels.data());
    // Just pixel 4 exists within the tile. Texel 1 lies to its right and texel 4 begins the next
    // row of the 4 wide texture, and both are zero padding.
    EXPECT_EQ(texels[0], 4u);
    EXPECT_EQ(texels[1], 0u);
    EXPECT_EQ(texels[4], 0u);
}
