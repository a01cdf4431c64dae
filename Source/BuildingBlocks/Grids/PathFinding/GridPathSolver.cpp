// "Grid Path Solver": a path for its target, searched over as many frames as
// its budget needs, handed out as a path ID, a data array or a curve.
#include <cstdint>

#include "GridManager.h"
#include "GridPathBlocks.h"
#include "GridPathManager.h"
#include "GridsAccess.h"
#include "GridsTypes.h"
#include "NuColor.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXCurve.h"
#include "OXDataArray.h"
#include "OXLevel.h"
#include "OXParameterOut.h"

namespace {

// Runs one path search for a target through the grid path manager and publishes the result. On
// reads the inputs and starts a problem; later calls poll its state frame by frame until it is
// found or has failed. The block stores no search state of its own: the problem is looked up by
// target on each call. A found path goes through HandOut, which writes the outputs, releases the
// problem and fires Found. The callback keeps the type of the first output in step with the form
// HandOut will write.
constexpr int On = 0;
constexpr int Reset = 1;
constexpr int Found = 0;
constexpr int NotFound = 1;
// These indexes follow the order of the Declare calls in CreateGridPathSolverPrototype: the
// obstacle layer is declared seventh, so it is 6. Moving or inserting a parameter there means
// renumbering here.
constexpr int PositionInput = 0;
constexpr int GoalInput = 1;
constexpr int GoalReferentialInput = 2;
constexpr int HeuristicMethodInput = 3;
constexpr int HeuristicFactorInput = 4;
constexpr int DiagonalInput = 5;
constexpr int ObstacleLayerInput = 6;
constexpr int ThresholdInput = 7;
constexpr int SlowingInput = 8;
constexpr int UseLinkersInput = 9;
constexpr int LinkersAsObstaclesInput = 10;
constexpr int MsPerFrameInput = 11;
constexpr int PathOutput = 0;
constexpr int LengthOutput = 1;
constexpr int PathTypeSetting = 0;
constexpr int OptimizeSetting = 1;
constexpr int PathIdType = 1;
constexpr int PointListType = 2;
constexpr int CurveType = 3;
constexpr uint32_t SolverBehaviorFlags = 0x8040000;

// Null when no grid manager is found, so callers must test the result before using it.
GridPathManager* PathManager(BlockAccess& block)
{
    GridManager* grids = FindGridManager(block);
    return grids ? grids->GetGridPathManager() : nullptr;
}

// Blocks made before this version hold the goal's referential before its
// position.
GridProblemSettings ReadSettings(BlockAccess& block)
{
    // The test is for inequality, so any version number other than SolverVersion reads the swapped
    // layout. Changing SolverVersion therefore changes how existing blocks are read.
    const bool older = block.Behavior().GetVersion() != SolverVersion;
    const int goalInput = older ? GoalReferentialInput : GoalInput;
    const int referentialInput = older ? GoalInput : GoalReferentialInput;
    GridProblemSettings settings;
    settings.Start = block.Input(PositionInput, NuVector(0.0f, 0.0f, 0.0f));
    settings.Goal = block.Input(goalInput, NuVector(0.0f, 0.0f, 0.0f));
    settings.GoalReferential = OX3dEntity::Cast(block.ObjectInput(referentialInput));
    // The values passed for the heuristic, slowing, linker and time inputs repeat the defaults
    // declared in the prototype, so change both together.
    settings.HeuristicMethod = block.Input<int32_t>(HeuristicMethodInput, 1);
    settings.HeuristicFactor = block.Input(HeuristicFactorInput, 2.0f);
    settings.Diagonal = block.Input<int32_t>(DiagonalInput, 0);
    settings.ObstacleLayer = block.Input<int32_t>(ObstacleLayerInput, 0);
    settings.Threshold = block.Input<int32_t>(ThresholdInput, 0);
    settings.Slowing = block.Input(SlowingInput, 1.0f);
    settings.UseLinkers = block.Input<int32_t>(UseLinkersInput, 1);
    settings.LinkersAsObstacles = block.Input<int32_t>(LinkersAsObstaclesInput, 0);
    settings.MsPerFrame = block.Input(MsPerFrameInput, 1.0f);
    settings.Optimize = block.Local<int32_t>(OptimizeSetting, 1);
    return settings;
}

// Reuses the array already held by the output, so repeated runs do not create new ones. A reused
// array is taken as it is; only a new one gets the vector column. Null without a context or when
// creation fails.
OXDataArray* OutputArray(BlockAccess& block)
{
    if (OXDataArray* array = OXDataArray::Cast(block.Behavior().GetOutputParameterObject(PathOutput)))
        return array;
    OXContext* context = block.Context();
    OXDataArray* array =
        context ? OXDataArray::Cast(context->CreateObject(OXCID_DATAARRAY, "PathArray", OX_CREATE_DYNAMIC)) : nullptr;
    if (!array)
        return nullptr;
    array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "path node", OXTYPE_VECTOR);
    if (OXLevel* level = context->GetCurrentLevel())
        level->AddObject(array);
    // A new array is not yet the block's output: HandOut sets it, which lets the next run find it
    // again.
    return array;
}

