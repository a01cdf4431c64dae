/*
 * Six blocks that edit curves and their control points or read their properties. Each block
 * function goes through RunOnCurveObject, which switches the pins, casts the target to the wanted
 * class and passes it to a lambda whose result becomes the return code. Inputs, outputs and
 * settings are reached by index, so each factory must declare them in the order its function uses.
 * The two blocks for point properties share one table for this, while the two for curve properties
 * each declare their own.
 */
#include "CurveEditBlocks.h"

#include "NuVector.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXCurve.h"
#include "OXCurvePoint.h"
#include "OXSceneParameterTypes.h"
#include "TransformAccess.h"
#include "TransformPrototype.h"

namespace {

enum AddControlPointInput { PositionInput = 0, ReferentialInput = 1, PriorPointInput = 2 };
constexpr int DynamicSetting = 0;
constexpr int UpdatePercentageSetting = 1;
// Control points are drawn small.
constexpr float ControlPointScale = 0.4f;

// Runs action(block, target) with the pins switched first, on a target of
// the block's class: TargetError without one, else the action's result.
template <class Target, class Action>
int RunOnCurveObject(const OXBehaviorContext& context, Action&& action)
{
    BlockAccess block(context);
    // The pins are switched before the target is looked at, so a block without a usable target has
    // switched them too.
    block.Switch();
    Target* target = Target::Cast(block.Behavior().GetTarget());
    if (!target)
        return BlockAccess::TargetError;
    return action(block, *target);
}

int AddControlPoint(const OXBehaviorContext& context)
{
    // The lambda declares no return type, so its returns must all have the same one; hence the
    // cast of the error code to int.
    return RunOnCurveObject<OXCurve>(context, [](BlockAccess& block, OXCurve& curve) {
        const int prior = block.Input(PriorPointInput, 0);
        // The index is checked before anything is created, so a refused call leaves no loose point
        // behind. A negative index, such as the declared -1, goes on to GetControlPoint.
        if (prior > curve.GetControlPointCount())
            return static_cast<int>(OXBR_PARAMETERERROR);
        OXCurvePoint* previous = curve.GetControlPoint(prior);
        const OX_OBJECTCREATION_OPTIONS options =
            block.Local(DynamicSetting, 1) ? OX_CREATE_DYNAMIC : OX_CREATE_NOCHECK;
        OXCurvePoint* point = OXCurvePoint::Cast(block.Context()->CreateObject(OXCID_CURVEPOINT, "X", options));
        // If the creation fails, the curve and the outputs are left as they were and the call
        // answers Done.
        if (!point)
            return BlockAccess::Done;
        const NuVector position = block.Input(PositionInput, NuVector());
        // The position counts in the referential's frame when one is given, and it is set before
        // the point joins the curve.
        point->SetPosition(&position, block.EntityInput(ReferentialInput), 0);
        const NuVector scale(ControlPointScale, ControlPointScale, ControlPointScale);
        point->SetScale(&scale, 0, 1);
        curve.InsertControlPoint(previous, point);
        block.Behavior().SetOutputParameterObject(0, point);
        // The share is worked out only after the insertion, since the new point can change the
        // curve's length. A point 2.5 along a curve of length 10 gives 0.25.
        if (block.Local(UpdatePercentageSetting, 1)) {
            // A curve of no length puts every point at its start.
            const float length = curve.GetLength();
            block.SetOutput(1, length != 0.0f ? point->GetLength() / length : 0.0f);
        }
        return BlockAccess::Done;
    });
}

int RemoveControlPoint(const OXBehaviorContext& context)
{
    return RunOnCurveObject<OXCurve>(context, [](BlockAccess& block, OXCurve& curve) {
        // The input may be empty or hold another kind of object. Either way the call ends in a
        // parameter error with the curve untouched.
        OXCurvePoint* point = OXCurvePoint::Cast(block.ObjectInput(0));
        if (!point)
            return static_cast<int>(OXBR_PARAMETERERROR);
        curve.RemoveControlPoint(point);
        return BlockAccess::Done;
    });
}

int GetControlPointProperties(const OXBehaviorContext& context)
{
    return RunOnCurveObject<OXCurvePoint>(context, [](BlockAccess& block, OXCurvePoint& point) {
        // The outputs follow the rows of DeclarePointProperties. SetControlPointProperties reads
        // its inputs in the same order.
        block.SetOutput(0, point.GetBias());
        block.SetOutput(1, point.GetTension());
        block.SetOutput(2, point.GetContinuity());
        block.SetOutput(3, point.IsLinear());
        return BlockAccess::Done;
    });
}

int SetControlPointProperties(const OXBehaviorContext& context)
{
    return RunOnCurveObject<OXCurvePoint>(context, [](BlockAccess& block, OXCurvePoint& point) {
        // The values are passed on as they come, with no range check here. All four are set on
        // each call, with 0 as the fallback.
        point.SetBias(block.Input(0, 0.0f));
        point.SetTension(block.Input(1, 0.0f));
        point.SetContinuity(block.Input(2, 0.0f));
        point.SetLinear(block.Input(3, 0));
        return BlockAccess::Done;
    });
}

int GetCurveProperties(const OXBehaviorContext& context)
{
    return RunOnCurveObject<OXCurve>(context, [](BlockAccess& block, OXCurve& curve) {
        // The first three outputs match the inputs of SetCurveProperties; the length is a result
        // and has no input there.
        block.SetOutput(0, curve.IsOpen());
        block.SetOutput(1, curve.GetStepCount());
        block.SetOutput(2, curve.GetFittingCoeff());
        block.SetOutput(3, curve.GetLength());
        return BlockAccess::Done;
    });
}

int SetCurveProperties(const OXBehaviorContext& context)
{
    return RunOnCurveObject<OXCurve>(context, [](BlockAccess& block, OXCurve& curve) {
        // The flag chooses between two calls, with open as the fallback. The step count falls back
        // to 100 and the fitting to 0.
        if (block.Input(0, 1))
            curve.Open();
        else
            curve.Close();
        curve.SetStepCount(block.Input(1, 100));
        curve.SetFittingCoeff(block.Input(2, 0.0f));
        return BlockAccess::Done;
    });
}

void DeclarePointProperties(OXBehaviorPrototype& prototype, bool asOutputs)
{
    // One table serves both directions, so the Get and Set blocks cannot drift apart. The row
    // number is the index both functions use: a row put in the middle would shift those after it.
    const struct
    {
        const char* Name;
        OXGUID Type;
    } properties[] = {
        { "Bias", OXTYPE_FLOAT }, { "Tension", OXTYPE_FLOAT }, { "Continuity", OXTYPE_FLOAT }, { "Linear", OXTYPE_BOOL }
    };
    for (const auto& property : properties) {
        if (asOutputs)
            prototype.DeclareOutParameter(property.Name, property.Type);
        else
            prototype.DeclareInParameter(property.Name, property.Type);
    }
}

} // namespace

