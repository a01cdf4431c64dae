// Cube textures: faces written by locks and by drawing, read back, and
// sampled by direction where Direct3D puts each face's texels.
#include "D3D9TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Side of the largest level. The tests' back buffers are Edge * Edge = 16 pixels wide and 6 high,
// one pixel for each texel of a cube and one row for each face.
constexpr UINT Edge = 4;

// Puts the face in red, x in green and y in blue, so a wrong pixel shows which texel it came from.
// Face 2, x 1, y 3 gives 100, 70 and 190, or 0xFF6446BE. The largest values used, 220 and 190,
// stay within their bytes.
D3DCOLOR CubeTexel(UINT face, UINT x, UINT y)
{
    return 0xFF000000u | (face * 40 + 20) << 16 | (x * 60 + 10) << 8 | (y * 60 + 10);
}

// Direct3D's direction to the centre of texel (x, y) of a face: u grows to
// the right and v downwards in the face's image.
void FaceDirection(UINT face, UINT x, UINT y, UINT edge, float (&direction)[3])
{
    // Adding a half takes the texel's centre: with edge 4, x = 0 gives -0.75 and x = 3 gives 0.75,
    // clear of the borders between texels.
    const float s = 2.0f * (static_cast<float>(x) + 0.5f) / static_cast<float>(edge) - 1.0f;
    const float t = 2.0f * (static_cast<float>(y) + 0.5f) / static_cast<float>(edge) - 1.0f;
    // Rows follow the order of D3DCUBEMAP_FACES: +X, -X, +Y, -Y, +Z, -Z. Texel (0, 0) of face 0
    // with edge 4 has s = t = -0.75 and so the direction (1, 0.75, 0.75).
    const float directions[6][3] = {{1, -t, -s}, {-1, -t, s}, {s, 1, t}, {s, -1, -t}, {s, -t, 1}, {-s, -t, -1}};
    // The parameter is a reference to an array, so sizeof gives all 12 bytes; for a pointer it
    // would give the pointer's size.
    std::memcpy(direction, directions[face], sizeof(direction));
}

// Field order and sizes must match DirectionFVF: 16 bytes of transformed position, then three
// floats of texture coordinate.
struct DirectionVertex {
    float x, y, z, rhw;
    float direction[3];
};
// The size flag is needed because a coordinate set has two floats by default, and a cube lookup
// takes three.
constexpr DWORD DirectionFVF = D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE(D3DFVF_TEXTUREFORMAT3, 0);

// Samples every texel of every face of level 0: face f on row f, texel
// (x, y) in column y * edge + x; point filtering.
D3D9Picture SampleFaces(D3D9TestDevice& device, IDirect3DCubeTexture9* texture)
{
    std::vector<DirectionVertex> points;
    for (UINT face = 0; face < 6; ++face)
        for (UINT y = 0; y < Edge; ++y)
            for (UINT x = 0; x < Edge; ++x) {
                // Direct3D 9 has pixel centres at whole coordinates, so a point at (5, 2) fills
                // column 5 of row 2, which is texel (1, 1) of face 2.
                DirectionVertex vertex{static_cast<float>(y * Edge + x), static_cast<float>(face), 0.5f, 1.0f, {}};
                FaceDirection(face, x, y, Edge, vertex.direction);
                points.push_back(vertex);
            }
    // Comes before the stage settings below, so that those decide what stage 0 puts out.
    UseVertexColors(device.Get());
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    EXPECT_EQ(DrawVertices(device.Get(), D3DPT_POINTLIST, DirectionFVF, points.data(), sizeof(DirectionVertex),
                           static_cast<UINT>(points.size())),
              D3D_OK);
    // The device holds a reference to a bound texture; unbinding leaves the caller's reference to
    // decide its lifetime.
    device->SetTexture(0, nullptr);
    return device.ReadBackBuffer();
}

// Lays the colours out as SampleFaces draws them, one row for each face. Each inner vector must
// hold at least Edge * Edge texels, row after row.
D3D9Picture ExpectedFaces(const std::vector<std::vector<D3DCOLOR>>& faces)
{
    D3D9Picture picture;
    picture.Width = Edge * Edge;
    picture.Height = 6;
    for (UINT face = 0; face < 6; ++face)
        for (UINT texel = 0; texel < Edge * Edge; ++texel)
            picture.Pixels.push_back(faces[face][texel]);
    return picture;
}

} // namespace

TEST(NuGLTexture, CubeFacesWrittenByLocksReadBackAndSampleByDirection)
{
    D3D9TestDevice device(Edge * Edge, 6);
    ASSERT_EQ(device.CreationResult(), D3D_OK);
    IDirect3DCubeTexture9* texture = nullptr;
    // Two levels, 4 and 2 texels wide. The managed pool lets every level be locked directly.
    ASSERT_EQ(device->CreateCubeTexture(Edge, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 2u);
    std::vector<std::vector<D3DCOLOR>> written(6);
    for (UINT face = 0; face < 6; ++face)
        for (UINT level = 0; level < 2; ++level) {
            const UINT edge = Edge >> level;
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(texture->LockRect(static_cast<D3DCUBEMAP_FACES>(face), level, &locked, nullptr, 0), D3D_OK);
            for (UINT y = 0; y < edge; ++y)
                for (UINT x = 0; x < edge; ++x) {
                    // The XOR makes each texel of level 1 differ from its level 0 namesake, so
                    // mixed-up levels show. Face 0 at (1, 1) changes from 0xFF144646 to
                    // 0x0094C6C6.
                    const D3DCOLOR texel = level ? 0xFF808080u ^ CubeTexel(face, x, y) : CubeTexel(face, x, y);
                    // Rows are stepped by Pitch, which may be larger than edge * 4.
                    std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &texel, 4);
                    // Only level 0 is sampled later, so only its texels are kept for
                    // ExpectedFaces.
                    if (!level)
                        written[face].push_back(texel);
                }
            ASSERT_EQ(texture->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), level), D3D_OK);
        }
    EXPECT_EQ(texture->LockRect(static_cast<D3DCUBEMAP_FACES>(6), 0, nullptr, nullptr, 0), D3DERR_INVALIDCALL);
    // Each face's surface reads back what was written, the smaller level too.
    for (UINT face = 0; face < 6; ++face) {
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(texture->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 1, &surface), D3D_OK);
        D3DSURFACE_DESC desc{};
        surface->GetDesc(&desc);
        EXPECT_EQ(desc.Width, Edge / 2);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        uint32_t texel;
        // One row down and one four-byte texel along is texel (1, 1), the last of the 2 by 2
        // level.
        std::memcpy(&texel, static_cast<const uint8_t*>(locked.pBits) + locked.Pitch + 4, 4);
        EXPECT_EQ(texel, 0xFF808080u ^ CubeTexel(face, 1, 1)) << "face " << face;
        surface->UnlockRect();
        surface->Release();
    }
    CaseReport report(0, "cpu");
    report.Add("CubeFacesSampled", SampleFaces(device, texture), ExpectedFaces(written));
    report.Check();
    texture->Release();
}

