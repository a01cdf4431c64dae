// The rasterizer on the OpenGL back end, headless: lit and fogged meshes
// from a vertex and index buffer and from client arrays against CPU
// references, and a frame drawn again after a lost device.
#include "D3D9TestSupport.h"
#include "NuD3D9TestHooks.h"
#include "OXDX9Rasterizer.h"
#include "OXDX9RasterizerContext.h"
#include "OXDX9RasterizerDriver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int Width = 96;
constexpr int Height = 72;
// At 10 pixels a world unit the 96 by 72 picture shows x from -4.8 to 4.8 and y from -3.6 to 3.6.
constexpr int PixelsPerUnit = 10;
constexpr int Cells = 6;
constexpr int GridVertices = (Cells + 1) * (Cells + 1);
constexpr int GridIndices = Cells * Cells * 6;
constexpr uint32_t Background = 0xFF000000;
// Fog start and end are distances along the view axis. With the camera 10 units back they are
// world z -2 and 4.
constexpr float FogStart = 8.0f;
constexpr float FogEnd = 14.0f;
constexpr float CameraDistance = 10.0f;
constexpr uint32_t FogColor = 0xFF4060A0;
constexpr uint32_t GlobalAmbient = 0xFF333333;
constexpr int VertexBufferIndex = 300;
constexpr int IndexBufferIndex = 1;

struct Vec3 {
    float x, y, z;
};
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
Vec3 Normalized(Vec3 a)
{
    const float length = Length(a);
    return {a.x / length, a.y / length, a.z / length};
}

// A grid of Cells x Cells quads over an area of the world, two triangles
// each split along the cell's rising diagonal.
struct Grid {
    float Left, Bottom, Step;
    // Inside Grid this name hides the constant Height, so Height(x, y) in Position calls the
    // surface function.
    float (*Height)(float x, float y);

    Vec3 Position(int column, int row) const
    {
        const float x = Left + Step * static_cast<float>(column);
        const float y = Bottom + Step * static_cast<float>(row);
        return {x, y, Height(x, y)};
    }
    // Vertices are numbered row by row, 7 to a row. The first cell gives 0, 8, 1 and 0, 7, 8, both
    // with the diagonal 0-8. DrawReference picks its triangles by the same diagonal; splitting
    // cells the other way here would interpolate different corners.
    static std::vector<uint16_t> Indices()
    {
        std::vector<uint16_t> indices;
        for (int row = 0; row < Cells; ++row)
            for (int column = 0; column < Cells; ++column) {
                const auto at = [](int c, int r) { return static_cast<uint16_t>(r * (Cells + 1) + c); };
                indices.insert(indices.end(), {at(column, row), at(column + 1, row + 1), at(column + 1, row),
                                               at(column, row), at(column, row + 1), at(column + 1, row + 1)});
            }
        return indices;
    }
};

float LitHeight(float x, float y)
{
    return 0.45f * y + 0.4f * std::sin(1.3f * x) * std::cos(0.9f * y);
}
float UnlitHeight(float x, float y)
{
    return -0.4f * y + 0.2f * x;
}

// The surface's normal toward the camera, longer than 1 so that the device
// has to normalise it.
Vec3 LitNormal(float x, float y)
{
    // The two slopes are the derivatives of LitHeight by x and y, so both functions have to change
    // together. (dx, dy, -1) stands at right angles to the surface and points to the camera side;
    // the factor 1.7 is the extra length.
    const float dx = 0.4f * 1.3f * std::cos(1.3f * x) * std::cos(0.9f * y);
    const float dy = 0.45f - 0.4f * 0.9f * std::sin(1.3f * x) * std::sin(0.9f * y);
    return {1.7f * dx, 1.7f * dy, -1.7f};
}

// The lit grid spans x -4.2 to -0.6, the unlit one 0.6 to 4.2, both y -1.8 to 1.8: pixel columns 6
// to 42 and 54 to 90, with a gap between them.
const Grid LitGrid{-4.2f, -1.8f, 0.6f, &LitHeight};
const Grid UnlitGrid{0.6f, -1.8f, 0.6f, &UnlitHeight};

struct Color {
    float r, g, b;
};

