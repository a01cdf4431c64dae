// The second pass of a follower: collisions with and avoidance of other
// followers and of obstacles, pushes off the blocked squares around it, and
// the test that it stays blocked.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "GraphGrid.h"
#include "GridPathFollower.h"
#include "GridPathManager.h"
#include "NodeLinker.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXBeObject.h"
#include "OXGrid.h"
#include "OXLayer.h"
#include "OXParameterOut.h"
#include "OXStructHelper.h"
#include "XObjectPointerArray.h"

namespace {

constexpr float SmallestDistance = 1.1920929e-7f;
constexpr float AheadDistance = 0.5f;
// Steps of forced walking that Steer still makes once the evasion has ended; an obstacle gets ten
// times as many as a follower.
constexpr int EvasionAfterFollower = 10;
constexpr int EvasionAfterObstacle = 100;

NuVector Flat(NuVector vector)
{
    vector.y = 0.0f;
    return vector;
}

// The band of a cosine: ahead, aside ahead, aside behind, behind.
int Band(float cosine)
{
    // The limits are the cosines of 45, 90 and 135 degrees. The results are even so that the
    // caller can add 0 or 1 for the side: a cosine of 0.3 on side 1 gives 3.
    if (cosine >= 0.707f)
        return 0;
    if (cosine >= 0.0f)
        return 2;
    if (cosine >= -0.707f)
        return 4;
    return 6;
}

// The "Collision" structure of an object's "Path Finding Obstacle".
struct ObstacleCollision
{
    int Mask = 0;
    float Radius = 0.0f;
};

// An object without the attribute gets mask 0, which shares no bit with a follower and so rules it
// out.
ObstacleCollision ReadCollision(OXBeObject& object, int attribute)
{
    ObstacleCollision collision;
    OXParameterOut* parameter = object.GetAttributeParameter(attribute);
    if (!parameter)
        return collision;
    const OXStructHelper members(parameter);
    const auto read = [](OXParameter* member, void* value) {
        const void* data = member ? member->GetReadDataPtr(1) : nullptr;
        if (data && member->GetDataSize() >= 4)
            std::memcpy(value, data, 4);
    };
    read(members.GetMember(0), &collision.Mask);
    read(members.GetMember(1), &collision.Radius);
    return collision;
}

} // namespace

// Runs between StepState and SteerStep: an evasion overwrites the direction aimed at the carrot
// before it is sent. The steering mode is chosen anew each time, so an evasion ends as soon as
// nothing calls for it.
void GridPathFollower::CheckContacts()
{
    if (m_State != Following)
        return;
    m_Steering = Steering::Normal;
    Contact collision;
    Contact avoid;
    FindFollowersNearby(collision, avoid);
    // Followers take precedence: obstacles are searched only while one of the two contacts is
    // still open.
    if (!collision.Follower || !avoid.Follower)
        FindObstaclesNearby(collision, avoid);
    if (collision.Follower || collision.Object)
        PushApart(collision);
    if (avoid.Follower)
        AvoidFollower(avoid);
    else if (avoid.Object)
        AvoidObstacle(avoid);
    // After a door m_NextSquare is 0 and m_Grid is already the next grid, while the character
    // still walks on the one before. Pushing it off that grid's squares would hinder the crossing.
    if (m_NextSquare != 0)
        PushOffBlockedSquares();
    TestBlocked();
}

// Records free for reuse are skipped; followers that arrived still stand
// where they stopped.
void GridPathFollower::FindFollowersNearby(Contact& collision, Contact& avoid) const
{
    if (m_CollisionMask == 0)
        return;
    for (const std::unique_ptr<GridPathFollower>& other : m_Manager.Followers()) {
        // Followers affect each other only on the same grid and when their masks share a bit;
        // another follower of the same character is passed over.
        if (other.get() == this || other->m_Removed || other->m_Grid != m_Grid || other->m_Character == m_Character ||
            !(other->m_CollisionMask & m_CollisionMask))
            continue;
        const float distance = (m_Tracked - other->m_Tracked).Magnitude();
        // The first match in the list is kept, not the nearest. Collision compares the sum of both
        // collision radii: 1 and 1 touch at a distance of 2. Avoidance uses this follower's wider
        // radius instead of its collision radius.
        if (!collision.Follower && m_CollisionRadius + other->m_CollisionRadius >= distance)
            collision = Contact{ other.get(), other->m_Character, other->m_Tracked, other->m_CollisionRadius, distance };
        if (!avoid.Follower && distance <= m_AvoidRadius + other->m_CollisionRadius)
            avoid = Contact{ other.get(), other->m_Character, other->m_Tracked, other->m_CollisionRadius, distance };
        if (collision.Follower && avoid.Follower)
            return;
    }
}

