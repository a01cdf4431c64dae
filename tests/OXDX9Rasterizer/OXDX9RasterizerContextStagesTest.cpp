// Texture binding with the stage-0 rule, stage states as sampler states,
// the filter and blend tables with their recorded state blocks, and the
// stage blends.
#include "DX9RasterizerFixture.h"

#include "OXDX9TextureDesc.h"

#include <cstdint>
#include <set>

namespace {

// Runs a rasterizer context against a recording Direct3D 9 device, so a test can check both the
// calls the device received and the state it ended in. Start builds the adapter, rasterizer,
// context and one managed 8x8 texture, then empties the log, so that later counts cover only the
// test's own calls. The state blocks recorded at context creation stay in place. The tests that
// compare direct filter and blend settings therefore release them first, or the log would show one
// Apply instead of the single settings.
class OXDX9RasterizerContextStagesTest : public DX9RecordingFixture
{
protected:
    void SetUp() override { Start(); }
    // The capabilities have to be in the adapter profile before StartRasterizer creates the
    // device, so the profile is replaced first and devCaps is ORed into it. A test that needs
    // another device calls TearDown and then Start again, because SetUp has already built one with
    // the default capabilities.
    void Start(DWORD devCaps = 0)
    {
        m_Adapters = {RecordingDirect3D9::DefaultProfile()};
        m_Adapters[0].Caps.DevCaps |= devCaps;
        StartRasterizer();
        m_Context = CreateContext();
        OXTextureDesc desc;
        desc.Flags = OX_TEXTURE_VALID | OX_TEXTURE_MANAGED;
        NuPixelFormat2ImageDesc(_32_ARGB8888, desc.Format);
        desc.Format.Width = desc.Format.Height = 8;
        ASSERT_EQ(m_Context->CreateObject(TextureIndex, OX_RASTERIZER_OBJ_TEXTURE, &desc), 1);
        Log().Clear();
    }
    // Gives the Direct3D texture behind object 5, for comparison with what the device has bound.
    // Start must have created the object, as the slot is dereferenced without a check.
    IDirect3DBaseTexture9* DeviceTexture() const
    {
        return static_cast<OXDX9TextureDesc*>(m_Context->m_Textures[TextureIndex])->Texture;
    }
    // The block that a state change applied, or null when none was.
    int64_t AppliedBlock() const
    {
        // The log holds all Apply calls since the last Clear. Taking the last of them lets a test
        // change several states in a row and check after each one without clearing in between.
        const std::vector<RecordedDeviceCall> applied = CallsOf("StateBlock::Apply");
        return applied.empty() ? 0 : applied.back().Arguments[0];
    }

