// Drivers: description, modes, texture formats and capabilities of an
// adapter, and the format table.
#include "DX9RasterizerFixture.h"

#include "OXDX9Formats.h"

#include <cstring>
#include <string>

namespace {

class OXDX9RasterizerDriverTest : public DX9RecordingFixture
{
protected:
    // A driver initialised without starting the rasterizer, so without D3DX.
    std::unique_ptr<OXDX9RasterizerDriver> DriverWithoutD3DX()
    {
        // The scope comes first because Direct3DCreate9 is to return the recording object. The
        // rasterizer is kept in m_Bare since the driver is built on its pointer, so the driver
        // must be gone before TearDown destroys it.
        m_Scope = std::make_unique<RecordingDirect3D9Scope>(m_Adapters);
        m_Bare = std::make_unique<OXDX9Rasterizer>();
        m_Bare->m_Direct3D = Direct3DCreate9(D3D_SDK_VERSION);
        auto driver = std::make_unique<OXDX9RasterizerDriver>(m_Bare.get());
        // EXPECT and not ASSERT: the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_EQ(driver->InitializeCaps(0, D3DDEVTYPE_HAL), 1);
        return driver;
    }
    void TearDown() override
    {
        // The reference taken in DriverWithoutD3DX is given back while the rasterizer that holds
        // the pointer still exists. The fixture's own teardown comes last. Tests that never made a
        // bare rasterizer skip this step.
        if (m_Bare && m_Bare->m_Direct3D)
            m_Bare->m_Direct3D->Release();
        m_Bare.reset();
        DX9RecordingFixture::TearDown();
    }

    std::unique_ptr<OXDX9Rasterizer> m_Bare;
};

void SetMonitor(NuD3D9AdapterProfile& profile, const char* device, int width, int height)
{
    // strncpy fills the rest of the field with zeros, so nothing of a longer name from the profile
    // remains. The monitor starts at the origin, which makes its right and bottom edges equal to
    // its size.
    std::strncpy(profile.MonitorInfo.szDevice, device, sizeof(profile.MonitorInfo.szDevice) - 1);
    profile.MonitorInfo.rcMonitor = RECT{0, 0, width, height};
}

// The driver keeps its list as engine descriptions, so each one is mapped back to a Direct3D
// format for the comparison.
bool HasTextureFormat(const OXRasterizerDriver& driver, D3DFORMAT format)
{
    for (const OXTextureDesc& desc : driver.m_TextureFormats)
        if (TextureDescToD3DFormat(&desc) == format)
            return true;
    return false;
}

TEST_F(OXDX9RasterizerDriverTest, DescriptionNamesMonitorSizeAndAdapter)
{
    struct Case {
        const char* Device;
        const char* Adapter;
        bool TnL;
        bool Monitor;
        const char* Expected;
        uint32_t Caps;
    };
    // The device prefix is dropped, so \\.\DISPLAY1 gives DISPLAY1, and the adapter's name is cut
    // at its backslash: "Card\Rev 2" gives "Card". Without a monitor the name and size are left
    // out. Hardware transform and lighting chooses both the wording and the bit in the caps, 0x40
    // with it and 0x20 without.
    const Case cases[] = {
        {"\\\\.\\DISPLAY1", "Card", true, true, "DISPLAY1 (1920x1080) @ Card (T&L DX9)", 0x1088D | 0x40},
        {"\\\\.\\DISPLAY1", "Card\\Rev 2", true, true, "DISPLAY1 (1920x1080) @ Card (T&L DX9)", 0x1088D | 0x40},
        {"DISPLAY2", "Card", false, true, "DISPLAY2 (1920x1080) @ Card (Hardware DX9)", 0x1088D | 0x20},
        {"\\\\.\\DISPLAY1", "Card", true, false, "Card (T&L DX9)", 0x1088D | 0x40},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Expected);
        NuD3D9AdapterProfile profile = RecordingDirect3D9::DefaultProfile();
        SetMonitor(profile, test.Device, 1920, 1080);
        std::strcpy(profile.Identifier.Description, test.Adapter);
        if (!test.TnL)
            profile.Caps.DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        // Only the handle is cleared. The monitor's name and size stay in the profile, so the
        // shorter description follows from the handle alone.
        if (!test.Monitor)
            profile.Monitor = nullptr;
        m_Adapters = {profile};
        StartRasterizer();
        EXPECT_STREQ(Driver()->m_Desc.CStr(), test.Expected);
        EXPECT_EQ(Driver()->m_RasterizerCaps, test.Caps);
        EXPECT_EQ(Driver()->m_HasTnL, test.TnL ? 1 : 0);
        // Each round needs a rasterizer started from its own profile. The framework calls TearDown
        // once more after the body, so it has to bear being called again with nothing left to
        // stop.
        TearDown();
    }
}

