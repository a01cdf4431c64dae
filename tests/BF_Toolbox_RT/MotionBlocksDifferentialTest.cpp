// "BF FollowCamera" and "BF Set Dynamic Position" against the routes they
// replaced, kept here as the oracle: two worlds built alike from one seed,
// one run by the oracle and one by the library's blocks, frame by frame, on
// random entities, world matrices (mirrored, degenerate, infinite, NaN),
// parameters, settings and pins; every result, matrix, local, output and pin
// must match to the bit.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

#include "BlockAccess.h"
#include "Blocks/FollowCamera.h"
#include "Blocks/ProximityBlocks.h"
#include "Blocks/ValuePrefetch.h"
#include "NuBbox.h"
#include "NuMatrix.h"
#include "OXCamera.h"
#include "OXClassRegistry.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXParameterOperation.h"
#include "OXParameterOut.h"
#include "OXSceneParameterTypes.h"
#include "ToolboxFixture.h"

namespace toolboxtest {
namespace {

// Runs the former routes in one world and the library's blocks in another and compares what they
// leave behind. Draw turns a seed into values, DrawSetup collects them in a Setup, and Apply
// writes it to both worlds; Run then calls an oracle function on the old world's block and the
// registered function on the new one's. Locals and matrices carry over from frame to frame, so a
// difference would spread, and the loops stop at the first failing frame. Bits are compared
// exactly in the first test, while the tests with retyped values and changed sources let any NaN
// match any other.
constexpr OXGUID DynamicPositionGuid(0x0FD4755F, 0x7DE22DC8);
constexpr OXGUID ProximityGuid(0x2A2A63CA, 0x00826175);

namespace oracle {

void UnmirrorWorldMatrix(OXCamera& camera)
{
    // A NaN fails this comparison and goes on to the write below, while -0.0 passes it and
    // returns.
    if (camera.GetWorldMatrix()[0][0] >= 0.0f)
        return;
    NuMatrix matrix = camera.GetWorldMatrix();
    matrix[0][0] = std::fabs(matrix[0][0]);
    matrix[3][3] = std::fabs(matrix[3][3]);
    camera.SetWorldMatrix(matrix);
}

// The offset is meant in the entity's own space. Without an entity it is ignored and the result is
// the default vector.
NuVector GoalPoint(OX3dEntity* entity, const NuVector& offset)
{
    NuVector world;
    if (entity)
        entity->Transform(&world, &offset);
    return world;
}

// Eases two points kept in locals, the one looked at and the camera's place, towards goals derived
// from the entity, then puts the camera there and saves both for the next frame. A start only
// seeds these locals and goes on into the ordinary step, so the camera already moves in the frame
// that starts it.
int RunFollowCamera(const OXBehaviorContext& context)
{
    enum { OnInput = 0, StopInput };
    enum { ExitOnOutput = 0, ExitStopOutput };
    enum { TargetEntity = 0, ViewOffset, ViewAttenuation, CameraOffset, CameraAttenuation, Fov, BackAttenuation };
    enum { TimeBased = 0, InitActPos, ViewPosOld, CamPosOld, OldDeltaTime, Init };
    BlockAccess block(context);
    OXCamera* camera = OXCamera::Cast(context.Behavior->GetTarget());
    if (!camera)
        return BlockAccess::TargetError;
    OX3dEntity* entity = block.EntityInput(TargetEntity);
    const NuVector viewOffset = block.Input(ViewOffset, NuVector());
    float viewAttenuation = block.Input(ViewAttenuation, 1.0f);
    const NuVector cameraOffset = block.Input(CameraOffset, NuVector());
    float cameraAttenuation = block.Input(CameraAttenuation, 1.0f);
    // The camera's own angle is the fallback, so with no value the write below leaves the angle as
    // it was.
    const float fov = block.Input(Fov, camera->GetFov());
    const float backAttenuation = block.Input(BackAttenuation, 0.25f);

    // Runs before the goals are computed because the entity may be the camera itself, whose matrix
    // the goals would then use. It also runs before the pins are looked at, so a frame that stops
    // the block still corrects the matrix and sets the angle.
    UnmirrorWorldMatrix(*camera);
    camera->SetFov(fov);
    const NuVector viewGoal = GoalPoint(entity, viewOffset);
    const NuVector cameraGoal = GoalPoint(entity, cameraOffset);

    // Stop is looked at first and returns, so when both pins are active the start is not taken and
    // its pin stays as it was. The comparison of input pins would show a change of this order.
    if (block.Take(StopInput)) {
        block.Fire(ExitStopOutput);
        return BlockAccess::Done;
    }
    if (block.Take(OnInput)) {
        block.Fire(ExitOnOutput);
        // The camera starts from where it stands when Init is set, and otherwise directly at its
        // goal. The point looked at starts at its goal in both cases.
        NuVector start = cameraGoal;
        if (block.BoolLocal(Init, true))
            camera->GetPosition(&start);
        block.SetLocal(ViewPosOld, viewGoal);
        block.SetLocal(CamPosOld, start);
        // Seeds the smoothing with this frame's time, so that a frame time left from an earlier
        // run has no part in it.
        block.SetLocal(OldDeltaTime, block.DeltaTime());
    }
    NuVector lookAt = block.Local(ViewPosOld, NuVector());
    NuVector position = block.Local(CamPosOld, NuVector());

    // With a smoothed time of 16, an attenuation of 0.25 becomes 16 * 0.25 * 0.07 = 0.28 of the
    // way, and 1 becomes 1.12, which is cut to 1 and reaches the goal at once. Without the setting
    // the attenuations are used as fed and without limits, so 2 overshoots the goal.
    if (block.BoolLocal(TimeBased, true)) {
        const float smoothed = SmoothedFrameTime(block.DeltaTime(), block.Local(OldDeltaTime, 0.0f));
        viewAttenuation = std::clamp(smoothed * viewAttenuation * 0.07f, 0.0f, 1.0f);
        cameraAttenuation = std::clamp(smoothed * cameraAttenuation * 0.07f, 0.0f, 1.0f);
        block.SetLocal(OldDeltaTime, smoothed);
    }
    lookAt += (viewGoal - lookAt) * viewAttenuation;
    position += (cameraGoal - position) * cameraAttenuation;
    // Uses both points after they have moved. If the camera offset is (0, 3, 4), its length is 5;
    // a camera only 4 away from the point it looks at then goes a further backAttenuation of the
    // way to its goal. This extra part is neither scaled by time nor limited.
    if (Magnitude(lookAt - position) < Magnitude(cameraOffset))
        position += (cameraGoal - position) * backAttenuation;

    // The position has to be set before LookAt, because the direction to the point depends on
    // where the camera stands.
    camera->SetPosition(&position);
    camera->LookAt(&lookAt);
    block.SetLocal(ViewPosOld, lookAt);
    block.SetLocal(CamPosOld, position);
    return BlockAccess::ActivateNextFrame;
}

// Pulls a position that is too far out back along the line to the target. At a distance of 10 with
// a limit of 4 the way is scaled by 0.4, which leaves it 4 away.
NuVector LimitToTarget(const NuVector& position, const NuVector& target, float limit)
{
    const NuVector away = position - target;
    const float distance = away.Magnitude();
    // A limit of 0 or less means no limit. With a positive limit a distance of 0 returns here, so
    // the division below is not reached with 0. A NaN in either value fails both comparisons and
    // goes on into the result.
    if (limit <= 0.0f || distance <= limit)
        return position;
    return target + away * (limit / distance);
}

// Reads three inputs in a row as x, y and z, so a first index of 4 takes 4, 5 and 6. Each falls
// back on its own when it has no value.
NuVector ThreeInputs(const BlockAccess& block, int first, float fallback)
{
    return NuVector(block.Input(first, fallback), block.Input(first + 1, fallback), block.Input(first + 2, fallback));
}

// Moves the follower by one spring step towards the object, both measured in the coordinate system
// of an optional third entity. The speed is not stored; it follows from the position saved in the
// frame before, so that local must be written in each frame that moves.
int RunSetDynamicPosition(const OXBehaviorContext& context)
{
    // The gaps in the numbering hold the y and z inputs that ThreeInputs reads: force is 1 to 3,
    // damping 4 to 6 and offset 7 to 9.
    enum { Object = 0, ForceX, DampingX = 4, OffsetX = 7, CoordinateSystem = 10, MaxDistance };
    enum { Status = 0, OldPosition };
    BlockAccess block(context);
    OX3dEntity* follower = block.Target();
    if (!follower)
        return BlockAccess::TargetError;
    OX3dEntity* frame = block.EntityInput(CoordinateSystem);
    bool following = false;
    // A stop does not return. It leaves following false, so the block makes one last step, fires
    // output 1 and is done. The same happens when it is called without a pin while the status is
    // 0.
    if (block.Take(1)) {
        block.SetLocal(Status, 0);
    } else if (block.Take(0)) {
        block.Fire(0);
        block.SetLocal(Status, 1);
        // Starting only records the place and returns. The next frame then sees the motion made
        // since the start, not a jump from a position saved in an earlier run. It also comes
        // before the object is checked, so a start without an object still succeeds.
        NuVector position;
        follower->GetPosition(&position, frame);
        block.SetLocal(OldPosition, position);
        return BlockAccess::ActivateNextFrame;
    } else {
        following = block.BoolLocal(Status, false);
    }
    OX3dEntity* object = block.EntityInput(Object);
    if (!object)
        return BlockAccess::TargetError;
    NuVector target, position;
    object->GetPosition(&target, frame);
    follower->GetPosition(&position, frame);
    // Read before the next line overwrites it. The current position is the fallback, which means
    // no speed when nothing was saved.
    const NuVector previous = block.Local(OldPosition, position);
    block.SetLocal(OldPosition, position);
    SpringStep step;
    step.Force = ThreeInputs(block, ForceX, 1.0f);
    step.Damping = ThreeInputs(block, DampingX, 0.0f);
    step.Offset = ThreeInputs(block, OffsetX, 0.0f);
    // The frame time is in milliseconds and the step wants seconds, so 16 becomes 0.016.
    step.Seconds = block.DeltaTime() * 0.001f;
    const NuVector followed = SpringFollow(position, previous, target, step);
    // The qualified name keeps this on the copy above and away from the library's function of the
    // same name, which is one of the things under test.
    const NuVector limited = oracle::LimitToTarget(followed, target, block.Input(MaxDistance, 0.0f));
    // The output is written only when the limit changed the position, and holds the correction
    // from the free place to the limited one. In other frames it keeps its last value.
    if (!(limited == followed))
        block.SetOutput(0, limited - followed);
    follower->SetPosition(&limited, frame);
    if (following)
        return BlockAccess::ActivateNextFrame;
    block.Fire(1);
    return BlockAccess::Done;
}

// "BF Scaleable Proximity" as it read and wrote its locals, each by its own
// look-up.
NuVector ProximityPosition(OX3dEntity& entity, bool barycenter)
{
    // Takes the entity's own position unless the centre is asked for. Entities of class 40 use the
    // middle of their bounding box instead of a barycenter: corners (0, 0, 0) and (2, 4, 6) give
    // (1, 2, 3).
    NuVector position;
    if (!barycenter) {
        entity.GetPosition(&position);
    } else if (entity.GetClassID() == 40) {
        const NuBbox& box = entity.GetBoundingBox(0);
        position = (box.Max + box.Min) * 0.5f;
    } else {
        entity.GetBaryCenter(&position);
    }
    return position;
}

// Measures the distance between two objects, but not in every frame: each check also works out how
// many calls to wait until the next. The last state tells entering and leaving from staying, and a
// start sets it to Unknown so that the first check reports an entry or an exit.
int RunScaleableProximity(const OXBehaviorContext& context)
{
    enum { InRange = 1, OutRange = 2, EnterRange = 4, ExitRange = 8 };
    enum { Distance = 0, ObjectA, ObjectB, Barycenter, Nearest, Farthest, FewestFrames, MostFrames };
    enum { State = 0, LastCheck, Outputs, Axes, Squared };
    enum { OutState = 0, InState = 1, Unknown = 2 };
    BlockAccess block(context);
    if (block.Take(1))
        return BlockAccess::Done;
    if (block.Take(0))
        block.SetLocal(State, static_cast<int>(Unknown));
    // Counts down to the next check. A stored 3 is saved as 2, then as 1, and the third call
    // measures; a stored 1 or less measures at once.
    const int lastCheck = block.Local(LastCheck, 1) - 1;
    if (lastCheck > 0) {
        block.SetLocal(LastCheck, lastCheck);
        return BlockAccess::ActivateNextFrame;
    }
    OX3dEntity* first = block.EntityInput(ObjectA);
    OX3dEntity* second = block.EntityInput(ObjectB);
    if (!first || !second)
        return BlockAccess::ParameterError;
    const bool barycenter = block.BoolInput(Barycenter, false);
    const NuVector difference = ProximityPosition(*second, barycenter) - ProximityPosition(*first, barycenter);
    // One bit per axis, 1 for x, 2 for y and 4 for z, so 5 ignores the height. The squares are
    // added in the order z, y, x, and another order could round differently and break the match to
    // the bit.
    const int axes = block.Local(Axes, 7);
    float distance = 0.0f;
    if (axes & 4)
        distance += difference.z * difference.z;
    if (axes & 2)
        distance += difference.y * difference.y;
    if (axes & 1)
        distance += difference.x * difference.x;
    float threshold = block.Input(Distance, 1.0f);
    float nearest = block.Input(Nearest, 0.0f);
    float farthest = block.Input(Farthest, 10.0f);
    // In this mode the limits are squared and the distance is left squared, which saves the root.
    // The output is then the squared distance as well: two objects 3 apart give 9.
    if (block.BoolLocal(Squared, true)) {
        threshold *= threshold;
        nearest *= nearest;
        farthest *= farthest;
    } else {
        distance = std::sqrt(distance);
    }
    block.SetOutput(0, distance);
    // Must come after the branch above, so that distance, nearest and farthest are all squared or
    // all plain.
    block.SetLocal(LastCheck, ProximityFrameDelay(distance, nearest, farthest, block.Input(FewestFrames, 1),
                                                  block.Input(MostFrames, 10)));
    const int state = block.Local(State, static_cast<int>(Unknown));
    // The comparison is strict, so a distance equal to the threshold counts as outside, and so
    // does a NaN.
    const bool inRange = threshold > distance;
    // Staying in the same state gives InRange or OutRange; anything else, Unknown included, gives
    // EnterRange or ExitRange.
    const int event = inRange ? (state == InState ? InRange : EnterRange) : (state == OutState ? OutRange : ExitRange);
    block.SetLocal(State, static_cast<int>(inRange ? InState : OutState));
    const int enabled = block.Local(Outputs, 15);
    if (enabled & event) {
        // The block has an output only for each enabled event, so the index is the number of
        // enabled bits below the event's own. With 13 enabled (1, 4 and 8), ExitRange finds 1 and
        // 4 below it and fires output 2, while OutRange is not enabled and fires nothing.
        int output = 0;
        for (int bit = 1; bit < event; bit <<= 1)
            if (enabled & bit)
                ++output;
        block.Fire(output);
    }
    return BlockAccess::ActivateNextFrame;
}

// The casts of the targets as the library made them out of line: the class
// test, then the search that reaches the virtual base.
template <class T>
[[gnu::noinline]] T* CastByClass(OXObject* object, OX_CLASSID classId)
{
    return OXIsChildClassOf(object, classId) ? dynamic_cast<T*>(object) : nullptr;
}

} // namespace oracle

// Stricter than comparing floats: 0.0 and -0.0 differ here, and a NaN equals another only when it
// has the same bits.
bool SameBits(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size) == 0; }

// Values that take every branch: zeros, signs, the clamps' edges, tiny,
// huge, infinite and NaN, beside ordinary ones.
class Draw
{
public:
    // The seed fixes the whole stream of draws, so the seed printed by a failing test can be run
    // again by itself.
    explicit Draw(uint32_t seed) : m_Random(seed) {}

