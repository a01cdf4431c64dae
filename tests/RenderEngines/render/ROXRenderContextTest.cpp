/*
 * Checks a render context from creation to reset: its devices, fullscreen changes, projection,
 * render targets, attached objects and cameras. Contexts made with CreateContext go through the
 * fixture's manager and are destroyed in TearDown, while those made with NewContext are bare
 * objects that the test destroys itself. Where exact rasterizer calls matter, Record puts a
 * recorder in place of the context's device, the test reads its log, and Unrecord must take it out
 * before TearDown because the fixture owns it. Console messages reach the tests through a callback
 * and a static list, which outlives a single test and so is cleared before use.
 */
#include "ROXRenderManagerFixture.h"

#include "NuWindow.h"
#include "OXDependenciesContext.h"
#include "OXRasterizer.h"
#include "OXRasterizerContext.h"
#include "OXRasterizerDriver.h"
#include "ROX2dEntity.h"
#include "ROX3dEntity.h"
#include "ROXCamera.h"
#include "ROXMaterial.h"
#include "ROXRenderContext.h"
#include "ROXTexture.h"
#include "RecordingRasterizer.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

std::vector<std::string>& ConsoleLines()
{
    // The console callback is a plain function with no link to the fixture, so the lines live in a
    // static that keeps its content from one test to the next.
    static std::vector<std::string> lines;
    return lines;
}

int RecordConsole(OXUICallbackStruct& parameters, void*)
{
    // Param2 carries the address of the text and may be zero. The text is copied into a
    // std::string, so the list doesn't depend on how long the caller keeps its buffer.
    if (parameters.Param2)
        ConsoleLines().push_back(reinterpret_cast<const char*>(parameters.Param2));
    return 0;
}

class ROXRenderContextTest : public ROXRenderManagerFixture
{
protected:
    void TearDown() override
    {
        // Contexts go before the window, since some of them were created on it, and both go before
        // the base fixture tears down, because the loop still needs m_Manager.
        for (ROXRenderContext* context : m_Created)
            m_Manager->DestroyRenderContext(context);
        if (m_Window)
            NuDestroyWindow(m_Window);
        ROXRenderManagerFixture::TearDown();
    }

    ROXRenderContext* CreateContext(int width, int height, void* window = nullptr, int fullscreen = 0)
    {
        OXRECT rect = {0, 0, width, height};
        auto* context =
            static_cast<ROXRenderContext*>(m_Manager->CreateRenderContext(window, 0, &rect, fullscreen));
        // A failed creation returns null to the test and is not listed, so TearDown passes no null
        // to the manager.
        if (context)
            m_Created.push_back(context);
        return context;
    }

    // A bare context object, not yet created on a window.
    ROXRenderContext* NewContext()
    {
        auto* context = ROXRenderContext::Cast(m_Context->CreateObject(ROXRenderContext::m_ClassID));
        return context;
    }

    // Creates the window on first use and returns the same one afterwards. Its 320 by 240 size
    // matters: the resize test expects exactly that when it asks for a zero width and height.
    void* Window()
    {
        if (!m_Window)
            m_Window = NuCreateWindow("render context", 10, 20, 320, 240);
        return m_Window;
    }

    // Gives the context a recording rasterizer context in place of its own.
    RecordingRasterizerContext* Record(ROXRenderContext* context)
    {
        // The context's own device has to be destroyed while the context still points to it;
        // overwriting the pointer first would leak it. There is one recorder per fixture, so only
        // one context can be recorded at a time.
        context->DestroyDevice();
        m_Recording = std::make_unique<RecordingRasterizerContext>(&m_RecordingDriver);
        m_RecordingDriver.m_Contexts.PushBack(m_Recording.get());
        context->m_RasterizerContext = m_Recording.get();
        context->m_Driver = &m_RecordingDriver;
        return m_Recording.get();
    }

    // Undoes Record and leaves the context with no device at all. Without this, destroying the
    // context in TearDown would find a recorder that belongs to m_Recording's unique_ptr.
    void Unrecord(ROXRenderContext* context)
    {
        m_RecordingDriver.m_Contexts.Remove(m_Recording.get());
        context->m_RasterizerContext = nullptr;
        context->m_Driver = nullptr;
    }

    // Contexts that TearDown hands back to the manager. A test must not destroy one of these
    // itself.
    std::vector<ROXRenderContext*> m_Created;
    void* m_Window = nullptr;
    // Declared before m_Recording, so it is destroyed after the recorder, which was constructed
    // with its address.
    RecordingRasterizerDriver m_RecordingDriver;
    std::unique_ptr<RecordingRasterizerContext> m_Recording;
};

TEST_F(ROXRenderContextTest, ConstructsWithDocumentedDefaults)
{
    ROXRenderContext* context = CreateContext(320, 200);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->GetCurrentRenderOptions(), 0xFFu);
    EXPECT_EQ(context->GetWidth(), 320);
    EXPECT_EQ(context->GetHeight(), 200);
    EXPECT_EQ(context->GetAmbientLight(), 0xFF0F0F0Fu);
    float focal = 0.0f;
    float separation = 0.0f;
    context->GetStereoParameters(&focal, &separation);
    EXPECT_FLOAT_EQ(focal, 100.0f);
    EXPECT_FLOAT_EQ(separation, 0.4f);
    ASSERT_NE(context->GetViewpoint(), nullptr);
    ASSERT_NE(context->GetBackgroundMaterial(), nullptr);
    EXPECT_STREQ(context->GetBackgroundMaterial()->GetName(), "Background Material");
    // Only the bits of 0x23 are required; the mask lets other flags be set without failing the
    // test.
    EXPECT_EQ(context->GetBackgroundMaterial()->GetObjectFlags() & 0x23u, 0x23u);
    const NuColor& diffuse = context->GetBackgroundMaterial()->GetDiffuse();
    EXPECT_EQ(diffuse.r + diffuse.g + diffuse.b, 0.0f);
    EXPECT_EQ(diffuse.a, 1.0f);
}

