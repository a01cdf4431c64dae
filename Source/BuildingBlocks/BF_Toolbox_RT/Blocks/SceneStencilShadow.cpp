/*
 * Draws shadows from light-facing geometry in the stencil buffer. On "On" the block makes a hidden
 * sprite and a material, collects the rim edges of each visible object carrying the attribute, and
 * keeps them in a record per behaviour. Each later frame it refreshes the silhouettes and extruded
 * quads of the casters not marked static and adds a post-render callback. That callback draws all
 * quads twice, counting up and then down in the stencil, and lays the sprite over the pixels whose
 * count is not zero. The run function and the callback share only the record and the block's local
 * parameters, so both must be filled before anything is drawn.
 */
#include "SceneStencilShadow.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "BlockAccess.h"
#include "BlockRecords.h"
#include "CallbackBehavior.h"
#include "CompanionObjects.h"
#include "Nu2DVector.h"
#include "NuColor.h"
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXLight.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXParameterOut.h"
#include "OXRasterizerEnums.h"
#include "OXRasterizerTypes.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"
#include "OXSprite.h"
#include "OXStructHelper.h"
#include "RenderEffectTypes.h"
#include "RenderStateGuard.h"
#include "ToolboxPlugin.h"
#include "XObjectPointerArray.h"

using BuildingBlocksShared::CallbackArgument;
using BuildingBlocksShared::CallbackBehavior;
using BuildingBlocksShared::MakeCompanion;
using BuildingBlocksShared::OwnCompanion;

namespace {

// The values are the declaration order in CreateSceneStencilShadowPrototype, with inputs and
// outputs counted separately. Reordering the declarations there means renumbering here.
enum StencilShadowPins { OnInput = 0, OffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };
enum StencilShadowInputs { LightInput = 0, ShadowColorInput = 1 };
// CastersLocal holds the raw address of the stored record, and SpriteLocal and MaterialLocal hold
// the companions that ReleaseCasters later destroys. These are reached by index, so the order must
// match the local declarations in the prototype.
enum StencilShadowLocals {
    CastersLocal = 0,
    SpriteLocal = 1,
    MaterialLocal = 2,
    LightMatrixLocal = 3,
    ObjectCountLocal = 4
};
// Index of each member in the attribute's struct value, as BuildCasters reads it through Member.
enum ShadowMembers { MeshMember = 0, StaticMember = 1, LengthMember = 2, SelfShadowMember = 3 };
constexpr int PointLight = 1;
constexpr int MinimumStencilBits = 2;
constexpr OX_ATTRIBUT_FLAGS StencilShadowAttributeFlags = static_cast<OX_ATTRIBUT_FLAGS>(0x20);
constexpr const char* StencilShadowAttribute = "StencilShadow";
constexpr const char* SpriteName = "ShadowSprite";
constexpr const char* MaterialName = "ShadowMat";

// Render states in the engine's numbering.
constexpr int ZEnable = 7;
constexpr int ZWriteEnable = 14;
constexpr int CullMode = 22;
constexpr int SpecularEnable = 29;
constexpr int StencilEnable = 52;
constexpr int StencilFail = 53;
constexpr int StencilZFail = 54;
constexpr int StencilPass = 55;
constexpr int StencilFunction = 56;
constexpr int StencilReference = 57;
constexpr int StencilMask = 58;
constexpr int StencilWriteMask = 59;
constexpr int Lighting = 137;
constexpr int ColorWriteEnable = 168;
constexpr uint32_t AllColorChannels = 0xF;
constexpr uint32_t CullClockwise = 2;
constexpr uint32_t CullCounterClockwise = 3;
constexpr uint32_t StencilKeep = 1;
constexpr uint32_t StencilIncrement = 7;
constexpr uint32_t StencilDecrement = 8;
constexpr uint32_t StencilNotEqual = 6;
constexpr uint32_t StencilAlways = 8;

using CasterRecords = BlockRecords<StencilShadowCasters>;
constexpr OXGUID CasterRecordsGuid(0x4DCF4CA1, 0x474E25ED);

// With create false a missing store gives null, so lookups and releases do not bring one into
// being. Only the "On" branch of RunSceneStencilShadow passes true.
CasterRecords* RecordsOf(OXContext* context, bool create)
{
    return CasterRecords::Of(context, CasterRecordsGuid, "BF_SceneStencilShadow Casters", create);
}

// Exact positions, with the two zeros one key; a position holding a NaN
// equals no other.
struct PositionKey
{
    uint32_t Bits[3];
    bool operator==(const PositionKey&) const = default;
};
struct PositionKeyHash
{
    size_t operator()(const PositionKey& key) const
    {
        return std::hash<uint64_t>()((static_cast<uint64_t>(key.Bits[0]) << 32 | key.Bits[1]) ^
                                     (static_cast<uint64_t>(key.Bits[2]) * 0x9E3779B97F4A7C15ull));
    }
};

// Negative and positive zero compare equal but differ in their bits, so without this step two
// vertices at the same place could get different keys and the seam between them would count as a
// rim.
uint32_t FloatKey(float value) { return value == 0.0f ? 0u : std::bit_cast<uint32_t>(value); }

// One id per distinct position.
std::vector<uint32_t> WeldPositions(const std::vector<NuVector>& positions)
{
    // Ids are handed out densely in order of first appearance: positions A, B, A give 0, 1, 0.
    std::unordered_map<PositionKey, uint32_t, PositionKeyHash> ids;
    ids.reserve(positions.size());
    std::vector<uint32_t> welded(positions.size());
    uint32_t next = 0;
    for (size_t vertex = 0; vertex < positions.size(); ++vertex) {
        const NuVector& p = positions[vertex];
        // Only a NaN differs from itself. Such a vertex takes a fresh id without entering the map,
        // because its bit pattern could otherwise match that of another NaN.
        if (p.x != p.x || p.y != p.y || p.z != p.z) {
            welded[vertex] = next++;
            continue;
        }
        const PositionKey key{ { FloatKey(p.x), FloatKey(p.y), FloatKey(p.z) } };
        // emplace leaves an existing entry alone, so found->second is the earlier id for a
        // repeated position, and next moves on only when the key was new.
        const auto [found, added] = ids.emplace(key, next);
        welded[vertex] = found->second;
        if (added)
            ++next;
    }
    return welded;
}

// The smaller id goes into the upper half, so the direction of an edge does not matter: (5, 2) and
// (2, 5) both give 2 in the upper and 5 in the lower 32 bits.
uint64_t PairKey(uint32_t a, uint32_t b)
{
    return a < b ? static_cast<uint64_t>(a) << 32 | b : static_cast<uint64_t>(b) << 32 | a;
}

} // namespace

