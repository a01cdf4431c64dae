// The obstacle queries: a corridor between two points, the obstacle a
// segment meets first or nearest, and every colliding pair of obstacles.
#include <cmath>
#include <utility>

#include "CollisionManager.h"
#include "NuIntersect.h"
#include "NuOBB.h"
#include "NuRay.h"
#include "OX3dEntity.h"
#include "OXMesh.h"

namespace {

// Compared with a plain length in ObstacleBetween but with a squared one in
// SegmentObstacleIntersection, where it stands for a length of about 0.00035.
constexpr float NormalEpsilon = 1.1920929e-7f;
constexpr float SegmentBoxLimit = 1000000.0f;
constexpr float NoDistance = 1e30f;

// Runs the manager's profiler around a query.
class Profiled
{
public:
    // Starting here and stopping in the destructor covers every return path of the queries,
    // several of which leave from inside a loop.
    explicit Profiled(OXBaseManager& manager) : m_Manager(manager) { m_Manager.StartProfile(); }
    ~Profiled() { m_Manager.StopProfile(); }
    Profiled(const Profiled&) = delete;
    Profiled& operator=(const Profiled&) = delete;

private:
    OXBaseManager& m_Manager;
};

// The segment carried into the entity's space against its local box.
bool SegmentMeetsLocalBox(OX3dEntity& entity, const NuVector& from, const NuVector& to)
{
    // In the entity's own space its box is aligned to the axes, so a plain segment/box test
    // respects the entity's rotation. The direction is a difference of points and is therefore
    // only rotated, not translated.
    const NuMatrix& inverse = entity.GetInverseWorldMatrix();
    const NuRay local(NuMultiplyVector(inverse, from), NuRotateVector(inverse, to - from));
    return NuIntersect::SegmentBox(local, entity.GetBoundingBox(1)) != 0;
}

} // namespace

// Works in two stages: the index supplies candidates from a world-aligned box, then each
// candidate's oriented box is tested against the corridor. The first overlap answers 1.
int CollisionManager::ObstacleBetween(const NuVector& from, const NuVector& to, float width, float height)
{
    Profiled profile(*this);
    m_Index.GrowMovingBoxes();
    const NuVector low = Minimize(from, to);
    const NuVector high = Maximize(from, to);
    const NuVector halfWidth(width * 0.5f, height, width * 0.5f);
    const NuBbox candidateBox(low - halfWidth, high + halfWidth);

    NuOBB corridor;
    const NuVector horizontal(to.x - from.x, 0.0f, to.z - from.z);
    const float length = Magnitude(horizontal);
    // The length divides the direction below, so a horizontal distance close to zero must take the
    // other branch.
    if (length > NormalEpsilon) {
        // The horizontal direction turned by a right angle, giving the corridor's sideways axis.
        // From (0,0,0) to (0,0,10) with width 1 and height 2, the axes are x, y and z, the centre
        // is (0,0,5) and the half extents are (1,2,5).
        corridor.Axis[0] = Normalize(NuVector(horizontal.z, 0.0f, -horizontal.x));
        corridor.Axis[1] = NuVector(0.0f, 1.0f, 0.0f);
        corridor.Axis[2] = horizontal / length;
        corridor.Center = from + corridor.Axis[2] * (length * 0.5f);
        corridor.Extents = NuVector(width, height, length * 0.5f);
    } else {
        // Points on one vertical give no direction: the corridor is the
        // box around them, in world axes.
        const NuBbox box(NuVector(from.x - width, low.y - height, from.z - width),
                         NuVector(from.x + width, high.y + height, from.z + width));
        corridor.Center = box.GetCenter();
        corridor.Extents = box.GetHalfSize();
    }
    for (OX3dEntity* candidate : m_Index.QueryBox(candidateBox)) {
        const NuOBB box(candidate->GetBoundingBox(1), candidate->GetWorldMatrix());
        if (NuIntersect::OBBOBB(box, corridor))
            return 1;
    }
    return 0;
}

