// The OpenGL device drawn headless and read back: clears, pretransformed
// and transformed geometry, Direct3D's conventions.
#include "D3D9TestSupport.h"
#include "NuD3D9TestHooks.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Matches ScreenFVF field for field: four position floats, then the colour, 20 bytes in all. With
// an rhw present Direct3D takes the position as finished screen coordinates and applies no
// matrices, so the tests can name pixels directly.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
};
// Must change together with ScreenVertex. The flags alone tell the device where in each 20-byte
// vertex the colour starts.
constexpr DWORD ScreenFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Fills a rectangle by way of a temporary vertex buffer, leaving the stream unbound afterwards. It
// has to return void because ASSERT_EQ returns from the enclosing function; a failed assertion
// therefore ends this helper but not the test that called it.
void DrawScreenQuad(IDirect3DDevice9* device, float left, float top, float right, float bottom, D3DCOLOR color)
{
    // The corners run in strip order, top left, top right, bottom left, bottom right, so that two
    // triangles sharing the diagonal make the rectangle. Depth 0.5 passes against a depth buffer
    // cleared to 1.0.
    const ScreenVertex vertices[4] = {{left, top, 0.5f, 1.0f, color},
                                      {right, top, 0.5f, 1.0f, color},
                                      {left, bottom, 0.5f, 1.0f, color},
                                      {right, bottom, 0.5f, 1.0f, color}};
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof(vertices), D3DUSAGE_WRITEONLY, ScreenFVF, D3DPOOL_DEFAULT, &buffer, nullptr),
              D3D_OK);
    void* data = nullptr;
    // Offset 0 and size 0 together lock the whole buffer.
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, vertices, sizeof(vertices));
    buffer->Unlock();
    device->SetFVF(ScreenFVF);
    device->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex));
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    // The stream is unbound before the release, so the device is no longer using the buffer when
    // the helper gives up its reference.
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
}

} // namespace

// The two opposite corners show that the clear reaches the whole target. Red, green and blue
// differ (0x20, 0x40, 0x60), so swapped channels would be noticed, and 32 by 16 keeps width and
// height from being confused.
TEST(NuGLDevice, ClearFillsTheViewportWithTheColour)
{
    D3D9TestDevice device(32, 16);
    ASSERT_EQ(device.CreationResult(), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204060, 1.0f, 0), D3D_OK);
    const D3D9Picture picture = device.ReadBackBuffer();
    ASSERT_EQ(picture.Width, 32);
    EXPECT_EQ(picture.At(0, 0), 0xFF204060u);
    EXPECT_EQ(picture.At(31, 15), 0xFF204060u);
}

// Direct3D 9 puts pixel centres at whole coordinates, so the quad's edges at 0 and 4 run exactly
// through centres. The top-left fill rule then keeps column and row 0 and drops column and row 4,
// which leaves 4 x 4 = 16 pixels.
TEST(NuGLDevice, ScreenQuadCoversExactlyItsPixels)
{
    D3D9TestDevice device(16, 16);
    ASSERT_EQ(device.CreationResult(), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->BeginScene();
    DrawScreenQuad(device.Get(), 0.0f, 0.0f, 4.0f, 4.0f, 0xFFFFFFFF);
    device->EndScene();
    const D3D9Picture picture = device.ReadBackBuffer();
    SavePicture("ScreenQuadCoversExactlyItsPixels", picture);
    int covered = 0;
    // Two checks make the coverage exact: no white pixel may lie outside the 4 by 4 block, and the
    // count of 16 then proves that none inside it is missing.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (picture.At(x, y) == 0xFFFFFFFFu) {
                ++covered;
                EXPECT_TRUE(x < 4 && y < 4) << x << "," << y;
            }
    EXPECT_EQ(covered, 16);
}

