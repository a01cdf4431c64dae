// The buffers read into memory, images written into the back buffer, and
// transparent mode with its dirty rectangles and screen backup.
#include "DX9RasterizerFixture.h"

#include <cstring>
#include <vector>

namespace {

// Checks how a rasterizer context moves pixels between memory and its surfaces, and how it tracks
// and repairs the screen in transparent mode. SetUp starts a 64x48 context on a recording device,
// and Restart swaps it for one with other buffer formats. The tests then compare return values,
// copied pixels and the logged device calls. Because many expectations count calls, the log is
// emptied once a context is ready, and again where a test looks at one step alone.
class OXDX9RasterizerContextScreenTest : public DX9RecordingFixture
{
protected:
    void SetUp() override { Start(32, 24, 8); }
    void Start(int bpp, int zbpp, int stencilBpp)
    {
        StartRasterizer();
        m_Context = CreateContext(64, 48, bpp, zbpp, stencilBpp);
        Log().Clear();
    }
    // Ends the context SetUp made and starts another, so one test can cover several formats. A
    // context pointer taken before the call must not be used after it, while the test's own pixels
    // and image descriptor live on.
    void Restart(int bpp, int zbpp, int stencilBpp)
    {
        TearDown();
        Start(bpp, zbpp, stencilBpp);
    }
    // Writes into the device's depth-stencil surface, as drawing would.
    template <class Word>
    void FillDepth(Word (*value)(int x, int y))
    {
        IDirect3DSurface9* depth = nullptr;
        // A failed ASSERT here leaves this helper, not the test that called it.
        ASSERT_EQ(Device()->GetDepthStencilSurface(&depth), D3D_OK);
        D3DSURFACE_DESC desc{};
        depth->GetDesc(&desc);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(depth->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x) {
                // Word has to be as wide as one pixel of the depth format: uint16_t for D16,
                // uint32_t for D24S8.
                const Word word = value(static_cast<int>(x), static_cast<int>(y));
                // Rows lie Pitch bytes apart, which can be more than Width * sizeof(Word), so the
                // offset is built from the pitch.
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * sizeof(Word), &word, sizeof(Word));
            }
        depth->UnlockRect();
        // GetDepthStencilSurface added a reference, which has to be given back.
        depth->Release();
        // Drops the lock made above, so a test finds the locks of the copy it checks.
        Log().Clear();
    }
    D3DFORMAT DepthFormat() const { return m_Context->m_PresentParams.AutoDepthStencilFormat; }

    OXDX9RasterizerContext* m_Context = nullptr;
};

uint16_t DepthRamp(int x, int y)
{
    // The largest ramp value is 63 * 1000 + 47 = 63047, which fits 16 bits and leaves 65535 to the
    // corner pixel alone.
    return x == 0 && y == 0 ? 65535 : static_cast<uint16_t>(x * 1000 + y);
}

uint32_t StencilWords(int x, int y)
{
    // The column goes above the low byte and the row into it, so a word tells where it came from:
    // (10, 4) gives 0x0A04.
    return static_cast<uint32_t>(x) << 8 | static_cast<uint32_t>(y);
}

TEST_F(OXDX9RasterizerContextScreenTest, SixteenBitDepthBecomesGrey)
{
    Restart(32, 16, 0);
    ASSERT_EQ(DepthFormat(), D3DFMT_D16);
    FillDepth(&DepthRamp);
    std::vector<uint32_t> pixels(64 * 48);
    NuImageDescEx image;
    image.Image = reinterpret_cast<uint8_t*>(pixels.data());
    // The result is the number of bytes, 12288 here. In these tests kind 1 is the back buffer, 2
    // the depth and 4 the stencil.
    ASSERT_EQ(m_Context->CopyToMemory(nullptr, 2, image), 64 * 48 * 4);
    EXPECT_EQ(image.Width, 64);
    EXPECT_EQ(image.Height, 48);
    EXPECT_EQ(image.BytesPerLine, 256);
    EXPECT_EQ(image.BitsPerPixel, 32);
    EXPECT_EQ(image.RedMask, 0xFF0000u);
    EXPECT_EQ(image.AlphaMask, 0u);
    EXPECT_EQ(pixels[0], 0x00FFFFFFu) << "the farthest depth is white";
    // Depth is scaled to 8 bits and rounded down: 5007 * 255 / 65535 is 19, or 0x13. The factor
    // 0x010101 below repeats that byte in red, green and blue, giving 0x131313.
    const uint32_t grey = (5000u + 7u) * 255u / 65535u;
    EXPECT_EQ(pixels[7 * 64 + 5], grey * 0x010101u);
    EXPECT_EQ(m_Context->CopyToMemory(nullptr, 4, image), 0) << "no stencil in D16";
}