TEST_F(ROXRenderContextTest, ExhaustedMaskPoolIsReportedAndLeavesMaskZero)
{
    std::vector<ROXRenderContext*> contexts;
    uint32_t taken = 0;
    // Masks are 32 bits wide. Each new mask must share no bit with those already taken, and after
    // 32 contexts the union must be 0xFFFFFFFF, so the pool is then empty.
    for (int index = 0; index < 32; ++index) {
        contexts.push_back(NewContext());
        ASSERT_NE(contexts.back(), nullptr);
        EXPECT_EQ(taken & contexts.back()->GetRenderContextMask(), 0u);
        taken |= contexts.back()->GetRenderContextMask();
    }
    EXPECT_EQ(taken, 0xFFFFFFFFu);
    ConsoleLines().clear();
    m_Context->SetInterfaceMode(1, RecordConsole, nullptr);
    // The 33rd context is still created, but with mask 0 and one console error. The callback is
    // removed before the assertions, so a failing one can't leave it installed.
    ROXRenderContext* extra = NewContext();
    m_Context->SetInterfaceMode(0, nullptr, nullptr);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->GetRenderContextMask(), 0u);
    ASSERT_EQ(ConsoleLines().size(), 1u);
    EXPECT_EQ(ConsoleLines()[0], "Error: no more render context mask available");

    m_Context->DestroyObject(extra);
    // Destroying a context gives its mask back. The extra one held mask 0 and had nothing to
    // return, so it is the end of contexts[5] that lets the next context get a nonzero mask.
    m_Context->DestroyObject(contexts[5]);
    ROXRenderContext* reused = NewContext();
    ASSERT_NE(reused, nullptr);
    EXPECT_NE(reused->GetRenderContextMask(), 0u);
    // Takes the slot of the destroyed context, so the cleanup loop deletes the new object and
    // doesn't meet a dangling pointer.
    contexts[5] = reused;
    for (ROXRenderContext* context : contexts)
        m_Context->DestroyObject(context);
}

TEST_F(ROXRenderContextTest, CreateRefusesASecondCreationAndAnotherFullscreen)
{
    ROXRenderContext* context = CreateContext(64, 48);
    ASSERT_NE(context, nullptr);
    OXRECT rect = {0, 0, 64, 48};
    // The manager has already created this context, so a second Create is refused and doesn't
    // replace the device.
    EXPECT_EQ(context->Create(nullptr, 0, &rect, 0, -1, -1, -1, 0), OXERR_NOTINITIALIZED);

    ASSERT_NE(Window(), nullptr);
    ROXRenderContext* fullscreen = CreateContext(640, 480, Window(), 1);
    ASSERT_NE(fullscreen, nullptr);
    EXPECT_EQ(fullscreen->IsFullScreen(), 1);
    ROXRenderContext* second = NewContext();
    ASSERT_NE(second, nullptr);
    // While one context is fullscreen no other can be created, even without a window or a
    // fullscreen request of its own. The refusal comes before a rasterizer context is left behind.
    EXPECT_EQ(second->Create(nullptr, 0, &rect, 0, -1, -1, -1, 0), OXERR_ALREADYFULLSCREEN);
    EXPECT_EQ(second->GetRasterizerContext(), nullptr);
    m_Context->DestroyObject(second);
    // The context that is already fullscreen gets the same error for a second request.
    EXPECT_EQ(fullscreen->GoFullScreen(640, 480, 32, 0), OXERR_ALREADYFULLSCREEN);
}

TEST_F(ROXRenderContextTest, CreateWithoutDriverFailsUnlessSoftwareIsForced)
{
    ROXRenderContext* context = NewContext();
    ASSERT_NE(context, nullptr);
    OXRECT rect = {0, 0, 8, 8};
    // No driver has index 99 here, so creation fails and m_Valid stays 0. The object remains
    // usable for another attempt.
    EXPECT_EQ(context->Create(nullptr, 99, &rect, 0, -1, -1, -1, 0), OXERR_NOTINITIALIZED);
    EXPECT_EQ(context->m_Valid, 0);

    // With ForceSoftware set, the same call with the same bad index succeeds, because the
    // manager's preferred software driver takes the place of the requested one.
    m_Manager->SetRenderOptions("ForceSoftware", 1);
    EXPECT_EQ(context->Create(nullptr, 99, &rect, 0, -1, -1, -1, 0), OX_OK);
    EXPECT_EQ(context->GetDriverIndex(), m_Manager->GetPreferredSoftwareDriver());
    EXPECT_EQ(context->m_Valid, 1);
    m_Context->DestroyObject(context);
}

TEST_F(ROXRenderContextTest, DirectFullscreenReturnsToAWindowOfItsSize)
{
    ASSERT_NE(Window(), nullptr);
    ROXRenderContext* context = CreateContext(640, 480, Window(), 1);
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(context->IsFullScreen(), 1);
    // This context never had a windowed size to go back to, so it falls back on its fullscreen
    // size placed at 0, 0. The manager must also forget it as the fullscreen context, or later
    // creations would be refused.
    EXPECT_EQ(context->StopFullscreen(), OX_OK);
    EXPECT_EQ(context->IsFullScreen(), 0);
    ASSERT_NE(context->GetRasterizerContext(), nullptr);
    EXPECT_EQ(m_Manager->GetFullscreenContext(), nullptr);
    NuRect rect;
    context->GetWindowRect(&rect);
    EXPECT_FLOAT_EQ(rect.left, 0.0f);
    EXPECT_FLOAT_EQ(rect.top, 0.0f);
    EXPECT_FLOAT_EQ(rect.right, 640.0f);
    EXPECT_FLOAT_EQ(rect.bottom, 480.0f);
}

