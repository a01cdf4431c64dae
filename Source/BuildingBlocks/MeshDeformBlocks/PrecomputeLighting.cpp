// "Precompute Lighting": the light of the scene's target lights, its ambient
// light and the materials' emissive colours baked into the vertex colours
// of the target's current mesh, which then draws prelit. The block keeps its
// own attenuation and spot model.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "MeshAccess.h"
#include "MeshPrototype.h"
#include "NuColor.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXLight.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXRenderContext.h"
#include "OXScene.h"

namespace {

constexpr float DirectionEpsilon = 1.1920929e-7f;
// About 1/255, which brings the scene's ambient bytes to the 0 to 1 range of the material colours.
constexpr float ByteToUnit = 0.003921569f;

enum LightType { PointLight = 1, SpotLight = 2, DirectionalLight = 3, ParallelPointLight = 4 };

// What SumLights needs of one light, worked out once so that the vertex loop repeats no transforms
// or cosines. Position and Toward are in the target's frame, to match the mesh's untransformed
// positions and normals.
struct PrecomputedLight
{
    NuVector WorldPosition;
    // In the target's frame; a direction for type 4.
    NuVector Position;
    NuVector WorldDirection;
    // For a point light this is its position in the target's frame, not of unit length; for the
    // other types it is the reversed direction of the light.
    NuVector Toward;
    NuVector Halfway;
    float Range = 0.0f;
    float InverseRange = 0.0f;
    NuVector Color;
    float Constant = 0.0f;
    float Linear = 0.0f;
    float Quadratic = 0.0f;
    float FallOffShape = 1.0f;
    float CosFallOff = 0.0f;
    float CosHotSpot = 0.0f;
    float InverseCone = 0.0f;
    int Specular = 0;
    int Type = 0;
};

float Dot(const NuVector& a, const NuVector& b) { return DotProduct(a, b); }

// Collects the target lights that are active in the current scene and visible, leaving out point
// and spot lights that cannot reach the target. The records hold for the target's placement at the
// time of the call.
std::vector<PrecomputedLight> GatherLights(OXContext& context, OX3dEntity& target, const NuVector& viewpoint,
                                           bool specular)
{
    std::vector<PrecomputedLight> lights;
    lights.reserve(2);
    NuVector targetPosition;
    target.GetPosition(&targetPosition);
    const float radius = target.GetRadius();
    const float viewDistance = viewpoint.Magnitude();
    const int count = context.GetObjectsCountByClassID(OXCID_TARGETLIGHT);
    const OX_ID* ids = context.GetObjectsListByClassID(OXCID_TARGETLIGHT);
    for (int index = 0; ids && index < count; ++index) {
        OXLight* light = OXLight::Cast(context.GetObjectA(ids[index]));
        if (!light || light->GetClassID() != OXCID_TARGETLIGHT || !light->IsActiveInCurrentScene() ||
            !light->IsVisible())
            continue;
        PrecomputedLight record;
        record.Type = light->GetType();
        light->GetPosition(&record.WorldPosition);
        record.Range = light->GetRange();
        // The radius is subtracted because the near side of the target may be lit when its centre
        // is not. With range 10, distance 15 and radius 4 the gap is 11, so the light is skipped.
        // Directional and parallel point lights have no such test.
        if ((record.Type == PointLight || record.Type == SpotLight) &&
            record.Range < (record.WorldPosition - targetPosition).Magnitude() - radius)
            continue;
        const NuVector origin(0, 0, 0);
        // The light's own origin, carried into the target's frame, is the light's position there.
        target.InverseTransform(&record.Position, &origin, light);
        // This type shines along one direction, from the light's position to the target's origin,
        // so the position is reduced to a unit vector. The test is on the squared length and keeps
        // a light at the origin from being divided by zero.
        if (record.Type == ParallelPointLight && record.Position.SquareMagnitude() > DirectionEpsilon)
            record.Position = Normalize(record.Position);
        NuVector up;
        light->GetOrientation(&record.WorldDirection, &up);
        if (record.Type == PointLight) {
            record.Toward = record.Position;
        } else {
            NuVector direction;
            light->GetOrientation(&direction, &up, nullptr, &target);
            record.Toward = direction * -1.0f;
        }
        record.InverseRange = record.Range != 0.0f ? 1.0f / record.Range : 0.0f;
        const NuColor& color = light->GetColor();
        record.Color = NuVector(color.r, color.g, color.b);
        record.Constant = light->GetConstantAttenuation();
        record.Linear = light->GetLinearAttenuation();
        record.Quadratic = light->GetQuadraticAttenuation();
        if (record.Type == SpotLight) {
            record.FallOffShape = light->GetFallOffShape();
            // The angles span the whole cone, while the dot product in SumLights measures from the
            // axis, so they are halved. A fall-off of 90 degrees, given in radians, becomes cos 45
            // = 0.707.
            record.CosFallOff = std::cos(light->GetFallOff() * 0.5f);
            record.CosHotSpot = std::cos(light->GetHotSpot() * 0.5f);
            // Equal angles leave no band between hot spot and fall-off, and the zero stands in for
            // a division by zero.
            const float difference = record.CosHotSpot - record.CosFallOff;
            record.InverseCone = difference != 0.0f ? 1.0f / difference : 0.0f;
        }
        // A viewpoint at the origin gives no view direction for the highlight.
        if (specular && light->GetSpecularFlag() && viewDistance > 0.0f && std::isfinite(viewDistance)) {
            record.Specular = 1;
            // One halfway vector serves the whole mesh, so it is computed here and not per vertex.
            // Between vertices the highlight changes only through the normal and, for spots, the
            // cone and attenuation.
            record.Halfway = Normalize(record.Toward + viewpoint / viewDistance);
        }
        lights.push_back(record);
    }
    return lights;
}

// Adds up every light for one vertex. Both results are reset first and left unclamped, so several
// lights may push them above 1; ColorByte limits them after the material colours are applied.
void SumLights(const std::vector<PrecomputedLight>& lights, const NuVector& p, const NuVector& n, float power,
               NuVector& diffuse, NuVector& highlight)
{
    diffuse = NuVector(0, 0, 0);
    highlight = NuVector(0, 0, 0);
    for (const PrecomputedLight& light : lights) {
        // Carries the spot light's cone and attenuation into the highlight below; the other types
        // leave it at 1.
        float factor = 1.0f;
        switch (light.Type) {
        case PointLight: {
            const NuVector toLight = light.Position - p;
            const float distance = toLight.Magnitude();
            if (distance < light.Range && distance > 0.0f) {
                // The attenuation works on closeness, not distance: a is 1 at the light and 0 at
                // its range. With range 10 and distance 4, a is 0.6, so constant 0, linear 1 and
                // quadratic 0 give 0.6. The distance test above also keeps the division by
                // distance from meeting zero.
                const float a = (light.Range - distance) * light.InverseRange;
                const float x =
                    (light.Constant + light.Linear * a + light.Quadratic * a * a) * Dot(toLight / distance, n);
                if (x > 0.0f)
                    diffuse = diffuse + light.Color * x;
            }
            break;
        }
        case SpotLight: {
            const NuVector toLight = light.Position - p;
            const float distance = toLight.Magnitude();
            if (distance < light.Range && distance > 0.0f) {
                const NuVector unit = toLight / distance;
                const float c = Dot(light.Toward, unit);
                if (c > light.CosFallOff) {
                    // Full strength inside the hot spot, then a linear drop to 0 at the fall-off
                    // edge. With cosines 0.9 and 0.7 InverseCone is 5, so c = 0.8 gives 0.1 * 5 =
                    // 0.5, and a fall-off shape of 2 turns that into 0.25.
                    float cone = c > light.CosHotSpot ? 1.0f : (c - light.CosFallOff) * light.InverseCone;
                    if (light.FallOffShape != 1.0f)
                        cone = std::pow(cone, light.FallOffShape);
                    const float a = (light.Range - distance) / light.Range;
                    factor = (light.Constant + light.Linear * a + light.Quadratic * a * a) * cone;
                    const float x = Dot(n, unit) * factor;
                    if (x > 0.0f)
                        diffuse = diffuse + light.Color * x;
                } else {
                    // Outside the cone the highlight must vanish too, and the zero makes the test
                    // after the switch skip it.
                    factor = 0.0f;
                }
            }
            break;
        }
        case DirectionalLight: {
            const float x = Dot(light.Toward, n);
            if (x > 0.0f)
                diffuse = diffuse + light.Color * x;
            break;
        }
        case ParallelPointLight: {
            const float x = Dot(light.Position, n);
            if (x > 0.0f)
                diffuse = diffuse + light.Color * x;
            break;
        }
        default:
            break;
        }
        // A material power of 0 switches the highlight off, whatever the block's Specular input
        // says.
        if (!light.Specular || power == 0.0f || factor <= 0.0f)
            continue;
        float s = Dot(light.Halfway, n);
        if (s <= 0.0f)
            continue;
        if (power != 1.0f)
            s = std::pow(s, power);
        highlight = highlight + light.Color * (s * factor);
    }
}

// Turns a colour channel into a byte, cutting off the fraction: 0.5 gives 127.
uint32_t ColorByte(float value)
{
    // Written as a negation so that NaN also ends as 0 and never reaches the cast.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<uint32_t>(value * 255.0f);
}

// Lights each vertex once per material that uses it and overwrites its colour. Without a target or
// a mesh it reports a target error; without a viewpoint or one of the vertex streams it finishes
// normally and leaves the mesh as it was.
int PrecomputeLighting(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OX3dEntity* target = block.Target();
    OXMesh* mesh = target ? target->GetCurrentMesh() : nullptr;
    if (!mesh)
        return BlockAccess::TargetError;
    const bool specular = block.Input<int>(0, 0) != 0;
    OX3dEntity* viewpoint = context.CurrentRenderContext ? context.CurrentRenderContext->GetViewpoint() : nullptr;
    uint32_t positionStride = 0;
    uint32_t normalStride = 0;
    uint32_t colorStride = 0;
    auto* positions = static_cast<unsigned char*>(mesh->GetPositionsPtr(&positionStride));
    auto* normals = static_cast<unsigned char*>(mesh->GetNormalsPtr(&normalStride));
    auto* colors = static_cast<unsigned char*>(mesh->GetColorsPtr(&colorStride));
    if (!viewpoint || !block.Context() || !positions || !normals || !colors)
        return BlockAccess::Done;
    NuVector eye;
    viewpoint->GetPosition(&eye);
    const std::vector<PrecomputedLight> lights = GatherLights(*block.Context(), *target, eye, specular);

    OXScene* scene = context.CurrentScene ? context.CurrentScene : block.Context()->GetCurrentScene();
    // The packed ambient colour has alpha in the top byte, followed by red, green and blue.
    // Without a scene it counts as black.
    const uint32_t ambient = scene ? scene->GetAmbientLight() : 0;
    const float ambientRed = static_cast<float>((ambient >> 16) & 0xFF);
    const float ambientGreen = static_cast<float>((ambient >> 8) & 0xFF);
    const float ambientBlue = static_cast<float>(ambient & 0xFF);
    const float ambientAlpha = static_cast<float>(ambient >> 24);
    const int vertexCount = mesh->GetVertexCount();
    const int faceCount = mesh->GetFaceCount();
    std::vector<int> corners;
    // One flag per vertex, so a vertex shared by several faces of a material is computed once.
    std::vector<uint8_t> done(static_cast<size_t>(std::max(vertexCount, 0)));
    for (int index = 0; index < mesh->GetMaterialCount(); ++index) {
        OXMaterial* material = mesh->GetMaterial(index);
        if (!material)
            continue;
        const NuColor& materialAmbient = material->GetAmbient();
        const NuColor& emissive = material->GetEmissive();
        // The part of the colour that does not depend on the vertex. An ambient byte of 128 with a
        // material ambient of 0.5 gives about 0.251, and an emissive 0.1 raises it to 0.351.
        const NuColor base(materialAmbient.r * ambientRed * ByteToUnit + emissive.r,
                           materialAmbient.g * ambientGreen * ByteToUnit + emissive.g,
                           materialAmbient.b * ambientBlue * ByteToUnit + emissive.b,
                           materialAmbient.a * ambientAlpha * ByteToUnit + emissive.a);
        const NuColor diffuseColor = material->GetDiffuse();
        const NuColor specularColor = material->GetSpecular();
        const float power = material->GetPower();
        corners.clear();
        for (int face = 0; face < faceCount; ++face) {
            // Faces are picked by comparing material pointers, so faces without a material match
            // nothing and their vertices keep their old colours unless another face uses them.
            if (mesh->GetFaceMaterial(face) != material)
                continue;
            int a = 0;
            int b = 0;
            int c = 0;
            mesh->GetFaceVertexIndex(face, &a, &b, &c);
            // These indices go straight into done and into pointer arithmetic on the vertex
            // streams, so a face with one bad index is dropped whole.
            if (a < 0 || b < 0 || c < 0 || a >= vertexCount || b >= vertexCount || c >= vertexCount)
                continue;
            corners.insert(corners.end(), { a, b, c });
        }
        // The flags start afresh for each material. A vertex on the border of two materials is
        // therefore lit twice, and the colour of the later material stays.
        std::fill(done.begin(), done.end(), 0);
        for (int vertex : corners) {
            if (done[static_cast<size_t>(vertex)])
                continue;
            done[static_cast<size_t>(vertex)] = 1;
            // Strides are in bytes, which is why the streams are byte pointers and are cast only
            // after the offset is added.
            const NuVector& p = *reinterpret_cast<NuVector*>(positions + static_cast<size_t>(vertex) * positionStride);
            const NuVector& n = *reinterpret_cast<NuVector*>(normals + static_cast<size_t>(vertex) * normalStride);
            NuVector lit;
            NuVector highlight;
            SumLights(lights, p, n, power, lit, highlight);
            const uint32_t red = ColorByte(lit.x * diffuseColor.r + base.r + highlight.x * specularColor.r);
            const uint32_t green = ColorByte(lit.y * diffuseColor.g + base.g + highlight.y * specularColor.g);
            const uint32_t blue = ColorByte(lit.z * diffuseColor.b + base.b + highlight.z * specularColor.b);
            // Alpha comes from the material's diffuse colour alone; lights, ambient and emissive
            // do not change it.
            const uint32_t alpha = ColorByte(diffuseColor.a);
            auto* color = reinterpret_cast<uint32_t*>(colors + static_cast<size_t>(vertex) * colorStride);
            // Packs the bytes as alpha, red, green, blue from the top: opaque pure red becomes
            // 0xFFFF0000.
            color[0] = (alpha << 24) | (red << 16) | (green << 8) | blue;
            // The highlight is already added into the first word, so the second is cleared. Each
            // colour entry must therefore have room for two 32-bit words.
            color[1] = 0;
        }
    }
    // With lighting left on, the mesh would be lit again at draw time instead of showing the baked
    // colours.
    if (mesh->GetLitMode())
        mesh->SetLitMode(0);
    // Called after the last write, since the colours were changed through a raw pointer.
    mesh->ColorsChanged();
    return BlockAccess::Done;
}

} // namespace

OXERROR CreatePrecomputeLightingPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Precompute Lighting", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        // PrecomputeLighting reads this parameter by its index 0, so anything declared before it
        // would shift that index.
        prototype.DeclareInParameter("Specular", OXTYPE_BOOL, "FALSE");
        FinishMeshPrototype(prototype, PrecomputeLighting);
    });
}