TEST_F(OXDX9RasterizerDriverTest, ModesStartWithTheDesktopAndSkipSmallAndRepeatedOnes)
{
    NuD3D9AdapterProfile profile = RecordingDirect3D9::DefaultProfile();
    profile.DisplayFormats = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5};
    // The first mode is one pixel too narrow and the second one line too low, while 640 x 400 is
    // the smallest size that is kept.
    profile.Modes = {{639, 480, 60, D3DFMT_UNKNOWN}, {640, 399, 60, D3DFMT_UNKNOWN}, {640, 400, 60, D3DFMT_UNKNOWN},
                     {800, 600, 75, D3DFMT_UNKNOWN}};
    m_Adapters = {profile};
    StartRasterizer();
    const OXDX9RasterizerDriver* driver = Driver();
    std::vector<std::string> modes;
    for (const OXDisplayMode& mode : driver->m_DisplayModes)
        modes.push_back(std::to_string(mode.Width) + "x" + std::to_string(mode.Height) + "x" + std::to_string(mode.Bpp) +
                        "@" + std::to_string(mode.RefreshRate));
    // A8R8G8B8 and X8R8G8B8 list the same 32-bit modes: each is kept once.
    EXPECT_EQ(modes, (std::vector<std::string>{"1024x768x32@60", "640x400x32@60", "800x600x32@75", "640x400x16@60",
                                               "800x600x16@75"}));
    // Only the modes are merged. Both 32-bit formats stay in the format list.
    ASSERT_EQ(driver->m_DisplayFormats.Size(), 3);
    EXPECT_EQ(driver->m_DisplayFormats[0], D3DFMT_X8R8G8B8) << "the desktop format first";
    EXPECT_EQ(driver->m_DisplayFormats[1], D3DFMT_A8R8G8B8);
    EXPECT_EQ(driver->m_DisplayFormats[2], D3DFMT_R5G6B5);
}

TEST_F(OXDX9RasterizerDriverTest, CompressedFormatsNeedD3DX)
{
    std::unique_ptr<OXDX9RasterizerDriver> bare = DriverWithoutD3DX();
    EXPECT_FALSE(D3DXFunctions.IsLoaded());
    EXPECT_TRUE(HasTextureFormat(*bare, D3DFMT_A8R8G8B8));
    EXPECT_FALSE(HasTextureFormat(*bare, D3DFMT_DXT1));
    EXPECT_FALSE(HasTextureFormat(*bare, D3DFMT_DXT5));
    // The bare driver goes before the fixture starts its own rasterizer, while m_Bare itself stays
    // until TearDown.
    bare.reset();
    StartRasterizer();
    EXPECT_TRUE(HasTextureFormat(*Driver(), D3DFMT_DXT1));
    EXPECT_TRUE(HasTextureFormat(*Driver(), D3DFMT_DXT3));
    EXPECT_TRUE(HasTextureFormat(*Driver(), D3DFMT_DXT5));
    for (const OXTextureDesc& desc : Driver()->m_TextureFormats)
        EXPECT_TRUE(desc.Flags & OX_TEXTURE_VALID);
}

