// Contexts: device creation, surfaces, clearing, presentation, resizing,
// recovery from a lost device and destruction.
#include "DX9RasterizerFixture.h"

#include "NuWindow.h"
#include "OXDX9IndexBufferDesc.h"
#include "OXDX9VertexBufferDesc.h"

namespace {

// Follows a context from device creation to destruction on a recording Direct3D, checking what
// reaches the device and what the context then says of itself. Adapter profiles in m_Adapters are
// altered before StartRasterizer, and options such as m_Antialias are set between NewContext and
// Create, because creation reads them. Direct3DLog shows the CreateDevice calls, while Log shows
// those made on the device. Tests that loop over cases call TearDown after each one, so the next
// case begins with a new rasterizer. Recovery from a lost device runs through BackToFront, which
// is why those tests present repeatedly.
class OXDX9RasterizerContextTest : public DX9RecordingFixture
{
protected:
    // A vertex buffer and an index buffer of the engine, and a dynamic
    // index buffer from an indexed client draw.
    void CreateDefaultPoolObjects(OXDX9RasterizerContext* context)
    {
        OXVertexBufferDesc vertices;
        vertices.Flags = OX_BUFFER_WRITEONLY;
        vertices.VertexFormat = NU_VF_POSITION;
        vertices.MaxVertexCount = 16;
        // One position of three floats: 3 * 4 = 12 bytes, the same as the stride of the client
        // positions below.
        vertices.VertexSize = 12;
        // A failing ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(context->CreateObject(300, OX_RASTERIZER_OBJ_VERTEXBUFFER, &vertices), 1);
        OXIndexBufferDesc indices;
        indices.MaxIndexCount = 16;
        ASSERT_EQ(context->CreateObject(2, OX_RASTERIZER_OBJ_INDEXBUFFER, &indices), 1);
        float positions[9] = {};
        uint16_t drawn[3] = {0, 1, 2};
        OXDrawPrimitiveData data;
        data.VertexCount = 3;
        data.Flags = OX_DP_TRANSFORM;
        data.PositionPtr = positions;
        data.PositionStride = 12;
        // Passing indices from client memory is what makes the context create its dynamic index
        // buffer, and the positions go through a shared vertex buffer. Both must be released
        // before a device reset too.
        ASSERT_EQ(context->DrawPrimitive(NU_TRIANGLELIST, drawn, 3, &data), 1);
        ASSERT_NE(context->m_DynamicIndexBuffers[0], nullptr);
    }
};

TEST_F(OXDX9RasterizerContextTest, MultisamplingAsksFromTheOptionDownToTwo)
{
    struct Case {
        int Antialias;
        std::vector<UINT> Offered;
        D3DMULTISAMPLE_TYPE Expected;
    };
    // An option of 5 with 2 and 4 offered steps down to 4, and an option of 1 is raised to 2. An
    // option of 20 gives 2 even though 3 and 4 are offered, so the search does not simply count
    // down from 20. With 0, or with nothing offered, there is no multisampling.
    const Case cases[] = {
        {3, {2, 3, 4}, static_cast<D3DMULTISAMPLE_TYPE>(3)}, {20, {2, 3, 4}, static_cast<D3DMULTISAMPLE_TYPE>(2)},
        {5, {2, 4}, static_cast<D3DMULTISAMPLE_TYPE>(4)},    {1, {2, 4}, static_cast<D3DMULTISAMPLE_TYPE>(2)},
        {0, {2, 4}, D3DMULTISAMPLE_NONE},                    {8, {}, D3DMULTISAMPLE_NONE},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Antialias);
        m_Adapters[0].SampleCounts = test.Offered;
        StartRasterizer();
        OXDX9RasterizerContext* context = NewContext();
        // Has to be set before Create, which chooses the sample count for the device.
        context->m_Antialias = test.Antialias;
        ASSERT_EQ(context->Create(nullptr, 0, 0, 320, 240, 32, 0, 0, 24, 8), 1);
        EXPECT_EQ(Device()->Parameters().MultiSampleType, test.Expected);
        EXPECT_EQ(Device()->Parameters().MultiSampleQuality, 0u);
        // The framework calls TearDown once more after the test body, so it has to cope with being
        // run twice.
        TearDown();
    }
}

