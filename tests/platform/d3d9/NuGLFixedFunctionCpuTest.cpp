// The fixed-function programs against CPU references evaluated at pixel
// centres: lighting (attenuation, range cut-off, spot cones and falloff),
// texture-coordinate generation and texture transforms, fog carried in the
// specular alpha, the texture stages' operations with the texture factor,
// bump-environment mapping, and the transform chain down to the pixel and
// the depth buffer. Geometry is drawn as one point per pixel centre, so each
// pixel shows the computation of exactly one vertex.
#include "D3D9TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int Grid = 32;

struct Vec3 {
    double x, y, z;
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(double k) const { return {x * k, y * k, z * k}; }
    Vec3 operator*(const Vec3& o) const { return {x * o.x, y * o.y, z * o.z}; }
    double Dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    double Length() const { return std::sqrt(Dot(*this)); }
    Vec3 Normalized() const { return *this * (1.0 / Length()); }
};

Vec3 ToVec3(const D3DCOLORVALUE& color)
{
    return {color.r, color.g, color.b};
}

Vec3 Through(const D3DMATRIX& matrix, const Vec3& v, float w)
{
    float out[4];
    TransformVector(matrix, {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z), w}, out);
    return {out[0], out[1], out[2]};
}

uint32_t Pack(const Vec3& rgb, double alpha = 1.0)
{
    return PackColor(static_cast<float>(rgb.x), static_cast<float>(rgb.y), static_cast<float>(rgb.z),
                     static_cast<float>(alpha));
}

// What the pixel centre (x, y) shows of the test surface, in camera space:
// an orthographic camera over a wavy surface, normals leaning outwards.
struct SurfacePoint {
    int X, Y;
    Vec3 Eye;
    Vec3 Normal; // unit length
};

SurfacePoint SurfaceAt(int x, int y)
{
    const double ex = 2.0 * x / Grid - 1.0;
    const double ey = 1.0 - 2.0 * y / Grid;
    const double ez = 2.0 + 0.4 * std::sin(2.0 * ex) * std::cos(1.5 * ey);
    const Vec3 normal = Vec3{0.5 * ex, 0.2 - 0.3 * ey, -1.0}.Normalized();
    return {x, y, {ex, ey, ez}, normal};
}

// The camera: a turn and a shift, and a view volume two units across.
D3DMATRIX GridView()
{
    return MultiplyMatrices(RotationMatrix(1, 0.3f), TranslationMatrix(0.2f, -0.1f, 0.5f));
}

D3DMATRIX GridProjection()
{
    return OrthographicMatrix(2.0f, 2.0f, 0.0f, 4.0f);
}

struct GridVertex {
    float x, y, z;
    float nx, ny, nz;
    float u0, v0;
    float u1, v1;
};
constexpr DWORD GridFVF = D3DFVF_XYZ | D3DFVF_NORMAL | 2 << D3DFVF_TEXCOUNT_SHIFT;

// Coordinates of set 1 at a pixel centre.
void SecondSet(int x, int y, float& u, float& v)
{
    u = (static_cast<float>(x) + 0.5f) / Grid;
    v = (static_cast<float>(y) + 0.5f) / Grid;
}

// One point per pixel centre, in world space.
std::vector<GridVertex> GridVertices()
{
    const D3DMATRIX toWorld = InvertMatrix(GridView());
    std::vector<GridVertex> vertices;
    for (int y = 0; y < Grid; ++y)
        for (int x = 0; x < Grid; ++x) {
            const SurfacePoint point = SurfaceAt(x, y);
            const Vec3 position = Through(toWorld, point.Eye, 1.0f);
            const Vec3 normal = Through(toWorld, point.Normal, 0.0f);
            GridVertex vertex{static_cast<float>(position.x), static_cast<float>(position.y),
                              static_cast<float>(position.z), static_cast<float>(normal.x),
                              static_cast<float>(normal.y), static_cast<float>(normal.z), 0, 0, 0, 0};
            vertex.u0 = static_cast<float>(x) / Grid;
            vertex.v0 = static_cast<float>(y) / Grid;
            SecondSet(x, y, vertex.u1, vertex.v1);
            vertices.push_back(vertex);
        }
    return vertices;
}

