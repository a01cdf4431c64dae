// The render-state cache and its remapped states, transforms, lights,
// material, viewport and clip planes.
#include "DX9RasterizerFixture.h"

#include "OXDX9LightAttenuation.h"

#include <cmath>

namespace {

// Checks how the context translates render states, matrices, lights, viewports, materials and clip
// planes on their way to a recording device, and what it keeps for itself. In the cases shown the
// cached record stays as the caller gave it, while the device gets the converted form, so tests
// look at both sides. The 320 x 240 context size is what an empty viewport must expand to, and the
// log is cleared after creation so that counts start from zero.
class OXDX9RasterizerContextStatesTest : public DX9RecordingFixture
{
protected:
    void SetUp() override
    {
        StartRasterizer();
        m_Context = CreateContext(320, 240);
        Log().Clear();
    }

    OXDX9RasterizerContext* m_Context = nullptr;
};

// A default NuMatrix is the identity, and the offsets go into the fourth row, the row-vector
// layout that Direct3D uses.
NuMatrix Translation(float x, float y, float z)
{
    NuMatrix matrix;
    matrix.Data[3][0] = x;
    matrix.Data[3][1] = y;
    matrix.Data[3][2] = z;
    return matrix;
}

// Winding is only stored and takes effect with the next cull mode, so callers have to set
// NU_RS_INVERSEWINDING first and NU_RS_CULLMODE after it. For that reason a repeated cull mode
// must not be dropped as redundant: value 2 gives CW, then CCW once the winding is inverted.
TEST_F(OXDX9RasterizerContextStatesTest, CullModeFollowsTheWinding)
{
    EXPECT_EQ(m_Context->SetRenderState(NU_RS_CULLMODE, 2), 1);
    EXPECT_EQ(Device()->RenderState(D3DRS_CULLMODE), uint32_t{D3DCULL_CW});
    EXPECT_EQ(m_Context->SetRenderState(NU_RS_INVERSEWINDING, 1), 1);
    EXPECT_EQ(Log().Count("SetRenderState", {254}), 0u) << "a pseudo-state of the cache";
    EXPECT_EQ(m_Context->SetRenderState(NU_RS_CULLMODE, 2), 1);
    EXPECT_EQ(Device()->RenderState(D3DRS_CULLMODE), uint32_t{D3DCULL_CCW}) << "reaches the device though cached";
    struct Case {
        uint32_t Value;
        DWORD Normal;
        DWORD Inverted;
    };
    // Only 2 and 3 name a side and swap with the winding. Others, including the out-of-range 9,
    // mean no culling either way.
    const Case cases[] = {{0, D3DCULL_NONE, D3DCULL_NONE}, {1, D3DCULL_NONE, D3DCULL_NONE},
                          {3, D3DCULL_CCW, D3DCULL_CW},    {9, D3DCULL_NONE, D3DCULL_NONE}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Value);
        for (uint32_t inverse : {0u, 1u}) {
            m_Context->SetRenderState(NU_RS_INVERSEWINDING, inverse);
            m_Context->SetRenderState(NU_RS_CULLMODE, test.Value);
            EXPECT_EQ(Device()->RenderState(D3DRS_CULLMODE), inverse ? test.Inverted : test.Normal);
        }
    }
    // Starts at a value that is neither answer, so the 1 left by the last round must really have
    // been written.
    uint32_t winding = 7;
    EXPECT_EQ(m_Context->GetRenderState(NU_RS_INVERSEWINDING, &winding), 1);
    EXPECT_EQ(winding, 1u);
}

