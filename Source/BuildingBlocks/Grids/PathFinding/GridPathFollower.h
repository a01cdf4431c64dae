#pragma once
// Walks a character along a stored path. It does not move the character
// while walking: each frame it works out the direction to take and sends
// the character "Joy_Left", "Joy_Right" and "Joy_Up", as a joystick would,
// for the character's own scripts to turn and walk it. It moves the
// character itself only to push it out of contacts and to teleport it. At
// a door the character walks on to the door square of the next grid; at a
// teleporter it waits, disappears, is placed on the next grid and
// reappears. Followers keep apart from each other and from objects that
// carry "Path Finding Obstacle", and give up when the character stays
// blocked.
#include "GridFollowParameters.h"
#include "GridPath.h"
#include "GridPathClock.h"
#include "NuVector.h"

class GridPathManager;
class NodeLinker;
class OX3dEntity;
class OXBeObject;
class OXBehavior;
class OXGrid;
class OXLayer;
class OXObject;

class GridPathFollower
{
public:
    enum State
    {
        Following = 1,
        Blocked = 3,
        Paused = 4,
        EnteringTeleporter = 5,
        Travelling = 6,
        ExitingTeleporter = 7,
        Done = 8,
    };

    // The block's outputs and output parameters the follower drives.
    static constexpr int CollisionOutput = 2;
    static constexpr int AvoidOutput = 3;
    static constexpr int EnterTeleporterOutput = 4;
    static constexpr int TravelTeleporterOutput = 5;
    static constexpr int ExitTeleporterOutput = 6;
    static constexpr int OutputsWithTeleporters = 7;
    static constexpr int CollisionObjectParameter = 0;
    static constexpr int AvoidObjectParameter = 1;

    explicit GridPathFollower(GridPathManager& manager);
    GridPathFollower(const GridPathFollower&) = delete;
    GridPathFollower& operator=(const GridPathFollower&) = delete;

    // Takes over the path's segments.
    void Init(const GridFollowParameters& parameters, GridPath& path, int obstacleAttribute);
    // Starts walking at reading index (segment count - 1 - u).
    void StartSegment(int u);

    // The three passes of a frame.
    void StepState();
    void CheckContacts();
    void SteerStep();

    // State 8, segments freed, the character shown again if it was hidden.
    void Stop();
    // The record is free for reuse: other followers no longer see it.
    void MarkRemoved() { m_Removed = true; }
    bool IsRemoved() const { return m_Removed; }

    int GetState() const { return m_State; }
    void SetState(int state) { m_State = state; }
    int GetPathId() const { return m_PathId; }
    OXBeObject* GetCharacter() const { return m_Character; }
    OXGrid* GetGrid() const { return m_Grid; }
    const NuVector& GetTrackedPosition() const { return m_Tracked; }
    const NuVector& GetWaypoint() const { return m_Waypoint; }
    const NuVector& GetDesiredDirection() const { return m_Desired; }
    const NuVector& GetForwardAxis() const { return m_Forward; }
    float GetSwitchRadius() const { return m_SwitchRadius; }
    int GetCollisionMask() const { return m_CollisionMask; }
    float GetCollisionRadius() const { return m_CollisionRadius; }
    float GetAvoidRadius() const { return m_AvoidRadius; }
    int GetReadingIndex() const { return m_ReadingIndex; }
    int GetNextSquare() const { return m_NextSquare; }
    int IsPathReversed() const { return m_Path.Reversed; }
    int GetForcedForward() const { return m_ForcedForward; }
    // Whether the character, the block, the reference entity or the grid is
    // about to be deleted.
    bool UsesObjectToBeDeleted() const;

private:
    enum class StateStep
    {
        Follow,
        EnterTeleporter,
        TravelTeleporter,
        ExitTeleporter,
    };
    enum class Steering
    {
        Normal,
        Evasive,
    };
    enum class Axes
    {
        X,
        MinusX,
        Y,
        MinusY,
        Z,
        MinusZ,
    };

    // A nearby follower or obstacle.
    struct Contact
    {
        const GridPathFollower* Follower = nullptr;
        OXObject* Object = nullptr;
        NuVector Position;
        float Radius = 0.0f;
        float Distance = 0.0f;
    };