    static constexpr int TextureIndex = 5;
    OXDX9RasterizerContext* m_Context = nullptr;
};

// The log stores call arguments as 64-bit integers, so a block pointer has to take the same form
// before it can be compared with AppliedBlock.
int64_t Address(const void* pointer)
{
    return static_cast<int64_t>(reinterpret_cast<uintptr_t>(pointer));
}

// Stage 0 differs from the others. Without a texture it passes the diffuse colour on instead of
// being disabled, and when a texture returns it goes back to modulating only if its colour
// operation was SELECTARG1, DISABLE or unreadable. Any other operation, such as ADD here, is taken
// as a deliberate combination and kept.
TEST_F(OXDX9RasterizerContextStagesTest, StageZeroModulatesAgainUnlessItCombinesOnItsOwn)
{
    struct Case {
        const char* Name;
        DWORD DevCaps;
        // 0 can serve as the marker because it is no texture operation: D3DTOP_DISABLE, the
        // lowest, is 1.
        DWORD Before; // 0: as left by an untextured draw
        DWORD After;
    };
    const Case cases[] = {
        {"after an untextured draw", 0, 0, D3DTOP_MODULATE},
        {"disabled", 0, D3DTOP_DISABLE, D3DTOP_MODULATE},
        {"adding", 0, D3DTOP_ADD, D3DTOP_ADD},
        {"pure device: the operation cannot be read", D3DDEVCAPS_PUREDEVICE, D3DTOP_ADD, D3DTOP_MODULATE},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        // Each case needs a device with its own capabilities, so the one from SetUp or from the
        // previous case is taken down first. The last one is left to the framework's own TearDown.
        TearDown();
        Start(test.DevCaps);
        // The arguments are texture index, then stage. Index 0 unbinds, which puts stage 0 into
        // the untextured state that the first case starts from.
        ASSERT_EQ(m_Context->SetTexture(0, 0), 1);
        EXPECT_EQ(Device()->StageState(0, D3DTSS_COLOROP), DWORD{D3DTOP_SELECTARG1});
        EXPECT_EQ(Device()->StageState(0, D3DTSS_COLORARG1), D3DTA_DIFFUSE);
        EXPECT_EQ(Device()->StageState(0, D3DTSS_ALPHAARG1), D3DTA_DIFFUSE);
        EXPECT_EQ(Device()->Texture(0), nullptr);
        // Goes straight to the device, past the context, so the context can learn of the operation
        // only by reading it back. A pure device does not answer such reads, which is why ADD is
        // lost in the last case and MODULATE takes its place.
        if (test.Before)
            Device()->SetTextureStageState(0, D3DTSS_COLOROP, test.Before);
        ASSERT_EQ(m_Context->SetTexture(TextureIndex, 0), 1);
        EXPECT_EQ(Device()->Texture(0), DeviceTexture());
        EXPECT_EQ(Device()->StageState(0, D3DTSS_COLOROP), test.After);
        // Modulating again has to restore the arguments too, because unbinding left both first
        // arguments on the diffuse colour. With the operation alone changed, the texture would be
        // bound but never sampled into the result.
        if (test.After == D3DTOP_MODULATE) {
            EXPECT_EQ(Device()->StageState(0, D3DTSS_ALPHAOP), DWORD{D3DTOP_MODULATE});
            for (DWORD state : {D3DTSS_COLORARG1, D3DTSS_ALPHAARG1})
                EXPECT_EQ(Device()->StageState(0, state), D3DTA_TEXTURE);
            for (DWORD state : {D3DTSS_COLORARG2, D3DTSS_ALPHAARG2})
                EXPECT_EQ(Device()->StageState(0, state), D3DTA_CURRENT);
        }
    }
}

// Stages above 0 are switched off when they lose their texture, and binding one there does not
// read the colour operation back. The second half checks the limits: a refused stage, state or
// value answers 0 and must not reach the device.
TEST_F(OXDX9RasterizerContextStagesTest, OtherStagesAreDisabledWithoutTextureAndStagesAreCounted)
{
    ASSERT_EQ(m_Context->SetTexture(TextureIndex, 3), 1);
    EXPECT_EQ(Log().Count("GetTextureStageState"), 0u) << "only stage 0 has its rule";
    ASSERT_EQ(m_Context->SetTexture(0, 3), 1);
    EXPECT_EQ(Device()->Texture(3), nullptr);
    EXPECT_EQ(Device()->StageState(3, D3DTSS_COLOROP), DWORD{D3DTOP_DISABLE});
    EXPECT_EQ(Device()->StageState(3, D3DTSS_ALPHAOP), DWORD{D3DTOP_DISABLE});
    ASSERT_EQ(m_Context->SetTexture(TextureIndex + 1, 2), 1) << "an index without texture unbinds";
    // Stages count from 0, so the number of simultaneous textures is itself the first stage out of
    // range.
    const int stages = static_cast<int>(Driver()->m_Caps.MaxSimultaneousTextures);
    Log().Clear();
    EXPECT_EQ(m_Context->SetTexture(TextureIndex, stages), 0);
    EXPECT_EQ(m_Context->SetTexture(TextureIndex, -1), 0);
    EXPECT_EQ(m_Context->SetTextureStageState(stages, NU_TSS_COLOROP, D3DTOP_ADD), 0);
    EXPECT_EQ(m_Context->SetTextureStageState(-1, NU_TSS_COLOROP, D3DTOP_ADD), 0);
    // Here the stage is valid and the state number 41 is refused. The next three calls pass the
    // first value past each table: filters run from 0 to 7 and blend modes from 0 to 9.
    EXPECT_EQ(m_Context->SetTextureStageState(0, 41, 0), 0);
    EXPECT_EQ(m_Context->SetTextureStageState(0, NU_TSS_MINFILTER, 8), 0);
    EXPECT_EQ(m_Context->SetTextureStageState(0, NU_TSS_MAGFILTER, 8), 0);
    EXPECT_EQ(m_Context->SetTextureStageState(0, NU_TSS_TEXTUREBLENDMODE, 10), 0);
    EXPECT_TRUE(Log().Calls().empty());
}

// Direct3D 9 keeps addressing, border colour and mip settings per sampler, while the context still
// takes them as stage states. Each is translated to its sampler state with the value untouched,
// and NU_TSS_ADDRESS alone becomes three calls, for U, V and W in that order.
TEST_F(OXDX9RasterizerContextStagesTest, AddressingAndMipSettingsAreSamplerStates)
{
    struct Case {
        int State;
        std::vector<DWORD> Samplers;
    };
    const Case cases[] = {
        {NU_TSS_ADDRESS, {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_ADDRESSW}},
        {NU_TSS_ADDRESSU, {D3DSAMP_ADDRESSU}},
        {NU_TSS_ADDRESSV, {D3DSAMP_ADDRESSV}},
        {NU_TSS_BORDERCOLOR, {D3DSAMP_BORDERCOLOR}},
        {19, {D3DSAMP_MIPMAPLODBIAS}},
        {20, {D3DSAMP_MAXMIPLEVEL}},
        {21, {D3DSAMP_MAXANISOTROPY}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.State);
        Log().Clear();
        ASSERT_EQ(m_Context->SetTextureStageState(2, test.State, 0x1234), 1);
        // The exact number of calls matters as well: a state that was also forwarded as a stage
        // state would show up as one call too many.
        ASSERT_EQ(Log().Calls().size(), test.Samplers.size());
        for (size_t index = 0; index < test.Samplers.size(); ++index)
            EXPECT_TRUE(Log().Calls()[index].Is("SetSamplerState", {2, test.Samplers[index], 0x1234}));
    }
    Log().Clear();
    for (int state : {int{NU_TSS_COLOROP}, int{NU_TSS_TEXCOORDINDEX}, 18, int{NU_TSS_TEXTURETRANSFORMFLAGS}, 38})
        ASSERT_EQ(m_Context->SetTextureStageState(1, state, 3), 1);
    EXPECT_EQ(Log().Count("SetTextureStageState"), 5u) << "the others reach the device unchanged";
    EXPECT_EQ(Device()->StageState(1, 18), 3u);
}

// Follows the recorded blocks through their life: recorded at creation, applied in place of the
// single settings, released, and not recorded again while the device is lost.
TEST_F(OXDX9RasterizerContextStagesTest, StateBlocksAreRecordedOncePerDeviceAndReplayed)
{
    // The context recorded its blocks when it was created.
    TearDown();
    m_Adapters = {RecordingDirect3D9::DefaultProfile()};
    // Start is not used here, since it clears the log and the recording calls would be gone before
    // they could be counted.
    StartRasterizer();
    OXDX9RasterizerContext* context = CreateContext();
    EXPECT_EQ(Log().Count("BeginStateBlock"), 208u);
    EXPECT_EQ(Log().Count("EndStateBlock"), 208u);
    // A set of pointers shows two things at once. If two slots shared a block the size would fall
    // below 208, and an empty slot would appear as a null entry. The total comes from 8 stages
    // with 8 minification, 8 magnification and 10 blend values each: 8 x 26 = 208.
    std::set<IDirect3DStateBlock9*> blocks;
    for (int stage = 0; stage < OXDX9RasterizerContext::StageCount; ++stage) {
        for (int value = 0; value < OXDX9RasterizerContext::FilterValueCount; ++value) {
            blocks.insert(context->m_MinFilterBlocks[value][stage]);
            blocks.insert(context->m_MagFilterBlocks[value][stage]);
        }
        for (int mode = 0; mode < OXDX9RasterizerContext::BlendModeCount; ++mode)
            blocks.insert(context->m_BlendBlocks[mode][stage]);
    }
    EXPECT_EQ(blocks.size(), 208u);
    EXPECT_EQ(blocks.count(nullptr), 0u);
    // Each block holds what the direct settings would set, as recorded.
    const std::vector<RecordedDeviceCall>& calls = Log().Calls();
    // Recording starts with the minification values of stage 0, from 0 upwards, so the fifth
    // BeginStateBlock opens value 4. What is logged between it and the next BeginStateBlock, apart
    // from EndStateBlock, is the content of that block. Changing the recording order moves value 4
    // to another position and breaks this count.
    std::vector<RecordedDeviceCall> minificationFour;
    int begun = 0;
    for (const RecordedDeviceCall& call : calls) {
        if (call.Is("BeginStateBlock"))
            ++begun;
        else if (begun == 5 && !call.Is("EndStateBlock"))
            minificationFour.push_back(call);
    }
    ASSERT_EQ(minificationFour.size(), 2u) << "stage 0, minification value 4";
    EXPECT_TRUE(minificationFour[0].Is("SetSamplerState", {0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR}));
    EXPECT_TRUE(minificationFour[1].Is("SetSamplerState", {0, D3DSAMP_MIPFILTER, D3DTEXF_POINT}));

    Log().Clear();
    ASSERT_EQ(context->SetTextureStageState(2, NU_TSS_MINFILTER, 4), 1);
    // The tables are indexed by value first and stage second, the reverse of the argument order of
    // SetTextureStageState.
    EXPECT_EQ(AppliedBlock(), Address(context->m_MinFilterBlocks[4][2]));
    ASSERT_EQ(context->SetTextureStageState(2, NU_TSS_MAGFILTER, 2), 1);
    EXPECT_EQ(AppliedBlock(), Address(context->m_MagFilterBlocks[2][2]));
    ASSERT_EQ(context->SetTextureStageState(2, NU_TSS_TEXTUREBLENDMODE, 3), 1);
    EXPECT_EQ(AppliedBlock(), Address(context->m_BlendBlocks[3][2]));
    EXPECT_EQ(Log().Count("SetSamplerState") + Log().Count("SetTextureStageState"), 0u) << "one Apply each";
    // The queued result is used up by the next Apply, and its failure has to come back to the
    // caller as 0.
    Log().QueueResult("StateBlock::Apply", D3DERR_INVALIDCALL);
    EXPECT_EQ(context->SetTextureStageState(2, NU_TSS_TEXTUREBLENDMODE, 3), 0) << "the answer of Apply";

    // Released with the device's other default-pool objects, and again recorded.
    const size_t live = Device()->LiveResourceCount();
    context->ReleaseStateBlocks();
    EXPECT_EQ(Device()->LiveResourceCount(), live - 208);
    EXPECT_EQ(context->m_BlendBlocks[3][2], nullptr);
    Log().Clear();
    NuD3D9TestHooks::LoseDevice(Device());
    context->ResetStateCaches();
    EXPECT_EQ(Log().Count("BeginStateBlock"), 0u) << "nothing is recorded on a lost device";
}

// A block that could not be recorded must cost only speed. Its slot stays null and the state is
// then set by direct calls.
TEST_F(OXDX9RasterizerContextStagesTest, FailedRecordingsLeaveTheirSlotsEmpty)
{
    // Each queued result is consumed by the next call of its name. Value 0 fails at
    // BeginStateBlock and never gets to EndStateBlock, so the queued EndStateBlock failure meets
    // value 1, whose recording had begun. Value 2 finds both queues empty and succeeds.
    Log().QueueResult("BeginStateBlock", D3DERR_INVALIDCALL);
    Log().QueueResult("EndStateBlock", D3DERR_INVALIDCALL);
    m_Context->ResetStateCaches();
    EXPECT_EQ(m_Context->m_MinFilterBlocks[0][0], nullptr);
    EXPECT_EQ(m_Context->m_MinFilterBlocks[1][0], nullptr);
    EXPECT_NE(m_Context->m_MinFilterBlocks[2][0], nullptr);
    Log().Clear();
    // Value 1 has an empty slot now, so point filtering without mipmaps arrives as sampler states
    // with no Apply.
    ASSERT_EQ(m_Context->SetTextureStageState(0, NU_TSS_MINFILTER, 1), 1);
    EXPECT_EQ(Log().Count("StateBlock::Apply"), 0u);
    EXPECT_EQ(Device()->SamplerState(0, D3DSAMP_MINFILTER), DWORD{D3DTEXF_POINT});
    EXPECT_EQ(Device()->SamplerState(0, D3DSAMP_MIPFILTER), DWORD{D3DTEXF_NONE});
}

// Checks the direct path for magnification and minification together. m_DisableFilter lowers
// linear and anisotropic filtering to point, and m_DisableMipmap turns the mip filter to NONE.
// Value 6 with only mipmaps disabled, for example, keeps LINEAR for both filters but gets
// D3DTEXF_NONE for mips.
TEST_F(OXDX9RasterizerContextStagesTest, FiltersFollowTheTableAndTheRenderOptions)
{
    m_Context->ReleaseStateBlocks();
    struct Case {
        uint32_t Value;
        int32_t DisableFilter, DisableMipmap;
        DWORD Magnification, Minification, Mip; // 0xFF: not set
        // Magnification answers 0 when m_DisableFilter is set, although the point filter does
        // reach the device. Minification answers 1 in the same situation, so it needs no column.
        int MagnificationResult;
    };
    constexpr DWORD unset = 0xFF;
    const Case cases[] = {
        {1, 0, 0, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE, 1},
        {2, 0, 0, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE, 1},
        {2, 1, 0, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE, 0},
        {3, 0, 0, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_POINT, 1},
        {3, 0, 1, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE, 1},
        {4, 0, 0, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT, 1},
        {5, 0, 0, D3DTEXF_LINEAR, D3DTEXF_POINT, D3DTEXF_LINEAR, 1},
        {6, 0, 1, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE, 1},
        {6, 1, 1, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE, 0},
        {7, 0, 0, D3DTEXF_ANISOTROPIC, D3DTEXF_ANISOTROPIC, unset, 1},
        {7, 1, 0, D3DTEXF_POINT, D3DTEXF_POINT, unset, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.Value << " " << test.DisableFilter << test.DisableMipmap);
        m_Context->m_DisableFilter = test.DisableFilter;
        m_Context->m_DisableMipmap = test.DisableMipmap;
        Log().Clear();
        EXPECT_EQ(m_Context->SetTextureStageState(1, NU_TSS_MAGFILTER, test.Value), test.MagnificationResult);
        EXPECT_EQ(m_Context->SetTextureStageState(1, NU_TSS_MINFILTER, test.Value), 1);
        EXPECT_EQ(Log().Count("SetSamplerState", {1, D3DSAMP_MAGFILTER, test.Magnification}), 1u);
        EXPECT_EQ(Log().Count("SetSamplerState", {1, D3DSAMP_MINFILTER, test.Minification}), 1u);
        // Two arguments given out of three count any value of the mip filter. Value 7 leaves that
        // filter alone, so its rows expect no call at all.
        EXPECT_EQ(Log().Count("SetSamplerState", {1, D3DSAMP_MIPFILTER}), test.Mip == unset ? 0u : 1u);
        if (test.Mip != unset) {
            EXPECT_EQ(Device()->SamplerState(1, D3DSAMP_MIPFILTER), test.Mip);
        }
        // Anisotropic filtering also needs its maximum level. Value 7 sets it for both filters,
        // two calls in all, and with filtering disabled only one of them remains.
        EXPECT_EQ(Log().Count("SetSamplerState", {1, D3DSAMP_MAXANISOTROPY}),
                  test.Value == 7 ? (test.DisableFilter ? 1u : 2u) : 0u);
    }
    Log().Clear();
    // The last case left the option on, and it has to be off so that an answer of 1 for value 0
    // shows the plain path.
    m_Context->m_DisableFilter = 0;
    EXPECT_EQ(m_Context->SetTextureStageState(1, NU_TSS_MAGFILTER, 0), 1);
    EXPECT_EQ(m_Context->SetTextureStageState(1, NU_TSS_MINFILTER, 0), 1);
    EXPECT_TRUE(Log().Calls().empty()) << "value 0 sets nothing";
}

// The blocks are recorded once, so they cannot follow an option that changes later. While an
// option is set, minification has to go by direct calls: applying the block for value 6 would
// bring linear mipmapping back in spite of m_DisableMipmap.
TEST_F(OXDX9RasterizerContextStagesTest, TheOptionsBypassTheRecordedMinificationBlocks)
{
    m_Context->m_DisableMipmap = 1;
    ASSERT_EQ(m_Context->SetTextureStageState(0, NU_TSS_MINFILTER, 6), 1);
    EXPECT_EQ(Log().Count("StateBlock::Apply"), 0u);
    EXPECT_EQ(Device()->SamplerState(0, D3DSAMP_MINFILTER), DWORD{D3DTEXF_LINEAR});
    EXPECT_EQ(Device()->SamplerState(0, D3DSAMP_MIPFILTER), DWORD{D3DTEXF_NONE});
    m_Context->m_DisableMipmap = 0;
    m_Context->m_DisableFilter = 1;
    Log().Clear();
    EXPECT_EQ(m_Context->SetTextureStageState(0, NU_TSS_MAGFILTER, 7), 0);
    EXPECT_EQ(m_Context->SetTextureStageState(0, NU_TSS_MINFILTER, 7), 1);
    EXPECT_EQ(Log().Count("StateBlock::Apply"), 0u);
    EXPECT_EQ(Device()->SamplerState(0, D3DSAMP_MAGFILTER), DWORD{D3DTEXF_POINT});
    EXPECT_EQ(Device()->SamplerState(0, D3DSAMP_MINFILTER), DWORD{D3DTEXF_POINT});
}

// A blend mode writes operation and both arguments for colour, then the same for alpha. All six
// are sent even where SELECTARG1 ignores the second argument, so nothing of an earlier mode
// survives. Mode 8, for instance, adds the texture to the current colour and passes the current
// alpha through.
TEST_F(OXDX9RasterizerContextStagesTest, BlendModesSetTheirStageOperations)
{
    m_Context->ReleaseStateBlocks();
    struct Case {
        uint32_t Mode;
        DWORD Operations[6];
    };
    const Case cases[] = {
        {1, {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT}},
        {2, {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT}},
        {5, {D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT}},
        {6, {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT}},
        {7, {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT}},
        {8, {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT}},
        {9, {D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT}},
    };
    // Columns of Operations in the order of the calls. The comparison goes by position, so this
    // array, the table and the context must keep the same order.
    constexpr DWORD order[6] = {D3DTSS_COLOROP,  D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Mode);
        Log().Clear();
        ASSERT_EQ(m_Context->SetTextureStageState(1, NU_TSS_TEXTUREBLENDMODE, test.Mode), 1);
        ASSERT_EQ(Log().Calls().size(), 6u);
        for (int index = 0; index < 6; ++index)
            EXPECT_TRUE(Log().Calls()[static_cast<size_t>(index)].Is("SetTextureStageState",
                                                                     {1, order[index], test.Operations[index]}));
    }
    Log().Clear();
    EXPECT_EQ(m_Context->SetTextureStageState(1, NU_TSS_TEXTUREBLENDMODE, 0), 1);
    EXPECT_TRUE(Log().Calls().empty()) << "mode 0 sets nothing";
}