Color ColorOf(uint32_t argb)
{
    return {static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(argb & 0xFF) / 255.0f};
}

uint32_t UnlitVertexColor(int column, int row)
{
    // Red grows with the column, green with the row, blue stays 0x80. Column 3 of row 6 gives 3 *
    // 255 / 6 = 127 and 255, thus 0xFF7FFF80.
    return 0xFF000080u | static_cast<uint32_t>(column * 255 / Cells) << 16 | static_cast<uint32_t>(row * 255 / Cells) << 8;
}

// The light set of the scene, as the engine hands it to the rasterizer.
struct Scene {
    OXMaterialData Material;
    OXLightData Directional;
    OXLightData Point;

    Scene()
    {
        Material.Diffuse = NuColor(0.8f, 0.6f, 0.4f, 1.0f);
        Material.Ambient = NuColor(0.5f, 0.5f, 1.0f, 1.0f);
        Material.Emissive = NuColor(0.05f, 0.0f, 0.0f, 1.0f);
        // Black here and in both lights, which is why LitColor has no specular term.
        Material.Specular = NuColor(0.0f, 0.0f, 0.0f, 1.0f);
        Directional.Type = D3DLIGHT_DIRECTIONAL;
        Directional.Diffuse = NuColor(0.7f, 0.7f, 0.6f, 1.0f);
        Directional.Specular = NuColor(0.0f, 0.0f, 0.0f, 1.0f);
        Directional.Direction = NuVector(0.3f, -0.4f, 1.0f);
        Point.Type = D3DLIGHT_POINT;
        Point.Diffuse = NuColor(0.9f, 0.5f, 0.2f, 1.0f);
        Point.Specular = NuColor(0.0f, 0.0f, 0.0f, 1.0f);
        Point.Position = NuVector(-2.5f, 0.5f, -3.0f);
        Point.Range = 20.0f;
        // The device receives 1, 0.025 and 0.000625 for these over a range of 20.
        Point.Attenuation0 = 0.5f;
        Point.Attenuation1 = 0.5f;
        Point.Attenuation2 = 0.0f;
    }

    // The fixed-function vertex colour, worked out on the CPU.
    Color LitColor(Vec3 position, Vec3 normal) const
    {
        const Vec3 n = Normalized(normal);
        const Color ambient = ColorOf(GlobalAmbient);
        Color diffuse{0, 0, 0};
        // The direction is stored as the way the light travels and is not of length 1, so it is
        // negated and normalised before the product with the normal.
        const Vec3 toDirectional = Normalized({-Directional.Direction.x, -Directional.Direction.y, -Directional.Direction.z});
        const float directional = std::max(0.0f, Dot(n, toDirectional));
        diffuse = {diffuse.r + directional * Directional.Diffuse.r, diffuse.g + directional * Directional.Diffuse.g,
                   diffuse.b + directional * Directional.Diffuse.b};
        const Vec3 toPoint = Vec3{Point.Position.x, Point.Position.y, Point.Position.z} - position;
        const float distance = Length(toPoint);
        // The coefficients are the values the device gets, not those set in the constructor. At a
        // distance of 4 this is 1 / (1 + 0.1 + 0.01), about 0.90. The range is not tested here
        // because each vertex of the lit grid is far nearer than 20.
        const float attenuation = 1.0f / (1.0f + 0.025f * distance + 0.000625f * distance * distance);
        const float point = attenuation * std::max(0.0f, Dot(n, Normalized(toPoint)));
        diffuse = {diffuse.r + point * Point.Diffuse.r, diffuse.g + point * Point.Diffuse.g,
                   diffuse.b + point * Point.Diffuse.b};
        const auto channel = [](float emissive, float materialAmbient, float global, float materialDiffuse,
                                float lit) {
            // Clamped once per vertex, after the whole sum and before any interpolation, as the
            // fixed-function pipeline does. A vertex that no light reaches has red 0.05 + 0.5 *
            // 0.2 = 0.15, where 0.2 is the global ambient 0x33.
            return std::clamp(emissive + materialAmbient * global + materialDiffuse * lit, 0.0f, 1.0f);
        };
        return {channel(Material.Emissive.r, Material.Ambient.r, ambient.r, Material.Diffuse.r, diffuse.r),
                channel(Material.Emissive.g, Material.Ambient.g, ambient.g, Material.Diffuse.g, diffuse.g),
                channel(Material.Emissive.b, Material.Ambient.b, ambient.b, Material.Diffuse.b, diffuse.b)};
    }
};

