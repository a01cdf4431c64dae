// "BF_CelShading": a 16-texel ramp in a channel added over the object's own
// colour, looked up every frame by the angle between each vertex's smoothed
// normal and the light; optionally the mesh drawn once more without depth
// comparison before the object.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "BlockAccess.h"
#include "CompanionObjects.h"
#include "LightMappingBlocks.h"
#include "MeshVertices.h"
#include "NuColor.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXRasterizerEnums.h"
#include "OXRenderContext.h"
#include "OXTexture.h"

namespace {

using toolbox::Strided;
using toolbox::UV;

constexpr OXGUID LightType(0x4B6D412F, 0x5D1E1416);
constexpr uint32_t CelBehaviorFlags = 0x4040000;
// These three numbers are written straight into the render and channel states, so they must keep
// the values of the rasterizer's own enums.
constexpr uint32_t BlendSourceColor = 3;
constexpr uint32_t BlendOne = 2;
constexpr uint32_t CompareAlways = 8;
constexpr int RampTexels = 16;
constexpr int NormalsLocal = 0;
constexpr const char* CelMaterialName = "Mat CEL-Shading";
constexpr const char* CelTextureName = "Tex CEL-Shading";

// Pin and parameter numbers follow the order of the declarations in CreateCelShadingPrototype.
enum Pins { OnInput = 0, OffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };
enum Inputs { LightInput = 0, ColorInput, OutlineInput };

// Clamps before converting, since a float outside the byte's range has no defined conversion; the
// fraction is cut off, so 0.5 gives 127.
uint8_t ColorByte(float value)
{
    if (value <= 0.0f)
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<uint8_t>(value * 255.0f);
}

// Positions compared exactly: both zeros are one key, as == has them.
struct PositionKey
{
    uint32_t Bits[3];
    bool operator==(const PositionKey& other) const { return std::memcmp(Bits, other.Bits, sizeof(Bits)) == 0; }
};

struct PositionHash
{
    // Hashes the same bits that equality compares, so equal keys land in the same bucket; changing
    // one without the other would split shared corners.
    size_t operator()(const PositionKey& key) const
    {
        return (static_cast<size_t>(key.Bits[0]) * 73856093u) ^ (static_cast<size_t>(key.Bits[1]) * 19349663u) ^
               (static_cast<size_t>(key.Bits[2]) * 83492791u);
    }
};

PositionKey KeyOf(const NuVector& position)
{
    PositionKey key;
    // Adding positive zero turns -0 into +0, whose bits differ although the values are equal.
    // Without it, vertices on either side of a mirrored seam could miss each other.
    const float coordinates[3] = { position.x + 0.0f, position.y + 0.0f, position.z + 0.0f };
    std::memcpy(key.Bits, coordinates, sizeof(key.Bits));
    return key;
}

// A NaN coordinate equals nothing, itself included, yet its bits could still match as a key. Such
// vertices are kept out of the sums and end with a zero normal.
bool Comparable(const NuVector& position)
{
    return !std::isnan(position.x) && !std::isnan(position.y) && !std::isnan(position.z);
}

// Each vertex gets the sum of the normals of the faces that touch its
// place, each face once, made unit length when it has a length.
std::vector<float> SmoothedNormals(OXMesh& mesh)
{
    const Strided<NuVector> positions = toolbox::PositionsOf(mesh);
    // Vertices are grouped by place rather than by index, so those duplicated for texture seams or
    // hard edges share one normal and the shading bands do not break there.
    std::unordered_map<PositionKey, NuVector, PositionHash> sums;
    const int faces = mesh.GetFaceCount();
    for (int face = 0; face < faces; ++face) {
        int corners[3];
        mesh.GetFaceVertexIndex(face, &corners[0], &corners[1], &corners[2]);
        const NuVector* normal = mesh.GetFaceNormal(face);
        if (!normal)
            continue;
        // A collapsed face may have two corners in one place; remembering the places already
        // served keeps its normal from counting twice there.
        PositionKey seen[3];
        int seenCount = 0;
        for (int corner : corners) {
            if (corner < 0 || corner >= positions.Count || !Comparable(positions[corner]))
                continue;
            const PositionKey key = KeyOf(positions[corner]);
            if (std::find(seen, seen + seenCount, key) != seen + seenCount)
                continue;
            seen[seenCount++] = key;
            sums[key] += *normal;
        }
    }
    // Three floats per vertex in vertex order, starting at zero, which is what a vertex touched by
    // no usable face keeps.
    std::vector<float> normals(static_cast<size_t>(positions.Count) * 3, 0.0f);
    for (int vertex = 0; vertex < positions.Count; ++vertex) {
        if (!Comparable(positions[vertex]))
            continue;
        const auto found = sums.find(KeyOf(positions[vertex]));
        if (found == sums.end())
            continue;
        NuVector sum = found->second;
        const float length = sum.Magnitude();
        // At a cube corner the three face normals add up to (1, 1, 1), length 1.732, and become
        // about 0.577 in each component. Opposite normals that cancel stay zero instead of being
        // divided by zero.
        if (length > 0.0f)
            sum = sum * (1.0f / length);
        std::memcpy(&normals[static_cast<size_t>(vertex) * 3], &sum.x, 3 * sizeof(float));
    }
    return normals;
}

// Packs the block's ID, not its address, so the render callback can look the block up again and
// find out that it is gone. Adding and removing the callback must pass this same value.
void* OutlineArgument(const OXBehavior& behavior)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(behavior.GetID()));
}

} // namespace