// Keeps the edges that belong to a single face. Faces 0,1,2 and 2,1,3 share the pair 1-2, which
// has two holders and is dropped, leaving {0,1}, {2,0}, {1,3} and {3,2} in the direction the faces
// run. Sharing is judged by position, but the result holds the mesh's own vertex indices, since
// normals and positions are later looked up with them. An index outside positions gives an empty
// list.
std::vector<ShadowEdge> CollectBoundaryEdges(const std::vector<NuVector>& positions,
                                             const std::vector<uint32_t>& triangles)
{
    const size_t faces = triangles.size() / 3;
    std::vector<ShadowEdge> edges;
    edges.reserve(faces * 3);
    for (const uint32_t index : triangles)
        if (index >= positions.size())
            return edges;
    const std::vector<uint32_t> welded = WeldPositions(positions);
    // How many faces hold both positions of a pair (a position paired with
    // itself: how many hold it).
    std::unordered_map<uint64_t, uint32_t> holders;
    // A face with three distinct positions adds six pairs: three edges and each position with
    // itself.
    holders.reserve(faces * 6);
    for (size_t face = 0; face < faces; ++face) {
        uint32_t ids[3] = { welded[triangles[face * 3]], welded[triangles[face * 3 + 1]],
                            welded[triangles[face * 3 + 2]] };
        // Sorting puts equal ids side by side so that unique can remove them. A face that uses one
        // position twice then counts once per pair and does not look like two holders.
        std::sort(ids, ids + 3);
        const uint32_t* last = std::unique(ids, ids + 3);
        for (const uint32_t* first = ids; first != last; ++first)
            for (const uint32_t* second = first; second != last; ++second)
                ++holders[PairKey(*first, *second)];
    }
    std::unordered_set<uint64_t> listed;
    listed.reserve(faces);
    for (size_t face = 0; face < faces; ++face) {
        const uint32_t* corner = &triangles[face * 3];
        for (int side = 0; side < 3; ++side) {
            const uint32_t u = corner[side];
            const uint32_t v = corner[(side + 1) % 3];
            // The face itself is one holder.
            if (holders[PairKey(welded[u], welded[v])] > 1)
                continue;
            // Keyed by vertex indices, not welded ids. Two faces with the same index pair already
            // have more than one holder, so this catches repeats inside one face: corners 0,1,0
            // give the side 0-1 and then 1-0, and only the first is kept.
            if (listed.insert(PairKey(u, v)).second)
                edges.push_back({ u, v });
        }
    }
    return edges;
}