TEST_F(OXDX9RasterizerContextTest, RefusedMultisampleDeviceIsCreatedOnceMoreWithout)
{
    m_Adapters[0].SampleCounts = {4};
    StartRasterizer();
    // A queued result is used up by one call, so the second CreateDevice succeeds.
    Direct3DLog().QueueResult("CreateDevice", E_FAIL);
    OXDX9RasterizerContext* context = NewContext();
    context->m_Antialias = 4;
    ASSERT_EQ(context->Create(nullptr, 0, 0, 320, 240, 32, 0, 0, 24, 8), 1);
    ASSERT_EQ(Direct3DLog().Count("CreateDevice"), 2u);
    // Argument 4 of the recorded call is the sample count: 4 on the first attempt, 0 on the
    // second.
    EXPECT_EQ(Direct3DLog().Calls()[0].Arguments[4], 4);
    EXPECT_EQ(Direct3DLog().Calls()[1].Arguments[4], 0);
    // The context's copy must follow the device that was really made, since depth surfaces for
    // texture targets take their sample count from it.
    EXPECT_EQ(context->m_PresentParams.MultiSampleType, D3DMULTISAMPLE_NONE);
}

TEST_F(OXDX9RasterizerContextTest, VertexProcessingFollowsTransformAndLightingAndShaders)
{
    struct Case {
        const char* Name;
        bool TnL;
        bool Pure;
        DWORD ShaderVersion;
        int EnsureVertexShader;
        DWORD Expected;
    };
    // In the expected flags 0x20 is software and 0x40 hardware vertex processing, with 0x10 added
    // for a pure device; 0x4000 is common to all rows. Hardware processing needs T&L, and also a
    // vertex shader version when m_EnsureVertexShader is set. The first row shows that a shader
    // version alone does not make up for missing T&L.
    const Case cases[] = {
        {"no T&L", false, false, D3DVS_VERSION(1, 1), 0, 0x4020},
        {"T&L", true, false, 0, 0, 0x4040},
        {"shaders wanted, none there", true, false, 0, 1, 0x4020},
        {"shaders wanted, version 1.1", true, false, D3DVS_VERSION(1, 1), 1, 0x4040},
        {"pure device", true, true, 0, 0, 0x4050},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        NuD3D9AdapterProfile& profile = m_Adapters[0];
        // Starts again from the default profile, or the capability bits changed by one case would
        // leak into the next.
        profile = RecordingDirect3D9::DefaultProfile();
        if (!test.TnL)
            profile.Caps.DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        if (test.Pure)
            profile.Caps.DevCaps |= D3DDEVCAPS_PUREDEVICE;
        profile.Caps.VertexShaderVersion = test.ShaderVersion;
        // Not a real window, just a value that can be recognised in the recorded call.
        StartRasterizer(reinterpret_cast<void*>(uintptr_t{0x5A}));
        OXDX9RasterizerContext* context = NewContext();
        context->m_EnsureVertexShader = test.EnsureVertexShader;
        ASSERT_EQ(context->Create(nullptr, 0, 0, 320, 240, 32, 0, 0, 24, 8), 1);
        EXPECT_EQ(Device()->BehaviorFlags(), test.Expected);
        EXPECT_EQ(context->m_SoftwareVertexProcessing, test.Expected == 0x4020 ? 1 : 0);
        // Argument 2 of CreateDevice is the focus window. Create was given nullptr as its window,
        // so the handle can only come from the rasterizer.
        EXPECT_EQ(Direct3DLog().Calls().back().Arguments[2], 0x5A) << "the main window is the focus window";
        TearDown();
    }
}

