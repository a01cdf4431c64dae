// Vertex and pixel shaders: code copies, creation, selection and constants.
#include "DX9RasterizerFixture.h"

#include "OXDX9PixelShaderDesc.h"
#include "OXDX9VertexShaderDesc.h"

#include <cstring>

namespace {

// Checks how a context stores shader code, hands it to the device, switches between shaders and
// guards the constant registers. A test first calls StartWithShaders, since nothing is started
// before it, and so decides whether the adapter offers shaders. Descriptors built from m_Code then
// go through CreateObject into the context's tables, from which the setters pick by index, zero
// meaning no shader. Return values show what was accepted, and the log shows what reached the
// device.
class OXDX9RasterizerContextShadersTest : public DX9RecordingFixture
{
protected:
    // Shaders are created only where the adapter has a shader version.
    void StartWithShaders(bool offered)
    {
        // The versions have to be in the adapter's caps before the rasterizer and context are
        // started from them.
        if (offered) {
            m_Adapters[0].Caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
            m_Adapters[0].Caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
        }
        StartRasterizer();
        m_Context = CreateContext();
        Log().Clear();
    }
    OXVertexShaderDesc VertexCode()
    {
        OXVertexShaderDesc desc;
        // The descriptor borrows the fixture's array, so it may be used for as long as the test
        // runs.
        desc.Function = m_Code;
        desc.FunctionSize = sizeof(m_Code);
        return desc;
    }

    // Four words, so FunctionSize is 16 bytes. The pixel shader descriptors point at the same
    // array.
    uint32_t m_Code[4] = {0xFFFE0101, 0x1F, 0x80000000, 0x0000FFFF};
    OXDX9RasterizerContext* m_Context = nullptr;
};

TEST_F(OXDX9RasterizerContextShadersTest, CodeIsCopiedInWholeWords)
{
    StartWithShaders(true);
    // Ten bytes do not fill whole words: they take three, and the last two bytes of the third are
    // padding.
    const uint8_t code[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    uint32_t aligned[3] = {};
    std::memcpy(aligned, code, sizeof(code));
    OXVertexShaderDesc desc;
    desc.Function = aligned;
    desc.FunctionSize = sizeof(code);
    ASSERT_EQ(m_Context->CreateObject(1, OX_RASTERIZER_OBJ_VERTEXSHADER, &desc), 1);
    auto* stored = static_cast<OXDX9VertexShaderDesc*>(m_Context->m_VertexShaders[1]);
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored->Function, aligned) << "a copy of its own";
    // The size stays as given and is not rounded up to the 12 bytes that hold it.
    EXPECT_EQ(stored->FunctionSize, 10u);
    EXPECT_EQ(stored->Owner, m_Context);
    const uint8_t* copy = reinterpret_cast<const uint8_t*>(stored->Function);
    EXPECT_EQ(std::memcmp(copy, code, sizeof(code)), 0);
    EXPECT_EQ(copy[10], 0) << "the rest of the last word";
    EXPECT_EQ(copy[11], 0);
}

TEST_F(OXDX9RasterizerContextShadersTest, RepeatedSelectionReachesTheDeviceOnce)
{
    StartWithShaders(true);
    OXVertexShaderDesc vertex = VertexCode();
    OXPixelShaderDesc pixel;
    pixel.Function = m_Code;
    pixel.FunctionSize = sizeof(m_Code);
    ASSERT_EQ(m_Context->CreateObject(2, OX_RASTERIZER_OBJ_VERTEXSHADER, &vertex), 1);
    ASSERT_EQ(m_Context->CreateObject(2, OX_RASTERIZER_OBJ_PIXELSHADER, &pixel), 1);
    // The second pass selects what is already current, so the context answers 1 without a device
    // call.
    for (int repeat = 0; repeat < 2; ++repeat) {
        EXPECT_EQ(m_Context->SetVertexShader(2), 1);
        EXPECT_EQ(m_Context->SetPixelShader(2), 1);
    }
    EXPECT_EQ(Log().Count("SetVertexShader"), 1u);
    EXPECT_EQ(Log().Count("SetPixelShader"), 1u);
    // A planted value, so that the reset by SetVertexShader(0) can be seen.
    m_Context->m_CurrentFVF = 0x112;
    EXPECT_EQ(m_Context->SetVertexShader(0), 1);
    EXPECT_EQ(m_Context->m_CurrentFVF, 0u) << "the next draw sets its format again";
    EXPECT_EQ(m_Context->SetVertexShader(2), 1);
    // Three calls in all: the first selection, the switch to none, and shader 2 again, which is no
    // longer the current one.
    EXPECT_EQ(Log().Count("SetVertexShader"), 3u);
    EXPECT_TRUE(Log().Calls().back().Is("SetVertexShader"));
    EXPECT_NE(Log().Calls().back().Arguments[0], 0);
    EXPECT_EQ(m_Context->SetVertexShader(3), 0) << "no shader at that index";
    EXPECT_EQ(m_Context->SetVertexShader(-1), 0);
    EXPECT_EQ(m_Context->SetPixelShader(100000), 0);
}

TEST_F(OXDX9RasterizerContextShadersTest, ShaderMadeWhileTheDeviceIsLostIsKeptWithoutShader)
{
    StartWithShaders(true);
    // Makes the creation below fail as it would on a lost device.
    Log().QueueResult("CreateVertexShader", D3DERR_DEVICELOST);
    OXVertexShaderDesc desc = VertexCode();
    EXPECT_EQ(m_Context->CreateObject(4, OX_RASTERIZER_OBJ_VERTEXSHADER, &desc), 0);
    auto* stored = static_cast<OXDX9VertexShaderDesc*>(m_Context->m_VertexShaders[4]);
    // The call reported failure, yet the descriptor and its code stay in the table, which is what
    // allows the shader to be made later.
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Shader, nullptr);
    EXPECT_EQ(m_Context->SetVertexShader(4), 0);
    // Handing the stored descriptor back makes its shader again from its own copy.
    EXPECT_EQ(m_Context->CreateObject(4, OX_RASTERIZER_OBJ_VERTEXSHADER, stored), 1);
    // The descriptor passed in is the table's own entry, so it is filled in and not replaced by a
    // new copy.
    EXPECT_EQ(m_Context->m_VertexShaders[4], stored);
    EXPECT_NE(stored->Shader, nullptr);
    EXPECT_EQ(m_Context->SetVertexShader(4), 1);
}

