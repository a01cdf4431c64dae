// The library as a plug-in: its record, its declarations in registration
// order, and the parameter types it keeps in a context from its init
// callback to its exit callback.
#include <filesystem>
#include <string>
#include <vector>

#include "LogicsBlockGuids.h"
#include "LogicsBlockHarness.h"
#include "LogicsTypes.h"
#include "NuSharedLibrary.h"
#include "OXObjectDeclaration.h"

namespace {

using logicstest::LogicsTest;
namespace fs = std::filesystem;

// One expected row, filled by position. A row that stops after HasCallback takes the two defaults
// below, so a new field with a default belongs at the end. Version and BehaviorFlags share a type,
// so swapping them would compile and shift the values of the whole table unnoticed until the test
// runs.
struct DeclaredBlock
{
    const char* Name;
    // Serves two checks: the declaration at the same index must report it, and the loaded module
    // must be found by it. A change to a block's GUID therefore shows up in both suites.
    OXGUID Guid;
    const char* Category;
    uint32_t Version;
    // Compared as a whole word with the prototype's flags, not bit by bit, so one extra or missing
    // flag on a block fails its row.
    uint32_t BehaviorFlags;
    OX_CLASSID CompatibleClass;
    // Checked both ways: true demands a callback on the prototype, false demands a null one.
    // Giving a block its first callback means changing its row here as well.
    bool HasCallback;
    // Compared just for rows whose HasCallback is true; elsewhere the value has no effect. The
    // default stands for a block that leaves its mask with all bits set, while "Create String"
    // narrows it to 0x600 and has to state that in its row.
    uint32_t CallbackMask = 0xFFFFFFFF;
    // The exact value expected from the prototype's GetFlags(). Rows that don't name it expect 1.
    uint32_t PrototypeFlags = 1;
};

// Same value as the CallbackMask default. Positional initialisation can't skip a field, so a row
// that needs its own PrototypeFlags must write the mask out first, and this name makes clear that
// the mask is the ordinary one.
constexpr uint32_t AllMessages = 0xFFFFFFFF;
// Takes the place of the default 1 and isn't added to it: the test compares for equality, so a
// prototype with flags 4 passes and one with 1 | 4 = 5 fails. The interpolator rows write the same
// value as a plain 4.
constexpr uint32_t Obsolete = 4;

// In registration order.
const DeclaredBlock DeclaredBlocks[] = {
    { "Add Row", logicstest::AddRowGuid, "Logics/Array", 0x00010000, 0x6040000, 52, true },
    { "Change Value If", logicstest::ChangeValueIfGuid, "Logics/Array", 0x00010000, 0x4040000, 52, true },
    { "Clear Array", logicstest::ClearArrayGuid, "Logics/Array", 0x00010000, 0x40000, 52, false },
    { "Column Product", logicstest::ColumnProductGuid, "Logics/Array", 0x00010000, 0x8040000, 52, true },
    { "Column Sum", logicstest::ColumnSumGuid, "Logics/Array", 0x00010000, 0x8040000, 52, true },
    { "Column Transform", logicstest::ColumnTransformGuid, "Logics/Array", 0x00010000, 0x4040000, 52, true },
    { "Column Operation", logicstest::ColumnOperationGuid, "Logics/Array", 0x00010000, 0x4040000, 52, false },
    { "Create Group From Array", logicstest::CreateGroupFromArrayGuid, "Logics/Array", 0x00010000, 0x4040000, 52, true },
    { "Get Key Row", logicstest::GetKeyRowGuid, "Logics/Array", 0x00010000, 0xC040000, 52, true },
    { "Set Cell", logicstest::SetCellGuid, "Logics/Array", 0x00010000, 0x40200, 52, true },
    { "Get Cell", logicstest::GetCellGuid, "Logics/Array", 0x00010000, 0x40400, 52, true },
    { "Get Highest", logicstest::GetHighestGuid, "Logics/Array", 0x00010000, 0x8040000, 52, true },
    { "Get Lowest", logicstest::GetLowestGuid, "Logics/Array", 0x00010000, 0x8040000, 52, true },
    { "Get Nearest", logicstest::GetNearestGuid, "Logics/Array", 0x00010000, 0xC040000, 52, true },
    { "Get Row", logicstest::GetRowGuid, "Logics/Array", 0x00010000, 0x8040000, 52, true },
    { "Get Column Name", logicstest::GetColumnNameGuid, "Logics/Array", 0x00010000, 0x40000, 52, false },
    { "Iterator", logicstest::ArrayIteratorGuid, "Logics/Array", 0x00010000, 0x8040000, 52, true },
    { "Iterator If", logicstest::ArrayIteratorIfGuid, "Logics/Array", 0x00010000, 0xC040000, 52, true },
    { "Array Load", logicstest::ArrayLoadGuid, "Logics/Array", 0x00010000, 0x40000, 52, false },
    { "Remove Key Row", logicstest::RemoveKeyRowGuid, "Logics/Array", 0x00010000, 0x4040000, 52, true },
    { "Remove Row", logicstest::RemoveRowGuid, "Logics/Array", 0x00010000, 0x40000, 52, false },
    { "Remove Row If", logicstest::RemoveRowIfGuid, "Logics/Array", 0x00010000, 0x4040000, 52, true },
    { "Reverse Order", logicstest::ReverseOrderGuid, "Logics/Array", 0x00010000, 0x40000, 52, false },
    { "Row Search", logicstest::RowSearchGuid, "Logics/Array", 0x00010000, 0x4040000, 52, true },
    { "Test Cell", logicstest::TestCellGuid, "Logics/Array", 0x00010000, 0x4040000, 52, true },
    { "Set Key Row", logicstest::SetKeyRowGuid, "Logics/Array", 0x00010000, 0x4040000, 52, true },
    { "Set Row", logicstest::SetRowGuid, "Logics/Array", 0x00010000, 0x6040000, 52, true },
    { "Shuffle Order", logicstest::ShuffleOrderGuid, "Logics/Array", 0x00010000, 0x40000, 52, false },
    { "Sort Rows", logicstest::SortRowsGuid, "Logics/Array", 0x00010000, 0x40000, 52, false },
    { "Swap Rows", logicstest::SwapRowsGuid, "Logics/Array", 0x00010000, 0x40000, 52, false },
    { "Make Rows Unique", logicstest::MakeRowsUniqueGuid, "Logics/Array", 0x00010000, 0x40000, 52, false },
    { "Value Count", logicstest::ValueCountGuid, "Logics/Array", 0x00010000, 0x4040000, 52, true },
    { "Array Save", logicstest::ArraySaveGuid, "Logics/Array", 0x00010000, 0x40000, 52, false },
    { "Remove Column", logicstest::RemoveColumnGuid, "Logics/Array", 0x00010000, 0x40000, 52, false },
    { "Insert Column", logicstest::InsertColumnGuid, "Logics/Array", 0x00010000, 0x40000, 52, false },
    { "Move Row", logicstest::MoveRowGuid, "Logics/Array", 0x00010000, 0x40000, 52, false },
    { "Move Column", logicstest::MoveColumnGuid, "Logics/Array", 0x00010000, 0x40000, 52, false },
    { "Has Attribute", logicstest::HasAttributeGuid, "Logics/Attribute", 0x00010000, 0x8040000, 19, true },
    { "Objects With Attribute Iterator", logicstest::ObjectsWithAttributeIteratorGuid, "Logics/Attribute", 0x00010000, 0x8000000, 19, true },
    { "Remove Attribute", logicstest::RemoveAttributeGuid, "Logics/Attribute", 0x00010000, 0x40000, 19, false },
    { "Set Attribute", logicstest::SetAttributeGuid, "Logics/Attribute", 0x00010000, 0x4040000, 19, true },
    { "Has Attribute Obsolete", logicstest::HasAttributeObsoleteGuid, "Logics/Attribute", 0x00010000, 0x8000000, 19, true, AllMessages, Obsolete },
    { "Remove Attribute Obsolete", logicstest::RemoveAttributeObsoleteGuid, "Logics/Attribute", 0x00010000, 0, 19, false, AllMessages, Obsolete },
    { "Set Attribute Obsolete", logicstest::SetAttributeObsoleteGuid, "Logics/Attribute", 0x00010000, 0x4000000, 19, true, AllMessages, Obsolete },
    { "Create String", logicstest::CreateStringGuid, "Logics/Strings", 0x00020000, 0x40000200, 19, true, 0x600 },
    { "Scan String", logicstest::ScanStringGuid, "Logics/Strings", 0x00010000, 0x400, 19, false },
    { "Get SubString", logicstest::GetSubStringGuid, "Logics/Strings", 0x00010000, 0x0, 19, false },
    { "Load String", logicstest::LoadStringGuid, "Logics/Strings", 0x00010000, 0x0, 19, false },
    { "Reverse String", logicstest::ReverseStringGuid, "Logics/Strings", 0x00010000, 0x0, 19, false },
    { "Modify Component", logicstest::ModifyComponentGuid, "Logics/Calculator", 0x00010000, 0x4000200, 19, true, 3150, 1 },
    { "Calculator", logicstest::CalculatorGuid, "Logics/Calculator", 0x00020000, 0xC000600, 19, true },
    { "Get Component", logicstest::GetComponentGuid, "Logics/Calculator", 0x00010005, 0x8000200, 19, true },
    { "Get Delta Time", logicstest::GetDeltaTimeGuid, "Logics/Calculator", 0x00020000, 0, 19, true },
    { "Identity", logicstest::IdentityGuid, "Logics/Calculator", 0x00010000, 0x8000200, 19, true },
    { "Mini Calculator", logicstest::MiniCalculatorGuid, "Logics/Calculator", 0x00010000, 0, 19, false },
    { "Op", logicstest::OpGuid, "Logics/Calculator", 0x00020000, 0xC000020, 19, true },
    { "Per Second", logicstest::PerSecondGuid, "Logics/Calculator", 0x00010000, 0xC000400, 19, true },
    { "Random", logicstest::RandomGuid, "Logics/Calculator", 0x00010000, 0xC000400, 19, true },
    { "Set Component", logicstest::SetComponentGuid, "Logics/Calculator", 0x00020000, 0x4000400, 19, true },
    { "Threshold", logicstest::ThresholdGuid, "Logics/Calculator", 0x00010000, 0, 19, false },
    { "Variation", logicstest::VariationGuid, "Logics/Calculator", 0x00010000, 0x8000200, 19, true },
    { "Bezier Transform", logicstest::BezierTransformGuid, "Logics/Calculator", 0x00010000, 0x4000000, 19, true },
    { "Add Object To Group", logicstest::AddObjectToGroupGuid, "Logics/Groups", 0x00010000, 0, 19, false, AllMessages, Obsolete },
    { "Add To Group", logicstest::AddToGroupGuid, "Logics/Groups", 0x00010000, 0x40000, 19, false },
    { "Fill Group By Class", logicstest::FillGroupByClassGuid, "Logics/Groups", 0x00010000, 0x40000, 23, false },
    { "Group Operator", logicstest::GroupOperatorGuid, "Logics/Groups", 0x00010000, 0x4040200, 23, true },
    { "Group Clear", logicstest::GroupClearGuid, "Logics/Groups", 0x00010000, 0x40000, 23, false },
    { "Get Nearest In Group", logicstest::GetNearestInGroupGuid, "Logics/Groups", 0x00010000, 0, 19, false },
    { "Group Iterator", logicstest::GroupIteratorGuid, "Logics/Groups", 0x00010000, 0, 19, false },
    { "Is In Group", logicstest::IsInGroupGuid, "Logics/Groups", 0x00010000, 0, 19, false },
    { "Remove From Group", logicstest::RemoveFromGroupGuid, "Logics/Groups", 0x00010000, 0x40000, 19, false },
    { "Remove Object From Group", logicstest::RemoveObjectFromGroupGuid, "Logics/Groups", 0x00010000, 0, 19, false, AllMessages, Obsolete },
    { "Bezier Interpolator", logicstest::BezierInterpolatorGuid, "Logics/Interpolator", 0x00010000, 0, 19, false, AllMessages, 4 },
    { "Interpolator HSV Color", logicstest::InterpolatorHsvColorGuid, "Logics/Interpolator", 0x00010000, 0, 19, false, AllMessages, 4 },
    { "Interpolator Color", logicstest::InterpolatorColorGuid, "Logics/Interpolator", 0x00010000, 0, 19, false, AllMessages, 4 },
    { "Interpolator Float", logicstest::InterpolatorFloatGuid, "Logics/Interpolator", 0x00010000, 0, 19, false, AllMessages, 4 },
    { "Interpolator Int", logicstest::InterpolatorIntGuid, "Logics/Interpolator", 0x00010000, 0, 19, false, AllMessages, 4 },
    { "Interpolator Matrix", logicstest::InterpolatorMatrixGuid, "Logics/Interpolator", 0x00010000, 0, 19, false, AllMessages, 4 },
    { "Interpolator Object Orientation", logicstest::InterpolatorObjectOrientationGuid, "Logics/Interpolator", 0x00010000, 0, 19, true },
    { "Interpolator Vector", logicstest::InterpolatorVectorGuid, "Logics/Interpolator", 0x00010000, 0, 19, false, AllMessages, 4 },
    { "Interpolator", logicstest::InterpolatorGuid, "Logics/Interpolator", 0x00010000, 0x4000400, 19, true },
    { "Time Bezier Interpolator", logicstest::TimeBezierInterpolatorGuid, "Logics/Interpolator", 0x00010000, 0, 19, false, AllMessages, 4 },
    { "Bezier Progression", logicstest::BezierProgressionGuid, "Logics/Loops", 0x00010005, 0, 19, true },
    { "Counter", logicstest::CounterGuid, "Logics/Loops", 0x00020000, 0, 19, true },
    { "IBCQ", logicstest::IbcqGuid, "Logics/Loops", 0x00010000, 0, 19, false },
    { "Linear Progression", logicstest::LinearProgressionGuid, "Logics/Loops", 0x00010005, 0, 19, true },
    { "Noise Progression", logicstest::NoiseProgressionGuid, "Logics/Loops", 0x00010005, 0, 19, true },
    { "Timer", logicstest::TimerGuid, "Logics/Loops", 0x00010005, 0, 19, true },
    { "Delayer", logicstest::DelayerGuid, "Logics/Loops", 0x00020000, 0, 19, false },
    { "While", logicstest::WhileGuid, "Logics/Loops", 0x00010000, 0, 19, false },
    { "Hierarchy Parser", logicstest::HierarchyParserGuid, "Logics/Loops", 0x00010000, 0x40000, 33, false },
    { "Chrono", logicstest::ChronoGuid, "Logics/Loops", 0x00010000, 0, 19, false },
    { "Collection Iterator", logicstest::CollectionIteratorGuid, "Logics/Loops", 0x00010000, 0, 19, false },
    { "Broadcast Message", logicstest::BroadcastMessageGuid, "Logics/Message", 0x00020000, 0x50200, 19, false },
    { "Check For Message", logicstest::CheckForMessageGuid, "Logics/Message", 0x00010000, 0x20000, 19, true },
    { "Get Message Data", logicstest::GetMessageDataGuid, "Logics/Message", 0x00010000, 0x3060400, 19, true },
    { "Send Message", logicstest::SendMessageGuid, "Logics/Message", 0x00010000, 0x50200, 19, false },
    { "Send Message To Group", logicstest::SendMessageToGroupGuid, "Logics/Message", 0x00020000, 0x50200, 19, false },
    { "Switch On Message", logicstest::SwitchOnMessageGuid, "Logics/Message", 0x00010000, 0x4020100, 19, true },
    { "Wait Message", logicstest::WaitMessageGuid, "Logics/Message", 0x00010000, 0x60000, 19, false },
    { "All But One", logicstest::AllButOneGuid, "Logics/Streaming", 0x00010000, 0x2000080, 19, true },
    { "Binary Memory", logicstest::BinaryMemoryGuid, "Logics/Streaming", 0x00010000, 0, 19, false },
    { "Binary Switch", logicstest::BinarySwitchGuid, "Logics/Streaming", 0x00010000, 0, 19, false },
    { "Bool Event", logicstest::BoolEventGuid, "Logics/Streaming", 0x00010000, 0, 19, false },
    { "FIFO", logicstest::FifoGuid, "Logics/Streaming", 0x00010000, 0x2000080, 19, true },
    { "LIFO", logicstest::LifoGuid, "Logics/Streaming", 0x00010000, 0x2000080, 19, true },
    { "One At A Time", logicstest::OneAtATimeGuid, "Logics/Streaming", 0x00010000, 0x2000080, 19, true },
    { "Parameter Selector", logicstest::ParameterSelectorGuid, "Logics/Streaming", 0x00010000, 0x4000480, 19, true },
    { "Priority", logicstest::PriorityGuid, "Logics/Streaming", 0x00010000, 0x2000080, 19, true },
    { "Random Switch", logicstest::RandomSwitchGuid, "Logics/Streaming", 0x00010000, 0x4000100, 19, true },
    { "Sequencer", logicstest::SequencerGuid, "Logics/Streaming", 0x00020000, 0x100, 19, true },
    { "Specific Bool Event", logicstest::SpecificBoolEventGuid, "Logics/Streaming", 0x00010000, 0, 19, true },
    { "Stop & Go", logicstest::StopAndGoGuid, "Logics/Streaming", 0x00010000, 0, 19, false },
    { "Streaming Event", logicstest::StreamingEventGuid, "Logics/Streaming", 0x00020000, 0x2000080, 19, true },
    { "Switch On Parameter", logicstest::SwitchOnParameterGuid, "Logics/Streaming", 0x00010000, 0x4000300, 19, true },
    { "Keep Active", logicstest::KeepActiveGuid, "Logics/Streaming", 0x00010000, 0x2000080, 19, true },
    { "Nop", logicstest::NopGuid, "Logics/Streaming", 0x00010000, 0x180, 19, false },
    { "Trigger Event", logicstest::TriggerEventGuid, "Logics/Streaming", 0x00000005, 0, 19, true },
    { "Enter Critical Section", logicstest::EnterCriticalSectionGuid, "Logics/Synchro", 0x00010000, 0x40000, 19, false },
    { "Leave Critical Section", logicstest::LeaveCriticalSectionGuid, "Logics/Synchro", 0x00010000, 0x40000, 19, false },
    { "Rendezvous", logicstest::RendezvousGuid, "Logics/Synchro", 0x00010000, 0x40000, 19, false },
    { "Wait For All", logicstest::WaitForAllGuid, "Logics/Synchro", 0x00010000, 0x80, 19, false },
    { "Is In View Frustum", logicstest::IsInViewFrustumGuid, "Logics/Test", 0x00030000, 0, 19, false },
    { "Object Between", logicstest::ObjectBetweenGuid, "Logics/Test", 0x00010000, 0, 19, false },
    { "Proximity", logicstest::ProximityGuid, "Logics/Test", 0x00010000, 0x2000000, 19, true },
    { "Ray Intersection", logicstest::RayIntersectionGuid, "Logics/Test", 0x00010000, 0x40000, 19, false },
    { "Ray Box Intersection", logicstest::RayBoxIntersectionGuid, "Logics/Test", 0x00010000, 0x40000, 19, false },
    { "Test", logicstest::TestGuid, "Logics/Test", 0x00010000, 0x4000200, 19, true },
};

// A parameter type the library registers, with the GUID that serves as its key in the lookups. The
// same rows are used to see the types present after loading and gone after unloading.
struct LibraryType
{
    const char* Name;
    OXGUID Guid;
    // Inverted against the manager's answer: true expects IsParameterTypeToBeShown to give 0,
    // false expects 1.
    bool Hidden;
};

// Order doesn't matter here, unlike in DeclaredBlocks, since the tests look types up by GUID. The
// seven settings types share their first GUID word and differ just in the last digit of the
// second, 0x574D1DC0 to 0x574D1DC6, so a slip in one digit names a neighbouring type.
const LibraryType LibraryTypes[] = {
    { "Intersection Precision Level", OXGUID(0x6CF55733, 0x5AF72DAE), false },
    { "Rectangle Mode", OXGUID(0x5A6A3BD9, 0x07E2797D), true },
    { "Proximity", OXGUID(0x7FFF5699, 0x7571336D), true },
    { "Modify 2DVector Settings", OXGUID(0x741F6152, 0x574D1DC0), true },
    { "Modify Box Settings", OXGUID(0x741F6152, 0x574D1DC1), true },
    { "Modify Color Settings", OXGUID(0x741F6152, 0x574D1DC2), true },
    { "Modify EulerAngles Settings", OXGUID(0x741F6152, 0x574D1DC3), true },
    { "Modify Quaternion Settings", OXGUID(0x741F6152, 0x574D1DC4), true },
    { "Modify Rect Settings", OXGUID(0x741F6152, 0x574D1DC5), true },
    { "Modify Vector Settings", OXGUID(0x741F6152, 0x574D1DC6), true },
};

// Spoils the record through the first pointer, then asks again. The second call must return the
// same address with the description restored, which shows that the fields are written on each call
// and not once. Index 7 lies beyond the count of 1, so the index plays no part in the answer.
TEST(LogicsPluginInfoTest, EveryIndexGivesTheOneRecordFilledAgain)
{
    OXPluginInfo* first = GetLogicsPluginInfo(0);
    first->Description = "changed";
    OXPluginInfo* other = GetLogicsPluginInfo(7);
    // Fatal, because with two separate records the untouched description below would pass without
    // showing any refilling.
    ASSERT_EQ(first, other);
    EXPECT_EQ(GetLogicsPluginInfoCount(), 1);
    EXPECT_EQ(other->Guid, OXGUID(0x6F1369C8, 0x0F561B89));
    EXPECT_STREQ(other->Extension.CStr(), "");
    EXPECT_STREQ(other->Description.CStr(), "Logic building blocks");
    EXPECT_STREQ(other->Author.CStr(), "Lumivore");
    EXPECT_STREQ(other->Summary.CStr(), "Logics");
    EXPECT_EQ(other->Version, 1u);
    EXPECT_EQ(other->Type, OX_PLUGIN_BUILDINGBLOCKS);
    // Just their presence is checked here. What the callbacks do is seen in the later tests,
    // through LogicsInit on a second context and through the unloading of the module.
    EXPECT_NE(other->InitFunction, nullptr);
    EXPECT_NE(other->ExitFunction, nullptr);
}

// Calls the registration function directly with a local array, so neither a plug-in manager nor a
// context is involved. Row and declaration are matched by index alone: a block registered at
// another place makes the rows from there on fail, not just its own.
TEST(LogicsDeclarationListTest, DeclaresTheBlocksInRegistrationOrderWithTheirFields)
{
    XArray<OXObjectDeclaration*> declarations;
    RegisterLogicsDeclarations(&declarations);
    // Must stop the test on a mismatch, as the loop runs to the size of the registered list and
    // would read past the end of DeclaredBlocks if that were longer. The cast matches the int that
    // Size() returns with the unsigned result of std::size.
    ASSERT_EQ(declarations.Size(), static_cast<int>(std::size(DeclaredBlocks)));
    for (int index = 0; index < declarations.Size(); ++index) {
        const DeclaredBlock& expected = DeclaredBlocks[index];
        OXObjectDeclaration* declaration = declarations[index];
        // The checks below are the same lines for all blocks, so this puts the block's name into
        // any failure message of the pass.
        SCOPED_TRACE(expected.Name);
        EXPECT_STREQ(declaration->GetName(), expected.Name);
        // The GUID is the key by which the module tests find the block again, so this row and the
        // lookup there must agree.
        EXPECT_EQ(declaration->GetGuid(), expected.Guid);
        EXPECT_STREQ(declaration->GetCategory(), expected.Category);
        EXPECT_EQ(declaration->GetType(), OX_PLUGIN_BUILDINGBLOCKS);
        EXPECT_EQ(declaration->GetVersion(), expected.Version);
        EXPECT_EQ(declaration->GetCompatibleClassId(), expected.CompatibleClass);
        EXPECT_EQ(declaration->GetAuthorGuid(), OXGUID(0x4C554D49, 0x564F5245));
        EXPECT_STREQ(declaration->GetAuthorName(), "Lumivore");
        // Requires that a description exists but doesn't pin its wording, so the text can be
        // edited without touching the table.
        EXPECT_NE(declaration->GetDescription(), nullptr);
        EXPECT_EQ(declaration->GetManagerNeededCount(), 0);

        // Starts as null so that a creation function which returns OX_OK without writing its
        // result is caught by the second assertion. Both assertions are fatal because the checks
        // after them go through the pointer.
        OXBehaviorPrototype* prototype = nullptr;
        ASSERT_EQ(declaration->GetCreationFunction()(&prototype), OX_OK);
        ASSERT_NE(prototype, nullptr);
        // The name is held twice, in the declaration and in the prototype, and both must match the
        // row. Renaming a block in one place alone fails here or in the check above.
        EXPECT_STREQ(prototype->GetName(), expected.Name);
        EXPECT_EQ(prototype->GetFlags(), expected.PrototypeFlags);
        EXPECT_EQ(prototype->GetBehaviorFlags(), expected.BehaviorFlags);
        // The block function must exist for each row, whereas the callback is optional and follows
        // HasCallback.
        EXPECT_NE(prototype->GetFunction(), nullptr);
        EXPECT_EQ(prototype->GetBehaviorCallbackFct() != nullptr, expected.HasCallback);
        // A block without a callback may carry any mask, so its row needs no value for it.
        if (expected.HasCallback) {
            EXPECT_EQ(prototype->GetBehaviorCallbackMask(), expected.CallbackMask);
        }
        // The test owns what it was given: the prototype made by the creation function and the
        // declarations put in the list. Both go at the end of the pass, which leaves dangling
        // pointers in the array, so nothing may read an earlier element afterwards.
        delete prototype;
        delete declaration;
    }
}

// Adds nothing to the harness fixture; it gives these tests a suite name of their own, which
// TEST_F takes from the class. The tests use the inherited context and never call LogicsInit on
// it, so the library's types must be registered there by the time a test body starts.
class LogicsTypesTest : public LogicsTest
{
};

// Goes through the table for presence, name and visibility, then samples what the table can't
// express: one flags type, one enum type, and the conversion of an enum's text to its number.
TEST_F(LogicsTypesTest, TheTenTypesAreRegisteredAndAllButOneHidden)
{
    OXParameterManager* types = context->GetParameterManager();
    for (const LibraryType& type : LibraryTypes) {
        SCOPED_TRACE(type.Name);
        // An unknown GUID gives a negative type, so zero counts as a valid index. Fatal, since
        // name and visibility mean nothing for a type that isn't there.
        ASSERT_GE(types->ParameterGuidToType(type.Guid), 0);
        EXPECT_STREQ(types->ParameterGuidToName(type.Guid), type.Name);
        EXPECT_EQ(types->IsParameterTypeToBeShown(type.Guid), type.Hidden ? 0 : 1);
    }
    OXParameterTypeDesc* proximity = types->GetParameterTypeDescription(OXGUID(0x7FFF5699, 0x7571336D));
    // Tests a single bit of TypeFlags, so other bits may be set alongside it. The same holds for
    // the enum bit below.
    EXPECT_TRUE(proximity->TypeFlags & OX_PTYPE_ISFLAGS);
    OXParameterTypeDesc* precision = types->GetParameterTypeDescription(OXGUID(0x6CF55733, 0x5AF72DAE));
    EXPECT_TRUE(precision->TypeFlags & OX_PTYPE_ISENUM);
    // This type is one of the hidden ones, so the step also shows that hiding doesn't prevent a
    // parameter from being created with it.
    OXParameterLocal* mode = context->CreateOXParameterLocal("mode", OXGUID(0x5A6A3BD9, 0x07E2797D));
    ASSERT_NE(mode, nullptr);
    // The text must be spelled as the enum registered it, slash included. It is stored as the
    // number behind the name, read back below as 3.
    mode->SetStringValue("Center/HalfSizes");
    // Begins at 0, which differs from the expected 3, so a GetValue that writes nothing can't
    // pass.
    int value = 0;
    mode->GetValue(&value);
    EXPECT_EQ(value, 3);
}

// Shows that the two halves of LogicsInit behave differently when a GUID is already taken.
// Registering leaves the existing type with its name, but hiding goes by GUID and doesn't ask
// whose type it is, so the foreign enum ends up hidden too.
TEST_F(LogicsTypesTest, ARegistrationTakenBeforeHidesTheTypeRegisteredFirst)
{
    // A second context sees a GUID of the library taken by another type.
    OXContext* other = nullptr;
    // A context of its own, because the test replaces a type in it and the fixture's context
    // should keep the library's.
    ASSERT_EQ(OXCreateContext(&other, nullptr, 0, 0), OX_OK);
    OXParameterManager* types = other->GetParameterManager();
    // The GUID has to be freed before another type can take it. That this returns OX_OK also shows
    // the new context already had the library's type, without a call to LogicsInit from here.
    ASSERT_EQ(types->UnRegisterParameterType(OXGUID(0x7FFF5699, 0x7571336D)), OX_OK);
    ASSERT_EQ(types->RegisterNewEnum(OXGUID(0x7FFF5699, 0x7571336D), "Someone Else's", "A=1"), OX_OK);
    // Runs the init callback by hand on a context where the other library types are still
    // registered, so it has to cope with finding its GUIDs in use.
    LogicsInit(other);
    EXPECT_STREQ(types->ParameterGuidToName(OXGUID(0x7FFF5699, 0x7571336D)), "Someone Else's");
    EXPECT_EQ(types->IsParameterTypeToBeShown(OXGUID(0x7FFF5699, 0x7571336D)), 0);
    // The fixture knows nothing of this context, so the test that created it must close it.
    OXCloseContext(other);
}

// The module itself, found in the build tree's "BuildingBlocks" folder.
class LogicsModuleTest : public ::testing::Test
{
protected:
    // The order matters: the engine is started first, then the folder of the module is parsed, and
    // the context comes last. The tests find the library's types in that context without calling
    // LogicsInit themselves, so the module has to be loaded before the context is created.
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        plugins = OXGetPluginManager();
        // The folder holds the other block libraries too.
        ASSERT_GE(plugins->ParsePlugins(fs::path(LOGICS_PLUGIN_PATH).parent_path().c_str()), 1);
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    }