// Picks the edges whose first vertex has a normal pointing away from the light; the second
// vertex's normal is not consulted. The ends are swapped on the way out, which sets the winding of
// the quads in DrawVolume and so which of the two stencil passes draws them. A zero light vector
// gives a dot product of zero and therefore no silhouette.
void SelectSilhouette(const std::vector<ShadowEdge>& edges, const std::vector<NuVector>& normals,
                      const NuVector& towardsLight, std::vector<ShadowEdge>& silhouette)
{
    silhouette.clear();
    for (const ShadowEdge& edge : edges)
        if (edge.First < normals.size() && normals[edge.First].Dot(towardsLight) < 0.0f)
            silhouette.push_back({ edge.Second, edge.First });
}

// Writes four vertices per edge: both ends, then both ends moved by length. For a point light,
// light is a position and each vertex moves along its own ray: with the light at (0,10,0), length
// 100 and a vertex at (0,4,0), the far vertex is (0,-96,0). Otherwise light is the direction of
// travel and is used as it is, so it should arrive normalized. Each index in silhouette must lie
// inside positions.
void ExtrudeSilhouette(const std::vector<ShadowEdge>& silhouette, const std::vector<NuVector>& positions,
                       bool pointLight, const NuVector& light, float length, std::vector<NuVector>& volume)
{
    volume.resize(silhouette.size() * 4);
    auto away = [&](const NuVector& point) {
        if (!pointLight)
            return light;
        NuVector direction = point - light;
        // A vertex exactly at the light has no direction; it stays where it is instead of being
        // divided by a zero length.
        return direction.SquareMagnitude() > 0.0f ? direction.Normalize() : direction;
    };
    for (size_t pair = 0; pair < silhouette.size(); ++pair) {
        const NuVector& a = positions[silhouette[pair].First];
        const NuVector& b = positions[silhouette[pair].Second];
        volume[pair * 4] = a;
        volume[pair * 4 + 1] = b;
        // Away from the light: a volume towards it would darken what lies
        // between the caster and the light, never the caster's shadow.
        volume[pair * 4 + 2] = a + away(a) * length;
        volume[pair * 4 + 3] = b + away(b) * length;
    }
}

namespace {

std::vector<NuVector> MeshPositions(OXMesh& mesh)
{
    // A negative count would turn into a huge size_t, so it is raised to zero first.
    std::vector<NuVector> positions(static_cast<size_t>(std::max(mesh.GetVertexCount(), 0)));
    for (size_t vertex = 0; vertex < positions.size(); ++vertex)
        mesh.GetVertexPosition(static_cast<int>(vertex), &positions[vertex]);
    return positions;
}

std::vector<NuVector> MeshNormals(OXMesh& mesh)
{
    std::vector<NuVector> normals(static_cast<size_t>(std::max(mesh.GetVertexCount(), 0)));
    for (size_t vertex = 0; vertex < normals.size(); ++vertex)
        mesh.GetVertexNormal(static_cast<int>(vertex), &normals[vertex]);
    return normals;
}

std::vector<uint32_t> MeshTriangles(OXMesh& mesh)
{
    std::vector<uint32_t> triangles;
    const int faces = mesh.GetFaceCount();
    triangles.reserve(static_cast<size_t>(std::max(faces, 0)) * 3);
    for (int face = 0; face < faces; ++face) {
        int a = 0;
        int b = 0;
        int c = 0;
        mesh.GetFaceVertexIndex(face, &a, &b, &c);
        triangles.insert(triangles.end(),
                         { static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c) });
    }
    return triangles;
}

// The fallback doubles as the read buffer, so it is what comes back when the read writes nothing.
// T must have the size of the stored member: the flags are read as int for that reason, not as
// bool.
template <class T>
T Member(OXStructHelper& members, int index, T fallback)
{
    ReadParameterValue(members.GetMember(index), &fallback, static_cast<int>(sizeof(T)));
    return fallback;
}

