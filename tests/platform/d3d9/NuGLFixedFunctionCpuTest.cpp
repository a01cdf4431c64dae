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

// Side of the square back buffer and the number of points along each axis. The fog test puts x * 8
// into one colour byte, so 31 * 8 = 248 still fits; a side above 32 would spill into the next
// channel.
constexpr int Grid = 32;

// The references compute in double and narrow to float only where they enter a matrix helper or
// are packed. The product of two vectors is per component, for modulating colours; the geometric
// product has its own name, Dot.
struct Vec3 {
    double x, y, z;
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(double k) const { return {x * k, y * k, z * k}; }
    Vec3 operator*(const Vec3& o) const { return {x * o.x, y * o.y, z * o.z}; }
    double Dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    double Length() const { return std::sqrt(Dot(*this)); }
    // Needs a length above zero, since nothing here guards the division. Directions handed to
    // LightFromCamera must therefore be non-zero even for point lights, because LitColor
    // normalises the direction before it looks at the type.
    Vec3 Normalized() const { return *this * (1.0 / Length()); }
};

// Drops alpha on purpose: LitColor takes the pixel's alpha straight from the material's diffuse
// colour.
Vec3 ToVec3(const D3DCOLORVALUE& color)
{
    return {color.r, color.g, color.b};
}

// Pass w = 1 for positions and w = 0 for directions, which keeps the matrix's translation row out
// of the result. The fourth component is discarded without a division, so this suits affine
// matrices and not projections.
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
    // Pixel indices, kept beside the camera-space values so that a reference can recompute
    // per-pixel inputs such as SecondSet or the fog test's colours.
    int X, Y;
    Vec3 Eye;
    Vec3 Normal; // unit length
};

// Direct3D 9 puts pixel centres on whole coordinates, so no half is added: column 0 is at -1,
// column 16 at 0 and column 31 at 0.9375. Rows count downwards while y points up, hence the
// flipped sign for y.
SurfacePoint SurfaceAt(int x, int y)
{
    const double ex = 2.0 * x / Grid - 1.0;
    const double ey = 1.0 - 2.0 * y / Grid;
    // Sine and cosine stay within one, so the depth stays between 1.6 and 2.4, well inside the
    // projection's 0 to 4, and no point is clipped by depth.
    const double ez = 2.0 + 0.4 * std::sin(2.0 * ex) * std::cos(1.5 * ey);
    // Chosen freely and not derived from the slope of the wave; vertex lighting uses whatever
    // normal the vertex carries. The negative z turns it towards the camera, which looks along
    // positive z.
    const Vec3 normal = Vec3{0.5 * ex, 0.2 - 0.3 * ey, -1.0}.Normalized();
    return {x, y, {ex, ey, ez}, normal};
}

// The camera: a turn and a shift, and a view volume two units across.
D3DMATRIX GridView()
{
    // Turn and shift make camera space differ from world space, so a calculation done in the wrong
    // space shows in the picture. Neither changes lengths, which lets LitColor compare
    // camera-space distances with the light's range as given.
    return MultiplyMatrices(RotationMatrix(1, 0.3f), TranslationMatrix(0.2f, -0.1f, 0.5f));
}

D3DMATRIX GridProjection()
{
    // Being orthographic, it leaves w at 1: the x and y of SurfaceAt, from -1 to 1, land on the
    // screen without a perspective division.
    return OrthographicMatrix(2.0f, 2.0f, 0.0f, 4.0f);
}

// The member order is the one Direct3D prescribes for GridFVF: position, normal, then the texture
// sets in turn. Ten floats make the 40-byte stride that DrawGrid passes.
struct GridVertex {
    float x, y, z;
    float nx, ny, nz;
    float u0, v0;
    float u1, v1;
};
// The shift binds tighter than the bitwise or, so this adds a count of two texture sets. Without
// size flags each set has two floats.
constexpr DWORD GridFVF = D3DFVF_XYZ | D3DFVF_NORMAL | 2 << D3DFVF_TEXCOUNT_SHIFT;

// Coordinates of set 1 at a pixel centre.
void SecondSet(int x, int y, float& u, float& v)
{
    // The same function fills the vertices and feeds the references, so both sides start from
    // identical floats. The values run from 0.015625 to 0.984375 and stay clear of the texture's
    // edges.
    u = (static_cast<float>(x) + 0.5f) / Grid;
    v = (static_cast<float>(y) + 0.5f) / Grid;
}

// One point per pixel centre, in world space.
std::vector<GridVertex> GridVertices()
{
    // DrawGrid uses an identity world matrix, so undoing the view alone is enough: the device's
    // view transform brings each vertex back to the camera-space point that SurfaceAt describes.
    const D3DMATRIX toWorld = InvertMatrix(GridView());
    std::vector<GridVertex> vertices;
    for (int y = 0; y < Grid; ++y)
        for (int x = 0; x < Grid; ++x) {
            const SurfacePoint point = SurfaceAt(x, y);
            const Vec3 position = Through(toWorld, point.Eye, 1.0f);
            // A direction, hence w = 0. The inverse view only turns it, so it keeps its unit
            // length, and the lighting test can do without renormalised normals.
            const Vec3 normal = Through(toWorld, point.Normal, 0.0f);
            GridVertex vertex{static_cast<float>(position.x), static_cast<float>(position.y),
                              static_cast<float>(position.z), static_cast<float>(normal.x),
                              static_cast<float>(normal.y), static_cast<float>(normal.z), 0, 0, 0, 0};
            // Set 0 lies half a pixel step from set 1: 0.5 / 32 of 256 texels is 4 levels in the
            // coordinate texture. Sampling with the wrong set is therefore visible.
            vertex.u0 = static_cast<float>(x) / Grid;
            vertex.v0 = static_cast<float>(y) / Grid;
            SecondSet(x, y, vertex.u1, vertex.v1);
            vertices.push_back(vertex);
        }
    return vertices;
}

// Sets the three transforms itself, so callers prepare lights, textures and render states
// beforehand. A failing ASSERT leaves only this function; the calling test carries on with
// whatever the back buffer holds.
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
    // Starting from a copy of the layer's picture makes an undecided pixel compare equal to
    // itself, so it can neither pass nor fail the case by its colour.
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
    // Since undecided pixels hide differences, fewer than 32 of the 1024 may be left open. Without
    // this limit a reference returning nullopt everywhere would match any picture.
    EXPECT_LT(undecided, Grid) << "too few pixels the reference decides";
    return expected;
}

