// The lightmap of one laid-out group: each interior texel lit at s × s
// sample points by the group's active lights, through the occluders, plus
// the ambient colour; then the border extrapolated and the blur passes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "LightmapFaceGrouping.h"
#include "LightmapGenerator.h"
#include "NuBbox.h"
#include "NuIntersect.h"
#include "NuMatrix.h"
#include "NuRay.h"
#include "OX3dEntity.h"
#include "OXLight.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXTexture.h"

namespace {

// Serves both as the smallest squared length worth normalising and as the slack allowed in the
// triangle test.
constexpr float Epsilon = 1.1920929e-7f;
// Samples sit this far above the surface so that it does not shadow itself.
constexpr float SurfaceLift = 0.01f;
// Directional light comes from this far up-light of the point.
constexpr float DirectionalReach = 100000.0f;
// These are compared with the light's own type number; LightPoint skips a light of any other type.
constexpr int PointLight = 1;
constexpr int SpotLight = 2;
constexpr int DirectionalLight = 3;
// A mode outside these four leaves the coordinate as it is, and the pixel index is clamped later
// instead.
constexpr int AddressWrap = 1;
constexpr int AddressMirror = 2;
constexpr int AddressClamp = 3;
constexpr int AddressBorder = 4;
// Side neighbours weigh twice the diagonal ones; the texel itself nothing.
constexpr int BlurKernel[9] = { 2, 4, 2, 4, 0, 4, 2, 4, 2 };

// The fraction is cut off, not rounded, so 0.5 gives 127. The two range checks come first because
// converting an out-of-range float to a byte is undefined.
uint8_t ColourByte(float value)
{
    if (value <= 0.0f)
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<uint8_t>(value * 255.0f);
}

// The third row of the world matrix is taken as the light's axis. It is normalised so that scaling
// in the matrix does not alter the cosines built from it.
NuVector Direction(const NuMatrix& world) { return Normalize(world.GetRow(2)); }

// A vector too short to normalise comes back unchanged, which avoids dividing by a length near
// zero.
NuVector UnitLength(const NuVector& vector)
{
    const float squared = vector.SquareMagnitude();
    return squared > Epsilon ? vector * (1.0f / std::sqrt(squared)) : vector;
}

// Brings a texture coordinate into the image. Wrap keeps the fraction and lifts a negative one by
// one: -0.25 gives 0.75. Mirror also flips the fraction when the whole part is odd: 1.25 has whole
// part 1 and fraction 0.25, so it gives 0.75.
float AddressCoordinate(float value, int mode)
{
    switch (mode) {
    case AddressWrap:
    case AddressMirror: {
        const float whole = std::trunc(value);
        float fraction = value - whole;
        if (fraction < 0.0f)
            fraction += 1.0f;
        if (mode == AddressMirror && static_cast<long long>(whole) % 2 != 0)
            fraction = 1.0f - fraction;
        return fraction;
    }
    case AddressClamp:
    case AddressBorder:
        return std::clamp(value, 0.0f, 1.0f);
    default:
        return value;
    }
}

// The slack accepts a point on an edge whose coefficient rounding has pushed slightly below zero.
bool InsideTriangle(const float coefficients[3])
{
    return coefficients[0] >= -Epsilon && coefficients[1] >= -Epsilon && coefficients[2] >= -Epsilon;
}

// The barycentric coefficients of the point of the 2D triangle nearest to
// the point (all in the triangle's plane of projection).
void NearestCoefficients(float px, float py, const float x[3], const float y[3], float coefficients[3])
{
    // The corner and edge regions are tested in turn, and each later test relies on the earlier
    // ones having failed, so their order matters. For the triangle (0,0), (1,0), (0,1) and the
    // point (0.5,-1), d1 is 0.5, d3 is -0.5 and vc is -1, so the first edge is chosen with t = 0.5
    // and the coefficients are 0.5, 0.5, 0.
    const float abx = x[1] - x[0], aby = y[1] - y[0];
    const float acx = x[2] - x[0], acy = y[2] - y[0];
    const float apx = px - x[0], apy = py - y[0];
    const float d1 = abx * apx + aby * apy;
    const float d2 = acx * apx + acy * apy;
    const auto set = [coefficients](float a, float b, float c) {
        coefficients[0] = a;
        coefficients[1] = b;
        coefficients[2] = c;
    };
    if (d1 <= 0.0f && d2 <= 0.0f)
        return set(1.0f, 0.0f, 0.0f);
    const float bpx = px - x[1], bpy = py - y[1];
    const float d3 = abx * bpx + aby * bpy;
    const float d4 = acx * bpx + acy * bpy;
    if (d3 >= 0.0f && d4 <= d3)
        return set(0.0f, 1.0f, 0.0f);
    const float vc = d1 * d4 - d3 * d2;
    // The point projects between the first two corners and lies on the outer side of their edge.
    // Since d1 - d3 is that edge's squared length, t is the fraction of the way along it.
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
        const float t = d1 / (d1 - d3);
        return set(1.0f - t, t, 0.0f);
    }
    const float cpx = px - x[2], cpy = py - y[2];
    const float d5 = abx * cpx + aby * cpy;
    const float d6 = acx * cpx + acy * cpy;
    if (d6 >= 0.0f && d5 <= d6)
        return set(0.0f, 0.0f, 1.0f);
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
        const float t = d2 / (d2 - d6);
        return set(1.0f - t, 0.0f, t);
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
        const float t = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return set(0.0f, 1.0f - t, t);
    }
    const float sum = va + vb + vc;
    // Written as a negated comparison so that a NaN sum is caught as well as a zero one; both fall
    // back to the first corner rather than divide.
    if (!(std::fabs(sum) > 0.0f))
        return set(1.0f, 0.0f, 0.0f);
    // Inside the triangle, va, vb and vc are in proportion to the areas facing the three corners,
    // so dividing by their sum gives coefficients that add up to one.
    const float v = vb / sum;
    const float w = vc / sum;
    set(1.0f - v - w, v, w);
}