// A preset holds two blend factors, one per hexadecimal digit with the source first: 0x56 is
// D3DBLEND_SRCALPHA (5) and D3DBLEND_INVSRCALPHA (6). Pairs that one texture stage can imitate are
// set and then checked with ValidateDevice. Preset 0 switches the stage off.
TEST_F(OXDX9RasterizerContextStagesTest, StageBlendsStandInForFrameBufferBlends)
{
    ASSERT_EQ(m_Context->SetTextureStageState(1, NU_TSS_COMBINEPRESET, 0x56), 1) << "source alpha, inverse source alpha";
    EXPECT_EQ(Device()->StageState(1, D3DTSS_COLOROP), DWORD{D3DTOP_BLENDTEXTUREALPHA});
    EXPECT_EQ(Device()->StageState(1, D3DTSS_ALPHAOP), DWORD{D3DTOP_SELECTARG1});
    EXPECT_EQ(Log().Count("ValidateDevice"), 1u);
    EXPECT_EQ(m_Context->SetTextureStageState(1, NU_TSS_COMBINEPRESET, 0x11), 0) << "no single stage does it";
    EXPECT_EQ(m_Context->SetTextureStageState(1, NU_TSS_COMBINEPRESET, 0x100), 0);
    ASSERT_EQ(m_Context->SetTextureStageState(1, NU_TSS_COMBINEPRESET, 0), 1);
    EXPECT_EQ(Device()->StageState(1, D3DTSS_COLOROP), DWORD{D3DTOP_DISABLE});
    EXPECT_EQ(Device()->StageState(1, D3DTSS_ALPHAOP), DWORD{D3DTOP_DISABLE});
    // A combination the device cannot draw in one pass is disabled.
    Log().QueueResult("ValidateDevice", D3DERR_INVALIDCALL);
    // The answer is still 1 when validation fails, so a caller sees the refusal only in the
    // disabled stage.
    ASSERT_EQ(m_Context->SetTextureStageState(1, NU_TSS_COMBINEPRESET, 0x22), 1);
    EXPECT_EQ(Device()->StageState(1, D3DTSS_COLOROP), DWORD{D3DTOP_DISABLE});
    EXPECT_EQ(Device()->StageState(1, D3DTSS_ALPHAOP), DWORD{D3DTOP_DISABLE});
    // The queued failure is used up, and the same preset now gives ADD, since 0x22 is one plus
    // one. A refusal is therefore not remembered; every request is validated afresh.
    ASSERT_EQ(m_Context->SetTextureStageState(1, NU_TSS_COMBINEPRESET, 0x22), 1);
    EXPECT_EQ(Device()->StageState(1, D3DTSS_COLOROP), DWORD{D3DTOP_ADD});
}

} // namespace

