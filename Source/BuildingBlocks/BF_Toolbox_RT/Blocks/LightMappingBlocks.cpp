/*
 * Runs two behaviour blocks that rewrite a mesh's texture coordinates every frame from the
 * direction of a light, one of them from a camera's direction too. On stores per-vertex data in
 * the block's local buffer, and each later frame computes from that buffer, so On has to come
 * first. The first block also adds a channel of its own to the mesh, with a generated highlight
 * texture, while the second shifts the coordinates of a channel the mesh already has. Returning
 * ActivateNextFrame keeps a block running; Off ends it with Done.
 */
#include "LightMappingBlocks.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "BlockAccess.h"
#include "CompanionObjects.h"
#include "MeshVertices.h"
#include "NuColor.h"
#include "NuMatrix.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXScene.h"
#include "OXSceneParameterTypes.h"
#include "OXTexture.h"
#include "ToolboxPlugin.h"

namespace {

using toolbox::Strided;
using toolbox::UV;

constexpr uint32_t MappingBehaviorFlags = 0x4040000;
constexpr uint32_t BlendOne = 2;
constexpr int BufferLocal = 0;
constexpr int ConicMapping = 1;

// The values are pin indexes and must follow the order of declaration in DeclareMappingPins.
enum Pins { OnInput = 0, OffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };

NuVector Unit(NuVector vector) { return vector.Normalize(); }

// Clamps to 0..1 and then truncates instead of rounding, so 0.5 gives 127 and only values of 1 or
// more give 255.
uint8_t ColorByte(float value)
{
    if (value <= 0.0f)
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<uint8_t>(value * 255.0f);
}

// Packs alpha into the highest byte, then red, green and blue: Texel(255, 1, 0.5, 0) is
// 0xFFFF7F00. Alpha comes as a finished byte, the colours as floats that ColorByte clamps.
uint32_t Texel(uint8_t alpha, float red, float green, float blue)
{
    return (static_cast<uint32_t>(alpha) << 24) | (static_cast<uint32_t>(ColorByte(red)) << 16) |
           (static_cast<uint32_t>(ColorByte(green)) << 8) | ColorByte(blue);
}

// A material of the block's own look: black ambient and emissive, white
// diffuse and specular, shown and two-sided.
OXMaterial* MakeMaterial(OXBehavior& behavior, const char* name)
{
    OXContext* context = behavior.GetOXContext();
    OXMaterial* material = dynamic_cast<OXMaterial*>(
        context->CreateObject(OXCID_MATERIAL, name, BuildingBlocksShared::CompanionCreationOptions(behavior)));
    if (!material)
        return nullptr;
    material->SetAmbient(NuColor(0, 0, 0, 1));
    material->SetDiffuse(NuColor(1, 1, 1, 1));
    material->SetEmissive(NuColor(0, 0, 0, 1));
    material->SetSpecular(NuColor(1, 1, 1, 1));
    material->Show();
    material->SetTwoSided(1);
    return material;
}

// Returns null both when the object can't be created and when its surface can't; in the second
// case the half-made texture is destroyed first, so the caller has nothing to clean up.
OXTexture* MakeTexture(OXBehavior& behavior, const char* name, int width, int height)
{
    OXContext* context = behavior.GetOXContext();
    OXTexture* texture = dynamic_cast<OXTexture*>(
        context->CreateObject(OXCID_TEXTURE, name, BuildingBlocksShared::CompanionCreationOptions(behavior)));
    if (texture && !texture->Create(width, height, 32)) {
        context->DestroyObject(texture);
        return nullptr;
    }
    return texture;
}

// Null arguments are skipped, so a failure path can pass a texture that was never made along with
// the material that was.
void Destroy(OXContext* context, OXObject* first, OXObject* second = nullptr)
{
    if (first)
        context->DestroyObject(first);
    if (second)
        context->DestroyObject(second);
}

// The channel added at the end of the mesh's channels for the material, or
// -1 (nothing left behind) when the mesh refuses it or puts it elsewhere.
int AddLastChannel(OXMesh& mesh, OXMaterial& material)
{
    const int before = mesh.GetChannelCount();
    const int channel = mesh.AddChannel(&material, 1);
    if (channel < 0)
        return -1;
    // The frame code and the reset callback find the channel as the mesh's last one and store no
    // index, so a channel placed anywhere else is of no use to them and is taken off again.
    if (channel != before) {
        mesh.RemoveChannel(channel);
        return -1;
    }
    return channel;
}

// Copies the texels as one unbroken run, so the vector must hold no more than the surface's width
// times height. False means the surface gave no pointer and nothing was written.
bool WriteTexels(OXTexture& texture, const std::vector<uint32_t>& texels)
{
    auto* pixels = reinterpret_cast<uint32_t*>(texture.LockSurfacePtr());
    if (!pixels)
        return false;
    std::copy(texels.begin(), texels.end(), pixels);
    texture.ReleaseSurfacePtr();
    return true;
}

// --- "BF_AnisoMapping"

enum AnisoInputs { AnisoLight = 0, AnisoCamera, AnisoTextureSize, AnisoColor, AnisoMetal, AnisoMapping, AnisoSize };
constexpr const char* AnisoMaterialName = "Mat AnisoMap";
constexpr const char* AnisoTextureName = "Tex AnisoMap";

// The (a, b) pair of every vertex from its normal.
std::vector<float> AnisoPairs(OXMesh& mesh, OX3dEntity& target, int mapping, float size)
{
    const NuMatrix& world = target.GetWorldMatrix();
    // The length of row 1 of the world matrix stands for the target's scale. A zero or NaN length
    // fails the test below and becomes 1, which keeps the later division finite.
    float scale = NuVector(world.Data[1][0], world.Data[1][1], world.Data[1][2]).Magnitude();
    if (!(scale > 0.0f))
        scale = 1.0f;
    const Strided<NuVector> normals = toolbox::NormalsOf(mesh);
    std::vector<float> pairs(static_cast<size_t>(normals.Count) * 2, 0.0f);
    for (int index = 0; index < normals.Count; ++index) {
        const NuVector normal = normals[index];
        const float length = normal.Magnitude();
        float a = 0.0f;
        float b = 0.0f;
        if (mapping == ConicMapping) {
            // A normal shorter than 0.01 has no dependable direction, so its pair stays (0, 0) and
            // the vertex ends up at coordinate (0, 0).
            if (length >= 0.01f) {
                // The normal's x, between 0 and 1 once made absolute, is used directly as an angle
                // in radians. With size 1, x = 0 gives the pair (1, 0), which follows the camera
                // alone, and x = 1 gives about (0.54, 0.84), which leans towards the light.
                const float angle = std::fabs(Unit(normal).x);
                a = std::cos(angle) * size;
                b = std::sin(angle) * size;
            }
        } else {
            // Every other mapping weighs light and camera equally: a unit normal on a target of
            // scale 2 with size 1 gives (0.5, 0.5).
            a = b = length / scale * size;
        }
        pairs[static_cast<size_t>(index) * 2] = a;
        pairs[static_cast<size_t>(index) * 2 + 1] = b;
    }
    return pairs;
}

// Builds the material, texture, channel and saved pairs for one On. ActivateNextFrame is returned
// only when all of it succeeded; each failure destroys what was made so far and returns a code the
// caller hands straight on.
int SetUpAniso(BlockAccess& block, OX3dEntity& target, OXMesh& mesh)
{
    OXBehavior& behavior = block.Behavior();
    OXContext* context = block.Context();
    block.Switch(OnInput, ExitOnOutput);
    // AnisoHighlightTexels applies the same minimum of 2. Clamping here too keeps the texture as
    // large as the size * size texels copied into it.
    const int size = std::max(block.Input(AnisoTextureSize, 128), 2);
    const NuColor color = block.Input(AnisoColor, NuColor(1, 1, 1, 0.5f));
    const bool metal = block.BoolInput(AnisoMetal, false);
    const int mapping = block.Input(AnisoMapping, ConicMapping);
    const float scale = block.Input(AnisoSize, 1.0f);

    OXMaterial* material = MakeMaterial(behavior, AnisoMaterialName);
    if (!material)
        return BlockAccess::Done;
    OXTexture* texture = MakeTexture(behavior, AnisoTextureName, size, size);
    if (!texture || !WriteTexels(*texture, AnisoHighlightTexels(size, color.r, color.g, color.b, color.a, metal))) {
        Destroy(context, texture, material);
        return BlockAccess::Done;
    }
    material->SetTexture0(texture);
    const int channel = AddLastChannel(mesh, *material);
    if (channel < 0) {
        Destroy(context, texture, material);
        return BlockAccess::ParameterError;
    }
    // One for both source and destination adds the texture to what is already drawn, so its black
    // texels leave the surface as it was.
    mesh.SetChannelSourceBlend(channel, BlendOne);
    mesh.SetChannelDestBlend(channel, BlendOne);
    if (OXScene* scene = context->GetCurrentScene()) {
        scene->AddObjectToScene(texture);
        scene->AddObjectToScene(material);
    }
    // The pairs are computed once here, so later changes to the normals, the target's scale, the
    // mapping or the size input have no effect until the next On.
    const std::vector<float> pairs = AnisoPairs(mesh, target, mapping, scale);
    behavior.SetLocalParameterValue(BufferLocal, pairs.data(), static_cast<int>(pairs.size() * sizeof(float)));
    return BlockAccess::ActivateNextFrame;
}

int RunAnisoMapping(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Off is handled before the target and inputs are looked at, so the block can be stopped even
    // when they are missing. The added channel stays on the mesh; the reset callback is what
    // removes it.
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        return BlockAccess::Done;
    }
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    OX3dEntity* light = block.EntityInput(AnisoLight);
    OX3dEntity* camera = block.EntityInput(AnisoCamera);
    if (!light || !camera)
        return BlockAccess::ParameterError;
    OXMesh* mesh = target->GetCurrentMesh();
    if (!mesh)
        return BlockAccess::Done;
    if (block.IsActive(OnInput)) {
        // A completed setup falls through, so the coordinates are already computed in the frame of
        // the On.
        const int setUp = SetUpAniso(block, *target, *mesh);
        if (setUp != BlockAccess::ActivateNextFrame)
            return setUp;
    }
    NuVector lightPosition;
    NuVector cameraPosition;
    // Both positions are taken relative to the target, because the vertex positions they are
    // compared with are in the target's own space.
    light->GetPosition(&lightPosition, target);
    camera->GetPosition(&cameraPosition, target);
    const int channel = mesh->GetChannelCount() - 1;
    if (channel < 0)
        return BlockAccess::Done;
    const Strided<UV> uvs = toolbox::CoordinatesOf(*mesh, channel);
    const std::vector<float> pairs = toolbox::SavedFloats(*context.Behavior, BufferLocal, 2);
    if (!uvs || pairs.empty())
        return BlockAccess::Done;
    const Strided<NuVector> positions = toolbox::PositionsOf(*mesh);
    // The smallest of the three counts bounds the loop, so a mesh whose vertex count has changed
    // since On is not read or written past the end.
    const int count = std::min({ uvs.Count, positions.Count, static_cast<int>(pairs.size() / 2) });
    for (int index = 0; index < count; ++index) {
        const NuVector& position = positions[index];
        const NuVector toLight = Unit(lightPosition - position);
        const NuVector toCamera = Unit(cameraPosition - position);
        const float a = pairs[static_cast<size_t>(index) * 2];
        const float b = pairs[static_cast<size_t>(index) * 2 + 1];
        // Blends the x and y of the two unit directions by the saved pair; z is dropped. With the
        // pair (0.54, 0.84) and both directions along +x, the result is u = 1.38, v = 0, so
        // coordinates can leave 0..1.
        uvs[index] = UV{ b * toLight.x + a * toCamera.x, b * toLight.y + a * toCamera.y };
    }
    mesh->UVsChanged();
    return BlockAccess::ActivateNextFrame;
}

