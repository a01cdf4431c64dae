// Back-buffer, depth-stencil and texture format choices of a driver.
#include "DX9RasterizerFixture.h"

#include "OXDX9Formats.h"

namespace {

// Builds a driver over one adapter profile and asks it for formats. DriverOf either starts the
// whole rasterizer or assembles a bare driver by hand; the fixture owns the result, which is good
// until TearDown.
class OXDX9FormatSelectionTest : public DX9RecordingFixture
{
protected:
    // A driver of one adapter shaped by the test, without D3DX unless asked.
    OXDX9RasterizerDriver* DriverOf(const NuD3D9AdapterProfile& profile, bool withD3DX)
    {
        m_Adapters = {profile};
        if (withD3DX) {
            StartRasterizer();
            return Driver();
        }
        m_Scope = std::make_unique<RecordingDirect3D9Scope>(m_Adapters);
        m_Bare = std::make_unique<OXDX9Rasterizer>();
        // Start is not called on the bare rasterizer, so its Direct3D object is created here and
        // has to be released by hand in TearDown.
        m_Bare->m_Direct3D = Direct3DCreate9(D3D_SDK_VERSION);
        m_BareDriver = std::make_unique<OXDX9RasterizerDriver>(m_Bare.get());
        EXPECT_EQ(m_BareDriver->InitializeCaps(0, D3DDEVTYPE_HAL), 1);
        return m_BareDriver.get();
    }
    void TearDown() override
    {
        // The driver was built on m_Bare and goes before it. The Direct3D object is released while
        // m_Bare still holds its pointer, and the base class comes last because it drops the
        // recording scope.
        m_BareDriver.reset();
        if (m_Bare && m_Bare->m_Direct3D)
            m_Bare->m_Direct3D->Release();
        m_Bare.reset();
        DX9RecordingFixture::TearDown();
    }