void DrawGrid(D3D9TestDevice& device)
{
    const D3DMATRIX world = IdentityMatrix();
    const D3DMATRIX view = GridView();
    const D3DMATRIX projection = GridProjection();
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    const std::vector<GridVertex> vertices = GridVertices();
    ASSERT_EQ(DrawVertices(device.Get(), D3DPT_POINTLIST, GridFVF, vertices.data(), sizeof(GridVertex),
                           static_cast<UINT>(vertices.size())),
              D3D_OK);
}

// The expected picture from the reference of each pixel centre; a pixel
// the reference cannot tell (a vertex on a discontinuity) takes the layer's.
D3D9Picture ExpectedGrid(const D3D9Picture& layer,
                         const std::function<std::optional<uint32_t>(const SurfacePoint&)>& reference)
{
    D3D9Picture expected = layer;
    int undecided = 0;
    for (int y = 0; y < Grid; ++y)
        for (int x = 0; x < Grid; ++x) {
            const std::optional<uint32_t> pixel = reference(SurfaceAt(x, y));
            if (pixel)
                expected.Pixels[static_cast<size_t>(y) * Grid + x] = *pixel;
            else
                ++undecided;
        }
    EXPECT_LT(undecided, Grid) << "too few pixels the reference decides";
    return expected;
}

// Direct3D's vertex lighting of one light with the material, in camera
// space; nullopt on the range's edge.
std::optional<uint32_t> LitColor(const D3DLIGHT9& worldLight, const D3DMATERIAL9& material, const Vec3& globalAmbient,
                                 const SurfacePoint& point)
{
    const D3DMATRIX view = GridView();
    const Vec3 position = Through(view, {worldLight.Position.x, worldLight.Position.y, worldLight.Position.z}, 1.0f);
    const Vec3 direction =
        Through(view, {worldLight.Direction.x, worldLight.Direction.y, worldLight.Direction.z}, 0.0f).Normalized();
    Vec3 toLight = direction * -1.0;
    double factor = 1.0;
    if (worldLight.Type != D3DLIGHT_DIRECTIONAL) {
        const Vec3 offset = position - point.Eye;
        const double distance = offset.Length();
        if (std::fabs(distance - worldLight.Range) < 1e-3)
            return std::nullopt;
        toLight = offset * (1.0 / distance);
        factor = distance > worldLight.Range
                     ? 0.0
                     : 1.0 / (worldLight.Attenuation0 + worldLight.Attenuation1 * distance +
                              worldLight.Attenuation2 * distance * distance);
        if (worldLight.Type == D3DLIGHT_SPOT) {
            const double rho = (toLight * -1.0).Dot(direction);
            const double inner = std::cos(worldLight.Theta / 2.0);
            const double outer = std::cos(worldLight.Phi / 2.0);
            factor *= rho > inner ? 1.0 : rho <= outer ? 0.0 : std::pow((rho - outer) / (inner - outer), worldLight.Falloff);
        }
    }
    const double lambert = std::max(point.Normal.Dot(toLight), 0.0);
    const Vec3 color = ToVec3(material.Emissive) + ToVec3(material.Ambient) * (globalAmbient + ToVec3(worldLight.Ambient) * factor) +
                       ToVec3(material.Diffuse) * ToVec3(worldLight.Diffuse) * (factor * lambert);
    return Pack(color, material.Diffuse.a);
}

// The light's position and direction given in camera space, as the world
// positions the device is handed.
D3DLIGHT9 LightFromCamera(D3DLIGHTTYPE type, const Vec3& position, const Vec3& direction)
{
    const D3DMATRIX toWorld = InvertMatrix(GridView());
    const Vec3 worldPosition = Through(toWorld, position, 1.0f);
    const Vec3 worldDirection = Through(toWorld, direction, 0.0f);
    D3DLIGHT9 light{};
    light.Type = type;
    light.Diffuse = Color(0.9f, 0.8f, 0.6f);
    light.Ambient = Color(0.15f, 0.1f, 0.05f);
    light.Position = D3DVECTOR{static_cast<float>(worldPosition.x), static_cast<float>(worldPosition.y),
                               static_cast<float>(worldPosition.z)};
    light.Direction = D3DVECTOR{static_cast<float>(worldDirection.x), static_cast<float>(worldDirection.y),
                                static_cast<float>(worldDirection.z)};
    light.Range = 100.0f;
    light.Attenuation0 = 1.0f;
    return light;
}

} // namespace