// Direct3D's vertex lighting of one light with the material, in camera
// space; nullopt on the range's edge.
std::optional<uint32_t> LitColor(const D3DLIGHT9& worldLight, const D3DMATERIAL9& material, const Vec3& globalAmbient,
                                 const SurfacePoint& point)
{
    // Takes the world-space light exactly as the device gets it and brings it back through the
    // view, so the sums below are done in the space where SurfacePoint is given.
    const D3DMATRIX view = GridView();
    const Vec3 position = Through(view, {worldLight.Position.x, worldLight.Position.y, worldLight.Position.z}, 1.0f);
    // The spot test hands over a direction that is not of unit length, and rho below is a cosine
    // only between unit vectors, so it is normalised here.
    const Vec3 direction =
        Through(view, {worldLight.Direction.x, worldLight.Direction.y, worldLight.Direction.z}, 0.0f).Normalized();
    // Holds for directional lights: the vector to the light is the same at every point and there
    // is no attenuation. The branch below replaces both for lights with a position.
    Vec3 toLight = direction * -1.0;
    double factor = 1.0;
    if (worldLight.Type != D3DLIGHT_DIRECTIONAL) {
        const Vec3 offset = position - point.Eye;
        const double distance = offset.Length();
        // Within a thousandth of the range, float rounding in the layer may put the vertex on
        // either side of the cut-off, and the colour jumps there. Such a point is left undecided.
        if (std::fabs(distance - worldLight.Range) < 1e-3)
            return std::nullopt;
        toLight = offset * (1.0 / distance);
        // Beyond the range the light gives nothing; within it, the polynomial in the distance
        // divides. With the attenuations 0.2, 0.5 and 0.8 of the first case, a distance of 1 gives
        // 1 / 1.5, about 0.67.
        factor = distance > worldLight.Range
                     ? 0.0
                     : 1.0 / (worldLight.Attenuation0 + worldLight.Attenuation1 * distance +
                              worldLight.Attenuation2 * distance * distance);
        if (worldLight.Type == D3DLIGHT_SPOT) {
            // Cosine of the angle between the spot's axis and the line from the light to the
            // point. Larger means nearer the axis, so the comparisons below run opposite to
            // comparisons of angles.
            const double rho = (toLight * -1.0).Dot(direction);
            const double inner = std::cos(worldLight.Theta / 2.0);
            const double outer = std::cos(worldLight.Phi / 2.0);
            // For Theta 0.5 and Phi 1.0 the cosines are about 0.969 and 0.878. Halfway between
            // them the base is 0.5, giving 0.5 for falloff 1, 0.0625 for 4 and about 0.76 for 0.4.
            // Testing the cones first keeps a negative base out of pow, where a fractional
            // exponent would yield NaN.
            factor *= rho > inner ? 1.0 : rho <= outer ? 0.0 : std::pow((rho - outer) / (inner - outer), worldLight.Falloff);
        }
    }
    // Surfaces turned away from the light get zero and not a negative share, which would darken
    // the ambient part.
    const double lambert = std::max(point.Normal.Dot(toLight), 0.0);
    // The light's ambient share is scaled by attenuation and cone but not by the angle; the global
    // ambient is scaled by neither. There is no specular term, as the lighting test leaves the
    // specular colours at zero.
    const Vec3 color = ToVec3(material.Emissive) + ToVec3(material.Ambient) * (globalAmbient + ToVec3(worldLight.Ambient) * factor) +
                       ToVec3(material.Diffuse) * ToVec3(worldLight.Diffuse) * (factor * lambert);
    // Alpha is the material's diffuse alpha, untouched by distance, cone or angle.
    return Pack(color, material.Diffuse.a);
}

// The light's position and direction given in camera space, as the world
// positions the device is handed.
D3DLIGHT9 LightFromCamera(D3DLIGHTTYPE type, const Vec3& position, const Vec3& direction)
{
    // Lights are set on the device in world space, while the cases are easier to place relative to
    // the surface in camera space. LitColor makes the opposite trip.
    const D3DMATRIX toWorld = InvertMatrix(GridView());
    const Vec3 worldPosition = Through(toWorld, position, 1.0f);
    const Vec3 worldDirection = Through(toWorld, direction, 0.0f);
    // Zeroed first: specular, falloff, cone angles and the distance terms of the attenuation stay
    // at 0 until a caller sets them. A spot light needs Theta, Phi and Falloff from its caller.
    D3DLIGHT9 light{};
    light.Type = type;
    light.Diffuse = Color(0.9f, 0.8f, 0.6f);
    light.Ambient = Color(0.15f, 0.1f, 0.05f);
    light.Position = D3DVECTOR{static_cast<float>(worldPosition.x), static_cast<float>(worldPosition.y),
                               static_cast<float>(worldPosition.z)};
    light.Direction = D3DVECTOR{static_cast<float>(worldDirection.x), static_cast<float>(worldDirection.y),
                                static_cast<float>(worldDirection.z)};
    // Far beyond the distances on the grid, so the cut-off plays no part unless a case lowers it.
    // With the constant attenuation of 1 and the other two at zero, the factor is 1 at any
    // distance.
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
    // A point light ignores its direction, but the reference normalises it all the same, so a unit
    // vector is passed and not zeros.
    D3DLIGHT9 attenuated = LightFromCamera(D3DLIGHT_POINT, {0.3, 0.4, 1.2}, {0, 0, 1});
    attenuated.Attenuation0 = 0.2f;
    attenuated.Attenuation1 = 0.5f;
    attenuated.Attenuation2 = 0.8f;
    cases.push_back({"Attenuation", attenuated});
    D3DLIGHT9 ranged = LightFromCamera(D3DLIGHT_POINT, {0.2, 0.1, 1.5}, {0, 0, 1});
    // Short enough that the edge of the range crosses the surface: points near the light are lit,
    // and the rest falls back to emissive and global ambient.
    ranged.Range = 0.8f;
    cases.push_back({"RangeCutOff", ranged});
    // One linear falloff, one that narrows the bright core and one that widens it; an exponent
    // below 1 also makes the curve steep at the outer cone.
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
    // The same colour as the render state above, as fractions: 0x10 is 16 / 255, about 0.063.
    // Change the two together, or the reference no longer describes what the device draws.
    const Vec3 globalAmbient{0x10 / 255.0, 0x18 / 255.0, 0x20 / 255.0};
    CaseReport report(1, "cpu");
    for (const Case& test : cases) {
        // A new device for each case, so lights and render states of one case cannot leak into the
        // next.
        D3D9TestDevice device(Grid, Grid);
        ASSERT_EQ(device.CreationResult(), D3D_OK);
        UseVertexColors(device.Get());
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetRenderState(D3DRS_AMBIENT, ambient);
        device->SetMaterial(&material);
        // Index 3 while 0 to 2 are never set: a light must work at its own index without the lower
        // ones existing.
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
        // Counts reference pixels whose red exceeds 96. Emissive and ambient alone reach about 51
        // at a factor of 1, so a counted pixel has a real diffuse share. This checks that the
        // scene is telling, apart from whether the layer matches.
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
    // With 256 texels a side, a column or row index fills exactly one byte. Blue and alpha are
    // constant. Returns null when creation fails; otherwise the caller owns the reference and must
    // release it.
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)))
        return nullptr;
    D3DLOCKED_RECT locked{};
    texture->LockRect(0, &locked, nullptr, 0);
    for (uint32_t y = 0; y < 256; ++y) {
        // Pitch counts bytes and may exceed the width of a row, so the row address is found in
        // bytes before the cast to texels.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
        for (uint32_t x = 0; x < 256; ++x)
            row[x] = 0xFF000040u | x << 16 | y << 8;
    }
    texture->UnlockRect(0);
    return texture;
}

// The inverse of CoordinateTexture under linear filtering. Texel i has its centre at (i + 0.5) /
// 256, so coordinate u reads the level u * 256 - 0.5: for 0.5 that is 127.5, rounded to 128. The
// clamp mirrors clamped addressing, so 1.2 gives 255.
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
    // The caller supplies all four components because the padding depends on the source: generated
    // coordinates arrive as (x, y, z, 1), a two-component vertex set as (u, v, 1, 0).
    float out[4];
    TransformVector(matrix, {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c), static_cast<float>(d)},
                    out);
    return {out[0], out[1]};
}