// Works like OutputArray, except that a new curve is made the block's output here already.
OXCurve* OutputCurve(BlockAccess& block)
{
    if (OXCurve* curve = OXCurve::Cast(block.Behavior().GetOutputParameterObject(PathOutput)))
        return curve;
    OXContext* context = block.Context();
    OXCurve* curve =
        context ? OXCurve::Cast(context->CreateObject(OXCID_CURVE, "Result Path", OX_CREATE_DYNAMIC)) : nullptr;
    if (!curve)
        return nullptr;
    if (OXLevel* level = context->GetCurrentLevel())
        level->AddObject(curve);
    block.SetOutputObject(PathOutput, curve);
    return curve;
}

// The found path handed out as the setting asks; the problem ends.
void HandOut(BlockAccess& block, GridPathManager& paths, OXBeObject* target)
{
    float length = 0.0f;
    switch (block.Local<int32_t>(PathTypeSetting, PathIdType)) {
    case PathIdType: {
        int32_t pathId = -1;
        // The result is taken before the release that ends the problem. This is the only case that
        // passes 1 to ReleaseProblem; the cases that fill an object pass 0.
        paths.TakePathId(target, &length, &pathId);
        paths.ReleaseProblem(target, 1);
        block.StoreOutput(PathOutput, pathId);
        break;
    }
    case PointListType: {
        OXDataArray* array = OutputArray(block);
        paths.FillDataArray(target, &length, array);
        paths.ReleaseProblem(target, 0);
        block.SetOutputObject(PathOutput, array);
        break;
    }
    case CurveType: {
        OXCurve* curve = OutputCurve(block);
        // OutputCurve can return null, and the colour needs a real object. A reused curve is set
        // to white again on each run.
        if (curve) {
            NuColor white(1.0f, 1.0f, 1.0f, 1.0f);
            curve->SetColor(&white);
        }
        paths.FillCurve(target, &length, curve);
        paths.ReleaseProblem(target, 0);
        block.SetOutputObject(PathOutput, curve);
        break;
    }
    default:
        // No output to hand it to: the target is free for a new problem.
        paths.ReleaseProblem(target, 0);
        break;
    }
    // Stores one less than the length the manager gave, so 5 becomes 4. Both outputs are written
    // before Found fires, so whatever follows reads the new values.
    block.StoreOutput(LengthOutput, length - 1.0f);
    block.Fire(Found);
}