    // The distribution includes both ends, hence count - 1. The count must be at least 1.
    int Below(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_Random); }
    bool Chance(int inEight) { return Below(8) < inEight; }
    float Float()
    {
        static constexpr float Special[] = { 0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 0.25f, 2.0f, 1e-30f, 1e30f,
                                             std::numeric_limits<float>::infinity(),
                                             std::numeric_limits<float>::quiet_NaN() };
        if (Chance(3))
            return Special[Below(static_cast<int>(std::size(Special)))];
        return std::uniform_real_distribution<float>(-20.0f, 20.0f)(m_Random);
    }
    float Unit() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(m_Random); }
    // C++ leaves the order of these arguments open, so a seed may give other vectors with another
    // compiler. Both worlds are given the finished vector, so their comparison does not depend on
    // it.
    NuVector Vector() { return Chance(6) ? Ordinary() : NuVector(Float(), Float(), Float()); }
    NuVector Ordinary()
    {
        std::uniform_real_distribution<float> range(-20.0f, 20.0f);
        return NuVector(range(m_Random), range(m_Random), range(m_Random));
    }
    // An orthonormal frame scaled and placed at random, or one with an X
    // axis mirrored, a row of zeros, or a NaN or infinite entry.
    NuMatrix Matrix()
    {
        NuMatrix matrix;
        matrix.SetIdentity();
        // The small addition keeps a draw of zero length from being normalized.
        const NuVector forward = Normalize(Ordinary() + NuVector(0.0f, 0.0f, 0.1f));
        // If forward points along Y the cross product is zero, and the small X part then still
        // leaves a direction to normalize.
        const NuVector right = Normalize(CrossProduct(NuVector(0, 1, 0), forward) + NuVector(1e-3f, 0, 0));
        const NuVector up = CrossProduct(forward, right);
        const NuVector rows[3] = { right, up, forward };
        const float scale = Chance(6) ? 1.0f : std::uniform_real_distribution<float>(0.1f, 4.0f)(m_Random);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                matrix[row][column] = rows[row][column] * scale;
        const NuVector place = Ordinary();
        matrix[3][0] = place.x, matrix[3][1] = place.y, matrix[3][2] = place.z;
        // Four of the eight draws leave the matrix as built, so about half the entities stay
        // ordinary and the spoiled ones meet them in the same world.
        switch (Below(8)) {
        // Takes at least 0.5 off, so the entry is clearly negative even where it was 0, and sets
        // the corner to -1. Those are the two entries that the camera's correction changes.
        case 0: matrix[0][0] = -std::fabs(matrix[0][0]) - 0.5f, matrix[3][3] = -1.0f; break;
        case 1: {
            const int row = Below(3);
            matrix[row][0] = matrix[row][1] = matrix[row][2] = 0.0f;
            break;
        }
        // A NaN may land in any of the sixteen entries, the last column included, while an
        // infinity stays within the first three columns.
        case 2: matrix[Below(4)][Below(4)] = std::numeric_limits<float>::quiet_NaN(); break;
        case 3: matrix[Below(4)][Below(3)] = std::numeric_limits<float>::infinity(); break;
        default: break;
        }
        return matrix;
    }