namespace {

// The fields follow the order Direct3D fixes for TexturedFVF: position with rhw, diffuse colour,
// then one pair of texture coordinates, 28 bytes per vertex.
struct TexturedVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
// D3DFVF_TEX1 declares one texture coordinate set, which has two floats unless further flags say
// otherwise.
constexpr DWORD TexturedFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Creates a default-pool buffer, copies size bytes into it and hands the caller the only reference
// taken here, to be released by the caller. Returns null when creation fails. As the buffer is in
// the default pool, it must be gone before the device is Reset.
IDirect3DVertexBuffer9* MakeBuffer(IDirect3DDevice9* device, const void* vertices, UINT size, DWORD fvf,
                                   DWORD usage = D3DUSAGE_WRITEONLY)
{
    IDirect3DVertexBuffer9* buffer = nullptr;
    if (FAILED(device->CreateVertexBuffer(size, usage, fvf, D3DPOOL_DEFAULT, &buffer, nullptr)))
        return nullptr;
    void* data = nullptr;
    buffer->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices, size);
    buffer->Unlock();
    return buffer;
}

// Stretches the whole of the texture bound at stage 0 over the rectangle, with coordinates running
// from 0 to 1. The caller binds the texture and chooses the half-pixel offset; the corners are
// used as given. The white diffuse colour leaves texels unchanged even where a stage multiplies
// the two.
void DrawTexturedQuad(IDirect3DDevice9* device, float left, float top, float right, float bottom)
{
    const TexturedVertex vertices[4] = {{left, top, 0.5f, 1.0f, 0xFFFFFFFF, 0.0f, 0.0f},
                                        {right, top, 0.5f, 1.0f, 0xFFFFFFFF, 1.0f, 0.0f},
                                        {left, bottom, 0.5f, 1.0f, 0xFFFFFFFF, 0.0f, 1.0f},
                                        {right, bottom, 0.5f, 1.0f, 0xFFFFFFFF, 1.0f, 1.0f}};
    IDirect3DVertexBuffer9* buffer = MakeBuffer(device, vertices, sizeof(vertices), TexturedFVF);
    device->SetFVF(TexturedFVF);
    device->SetStreamSource(0, buffer, 0, sizeof(TexturedVertex));
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
}

// Gives a test a black target, the farthest depth and zero stencil, then turns off two states that
// Direct3D enables by default, lighting and the culling of counter-clockwise triangles. A test
// that wants culling must set it after this call.
void PrepareUnlit(IDirect3DDevice9* device)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

} // namespace

// Each case draws one red clockwise and one green counter-clockwise triangle with a new device, so
// neither states nor pixels carry over from the case before.
TEST(NuGLDevice, CullingFollowsDirect3DWinding)
{
    struct Case {
        D3DCULL Cull;
        bool ClockwiseDrawn;
        bool CounterClockwiseDrawn;
    };
    // The cull mode names the winding that is thrown away, not the one kept: D3DCULL_CCW leaves
    // the clockwise triangle, D3DCULL_CW the other.
    const Case cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}};
    for (const Case& test : cases) {
        D3D9TestDevice device(16, 16);
        PrepareUnlit(device.Get());
        // Has to follow PrepareUnlit, which sets D3DCULL_NONE.
        device->SetRenderState(D3DRS_CULLMODE, test.Cull);
        // Clockwise on the screen (y grows downwards), then counter-clockwise.
        const ScreenVertex triangles[6] = {{0, 0, 0.5f, 1, 0xFFFF0000}, {8, 0, 0.5f, 1, 0xFFFF0000}, {0, 8, 0.5f, 1, 0xFFFF0000},
                                           {16, 8, 0.5f, 1, 0xFF00FF00}, {8, 16, 0.5f, 1, 0xFF00FF00}, {16, 16, 0.5f, 1, 0xFF00FF00}};
        IDirect3DVertexBuffer9* buffer = MakeBuffer(device.Get(), triangles, sizeof(triangles), ScreenFVF);
        device->SetFVF(ScreenFVF);
        device->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex));
        device->BeginScene();
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
        device->EndScene();
        device->SetStreamSource(0, nullptr, 0, 0);
        buffer->Release();
        const D3D9Picture picture = device.ReadBackBuffer();
        // Comparing the colour test with the expected flag covers both outcomes in one line: the
        // triangle must appear when kept and must be absent when culled. Pixel (1, 1) lies well
        // inside the red triangle and (15, 14) well inside the green one.
        EXPECT_EQ(picture.At(1, 1) == 0xFFFF0000u, test.ClockwiseDrawn) << "cull " << test.Cull;
        EXPECT_EQ(picture.At(15, 14) == 0xFF00FF00u, test.CounterClockwiseDrawn) << "cull " << test.Cull;
    }
}

