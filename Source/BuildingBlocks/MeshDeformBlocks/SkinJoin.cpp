/*
 * Pulls the vertices of one mesh onto nearby vertices of other objects. An edit runs
 * BuildSkinCorrespondence, which lists the input objects and stores a nearest-vertex record for
 * each owner vertex; the On input installs a pre-render callback through which JoinSkin applies
 * those records. Records name an object by its place in the Joined Objects list, so list and
 * records belong together and must be rebuilt together. The Is Joining local remembers the On
 * state, which lets the engine callback remove and reinstall the pre-render callback across pauses
 * and scene changes.
 */
#include "SkinJoin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "MeshAccess.h"
#include "MeshPrototype.h"
#include "NuBbox.h"
#include "NuMatrix.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXMesh.h"
#include "OXParameter.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXSceneParameterTypes.h"
#include "XObjectArray.h"

namespace {

// Starting value for the best squared distance. It is also an upper limit: a candidate at or
// beyond it does not match, however large the threshold.
constexpr float NoCandidate = 66666664.0f;
constexpr float NormalEpsilon = 1.1920929e-7f;

// The local parameter stores a pointer to the array, not the array itself, hence the size check
// and the second dereference. Callers must expect null.
XObjectArray* JoinedList(OXBehavior& behavior)
{
    OXParameterLocal* local = behavior.GetLocalParameter(JoinedObjects);
    if (!local || local->GetDataSize() < static_cast<int>(sizeof(XObjectArray*)))
        return nullptr;
    auto* const* held = static_cast<XObjectArray* const*>(local->GetReadDataPtr(0));
    return held ? *held : nullptr;
}

// The argument is the behaviour that Install registered, so the callback has to be removed before
// that behaviour goes away.
void SkinJoinPreRender(OXRenderContext*, OXRenderObject* object, void* argument)
{
    auto* behavior = static_cast<OXBehavior*>(argument);
    if (OX3dEntity* owner = OX3dEntity::Cast(object); owner && behavior)
        JoinSkin(*behavior, *owner);
}

OX3dEntity* Owner(OXBehavior& behavior) { return OX3dEntity::Cast(behavior.GetOwner()); }

// Removal passes the same function and behaviour pointer as installation, which is what identifies
// the callback. Without an owner nothing happens.
void Install(OXBehavior& behavior, bool install)
{
    OX3dEntity* owner = Owner(behavior);
    if (!owner)
        return;
    if (install)
        owner->AddPreRenderCallback(SkinJoinPreRender, &behavior, 0);
    else
        owner->RemovePreRenderCallback(SkinJoinPreRender, &behavior);
}

bool Joining(const BlockAccess& block) { return block.Local<int>(IsJoining, 0) != 0; }

void SetJoining(BlockAccess& block, int joining) { block.SetLocal(IsJoining, joining); }

// Keeps the pre-render callback in step with the life of the block. Apart from attach and edit,
// the cases act only while the block has an owner and is joining.
int SkinJoinCallback(const OXBehaviorContext& context)
{
    if (!context.Behavior)
        return 0;
    BlockAccess block(context);
    OXBehavior& behavior = *context.Behavior;
    const bool hasOwner = Owner(behavior) != nullptr;
    switch (context.CallbackMessage) {
    case OXCB_ATTACH:
        SetJoining(block, 0);
        break;
    case OXCB_DETACH:
    case OXCB_RESET:
        // Clears the flag as well as the callback, so a later resume does not bring the joining
        // back; it takes a new On.
        if (hasOwner && Joining(block)) {
            SetJoining(block, 0);
            Install(behavior, false);
        }
        break;
    // The flag stays set here, because resume and activation read it to decide whether to
    // reinstall.
    case OXCB_PAUSE:
    case OXCB_DEACTIVATESCRIPT:
        if (hasOwner && Joining(block))
            Install(behavior, false);
        break;
    case OXCB_RESUME:
    case OXCB_ACTIVATESCRIPT:
        if (hasOwner && Joining(block))
            Install(behavior, true);
        break;
    case OXCB_NEWSCENE:
        // The new scene may or may not run the parent script, so the callback is installed or
        // removed to match.
        if (hasOwner && Joining(block))
            Install(behavior, behavior.IsParentScriptActiveInScene(context.CurrentScene) != 0);
        break;
    case OXCB_EDITED:
        BuildSkinCorrespondence(behavior);
        break;
    default:
        break;
    }
    return 0;
}

// Handles On and Off, then runs again every frame until Off arrives. The vertices are not moved
// here; that happens in the pre-render callback.
int SkinJoinFunction(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    if (behavior.IsInputActive(0)) {
        behavior.ActivateInput(0, 0);
        SetJoining(block, 1);
        Install(behavior, true);
    }
    // Tested after On, so when both inputs are active in the same frame the block ends up off.
    if (behavior.IsInputActive(1)) {
        behavior.ActivateInput(1, 0);
        Install(behavior, false);
        SetJoining(block, 0);
        return BlockAccess::Done;
    }
    OX3dEntity* owner = Owner(behavior);
    // The pre-render callback is tied to drawing the owner, whose box may be out of date while the
    // joined objects move. When the owner is out of view, it borrows the box of the first joined
    // object that is in view, so that it can be drawn and JoinSkin can run.
    if (!owner || !owner->IsAllOutsideFrustum())
        return BlockAccess::ActivateNextFrame;
    XObjectArray* list = JoinedList(behavior);
    for (int index = 0; list && index < list->Size(); ++index) {
        OX3dEntity* joined = OX3dEntity::Cast(block.Context()->GetObjectA((*list)[index]));
        if (joined && !joined->IsAllOutsideFrustum()) {
            const NuBbox box = joined->GetBoundingBox(0);
            owner->SetBoundingBox(&box, 0);
            break;
        }
    }
    return BlockAccess::ActivateNextFrame;
}

// A joined vertex in world space, with its object given as an index into the Joined Objects list
// and not as an object ID.
struct Candidate
{
    NuVector Position;
    int32_t Object;
    int32_t Vertex;
};

} // namespace