// Runs before the entity itself is drawn. It recovers the block from the ID in the argument and
// draws nothing if the block no longer exists or now targets another entity.
void DrawCelOutline(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    OX3dEntity* entity = object ? OX3dEntity::Cast(object) : nullptr;
    if (!renderContext || !entity)
        return;
    OXContext* context = entity->GetOXContext();
    const OX_ID id = static_cast<OX_ID>(reinterpret_cast<uintptr_t>(argument));
    OXBehavior* behavior = context ? OXBehavior::Cast(context->GetObjectA(id)) : nullptr;
    if (!behavior || behavior->GetTarget() != entity)
        return;
    // Saved here and put back after the mesh is drawn, so that the object's own pass and later
    // draws keep their depth comparison.
    const uint32_t compare = renderContext->GetState(NU_RS_ZFUNC);
    renderContext->SetState(NU_RS_ZFUNC, CompareAlways);
    if (OXMesh* mesh = entity->GetCurrentMesh())
        mesh->Render(renderContext, entity);
    renderContext->SetState(NU_RS_ZFUNC, compare);
}

namespace {

void Destroy(OXContext* context, OXObject* object)
{
    if (object)
        context->DestroyObject(object);
}

// Builds the ramp texture and its material, adds them to the mesh as a new channel, and stores the
// smoothed normals for the per-frame part. ActivateNextFrame means success here; any other result
// ends the caller's run.
int SetUpCelShading(BlockAccess& block, OX3dEntity& target, OXMesh& mesh, const NuColor& color)
{
    OXBehavior& behavior = block.Behavior();
    OXContext* context = block.Context();
    block.Switch(OnInput, ExitOnOutput);
    const OX_OBJECTCREATION_OPTIONS options = BuildingBlocksShared::CompanionCreationOptions(behavior);
    OXMaterial* material = dynamic_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, CelMaterialName, options));
    OXTexture* texture = dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, CelTextureName, options));
    // A failed creation or a wrong type leaves a null pointer, and the test stops before calling
    // Create on it. Either object may exist alone at this point, which is why Destroy accepts
    // null.
    if (!material || !texture || !texture->Create(RampTexels, 1, 32)) {
        Destroy(context, texture);
        Destroy(context, material);
        return BlockAccess::ParameterError;
    }
    material->SetAmbient(NuColor(0, 0, 0, 1));
    material->SetDiffuse(NuColor(1, 1, 1, 1));
    material->SetEmissive(NuColor(0, 0, 0, 1));
    material->SetSpecular(NuColor(1, 1, 1, 1));
    material->Show();
    material->SetTwoSided(1);
    const std::vector<uint32_t> ramp = CelShadingRamp(color.r, color.g, color.b);
    for (int texel = 0; texel < RampTexels; ++texel)
        texture->SetPixel(texel, 0, ramp[static_cast<size_t>(texel)]);
    material->SetTexture0(texture);
    const int before = mesh.GetChannelCount();
    const int channel = mesh.AddChannel(material, 1);
    // The new channel must have been appended, because the per-frame code finds it as the last
    // one.
    if (channel != before)
        return BlockAccess::ParameterError;
    // The channel's colour is multiplied by itself and added to what is already drawn: 0.5 adds
    // 0.25, and black adds nothing.
    mesh.SetChannelSourceBlend(channel, BlendSourceColor);
    mesh.SetChannelDestBlend(channel, BlendOne);
    // Computed once per "On", not per frame: vertices moved later are lit from their new places
    // but with these normals.
    const std::vector<float> normals = SmoothedNormals(mesh);
    behavior.SetLocalParameterValue(NormalsLocal, normals.data(), static_cast<int>(normals.size() * sizeof(float)));
    if (block.BoolInput(OutlineInput, false)) {
        // One registration per block: a second "On" does not draw it twice.
        target.RemovePreRenderCallback(DrawCelOutline, OutlineArgument(behavior));
        target.AddPreRenderCallback(DrawCelOutline, OutlineArgument(behavior), 0);
    }
    return BlockAccess::ActivateNextFrame;
}