TEST_F(OXDX9RasterizerDriverTest, CapabilityRecordsComeFromTheAdapterCaps)
{
    NuD3D9AdapterProfile first = RecordingDirect3D9::DefaultProfile();
    // Point filtering comes here from the magnification bit alone, and linear filtering on the
    // second adapter from the minification bit alone, so either one is enough. The mip filters are
    // mapped separately.
    first.Caps.TextureFilterCaps = D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MIPFLINEAR;
    first.Caps.MaxTextureAspectRatio = 0;
    // Copied after the aspect ratio is cleared, so both adapters report no limit. The monitor
    // handle changed below is just a number that differs from the first one.
    NuD3D9AdapterProfile second = first;
    second.Monitor = reinterpret_cast<HMONITOR>(uintptr_t{2});
    second.Caps.TextureFilterCaps = D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                                    D3DPTFILTERCAPS_MINFANISOTROPIC;
    m_Adapters = {first, second};
    StartRasterizer();
    ASSERT_EQ(m_Rasterizer->GetDriverCount(), 2);
    // The two values differ in the lowest bit, which only the first adapter has.
    EXPECT_EQ(Driver(0)->m_2DCaps.Caps, 7u);
    EXPECT_EQ(Driver(1)->m_2DCaps.Caps, 6u);
    EXPECT_EQ(Driver(1)->m_2DCaps.Family, 0u);
    EXPECT_EQ(Driver(0)->m_3DCaps.TextureFilterCaps, uint32_t{OX_FILTER_POINT | OX_FILTER_MIPLINEAR});
    EXPECT_EQ(Driver(1)->m_3DCaps.TextureFilterCaps,
              uint32_t{OX_FILTER_LINEAR | OX_FILTER_MIPPOINT | OX_FILTER_ANISOTROPIC});
    const OX3DCapabilities& caps = Driver(0)->m_3DCaps;
    EXPECT_EQ(caps.DevCaps, first.Caps.DevCaps);
    EXPECT_EQ(caps.MinTextureWidth, 1u);
    EXPECT_EQ(caps.MaxTextureWidth, first.Caps.MaxTextureWidth);
    EXPECT_EQ(caps.MaxTextureRatio, first.Caps.MaxTextureWidth) << "no aspect limit: the largest width";
    EXPECT_EQ(caps.MaxActiveLights, first.Caps.MaxActiveLights);
    EXPECT_EQ(caps.DestBlendCaps, first.Caps.DestBlendCaps);
    EXPECT_EQ(Driver(0)->m_Hardware, 1);
    EXPECT_EQ(Driver(0)->m_CapsUpToDate, 1);
}

TEST_F(OXDX9RasterizerDriverTest, InitializationFailsWithoutSideEffects)
{
    m_Scope = std::make_unique<RecordingDirect3D9Scope>(m_Adapters);
    OXDX9Rasterizer rasterizer;
    OXDX9RasterizerDriver withoutDirect3D(&rasterizer);
    // The rasterizer has no Direct3D object yet, so the driver has nothing to ask. The object is
    // created only afterwards, for the cases below.
    EXPECT_EQ(withoutDirect3D.InitializeCaps(0, D3DDEVTYPE_HAL), 0);
    rasterizer.m_Direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    // The values just outside the single adapter at index 0. Each round makes a new driver, so
    // m_Initialised cannot be left over from the round before.
    for (int adapter : {-1, 1}) {
        OXDX9RasterizerDriver driver(&rasterizer);
        EXPECT_EQ(driver.InitializeCaps(adapter, D3DDEVTYPE_HAL), 0);
        EXPECT_EQ(driver.m_Initialised, 0);
    }
    OXDX9RasterizerDriver reference(&rasterizer);
    EXPECT_EQ(reference.InitializeCaps(0, D3DDEVTYPE_REF), 0) << "the recording adapter has no such device";
    EXPECT_TRUE(reference.m_DisplayModes.IsEmpty());
    EXPECT_TRUE(reference.m_TextureFormats.IsEmpty());
    rasterizer.m_Direct3D->Release();
    // This rasterizer is a local and TearDown does not know it, so the test releases the object
    // itself. The pointer is cleared so that the rasterizer is not destroyed holding a released
    // object.
    rasterizer.m_Direct3D = nullptr;
}