TEST(NuGLFixedFunctionCpu, PointAndSpotLightsMatchDirect3DLightingAtPixelCentres)
{
    struct Case {
        const char* Name;
        D3DLIGHT9 Light;
    };
    std::vector<Case> cases;
    D3DLIGHT9 attenuated = LightFromCamera(D3DLIGHT_POINT, {0.3, 0.4, 1.2}, {0, 0, 1});
    attenuated.Attenuation0 = 0.2f;
    attenuated.Attenuation1 = 0.5f;
    attenuated.Attenuation2 = 0.8f;
    cases.push_back({"Attenuation", attenuated});
    D3DLIGHT9 ranged = LightFromCamera(D3DLIGHT_POINT, {0.2, 0.1, 1.5}, {0, 0, 1});
    ranged.Range = 0.8f;
    cases.push_back({"RangeCutOff", ranged});
    for (float falloff : {1.0f, 4.0f, 0.4f}) {
        D3DLIGHT9 spot = LightFromCamera(D3DLIGHT_SPOT, {0.0, 0.0, 0.5}, {0.2, -0.1, 1.0});
        spot.Theta = 0.5f;
        spot.Phi = 1.0f;
        spot.Falloff = falloff;
        spot.Attenuation0 = 0.5f;
        spot.Attenuation1 = 0.3f;
        cases.push_back({falloff == 1.0f ? "SpotFalloff1" : falloff > 1.0f ? "SpotFalloff4" : "SpotFalloff04", spot});
    }
    D3DMATERIAL9 material{};
    material.Diffuse = Color(0.9f, 0.85f, 0.8f, 0.6f);
    material.Ambient = Color(0.7f, 0.6f, 0.5f);
    material.Emissive = Color(0.05f, 0.02f, 0.0f);
    const D3DCOLOR ambient = 0xFF101820;
    const Vec3 globalAmbient{0x10 / 255.0, 0x18 / 255.0, 0x20 / 255.0};
    CaseReport report(1, "cpu");
    for (const Case& test : cases) {
        D3D9TestDevice device(Grid, Grid);
        ASSERT_EQ(device.CreationResult(), D3D_OK);
        UseVertexColors(device.Get());
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetRenderState(D3DRS_AMBIENT, ambient);
        device->SetMaterial(&material);
        device->SetLight(3, &test.Light);
        device->LightEnable(3, TRUE);
        DrawGrid(device);
        const D3D9Picture layer = device.ReadBackBuffer();
        const D3D9Picture expected = ExpectedGrid(layer, [&](const SurfacePoint& point) {
            return LitColor(test.Light, material, globalAmbient, point);
        });
        report.Add(std::string("Light") + test.Name, layer, expected, true);
        // Each light leaves some of the surface dark and lights some.
        int lit = 0;
        for (uint32_t pixel : expected.Pixels)
            lit += ((pixel >> 16) & 0xFF) > 0x60;
        EXPECT_GT(lit, 30) << test.Name;
        EXPECT_LT(lit, Grid * Grid - 30) << test.Name;
    }
    report.Check();
}

namespace {

// A texture whose texels hold their own column in red and row in green: with
// linear filtering a pixel tells the coordinates it was sampled at.
IDirect3DTexture9* CoordinateTexture(IDirect3DDevice9* device)
{
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)))
        return nullptr;
    D3DLOCKED_RECT locked{};
    texture->LockRect(0, &locked, nullptr, 0);
    for (uint32_t y = 0; y < 256; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
        for (uint32_t x = 0; x < 256; ++x)
            row[x] = 0xFF000040u | x << 16 | y << 8;
    }
    texture->UnlockRect(0);
    return texture;
}

uint32_t CoordinateTexel(double u, double v)
{
    auto channel = [](double coordinate) {
        return static_cast<uint32_t>(std::lround(std::clamp(coordinate * 256.0 - 0.5, 0.0, 255.0)));
    };
    return 0xFF000040u | channel(u) << 16 | channel(v) << 8;
}