class LockedTexels
{
public:
    // Ties the surface lock to a scope: the constructor locks and the destructor releases, also
    // when an exception leaves the scope.
    explicit LockedTexels(OXTexture& texture) : m_Texture(texture), m_Texels(texture.LockSurfacePtr(0)) {}
    ~LockedTexels()
    {
        // A lock that gave no pointer is not released. Users of Texels() therefore have to expect
        // null.
        if (m_Texels)
            m_Texture.ReleaseSurfacePtr(0);
    }
    uint32_t* Texels() const { return reinterpret_cast<uint32_t*>(m_Texels); }

private:
    OXTexture& m_Texture;
    uint8_t* m_Texels;
};

} // namespace

uint32_t LightmapGenerator::TexelValue(const NuColor& sum) const
{
    // The sum holds s × s samples, so each counts for the inverse of s squared. With s = 2 the
    // share is 0.25: four samples of red 0.8 sum to 3.2 and give 0.8 again, and ambient red 0.1
    // makes 0.9, stored as 229. The ambient colour is added once, outside the share.
    const float share = m_InverseSupersampling * m_InverseSupersampling;
    const uint8_t red = ColourByte(m_Ambient.r + share * sum.r);
    const uint8_t green = ColourByte(m_Ambient.g + share * sum.g);
    const uint8_t blue = ColourByte(m_Ambient.b + share * sum.b);
    // The texel is opaque whatever the alpha of the sum; only red, green and blue reach the
    // lightmap.
    return 0xFF000000u | (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
}

void LightmapGenerator::FillLightmap(LightmapPatch& patch, int blurPasses)
{
    OXTexture* texture = TextureOf(patch.Texture);
    if (!texture)
        throw std::bad_alloc();
    // Without lights the whole group has the ambient colour, so a 2 × 2 texture is enough, and all
    // vertices are pointed at its centre.
    if (m_ActiveLights.empty()) {
        if (!texture->Create(2, 2, 32, 0))
            throw std::bad_alloc();
        for (LightmapVertex& vertex : patch.Vertices)
            vertex.U = vertex.V = 0.5f;
        const uint32_t ambient = TexelValue(NuColor());
        LockedTexels texels(*texture);
        if (uint32_t* pixels = texels.Texels())
            std::fill(pixels, pixels + 4, ambient);
        return;
    }
    // With lights present the texture is not created here: it must already have its final size,
    // including a border one texel wide on each side.
    const int width = texture->GetWidth();
    const int height = texture->GetHeight();
    {
        // The inner braces release this lock before the border and blur passes take their own.
        LockedTexels texels(*texture);
        if (!texels.Texels())
            throw std::bad_alloc();
        if (m_Group->Curved)
            ComputeCurvedTexels(texels.Texels(), width, height);
        else
            ComputePlanarTexels(texels.Texels(), width, height);
    }
    // If this second lock gives null, the computed texels stay as they are, because both passes
    // return at once on a null pointer.
    LockedTexels texels(*texture);
    if (blurPasses <= 0) {
        ExtrapolateBorderTexels(texels.Texels(), width, height);
        return;
    }
    // The filter writes only interior texels but reads the border as their neighbours, so the
    // border is rebuilt from the current interior before each blur. The divisor 0 makes the filter
    // divide by the kernel's sum, here 24, which keeps the brightness.
    for (int pass = 0; pass < blurPasses; ++pass) {
        ExtrapolateBorderTexels(texels.Texels(), width, height);
        FilterTexels3x3(texels.Texels(), width, height, BlurKernel, 0);
    }
}

void LightmapGenerator::ComputePlanarTexels(uint32_t* texels, int width, int height)
{
    // The group's rectangle covers the interior texels only, hence the size less two: a width of
    // 10 splits the edge from m_A to m_D into 8 steps. The points go to LightPoint untransformed,
    // so the corners and the plane normal have to be in world space already.
    const NuVector columnStep = (m_D - m_A) * (1.0f / static_cast<float>(width - 2));
    const NuVector rowStep = (m_B - m_A) * (1.0f / static_cast<float>(height - 2));
    const NuVector lift = m_PlaneNormal * SurfaceLift;
    const int samples = m_Supersampling;
    for (int row = 1; row <= height - 2; ++row)
        for (int column = 1; column <= width - 2; ++column) {
            NuColor sum;
            for (int j = 0; j < samples; ++j)
                for (int i = 0; i < samples; ++i) {
                    // Samples sit at the centres of the sub-cells. With two samples a side and an
                    // inverse of 0.5, column 1 is sampled at 0.25 and 0.75 of a step.
                    const float across = static_cast<float>(column - 1) + (i + 0.5f) * m_InverseSupersampling;
                    const float down = static_cast<float>(row - 1) + (j + 0.5f) * m_InverseSupersampling;
                    const NuVector point = m_A + columnStep * across + rowStep * down + lift;
                    LightPoint(sum, point, m_PlaneNormal);
                }
            texels[row * width + column] = TexelValue(sum);
        }
}

// Walks a grid over the group's box in the plane of m_AxisU and m_AxisV, finds the face under each
// texel, and uses barycentric coefficients to lift every sample back onto that face with an
// interpolated normal. Mesh data is in the entity's own space here, unlike the planar case, so
// each sample is transformed before it is lit.
void LightmapGenerator::ComputeCurvedTexels(uint32_t* texels, int width, int height)
{
    const LightmapFaceGroup& group = *m_Group;
    const float stepU = (group.Max[m_AxisU] - group.Min[m_AxisU]) / static_cast<float>(width - 2);
    const float stepV = (group.Max[m_AxisV] - group.Min[m_AxisV]) / static_cast<float>(height - 2);
    const int samples = m_Supersampling;
    // Only the two projection axes of this point ever move. Its third component stays at the box's
    // minimum, as the real depth comes from the face's corners.
    NuVector origin = group.Min;
    NuVector corners[3];
    NuVector normals[3];
    const auto coefficientsOf = [&](const NuVector& point, float coefficients[3]) {
        NuIntersect::GetPointCoefficients(point, corners[0], corners[1], corners[2], m_AxisU, m_AxisV,
                                          coefficients[0], coefficients[1], coefficients[2]);
    };
    // Overwrites the corners and normals that coefficientsOf reads, so the face loaded last is the
    // one all later coefficients refer to.
    const auto loadFace = [&](int face) {
        int own[3];
        m_Mesh->GetFaceVertexIndex(face, &own[0], &own[1], &own[2]);
        for (int corner = 0; corner < 3; ++corner) {
            m_Mesh->GetVertexPosition(own[corner], &corners[corner]);
            m_Mesh->GetVertexNormal(own[corner], &normals[corner]);
        }
    };
    for (int row = 1; row <= height - 2; ++row) {
        origin[m_AxisU] = group.Min[m_AxisU];
        for (int column = 1; column <= width - 2; ++column) {
            float coefficients[3] = {};
            // The search stops at the first face that holds the texel's origin, and that face
            // serves all its sub-samples. If none holds it, the last face stays loaded and the
            // samples are moved to their nearest points on it.
            for (const int32_t face : group.Faces) {
                loadFace(face);
                coefficientsOf(origin, coefficients);
                if (InsideTriangle(coefficients))
                    break;
            }
            NuColor sum;
            NuVector point = origin;
            NuVector normal = m_PlaneNormal;
            for (int j = 0; j < samples; ++j) {
                for (int i = 0; i < samples; ++i) {
                    coefficientsOf(point, coefficients);
                    // A sub-sample off the triangle is lit at the nearest
                    // point of it, so every sub-sample counts once.
                    if (!InsideTriangle(coefficients)) {
                        const float xs[3] = { corners[0][m_AxisU], corners[1][m_AxisU], corners[2][m_AxisU] };
                        const float ys[3] = { corners[0][m_AxisV], corners[1][m_AxisV], corners[2][m_AxisV] };
                        NearestCoefficients(point[m_AxisU], point[m_AxisV], xs, ys, coefficients);
                    }
                    // The coefficients were found in two dimensions; applying them to the full
                    // corners restores the depth along the third axis.
                    const NuVector local =
                        corners[0] * coefficients[0] + corners[1] * coefficients[1] + corners[2] * coefficients[2];
                    const NuVector localNormal =
                        normals[0] * coefficients[0] + normals[1] * coefficients[1] + normals[2] * coefficients[2];
                    NuVector world;
                    m_Entity->Transform(&world, &local);
                    m_Entity->TransformVector(&normal, &localNormal);
                    // Interpolating and transforming both change the normal's length. It has to be
                    // of unit length before the next line, or the lift would not be SurfaceLift in
                    // world units.
                    normal = UnitLength(normal);
                    world = world + normal * SurfaceLift;
                    LightPoint(sum, world, normal);
                    point[m_AxisU] += stepU * m_InverseSupersampling;
                }
                // Each row of sub-samples starts again at the texel's own U, while V moves on by
                // one sub-step.
                point[m_AxisU] = origin[m_AxisU];
                point[m_AxisV] += stepV * m_InverseSupersampling;
            }
            texels[row * width + column] = TexelValue(sum);
            origin[m_AxisU] += stepU;
        }
        origin[m_AxisV] += stepV;
    }
}

void LightmapGenerator::LightPoint(NuColor& sum, const NuVector& point, const NuVector& normal)
{
    for (size_t light = 0; light < m_ActiveLights.size(); ++light) {
        // TraceShadowRay picks its occluder list by this index, so it must be set before the ray
        // is traced.
        m_CurrentLight = static_cast<int>(light);
        OXLight& source = *m_ActiveLights[light].Light;
        const NuMatrix& world = source.GetWorldMatrix();
        const int type = source.GetType();
        NuVector start;
        float factor = 0.0f;
        if (type == PointLight || type == SpotLight) {
            start = world.GetPosition();
            const NuVector toLight = start - point;
            const float distance = toLight.Magnitude();
            const float range = source.GetRange();
            // A light exactly at the point has no direction to light it from.
            if (!(distance < range) || distance <= 0.0f)
                continue;
            // Runs from 1 at the light down to 0 at its range, and the attenuation polynomial
            // multiplies the light by it. With range 10 and distance 4 it is 0.6, so a linear
            // coefficient of 1 alone gives 0.6.
            const float falloff = (range - distance) / range;
            float attenuation = source.GetConstantAttenuation() + source.GetLinearAttenuation() * falloff +
                                source.GetQuadraticAttenuation() * falloff * falloff;
            const NuVector towards = toLight * (1.0f / distance);
            if (type == SpotLight) {
                // Both cone angles are full angles, so half of each is compared with the angle off
                // the axis.
                const float cosHot = std::cos(source.GetHotSpot() * 0.5f);
                const float cosFall = std::cos(source.GetFallOff() * 0.5f);
                // The vector towards the light is opposite to the way the light shines, hence the
                // minus sign: a point straight ahead gives 1.
                const float c = -Direction(world).Dot(towards);
                if (!(c > cosFall))
                    continue;
                float spot = 1.0f;
                if (c <= cosHot) {
                    // Falls from 1 at the inner cone to 0 at the outer one: with cosines 0.9 and
                    // 0.7, c = 0.8 gives 0.5, and a shape of 2 makes that 0.25. Equal cones cannot
                    // reach this division, because c would have to be both above and not above the
                    // same value.
                    spot = (c - cosFall) / (cosHot - cosFall);
                    const float shape = source.GetFallOffShape();
                    if (shape != 1.0f)
                        spot = std::pow(spot, shape);
                }
                attenuation *= spot;
            }
            factor = towards.Dot(normal) * attenuation;
        } else if (type == DirectionalLight) {
            const NuVector direction = Direction(world);
            factor = -normal.Dot(direction);
            // A directional light has no position, so the shadow ray starts at a far point against
            // its direction. Range and attenuation play no part.
            start = point - direction * DirectionalReach;
        } else {
            continue;
        }
        NuColor filter;
        // The facing test comes first, so that surfaces turned away from the light cost no ray.
        if (!(factor > 0.0f) || !TraceShadowRay(m_Entity, start, point, filter))
            continue;
        const NuColor& colour = source.GetColor();
        sum.r += filter.r * colour.r * factor;
        sum.g += filter.g * colour.g * factor;
        sum.b += filter.b * colour.b * factor;
        sum.a += filter.a * colour.a * factor;
    }
}

int LightmapGenerator::TraceShadowRay(OX3dEntity* receiver, const NuVector& start, const NuVector& end,
                                      NuColor& filter)
{
    // Starts as unhindered light; an occluder can only tint it later. The function returns 0 for
    // blocked light and 1 for light that arrives through this filter.
    filter = NuColor(1.0f, 1.0f, 1.0f, 0.0f);
    if (m_CurrentLight < 0 || m_CurrentLight >= static_cast<int>(m_ActiveLights.size()))
        return 1;
    const std::vector<OX3dEntity*>& occluders = m_ActiveLights[m_CurrentLight].Occluders;
    if (occluders.empty())
        return 1;
    const float distance = (end - start).Magnitude();
    const NuRay segment = NuRay::FromPoints(start, end);
    for (OX3dEntity* occluder : occluders) {
        // The box test is the cheap one and spares the intersection with the mesh for occluders
        // off the segment.
        if (!NuIntersect::SegmentBox(segment, occluder->GetBoundingBox(0)))
            continue;
        OXRayIntersectionDesc hit;
        if (!occluder->RayIntersection(&start, &end, &hit, nullptr, 0))
            continue;
        // The hit is given in the occluder's own space and must be in world space before it is
        // measured against the segment. A hit farther from the light than the lit point casts no
        // shadow on it.
        NuVector worldHit;
        occluder->Transform(&worldHit, &hit.Point);
        if ((worldHit - start).Magnitude() > distance)
            continue;
        // Faces of the group being lit do not shadow it, but other faces of the same entity do.
        if (occluder == receiver && hit.Face >= 0 && hit.Face < static_cast<int>(m_GroupFaces.size()) &&
            m_GroupFaces[hit.Face])
            continue;
        return FilterThroughOccluder(*occluder, hit, filter);
    }
    return 1;
}

int LightmapGenerator::FilterThroughOccluder(OX3dEntity& occluder, const OXRayIntersectionDesc& hit, NuColor& filter)
{
    OXMesh* mesh = occluder.GetCurrentMesh();
    OXMaterial* material = (mesh && hit.Face >= 0 && hit.Face < mesh->GetFaceCount()) ? mesh->GetFaceMaterial(hit.Face)
                                                                                       : nullptr;
    // Without a material, or with one that is not alpha transparent, the occluder stops the light
    // completely.
    if (!material || !material->IsAlphaTransparent())
        return 0;
    NuColor colour = material->GetDiffuse();
    if (OXTexture* texture = material->GetTexture(0)) {
        const int mode = material->GetTextureAddressMode();
        const float u = AddressCoordinate(hit.U, mode);
        const float v = AddressCoordinate(hit.V, mode);
        const int width = texture->GetWidth();
        const int height = texture->GetHeight();
        if (width > 0 && height > 0) {
            // Coordinates a mode leaves outside the image read its edge.
            const int x = std::clamp(static_cast<int>((width - 1) * u), 0, width - 1);
            const int y = std::clamp(static_cast<int>((height - 1) * v), 0, height - 1);
            const uint32_t texel = texture->GetPixel(x, y);
            colour.a *= ((texel >> 24) & 0xFF) / 255.0f;
            colour.r *= ((texel >> 16) & 0xFF) / 255.0f;
            colour.g *= ((texel >> 8) & 0xFF) / 255.0f;
            colour.b *= (texel & 0xFF) / 255.0f;
        }
    }
    const float a = colour.a;
    // Mixes the light with the occluder's colour by its alpha. From a filter of 1, alpha 0.25 and
    // red 0.4 give 0.75 + 0.1 = 0.85.
    filter.r = (1.0f - a) * filter.r + colour.r * a;
    filter.g = (1.0f - a) * filter.g + colour.g * a;
    filter.b = (1.0f - a) * filter.b + colour.b * a;
    filter.a = (1.0f - a) * filter.a + a;
    return 1;
}

void ExtrapolateBorderTexels(uint32_t* texels, int width, int height)
{
    if (!texels || width < 3 || height < 3)
        return;
    // Continues the slope of the two texels next to the border, channel by channel. Inner 100 and
    // next 90 give 110; 250 and 230 would give 270 and are clamped to 255. Alpha is set to opaque.
    const auto continued = [](uint32_t inner, uint32_t next) {
        uint32_t result = 0xFF000000u;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int value = 2 * static_cast<int>((inner >> shift) & 0xFF) - static_cast<int>((next >> shift) & 0xFF);
            result |= static_cast<uint32_t>(std::clamp(value, 0, 255)) << shift;
        }
        return result;
    };
    for (int row = 1; row <= height - 2; ++row) {
        uint32_t* line = texels + row * width;
        line[0] = continued(line[1], line[2]);
        line[width - 1] = continued(line[width - 2], line[width - 3]);
    }
    // Runs after the side columns are filled, because it covers the corners too and derives them
    // from those columns.
    for (int column = 0; column < width; ++column) {
        texels[column] = continued(texels[width + column], texels[2 * width + column]);
        texels[(height - 1) * width + column] =
            continued(texels[(height - 2) * width + column], texels[(height - 3) * width + column]);
    }
}