TEST_F(OXDX9RasterizerContextTest, SurfacesGiveFormatAndDepths)
{
    struct Case {
        D3DFORMAT Display;
        D3DFORMAT Depth;
        int Bpp;
        int ZBpp;
        int StencilBpp;
        NU_PIXELFORMAT PixelFormat;
        int ExpectedZ;
        int ExpectedStencil;
    };
    // Each profile offers one colour and one depth format, which leaves the context no choice. The
    // depth bits reported are not always those of the format: D15S1 has 15 but is reported as 16,
    // with 1 stencil bit.
    const Case cases[] = {
        {D3DFMT_X8R8G8B8, D3DFMT_D24S8, 32, 24, 8, _32_RGB888, 24, 8},
        {D3DFMT_X1R5G5B5, D3DFMT_D16, 16, 16, 0, _16_RGB555, 16, 0},
        {D3DFMT_R5G6B5, D3DFMT_D15S1, 16, 16, 1, _16_RGB565, 16, 1},
        {D3DFMT_X8R8G8B8, D3DFMT_D32, 32, 32, 0, _32_RGB888, 32, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.PixelFormat);
        NuD3D9AdapterProfile& profile = m_Adapters[0];
        profile = RecordingDirect3D9::DefaultProfile();
        // Desktop, display, back-buffer and render-target formats are changed together, so that
        // the one format is accepted in each of these roles.
        profile.DesktopMode.Format = test.Display;
        profile.DisplayFormats = {test.Display};
        profile.BackBufferFormats = {test.Display};
        profile.RenderTargetFormats = {test.Display};
        profile.DepthFormats = {test.Depth};
        StartRasterizer();
        OXDX9RasterizerContext* context = CreateContext(200, 100, test.Bpp, test.ZBpp, test.StencilBpp);
        EXPECT_EQ(context->m_PixelFormat, test.PixelFormat);
        EXPECT_EQ(context->m_Bpp, test.Bpp);
        EXPECT_EQ(context->m_Width, 200);
        EXPECT_EQ(context->m_Height, 100);
        EXPECT_EQ(context->m_ZBpp, test.ExpectedZ);
        EXPECT_EQ(context->m_StencilBpp, test.ExpectedStencil);
        TearDown();
    }
}

TEST_F(OXDX9RasterizerContextTest, CreatedContextHasItsInitialStatesAndDriverData)
{
    StartRasterizer();
    OXDX9RasterizerContext* context = CreateContext();
    EXPECT_EQ(Device()->RenderState(D3DRS_NORMALIZENORMALS), 1u);
    EXPECT_EQ(Device()->RenderState(D3DRS_LOCALVIEWER), 1u);
    EXPECT_EQ(Log().Count("SetRenderState", {D3DRS_COLORVERTEX, 0}), 1u);
    // The initial states did reach the device, but the cache entry is not marked valid, so it
    // makes no statement about the device yet.
    EXPECT_EQ(context->m_StateCache[NU_RS_NORMALIZENORMALS].Valid, 0) << "the cache starts over after creation";
    EXPECT_EQ(context->m_Busy, 0);
    // The driver data is an array of slots in which only the device's is filled; the others have
    // to be null.
    auto* data = static_cast<OXDX9DriverData*>(context->GetDriverData());
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_EQ(data->Slots[slot], slot == OXDX9DriverData::DeviceSlot ? static_cast<void*>(Device()) : nullptr);
    EXPECT_EQ(data->Version, 0x900u);
}