TEST_F(OXDX9RasterizerContextStatesTest, CacheAbsorbsRepeatsAndLockedStates)
{
    // Creating the context may already have moved both counters, so the checks are relative to
    // these values.
    const int hits = m_Context->m_RedundantRenderStateChanges;
    const int misses = m_Context->m_AppliedRenderStateChanges;
    EXPECT_EQ(m_Context->SetRenderState(NU_RS_ALPHAREF, 0x40), 1);
    EXPECT_EQ(m_Context->SetRenderState(NU_RS_ALPHAREF, 0x40), 1);
    EXPECT_EQ(Log().Count("SetRenderState", {D3DRS_ALPHAREF}), 1u);
    EXPECT_EQ(m_Context->m_RedundantRenderStateChanges, hits + 1);
    EXPECT_EQ(m_Context->m_AppliedRenderStateChanges, misses + 1);
    // A locked state still answers 1, so callers cannot tell that the device was left alone.
    m_Context->m_StateCache[NU_RS_FOGENABLE].Locked = 1;
    EXPECT_EQ(m_Context->SetRenderState(NU_RS_FOGENABLE, 1), 1);
    EXPECT_EQ(Log().Count("SetRenderState", {D3DRS_FOGENABLE}), 0u);
    EXPECT_EQ(m_Context->SetRenderState(NU_RS_TEXTURETARGET, 5), 1);
    EXPECT_EQ(Log().Count("SetRenderState", {253}), 0u);
    uint32_t value = 0;
    EXPECT_EQ(m_Context->GetRenderState(NU_RS_TEXTURETARGET, &value), 1);
    EXPECT_EQ(value, 5u);
    // The cache has entries 0 to 255; these are the nearest numbers on either side.
    for (int state : {-1, 256}) {
        EXPECT_EQ(m_Context->SetRenderState(state, 1), 0);
        EXPECT_EQ(m_Context->GetRenderState(state, &value), 0);
    }
    EXPECT_EQ(m_Context->GetRenderState(NU_RS_ZENABLE, nullptr), 0);
}

// An answer of 0 does not mean that nothing was written: a state never set still delivers its
// default and only reports that nobody chose it. After the first SetRenderState the answer becomes
// 1.
TEST_F(OXDX9RasterizerContextStatesTest, StateNeverSetReadsItsDefault)
{
    uint32_t value = 0;
    EXPECT_EQ(m_Context->GetRenderState(NU_RS_TEXTUREFACTOR, &value), 0);
    EXPECT_EQ(value, 0xFF000000u);
    EXPECT_EQ(m_Context->GetRenderState(NU_RS_CULLMODE, &value), 0);
    EXPECT_EQ(value, 3u);
    m_Context->SetRenderState(NU_RS_TEXTUREFACTOR, 0x12345678);
    EXPECT_EQ(m_Context->GetRenderState(NU_RS_TEXTUREFACTOR, &value), 1);
    EXPECT_EQ(value, 0x12345678u);
}

TEST_F(OXDX9RasterizerContextStatesTest, DepthBiasBecomesAFractionOfTheDepthRange)
{
    EXPECT_EQ(m_Context->SetRenderState(NU_RS_ZBIAS, 2), 1);
    // Direct3D 9 takes the bias as a float passed by its bit pattern in a DWORD, so the comparison
    // is made on bits. Bias 2 becomes -0.00001, negative to pull the surface towards the viewer.
    EXPECT_EQ(Log().Count("SetRenderState", {D3DRS_DEPTHBIAS, FloatBits(-0.00001f)}), 1u);
    EXPECT_EQ(Log().Count("SetRenderState", {47}), 0u);
    uint32_t value = 0;
    m_Context->GetRenderState(NU_RS_ZBIAS, &value);
    EXPECT_EQ(value, 2u) << "the cache keeps the engine's value";
}

// Only an identity that follows an identity is skipped. Any other matrix clears the transform's
// mark, so the sequence identity, identity, translation, identity gives three calls.
TEST_F(OXDX9RasterizerContextStatesTest, RepeatedIdentityMatricesAreSkipped)
{
    const NuMatrix identity;
    EXPECT_EQ(m_Context->SetTransformMatrix(OX_MATRIX_WORLD, identity), 1);
    EXPECT_EQ(m_Context->SetTransformMatrix(OX_MATRIX_WORLD, identity), 1);
    EXPECT_EQ(Log().Count("SetTransform", {D3DTS_WORLD}), 1u);
    EXPECT_EQ(m_Context->SetTransformMatrix(OX_MATRIX_WORLD, Translation(1, 2, 3)), 1);
    EXPECT_EQ(m_Context->SetTransformMatrix(OX_MATRIX_WORLD, identity), 1);
    EXPECT_EQ(Log().Count("SetTransform", {D3DTS_WORLD}), 3u);
    // Each transform has a bit of its own.
    EXPECT_EQ(m_Context->SetTransformMatrix(OX_MATRIX_TEXTURE0 + 3, identity), 1);
    EXPECT_EQ(m_Context->SetTransformMatrix(OX_MATRIX_TEXTURE0 + 3, identity), 1);
    EXPECT_EQ(m_Context->SetTransformMatrix(OX_MATRIX_VIEW, identity), 1);
    // 19 is D3DTS_TEXTURE0 (16) plus 3. Had the view shared a bit with this texture matrix, its
    // first identity would have been swallowed.
    EXPECT_EQ(Log().Count("SetTransform", {19}), 1u);
    EXPECT_EQ(Log().Count("SetTransform", {D3DTS_VIEW}), 1u);
    EXPECT_EQ(m_Context->SetTransformMatrix(OX_MATRIX_TEXTURE0 + 8, identity), 0);
    EXPECT_EQ(m_Context->SetTransformMatrix(0, identity), 0);
}

