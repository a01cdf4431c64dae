// Textures, sprites and render targets of the rasterizer on the OpenGL back
// end, headless: a mip-mapped floor against OpenGL's own sampling with the
// same filters, tiled sprites read back exactly, and rendering into
// textures and cube faces.
#include "D3D9TestSupport.h"
#include "GLReference.h"
#include "NuD3D9TestHooks.h"
#include "OXDX9Rasterizer.h"
#include "OXDX9RasterizerContext.h"
#include "OXDX9RasterizerDriver.h"
#include "OXDX9TextureDesc.h"

// Draws through the rasterizer's context and compares the pixels with a reference, which is either
// the same scene drawn by plain OpenGL or a picture computed on the CPU. Start brings up
// rasterizer, driver and context in that order, and the helpers for creating, clearing, drawing
// and reading all work on that one context. Clear takes its viewport from m_Width and m_Height, so
// a test must change both whenever it switches to a target of another size. The define has to
// precede the OpenGL headers, as it makes them declare functions such as glGenerateMipmap.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A checkerboard of 16 by 16 squares. Down to the third mip level a square still covers at least
// one texel (8, 4, 2, 1); from the fourth on each texel averages both colours, so the levels look
// clearly different.
constexpr int CheckerSize = 128;
constexpr int CheckerSquare = 8;
constexpr uint32_t CheckerDark = 0xFF2060C0;
constexpr uint32_t CheckerLight = 0xFFF0E0A0;

// The parity of the square's column plus row picks the colour: (8, 0) gives 1 and is light, (8, 8)
// gives 2 and is dark.
uint32_t Checker(int x, int y)
{
    return ((x / CheckerSquare) + (y / CheckerSquare)) % 2 ? CheckerLight : CheckerDark;
}

// Pixels no two of which are alike across a sprite's seams.
uint32_t Pattern(int x, int y)
{
    // Red is the low byte of x, blue mixes the higher bits of x with the low bits of y, and green
    // follows y. Across the seam at 4608 in row 0, column 4607 gives 0xFFFF0010 and column 4608
    // gives 0xFF000020, so a shift by one column shows.
    return 0xFF000000u | static_cast<uint32_t>(x & 0xFF) << 16 | static_cast<uint32_t>(y * 5 & 0xFF) << 8 |
           static_cast<uint32_t>(((x >> 8) * 16 + (y & 0xF)) & 0xFF);
}

// The descriptor points into the picture's own pixels without copying them, so the picture must
// stay alive and keep its size while the descriptor is in use.
NuImageDescEx DescOf(D3D9Picture& picture)
{
    NuImageDescEx desc = NuArgb32ImageDesc(picture.Width, picture.Height);
    desc.Image = reinterpret_cast<uint8_t*>(picture.Pixels.data());
    return desc;
}

// A floor seen from just above it, receding to the horizon: every mip level
// shows somewhere.
struct FloorVertex {
    float x, y, z, u, v;
};
// Listed in triangle strip order: near left, near right, far left, far right. The texture
// coordinates run to 40 and 24, so the texture repeats and both paths need wrapping.
constexpr FloorVertex Floor[4] = {
    {-40, -1, 0.6f, 0, 0}, {40, -1, 0.6f, 40, 0}, {-40, -1, 40, 0, 24}, {40, -1, 40, 40, 24}};

// Pixels of the two pictures whose channels differ by more than the tolerance.
int PixelsApart(const D3D9Picture& first, const D3D9Picture& second, int tolerance)
{
    // Counts a pixel once however many of its channels differ, and a difference equal to the
    // tolerance still passes. The shifts 0, 8 and 16 cover blue, green and red; alpha is left out.
    // Only pixels that both pictures hold are compared.
    int apart = 0;
    for (size_t index = 0; index < first.Pixels.size() && index < second.Pixels.size(); ++index)
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>((first.Pixels[index] >> shift) & 0xFF) -
                         static_cast<int>((second.Pixels[index] >> shift) & 0xFF)) > tolerance) {
                ++apart;
                break;
            }
    return apart;
}