private:
    std::mt19937 m_Random;
};

// Builds the worlds, writes the same setup to both and runs single block functions on them. The
// two worlds share one context and their entities have the same names, so they are told apart by
// pointers and not by look-up.
class MotionBlocksDifferentialTest : public ToolboxTest
{
protected:
    // A target, a mover with a "BF Set Dynamic Position" and a camera with
    // a "BF FollowCamera".
    struct World
    {
        // The place in this array is the choice used by the draws: 0 the target, 1 the mover, 2
        // the camera. The camera is held here as well as in its own member so that matrices can be
        // set and compared in one loop.
        std::array<OX3dEntity*, 3> Entities{};
        OXCamera* Camera = nullptr;
        OXBehavior* Follow = nullptr;
        OXBehavior* Chase = nullptr;
        // Made only by the tests that run it.
        OXBehavior* Prox = nullptr;
    };

    World MakeWorld()
    {
        World world;
        world.Entities[0] = Entity("Target");
        world.Entities[1] = Entity("Mover");
        world.Camera = OXCamera::Cast(Entity("Camera", NuVector(), OXCID_CAMERA));
        world.Entities[2] = world.Camera;
        world.Follow = Block(DynamicPositionGuid, ScriptOf(world.Entities[1]));
        world.Chase = Block(FollowCameraGuid, ScriptOf(world.Camera));
        FeedDefaults(world.Follow);
        FeedDefaults(world.Chase);
        return world;
    }

    // An object input names one of the world's entities or none.
    void FeedEntity(World& world, OXBehavior* block, int input, int choice)
    {
        // Choices 0 to 2 name an entity of the world passed in, and 3 gives no object. Going by
        // number instead of pointer lets one setup mean the matching entity in each world.
        FeedObject(block, input, choice < 3 ? world.Entities[static_cast<size_t>(choice)] : nullptr);
    }

    // The same draws applied to both worlds.
    struct Setup
    {
        std::array<NuMatrix, 3> Matrices;
        int FollowObject = 0, FollowFrame = 0, ChaseEntity = 0;
        // The first nine go to inputs 1 to 9 and the tenth to input 11, because input 10 is the
        // coordinate system. The camera's four floats go to its inputs 2, 4, 5 and 6 in the same
        // way.
        std::array<float, 10> FollowFloats{};
        std::array<NuVector, 2> ChaseVectors;
        std::array<float, 4> ChaseFloats{};
        int Status = 0, TimeBased = 1, Init = 1;
        NuVector OldPosition, ViewPosOld, CamPosOld;
        float OldDeltaTime = 0.0f;
        bool FeedFov = true;
    };