// Vectors are rows, so column 0 collects what makes u and column 1 what makes v. offsetRow picks
// the row whose input is the constant 1: row 3 for generated coordinates, row 2 for a
// two-component set.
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
    // Added and not assigned, because with offsetRow 2 the offset shares its entry with the z
    // coefficient written above.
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
        // Holds the generation mode in the high word and the vertex's set number in the low one.
        // The first case gives both, yet its reference uses the normal alone: generation replaces
        // the set's coordinates.
        DWORD CoordinateIndex;
        DWORD TransformFlags;
        D3DMATRIX Matrix;
        // Receives the case's own matrix, so a reference that applies it uses the one given to the
        // device. The untransformed case takes the argument and ignores it.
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
             // The vector from the eye to the point, mirrored at the normal. It differs from point
             // to point because the local viewer is Direct3D's default, which this test leaves in
             // place.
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
             // The transform is switched off although a matrix is set. That matrix has no u or v
             // coefficients, so applying it by mistake would turn the whole picture into one
             // colour.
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
        // Matches the clamp in CoordinateTexel; the default wrapping would bring coordinates
        // outside 0 to 1 back at the opposite edge.
        for (D3DSAMPLERSTATETYPE state : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV})
            device->SetSamplerState(0, state, D3DTADDRESS_CLAMP);
        device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
        DrawGrid(device);
        // The device holds its own reference to a bound texture, so it is unbound before the test
        // gives up its reference.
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
    // Red tells the column and green the row in steps of 8, up to 248, so neither runs into its
    // neighbouring channel.
    auto diffuseAt = [](int x, int y) {
        return 0xFF000080u | static_cast<uint32_t>(x * 8) << 16 | static_cast<uint32_t>(y * 8) << 8;
    };
    // The alpha byte is the fog factor and wraps to stay in range: (10, 5) gives 25 * 9 = 225, and
    // (31, 31) gives 1116, which wraps to 92. The colour part is constant and counts only when
    // specular is enabled.
    auto specularAt = [](int x, int y) { return static_cast<uint32_t>((x + y * 3) * 9 & 0xFF) << 24 | 0x00301050u; };
    CaseReport report(1, "cpu");
    for (const Case& test : cases) {
        D3D9TestDevice device(Grid, Grid);
        UseVertexColors(device.Get());
        device->SetRenderState(D3DRS_FOGENABLE, TRUE);
        device->SetRenderState(D3DRS_FOGCOLOR, fog);
        // With no fog formula chosen, and in any case for pretransformed vertices, Direct3D reads
        // the factor from the specular alpha: 255 leaves the surface colour, 0 shows pure fog.
        device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
        device->SetRenderState(D3DRS_SPECULARENABLE, test.Specular);
        std::vector<float> vertices;
        for (int y = 0; y < Grid; ++y)
            for (int x = 0; x < Grid; ++x) {
                const float fx = static_cast<float>(x);
                const float fy = static_cast<float>(y);
                // Pretransformed points are given in pixels with a reciprocal w of 1. The others
                // use the -1 to 1 range directly, which works because this test sets no transforms
                // and they stay at identity.
                if (test.Pretransformed)
                    vertices.insert(vertices.end(), {fx, fy, 0.5f, 1.0f});
                else
                    vertices.insert(vertices.end(), {2.0f * fx / Grid - 1.0f, 1.0f - 2.0f * fy / Grid, 0.5f});
                // The colours travel in the float array as bit patterns. Converting them
                // numerically would round the values and change the bytes the device reads.
                const uint32_t colors[2] = {diffuseAt(x, y), specularAt(x, y)};
                float packed[2];
                std::memcpy(packed, colors, sizeof(colors));
                vertices.insert(vertices.end(), {packed[0], packed[1]});
            }
        const DWORD fvf = (test.Pretransformed ? D3DFVF_XYZRHW : D3DFVF_XYZ) | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;
        // Four or three position floats plus two colours, so 24 or 20 bytes. It must follow the
        // same flag as the vertex format above.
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
                // Specular is added and saturated before the fog is blended, so fog covers the
                // highlight as well. With specular disabled its colour is left out while its alpha
                // still drives the fog.
                if (test.Specular)
                    value = std::min(1.0, value + static_cast<double>((specular >> shift) & 0xFF) / 255.0);
                // At (10, 5) without specular, red is 80 and the factor 225 / 255, about 0.88: 80
                // * 0.88 plus the fog's 32 * 0.12 makes about 74.
                color[channel] = factor * value + (1.0 - factor) * static_cast<double>((fog >> shift) & 0xFF) / 255.0;
            }
            return Pack({color[0], color[1], color[2]});
        });
        report.Add(std::string("SpecularFog") + test.Name, layer, expected);
    }
    report.Check();
}

namespace {

struct Rgba {
    double r, g, b, a;
};

Rgba Unpack(D3DCOLOR color)
{
    // Dividing by 255 and not 256 makes the byte 0xFF exactly 1.
    return {static_cast<double>((color >> 16) & 0xFF) / 255.0, static_cast<double>((color >> 8) & 0xFF) / 255.0,
            static_cast<double>(color & 0xFF) / 255.0, static_cast<double>(color >> 24) / 255.0};
}

// What one texture stage can read at a pixel, fractions of 1 throughout. Current is the previous
// stage's result; the test fills it with the diffuse colour, as Direct3D does for stage 0.
struct StageInputs {
    Rgba Diffuse, Specular, Factor, Texture, Current;
};

Rgba Argument(DWORD argument, const StageInputs& in)
{
    // The low bits select the source; the modifier flags are applied afterwards. With both flags
    // set, each channel becomes 1 - a.
    Rgba value{};
    switch (argument & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
        value = in.Diffuse;
        break;
    case D3DTA_TEXTURE:
        value = in.Texture;
        break;
    case D3DTA_TFACTOR:
        value = in.Factor;
        break;
    case D3DTA_SPECULAR:
        value = in.Specular;
        break;
    default:
        // D3DTA_CURRENT arrives here, as would a selector not listed above.
        value = in.Current;
        break;
    }
    if (argument & D3DTA_ALPHAREPLICATE)
        value = {value.a, value.a, value.a, value.a};
    if (argument & D3DTA_COMPLEMENT)
        value = {1 - value.r, 1 - value.g, 1 - value.b, 1 - value.a};
    return value;
}

// Direct3D's definition of an operation on one channel.
double Operate(DWORD op, double a0, double a1, double a2, const StageInputs& in)
{
    // Works on one channel, but the blend operations take their weight from a fixed alpha in the
    // inputs, whichever arguments are chosen. Results are not limited here: MODULATE4X of 1 and
    // 0.5 returns 2, and SUBTRACT can go below zero.
    switch (op) {
    case D3DTOP_SELECTARG1:
        return a1;
    case D3DTOP_SELECTARG2:
        return a2;
    case D3DTOP_MODULATE:
        return a1 * a2;
    case D3DTOP_MODULATE4X:
        return 4 * a1 * a2;
    case D3DTOP_ADD:
        return a1 + a2;
    case D3DTOP_ADDSIGNED2X:
        // Taking off 0.5 makes the middle grey neutral before the doubling: 0.25 and 0.5 give 0.5.
        return 2 * (a1 + a2 - 0.5);
    case D3DTOP_SUBTRACT:
        return a1 - a2;
    case D3DTOP_ADDSMOOTH:
        return a1 + a2 - a1 * a2;
    case D3DTOP_BLENDDIFFUSEALPHA:
        return a1 * in.Diffuse.a + a2 * (1 - in.Diffuse.a);
    case D3DTOP_BLENDTEXTUREALPHA:
        return a1 * in.Texture.a + a2 * (1 - in.Texture.a);
    case D3DTOP_BLENDFACTORALPHA:
        return a1 * in.Factor.a + a2 * (1 - in.Factor.a);
    case D3DTOP_BLENDTEXTUREALPHAPM:
        // The first argument counts as already multiplied by its alpha, so unlike
        // BLENDTEXTUREALPHA only the second is weighted.
        return a1 + a2 * (1 - in.Texture.a);
    case D3DTOP_MULTIPLYADD:
        return a0 + a1 * a2;
    case D3DTOP_LERP:
        // Argument 0 is the weight: 1 shows argument 1, and 0 shows argument 2.
        return a0 * a1 + (1 - a0) * a2;
    default:
        // An operation missing from this list evaluates to 0, so a new case needs its operation
        // added here or in EvaluateStage.
        return 0;
    }
}

// Each case is a flat list of eight values, so the member order is fixed: operation, then
// arguments 0, 1 and 2, first for colour and then for alpha.
struct StageSettings {
    DWORD ColorOp, ColorArg0, ColorArg1, ColorArg2;
    DWORD AlphaOp, AlphaArg0, AlphaArg1, AlphaArg2;
};

Rgba EvaluateStage(const StageSettings& stage, const StageInputs& in)
{
    // Arguments are resolved with their modifiers as whole colours, because some colour operations
    // also use the alpha of argument 1.
    const Rgba c0 = Argument(stage.ColorArg0, in), c1 = Argument(stage.ColorArg1, in), c2 = Argument(stage.ColorArg2, in);
    Rgba out{};
    // The operations listed here mix alpha into colour and cannot be done channel by channel; the
    // rest go to Operate. Alpha is a placeholder 0 until the alpha operation replaces it below.
    switch (stage.ColorOp) {
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
        out = {c1.r + c1.a * c2.r, c1.g + c1.a * c2.g, c1.b + c1.a * c2.b, 0};
        break;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
        out = {c1.r * c2.r + c1.a, c1.g * c2.g + c1.a, c1.b * c2.b + c1.a, 0};
        break;
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        out = {(1 - c1.a) * c2.r + c1.r, (1 - c1.a) * c2.g + c1.g, (1 - c1.a) * c2.b + c1.b, 0};
        break;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        out = {(1 - c1.r) * c2.r + c1.a, (1 - c1.g) * c2.g + c1.a, (1 - c1.b) * c2.b + c1.a, 0};
        break;
    // Bytes stand for signed components, so 0.5 is subtracted, and the 4 scales the product of two
    // halves back to 1: red 1 against red 1 with the rest at 0.5 gives 4 * 0.25 = 1. The early
    // return skips the alpha operation, which this operation overrides.
    case D3DTOP_DOTPRODUCT3: {
        const double dot = 4 * ((c1.r - 0.5) * (c2.r - 0.5) + (c1.g - 0.5) * (c2.g - 0.5) + (c1.b - 0.5) * (c2.b - 0.5));
        const double value = std::clamp(dot, 0.0, 1.0);
        return {value, value, value, value}; // into alpha as well
    }
    default:
        out = {Operate(stage.ColorOp, c0.r, c1.r, c2.r, in), Operate(stage.ColorOp, c0.g, c1.g, c2.g, in),
               Operate(stage.ColorOp, c0.b, c1.b, c2.b, in), 0};
        break;
    }
    // The alpha operation sees only the alpha of each argument, after its modifiers, so a
    // complemented factor contributes 1 - a.
    out.a = Operate(stage.AlphaOp, Argument(stage.AlphaArg0, in).a, Argument(stage.AlphaArg1, in).a,
                    Argument(stage.AlphaArg2, in).a, in);
    return out;
}

// Side of the small textures and also of the back buffers they are drawn to, which is what allows
// one texel per pixel.
constexpr int TextureSide = 8;

// A different mix in each channel, so swapped channels, rows or columns show. Texel (1, 1) has
// alpha 60, red 40, green 225 and blue 49. Red and green stay within a byte by themselves; alpha
// and blue are masked.
D3DCOLOR StageTexel(int x, int y)
{
    return static_cast<D3DCOLOR>((x * 37 + y * 23) & 0xFF) << 24 | static_cast<D3DCOLOR>(x * 32 + 8) << 16 |
           static_cast<D3DCOLOR>(255 - y * 30) << 8 | static_cast<D3DCOLOR>((x * y * 9 + 40) & 0xFF);
}

// Works for formats of up to four bytes, with bytesPerTexel matching the format. Returns null when
// creation fails; otherwise the caller has to release the texture.
IDirect3DTexture9* FilledTexture(IDirect3DDevice9* device, D3DFORMAT format, UINT bytesPerTexel,
                                 const std::function<uint32_t(int, int)>& texel)
{
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(TextureSide, TextureSide, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr)))
        return nullptr;
    D3DLOCKED_RECT locked{};
    texture->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < TextureSide; ++y)
        for (int x = 0; x < TextureSide; ++x) {
            const uint32_t value = texel(x, y);
            // Copies the low bytes of the value, which come first in memory on a little-endian
            // machine: a two-byte format gets bits 0 to 15.
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * bytesPerTexel, &value, bytesPerTexel);
        }
    texture->UnlockRect(0);
    return texture;
}

