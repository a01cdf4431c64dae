#include "LogicsDeclarations.h"

#include "Calculator/CalculatorBlock.h"
#include "Calculator/ComponentBlocks.h"
#include "Calculator/OperationBlocks.h"
#include "Calculator/TimeAndRandomBlocks.h"
#include "Interpolator/CurveBlocks.h"
#include "Interpolator/Interpolators.h"
#include "Loops/LoopIterators.h"
#include "Loops/LoopTimers.h"
#include "Loops/Progressions.h"
#include "OXDeclarationRegistry.h"
#include "Streaming/StreamingMemories.h"
#include "Streaming/StreamingSwitches.h"

namespace {

// Categories come in this order: "Logics/Array", "Logics/Attribute",
// "Logics/Strings", "Logics/Calculator", "Logics/Groups",
// "Logics/Interpolator", "Logics/Loops", "Logics/Message",
// "Logics/Streaming", "Logics/Synchro", "Logics/Test". A category's blocks
// take their places in its line.
const LogicsDeclarationFunction RegistrationOrder[] = {
    // "Logics/Calculator"
    DeclareModifyComponent,
    DeclareCalculator,
    DeclareGetComponent,
    DeclareGetDeltaTime,
    DeclareIdentity,
    DeclareMiniCalculator,
    DeclareOp,
    DeclarePerSecond,
    DeclareRandom,
    DeclareSetComponent,
    DeclareThreshold,
    DeclareVariation,
    DeclareBezierTransform,
    // "Logics/Interpolator"
    DeclareBezierInterpolator,
    DeclareInterpolatorHsvColor,
    DeclareInterpolatorColor,
    DeclareInterpolatorFloat,
    DeclareInterpolatorInt,
    DeclareInterpolatorMatrix,
    DeclareInterpolatorObjectOrientation,
    DeclareInterpolatorVector,
    DeclareInterpolator,
    DeclareTimeBezierInterpolator,
    // "Logics/Loops"
    DeclareBezierProgression,
    DeclareCounter,
    DeclareIBCQ,
    DeclareLinearProgression,
    DeclareNoiseProgression,
    DeclareTimer,
    DeclareDelayer,
    DeclareWhile,
    DeclareHierarchyParser,
    DeclareChrono,
    DeclareCollectionIterator,
    // "Logics/Streaming"
    DeclareAllButOne,
    DeclareBinaryMemory,
    DeclareBinarySwitch,
    DeclareBoolEvent,
    DeclareFifo,
    DeclareLifo,
    DeclareOneAtATime,
    DeclareParameterSelector,
    DeclarePriority,
    DeclareRandomSwitch,
    DeclareSequencer,
    DeclareSpecificBoolEvent,
    DeclareStopAndGo,
    DeclareStreamingEvent,
    DeclareSwitchOnParameter,
    DeclareKeepActive,
    DeclareNop,
    DeclareTriggerEvent,
};

} // namespace

void RegisterLogicsDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    if (!declarations)
        return;
    for (LogicsDeclarationFunction declare : RegistrationOrder)
        OXStoreDeclaration(declarations, declare());
}