void Print(OXContext* context, const char* text, bool beep)
{
    if (context)
        context->OutputToConsole(text, beep ? 1 : 0);
}

// Runs on each attach and load, so an attribute type that already exists is left untouched. The
// default text agrees with the fallbacks BuildCasters uses for mesh, static flag and length.
void RegisterStencilShadowAttribute(OXContext& context)
{
    OXAttributeManager* attributes = context.GetAttributeManager();
    if (!attributes || attributes->GetAttributeTypeByName(StencilShadowAttribute) != -1)
        return;
    const int type = attributes->RegisterNewAttributeType(StencilShadowAttribute, BF_SHADOW_STRUCT_GUID, OXCID_3DENTITY,
                                                          StencilShadowAttributeFlags);
    if (type < 0)
        return;
    attributes->SetAttributeCategory(type, "Visuals FX");
    attributes->SetAttributeDefaultValue(type, "0;TRUE;100.0f");
}

// The local's object is passed through OwnCompanion by id, class and name instead of being used
// directly. ReleaseCasters destroys what comes back, so this lookup decides what may be deleted.
// An empty local gives null.
OX2dEntity* ShadowSprite(OXBehavior& behavior)
{
    OXObject* held = behavior.GetLocalParameterObject(SpriteLocal);
    return OX2dEntity::Cast(held ? OwnCompanion(behavior, held->GetID(), OXCID_SPRITE, SpriteName) : nullptr);
}

OXMaterial* ShadowMaterial(OXBehavior& behavior)
{
    OXObject* held = behavior.GetLocalParameterObject(MaterialLocal);
    return AsMaterial(held ? OwnCompanion(behavior, held->GetID(), OXCID_MATERIAL, MaterialName) : nullptr);
}

// Frees the casters and destroys the sprite and the material.
void ReleaseCasters(OXBehavior& behavior, OXContext& context)
{
    if (CasterRecords* records = RecordsOf(&context, false))
        records->Forget(behavior);
    // The local pointed into the record that has just been forgotten, so it must not keep that
    // address.
    void* none = nullptr;
    behavior.SetLocalParameterValue(CastersLocal, &none, static_cast<int>(sizeof(none)));
    if (OX2dEntity* sprite = ShadowSprite(behavior))
        context.DestroyObject(sprite);
    if (OXMaterial* material = ShadowMaterial(behavior))
        context.DestroyObject(material);
    // Cleared only after the lookups above, which read these same locals to find the objects to
    // destroy.
    behavior.SetLocalParameterObject(SpriteLocal, nullptr);
    behavior.SetLocalParameterObject(MaterialLocal, nullptr);
    const int zero = 0;
    behavior.SetLocalParameterValue(ObjectCountLocal, &zero, static_cast<int>(sizeof(zero)));
}

bool MakeSpriteAndMaterial(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    OXContext* context = block.Context();
    auto* sprite = OXSprite::Cast(MakeCompanion(behavior, OXCID_SPRITE, SpriteName));
    if (!sprite) {
        Print(context, "Sprite konnte nicht erstellt werden", true);
        return false;
    }
    // Stored before the material is attempted, so that when the material fails the caller's
    // ReleaseCasters can still find the sprite and destroy it.
    behavior.SetLocalParameterObject(SpriteLocal, sprite);
    OXMaterial* material = AsMaterial(MakeCompanion(behavior, OXCID_MATERIAL, MaterialName));
    if (!material) {
        Print(context, "Material konnte nicht erstellt werden", true);
        return false;
    }
    behavior.SetLocalParameterObject(MaterialLocal, material);
    // Read only here, so a colour changed while the block runs takes effect at the next "On".
    const NuColor shadowColor = block.Input(ShadowColorInput, NuColor(0.0f, 0.0f, 0.0f, 0.5f));
    sprite->CreateImage(1, 1, 32);
    // The sprite is drawn from its image: it holds the shadow colour too.
    sprite->SetPixel(0, 0, shadowColor.ToARGB(), 0);
    // With homogeneous coordinates, position (0,0) and size (1,1) stretch the single pixel over
    // the whole view.
    sprite->SetHomogeneousCoordinates(1);
    sprite->SetPosition(Nu2DVector(0.0f, 0.0f), 1);
    sprite->SetSize(Nu2DVector(1.0f, 1.0f), 1);
    sprite->SetMaterial(material);
    // Stays hidden outside the callback; RenderStencilShadows shows it just for its own Render
    // call, so the ordinary scene drawing leaves it out.
    sprite->Show(OX_HIDE);
    material->SetDiffuse(NuColor(0.0f, 0.0f, 0.0f, 1.0f));
    material->SetAmbient(NuColor(0.0f, 0.0f, 0.0f, 1.0f));
    material->SetSpecular(NuColor(1.0f, 1.0f, 1.0f, 1.0f));
    material->SetEmissive(shadowColor);
    material->SetTwoSided(1);
    material->SetSourceBlend(static_cast<int>(BlendSourceAlpha));
    // The result is shadow * alpha + picture * (1 - alpha). A black shadow with alpha 0.5 turns a
    // channel value of 200 into 100.
    material->SetDestBlend(static_cast<int>(BlendInverseSourceAlpha));
    return true;
}