    std::unique_ptr<OXDX9Rasterizer> m_Bare;
    std::unique_ptr<OXDX9RasterizerDriver> m_BareDriver;
};

OXTextureDesc TextureDescOf(D3DFORMAT format, uint32_t flags = 0)
{
    OXTextureDesc desc;
    D3DFormatToTextureDesc(format, desc);
    // Written after the conversion, so the description carries exactly the flags asked for.
    desc.Flags = flags;
    return desc;
}

TEST_F(OXDX9FormatSelectionTest, DisplayFormatStopsAtTheFirstExactDepth)
{
    NuD3D9AdapterProfile profile = RecordingDirect3D9::DefaultProfile();
    profile.DesktopMode.Format = D3DFMT_R5G6B5;
    profile.DisplayFormats = {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8};
    OXDX9RasterizerDriver* driver = DriverOf(profile, false);
    ASSERT_EQ(driver->m_DisplayFormats.Size(), 2);
    EXPECT_EQ(driver->m_DisplayFormats[0], D3DFMT_R5G6B5);
    EXPECT_EQ(driver->FindDisplayFormat(32, 1), D3DFMT_X8R8G8B8);
    EXPECT_EQ(driver->FindDisplayFormat(16, 1), D3DFMT_R5G6B5);
    // 24 lies 8 bits from both 16 and 32, so the tie goes to R5G6B5, the first in the list.
    EXPECT_EQ(driver->FindDisplayFormat(24, 1), D3DFMT_R5G6B5) << "equal distances keep the first";
}

TEST_F(OXDX9FormatSelectionTest, DisplayFormatFallsBackToTheCandidateTable)
{
    NuD3D9AdapterProfile profile = RecordingDirect3D9::DefaultProfile();
    OXDX9RasterizerDriver* driver = DriverOf(profile, false);
    // Without a listed format the candidates must render and present.
    driver->m_DisplayFormats.Clear();
    // The second argument is 1 for a window and 0 for full screen; with 0, even the 16-bit request
    // below gives a 32-bit format.
    EXPECT_EQ(driver->FindDisplayFormat(32, 1), D3DFMT_A8R8G8B8);
    EXPECT_EQ(driver->FindDisplayFormat(16, 1), D3DFMT_R5G6B5);
    EXPECT_EQ(driver->FindDisplayFormat(16, 0), D3DFMT_A8R8G8B8) << "full screen keeps the desktop's layout";
}

TEST_F(OXDX9FormatSelectionTest, DepthFormatFollowsTheCandidateOrder)
{
    struct Case {
        const char* Name;
        std::vector<D3DFORMAT> Offered;
        int Depth;
        int Stencil;
        D3DFORMAT Expected;
    };
    // Each row sets the offered formats against the depth and stencil bits asked for. With D24S8
    // and D15S1 offered, 16 depth bits and 1 stencil bit give D15S1. A depth of 0 is read from the
    // X8R8G8B8 colour format, 32 bits, and so ends at D24X8 rather than D16. The last two rows
    // offer nothing and still expect an answer, chosen by the depth.
    const Case cases[] = {
        {"stencil without D24S8", {D3DFMT_D24X4S4, D3DFMT_D24X8, D3DFMT_D16}, 24, 8, D3DFMT_D24X4S4},
        {"D24S8 for 8 stencil bits", {D3DFMT_D24S8, D3DFMT_D24X4S4}, 24, 8, D3DFMT_D24S8},
        {"fewer stencil bits skip D24S8", {D3DFMT_D24S8, D3DFMT_D15S1}, 16, 1, D3DFMT_D15S1},
        {"D16 before D24X8", {D3DFMT_D24X8, D3DFMT_D16}, 16, 0, D3DFMT_D16},
        {"D24X8 before D16", {D3DFMT_D24X8, D3DFMT_D16}, 24, 0, D3DFMT_D24X8},
        {"negative stencil asks for 8", {D3DFMT_D24S8, D3DFMT_D24X8}, 24, -1, D3DFMT_D24S8},
        {"zero depth takes the colour depth", {D3DFMT_D24X8, D3DFMT_D16}, 0, 0, D3DFMT_D24X8},
        {"stencil formats when nothing else", {D3DFMT_D15S1}, 24, 0, D3DFMT_D15S1},
        {"none confirmed, deep", {}, 24, 0, D3DFMT_D24S8},
        {"none confirmed, shallow", {}, 16, 0, D3DFMT_D16},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        NuD3D9AdapterProfile profile = RecordingDirect3D9::DefaultProfile();
        profile.DepthFormats = test.Offered;
        OXDX9RasterizerDriver* driver = DriverOf(profile, false);
        EXPECT_EQ(driver->FindDepthFormat(D3DFMT_X8R8G8B8, test.Depth, test.Stencil), test.Expected);
        // Called by hand so that the next case starts from an empty fixture. Without it DriverOf
        // would replace the scope while the previous driver still lives, and overwrite m_Bare with
        // its Direct3D object unreleased.
        TearDown();
    }
}

TEST_F(OXDX9FormatSelectionTest, FloatRenderTargetsMayTakeAnotherAdapterFormat)
{
    NuD3D9AdapterProfile profile = RecordingDirect3D9::DefaultProfile();
    profile.DisplayFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};
    profile.RenderTargetFormats.push_back(D3DFMT_A16B16G16R16F);
    // CheckTextureFormat takes the texture format, the adapter format and the usage, in that
    // order.
    OXDX9RasterizerDriver* driver = DriverOf(profile, false);
    // R5G6B5 is no adapter format here, so its own test fails.
    EXPECT_EQ(driver->CheckTextureFormat(D3DFMT_A16B16G16R16F, D3DFMT_R5G6B5, D3DUSAGE_RENDERTARGET), 1);
    // The test added the float format to the render-target list alone, so the same request without
    // that usage is refused.
    EXPECT_EQ(driver->CheckTextureFormat(D3DFMT_A16B16G16R16F, D3DFMT_R5G6B5, 0), 0) << "textures only render targets";
    EXPECT_EQ(driver->CheckTextureFormat(D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DUSAGE_RENDERTARGET), 0)
        << "other formats keep their adapter format";
    EXPECT_EQ(driver->CheckTextureFormat(D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, 0), 1);
}

TEST_F(OXDX9FormatSelectionTest, CompressedRequestsScoreTheMatchingDXTFormat)
{
    NuD3D9AdapterProfile profile = RecordingDirect3D9::DefaultProfile();
    profile.TextureFormats = {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5};
    OXDX9RasterizerDriver* driver = DriverOf(profile, true);
    ASSERT_EQ(driver->m_TextureFormats.Size(), 3);
    // The 32-bit formats asked for are not offered, so every entry is scored.
    const OXTextureDesc withAlpha = TextureDescOf(D3DFMT_A8R8G8B8, OX_TEXTURE_ALPHA | OXDX9TextureCompressed);
    const OXTextureDesc opaque = TextureDescOf(D3DFMT_X8R8G8B8, OXDX9TextureCompressed);
    // DXT3 and DXT5 both carry alpha, and DXT3 is the one expected; the request without alpha goes
    // to DXT1.
    EXPECT_EQ(driver->FindNearestTextureFormat(&withAlpha, D3DFMT_X8R8G8B8, 0), D3DFMT_DXT3);
    EXPECT_EQ(driver->FindNearestTextureFormat(&opaque, D3DFMT_X8R8G8B8, 0), D3DFMT_DXT1);
}