// Must keep the order that ScreenTexturedFVF implies: position with reciprocal w, diffuse,
// specular, one pair of coordinates.
struct ScreenTexturedVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float u, v;
};
constexpr DWORD ScreenTexturedFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// The texture's texels on the pixels, one to one, under one diffuse and
// one specular colour.
void DrawTexelsOneToOne(IDirect3DDevice9* device, D3DCOLOR diffuse, D3DCOLOR specular)
{
    // Edges lie half a pixel outside the first and last centres, at -0.5 and 7.5. Pixel 3 then
    // samples at 3.5 / 8 = 0.4375, the centre of texel 3; a quad from 0 to 8 would sample on texel
    // borders.
    const float far = TextureSide - 0.5f;
    const ScreenTexturedVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, diffuse, specular, 0, 0},
                                          {far, -0.5f, 0.5f, 1, diffuse, specular, 1, 0},
                                          {-0.5f, far, 0.5f, 1, diffuse, specular, 0, 1},
                                          {far, far, 0.5f, 1, diffuse, specular, 1, 1}};
    EXPECT_EQ(DrawVertices(device, D3DPT_TRIANGLESTRIP, ScreenTexturedFVF, quad, sizeof(ScreenTexturedVertex), 4),
              D3D_OK);
}

D3D9Picture ExpectedTexels(const std::function<uint32_t(int, int)>& pixel)
{
    return PictureOf(TextureSide, TextureSide, pixel);
}

} // namespace