// The casters of every visible object carrying the attribute; false, and
// nothing kept, when one has no mesh of its number.
bool BuildCasters(BlockAccess& block, StencilShadowCasters& built)
{
    OXContext* context = block.Context();
    OXAttributeManager* attributes = context->GetAttributeManager();
    const int type = attributes ? attributes->GetAttributeTypeByName(StencilShadowAttribute) : -1;
    // Without a registered attribute there are no casters, which is not an error: the block goes
    // on with an empty list.
    if (type < 0)
        return true;
    const XObjectPointerArray& listed = attributes->GetGlobalAttributeListPtr(type);
    for (int index = 0; index < listed.Size(); ++index) {
        OX3dEntity* entity = OX3dEntity::Cast(listed[index]);
        if (!entity || !entity->IsVisible())
            continue;
        OXParameterOut* value = entity->GetAttributeParameter(type);
        if (!value)
            continue;
        OXStructHelper members(value);
        StencilShadowCaster caster;
        const int meshIndex = Member<int>(members, MeshMember, 0);
        caster.Static = Member<int>(members, StaticMember, 1) != 0;
        caster.ShadowLength = Member<float>(members, LengthMember, 100.0f);
        caster.SelfShadow = Member<int>(members, SelfShadowMember, 0) != 0;
        OXMesh* mesh = meshIndex >= 0 && meshIndex < entity->GetMeshCount() ? entity->GetMesh(meshIndex) : nullptr;
        if (!mesh) {
            Print(context, "3dEntity hat kein Mesh!", false);
            built.Casters.clear();
            return false;
        }
        // UpdateSilhouette tests vertex normals, so they are built once here, before the first
        // silhouette is selected.
        mesh->BuildNormals();
        caster.Edges = CollectBoundaryEdges(MeshPositions(*mesh), MeshTriangles(*mesh));
        caster.Silhouette.reserve(caster.Edges.size());
        // Ids are kept instead of pointers. Each later use looks the object up again, so one
        // deleted in the meantime comes back as null and is skipped.
        caster.Caster = entity->GetID();
        caster.Mesh = mesh->GetID();
        built.Casters.push_back(std::move(caster));
    }
    return true;
}

// The light vector in the caster's frame, towards the light, and for a
// point light its position there.
void UpdateSilhouette(StencilShadowCaster& caster, OXContext& context, OXLight& light, int lightType)
{
    OX3dEntity* entity = OX3dEntity::Cast(context.GetObjectA(caster.Caster));
    OXMesh* mesh = OXMesh::Cast(context.GetObjectA(caster.Mesh));
    // Emptying the volume makes DrawVolumes pass over this caster instead of drawing its last
    // shape.
    if (!entity || !mesh) {
        caster.Silhouette.clear();
        caster.Volume.clear();
        return;
    }
    // Positions are read afresh on each update while the edges stay those collected at "On". A
    // mesh that deforms is followed as long as its faces and vertex numbering stay the same.
    const std::vector<NuVector> positions = MeshPositions(*mesh);
    const bool point = lightType == PointLight;
    NuVector towardsLight;
    NuVector lightVector;
    if (point) {
        light.GetPosition(&lightVector, entity);
        // One direction, taken from the first vertex, decides the silhouette for the whole mesh.
        // The extrusion below still uses the light's position for each vertex separately.
        towardsLight = lightVector - (positions.empty() ? NuVector() : positions[0]);
    } else {
        // Every type other than PointLight is treated as directional, along the third row of the
        // light's world matrix. The vector is brought into the caster's frame because the mesh
        // normals and positions are in that frame.
        const NuVector axis = light.GetWorldMatrix().GetRow(2);
        entity->InverseTransformVector(&lightVector, &axis, nullptr);
        if (lightVector.SquareMagnitude() > 0.0f)
            lightVector.Normalize();
        towardsLight = -lightVector;
    }
    if (towardsLight.SquareMagnitude() > 0.0f)
        towardsLight.Normalize();
    SelectSilhouette(caster.Edges, MeshNormals(*mesh), towardsLight, caster.Silhouette);
    // ShadowLength is applied in the caster's frame, and DrawVolumes then sets the caster's world
    // matrix, so a scaled object scales its shadow length too.
    ExtrudeSilhouette(caster.Silhouette, positions, point, lightVector, caster.ShadowLength, caster.Volume);
}