TEST_F(OXDX9FormatSelectionTest, NearestTextureFormatPrefersDepthThenAlphaThenMasks)
{
    NuD3D9AdapterProfile profile = RecordingDirect3D9::DefaultProfile();
    profile.TextureFormats = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A4R4G4B4};
    OXDX9RasterizerDriver* driver = DriverOf(profile, false);
    struct Case {
        D3DFORMAT Wanted;
        D3DFORMAT Expected;
    };
    // A1R5G5B5 has two 16-bit candidates, R5G6B5 and A4R4G4B4, and the one with alpha wins
    // although its colour masks differ too. R8G8B8 is 8 bits from either depth and has to land on
    // the 32-bit side, without alpha.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8}, // offered as it is
        {D3DFMT_A8B8G8R8, D3DFMT_A8R8G8B8}, // same depth and alpha, other masks
        {D3DFMT_X8B8G8R8, D3DFMT_X8R8G8B8},
        {D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4}, // alpha outweighs the masks
        {D3DFMT_X1R5G5B5, D3DFMT_R5G6B5},
        {D3DFMT_R8G8B8, D3DFMT_X8R8G8B8},   // deep stays deep
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Wanted);
        const OXTextureDesc desc = TextureDescOf(test.Wanted);
        EXPECT_EQ(driver->FindNearestTextureFormat(&desc, D3DFMT_X8R8G8B8, 0), test.Expected);
    }
    // With no description, or no adapter format to check against, the answer is D3DFMT_UNKNOWN and
    // not some nearest entry.
    EXPECT_EQ(driver->FindNearestTextureFormat(nullptr, D3DFMT_X8R8G8B8, 0), D3DFMT_UNKNOWN);
    const OXTextureDesc any = TextureDescOf(D3DFMT_A8R8G8B8);
    EXPECT_EQ(driver->FindNearestTextureFormat(&any, D3DFMT_UNKNOWN, 0), D3DFMT_UNKNOWN);
}

TEST_F(OXDX9FormatSelectionTest, CubeMapsTakeDXTOnlyWithD3DX)
{
    NuD3D9AdapterProfile profile = RecordingDirect3D9::DefaultProfile();
    profile.TextureFormats = {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5, D3DFMT_A1R5G5B5};
    const OXTextureDesc cube = TextureDescOf(D3DFMT_DXT5, OX_TEXTURE_CUBEMAP);
    // The adapter offers DXT5 itself, yet without D3DX the cube map passes over it and takes
    // A1R5G5B5, the one uncompressed entry.
    EXPECT_EQ(DriverOf(profile, false)->FindNearestTextureFormat(&cube, D3DFMT_X8R8G8B8, 0), D3DFMT_A1R5G5B5);
    // Takes the bare driver down before the same profile is started again with D3DX.
    TearDown();
    EXPECT_EQ(DriverOf(profile, true)->FindNearestTextureFormat(&cube, D3DFMT_X8R8G8B8, 0), D3DFMT_DXT5);
}

TEST_F(OXDX9FormatSelectionTest, EmptyTextureListIsFilledOrGetsTwoPlainEntries)
{
    NuD3D9AdapterProfile profile = RecordingDirect3D9::DefaultProfile();
    profile.TextureFormats = {D3DFMT_R5G6B5};
    OXDX9RasterizerDriver* driver = DriverOf(profile, false);
    // Searching an empty list fills it again from the adapter. R5G6B5 is then the single entry and
    // wins although alpha was wanted.
    driver->m_TextureFormats.Clear();
    const OXTextureDesc wanted = TextureDescOf(D3DFMT_A8R8G8B8, OX_TEXTURE_ALPHA);
    EXPECT_EQ(driver->FindNearestTextureFormat(&wanted, D3DFMT_X8R8G8B8, 0), D3DFMT_R5G6B5);
    ASSERT_EQ(driver->m_TextureFormats.Size(), 1);
    // Nothing offered: the two plain entries, neither of which passes.
    driver->m_TextureFormats.Clear();
    // The adapter format is now A1R5G5B5, where the search above used X8R8G8B8.
    EXPECT_EQ(driver->FindNearestTextureFormat(&wanted, D3DFMT_A1R5G5B5, 0), D3DFMT_A8R8G8B8);
    ASSERT_EQ(driver->m_TextureFormats.Size(), 2);
    EXPECT_EQ(driver->m_TextureFormats[0].Flags, 0u);
    // 0xFF000000 is the alpha mask of a 32-bit ARGB layout, and 0xF800 the red mask of R5G6B5.
    EXPECT_EQ(driver->m_TextureFormats[0].Format.AlphaMask, 0xFF000000u);
    EXPECT_EQ(driver->m_TextureFormats[1].Format.RedMask, 0xF800u);
    const OXTextureDesc opaque = TextureDescOf(D3DFMT_R5G6B5);
    // The request matches the second plain entry exactly and still gets a 32-bit format; alpha is
    // what separates this result from the A8R8G8B8 above.
    EXPECT_EQ(driver->FindNearestTextureFormat(&opaque, D3DFMT_A1R5G5B5, 0), D3DFMT_X8R8G8B8);
}

} // namespace
