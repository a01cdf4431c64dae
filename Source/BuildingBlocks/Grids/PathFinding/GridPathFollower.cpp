// A follower's settings, its walk from waypoint to waypoint, the teleporter
// phases and the steering messages.
#include "GridPathFollower.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GridPathManager.h"
#include "NodeLinker.h"
#include "NuRandom.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBodyPart.h"
#include "OXCharacter.h"
#include "OXGrid.h"
#include "OXMessageManager.h"
#include "OXParameterOut.h"
#include "OXStructHelper.h"

namespace {

constexpr uint32_t MovedListFlag = 0x20000;
constexpr float SmallestChangeDirectionFactor = 0.0001f;
// Cosines of the heading error below which a turn is sent: 0.9 allows about 26 degrees either way,
// 0.99 about 8.
constexpr float TurnCosine = 0.9f;
constexpr float EvasiveTurnCosine = 0.99f;

NuVector Flat(NuVector vector)
{
    vector.y = 0.0f;
    return vector;
}

// The fallback comes back for a missing parameter, for missing data and for data shorter than a
// float, so callers need no check of their own.
float ReadFloat(OXParameter* parameter, float fallback)
{
    const void* data = parameter ? parameter->GetReadDataPtr(1) : nullptr;
    if (data && parameter->GetDataSize() >= static_cast<int>(sizeof(float)))
        std::memcpy(&fallback, data, sizeof(fallback));
    return fallback;
}

int ReadInt(OXParameter* parameter, int fallback)
{
    const void* data = parameter ? parameter->GetReadDataPtr(1) : nullptr;
    if (data && parameter->GetDataSize() >= static_cast<int>(sizeof(int)))
        std::memcpy(&fallback, data, sizeof(fallback));
    return fallback;
}

} // namespace

// The message types are looked up once per follower. Without a message manager they stay at -1,
// which Send drops.
GridPathFollower::GridPathFollower(GridPathManager& manager) : m_Manager(manager)
{
    if (OXMessageManager* messages = manager.GetMessageManager()) {
        m_JoyUp = messages->AddMessageType("Joy_Up");
        m_JoyDown = messages->AddMessageType("Joy_Down");
        m_JoyLeft = messages->AddMessageType("Joy_Left");
        m_JoyRight = messages->AddMessageType("Joy_Right");
    }
}

// Prepares the record but takes no segment: StartSegment must follow before the first StepState,
// since m_Current, the grid and the waypoint are set there. The settings are clamped here, so
// later steps use them unchecked.
void GridPathFollower::Init(const GridFollowParameters& parameters, GridPath& path, int obstacleAttribute)
{
    m_Removed = false;
    m_Character = parameters.Character;
    m_Block = parameters.Block;
    m_TeleporterOutputs = m_Block && m_Block->GetOutputCount() == OutputsWithTeleporters;
    m_PathId = parameters.PathId;
    m_ChangeDirectionFactor = std::min(parameters.ChangeDirectionFactor, 1.0f);
    if (m_ChangeDirectionFactor < 0.0f)
        m_ChangeDirectionFactor = SmallestChangeDirectionFactor;
    // The angle is in radians, and the absolute value folds angles past a right angle back: 60 and
    // 120 degrees both give 0.5.
    m_LimitCosine = std::fabs(std::cos(parameters.LimitAngle));
    const float fuzz = std::min(std::fabs(parameters.Fuzzyness), 1.0f);
    // Scales a random integer to the range 0 to fuzz; taking off m_HalfFuzz then centres it. A
    // fuzz of 0.5 gives offsets from -0.25 to 0.25.
    m_FuzzScale = fuzz / static_cast<float>(NU_RAND_MAX);
    m_HalfFuzz = fuzz / 2.0f;
    m_ToAndFro = parameters.ToAndFro;
    m_MaxBlockedTime = std::max(parameters.MaxBlockedTime, 0.0f);
    m_BlockedDistance = std::fabs(parameters.BlockedDistance);
    m_EnterTime = std::max(parameters.EnterTime, 0.0f);
    m_TravelTime = parameters.TravelTime;
    m_ExitTime = parameters.ExitTime;
    ReadObstacleAttribute(obstacleAttribute);
    m_State = Following;
    m_StateStep = StateStep::Follow;
    m_Steering = Steering::Normal;
    m_ForcedForward = 0;
    m_Hidden = 0;
    m_BusyLinker = nullptr;
    // A direction outside the enumeration walks along Z.
    m_Axes = parameters.Direction >= 1 && parameters.Direction <= 6 ? static_cast<Axes>(parameters.Direction - 1)
                                                                     : Axes::Z;
    // The segments move over, so the caller's path is left without them; the other fields are
    // copied.
    m_Path.Segments = std::move(path.Segments);
    m_Path.Goal = path.Goal;
    m_Path.Length = path.Length;
    m_Path.Reversed = path.Reversed;
    m_Path.LinkersAsObstacles = path.LinkersAsObstacles;
    m_Path.ObstacleLayer = path.ObstacleLayer;
    m_Path.Threshold = path.Threshold;
    m_BlockedClock.Reset();
    // Other followers read m_Forward to judge where this one is heading, so the axes must be valid
    // before its first steering pass.
    UpdateAxes();
}

