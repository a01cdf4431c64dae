// "Character Curve Follow" and "Enhanced Character Curve Follow": each
// frame the horizontal distance the character's own animation carried it
// is added to the distance walked along the curve, and the character is
// put back on the curve there, at its own height, turned along the curve.
#include <cmath>

#include "CharacterBlock.h"
#include "CharactersPrototypes.h"
#include "OXAnimation.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXCurve.h"
#include "OXSceneParameterTypes.h"

namespace {

enum CurveInputs { InInput = 0, LoopInInput = 1 };
enum CurveOutputs { OutOutput = 0, LoopOutOutput = 1 };
// Both blocks use these indices. The simple one declares the first three locals, the enhanced one
// all five.
enum CurveLocals { JoyUpLocal = 0, LastPointLocal = 1, DistanceLocal = 2, StopDistanceLocal = 3, ForwardLocal = 4 };
constexpr int CurrentPercentageOutput = 0;
// The direction of travel is taken between s and s + 0.01.
constexpr float DirectionStep = 0.01f;
constexpr const char* JoyUpName[] = { "Joy_Up" };

// A point of the curve and its horizontal direction of travel, towards the
// curve's end; the direction stays unnormalised when it is too short.
struct CurvePlace
{
    // Carries the curve's own height; the run functions overwrite y before they place the
    // character.
    NuVector Point;
    NuVector Heading;
};

// Here step is a fraction of the curve's length, 0 at the start and 1 at the end, which is why
// callers divide their distance by the length first.
CurvePlace PlaceAt(OXCurve& curve, float step)
{
    CurvePlace place;
    NuVector ahead;
    curve.GetPos(step, &place.Point, nullptr);
    curve.GetPos(step + DirectionStep, &ahead, nullptr);
    const NuVector travel = ahead - place.Point;
    // The height is dropped before normalising, so that on a slope the heading is still level and
    // of length one.
    place.Heading = NuVector(travel.x, 0.0f, travel.z);
    place.Heading.Normalize();
    return place;
}

// Leaving y out lets callers compare points of different heights: (0, 5, 0) and (3, 9, 4) are 5
// apart.
float HorizontalDistance(const NuVector& a, const NuVector& b) { return std::hypot(a.x - b.x, a.z - b.z); }

const NuVector Up(0.0f, 1.0f, 0.0f);

void Orient(OXCharacter& character, const NuVector& direction, const NuVector& up)
{
    character.SetOrientation(&direction, &up, nullptr, nullptr, 0);
}

// The body axis of the "Direction" value (X 1, -X 2, Y 3, -Y 4, Z 5, -Z 6)
// along the heading; other values change nothing.
void OrientAlong(OXCharacter& character, int axis, const NuVector& heading)
{
    switch (axis) {
    // Orient sets the body's Z and Y axes, and X follows as Y cross Z. To bring X onto the
    // heading, Z must be heading cross Up: for a heading of (0, 0, 1) Z becomes (-1, 0, 0), and Up
    // cross that is (0, 0, 1) again.
    case 1: Orient(character, NuVector::Cross(heading, Up), Up); break;
    case 2: Orient(character, NuVector::Cross(Up, heading), Up); break;
    // Here the heading serves as the up vector and the body's Z axis points upwards.
    case 3: Orient(character, Up, heading); break;
    case 4: Orient(character, -Up, heading); break;
    case 5: Orient(character, heading, Up); break;
    case 6: Orient(character, -heading, Up); break;
    default: break;
    }
}

// The simple block's vector: each component test that holds orients the
// character again, -Z turning the heading round for the tests after it;
// y is not looked at.
void OrientByVector(OXCharacter& character, const NuVector& axis, NuVector heading)
{
    // The comparisons are exact, so a vector such as (0.7, 0, 0.7) passes none of them and the
    // character keeps its orientation. When several hold, the last one decides.
    if (axis.z == 1.0f)
        OrientAlong(character, 5, heading);
    if (axis.z == -1.0f) {
        heading = -heading;
        OrientAlong(character, 5, heading);
    }
    if (axis.x == 1.0f)
        OrientAlong(character, 1, heading);
    if (axis.x == -1.0f)
        OrientAlong(character, 2, heading);
}

int32_t JoyUpType(BlockAccess& block)
{
    // Stays at -1 unless the table read replaces it.
    std::array<int32_t, 1> type{ -1 };
    ReadMessageTable(block, JoyUpLocal, JoyUpName, 1, type);
    return type[0];
}

// A curve without length has nowhere to go: the walk ends at once.
bool EndsAtOnce(BlockAccess& block, OXCurve* curve)
{
    // A null curve counts as one without length. Once this returns false, callers may use the
    // curve and divide by its length; when it returns true, "Out" has been fired and they must
    // return.
    if (curve && curve->GetLength() > 0.0f)
        return false;
    block.Fire(OutOutput);
    return true;
}

enum SimpleParameters { SimpleCurve = 0, SimpleStart, SimpleDirection };

int RunCharacterCurveFollow(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXCharacter* character = TargetCharacter(block);
    if (!character)
        return BlockAccess::TargetError;
    const int32_t joyUp = JoyUpType(block);
    const NuVector axis = block.Input(SimpleDirection, NuVector(1.0f, 0.0f, 0.0f));
    OXCurve* curve = OXCurve::Cast(block.ObjectInput(SimpleCurve));
    // "In" takes precedence: a run started by it returns before "Loop In" is taken.
    if (block.Take(InInput)) {
        if (EndsAtOnce(block, curve))
            return BlockAccess::Done;
        const float length = curve->GetLength();
        const float start = block.Input(SimpleStart, 0.0f);
        // Distances are kept in length units, not as a fraction, so that the walked distance can
        // be added directly: a start of 0.25 on a curve of length 20 stores 5.
        block.SetLocal(DistanceLocal, start * length);
        block.SetOutput(CurrentPercentageOutput, start);
        // The character is aligned with its root before its height is read, and that height then
        // replaces the curve's.
        character->AlignWithRootPosition();
        const float height = WorldPosition(*character).y;
        CurvePlace place = PlaceAt(*curve, start);
        place.Point.y = height;
        // The next loop run measures the walked distance from this point, so it has to be the
        // place where the character is put.
        block.SetLocal(LastPointLocal, place.Point);
        character->SetPosition(&place.Point, nullptr, 0);
        OrientByVector(*character, axis, place.Heading);
        SendToCharacter(block, *character, joyUp);
        block.Fire(LoopOutOutput);
        return BlockAccess::Done;
    }
    if (!block.Take(LoopInInput))
        return BlockAccess::Done;
    // A missing curve in a loop run ends quietly with no output fired, whereas under "In"
    // EndsAtOnce would fire "Out". After this check EndsAtOnce deals with a curve of no length
    // alone.
    if (!curve)
        return BlockAccess::Done;
    if (EndsAtOnce(block, curve)) {
        block.SetOutput(CurrentPercentageOutput, 1.0f);
        return BlockAccess::Done;
    }
    const float length = curve->GetLength();
    // The alignment has to come before the position is read, since that position tells how far the
    // animation moved the character since it was last placed.
    character->AlignWithRootPosition();
    const NuVector at = WorldPosition(*character);
    // With 5 walked so far, a curve of length 20 and a character now 0.5 from its last point, the
    // distance becomes 5.5 and the step 0.275.
    const float distance = block.Local(DistanceLocal, 0.0f) +
                           HorizontalDistance(at, block.Local(LastPointLocal, NuVector()));
    block.SetLocal(DistanceLocal, distance);
    const float step = distance / length;
    block.SetOutput(CurrentPercentageOutput, step);
    CurvePlace place = PlaceAt(*curve, step);
    block.SetLocal(LastPointLocal, place.Point);
    character->AlignWithRootPosition();
    place.Point.y = at.y;
    // At the end of the curve the character is not put back; it stays where its animation carried
    // it.
    if (distance < length) {
        character->SetPosition(&place.Point, nullptr, 0);
        OrientByVector(*character, axis, place.Heading);
    }
    // Sent again in each loop run, the last one included, because the walk itself is left to
    // whatever answers Joy_Up.
    SendToCharacter(block, *character, joyUp);
    if (distance >= length) {
        block.Fire(OutOutput);
        // Replaces the step written above, which may have overshot: 20.4 on a length of 20 gives
        // 1.02.
        block.SetOutput(CurrentPercentageOutput, 1.0f);
    } else {
        block.Fire(LoopOutOutput);
    }
    return BlockAccess::Done;
}

int CharacterCurveFollowCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    switch (context.CallbackMessage) {
    case BlockCreateMessage:
    case OXCB_RESET:
    case OXCB_LOAD:
    case OXCB_READSTATE:
        // JoyUpType just reads this table, so each of these events fills it ahead of the next run.
        RegisterMessageTable<1>(block, JoyUpLocal, JoyUpName, 1);
        break;
    case BlockDeleteMessage:
        ClearMessageTable<1>(block, JoyUpLocal);
        break;
    default:
        break;
    }
    return 0;
}