    // Searches by the GUID from the plug-in record rather than by position, since other libraries
    // in the folder make the index unpredictable. The result can be null, and both callers assert
    // on it before use.
    const OXPluginEntry* LogicsEntry() const
    {
        return plugins->FindComponent(OXGUID(0x6F1369C8, 0x0F561B89), OX_PLUGIN_BUILDINGBLOCKS);
    }
    // Undoes SetUp in reverse: the context is closed while the engine is still running, and the
    // engine is shut down after it. This also runs after the test that has already unloaded the
    // module.
    void TearDown() override
    {
        OXCloseContext(context);
        OXShutdown();
    }

    // Obtained from the engine in SetUp and not deleted here. It is valid between OXStartUp and
    // OXShutdown.
    OXPluginManager* plugins = nullptr;
    OXContext* context = nullptr;
};

// Repeats part of the declaration test through the real loading path: the same table, but reached
// through the plug-in manager and the global GUID lookup. Registration order isn't checked again,
// just the number of GUIDs and that each can be resolved.
TEST_F(LogicsModuleTest, IsABuildingBlockLibraryWhoseBlocksAreFoundByGuid)
{
    const OXPluginEntry* entry = LogicsEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Active, 1);
    // A pointer to a list, not a list, so it must be checked before its size is read.
    ASSERT_NE(entry->DeclarationGuids, nullptr);
    EXPECT_EQ(entry->DeclarationGuids->Size(), static_cast<int>(std::size(DeclaredBlocks)));
    for (const DeclaredBlock& block : DeclaredBlocks) {
        OXObjectDeclaration* declaration = OXGetObjectDeclarationFromGuid(block.Guid);
        ASSERT_NE(declaration, nullptr) << block.Name;
        // Other block libraries are loaded as well, so finding some declaration isn't enough. The
        // name shows that the GUID leads to this library's block and not to another one's.
        EXPECT_STREQ(declaration->GetName(), block.Name);
        EXPECT_NE(OXGetPrototypeFromGuid(block.Guid), nullptr) << block.Name;
    }
}