float FogFactor(float worldZ)
{
    // 1 means no fog and 0 nothing but fog. World z 0 lies 10 from the camera: (14 - 10) / 6 =
    // 0.67. Adding CameraDistance stands in for the view matrix that DrawFrame sets and must match
    // it.
    return std::clamp((FogEnd - (worldZ + CameraDistance)) / (FogEnd - FogStart), 0.0f, 1.0f);
}

// The CPU picture of both grids: Gouraud colour and fog factor interpolated
// over each triangle, sampled where the device samples (pixel centres on
// whole screen coordinates). Pixels within a pixel of a grid's outline are
// marked as not compared.
struct Reference {
    D3D9Picture Picture;
    // One flag per pixel, at the same index as in Picture.Pixels. Pixels well outside both grids
    // stay true with the background colour, so anything drawn there by mistake is noticed.
    std::vector<bool> Compared;
};

Reference DrawReference(const Scene& scene)
{
    Reference reference;
    reference.Picture.Width = Width;
    reference.Picture.Height = Height;
    reference.Picture.Pixels.assign(static_cast<size_t>(Width) * Height, Background);
    reference.Compared.assign(reference.Picture.Pixels.size(), true);
    const Color fog = ColorOf(FogColor);
    for (const Grid* grid : {&LitGrid, &UnlitGrid}) {
        const bool lit = grid == &LitGrid;
        const float right = grid->Left + grid->Step * Cells;
        const float top = grid->Bottom + grid->Step * Cells;
        for (int py = 0; py < Height; ++py)
            for (int px = 0; px < Width; ++px) {
                // The screen mapping of OrthographicProjection run backwards: px 48 is x 0, px 6
                // is x -4.2, the lit grid's left edge; y is turned round since rows count
                // downward.
                const float x = static_cast<float>(px - Width / 2) / PixelsPerUnit;
                const float y = static_cast<float>(Height / 2 - py) / PixelsPerUnit;
                const float margin = 1.0f / PixelsPerUnit;
                const size_t at = static_cast<size_t>(py) * Width + px;
                // A pixel more than 0.1 units outside the grid is left as it is, one more than 0.1
                // inside is computed, and the band between, where rounding decides what is
                // covered, is not compared.
                if (x < grid->Left - margin || x > right + margin || y < grid->Bottom - margin || y > top + margin)
                    continue;
                if (x < grid->Left + margin || x > right - margin || y < grid->Bottom + margin || y > top - margin) {
                    reference.Compared[at] = false;
                    continue;
                }
                const float u = (x - grid->Left) / grid->Step;
                const float v = (y - grid->Bottom) / grid->Step;
                const int column = std::min(static_cast<int>(u), Cells - 1);
                const int row = std::min(static_cast<int>(v), Cells - 1);
                const float fu = u - static_cast<float>(column);
                const float fv = v - static_cast<float>(row);
                // Corners and weights of the triangle of the cell that holds the sample.
                int corners[3][2];
                float weights[3];
                // The diagonal runs where fu equals fv. With fu 0.75 and fv 0.25 the weights are
                // 0.25, 0.5 and 0.25 for the lower left, lower right and upper right corner; they
                // add up to 1 in both branches. Plain linear weights hold because the projection
                // is orthographic.
                if (fu >= fv) {
                    const int chosen[3][2] = {{column, row}, {column + 1, row}, {column + 1, row + 1}};
                    std::memcpy(corners, chosen, sizeof(corners));
                    weights[0] = 1.0f - fu;
                    weights[1] = fu - fv;
                    weights[2] = fv;
                } else {
                    const int chosen[3][2] = {{column, row}, {column, row + 1}, {column + 1, row + 1}};
                    std::memcpy(corners, chosen, sizeof(corners));
                    weights[0] = 1.0f - fv;
                    weights[1] = fv - fu;
                    weights[2] = fu;
                }
                Color color{0, 0, 0};
                float factor = 0.0f;
                for (int corner = 0; corner < 3; ++corner) {
                    const Vec3 position = grid->Position(corners[corner][0], corners[corner][1]);
                    const Color vertex = lit ? scene.LitColor(position, LitNormal(position.x, position.y))
                                             : ColorOf(UnlitVertexColor(corners[corner][0], corners[corner][1]));
                    color = {color.r + weights[corner] * vertex.r, color.g + weights[corner] * vertex.g,
                             color.b + weights[corner] * vertex.b};
                    // The factor is worked out at the vertices and interpolated like the colour,
                    // as DrawFrame asks for vertex fog; taking it from the pixel's own z would
                    // differ where the clamp sets in.
                    factor += weights[corner] * FogFactor(position.z);
                }
                const auto blend = [factor](float c, float f) {
                    // Fog is mixed in after lighting. With factor 0.5, a red of 0.8 and fog red
                    // 0x40, it gives 102 + 32 = 134.
                    return static_cast<uint32_t>(std::lround(255.0f * (factor * c + (1.0f - factor) * f)));
                };
                reference.Picture.Pixels[at] =
                    0xFF000000u | blend(color.r, fog.r) << 16 | blend(color.g, fog.g) << 8 | blend(color.b, fog.b);
            }
    }
    return reference;
}