// The first two results of (a, b, c, d) times the matrix.
std::pair<double, double> TextureTransform(const D3DMATRIX& matrix, double a, double b, double c, double d)
{
    float out[4];
    TransformVector(matrix, {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c), static_cast<float>(d)},
                    out);
    return {out[0], out[1]};
}

D3DMATRIX TextureMatrix(float uFromX, float uFromY, float uFromZ, float vFromX, float vFromY, float vFromZ,
                        float uOffset, float vOffset, int offsetRow)
{
    D3DMATRIX matrix{};
    matrix.m[0][0] = uFromX;
    matrix.m[1][0] = uFromY;
    matrix.m[2][0] = uFromZ;
    matrix.m[0][1] = vFromX;
    matrix.m[1][1] = vFromY;
    matrix.m[2][1] = vFromZ;
    matrix.m[offsetRow][0] += uOffset;
    matrix.m[offsetRow][1] += vOffset;
    matrix.m[3][3] = 1.0f;
    return matrix;
}

} // namespace

TEST(NuGLFixedFunctionCpu, GeneratedAndTransformedCoordinatesMatchDirect3DAtPixelCentres)
{
    struct Case {
        const char* Name;
        DWORD CoordinateIndex;
        DWORD TransformFlags;
        D3DMATRIX Matrix;
        std::function<std::pair<double, double>(const SurfacePoint&, const D3DMATRIX&)> Coordinates;
    };
    const Case cases[] = {
        {"CameraSpaceNormal", D3DTSS_TCI_CAMERASPACENORMAL | 1, D3DTTFF_COUNT2,
         TextureMatrix(0.45f, 0, 0.1f, 0, -0.45f, 0, 0.5f, 0.5f, 3),
         [](const SurfacePoint& p, const D3DMATRIX& m) { return TextureTransform(m, p.Normal.x, p.Normal.y, p.Normal.z, 1); }},
        {"CameraSpacePosition", D3DTSS_TCI_CAMERASPACEPOSITION, D3DTTFF_COUNT3,
         TextureMatrix(0.4f, 0.05f, 0.1f, 0, -0.4f, 0.05f, 0.3f, 0.4f, 3),
         [](const SurfacePoint& p, const D3DMATRIX& m) { return TextureTransform(m, p.Eye.x, p.Eye.y, p.Eye.z, 1); }},
        {"CameraSpaceReflection", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, D3DTTFF_COUNT2,
         TextureMatrix(0.45f, 0, 0, 0, -0.45f, 0, 0.5f, 0.5f, 3),
         [](const SurfacePoint& p, const D3DMATRIX& m) {
             const Vec3 incident = p.Eye.Normalized();
             const Vec3 reflected = incident - p.Normal * (2.0 * p.Normal.Dot(incident));
             return TextureTransform(m, reflected.x, reflected.y, reflected.z, 1);
         }},
        // Two coordinates are transformed as (u, v, 1, 0): the third row translates.
        {"SecondSetTransformed", 1, D3DTTFF_COUNT2, TextureMatrix(0.8f, 0.1f, 0, -0.1f, 0.7f, 0, 0.1f, 0.15f, 2),
         [](const SurfacePoint& p, const D3DMATRIX& m) {
             float u, v;
             SecondSet(p.X, p.Y, u, v);
             return TextureTransform(m, u, v, 1, 0);
         }},
        {"SecondSetAsGiven", 1, D3DTTFF_DISABLE, TextureMatrix(0, 0, 0, 0, 0, 0, 0.9f, 0.9f, 3),
         [](const SurfacePoint& p, const D3DMATRIX&) {
             float u, v;
             SecondSet(p.X, p.Y, u, v);
             return std::pair<double, double>{u, v};
         }},
    };
    CaseReport report(2, "cpu");
    for (const Case& test : cases) {
        D3D9TestDevice device(Grid, Grid);
        UseVertexColors(device.Get());
        IDirect3DTexture9* texture = CoordinateTexture(device.Get());
        ASSERT_NE(texture, nullptr);
        device->SetTexture(0, texture);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, test.CoordinateIndex);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, test.TransformFlags);
        device->SetTransform(D3DTS_TEXTURE0, &test.Matrix);
        for (D3DSAMPLERSTATETYPE state : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER})
            device->SetSamplerState(0, state, D3DTEXF_LINEAR);
        for (D3DSAMPLERSTATETYPE state : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV})
            device->SetSamplerState(0, state, D3DTADDRESS_CLAMP);
        device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
        DrawGrid(device);
        device->SetTexture(0, nullptr);
        texture->Release();
        const D3D9Picture layer = device.ReadBackBuffer();
        const D3D9Picture expected = ExpectedGrid(layer, [&](const SurfacePoint& point) -> std::optional<uint32_t> {
            const auto [u, v] = test.Coordinates(point, test.Matrix);
            return CoordinateTexel(u, v);
        });
        report.Add(std::string("TexCoord") + test.Name, layer, expected);
    }
    report.Check();
}