// Two triangles per silhouette edge, at most a batch of vertices a call.
void DrawVolume(OXRenderContext& renderContext, const std::vector<NuVector>& volume)
{
    const int total = static_cast<int>(volume.size());
    // Indices restart at zero in each batch, which keeps them within 16 bits. The batch size must
    // be a multiple of four, or a quad would be split between two batches.
    for (int first = 0; first < total; first += ShadowVolumeBatchVertices) {
        const int count = std::min(ShadowVolumeBatchVertices, total - first);
        OXDrawPrimitiveData* data = renderContext.GetDrawPrimitiveStructure(OX_DP_TRANSFORM | 0x4, count);
        if (!data || !data->PositionPtr)
            return;
        auto* target = static_cast<unsigned char*>(data->PositionPtr);
        // Copied one vertex at a time because the target's stride may be larger than a NuVector.
        for (int vertex = 0; vertex < count; ++vertex)
            std::memcpy(target + static_cast<size_t>(data->PositionStride) * vertex, &volume[first + vertex],
                        sizeof(NuVector));
        const int quads = count / 4;
        uint16_t* indices = renderContext.GetDrawPrimitiveIndices(quads * 6);
        if (!indices)
            return;
        for (int quad = 0; quad < quads; ++quad) {
            const auto v = static_cast<uint16_t>(quad * 4);
            // The near edge is v, v+1 and the far edge v+2, v+3. Quad 1 gives 4,6,5 and 5,6,7, two
            // triangles with the same winding, so culling keeps or drops the quad as a whole.
            const uint16_t faces[6] = { v,
                                        static_cast<uint16_t>(v + 2),
                                        static_cast<uint16_t>(v + 1),
                                        static_cast<uint16_t>(v + 1),
                                        static_cast<uint16_t>(v + 2),
                                        static_cast<uint16_t>(v + 3) };
            std::memcpy(indices + quad * 6, faces, sizeof(faces));
        }
        renderContext.DrawPrimitive(NU_TRIANGLELIST, indices, quads * 6, data);
    }
}

void DrawVolumes(RenderStateGuard& guard, OXContext& context, const StencilShadowCasters& casters)
{
    for (const StencilShadowCaster& caster : casters.Casters) {
        OX3dEntity* entity = OX3dEntity::Cast(context.GetObjectA(caster.Caster));
        if (!entity || caster.Volume.empty())
            continue;
        // The volume's vertices are in the caster's own frame, so each caster needs its own matrix
        // set before its draw calls.
        guard.SetWorldTransformationMatrix(entity->GetWorldMatrix());
        DrawVolume(guard.Context(), caster.Volume);
    }
}

// Declared ahead because the callback below hands this function to CallbackBehavior when it turns
// its argument back into a behaviour.
int RunSceneStencilShadow(const OXBehaviorContext& behaviorContext);

void StencilShadowRender(OXRenderContext* renderContext, void* argument)
{
    OXContext* context = renderContext ? renderContext->GetOXContext() : nullptr;
    if (OXBehavior* behavior = CallbackBehavior(context, argument, RunSceneStencilShadow))
        RenderStencilShadows(*renderContext, *behavior);
}

} // namespace