TEST_F(OXDX9RasterizerContextTest, FailedCreationLeavesAContextWithoutDevice)
{
    struct Case {
        const char* Name;
        bool NoBackBufferFormat;
        bool RefuseDevice;
    };
    // The first case fails before a device is requested, so CreateDevice is counted 0 times. The
    // second fails in the request itself, which is made once.
    const Case cases[] = {{"no back-buffer format", true, false}, {"device refused", false, true}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        m_Adapters = {RecordingDirect3D9::DefaultProfile()};
        if (test.NoBackBufferFormat)
            m_Adapters[0].BackBufferFormats.clear();
        StartRasterizer();
        if (test.RefuseDevice)
            Direct3DLog().SetResult("CreateDevice", E_FAIL);
        OXDX9RasterizerContext* context = NewContext();
        EXPECT_EQ(context->Create(nullptr, 0, 0, 320, 240, 32, 0, 0, 24, 8), 0);
        EXPECT_EQ(context->m_Device, nullptr);
        // The busy mark has to be taken back on the failing paths too.
        EXPECT_EQ(context->m_Busy, 0);
        EXPECT_EQ(Direct3DLog().Count("CreateDevice"), test.RefuseDevice ? 1u : 0u);
        NuRect rect(0.0f, 0.0f, 1.0f, 1.0f);
        // With m_Device null, each of these calls must report 0 instead of reaching for the
        // device.
        EXPECT_EQ(context->Clear(OX_CLEAR_COLOR, 0, 1.0f, 0, 0, &rect), 0);
        EXPECT_EQ(context->BeginScene(), 0);
        EXPECT_EQ(context->BackToFront(0), 0);
        EXPECT_EQ(context->Resize(0, 0, 10, 10, 0), 0);
        EXPECT_EQ(context->SetRenderState(NU_RS_ZENABLE, 0), 0);
        TearDown();
    }
}

