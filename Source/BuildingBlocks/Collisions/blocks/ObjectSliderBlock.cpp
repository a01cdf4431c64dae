/*
 * Pushes a ball-shaped target out of the mesh faces of a group's entities. ObjectSlider fills a
 * SliderPass and gives it to TestObject for each group member, or to PlacePass, which finds
 * members through the place hierarchies. With an accuracy above zero, the target is first put back
 * at the position kept from the previous call and walked forward in sub-steps. A contact moves the
 * target at once and ends the walk after the current sub-step, and the resulting position is kept
 * for the next call.
 */
#include "ObjectSliderBlock.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "BallFaceContact.h"
#include "CollisionAccess.h"
#include "NuBbox.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXGroup.h"
#include "OXMesh.h"
#include "OXParameterLocal.h"
#include "OXSceneParameterTypes.h"

namespace {

constexpr uint32_t LegacyCreateMessage = 7;
// Meshes up to this many vertices test every face without vertex codes.
constexpr int PlainMeshVertices = 64;
// The ball shrinks by this much when the step length is chosen.
constexpr double StepMargin = 0.1;

enum Input { OnInput, OffInput };
enum Output { ContactOutput, NoContactOutput };
// Settings and plain locals share one numbering, so this order must match the DeclareSetting and
// DeclareLocalParameter calls in the prototype.
enum Local { AccuracyLocal, PositionLocal, TouchedLocal, PlaceLocal };

// The position at the end of the previous call, kept as three floats in
// the Buffer local itself.
struct PositionRecord
{
    float X;
    float Y;
    float Z;
};
static_assert(sizeof(PositionRecord) == 12, "the position record is three floats");

void StorePosition(OXBehavior& behavior, const NuVector& position)
{
    const PositionRecord record{ position.x, position.y, position.z };
    behavior.SetLocalParameterValue(PositionLocal, &record, static_cast<int>(sizeof(record)));
}

// The kept position; a buffer of another size holds none yet and gets the
// current one.
NuVector LoadPosition(OXBehavior& behavior, const NuVector& current)
{
    // The buffer is plain bytes, so its size is checked before the copy. The fallback makes the
    // previous and current positions equal, which gives a move of length zero.
    OXParameterLocal* local = behavior.GetLocalParameter(PositionLocal);
    const void* data = local ? local->GetReadDataPtr(0) : nullptr;
    if (!data || local->GetDataSize() != static_cast<int>(sizeof(PositionRecord))) {
        StorePosition(behavior, current);
        return current;
    }
    PositionRecord record;
    std::memcpy(&record, data, sizeof(record));
    return NuVector(record.X, record.Y, record.Z);
}

// State shared by the tests of one call. Working takes the sub-steps but not the pushes, so the
// reaction can be measured from it after Target has moved.
struct SliderPass
{
    OX3dEntity* Target = nullptr;
    float Radius = 1.0f;
    OXGroup* Group = nullptr;
    OXGroup* Touched = nullptr;
    bool AnyTouched = false;
    // Points to the loop counter in ObjectSlider, so a contact found deep inside PlacePass can
    // cancel the sub-steps still to come.
    int* Remaining = nullptr;
    NuVector Working;
    std::vector<int> Codes;
};

// Grows the box by the radius and tests the point, limits included: with a box from 0 to 2 and
// radius 1, a coordinate of 3 reaches and 3.5 does not. The negated test makes a NaN coordinate
// count as out of reach.
bool Reaches(const NuBbox& box, const NuVector& point, float radius)
{
    for (int axis = 0; axis < 3; ++axis)
        if (!(box.Min[axis] - radius <= point[axis] && point[axis] <= box.Max[axis] + radius))
            return false;
    return true;
}

// Codes each vertex against the ball's box so that a face wholly beyond
// one side is skipped by one bit test.
void CodeVertices(OXMesh& mesh, const NuVector& centre, float radius, int vertexCount, int faceCount,
                  std::vector<int>& codes)
{
    codes.assign(static_cast<size_t>(vertexCount), 0);
    const NuVector low = centre - NuVector(radius);
    const NuVector high = centre + NuVector(radius);
    // With more than two vertices per face, only the box's longest axis is coded, which costs less
    // per vertex. Codes 1 and 2 then mean below and above the ball.
    if (vertexCount > 2 * faceCount) {
        const NuBbox& box = *mesh.GetLocalBox();
        const NuVector size = box.Max - box.Min;
        int axis = size.y > size.x ? 1 : 0;
        if (size.z > size[axis])
            axis = 2;
        for (int vertex = 0; vertex < vertexCount; ++vertex) {
            NuVector position;
            mesh.GetVertexPosition(vertex, &position);
            codes[vertex] = position[axis] < low[axis] ? 1 : (position[axis] > high[axis] ? 2 : 0);
        }
        return;
    }
    for (int vertex = 0; vertex < vertexCount; ++vertex) {
        NuVector p;
        mesh.GetVertexPosition(vertex, &p);
        int code = 0;
        // Each side has its own bit. Three vertices below the ball's x range all carry 16, so
        // their AND is non-zero and the face is skipped; codes 16, 80 and 32 AND to 0 and the face
        // is tested.
        code += p.z < low.z ? 512 : (p.z > high.z ? 256 : 0);
        code += p.y < low.y ? 128 : (p.y > high.y ? 64 : 0);
        code += p.x < low.x ? 16 : (p.x > high.x ? 32 : 0);
        codes[vertex] = code;
    }
}

void TestObject(SliderPass& pass, OXBeObject* object)
{
    OX3dEntity* obstacle = OX3dEntity::Cast(object);
    if (!obstacle || obstacle == pass.Target)
        return;
    if (!Reaches(obstacle->GetBoundingBox(0), pass.Working, pass.Radius))
        return;
    OXMesh* mesh = obstacle->GetCurrentMesh();
    if (!mesh)
        return;
    NuVector centre;
    // The centre is taken relative to the obstacle, the frame of the mesh vertices it is compared
    // with; the push is applied through the same reference.
    pass.Target->GetPosition(&centre, obstacle);
    const int vertexCount = mesh->GetVertexCount();
    const int faceCount = mesh->GetFaceCount();
    const bool coded = vertexCount > PlainMeshVertices;
    if (coded)
        CodeVertices(*mesh, centre, pass.Radius, vertexCount, faceCount, pass.Codes);
    bool touched = false;
    for (int face = 0; face < faceCount; ++face) {
        int a = 0;
        int b = 0;
        int c = 0;
        mesh->GetFaceVertexIndex(face, &a, &b, &c);
        // A face may name vertices past a lowered vertex count.
        if (a < 0 || b < 0 || c < 0 || a >= vertexCount || b >= vertexCount || c >= vertexCount)
            continue;
        if (coded && (pass.Codes[a] & pass.Codes[b] & pass.Codes[c]))
            continue;
        NuVector v0;
        NuVector v1;
        NuVector v2;
        mesh->GetVertexPosition(a, &v0);
        mesh->GetVertexPosition(b, &v1);
        mesh->GetVertexPosition(c, &v2);
        const NuVector* normal = mesh->GetFaceNormal(face);
        NuVector closest;
        if (!normal || !BallFaceContact(centre, pass.Radius, *normal, v0, v1, v2, closest))
            continue;
        const NuVector away = centre - closest;
        // Brings the centre to exactly one radius from the closest point: at radius 1 and distance
        // 0.8 the factor is 1 / 0.8 - 1 = 0.25, a push of 0.2.
        const NuVector push = away * (pass.Radius / Magnitude(away) - 1.0f);
        pass.Target->Translate(&push, obstacle);
        centre += push;
        *pass.Remaining = 0;
        touched = true;
    }
    if (!touched)
        return;
    // The group is emptied only at the first touched object of a call, so a call without contact
    // leaves its earlier contents in place.
    if (pass.Touched) {
        if (!pass.AnyTouched)
            pass.Touched->Clear();
        pass.Touched->AddObject(obstacle);
    }
    pass.AnyTouched = true;
}

// Descends the place hierarchies, testing only the group's objects under
// boxes the ball reaches.
void PlacePass(SliderPass& pass, OX3dEntity& entity)
{
    if (!Reaches(entity.GetHierarchicalBox(0), pass.Working, pass.Radius))
        return;
    // The entity passed in is not tested itself. A child outside the group is still descended
    // into, as its own children may belong to the group.
    for (int child = entity.GetChildrenCount() - 1; child >= 0; --child) {
        OX3dEntity* node = entity.GetChild(child);
        if (!node)
            continue;
        if (node->IsInGroup(pass.Group))
            TestObject(pass, node);
        if (node->GetChildrenCount() > 0)
            PlacePass(pass, *node);
    }
}

int ObjectSlider(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    int result = OXBR_OK;
    OX3dEntity* target = StartSliderCall(context, result);
    if (!target)
        return result;
    NuVector current;
    target->GetPosition(&current);
    NuVector previous = LoadPosition(behavior, current);
    // Starting makes the current position the previous one, so a move made while the block was off
    // is not swept.
    if (block.IsActive(OnInput)) {
        block.Consume(OnInput);
        previous = current;
        StorePosition(behavior, current);
    }
    SliderPass pass;
    pass.Target = target;
    pass.Radius = block.Input(0, 1.0f);
    int placeOptimization = 0;
    if (behavior.GetLocalParameterValue(PlaceLocal, &placeOptimization) != OX_OK)
        placeOptimization = 0;
    pass.Group = OXGroup::Cast(block.ObjectInput(1));
    if (!pass.Group)
        return BlockAccess::Done;
    pass.Touched = OXGroup::Cast(behavior.GetLocalParameterObject(TouchedLocal));
    int accuracy = 0;
    if (behavior.GetLocalParameterValue(AccuracyLocal, &accuracy) != OX_OK || accuracy < 0)
        accuracy = 0;

    int remaining = 0;
    NuVector step;
    pass.Working = current;
    if (accuracy > 0) {
        const NuVector move = current - previous;
        remaining = SliderPassCount(Magnitude(move), pass.Radius, accuracy);
        // The loop runs remaining + 1 times, so the steps add up to the whole move: length 5,
        // radius 1 and accuracy 10 give 5 remaining and six steps of about 0.83.
        step = move / static_cast<float>(remaining + 1);
        pass.Working = previous;
    }
    pass.Remaining = &remaining;
    for (;;) {
        if (accuracy > 0) {
            pass.Working += step;
            target->SetPosition(&pass.Working);
        }
        if (!placeOptimization) {
            for (int index = 0; index < pass.Group->GetObjectCount(); ++index)
                TestObject(pass, pass.Group->GetObjectA(index));
        } else {
            const int count = context.Context->GetObjectsCountByClassID(OXCID_PLACE);
            const OX_ID* places = context.Context->GetObjectsListByClassID(OXCID_PLACE);
            for (int index = 0; places && index < count; ++index)
                if (OX3dEntity* place = OX3dEntity::Cast(context.Context->GetObjectA(places[index])))
                    PlacePass(pass, *place);
        }
        // Tested after the pass, so one pass runs even with accuracy 0, and a contact that zeroed
        // the counter still lets the current pass reach the other objects.
        if (remaining == 0)
            break;
        --remaining;
    }
    NuVector final;
    target->GetPosition(&final);
    // The sum of the pushes, since a contact ends the walk and Working has taken none of them.
    const NuVector reaction = final - pass.Working;
    behavior.SetOutputParameterValue(0, &reaction, static_cast<int>(sizeof(reaction)));
    if (accuracy > 0)
        StorePosition(behavior, final);
    block.Fire(pass.AnyTouched ? ContactOutput : NoContactOutput);
    return BlockAccess::ActivateNextFrame;
}

int ObjectSliderCallback(const OXBehaviorContext& context)
{
    // Gives the buffer its full size so that LoadPosition finds a record; the On input replaces
    // this first value with the real position.
    if (context.CallbackMessage == LegacyCreateMessage || context.CallbackMessage == OXCB_LOAD)
        StorePosition(*context.Behavior, NuVector());
    return 0;
}

} // namespace