enum EnhancedParameters { EnhancedCurve = 0, EnhancedStart, EnhancedEnd, EnhancedDirection, EnhancedAnimation, EnhancedLoop };

// Walks from the start to the end percentage, towards the curve's start
// when the end lies before the start.
int RunEnhancedCharacterCurveFollow(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXCharacter* character = TargetCharacter(block);
    if (!character)
        return BlockAccess::TargetError;
    // The height is taken before the character is moved, and each placement below puts it back in
    // place of the curve's.
    const float height = WorldPosition(*character).y;
    OXCurve* curve = OXCurve::Cast(block.ObjectInput(EnhancedCurve));
    const int axis = block.Input(EnhancedDirection, 1);
    OXAnimation* animation = AnimationInput(block, EnhancedAnimation);
    const bool loop = block.BoolInput(EnhancedLoop, false);
    // Done before the inputs are looked at, so it applies in any run that has a character and an
    // animation.
    if (animation)
        animation->SetCanBeInterrupted(1);
    const bool starting = block.Take(InInput);
    // When "In" was taken, the short-circuit leaves "Loop In" untaken, so a run either starts a
    // walk or continues one.
    const bool walking = !starting && block.Take(LoopInInput);
    if (!starting && !walking)
        return BlockAccess::Done;
    if (EndsAtOnce(block, curve))
        return BlockAccess::Done;
    const float length = curve->GetLength();

    if (starting) {
        const float start = block.Input(EnhancedStart, 0.0f);
        const float end = block.Input(EnhancedEnd, 1.0f);
        block.SetLocal(DistanceLocal, start * length);
        block.SetLocal(StopDistanceLocal, end * length);
        // Start, end and direction are fixed here for the whole walk; changing the percentages
        // later has no effect until "In" comes again. A start of 0.8 and an end of 0.3 on a length
        // of 10 store distance 8, stop 3 and a backward walk. Equal percentages count as forward.
        block.SetLocal(ForwardLocal, end >= start ? 1 : 0);
        CurvePlace place = PlaceAt(*curve, start);
        // Stored with the curve's height, which does no harm because HorizontalDistance ignores y.
        block.SetLocal(LastPointLocal, place.Point);
        character->AlignWithRootPosition();
        place.Point.y = height;
        character->SetPosition(&place.Point, nullptr, 0);
        OrientAlong(*character, axis, place.Heading);
        character->SetNextActiveAnimation(animation, ControllerTransitionMode, ControllerWarpLength);
        block.Fire(LoopOutOutput);
        return BlockAccess::Done;
    }

    character->SetAutomaticProcess(true);
    const float walked = HorizontalDistance(WorldPosition(*character), block.Local(LastPointLocal, NuVector()));
    float distance = block.Local(DistanceLocal, 0.0f);
    const float stop = block.Local(StopDistanceLocal, 0.0f);
    const bool forward = block.BoolLocal(ForwardLocal, true);
    // The walked distance has no sign of its own, so a backward walk subtracts it: 8 becomes 7.6
    // after 0.4.
    distance += forward ? walked : -walked;
    block.SetLocal(DistanceLocal, distance);
    // A forward walk ends on reaching the stop distance, a backward one just after passing it:
    // with a stop of 3, a distance of exactly 3 ends the first but not the second.
    if (forward ? distance >= stop : stop > distance) {
        block.Fire(OutOutput);
        block.SetOutput(CurrentPercentageOutput, forward ? 1.0f : 0.0f);
        // Without "Loop" the next animation is set to none, so the walk is not continued. With it
        // the animation is left as it is. In both cases the character is not put back on the
        // curve.
        if (!loop)
            character->SetNextActiveAnimation(nullptr, ControllerTransitionMode, ControllerWarpLength);
        return BlockAccess::Done;
    }
    // The length cannot be zero here, as EndsAtOnce has already returned for such a curve.
    const float step = distance / length;
    block.SetOutput(CurrentPercentageOutput, step);
    CurvePlace place = PlaceAt(*curve, step);
    block.SetLocal(LastPointLocal, place.Point);
    place.Point.y = height;
    character->SetPosition(&place.Point, nullptr, 0);
    OrientAlong(*character, axis, place.Heading);
    // The animation is requested again in each walking run, so a changed "Animation" input takes
    // effect during the walk.
    character->SetNextActiveAnimation(animation, ControllerTransitionMode, ControllerWarpLength);
    block.Fire(LoopOutOutput);
    return BlockAccess::Done;
}

