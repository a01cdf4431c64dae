/*
 * Blends two values A and B by a fraction, writes the result to an output, and consumes the input
 * and fires the output in the same call. One Blend overload per type does the arithmetic, and the
 * RunInterpolation template makes a behaviour function of it. The general block picks its function
 * in a callback from the type of its output, while the fixed blocks install one when their
 * prototype is made. Colours can instead be blended through hue and saturation, and a separate
 * block blends the world rotations of two entities.
 */
#include "Interpolators.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "BlockAccess.h"
#include "HsvColor.h"
#include "LogicsArithmetic.h"
#include "LogicsPrototype.h"
#include "LogicsTypes.h"
#include "MatrixInterpolation.h"
#include "Nu2DVector.h"
#include "NuColor.h"
#include "NuMatrix.h"
#include "NuQuaternion.h"
#include "NuRect.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"

namespace {

// Indices shared by the run functions here, so each prototype has to declare its two operands
// first, the fraction third and the result as its first output. ResultOutput counts among the
// outputs, which is why it is 0 again.
enum InterpolatorParameters { AInput = 0, BInput = 1, FractionInput = 2, ResultOutput = 0 };

// ---------------------------------------------------------------------------
// The blends: no clamping, so a fraction outside 0 to 1 extrapolates.

float Blend(float a, float b, float t) { return (b - a) * t + a; }

// The blend is done in float and then truncated: from 0 to 5 at 0.5 gives 2.5, stored as 2.
// Integers beyond 2^24 may lose their last digits in the conversion to float.
int32_t Blend(int32_t a, int32_t b, float t)
{
    return TruncateToInteger(static_cast<float>(WrappingSubtract(b, a)) * t + static_cast<float>(a));
}

NuVector Blend(const NuVector& a, const NuVector& b, float t)
{
    return NuVector(Blend(a.x, b.x, t), Blend(a.y, b.y, t), Blend(a.z, b.z, t));
}

Nu2DVector Blend(const Nu2DVector& a, const Nu2DVector& b, float t)
{
    return Nu2DVector(Blend(a.x, b.x, t), Blend(a.y, b.y, t));
}

NuColor Blend(const NuColor& a, const NuColor& b, float t)
{
    return NuColor(Blend(a.r, b.r, t), Blend(a.g, b.g, t), Blend(a.b, b.b, t), Blend(a.a, b.a, t));
}

NuRect Blend(const NuRect& a, const NuRect& b, float t)
{
    return NuRect(Blend(a.left, b.left, t), Blend(a.top, b.top, t), Blend(a.right, b.right, t),
                  Blend(a.bottom, b.bottom, t));
}

// Follows the arc between the two rotations; blending the four components one by one would not
// keep a unit length.
NuQuaternion Blend(const NuQuaternion& a, const NuQuaternion& b, float t)
{
    return BuildingBlocksShared::QuaternionSlerp(a, b, t);
}

NuMatrix Blend(const NuMatrix& a, const NuMatrix& b, float t)
{
    NuMatrix result;
    BuildingBlocksShared::InterpolateMatrix(t, result, a, b);
    return result;
}

// What A and B read without a value: zeros, the identity quaternion, a zero matrix.
template <class T>
T Unread()
{
    return T{};
}

// Clear sets the zeros explicitly, so the result does not depend on what NuMatrix's default
// constructor leaves.
template <>
NuMatrix Unread<NuMatrix>()
{
    NuMatrix zero;
    zero.Clear();
    return zero;
}

// Called by the run functions once the result is stored, so C is already up to date when the
// output fires.
[[gnu::always_inline]] inline void Finish(BlockAccess& block)
{
    block.Consume(0);
    block.Fire(0);
}

template <class T>
T HeldAs(const void* data)
{
    T value;
    std::memcpy(&value, data, sizeof(T));
    return value;
}

// Every input read by index, through its source's read pointer where the
// value is not held.
template <class T>
[[gnu::noinline]] int RunInterpolationByIndex(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // The same size limit as in RunInterpolation, so only types that try the quick route there ask
    // for this; the 3 covers A, B and the fraction, inputs 0 to 2.
    if constexpr (sizeof(T) <= 16)
        block.KeepFirstInputSources(3);
    const T a = block.Input<T>(AInput, Unread<T>());
    const T b = block.Input<T>(BInput, Unread<T>());
    block.StoreOutput(ResultOutput, Blend(a, b, block.Input<float>(FractionInput, 0.0f)));
    Finish(block);
    return BlockAccess::Done;
}

// The run from the write of the blend on.
template <class T>
[[gnu::noinline]] int FinishInterpolationFrom(const OXBehaviorContext& context, HandedValue<T> blend)
{
    BlockAccess block(context);
    // The quick route has neither consumed the input nor fired the output when it hands over, so
    // both happen here, once.
    block.StoreOutput(ResultOutput, blend);
    Finish(block);
    return BlockAccess::Done;
}

// The function the prototypes and the callback install. Types of up to 16 bytes, such as a float
// or a colour of four floats, try the quick route first; a matrix is larger and goes straight to
// the reads by index.
template <class T>
int RunInterpolation(const OXBehaviorContext& context)
{
    if constexpr (sizeof(T) <= 16) {
        // Values kept in their sources, the usual case, are read in one go
        // and the blend written where that runs nothing else; the other
        // routes are out of line, so that this one makes no call.
        static_assert(AInput == 0 && BInput == 1 && FractionInput == 2);
        BlockAccess block(context);
        T a = Unread<T>();
        T b = Unread<T>();
        float t = 0.0f;
        // When this fails, nothing has been stored or fired yet, so the route by index can start
        // from the beginning.
        if (block.PeekHeldInputs(a, b, t)) [[likely]] {
            const T blend = Blend(a, b, t);
            // A false result means the blend still has to be written. It is handed on as computed,
            // without reading the inputs again.
            if (!block.StoreOutputAlone(ResultOutput, blend)) [[unlikely]]
                return FinishInterpolationFrom<T>(context, blend);
            Finish(block);
            return BlockAccess::Done;
        }
    }
    return RunInterpolationByIndex<T>(context);
}

// ---------------------------------------------------------------------------
// Colours through hue, saturation and value: the two colours as points of
// the hue-saturation disc, blended in a straight line.

constexpr float Pi = 3.1415927f;

// Each colour is a point at angle hue and distance saturation from the centre. Red (0 degrees) and
// green (120 degrees), both of saturation and value 1, at t 0.5 meet at x 0.25 and y 0.433. That
// is saturation 0.5 and hue 60, which gives about (1, 1, 0.5), a pale yellow.
NuVector BlendThroughHsv(const NuColor& start, const NuColor& end, float t)
{
    const NuVector first = RGBToHSV(start.r, start.g, start.b);
    const NuVector second = RGBToHSV(end.r, end.g, end.b);
    // A grey's hue of -1 does no harm here: its saturation of 0 multiplies the cosine and sine,
    // which puts it at the centre.
    const float angle1 = first.x * Pi / 180.0f;
    const float angle2 = second.x * Pi / 180.0f;
    const float x = (std::cos(angle2) * second.y - std::cos(angle1) * first.y) * t + std::cos(angle1) * first.y;
    const float y = (std::sin(angle2) * second.y - std::sin(angle1) * first.y) * t + std::sin(angle1) * first.y;
    const float saturation = std::sqrt(x * x + y * y);
    // Value is blended on its own, in a straight line, apart from the position on the disc.
    const float value = (1.0f - t) * first.z + t * second.z;
    // At the centre there is no hue, and the division by saturation below would fail.
    if (saturation == 0.0f)
        return NuVector(value, value, value);
    // Rounding may take the sine a hair past 1.
    float hue = std::asin(std::clamp(y / saturation, -1.0f, 1.0f)) * 180.0f / Pi;
    // The arcsine covers only -90 to 90, the right half of the disc, so points on the left are
    // mirrored. With x -0.5 and y 0.5 it gives 45, which becomes 135; with y -0.5 it gives -45,
    // which becomes -135 and then 225.
    if (x < 0.0f)
        hue = y > 0.0f ? 180.0f - hue : -180.0f - hue;
    // Brings the hue into the range HSVToRGB accepts. A tiny negative hue may round to exactly
    // 360, which that function treats as 0.
    if (hue < 0.0f)
        hue += 360.0f;
    return HSVToRGB(hue, saturation, value, NuVector());
}

// An exact comparison that ignores alpha, so a very dark colour still goes through hue and
// saturation.
bool IsBlack(const NuColor& color) { return color.r == 0.0f && color.g == 0.0f && color.b == 0.0f; }

int RunHsvInterpolation(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const NuColor start = block.Input<NuColor>(AInput, NuColor());
    const NuColor end = block.Input<NuColor>(BInput, NuColor());
    const float t = block.Input<float>(FractionInput, 0.0f);
    NuColor result;
    // Black has saturation 0, so on the disc it would pull the other colour towards grey as well
    // as darken it. Red to black at 0.5 would give (0.5, 0.25, 0.25); the plain blend gives (0.5,
    // 0, 0).
    if (IsBlack(start) || IsBlack(end)) {
        result = NuColor((1.0f - t) * start.r + t * end.r, (1.0f - t) * start.g + t * end.g,
                         (1.0f - t) * start.b + t * end.b, 0.0f);
    } else {
        const NuVector rgb = BlendThroughHsv(start, end, t);
        result = NuColor(rgb.x, rgb.y, rgb.z, 0.0f);
    }
    // Alpha takes no part in the hue blend. Both branches leave it at 0, and it is filled in here
    // by the plain blend.
    result.a = (1.0f - t) * start.a + t * end.a;
    block.StoreOutput(ResultOutput, result);
    Finish(block);
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// "Interpolator": the function follows the type of "C".

constexpr int HsvSetting = 0;

// Returns null for a type without a blend, which the callback takes as a sign to change nothing.
// The setting for hue matters only for colours.
OXBehaviorFunction InterpolationFor(OXParameterManager& types, int type, bool hsv)
{
    const OXGUID guid = types.ParameterTypeToGuid(type);
    // Tested by derivation, so types built on float share its blend; the tests below need the
    // exact type.
    if (types.IsDerivedFrom(type, types.ParameterGuidToType(OXTYPE_FLOAT)))
        return RunInterpolation<float>;
    // Euler angles are blended component by component like a vector, so going from 350 to 10
    // degrees passes through 180 and not through 0.
    if (guid == OXTYPE_VECTOR || guid == OXTYPE_EULERANGLES)
        return RunInterpolation<NuVector>;
    if (guid == OXTYPE_2DVECTOR)
        return RunInterpolation<Nu2DVector>;
    if (guid == OXTYPE_INT)
        return RunInterpolation<int32_t>;
    if (guid == OXTYPE_COLOR)
        return hsv ? RunHsvInterpolation : RunInterpolation<NuColor>;
    if (guid == OXTYPE_MATRIX)
        return RunInterpolation<NuMatrix>;
    if (guid == OXTYPE_QUATERNION)
        return RunInterpolation<NuQuaternion>;
    if (guid == OXTYPE_RECT)
        return RunInterpolation<NuRect>;
    return nullptr;
}

// Also runs on load, since the prototype starts every block with the float function whatever type
// its output has. The function and the types of A and B have to change together: the run reads
// both inputs as the C++ type it was instantiated for.
int InterpolatorCallback(const OXBehaviorContext& context)
{
    const uint32_t message = context.CallbackMessage;
    if ((message != OXCB_LOAD && message != OXCB_EDITED && message != OXCB_SETTINGSEDITED) || !context.ParameterManager)
        return 0;
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    OXParameterOut* result = behavior.GetOutputParameter(ResultOutput);
    if (!result)
        return 0;
    const int type = result->GetType();
    const OXBehaviorFunction function =
        InterpolationFor(*context.ParameterManager, type, block.Local<int32_t>(HsvSetting, 0) != 0);
    // Leaves before any change, so an output of an unsupported type keeps the earlier function and
    // input types.
    if (!function)
        return 0;
    behavior.SetFunction(function);
    // The fraction is left out because it is read as a float for every type. Inputs that already
    // match are not touched.
    for (int index : { AInput, BInput })
        if (OXParameterIn* input = behavior.GetInputParameter(index); input && input->GetType() != type)
            input->SetType(type, 1);
    return 0;
}

// The order gives A, B and the fraction the indices 0, 1 and 2. The output is left to the caller,
// which declares it with its own default.
void DeclareBlendParameters(OXBehaviorPrototype& prototype, OXGUID type, const char* aDefault, const char* bDefault,
                            const char* fractionDefault)
{
    prototype.DeclareInput("In");
    prototype.DeclareOutput("Out");
    prototype.DeclareInParameter("A", type, aDefault);
    prototype.DeclareInParameter("B", type, bDefault);
    prototype.DeclareInParameter("Value", OXTYPE_PERCENTAGE, fractionDefault);
}

// The blocks of one type each, kept for the compositions that hold them.
template <class T>
OXERROR MakeFixedInterpolator(OXBehaviorPrototype** result, const char* name, OXGUID type, const char* aDefault,
                              const char* bDefault, const char* fractionDefault, const char* resultDefault)
{
    return MakeBlockPrototype(result, name, [&](OXBehaviorPrototype& prototype) {
        DeclareBlendParameters(prototype, type, aDefault, bDefault, fractionDefault);
        prototype.DeclareOutParameter("C", type, resultDefault);
        prototype.SetFlags(PrototypeObsolete);
        // No callback is set, so this function stays for the life of the block. T therefore has to
        // be the C++ type that a parameter of the given type holds.
        prototype.SetFunction(RunInterpolation<T>);
    });
}

// ---------------------------------------------------------------------------
// "Interpolator Object Orientation": the rotations of two entities' world
// matrices blended, scaled row by row unless every object is of unit scale.

enum OrientationParameters { ScaleInput = 3 };
constexpr int UnitScaleSetting = 0;

// Only the rotations of A and B enter the result; neither their positions nor their scales are
// carried into C.
int RunObjectOrientation(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    OX3dEntity* a = OX3dEntity::Cast(behavior.GetInputParameterObject(AInput));
    // Cast is relied on to give null when the input holds no 3D entity; the run then skips the
    // blend but still fires the output.
    OX3dEntity* b = OX3dEntity::Cast(behavior.GetInputParameterObject(BInput));
    // Without both entities "C" stays as it was.
    if (a && b) {
        const bool unitScale = block.Local<int32_t>(UnitScaleSetting, 0) != 0;
        NuQuaternion first;
        NuQuaternion second;
        QuaternionFromMatrix(first, a->GetWorldMatrix(), unitScale);
        QuaternionFromMatrix(second, b->GetWorldMatrix(), unitScale);
        const NuQuaternion blended =
            BuildingBlocksShared::QuaternionSlerp(first, second, block.Input<float>(FractionInput, 0.0f));
        NuMatrix orientation;
        QuaternionToMatrix(blended, orientation);
        // Row 0 is multiplied by the first component of the scale, row 1 by the second and row 2
        // by the third. A scale of (2, 1, 1) doubles the first row and leaves the others.
        if (!unitScale) {
            const NuVector scale = block.Input<NuVector>(ScaleInput, NuVector::axis1());
            if (scale != NuVector::axis1())
                for (int row = 0; row < 3; ++row)
                    for (int column = 0; column < 3; ++column)
                        orientation.Data[row][column] *= scale[row];
        }
        block.StoreOutput(ResultOutput, orientation);
    }
    Finish(block);
    return BlockAccess::Done;
}

// "Scale" exists only while the objects may be scaled.
int ObjectOrientationCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_SETTINGSEDITED)
        return 0;
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    const bool unitScale = block.Local<int32_t>(UnitScaleSetting, 1) != 0;
    OXParameterIn* scale = behavior.GetInputParameter(ScaleInput);
    // Setting and input are compared, so a further edit with the setting unchanged neither adds a
    // second "Scale" nor removes one twice.
    if (!unitScale && !scale) {
        behavior.CreateInputParameter("Scale", OXTYPE_VECTOR);
    } else if (unitScale && scale) {
        // The input taken off the behaviour is destroyed through the context, as nothing here
        // keeps it.
        if (OXParameterIn* removed = behavior.RemoveInputParameter(ScaleInput); removed && block.Context())
            block.Context()->DestroyObject(removed);
    }
    return 0;
}

} // namespace

