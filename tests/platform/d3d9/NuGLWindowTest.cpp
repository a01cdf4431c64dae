// A device on a real window of an X server (run under xvfb-run): what it
// presents is read back from the server, top row first; a device on a
// child window presents into the child's region of its top-level window.
#include "D3D9TestSupport.h"
#include "OxWindow.h"
#include "XServerImage.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// Clears to the fill colour, draws the mark over the top-left quarter and presents.
void DrawAndPresent(void* window, UINT width, UINT height, D3DCOLOR fill, D3DCOLOR mark)
{
    D3D9TestDevice device(width, height, D3DFMT_X8R8G8B8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, window);
    ASSERT_EQ(device.CreationResult(), D3D_OK);
    UseVertexColors(device.Get(), fill);
    DrawColorVertices(device.Get(), ColorQuad(-1.0f, 0.0f, 0.0f, 1.0f, 0.5f, mark));
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

} // namespace

TEST(NuGLWindow, PresentShowsTheBackBufferInTheWindowTopRowFirst)
{
    void* window = OxPlatform::CreateTopLevelWindow("NuD3D9 window test", 10, 10, 64, 48);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    XServerImage::WaitUntilShown(window);
    DrawAndPresent(window, 64, 48, 0xFFC02020, 0xFF2040E0);
    const XServerImage image(window);
    ASSERT_TRUE(image.Valid());
    EXPECT_EQ(image.At(5, 5), 0x2040E0u) << "the mark is at the top left";
    EXPECT_EQ(image.At(31, 23), 0x2040E0u);
    EXPECT_EQ(image.At(32, 5), 0xC02020u);
    EXPECT_EQ(image.At(5, 24), 0xC02020u) << "the bottom left is not marked";
    EXPECT_EQ(image.At(63, 47), 0xC02020u);
    OxPlatform::DestroyWindow(window);
}

TEST(NuGLWindow, ChildWindowPresentsIntoItsRegion)
{
    void* parent = OxPlatform::CreateTopLevelWindow("NuD3D9 child window test", 10, 10, 64, 48);
    ASSERT_NE(parent, nullptr);
    void* child = OxPlatform::CreateChildWindow(parent, 16, 8, 32, 24);
    ASSERT_NE(child, nullptr);
    XServerImage::WaitUntilShown(parent);
    DrawAndPresent(parent, 64, 48, 0xFF101010, 0xFF101010);
    DrawAndPresent(child, 32, 24, 0xFF20A040, 0xFFE0E020);
    const XServerImage image(parent);
    ASSERT_TRUE(image.Valid());
    EXPECT_EQ(image.At(16 + 2, 8 + 2), 0xE0E020u) << "the child's top left";
    EXPECT_EQ(image.At(16 + 15, 8 + 11), 0xE0E020u);
    EXPECT_EQ(image.At(16 + 20, 8 + 18), 0x20A040u);
    EXPECT_EQ(image.At(16 + 31, 8 + 23), 0x20A040u) << "the child's bottom right";
    OxPlatform::DestroyWindow(parent);
}