void GridPathFollower::FindObstaclesNearby(Contact& collision, Contact& avoid) const
{
    OXAttributeManager* attributes = m_Manager.GetAttributeManager();
    if (!attributes || m_CollisionMask == 0)
        return;
    const XObjectPointerArray& obstacles = attributes->GetAttributeListPtr(m_ObstacleAttribute);
    // Gathered apart from the arguments, so that a follower already found is not replaced by an
    // obstacle.
    Contact foundCollision;
    Contact foundAvoid;
    for (int index = 0; index < obstacles.Size(); ++index) {
        OXObject* object = obstacles[index];
        OX3dEntity* entity = OX3dEntity::Cast(object);
        if (!entity || object == m_Character)
            continue;
        const ObstacleCollision obstacle = ReadCollision(*entity, m_ObstacleAttribute);
        if (!(obstacle.Mask & m_CollisionMask))
            continue;
        NuVector position;
        entity->GetPosition(&position, nullptr);
        position = Flat(position);
        const float distance = (position - m_Tracked).Magnitude();
        if (!foundCollision.Object && m_CollisionRadius + obstacle.Radius >= distance)
            foundCollision = Contact{ nullptr, object, position, obstacle.Radius, distance };
        if (!foundAvoid.Object && m_AvoidRadius + obstacle.Radius >= distance)
            foundAvoid = Contact{ nullptr, object, position, obstacle.Radius, distance };
        if (foundCollision.Object && foundAvoid.Object)
            break;
    }
    if (!collision.Follower)
        collision = foundCollision;
    if (!avoid.Follower)
        avoid = foundAvoid;
}

NuVector GridPathFollower::UnitOrSide(const NuVector& vector) const
{
    const float length = vector.Magnitude();
    if (length > SmallestDistance)
        return vector / length;
    NuVector side = Flat(m_Side);
    const float sideLength = side.Magnitude();
    return sideLength > SmallestDistance ? side / sideLength : NuVector(1.0f, 0.0f, 0.0f);
}

void GridPathFollower::PushApart(const Contact& collision)
{
    // Two characters on the same spot give no direction, so the side axis is used and they still
    // come apart.
    const NuVector away = UnitOrSide(Flat(m_Tracked - collision.Position));
    // As long as the overlap: radii of 1 and 1 at a distance of 1.5 push by 0.5. The push is in
    // world units, and m_Tracked follows at the next TrackReference.
    const NuVector push = away * (m_CollisionRadius + collision.Radius - collision.Distance);
    if (OX3dEntity* character = OX3dEntity::Cast(m_Character))
        character->Translate(&push, nullptr);
    Fire(CollisionOutput);
    SetOutputObject(CollisionObjectParameter, collision.Object);
}

// The approach of another follower, classed by where it lies and where it
// heads: when it is ahead and comes across or toward this one, this one
// turns aside, to the side away from it.
void GridPathFollower::AvoidFollower(const Contact& avoid)
{
    const NuVector toOther = UnitOrSide(Flat(avoid.Position - m_Tracked));
    const NuVector& other = avoid.Follower->m_Forward;
    // Odd and even tell on which side the other's course passes, and the band tells how far it
    // lies off the forward axis. With this one facing +z and the other straight ahead heading for
    // -x, where is 1 and heading is 3, so this one turns to m_Side, away from the other's course.
    const int where = (toOther.x * other.z - toOther.z * other.x >= 0.0f ? 1 : 0) + Band(toOther.Dot(m_Forward));
    const int heading = (m_Forward.z * other.x - m_Forward.x * other.z <= 0.0f ? 1 : 0) + Band(other.Dot(m_Forward));
    // Values up to 3 mean the other is in the front half. A heading of 0 to 2 is let pass, which
    // covers a follower going roughly the same way.
    if (where <= 3 && heading > 2) {
        m_Desired = where % 2 == 1 ? m_Side : -m_Side;
        m_ForcedForward = EvasionAfterFollower;
        m_Steering = Steering::Evasive;
    }
    // The output fires for a follower within the avoid radius even when no evasion was needed.
    Fire(AvoidOutput);
    SetOutputObject(AvoidObjectParameter, avoid.Object);
}

void GridPathFollower::AvoidObstacle(const Contact& avoid)
{
    const NuVector toObstacle = avoid.Position - m_Tracked;
    // Only an obstacle at least half a world unit ahead is steered around; one beside or behind
    // just fires the output.
    if (toObstacle.Dot(m_Forward) >= AheadDistance) {
        // Turns to the side the obstacle is not on. One dead ahead gives 0 and sends the character
        // to m_Side.
        m_Desired = toObstacle.Dot(m_Side) <= 0.0f ? m_Side : -m_Side;
        m_ForcedForward = EvasionAfterObstacle;
        m_Steering = Steering::Evasive;
    }
    Fire(AvoidOutput);
    SetOutputObject(AvoidObjectParameter, avoid.Object);
}

bool GridPathFollower::IsBlockedSquare(OXLayer* layer, int x, int z) const
{
    int value = 0;
    // A square whose value cannot be read does not count as blocked by the layer.
    if (layer && layer->GetValueChecked(x, z, &value) && value > m_Path.Threshold)
        return true;
    if (!m_Path.LinkersAsObstacles)
        return false;
    const GraphGrid* graphGrid = m_Manager.FindGraphGrid(m_Grid);
    const int square = z * m_Width + x;
    const NodeLinker* linker = graphGrid ? graphGrid->LinkerAt(square) : nullptr;
    if (!linker || linker->IsDoor() || m_SquareCount == 0)
        return false;
    // The ends of the segment stay open even when they hold a linker, because the walk has to step
    // on them to start or to leave.
    return square != m_Current->Square(0) && square != m_Current->Square(m_SquareCount - 1);
}