NuMatrix OrthographicProjection()
{
    NuMatrix projection;
    const float nearPlane = 1.0f;
    const float farPlane = 21.0f;
    // x 4.8 times 20 / 96 is 1, the right edge. Depth maps view z 1 to 0 and 21 to 1, so the
    // camera distance 10 lands at 0.45.
    projection.Data[0][0] = 2.0f * PixelsPerUnit / Width;
    projection.Data[1][1] = 2.0f * PixelsPerUnit / Height;
    projection.Data[2][2] = 1.0f / (farPlane - nearPlane);
    projection.Data[3][2] = -nearPlane / (farPlane - nearPlane);
    return projection;
}

class OXDX9RasterizerGLTest : public ::testing::Test
{
protected:
    // A failed assertion here ends SetUp and the test body is skipped, but TearDown still runs.
    // m_Context is therefore assigned before its Create is asserted.
    void SetUp() override
    {
        m_Rasterizer = std::make_unique<OXDX9Rasterizer>();
        ASSERT_EQ(m_Rasterizer->Start(nullptr), 1) << "OpenGL through EGL must be there headless";
        m_Driver = static_cast<OXDX9RasterizerDriver*>(m_Rasterizer->GetDriver(0));
        m_Context = static_cast<OXDX9RasterizerContext*>(m_Driver->CreateContext());
        ASSERT_EQ(m_Context->Create(nullptr, 0, 0, Width, Height, 32, 0, 0, 24, 8), 1);
    }
    void TearDown() override
    {
        // m_Context stays null when Start failed, and m_Driver with it. The context goes back to
        // its driver before the rasterizer is released, since the driver was obtained from that
        // rasterizer.
        if (m_Context)
            m_Driver->DestroyContext(m_Context);
        m_Rasterizer.reset();
    }

    // The engine's vertex and index buffers of the lit grid.
    void CreateLitBuffers()
    {
        OXVertexBufferDesc vertices;
        vertices.Flags = OX_BUFFER_WRITEONLY;
        vertices.VertexFormat = NU_VF_POSITION | NU_VF_NORMAL;
        vertices.MaxVertexCount = GridVertices;
        // Six floats of 4 bytes, position first and normal after it. The format flags, this size
        // and the array copied below have to agree.
        vertices.VertexSize = 24;
        ASSERT_EQ(m_Context->CreateObject(VertexBufferIndex, OX_RASTERIZER_OBJ_VERTEXBUFFER, &vertices), 1);
        auto* written = static_cast<float*>(m_Context->LockVertexBuffer(VertexBufferIndex, 0, GridVertices, 0));
        ASSERT_NE(written, nullptr);
        for (int row = 0; row <= Cells; ++row)
            for (int column = 0; column <= Cells; ++column) {
                const Vec3 position = LitGrid.Position(column, row);
                const Vec3 normal = LitNormal(position.x, position.y);
                const float vertex[6] = {position.x, position.y, position.z, normal.x, normal.y, normal.z};
                std::memcpy(written + (row * (Cells + 1) + column) * 6, vertex, sizeof(vertex));
            }
        ASSERT_EQ(m_Context->UnlockVertexBuffer(VertexBufferIndex), 1);
        OXIndexBufferDesc indices;
        indices.MaxIndexCount = GridIndices;
        ASSERT_EQ(m_Context->CreateObject(IndexBufferIndex, OX_RASTERIZER_OBJ_INDEXBUFFER, &indices), 1);
        auto* indexMemory = static_cast<uint16_t*>(m_Context->LockIndexBuffer(IndexBufferIndex, 0, GridIndices, 2));
        ASSERT_NE(indexMemory, nullptr);
        const std::vector<uint16_t> order = Grid::Indices();
        std::memcpy(indexMemory, order.data(), order.size() * sizeof(uint16_t));
        ASSERT_EQ(m_Context->UnlockIndexBuffer(IndexBufferIndex), 1);
    }

