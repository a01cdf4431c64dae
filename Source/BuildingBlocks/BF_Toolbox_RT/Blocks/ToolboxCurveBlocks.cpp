/*
 * Tests and searches control polygons, taking the straight lines between control points as
 * segments. The collision block moves each segment into the entity's local frame and asks
 * SegmentCrossesBox about it; the nearest-position block leaves the search to
 * FindNearestCurvePosition and only passes on its result. The two treat a curve differently: the
 * first leaves it open, the second joins the last point to the first. No state is kept between
 * runs apart from the blocks' own parameters.
 */
#include "ToolboxCurveBlocks.h"

#include <algorithm>
#include <cmath>

#include "BlockAccess.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXCurve.h"
#include "OXCurvePoint.h"
#include "OXGroup.h"
#include "OXSceneParameterTypes.h"

namespace {

// Passed into CurvesCross as the minimum, this says that no distance is wanted; any other value
// asks for one.
constexpr float NoDistance = -1.0f;
// The starting value of the minimum, and what is reported when no segment was visited.
constexpr float FarAway = 1e12f;
// Compared with squared distances, so points farther than about 31623 units are not considered.
constexpr float CandidateLimit = 1e9f;

// Called without a reference entity, unlike the calls in CurvesCross that ask for positions
// relative to the tested entity.
NuVector WorldPosition(OX3dEntity& entity)
{
    NuVector position;
    entity.GetPosition(&position);
    return position;
}

// Whether a segment of the group's curves crosses the entity's local box;
// with a wanted distance (not NoDistance) the least distance of the
// entity's position to the segments visited.
bool CurvesCross(OX3dEntity& entity, OXGroup& group, bool hierarchy, float& minimum)
{
    const NuBbox box = hierarchy ? entity.GetHierarchicalBox(1) : entity.GetBoundingBox(1);
    const NuVector world = WorldPosition(entity);
    // The argument carries a request in and a result out, so it must be read before the next line
    // overwrites it.
    const bool distanceWanted = minimum != NoDistance;
    minimum = FarAway;
    for (int member = 0; member < group.GetObjectCount(); ++member) {
        // Members that are no curves have no segments.
        OXCurve* curve = OXCurve::Cast(group.GetObjectA(member));
        if (!curve)
            continue;
        // n points give n - 1 segments; a curve with fewer than two points gives none.
        for (int point = 0; point + 1 < curve->GetControlPointCount(); ++point) {
            OXCurvePoint* start = curve->GetControlPoint(point);
            OXCurvePoint* end = curve->GetControlPoint(point + 1);
            if (!start || !end)
                continue;
            NuVector a, b;
            // Both ends are taken in the entity's frame, where the box lies along the axes as
            // SegmentCrossesBox requires.
            start->GetPosition(&a, &entity);
            end->GetPosition(&b, &entity);
            if (distanceWanted) {
                const NuVector worldA = WorldPosition(*start);
                const NuVector worldB = WorldPosition(*end);
                // The measure is the detour from one end to the other by way of the entity's
                // position: 0 on the segment, growing away from it. With ends at (0,0,0) and
                // (10,0,0) and the entity at (5,12,0) it is 13 + 13 - 10 = 16.
                const float distance =
                    Magnitude(world - worldA) + Magnitude(world - worldB) - Magnitude(worldB - worldA);
                minimum = std::min(minimum, distance);
            }
            // The first hit ends the search. The minimum then covers the segments up to and
            // including this one, since the distance is taken before the test.
            if (SegmentCrossesBox(a, b, box))
                return true;
        }
    }
    return false;
}

int RunCheckCurveCollision(const OXBehaviorContext& context)
{
    enum { TrueOutput = 0, FalseOutput };
    BlockAccess block(context);
    OX3dEntity* entity = block.Target();
    if (!entity)
        return BlockAccess::TargetError;
    OXGroup* group = OXGroup::Cast(context.Behavior->GetInputParameterObject(0));
    if (!group)
        return BlockAccess::ParameterError;
    const bool hierarchy = block.BoolInput(1, false);
    const bool distanceWanted = block.BoolLocal(0, true);
    // The 0 is only a value other than NoDistance; CurvesCross replaces it at once.
    float minimum = distanceWanted ? 0.0f : NoDistance;
    const bool hit = CurvesCross(*entity, *group, hierarchy, minimum);
    // Both outputs are set on each check, so the one left over from an earlier result is cleared.
    context.Behavior->ActivateOutput(TrueOutput, hit ? 1 : 0);
    context.Behavior->ActivateOutput(FalseOutput, hit ? 0 : 1);
    if (distanceWanted)
        block.SetOutput(0, minimum);
    context.Behavior->ActivateInput(0, 0);
    return BlockAccess::Done;
}

int CheckCurveCollisionCallback(const OXBehaviorContext& context)
{
    switch (context.CallbackMessage) {
    case OXCB_ATTACH:
    case OXCB_LOAD:
    case OXCB_SETTINGSEDITED:
        // Shows the distance pin only while the setting is on. The fallback TRUE agrees with the
        // setting's declared default and with RunCheckCurveCollision.
        if (context.Behavior)
            context.Behavior->EnableOutputParameter(0, BlockAccess(context).BoolLocal(0, true) ? 1 : 0);
        break;
    default:
        break;
    }
    return 0;
}

int RunGetCurvePoint(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Stands before the checks, so the block also passes control on when its target is no curve or
    // the number is out of range.
    block.Switch(0, 0);
    OXCurve* curve = OXCurve::Cast(context.Behavior->GetTarget());
    if (!curve)
        return BlockAccess::TargetError;
    // An unreadable number becomes -1 and so falls into the branch without a point, which leaves
    // the output parameter as it was.
    const int number = block.Input(0, -1);
    OXCurvePoint* point =
        number >= 0 && number < curve->GetControlPointCount() ? curve->GetControlPoint(number) : nullptr;
    if (point) {
        // The name is copied: a text of the library would dangle in a saved
        // composition once the library is unloaded.
        point->SetName("Curvepoints");
        context.Behavior->SetOutputParameterObject(0, point);
    } else if (context.Context) {
        context.Context->OutputToConsole("no CurvePoint!", 1);
    }
    return BlockAccess::Done;
}

// The best point offered so far, with the start of its segment and the control point from which
// its place along the curve is measured. Control stays null until an offer is accepted.
struct Candidate
{
    float Best = CandidateLimit;
    NuVector Point;
    NuVector Start;
    OXCurvePoint* Control = nullptr;