// Starts as a float block, with function and parameters to match. Once the type of "C" is edited,
// InterpolatorCallback adapts the rest.
OXERROR CreateInterpolatorPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Interpolator", [](OXBehaviorPrototype& prototype) {
        DeclareBlendParameters(prototype, OXTYPE_FLOAT, nullptr, "1", "50");
        prototype.DeclareOutParameter("C", OXTYPE_FLOAT);
        prototype.DeclareSetting("Use HSV Interpolation for Color", OXTYPE_BOOL, "FALSE");
        prototype.SetBehaviorFlags(LogicsVariableOutputParameters | LogicsCreatesInputParameters);
        prototype.SetFunction(RunInterpolation<float>);
        prototype.SetBehaviorCallbackFct(InterpolatorCallback);
    });
}

OXERROR CreateInterpolatorColorPrototype(OXBehaviorPrototype** result)
{
    return MakeFixedInterpolator<NuColor>(result, "Interpolator Color", OXTYPE_COLOR, "0,0,0,1.0", "0,0,0,1.0", "50",
                                          "0,0,0,1.0");
}

OXERROR CreateInterpolatorFloatPrototype(OXBehaviorPrototype** result)
{
    return MakeFixedInterpolator<float>(result, "Interpolator Float", OXTYPE_FLOAT, nullptr, "1", "50", nullptr);
}