    // One frame as the engine draws it: states, lights, the lit grid from
    // the buffers, the unlit one from client arrays. The buffers are made
    // again when a reset dropped them.
    D3D9Picture DrawFrame(const Scene& scene)
    {
        // A null pointer means the first frame or a reset since the last. The vertex buffer is
        // asked on behalf of both, so the two have to be created together, as CreateLitBuffers
        // does.
        if (!m_Context->GetVertexBufferData(VertexBufferIndex))
            CreateLitBuffers();
        OXViewportData viewport;
        viewport.ViewWidth = Width;
        viewport.ViewHeight = Height;
        m_Context->SetViewport(&viewport);
        m_Context->Clear(OX_CLEAR_COLOR | OX_CLEAR_DEPTH, Background, 1.0f, 0, 0, nullptr);
        // The reference lights and fogs the grids' own positions, so the world matrix must not
        // move them and the view matrix may just shift z by CameraDistance.
        m_Context->SetTransformMatrix(OX_MATRIX_WORLD, NuMatrix());
        NuMatrix view;
        view.Data[3][2] = CameraDistance;
        m_Context->SetTransformMatrix(OX_MATRIX_VIEW, view);
        m_Context->SetTransformMatrix(OX_MATRIX_PROJECTION, OrthographicProjection());
        m_Context->SetRenderState(NU_RS_CULLMODE, 1);
        m_Context->SetRenderState(NU_RS_AMBIENT, GlobalAmbient);
        m_Context->SetRenderState(NU_RS_FOGENABLE, 1);
        m_Context->SetRenderState(NU_RS_FOGCOLOR, FogColor);
        m_Context->SetRenderState(NU_RS_FOGVERTEXMODE, D3DFOG_LINEAR);
        // Render states take 32-bit integers, so the float's bits are passed unchanged: 8.0f goes
        // in as 0x41000000. A converted 8 would be read as a tiny number.
        m_Context->SetRenderState(NU_RS_FOGSTART, FloatBits(FogStart));
        m_Context->SetRenderState(NU_RS_FOGEND, FloatBits(FogEnd));
        m_Context->SetMaterial(const_cast<OXMaterialData*>(&scene.Material));
        m_Context->SetLight(0, const_cast<OXLightData*>(&scene.Directional));
        m_Context->SetLight(1, const_cast<OXLightData*>(&scene.Point));
        m_Context->EnableLight(0, 1);
        m_Context->EnableLight(1, 1);

        // Lighting is switched per draw: the grid from buffers has normals and no colours, the
        // client arrays have colours and no normals. The fog states stay as set for both draws.
        m_Context->SetRenderState(NU_RS_LIGHTING, 1);
        EXPECT_EQ(m_Context->DrawPrimitiveVBIB(NU_TRIANGLELIST, VertexBufferIndex, IndexBufferIndex, 0, GridVertices,
                                               0, GridIndices),
                  1);

        std::vector<float> positions;
        std::vector<uint32_t> colors;
        for (int row = 0; row <= Cells; ++row)
            for (int column = 0; column <= Cells; ++column) {
                const Vec3 position = UnlitGrid.Position(column, row);
                positions.insert(positions.end(), {position.x, position.y, position.z});
                colors.push_back(UnlitVertexColor(column, row));
            }
        std::vector<uint16_t> indices = Grid::Indices();
        OXDrawPrimitiveData data;
        data.VertexCount = GridVertices;
        data.Flags = OX_DP_TRANSFORM | OX_DP_COLOR;
        data.PositionPtr = positions.data();
        data.PositionStride = 12;
        data.ColorPtr = colors.data();
        data.ColorStride = 4;
        m_Context->SetRenderState(NU_RS_LIGHTING, 0);
        EXPECT_EQ(m_Context->DrawPrimitive(NU_TRIANGLELIST, indices.data(), GridIndices, &data), 1);
        m_Context->EndScene();
        return ReadBackBufferOf(m_Context->m_Device);
    }