// Draws a 4 by 4 texture on 4 by 4 pixels under linear filtering, where a misplaced sample would
// blend neighbouring texels. With the quad starting at -0.5, pixel 0 samples at u = 0.5 / 4 =
// 0.125, the centre of texel 0.
TEST(NuGLDevice, SpriteDrawnOneToOneKeepsItsTexels)
{
    D3D9TestDevice device(8, 8);
    PrepareUnlit(device.Get());
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Rows are found through Pitch in bytes, since a locked row may be longer than its 16 bytes of
    // texels. Red encodes x and green encodes y in steps of 60: texel (2, 1) is 0xFF783C80. A
    // shifted, flipped or transposed picture thus gives itself away.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                0xFF000000u | static_cast<uint32_t>(x * 60) << 16 | static_cast<uint32_t>(y * 60) << 8 | 0x80;
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    // Takes the first colour argument alone, which is the texture by default, so no vertex colour
    // enters the result.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->BeginScene();
    // Direct3D's half-pixel rule: texel centres meet pixel centres.
    DrawTexturedQuad(device.Get(), -0.5f, -0.5f, 3.5f, 3.5f);
    device->EndScene();
    device->SetTexture(0, nullptr);
    texture->Release();
    const D3D9Picture picture = device.ReadBackBuffer();
    SavePicture("SpriteDrawnOneToOneKeepsItsTexels", picture);
    // Linear filtering sees the 1/256-pixel shortfall of the downward shift: one level at most.
    D3D9Picture expected = picture;
    // The expected picture begins as a copy of the one read back, so only the 16 sprite pixels
    // rewritten here can differ. A shift of 1/256 pixel across a step of 60 changes a channel by
    // about 0.23, which rounding can turn into one level.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            expected.Pixels[y * 8 + x] =
                0xFF000000u | static_cast<uint32_t>(x * 60) << 16 | static_cast<uint32_t>(y * 60) << 8 | 0x80;
    const PictureDifference difference = ComparePictures(picture, expected);
    EXPECT_LE(difference.Worst, 1) << difference.Text();
    // The pixel diagonally past the sprite's last one still has the clear colour, so the quad did
    // not spill over its corner.
    EXPECT_EQ(picture.At(4, 4), 0xFF000000u);
}

// Works out as 0.25 + 0.5 x (0.75 - 0.25) = 0.5. Were the vertex depth read in OpenGL's -1 to 1
// clip range instead of Direct3D's 0 to 1, the same vertex would land at 0.625.
TEST(NuGLDevice, ViewportDepthRangeScalesTransformedDepth)
{
    D3D9TestDevice device(8, 8, D3DFMT_A8R8G8B8, D3DFMT_D24S8);
    PrepareUnlit(device.Get());
    const D3DVIEWPORT9 viewport{0, 0, 8, 8, 0.25f, 0.75f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    struct Vertex {
        float x, y, z;
    };
    // Identity matrices: positions are clip coordinates; depth 0.5 maps to 0.5 of the range.
    const Vertex quad[4] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
    IDirect3DVertexBuffer9* buffer = MakeBuffer(device.Get(), quad, sizeof(quad), D3DFVF_XYZ);
    device->SetFVF(D3DFVF_XYZ);
    device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    device->EndScene();
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
    D3DLOCKED_RECT locked{};
    // A lock that could write is refused; the same call with D3DLOCK_READONLY succeeds.
    EXPECT_EQ(depth->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL) << "depth locks read-only";
    ASSERT_EQ(depth->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Reads the top left pixel, which is enough because the quad fills the whole viewport.
    const uint32_t word = *static_cast<const uint32_t*>(locked.pBits);
    depth->UnlockRect();
    depth->Release();
    // D24S8 keeps depth in the upper 24 bits, so the word is shifted down by 8 and divided by 2^24
    // - 1 = 16777215. The low byte is the stencil, still 0 from the clear in PrepareUnlit.
    EXPECT_NEAR(static_cast<double>(word >> 8) / 16777215.0, 0.5, 1e-4);
    EXPECT_EQ(word & 0xFF, 0u) << "stencil in bits 7 to 0";
}

// Takes Reset through two refusals, first for a live default-pool buffer and then for a held back
// buffer, with one success between them. The managed texture stays alive throughout and must keep
// its texel.
TEST(NuGLDevice, ResetRefusesWhileADefaultPoolBufferLivesAndKeepsManagedTextures)
{
    D3D9TestDevice device(16, 16);
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &buffer, nullptr), D3D_OK);
    IDirect3DTexture9* managed = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    managed->LockRect(0, &locked, nullptr, 0);
    *static_cast<uint32_t*>(locked.pBits) = 0x12345678;
    managed->UnlockRect(0);
    D3DPRESENT_PARAMETERS parameters = device.Parameters();
    // A width other than the current 16 makes the successful Reset visible in the back buffer's
    // description.
    parameters.BackBufferWidth = 32;
    EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL);
    // This release is the only thing that changes between the refused Reset and the accepted one.
    buffer->Release();
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    D3DSURFACE_DESC desc{};
    backBuffer->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL) << "the back buffer is still referenced";
    EXPECT_EQ(backBuffer->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL) << "the back buffer is not lockable";
    backBuffer->Release();
    // Read only after the successful Reset, so the value shows that the managed contents outlived
    // it.
    ASSERT_EQ(managed->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(*static_cast<uint32_t*>(locked.pBits), 0x12345678u);
    managed->UnlockRect(0);
    managed->Release();
}