// The nearest blocked square around the character pushes it out through the
// side it is nearest to leaving by, in the grid's frame.
void GridPathFollower::PushOffBlockedSquares()
{
    if (!m_Grid || m_Width <= 0 || m_Length <= 0 || !m_Current)
        return;
    // The graph is a snapshot: a grid resized since is not scanned.
    if (m_Grid->GetWidth() != m_Width || m_Grid->GetLength() != m_Length)
        return;
    OXLayer* layer = m_Grid->GetLayer(m_Path.ObstacleLayer);
    NuVector local;
    // From here on lengths are in squares, which is why the radius in squares is used and the push
    // is applied in the grid's frame.
    m_Grid->InverseTransform(&local, &m_RawPosition, nullptr);
    const float reach = m_CollisionRadiusSquares + 1.0f;
    const auto bound = [](float value, int last) {
        // Clamped before the cast, since converting a float outside the range of int is undefined.
        // The negated test also sends a NaN to 0.
        if (!(value > 0.0f))
            return 0;
        return value >= static_cast<float>(last) ? last : static_cast<int>(value);
    };
    const int firstX = bound(local.x - reach, m_Width - 1);
    const int lastX = bound(local.x + reach, m_Width - 1);
    const int firstZ = bound(local.z - reach, m_Length - 1);
    const int lastZ = bound(local.z + reach, m_Length - 1);
    int blockedX = -1;
    int blockedZ = -1;
    float nearest = 0.0f;
    for (int x = firstX; x <= lastX; ++x)
        for (int z = firstZ; z <= lastZ; ++z) {
            if (!IsBlockedSquare(layer, x, z))
                continue;
            const float distance =
                NuVector(local.x - (static_cast<float>(x) + 0.5f), 0.0f, local.z - (static_cast<float>(z) + 0.5f))
                    .Magnitude();
            // Distances run to the squares' centres; of equally near squares the first one scanned
            // is kept.
            if (blockedX < 0 || distance < nearest) {
                nearest = distance;
                blockedX = x;
                blockedZ = z;
            }
        }
    if (blockedX < 0)
        return;
    const float left = static_cast<float>(blockedX);
    const float bottom = static_cast<float>(blockedZ);
    const NuVector centre(left + 0.5f, 0.0f, bottom + 0.5f);
    NuVector away = Flat(local - centre);
    if (away.Magnitude() <= SmallestDistance) {
        NuVector side;
        m_Grid->InverseTransformVector(&side, &m_Side, nullptr);
        away = side;
    }
    away = UnitOrSide(Flat(away));
    // Finds the edge crossed by the line from the square's centre through the character. For
    // square (2, 3) and a character at (3.2, 3.7), the line meets x = 3 at z = 3.64, between 3 and
    // 4, so the push goes along x. The test for 0 also guards the division.
    bool throughZ = away.x == 0.0f;
    if (!throughZ) {
        const float border = away.x > 0.0f ? left + 1.0f : left;
        const float crossing = centre.z + away.z / away.x * (border - centre.x);
        throughZ = crossing < bottom || crossing > bottom + 1.0f;
    }
    const float radius = m_CollisionRadiusSquares;
    NuVector push;
    if (throughZ) {
        const float clearance = away.z > 0.0f ? local.z - (bottom + 1.0f) : bottom - local.z;
        if (radius <= clearance)
            return;
        push.z = away.z > 0.0f ? radius - clearance : clearance - radius;
    } else {
        // The gap between character and edge, negative inside the square. At x = 3.2 beside the
        // edge x = 3 it is 0.2, so a radius of 0.4 pushes by 0.2; from x = 2.7 the same radius
        // pushes by 0.7.
        const float clearance = away.x > 0.0f ? local.x - (left + 1.0f) : left - local.x;
        if (radius <= clearance)
            return;
        push.x = away.x > 0.0f ? radius - clearance : clearance - radius;
    }
    if (OX3dEntity* character = OX3dEntity::Cast(m_Character))
        character->Translate(&push, m_Grid);
}

void GridPathFollower::TestBlocked()
{
    // The character must get farther than the blocked distance from the reference point before the
    // time in milliseconds runs out. Small moves back and forth do not restart the clock; a larger
    // one sets a new point and a new wait.
    if ((m_Tracked - m_BlockedReference).Magnitude() <= m_BlockedDistance) {
        if (m_BlockedClock.Current() >= m_MaxBlockedTime) {
            m_BlockedReference = m_Tracked;
            // Leaving the Following state also ends contacts and steering, from this frame's
            // SteerStep on.
            m_State = Blocked;
        }
        return;
    }
    m_BlockedReference = m_Tracked;
    m_BlockedClock.Reset();
}