TEST_F(OXDX9RasterizerContextScreenTest, WordFormatsAreCopiedAndStencilNeedsOne)
{
    ASSERT_EQ(DepthFormat(), D3DFMT_D24S8);
    FillDepth(&StencilWords);
    // The corner is cut toward zero, 10.9 to 10 and 4.2 to 4. The right and bottom edges are
    // exclusive, which leaves 20 by 16 pixels.
    NuRect rect(10.9f, 4.2f, 30.0f, 20.0f);
    std::vector<uint32_t> pixels(20 * 16);
    NuImageDescEx image;
    image.Image = reinterpret_cast<uint8_t*>(pixels.data());
    for (int kind : {2, 4}) {
        SCOPED_TRACE(kind);
        // Without this, the second kind could pass on the words the first one left behind.
        std::fill(pixels.begin(), pixels.end(), 0u);
        ASSERT_EQ(m_Context->CopyToMemory(&rect, kind, image), 20 * 16 * 4);
        EXPECT_EQ(image.Width, 20) << "from 10 to 30";
        EXPECT_EQ(image.Height, 16);
        EXPECT_EQ(pixels[0], StencilWords(10, 4));
        // The last pixel comes from column 10 + 19 and row 4 + 15, which shows that rows are
        // packed at 20 words and not at the surface's width.
        EXPECT_EQ(pixels[15 * 20 + 19], StencilWords(29, 19));
    }
    // The last lock belongs to kind 4. Its first argument is skipped, leaving the four edges and
    // the flags.
    const std::vector<int64_t> lock = CallsOf("Surface::LockRect").back().Arguments;
    EXPECT_EQ(std::vector<int64_t>(lock.begin() + 1, lock.end()), (std::vector<int64_t>{10, 4, 30, 20, D3DLOCK_READONLY}))
        << "the clipped rectangle, read-only";
    // The image still points at the same pixels, so the results below depend on the new format and
    // the kind alone.
    Restart(32, 24, 0);
    ASSERT_EQ(DepthFormat(), D3DFMT_D24X8);
    EXPECT_EQ(m_Context->CopyToMemory(&rect, 4, image), 0) << "no stencil in D24X8";
    EXPECT_NE(m_Context->CopyToMemory(&rect, 2, image), 0);
    EXPECT_EQ(m_Context->CopyToMemory(&rect, 8, image), 0) << "no such buffer";
}

TEST_F(OXDX9RasterizerContextScreenTest, RectanglesAreClippedAndTheSizeCanBeAsked)
{
    NuImageDescEx image;
    // Clipped to the 64x48 screen this keeps columns 50 to 63 and rows 40 to 47, so 14 by 8 pixels
    // at 56 bytes per line.
    NuRect beyond(50.0f, 40.0f, 90.0f, 90.0f);
    EXPECT_EQ(m_Context->CopyToMemory(&beyond, 1, image), 14 * 8 * 4) << "without pixels: the size alone";
    EXPECT_EQ(image.Width, 14);
    EXPECT_EQ(image.Height, 8);
    EXPECT_EQ(image.BytesPerLine, 56);
    EXPECT_EQ(image.BitsPerPixel, 32);
    EXPECT_TRUE(Log().Calls().size() <= 2u) << "nothing was read";
    // A left edge equal to the width is already outside, because column 63 is the last.
    NuRect outside(64.0f, 0.0f, 80.0f, 10.0f);
    EXPECT_EQ(m_Context->CopyToMemory(&outside, 1, image), 0);
    NuRect left(-20.0f, -5.0f, -1.0f, 10.0f);
    EXPECT_EQ(m_Context->CopyToMemory(&left, 1, image), 0);

    std::vector<uint32_t> pixels(14 * 8);
    // The same descriptor now has somewhere to write, which turns the size query into a real read.
    image.Image = reinterpret_cast<uint8_t*>(pixels.data());
    Log().Clear();
    ASSERT_EQ(m_Context->CopyToMemory(&beyond, 1, image), 14 * 8 * 4);
    // The back buffer goes through a system-memory copy.
    ASSERT_EQ(Log().Count("CreateOffscreenPlainSurface"), 1u);
    // The copy has the size and format of the whole back buffer, as GetRenderTargetData requires.
    // The clipped rectangle comes in at the lock, whose left edge is checked below.
    EXPECT_TRUE(CallsOf("CreateOffscreenPlainSurface")[0].Is(
        "CreateOffscreenPlainSurface", {64, 48, m_Context->m_PresentParams.BackBufferFormat, D3DPOOL_SYSTEMMEM}));
    EXPECT_EQ(Log().Count("GetRenderTargetData"), 1u);
    EXPECT_EQ(CallsOf("Surface::LockRect")[0].Arguments[1], 50);
    Log().QueueResult("GetRenderTargetData", D3DERR_INVALIDCALL);
    EXPECT_EQ(m_Context->CopyToMemory(&beyond, 1, image), 0) << "nothing read, nothing written";
}