    void ReadObstacleAttribute(int obstacleAttribute);
    void TakeSegment(int readingIndex);
    void TakeGrid();
    OX3dEntity* ReferenceEntity() const;
    void TrackReference();
    NuVector SquareCentre(int square) const;
    void Fuzz(NuVector& waypoint) const;
    void FirstWaypoint();
    void NextWaypoint();
    void SetLeg();

    // State steps.
    void Follow();
    // Whether the walk goes on in this step.
    bool ReachWaypoint();
    void AimAtCarrot();
    void EnterTeleporter();
    void TravelTeleporter();
    void ExitTeleporter();
    void Teleport();
    void Reverse();

    // Contacts.
    void FindFollowersNearby(Contact& collision, Contact& avoid) const;
    void FindObstaclesNearby(Contact& collision, Contact& avoid) const;
    void PushApart(const Contact& collision);
    void AvoidFollower(const Contact& avoid);
    void AvoidObstacle(const Contact& avoid);
    void PushOffBlockedSquares();
    bool IsBlockedSquare(OXLayer* layer, int x, int z) const;
    void TestBlocked();
    // The unit vector, or the side axis (+x without one) for a vector too
    // short to give a direction.
    NuVector UnitOrSide(const NuVector& vector) const;

    // Steering.
    void UpdateAxes();
    void Steer();
    void SteerEvasive();
    void TurnToward();
    void Send(int messageType);
    void Fire(int output);
    void SetOutputObject(int parameter, OXObject* object);

    GridPathManager& m_Manager;
    int m_ObstacleAttribute = -1;
    OXBeObject* m_Character = nullptr;
    OXBehavior* m_Block = nullptr;
    bool m_TeleporterOutputs = false;
    bool m_Removed = false;

    // Settings.
    int m_PathId = -1;
    float m_ChangeDirectionFactor = 0.2f;
    float m_LimitCosine = 0.0f;
    float m_FuzzScale = 0.0f;
    float m_HalfFuzz = 0.0f;
    int m_ToAndFro = 0;
    float m_MaxBlockedTime = 0.0f;
    float m_BlockedDistance = 0.0f;
    float m_EnterTime = 0.0f;
    float m_TravelTime = 0.0f;
    float m_ExitTime = 0.0f;
    int m_CollisionMask = 0;
    float m_CollisionRadius = 1.0f;
    float m_AvoidRadius = 1.0f;
    int m_JoyUp = -1;
    int m_JoyDown = -1;
    int m_JoyLeft = -1;
    int m_JoyRight = -1;

    // State.
    int m_State = Done;
    StateStep m_StateStep = StateStep::Follow;
    Axes m_Axes = Axes::Z;
    Steering m_Steering = Steering::Normal;
    int m_ForcedForward = 0;
    int m_Hidden = 0;
    // The linker whose busy flag this follower set in a teleporter.
    NodeLinker* m_BusyLinker = nullptr;

    // Path.
    GridPath m_Path;
    int m_ReadingIndex = 0;
    GridPathSegment* m_Current = nullptr;
    GridPathSegment* m_Next = nullptr;
    int m_NextSquare = 0;
    int m_SquareCount = 0;
    OXGrid* m_Grid = nullptr;
    int m_Width = 0;
    int m_Length = 0;
    NuVector m_Scale;
    float m_SquareSize = 1.0f;
    float m_CollisionRadiusSquares = 1.0f;
    float m_SwitchRadius = 0.0f;

    // Geometry, in world coordinates.
    OX3dEntity* m_Reference = nullptr;
    NuVector m_RawPosition;
    NuVector m_Tracked;
    NuVector m_PreviousTracked;
    NuVector m_Waypoint;
    NuVector m_PreviousWaypoint;
    NuVector m_LegDirection;
    float m_LegLength = 0.0f;
    NuVector m_Desired;
    NuVector m_Forward;
    NuVector m_Side;
    float m_WaypointDistance = 0.0f;
    int m_LastKind = 0;
    NuVector m_BlockedReference;

    GridPathClock m_TeleporterClock;
    GridPathClock m_BlockedClock;
};
