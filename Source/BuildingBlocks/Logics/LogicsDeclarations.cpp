#include "LogicsDeclarations.h"

#include "Array/ArrayAccessBlocks.h"
#include "Array/ArrayEditingBlocks.h"
#include "Array/ArrayFileBlocks.h"
#include "Array/ArraySearchBlocks.h"
#include "Attribute/AttributeBlocks.h"
#include "Calculator/CalculatorBlock.h"
#include "Calculator/ComponentBlocks.h"
#include "Calculator/OperationBlocks.h"
#include "Calculator/TimeAndRandomBlocks.h"
#include "Groups/GroupBlocks.h"
#include "Interpolator/CurveBlocks.h"
#include "Interpolator/Interpolators.h"
#include "Loops/LoopIterators.h"
#include "Loops/LoopTimers.h"
#include "Loops/Progressions.h"
#include "Message/MessageBlocks.h"
#include "OXDeclarationRegistry.h"
#include "Streaming/StreamingMemories.h"
#include "Streaming/StreamingSwitches.h"
#include "Strings/StringBlocks.h"
#include "Synchro/SynchroBlocks.h"
#include "Test/RayBlocks.h"
#include "Test/TestBlocks.h"

namespace {

// Categories come in this order: "Logics/Array", "Logics/Attribute",
// "Logics/Strings", "Logics/Calculator", "Logics/Groups",
// "Logics/Interpolator", "Logics/Loops", "Logics/Message",
// "Logics/Streaming", "Logics/Synchro", "Logics/Test". A category's blocks
// take their places in its line.
const LogicsDeclarationFunction RegistrationOrder[] = {
    // "Logics/Array"
    DeclareAddRow,
    DeclareChangeValueIf,
    DeclareClearArray,
    DeclareColumnProduct,
    DeclareColumnSum,
    DeclareColumnTransform,
    DeclareColumnOperation,
    DeclareCreateGroupFromArray,
    DeclareGetKeyRow,
    DeclareSetCell,
    DeclareGetCell,
    DeclareGetHighest,
    DeclareGetLowest,
    DeclareGetNearest,
    DeclareGetRow,
    DeclareGetColumnName,
    DeclareArrayIterator,
    DeclareArrayIteratorIf,
    DeclareArrayLoad,
    DeclareRemoveKeyRow,
    DeclareRemoveRow,
    DeclareRemoveRowIf,
    DeclareReverseOrder,
    DeclareRowSearch,
    DeclareTestCell,
    DeclareSetKeyRow,
    DeclareSetRow,
    DeclareShuffleOrder,
    DeclareSortRows,
    DeclareSwapRows,
    DeclareMakeRowsUnique,
    DeclareValueCount,
    DeclareArraySave,
    DeclareRemoveColumn,
    DeclareInsertColumn,
    DeclareMoveRow,
    DeclareMoveColumn,
    // "Logics/Attribute"
    DeclareHasAttribute,
    DeclareObjectsWithAttributeIterator,
    DeclareRemoveAttribute,
    DeclareSetAttribute,
    DeclareHasAttributeObsolete,
    DeclareRemoveAttributeObsolete,
    DeclareSetAttributeObsolete,
    // "Logics/Strings"
    DeclareCreateString,
    DeclareScanString,
    DeclareGetSubString,
    DeclareLoadString,
    DeclareReverseString,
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
    // "Logics/Groups"
    DeclareAddObjectToGroup,
    DeclareAddToGroup,
    DeclareFillGroupByClass,
    DeclareGroupOperator,
    DeclareGroupClear,
    DeclareGetNearestInGroup,
    DeclareGroupIterator,
    DeclareIsInGroup,
    DeclareRemoveFromGroup,
    DeclareRemoveObjectFromGroup,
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
    // "Logics/Message"
    DeclareBroadcastMessage,
    DeclareCheckForMessage,
    DeclareGetMessageData,
    DeclareSendMessage,
    DeclareSendMessageToGroup,
    DeclareSwitchOnMessage,
    DeclareWaitMessage,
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
    // "Logics/Synchro"
    DeclareEnterCriticalSection,
    DeclareLeaveCriticalSection,
    DeclareRendezvous,
    DeclareWaitForAll,
    // "Logics/Test"
    DeclareIsInViewFrustum,
    DeclareObjectBetween,
    DeclareProximity,
    DeclareRayIntersection,
    DeclareRayBoxIntersection,
    DeclareTest,
};

} // namespace

void RegisterLogicsDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    if (!declarations)
        return;
    for (LogicsDeclarationFunction declare : RegistrationOrder)
        OXStoreDeclaration(declarations, declare());
}