// Counts volume faces that pass the depth test, up for one facing and down for the other. From a
// stencil of 0, a surface inside a volume has the near face in front of it (+1) and the far face
// hidden behind it (no change), so it ends at 1 and is darkened. A surface behind the whole volume
// gets +1 and -1, ends at 0 and stays as it was.
void RenderStencilShadows(OXRenderContext& renderContextRef, OXBehavior& behaviorRef)
{
    OXRenderContext* renderContext = &renderContextRef;
    OXBehavior* behavior = &behaviorRef;
    OXContext* context = behavior->GetOXContext();
    OX2dEntity* sprite = ShadowSprite(*behavior);
    OXMaterial* material = ShadowMaterial(*behavior);
    if (!sprite)
        Print(context, "kein Sprite gefunden(Render)", false);
    if (!material)
        Print(context, "kein Material gefunden(Render)", false);
    // Without them the volumes would count into the stencil for nothing.
    if (!sprite || !material)
        return;
    const StencilShadowCasters* casters = FindStencilShadowCasters(*behavior);
    // Read before the guard sets the mask to zero for the volume passes, so that the sprite can be
    // drawn with the mask that was in force.
    const uint32_t colorWrites = renderContext->GetState(ColorWriteEnable);

    RenderStateGuard guard(*renderContext);
    guard.SetState(Lighting, 0);
    guard.SetState(SpecularEnable, 0);
    guard.SetState(ZEnable, 1);
    // Depth is tested but not written; otherwise the first pass would hide faces that the second
    // pass has to count.
    guard.SetState(ZWriteEnable, 0);
    guard.SetState(StencilEnable, 1);
    guard.SetState(StencilFunction, StencilAlways);
    guard.SetState(StencilFail, StencilKeep);
    guard.SetState(StencilZFail, StencilKeep);
    guard.SetState(StencilReference, 0);
    guard.SetState(StencilMask, 0xFF);
    guard.SetState(StencilWriteMask, 0xFF);
    guard.SetState(CullMode, CullCounterClockwise);
    guard.SetState(StencilPass, StencilIncrement);
    // The volumes count into the stencil only.
    guard.SetState(ColorWriteEnable, 0);
    if (casters)
        DrawVolumes(guard, *context, *casters);
    // Same volumes, opposite facing. Both passes must draw the same set with the same depth test,
    // or the counts would not cancel outside the shadows.
    guard.SetState(CullMode, CullClockwise);
    guard.SetState(StencilPass, StencilDecrement);
    if (casters)
        DrawVolumes(guard, *context, *casters);

    guard.SetState(ColorWriteEnable, colorWrites ? colorWrites : AllColorChannels);
    // The sprite has to cover the view whatever depth is stored, so the stencil alone chooses its
    // pixels. The reference is still the 0 set above, and the zero write mask keeps the counts
    // unchanged.
    guard.SetState(ZEnable, 0);
    guard.SetState(StencilEnable, 1);
    guard.SetState(StencilWriteMask, 0);
    guard.SetState(StencilFail, StencilKeep);
    guard.SetState(StencilZFail, StencilKeep);
    guard.SetState(StencilFunction, StencilNotEqual);
    guard.SetState(StencilPass, StencilKeep);
    sprite->Show(OX_SHOW);
    sprite->Render(renderContext);
    sprite->Show(OX_HIDE);
    // Runs after the sprite, so these casters are rendered again once the darkening is in place.
    // The loop walks a temporary list, which is empty when no record exists.
    for (const StencilShadowCaster& caster : casters ? casters->Casters : std::vector<StencilShadowCaster>())
        if (caster.SelfShadow)
            if (OX3dEntity* entity = OX3dEntity::Cast(context->GetObjectA(caster.Caster)))
                entity->Render(renderContext, 0xFF);
}