TEST_F(OXDX9RasterizerContextStatesTest, TransformsKeepTheWorldViewProduct)
{
    // Both combined matrices are marked valid by hand to see which marks each change removes. The
    // world matrix spoils only the product that contains it, the view matrix spoils both.
    m_Context->m_MatrixValid = OX_MATRIX_WORLDVIEWPROJ_VALID | OX_MATRIX_VIEWPROJ_VALID;
    m_Context->SetTransformMatrix(OX_MATRIX_WORLD, Translation(1, 0, 0));
    EXPECT_EQ(m_Context->m_MatrixValid, uint32_t{OX_MATRIX_VIEWPROJ_VALID});
    m_Context->SetTransformMatrix(OX_MATRIX_VIEW, Translation(0, 0, 10));
    EXPECT_EQ(m_Context->m_MatrixValid, 0u);
    // World moves by (1, 0, 0) and view by (0, 0, 10), so their product has to move by (1, 0, 10).
    EXPECT_FLOAT_EQ(m_Context->m_ModelViewMatrix.Data[3][0], 1.0f);
    EXPECT_FLOAT_EQ(m_Context->m_ModelViewMatrix.Data[3][2], 10.0f);
    D3DMATRIX sent{};
    ASSERT_EQ(Device()->GetTransform(D3DTS_VIEW, &sent), D3D_OK);
    EXPECT_FLOAT_EQ(sent.m[3][2], 10.0f);
}

TEST_F(OXDX9RasterizerContextStatesTest, LightsAreConvertedForTheDevice)
{
    OXLightData spot;
    spot.Type = D3DLIGHT_SPOT;
    // Direct3D allows Phi up to pi and Theta up to Phi. The hot spot of 4 is cut to pi, and the
    // fall-off of 1, now smaller than it, is raised to pi as well.
    spot.HotSpot = 4.0f;
    spot.FallOff = 1.0f;
    spot.Range = 0.0f;
    spot.Attenuation0 = 0.5f;
    EXPECT_EQ(m_Context->SetLight(3, &spot), 1);
    D3DLIGHT9 sent{};
    ASSERT_EQ(Device()->GetLight(3, &sent), D3D_OK);
    EXPECT_FLOAT_EQ(sent.Theta, 3.1415927f);
    EXPECT_FLOAT_EQ(sent.Phi, 3.1415927f);
    EXPECT_EQ(sent.Attenuation0, 1.0f) << "no range: no attenuation";
    EXPECT_EQ(sent.Attenuation1, 0.0f);
    EXPECT_EQ(sent.Attenuation2, 0.0f);
    EXPECT_EQ(m_Context->m_CurrentLightData[3].HotSpot, 4.0f) << "the table keeps the engine's record";

    OXLightData point;
    point.Type = 4;
    point.Range = 10.0f;
    point.Attenuation0 = 0.5f;
    point.Attenuation1 = 0.25f;
    point.Attenuation2 = 0.25f;
    EXPECT_EQ(m_Context->SetLight(127, &point), 1);
    ASSERT_EQ(Device()->GetLight(127, &sent), D3D_OK);
    EXPECT_EQ(sent.Type, D3DLIGHT_POINT);
    // The sum of the factors is 1, so the constant stays 1. The linear one is (0.25 + 2 x 0.25) /
    // 10 = 0.075, and the quadratic one (0.75 x 0.75 + 0.25) / 100 = 0.008125.
    EXPECT_FLOAT_EQ(sent.Attenuation0, 1.0f);
    EXPECT_FLOAT_EQ(sent.Attenuation1, 0.075f);
    EXPECT_FLOAT_EQ(sent.Attenuation2, 0.008125f);

    EXPECT_EQ(m_Context->SetLight(128, &point), 0);
    EXPECT_EQ(m_Context->SetLight(0, nullptr), 0);
    EXPECT_EQ(m_Context->EnableLight(127, 1), 1);
    EXPECT_EQ(m_Context->EnableLight(128, 1), 0);
    BOOL enabled = FALSE;
    Device()->GetLightEnable(127, &enabled);
    EXPECT_EQ(enabled, TRUE);
}