// Walks the device through its states: lost, when even Reset fails; resettable, once the hook
// allows it; and working again after Reset.
TEST(NuGLDevice, LossHookLosesTheDeviceUntilAResetIsAllowed)
{
    D3D9TestDevice device(8, 8);
    ASSERT_TRUE(NuD3D9TestHooks::LoseDevice(device.Get()));
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS parameters = device.Parameters();
    EXPECT_EQ(device->Reset(&parameters), D3DERR_DEVICELOST);
    // Drawing calls report success on a lost device, so a caller learns of the loss from Present
    // or TestCooperativeLevel and not from Clear.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK) << "calls are ignored while lost";
    ASSERT_TRUE(NuD3D9TestHooks::AllowDeviceReset(device.Get()));
    // Permission alone does not restore the device. It moves from DEVICELOST to DEVICENOTRESET,
    // and a successful Reset must follow.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&parameters), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// Three quads pass through a buffer with room for two. The third reuses the first one's slot, so
// its discard must not disturb a draw already issued from there.
TEST(NuGLDevice, DynamicBufferAppendsWithNoOverwriteAndRestartsWithDiscard)
{
    D3D9TestDevice device(24, 8);
    PrepareUnlit(device.Get());
    IDirect3DVertexBuffer9* buffer = nullptr;
    // A quad takes 4 x 20 = 80 bytes, so slot 1 begins at byte 80 and at vertex 4.
    const UINT quadBytes = 4 * sizeof(ScreenVertex);
    ASSERT_EQ(device->CreateVertexBuffer(2 * quadBytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, ScreenFVF,
                                         D3DPOOL_DEFAULT, &buffer, nullptr),
              D3D_OK);
    device->SetFVF(ScreenFVF);
    device->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex));
    // Writes one slot and draws it at once. The slot number gives both the byte offset for Lock
    // and the first vertex for DrawPrimitive, and Unlock has to come before the draw.
    auto writeQuad = [&](UINT slot, DWORD flags, float left, D3DCOLOR color) {
        ScreenVertex* vertices = nullptr;
        ASSERT_EQ(buffer->Lock(slot * quadBytes, quadBytes, reinterpret_cast<void**>(&vertices), flags), D3D_OK);
        const ScreenVertex quad[4] = {{left, 0, 0.5f, 1, color}, {left + 8, 0, 0.5f, 1, color},
                                      {left, 8, 0.5f, 1, color}, {left + 8, 8, 0.5f, 1, color}};
        std::memcpy(vertices, quad, sizeof(quad));
        buffer->Unlock();
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, slot * 4, 2);
    };
    device->BeginScene();
    writeQuad(0, D3DLOCK_DISCARD, 0.0f, 0xFFFF0000);
    // D3DLOCK_NOOVERWRITE is a promise to leave vertices used by earlier draws alone. It holds
    // here because slot 1 has not been written since the discard.
    writeQuad(1, D3DLOCK_NOOVERWRITE, 8.0f, 0xFF00FF00);
    writeQuad(0, D3DLOCK_DISCARD, 16.0f, 0xFF0000FF);
    device->EndScene();
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
    const D3D9Picture picture = device.ReadBackBuffer();
    // The samples sit in the middle of the three 8-pixel columns. Red at x = 4 is the telling one:
    // it would be lost if the last discard had replaced the first quad's vertices before they were
    // drawn.
    EXPECT_EQ(picture.At(4, 4), 0xFFFF0000u);
    EXPECT_EQ(picture.At(12, 4), 0xFF00FF00u);
    EXPECT_EQ(picture.At(20, 4), 0xFF0000FFu);
}