// The order must match CurveInputs and CurveOutputs, which both run functions use as indices.
void DeclareLoopPins(OXBehaviorPrototype& prototype)
{
    prototype.DeclareInput("In");
    prototype.DeclareInput("Loop In");
    prototype.DeclareOutput("Out");
    prototype.DeclareOutput("Loop Out");
}

} // namespace

OXERROR CreateCharacterCurveFollowPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Character Curve Follow", [](OXBehaviorPrototype& prototype) {
        DeclareLoopPins(prototype);
        prototype.DeclareInParameter("Curve To Follow", OXTYPE_CURVE);
        prototype.DeclareInParameter("Start Percentage", OXTYPE_PERCENTAGE);
        // A vector, interpreted by OrientByVector; the enhanced block takes a "Direction" value
        // for OrientAlong instead.
        prototype.DeclareInParameter("Character Direction", OXTYPE_VECTOR, "1,0,0");
        prototype.DeclareOutParameter("Current Percentage", OXTYPE_PERCENTAGE, "0");
        // Three unnamed locals in CurveLocals order: the message table, the last point and the
        // distance.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_VECTOR);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_FLOAT);
        prototype.SetBehaviorFlags(0x00050000);
        prototype.SetFunction(RunCharacterCurveFollow);
        prototype.SetBehaviorCallbackFct(CharacterCurveFollowCallback, AllCallbackMessages, nullptr);
    });
}