    bool Offer(float distance, const NuVector& point, const NuVector& start, OXCurvePoint* control)
    {
        // Strictly less, so of equally distant points the first offered stays. The negated form
        // also turns away a NaN distance.
        if (!(distance < Best))
            return false;
        Best = distance;
        Point = point;
        Start = start;
        Control = control;
        return true;
    }
};

float SquaredXZ(const NuVector& a, const NuVector& b) { return (a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z); }

int RunGetNearestCurvePosition(const OXBehaviorContext& context)
{
    enum { CurveParameter = 0, PositionParameter };
    enum { PositionOutput = 0, StepOutput };
    BlockAccess block(context);
    // The input is cleared first, so a failed search does not leave it active. "Out" fires only
    // when a point was found.
    context.Behavior->ActivateInput(0, 0);
    OXCurve* curve = OXCurve::Cast(context.Behavior->GetInputParameterObject(CurveParameter));
    const NearestCurvePosition nearest =
        curve ? FindNearestCurvePosition(*curve, block.Input(PositionParameter, NuVector()), block.Local(0, 2.5f))
              : NearestCurvePosition();
    // A curve without points, or one whose points are all too far, is no track either.
    if (!nearest.Found) {
        if (context.Context)
            context.Context->OutputToConsole("BF_GetNearestCurvePosition : No Valid Curve", 1);
        return BlockAccess::Done;
    }
    block.SetOutput(PositionOutput, nearest.Position);
    block.SetOutput(StepOutput, nearest.Step);
    block.Fire(0);
    return BlockAccess::Done;
}

int NothingCallback(const OXBehaviorContext&) { return 0; }

} // namespace

// Works with the segment's midpoint relative to the box centre and with its half vector, and tests
// six axes: the three box axes, then their cross products with the segment. One axis that
// separates the two is enough for false. The comparisons are strict, so touching counts as
// crossing, and a segment of zero length becomes a test of a point in the box.
bool SegmentCrossesBox(const NuVector& a, const NuVector& b, const NuBbox& box)
{
    const NuVector centre = (box.Min + box.Max) * 0.5f;
    const NuVector extent = (box.Max - box.Min) * 0.5f;
    const NuVector half = (b - a) * 0.5f;
    const NuVector p = a + half - centre;
    const NuVector h(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z));
    // Cheap rejection first: on each axis the midpoint may lie no farther out than the half sizes
    // of box and segment together.
    if (std::fabs(p.x) > extent.x + h.x || std::fabs(p.y) > extent.y + h.y || std::fabs(p.z) > extent.z + h.z)
        return false;
    if (std::fabs(half.z * p.y - half.y * p.z) > extent.y * h.z + extent.z * h.y)
        return false;
    if (std::fabs(half.x * p.z - half.z * p.x) > extent.x * h.z + extent.z * h.x)
        return false;
    // Catches segments that pass a corner diagonally. For a box from -1 to 1 and a segment from
    // (0,3,0) to (3,0,0), the earlier tests pass, but here 4.5 exceeds 1.5 + 1.5, so the result is
    // false.
    if (std::fabs(half.y * p.x - half.x * p.y) > extent.x * h.y + extent.y * h.x)
        return false;
    return true;
}