TEST(NuGLDevice, DefaultPoolTexturesLockOnlyWhenDynamicOrTargetsAndStretchGoesToTargetsOnly)
{
    D3D9TestDevice device(16, 16);
    struct Case {
        DWORD Usage;
        D3DPOOL Pool;
        HRESULT Lock;
        HRESULT Stretch;
    };
    // Each row gives usage, pool, the expected lock result and the expected StretchRect result.
    // Locking fails just for the plain default-pool texture, while only the render target is
    // accepted as a stretch destination.
    const Case cases[] = {{0, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL},
                          {D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, D3D_OK, D3DERR_INVALIDCALL},
                          {0, D3DPOOL_MANAGED, D3D_OK, D3DERR_INVALIDCALL},
                          {D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, D3D_OK, D3D_OK}};
    IDirect3DSurface9* backBuffer = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    for (const Case& test : cases) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(8, 8, 1, test.Usage, D3DFMT_A8R8G8B8, test.Pool, &texture, nullptr), D3D_OK);
        D3DLOCKED_RECT locked{};
        const HRESULT lock = texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
        EXPECT_EQ(lock, test.Lock) << "usage " << test.Usage << " pool " << test.Pool;
        // Unlock is paired with a successful lock only; the first case has nothing to unlock.
        if (SUCCEEDED(lock))
            texture->UnlockRect(0);
        // GetSurfaceLevel hands out a reference of its own, so the level and the texture are both
        // released in every round.
        IDirect3DSurface9* level = nullptr;
        texture->GetSurfaceLevel(0, &level);
        EXPECT_EQ(device->StretchRect(backBuffer, nullptr, level, nullptr, D3DTEXF_NONE), test.Stretch);
        level->Release();
        texture->Release();
    }
    backBuffer->Release();
}

// Counts the fixed-function programs around a run of draws. Material colours and power, source
// blend and fog colour may change freely without adding one, whereas enabling specular must add
// exactly one.
TEST(NuGLDevice, ManyMaterialsShareOneProgramAndStatesOutsideTheKeyMakeNone)
{
    D3D9TestDevice device(16, 16);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    struct LitVertex {
        float x, y, z, nx, ny, nz;
    };
    // The triangle is clockwise on the screen, so it survives default culling, and its normals
    // point against the light's direction. Lighting is left at its default, on, so that the
    // materials below matter.
    const LitVertex triangle[3] = {{-1, -1, 0.5f, 0, 0, -1}, {0, 1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1}};
    IDirect3DVertexBuffer9* buffer = MakeBuffer(device.Get(), triangle, sizeof(triangle), D3DFVF_XYZ | D3DFVF_NORMAL);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    device->SetStreamSource(0, buffer, 0, sizeof(LitVertex));
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = Color(1, 1, 1);
    light.Direction = D3DVECTOR{0, 0, 1};
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    // Counted after the first draw, so that the program for this lighting setup is already
    // included and the loop is measured only for additions.
    const size_t before = NuD3D9TestHooks::FixedFunctionProgramCount(device.Get());
    for (int index = 0; index < 50; ++index) {
        D3DMATERIAL9 material{};
        material.Diffuse = Color(index / 50.0f, 0.5f, 1.0f - index / 50.0f);
        material.Power = static_cast<float>(index);
        device->SetMaterial(&material);
        device->SetRenderState(D3DRS_SRCBLEND, index % 2 ? D3DBLEND_SRCALPHA : D3DBLEND_ONE);
        device->SetRenderState(D3DRS_FOGCOLOR, 0xFF000000u + static_cast<DWORD>(index));
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    }
    EXPECT_EQ(NuD3D9TestHooks::FixedFunctionProgramCount(device.Get()), before);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    EXPECT_EQ(NuD3D9TestHooks::FixedFunctionProgramCount(device.Get()), before + 1) << "specular is in the key";
    device->EndScene();
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
}

