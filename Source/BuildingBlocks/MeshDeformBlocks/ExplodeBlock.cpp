// "Explode": the owner shows a private copy of its mesh in which every face
// has vertices of its own, pushed away from the barycentre frame after frame
// along a curve over a duration; then the own mesh comes back and the owner
// is hidden.
#include <cmath>
#include <cstdint>

#include "LODNumbers.h"
#include "MeshAccess.h"
#include "MeshCopies.h"
#include "MeshPrototype.h"
#include "NuMatrix.h"
#include "NuRandom.h"
#include "OX2dCurve.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXMesh.h"
#include "OXSceneParameterTypes.h"

namespace {

// Indexes follow the order in which CreateExplodePrototype declares the locals. Numbers 2 and 4
// are declared there without a name here, so the gaps have to stay.
enum ExplodeLocal { Elapsed = 0, LastCurve = 1, BaryCenter = 3, SavedMesh = 5, NewMesh = 6 };
enum ExplodePin { InPin = 0, LoopInPin = 1, OutPin = 0, LoopOutPin = 1 };

// Unshared, every face needs three vertices of the 16-bit indices.
constexpr int MostFaces = 0xFFFF / 3;
// Compared with a squared length, so offsets shorter than about 0.000345 count as having no
// direction.
constexpr float DirectionEpsilon = 1.1920929e-7f;

OXMesh* LocalMesh(const BlockAccess& block, int index)
{
    return OXMesh::Cast(block.Behavior().GetLocalParameterObject(index));
}

// The copy leaves the owner, which shows its saved mesh again.
void DropCopy(BlockAccess& block, OX3dEntity& target)
{
    // The saved mesh becomes current before the copy is removed and destroyed, so the entity is
    // not left showing a destroyed mesh. Clearing the local keeps Start from dropping the same
    // copy twice.
    OXMesh* copy = LocalMesh(block, NewMesh);
    if (OXMesh* saved = LocalMesh(block, SavedMesh))
        target.SetCurrentMesh(saved, 1);
    if (copy) {
        target.RemoveMesh(copy);
        block.Context()->DestroyObject(copy);
    }
    block.Behavior().SetLocalParameterObject(NewMesh, nullptr);
}

// Emptied on load, so that Start does not take whatever the local held for a live copy and destroy
// it.
int ExplodeCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage == OXCB_LOAD && context.Behavior)
        context.Behavior->SetLocalParameterObject(NewMesh, nullptr);
    return 0;
}

bool Start(BlockAccess& block, OX3dEntity& target, OX2dCurve& curve, float factor)
{
    // In can fire while an explosion is still running. The old copy has to go first, or it would
    // be saved below as the owner's own mesh.
    if (LocalMesh(block, NewMesh))
        DropCopy(block, target);
    OXMesh* own = target.GetCurrentMesh();
    block.Behavior().SetLocalParameterObject(SavedMesh, own);
    // The limit is 21845 faces, which makes 65535 unshared vertices.
    if (!own || own->GetFaceCount() > MostFaces)
        return false;
    OXMesh* copy = CopyPrivateMesh(block.Context(), own, "Explode");
    if (!copy)
        return false;
    copy->UnshareVertices();
    block.Behavior().SetLocalParameterObject(NewMesh, copy);
    target.SetCurrentMesh(copy, 1);
    NuVector center;
    copy->GetBaryCenter(&center);
    block.SetLocal(BaryCenter, center);
    block.SetLocal(Elapsed, 0);
    // Seeded with the curve's value at 0, so a curve that starts above 0 causes no jump on the
    // first frame.
    block.SetLocal(LastCurve, curve.GetY(0.0f) * factor);
    return true;
}

// Pushes each face along the line from the center to its first corner, by a random part of push,
// and adds a drift of a tenth of that distance along spread: distance 20 and spread (0, 1, 0)
// drift by 2 in y. Faces that refer to a vertex outside the mesh are skipped.
void MoveFaces(OXMesh& mesh, const NuVector& center, float delta, float push, const NuVector& spread, bool rotation,
               bool deformation)
{
    uint32_t stride = 0;
    auto* positions = static_cast<unsigned char*>(mesh.GetPositionsPtr(&stride));
    const uint16_t* faces = mesh.GetFaceIndices();
    const int vertexCount = mesh.GetVertexCount();
    if (!positions || !faces)
        return;
    const auto at = [&](int index) -> NuVector& {
        return *reinterpret_cast<NuVector*>(positions + static_cast<size_t>(index) * stride);
    };
    const int faceCount = mesh.GetFaceCount();
    for (int face = 0; face < faceCount; ++face) {
        const int corners[3] = { faces[3 * face], faces[3 * face + 1], faces[3 * face + 2] };
        if (corners[0] >= vertexCount || corners[1] >= vertexCount || corners[2] >= vertexCount)
            continue;
        const NuVector offset = at(corners[0]) - center;
        const float length = offset.Magnitude();
        // Next to the center the tiny offset itself serves as direction, which avoids dividing by
        // a length near 0.
        const NuVector direction = offset.SquareMagnitude() > DirectionEpsilon ? offset / length : offset;
        const NuVector drift = spread * (0.1f * length);
        // The random share runs from 0 to 0.99, so push 10 with a roll of 50 moves by 5. Rolled
        // for each corner it distorts the triangle; rolled once, the triangle keeps its shape.
        if (deformation) {
            for (int corner : corners)
                at(corner) = at(corner) + direction * (static_cast<float>(NuRand() % 100) * 0.01f * push) + drift;
        } else {
            const NuVector move = direction * (static_cast<float>(NuRand() % 100) * 0.01f * push) + drift;
            for (int corner : corners)
                at(corner) = at(corner) + move;
        }
        if (rotation) {
            // The axis runs from the mesh origin through the middle of the moved face. That middle
            // lies on the axis, so the face spins in place.
            const NuVector middle = (at(corners[0]) + at(corners[1]) + at(corners[2])) * 0.33333334f;
            NuMatrix turn;
            MatrixFromAxisAngle(turn, middle, delta * 10.0f);
            for (int corner : corners)
                at(corner) = NuRotateVector(turn, at(corner));
        }
    }
    mesh.PositionsChanged();
}