    // Draws once what both worlds are given. The order of the draws is part of what a seed means,
    // so a draw added in the middle changes the worlds of all seeds.
    static Setup DrawSetup(Draw& draw)
    {
        Setup setup;
        for (NuMatrix& matrix : setup.Matrices)
            matrix = draw.Matrix();
        // Mostly the target; sometimes the mover itself, the camera or none.
        setup.FollowObject = draw.Chance(5) ? 0 : draw.Below(4);
        // Five in eight take no coordinate system, and the rest choose evenly among the three
        // entities and none, so the follower may also be measured in its own frame.
        setup.FollowFrame = draw.Chance(5) ? 3 : draw.Below(4);
        // The camera mostly follows the mover, so the result of the mover's block goes into the
        // camera's block within the same frame.
        setup.ChaseEntity = draw.Chance(5) ? 1 : draw.Below(4);
        for (float& value : setup.FollowFloats)
            value = draw.Chance(4) ? draw.Float() : draw.Unit();
        // Replaces the tenth value drawn in the loop above. Half the setups get 0, which turns the
        // limit off and leaves the bare spring step to be compared.
        setup.FollowFloats[9] = draw.Chance(4) ? 0.0f : draw.Float();
        for (NuVector& vector : setup.ChaseVectors)
            vector = draw.Vector();
        for (float& value : setup.ChaseFloats)
            value = draw.Float();
        setup.Status = draw.Below(2);
        setup.TimeBased = draw.Chance(5) ? 1 : 0;
        setup.Init = draw.Below(2);
        setup.OldPosition = draw.Vector();
        setup.ViewPosOld = draw.Vector();
        setup.CamPosOld = draw.Vector();
        setup.OldDeltaTime = draw.Chance(6) ? 16.0f : draw.Float();
        setup.FeedFov = draw.Chance(6);
        return setup;
    }

    // Overwrites the matrices, sources and locals that the blocks work from, so one pair of worlds
    // can serve many seeds. Output values are not touched and carry over, on both sides alike.
    void Apply(World& world, const Setup& setup)
    {
        for (size_t index = 0; index < 3; ++index)
            world.Entities[index]->SetWorldMatrix(setup.Matrices[index]);
        FeedEntity(world, world.Follow, 0, setup.FollowObject);
        for (int input = 1; input <= 9; ++input)
            Feed(world.Follow, input, setup.FollowFloats[static_cast<size_t>(input - 1)]);
        FeedEntity(world, world.Follow, 10, setup.FollowFrame);
        Feed(world.Follow, 11, setup.FollowFloats[9]);
        SetLocal(world.Follow, 0, setup.Status);
        SetLocal(world.Follow, 1, setup.OldPosition);

        FeedEntity(world, world.Chase, 0, setup.ChaseEntity);
        Feed(world.Chase, 1, setup.ChaseVectors[0]);
        Feed(world.Chase, 2, setup.ChaseFloats[0]);
        Feed(world.Chase, 3, setup.ChaseVectors[1]);
        Feed(world.Chase, 4, setup.ChaseFloats[1]);
        // Without a value the camera's own angle stands.
        if (setup.FeedFov)
            Feed(world.Chase, 5, setup.ChaseFloats[2]);
        else
            Source(world.Chase, 5)->SetValue(nullptr, 0);
        Feed(world.Chase, 6, setup.ChaseFloats[3]);
        SetLocal(world.Chase, 0, setup.TimeBased);
        SetLocal(world.Chase, 2, setup.ViewPosOld);
        SetLocal(world.Chase, 3, setup.CamPosOld);
        SetLocal(world.Chase, 4, setup.OldDeltaTime);
        SetLocal(world.Chase, 5, setup.Init);
    }

    // Calls the function directly with the context's shared record, which is pointed at the block
    // for the call and set back afterwards. Nothing here clears pins, so the tests do that
    // themselves. The frame time stays in the record after the call.
    int Run(OXBehaviorFunction function, OXBehavior* block, float deltaTime)
    {
        OXBehaviorContext& record = context->GetBehaviorContext();
        record.DeltaTime = deltaTime;
        OXBehavior* previous = record.Behavior;
        record.Behavior = block;
        const int result = function(record);
        record.Behavior = previous;
        return result;
    }

    // A failed assertion leaves only this helper, and the caller goes on with the next parameter.
    // The sizes are checked first, because comparing with one size would otherwise read past the
    // end of the shorter value.
    static void ExpectSameParameter(OXParameter* a, OXParameter* b, const char* what, int index)
    {
        ASSERT_EQ(a == nullptr, b == nullptr) << what << " " << index;
        if (!a)
            return;
        ASSERT_EQ(a->GetDataSize(), b->GetDataSize()) << what << " " << index;
        EXPECT_TRUE(SameBits(a->GetReadDataPtr(0), b->GetReadDataPtr(0), static_cast<size_t>(a->GetDataSize())))
            << what << " " << index;
    }

    static void ExpectSameBlock(OXBehavior* a, OXBehavior* b)
    {
        // Input pins are compared as well as outputs, since what is left active shows which pins
        // the function took.
        for (int pin = 0; pin < a->GetInputCount(); ++pin)
            EXPECT_EQ(a->IsInputActive(pin), b->IsInputActive(pin)) << "input pin " << pin;
        for (int pin = 0; pin < a->GetOutputCount(); ++pin)
            EXPECT_EQ(a->IsOutputActive(pin), b->IsOutputActive(pin)) << "output pin " << pin;
        for (int index = 0; index < a->GetLocalParameterCount(); ++index)
            ExpectSameParameter(a->GetLocalParameter(index), b->GetLocalParameter(index), "local", index);
        for (int index = 0; index < a->GetOutputParameterCount(); ++index)
            ExpectSameParameter(a->GetOutputParameter(index), b->GetOutputParameter(index), "output", index);
    }

    static void ExpectSameWorld(const World& a, const World& b)
    {
        for (size_t index = 0; index < 3; ++index)
            EXPECT_TRUE(SameBits(&a.Entities[index]->GetWorldMatrix(), &b.Entities[index]->GetWorldMatrix(),
                                 sizeof(NuMatrix)))
                << "world matrix of entity " << index;
        // Copied into variables because the comparison needs addresses and the angle comes back as
        // a value.
        const float fovA = a.Camera->GetFov(), fovB = b.Camera->GetFov();
        EXPECT_TRUE(SameBits(&fovA, &fovB, sizeof(float))) << "field of view";
        ExpectSameBlock(a.Follow, b.Follow);
        ExpectSameBlock(a.Chase, b.Chase);
    }

    // A value of a block retyped: a local, or an input's source.
    struct Retyped
    {
        // A pointer to member, so one entry of a table picks the matching block in either world.
        OXBehavior* World::*Block;
        bool Input;
        int Index;
    };
    // The base shifts the seeds, so that the tests sharing this function do not repeat each
    // other's draws.
    void MatchRetypedValues(const Retyped* values, size_t valueCount, uint32_t seedBase);
};

// Each of 400 seeds gives a fresh setup that runs for 6 frames, with starts and stops thrown in
// between. Both sides get the same pins and the same frame time before each comparison.
TEST_F(MotionBlocksDifferentialTest, BlocksMatchTheirFormerRoutesOnRandomWorlds)
{
    World old = MakeWorld();
    World now = MakeWorld();
    for (uint32_t seed = 1; seed <= 400 && !HasFailure(); ++seed) {
        Draw draw(seed);
        const Setup setup = DrawSetup(draw);
        Apply(old, setup);
        Apply(now, setup);
        for (int frame = 0; frame < 6 && !HasFailure(); ++frame) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " frame " << frame);
            // The same pins on both sides, then a step of each block.
            for (OXBehavior* block : { old.Follow, old.Chase, now.Follow, now.Chase }) {
                // An output fired in an earlier frame would otherwise still be active and could
                // hide that one side did not fire in this one.
                for (int pin = 0; pin < block->GetOutputCount(); ++pin)
                    block->ActivateOutput(pin, 0);
            }
            // A draw of 0 goes to the mover's block and 1 to the camera's, so each pin is set in
            // about one of eight frames. Start and stop are drawn apart, so both can be active on
            // one block, which tests which of them wins.
            const int on = draw.Below(8), stop = draw.Below(8);
            for (World* world : { &old, &now }) {
                world->Follow->ActivateInput(0, frame == 0 || on == 0);
                world->Follow->ActivateInput(1, stop == 0);
                world->Chase->ActivateInput(0, frame == 0 || on == 1);
                world->Chase->ActivateInput(1, stop == 1);
            }
            const float deltaTime = draw.Chance(6) ? 16.0f : draw.Float();
            // The mover runs before the camera on both sides. The camera may follow the mover, so
            // the order within a frame affects its result.
            EXPECT_EQ(Run(oracle::RunSetDynamicPosition, old.Follow, deltaTime),
                      Run(now.Follow->GetFunction(), now.Follow, deltaTime));
            EXPECT_EQ(Run(oracle::RunFollowCamera, old.Chase, deltaTime),
                      Run(now.Chase->GetFunction(), now.Chase, deltaTime));
            ExpectSameWorld(old, now);
        }
    }
}