TEST_F(ROXRenderContextTest, GoFullScreenAndBack)
{
    ASSERT_NE(Window(), nullptr);
    ROXRenderContext* context = CreateContext(320, 240, Window());
    ASSERT_NE(context, nullptr);
    // Leaving fullscreen is an error for a windowed context and must not disturb its size.
    EXPECT_EQ(context->StopFullscreen(), OXERR_NOTINITIALIZED);
    EXPECT_EQ(context->GetWidth(), 320);

    ASSERT_EQ(context->GoFullScreen(640, 480, 32, 0), OX_OK);
    EXPECT_EQ(context->IsFullScreen(), 1);
    EXPECT_EQ(context->GetWidth(), 640);
    // The size belongs to the display mode while fullscreen, so Resize is refused and doesn't
    // alter it.
    EXPECT_EQ(context->Resize(0, 0, 100, 100), OXERR_ALREADYFULLSCREEN);
    EXPECT_EQ(context->ChangeDriver(-1), 0);

    // The windowed size from before the switch comes back: 320 by 240, not the 640 by 480 of the
    // fullscreen mode.
    EXPECT_EQ(context->StopFullscreen(), OX_OK);
    EXPECT_EQ(context->IsFullScreen(), 0);
    EXPECT_EQ(context->GetWidth(), 320);
    EXPECT_EQ(context->GetHeight(), 240);
}

TEST_F(ROXRenderContextTest, FailedFullscreenRecreatesTheWindowOrSaysItCannot)
{
    ASSERT_NE(Window(), nullptr);
    ROXRenderContext* context = CreateContext(320, 240, Window());
    ASSERT_NE(context, nullptr);
    // The fullscreen attempt fails on driver 99, after which the context is recreated in its
    // window with the driver it used before. The caller still gets the error, though the context
    // has a working device.
    EXPECT_EQ(context->GoFullScreen(640, 480, 32, 99), OXERR_NOTINITIALIZED);
    EXPECT_EQ(context->IsFullScreen(), 0);
    ASSERT_NE(context->GetRasterizerContext(), nullptr);
    EXPECT_EQ(context->GetWidth(), 320);

    ConsoleLines().clear();
    m_Context->SetInterfaceMode(1, RecordConsole, nullptr);
    // Spoiling the remembered driver index makes the windowed recreation fail too. The context
    // then ends with no rasterizer context, and the console line is what tells this apart from the
    // recovered case above, since the return code is the same.
    context->m_DriverIndex = 99;
    EXPECT_EQ(context->GoFullScreen(640, 480, 32, 99), OXERR_NOTINITIALIZED);
    EXPECT_EQ(context->GetRasterizerContext(), nullptr);
    ASSERT_EQ(ConsoleLines().size(), 1u);
    EXPECT_NE(ConsoleLines()[0].find("windowed render context could not be restored"), std::string::npos);
    m_Context->SetInterfaceMode(0, nullptr, nullptr);
}

TEST_F(ROXRenderContextTest, ChangeDriverKeepsOrRecreatesTheContext)
{
    ROXRenderContext* context = CreateContext(64, 48);
    ASSERT_NE(context, nullptr);
    OXRasterizerContext* before = context->GetRasterizerContext();
    // Asking for the driver already in use returns 0 and keeps the very same rasterizer context.
    EXPECT_EQ(context->ChangeDriver(0), 0);
    EXPECT_EQ(context->GetRasterizerContext(), before);

    // Index -1 gives a different answer depending on the driver's 2D caps: with Caps 1 the context
    // is recreated and 1 returned, with Caps 0 the call returns 0. The new device is judged by its
    // size, since its address could happen to equal that of the old one.
    m_Manager->GetDriver(0)->m_2DCaps.Caps = 1;
    EXPECT_EQ(context->ChangeDriver(-1), 1);
    ASSERT_NE(context->GetRasterizerContext(), nullptr);
    EXPECT_EQ(context->GetRasterizerContext()->m_Width, 64);
    EXPECT_EQ(context->GetDriverIndex(), 0);

    m_Manager->GetDriver(0)->m_2DCaps.Caps = 0;
    EXPECT_EQ(context->ChangeDriver(-1), 0);
}

TEST_F(ROXRenderContextTest, ResizeKeepsOrTakesPositionAndSize)
{
    ASSERT_NE(Window(), nullptr);
    ROXRenderContext* context = CreateContext(100, 80, Window());
    ASSERT_NE(context, nullptr);
    RecordingRasterizerContext* recording = Record(context);
    // Gives the context a known position of 5, 6, so that a move or a wrongly ignored flag shows
    // up.
    context->m_CurrentSettings = {5, 6, 100, 80, 32, 24, 8};

    // With both flags the context keeps 5, 6 and 100 by 80, yet the rasterizer still receives the
    // raw arguments together with the combined flags, 3.
    EXPECT_EQ(context->Resize(1, 2, 50, 40, ROX_RESIZE_NOMOVE | ROX_RESIZE_NOSIZE), OX_OK);
    EXPECT_EQ(context->m_CurrentSettings.PosX, 5);
    EXPECT_EQ(context->GetWidth(), 100);
    EXPECT_EQ(recording->CountCalls("Resize", {1, 2, 50, 40, 3}), 1);

    // A zero width and height mean the size of the window, here 320 by 240. The zeros are replaced
    // before the rasterizer is called, and the viewport follows the new size.
    EXPECT_EQ(context->Resize(3, 4, 0, 0, 0), OX_OK);
    EXPECT_EQ(context->m_CurrentSettings.PosX, 3);
    EXPECT_EQ(context->m_CurrentSettings.PosY, 4);
    EXPECT_EQ(context->GetWidth(), 320);
    EXPECT_EQ(context->GetHeight(), 240);
    EXPECT_EQ(context->GetViewport().ViewWidth, 320);
    EXPECT_EQ(recording->CountCalls("Resize", {3, 4, 320, 240, 0}), 1);

    // A context marked as changing its device refuses to resize. The mark is taken off again
    // before the context is handed back for destruction.
    context->m_DeviceChange = 1;
    EXPECT_EQ(context->Resize(0, 0, 10, 10), OXERR_NOTINITIALIZED);
    context->m_DeviceChange = 0;
    Unrecord(context);
}

