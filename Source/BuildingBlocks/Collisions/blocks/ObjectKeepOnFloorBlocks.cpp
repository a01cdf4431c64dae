/*
 * Puts a target on the floors below or above it, in a one-shot block and in a block that repeats
 * frame after frame. The repeating block reads its settings anew on each run and passes them to a
 * mode picked by the callback: one probe point, or four bottom corners of the box. Both modes ask
 * the floor manager for a signed vertical distance and move the target by it. When a probe misses
 * and the boundary is kept, the mode slides the target back along the floor's border from its last
 * frame's placement. Both modes then report floor, type, slope and distance.
 */
#include "ObjectKeepOnFloorBlocks.h"

#include <cmath>

#include "CollisionAccess.h"
#include "CollisionsPlugin.h"
#include "FloorCrossing.h"
#include "KeepOnFloor.h"
#include "NuBbox.h"
#include "NuMatrix.h"
#include "NuTransformPoints.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXSceneParameterTypes.h"

namespace {

// One of the three callback messages at which V2 chooses its mode function again.
constexpr uint32_t LegacyCreateMessage = 7;
constexpr int PointExtents = 1;
// The one setting value that selects the box mode; other values fall back to the point mode.
constexpr int BoxExtents = 2;
// Bounds the work of one frame: a target that still misses the floors after 8 tries is settled
// where the last try left it.
constexpr int SlideAttempts = 8;
constexpr int MaxCrossedFaces = 64;
// Serves both as the starting value of a nearest search and as its "nothing found" mark, so a
// crossing at this value or beyond counts as none.
constexpr float CrossingReach = 100000.0f;
// The share of the step back towards the previous placement that a
// replaced corner keeps, so that it ends inside the border.
constexpr float BoxStepBack = 0.1f;
// With a start at x 8, a probe at x 12 and the border at x 10, the point ends at 10 + (8 - 12) *
// 0.01 = 9.96.
constexpr float PointStepBack = 0.01f;

int ObjectKeepOnFloor(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    // Input and output are settled before the floor manager is looked up, so the output fires even
    // when the block then returns a context error. Without a target neither is touched.
    block.Consume(0);
    block.Fire(0);
    OXFloorManager* floors = FindFloorManager(context);
    if (!floors)
        return BlockAccess::ContextError;
    const NuVector probe = BottomCentre(target->GetBoundingBox(0));
    NearestFloors record;
    const int found = floors->GetNearestFloors(&probe, &record, nullptr);
    // The distance is a signed vertical step from the probe to the floor and is added as it is,
    // downwards for a floor below and upwards for one above. With no floor found the target stays
    // where it is.
    if (found == OX_FLOOR_BELOW)
        target->Translate(0.0f, record.Below.Distance, 0.0f);
    else if (found == OX_FLOOR_ABOVE)
        target->Translate(0.0f, record.Above.Distance, 0.0f);
    return BlockAccess::Done;
}

enum V2Input { OnInput, OffInput };
enum V2Output { ExitOnOutput, ExitOffOutput, TouchedLimitsOutput };
// The values are positions in the order of the DeclareOutParameter calls of the V2 prototype;
// reordering either side sends the results to the wrong pins.
enum V2OutParameter { FloorOut, FloorTypeOut, FloorSlopeOut, OldDistanceOut };

// The input parameters of one run, read again on each run, so a change at a pin takes effect the
// next time the block executes.
struct V2Settings
{
    int Follow = 0;
    float Altitude = 0.0f;
    // Holds the inverse of the "Hierarchy" input: TRUE there gives 0 here.
    int KeepChildren = 0;
    int KeepInBoundary = 0;
    float Offset = 0.0f;
    // The weight of the floor's normal in the point mode's up vector; the box mode does not read
    // it.
    float Attenuation = 0.9f;
};

// The floor the outputs report: its record side by the status, with a
// normal that may be replaced.
struct FloorReport
{
    int Status = OX_FLOOR_NONE;
    NearestFloor Floor{};
    NuVector Normal;
};

FloorReport ReportOf(const NearestFloors& record, int status)
{
    FloorReport report;
    report.Status = status;
    // Without a floor the side records are not read, and Floor and Normal keep their defaults.
    if (status == OX_FLOOR_BELOW || status == OX_FLOOR_ABOVE) {
        report.Floor = status == OX_FLOOR_BELOW ? record.Below : record.Above;
        report.Normal = NuVector(report.Floor.Normal[0], report.Floor.Normal[1], report.Floor.Normal[2]);
    }
    return report;
}

// "Floor" keeps its value without a floor; type and slope become 0.
void WriteV2Outputs(OXBehavior& behavior, OXFloorManager& floors, OXContext& context, const FloorReport& report,
                    float distance)
{
    int type = 0;
    float slope = 0.0f;
    if (report.Status == OX_FLOOR_BELOW || report.Status == OX_FLOOR_ABOVE) {
        const OX_ID id = report.Floor.ObjectId;
        behavior.SetOutputParameterValue(FloorOut, &id, static_cast<int>(sizeof(id)));
        type = FloorTypeOf(floors, OX3dEntity::Cast(context.GetObjectA(id)));
        const float y = Normalize(report.Normal).y;
        // Rounding can leave a normalized y slightly above 1, where acos would give NaN, hence the
        // clamp. A level floor with y 1 gives 0, and y 0.5 gives about 1.047 radians, or 60
        // degrees.
        slope = std::acos(std::fmax(-1.0f, std::fmin(1.0f, y)));
    } else {
        // Callers may pass NoFloorHeight or an old distance along with an empty report; neither
        // reaches the output.
        distance = 0.0f;
    }
    behavior.SetOutputParameterValue(FloorTypeOut, &type, static_cast<int>(sizeof(type)));
    behavior.SetOutputParameterValue(FloorSlopeOut, &slope, static_cast<int>(sizeof(slope)));
    behavior.SetOutputParameterValue(OldDistanceOut, &distance, static_cast<int>(sizeof(distance)));
}

// Turns the target to the floor's normal, keeping its heading.
void AlignToNormal(OX3dEntity& target, const NuVector& normal, const NuVector& up, int keepChildren)
{
    NuVector direction;
    NuVector currentUp;
    target.GetOrientation(&direction, &currentUp);
    // The first product gives a right axis lying in the floor, the second the heading projected
    // onto the floor. With normal (0,1,0) and direction (0,0,1), right is (1,0,0) and forward is
    // (0,0,1) again. The up axis is the caller's, so that it may be blended.
    const NuVector right = Normalize(CrossProduct(normal, direction));
    const NuVector forward = Normalize(CrossProduct(right, normal));
    target.SetOrientation(&forward, &up, &right, nullptr, keepChildren);
}

// A status other than "below" reads the record's upper side, so callers must rule out
// OX_FLOOR_NONE first.
float DistanceOf(const NearestFloors& record, int status)
{
    return status == OX_FLOOR_BELOW ? record.Below.Distance : record.Above.Distance;
}

// Slides the target back along the border from its previous frame's
// placement; answers the floor found at the end.
FloorReport SlidePoint(OX3dEntity& target, OXFloorManager& floors, OXContext& context, const V2Settings& settings,
                       const NuVector& probe, float& distance)
{
    const NuBbox box = target.GetBoundingBox(0);
    NuVector end = BottomCentre(box);
    const NuMatrix current = target.GetWorldMatrix();
    // The target is put at its last frame's placement just long enough to measure its bottom
    // there, then restored. The current box and matrix must be taken before this step, or they
    // would describe the old placement.
    target.SetWorldMatrix(target.GetLastFrameMatrix());
    NuVector start = BottomCentre(target.GetBoundingBox(0));
    start.y += settings.Offset;
    target.SetWorldMatrix(current);
    NearestFloors record;
    int found = floors.GetNearestFloors(&start, &record, nullptr);
    // With no floor under the previous placement there is no border to slide along, so the target
    // goes back there and the report stays empty. The caller's distance is left unchanged.
    if (found == OX_FLOOR_NONE) {
        target.SetWorldMatrix(target.GetLastFrameMatrix());
        return FloorReport();
    }
    OX3dEntity* floor = FloorOfStatus(context, record, found);
    // A round looks for the border between start and end, moves end back to it and probes again.
    // The loop stops as soon as the new end has a floor, or when no faces are crossed.
    for (int attempt = 0; floor && attempt < SlideAttempts; ++attempt) {
        int faces[MaxCrossedFaces];
        const int count = CollectCrossedFaces(*floor, start, end, faces, MaxCrossedFaces);
        if (count == 0)
            break;
        float best = CrossingReach;
        NuVector crossing;
        NuVector edgeStart;
        NuVector edgeEnd;
        bool crossed = false;
        for (int index = 0; index < count; ++index) {
            NuVector c;
            NuVector p;
            NuVector q;
            // Of the crossed faces, the edge with the smallest value wins, and its end points give
            // the direction of the slide.
            const float squared = NearestEdgeCrossing(*floor, start, end, faces[index], c, p, q);
            if (squared < best) {
                best = squared;
                crossing = c;
                edgeStart = p;
                edgeEnd = q;
                crossed = true;
            }
        }
        // When no edge is found, end falls back to the start's horizontal position.
        NuVector next = start;
        if (crossed) {
            const NuVector along = Normalize(edgeEnd - edgeStart);
            // The part of the overshoot that runs along the edge is kept and the part across it is
            // dropped, so the target glides along the border instead of sticking to it. The last
            // term pulls the point slightly back towards the start.
            next = crossing + along * DotProduct(end - crossing, along) + (start - probe) * PointStepBack;
        }
        // Just x and z are taken from the slide; the height returns to the bottom of the box, so
        // the crossing's own height has no influence.
        end = NuVector(next.x, box.Min.y, next.z);
        found = floors.GetNearestFloors(&end, &record, nullptr);
        if (found != OX_FLOOR_NONE)
            break;
    }
    const FloorReport report = ReportOf(record, found);
    // If the tries ran out without a floor, there is no distance to add and the height stays at
    // the bottom of the box.
    float height = end.y;
    if (found != OX_FLOOR_NONE) {
        distance = DistanceOf(record, found);
        height += distance + settings.Altitude + settings.Offset;
    }
    // End is a bottom point while the position is set as the middle of the box, so half the height
    // is added: a box from y 0 to y 4 adds 2.
    const NuVector position(end.x, height + (box.Max.y - box.Min.y) * 0.5f, end.z);
    target.SetPosition(&position, nullptr, settings.KeepChildren);
    if (settings.Follow && found != OX_FLOOR_NONE)
        AlignToNormal(target, report.Normal, report.Normal, settings.KeepChildren);
    return report;
}

// Moves the target by the floor distance under its bottom centre. A miss fires the limits output
// whether or not the boundary is kept, and SlidePoint then supplies the report and distance if it
// is.
int PointMode(const OXBehaviorContext& context, OX3dEntity& target, OXFloorManager& floors, const V2Settings& settings)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    NuVector probe = BottomCentre(target.GetBoundingBox(0));
    probe.y += settings.Offset;
    NearestFloors record;
    const int found = floors.GetNearestFloors(&probe, &record, nullptr);
    FloorReport report = ReportOf(record, found);
    float distance = 0.0f;
    if (found != OX_FLOOR_NONE) {
        distance = report.Floor.Distance;
        NuVector position;
        target.GetPosition(&position);
        // The probe was raised by the offset, so adding the offset again cancels that. With the
        // bottom at y 5, offset 2 and a floor at y 0, the distance is -7 and the step is -7 + 2 =
        // -5, plus the altitude.
        position.y += distance + settings.Altitude + settings.Offset;
        target.SetPosition(&position, nullptr, settings.KeepChildren);
        if (settings.Follow) {
            NuVector direction;
            NuVector up;
            target.GetOrientation(&direction, &up);
            // With weight 0.9, up (0,1,0) and normal (0.6,0.8,0) blend to (0.54,0.82,0), which
            // lies close to the normal. A weight of 0 would keep the present up.
            const NuVector blended = up * (1.0f - settings.Attenuation) + report.Normal * settings.Attenuation;
            AlignToNormal(target, report.Normal, blended, settings.KeepChildren);
        }
    } else {
        behavior.ActivateOutput(TouchedLimitsOutput);
        if (settings.KeepInBoundary)
            report = SlidePoint(target, floors, *context.Context, settings, probe, distance);
    }
    WriteV2Outputs(behavior, floors, *context.Context, report, distance);
    return OXBR_OK;
}