TEST(OXDX9LightAttenuation, FactorsOverTheRange)
{
    struct Case {
        float In[3];
        float Range;
        float Out[3];
    };
    const Case cases[] = {
        {{1.0f, 0.0f, 0.0f}, 100.0f, {1.0f, 0.0f, 0.0f}},
        {{0.0f, 1.0f, 0.0f}, 4.0f, {1.0f, 0.25f, 0.0625f}},
        {{0.0f, 0.0f, 2.0f}, 2.0f, {0.5f, 0.5f, 0.625f}},
        {{0.0f, 0.0f, 0.0f}, 10.0f, {1.0f, 0.0f, 0.0f}},
        {{1.0f, 1.0f, 1.0f}, -1.0f, {1.0f, 0.0f, 0.0f}},
    };
    for (const Case& test : cases) {
        // The factors are converted in place, so they are copied out of the constant table first.
        float constant = test.In[0], linear = test.In[1], quadratic = test.In[2];
        ConvertLightAttenuation(constant, linear, quadratic, test.Range);
        EXPECT_FLOAT_EQ(constant, test.Out[0]);
        EXPECT_FLOAT_EQ(linear, test.Out[1]);
        EXPECT_FLOAT_EQ(quadratic, test.Out[2]);
    }
}

TEST_F(OXDX9RasterizerContextStatesTest, ViewportOfNoSizeCoversTheContextAndDepthsAreOrdered)
{
    OXViewportData viewport;
    viewport.ViewX = 4;
    viewport.ViewY = 8;
    // One empty side is enough to replace both: the height of 50 is given up too, and the device
    // gets 320 x 240 while the origin stays at (4, 8). The depths arrive swapped, because the
    // device needs the smaller one first.
    viewport.ViewWidth = 0;
    viewport.ViewHeight = 50;
    viewport.ViewZMin = 1.0f;
    viewport.ViewZMax = 0.25f;
    EXPECT_EQ(m_Context->SetViewport(&viewport), 1);
    EXPECT_TRUE(Log().Calls().back().Is("SetViewport", {4, 8, 320, 240, FloatBits(0.25f), FloatBits(1.0f)}));
    EXPECT_EQ(m_Context->m_ViewportData.ViewWidth, 0) << "the cache keeps the record as given";
    viewport.ViewWidth = 100;
    EXPECT_EQ(m_Context->SetViewport(&viewport), 1);
    EXPECT_TRUE(Log().Calls().back().Is("SetViewport", {4, 8, 100, 50}));
    EXPECT_EQ(m_Context->SetViewport(nullptr), 0);
}

TEST_F(OXDX9RasterizerContextStatesTest, MaterialAndClipPlanesReachTheDevice)
{
    OXMaterialData material;
    material.Diffuse = NuColor(0.5f, 0.25f, 1.0f, 1.0f);
    material.SpecularPower = 12.0f;
    EXPECT_EQ(m_Context->SetMaterial(&material), 1);
    D3DMATERIAL9 sent{};
    Device()->GetMaterial(&sent);
    EXPECT_EQ(sent.Diffuse.g, 0.25f);
    EXPECT_EQ(sent.Power, 12.0f);
    EXPECT_EQ(m_Context->m_CurrentMaterialData.SpecularPower, 12.0f);
    EXPECT_EQ(m_Context->SetMaterial(nullptr), 0);

    // The plane is read back through the context to show that the values survive the round trip.
    // Indices 0 to 5 are accepted.
    const float plane[4] = {0.0f, 1.0f, 0.0f, -2.0f};
    float read[4] = {};
    EXPECT_EQ(m_Context->SetUserClipPlane(2, plane), 1);
    EXPECT_EQ(m_Context->GetUserClipPlane(2, read), 1);
    EXPECT_EQ(read[3], -2.0f);
    EXPECT_EQ(m_Context->SetUserClipPlane(6, plane), 0) << "the device has six planes";
}

} // namespace