// Shader creation is refused, yet setting a null shader succeeds, since that merely selects the
// fixed-function pipeline. The constant calls then probe the register limits from both sides.
TEST(NuGLDevice, ShadersAreNotAvailableAndConstantsKeepTheirLimits)
{
    D3D9TestDevice device(8, 8);
    const DWORD code[2] = {0xFFFE0101, 0x0000FFFF};
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    EXPECT_EQ(device->CreateVertexShader(code, &vertexShader), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device->CreatePixelShader(code, &pixelShader), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device->SetVertexShader(nullptr), D3D_OK);
    EXPECT_EQ(device->SetPixelShader(nullptr), D3D_OK);
    // Room for 8 registers of 4 floats, more than the largest count passed below.
    const float constants[4 * 8] = {};
    // The vertex limit is 256 registers: 250 + 6 = 256 just fits and 250 + 7 does not. For pixel
    // constants it is 224, so 220 + 4 passes and 220 + 5 fails.
    EXPECT_EQ(device->SetVertexShaderConstantF(250, constants, 6), D3D_OK);
    EXPECT_EQ(device->SetVertexShaderConstantF(250, constants, 7), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetPixelShaderConstantF(220, constants, 4), D3D_OK);
    EXPECT_EQ(device->SetPixelShaderConstantF(220, constants, 5), D3DERR_INVALIDCALL);
    // Start plus count wraps to 0 in 32 bits here, so a range check on the plain sum would let it
    // through. The start must be refused in its own right.
    EXPECT_EQ(device->SetVertexShaderConstantF(static_cast<UINT>(-1), constants, 1), D3DERR_INVALIDCALL);
}

// Needs no device: it asks the IDirect3D9 object alone about formats, display modes, capabilities
// and the monitor.
TEST(NuGLDevice, AdapterOffersTheFormatsTheRasterizerProbes)
{
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3D, nullptr);
    // Creation depends on the SDK version passed in; a number other than the expected one yields
    // null.
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    D3DDISPLAYMODE desktop{};
    ASSERT_EQ(direct3D->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    struct Case {
        DWORD Usage;
        D3DRESOURCETYPE Type;
        D3DFORMAT Format;
        HRESULT Result;
    };
    const Case cases[] = {
        {0, D3DRTYPE_TEXTURE, D3DFMT_DXT5, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_V8U8, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_L8, D3DERR_NOTAVAILABLE},
        {0, D3DRTYPE_CUBETEXTURE, D3DFMT_R5G6B5, D3D_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, D3D_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16F, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X4S4, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D15S1, D3DERR_NOTAVAILABLE},
    };
    for (const Case& test : cases)
        EXPECT_EQ(direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, desktop.Format, test.Usage, test.Type, test.Format),
                  test.Result)
            << "format " << test.Format << " usage " << test.Usage;
    // The two display formats must offer equally many modes, while a format with alpha offers none
    // as a display mode.
    EXPECT_EQ(direct3D->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), direct3D->GetAdapterModeCount(0, D3DFMT_R5G6B5));
    EXPECT_EQ(direct3D->GetAdapterModeCount(0, D3DFMT_A8R8G8B8), 0u);
    D3DCAPS9 caps{};
    direct3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_FALSE(caps.DevCaps & D3DDEVCAPS_PUREDEVICE);
    // Version 0 tells callers that there are no vertex shaders, in agreement with
    // CreateVertexShader returning D3DERR_NOTAVAILABLE.
    EXPECT_EQ(caps.VertexShaderVersion, 0u);
    MONITORINFOEXA monitor{};
    // GetMonitorInfoA reads cbSize to learn which structure it was given, so it must be set before
    // the call.
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(GetMonitorInfoA(direct3D->GetAdapterMonitor(0), &monitor));
    EXPECT_STREQ(monitor.szDevice, "\\\\.\\DISPLAY1");
    D3DADAPTER_IDENTIFIER9 identifier{};
    direct3D->GetAdapterIdentifier(0, D3DENUM_WHQL_LEVEL, &identifier);
    EXPECT_GT(std::strlen(identifier.Description), 0u);
    direct3D->Release();
}