// One call handles On, or else Reset, or else polls the running problem, since each branch
// returns.
int GridPathSolver(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBeObject* target = block.Behavior().GetTarget();
    if (!target) {
        block.Fire(NotFound);
        return BlockAccess::TargetError;
    }
    GridPathManager* paths = PathManager(block);
    if (block.Take(On)) {
        // A target holds one problem at a time. If it already has one, the inputs are not read and
        // no second search starts; later polls report on the existing problem.
        if (paths && paths->GetProblemState(target) != ProblemNone)
            return BlockAccess::ActivateNextFrame;
        const GridProblemSettings settings = ReadSettings(block);
        // Starting needs a manager, a non-zero obstacle layer and the manager's consent. If one of
        // them is lacking, Not Found fires at once and no polling follows.
        if (paths && settings.ObstacleLayer != 0 && paths->StartProblem(target, settings))
            return BlockAccess::ActivateNextFrame;
        block.Fire(NotFound);
        return BlockAccess::TargetError;
    }
    // Reset fires Not Found whether or not a problem was running, then drops the target's problem.
    if (block.Take(Reset)) {
        block.Fire(NotFound);
        if (paths)
            paths->ReleaseProblem(target, 0);
        return BlockAccess::Done;
    }
    // A missing manager counts as no problem, which ends the wait through the default case. The
    // other cases are thus reached only with a manager.
    switch (paths ? paths->GetProblemState(target) : ProblemNone) {
    case ProblemSearching:
        return BlockAccess::ActivateNextFrame;
    case ProblemFound:
        HandOut(block, *paths, target);
        return BlockAccess::Done;
    case ProblemNotFound:
        // A failed problem still occupies the target until it is released, and On starts a search
        // only from ProblemNone.
        paths->ReleaseProblem(target, 0);
        block.Fire(NotFound);
        return BlockAccess::Done;
    // Also reached when the problem has gone between two frames, so the block stops instead of
    // polling on.
    default:
        block.Fire(NotFound);
        return BlockAccess::Done;
    }
}

// The first output parameter takes the type and the name of the path type.
int GridPathSolverCallback(const OXBehaviorContext& context)
{
    // Other messages leave the output parameter untouched.
    if (context.CallbackMessage != OXCB_LOAD && context.CallbackMessage != OXCB_SETTINGSEDITED &&
        context.CallbackMessage != 7)
        return 0;
    BlockAccess block(context);
    OXParameterOut* output = block.Behavior().GetOutputParameter(PathOutput);
    if (!output)
        return 0;
    // These cases must match those of HandOut, which stores an integer for a path ID and an object
    // for the other two. An unlisted setting keeps the current type and name.
    switch (block.Local<int32_t>(PathTypeSetting, PathIdType)) {
    case PathIdType:
        output->SetGUID(OXTYPE_INT);
        output->SetName("Path ID", 0);
        break;
    case PointListType:
        output->SetGUID(OXTYPE_DATAARRAY);
        output->SetName("List of point", 0);
        break;
    case CurveType:
        output->SetGUID(OXTYPE_CURVE);
        output->SetName("Curve", 0);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

OXERROR CreateGridPathSolverPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Grid Path Solver", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Reset");
        prototype.DeclareOutput("Found");
        prototype.DeclareOutput("Not Found");
        prototype.DeclareInParameter("Position In Owner Ref", OXTYPE_VECTOR);
        prototype.DeclareInParameter("Goal Position", OXTYPE_VECTOR);
        prototype.DeclareInParameter("Goal Position Ref", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Heuristic Method", OXTYPE_HEURISTIC, "1");
        prototype.DeclareInParameter("Heuristic Factor", OXTYPE_FLOAT, "2");
        prototype.DeclareInParameter("Diagonal", OXTYPE_BOOL);
        prototype.DeclareInParameter("Obstacle Layer", OXTYPE_LAYERTYPE);
        prototype.DeclareInParameter("Obstacle Threshold", OXTYPE_INT);
        prototype.DeclareInParameter("Slowing Factor", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("Use Linkers", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Linkers As Obstacles", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Ms/Frame", OXTYPE_FLOAT, "1");
        // Declared as an integer to suit the default Path Type of 1; the callback changes it for
        // the other types.
        prototype.DeclareOutParameter("Path ID", OXTYPE_INT);
        prototype.DeclareOutParameter("Path's Length", OXTYPE_FLOAT);
        prototype.DeclareSetting("Path Type", OXTYPE_PATHTYPE, "1");
        prototype.DeclareSetting("Optimize Path", OXTYPE_BOOL, "TRUE");
        prototype.SetFunction(GridPathSolver);
        prototype.SetBehaviorFlags(SolverBehaviorFlags);
        // The mask has all its bits set, so the callback does its own filtering by message.
        prototype.SetBehaviorCallbackFct(GridPathSolverCallback, 0xFFFFFFFF, nullptr);
    });
}