TEST(OXDX9Formats, TableMapsBothWaysWithItsTextureFlags)
{
    struct Case {
        D3DFORMAT Format;
        NU_PIXELFORMAT Engine;
        uint32_t Flags;
    };
    // Each row is checked in both directions, so no two Direct3D formats may share an engine
    // format. The flags are 0x1801 for uncompressed formats with alpha and 0x801 for those
    // without, while all the DXT formats have 0x1805, DXT1 included.
    const Case cases[] = {
        {D3DFMT_R8G8B8, _24_RGB888, 0x801},       {D3DFMT_A8R8G8B8, _32_ARGB8888, 0x1801},
        {D3DFMT_X8R8G8B8, _32_RGB888, 0x801},     {D3DFMT_R5G6B5, _16_RGB565, 0x801},
        {D3DFMT_X1R5G5B5, _16_RGB555, 0x801},     {D3DFMT_A1R5G5B5, _16_ARGB1555, 0x1801},
        {D3DFMT_A4R4G4B4, _16_ARGB4444, 0x1801},  {D3DFMT_R3G3B2, _8_RGB332, 0x801},
        {D3DFMT_A8B8G8R8, _32_ABGR8888, 0x1801},  {D3DFMT_X8B8G8R8, _32_BGR888, 0x801},
        {D3DFMT_V8U8, _16_V8U8, 0x801},           {D3DFMT_L6V5U5, _16_L6V5U5, 0x801},
        {D3DFMT_X8L8V8U8, _32_X8L8V8U8, 0x801},   {D3DFMT_V16U16, _32_V16U16, 0x801},
        {D3DFMT_DXT1, _DXT1, 0x1805},             {D3DFMT_DXT2, _DXT2, 0x1805},
        {D3DFMT_DXT3, _DXT3, 0x1805},             {D3DFMT_DXT4, _DXT4, 0x1805},
        {D3DFMT_DXT5, _DXT5, 0x1805},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Format);
        EXPECT_EQ(D3DFormatToPixelFormat(test.Format), test.Engine);
        EXPECT_EQ(PixelFormatToD3DFormat(test.Engine), test.Format);
        OXTextureDesc desc;
        D3DFormatToTextureDesc(test.Format, desc);
        EXPECT_EQ(desc.Flags, test.Flags);
        EXPECT_EQ(desc.Format.BitsPerPixel, NuGetPixelFormatInfo(test.Engine).BitsPerPixel);
        EXPECT_EQ(TextureDescToD3DFormat(&desc), test.Format);
    }
    for (D3DFORMAT unmapped : {D3DFMT_A8, D3DFMT_L8, D3DFMT_A8L8, D3DFMT_Q8W8V8U8, D3DFMT_D24S8, D3DFMT_UNKNOWN}) {
        SCOPED_TRACE(unmapped);
        EXPECT_EQ(D3DFormatToPixelFormat(unmapped), UNKNOWN_PF);
        OXTextureDesc desc;
        // The description is filled with other values first, to show that an unmapped format
        // resets it completely and does not just leave it alone. The structure size is still set,
        // to 64.
        desc.Flags = 0x1801;
        desc.MipMapCount = 4;
        desc.Format.Width = 16;
        D3DFormatToTextureDesc(unmapped, desc);
        EXPECT_EQ(desc.Flags, 0u);
        EXPECT_EQ(desc.MipMapCount, 0u);
        EXPECT_EQ(desc.Format.Width, 0);
        EXPECT_EQ(desc.Format.Size, 64u);
    }
    // The way back has gaps too: an engine format without a Direct3D counterpart and a null
    // description both give D3DFMT_UNKNOWN.
    EXPECT_EQ(PixelFormatToD3DFormat(_8_ARGB2222), D3DFMT_UNKNOWN);
    EXPECT_EQ(TextureDescToD3DFormat(nullptr), D3DFMT_UNKNOWN);
}

} // namespace