TEST_F(OXDX9RasterizerContextScreenTest, ImagesAreWrittenIntoTheBackBuffer)
{
    std::vector<uint32_t> pixels(20 * 10, 0xFF336699);
    NuImageDescEx image = NuArgb32ImageDesc(20, 10);
    image.Image = reinterpret_cast<uint8_t*>(pixels.data());
    NuRect at(50.0f, 5.5f, 100.0f, 30.0f);
    // The image is not stretched to the rectangle: 14 of its 20 columns fit before the right edge
    // at 64, and its 10 rows start at 5. The result still counts the whole image, 800 bytes.
    ASSERT_EQ(m_Context->CopyFromMemory(&at, 1, image), 20 * 10 * 4);
    const std::vector<RecordedDeviceCall> updates = CallsOf("UpdateSurface");
    ASSERT_EQ(updates.size(), 1u);
    // The last six arguments are the source rectangle within the image and the target point.
    EXPECT_EQ(std::vector<int64_t>(updates[0].Arguments.begin() + 4, updates[0].Arguments.end()),
              (std::vector<int64_t>{0, 0, 14, 10, 50, 5})) << "the part that fits, at the clipped corner";
    EXPECT_TRUE(CallsOf("CreateOffscreenPlainSurface")[0].Is("CreateOffscreenPlainSurface", {20, 10}));
    EXPECT_EQ(m_Context->CopyFromMemory(&at, 2, image), 0) << "colour only";
    NuRect outside(70.0f, 0.0f, 90.0f, 10.0f);
    EXPECT_EQ(m_Context->CopyFromMemory(&outside, 1, image), 0);
    Restart(16, 16, 0);
    EXPECT_EQ(m_Context->CopyFromMemory(nullptr, 1, image), 0) << "a 32-bit image into a 16-bit back buffer";
    NuPixelFormat2ImageDesc(_16_RGB565, image);
    // The line length has to follow the new format: 20 pixels of 2 bytes. The pixel vector was
    // sized for 4 bytes each, so it is more than large enough.
    image.BytesPerLine = 40;
    EXPECT_EQ(m_Context->CopyFromMemory(nullptr, 1, image), 20 * 10 * 2);
}