// The "Collision" structure of the character's "Path Finding Obstacle".
void GridPathFollower::ReadObstacleAttribute(int obstacleAttribute)
{
    // The defaults are set first because a reused record still holds the values of its last
    // character. A mask of 0 turns off the search for followers and obstacles.
    m_ObstacleAttribute = obstacleAttribute;
    m_CollisionMask = 0;
    m_CollisionRadius = 1.0f;
    m_AvoidRadius = 1.0f;
    OXParameterOut* collision = m_Character ? m_Character->GetAttributeParameter(obstacleAttribute) : nullptr;
    if (!collision)
        return;
    const OXStructHelper members(collision);
    m_CollisionMask = ReadInt(members.GetMember(0), 0);
    m_CollisionRadius = ReadFloat(members.GetMember(1), 1.0f);
    m_AvoidRadius = ReadFloat(members.GetMember(2), 1.0f);
}

// ---------------------------------------------------------------------------
// Segments and waypoints

void GridPathFollower::StartSegment(int u)
{
    const int count = m_Path.GetSegmentCount();
    // The walk reads segments from the highest index down to 0. With three segments, u = 0 starts
    // at index 2 and u = 2 at index 0. An empty path gives -1 and ends at once.
    const int readingIndex = count - 1 - u;
    if (readingIndex < 0 || readingIndex >= count) {
        m_State = Done;
        return;
    }
    m_ReadingIndex = readingIndex;
    TakeSegment(readingIndex);
    m_Reference = ReferenceEntity();
    TrackReference();
    m_PreviousTracked = m_Tracked;
    m_BlockedReference = m_Tracked;
    // The character is taken to stand on square 0 already, so the walk heads for square 1.
    m_NextSquare = 1;
    FirstWaypoint();
}

// At index 0 there is no further segment and m_Next keeps its value, which after a hop is the
// segment now being walked. EnterTeleporter relies on this for the last hop.
void GridPathFollower::TakeSegment(int readingIndex)
{
    m_Current = m_Path.Segment(readingIndex);
    if (readingIndex > 0)
        m_Next = m_Path.Segment(readingIndex - 1);
    m_SquareCount = m_Current->GetSquareCount();
    m_Grid = m_Current->Grid;
    TakeGrid();
}

void GridPathFollower::TakeGrid()
{
    GraphGrid* graphGrid = m_Manager.FindGraphGrid(m_Grid);
    // Sizes come from the path graph, not from the live grid. Without a graph grid the width is 0,
    // which keeps SquareCentre from dividing by it.
    m_Width = graphGrid ? graphGrid->Width : 0;
    m_Length = graphGrid ? graphGrid->Length : 0;
    m_Scale = NuVector(1.0f, 1.0f, 1.0f);
    if (m_Grid)
        m_Grid->GetScale(&m_Scale, 1);
    m_SquareSize = m_Scale.x;
    m_CollisionRadiusSquares = m_CollisionRadius / m_SquareSize;
    // A waypoint counts as reached within this share of a square's diagonal: a scale of 2 by 2 and
    // a factor of 0.2 give about 0.57.
    m_SwitchRadius = NuVector(m_Scale.x, 0.0f, m_Scale.z).Magnitude() * m_ChangeDirectionFactor;
}

// The character's feet, else its root body part; a character with neither
// is followed by its own position.
OX3dEntity* GridPathFollower::ReferenceEntity() const
{
    OXCharacter* character = OXCharacter::Cast(m_Character);
    if (character) {
        if (OX3dEntity* floor = character->GetFloorReference())
            return floor;
        if (OXBodyPart* root = character->GetRootBodyPart())
            return root;
    }
    return OX3dEntity::Cast(m_Character);
}

// The entity is looked up again each time, as the character's floor reference or root may change.
// The raw position keeps its height for transforms into the grid's frame, while distances use the
// flat one. Without an entity the last position stays.
void GridPathFollower::TrackReference()
{
    m_Reference = ReferenceEntity();
    if (m_Reference)
        m_Reference->GetPosition(&m_RawPosition, nullptr);
    m_Tracked = Flat(m_RawPosition);
}