// Reset takes away the last channel when it is one this kind of block made.
int AnisoMappingCallback(const OXBehaviorContext& context)
{
    // The prototype registers this callback for all messages, so everything but reset has to be
    // turned away here.
    if (context.CallbackMessage != OXCB_RESET)
        return 0;
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    OXMesh* mesh = target->GetCurrentMesh();
    const int channel = mesh ? mesh->GetChannelCount() - 1 : -1;
    OXMaterial* material = channel >= 0 ? mesh->GetChannelMaterial(channel) : nullptr;
    if (!material || !material->GetName() || std::string_view(material->GetName()) != AnisoMaterialName)
        return 0;
    mesh->RemoveChannel(channel);
    // The texture is reachable only through the material, so it must be fetched before the
    // material is destroyed.
    OXTexture* texture = material->GetTexture(0);
    Destroy(block.Context(), texture, material);
    return 0;
}

// --- "BF_BumpMap"

enum BumpInputs { BumpChannel = 0, BumpLight, BumpFactor };

// Shifts each face corner's coordinates along its two edges by how far those edges point at the
// light. Each frame starts from the coordinates saved at On, not from the current ones, so the
// shifts don't add up over time.
int RunBumpMap(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        return BlockAccess::Done;
    }
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    const int channel = block.Input(BumpChannel, 0);
    OX3dEntity* light = block.EntityInput(BumpLight);
    const float emboss = block.Input(BumpFactor, 0.02f);
    if (!light)
        return BlockAccess::ParameterError;
    NuVector lightPosition;
    light->GetPosition(&lightPosition, target);
    OXMesh* mesh = target->GetCurrentMesh();
    if (!mesh)
        return BlockAccess::Done;
    const Strided<UV> uvs = toolbox::CoordinatesOf(*mesh, channel);
    // On is taken only after the target, light and mesh have been found; the copy made here is the
    // base for all later frames.
    if (block.Take(OnInput)) {
        block.Fire(ExitOnOutput);
        std::vector<UV> saved(static_cast<size_t>(std::max(uvs.Count, 0)));
        for (int index = 0; index < uvs.Count; ++index)
            saved[static_cast<size_t>(index)] = uvs[index];
        context.Behavior->SetLocalParameterValue(BufferLocal, saved.data(),
                                                 static_cast<int>(saved.size() * sizeof(UV)));
    }
    const Strided<NuVector> positions = toolbox::PositionsOf(*mesh);
    const std::vector<float> saved = toolbox::SavedFloats(*context.Behavior, BufferLocal, 2);
    if (!uvs || !positions)
        return BlockAccess::Done;
    const int usable = std::min({ uvs.Count, positions.Count, static_cast<int>(saved.size() / 2) });
    const int faces = mesh->GetFaceCount();
    for (int face = 0; face < faces; ++face) {
        int corners[3];
        mesh->GetFaceVertexIndex(face, &corners[0], &corners[1], &corners[2]);
        // Skips a face with a corner outside the positions, the coordinates or the saved copy,
        // since all three are indexed by it below.
        if (*std::min_element(corners, corners + 3) < 0 || *std::max_element(corners, corners + 3) >= usable)
            continue;
        for (int corner = 0; corner < 3; ++corner) {
            const int vertex = corners[corner];
            const NuVector& at = positions[vertex];
            // The edges run to the next two corners in turn: from corner 1 they go to corners 2
            // and 0. The first drives u, the second v.
            const NuVector first = positions[corners[(corner + 1) % 3]] - at;
            const NuVector second = positions[corners[(corner + 2) % 3]] - at;
            float u = saved[static_cast<size_t>(vertex) * 2];
            float v = saved[static_cast<size_t>(vertex) * 2 + 1];
            const float firstLength = first.Magnitude();
            const float secondLength = second.Magnitude();
            // A corner on a collapsed edge has no direction to shift along.
            if (firstLength > 0.0f && secondLength > 0.0f) {
                const NuVector toLight = Unit(lightPosition - at);
                // The dot product of two unit vectors lies in -1..1, so the factor is the largest
                // shift: at 0.02, an edge pointing straight at the light adds 0.02, one at right
                // angles adds nothing and one pointing away subtracts 0.02.
                u += emboss * (first * (1.0f / firstLength)).Dot(toLight);
                v += emboss * (second * (1.0f / secondLength)).Dot(toLight);
            }
            // A vertex shared by several faces is written once for each, and the last face in
            // order decides its value. On a collapsed edge this writes back the saved coordinates
            // unchanged.
            mesh->SetVertexTextureCoordinates(vertex, u, v, channel);
        }
    }
    mesh->UVsChanged();
    return BlockAccess::ActivateNextFrame;
}