OXERROR CreateEnhancedCharacterCurveFollowPrototype(OXBehaviorPrototype** result)
{
    // No callback is set, because this block plays its animation itself and has no message table
    // to register or clear.
    return MakeBlockPrototype(result, "Enhanced Character Curve Follow", [](OXBehaviorPrototype& prototype) {
        DeclareLoopPins(prototype);
        prototype.DeclareInParameter("Curve To Follow", OXTYPE_CURVE);
        prototype.DeclareInParameter("Start Percentage", OXTYPE_PERCENTAGE, "0");
        prototype.DeclareInParameter("End Percentage", OXTYPE_PERCENTAGE, "100");
        prototype.DeclareInParameter("Character Direction", OXTYPE_DIRECTION, "X");
        prototype.DeclareInParameter("Animation", OXTYPE_ANIMATION, "NULL");
        prototype.DeclareInParameter("Loop", OXTYPE_BOOL, "FALSE");
        prototype.DeclareOutParameter("Current Percentage", OXTYPE_PERCENTAGE, "0");
        // Takes up index 0, where the simple block keeps its message table, so that the last point
        // and the distance have the same indices in both blocks.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_FLOAT);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_VECTOR);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_FLOAT);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_FLOAT);
        // The direction flag, at index ForwardLocal, written under "In" and read in the runs that
        // follow.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BOOL);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunEnhancedCharacterCurveFollow);
    });
}