// With firstFound the first hit in index order wins. Otherwise the candidates are sorted along the
// segment first; the box mode then takes the first hit in that order and the face mode compares
// hit distances.
OX3dEntity* CollisionManager::SegmentObstacleIntersection(const NuVector& from, const NuVector& to, int byFaces,
                                                          int firstFound, int extraOption, OXRayIntersectionDesc* desc)
{
    Profiled profile(*this);
    m_Index.GrowMovingBoxes();
    const NuVector limit(SegmentBoxLimit, SegmentBoxLimit, SegmentBoxLimit);
    // Equals growing an empty box that starts inverted at the limits. End points within a million
    // units give their plain box; an x of 2000000 at both ends gives a range from 1000000 to
    // 2000000.
    const NuBbox segmentBox(Minimize(Minimize(from, to), limit), Maximize(Maximize(from, to), -limit));
    // Bit flags for RayIntersection: 1 is set in every case, extraOption adds 2 and firstFound
    // adds 4, so both together give 7.
    const int options = 1 | (extraOption ? 2 : 0) | (firstFound ? 4 : 0);
    const NuRay segment = NuRay::FromPoints(from, to);
    // Copied: the ray tests may run other queries of the index.
    XArray<OX3dEntity*> candidates;
    for (OX3dEntity* candidate : m_Index.QueryBox(segmentBox))
        candidates.PushBack(candidate);

    if (firstFound) {
        for (OX3dEntity* candidate : candidates) {
            if (!byFaces) {
                // The cheap test against the world box spares the face test for candidates the
                // segment misses.
                if (SegmentMeetsLocalBox(*candidate, from, to))
                    return candidate;
            } else if (NuIntersect::SegmentBox(segment, candidate->GetBoundingBox(0)) &&
                       candidate->RayIntersection(&from, &to, desc, nullptr, options)) {
                return candidate;
            }
        }
        return nullptr;
    }

    NuVector direction = to - from;
    // Points that almost coincide keep their tiny difference as direction, which avoids
    // normalizing a zero vector.
    if (SquareMagnitude(direction) > NormalEpsilon)
        direction = Normalize(direction);
    // Candidates by the distance along the segment at which their box
    // starts; 0 for boxes across the start.
    XArray<std::pair<float, OX3dEntity*>> sorted;
    for (OX3dEntity* candidate : candidates) {
        const NuBbox& local = candidate->GetBoundingBox(1);
        const NuMatrix& world = candidate->GetWorldMatrix();
        const NuVector center = NuMultiplyVector(world, local.GetCenter());
        const NuVector half = local.GetHalfSize();
        // Distance from the start to the box's centre, measured along the direction; negative when
        // the centre lies behind the start.
        float key = DotProduct(center, direction) - DotProduct(from, direction);
        float extent = 0.0f;
        // Half the box's length along the direction: each world axis, scaled by its half size,
        // adds the absolute value of its projection. With a centre 2 ahead and an extent of 3 the
        // box spans the start and the key becomes 0; with a centre 10 ahead it stays 10.
        for (int axis = 0; axis < 3; ++axis)
            extent += std::fabs(DotProduct(world.GetRow(axis) * half[axis], direction));
        if (-extent <= key && key <= extent)
            key = 0.0f;
        int position = sorted.Size();
        // Insertion from the back with a strict comparison, so candidates with equal keys keep the
        // index's order.
        while (position > 0 && sorted[position - 1].first > key)
            --position;
        sorted.Insert(position, std::make_pair(key, candidate));
    }

    OX3dEntity* result = nullptr;
    float best = NoDistance;
    for (const auto& [key, candidate] : sorted) {
        if (result && best < key)
            break;
        if (!byFaces) {
            if (SegmentMeetsLocalBox(*candidate, from, to))
                return candidate;
            continue;
        }
        const NuBbox& world = candidate->GetBoundingBox(0);
        bool tried = world.IsInside(NuBbox(Minimize(from, to), Maximize(from, to)));
        NuVector entry;
        // Once there is a hit, a box entered farther away than it cannot hold a nearer one, so its
        // faces are not tested. Comparing squares saves the root.
        if (!tried && NuIntersect::SegmentBox(segment, world, entry))
            tried = !result || SquareMagnitude(entry - from) < best * best;
        if (!tried)
            continue;
        // Each ray test writes into its own description, and the caller's is overwritten only by a
        // nearer hit. It therefore describes the returned entity, and may be null.
        OXRayIntersectionDesc found;
        if (candidate->RayIntersection(&from, &to, &found, nullptr, options) && found.Distance < best) {
            result = candidate;
            best = found.Distance;
            if (desc)
                *desc = found;
        }
    }
    return result;
}

// Tests every pair the index reports and records the ones that collide. A nonzero
// geometryPrecision applies to both entities and leaves their hierarchy flags at 0; with zero,
// each obstacle's own settings decide.
const XArray<CollisionImpact>& CollisionManager::DetectObstaclePairs(int geometryPrecision, int impactFlags)
{
    Profiled profile(*this);
    m_Impacts.Clear();
    m_Index.GrowMovingBoxes();
    const XArray<ObstaclePair>& pairs = m_Index.ComputePairs();
    // A pair adds at most one record, so the list does not have to grow inside the loop.
    m_Impacts.Reserve(pairs.Size());
    for (const ObstaclePair& pair : pairs) {
        // Pairs carry ids, not pointers; an id that no longer leads to a 3D entity is skipped.
        OX3dEntity* a = OX3dEntity::Cast(OXGetObject(pair.First));
        OX3dEntity* b = OX3dEntity::Cast(OXGetObject(pair.Second));
        if (!a || !b)
            continue;
        // The face members outlive a test, so without this a hit found by boxes could report the
        // faces of an earlier pair.
        m_TouchingFace = -1;
        m_TouchedFace = -1;
        ObstacleSettings first;
        ObstacleSettings second;
        if (geometryPrecision) {
            first.Precision = second.Precision = geometryPrecision;
        } else {
            // An entity without obstacle attribute keeps precision 0.
            const bool firstIsObstacle = a->HasAttribute(m_FixedAttribute) || a->HasAttribute(m_MovingAttribute);
            const bool secondIsObstacle = b->HasAttribute(m_FixedAttribute) || b->HasAttribute(m_MovingAttribute);
            first = firstIsObstacle ? SettingsOf(a) : ObstacleSettings{ 0, 0 };
            second = secondIsObstacle ? SettingsOf(b) : ObstacleSettings{ 0, 0 };
        }
        // TestPair fills these three and FillImpact reads them, to name the parts that met and to
        // put the face indices in the right order.
        OX3dEntity* part = nullptr;
        OX3dEntity* subObstacle = nullptr;
        bool exchanged = false;
        if (!TestPair(a, first.Precision, first.UseHierarchy, b, second.Precision, second.UseHierarchy, part,
                      subObstacle, exchanged))
            continue;
        CollisionImpact impact;
        // FillImpact writes only what the flags ask for, so the faces start as "none".
        impact.TouchedFace = -1;
        impact.TouchingFace = -1;
        FillImpact(&impact, impactFlags, a, part, b, subObstacle, NuMatrix(), exchanged);
        m_Impacts.PushBack(impact);
    }
    return m_Impacts;
}