TEST_F(ROXRenderContextTest, ResizeWithoutRasterizerContextCreatesOne)
{
    ROXRenderContext* context = CreateContext(64, 48);
    ASSERT_NE(context, nullptr);
    context->DestroyDevice();
    ASSERT_EQ(context->GetRasterizerContext(), nullptr);
    // Resize doubles as a recovery path: with no device it creates one at the requested size
    // instead of failing.
    EXPECT_EQ(context->Resize(0, 0, 30, 20), OX_OK);
    ASSERT_NE(context->GetRasterizerContext(), nullptr);
    EXPECT_EQ(context->GetWidth(), 30);
}

TEST_F(ROXRenderContextTest, PassThroughWithoutRasterizerContextAnswersZero)
{
    ROXRenderContext* context = NewContext();
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(context->GetRasterizerContext(), nullptr);
    // None of these setters may reach through the null rasterizer context. They have no result to
    // check, so getting past them is the test.
    context->SetState(7, 1);
    context->SetTextureStageState(1, 2, 0);
    context->SetTexture(nullptr);
    context->SetCurrentMaterial(nullptr);
    context->SetWorldTransformationMatrix(NuMatrix());
    context->SetTextureMatrix(NuMatrix(), 1);
    context->AddDirtyRect(nullptr);
    context->RestoreScreenBackup();
    context->StartRasterizerMode();
    context->SetTransparentMode(1);
    EXPECT_EQ(context->GetState(7), 0u);
    float plane[4] = {};
    EXPECT_EQ(context->SetUserClipPlane(0, plane), 0);
    EXPECT_EQ(context->GetUserClipPlane(0, plane), 0);
    NuImageDescEx image;
    EXPECT_EQ(context->DumpToMemory(nullptr, 1, &image), 0);
    EXPECT_EQ(context->CopyToVideo(nullptr, 1, &image), 0);
    EXPECT_EQ(context->GetDriverData(), nullptr);
    EXPECT_EQ(context->GetPixelFormat(), UNKNOWN_PF);
    EXPECT_EQ(context->SetRenderTarget(nullptr), 0);
    // These getters return references, so even without a device there must be a matrix to refer
    // to. It is all zeros, not an identity, which callers can't use as a neutral transform.
    for (const NuMatrix* matrix : {&context->GetWorldTransformationMatrix(), &context->GetViewTransformationMatrix(),
                                   &context->GetProjectionTransformationMatrix()})
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_EQ((*matrix)[row][column], 0.0f);
    // Unlike the forwarded states, the transparent mode is kept in the context itself and so
    // survives without a device.
    EXPECT_EQ(context->m_TransparentMode, 1);
    m_Context->DestroyObject(context);
}

TEST_F(ROXRenderContextTest, PassThroughReachesTheRasterizerContext)
{
    ROXRenderContext* context = CreateContext(64, 48);
    ASSERT_NE(context, nullptr);
    RecordingRasterizerContext* recording = Record(context);
    context->SetState(27, 1);
    EXPECT_EQ(context->GetState(27), 1u);
    context->SetTextureStageState(11, 5, 2);
    // The argument order changes on the way down: the context takes state, value, stage, and the
    // rasterizer takes stage, state, value. So 11, 5, 2 is logged as 2, 11, 5.
    EXPECT_EQ(recording->CountCalls("SetTextureStageState", {2, 11, 5}), 1);
    uint32_t value = 0;
    EXPECT_EQ(context->GetTextureStageState(11, &value, 2), 1);
    EXPECT_EQ(value, 5u);
    // State 12 was not set on this stage, so the getter reports 0 for failure; in the same way, a
    // stage without a texture gives handle -1 below.
    EXPECT_EQ(context->GetTextureStageState(12, &value, 2), 0);
    EXPECT_EQ(context->GetTextureHandle(3), -1);
    context->SetTextureHandle(4, 3);
    EXPECT_EQ(recording->CountCalls("SetTexture", {4, 3}), 1);
    EXPECT_EQ(context->GetTextureHandle(3), 4);
    context->SetTextureMatrix(NuMatrix(), 2);
    // The texture matrix of stage 2 arrives as transform type 18.
    EXPECT_EQ(recording->CountCalls("SetTransformMatrix", {18}), 1);
    EXPECT_EQ(context->GetPixelFormat(), _32_RGB888);
    // A rasterizer that knows its back buffer's format tells 555 from 565.
    recording->m_Bpp = 16;
    recording->m_PixelFormat = _16_RGB555;
    EXPECT_EQ(context->GetPixelFormat(), _16_RGB555);
    // When the format is unknown the context goes by the bit depth alone, and 16 bits is then
    // taken as 565.
    recording->m_PixelFormat = UNKNOWN_PF;
    EXPECT_EQ(context->GetPixelFormat(), _16_RGB565);
    Unrecord(context);
}