TEST(NuGLFixedFunctionCpu, StageOperationsWithTheTextureFactorMatchDirect3DDefinitions)
{
    // Short names keep the table readable. C also fills argument 0 of the operations that have no
    // third argument.
    constexpr DWORD T = D3DTA_TEXTURE, D = D3DTA_DIFFUSE, F = D3DTA_TFACTOR, S = D3DTA_SPECULAR, C = D3DTA_CURRENT;
    struct Case {
        const char* Name;
        StageSettings Stage;
    };
    const Case cases[] = {
        {"ModulateInvAlphaAddColor", {D3DTOP_MODULATEINVALPHA_ADDCOLOR, C, T, D, D3DTOP_SELECTARG1, C, T, C}},
        {"ModulateAlphaAddColor", {D3DTOP_MODULATEALPHA_ADDCOLOR, C, T, D, D3DTOP_SELECTARG1, C, D, C}},
        {"ModulateColorAddAlpha", {D3DTOP_MODULATECOLOR_ADDALPHA, C, T, D, D3DTOP_MODULATE, C, T, F}},
        {"ModulateInvColorAddAlpha", {D3DTOP_MODULATEINVCOLOR_ADDALPHA, C, T, F, D3DTOP_ADD, C, D, F}},
        {"BlendTextureAlpha", {D3DTOP_BLENDTEXTUREALPHA, C, F, D, D3DTOP_SELECTARG2, C, T, F}},
        {"BlendFactorAlpha", {D3DTOP_BLENDFACTORALPHA, C, T, D, D3DTOP_BLENDFACTORALPHA, C, T, D}},
        {"BlendDiffuseAlpha", {D3DTOP_BLENDDIFFUSEALPHA, C, T, F, D3DTOP_SUBTRACT, C, T, D}},
        {"BlendTextureAlphaPremultiplied", {D3DTOP_BLENDTEXTUREALPHAPM, C, F, D, D3DTOP_SELECTARG1, C, T, C}},
        {"Modulate4X", {D3DTOP_MODULATE4X, C, T, F, D3DTOP_MODULATE4X, C, T, D}},
        {"AddSigned2X", {D3DTOP_ADDSIGNED2X, C, T, S, D3DTOP_SELECTARG1, C, S, C}},
        {"AddSmooth", {D3DTOP_ADDSMOOTH, C, T, D, D3DTOP_ADDSMOOTH, C, T, D}},
        {"DotProduct3", {D3DTOP_DOTPRODUCT3, C, T, F, D3DTOP_SELECTARG1, C, D, C}},
        {"MultiplyAdd", {D3DTOP_MULTIPLYADD, S, T, F, D3DTOP_MULTIPLYADD, F, T, D}},
        {"Lerp", {D3DTOP_LERP, T, F, D, D3DTOP_LERP, F, T, D}},
        {"ComplementedFactor", {D3DTOP_SELECTARG2, C, T, F | D3DTA_COMPLEMENT, D3DTOP_SELECTARG1, C, F | D3DTA_COMPLEMENT, C}},
        {"ReplicatedTextureAlpha", {D3DTOP_MODULATE, C, T | D3DTA_ALPHAREPLICATE, D, D3DTOP_SELECTARG1, C, F, C}},
    };
    // The three alphas differ, as do the colour channels within each value, so a blend that takes
    // its weight from the wrong source gives a different picture.
    const D3DCOLOR diffuse = 0xA0306090;
    const D3DCOLOR specular = 0x60C08040;
    const D3DCOLOR factor = 0x70FF4020;
    CaseReport report(1, "cpu");
    for (const Case& test : cases) {
        D3D9TestDevice device(TextureSide, TextureSide);
        UseVertexColors(device.Get());
        IDirect3DTexture9* texture = FilledTexture(device.Get(), D3DFMT_A8R8G8B8, 4, StageTexel);
        ASSERT_NE(texture, nullptr);
        device->SetTexture(0, texture);
        const StageSettings& stage = test.Stage;
        // Colour and alpha operations and their six arguments are set explicitly, leaving no stage
        // default to influence the result.
        const std::pair<D3DTEXTURESTAGESTATETYPE, DWORD> states[] = {
            {D3DTSS_COLOROP, stage.ColorOp},     {D3DTSS_COLORARG0, stage.ColorArg0}, {D3DTSS_COLORARG1, stage.ColorArg1},
            {D3DTSS_COLORARG2, stage.ColorArg2}, {D3DTSS_ALPHAOP, stage.AlphaOp},     {D3DTSS_ALPHAARG0, stage.AlphaArg0},
            {D3DTSS_ALPHAARG1, stage.AlphaArg1}, {D3DTSS_ALPHAARG2, stage.AlphaArg2}};
        for (const auto& [state, value] : states)
            ASSERT_EQ(device->SetTextureStageState(0, state, value), D3D_OK) << test.Name;
        device->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
        DrawTexelsOneToOne(device.Get(), diffuse, specular);
        device->SetTexture(0, nullptr);
        texture->Release();
        const D3D9Picture layer = device.ReadBackBuffer();
        const D3D9Picture expected = ExpectedTexels([&](int x, int y) {
            const Rgba diffuseColor = Unpack(diffuse);
            // Current repeats the diffuse colour, because stage 0 has no stage before it.
            const StageInputs inputs{diffuseColor, Unpack(specular), Unpack(factor), Unpack(StageTexel(x, y)), diffuseColor};
            // For example Modulate4X at texel (1, 1): red 40 times the factor's full red times 4
            // gives 160.
            const Rgba result = EvaluateStage(stage, inputs);
            return Pack({result.r, result.g, result.b}, result.a);
        });
        report.Add(std::string("Stage") + test.Name, layer, expected, true);
    }
    report.Check();
}

TEST(NuGLFixedFunctionCpu, BumpEnvironmentMappingMovesTheNextStagesTexels)
{
    // Offsets of -1, 0 and 1 through a matrix of eighths land on whole texels.
    auto offsetU = [](int x, int y) { return (x + y) % 3 - 1; };
    // Together with offsetU this runs through all nine pairs of -1, 0 and 1 within each 3 by 3
    // block, so the four matrix entries are exercised in every combination of signs.
    auto offsetV = [](int x, int y) { return (2 * x + y) % 3 - 1; };
    // In the order 00, 01, 10, 11. The first two are what du adds to u and v, the last two what dv
    // adds, so in texels u moves by 2 du - dv and v by du + dv.
    const float matrix[4] = {2.0f / TextureSide, 1.0f / TextureSide, -1.0f / TextureSide, 1.0f / TextureSide};
    // Reaches 245 at the far corner, so the mask does not bite. With the scale and offset below, 0
    // falls under zero and 245 rises above one: both ends of the clamp are covered.
    auto luminanceByte = [](int x, int y) { return static_cast<uint32_t>((x * 30 + y * 5) & 0xFF); };
    const float scale = 1.5f;
    const float offset = -0.2f;
    struct Case {
        const char* Name;
        D3DFORMAT Format;
        D3DTEXTUREOP Op;
    };
    const Case cases[] = {{"BumpEnvMap", D3DFMT_V8U8, D3DTOP_BUMPENVMAP},
                          {"BumpEnvMapLuminance", D3DFMT_X8L8V8U8, D3DTOP_BUMPENVMAPLUMINANCE}};
    CaseReport report(1, "cpu");
    for (const Case& test : cases) {
        D3D9TestDevice device(TextureSide, TextureSide);
        UseVertexColors(device.Get());
        const bool luminance = test.Format == D3DFMT_X8L8V8U8;
        IDirect3DTexture9* bump =
            FilledTexture(device.Get(), test.Format, luminance ? 4 : 2, [&](int x, int y) {
                // The bytes are signed: 1 is stored as 127 and -1 as 0x81. Going through an
                // unsigned byte stops the sign bits of a negative u from spreading over v and the
                // luminance.
                const uint32_t u = static_cast<uint8_t>(static_cast<int8_t>(offsetU(x, y) * 127));
                const uint32_t v = static_cast<uint8_t>(static_cast<int8_t>(offsetV(x, y) * 127));
                return u | v << 8 | (luminance ? luminanceByte(x, y) << 16 : 0u);
            });
        IDirect3DTexture9* colors = FilledTexture(device.Get(), D3DFMT_A8R8G8B8, 4, StageTexel);
        ASSERT_NE(bump, nullptr);
        ASSERT_NE(colors, nullptr);
        device->SetTexture(0, bump);
        device->SetTexture(1, colors);
        device->SetTextureStageState(0, D3DTSS_COLOROP, test.Op);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        // The four matrix states have consecutive values, so the entry index can be added to the
        // first. Their floats go in as bit patterns, since stage states are DWORDs.
        for (int entry = 0; entry < 4; ++entry)
            device->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(D3DTSS_BUMPENVMAT00 + entry),
                                         FloatBits(matrix[entry]));
        device->SetTextureStageState(0, D3DTSS_BUMPENVLSCALE, FloatBits(scale));
        device->SetTextureStageState(0, D3DTSS_BUMPENVLOFFSET, FloatBits(offset));
        // Stage 1 shows its texture unchanged, so the picture is the moved texel itself, scaled by
        // the luminance in the second case. Alpha is the texel's own and is not scaled.
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        // The vertices carry one set of coordinates, while stage 1 reads set 1 by default.
        device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
        DrawTexelsOneToOne(device.Get(), 0xFFFFFFFF, 0);
        device->SetTexture(0, nullptr);
        device->SetTexture(1, nullptr);
        bump->Release();
        colors->Release();
        const D3D9Picture layer = device.ReadBackBuffer();
        const D3D9Picture expected = ExpectedTexels([&](int x, int y) {
            const int du = offsetU(x, y);
            const int dv = offsetV(x, y);
            // The shift is at most three texels either way, so adding one side keeps the left
            // operand of the remainder from going negative, and the result wraps like the default
            // addressing. Pixel (0, 0) has du = dv = -1 and reads texel (7, 6).
            const int u = (x + 2 * du - dv + TextureSide) % TextureSide;
            const int v = (y + du + dv + TextureSide) % TextureSide;
            const Rgba texel = Unpack(StageTexel(u, v));
            // Scaled first, then offset, then clamped: a luminance byte of 130 gives 0.51 * 1.5 -
            // 0.2, about 0.56.
            const double brightness =
                luminance ? std::clamp(static_cast<double>(luminanceByte(x, y)) / 255.0 * scale + offset, 0.0, 1.0) : 1.0;
            return Pack({texel.r * brightness, texel.g * brightness, texel.b * brightness}, texel.a);
        });
        report.Add(test.Name, layer, expected, true);
    }
    report.Check();
}