void DeclareMappingPins(OXBehaviorPrototype& prototype)
{
    prototype.DeclareInput("On");
    prototype.DeclareInput("Off");
    prototype.DeclareOutput("Exit On");
    prototype.DeclareOutput("Exit Off");
}

} // namespace

// Fills a square, row by row, with a dim body colour plus a sharp highlight along the diagonal x =
// y. Colours are multiplied by the given alpha, while the texels' own alpha is 255.
std::vector<uint32_t> AnisoHighlightTexels(int size, float red, float green, float blue, float alpha, bool metal)
{
    // The steps below divide by size - 1, so at least two texels a side are needed.
    size = std::max(size, 2);
    std::vector<uint32_t> texels(static_cast<size_t>(size) * static_cast<size_t>(size));
    const float last = static_cast<float>(size - 1);
    for (int x = 0; x < size; ++x) {
        // t runs from 1 in the first column to -1 in the last, and w below from -1 to 1 over the
        // rows; s and h are the matching sines when t and w are read as cosines.
        const float t = 1.0f - 2.0f * static_cast<float>(x) / last;
        const float s = std::sqrt(std::max(1.0f - t * t, 0.0f));
        for (int y = 0; y < size; ++y) {
            const float w = 2.0f * static_cast<float>(y) / last - 1.0f;
            const float h = std::sqrt(std::max(1.0f - w * w, 0.0f));
            // On the diagonal w equals -t, so k is s * s + t * t = 1, its peak. The power of 40
            // makes the fall-off steep: k = 0.9 leaves only about 0.012 of the 0.8.
            const float k = h * s - w * t;
            const float highlight = 0.8f * std::pow(std::max(k, 0.0f), 40.0f);
            const auto channel = [&](float c) {
                // Metal tints the highlight with the colour; otherwise it is white. For white at
                // alpha 0.5, the centre of a 3 by 3 texture gives (0.2 + 0.8) * 0.5 = 0.5, stored
                // as 127.
                return std::clamp((c * s * 0.2f + (metal ? c : 1.0f) * highlight) * alpha, 0.0f, 1.0f);
            };
            texels[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] =
                Texel(255, channel(red), channel(green), channel(blue));
        }
    }
    return texels;
}

