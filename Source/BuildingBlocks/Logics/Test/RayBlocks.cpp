/*
 * Both run functions take the same path: check the target, consume the input, bring the ray into
 * world space through the optional referential, search, write the outputs and fire. The box search
 * is one loop over a group, while the geometry search hands its candidates one by one to a
 * RayQuery, whose best hit WriteHit then turns into output values. Distances are compared squared,
 * and the root is taken only for the output. The enumerations are positions in the prototypes'
 * declarations, so both must change together.
 */
#include "RayBlocks.h"

#include <cmath>

#include "BlockAccess.h"
#include "LogicsPrototype.h"
#include "LogicsTypes.h"
#include "NuBbox.h"
#include "NuIntersect.h"
#include "NuRay.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXBodyPart.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXGroup.h"
#include "OXMesh.h"
#include "OXScene.h"
#include "OXSceneCast.h"
#include "OXSprite3D.h"

namespace {

enum RayInputs { RayOrigin = 0, RayDirection = 1, RayReferential = 2, RayDepth = 3, RayGroup = 4 };

// Null when the input holds no group; each caller decides what that means. The box block then ends
// without firing, the geometry block searches the scene's lists instead.
OXGroup* GroupOfInput(BlockAccess& block, int input)
{
    return OXGroup::Cast(block.Behavior().GetInputParameterObject(input));
}

OX3dEntity* EntityOfInput(BlockAccess& block, int input)
{
    return OX3dEntity::Cast(block.Behavior().GetInputParameterObject(input));
}

// The ray's inputs, the group last under the name the block gives it.
void DeclareRayInputs(OXBehaviorPrototype& prototype, const char* group)
{
    prototype.DeclareInParameter("Ray Origin", OXTYPE_VECTOR, "0,0,0");
    prototype.DeclareInParameter("Ray Direction", OXTYPE_VECTOR, "0,0,1");
    prototype.DeclareInParameter("Referential", LOGICS_CLASSTYPE_3DENTITY);
    prototype.DeclareInParameter("Depth", OXTYPE_FLOAT, "100");
    prototype.DeclareInParameter(group, OXTYPE_GROUP);
}

// ---------------------------------------------------------------------------
// Ray Box Intersection

enum BoxOutputs { BoxTrue = 0, BoxFalse = 1, BoxOriginInside = 2 };
enum BoxResults { BoxObject = 0, BoxPoint = 1, BoxNormal = 2, BoxDistance = 3 };
// Hits this far or further are never kept, whatever the depth: a reach of
// about 316 units that compositions are built around.
constexpr float BoxReach = 100000.0f;

// Finds the member whose box the ray enters nearest to its origin. "True" writes all four results,
// "Origin Inside" only the object, and "False" none, so earlier values stay in the outputs.
int RunRayBoxIntersection(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBeObject* target = block.Behavior().GetTarget();
    if (!target)
        return BlockAccess::TargetError;
    block.Consume(InPin);
    NuVector origin = block.Input(RayOrigin, NuVector());
    NuVector direction = block.Input(RayDirection, NuVector());
    // The origin is moved as a point and the direction as a vector, which takes no translation.
    // Without a referential both are taken as world coordinates.
    if (OX3dEntity* referential = EntityOfInput(block, RayReferential)) {
        referential->Transform(&origin, &origin);
        referential->TransformVector(&direction, &direction);
    }
    const float depth = block.Input<float>(RayDepth, 100.0f);
    OXGroup* group = GroupOfInput(block, RayGroup);
    if (!group || !OXIsChildClassOf(group->GetCommonClassID(), OXCID_3DENTITY))
        return BlockAccess::Done;

    OXScene* scene = context.CurrentScene;
    int firing = BoxFalse;
    float best = BoxReach;
    OX3dEntity* nearest = nullptr;
    NuVector nearestPoint;
    NuVector nearestNormal;
    for (int index = 0; index < group->GetObjectCount(); ++index) {
        // The target is always left out here, whereas Ray Intersection makes that a setting.
        OX3dEntity* member = OX3dEntity::Cast(group->GetObjectA(index));
        if (!member || member == target || !member->IsInScene(scene))
            continue;
        NuRay local;
        // The ray goes into the member's own space, to be tested against the box in that space.
        // This way a rotated member is tested with its box turned along with it.
        member->InverseTransform(&local.Origin, &origin);
        member->InverseTransformVector(&local.Direction, &direction);
        NuVector entry;
        NuVector normal;
        const int hit = NuIntersect::RayBox(local, member->GetBoundingBox(1), entry, nullptr, &normal, nullptr);
        if (hit == 0)
            continue;
        // The first member in group order that contains the origin ends the search, even if an
        // earlier member already gave a hit; that hit is then dropped.
        if (hit == -1) {
            block.SetOutputObject(BoxObject, member);
            firing = BoxOriginInside;
            break;
        }
        NuVector world;
        // The entry point is local to the member, so it goes back to world space before measuring.
        // Otherwise members of different scales could not be compared.
        member->Transform(&world, &entry);
        const float distance = (world - origin).SquareMagnitude();
        // Strictly nearer only, so on equal distances the member earlier in the group stays.
        if (distance < best) {
            best = distance;
            nearest = member;
            nearestPoint = world;
            nearestNormal = normal;
        }
    }
    // Both limits apply. With a depth of 100 a hit must lie below 10000 squared; with a depth of
    // 400 the limit would be 160000, but a hit 320 units away (102400) was already refused by
    // BoxReach.
    if (firing != BoxOriginInside && nearest && best < depth * depth) {
        block.StoreOutput(BoxPoint, nearestPoint);
        block.SetOutputObject(BoxObject, nearest);
        NuVector normal;
        // The normal is still in the member's space. It is turned by the member that won, not the
        // last one tested, and normalized because a scaled member changes its length.
        nearest->TransformVector(&normal, &nearestNormal);
        block.StoreOutput(BoxNormal, normal.Normalize());
        block.StoreOutput(BoxDistance, std::sqrt(best));
        firing = BoxTrue;
    }
    block.Fire(firing);
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Ray Intersection

enum RayOutputs { RayTrue = 0, RayFalse = 1 };
// RayResultCount is also the number of outputs WriteHit requires before it touches RayBodyPart.
enum RayResults {
    RayObject = 0,
    RayFace = 1,
    RayNearestVertex = 2,
    RayPoint = 3,
    RayNormal = 4,
    RayDistance = 5,
    RayBodyPart = 6,
    RayResultCount = 7
};
enum RaySettings { OutputParamUpdate = 0, SkipOwner = 1, SkipTransparent = 2 };

// One cast: the ray, the nearest hit so far and its description (whose
// entity is the body part hit on a character).
class RayQuery
{
public:
    // The direction must have unit length, because MayHit uses a dot product with it as a distance
    // along the ray. A null skipped entity skips nothing. The best distance starts at the squared
    // depth, so a hit at or beyond the depth is never recorded: with a depth of 100, only squared
    // distances below 10000 count.
    RayQuery(const NuVector& origin, const NuVector& direction, float depth, OXScene* scene, OX3dEntity* skipped,
             bool skipTransparent)
        : m_Origin(origin), m_Direction(direction), m_Second(origin + direction), m_Depth(depth), m_Best(depth * depth),
          m_Scene(scene), m_Skipped(skipped), m_SkipTransparent(skipTransparent)
    {}

    // Offers one object to the query. Null, objects that are not 3D entities, the skipped entity
    // and entities outside the scene are ignored, so callers may pass list entries unchecked. The
    // cheap refusals come first and the geometry last.
    void Test(OXObject* object)
    {
        if (!object)
            return;
        const ClassKinds kinds = KindsOf(object->GetClassID());
        if (!kinds.Entity)
            return;
        OX3dEntity* candidate = OXSceneCast<OX3dEntity>(object);
        if (!candidate || candidate == m_Skipped || !candidate->IsInScene(m_Scene))
            return;
        // What this setting passes over is decided by IsVisible alone; no material or alpha value
        // is looked at.
        if (m_SkipTransparent && !candidate->IsVisible())
            return;
        // Sprites go straight to the geometry test, without the box and sphere tests of MayHit.
        if (kinds.Sprite) {
            TestGeometry(*candidate, *candidate);
            return;
        }
        if (!MayHit(*candidate))
            return;
        if (kinds.Character) {
            OXCharacter* character = OXCharacter::Cast(candidate);
            if (!character)
                return;
            // The body parts, last first; the character's own mesh is not tested.
            for (int part = character->GetBodyPartCount() - 1; part >= 0; --part) {
                OXBodyPart* bodyPart = character->GetBodyPart(part);
                // Each part's box is tested first to spare the geometry test. The character is
                // what gets reported, while the hit description keeps the part's data.
                if (bodyPart && NuIntersect::RayBox(NuRay(m_Origin, m_Direction), bodyPart->GetBoundingBox(0)))
                    TestGeometry(*bodyPart, *candidate);
            }
            return;
        }
        TestGeometry(*candidate, *candidate);
    }

    OX3dEntity* Best() const { return m_Nearest; }
    float BestSquaredDistance() const { return m_Best; }
    const OXRayIntersectionDesc& Hit() const { return m_Hit; }
    float Depth() const { return m_Depth; }

private:
    // What the class tests decide for one class id. A scene's lists hold
    // objects of one exact class each, so the last class asked for is kept.
    struct ClassKinds
    {
        bool Entity = false;
        bool Sprite = false;
        bool Character = false;
    };

    // Sprite and Character are set only together with Entity, so Test can leave on Entity alone
    // before looking at the other two.
    ClassKinds KindsOf(OX_CLASSID classId)
    {
        if (classId != m_KnownClass) {
            m_KnownClass = classId;
            m_KnownKinds.Entity = OXIsChildClassOf(classId, OXCID_3DENTITY) != 0;
            m_KnownKinds.Sprite = m_KnownKinds.Entity && OXIsChildClassOf(classId, OXCID_SPRITE3D) != 0;
            m_KnownKinds.Character = m_KnownKinds.Entity && OXIsChildClassOf(classId, OXCID_CHARACTER) != 0;
        }
        return m_KnownKinds;
    }

    // The bounding sphere and the world box must both be in the ray's
    // reach. Neither test changes anything, so the box, cached with the
    // entity and missed by most candidates, goes first.
    bool MayHit(OX3dEntity& candidate)
    {
        if (!NuIntersect::RayBox(NuRay(m_Origin, m_Direction), candidate.GetBoundingBox(0)))
            return false;
        const float radius = candidate.GetRadius();
        NuVector centre;
        candidate.GetBaryCenter(&centre);
        const NuVector toCentre = centre - m_Origin;
        const float squared = toCentre.SquareMagnitude();
        // Refuses a sphere that lies wholly beyond the depth. With radius 2 and depth 8, a centre
        // 10 units away gives 100 <= 100 and is refused.
        if ((radius + m_Depth) * (radius + m_Depth) <= squared)
            return false;
        const float along = toCentre.Dot(m_Direction);
        // Refuses a sphere behind the origin, or one the ray's line misses or only touches. For a
        // centre at (0,3,4) from the origin and direction (0,0,1), squared is 25 and along is 4,
        // leaving 9 as the squared distance from the line; a radius of 3 is refused, 3.1 passes.
        return !(along + radius <= 0.0f || radius * radius <= squared - along * along);
    }

    // Strictly nearer only: on equal distances the first tested stays.
    void TestGeometry(OX3dEntity& geometry, OX3dEntity& reported)
    {
        OXRayIntersectionDesc hit;
        if (!geometry.RayIntersection(&m_Origin, &m_Second, &hit, nullptr, 0))
            return;
        // The hit point is in the space of the geometry tested, so that same entity must transform
        // it, not the reported one, which differs for body parts.
        NuVector world;
        geometry.Transform(&world, &hit.Point);
        const float distance = (world - m_Origin).SquareMagnitude();
        if (distance < m_Best) {
            m_Best = distance;
            m_Nearest = &reported;
            m_Hit = hit;
        }
    }

    NuVector m_Origin;
    NuVector m_Direction;
    NuVector m_Second;
    float m_Depth;
    // Squared, and changed only together with m_Nearest and m_Hit, so the three always describe
    // the same hit.
    float m_Best;
    OXScene* m_Scene;
    OX3dEntity* m_Skipped;
    bool m_SkipTransparent;
    OX3dEntity* m_Nearest = nullptr;
    OXRayIntersectionDesc m_Hit;
    // Stands for no class asked yet; it goes with the default kinds, which are all false.
    OX_CLASSID m_KnownClass = -1;
    ClassKinds m_KnownKinds;
};

// Tests the objects the context lists under one class id. A null list is treated as empty.
void TestClass(RayQuery& query, OXContext& context, OX_CLASSID classId)
{
    const int count = context.GetObjectsCountByClassID(classId);
    const OX_ID* ids = context.GetObjectsListByClassID(classId);
    for (int index = 0; ids && index < count; ++index)
        query.Test(context.GetObjectA(ids[index]));
}

// Of the hit face's corners, the one nearest the hit.
void WriteNearestVertex(BlockAccess& block, OXMesh& mesh, const OXRayIntersectionDesc& hit)
{
    int corners[3] = { -1, -1, -1 };
    mesh.GetFaceVertexIndex(hit.Face, &corners[0], &corners[1], &corners[2]);
    float distances[3] = {};
    for (int corner = 0; corner < 3; ++corner) {
        // An index outside the mesh leaves the output unwritten; the check must come before the
        // position is read.
        if (corners[corner] < 0 || corners[corner] >= mesh.GetVertexCount())
            return;
        NuVector position;
        mesh.GetVertexPosition(corners[corner], &position);
        // Vertices and hit point are both in the mesh's own space, so nothing is transformed and
        // the entity's scale plays no part in which corner is nearest.
        distances[corner] = (position - hit.Point).SquareMagnitude();
    }
    // On ties the later corner wins: distances 4, 1, 9 give corner 1, while 1, 4, 1 give corner 2.
    const int nearest = distances[1] > distances[0] ? (distances[0] < distances[2] ? corners[0] : corners[2])
                                                    : (distances[1] < distances[2] ? corners[1] : corners[2]);
    block.StoreOutput(RayNearestVertex, nearest);
}

// Needs a query that has a best entity, since it is used without a check. RunRayIntersection calls
// it only after a hit.
void WriteHit(BlockAccess& block, const RayQuery& query)
{
    OXBehavior& behavior = block.Behavior();
    const OXRayIntersectionDesc& hit = query.Hit();
    OX3dEntity* shown = query.Best();
    // Behaviours saved before "Body Part" existed keep working without it.
    if (behavior.GetOutputParameterCount() >= RayResultCount) {
        OX3dEntity* part = nullptr;
        if (OXIsChildClassOf(shown, OXCID_CHARACTER))
            part = OX3dEntity::Cast(hit.Entity);
        // Also written when no part was hit, with null, so that a part from an earlier run does
        // not stay in the output.
        block.SetOutputObject(RayBodyPart, part);
        if (part)
            shown = part;
    }
    // The face index belongs to the geometry that was hit, which is why the body part has replaced
    // the character by now. Without a mesh the vertex output keeps its old value.
    if (OXMesh* mesh = shown->GetCurrentMesh())
        WriteNearestVertex(block, *mesh, hit);
    NuVector point;
    shown->Transform(&point, &hit.Point);
    block.StoreOutput(RayPoint, point);
    NuVector normal;
    shown->TransformVector(&normal, &hit.Normal);
    block.StoreOutput(RayNormal, normal.Normalize());
    block.StoreOutput(RayFace, static_cast<int>(hit.Face));
    block.StoreOutput(RayDistance, std::sqrt(query.BestSquaredDistance()));
}

int RunRayIntersection(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBeObject* target = block.Behavior().GetTarget();
    if (!target)
        return BlockAccess::TargetError;
    block.Consume(InPin);
    const bool skipOwner = block.Local<int>(SkipOwner, 1) != 0;
    const bool skipTransparent = block.Local<int>(SkipTransparent, 0) != 0;
    NuVector origin = block.Input(RayOrigin, NuVector());
    NuVector direction = block.Input(RayDirection, NuVector());
    if (OX3dEntity* referential = EntityOfInput(block, RayReferential)) {
        referential->Transform(&origin, &origin);
        referential->TransformVector(&direction, &direction);
    }
    // Must come after the referential, whose scale may change the length, and before the query,
    // which relies on a unit direction.
    direction.Normalize();
    const float depth = block.Input<float>(RayDepth, 100.0f);
    RayQuery query(origin, direction, depth, context.CurrentScene, skipOwner ? OX3dEntity::Cast(target) : nullptr,
                   skipTransparent);
    // A filter replaces the scene's lists entirely, so an empty one gives "False". Duplicates in
    // it do no harm, because an equal distance never replaces the best hit.
    if (OXGroup* filter = GroupOfInput(block, RayGroup)) {
        for (int index = 0; index < filter->GetObjectCount(); ++index)
            query.Test(filter->GetObjectA(index));
    } else {
        // The order settles ties between classes: 3D objects first, then characters, then sprites.
        for (OX_CLASSID classId : { OXCID_3DOBJECT, OXCID_CHARACTER, OXCID_SPRITE3D })
            TestClass(query, *context.Context, classId);
    }
    if (!query.Best() || !(query.BestSquaredDistance() < depth * depth)) {
        block.Fire(RayFalse);
        return BlockAccess::Done;
    }
    block.SetOutputObject(RayObject, query.Best());
    // The object is written on every hit; this setting only spares the work for the other results.
    if (block.Local<int>(OutputParamUpdate, 1) != 0)
        WriteHit(block, query);
    block.Fire(RayTrue);
    return BlockAccess::Done;
}

} // namespace

// The declaration order fixes the indices used by RayInputs, RayResults and RaySettings. A new
// output belongs after "Body Part", or the positions WriteHit uses would shift.
OXERROR CreateRayIntersectionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Ray Intersection", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "True", "False");
        DeclareRayInputs(prototype, "Filter");
        prototype.DeclareOutParameter("Object Intersected", LOGICS_CLASSTYPE_3DENTITY);
        prototype.DeclareOutParameter("Face Index", OXTYPE_INT);
        prototype.DeclareOutParameter("Nearest Vertex Index", OXTYPE_INT);
        prototype.DeclareOutParameter("Intersection Point", OXTYPE_VECTOR);
        prototype.DeclareOutParameter("Intersection Normal", OXTYPE_VECTOR);
        prototype.DeclareOutParameter("Distance", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("Body Part", LOGICS_CLASSTYPE_3DENTITY);
        prototype.DeclareSetting("Output Param Update", OXTYPE_BOOL, "TRUE");
        prototype.DeclareSetting("Skip Owner", OXTYPE_BOOL, "TRUE");
        prototype.DeclareSetting("Skip Transparent", OXTYPE_BOOL, "FALSE");
        prototype.SetBehaviorFlags(LogicsTargetable);
        prototype.SetFunction(RunRayIntersection);
    });
}

// The three outputs are declared in the order of BoxOutputs, since the run function fires them by
// that index.
OXERROR CreateRayBoxIntersectionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Ray Box Intersection", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("True");
        prototype.DeclareOutput("False");
        prototype.DeclareOutput("Origin Inside");
        DeclareRayInputs(prototype, "Group");
        prototype.DeclareOutParameter("Object intersected", LOGICS_CLASSTYPE_3DENTITY);
        prototype.DeclareOutParameter("Intersection Point", OXTYPE_VECTOR);
        prototype.DeclareOutParameter("Intersection Normal", OXTYPE_VECTOR);
        prototype.DeclareOutParameter("Distance", OXTYPE_FLOAT);
        prototype.SetBehaviorFlags(LogicsTargetable);
        prototype.SetFunction(RunRayBoxIntersection);
    });
}