    std::unique_ptr<OXDX9Rasterizer> m_Rasterizer;
    OXDX9RasterizerDriver* m_Driver = nullptr;
    OXDX9RasterizerContext* m_Context = nullptr;
};

struct Comparison {
    int Worst = 0;
    int X = -1;
    int Y = -1;
};

Comparison CompareWithReference(const D3D9Picture& drawn, const Reference& reference)
{
    Comparison comparison;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const size_t at = static_cast<size_t>(y) * Width + x;
            if (!reference.Compared[at])
                continue;
            for (int shift = 0; shift < 24; shift += 8) {
                const int difference = std::abs(static_cast<int>((drawn.Pixels[at] >> shift) & 0xFF) -
                                                static_cast<int>((reference.Picture.Pixels[at] >> shift) & 0xFF));
                // Strictly greater, so the first pixel with the largest difference is the one
                // reported, and X and Y stay -1 when there is none. Alpha is not compared, since
                // the shifts end at 16.
                if (difference > comparison.Worst)
                    comparison = Comparison{difference, x, y};
            }
        }
    return comparison;
}

TEST_F(OXDX9RasterizerGLTest, LitAndFoggedGridsMatchTheirCPUReference)
{
    EXPECT_THAT(m_Driver->m_Desc.CStr(), ::testing::EndsWith(" (T&L DX9)"));
    const Scene scene;
    const D3D9Picture drawn = DrawFrame(scene);
    ASSERT_EQ(drawn.Width, Width);
    const Reference reference = DrawReference(scene);
    SavePicture("OXDX9RasterizerGLTest_Grids", drawn);
    SavePicture("OXDX9RasterizerGLTest_GridsReference", reference.Picture);
    const Comparison comparison = CompareWithReference(drawn, reference);
    EXPECT_LE(comparison.Worst, 3) << "worst " << comparison.Worst << " at (" << comparison.X << ", " << comparison.Y << ")";
    EXPECT_EQ(m_Context->BackToFront(0), 1);
}

// Draws, loses the device, lets it be reset and draws again with the same scene. The steps depend
// on each other: BackToFront is what reports the loss and later recovers from it, and the second
// DrawFrame rebuilds the buffers and sets its states again.
TEST_F(OXDX9RasterizerGLTest, FrameAfterARecoveredLossEqualsTheOneBefore)
{
    const Scene scene;
    const D3D9Picture before = DrawFrame(scene);
    ASSERT_EQ(m_Context->BackToFront(0), 1);
    ASSERT_TRUE(NuD3D9TestHooks::LoseDevice(m_Context->m_Device));
    EXPECT_EQ(m_Context->BackToFront(0), 0) << "lost, and not yet resettable";
    ASSERT_NE(m_Context->GetVertexBufferData(VertexBufferIndex), nullptr) << "nothing is released while lost";
    ASSERT_TRUE(NuD3D9TestHooks::AllowDeviceReset(m_Context->m_Device));
    EXPECT_EQ(m_Context->BackToFront(0), 1);
    EXPECT_EQ(m_Context->GetVertexBufferData(VertexBufferIndex), nullptr) << "default-pool buffers are made again";
    const D3D9Picture after = DrawFrame(scene);
    SavePicture("OXDX9RasterizerGLTest_AfterLoss", after);
    // Unlike the CPU comparison this allows no difference at all, since both frames come from the
    // same drawing code.
    const PictureDifference difference = ComparePictures(before, after);
    EXPECT_EQ(difference.Worst, 0) << difference.Text();
}

} // namespace
