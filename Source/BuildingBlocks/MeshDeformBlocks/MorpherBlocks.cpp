// "Mesh Morpher" blends a start and an end mesh into a private mesh shown on
// its owner; "Multi Mesh Morpher" writes a weighted blend of any number of
// meshes into its target's current mesh.
#include <cmath>
#include <cstdio>
#include <string>

#include "MeshAccess.h"
#include "MeshCopies.h"
#include "MeshPrototype.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXMesh.h"
#include "OXParameterIn.h"
#include "OXPatchMesh.h"
#include "OXSceneParameterTypes.h"

namespace {

// Compared with a squared length, so no square root is needed before the test.
constexpr float NormalEpsilon = 1.1920929e-7f;

// A view of a mesh's editable positions that steps by the mesh's own stride. It does not own the
// memory, so it is valid only while the mesh keeps that vertex buffer.
struct Vertices
{
    unsigned char* Base = nullptr;
    uint32_t Stride = 0;
    int Count = 0;

    // A null mesh, or one without editable vertices, gives a count of 0, so loops bounded by Count
    // never touch the null base.
    explicit Vertices(OXMesh* mesh)
    {
        if (!mesh)
            return;
        Base = static_cast<unsigned char*>(mesh->GetEditableVertices(&Stride));
        Count = Base ? mesh->GetEditableVertexCount() : 0;
    }
    NuVector& operator[](int index) const
    {
        return *reinterpret_cast<NuVector*>(Base + static_cast<size_t>(index) * Stride);
    }
};

// Prints the text and returns the error code, so callers can report and leave in one statement.
int ReportError(const BlockAccess& block, const char* text)
{
    if (block.Context())
        block.Context()->OutputToConsole(text, 1);
    return BlockAccess::ParameterError;
}

OXMesh* LocalMesh(const BlockAccess& block, int index)
{
    return OXMesh::Cast(block.Behavior().GetLocalParameterObject(index));
}

// Keeps the private mesh out of saved data. Local 0 holds the mesh the owner had before morphing
// and local 1 the private copy that MeshMorpher makes.
int MeshMorpherCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* owner = OX3dEntity::Cast(block.Behavior().GetOwner());
    if (!owner)
        return 0;
    switch (context.CallbackMessage) {
    case OXCB_PRESAVE:
        // The private mesh is flagged as not to be saved, so the owner gets its earlier mesh back
        // for the time of the save.
        owner->SetCurrentMesh(LocalMesh(block, 0), 1);
        break;
    case OXCB_POSTSAVE:
        // Puts the morphed mesh back after the save; before the first run there is none, and the
        // owner stays as it is.
        if (OXMesh* created = LocalMesh(block, 1))
            owner->SetCurrentMesh(created, 1);
        break;
    case OXCB_ATTACH:
    case OXCB_LOAD:
        // Local 1 is cleared so that the next run makes a fresh copy instead of using a mesh from
        // before the attach or load.
        block.Behavior().SetLocalParameterObject(0, owner->GetCurrentMesh());
        block.Behavior().SetLocalParameterObject(1, nullptr);
        break;
    default:
        break;
    }
    return 0;
}