// Keeps two contests in one pass: inSpace ranks points by squared distance in three dimensions,
// inBand ranks those within heightDelta of the position's height by squared distance in the XZ
// plane. Segments with a missing control point are skipped.
NearestCurvePosition FindNearestCurvePosition(OXCurve& curve, const NuVector& position, float heightDelta)
{
    Candidate inSpace;
    Candidate inBand;
    bool found = false;
    const int count = curve.GetControlPointCount();
    // The band is open: a height difference of exactly heightDelta is outside.
    auto offerBand = [&](const NuVector& point, const NuVector& start, OXCurvePoint* control) {
        if (std::fabs(point.y - position.y) < heightDelta &&
            inBand.Offer(SquaredXZ(point, position), point, start, control))
            found = true;
    };
    for (int index = 0; index < count; ++index) {
        OXCurvePoint* startPoint = curve.GetControlPoint(index);
        // The last point is paired with the first, which closes the polygon. A single point is
        // paired with itself.
        OXCurvePoint* endPoint = curve.GetControlPoint(index + 1 < count ? index + 1 : 0);
        if (!startPoint || !endPoint)
            continue;
        const NuVector a = WorldPosition(*startPoint);
        const NuVector b = WorldPosition(*endPoint);
        const float lengthXZ = SquaredXZ(b, a);
        // A segment without length in the XZ plane offers its end points only.
        const float t =
            lengthXZ > 0.0f ? ((position.x - a.x) * (b.x - a.x) + (position.z - a.z) * (b.z - a.z)) / lengthXZ : -1.0f;
        // The foot of the perpendicular lies on the segment. For a = (0,0,0), b = (10,5,0) and
        // position (4,9,3), t is 40 / 100 = 0.4 and the point is (4,2,0). Its squared distance is
        // 58, and with a band of 2.5 the height difference of 7 keeps it out of inBand.
        if (t >= 0.0f && t <= 1.0f) {
            const float footX = a.x + t * (b.x - a.x);
            const float footZ = a.z + t * (b.z - a.z);
            // Height is interpolated along x unless both ends share it. The division by the z
            // difference is then sound, because the length in the XZ plane is above 0.
            const float height = b.x != a.x ? a.y + (footX - a.x) / (b.x - a.x) * (b.y - a.y)
                                            : a.y + (footZ - a.z) / (b.z - a.z) * (b.y - a.y);
            const NuVector point(footX, height, footZ);
            inSpace.Offer((point - position).SquareMagnitude(), point, a, startPoint);
            offerBand(point, a, startPoint);
        } else {
            // Each end is offered as its own start, so its place on the curve comes from its own
            // control point with nothing added.
            inSpace.Offer((a - position).SquareMagnitude(), a, a, startPoint);
            inSpace.Offer((b - position).SquareMagnitude(), b, b, endPoint);
            offerBand(a, a, startPoint);
            offerBand(b, b, endPoint);
        }
    }
    // A point within the band wins even when one outside it is nearer in space.
    const Candidate& chosen = found ? inBand : inSpace;
    NearestCurvePosition result;
    if (!chosen.Control)
        return result;
    result.Found = true;
    result.Position = chosen.Point;
    // Step is a fraction of the curve's length: the straight distance from the segment's start
    // plus the control point's length value. A distance of 4, a control length of 20 and a curve
    // length of 48 give 0.5.
    const float length = curve.GetLength();
    // A curve of length 0 has every point at its start.
    result.Step =
        length > 0.0f ? (Magnitude(chosen.Point - chosen.Start) + chosen.Control->GetLength()) / length : 0.0f;
    return result;
}

OXERROR CreateCheckCurveCollisionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF CheckCurveCollision", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Check");
        prototype.DeclareOutput("TRUE");
        prototype.DeclareOutput("FALSE");
        prototype.DeclareInParameter("Curve Group", OXTYPE_GROUP);
        prototype.DeclareInParameter("HierachieBB", OXTYPE_BOOL, "FALSE");
        prototype.DeclareOutParameter("MinDistance", OXTYPE_FLOAT);
        prototype.DeclareSetting("MinDistance", OXTYPE_BOOL, "TRUE");
        prototype.SetBehaviorFlags(0xF040000);
        prototype.SetFunction(RunCheckCurveCollision);
        prototype.SetBehaviorCallbackFct(CheckCurveCollisionCallback, AllCallbackMessages);
    });
}

OXERROR CreateGetCurvePointPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF GetCurvePoint", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Number", OXTYPE_INT);
        prototype.DeclareOutParameter("CurvePoint", OXTYPE_CURVEPOINT);
        prototype.SetBehaviorFlags(0x4040000);
        prototype.SetFunction(RunGetCurvePoint);
    });
}

OXERROR CreateGetNearestCurvePositionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF GetNearestCurvePosition", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Curve", OXTYPE_CURVE);
        prototype.DeclareInParameter("Position", OXTYPE_VECTOR, "0.0,0.0,0.0");
        prototype.DeclareOutParameter("Position", OXTYPE_VECTOR, "0.0,0.0,0.0");
        prototype.DeclareOutParameter("Step", OXTYPE_FLOAT, "0.0");
        // RunGetNearestCurvePosition falls back to the same 2.5 when the setting cannot be read;
        // change both together.
        prototype.DeclareSetting("Prefered Height Delta", OXTYPE_FLOAT, "2.5");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunGetNearestCurvePosition);
        prototype.SetBehaviorCallbackFct(NothingCallback, AllCallbackMessages);
    });
}