// Bits alike, except that a NaN matches any NaN: where two NaNs meet in an
// operation, which one comes out follows the compiler's choice of operands,
// not the source, and the oracle here is compiled apart from the library.
bool SameWordsUpToNaNs(const void* a, const void* b, size_t size)
{
    // Compares word by word as floats, whatever the value's type, so an integer whose bits happen
    // to form a NaN would also match any other such word. Zeros of different sign still differ.
    // The words are copied out because the data may have any size and alignment.
    const auto* left = static_cast<const uint8_t*>(a);
    const auto* right = static_cast<const uint8_t*>(b);
    size_t at = 0;
    for (; at + 4 <= size; at += 4) {
        float x, y;
        std::memcpy(&x, left + at, 4);
        std::memcpy(&y, right + at, 4);
        if (std::memcmp(&x, &y, 4) != 0 && !(std::isnan(x) && std::isnan(y)))
            return false;
    }
    // Bytes left after the last whole word are compared exactly: a size of 13 gives three words
    // and one byte. Values shorter than a word are compared here alone.
    return std::memcmp(left + at, right + at, size - at) == 0;
}

// The counterpart of ExpectSameBlock for the tests where NaNs may come out differently. The name
// passed in tells in a failure message which of the blocks was meant.
void ExpectLikeBlocks(OXBehavior* a, OXBehavior* b, const char* which)
{
    for (int pin = 0; pin < a->GetInputCount(); ++pin)
        EXPECT_EQ(a->IsInputActive(pin), b->IsInputActive(pin)) << which << " input pin " << pin;
    for (int pin = 0; pin < a->GetOutputCount(); ++pin)
        EXPECT_EQ(a->IsOutputActive(pin), b->IsOutputActive(pin)) << which << " output pin " << pin;
    const auto expectLike = [which](OXParameter* x, OXParameter* y, const char* what, int index) {
        // Returns from the lambda only, so the remaining parameters are still compared after a
        // failure.
        ASSERT_EQ(x == nullptr, y == nullptr) << which << " " << what << " " << index;
        if (!x)
            return;
        ASSERT_EQ(x->GetDataSize(), y->GetDataSize()) << which << " " << what << " " << index;
        EXPECT_TRUE(SameWordsUpToNaNs(x->GetReadDataPtr(0), y->GetReadDataPtr(0), static_cast<size_t>(x->GetDataSize())))
            << which << " " << what << " " << index;
    };
    for (int index = 0; index < a->GetLocalParameterCount(); ++index)
        expectLike(a->GetLocalParameter(index), b->GetLocalParameter(index), "local", index);
    for (int index = 0; index < a->GetOutputParameterCount(); ++index)
        expectLike(a->GetOutputParameter(index), b->GetOutputParameter(index), "output", index);
}

// What both worlds' blocks moved after the same frame: the entities'
// matrices and the camera's field of view, NaNs alike.
template <class World>
void ExpectLikeMoves(const World& old, const World& now)
{
    // The type of the world is deduced because it is a protected member of the fixture, which a
    // free function cannot name.
    for (size_t index = 0; index < 3; ++index)
        EXPECT_TRUE(SameWordsUpToNaNs(&old.Entities[index]->GetWorldMatrix(), &now.Entities[index]->GetWorldMatrix(),
                                      sizeof(NuMatrix)))
            << "world matrix of entity " << index;
    const float fovOld = old.Camera->GetFov(), fovNow = now.Camera->GetFov();
    EXPECT_TRUE(SameWordsUpToNaNs(&fovOld, &fovNow, sizeof(float))) << "field of view";
}

// Both worlds run with each value of the table retyped to every size in
// turn, none included, on both sides. A value not held at the size read
// takes the general route, and a local's write gives it its own size again.
// An object input keeps its world's id in its first bytes.
void MotionBlocksDifferentialTest::MatchRetypedValues(const Retyped* values, size_t valueCount, uint32_t seedBase)
{
    // The blocks read values of 4 bytes and vectors of 12, so the list holds those sizes, their
    // neighbours and some well below and above them.
    static constexpr int Sizes[] = { 0, 1, 2, 3, 4, 5, 8, 12, 13, 16, 17, 24, 40 };
    World old = MakeWorld();
    World now = MakeWorld();
    for (World* world : { &old, &now }) {
        world->Prox = Block(ProximityGuid, ScriptOf(world->Entities[1]));
        FeedDefaults(world->Prox);
    }
    // The remainder picks the size and the quotient the value, so seed 30 takes size entry 4 and
    // value entry 2. With 13 sizes, 13 * valueCount seeds in a row meet each pair once, and the
    // loop makes two such rounds.
    for (uint32_t seed = 1; seed <= 2 * std::size(Sizes) * valueCount && !HasFailure(); ++seed) {
        Draw draw(seed + seedBase);
        const Setup setup = DrawSetup(draw);
        const int size = Sizes[seed % std::size(Sizes)];
        const Retyped& retyped = values[(seed / std::size(Sizes)) % valueCount];
        const bool objectInput = retyped.Input && retyped.Index == 0;
        // One to three bytes cannot hold the object's id, which has to stay whole, so these sizes
        // are left out for an object input. Size 0 stays in and means no value.
        if (objectInput && size > 0 && size < 4)
            continue;
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        // Half the bytes are drawn from 0 to 3, so that small integers and flags turn up beside
        // arbitrary bits.
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(draw.Chance(4) ? draw.Below(4) : draw.Below(256));
        const int proximityInputs[] = { draw.Below(3), draw.Below(3) };
        const float proximityFloats[] = { draw.Float(), draw.Float(), draw.Float() };
        // The fewest frames run from -1 to 2 and the most from 0 to 11, so the two may be equal,
        // reversed or not positive.
        const int frames[] = { draw.Below(4) - 1, draw.Below(12) };
        for (World* world : { &old, &now }) {
            Apply(*world, setup);
            FeedEntity(*world, world->Prox, 1, proximityInputs[0]);
            FeedEntity(*world, world->Prox, 2, proximityInputs[1]);
            Feed(world->Prox, 0, proximityFloats[0]);
            Feed(world->Prox, 4, proximityFloats[1]);
            Feed(world->Prox, 5, proximityFloats[2]);
            Feed(world->Prox, 6, frames[0]);
            Feed(world->Prox, 7, frames[1]);
            SetLocal(world->Prox, 0, draw.Below(3));
            // A count of 1 makes the proximity block measure in its first frame unless this local
            // is the one retyped below.
            SetLocal(world->Prox, 1, 1);
            OXBehavior* block = world->*retyped.Block;
            OXParameter* value = retyped.Input ? static_cast<OXParameter*>(Source(block, retyped.Index))
                                               : block->GetLocalParameter(retyped.Index);
            ASSERT_NE(value, nullptr);
            // A copy for each world, because the ids of the matching entities differ. One shared
            // buffer would make both sides name the same world's entity. The id is taken from the
            // source before its value is replaced.
            std::vector<uint8_t> written = bytes;
            if (objectInput && size > 0)
                std::memcpy(written.data(), value->GetReadDataPtr(0), sizeof(OX_ID));
            // Comes last, after the ordinary feeding, which would otherwise give the value its
            // usual size again.
            ASSERT_EQ(value->SetValue(size ? written.data() : nullptr, size), OX_OK);
        }
        for (int frame = 0; frame < 4 && !HasFailure(); ++frame) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " size " << size << " frame " << frame);
            for (World* world : { &old, &now }) {
                for (OXBehavior* block : { world->Follow, world->Chase, world->Prox })
                    for (int pin = 0; pin < block->GetOutputCount(); ++pin)
                        block->ActivateOutput(pin, 0);
                world->Follow->ActivateInput(0, frame == 0);
                world->Chase->ActivateInput(0, frame == 0);
                world->Prox->ActivateInput(0, frame == 0);
            }
            const float deltaTime = draw.Chance(6) ? 16.0f : draw.Float();
            // The proximity block runs before the other two and so measures the entities where the
            // previous frame left them.
            EXPECT_EQ(Run(oracle::RunScaleableProximity, old.Prox, deltaTime),
                      Run(now.Prox->GetFunction(), now.Prox, deltaTime));
            EXPECT_EQ(Run(oracle::RunSetDynamicPosition, old.Follow, deltaTime),
                      Run(now.Follow->GetFunction(), now.Follow, deltaTime));
            EXPECT_EQ(Run(oracle::RunFollowCamera, old.Chase, deltaTime),
                      Run(now.Chase->GetFunction(), now.Chase, deltaTime));
            ExpectLikeMoves(old, now);
            ExpectLikeBlocks(old.Prox, now.Prox, "proximity");
            ExpectLikeBlocks(old.Follow, now.Follow, "dynamic position");
            ExpectLikeBlocks(old.Chase, now.Chase, "follow camera");
        }
    }
}