int Explode(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    const int duration = block.Input<int>(0, 1000);
    const float factor = block.Input(2, 2.0f);
    OX2dCurve* curve = block.Input<OX2dCurve*>(1, nullptr);
    if (!curve)
        return BlockAccess::Done;
    OXBehavior& behavior = block.Behavior();
    int elapsed = 0;
    // A start goes on into the same frame step as a loop run, so the faces can already move on the
    // first call.
    if (block.IsActive(InPin)) {
        const bool started = Start(block, *target, *curve, factor);
        block.Consume(InPin);
        if (!started)
            return BlockAccess::NoFunction;
    } else {
        behavior.ActivateInput(LoopInPin, 0);
        elapsed = block.Local(Elapsed, 0);
    }
    OXMesh* mesh = target->GetCurrentMesh();
    if (!mesh)
        return BlockAccess::NoFunction;
    const NuVector spread = block.Input(3, NuVector(0, 0, 0));
    const bool rotation = block.Input<int>(4, 0) != 0;
    const bool deformation = block.Input<int>(5, 0) != 0;
    // Fractions of the frame time are dropped, so 16.7 adds 16. Adding in double and clamping
    // keeps a long run from overflowing the int.
    elapsed = ClampToInt(static_cast<double>(elapsed) + std::trunc(static_cast<double>(context.DeltaTime)));
    block.SetLocal(Elapsed, elapsed);
    // The last frame may pass 1: 1010 of 1000 gives 1.01. A duration of 0 or less counts as
    // finished and ends within this call.
    const float progress = duration > 0 ? static_cast<float>(elapsed) / static_cast<float>(duration) : 1.0f;
    const float current = curve->GetY(progress) * factor;
    // Positions keep what earlier frames did, so only the curve's change since the last frame is
    // applied. A falling curve gives a negative delta, which reverses the push.
    const float delta = current - block.Local(LastCurve, 0.0f);
    block.SetLocal(LastCurve, current);
    const NuVector center = block.Local(BaryCenter, NuVector(0, 0, 0));
    MoveFaces(*mesh, center, delta, mesh->GetRadius() * factor * delta, spread, rotation, deformation);
    // Until the duration is reached only Loop Out fires, and the next step needs Loop In to be
    // activated again.
    if (duration <= 0 || elapsed >= duration) {
        DropCopy(block, *target);
        target->Show(OX_HIDE);
        behavior.ActivateOutput(OutPin, 1);
    } else {
        behavior.ActivateOutput(LoopOutPin, 1);
    }
    return BlockAccess::Done;
}

} // namespace

// The locals have to match ExplodeLocal by position; the two with empty names hold the elapsed
// time and the last curve value.
OXERROR CreateExplodePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Explode", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareInput("Loop In");
        prototype.DeclareOutput("Out");
        prototype.DeclareOutput("Loop Out");
        prototype.DeclareInParameter("Duration (ms)", OXTYPE_INT, "1000");
        prototype.DeclareInParameter("Explosion Curve", OXTYPE_2DCURVE);
        prototype.DeclareInParameter("Max Distance Factor", OXTYPE_FLOAT, "2");
        prototype.DeclareInParameter("Spreading Direction", OXTYPE_VECTOR);
        prototype.DeclareInParameter("Rotation", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Deformation", OXTYPE_BOOL, "FALSE");
        prototype.DeclareLocalParameter("", OXTYPE_INT);
        prototype.DeclareLocalParameter("", OXTYPE_FLOAT);
        prototype.DeclareLocalParameter("curveDeltaX", OXTYPE_FLOAT);
        prototype.DeclareLocalParameter("baryCenter", OXTYPE_VECTOR);
        prototype.DeclareLocalParameter("alpha", OXTYPE_FLOAT);
        prototype.DeclareLocalParameter("mesh saved", OXTYPE_MESH);
        prototype.DeclareLocalParameter("new mesh", OXTYPE_MESH);
        FinishMeshPrototype(prototype, Explode, 0, ExplodeCallback);
    });
}