OXERROR CreateAddControlPointPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Add Control Point", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Position", OXTYPE_VECTOR);
        prototype.DeclareInParameter("Referential", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Prior Point Index", OXTYPE_INT, "-1");
        // Settings are numbered in this order, 0 for "Dynamic" and 1 for "Update Percentage", as
        // the constants at the top expect.
        prototype.DeclareSetting("Dynamic", OXTYPE_BOOL, "TRUE");
        prototype.DeclareSetting("Update Percentage", OXTYPE_BOOL, "FALSE");
        prototype.DeclareOutParameter("Curve Point", OXTYPE_CURVEPOINT);
        prototype.DeclareOutParameter("Percentage", OXTYPE_PERCENTAGE, "0");
        SetTransformFunction(prototype, AddControlPoint);
    });
}

OXERROR CreateRemoveControlPointPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Remove Control Point", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("CurvePoint Object", OXTYPE_CURVEPOINT);
        SetTransformFunction(prototype, RemoveControlPoint);
    });
}

OXERROR CreateGetControlPointPropertiesPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Get Control Point Properties", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        DeclarePointProperties(prototype, true);
        SetTransformFunction(prototype, GetControlPointProperties);
    });
}

OXERROR CreateSetControlPointPropertiesPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Control Point Properties", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        DeclarePointProperties(prototype, false);
        SetTransformFunction(prototype, SetControlPointProperties);
    });
}

OXERROR CreateGetCurvePropertiesPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Get Curve Properties", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareOutParameter("Open", OXTYPE_BOOL);
        prototype.DeclareOutParameter("Number Of Steps", OXTYPE_INT);
        prototype.DeclareOutParameter("Fitting Coef", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("Length", OXTYPE_FLOAT);
        SetTransformFunction(prototype, GetCurveProperties);
    });
}

OXERROR CreateSetCurvePropertiesPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Curve Properties", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Open", OXTYPE_BOOL);
        prototype.DeclareInParameter("Number Of Steps", OXTYPE_INT);
        prototype.DeclareInParameter("Fitting Coef", OXTYPE_FLOAT);
        SetTransformFunction(prototype, SetCurveProperties);
    });
}