int SliderPassCount(double length, double radius, int accuracy)
{
    if (accuracy <= 0)
        return 0;
    // Dividing by a little less than the radius keeps an uncapped step shorter than the radius.
    // Length 5 and radius 1 give trunc(5 / 0.9) = 5, which an accuracy of 3 cuts to 3.
    const double passes = std::trunc(length / (radius - StepMargin));
    // A radius within the margin or a position that is not finite gives no
    // usable quotient: the most careful count then.
    if (!std::isfinite(passes) || radius <= StepMargin || passes > accuracy)
        return accuracy;
    // The quotient is already known to be finite and within accuracy, so the cast cannot overflow;
    // a negative length gives 0.
    return passes < 0.0 ? 0 : static_cast<int>(passes);
}

OXERROR CreateObjectSliderPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Object Slider", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Contact");
        prototype.DeclareOutput("No Contact");
        prototype.DeclareInParameter("Radius", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("Group", OXTYPE_GROUP);
        prototype.DeclareOutParameter("Reaction", OXTYPE_VECTOR);
        prototype.DeclareSetting("Accuracy", OXTYPE_INT, "0");
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
        prototype.DeclareSetting("Touched Objects Group", OXTYPE_GROUP);
        prototype.DeclareSetting("Place Optimization", OXTYPE_BOOL);
        prototype.SetFlags(PrototypeNormal);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(ObjectSlider);
        prototype.SetBehaviorCallbackFct(ObjectSliderCallback);
    });
}