TEST_F(OXDX9RasterizerContextScreenTest, DirtyRectanglesUpToSixtyFourThenTheWholeScreen)
{
    m_Context->SetTransparentMode(1);
    for (int index = 0; index < 64; ++index) {
        // Rectangle 3 runs from 3.0 to 4.7 and is stored as 3 to 4, one pixel wide.
        NuRect rect(static_cast<float>(index), 0.5f, static_cast<float>(index) + 1.7f, 2.0f);
        m_Context->AddDirtyRect(&rect);
    }
    EXPECT_EQ(m_Context->m_DirtyRects.Size(), 64);
    EXPECT_EQ(m_Context->m_DirtyRects[3].left, 3.0f);
    EXPECT_EQ(m_Context->m_DirtyRects[3].right, 4.0f) << "kept toward zero";
    EXPECT_EQ(m_Context->m_DirtyRects[3].top, 0.0f);
    EXPECT_EQ(m_Context->m_DirtyWholeScreen, 0);
    // It has a width as floats, but both sides become 5 once cut, so emptiness is judged after the
    // conversion.
    NuRect empty(5.0f, 5.0f, 5.9f, 9.0f);
    m_Context->AddDirtyRect(&empty);
    EXPECT_EQ(m_Context->m_DirtyRects.Size(), 64) << "an empty rectangle is dropped";
    NuRect last(1.0f, 1.0f, 3.0f, 3.0f);
    m_Context->AddDirtyRect(&last);
    EXPECT_EQ(m_Context->m_DirtyRects.Size(), 65) << "the 65th is kept";
    EXPECT_EQ(m_Context->m_DirtyWholeScreen, 1);
    m_Context->AddDirtyRect(&last);
    EXPECT_EQ(m_Context->m_DirtyRects.Size(), 65) << "later ones are ignored";
    // A colour clear of the whole target starts again.
    ASSERT_EQ(m_Context->Clear(OX_CLEAR_COLOR | OX_CLEAR_DEPTH, 0, 1.0f, 0, 0, nullptr), 1);
    // The colour flag is taken out before the device is called, yet the clear still resets the
    // dirty state.
    EXPECT_EQ(Log().Count("Clear", {0, 0, D3DCLEAR_ZBUFFER}), 1u) << "transparent: the colour stays";
    EXPECT_TRUE(m_Context->m_DirtyRects.IsEmpty());
    EXPECT_EQ(m_Context->m_DirtyWholeScreen, 0);
    m_Context->AddDirtyRect(&last);
    NuRect part(0.0f, 0.0f, 8.0f, 8.0f);
    ASSERT_EQ(m_Context->Clear(OX_CLEAR_COLOR, 0, 1.0f, 0, 1, &part), 1);
    EXPECT_EQ(m_Context->m_DirtyRects.Size(), 1) << "a partial clear keeps them";
    // A resize marks the old size dirty.
    ASSERT_EQ(m_Context->Resize(0, 0, 80, 60, 0), 1);
    // One is the rectangle added before the partial clear, the other the old 64x48 screen.
    ASSERT_EQ(m_Context->m_DirtyRects.Size(), 2);
    EXPECT_EQ(m_Context->m_DirtyRects[1].right, 64.0f);
    EXPECT_EQ(m_Context->m_DirtyRects[1].bottom, 48.0f);
    // A null rectangle stands for the whole screen and sets the flag directly.
    m_Context->AddDirtyRect(nullptr);
    EXPECT_EQ(m_Context->m_DirtyWholeScreen, 1);
    m_Context->SetTransparentMode(1);
    EXPECT_EQ(m_Context->m_DirtyWholeScreen, 1) << "unchanged mode, nothing done";
    m_Context->SetTransparentMode(0);
    EXPECT_TRUE(m_Context->m_DirtyRects.IsEmpty());
    EXPECT_EQ(m_Context->m_DirtyWholeScreen, 0);
}

TEST_F(OXDX9RasterizerContextScreenTest, TheBackupIsMadeOnceAndRestoresWhatWasDrawnOver)
{
    m_Context->RestoreScreenBackup();
    EXPECT_TRUE(Log().Calls().empty()) << "nothing outside transparent mode";
    m_Context->SetTransparentMode(1);
    // The first restore in transparent mode creates the backup surface and copies from it at once.
    m_Context->RestoreScreenBackup();
    ASSERT_NE(m_Context->m_ScreenBackup, nullptr);
    EXPECT_TRUE(CallsOf("CreateOffscreenPlainSurface")[0].Is("CreateOffscreenPlainSurface", {64, 48}));
    ASSERT_EQ(Log().Count("UpdateSurface"), 1u);
    // The zero is a null source rectangle, which makes UpdateSurface copy the entire surface.
    EXPECT_TRUE(CallsOf("UpdateSurface")[0].Is("UpdateSurface", {reinterpret_cast<intptr_t>(m_Context->m_ScreenBackup), 0}))
        << "the whole screen when no rectangle is dirty";
    // The creation above must leave the log, or the count of zero below could not show that the
    // surface is reused.
    Log().Clear();
    NuRect sprite(10.0f, 12.0f, 30.0f, 20.0f);
    NuRect edge(60.0f, 40.0f, 70.0f, 50.0f);
    m_Context->AddDirtyRect(&sprite);
    m_Context->AddDirtyRect(&edge);
    m_Context->RestoreScreenBackup();
    EXPECT_EQ(Log().Count("CreateOffscreenPlainSurface"), 0u) << "made once";
    const std::vector<RecordedDeviceCall> updates = CallsOf("UpdateSurface");
    ASSERT_EQ(updates.size(), 2u);
    // The target point repeats the left and top of the source, so pixels return to where they were
    // saved from.
    EXPECT_EQ(std::vector<int64_t>(updates[0].Arguments.begin() + 4, updates[0].Arguments.end()),
              (std::vector<int64_t>{10, 12, 30, 20, 10, 12}));
    EXPECT_EQ(std::vector<int64_t>(updates[1].Arguments.begin() + 4, updates[1].Arguments.end()),
              (std::vector<int64_t>{60, 40, 64, 48, 60, 40})) << "the part on the screen";
    EXPECT_TRUE(m_Context->m_DirtyRects.IsEmpty());
    // A resize drops the backup with the old size.
    ASSERT_EQ(m_Context->Resize(0, 0, 80, 60, 0), 1);
    EXPECT_EQ(m_Context->m_ScreenBackup, nullptr);
}

} // namespace