OXERROR CreateAnisoMappingPrototype(OXBehaviorPrototype** result)
{
    // The parameters are read by index, so this order must match AnisoInputs, and the buffer must
    // stay the first local parameter, which BufferLocal refers to.
    return MakeBlockPrototype(result, "BF_AnisoMapping", [](OXBehaviorPrototype& prototype) {
        DeclareMappingPins(prototype);
        prototype.DeclareInParameter("Light", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Camera", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Texture Size", OXTYPE_INT, "128");
        prototype.DeclareInParameter("Color", OXTYPE_COLOR, "255,255,255,128");
        prototype.DeclareInParameter("Metal", OXTYPE_BOOL, "false");
        prototype.DeclareInParameter("Mapping", BF_MAPPING_ENUM_GUID, "1");
        prototype.DeclareInParameter("Size", OXTYPE_FLOAT, "1.0");
        prototype.DeclareLocalParameter("", OXTYPE_BUFFER);
        prototype.SetBehaviorFlags(MappingBehaviorFlags);
        prototype.SetFunction(RunAnisoMapping);
        prototype.SetBehaviorCallbackFct(AnisoMappingCallback, AllCallbackMessages);
    });
}

OXERROR CreateBumpMapPrototype(OXBehaviorPrototype** result)
{
    // Here the order of the parameters must match BumpInputs. No callback is set, as this block
    // creates no objects that a reset would have to remove.
    return MakeBlockPrototype(result, "BF_BumpMap", [](OXBehaviorPrototype& prototype) {
        DeclareMappingPins(prototype);
        prototype.DeclareInParameter("MatChannel", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Light", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Emboss-Factor", OXTYPE_FLOAT, "0.02");
        prototype.DeclareLocalParameter("", OXTYPE_BUFFER);
        prototype.SetBehaviorFlags(MappingBehaviorFlags);
        prototype.SetFunction(RunBumpMap);
    });
}