void FilterTexels3x3(uint32_t* texels, int width, int height, const int kernel[9], int divisor)
{
    if (!texels || width < 3 || height < 3)
        return;
    // A divisor of 0 asks for the kernel's own sum. A kernel whose weights cancel out is divided
    // by 1 instead.
    if (divisor == 0) {
        for (int weight = 0; weight < 9; ++weight)
            divisor += kernel[weight];
        if (divisor == 0)
            divisor = 1;
    }
    // Neighbours are read from this copy; reading the live texels would mix in values already
    // filtered in this pass.
    const std::vector<uint32_t> before(texels, texels + static_cast<size_t>(width) * height);
    for (int y = 1; y <= height - 2; ++y)
        for (int x = 1; x <= width - 2; ++x) {
            uint32_t result = 0;
            for (int shift = 0; shift <= 24; shift += 8) {
                int total = 0;
                int weight = 0;
                // The kernel is read column by column, so kernel[1] weighs the left neighbour and
                // not the one above. This matters only for kernels that are not symmetric.
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy)
                        total += kernel[weight++] *
                                 static_cast<int>((before[(y + dy) * width + x + dx] >> shift) & 0xFF);
                // Only the low eight bits are kept, so the kernel and divisor have to keep the
                // quotient within 0 to 255, as weights of one sign divided by their sum do.
                result |= (static_cast<uint32_t>(total / divisor) & 0xFFu) << shift;
            }
            texels[y * width + x] = result;
        }
}

void FilterTexture3x3(OXTexture& texture, const int kernel[9], int divisor)
{
    // The lock lasts until the function returns, and a null pointer is turned away by the filter
    // itself.
    LockedTexels texels(texture);
    FilterTexels3x3(texels.Texels(), texture.GetWidth(), texture.GetHeight(), kernel, divisor);
}
