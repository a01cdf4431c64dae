#include "LogicsDeclarations.h"

#include "Array/ArrayAccessBlocks.h"
#include "Array/ArrayEditingBlocks.h"
#include "Array/ArrayFileBlocks.h"
#include "Array/ArraySearchBlocks.h"
#include "Loops/LoopIterators.h"
#include "Loops/LoopTimers.h"
#include "Loops/Progressions.h"
#include "OXDeclarationRegistry.h"
#include "Streaming/StreamingMemories.h"
#include "Streaming/StreamingSwitches.h"
#include "Strings/StringBlocks.h"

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
    // "Logics/Strings"
    DeclareCreateString,
    DeclareScanString,
    DeclareGetSubString,
    DeclareLoadString,
    DeclareReverseString,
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