TEST_F(ROXRenderContextTest, UpdateProjectionBuildsPerspectiveAndOrthographic)
{
    ROXRenderContext* context = CreateContext(200, 100);
    ASSERT_NE(context, nullptr);
    context->UpdateProjection(1);
    const NuMatrix& m = context->m_ProjectionMatrix;
    // The field of view is pi/4, so the cotangent of its half is about 2.414. It sets the
    // horizontal scale; the vertical one is multiplied by the aspect ratio, 200 / 100 = 2, giving
    // about 4.828.
    const float cotangent = std::cos(0.785398f / 2) / std::sin(0.785398f / 2);
    EXPECT_NEAR(m[0][0], cotangent, 1e-5f);
    EXPECT_NEAR(m[1][1], 2.0f * cotangent, 1e-5f);
    // With a near plane at 1 and a far plane at 4000, the depth scale is far / (far - near) and
    // the offset is -near * far / (far - near), which maps the near plane to 0 and the far plane
    // to 1.
    EXPECT_NEAR(m[2][2], 4000.0f / 3999.0f, 1e-6f);
    EXPECT_NEAR(m[3][2], -4000.0f / 3999.0f, 1e-6f);
    EXPECT_EQ(m[2][3], 1.0f);
    EXPECT_EQ(m[3][3], 0.0f);
    EXPECT_EQ(context->GetRasterizerContext()->m_ProjectionMatrix[0][0], m[0][0]);

    context->m_Perspective = 0;
    context->m_Zoom = 0.5f;
    // In orthographic mode the zoom replaces the cotangent: 0.5 across and 0.5 * 2 = 1 down. Depth
    // is scaled by 1 / (far - near), and w stays 1 instead of taking z. The reference m sees the
    // rebuilt matrix directly.
    context->UpdateProjection(1);
    EXPECT_EQ(m[0][0], 0.5f);
    EXPECT_EQ(m[1][1], 1.0f);
    EXPECT_NEAR(m[2][2], 1.0f / 3999.0f, 1e-9f);
    EXPECT_EQ(m[3][3], 1.0f);
    EXPECT_EQ(m[2][3], 0.0f);
}

TEST_F(ROXRenderContextTest, UpdateProjectionKeepsThePreviousOneForAZeroHeightViewport)
{
    ROXRenderContext* context = CreateContext(200, 100);
    ASSERT_NE(context, nullptr);
    context->UpdateProjection(1);
    const NuMatrix before = context->m_ProjectionMatrix;
    // A height of 0 would make the aspect ratio a division by zero. The last usable projection has
    // to stay, value for value, so that no infinity or NaN enters later transforms.
    NuRect flat(0.0f, 0.0f, 200.0f, 0.0f);
    context->SetViewRect(flat);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(context->m_ProjectionMatrix[row][column], before[row][column]);
            EXPECT_TRUE(std::isfinite(context->m_ProjectionMatrix[row][column]));
        }
}

TEST_F(ROXRenderContextTest, ApplyClipRectNarrowsAndNeverGoesBelowOnePixel)
{
    ROXRenderContext* context = CreateContext(200, 100);
    ASSERT_NE(context, nullptr);
    context->UpdateProjection(1);
    RecordingRasterizerContext* recording = Record(context);
    // The right half of the 200 pixel viewport covers x from 0 to 1 after projection. To stretch
    // that over -1 to 1 the projection becomes 2x - 1, hence the doubled scale and the -1 in row
    // 2, which is multiplied by z and cancelled by the divide.
    NuRect half(100.0f, 0.0f, 200.0f, 100.0f);
    context->ApplyClipRect(&half);
    EXPECT_EQ(recording->m_ViewportData.ViewX, 100);
    EXPECT_EQ(recording->m_ViewportData.ViewWidth, 100);
    EXPECT_NEAR(recording->m_ProjectionMatrix[0][0], context->m_ProjectionMatrix[0][0] * 2.0f, 1e-5f);
    EXPECT_NEAR(recording->m_ProjectionMatrix[2][0], -1.0f, 1e-6f);

    // An empty rectangle is widened to one pixel in both directions, because the correction
    // divides by the clipped size.
    NuRect empty(50.0f, 40.0f, 50.0f, 40.0f);
    context->ApplyClipRect(&empty);
    EXPECT_EQ(recording->m_ViewportData.ViewWidth, 1);
    EXPECT_EQ(recording->m_ViewportData.ViewHeight, 1);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_TRUE(std::isfinite(recording->m_ProjectionMatrix[row][column]));
    // Clipping narrows what the rasterizer gets, not the context's own viewport, so one clip
    // doesn't build on another.
    EXPECT_EQ(context->GetViewport().ViewWidth, 200);
    Unrecord(context);
}

TEST_F(ROXRenderContextTest, RenderOptionsAndStencilBits)
{
    ROXRenderContext* context = CreateContext(16, 16);
    ASSERT_NE(context, nullptr);
    context->SetClearBackground(0);
    EXPECT_EQ(context->GetClearBackground(), 0);
    // The default 0xFF loses bit 0x20, the one for clearing the background, and becomes 0xDF.
    EXPECT_EQ(context->GetCurrentRenderOptions(), 0xDFu);
    // The first argument adds bits and the second removes them: 0xDF with 0x800 added is 0x8DF,
    // and without 0x10 it is 0x8CF. Bit 0x10 is the one that clears the depth buffer.
    context->ChangeCurrentRenderOptions(0x800, 0x10);
    EXPECT_EQ(context->GetCurrentRenderOptions(), 0x8CFu);
    EXPECT_EQ(context->GetClearZBuffer(), 0);
    // The value 0x10000 stands for the current options; an explicit set such as 0x10 is used as
    // given and not merged with them.
    EXPECT_EQ(context->ResolveRenderOptions(0x10000), 0x8CFu);
    EXPECT_EQ(context->ResolveRenderOptions(0x10), 0x10u);

    EXPECT_EQ(context->GetFirstFreeStencilBit(), 0);
    // Mask 0x7 takes bits 0 to 2, so bit 3 is the first free one. With all 32 bits taken the
    // answer is -1, which a caller must check before shifting by it.
    context->MarkStencilBitsUsed(0x7);
    EXPECT_EQ(context->GetFirstFreeStencilBit(), 3);
    context->MarkStencilBitsUsed(0xFFFFFFFF);
    EXPECT_EQ(context->GetFirstFreeStencilBit(), -1);
}