// The later inputs of both blocks (the mover's 4 to 9 and 11, the camera's 4
// to 6), which they read at once where each source holds its value, fed by
// sources of every kind: none, locals, outputs (pushing or not), an
// operation's result, a shared input, a local retyped or holding a value of
// any size. Between frames a source changes kind, or a list is cut by some
// inputs and grown again by the same inputs or by new ones without sources.
TEST_F(MotionBlocksDifferentialTest, LaterInputsOfEveryKindOfSourceMatchTheFormerRoutes)
{
    // The last name is the number of kinds, so drawing below it picks any of the eight before it.
    enum Kind { NoSource, HeldLocal, Output, PushingOutput, OperationResult, SharedInput, RetypedLocal, AnySize, Kinds };
    struct Later
    {
        OXBehavior* World::*Block;
        int Index;
    };
    static constexpr Later Inputs[] = {
        { &World::Follow, 4 }, { &World::Follow, 5 }, { &World::Follow, 6 }, { &World::Follow, 7 },
        { &World::Follow, 8 }, { &World::Follow, 9 }, { &World::Follow, 11 }, { &World::Chase, 4 },
        { &World::Chase, 5 },  { &World::Chase, 6 },
    };
    static constexpr OXGUID OtherTypes[] = { OXTYPE_INT, OXTYPE_VECTOR, OXTYPE_BOOL, OXTYPE_3DENTITY };
    // The same source made in each world.
    struct Feeding
    {
        // All fields are drawn whatever the kind, and feed uses those its kind needs.
        int Kind = HeldLocal;
        float Value = 0.0f;
        OXGUID OtherType;
        std::vector<uint8_t> Bytes;
    };
    const auto drawFeeding = [](Draw& draw) {
        Feeding feeding;
        feeding.Kind = draw.Below(Kinds);
        feeding.Value = draw.Chance(4) ? draw.Float() : draw.Unit();
        feeding.OtherType = OtherTypes[draw.Below(static_cast<int>(std::size(OtherTypes)))];
        static constexpr int Sizes[] = { 0, 1, 3, 4, 5, 8, 12, 16, 17, 40 };
        feeding.Bytes.resize(static_cast<size_t>(Sizes[draw.Below(static_cast<int>(std::size(Sizes)))]));
        for (uint8_t& byte : feeding.Bytes)
            byte = static_cast<uint8_t>(draw.Below(256));
        return feeding;
    };
    // Makes new source objects on each call, so calling it once per world with one Feeding gives
    // both sides equal sources that are not shared between them.
    const auto feed = [this](OXBehavior* block, int index, const Feeding& feeding) {
        OXParameterIn* input = block->GetInputParameter(index);
        // The input may have been cut off the list in an earlier frame. The change is then
        // skipped, in both worlds alike, since their lists are cut by the same counts.
        if (!input)
            return;
        const int type = input->GetType();
        const auto local = [&]() {
            OXParameterLocal* made = context->CreateOXParameterLocal("local", type, 0);
            EXPECT_EQ(made->SetValue(&feeding.Value, static_cast<int>(sizeof(float))), OX_OK);
            return made;
        };
        switch (feeding.Kind) {
        case NoSource: input->SetDirectSource(nullptr); break;
        case HeldLocal: EXPECT_EQ(input->SetDirectSource(local()), OX_OK); break;
        case Output:
        case PushingOutput: {
            OXParameterOut* output = context->CreateOXParameterOut("output", type, 0);
            EXPECT_EQ(output->SetValue(&feeding.Value, static_cast<int>(sizeof(float))), OX_OK);
            // The only difference between the two output kinds: this one has a destination to pass
            // its value on to.
            if (feeding.Kind == PushingOutput)
                output->AddDestination(context->CreateOXParameterLocal("pushed", type, 0), 0);
            EXPECT_EQ(input->SetDirectSource(output), OX_OK);
            break;
        }
        case OperationResult: {
            const OXGUID guid = input->GetGUID();
            OXParameterOperation* operation =
                context->CreateOXParameterOperation("pass", OXGUID(0x7272, 0x7373), guid, guid, OXTYPE_NONE);
            EXPECT_EQ(operation->GetFirstOperand()->SetDirectSource(local()), OX_OK);
            EXPECT_EQ(input->SetDirectSource(operation->GetResult()), OX_OK);
            break;
        }
        case SharedInput: {
            OXParameterIn* shared = context->CreateOXParameterIn("shared", type, 0);
            EXPECT_EQ(shared->SetDirectSource(local()), OX_OK);
            // The input gets its value by way of another input and has no source set on it
            // directly.
            EXPECT_EQ(input->ShareSourceWith(shared), OX_OK);
            break;
        }
        case RetypedLocal: {
            OXParameterLocal* made = local();
            EXPECT_EQ(input->SetDirectSource(made), OX_OK);
            // The type is changed after the source is connected, so the input is left with a
            // source whose type no longer agrees with its own.
            made->SetGUID(feeding.OtherType);
            break;
        }
        default: {
            OXParameterLocal* made = local();
            EXPECT_EQ(made->SetValue(feeding.Bytes.empty() ? nullptr : feeding.Bytes.data(),
                                     static_cast<int>(feeding.Bytes.size())),
                      OX_OK);
            EXPECT_EQ(input->SetDirectSource(made), OX_OK);
            break;
        }
        }
    };
    // Inputs cut off a list's end, last cut on top, to go back on it.
    struct Cut
    {
        std::vector<OXParameterIn*> Follow, Chase;
    };
    // The block must be one of the two belonging to the world passed in; whatever is not the
    // mover's block is taken to be the camera's.
    const auto cutOf = [](Cut& cut, const World& world, OXBehavior* block) -> std::vector<OXParameterIn*>& {
        return block == world.Follow ? cut.Follow : cut.Chase;
    };
    // The cut inputs back, or new inputs of their types in their places.
    const auto regrow = [this](OXBehavior* block, std::vector<OXParameterIn*>& cut, int count, bool anew) {
        // Takes inputs from the top of the pile, so the one cut last, which stood first among
        // those missing, goes back first and the old order returns. It stops when the pile is
        // empty, however large the count.
        for (; count > 0 && !cut.empty(); --count) {
            OXParameterIn* input = cut.back();
            cut.pop_back();
            if (anew) {
                // The type is read from the old input before it is destroyed. The old one is off
                // any list, so it has to be destroyed here. The pile shrinks either way, so a list
                // cannot grow beyond its former length.
                block->CreateInputParameter("grown", input->GetType());
                context->DestroyObject(input);
            } else {
                block->AddInputParameter(input);
            }
        }
    };
    World old = MakeWorld();
    World now = MakeWorld();
    Cut oldCut, nowCut;
    // Counts the cuts so that the end of the test can tell that they really took place.
    int cuts = 0;
    for (uint32_t seed = 1; seed <= 300 && !HasFailure(); ++seed) {
        Draw draw(seed + 9000);
        for (auto [world, cut] : { std::pair{ &old, &oldCut }, std::pair{ &now, &nowCut } }) {
            // Restores the full lists before Apply, which feeds inputs by fixed index up to 11.
            // The count of 100 is more than either list holds and so means all of them.
            regrow(world->Follow, cut->Follow, 100, false);
            regrow(world->Chase, cut->Chase, 100, false);
        }
        const Setup setup = DrawSetup(draw);
        Apply(old, setup);
        Apply(now, setup);
        for (const Later& later : Inputs) {
            if (!draw.Chance(3))
                continue;
            const Feeding feeding = drawFeeding(draw);
            feed(old.*later.Block, later.Index, feeding);
            feed(now.*later.Block, later.Index, feeding);
        }
        for (int frame = 0; frame < 5 && !HasFailure(); ++frame) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " frame " << frame);
            if (frame > 0 && draw.Chance(4)) {
                // The whole change is drawn before either world is touched, used or not, so both
                // worlds get the same one. Of the four values of change, 0 cuts, 1 grows the list
                // again, and the other two replace a source.
                const bool follow = draw.Below(2) == 0;
                const int change = draw.Below(4);
                const int count = 1 + draw.Below(follow ? 9 : 4);
                const bool anew = draw.Below(2) == 0;
                const Later& later = Inputs[static_cast<size_t>(draw.Below(static_cast<int>(std::size(Inputs))))];
                const Feeding feeding = drawFeeding(draw);
                for (auto [world, cut] : { std::pair{ &old, &oldCut }, std::pair{ &now, &nowCut } }) {
                    OXBehavior* block = follow ? world->Follow : world->Chase;
                    std::vector<OXParameterIn*>& kept = cutOf(*cut, *world, block);
                    if (change == 0) {
                        // Removes from the end, so the inputs that remain keep their indices. Each
                        // removed input is kept in the pile, which regrow relies on to put it back
                        // or destroy it.
                        for (int left = count; left > 0 && block->GetInputParameterCount() > 0; --left)
                            kept.push_back(block->RemoveInputParameter(block->GetInputParameterCount() - 1));
                    } else if (change == 1) {
                        regrow(block, kept, count, anew);
                    } else {
                        feed(world->*later.Block, later.Index, feeding);
                    }
                }
                cuts += change == 0 ? 1 : 0;
            }
            for (World* world : { &old, &now }) {
                for (OXBehavior* block : { world->Follow, world->Chase })
                    for (int pin = 0; pin < block->GetOutputCount(); ++pin)
                        block->ActivateOutput(pin, 0);
                world->Follow->ActivateInput(0, frame == 0);
                world->Chase->ActivateInput(0, frame == 0);
            }
            const float deltaTime = draw.Chance(6) ? 16.0f : draw.Float();
            EXPECT_EQ(Run(oracle::RunSetDynamicPosition, old.Follow, deltaTime),
                      Run(now.Follow->GetFunction(), now.Follow, deltaTime));
            EXPECT_EQ(Run(oracle::RunFollowCamera, old.Chase, deltaTime),
                      Run(now.Chase->GetFunction(), now.Chase, deltaTime));
            ExpectLikeMoves(old, now);
            ExpectLikeBlocks(old.Follow, now.Follow, "dynamic position");
            ExpectLikeBlocks(old.Chase, now.Chase, "follow camera");
        }
    }
    // Inputs still cut off at the end belong to no block, so they are destroyed here.
    for (Cut* cut : { &oldCut, &nowCut })
        for (OXParameterIn* input : cut->Follow)
            context->DestroyObject(input);
    for (Cut* cut : { &oldCut, &nowCut })
        for (OXParameterIn* input : cut->Chase)
            context->DestroyObject(input);
    // About 150 cuts are to be expected: 300 seeds with 4 frames each, half of them with a change
    // and a quarter of those a cut. The bound lies well below that.
    EXPECT_GT(cuts, 50);
}