TEST_F(OXDX9RasterizerContextShadersTest, LayerWithoutShadersFailsCleanlyAndKeepsTheFixedPipeline)
{
    StartWithShaders(false);
    OXVertexShaderDesc desc = VertexCode();
    EXPECT_EQ(m_Context->CreateObject(5, OX_RASTERIZER_OBJ_VERTEXSHADER, &desc), 0);
    // Unlike after a lost device, no descriptor is kept, as a later try would have no better
    // chance here.
    EXPECT_EQ(m_Context->m_VertexShaders[5], nullptr);
    OXPixelShaderDesc pixel;
    pixel.Function = m_Code;
    pixel.FunctionSize = sizeof(m_Code);
    EXPECT_EQ(m_Context->CreateObject(5, OX_RASTERIZER_OBJ_PIXELSHADER, &pixel), 0);
    EXPECT_EQ(m_Context->SetVertexShader(5), 0);
    // Index 0 has to work without shader support, since it selects the fixed pipeline.
    EXPECT_EQ(m_Context->SetVertexShader(0), 1);
    EXPECT_EQ(m_Context->SetPixelShader(0), 1);
    OXVertexShaderDesc empty;
    empty.Function = m_Code;
    EXPECT_EQ(m_Context->CreateObject(6, OX_RASTERIZER_OBJ_VERTEXSHADER, &empty), 0) << "no code size";
    EXPECT_EQ(m_Context->CreateObject(6, OX_RASTERIZER_OBJ_VERTEXSHADER, nullptr), 0);
    // Of the three vertex shader attempts, the ones without a size or a descriptor are turned away
    // before the device is asked.
    EXPECT_EQ(Log().Count("CreateVertexShader"), 1u);
}

TEST_F(OXDX9RasterizerContextShadersTest, ConstantsKeepToTheRegisterFiles)
{
    StartWithShaders(false);
    // Room for eight registers of four floats, more than the largest count tried below.
    float constants[4 * 8] = {};
    struct Case {
        bool Pixel;
        int First;
        int Count;
        int Expected;
    };
    // A range may end exactly at the end of its file: 250 + 6 is 256 for vertex and 218 + 6 is 224
    // for pixel constants, while one register more is refused. Negative starts and counts below
    // one fail too.
    const Case cases[] = {
        {false, 250, 6, 1}, {false, 250, 7, 0}, {false, -1, 1, 0}, {false, 0, 0, 0},
        {false, 0, -2, 0},  {true, 218, 6, 1},  {true, 218, 7, 0}, {true, -4, 2, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.First) + "+" + std::to_string(test.Count) + (test.Pixel ? " pixel" : " vertex"));
        const int result = test.Pixel ? m_Context->SetPixelShaderConstant(test.First, constants, test.Count)
                                      : m_Context->SetVertexShaderConstant(test.First, constants, test.Count);
        EXPECT_EQ(result, test.Expected);
    }
    // One case of each kind is in range. The counts are taken before the calls below, which would
    // add to them.
    EXPECT_EQ(Log().Count("SetVertexShaderConstantF"), 1u) << "refused ranges never reach the device";
    EXPECT_EQ(Log().Count("SetPixelShaderConstantF"), 1u);
    EXPECT_EQ(m_Context->SetVertexShaderConstant(0, nullptr, 1), 0);
    // Unaligned constants are copied before the device reads them as floats.
    alignas(float) uint8_t unaligned[sizeof(float) * 4 + 1] = {};
    // The array is aligned for floats, so one byte past its start is certainly not. Its spare byte
    // keeps the 16 bytes read within bounds.
    EXPECT_EQ(m_Context->SetVertexShaderConstant(0, unaligned + 1, 1), 1);
}

} // namespace