// Draws that would read past a bound vertex or index buffer are refused
// before OpenGL sees them, and draw nothing; the same draws inside the
// buffers go through.
TEST(NuGLDevice, DrawsPastABoundBufferEndAreRefused)
{
    D3D9TestDevice device(16, 8);
    ASSERT_EQ(device.CreationResult(), D3D_OK);
    PrepareUnlit(device.Get());
    const ScreenVertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFF0000}, {8, 0, 0.5f, 1, 0xFFFF0000},
                                  {0, 8, 0.5f, 1, 0xFFFF0000}, {8, 8, 0.5f, 1, 0xFFFF0000}};
    IDirect3DVertexBuffer9* vertices = MakeBuffer(device.Get(), quad, sizeof(quad), ScreenFVF);
    ASSERT_NE(vertices, nullptr);
    // Six indices over four vertices: 4 and 5 are valid positions in the index buffer but name
    // vertices that do not exist.
    const uint16_t strip[6] = {0, 1, 2, 3, 4, 5};
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(sizeof(strip), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indices,
                                        nullptr),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, strip, sizeof(strip));
    indices->Unlock();
    device->SetFVF(ScreenFVF);
    device->SetStreamSource(0, vertices, 0, sizeof(ScreenVertex));
    device->SetIndices(indices);
    struct Case {
        const char* name;
        bool indexed;
        UINT start;       // first vertex, or first index
        INT baseVertex;   // indexed draws only
        UINT primitives;  // of a triangle strip
        HRESULT expected;
    };
    // A strip of n triangles reads n + 2 vertices or indices. Two triangles from vertex 1 need
    // vertices 1 to 4, and the last is past the end; from index 4 they need indices 4 to 7, of
    // which only 4 and 5 exist. A base vertex of 1 turns index 3 into vertex 4, and -1 turns index
    // 0 into vertex -1.
    const Case cases[] = {
        {"the four vertices", false, 0, 0, 2, D3D_OK},
        {"one vertex past the end", false, 1, 0, 2, D3DERR_INVALIDCALL},
        {"a strip longer than the buffer", false, 0, 0, 3, D3DERR_INVALIDCALL},
        {"indices 0 to 3", true, 0, 0, 2, D3D_OK},
        {"indices naming vertices 4 and 5", true, 2, 0, 2, D3DERR_INVALIDCALL},
        {"a base vertex moving index 3 past the end", true, 0, 1, 2, D3DERR_INVALIDCALL},
        {"a negative base vertex", true, 0, -1, 2, D3DERR_INVALIDCALL},
        {"more indices than the buffer holds", true, 4, 0, 2, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Wipes the red left by an earlier accepted case. Depth may stay, because the default
        // less-or-equal test lets the quad be drawn again at 0.5.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        // The declared vertex range, 0 to 3, is the same for all indexed cases. Refusing the case
        // that reaches indices 4 and 5 therefore depends on the index values themselves.
        const HRESULT result = c.indexed ? device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, c.baseVertex, 0, 4,
                                                                        c.start, c.primitives)
                                         : device->DrawPrimitive(D3DPT_TRIANGLESTRIP, c.start, c.primitives);
        device->EndScene();
        EXPECT_EQ(result, c.expected);
        const D3D9Picture picture = device.ReadBackBuffer();
        // Pixel (2, 6) lies inside the quad, so black there shows that a refused call drew nothing
        // at that spot, beyond merely returning an error.
        EXPECT_EQ(picture.At(2, 6), c.expected == D3D_OK ? 0xFFFF0000u : 0xFF000000u);
    }
    device->SetIndices(nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    indices->Release();
    vertices->Release();
}