// The values a block takes by one pass where each is held in its parameter:
// the locals it reads and then writes back (the proximity's state and frame
// count, the follower's old position, the camera's smoothed frame time) and
// the sources of the first inputs.
TEST_F(MotionBlocksDifferentialTest, ValuesOfEverySizeMatchTheFormerRoutes)
{
    static constexpr Retyped Values[] = {
        { &World::Prox, false, 0 },  { &World::Prox, false, 1 },  { &World::Follow, false, 1 },
        { &World::Chase, false, 4 }, { &World::Follow, true, 0 }, { &World::Follow, true, 1 },
        { &World::Follow, true, 2 }, { &World::Follow, true, 3 }, { &World::Chase, true, 0 },
        { &World::Chase, true, 1 },  { &World::Chase, true, 2 },  { &World::Chase, true, 3 },
    };
    // Twelve values by 13 sizes, twice over, make 312 seeds. The two object inputs skip three
    // sizes each in both rounds, so 300 of them run.
    MatchRetypedValues(Values, std::size(Values), 1000);
}

// The camera's locals it reads early and writes again after the moves (its
// two points, looked up once while the reads and writes between stay held)
// and the "Time Based" setting and smoothed frame time between them.
TEST_F(MotionBlocksDifferentialTest, CameraLocalsOfEverySizeMatchTheFormerRoute)
{
    static constexpr Retyped Values[] = {
        { &World::Chase, false, 2 }, { &World::Chase, false, 3 }, { &World::Chase, false, 0 },
        { &World::Chase, false, 4 }, { &World::Chase, true, 4 },  { &World::Chase, true, 5 },
    };
    // Six values make 2 * 13 * 6 = 156 seeds, and none is skipped because no object input is among
    // them.
    MatchRetypedValues(Values, std::size(Values), 5000);
}