int MeshMorpher(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    OXMesh* start = OXMesh::Cast(block.ObjectInput(0));
    if (!start)
        return ReportError(block, "You must provide a starting mesh");
    OXMesh* end = OXMesh::Cast(block.ObjectInput(1));
    if (!end)
        return ReportError(block, "You must provide an ending mesh");
    // Vertices are paired by index, so both meshes need the same class and, below, the same vertex
    // count.
    if (start->GetClassID() != end->GetClassID())
        return ReportError(block, "Starting mesh and Ending Mesh must have the same type");
    if (start->GetEditableVertexCount() != end->GetEditableVertexCount())
        return ReportError(block, "Starting mesh and Ending Mesh must have the same vertices number");

    OXMesh* created = LocalMesh(block, 1);
    // Remembers the target's own mesh, but not the private one, which would otherwise be taken for
    // the original on the second run. This has to come before the block below sets created to
    // null, because the comparison would then no longer recognise the private mesh.
    if (target->GetCurrentMesh() != created)
        block.Behavior().SetLocalParameterObject(0, target->GetCurrentMesh());
    // A start mesh with another vertex count makes the old copy useless. The local is cleared
    // along with it so that it does not keep naming a destroyed mesh.
    if (created && created->GetEditableVertexCount() != start->GetEditableVertexCount()) {
        block.Context()->DestroyObject(created);
        created = nullptr;
        block.Behavior().SetLocalParameterObject(1, nullptr);
    }
    // The copy is made once and kept in local 1; later runs only overwrite its vertices.
    if (!created) {
        created = CopyPrivateMesh(block.Context(), start, nullptr);
        if (!created)
            return BlockAccess::Done;
        const std::string name = std::string(start->GetName() ? start->GetName() : "") + "_Morpher";
        created->SetName(name.c_str());
        block.Behavior().SetLocalParameterObject(1, created);
    }
    target->SetCurrentMesh(created, 0);

    const float effect = block.Input(2, 0.0f);
    const bool patch = OXPatchMesh::Cast(created) != nullptr;
    const bool vertexNormals = !patch && block.Input<int>(3, 0);
    const int faceNormals = block.Input<int>(4, 0);
    const Vertices from(start);
    const Vertices to(end);
    const Vertices blend(created);
    // The view counts are compared again because a mesh that gives no vertex pointer has a count
    // of 0 here.
    const int count = std::min(blend.Count, std::min(from.Count, to.Count));
    // Linear blend: 0 gives the start mesh and 1 the end mesh. With 2 and 6 and an effect of 0.25
    // the result is 2 + 4 * 0.25 = 3. The effect is not clamped, so values outside 0 to 1 go past
    // the two meshes.
    for (int index = 0; index < count; ++index)
        blend[index] = from[index] + (to[index] - from[index]) * effect;
    // Normals have strides of their own, apart from those of the positions. If one of the three
    // pointers is null, the loop does not run at all.
    if (vertexNormals) {
        uint32_t fromStride = 0;
        uint32_t toStride = 0;
        uint32_t blendStride = 0;
        auto* fromNormals = static_cast<unsigned char*>(start->GetNormalsPtr(&fromStride));
        auto* toNormals = static_cast<unsigned char*>(end->GetNormalsPtr(&toStride));
        auto* blendNormals = static_cast<unsigned char*>(created->GetNormalsPtr(&blendStride));
        for (int index = 0; fromNormals && toNormals && blendNormals && index < count; ++index) {
            const NuVector& a = *reinterpret_cast<NuVector*>(fromNormals + static_cast<size_t>(index) * fromStride);
            const NuVector& b = *reinterpret_cast<NuVector*>(toNormals + static_cast<size_t>(index) * toStride);
            NuVector normal = a + (b - a) * effect;
            const float squared = normal.SquareMagnitude();
            // A blend of two unit normals is usually shorter than 1 and is scaled back. Opposite
            // normals at an effect of 0.5 cancel to zero; such a result is stored as it is, since
            // dividing by its length would fail.
            if (squared > NormalEpsilon)
                normal = normal / std::sqrt(squared);
            *reinterpret_cast<NuVector*>(blendNormals + static_cast<size_t>(index) * blendStride) = normal;
        }
    }
    // Called once all positions and normals are written. A patch mesh passes 1 because its normals
    // were not blended above.
    created->EditableVerticesMoved(patch ? 1 : 0, faceNormals);
    // Switching comes last, so the early returns above leave the pins as they were.
    block.Switch();
    return BlockAccess::Done;
}

// Fits the input parameters to the edited settings. Pair p, counted from 0, has its mesh at input
// 2p and its coefficient at 2p + 1, and MultiMeshMorpher relies on that layout.
int MultiMeshMorpherCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_SETTINGSEDITED)
        return 0;
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    int meshCount = block.Local<int>(0, 2);
    // Fewer than two meshes are not accepted; the corrected count is written back so that the
    // setting shows what is used.
    if (meshCount < 2) {
        meshCount = 2;
        block.SetLocal(0, meshCount);
    }
    int pairs = behavior.GetInputParameterCount() / 2;
    char name[32];
    // The mesh is created before its coefficient to keep the pair layout. Going from 2 to 4 adds
    // Mesh 3, Coef 3, Mesh 4 and Coef 4.
    while (pairs < meshCount) {
        ++pairs;
        std::snprintf(name, sizeof(name), "Mesh %d", pairs);
        behavior.CreateInputParameter(name, OXTYPE_MESH);
        std::snprintf(name, sizeof(name), "Coef %d", pairs);
        behavior.CreateInputParameter(name, OXTYPE_FLOAT);
    }
    // Inputs are taken off the end, coefficient first, so the remaining pairs keep their indexes.
    // A removed parameter is handed back and has to be destroyed here.
    while (pairs > meshCount) {
        for (int removed = 0; removed < 2; ++removed)
            if (OXParameterIn* input = behavior.RemoveInputParameter(behavior.GetInputParameterCount() - 1))
                block.Context()->DestroyObject(input);
        pairs = behavior.GetInputParameterCount() / 2;
    }
    // Relative morphing uses the first mesh as the neutral shape and never reads its coefficient,
    // so input 1 is disabled and input 0 renamed; turning the setting off undoes both.
    const int relative = block.Local<int>(2, 0);
    if (behavior.GetInputParameterCount() > 1) {
        behavior.EnableInputParameter(1, relative ? 0 : 1);
        if (OXParameterIn* first = behavior.GetInputParameter(0))
            first->SetGUID(OXTYPE_MESH, 1, relative ? "Neutral" : "Mesh 1");
    }
    return 0;
}