// The bottom corners of a box placed by a matrix, and the miss bit of each.
constexpr int BottomCornerIndices[4] = { 0, 1, 4, 5 };
constexpr int CornerCount = 4;

// The floors under the bottom corners, measured from the corners
// themselves though asked at the offset above them; answers the miss mask.
int ProbeBottomCorners(OXFloorManager& floors, NuVector corners[8], NearestFloors records[CornerCount],
                       int statuses[CornerCount], float offset)
{
    // Bit n stands for slot n, not for the box corner's own index: misses at corners 1 and 5 are
    // slots 1 and 3 and give 2 + 8 = 10. A result of 0 means that the four corners have floors.
    int mask = 0;
    for (int slot = 0; slot < CornerCount; ++slot) {
        NuVector& corner = corners[BottomCornerIndices[slot]];
        corner.y += offset;
        statuses[slot] = floors.GetNearestFloors(&corner, &records[slot], nullptr);
        if (statuses[slot] == OX_FLOOR_BELOW)
            records[slot].Below.Distance -= offset;
        else if (statuses[slot] == OX_FLOOR_ABOVE)
            records[slot].Above.Distance -= offset;
        else
            mask |= 1 << slot;
        corner.y -= offset;
    }
    return mask;
}

// The floor's up and the forward and right axes of the bottom face.
struct CornerPlane
{
    NuVector Forward;
    NuVector Up;
    NuVector Right;
};