// The inline casts of the headers, which the blocks use on their targets,
// against the former out-of-line ones, on objects of every class the
// context makes, none included.
TEST_F(MotionBlocksDifferentialTest, TargetCastsMatchTheLibraryCasts)
{
    // The casts must accept a null pointer themselves, since the loop below only passes objects
    // that were made.
    EXPECT_EQ(OX3dEntity::Cast(nullptr), nullptr);
    EXPECT_EQ(OXCamera::Cast(nullptr), nullptr);
    int entities = 0, cameras = 0;
    for (int pass = 0; pass < 2; ++pass) {
        // Ids for which the context makes no object are passed over, so the range may be wider
        // than the classes that exist.
        for (OX_CLASSID classId = 1; classId < 200; ++classId) {
            OXObject* object = context->CreateObject(classId, "cast");
            if (!object)
                continue;
            SCOPED_TRACE(testing::Message() << "class " << classId << " pass " << pass);
            // The expected pointer comes from the full search, so the comparison checks the
            // address reached through the virtual base and not merely whether the cast succeeds.
            OX3dEntity* entity = oracle::CastByClass<OX3dEntity>(object, OXCID_3DENTITY);
            OXCamera* camera = oracle::CastByClass<OXCamera>(object, OXCID_CAMERA);
            // The second cast in a row takes the type the first kept.
            for (int meeting = 0; meeting < 2; ++meeting) {
                ASSERT_EQ(OX3dEntity::Cast(object), entity) << "meeting " << meeting;
                ASSERT_EQ(OXCamera::Cast(object), camera) << "meeting " << meeting;
            }
            entities += entity ? 1 : 0;
            cameras += camera ? 1 : 0;
        }
    }
    // Entities of several classes, cameras among them, each class met in
    // both passes, after other types and after its own.
    EXPECT_GT(entities, 4);
    // One camera class met in both passes already counts 2, so this fails if no camera was made or
    // its cast gave null.
    EXPECT_GT(cameras, 1);
}

// The blocks' input prefetches keep nothing: sources never read stay
// unkept after them, and kept ones stay as they were.
TEST_F(MotionBlocksDifferentialTest, InputPrefetchesKeepNothing)
{
    // Whether a block keeps the sources of its first inputs and of the
    // later ones, and which it keeps.
    const auto kept = [](OXBehavior* block) {
        // Looks with the Peek calls because reading a source in the usual way would itself make
        // the block keep it and change the answer.
        constexpr int Slots = OXInputSourceCache::Slots;
        std::array<OXParameter*, 12> sources{};
        const bool first = block->PeekInputSources(Slots, sources.data());
        const int more = block->GetInputParameterCount() - Slots;
        const bool later = block->PeekMoreInputSources(Slots, more, sources.data() + Slots);
        // When a look-up fails its part of the array is cleared, so the comparison does not depend
        // on what the failed call left there.
        if (!first)
            std::fill(sources.begin(), sources.begin() + Slots, nullptr);
        if (!later)
            std::fill(sources.begin() + Slots, sources.end(), nullptr);
        return std::tuple(first, later, sources);
    };
    using Prefetch = void (*)(const OXBehavior&);
    static constexpr Prefetch Prefetches[] = {
        [](const OXBehavior& block) { PrefetchInputs<4, 0, 1>(block); },
        [](const OXBehavior& block) { PrefetchInputs<12, 0, 4>(block); },
        [](const OXBehavior& block) { PrefetchInputs<4, 4, 1>(block); },
        [](const OXBehavior& block) { PrefetchInputs<12, 4, 4>(block); },
        [](const OXBehavior& block) { PrefetchInputs<4, 4, 8>(block); },
    };
    // None of the inputs of a "BF Set Dynamic Position" read, some, or all.
    for (const int read : { 0, 6, 12 }) {
        for (size_t prefetch = 0; prefetch < std::size(Prefetches); ++prefetch) {
            SCOPED_TRACE(testing::Message() << "inputs read " << read << " prefetch " << prefetch);
            // A new world for each round, since the reads below change what a block keeps and
            // would carry over into the next prefetch.
            World world = MakeWorld();
            OXBehavior* block = world.Follow;
            for (int index = 0; index < read; ++index)
                block->GetInputSource(index);
            const auto before = kept(block);
            // Checks the starting point: the first group is kept once all of its sources were
            // read, and the later group only when all 12 inputs were. Reading 6 therefore tests a
            // block that keeps just a part.
            ASSERT_EQ(std::get<0>(before), read >= OXInputSourceCache::Slots);
            ASSERT_EQ(std::get<1>(before), read == 12);
            Prefetches[prefetch](*block);
            EXPECT_EQ(kept(block), before);
        }
    }
    // Nor do they run the operations behind their sources.
    static int runs = 0;
    constexpr OXGUID CountGuid(0x7274, 0x7375);
    OXParameterManager* parameters = context->GetParameterManager();
    ASSERT_GE(parameters->RegisterOperationType(CountGuid, "Count"), 0);
    // The counter is static so that the lambda needs no capture and can be passed as a plain
    // function.
    ASSERT_EQ(parameters->RegisterOperationFunction(
                  CountGuid, OXTYPE_FLOAT, OXTYPE_FLOAT, OXTYPE_NONE,
                  [](OXContext*, OXParameterOut*, OXParameterIn*, OXParameterIn*) { ++runs; }),
              OX_OK);
    World world = MakeWorld();
    for (int index = 0; index < world.Follow->GetInputParameterCount(); ++index) {
        OXParameterIn* input = world.Follow->GetInputParameter(index);
        if (input->GetGUID() == OXTYPE_FLOAT) {
            OXParameterOperation* count =
                context->CreateOXParameterOperation("count", CountGuid, OXTYPE_FLOAT, OXTYPE_FLOAT, OXTYPE_NONE);
            ASSERT_EQ(count->GetFirstOperand()->SetDirectSource(
                          context->CreateOXParameterLocal("operand", input->GetType(), 0)),
                      OX_OK);
            ASSERT_EQ(input->SetDirectSource(count->GetResult()), OX_OK);
        }
    }
    // Gives the prefetches kept sources to work on. The count of 0 below covers these look-ups
    // too, so finding a source must not run its operation either.
    for (int index = 0; index < world.Follow->GetInputParameterCount(); ++index)
        world.Follow->GetInputSource(index);
    ASSERT_TRUE(std::get<1>(kept(world.Follow)));
    for (const Prefetch prefetch : Prefetches)
        prefetch(*world.Follow);
    EXPECT_EQ(runs, 0);
    // The check's own footing: a read runs its operation.
    BlockAccess(context->GetBehaviorContext(), *world.Follow).Input(1, 0.0f);
    // A single read of input 1 must run exactly one operation. Without this, a counter that was
    // not connected at all would also have stayed at 0.
    EXPECT_EQ(runs, 1);
}

// Compares the library's function with the oracle's copy without any context or blocks. One seed
// supplies all 20000 trials, so the trial number in the message is enough to find a failing case
// again.
TEST(LimitToTargetDifferential, MatchesTheFormerRouteToTheBit)
{
    Draw draw(7);
    for (int trial = 0; trial < 20000; ++trial) {
        const NuVector position = draw.Vector(), target = draw.Vector();
        // A quarter of the limits have their sign turned, which also reaches values the plain draw
        // does not list, such as negative infinity.
        const float limit = draw.Chance(2) ? -draw.Float() : draw.Float();
        const NuVector expected = oracle::LimitToTarget(position, target, limit);
        const NuVector actual = LimitToTarget(position, target, limit);
        ASSERT_TRUE(SameBits(&expected, &actual, sizeof(NuVector))) << "trial " << trial;
    }
}

} // namespace
} // namespace toolboxtest