void BuildSkinCorrespondence(OXBehavior& behavior)
{
    OXContext* context = behavior.GetOXContext();
    if (!context)
        return;
    char name[32];
    // Input 0 is the threshold, so objects start at 1. Inputs of another type are turned into 3D
    // objects and named by their index, such as "Object 3".
    for (int index = 1; index < behavior.GetInputParameterCount(); ++index) {
        OXParameterIn* input = behavior.GetInputParameter(index);
        if (!input || input->GetGUID() == OXTYPE_3DOBJECT || input->GetGUID() == OXTYPE_3DENTITY)
            continue;
        std::snprintf(name, sizeof(name), "Object %d", index);
        input->SetGUID(OXTYPE_3DOBJECT, 1, name);
    }
    std::vector<Candidate> candidates;
    if (XObjectArray* list = JoinedList(behavior)) {
        list->Clear();
        // Empty inputs are skipped, so a list index need not follow the input number: with Object
        // 1 empty, Object 2 gets index 0.
        for (int index = 1; index < behavior.GetInputParameterCount(); ++index)
            if (OXObject* object = behavior.GetInputParameterObject(index))
                list->PushBack(object->GetID());
        for (int object = 0; object < list->Size(); ++object) {
            OX3dEntity* entity = OX3dEntity::Cast(context->GetObjectA((*list)[object]));
            OXMesh* mesh = entity ? entity->GetCurrentMesh() : nullptr;
            uint32_t stride = 0;
            auto* positions = mesh ? static_cast<unsigned char*>(mesh->GetPositionsPtr(&stride)) : nullptr;
            // An object without positions adds no candidates but keeps its place in the list, so
            // the indices of the objects after it stay right.
            if (!positions)
                continue;
            const NuMatrix& world = entity->GetWorldMatrix();
            for (int vertex = 0; vertex < mesh->GetVertexCount(); ++vertex) {
                const NuVector& local = *reinterpret_cast<NuVector*>(positions + static_cast<size_t>(vertex) * stride);
                // Candidates and owner vertices are compared in world space, as the objects have
                // different frames.
                candidates.push_back({ NuMultiplyVector(world, local), object, vertex });
            }
        }
    }
    OX3dEntity* owner = Owner(behavior);
    OXMesh* joint = owner ? owner->GetCurrentMesh() : nullptr;
    if (!joint)
        return;
    // Falls back to 0 when the input has no source or holds too little data. No squared distance
    // is below 0, so nothing is then matched.
    const float threshold = [&] {
        float value = 0.0f;
        if (OXParameterIn* input = behavior.GetInputParameter(0))
            if (OXParameter* source = input->ResolveSource())
                if (source->GetDataSize() >= static_cast<int>(sizeof(float)))
                    value = *static_cast<const float*>(source->GetReadDataPtr(1));
        return value;
    }();
    // Comparing squares avoids a square root per pair. A threshold of 0.2 becomes 0.04, so a
    // vertex 0.15 away, at 0.0225, matches.
    const float squaredThreshold = threshold * threshold;
    const int count = std::max(joint->GetVertexCount(), 0);
    std::vector<SkinCorrespondence> records(static_cast<size_t>(count));
    const NuMatrix& ownerWorld = owner->GetWorldMatrix();
    for (int vertex = 0; vertex < count; ++vertex) {
        NuVector local;
        joint->GetVertexPosition(vertex, &local);
        const NuVector point = NuMultiplyVector(ownerWorld, local);
        float best = NoCandidate;
        // Tests each owner vertex against all candidates, so the cost is the product of both
        // counts. It is paid on an edit, not per frame.
        for (const Candidate& candidate : candidates) {
            const float squared = (candidate.Position - point).SquareMagnitude();
            // Both comparisons are strict: a vertex exactly at the threshold is left out, and of
            // two equally near candidates the first in list order wins.
            if (squared < squaredThreshold && squared < best) {
                best = squared;
                records[static_cast<size_t>(vertex)] = { candidate.Object, candidate.Vertex };
            }
        }
    }
    behavior.SetLocalParameterValue(Correspondance, records.data(),
                                    static_cast<int>(records.size() * sizeof(SkinCorrespondence)));
}