// The context answers from what it was given, not from the device, so the values can be read
// although they were applied through blocks. GetStageTexture returns the object index that
// SetTexture received, here 5, not a device pointer.
TEST_F(OXDX9RasterizerContextStagesTest, StagesTellWhatTheyWereLastGiven)
{
    ASSERT_EQ(m_Context->SetTexture(TextureIndex, 0), 1);
    m_Context->SetTextureStageState(0, NU_TSS_TEXTUREBLENDMODE, 4);
    m_Context->SetTextureStageState(1, NU_TSS_MAGFILTER, 2);
    uint32_t value = 0;
    EXPECT_EQ(m_Context->GetStageTexture(0), TextureIndex);
    EXPECT_EQ(m_Context->GetTextureStageState(0, NU_TSS_TEXTUREBLENDMODE, &value), 1);
    EXPECT_EQ(value, 4u);
    EXPECT_EQ(m_Context->GetTextureStageState(1, NU_TSS_MAGFILTER, &value), 1);
    EXPECT_EQ(value, 2u);
    // A value the device refuses is no value to go back to.
    m_Context->SetTextureStageState(1, NU_TSS_MAGFILTER, 99);
    EXPECT_EQ(m_Context->GetTextureStageState(1, NU_TSS_MAGFILTER, &value), 1);
    EXPECT_EQ(value, 2u);
}