// Declared by hand because its parameter names differ from "A", "B" and "C". The order is the
// same, so RunHsvInterpolation serves this block and the general one alike.
OXERROR CreateInterpolatorHsvColorPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Interpolator HSV Color", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Start Color", OXTYPE_COLOR);
        prototype.DeclareInParameter("End Color", OXTYPE_COLOR);
        prototype.DeclareInParameter("Mix Amount", OXTYPE_PERCENTAGE, "50");
        prototype.DeclareOutParameter("Interpolated Color", OXTYPE_COLOR);
        prototype.SetFlags(PrototypeObsolete);
        prototype.SetFunction(RunHsvInterpolation);
    });
}

OXERROR CreateInterpolatorIntPrototype(OXBehaviorPrototype** result)
{
    return MakeFixedInterpolator<int32_t>(result, "Interpolator Int", OXTYPE_INT, "0", "100", "50", nullptr);
}

OXERROR CreateInterpolatorMatrixPrototype(OXBehaviorPrototype** result)
{
    return MakeFixedInterpolator<NuMatrix>(result, "Interpolator Matrix", OXTYPE_MATRIX, nullptr, nullptr, nullptr,
                                           nullptr);
}

OXERROR CreateObjectOrientationPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Interpolator Object Orientation", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("A", LOGICS_CLASSTYPE_3DENTITY);
        prototype.DeclareInParameter("B", LOGICS_CLASSTYPE_3DENTITY);
        prototype.DeclareInParameter("Value", OXTYPE_PERCENTAGE);
        // Declared from the start because the setting below defaults to FALSE;
        // ObjectOrientationCallback removes it when the setting is turned on.
        prototype.DeclareInParameter("Scale", OXTYPE_VECTOR, "1,1,1");
        prototype.DeclareOutParameter("C", OXTYPE_MATRIX);
        prototype.DeclareSetting("Objects are all 1x1x1 scaled", OXTYPE_BOOL, "FALSE");
        prototype.SetFunction(RunObjectOrientation);
        prototype.SetBehaviorCallbackFct(ObjectOrientationCallback);
    });
}

OXERROR CreateInterpolatorVectorPrototype(OXBehaviorPrototype** result)
{
    return MakeFixedInterpolator<NuVector>(result, "Interpolator Vector", OXTYPE_VECTOR, nullptr, nullptr, nullptr,
                                           nullptr);
}