// Sums two opposite edges for an axis, so four corners at uneven heights still give one mean
// plane. The order of the cross product makes up point upwards: forward (0,0,1) and right (1,0,0)
// give (0,1,0).
CornerPlane PlaneOf(const NuVector corners[8])
{
    CornerPlane plane;
    plane.Forward = Normalize((corners[1] - corners[0]) + (corners[5] - corners[4]));
    plane.Right = Normalize((corners[4] - corners[0]) + (corners[5] - corners[1]));
    plane.Up = Normalize(CrossProduct(plane.Forward, plane.Right));
    return plane;
}

// The largest floor distance of the sampled corners: a floor above wins
// over every floor below and sets the step flag.
struct Heights
{
    // Stays at NoFloorHeight until a corner with a floor is taken, which BoxMode tests before it
    // settles the box.
    float Largest = NoFloorHeight;
    bool Step = false;

    void Take(int status, float distance)
    {
        // The corner needing the highest lift decides, so the others do not sink in. Floors below
        // at -3 and -1 give -1; a floor above at 2 then gives 2 and sets Step, after which further
        // floors below are ignored.
        if (status == OX_FLOOR_BELOW && !Step)
            Largest = std::fmax(Largest, distance);
        else if (status == OX_FLOOR_ABOVE && distance > Largest) {
            Largest = distance;
            Step = true;
        }
    }
};