TEST_F(OXDX9RasterizerContextTest, WindowStaysWhereItWasAndAChildStaysAChild)
{
    void* parent = NuCreateWindow("parent", 10, 10, 400, 300);
    ASSERT_NE(parent, nullptr);
    void* child = NuCreateChildWindow(parent, 20, 30, 200, 100);
    ASSERT_NE(child, nullptr);
    StartRasterizer(parent);
    OXRECT before{};
    NuGetWindowRect(child, &before);
    // The context gets the child's own size of 200 by 100, so there is no reason for the window's
    // rectangle to change.
    OXDX9RasterizerContext* windowed = CreateContext(200, 100, 32, 24, 8, 0, child);
    OXRECT after{};
    NuGetWindowRect(child, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(windowed->m_Window, child);
    EXPECT_EQ(Device()->Parameters().hDeviceWindow, child);

    OXDX9RasterizerContext* fullscreen = CreateContext(640, 480, 32, 24, 8, 1, child);
    EXPECT_EQ(fullscreen->m_Fullscreen, 1);
    // Device() now gives the device of the second context, the fullscreen one.
    EXPECT_EQ(Device()->Parameters().Windowed, FALSE);
    EXPECT_EQ(m_Rasterizer->m_FullscreenContext, fullscreen);
    EXPECT_EQ(NuGetParent(child), parent);
    Driver()->DestroyContext(fullscreen);
    // The rasterizer must forget the context it destroys, or m_FullscreenContext would point to
    // freed memory.
    EXPECT_EQ(m_Rasterizer->m_FullscreenContext, nullptr);
    // Called by hand so that the remaining context is gone before the window it was created on.
    TearDown();
    NuDestroyWindow(parent);
}

TEST_F(OXDX9RasterizerContextTest, ClearSkipsTheColourInTransparentMode)
{
    StartRasterizer();
    OXDX9RasterizerContext* context = CreateContext();
    NuRect dirty(1.0f, 1.0f, 5.0f, 5.0f);
    context->SetTransparentMode(1);
    context->AddDirtyRect(&dirty);
    Log().Clear();
    // Colour was the only thing asked for, so no device call is left, yet the result is still
    // success.
    EXPECT_EQ(context->Clear(OX_CLEAR_COLOR, 0xFF112233, 1.0f, 0, 0, nullptr), 1);
    EXPECT_EQ(Log().Count("Clear"), 0u);
    EXPECT_EQ(context->m_DirtyRects.Size(), 1) << "nothing was cleared";
    EXPECT_EQ(context->Clear(OX_CLEAR_COLOR | OX_CLEAR_DEPTH, 0xFF112233, 1.0f, 0, 0, nullptr), 1);
    ASSERT_EQ(Log().Count("Clear"), 1u);
    // The colour flag is removed and the depth flag passed on: one call, without rectangles, for
    // the depth buffer only.
    EXPECT_TRUE(Log().Calls().back().Is("Clear", {0, 0, D3DCLEAR_ZBUFFER}));
    EXPECT_TRUE(context->m_DirtyRects.IsEmpty()) << "a whole clear asked with colour empties the list";
}

TEST_F(OXDX9RasterizerContextTest, ClearTakesItsRectanglesTowardZeroAndKeepsToTheSurfaces)
{
    // D24X8 has no stencil bits, which gives the test a context without a stencil buffer.
    m_Adapters[0].DepthFormats = {D3DFMT_D24X8};
    StartRasterizer();
    OXDX9RasterizerContext* context = CreateContext(320, 240, 32, 24, 0);
    ASSERT_EQ(context->m_StencilBpp, 0);
    // Cut toward zero, the first becomes 1, 2, 10, 20 and the second 0, 0, 3, 4; the -0.5 turns
    // into 0, not -1.
    NuRect rects[2] = {NuRect(1.7f, 2.9f, 10.2f, 20.99f), NuRect(-0.5f, 0.0f, 3.5f, 4.0f)};
    Log().Clear();
    EXPECT_EQ(context->Clear(OX_CLEAR_COLOR | OX_CLEAR_STENCIL, 0xFF010203, 0.5f, 7, 2, rects), 1);
    ASSERT_EQ(Log().Count("Clear"), 1u);
    // The stencil flag is dropped, as Direct3D fails a stencil clear on a surface without stencil;
    // the value 7 is still handed over. After the six arguments of the call itself come the
    // corners of both rectangles.
    EXPECT_EQ(Log().Calls().back().Arguments,
              (std::vector<int64_t>{2, 1, D3DCLEAR_TARGET, 0xFF010203, FloatBits(0.5f), 7, 1, 2, 10, 20, 0, 0, 3, 4}));
    EXPECT_EQ(context->Clear(OX_CLEAR_STENCIL, 0, 1.0f, 0, 0, nullptr), 1) << "no stencil: nothing to do";
    EXPECT_EQ(Log().Count("Clear"), 1u);
    // Neither a negative count nor a count of 2 without a rectangle array may reach the device;
    // both become a count of 0.
    for (int count : {-3, 2}) {
        EXPECT_EQ(context->Clear(OX_CLEAR_DEPTH, 0, 1.0f, 0, count, nullptr), 1);
        EXPECT_TRUE(Log().Calls().back().Is("Clear", {0, 0, D3DCLEAR_ZBUFFER})) << "the whole target for " << count;
    }
    Log().QueueResult("Clear", E_FAIL);
    EXPECT_EQ(context->Clear(OX_CLEAR_DEPTH, 0, 1.0f, 0, 0, nullptr), 0);
}

TEST_F(OXDX9RasterizerContextTest, ScenesOpenOnceAndPresentationClosesThem)
{
    StartRasterizer();
    OXDX9RasterizerContext* context = CreateContext();
    Log().Clear();
    EXPECT_EQ(context->BeginScene(), 1);
    // Direct3D refuses a BeginScene inside an open scene, so the context answers the second one
    // itself.
    EXPECT_EQ(context->BeginScene(), 1);
    EXPECT_EQ(Log().Count("BeginScene"), 1u);
    // The open scene is ended before Present. The argument 1 asks to wait for the raster; once the
    // status query fails, the context presents right away instead of looping.
    EXPECT_EQ(context->BackToFront(1), 1);
    EXPECT_FALSE(Device()->InScene());
    EXPECT_EQ(Log().Count("EndScene"), 1u);
    EXPECT_EQ(Log().Count("GetRasterStatus"), 1u) << "the layer has no raster status: no waiting";
    EXPECT_TRUE(Log().Calls().back().Is("Present", {0, 0, 0, 0}));
    // With no scene open, EndScene succeeds without a device call.
    EXPECT_EQ(context->EndScene(), 1);
    EXPECT_EQ(Log().Count("EndScene"), 1u);
    Log().QueueResult("BeginScene", E_FAIL);
    EXPECT_EQ(context->BeginScene(), 0);
    // A scene that failed to open must not count as open, or the next BeginScene would be skipped.
    EXPECT_EQ(context->m_SceneBegined, 0);
}

TEST_F(OXDX9RasterizerContextTest, ResizeResetsTheDeviceOrOnlyMoves)
{
    StartRasterizer();
    OXDX9RasterizerContext* context = CreateContext(320, 240);
    Log().Clear();
    // The size of 800 by 600 is ignored under flag 2; only the position is taken.
    EXPECT_EQ(context->Resize(15, 25, 800, 600, 2), 1);
    EXPECT_EQ(context->m_PosX, 15);
    EXPECT_EQ(context->m_PosY, 25);
    EXPECT_EQ(context->m_Width, 320);
    EXPECT_EQ(Log().Count("Reset"), 0u) << "flag 2 moves the context only";

    EXPECT_EQ(context->Resize(99, 99, 640, 480, 1), 1);
    EXPECT_EQ(context->m_PosX, 15) << "flag 1 keeps the position";
    EXPECT_EQ(context->m_Width, 640);
    EXPECT_EQ(context->m_Height, 480);
    EXPECT_EQ(Log().Count("Reset", {640, 480}), 1u);

    Log().QueueResult("Reset", E_FAIL);
    // The first Reset fails and a second one with 640 by 480 succeeds. The result is 1 though the
    // new size was not reached, so a caller has to read m_Width and m_Height to know.
    EXPECT_EQ(context->Resize(0, 0, 1024, 768, 0), 1) << "the old size is taken again";
    EXPECT_EQ(context->m_Width, 640);
    EXPECT_EQ(context->m_Height, 480);
    EXPECT_EQ(Log().Count("Reset", {1024, 768}), 1u);
    // One of the two is the resize with flag 1 above, the other the return to the old size.
    EXPECT_EQ(Log().Count("Reset", {640, 480, 0}), 2u);

    // Now the return to the old size fails as well, and only then does Resize report 0.
    Log().SetResult("Reset", E_FAIL);
    EXPECT_EQ(context->Resize(0, 0, 800, 600, 0), 0);
    // Lifted again, so that the two refusals below come from the sizes and not from Reset.
    Log().SetResult("Reset", D3D_OK);
    EXPECT_EQ(context->Resize(0, 0, 0, 600, 0), 0) << "no window to take the width from";
    EXPECT_EQ(context->Resize(0, 0, -5, 600, 0), 0);
}

TEST_F(OXDX9RasterizerContextTest, ResizeTakesAMissingSizeFromTheWindow)
{
    void* window = NuCreateWindow("window", 0, 0, 300, 200);
    ASSERT_NE(window, nullptr);
    StartRasterizer(window);
    OXDX9RasterizerContext* context = CreateContext(100, 100, 32, 24, 8, 0, window);
    // Both sizes are 0 and are replaced by the window's 300 and 200.
    EXPECT_EQ(context->Resize(0, 0, 0, 0, 0), 1);
    EXPECT_EQ(context->m_Width, 300);
    EXPECT_EQ(context->m_Height, 200);
    TearDown();
    NuDestroyWindow(window);
}

TEST_F(OXDX9RasterizerContextTest, LostDeviceReleasesNothingUntilItCanBeReset)
{
    StartRasterizer();
    OXDX9RasterizerContext* context = CreateContext();
    CreateDefaultPoolObjects(context);
    ASSERT_NE(context->GetVertexBufferData(300), nullptr);
    ASSERT_TRUE(NuD3D9TestHooks::LoseDevice(Device()));
    Log().Clear();
    // The device is lost and can't be reset yet. BackToFront reports 0 and leaves the buffers
    // alone, as the checks below show.
    EXPECT_EQ(context->BackToFront(0), 0);
    EXPECT_EQ(context->BackToFront(0), 0) << "each presentation tries again";
    EXPECT_EQ(Log().Count("Reset"), 0u);
    EXPECT_EQ(Log().Count("SetStreamSource"), 0u);
    EXPECT_NE(context->GetVertexBufferData(300), nullptr);
    EXPECT_NE(context->GetIndexBufferData(2), nullptr);
    EXPECT_NE(context->m_DynamicIndexBuffers[0], nullptr);

    // Moves the device from lost to ready for reset, the state in which recovery can go ahead.
    ASSERT_TRUE(NuD3D9TestHooks::AllowDeviceReset(Device()));
    Log().Clear();
    // The entry is already invalid after creation. Marking it valid by hand lets the check further
    // down prove that recovery invalidates it.
    context->m_StateCache[NU_RS_NORMALIZENORMALS].Value = 1;
    context->m_StateCache[NU_RS_NORMALIZENORMALS].Valid = 1;
    // One presentation does the whole recovery: it releases, resets, restores the states and
    // reports success.
    EXPECT_EQ(context->BackToFront(0), 1);
    EXPECT_EQ(Log().Count("Reset"), 1u);
    // Direct3D 9 fails a Reset while default-pool resources exist, so the buffers must go first.
    // They are not created again, and the engine finds null at their indices.
    EXPECT_EQ(context->GetVertexBufferData(300), nullptr);
    EXPECT_EQ(context->GetIndexBufferData(2), nullptr);
    EXPECT_EQ(context->GetVertexBufferData(1), nullptr) << "the shared buffer of the client positions too";
    EXPECT_EQ(context->m_DynamicIndexBuffers[0], nullptr);
    // 2 surfaces and 208 state blocks make 210; a buffer that was kept would raise the number.
    EXPECT_EQ(Device()->LiveResourceCount(), 2u + 208u)
        << "the back buffer and the depth surface alone, with the state blocks recorded again";
    // The reset device is back at its defaults: the initial states reach it again.
    EXPECT_EQ(Device()->RenderState(D3DRS_NORMALIZENORMALS), 1u);
    EXPECT_EQ(Device()->RenderState(D3DRS_LOCALVIEWER), 1u);
    EXPECT_EQ(Log().Count("SetRenderState", {D3DRS_COLORVERTEX, 0}), 1u);
    EXPECT_EQ(context->m_StateCache[NU_RS_NORMALIZENORMALS].Valid, 0);
    EXPECT_EQ(static_cast<OXDX9DriverData*>(context->GetDriverData())->Slots[OXDX9DriverData::DeviceSlot], Device());
    // Would otherwise still refer to a vertex buffer released for the reset.
    EXPECT_EQ(context->m_CurrentStream, nullptr);
    EXPECT_EQ(context->BackToFront(0), 1);
}

TEST_F(OXDX9RasterizerContextTest, FailedResetAfterLossIsTriedAgainByTheNextPresentation)
{
    StartRasterizer();
    OXDX9RasterizerContext* context = CreateContext();
    NuD3D9TestHooks::LoseDevice(Device());
    NuD3D9TestHooks::AllowDeviceReset(Device());
    // Only the first Reset fails. The context must stay in a state from which the next BackToFront
    // can start recovery again, making 2 resets in all.
    Log().QueueResult("Reset", D3DERR_DEVICELOST);
    EXPECT_EQ(context->BackToFront(0), 0);
    EXPECT_EQ(context->BackToFront(0), 1);
    EXPECT_EQ(Log().Count("Reset"), 2u);
}

TEST_F(OXDX9RasterizerContextTest, DestroyingAContextReleasesItsDevice)
{
    StartRasterizer();
    OXDX9RasterizerContext* context = CreateContext();
    CreateDefaultPoolObjects(context);
    // The scene is left open on purpose: destruction has to work without an EndScene from the
    // caller.
    context->BeginScene();
    // Fetched beforehand, since the check after destruction asks the Direct3D object and not the
    // device that is gone.
    RecordingDirect3D9* direct3D = m_Scope->Last();
    ASSERT_EQ(direct3D->Devices().size(), 1u);
    Driver()->DestroyContext(context);
    EXPECT_TRUE(direct3D->Devices().empty()) << "the last reference on the device is gone";
}

} // namespace