int RunCelShading(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    OX3dEntity* light = block.EntityInput(LightInput);
    const NuColor color = block.Input(ColorInput, NuColor(1, 1, 1, 0.5f));
    if (!light)
        return BlockAccess::ParameterError;
    NuVector lightPosition;
    // Asked for relative to the target, which puts the light in the same space as the mesh's
    // vertices, so they need no transform in the loop below.
    light->GetPosition(&lightPosition, target);
    OXMesh* mesh = target->GetCurrentMesh();
    if (!mesh)
        return BlockAccess::Done;
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        return BlockAccess::Done;
    }
    // Set-up falls through into the lookup below, so the new channel has its coordinates in the
    // same frame it appears.
    if (block.IsActive(OnInput)) {
        const int setUp = SetUpCelShading(block, *target, *mesh, color);
        if (setUp != BlockAccess::ActivateNextFrame)
            return setUp;
    }
    const Strided<UV> uvs = toolbox::CoordinatesOf(*mesh, mesh->GetChannelCount() - 1);
    const Strided<NuVector> positions = toolbox::PositionsOf(*mesh);
    const std::vector<float> normals = toolbox::SavedFloats(*context.Behavior, NormalsLocal, 3);
    // The smallest of the three counts bounds the loop, so a mesh whose vertex count differs from
    // that of the saved normals is not read or written past an end.
    const int count = std::min({ uvs.Count, positions.Count, static_cast<int>(normals.size() / 3) });
    for (int vertex = 0; vertex < count; ++vertex) {
        const float* n = &normals[static_cast<size_t>(vertex) * 3];
        NuVector toLight = lightPosition - positions[vertex];
        toLight.Normalize();
        const float facing = toLight.x * n[0] + toLight.y * n[1] + toLight.z * n[2];
        // The coordinate is 0 where the normal points at the light and 1 at a right angle or
        // beyond. A facing of 0.8 gives 0.2, which is 3.2 texels into the ramp, in the first texel
        // of the middle band.
        uvs[vertex] = UV{ 1.0f - std::max(0.0f, facing), 0.0f };
    }
    // The coordinates were written in place through the strided view, so the mesh has to be told
    // of the change.
    mesh->UVsChanged();
    return BlockAccess::ActivateNextFrame;
}

// The outline registration goes with the block: on Detach, which deleting
// the block or its owner also sends.
int CelShadingCallback(const OXBehaviorContext& context)
{
    // The prototype subscribes to all messages, so the others are turned away here.
    if (context.CallbackMessage != OXCB_DETACH || !context.Behavior)
        return 0;
    if (OX3dEntity* target = BlockAccess(context).Target())
        target->RemovePreRenderCallback(DrawCelOutline, OutlineArgument(*context.Behavior));
    return 0;
}

} // namespace

// Three flat bands: texels 0 to 2, 3 to 7 and 8 to 15 average the colour with 0, 0.5 and 1. A red
// of 1 therefore gives 127, 191 and 255. Red sits in bits 16 to 23, green and blue below it, and
// the top byte stays 0.
std::vector<uint32_t> CelShadingRamp(float red, float green, float blue)
{
    std::vector<uint32_t> ramp(RampTexels);
    for (int texel = 0; texel < RampTexels; ++texel) {
        const float lift = texel < 3 ? 0.0f : (texel < 8 ? 0.5f : 1.0f);
        ramp[static_cast<size_t>(texel)] = (static_cast<uint32_t>(ColorByte((red + lift) / 2)) << 16) |
                                           (static_cast<uint32_t>(ColorByte((green + lift) / 2)) << 8) |
                                           ColorByte((blue + lift) / 2);
    }
    return ramp;
}

OXERROR CreateCelShadingPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_CelShading", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareInParameter("Light", LightType);
        prototype.DeclareInParameter("Color", OXTYPE_COLOR, "255,255,255,128");
        prototype.DeclareInParameter("Outline", OXTYPE_BOOL, "false");
        // The buffer at local index 0, where set-up leaves the smoothed normals for later frames.
        prototype.DeclareLocalParameter("", OXTYPE_BUFFER);
        prototype.SetBehaviorFlags(CelBehaviorFlags);
        prototype.SetFunction(RunCelShading);
        prototype.SetBehaviorCallbackFct(CelShadingCallback, AllCallbackMessages);
    });
}