TEST_F(ROXRenderContextTest, CopyTakesSettingsAndOptionsOfAnotherContext)
{
    ROXRenderContext* source = CreateContext(64, 48);
    ROXRenderContext* copy = NewContext();
    ASSERT_TRUE(source && copy);
    source->SetCurrentRenderOptions(0x1234);
    source->m_SavedWindowRect = {1, 2, 3, 4};
    OXDependenciesContext dependencies(m_Context);
    EXPECT_EQ(copy->Copy(*source, dependencies), OX_OK);
    EXPECT_EQ(copy->GetCurrentRenderOptions(), 0x1234u);
    EXPECT_EQ(copy->GetWidth(), 64);
    EXPECT_EQ(copy->m_SavedWindowRect.right, 3);
    // Size, options and saved window rectangle are copied, but the device is not: two contexts
    // sharing one would both try to destroy it.
    EXPECT_EQ(copy->GetRasterizerContext(), nullptr);
    EXPECT_GT(copy->GetMemoryOccupation(), 8 * 146);
    m_Context->DestroyObject(copy);
}

TEST_F(ROXRenderContextTest, RenderTargetMustBeResetFirst)
{
    ROXRenderContext* context = CreateContext(64, 48);
    ASSERT_NE(context, nullptr);
    RecordingRasterizerContext* recording = Record(context);
    recording->m_Width = 64;
    recording->m_Height = 48;
    auto* texture = static_cast<ROXTexture*>(m_Context->CreateObject(ROXTexture::m_ClassID, "target"));
    ASSERT_NE(texture, nullptr);
    // Set directly, so the context believes it is rendering into a texture 8 pixels wide without
    // any real target switch. A new target is refused until a null one has ended the current one,
    // even if it is the same texture.
    context->m_RenderTarget = texture;
    context->m_CurrentSettings.Width = 8;
    EXPECT_EQ(context->SetRenderTarget(texture), 0);

    context->m_Driver->m_3DCaps.DevCaps = 0x80;
    // Ending the target restores width, height and viewport from the rasterizer context, which is
    // why the recorder was given 64 by 48 above.
    EXPECT_EQ(context->SetRenderTarget(nullptr), 1);
    EXPECT_EQ(context->m_RenderTarget, nullptr);
    EXPECT_EQ(context->GetWidth(), 64);
    EXPECT_EQ(context->GetViewport().ViewHeight, 48);
    EXPECT_EQ(context->GetState(253), 0u);
    Unrecord(context);
}

// A cube map is rendered into face by face: the rasterizer is asked for a
// cube (a negative height) and the face; a plain texture gives its height.
TEST_F(ROXRenderContextTest, ACubeMapTargetAsksTheRasterizerForItsFace)
{
    ROXRenderContext* context = CreateContext(64, 48);
    ASSERT_NE(context, nullptr);
    RecordingRasterizerContext* recording = Record(context);
    auto* plain = static_cast<ROXTexture*>(m_Context->CreateObject(ROXTexture::m_ClassID, "plain"));
    auto* cube = static_cast<ROXTexture*>(m_Context->CreateObject(ROXTexture::m_ClassID, "cube"));
    ASSERT_TRUE(plain && cube);
    ASSERT_TRUE(plain->Create(16, 8, 32));
    // The six slots have to exist before each face is created in its own slot, and before the
    // texture is declared a cube map.
    ASSERT_TRUE(cube->SetSlotCount(6));
    for (int face = 0; face < 6; ++face)
        ASSERT_TRUE(cube->Create(8, 8, 32, face));
    cube->SetCubeMap(1);
    const struct {
        ROXTexture* Texture;
        int Face;
        int Height;
    } cases[] = { { plain, 0, 8 }, { cube, 3, -1 }, { cube, 5, -1 } };
    for (const auto& target : cases) {
        // The log is emptied for each case, so exactly two calls are expected: one for setting the
        // target and one for resetting it. The first carries the arguments under test.
        recording->ResetLog();
        ASSERT_EQ(context->SetRenderTarget(target.Texture, target.Face), 1);
        EXPECT_EQ(context->GetWidth(), target.Texture->GetWidth());
        // The target must be ended here, or the next case would be refused.
        ASSERT_EQ(context->SetRenderTarget(nullptr), 1);
        const std::vector<RecordedCall> calls = recording->Calls("SetTargetTexture");
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].Arguments, (std::vector<int64_t>{ target.Texture->GetRstTextureIndex(),
                                                             target.Texture->GetWidth(), target.Height, target.Face }));
    }
    Unrecord(context);
}

// Attached objects, camera and scene settings.

TEST_F(ROXRenderContextTest, AmbientLightClampsEachComponent)
{
    ROXRenderContext* context = CreateContext(16, 16);
    ASSERT_NE(context, nullptr);
    context->SetAmbientLight(2.0f, -1.0f, 0.5f);
    // Components are clamped to 0..1 and then truncated: 2 becomes FF, -1 becomes 00, and 0.5 *
    // 255 = 127.5 becomes 7F. Alpha is FF.
    EXPECT_EQ(context->GetAmbientLight(), 0xFFFF007Fu);
    context->SetFogMode(3);
    context->SetFogEnd(50.0f);
    EXPECT_EQ(context->GetFogMode(), 3);
    EXPECT_EQ(context->GetFogEnd(), 50.0f);
}