TEST(NuGLFixedFunctionCpu, SpecularAlphaCarriesTheFogFactor)
{
    struct Case {
        const char* Name;
        bool Pretransformed;
        bool Specular;
    };
    const Case cases[] = {{"Pretransformed", true, false},
                          {"VertexModeNone", false, false},
                          {"PretransformedWithSpecular", true, true}};
    const D3DCOLOR fog = 0xFF2060A0;
    auto diffuseAt = [](int x, int y) {
        return 0xFF000080u | static_cast<uint32_t>(x * 8) << 16 | static_cast<uint32_t>(y * 8) << 8;
    };
    auto specularAt = [](int x, int y) { return static_cast<uint32_t>((x + y * 3) * 9 & 0xFF) << 24 | 0x00301050u; };
    CaseReport report(1, "cpu");
    for (const Case& test : cases) {
        D3D9TestDevice device(Grid, Grid);
        UseVertexColors(device.Get());
        device->SetRenderState(D3DRS_FOGENABLE, TRUE);
        device->SetRenderState(D3DRS_FOGCOLOR, fog);
        device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
        device->SetRenderState(D3DRS_SPECULARENABLE, test.Specular);
        std::vector<float> vertices;
        for (int y = 0; y < Grid; ++y)
            for (int x = 0; x < Grid; ++x) {
                const float fx = static_cast<float>(x);
                const float fy = static_cast<float>(y);
                if (test.Pretransformed)
                    vertices.insert(vertices.end(), {fx, fy, 0.5f, 1.0f});
                else
                    vertices.insert(vertices.end(), {2.0f * fx / Grid - 1.0f, 1.0f - 2.0f * fy / Grid, 0.5f});
                const uint32_t colors[2] = {diffuseAt(x, y), specularAt(x, y)};
                float packed[2];
                std::memcpy(packed, colors, sizeof(colors));
                vertices.insert(vertices.end(), {packed[0], packed[1]});
            }
        const DWORD fvf = (test.Pretransformed ? D3DFVF_XYZRHW : D3DFVF_XYZ) | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;
        const UINT stride = (test.Pretransformed ? 6 : 5) * sizeof(float);
        ASSERT_EQ(DrawVertices(device.Get(), D3DPT_POINTLIST, fvf, vertices.data(), stride, Grid * Grid), D3D_OK);
        const D3D9Picture layer = device.ReadBackBuffer();
        const D3D9Picture expected = ExpectedGrid(layer, [&](const SurfacePoint& point) -> std::optional<uint32_t> {
            const uint32_t diffuse = diffuseAt(point.X, point.Y);
            const uint32_t specular = specularAt(point.X, point.Y);
            const double factor = static_cast<double>(specular >> 24) / 255.0;
            double color[3];
            for (int channel = 0; channel < 3; ++channel) {
                const int shift = 16 - 8 * channel;
                double value = static_cast<double>((diffuse >> shift) & 0xFF) / 255.0;
                if (test.Specular)
                    value = std::min(1.0, value + static_cast<double>((specular >> shift) & 0xFF) / 255.0);
                color[channel] = factor * value + (1.0 - factor) * static_cast<double>((fog >> shift) & 0xFF) / 255.0;
            }
            return Pack({color[0], color[1], color[2]});
        });
        report.Add(std::string("SpecularFog") + test.Name, layer, expected);
    }
    report.Check();
}