NuVector GridPathFollower::SquareCentre(int square) const
{
    NuVector centre;
    // Squares are numbered row by row: with a width of 10, square 23 is x = 3, z = 2.
    if (m_Grid && m_Width > 0)
        m_Grid->Get3dPosFromCoords(&centre, square % m_Width, square / m_Width);
    return centre;
}

// An offset of up to half the fuzz along the grid's x and z.
void GridPathFollower::Fuzz(NuVector& waypoint) const
{
    if (m_FuzzScale == 0.0f || !m_Grid)
        return;
    NuVector local;
    // The offset is added in the grid's frame, so it counts in squares and follows the grid's
    // rotation and scale.
    m_Grid->InverseTransform(&local, &waypoint, nullptr);
    local.x += static_cast<float>(NuRand()) * m_FuzzScale - m_HalfFuzz;
    local.z += static_cast<float>(NuRand()) * m_FuzzScale - m_HalfFuzz;
    m_Grid->Transform(&waypoint, &local, nullptr);
}

void GridPathFollower::SetLeg()
{
    m_Waypoint.y = 0.0f;
    m_PreviousWaypoint.y = 0.0f;
    const NuVector leg = m_Waypoint - m_PreviousWaypoint;
    m_LegLength = leg.Magnitude();
    // A leg too short to give a direction gets a zero one instead of a division by almost zero.
    m_LegDirection = m_LegLength > NuEpsilon ? leg / m_LegLength : NuVector(0.0f, 0.0f, 0.0f);
}

// The leg starts at the character's own position instead of a square. A segment of one square aims
// at that square, and an empty one at the spot where the character stands.
void GridPathFollower::FirstWaypoint()
{
    const int square = std::min(1, m_SquareCount - 1);
    m_Waypoint = square >= 0 ? SquareCentre(m_Current->Square(square)) : m_Tracked;
    Fuzz(m_Waypoint);
    m_PreviousWaypoint = m_Tracked;
    SetLeg();
}

void GridPathFollower::NextWaypoint()
{
    m_PreviousWaypoint = m_Waypoint;
    // Reading index 0 is the last segment of the walk, so its last square is replaced by the exact
    // goal.
    if (m_ReadingIndex == 0 && m_NextSquare == m_SquareCount - 1 && m_Grid) {
        // The goal itself, brought to the grid's plane.
        NuVector local;
        m_Grid->InverseTransform(&local, &m_Path.Goal, nullptr);
        local.y = 0.0f;
        m_Grid->Transform(&m_Waypoint, &local, nullptr);
    } else {
        const int square = std::clamp(m_NextSquare, 0, m_SquareCount - 1);
        m_Waypoint = SquareCentre(m_Current->Square(square));
    }
    Fuzz(m_Waypoint);
    SetLeg();
}

// ---------------------------------------------------------------------------
// State steps

void GridPathFollower::StepState()
{
    // The phase is kept apart from m_State, so a state set through SetState does not change which
    // step runs here.
    switch (m_StateStep) {
    case StateStep::Follow:
        Follow();
        return;
    case StateStep::EnterTeleporter:
        EnterTeleporter();
        return;
    case StateStep::TravelTeleporter:
        TravelTeleporter();
        return;
    case StateStep::ExitTeleporter:
        ExitTeleporter();
        return;
    }
}

void GridPathFollower::Follow()
{
    TrackReference();
    // The waypoint is held in world coordinates and goes stale when the grid moves, so it is
    // worked out again from the same square.
    if (m_Grid && (m_Grid->GetStateFlags() & MovedListFlag))
        NextWaypoint();
    m_WaypointDistance = (m_Tracked - m_Waypoint).Magnitude();
    // ReachWaypoint returns false when the walk has ended, turned back or entered a teleporter;
    // the direction is then left alone for this step.
    if (m_WaypointDistance < m_SwitchRadius && !ReachWaypoint())
        return;
    AimAtCarrot();
}