int JoinSkin(OXBehavior& behavior, OX3dEntity& owner)
{
    OXContext* context = behavior.GetOXContext();
    OXMesh* joint = owner.GetCurrentMesh();
    XObjectArray* list = JoinedList(behavior);
    if (!context || !joint || !list)
        return 0;
    // The owner's matrix is inverted once; combined with each joined object's world matrix it
    // takes that object's vertices straight into the owner's frame.
    const NuMatrix inverse = owner.GetInverseWorldMatrix();
    struct Joined
    {
        NuMatrix ToOwner;
        OXMesh* Mesh = nullptr;
    };
    // One slot per list entry, even for objects that no longer exist, so that record indices still
    // fit. Those slots keep a null mesh and are skipped below.
    std::vector<Joined> joined(static_cast<size_t>(list->Size()));
    for (int index = 0; index < list->Size(); ++index) {
        OX3dEntity* entity = OX3dEntity::Cast(context->GetObjectA((*list)[index]));
        if (!entity)
            continue;
        Nu3DMultiplyMatrix(joined[static_cast<size_t>(index)].ToOwner, inverse, entity->GetWorldMatrix());
        joined[static_cast<size_t>(index)].Mesh = entity->GetCurrentMesh();
    }
    OXParameterLocal* local = behavior.GetLocalParameter(Correspondance);
    const auto* records = local ? static_cast<const SkinCorrespondence*>(local->GetReadDataPtr(0)) : nullptr;
    uint32_t positionStride = 0;
    uint32_t normalStride = 0;
    auto* positions = static_cast<unsigned char*>(joint->GetPositionsPtr(&positionStride));
    auto* normals = static_cast<unsigned char*>(joint->GetNormalsPtr(&normalStride));
    if (!records || !positions || !normals)
        return 0;
    // The owner's mesh may have changed since the records were built. With 100 vertices and 80
    // records only the first 80 are handled, and neither side is read past its end.
    const int count =
        std::min(joint->GetVertexCount(), local->GetDataSize() / static_cast<int>(sizeof(SkinCorrespondence)));
    for (int vertex = 0; vertex < count; ++vertex) {
        const SkinCorrespondence record = records[vertex];
        // Skips unmatched vertices, whose index is -1, and records that point past the present
        // list. Such vertices keep their place.
        if (record.Object < 0 || record.Object >= static_cast<int32_t>(joined.size()))
            continue;
        const Joined& partner = joined[static_cast<size_t>(record.Object)];
        // The joined object may now have another mesh with fewer vertices than when the record was
        // made.
        if (!partner.Mesh || record.Vertex < 0 || record.Vertex >= partner.Mesh->GetVertexCount())
            continue;
        NuVector position;
        NuVector normal;
        partner.Mesh->GetVertexPosition(record.Vertex, &position);
        partner.Mesh->GetVertexNormal(record.Vertex, &normal);
        const NuVector moved = NuMultiplyVector(partner.ToOwner, position);
        // Transforming both ends of the normal and subtracting cancels the translation. Moved by
        // (5,0,0), position (1,0,0) with normal (0,1,0) gives (6,1,0) - (6,0,0) = (0,1,0).
        NuVector turned = NuMultiplyVector(partner.ToOwner, position + normal) - moved;
        const float squared = turned.SquareMagnitude();
        // Scaling in the matrices changes the length, so it is brought back to 1; a nearly zero
        // vector is left as it is instead of being divided by almost nothing.
        if (squared > NormalEpsilon)
            turned = turned / std::sqrt(squared);
        *reinterpret_cast<NuVector*>(positions + static_cast<size_t>(vertex) * positionStride) = moved;
        *reinterpret_cast<NuVector*>(normals + static_cast<size_t>(vertex) * normalStride) = turned;
    }
    // Face normals depend on the positions just written, so they are rebuilt after the loop.
    joint->BuildFaceNormals();
    joint->PositionsChanged();
    // Replaces any box that SkinJoinFunction lent the owner while it was out of view.
    owner.SetBoundingBox(nullptr, 0);
    return 1;
}

OXERROR CreateSkinJoinPrototype(OXBehaviorPrototype** result)
{
    // The code reaches inputs and parameters by index. The order here must match SkinJoinLocal,
    // with the threshold as input parameter 0 and the objects from 1 on.
    return MakeBlockPrototype(result, "Skin Join", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareInParameter("Threshold", OXTYPE_FLOAT, "0.2");
        prototype.DeclareInParameter("Object 1", OXTYPE_3DOBJECT);
        prototype.DeclareInParameter("Object 2", OXTYPE_3DOBJECT);
        prototype.DeclareLocalParameter("Joined Objects", OXTYPE_COLLECTION);
        prototype.DeclareLocalParameter("Correspondance", OXTYPE_BUFFER);
        prototype.DeclareLocalParameter("Is Joining", OXTYPE_BOOL);
        prototype.DeclareLocalParameter("Temporary Joined Object Info", OXTYPE_BUFFER);
        FinishMeshPrototype(prototype, SkinJoinFunction, 0x200, SkinJoinCallback);
    });
}