TEST(NuGLFixedFunctionCpu, TransformsPlacePointsOnTheirPixelsAndDepths)
{
    constexpr UINT Width = 48;
    constexpr UINT Height = 40;
    // Origin, size and depth range all differ from the defaults, so ignoring any of them moves
    // points or depths. It ends at column 40 and row 34, inside the 48 by 40 target.
    const D3DVIEWPORT9 viewport{6, 4, 34, 30, 0.2f, 0.7f};
    // Uneven scale, two turns and a shift do not commute, so a wrong multiplication order
    // misplaces the points.
    const D3DMATRIX world = MultiplyMatrices(
        MultiplyMatrices(MultiplyMatrices(ScaleMatrix(1.5f, 0.8f, 1.2f), RotationMatrix(2, 0.3f)), RotationMatrix(0, -0.4f)),
        TranslationMatrix(0.5f, -0.3f, 2.0f));
    const D3DMATRIX view = MultiplyMatrices(RotationMatrix(1, 0.25f), TranslationMatrix(-0.2f, 0.1f, 3.0f));
    const D3DMATRIX projection = PerspectiveMatrix(0.9f, 34.0f / 30.0f, 0.5f, 30.0f);
    // Points placed by undoing the chain from chosen pixels and camera depths.
    struct Target {
        int X, Y;
        double Depth;
    };
    std::vector<Target> targets;
    std::vector<ColorVertex> points;
    // World and view are undone in one step, which takes camera-space points back to the object
    // space in which the vertices are given.
    const D3DMATRIX toObject = InvertMatrix(MultiplyMatrices(world, view));
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 5; ++i) {
            // Columns 9 to 37 and rows 7 to 28, spaced 7 apart and inside the viewport, so no two
            // points share a pixel.
            const int x = static_cast<int>(viewport.X) + 3 + 7 * i;
            const int y = static_cast<int>(viewport.Y) + 3 + 7 * j;
            // From 4.0 to 10.7 and different for each of the twenty points, between the
            // projection's planes at 0.5 and 30.
            const double cameraZ = 4.0 + 0.7 * i + 1.3 * j;
            // The viewport members are unsigned, so they are cast to int to keep the differences
            // signed. The first column lies 3 pixels into the viewport: 6 / 34 - 1, about -0.82.
            const double ndcX = 2.0 * (x - static_cast<int>(viewport.X)) / viewport.Width - 1.0;
            const double ndcY = 1.0 - 2.0 * (y - static_cast<int>(viewport.Y)) / viewport.Height;
            // Undoes the perspective: the screen coordinate is x times the matrix entry divided by
            // depth, so x is the coordinate times depth divided by the entry. This relies on a
            // projection centred on the axis.
            const Vec3 camera{ndcX * cameraZ / projection.m[0][0], ndcY * cameraZ / projection.m[1][1], cameraZ};
            const Vec3 object = Through(toObject, camera, 1.0f);
            points.push_back(ColorVertex{static_cast<float>(object.x), static_cast<float>(object.y),
                                         static_cast<float>(object.z), 0xFFFFFFFF});
            // The depth after the division by w, which equals the camera depth here; the next line
            // fits it into the viewport's range from 0.2 to 0.7.
            const double ndcZ = (cameraZ * projection.m[2][2] + projection.m[3][2]) / cameraZ;
            targets.push_back({x, y, viewport.MinZ + ndcZ * (viewport.MaxZ - viewport.MinZ)});
        }
    D3D9TestDevice device(Width, Height);
    UseVertexColors(device.Get());
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    DrawColorVertices(device.Get(), points, D3DPT_POINTLIST);
    const D3D9Picture layer = device.ReadBackBuffer();
    D3D9Picture expected = layer;
    // The copy above only supplies the picture's size. Filling it with opaque black makes the
    // comparison cover the empty pixels too, so a stray point counts as a difference.
    std::fill(expected.Pixels.begin(), expected.Pixels.end(), 0xFF000000u);
    for (const Target& target : targets)
        expected.Pixels[static_cast<size_t>(target.Y) * Width + target.X] = 0xFFFFFFFFu;
    CaseReport report(0, "cpu");
    report.Add("Transforms", layer, expected);
    report.Check();

    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(depth->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (const Target& target : targets) {
        uint32_t word;
        // Rows are stepped by Pitch in bytes, pixels by four. The copy avoids reading the locked
        // bytes through a differently typed pointer.
        std::memcpy(&word, static_cast<const uint8_t*>(locked.pBits) + target.Y * locked.Pitch + target.X * 4, 4);
        // The depth sits in the upper 24 bits of the word, and 16777215 is the largest 24-bit
        // value. The allowance of 2e-5 is about 335 steps, room for float rounding along the chain
        // of matrices.
        EXPECT_NEAR(static_cast<double>(word >> 8) / 16777215.0, target.Depth, 2e-5) << target.X << "," << target.Y;
    }
    // Getting the surface added a reference, so it is unlocked and then released.
    depth->UnlockRect();
    depth->Release();
}

namespace {

constexpr int Screen = 32;

// A plane in camera space, z = 5 + 0.4 x + 0.25 y; from -6 to 6 in x and y
// it fills the view of PerspectiveMatrix(1, 1, 1, 20).
double PlaneDepth(double x, double y)
{
    // At the corners, 6 units out, the depth runs from 1.1 to 8.9. That stays between the planes
    // at 1 and 20, so neither plane clips the quad.
    return 5.0 + 0.4 * x + 0.25 * y;
}

// The camera-space point of the plane that the pixel centre shows.
Vec3 PlanePointAt(int x, int y, const D3DMATRIX& projection)
{
    // The camera-space direction through the pixel centre, scaled to depth 1, so the factor found
    // below is the depth itself.
    const Vec3 ray{(2.0 * x / Screen - 1.0) / projection.m[0][0], (1.0 - 2.0 * y / Screen) / projection.m[1][1], 1.0};
    // From putting d * ray into the plane's equation: d = 5 + 0.4 d x + 0.25 d y, solved for d.
    // Pixel (16, 16) looks straight ahead and gets (0, 0, 5).
    const double distance = 5.0 / (1.0 - 0.4 * ray.x - 0.25 * ray.y);
    return ray * distance;
}

// A projector's matrix: (x, y, z, 1) to (s, t, q) in its first three
// columns, or with q in the fourth (and a third column that must be ignored).
D3DMATRIX ProjectorMatrix(bool qInFourthColumn)
{
    // At the camera-space point (0, 0, 5) this yields s = 3.0, t = 2.7 and q = 5.0, so the texture
    // is read at (0.6, 0.54).
    D3DMATRIX matrix{};
    matrix.m[0][0] = 0.4f;
    matrix.m[1][0] = 0.1f;
    matrix.m[2][0] = 0.6f;
    matrix.m[1][1] = -0.35f;
    matrix.m[2][1] = 0.5f;
    matrix.m[3][1] = 0.2f;
    const int q = qInFourthColumn ? 3 : 2;
    matrix.m[0][q] = 0.3f;
    matrix.m[2][q] = 0.9f;
    matrix.m[3][q] = 0.5f;
    // A decoy in the third column: at depth 5 it gives 14, and dividing s by that would read 0.21
    // in place of 0.6.
    if (qInFourthColumn) {
        matrix.m[2][2] = 3.0f;
        matrix.m[3][2] = -1.0f;
    }
    return matrix;
}

// Three texture coordinates, not the usual two; the size flag in the vertex format below has to
// agree.
struct ProjectedVertex {
    float x, y, z;
    float s, t, q;
};

} // namespace