bool GridPathFollower::ReachWaypoint()
{
    // Must be read before TakeSegment replaces m_Current, because the kind of the linker just
    // reached decides how the next segment is entered.
    m_LastKind = m_Current->EndLinker ? m_Current->EndLinker->Kind : LinkerNone;
    ++m_NextSquare;
    if (m_NextSquare < m_SquareCount) {
        NextWaypoint();
        return true;
    }
    --m_ReadingIndex;
    if (m_ReadingIndex < 0 || m_LastKind == LinkerEnd) {
        if (m_ToAndFro) {
            // At an "End" teleporter the walk turns back on the same segment.
            const int u = m_LastKind == LinkerEnd ? m_ReadingIndex + 1 : 0;
            Reverse();
            StartSegment(u);
        } else {
            m_State = Done;
        }
        return false;
    }
    // Also switches m_Grid, so the squares read by Teleport or NextWaypoint below belong to the
    // grid of arrival.
    TakeSegment(m_ReadingIndex);
    if (m_LastKind != LinkerDoor) {
        Teleport();
        return false;
    }
    // Through a door the walk goes on to the door square of the next grid.
    m_NextSquare = 0;
    NextWaypoint();
    return true;
}

void GridPathFollower::Reverse()
{
    // The path and its segments flip together, to keep the order of the segments in step with the
    // order of squares inside them.
    m_Path.Reversed = !m_Path.Reversed;
    for (std::unique_ptr<GridPathSegment>& segment : m_Path.Segments)
        segment->Reversed = !segment->Reversed;
}

void GridPathFollower::AimAtCarrot()
{
    // The carrot is the character's projection on the leg, moved one square ahead, so a character
    // pushed aside curves back to the line. On a leg from x = 0 to x = 10 with squares of 1, a
    // character at (3, 0, 1) aims at (4, 0, 0). At x = 9.5 the carrot would lie past the end, so
    // the waypoint is used.
    const float along = (m_Tracked - m_PreviousWaypoint).Dot(m_LegDirection) + m_SquareSize;
    const NuVector carrot = Flat(m_PreviousWaypoint + m_LegDirection * along);
    const NuVector aim = (carrot - m_PreviousWaypoint).Magnitude() >= m_LegLength ? m_Waypoint : carrot;
    m_Desired = Flat(aim - m_Tracked);
    m_Desired.Normalize();
}

void GridPathFollower::Teleport()
{
    m_NextSquare = 1;
    // Not flattened, since TravelTeleporter places the character at this point and needs its
    // height. From now on other followers find this one at the arrival square, though the
    // character has not moved yet.
    m_Tracked = SquareCentre(m_Current->Square(0));
    m_TeleporterClock.Reset();
    m_State = EnteringTeleporter;
    m_StateStep = StateStep::EnterTeleporter;
    Fire(EnterTeleporterOutput);
    // Run at once, so that with an enter time of 0 and a free linker the character disappears in
    // this same step.
    EnterTeleporter();
}

// The busy flag is the one of the linker recorded as the end linker of the
// next segment: for the last hop of a path, the linker of arrival.
void GridPathFollower::EnterTeleporter()
{
    NodeLinker* linker = m_Next ? m_Next->EndLinker : nullptr;
    // The wait starts again as long as another follower holds the linker, so a positive enter time
    // counts from the moment it is freed.
    if (linker && linker->Busy)
        m_TeleporterClock.Reset();
    if (m_TeleporterClock.Current() < m_EnterTime)
        return;
    m_State = Travelling;
    m_StateStep = StateStep::TravelTeleporter;
    if (m_Character)
        m_Character->Show(OX_HIERARCHICALHIDE);
    m_Hidden = 1;
    m_TeleporterClock.Reset();
    Fire(TravelTeleporterOutput);
    if (linker) {
        linker->Busy = 1;
        // Remembered so that ExitTeleporter or Stop can clear the flag; a flag left set would hold
        // up the followers that come after.
        m_BusyLinker = linker;
    }
}

void GridPathFollower::TravelTeleporter()
{
    if (m_TeleporterClock.Current() < m_TravelTime)
        return;
    m_State = ExitingTeleporter;
    m_StateStep = StateStep::ExitTeleporter;
    // The character is moved while still hidden and shown afterwards, so the jump is not seen.
    if (OX3dEntity* character = OX3dEntity::Cast(m_Character))
        character->SetPosition(&m_Tracked, nullptr);
    m_RawPosition = m_Tracked;
    if (m_Character)
        m_Character->Show(OX_SHOW);
    m_Hidden = 0;
    m_TeleporterClock.Reset();
    Fire(ExitTeleporterOutput);
}

void GridPathFollower::ExitTeleporter()
{
    if (m_TeleporterClock.Current() < m_ExitTime)
        return;
    // The linker stays taken until the exit time has passed, which leaves the arriving character
    // time before the next one enters.
    if (m_BusyLinker) {
        m_BusyLinker->Busy = 0;
        m_BusyLinker = nullptr;
    }
    m_State = Following;
    m_StateStep = StateStep::Follow;
    FirstWaypoint();
}