struct Crossing
{
    // Lies under the zero or positive distances of real crossings, so the first candidate replaces
    // it; Slot -1 marks that none was taken.
    float Distance = -1.0f;
    int Slot = -1;
    NuVector Point;
    NuVector EdgeStart;
    NuVector EdgeEnd;
};

// The crossing of the corner's way from its previous placement with the
// border of the floor it stood on.
bool CornerCrossing(OXContext& context, OX3dEntity& floor, const NuVector& from, const NuVector& to, int slot,
                    Crossing& result, bool& noFaces)
{
    int faces[MaxCrossedFaces];
    const int count = CollectCrossedFaces(floor, from, to, faces, MaxCrossedFaces);
    if (count == 0) {
        context.OutputToConsole("No Faces crossed");
        // Tells BoxMode to stop looking at further corners in this try; a crossing taken from an
        // earlier corner is still used.
        noFaces = true;
        return false;
    }
    float best = CrossingReach;
    for (int index = 0; index < count; ++index) {
        NuVector c;
        NuVector p;
        NuVector q;
        const float squared = NearestEdgeCrossing(floor, from, to, faces[index], c, p, q);
        if (squared < best) {
            best = squared;
            result = Crossing{ squared, slot, c, p, q };
        }
    }
    if (best < CrossingReach)
        return true;
    context.OutputToConsoleEx("No Edge Cross : nbcf = %d ; i = %d old = %f,%f pts = %f,%f", count,
                              BottomCornerIndices[slot], static_cast<double>(from.x), static_cast<double>(from.z),
                              static_cast<double>(to.x), static_cast<double>(to.z));
    return false;
}