TEST_F(ROXRenderContextTest, ObjectsAttachToOneContextOnce)
{
    ROXRenderContext* first = CreateContext(16, 16);
    ROXRenderContext* second = CreateContext(16, 16);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->GetRenderContextMask(), second->GetRenderContextMask());
    auto* entity = dynamic_cast<ROX3dEntity*>(m_Context->CreateObject(ROX3dEntity::m_ClassID, "entity"));
    auto* camera = dynamic_cast<ROXCamera*>(m_Context->CreateObject(ROXCamera::m_ClassID, "camera"));
    ASSERT_TRUE(entity && camera);

    // Later counts are compared with this one, so the test doesn't depend on what a new context
    // already lists.
    const int before = first->m_SceneList->m_3dEntities.Size();
    first->AddObject(entity);
    // The second add of the same entity has no effect. The camera counts both as a 3D entity and
    // as a camera, which explains two new entities and one camera.
    first->AddObject(entity);
    first->AddObject(camera);
    EXPECT_EQ(first->IsObjectAttached(entity), 1);
    EXPECT_EQ(second->IsObjectAttached(entity), 0);
    EXPECT_EQ(first->m_SceneList->m_3dEntities.Size(), before + 2);
    EXPECT_EQ(first->m_SceneList->m_Cameras.Size(), 1);
    EXPECT_EQ(first->IsObjectUsed(camera, ROXCamera::m_ClassID), 1);

    // Removing an object through a context it isn't attached to leaves the real attachment alone.
    second->RemoveObject(entity);
    EXPECT_EQ(first->IsObjectAttached(entity), 1);
    // Removing the camera that the viewpoint follows must also detach the viewpoint, or the
    // context would keep pointing to a camera it no longer holds.
    first->AttachViewpointToCamera(camera);
    first->RemoveObject(camera);
    EXPECT_EQ(first->GetAttachedCamera(), nullptr);
    EXPECT_EQ(first->m_SceneList->m_Cameras.Size(), 0);

    // Destroying an attached object takes it out of the context's list without a call to
    // RemoveObject.
    m_Context->DestroyObject(entity);
    EXPECT_EQ(first->m_SceneList->m_3dEntities.Size(), before);
    first->DetachAll();
    EXPECT_EQ(first->m_SceneList->m_3dEntities.Size(), 0);
}

TEST_F(ROXRenderContextTest, TwoDimensionalEntitiesHangUnderTheSharedRoots)
{
    ROXRenderContext* first = CreateContext(16, 16);
    ROXRenderContext* second = CreateContext(16, 16);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Compute2dRootObjects()->Size(), 0);
    // Both contexts use the same two roots: index 1 holds background entities and index 0 the
    // others.
    EXPECT_EQ(first->Get2dRoot(1), second->Get2dRoot(1));
    EXPECT_EQ(first->Get2dRoot(0), second->Get2dRoot(0));
    EXPECT_NE(first->Get2dRoot(0), first->Get2dRoot(1));

    auto* front = dynamic_cast<ROX2dEntity*>(m_Context->CreateObject(ROX2dEntity::m_ClassID, "front"));
    auto* back = dynamic_cast<ROX2dEntity*>(m_Context->CreateObject(ROX2dEntity::m_ClassID, "back"));
    ASSERT_TRUE(front && back);
    back->SetBackground(1);
    first->AddObject(front);
    first->AddObject(back);
    // Root-level entities have no parent: they sit in a root's children.
    EXPECT_EQ(front->GetParent(), nullptr);
    EXPECT_EQ(back->GetParent(), nullptr);
    ASSERT_EQ(first->Get2dRoot(0)->GetChildrenCount(), 1);
    EXPECT_EQ(first->Get2dRoot(0)->GetChild(0), front);
    ASSERT_EQ(first->Get2dRoot(1)->GetChildrenCount(), 1);
    EXPECT_EQ(first->Get2dRoot(1)->GetChild(0), back);
    // Background entities are listed first although the front one was added first, so the order
    // follows the roots and not the order of adding.
    XArray<OX_ID>* roots = first->Compute2dRootObjects();
    ASSERT_EQ(roots->Size(), 2);
    EXPECT_EQ((*roots)[0], back->GetID());
    EXPECT_EQ((*roots)[1], front->GetID());

    first->RemoveObject(front);
    EXPECT_EQ(first->Get2dRoot(0)->GetChildrenCount(), 0);
    EXPECT_EQ(first->IsObjectAttached(front), 0);

    // Destruction has to clear both places that know the entity, the context's list and the
    // children of the root.
    m_Context->DestroyObject(back);
    EXPECT_EQ(first->m_SceneList->m_2dEntities.Size(), 0);
    EXPECT_EQ(first->Get2dRoot(1)->GetChildrenCount(), 0);
    first->DetachAll();
}

TEST_F(ROXRenderContextTest, CameraRatioCentresTheViewport)
{
    ROXRenderContext* context = CreateContext(1000, 500);
    ASSERT_NE(context, nullptr);
    auto* camera = dynamic_cast<ROXCamera*>(m_Context->CreateObject(ROXCamera::m_ClassID, "camera"));
    ASSERT_NE(camera, nullptr);
    camera->SetAspectRatio(4, 3);
    context->AttachViewpointToCamera(camera);
    context->ChangeCurrentRenderOptions(ROX_RENDER_USECAMERARATIO, 0);
    context->PrepareCameras();
    OXViewportData viewport = context->GetViewport();
    // A 4:3 picture in 1000 by 500 keeps the full height. Its width is 500 * 4 / 3, truncated to
    // 666, and the remaining 334 pixels are split evenly, so it starts at 167.
    EXPECT_EQ(viewport.ViewX, 167);
    EXPECT_EQ(viewport.ViewY, 0);
    EXPECT_EQ(viewport.ViewWidth, 666);
    EXPECT_EQ(viewport.ViewHeight, 500);
    EXPECT_NE(camera->GetObjectFlags() & OX_OBJECT_UPTODATE, 0u);

    // With 0x2000 among the camera's flags the ratio is not applied, and the viewport takes the
    // full width again in spite of the render option.
    camera->SetEntityFlags(camera->GetEntityFlags() | 0x2000);
    context->AttachViewpointToCamera(camera);
    context->PrepareCameras();
    viewport = context->GetViewport();
    EXPECT_EQ(viewport.ViewX, 0);
    EXPECT_EQ(viewport.ViewWidth, 1000);
}