// Compares the state before and after unloading: the types, a parameter that uses one of them, and
// a block declaration. Nothing here calls the exit function directly; it has to run as part of
// UnLoadPluginDll.
TEST_F(LogicsModuleTest, UnloadingRunsTheExitCallbackThatTakesTheTypesAway)
{
    OXParameterManager* types = context->GetParameterManager();
    // Made before the unloading on purpose, to have a live parameter whose type then disappears.
    // The GUID is that of "Modify Vector Settings", the last row of LibraryTypes.
    OXParameterLocal* settings = context->CreateOXParameterLocal("settings", OXGUID(0x741F6152, 0x574D1DC6));
    ASSERT_NE(settings, nullptr);
    // Without this check the negative results after unloading would also appear if the types had
    // never been registered.
    for (const LibraryType& type : LibraryTypes)
        ASSERT_GE(types->ParameterGuidToType(type.Guid), 0) << type.Name;

    const OXPluginEntry* entry = LogicsEntry();
    ASSERT_NE(entry, nullptr);
    // The entry supplies the index of its module and isn't read again afterwards, so the test
    // doesn't depend on the entry outliving the unloading.
    ASSERT_EQ(plugins->UnLoadPluginDll(entry->DllIndex), OX_OK);
    for (const LibraryType& type : LibraryTypes)
        EXPECT_LT(types->ParameterGuidToType(type.Guid), 0) << type.Name;
    // The parameter object outlives its type: it can still be asked, and reports -1 instead of the
    // index of a type that no longer exists.
    EXPECT_EQ(settings->GetType(), -1);
    // Unloading must withdraw the declarations too. The first row, "Add Row", is taken as a sample
    // for the table.
    EXPECT_EQ(OXGetObjectDeclarationFromGuid(DeclaredBlocks[0].Guid), nullptr);
}

} // namespace