// Works in two passes. The first probes the bottom corners and, when none misses, tilts and moves
// the box at once. Otherwise, with the boundary kept, the box is pushed back one corner at a time
// until the corners have floors or the tries run out, and is then settled from the new
// measurements.
int BoxMode(const OXBehaviorContext& context, OX3dEntity& target, OXFloorManager& floors, const V2Settings& settings)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    OXContext& engine = *context.Context;
    // This box is in the target's own space, so that the same box can be placed by the current
    // matrix and by the last frame's.
    const NuBbox box = target.GetBoundingBox(1);
    NuVector corners[8];
    GetTransformedBoxCorners(box, target.GetWorldMatrix(), corners);
    Heights heights;
    NearestFloors working;
    int status = OX_FLOOR_NONE;
    int mask = 0;
    for (int slot = 0; slot < CornerCount; ++slot) {
        NuVector& corner = corners[BottomCornerIndices[slot]];
        corner.y += settings.Offset;
        status = floors.GetNearestFloors(&corner, &working, nullptr);
        if (status == OX_FLOOR_NONE) {
            mask |= 1 << slot;
            // A missed corner gets its own height back, because the slide below measures its way
            // from it; a corner with a floor is left standing on that floor.
            corner.y -= settings.Offset;
            continue;
        }
        const float distance = DistanceOf(working, status);
        corner.y += distance;
        heights.Take(status, distance);
    }
    // Working and status are those of the last slot probed, corner 5, so that corner's floor goes
    // to the outputs in this pass.
    FloorReport report = ReportOf(working, status);
    if (mask == 0) {
        const CornerPlane plane = PlaneOf(corners);
        if (settings.Follow)
            target.SetOrientation(&plane.Forward, &plane.Up, &plane.Right, nullptr, settings.KeepChildren);
        target.Translate(0.0f, heights.Largest + settings.Altitude + settings.Offset, 0.0f, nullptr,
                         settings.KeepChildren);
        // The slope output then describes the plane through the corners and not the single floor
        // face under corner 5.
        report.Normal = plane.Up;
        WriteV2Outputs(behavior, floors, engine, report, heights.Largest);
        return OXBR_OK;
    }
    behavior.ActivateOutput(TouchedLimitsOutput);
    if (!settings.KeepInBoundary) {
        WriteV2Outputs(behavior, floors, engine, report, heights.Largest);
        return OXBR_OK;
    }

    NuVector oldCorners[8];
    GetTransformedBoxCorners(box, target.GetLastFrameMatrix(), oldCorners);
    NearestFloors oldRecords[CornerCount];
    int oldStatuses[CornerCount];
    // The slide needs a floor under each of the four old corners. If one is missing, the target is
    // left unmoved and the outputs report no floor.
    for (int slot = 0; slot < CornerCount; ++slot) {
        oldStatuses[slot] = floors.GetNearestFloors(&oldCorners[BottomCornerIndices[slot]], &oldRecords[slot], nullptr);
        if (oldStatuses[slot] == OX_FLOOR_NONE) {
            WriteV2Outputs(behavior, floors, engine, FloorReport(), heights.Largest);
            return OXBR_OK;
        }
    }
    NearestFloors records[CornerCount];
    int statuses[CornerCount] = {};
    // The mask is not 0 on entry, so the body runs at least once and either path through it fills
    // records and statuses before they are read below.
    for (int attempt = 0; attempt < SlideAttempts && mask != 0; ++attempt) {
        Crossing taken;
        bool noFaces = false;
        for (int slot = 0; slot < CornerCount && !noFaces; ++slot) {
            if (!(mask & (1 << slot)))
                continue;
            // A missed corner has no floor now, so the border searched is that of the floor it
            // stood on in the last frame.
            OX3dEntity* floor = FloorOfStatus(engine, oldRecords[slot], oldStatuses[slot]);
            if (!floor)
                continue;
            const int index = BottomCornerIndices[slot];
            Crossing candidate;
            // Each corner offers its nearest crossing, and the largest of these is taken; moving
            // the box for that corner may bring the others back as well.
            if (CornerCrossing(engine, *floor, oldCorners[index], corners[index], slot, candidate, noFaces) &&
                candidate.Distance > taken.Distance)
                taken = candidate;
        }
        // Falls back to the last frame's placement and copies its corners and floor records, so
        // the settling code below works on matching data.
        if (taken.Slot < 0) {
            engine.OutputToConsole("No Replacement found : replacing at the old one");
            target.SetWorldMatrix(target.GetLastFrameMatrix(), settings.KeepChildren);
            for (int corner = 0; corner < 8; ++corner)
                corners[corner] = oldCorners[corner];
            for (int slot = 0; slot < CornerCount; ++slot) {
                records[slot] = oldRecords[slot];
                statuses[slot] = oldStatuses[slot];
            }
            break;
        }
        const int index = BottomCornerIndices[taken.Slot];
        const NuVector along = Normalize(taken.EdgeEnd - taken.EdgeStart);
        const NuVector onBorder = taken.Point + along * DotProduct(corners[index] - taken.Point, along);
        // With the corner at x 12, its old place at x 8 and the border at x 10, the target is 10 +
        // (8 - 12) * 0.1 = 9.6 and the whole box moves by -2.4.
        const NuVector delta = onBorder + (oldCorners[index] - corners[index]) * BoxStepBack - corners[index];
        target.Translate(&delta, nullptr, settings.KeepChildren);
        // Measured again from the box itself: the first pass set the
        // corners it found on the floors.
        GetTransformedBoxCorners(box, target.GetWorldMatrix(), corners);
        mask = ProbeBottomCorners(floors, corners, records, statuses, settings.Offset);
    }

    // Settles on the last attempt's corners, even when one is still off.
    Heights settled;
    for (int slot = 0; slot < CornerCount; ++slot)
        if (statuses[slot] != OX_FLOOR_NONE) {
            const float distance = DistanceOf(records[slot], statuses[slot]);
            // Sets the corner on its floor, so the plane computed next follows the floors and not
            // the box's present tilt.
            corners[BottomCornerIndices[slot]].y += distance;
            settled.Take(statuses[slot], distance);
        }
    const CornerPlane plane = PlaneOf(corners);
    if (settings.Follow)
        target.SetOrientation(&plane.Forward, &plane.Up, &plane.Right, nullptr, settings.KeepChildren);
    // No corner on a floor: no height to settle at.
    if (settled.Largest > NoFloorHeight)
        target.Translate(0.0f, settled.Largest + settings.Altitude, 0.0f, nullptr, settings.KeepChildren);
    // Here the outputs name the floor under slot 0, with the normal of the corner plane.
    report = ReportOf(records[0], statuses[0]);
    report.Normal = plane.Up;
    WriteV2Outputs(behavior, floors, engine, report, settled.Largest);
    return OXBR_OK;
}