namespace {

int RunSceneStencilShadow(const OXBehaviorContext& behaviorContext)
{
    BlockAccess block(behaviorContext);
    OXContext* context = block.Context();
    OXRenderContext* renderContext = block.RenderContext();
    OXBehavior& behavior = block.Behavior();
    // "Off" is handled before anything else and returns without adding the callback or asking for
    // another frame. The casters, sprite and material are kept until the next "On" or until the
    // block is detached or deleted.
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        return BlockAccess::Done;
    }
    int stencilBits = 0;
    if (renderContext)
        renderContext->GetPixelFormat(nullptr, nullptr, &stencilBits);
    if (!renderContext || stencilBits < MinimumStencilBits) {
        Print(context, "keine Stencilbufferunterstuetzung!", true);
        return BlockAccess::NoFunction;
    }
    auto* light = OXLight::Cast(block.ObjectInput(LightInput));
    if (!light) {
        Print(context, "kein Licht ausgewaehlt!", true);
        return BlockAccess::ParameterError;
    }
    const int lightType = light->GetType();
    block.SetLocal(LightMatrixLocal, light->GetWorldMatrix());
    // Added on each run that gets this far, even if the build below then fails. In that case
    // ReleaseCasters has emptied the locals, and RenderStencilShadows returns before touching any
    // render state.
    renderContext->AddPostRenderCallback(StencilShadowRender, CallbackArgument(behavior), 1, 0);

    const bool switchedOn = block.Take(OnInput);
    if (switchedOn) {
        // Fired before the build, so the output is activated even when the run then ends in a
        // parameter error.
        block.Fire(ExitOnOutput);
        // A second "On" drops the first build.
        ReleaseCasters(behavior, *context);
        if (!MakeSpriteAndMaterial(block)) {
            ReleaseCasters(behavior, *context);
            return BlockAccess::ParameterError;
        }
        StencilShadowCasters built;
        if (!BuildCasters(block, built)) {
            ReleaseCasters(behavior, *context);
            return BlockAccess::ParameterError;
        }
        // The casters move into the store first and the address is taken from there; built itself
        // is gone at the end of this branch.
        StencilShadowCasters& stored = RecordsOf(context, true)->Store(behavior);
        stored = std::move(built);
        StencilShadowCasters* address = &stored;
        behavior.SetLocalParameterValue(CastersLocal, &address, static_cast<int>(sizeof(address)));
        block.SetLocal(ObjectCountLocal, static_cast<int>(stored.Casters.size()));
    }
    // A static caster gets its silhouette only in the run that took "On", so a later move of the
    // light does not change its shadow. The others are recomputed in each run.
    if (StencilShadowCasters* casters = FindStencilShadowCasters(behavior))
        for (StencilShadowCaster& caster : casters->Casters)
            if (!caster.Static || switchedOn)
                UpdateSilhouette(caster, *context, *light, lightType);
    return BlockAccess::ActivateNextFrame;
}

// The attribute is registered at attach and load, well before "On", so that objects can carry it
// by the time BuildCasters looks for them. Detach and delete both release, and ReleaseCasters
// copes with a block that holds nothing.
int SceneStencilShadowCallback(const OXBehaviorContext& behaviorContext)
{
    OXBehavior* behavior = behaviorContext.Behavior;
    OXContext* context = behaviorContext.Context;
    if (!behavior || !context)
        return 0;
    switch (behaviorContext.CallbackMessage) {
    case OXCB_ATTACH:
    case OXCB_LOAD:
        RegisterStencilShadowAttribute(*context);
        break;
    case OXCB_DETACH:
    case CallbackDelete:
        ReleaseCasters(*behavior, *context);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

// Null when there is no store yet or the behaviour has no record in it, so callers must check. The
// result is valid until ReleaseCasters forgets the record.
StencilShadowCasters* FindStencilShadowCasters(OXBehavior& behavior)
{
    CasterRecords* records = RecordsOf(behavior.GetOXContext(), false);
    return records ? records->Find(behavior) : nullptr;
}

// The order of the declarations fixes the indices in the enums at the top. The default colour's
// alpha of 128 out of 255 is about the 0.5 that MakeSpriteAndMaterial falls back to.
OXERROR CreateSceneStencilShadowPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_SceneStencilShadow", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareInParameter("Light", OXTYPE_LIGHT);
        prototype.DeclareInParameter("ShadowColor", OXTYPE_COLOR, "0, 0, 0, 128");
        prototype.DeclareLocalParameter("", OXTYPE_POINTER);
        prototype.DeclareLocalParameter("", OXTYPE_2DENTITY);
        prototype.DeclareLocalParameter("", OXTYPE_MATERIAL);
        prototype.DeclareLocalParameter("LightMatrix", OXTYPE_MATRIX);
        prototype.DeclareLocalParameter("ObjectCount", OXTYPE_INT);
        prototype.SetBehaviorCallbackFct(SceneStencilShadowCallback, AllCallbackMessages);
        prototype.SetFunction(RunSceneStencilShadow);
    });
}