int MultiMeshMorpher(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // The pins switch before any check, so this happens on the error returns too, unlike in
    // MeshMorpher.
    block.Switch();
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    const Vertices result(target->GetCurrentMesh());
    OXMesh* firstMesh = OXMesh::Cast(block.ObjectInput(0));
    const Vertices first(firstMesh);
    const int count = result.Count;
    // The first mesh is required and must match the target's vertex count, because both modes
    // start from its positions.
    if (count <= 0 || !firstMesh || firstMesh->GetEditableVertexCount() != count || first.Count <= 0)
        return BlockAccess::ParameterError;
    const int pairs = block.Behavior().GetInputParameterCount() / 2;
    const bool relative = block.Local<int>(2, 0) != 0;
    // Returns a pair's mesh and hands its coefficient out by reference. A missing mesh, another
    // vertex count or a zero coefficient gives null, which becomes an empty view, so the loops
    // below skip that pair.
    const auto pairMesh = [&](int pair, float& coefficient) -> OXMesh* {
        OXMesh* mesh = OXMesh::Cast(block.ObjectInput(2 * pair));
        coefficient = block.Input(2 * pair + 1, 0.0f);
        if (!mesh || mesh->GetEditableVertexCount() != count || coefficient == 0.0f)
            return nullptr;
        return mesh;
    };
    if (!relative) {
        float sum = 0.0f;
        for (int pair = 0; pair < pairs; ++pair)
            sum += block.Input(2 * pair + 1, 0.0f);
        // Divides the coefficients by their sum: 1 and 3 give a weight of 0.25 and shares of 0.25
        // and 0.75. A sum of zero, as with 1 and -1, cannot be divided by, so the coefficients
        // then apply unscaled.
        const float weight = sum != 0.0f ? 1.0f / sum : 1.0f;
        const float firstWeight = block.Input(1, 1.0f) * weight;
        for (int index = 0; index < count; ++index)
            result[index] = first[index] * firstWeight;
        for (int pair = 1; pair < pairs; ++pair) {
            float coefficient = 0.0f;
            const Vertices other(pairMesh(pair, coefficient));
            for (int index = 0; index < other.Count; ++index)
                result[index] = result[index] + other[index] * (coefficient * weight);
        }
    } else {
        // Starts from the neutral shape and adds each mesh's offset from it. With a neutral 2,
        // another 5 and a coefficient of 0.5 the result is 2 + 3 * 0.5 = 3.5. Offsets add up and
        // are not divided by the sum of the coefficients.
        for (int index = 0; index < count; ++index)
            result[index] = first[index];
        for (int pair = 1; pair < pairs; ++pair) {
            float coefficient = 0.0f;
            const Vertices other(pairMesh(pair, coefficient));
            for (int index = 0; index < other.Count; ++index)
                result[index] = result[index] + (other[index] - first[index]) * coefficient;
        }
    }
    target->GetCurrentMesh()->EditableVerticesMoved(block.Local<int>(1, 1), 1);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateMeshMorpherPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Mesh Morpher", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Start Mesh", OXTYPE_MESH);
        prototype.DeclareInParameter("End Mesh", OXTYPE_MESH);
        prototype.DeclareInParameter("Effect Value", OXTYPE_PERCENTAGE, "50");
        prototype.DeclareInParameter("Calculate Vertices Normals", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Calculate Faces Normals", OXTYPE_BOOL, "FALSE");
        // The order fixes the indexes: the functions above read the initial mesh as local 0 and
        // the created mesh as local 1.
        prototype.DeclareLocalParameter("initial mesh", OXTYPE_MESH);
        prototype.DeclareLocalParameter("created mesh", OXTYPE_MESH);
        // Passes 0 in place of the default TargetableBlock: the callback swaps meshes on the owner
        // while MeshMorpher works on the target, so both must be the same entity.
        FinishMeshPrototype(prototype, MeshMorpher, 0, MeshMorpherCallback);
    });
}

OXERROR CreateMultiMeshMorpherPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Multi Mesh Morpher", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        // The two declared pairs match the default Mesh Count of 2. With the defaults 0 and 1 the
        // result is Mesh 2 alone.
        prototype.DeclareInParameter("Mesh 1", OXTYPE_MESH);
        prototype.DeclareInParameter("Coef 1", OXTYPE_FLOAT, "0");
        prototype.DeclareInParameter("Mesh 2", OXTYPE_MESH);
        prototype.DeclareInParameter("Coef 2", OXTYPE_FLOAT, "1");
        // Settings are read back with Local in this order: 0 for the count, 1 for normals, 2 for
        // relative morphing.
        prototype.DeclareSetting("Mesh Count", OXTYPE_INT, "2");
        prototype.DeclareSetting("Calculate Normals", OXTYPE_BOOL, "TRUE");
        prototype.DeclareSetting("Use Relative Morphing", OXTYPE_BOOL, "FALSE");
        FinishMeshPrototype(prototype, MultiMeshMorpher, 0x4040000, MultiMeshMorpherCallback);
    });
}