// The mode is a template argument, so each instance is a plain function that the callback can hand
// to SetFunction.
template <int (*Mode)(const OXBehaviorContext&, OX3dEntity&, OXFloorManager&, const V2Settings&)>
int ObjectKeepOnFloorV2(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    // Off is tested first and wins when both inputs are active; the run ends there without moving
    // the target.
    if (block.IsActive(OffInput)) {
        block.Consume(OffInput);
        block.Fire(ExitOffOutput);
        return BlockAccess::Done;
    }
    // On later frames neither input is active and the code goes straight on to keep the target on
    // the floor.
    if (block.IsActive(OnInput)) {
        block.Consume(OnInput);
        block.Fire(ExitOnOutput);
    }
    OXFloorManager* floors = FindFloorManager(context);
    if (!floors) {
        // Takes back the "on" output that may have been fired just above, so that a failed start
        // leaves through the "off" output alone.
        behavior.ActivateOutput(ExitOnOutput, 0);
        block.Fire(ExitOffOutput);
        return BlockAccess::ContextError;
    }
    V2Settings settings;
    settings.Follow = block.Input(0, 0);
    settings.Altitude = block.Input(1, 0.0f);
    settings.KeepChildren = block.Input(2, 1) ? 0 : 1;
    settings.KeepInBoundary = block.Input(3, 0);
    settings.Offset = block.Input(4, 0.0f);
    settings.Attenuation = block.Input(5, 0.9f);
    Mode(context, *target, *floors, settings);
    // The slide reads the last frame's matrix, so the target is flagged to keep one. The other
    // flags are preserved, and the flag is not removed here when the setting is switched off.
    if (settings.KeepInBoundary)
        target->SetEntityFlags(target->GetEntityFlags() | KeepLastFrameMatrixFlag);
    // Keeps the block running frame after frame until the off input arrives or the target or floor
    // manager is missing.
    return BlockAccess::ActivateNextFrame;
}