TEST(NuGLFixedFunctionCpu, ProjectedCoordinatesAreDividedByTheirLastComponentPerPixel)
{
    const D3DMATRIX projection = PerspectiveMatrix(1.0f, 1.0f, 1.0f, 20.0f);
    const D3DMATRIX identity = IdentityMatrix();
    struct Case {
        const char* Name;
        DWORD CoordinateIndex;
        DWORD TransformFlags;
        D3DMATRIX Matrix;
        std::function<std::pair<double, double>(const Vec3&)> Coordinates;
    };
    // Builds a reference that holds the flag by value, so it remains valid inside the case table
    // after this lambda has returned.
    auto projected = [](bool fourth) {
        return [fourth](const Vec3& eye) {
            float out[4];
            TransformVector(ProjectorMatrix(fourth),
                            {static_cast<float>(eye.x), static_cast<float>(eye.y), static_cast<float>(eye.z), 1.0f}, out);
            // The divisor is the last component the count names: the third for COUNT3, the fourth
            // for COUNT4.
            const double q = out[fourth ? 3 : 2];
            return std::pair<double, double>{out[0] / q, out[1] / q};
        };
    };
    const Case cases[] = {
        {"PositionCount3", D3DTSS_TCI_CAMERASPACEPOSITION, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, ProjectorMatrix(false),
         projected(false)},
        {"PositionCount4", D3DTSS_TCI_CAMERASPACEPOSITION, D3DTTFF_COUNT4 | D3DTTFF_PROJECTED, ProjectorMatrix(true),
         projected(true)},
        // The vertices carry (s, t, q) of the same projector.
        {"GivenCount3", 0, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, identity, projected(false)},
        {"PositionCount2", D3DTSS_TCI_CAMERASPACEPOSITION, D3DTTFF_COUNT2,
         TextureMatrix(0.08f, 0.02f, 0.05f, 0.0f, -0.09f, 0.04f, 0.3f, 0.4f, 3),
         [](const Vec3& eye) {
             // Without the PROJECTED flag nothing is divided; this case shows that plain
             // transformed positions still work on the same geometry.
             return TextureTransform(TextureMatrix(0.08f, 0.02f, 0.05f, 0.0f, -0.09f, 0.04f, 0.3f, 0.4f, 3), eye.x, eye.y,
                                     eye.z, 1);
         }},
    };
    // The plane as two triangles larger than the view: the division must
    // happen at each pixel, not at the corners.
    std::vector<ProjectedVertex> quad;
    // Both triangles run around in the same sense and share the diagonal from (-6, 6) to (6, -6).
    const std::pair<double, double> corners[6] = {{-6, 6}, {6, 6}, {6, -6}, {-6, 6}, {6, -6}, {-6, -6}};
    for (const auto& [x, y] : corners) {
        const Vec3 eye{x, y, PlaneDepth(x, y)};
        float out[4];
        TransformVector(ProjectorMatrix(false),
                        {static_cast<float>(eye.x), static_cast<float>(eye.y), static_cast<float>(eye.z), 1.0f}, out);
        // The coordinates are stored undivided. s, t and q are linear in space and interpolate
        // exactly over the plane, while s / q is not, so dividing here would bend the picture
        // between the corners.
        quad.push_back({static_cast<float>(eye.x), static_cast<float>(eye.y), static_cast<float>(eye.z), out[0], out[1],
                        out[2]});
    }
    // Set 0 is declared with three floats. The generated cases leave these coordinates unread, so
    // one vertex buffer serves the whole table.
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE(D3DFVF_TEXTUREFORMAT3, 0);
    CaseReport report(2, "cpu");
    for (const Case& test : cases) {
        D3D9TestDevice device(Screen, Screen);
        ASSERT_EQ(device.CreationResult(), D3D_OK);
        D3DCAPS9 caps{};
        ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
        // Applications look at this capability before using projected coordinates, so the layer
        // has to report it as well as perform the division.
        EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_PROJECTED);
        UseVertexColors(device.Get());
        // World and view stay at identity, which makes the vertex positions camera-space
        // positions, as the references assume.
        device->SetTransform(D3DTS_PROJECTION, &projection);
        IDirect3DTexture9* texture = CoordinateTexture(device.Get());
        ASSERT_NE(texture, nullptr);
        device->SetTexture(0, texture);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, test.CoordinateIndex);
        EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, test.TransformFlags), D3D_OK) << test.Name;
        device->SetTransform(D3DTS_TEXTURE0, &test.Matrix);
        for (D3DSAMPLERSTATETYPE state : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER})
            device->SetSamplerState(0, state, D3DTEXF_LINEAR);
        for (D3DSAMPLERSTATETYPE state : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV})
            device->SetSamplerState(0, state, D3DTADDRESS_CLAMP);
        ASSERT_EQ(DrawVertices(device.Get(), D3DPT_TRIANGLELIST, fvf, quad.data(), sizeof(ProjectedVertex), 6), D3D_OK);
        device->SetTexture(0, nullptr);
        texture->Release();
        const D3D9Picture layer = device.ReadBackBuffer();
        const D3D9Picture expected = PictureOf(Screen, Screen, [&](int x, int y) {
            const auto [u, v] = test.Coordinates(PlanePointAt(x, y, projection));
            return CoordinateTexel(u, v);
        });
        report.Add(std::string("Projected") + test.Name, layer, expected);
    }
    report.Check();
}

TEST(NuGLFixedFunctionCpu, LinearVertexFogIsClampedAtEachVertex)
{
    // A quad from depth 0.5 on the left to 5 on the right, under an
    // orthographic projection: the fog factor runs linearly across the pixels.
    constexpr float NearDepth = 0.5f, FarDepth = 5.0f;
    const D3DCOLOR surface = 0xFFE0C0A0, fog = 0xFF204060;
    // The quad reaches 1.5 units out while the view ends at 1, so the corners where the fog factor
    // is computed lie off screen and the pixels show interpolated values.
    const std::vector<ColorVertex> quad = {{-1.5f, 1.5f, NearDepth, surface}, {1.5f, 1.5f, FarDepth, surface},
                                           {1.5f, -1.5f, FarDepth, surface},  {-1.5f, 1.5f, NearDepth, surface},
                                           {1.5f, -1.5f, FarDepth, surface},  {-1.5f, -1.5f, NearDepth, surface}};
    struct Case {
        const char* Name;
        float Start, End;
    };
    // Only the first case clamps at both ends, to 1 and 0. The second clamps the far side to 0
    // after 0.83 at the near side, and the last keeps 0.83 and 0.33 unclamped.
    const Case cases[] = {{"CrossesStartAndEnd", 2.0f, 4.0f}, {"CrossesEnd", 0.0f, 3.0f}, {"Inside", -1.0f, 8.0f}};
    const D3DMATRIX projection = OrthographicMatrix(2.0f, 2.0f, 0.0f, 10.0f);
    CaseReport report(1, "cpu");
    for (const Case& test : cases) {
        D3D9TestDevice device(Screen, Screen);
        ASSERT_EQ(device.CreationResult(), D3D_OK);
        UseVertexColors(device.Get());
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetRenderState(D3DRS_FOGENABLE, TRUE);
        device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
        device->SetRenderState(D3DRS_FOGCOLOR, fog);
        device->SetRenderState(D3DRS_FOGSTART, FloatBits(test.Start));
        device->SetRenderState(D3DRS_FOGEND, FloatBits(test.End));
        DrawColorVertices(device.Get(), quad);
        const D3D9Picture layer = device.ReadBackBuffer();
        // The clamp comes before the interpolation. In the first case 1.75 and -0.5 become 1 and
        // 0, so the middle of the picture gets 0.5; a factor computed there from its depth of 2.75
        // would be 0.625.
        auto vertexFactor = [&](double depth) { return std::clamp((test.End - depth) / (test.End - test.Start), 0.0, 1.0); };
        const D3D9Picture expected = PictureOf(Screen, Screen, [&](int x, int) {
            // Share of the way from the left to the right edge of the quad: pixel 0 is at 0.5 / 3,
            // about 0.17, and pixel 16 at 0.5. Rows do not matter, as depth changes only with x.
            const double across = (2.0 * x / Screen - 1.0 + 1.5) / 3.0;
            const double factor = (1.0 - across) * vertexFactor(NearDepth) + across * vertexFactor(FarDepth);
            double color[3];
            for (int channel = 0; channel < 3; ++channel) {
                const int shift = 16 - 8 * channel;
                color[channel] = factor * static_cast<double>((surface >> shift) & 0xFF) / 255.0 +
                                 (1.0 - factor) * static_cast<double>((fog >> shift) & 0xFF) / 255.0;
            }
            return Pack({color[0], color[1], color[2]});
        });
        report.Add(std::string("LinearFog") + test.Name, layer, expected);
    }
    report.Check();
}