// The segment pointers are cleared along with the segments they point into. A second call does no
// harm, as the linker and the hidden flag are reset by the first. m_Grid and m_Tracked stay, so
// others still keep away from a stopped character.
void GridPathFollower::Stop()
{
    m_State = Done;
    m_StateStep = StateStep::Follow;
    m_Path.Segments.clear();
    m_Current = nullptr;
    m_Next = nullptr;
    m_SquareCount = 0;
    // A follower stopped inside a teleporter frees it for the others.
    if (m_BusyLinker) {
        m_BusyLinker->Busy = 0;
        m_BusyLinker = nullptr;
    }
    if (m_Hidden && m_Character)
        m_Character->Show(OX_SHOW);
    m_Hidden = 0;
}

// Reads the objects themselves, so it must be asked while they still exist. Null pointers count as
// not deleted.
bool GridPathFollower::UsesObjectToBeDeleted() const
{
    const auto deleted = [](const OXObject* object) { return object && object->IsToBeDeleted(); };
    const OXObject* reference = m_Reference;
    const OXObject* grid = m_Grid;
    return deleted(m_Character) || deleted(m_Block) || deleted(reference) || deleted(grid);
}

// ---------------------------------------------------------------------------
// Steering

void GridPathFollower::UpdateAxes()
{
    OX3dEntity* character = OX3dEntity::Cast(m_Character);
    if (!character)
        return;
    NuVector direction;
    NuVector up;
    NuVector right;
    character->GetOrientation(&direction, &up, &right, nullptr);
    // m_Side is the direction that TurnToward answers with "Joy_Right", so each case pairs it with
    // its own forward axis. An axis changed alone would make the character turn the wrong way.
    switch (m_Axes) {
    case Axes::X:
        m_Forward = right;
        m_Side = -direction;
        return;
    case Axes::MinusX:
        m_Forward = -right;
        m_Side = direction;
        return;
    case Axes::Y:
        m_Forward = up;
        m_Side = right;
        return;
    case Axes::MinusY:
        m_Forward = -up;
        m_Side = -right;
        return;
    case Axes::Z:
        m_Forward = direction;
        m_Side = right;
        return;
    case Axes::MinusZ:
        m_Forward = -direction;
        m_Side = -right;
        return;
    }
}

void GridPathFollower::SteerStep()
{
    m_PreviousTracked = m_Tracked;
    // In the other states no message is sent, so a paused, blocked or teleporting character gets
    // no joystick input from here.
    if (m_State != Following)
        return;
    if (m_Steering == Steering::Evasive)
        SteerEvasive();
    else
        Steer();
}

// A direction straight behind has no sideways part and counts as right, so the turn still starts.
void GridPathFollower::TurnToward() { Send(m_Side.Dot(m_Desired) >= 0.0f ? m_JoyRight : m_JoyLeft); }

void GridPathFollower::Steer()
{
    UpdateAxes();
    const float heading = m_Forward.Dot(m_Desired);
    // Turning and walking are decided apart. With a limit of 60 degrees, a direction 45 degrees
    // off has a cosine of 0.707: below 0.9 it turns, above 0.5 it also walks. At 80 degrees it
    // turns on the spot.
    if (heading < TurnCosine)
        TurnToward();
    // Steps left over from an evasion keep the character walking whatever its heading, so it gets
    // past before it turns back to the path.
    if (m_ForcedForward != 0 || heading > m_LimitCosine)
        Send(m_JoyUp);
    if (m_ForcedForward != 0)
        --m_ForcedForward;
}

// Walks in every step and turns with a tighter tolerance than Steer. It leaves m_ForcedForward
// alone, so the count runs down only once the evasion is over.
void GridPathFollower::SteerEvasive()
{
    UpdateAxes();
    if (m_Forward.Dot(m_Desired) < EvasiveTurnCosine)
        TurnToward();
    Send(m_JoyUp);
}

void GridPathFollower::Send(int messageType)
{
    OXMessageManager* messages = m_Manager.GetMessageManager();
    if (messages && m_Character && messageType >= 0)
        messages->SendMessageSingle(messageType, m_Character, m_Character);
}

void GridPathFollower::Fire(int output)
{
    // The teleporter outputs are fired only on a block whose output count matched exactly in Init;
    // on another block the same indices are left alone.
    const bool teleporter = output >= EnterTeleporterOutput;
    if (m_Block && (!teleporter || m_TeleporterOutputs) && output < m_Block->GetOutputCount())
        m_Block->ActivateOutput(output, 1);
}

void GridPathFollower::SetOutputObject(int parameter, OXObject* object)
{
    if (m_Block && parameter < m_Block->GetOutputParameterCount())
        m_Block->SetOutputParameterObject(parameter, object);
}
