/*
 * Checks the built-in rasterizer that stands in when there is nothing to draw with.
 * StartNullRasterizer returns a rasterizer with one driver, the driver creates contexts and keeps
 * them in its list, and the contexts accept calls without drawing. Contexts are destroyed through
 * their driver before CloseNullRasterizer ends the rasterizer.
 */
#include "OXNullRasterizer.h"
#include "OXRasterizer.h"
#include "OXRasterizerContext.h"
#include "OXRasterizerDriver.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(OXNullRasterizerTest, InfoNamesTheBuiltInRasterizer)
{
    OXRasterizerInfo info;
    FillNullRasterizerInfo(info);
    EXPECT_STREQ(info.Description.CStr(), "NULL Rasterizer");
    EXPECT_STREQ(info.DllName.CStr(), "");
    EXPECT_EQ(info.LibraryHandle, nullptr);
    // The entry carries the start and close functions as a pair, so callers can run this
    // rasterizer just like one loaded from a library.
    EXPECT_EQ(info.StartFunction, &StartNullRasterizer);
    EXPECT_EQ(info.CloseFunction, &CloseNullRasterizer);
}

TEST(OXNullRasterizerTest, DriverDescribesOneModeAndOneFormat)
{
    // Any address will do as the window: the test checks that the pointer is kept, not what it
    // points to.
    int window = 0;
    OXRasterizer* rasterizer = StartNullRasterizer(&window);
    ASSERT_NE(rasterizer, nullptr);
    EXPECT_EQ(rasterizer->m_MainWindow, &window);
    ASSERT_EQ(rasterizer->GetDriverCount(), 1);
    // An index one past the last driver gives null, so callers can probe without checking the
    // count first.
    EXPECT_EQ(rasterizer->GetDriver(1), nullptr);
    const OXRasterizerDriver* driver = rasterizer->GetDriver(0);
    EXPECT_STREQ(driver->m_Desc.CStr(), "NULL Rasterizer");
    EXPECT_EQ(driver->m_Hardware, 0);
    EXPECT_EQ(driver->m_CapsUpToDate, 1);
    EXPECT_EQ(driver->m_Reserved, 0);
    EXPECT_EQ(driver->m_Owner, rasterizer);
    // ASSERT stops the test here, since reading element 0 of an empty array would follow.
    ASSERT_EQ(driver->m_DisplayModes.Size(), 1);
    EXPECT_EQ(driver->m_DisplayModes[0].Width, 640);
    EXPECT_EQ(driver->m_DisplayModes[0].Height, 480);
    EXPECT_EQ(driver->m_DisplayModes[0].Bpp, 32);
    EXPECT_EQ(driver->m_DisplayModes[0].RefreshRate, 0);
    ASSERT_EQ(driver->m_TextureFormats.Size(), 1);
    EXPECT_EQ(NuImageDesc2PixelFormat(driver->m_TextureFormats[0].Format), _32_ARGB8888);
    // Comparing raw bytes with a zeroed struct checks all capability fields at once, including
    // those added later.
    const OX3DCapabilities noCaps = {};
    EXPECT_EQ(std::memcmp(&driver->m_3DCaps, &noCaps, sizeof(noCaps)), 0);
    EXPECT_EQ(driver->m_RasterizerCaps, 0u);
    EXPECT_EQ(driver->m_2DCaps.Family, 0u);
    EXPECT_EQ(driver->m_2DCaps.Caps, 7u);
    CloseNullRasterizer(rasterizer);
    // Closing null has to be accepted, so cleanup code needs no check of its own.
    CloseNullRasterizer(nullptr);
}

TEST(OXNullRasterizerTest, ContextCreatesButDrawsNothing)
{
    // A null main window is no obstacle to starting.
    OXRasterizer* rasterizer = StartNullRasterizer(nullptr);
    OXRasterizerDriver* driver = rasterizer->GetDriver(0);
    OXRasterizerContext* context = driver->CreateContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->m_Driver, driver);
    ASSERT_EQ(driver->m_Contexts.Size(), 1);
    // Create reports 1 and stores the size, so the context looks usable to its caller even though
    // the drawing calls below report 0. Size and depth match the driver's single display mode.
    EXPECT_EQ(context->Create(nullptr, 0, 0, 640, 480, 32, 0, 0, 24, 8), 1);
    EXPECT_EQ(context->m_Width, 640);

    NuRect rect(0, 0, 4, 4);
    OXDrawPrimitiveData data;
    OXTextureDesc texture;
    NuImageDescEx image;
    // From here on, 0 or null means that nothing was done. Object 1 and buffer 256 do not exist in
    // this context, and CreateObject itself refuses to make one.
    EXPECT_EQ(context->Clear(OX_CLEAR_COLOR | OX_CLEAR_DEPTH, 0, 1.0f, 0, 0, nullptr), 0);
    EXPECT_EQ(context->BackToFront(0), 0);
    EXPECT_EQ(context->BeginScene(), 0);
    EXPECT_EQ(context->EndScene(), 0);
    EXPECT_EQ(context->DrawPrimitive(NU_TRIANGLELIST, nullptr, 0, &data), 0);
    EXPECT_EQ(context->DrawPrimitiveVB(NU_TRIANGLELIST, 256, 0, 3, nullptr, 0), 0);
    EXPECT_EQ(context->DrawPrimitiveVBIB(NU_TRIANGLELIST, 256, 1, 0, 3, 0, 3), 0);
    EXPECT_EQ(context->DrawSprite(1, &rect, &rect), 0);
    EXPECT_EQ(context->CreateObject(1, OX_RASTERIZER_OBJ_TEXTURE, &texture), 0);
    EXPECT_EQ(context->GetTextureData(1), nullptr);
    EXPECT_EQ(context->LoadTexture(1, image, -1), 0);
    // Lock calls return null here, so code that fills buffers must test the pointer before
    // writing.
    EXPECT_EQ(context->LockVertexBuffer(256, 0, 3, 0), nullptr);
    EXPECT_EQ(context->LockIndexBuffer(1, 0, 3, 0), nullptr);
    EXPECT_EQ(context->CopyToMemory(nullptr, 1, image), 0);
    EXPECT_EQ(context->SetTexture(1, 0), 0);
    EXPECT_EQ(context->GetDriverData(), nullptr);
    // Without vertex-buffer support there is no dynamic buffer to write into.
    EXPECT_EQ(context->GetDynamicVertexBuffer(NU_VF_POSITIONRHW, 10, 16, 0), 0);

    // Destroying the context also takes it out of the driver's list. The rasterizer closes last
    // because the driver is still read on the next line.
    EXPECT_EQ(driver->DestroyContext(context), 1);
    EXPECT_EQ(driver->m_Contexts.Size(), 0);
    CloseNullRasterizer(rasterizer);
}