int ObjectKeepOnFloorV2Callback(const OXBehaviorContext& context)
{
    const uint32_t message = context.CallbackMessage;
    if (message != LegacyCreateMessage && message != OXCB_LOAD && message != OXCB_SETTINGSEDITED)
        return 0;
    // The setting is read again at each of these messages, so editing it swaps the function. A
    // failed read gives the point mode.
    int extents = PointExtents;
    if (context.Behavior->GetLocalParameterValue(0, &extents) != OX_OK)
        extents = PointExtents;
    context.Behavior->SetFunction(extents == BoxExtents ? ObjectKeepOnFloorV2<BoxMode>
                                                        : ObjectKeepOnFloorV2<PointMode>);
    return 0;
}

} // namespace

OXERROR CreateObjectKeepOnFloorPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Object Keep On Floor", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.SetFlags(PrototypeNormal);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(ObjectKeepOnFloor);
    });
}

OXERROR CreateObjectKeepOnFloorV2Prototype(OXBehaviorPrototype** result)
{
    // The parameters declared here follow those of DeclareKeepOnFloorPins, so "Hierarchy" is input
    // 2 and "Orientation Attenuation" input 5. ObjectKeepOnFloorV2 reads them by these positions,
    // so the order must stay in step.
    return MakeBlockPrototype(result, "Object Keep On Floor V2", [](OXBehaviorPrototype& prototype) {
        DeclareKeepOnFloorPins(prototype);
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Keep In Floor Boundary", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Detection Offset", OXTYPE_FLOAT, "0");
        prototype.DeclareInParameter("Orientation Attenuation", OXTYPE_PERCENTAGE, "90");
        prototype.DeclareOutParameter("Floor", OXTYPE_3DENTITY);
        prototype.DeclareOutParameter("Floor Type", OXTYPE_INT, "0");
        prototype.DeclareOutParameter("Floor Slope", OXTYPE_ANGLE, "0");
        prototype.DeclareOutParameter("Old Floor Distance", OXTYPE_FLOAT, "0");
        prototype.DeclareSetting("Object Extents", OXTYPE_OBJECTEXTENTS, "Point");
        prototype.SetFlags(PrototypeNormal);
        prototype.SetBehaviorFlags(TargetableBlock);
        // The point mode agrees with the setting's default, "Point", and holds until the callback
        // chooses again.
        prototype.SetFunction(ObjectKeepOnFloorV2<PointMode>);
        prototype.SetBehaviorCallbackFct(ObjectKeepOnFloorV2Callback);
    });
}