TEST(NuGLFixedFunctionCpu, NonLocalViewerLooksAlongTheViewAxisLikeADistantLocalOne)
{
    // The local viewer's vector to the eye, normalize(-position), tends to
    // (0, 0, -1) for distant points ahead of the camera: the non-local
    // viewer takes that limit for highlights and reflections alike.
    auto toEye = [](bool local, const SurfacePoint& point) {
        // Returns a unit vector from the surface to the viewer in both modes.
        return local ? (point.Eye * -1.0).Normalized() : Vec3{0, 0, -1};
    };
    const Vec3 lightDirection = Vec3{0.3, -0.2, 1.0}.Normalized(); // camera space
    D3DLIGHT9 light = LightFromCamera(D3DLIGHT_DIRECTIONAL, {0, 0, 0}, lightDirection);
    // Without diffuse and ambient light, and with a material that has specular only, the picture
    // is the highlight alone and a wrong viewer vector cannot hide under other light.
    light.Diffuse = Color(0, 0, 0);
    light.Ambient = Color(0, 0, 0);
    light.Specular = Color(1.0f, 0.9f, 0.8f);
    D3DMATERIAL9 material{};
    material.Specular = Color(0.9f, 0.8f, 1.0f);
    material.Power = 6.0f;
    const D3DMATRIX reflectionMatrix = TextureMatrix(0.45f, 0, 0, 0, -0.45f, 0, 0.5f, 0.5f, 3);
    CaseReport report(2, "cpu");
    for (bool local : {false, true})
        for (bool reflection : {false, true}) {
            D3D9TestDevice device(Grid, Grid);
            ASSERT_EQ(device.CreationResult(), D3D_OK);
            UseVertexColors(device.Get());
            // Set in both directions, because Direct3D's default is the local viewer.
            device->SetRenderState(D3DRS_LOCALVIEWER, local);
            device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
            // Stays null in the highlight cases, hence the check before the release further down.
            IDirect3DTexture9* texture = nullptr;
            if (reflection) {
                texture = CoordinateTexture(device.Get());
                ASSERT_NE(texture, nullptr);
                device->SetTexture(0, texture);
                device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
                device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
                device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
                device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
                device->SetTransform(D3DTS_TEXTURE0, &reflectionMatrix);
                // Addressing can stay at its default: a unit vector times 0.45 plus 0.5 keeps both
                // coordinates between 0.05 and 0.95.
                for (D3DSAMPLERSTATETYPE state : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER})
                    device->SetSamplerState(0, state, D3DTEXF_LINEAR);
            } else {
                device->SetRenderState(D3DRS_LIGHTING, TRUE);
                device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
                device->SetMaterial(&material);
                device->SetLight(0, &light);
                device->LightEnable(0, TRUE);
            }
            DrawGrid(device);
            device->SetTexture(0, nullptr);
            if (texture)
                texture->Release();
            const D3D9Picture layer = device.ReadBackBuffer();
            const D3D9Picture expected = ExpectedGrid(layer, [&](const SurfacePoint& point) -> std::optional<uint32_t> {
                const Vec3 eye = toEye(local, point);
                if (reflection) {
                    // Mirrors the vector to the eye at the normal. With the eye vector reversed
                    // this equals the formula for the incident ray in the coordinate test above.
                    const Vec3 reflected = point.Normal * (2.0 * point.Normal.Dot(eye)) - eye;
                    const auto [u, v] = TextureTransform(reflectionMatrix, reflected.x, reflected.y, reflected.z, 1);
                    return CoordinateTexel(u, v);
                }
                const Vec3 toLight = lightDirection * -1.0;
                double highlight = 0.0;
                // No highlight on surfaces turned away from the light, even where the halfway
                // vector would still give a positive cosine. Elsewhere the halfway vector between
                // light and viewer is used: a cosine of 0.9 to the power 6 gives about 0.53.
                if (point.Normal.Dot(toLight) > 0.0)
                    highlight = std::pow(std::max(point.Normal.Dot((toLight + eye).Normalized()), 0.0), material.Power);
                // Alpha is 0 because it comes from the material's diffuse colour, which this test
                // leaves zeroed.
                return Pack(ToVec3(material.Specular) * ToVec3(light.Specular) * highlight, 0.0);
            });
            report.Add(std::string(local ? "Local" : "NonLocal") + (reflection ? "Reflection" : "Specular"), layer,
                       expected);
        }
    report.Check();
}

TEST(NuGLFixedFunctionCpu, LinearFilteringAtOneToOneKeepsTheTexels)
{
    // Pixel centres on texel centres: the bilinear weights are 1 and 0. The
    // layer samples 1/256 of a pixel right of and below Direct3D's centres
    // (the shift that gives edges Direct3D's fill rule), which weighs a
    // neighbour by 1/256 on each axis: at most a level or two.
    D3D9TestDevice device(TextureSide, TextureSide);
    ASSERT_EQ(device.CreationResult(), D3D_OK);
    UseVertexColors(device.Get());
    IDirect3DTexture9* texture = FilledTexture(device.Get(), D3DFMT_A8R8G8B8, 4, StageTexel);
    ASSERT_NE(texture, nullptr);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    for (D3DSAMPLERSTATETYPE state : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER})
        device->SetSamplerState(0, state, D3DTEXF_LINEAR);
    DrawTexelsOneToOne(device.Get(), 0xFFFFFFFF, 0);
    device->SetTexture(0, nullptr);
    texture->Release();
    const D3D9Picture layer = device.ReadBackBuffer();
    // The first comparison takes the plain texels as the reference, so it covers the neighbours'
    // small share as part of the permitted difference.
    CaseReport exact(2, "cpu");
    exact.Add("LinearOneToOne", layer, ExpectedTexels(StageTexel), true);
    exact.Check();
    // The neighbours' share, wrapped as the default addressing wraps.
    const D3D9Picture shifted = ExpectedTexels([](int x, int y) {
        // The texel itself, then its right, lower and diagonal neighbours; the weights below
        // follow the same order. At the last column the right neighbour is column 0: red 232 moves
        // towards 8 by 224 / 256, almost a level.
        const Rgba texels[4] = {Unpack(StageTexel(x, y)), Unpack(StageTexel((x + 1) % TextureSide, y)),
                                Unpack(StageTexel(x, (y + 1) % TextureSide)),
                                Unpack(StageTexel((x + 1) % TextureSide, (y + 1) % TextureSide))};
        const double w = 1.0 / 256.0;
        // Products of the two axes' shares, adding up to 1: about 0.992 for the texel itself,
        // 0.004 for each direct neighbour and 0.000015 for the diagonal one.
        const double weights[4] = {(1 - w) * (1 - w), w * (1 - w), (1 - w) * w, w * w};
        Rgba sum{0, 0, 0, 0};
        for (int corner = 0; corner < 4; ++corner) {
            sum.r += weights[corner] * texels[corner].r;
            sum.g += weights[corner] * texels[corner].g;
            sum.b += weights[corner] * texels[corner].b;
            sum.a += weights[corner] * texels[corner].a;
        }
        return Pack({sum.r, sum.g, sum.b}, sum.a);
    });
    CaseReport offset(1, "cpu-shifted");
    offset.Add("LinearOneToOneShifted", layer, shifted, true);
    offset.Check();
}