// The second camera keeps the viewport the first one fitted and still
// brings its own field of view.
TEST_F(ROXRenderContextTest, ACameraAttachedInPlaceOfOneOfTheSameRatioBringsItsLens)
{
    ROXRenderContext* context = CreateContext(640, 480);
    ASSERT_NE(context, nullptr);
    context->ChangeCurrentRenderOptions(ROX_RENDER_USECAMERARATIO, 0);
    auto* wide = dynamic_cast<ROXCamera*>(m_Context->CreateObject(ROXCamera::m_ClassID, "wide"));
    auto* narrow = dynamic_cast<ROXCamera*>(m_Context->CreateObject(ROXCamera::m_ClassID, "narrow"));
    ASSERT_TRUE(wide && narrow);
    wide->SetFov(1.0f);
    narrow->SetFov(0.2f);
    context->AttachViewpointToCamera(narrow);
    context->PrepareCameras();
    context->AttachViewpointToCamera(wide);
    context->PrepareCameras();
    // The wide camera gives cot(0.5), about 1.83, while a projection left over from the narrow one
    // would show cot(0.1), about 9.97.
    EXPECT_NEAR(context->m_ProjectionMatrix[0][0], std::cos(0.5f) / std::sin(0.5f), 1e-5f);
}

// A render from a camera of its own (a texture render), on a context that
// followed none, leaves the context's lens and viewport as they were.
TEST_F(ROXRenderContextTest, DetachingTheViewpointGivesBackTheLensItHadBeforeAnyCamera)
{
    ROXRenderContext* context = CreateContext(100, 100);
    ASSERT_NE(context, nullptr);
    // Prepared once with no camera, to get the projection that must come back at the end.
    context->PrepareCameras();
    const NuMatrix free = context->m_ProjectionMatrix;
    auto* probe = dynamic_cast<ROXCamera*>(m_Context->CreateObject(ROXCamera::m_ClassID, "probe"));
    ASSERT_NE(probe, nullptr);
    probe->SetFov(1.5707964f);
    probe->SetFarClip(50.0f);
    context->AttachViewpointToCamera(probe);
    context->PrepareCameras();
    // Makes sure the probe's lens really took effect; otherwise the equality after detaching would
    // prove nothing.
    EXPECT_NE(context->m_ProjectionMatrix, free);
    context->DetachViewpointFromCamera();
    context->PrepareCameras();
    EXPECT_EQ(context->m_ProjectionMatrix, free);
}

TEST_F(ROXRenderContextTest, PrepareCamerasFollowsTheCameraLens)
{
    ROXRenderContext* context = CreateContext(100, 100);
    ASSERT_NE(context, nullptr);
    auto* camera = dynamic_cast<ROXCamera*>(m_Context->CreateObject(ROXCamera::m_ClassID, "camera"));
    ASSERT_NE(camera, nullptr);
    NuMatrix world;
    world.SetIdentity();
    // Translation sits in row 3 of the matrix, so this places the camera at x = 7, and the
    // viewpoint must follow it there.
    world[3][0] = 7.0f;
    camera->SetWorldMatrix(world);
    camera->SetFov(1.0f);
    camera->SetFarClip(50.0f);
    context->AttachViewpointToCamera(camera);
    context->PrepareCameras();
    // The lens values are copied into the context first and the projection is built from them: a
    // field of view of 1 gives cot(0.5) on a square viewport.
    EXPECT_EQ(context->m_Fov, 1.0f);
    EXPECT_EQ(context->m_FarPlane, 50.0f);
    EXPECT_EQ(context->GetViewpoint()->GetWorldMatrix()[3][0], 7.0f);
    EXPECT_NEAR(context->m_ProjectionMatrix[0][0], std::cos(0.5f) / std::sin(0.5f), 1e-5f);
}

} // namespace

namespace {

// The render manager resets its contexts before a clear-all destroys the
// objects; the reset must forget them without touching them.
TEST_F(ROXRenderContextTest, ResetForClearAllForgetsObjectsAndCallbacks)
{
    ROXRenderContext* context = CreateContext(16, 16);
    ASSERT_NE(context, nullptr);
    auto* entity = dynamic_cast<ROX3dEntity*>(m_Context->CreateObject(ROX3dEntity::m_ClassID, "entity"));
    ASSERT_NE(entity, nullptr);
    context->AddObject(entity);
    context->m_CallbackLists[0].m_PreCallbacks.PushBack(OXRenderCallbackEntry{});
    // A deliberately wrong width, so that 16 afterwards shows the reset recomputed the viewport
    // from the context's size.
    context->m_Viewport.ViewWidth = 3;
    // The flag is raised by hand to put the reset in the state of a running clear-all, and lowered
    // again before the real ClearAll below.
    m_Context->SetInClearAll(1);
    context->ResetForClearAll();
    m_Context->SetInClearAll(0);
    EXPECT_EQ(context->m_SceneList->m_3dEntities.Size(), 0);
    EXPECT_EQ(context->m_CallbackLists[0].m_PreCallbacks.Size(), 0);
    EXPECT_EQ(context->GetViewport().ViewWidth, 16);
    // A clear keeps the render context's own viewpoint.
    ROX3dEntity* viewpoint = context->GetViewpoint();
    ASSERT_NE(viewpoint, nullptr);
    m_Context->ClearAll();
    // By now the clear-all has run, so this also shows that the context holds no stale entity,
    // while its own viewpoint is still the same object.
    context->DetachAll();
    EXPECT_EQ(context->GetViewpoint(), viewpoint);
}

} // namespace