// Both drawing paths take their projection from here, so differences in the pictures come from
// sampling and not from geometry. The floor's depths, 0.6 to 40, lie between the 0.5 and 100
// passed on.
D3DMATRIX FloorProjection(int width, int height)
{
    return PerspectiveMatrix(1.0f, static_cast<float>(width) / static_cast<float>(height), 0.5f, 100.0f);
}

// The floor through OpenGL's own sampling: the checkerboard with a chain
// that OpenGL builds, the filters of an engine filter value.
D3D9Picture FloorThroughOpenGL(int width, int height, int filter, DWORD maxAnisotropy)
{
    // The OpenGL calls below need a current context, so the reference is set up before the first
    // of them.
    GLReference reference(width, height);
    reference.Begin(FloorProjection(width, height));
    const D3D9Picture image = PictureOf(CheckerSize, CheckerSize, &Checker);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // GL_BGRA in bytes matches pixels stored as 0xAARRGGBB on a little-endian machine: 0xFF2060C0
    // lies in memory as C0 60 20 FF.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, CheckerSize, CheckerSize, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 image.Pixels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    // Minification and mip filter of the values 1 to 7, and the magnification.
    const GLint minification[8] = {0,
                                   GL_NEAREST,
                                   GL_LINEAR,
                                   GL_NEAREST_MIPMAP_NEAREST,
                                   GL_LINEAR_MIPMAP_NEAREST,
                                   GL_NEAREST_MIPMAP_LINEAR,
                                   GL_LINEAR_MIPMAP_LINEAR,
                                   GL_LINEAR_MIPMAP_LINEAR};
    // Filters 1 and 3 magnify with point sampling. Filter 5 picks the nearest texel when minifying
    // but still magnifies linearly.
    const bool linearMagnification = filter != 1 && filter != 3;
    // The filter must be 1 to 7, as it indexes the table directly; entry 0 is only there to fill
    // the place.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minification[filter]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linearMagnification ? GL_LINEAR : GL_NEAREST);
    // Values 6 and 7 share the same minification filter, so the anisotropy alone tells them apart;
    // 1.0 switches it off for the others.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, filter == 7 ? static_cast<float>(maxAnisotropy) : 1.0f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glEnable(GL_TEXTURE_2D);
    // Replacing passes the texel colour through unchanged, so the picture shows nothing but
    // sampling.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_TRIANGLE_STRIP);
    for (const FloorVertex& vertex : Floor) {
        glTexCoord2f(vertex.u, vertex.v);
        glVertex3f(vertex.x, vertex.y, vertex.z);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
    // The strip has already been issued, so deleting the texture does not affect the pixels read
    // next.
    glDeleteTextures(1, &texture);
    return reference.Read();
}

// Holds one rasterizer with its first driver and one context. The rasterizer is owned here, the
// driver belongs to it, and the context has to go back through the driver that made it.
class OXDX9RasterizerTexturesGLTest : public ::testing::Test
{
protected:
    // The context goes first because destroying it needs the driver, which comes from the
    // rasterizer. The null check covers a test that ended before a context existed. Clearing the
    // adapter profiles keeps a lowered texture limit from reaching the next test.
    void TearDown() override
    {
        if (m_Context)
            m_Driver->DestroyContext(m_Context);
        m_Context = nullptr;
        m_Rasterizer.reset();
        NuD3D9TestHooks::SetAdapterProfiles({});
    }
    // The machine's adapter, with textures of at most maxTexture texels a side when given.
    void Start(int width, int height, UINT maxTexture = 0)
    {
        // The profiles have to be in place before the rasterizer starts, so that it finds the
        // lowered limit. The rest of the machine's capabilities stay as they are, and 0 leaves the
        // real limit.
        if (maxTexture) {
            std::vector<NuD3D9AdapterProfile> adapters = NuD3D9TestHooks::MachineAdapterProfiles();
            ASSERT_FALSE(adapters.empty());
            adapters[0].Caps.MaxTextureWidth = adapters[0].Caps.MaxTextureHeight = maxTexture;
            NuD3D9TestHooks::SetAdapterProfiles(adapters);
        }
        m_Rasterizer = std::make_unique<OXDX9Rasterizer>();
        ASSERT_EQ(m_Rasterizer->Start(nullptr), 1);
        m_Driver = static_cast<OXDX9RasterizerDriver*>(m_Rasterizer->GetDriver(0));
        m_Context = static_cast<OXDX9RasterizerContext*>(m_Driver->CreateContext());
        ASSERT_EQ(m_Context->Create(nullptr, 0, 0, width, height, 32, 0, 0, 24, 8), 1);
        m_Width = width;
        m_Height = height;
    }
    // Makes an empty 32-bit texture in the given slot and returns the result of CreateObject,
    // which the tests expect to be 1. The valid flag is always added, so callers pass only the
    // extra flags.
    int CreateTexture(int index, int width, int height, uint32_t mipMapCount, uint32_t flags = OX_TEXTURE_MANAGED)
    {
        OXTextureDesc desc;
        desc.Flags = OX_TEXTURE_VALID | flags;
        desc.MipMapCount = mipMapCount;
        NuPixelFormat2ImageDesc(_32_ARGB8888, desc.Format);
        desc.Format.Width = width;
        desc.Format.Height = height;
        return m_Context->CreateObject(index, OX_RASTERIZER_OBJ_TEXTURE, &desc);
    }
    void Clear(uint32_t color)
    {
        // The viewport spans the whole current target as given by m_Width and m_Height. If they
        // still held the size of another target, the clear and the drawing after it would cover
        // the wrong area.
        OXViewportData viewport;
        viewport.ViewWidth = m_Width;
        viewport.ViewHeight = m_Height;
        m_Context->SetViewport(&viewport);
        m_Context->Clear(OX_CLEAR_COLOR | OX_CLEAR_DEPTH | OX_CLEAR_STENCIL, color, 1.0f, 0, 0, nullptr);
    }
    // Draws one whole frame, from clear to read-back, with the same filter value for magnification
    // and minification. It sets the state it depends on each time, so calls with different filters
    // can follow one another.
    D3D9Picture DrawFloor(int filter)
    {
        Clear(0xFF000000);
        m_Context->SetTransformMatrix(OX_MATRIX_WORLD, NuMatrix());
        m_Context->SetTransformMatrix(OX_MATRIX_VIEW, NuMatrix());
        NuMatrix projection;
        const D3DMATRIX perspective = FloorProjection(m_Width, m_Height);
        // The sixteen floats are copied in the order they lie in, without transposing.
        std::memcpy(projection.Data, perspective.m, sizeof(projection.Data));
        m_Context->SetTransformMatrix(OX_MATRIX_PROJECTION, projection);
        m_Context->SetRenderState(NU_RS_LIGHTING, 0);
        m_Context->SetRenderState(NU_RS_CULLMODE, 1);
        m_Context->SetTexture(TextureIndex, 0);
        m_Context->SetTextureStageState(0, NU_TSS_TEXTUREBLENDMODE, 7);
        // Matches GL_REPEAT in the reference; the coordinates go far beyond 1.
        m_Context->SetTextureStageState(0, NU_TSS_ADDRESS, D3DTADDRESS_WRAP);
        m_Context->SetTextureStageState(0, NU_TSS_MAGFILTER, static_cast<uint32_t>(filter));
        m_Context->SetTextureStageState(0, NU_TSS_MINFILTER, static_cast<uint32_t>(filter));
        float positions[4][3];
        float coordinates[4][2];
        for (int corner = 0; corner < 4; ++corner) {
            const float position[3] = {Floor[corner].x, Floor[corner].y, Floor[corner].z};
            const float coordinate[2] = {Floor[corner].u, Floor[corner].v};
            std::memcpy(positions[corner], position, sizeof(position));
            std::memcpy(coordinates[corner], coordinate, sizeof(coordinate));
        }
        OXDrawPrimitiveData data;
        data.VertexCount = 4;
        // The transform flag sends the three-component positions through the matrices set above.
        // DrawTextureOnScreen leaves it out because its positions are already in pixels.
        data.Flags = OX_DP_TRANSFORM | OX_DP_TEXTURE0;
        data.PositionPtr = positions;
        // Strides are in bytes: three floats make 12 for a position and two make 8 for a
        // coordinate pair.
        data.PositionStride = 12;
        data.TexCoordPtr = coordinates;
        data.TexCoordStride = 8;
        EXPECT_EQ(m_Context->DrawPrimitive(NU_TRIANGLESTRIP, nullptr, 0, &data), 1);
        m_Context->EndScene();
        return ReadBackBufferOf(m_Context->m_Device);
    }
    // A texture drawn over the screen rectangle, point sampled, one texel a pixel.
    void DrawTextureOnScreen(int texture, float left, float top, float right, float bottom)
    {
        // Positions are screen pixels with a depth of 0.5 and a fourth component of 1. The
        // coordinates span the whole texture, so one texel falls on one pixel only if the
        // rectangle has the texture's size, as with 16 to 48 for a texture of 32.
        const float positions[4][4] = {{left, top, 0.5f, 1}, {right, top, 0.5f, 1}, {left, bottom, 0.5f, 1},
                                       {right, bottom, 0.5f, 1}};
        const float coordinates[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        // Without the depth test the quad covers whatever was drawn there before.
        m_Context->SetRenderState(NU_RS_ZENABLE, 0);
        m_Context->SetRenderState(NU_RS_CULLMODE, 1);
        m_Context->SetTexture(texture, 0);
        m_Context->SetTextureStageState(0, NU_TSS_TEXTUREBLENDMODE, 7);
        m_Context->SetTextureStageState(0, NU_TSS_MAGFILTER, 1);
        m_Context->SetTextureStageState(0, NU_TSS_MINFILTER, 1);
        OXDrawPrimitiveData data;
        data.VertexCount = 4;
        data.Flags = OX_DP_TEXTURE0;
        data.PositionPtr = const_cast<float(*)[4]>(positions);
        data.PositionStride = 16;
        data.TexCoordPtr = const_cast<float(*)[2]>(coordinates);
        data.TexCoordStride = 8;
        EXPECT_EQ(m_Context->DrawPrimitive(NU_TRIANGLESTRIP, nullptr, 0, &data), 1);
        m_Context->EndScene();
    }
    // The first level of a texture (of a cube face) as the device holds it.
    D3D9Picture ReadTexture(int index, int face = -1)
    {
        // The casts are unchecked, so the caller has to know what the slot holds: the default face
        // of -1 means a plain texture, and 0 to 5 a face of a cube.
        auto* desc = static_cast<OXDX9TextureDesc*>(m_Context->m_Textures[index]);
        IDirect3DSurface9* surface = nullptr;
        if (face < 0)
            static_cast<IDirect3DTexture9*>(desc->Texture)->GetSurfaceLevel(0, &surface);
        else
            static_cast<IDirect3DCubeTexture9*>(desc->Texture)
                ->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &surface);
        D3D9Picture picture;
        if (!surface)
            return picture;
        D3DSURFACE_DESC level{};
        surface->GetDesc(&level);
        IDirect3DSurface9* copy = nullptr;
        // GetRenderTargetData needs a system memory surface of the same size and format as its
        // source, and the source must be a render target. For other textures the call fails and
        // the picture comes back without pixels.
        m_Context->m_Device->CreateOffscreenPlainSurface(level.Width, level.Height, level.Format, D3DPOOL_SYSTEMMEM,
                                                         &copy, nullptr);
        if (copy && SUCCEEDED(m_Context->m_Device->GetRenderTargetData(surface, copy))) {
            D3DLOCKED_RECT locked{};
            copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
            picture.Width = static_cast<int>(level.Width);
            picture.Height = static_cast<int>(level.Height);
            for (int y = 0; y < picture.Height; ++y)
                for (int x = 0; x < picture.Width; ++x) {
                    uint32_t pixel;
                    // Rows are addressed by the pitch, which may be larger than the width times 4.
                    // Reading four bytes a pixel presumes a 32-bit format.
                    std::memcpy(&pixel, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
                    // Alpha is forced to opaque, so comparisons judge the colour alone.
                    picture.Pixels.push_back(pixel | 0xFF000000u);
                }
            copy->UnlockRect();
        }
        if (copy)
            copy->Release();
        // Fetching the surface added a reference to it; keeping that would hold the texture's
        // memory after the context lets go of it.
        surface->Release();
        return picture;
    }

    // The slot of the texture under test; the cube map test also uses the slot after it.
    static constexpr int TextureIndex = 5;
    std::unique_ptr<OXDX9Rasterizer> m_Rasterizer;
    OXDX9RasterizerDriver* m_Driver = nullptr;
    OXDX9RasterizerContext* m_Context = nullptr;
    // The size of the target being drawn to, not always that of the back buffer: tests change it
    // along with SetTargetTexture.
    int m_Width = 0;
    int m_Height = 0;
};

TEST_F(OXDX9RasterizerTexturesGLTest, AMipMappedFloorSamplesAsOpenGLDoesWithEachFilter)
{
    Start(128, 96);
    ASSERT_EQ(CreateTexture(TextureIndex, CheckerSize, CheckerSize, 0xFFFFFFFF), 1);
    D3D9Picture image = PictureOf(CheckerSize, CheckerSize, &Checker);
    ASSERT_EQ(m_Context->LoadTexture(TextureIndex, DescOf(image), -1), 1);
    // OpenGL rejects an anisotropy below 1, so a capability of 0 becomes 1.
    const DWORD anisotropy = m_Driver->m_Caps.MaxAnisotropy ? m_Driver->m_Caps.MaxAnisotropy : 1;
    D3D9Picture nearest;
    for (int filter = 1; filter <= 7; ++filter) {
        SCOPED_TRACE(filter);
        const D3D9Picture drawn = DrawFloor(filter);
        const D3D9Picture reference = FloorThroughOpenGL(m_Width, m_Height, filter, anisotropy);
        const std::string name = "OXDX9RasterizerTexturesGLTest_Floor" + std::to_string(filter);
        SavePicture(name + "-layer", drawn);
        SavePicture(name + "-opengl", reference);
        if (filter == 1)
            nearest = drawn;
        // The chains differ by the rounding of their box filters; point
        // sampling, where a texel's edge passes a pixel centre, takes either
        // texel: those pixels are one in a hundred at most. The anisotropic
        // footprint follows derivatives worked out apart.
        const bool pointSampled = filter == 1 || filter == 3 || filter == 5;
        // At 128 by 96 there are 12288 pixels, so filters 1, 3 and 5 may have 122 pixels apart and
        // the others none. A channel may differ by 4 before its pixel counts, or by 16 with filter
        // 7.
        EXPECT_LE(PixelsApart(drawn, reference, filter == 7 ? 16 : 4), pointSampled ? m_Width * m_Height / 100 : 0)
            << ComparePictures(drawn, reference).Text();
    }
    // Guards against a filter value that never reaches the sampler: more than 1228 pixels must
    // differ by over 32 between point sampling and filter 6.
    EXPECT_GT(PixelsApart(nearest, DrawFloor(6), 32), m_Width * m_Height / 10) << "the filters make a difference";
}

TEST_F(OXDX9RasterizerTexturesGLTest, ASpriteWiderThanATextureIsSeamless)
{
    // With textures limited to 4096 the width splits into powers of two: 4096 + 512 + 256 + 128 +
    // 8 = 5000.
    constexpr int SpriteWidth = 5000;
    constexpr int SpriteHeight = 40;
    Start(128, SpriteHeight, 4096);
    OXTextureDesc desc;
    desc.Flags = OX_TEXTURE_VALID | OX_TEXTURE_MANAGED;
    NuPixelFormat2ImageDesc(_32_ARGB8888, desc.Format);
    desc.Format.Width = SpriteWidth;
    desc.Format.Height = SpriteHeight;
    ASSERT_EQ(m_Context->CreateObject(3, OX_RASTERIZER_OBJ_SPRITE, &desc), 1);
    ASSERT_EQ(m_Context->GetSpriteData(3)->Tiles.Size(), 5) << "4096, 512, 256, 128 and 8";
    D3D9Picture image = PictureOf(SpriteWidth, SpriteHeight, &Pattern);
    ASSERT_EQ(m_Context->LoadSprite(3, DescOf(image)), 1);
    // The columns where a new tile starts, each the sum of the tile widths before it: 4096, then
    // 4608, 4864 and 4992.
    for (int seam : {4096, 4608, 4864, 4992}) {
        SCOPED_TRACE(seam);
        const int left = seam - 64;
        // The window reaches 64 columns to either side of the seam. At the last one it starts at
        // 4928 and only 72 columns remain, so it is cut short there.
        const int width = std::min(128, SpriteWidth - left);
        Clear(0xFF000000);
        // Source and destination have the same size, so each texel lands on one pixel and the
        // comparison can demand exact equality.
        NuRect source(static_cast<float>(left), 0.0f, static_cast<float>(left + width), SpriteHeight);
        NuRect destination(0.0f, 0.0f, static_cast<float>(width), SpriteHeight);
        ASSERT_EQ(m_Context->DrawSprite(3, &source, &destination), 1);
        m_Context->EndScene();
        // Cropping to the window leaves out the cleared columns that stay to the right of the
        // shorter last one.
        const D3D9Picture drawn = Crop(ReadBackBufferOf(m_Context->m_Device), 0, 0, width, SpriteHeight);
        const D3D9Picture expected = Crop(image, left, 0, width, SpriteHeight);
        SavePicture("OXDX9RasterizerTexturesGLTest_Seam" + std::to_string(seam), drawn);
        const PictureDifference difference = ComparePictures(drawn, expected);
        EXPECT_EQ(difference.Worst, 0) << difference.Text();
    }
}

TEST_F(OXDX9RasterizerTexturesGLTest, RenderingIntoATextureAndIntoEachCubeFace)
{
    Start(64, 64);
    // A quad drawn into a texture, which is then drawn on the screen.
    ASSERT_EQ(m_Context->SetTargetTexture(TextureIndex, 32, 32, 0), 1);
    // Has to follow the change of target, so that the viewport set by Clear fits the texture and
    // not the back buffer.
    m_Width = m_Height = 32;
    Clear(0xFF204080);
    const std::vector<ColorVertex> quad = ColorQuad(8, 24, 24, 8, 0.5f, 0xFFE0C040);
    // The quad's six vertices, two triangles, are split into separate position and colour arrays,
    // with a fourth component of 1 added because they are already in screen pixels.
    float positions[6][4];
    uint32_t colors[6];
    for (size_t corner = 0; corner < quad.size(); ++corner) {
        const float position[4] = {quad[corner].x, quad[corner].y, quad[corner].z, 1.0f};
        std::memcpy(positions[corner], position, sizeof(position));
        colors[corner] = quad[corner].diffuse;
    }
    OXDrawPrimitiveData data;
    data.VertexCount = 6;
    data.Flags = OX_DP_COLOR;
    data.PositionPtr = positions;
    data.PositionStride = 16;
    data.ColorPtr = colors;
    data.ColorStride = 4;
    m_Context->SetRenderState(NU_RS_CULLMODE, 1);
    m_Context->SetTexture(0, 0);
    ASSERT_EQ(m_Context->DrawPrimitive(NU_TRIANGLELIST, nullptr, 0, &data), 1);
    // Zeros put the back buffer back as the target, which has to happen before the texture is
    // drawn from further down.
    ASSERT_EQ(m_Context->SetTargetTexture(0, 0, 0, 0), 1);
    D3D9Picture expected;
    expected.Width = expected.Height = 32;
    // The right and lower edges are exclusive: columns and rows 8 to 23 are filled, 256 of the
    // 1024 pixels.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            expected.Pixels.push_back(x >= 8 && x < 24 && y >= 8 && y < 24 ? 0xFFE0C040 : 0xFF204080);
    const D3D9Picture target = ReadTexture(TextureIndex);
    SavePicture("OXDX9RasterizerTexturesGLTest_Target", target);
    EXPECT_EQ(ComparePictures(target, expected).Worst, 0) << ComparePictures(target, expected).Text();
    m_Width = m_Height = 64;
    Clear(0xFF000000);
    DrawTextureOnScreen(TextureIndex, 16, 16, 48, 48);
    const D3D9Picture screen = ReadBackBufferOf(m_Context->m_Device);
    SavePicture("OXDX9RasterizerTexturesGLTest_TargetOnScreen", screen);
    EXPECT_EQ(ComparePictures(Crop(screen, 16, 16, 32, 32), expected).Worst, 0) << "the target is a texture too";
    // A pixel outside the rectangle from 16 to 48 must still show the clear colour, so the quad
    // did not spill over.
    EXPECT_EQ(screen.At(8, 8), 0xFF000000u);

    // Each face of a cube cleared to a colour of its own.
    const uint32_t faceColors[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    for (int face = 0; face < 6; ++face) {
        // The same call now serves a cube of 16 texels a side, with -1 where the height was and
        // the face as the last argument.
        ASSERT_EQ(m_Context->SetTargetTexture(TextureIndex + 1, 16, -1, face), 1);
        m_Width = m_Height = 16;
        Clear(faceColors[face]);
        ASSERT_EQ(m_Context->SetTargetTexture(0, 0, 0, 0), 1);
    }
    // The faces are read only after all six have been cleared, so a clear that landed on another
    // face shows up as a wrong colour.
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        const D3D9Picture side = ReadTexture(TextureIndex + 1, face);
        // Without this check an empty picture would pass, since the loop over its pixels would
        // test nothing.
        ASSERT_EQ(side.Width, 16);
        for (uint32_t pixel : side.Pixels)
            ASSERT_EQ(pixel, faceColors[face]);
    }
}

TEST_F(OXDX9RasterizerTexturesGLTest, TheBackBufferIsCopiedIntoAManagedTexture)
{
    Start(64, 64);
    ASSERT_EQ(CreateTexture(TextureIndex, 32, 32, 0), 1);
    Clear(0xFF808080);
    NuRect corner(0.0f, 0.0f, 16.0f, 16.0f);
    // Clears only the top left 16 by 16 pixels, giving the copied area two colours, so the check
    // also sees whether the position is right.
    ASSERT_EQ(m_Context->Clear(OX_CLEAR_COLOR, 0xFF10E020, 1.0f, 0, 1, &corner), 1);
    NuRect source(0.0f, 0.0f, 32.0f, 32.0f);
    ASSERT_EQ(m_Context->CopyToTexture(TextureIndex, &source, nullptr, 0), 1);
    // The texture was created with the managed flag and not as a render target, so the copy must
    // have changed the object in the slot. ReadTexture below relies on that too.
    EXPECT_TRUE(m_Context->m_Textures[TextureIndex]->Flags & OX_TEXTURE_RENDERTARGET)
        << "the layer copies into render targets only";
    const D3D9Picture copied = ReadTexture(TextureIndex);
    ASSERT_EQ(copied.Width, 32);
    // (3, 3) lies inside the coloured corner and (20, 20) outside it, so a copy that was flipped
    // or scaled to fill the texture would fail.
    EXPECT_EQ(copied.At(3, 3), 0xFF10E020u);
    EXPECT_EQ(copied.At(20, 20), 0xFF808080u);
}

} // namespace