TEST(NuGLTexture, CubeFacesDrawnIntoKeepTheirTopRowFirst)
{
    D3D9TestDevice device(Edge * Edge, 6);
    IDirect3DCubeTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(Edge, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                        nullptr),
              D3D_OK);
    // This reference keeps the back buffer at hand while the faces take its place as render
    // target.
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &backBuffer), D3D_OK);
    // Every face: its own colour, and its top-left texel marked by drawing.
    std::vector<std::vector<D3DCOLOR>> expected(6);
    for (UINT face = 0; face < 6; ++face) {
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(texture->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &surface), D3D_OK);
        ASSERT_EQ(device->SetRenderTarget(0, surface), D3D_OK);
        const D3DCOLOR fill = CubeTexel(face, 3, 3);
        // Inverts the colour channels and sets alpha back to opaque: face 0 gives 0xFFFFFFFF -
        // 0xFF140A0A + 0xFF000000 = 0xFFEBF5F5.
        const D3DCOLOR mark = 0xFFFFFFFFu - CubeTexel(face, 0, 0) + 0xFF000000u;
        UseVertexColors(device.Get(), fill);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        struct ScreenVertex {
            float x, y, z, rhw;
            D3DCOLOR color;
        };
        // The quad runs from 0 to 1, so by the top-left fill rule it covers the centre of pixel
        // (0, 0) but not those at x = 1 or y = 1. Just one texel is marked.
        const ScreenVertex corner[4] = {{0, 0, 0.5f, 1, mark}, {1, 0, 0.5f, 1, mark}, {0, 1, 0.5f, 1, mark}, {1, 1, 0.5f, 1, mark}};
        ASSERT_EQ(DrawVertices(device.Get(), D3DPT_TRIANGLESTRIP, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, corner,
                               sizeof(ScreenVertex), 4),
                  D3D_OK);
        expected[face].assign(Edge * Edge, fill);
        expected[face][0] = mark;
        // The face's pixels read back through a system-memory surface.
        IDirect3DSurface9* copy = nullptr;
        // GetRenderTargetData needs a system-memory surface with the size and format of the render
        // target.
        ASSERT_EQ(device->CreateOffscreenPlainSurface(Edge, Edge, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
                  D3D_OK);
        ASSERT_EQ(device->GetRenderTargetData(surface, copy), D3D_OK);
        D3DLOCKED_RECT locked{};
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        for (UINT y = 0; y < Edge; ++y)
            for (UINT x = 0; x < Edge; ++x) {
                uint32_t pixel;
                std::memcpy(&pixel, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
                EXPECT_EQ(pixel, expected[face][y * Edge + x]) << "face " << face << " at " << x << "," << y;
            }
        copy->UnlockRect();
        copy->Release();
        surface->Release();
    }
    // Must come before SampleFaces: its points need the 16 by 6 back buffer, and the cube must not
    // be sampled while one of its faces is the target.
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
    backBuffer->Release();
    CaseReport report(0, "cpu");
    report.Add("CubeFacesDrawnThenSampled", SampleFaces(device, texture), ExpectedFaces(expected));
    report.Check();
    texture->Release();
}

// The texture is filled before Reset and not touched again, so the colours drawn afterwards can
// only come from the contents the managed pool kept.
TEST(NuGLTexture, ManagedTexturesDrawTheirContentsAfterReset)
{
    D3D9TestDevice device(4, 4);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const uint16_t texels[2][2] = {{0xF800, 0x07E0}, {0x001F, 0xFFFF}};
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, texels[y], sizeof(texels[y]));
    texture->UnlockRect(0);
    D3DPRESENT_PARAMETERS parameters = device.Parameters();
    // A new width makes the Reset visible: the picture read back must be 8 pixels wide instead of
    // 4.
    parameters.BackBufferWidth = 8;
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    DrawTextureOneToOne(device.Get(), texture, 2, 2);
    texture->Release();
    const D3D9Picture picture = device.ReadBackBuffer();
    ASSERT_EQ(picture.Width, 8);
    // Full 5- and 6-bit channels must widen to 255, so 0xF800 comes back as pure red with opaque
    // alpha.
    EXPECT_EQ(picture.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(picture.At(1, 0), 0xFF00FF00u);
    EXPECT_EQ(picture.At(0, 1), 0xFF0000FFu);
    EXPECT_EQ(picture.At(1, 1), 0xFFFFFFFFu);
}
