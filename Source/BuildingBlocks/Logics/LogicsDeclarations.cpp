/*
 * Holds the table of the library's blocks, one row per block, and hands it over for registration
 * through a single function. A row gives, by position, the name, description, category, GUID,
 * compatible class, version and the function that makes the prototype. The creation functions come
 * from the included block headers and are only named here, not called. The category texts are
 * constants shared by the rows of a category, so a category is renamed in one place. Adding a
 * block takes its header, if not yet included, and a row under the right category.
 */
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
#include "PluginInfoRecord.h"
#include "Streaming/StreamingMemories.h"
#include "Streaming/StreamingSwitches.h"
#include "Strings/StringBlocks.h"
#include "Synchro/SynchroBlocks.h"
#include "Test/RayBlocks.h"
#include "Test/TestBlocks.h"

namespace {

// Rows under this text are the only ones whose compatible class is OXCID_DATAARRAY, so a new array
// block needs that class and not the OXCID_BEOBJECT found in most other rows. Take care when
// copying a row, because some GUIDs here are close: "Get Row" has 0x33B77F41, 0x07B95C45 and "Get
// Column Name" has 0x33B7FF41, 0x07B95C44, one digit apart in each word. The constant points to a
// string literal, which lives as long as the module is loaded, so the rows can hold the bare
// pointer without owning it.
constexpr const char* ArrayCategory = "Logics/Array";
// Second among these constants but third among the categories of the table, after
// "Logics/Attribute": the order of the constants has no effect, only the order of the rows counts.
// "Create String" takes its version from CreateStringVersion, while the other rows of the category
// use BlockDefaultVersion, so a change of the default leaves that block as it is. The creation
// function is named Create plus the block's name, which is why "Create String" has the doubled
// CreateCreateStringPrototype; dropping one Create would name a function of another spelling.
constexpr const char* StringsCategory = "Logics/Strings";
// Versions differ most in this category: "Calculator", "Op" and "Set Component" give 0x00020000,
// "Get Component" gives 0x00010005, "Get Delta Time" uses DeltaTimeFloatVersion and the others
// BlockDefaultVersion. Check the version of a row copied from here before keeping it. The
// description of "Calculator" is written as two literals that the compiler joins; the space at the
// end of the first keeps "second, b" from becoming "second,b". That text also tells users how
// letters map to parameters: a is the second input parameter and b the third, so it has to change
// together with the block's parameter order.
constexpr const char* CalculatorCategory = "Logics/Calculator";
// Eight of these rows take their creation function from Interpolators.h; the two Bezier ones,
// "Bezier Interpolator" and "Time Bezier Interpolator", do not. Those eight functions share one
// signature, so the compiler accepts a row naming the wrong one: "Interpolator Float" with
// CreateInterpolatorIntPrototype would build and give the integer block under the float block's
// GUID. Five GUIDs form a series that repeats one word twice, from 0x17171700 for Float through
// Int, Vector and Color to 0x17171704 for Object Orientation. The series does not follow the order
// of the rows, and "Interpolator Matrix" is outside it.
constexpr const char* InterpolatorCategory = "Logics/Interpolator";
// Covers loops over time, steps or conditions and two object walks; iterators over arrays, groups
// and attributes sit in their own categories instead. "Hierarchy Parser" is the only row of the
// table with OXCID_3DENTITY, as it starts from an entity and goes through its descendants. The
// three progressions share ProgressionTimeVersion, so raising it affects "Bezier Progression",
// "Linear Progression" and "Noise Progression" together. "Counter" and "Timer" have version
// constants of their own, and "Delayer" writes 0x00020000 in its row. Pin and parameter names
// inside descriptions, such as "Count", need escaped quotes.
constexpr const char* LoopsCategory = "Logics/Loops";
// "Trigger Event" has version 0x00000005, which is smaller than the 0x00010000 that
// LogicsDeclaration.h uses as its default, so a comparison of versions puts it below blocks with
// that default. "Sequencer" and "Streaming Event" give 0x00020000 and the others
// BlockDefaultVersion. The GUID of "Specific Bool Event", 0xE5F22514, 0x12DFFFEE, is one digit per
// word away from that of "IBCQ" in "Logics/Loops", 0xF5F22514, 0x123FFFEE, so search the whole
// table, not only this category, before giving a block a GUID. The description of "Priority" is
// joined from two literals, and the space ending the first is part of the text.
constexpr const char* StreamingCategory = "Logics/Streaming";
// Three blocks come in two forms: "Has Attribute", "Remove Attribute" and "Set Attribute" work on
// the target, while the rows ending in "Obsolete" are described as working on an object. Each form
// has its own GUID and its own creation function, so one cannot stand in for the other, and saved
// data naming a GUID finds only the form it names. "Objects With Attribute Iterator" has no second
// form. The version and compatible class are the same in both forms, BlockDefaultVersion and
// OXCID_BEOBJECT, which leaves the name, the GUID and the function to tell the rows apart.
constexpr const char* AttributeCategory = "Logics/Attribute";
// The compatible class depends on what the block acts on. "Fill Group By Class", "Group Operator"
// and "Group Clear" change the group that owns them and use OXCID_GROUP; the other rows deal with
// a group from outside and use OXCID_BEOBJECT. Names come in near pairs that differ in what is
// added or removed: "Add To Group" and "Remove From Group" move the target, "Add Object To Group"
// and "Remove Object From Group" an object given to the block. Their creation functions differ by
// the same word, so match the name, description and function when editing one of these rows.
constexpr const char* GroupsCategory = "Logics/Groups";
// "Get Message Data" and "Wait Message" have GUIDs that differ in one digit of each word:
// 0x45875FEE, 0x45875FDD against 0x4587FFEE, 0x4587FFDD. Compare both words in full when looking
// one up. "Broadcast Message" gives 0x00020000 as its version and "Send Message To Group" uses
// GroupSenderVersion; the remaining rows share BlockDefaultVersion. The three senders differ in
// whom they reach: one object, a group with its members, or every behavioural object of a class.
// "Check For Message" and "Get Message Data" are described as looking at messages of the last
// frame, whereas "Wait Message" waits for one to arrive.
constexpr const char* MessageCategory = "Logics/Message";
// The rows of this category agree in class and version, OXCID_BEOBJECT and BlockDefaultVersion, so
// only the texts, the GUID and the creation function change from one to the next. "Enter Critical
// Section" and "Leave Critical Section" belong together: the first waits until the target holds
// the section and the second gives it back, so a change to how the target is recorded as holder
// concerns both. "Rendezvous" and "Wait For All" both wait for a full set, but the first counts
// objects that arrive and the second the block's own inputs.
constexpr const char* SynchroCategory = "Logics/Synchro";
// Stands last here and in the table. The block called simply "Test" shares its name with the end
// of this text, but the two are separate: renaming the category does not rename the block. Its
// function CreateTestPrototype is easily mistaken for CreateTestCellPrototype, which belongs to an
// array block. "Ray Intersection" and "Ray Box Intersection" have similar GUIDs, starting
// 0x671E4A87 and 0x671E5A87, and differ in what the ray meets: the scene's geometry or the boxes
// of a group's members. "Is In View Frustum" takes ViewFrustumVersion, the others
// BlockDefaultVersion.
constexpr const char* TestCategory = "Logics/Test";

// Categories come in this order: "Logics/Array", "Logics/Attribute",
// "Logics/Strings", "Logics/Calculator", "Logics/Groups",
// "Logics/Interpolator", "Logics/Loops", "Logics/Message",
// "Logics/Streaming", "Logics/Synchro", "Logics/Test". A category's blocks
// take their places in its line; every block is the library's author's and
// needs no manager.
const BlockDeclarationFields Declarations[] = {
    // "Logics/Array"
    { "Add Row", "Appends a row made of one input per column.", ArrayCategory, OXGUID(0x1C7E5DC6, 0x3F6423C2),
      OXCID_DATAARRAY, BlockDefaultVersion, CreateAddRowPrototype },
    { "Change Value If", "Changes the cells of a column that pass a test.", ArrayCategory,
      OXGUID(0x07253EDB, 0x4D1237ED), OXCID_DATAARRAY, BlockDefaultVersion, CreateChangeValueIfPrototype },
    { "Clear Array", "Removes every row of the array; its columns stay.", ArrayCategory, OXGUID(0x35C9352F, 0x7B1A193B),
      OXCID_DATAARRAY, BlockDefaultVersion, CreateClearArrayPrototype },
    { "Column Product", "Multiplies the cells of a column.", ArrayCategory, OXGUID(0x39F64A9A, 0x682B721C),
      OXCID_DATAARRAY, BlockDefaultVersion, CreateColumnProductPrototype },
    { "Column Sum", "Adds up the cells of a column.", ArrayCategory, OXGUID(0x49124252, 0x1BE909A4), OXCID_DATAARRAY,
      BlockDefaultVersion, CreateColumnSumPrototype },
    { "Column Transform", "Adds, subtracts, multiplies or divides every cell of a column.", ArrayCategory,
      OXGUID(0x4F8F0DFE, 0x7C517321), OXCID_DATAARRAY, BlockDefaultVersion, CreateColumnTransformPrototype },
    { "Column Operation", "Combines two columns cell by cell into a third.", ArrayCategory,
      OXGUID(0x32351C65, 0x4F6916BE), OXCID_DATAARRAY, BlockDefaultVersion, CreateColumnOperationPrototype },
    { "Create Group From Array", "Fills a group with the objects of the rows that pass a test.", ArrayCategory,
      OXGUID(0x22C71529, 0x6BB265D2), OXCID_DATAARRAY, BlockDefaultVersion, CreateCreateGroupFromArrayPrototype },
    { "Get Key Row", "Reads the row whose key column holds the key value.", ArrayCategory,
      OXGUID(0x49064205, 0x10E72F7A), OXCID_DATAARRAY, BlockDefaultVersion, CreateGetKeyRowPrototype },
    { "Set Cell", "Writes one cell of the array.", ArrayCategory, OXGUID(0x30ED1C6D, 0x4A3B7067), OXCID_DATAARRAY,
      BlockDefaultVersion, CreateSetCellPrototype },
    { "Get Cell", "Reads one cell of the array.", ArrayCategory, OXGUID(0x33B99F51, 0x07D95C45), OXCID_DATAARRAY,
      BlockDefaultVersion, CreateGetCellPrototype },
    { "Get Highest", "Finds the row with the highest value of a column.", ArrayCategory, OXGUID(0x46F71E13, 0x13D26F61),
      OXCID_DATAARRAY, BlockDefaultVersion, CreateGetHighestPrototype },
    { "Get Lowest", "Finds the row with the lowest value of a column.", ArrayCategory, OXGUID(0x71B25ED7, 0x3C365A30),
      OXCID_DATAARRAY, BlockDefaultVersion, CreateGetLowestPrototype },
    { "Get Nearest", "Finds the row whose value of a column is nearest a reference.", ArrayCategory,
      OXGUID(0x0FAC60AD, 0x1BD31AC9), OXCID_DATAARRAY, BlockDefaultVersion, CreateGetNearestPrototype },
    { "Get Row", "Reads a row of the array into one output per column.", ArrayCategory, OXGUID(0x33B77F41, 0x07B95C45),
      OXCID_DATAARRAY, BlockDefaultVersion, CreateGetRowPrototype },
    { "Get Column Name", "Gives the name of a column of the array.", ArrayCategory, OXGUID(0x33B7FF41, 0x07B95C44),
      OXCID_DATAARRAY, BlockDefaultVersion, CreateGetColumnNamePrototype },
    { "Iterator", "Walks the rows of the array, forward or backward.", ArrayCategory, OXGUID(0x198F0AF9, 0x0268249F),
      OXCID_DATAARRAY, BlockDefaultVersion, CreateArrayIteratorPrototype },
    { "Iterator If", "Walks the rows whose cell passes a test.", ArrayCategory, OXGUID(0x6BEC4BE6, 0x12D64C7C),
      OXCID_DATAARRAY, BlockDefaultVersion, CreateArrayIteratorIfPrototype },
    { "Array Load", "Fills the array from a tab-separated text file.", ArrayCategory, OXGUID(0x13BD2C64, 0x62DB38E1),
      OXCID_DATAARRAY, BlockDefaultVersion, CreateArrayLoadPrototype },
    { "Remove Key Row", "Removes the row whose key column holds the reference value.", ArrayCategory,
      OXGUID(0x0F8334EA, 0x279A40CD), OXCID_DATAARRAY, BlockDefaultVersion, CreateRemoveKeyRowPrototype },
    { "Remove Row", "Removes a row of the array.", ArrayCategory, OXGUID(0x1FA57136, 0x14310857), OXCID_DATAARRAY,
      BlockDefaultVersion, CreateRemoveRowPrototype },
    { "Remove Row If", "Removes the rows whose cell passes a test.", ArrayCategory, OXGUID(0x57865622, 0x662D2FEE),
      OXCID_DATAARRAY, BlockDefaultVersion, CreateRemoveRowIfPrototype },
    { "Reverse Order", "Reverses the order of the rows.", ArrayCategory, OXGUID(0x3B7D3DB7, 0x519F015B),
      OXCID_DATAARRAY, BlockDefaultVersion, CreateReverseOrderPrototype },
    { "Row Search", "Finds the first row from a start row whose cell passes a test.", ArrayCategory,
      OXGUID(0x78863443, 0x45AF59B6), OXCID_DATAARRAY, BlockDefaultVersion, CreateRowSearchPrototype },
    { "Test Cell", "Tests one cell of the array against a reference value.", ArrayCategory,
      OXGUID(0x4E6C6DA8, 0x636904FC), OXCID_DATAARRAY, BlockDefaultVersion, CreateTestCellPrototype },
    { "Set Key Row", "Writes the row whose key column holds the key given with the row.", ArrayCategory,
      OXGUID(0x2FFF4C63, 0x4FCB1B94), OXCID_DATAARRAY, BlockDefaultVersion, CreateSetKeyRowPrototype },
    { "Set Row", "Writes a row of the array from one input per column.", ArrayCategory, OXGUID(0x62E87901, 0x2DF007DD),
      OXCID_DATAARRAY, BlockDefaultVersion, CreateSetRowPrototype },
    { "Shuffle Order", "Puts the rows in a random order.", ArrayCategory, OXGUID(0x270F177A, 0x4CA20023),
      OXCID_DATAARRAY, BlockDefaultVersion, CreateShuffleOrderPrototype },
    { "Sort Rows", "Sorts the rows by a column.", ArrayCategory, OXGUID(0x6F623E68, 0x62BB5A98), OXCID_DATAARRAY,
      BlockDefaultVersion, CreateSortRowsPrototype },
    { "Swap Rows", "Swaps two rows of the array.", ArrayCategory, OXGUID(0x2ED72740, 0x406B5027), OXCID_DATAARRAY,
      BlockDefaultVersion, CreateSwapRowsPrototype },
    { "Make Rows Unique", "Keeps one row for each value of a column, sorted by it.", ArrayCategory,
      OXGUID(0x2B175818, 0x2C270B20), OXCID_DATAARRAY, BlockDefaultVersion, CreateMakeRowsUniquePrototype },
    { "Value Count", "Counts the rows whose cell passes a test.", ArrayCategory, OXGUID(0x534377DE, 0x75FD478A),
      OXCID_DATAARRAY, BlockDefaultVersion, CreateValueCountPrototype },
    { "Array Save", "Writes columns of the array to a tab-separated text file.", ArrayCategory,
      OXGUID(0x15185846, 0x41014A45), OXCID_DATAARRAY, BlockDefaultVersion, CreateArraySavePrototype },
    { "Remove Column", "Removes a column of the array.", ArrayCategory, OXGUID(0x3F377888, 0x128A7767), OXCID_DATAARRAY,
      BlockDefaultVersion, CreateRemoveColumnPrototype },
    { "Insert Column", "Inserts a column into the array.", ArrayCategory, OXGUID(0x05CB7802, 0x04A64A58),
      OXCID_DATAARRAY, BlockDefaultVersion, CreateInsertColumnPrototype },
    { "Move Row", "Moves a row of the array before another one.", ArrayCategory, OXGUID(0x101A62F4, 0x6E2D25F6),
      OXCID_DATAARRAY, BlockDefaultVersion, CreateMoveRowPrototype },
    { "Move Column", "Moves a column of the array before another one.", ArrayCategory, OXGUID(0x1ACE1319, 0x66B112B1),
      OXCID_DATAARRAY, BlockDefaultVersion, CreateMoveColumnPrototype },
    // "Logics/Attribute"
    { "Has Attribute", "Tells whether the target carries an attribute, with its value.", AttributeCategory,
      OXGUID(0x25B54079, 0x6FF90545), OXCID_BEOBJECT, BlockDefaultVersion, CreateHasAttributePrototype },
    { "Objects With Attribute Iterator", "Loops over the objects carrying an attribute.", AttributeCategory,
      OXGUID(0x6BC1494C, 0x0C816AD3), OXCID_BEOBJECT, BlockDefaultVersion,
      CreateObjectsWithAttributeIteratorPrototype },
    { "Remove Attribute", "Takes an attribute away from the target.", AttributeCategory, OXGUID(0x6B6340C4, 0x61E94A41),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateRemoveAttributePrototype },
    { "Set Attribute", "Gives the target an attribute and its value.", AttributeCategory,
      OXGUID(0x373040F2, 0x05E01B34), OXCID_BEOBJECT, BlockDefaultVersion, CreateSetAttributePrototype },
    { "Has Attribute Obsolete", "Tells whether an object carries an attribute, with its value.", AttributeCategory,
      OXGUID(0x321E41C4, 0x006E41D5), OXCID_BEOBJECT, BlockDefaultVersion, CreateHasAttributeObsoletePrototype },
    { "Remove Attribute Obsolete", "Takes an attribute away from an object.", AttributeCategory,
      OXGUID(0x321D56C4, 0x006D56D5), OXCID_BEOBJECT, BlockDefaultVersion, CreateRemoveAttributeObsoletePrototype },
    { "Set Attribute Obsolete", "Gives an object an attribute and its value.", AttributeCategory,
      OXGUID(0x321F32C4, 0x006F32D5), OXCID_BEOBJECT, BlockDefaultVersion, CreateSetAttributeObsoletePrototype },
    // "Logics/Strings"
    { "Create String", "Builds a text from values, each with its own format.", StringsCategory,
      OXGUID(0x4BCD2F9D, 0x382652E2), OXCID_BEOBJECT, CreateStringVersion, CreateCreateStringPrototype },
    { "Scan String", "Cuts a text at a delimiter into values of any type.", StringsCategory,
      OXGUID(0x4AFA2F11, 0x034872E2), OXCID_BEOBJECT, BlockDefaultVersion, CreateScanStringPrototype },
    { "Get SubString", "Gives part of a text.", StringsCategory, OXGUID(0x10B16051, 0x26173B39), OXCID_BEOBJECT,
      BlockDefaultVersion, CreateGetSubStringPrototype },
    { "Load String", "Reads a whole text file.", StringsCategory, OXGUID(0x391555D6, 0x42F2500E), OXCID_BEOBJECT,
      BlockDefaultVersion, CreateLoadStringPrototype },
    { "Reverse String", "Reverses a text where it is kept.", StringsCategory, OXGUID(0x72B17C2E, 0x644E2563),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateReverseStringPrototype },
    // "Logics/Calculator"
    { "Modify Component", "Replaces the chosen components of a composite value.", CalculatorCategory,
      OXGUID(0xE5B234F3, 0x35FBACF7), OXCID_BEOBJECT, BlockDefaultVersion, CreateModifyComponentPrototype },
    { "Calculator",
      "Computes an expression of its input parameters: a is the second, "
      "b the third, and so on.",
      CalculatorCategory, OXGUID(0x4BC209B8, 0x5B3679B0), OXCID_BEOBJECT, 0x00020000, CreateCalculatorPrototype },
    { "Get Component", "Splits a composite value into its components.", CalculatorCategory,
      OXGUID(0x2689057B, 0x1A1A446A), OXCID_BEOBJECT, 0x00010005, CreateGetComponentPrototype },
    { "Get Delta Time", "Gives the duration of the current behavioural frame.", CalculatorCategory,
      OXGUID(0x47DC3232, 0x64BF203A), OXCID_BEOBJECT, DeltaTimeFloatVersion, CreateGetDeltaTimePrototype },
    { "Identity", "Copies each input parameter to the output parameter of its rank.", CalculatorCategory,
      OXGUID(0x15151652, 0xAEEFFFD5), OXCID_BEOBJECT, BlockDefaultVersion, CreateIdentityPrototype },
    { "Mini Calculator", "Adds, subtracts, multiplies or divides two floats.", CalculatorCategory,
      OXGUID(0x55BC3115, 0x1DFE1E40), OXCID_BEOBJECT, BlockDefaultVersion, CreateMiniCalculatorPrototype },
    { "Op", "Runs a parameter operation on its two input parameters.", CalculatorCategory,
      OXGUID(0x2D5D6D01, 0x6A353EB0), OXCID_BEOBJECT, 0x00020000, CreateOpPrototype },
    { "Per Second", "Turns each speed per second into its progression in this frame.", CalculatorCategory,
      OXGUID(0x448E54CE, 0x75A655C5), OXCID_BEOBJECT, BlockDefaultVersion, CreatePerSecondPrototype },
    { "Random", "Draws a value between Min and Max.", CalculatorCategory, OXGUID(0x0C622386, 0x1C3054F7),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateRandomPrototype },
    { "Set Component", "Builds a composite value from its components.", CalculatorCategory,
      OXGUID(0x6E800755, 0x57B64ACB), OXCID_BEOBJECT, 0x00020000, CreateSetComponentPrototype },
    { "Threshold", "Clamps X between MIN and MAX and tells on which side it was.", CalculatorCategory,
      OXGUID(0x655E6AF4, 0x08C0596F), OXCID_BEOBJECT, BlockDefaultVersion, CreateThresholdPrototype },
    { "Variation", "Tells whether X changed since the last time, and by how much.", CalculatorCategory,
      OXGUID(0x3E7335D9, 0x29687F36), OXCID_BEOBJECT, BlockDefaultVersion, CreateVariationPrototype },
    { "Bezier Transform", "Maps X through a curve between boundaries.", CalculatorCategory,
      OXGUID(0x6D433E1B, 0x191954B4), OXCID_BEOBJECT, BlockDefaultVersion, CreateBezierTransformPrototype },
    // "Logics/Groups"
    { "Add Object To Group", "Adds an object to a group.", GroupsCategory, OXGUID(0x69AA320B, 0x023829C7),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateAddObjectToGroupPrototype },
    { "Add To Group", "Adds the target to a group.", GroupsCategory, OXGUID(0x00024125, 0x785420AB), OXCID_BEOBJECT,
      BlockDefaultVersion, CreateAddToGroupPrototype },
    { "Fill Group By Class", "Adds every object of a class to the group.", GroupsCategory,
      OXGUID(0x4445257B, 0x70016C57), OXCID_GROUP, BlockDefaultVersion, CreateFillGroupByClassPrototype },
    { "Group Operator", "Combines groups and attribute sets into the group.", GroupsCategory,
      OXGUID(0x7B377625, 0x16DA3BDA), OXCID_GROUP, BlockDefaultVersion, CreateGroupOperatorPrototype },
    { "Group Clear", "Empties the group.", GroupsCategory, OXGUID(0x1D12662E, 0x42687A3C), OXCID_GROUP,
      BlockDefaultVersion, CreateGroupClearPrototype },
    { "Get Nearest In Group", "Finds the entity of a group nearest to a position.", GroupsCategory,
      OXGUID(0x085207EB, 0x584950D8), OXCID_BEOBJECT, BlockDefaultVersion, CreateGetNearestInGroupPrototype },
    { "Group Iterator", "Loops over the members of a group.", GroupsCategory, OXGUID(0x6050252F, 0x3AA82D40),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateGroupIteratorPrototype },
    { "Is In Group", "Tells whether an object belongs to a group.", GroupsCategory, OXGUID(0x58A1210B, 0x14E5715C),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateIsInGroupPrototype },
    { "Remove From Group", "Takes the target out of a group.", GroupsCategory, OXGUID(0xD0147412, 0x0258520D),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateRemoveFromGroupPrototype },
    { "Remove Object From Group", "Takes an object out of a group.", GroupsCategory, OXGUID(0x3C94747A, 0x50882825),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateRemoveObjectFromGroupPrototype },
    // "Logics/Interpolator"
    { "Bezier Interpolator", "Loops from Min to Max along a curve in a number of steps.", InterpolatorCategory,
      OXGUID(0x71570E39, 0x5B37428A), OXCID_BEOBJECT, BlockDefaultVersion, CreateBezierInterpolatorPrototype },
    { "Interpolator HSV Color", "Blends two colours by Mix Amount through their hues and saturations.",
      InterpolatorCategory, OXGUID(0x778400BB, 0x1A480D35), OXCID_BEOBJECT, BlockDefaultVersion,
      CreateInterpolatorHsvColorPrototype },
    { "Interpolator Color", "Blends two colours by Value.", InterpolatorCategory, OXGUID(0x17171703, 0x17171703),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateInterpolatorColorPrototype },
    { "Interpolator Float", "Blends two floats by Value.", InterpolatorCategory, OXGUID(0x17171700, 0x17171700),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateInterpolatorFloatPrototype },
    { "Interpolator Int", "Blends two integers by Value.", InterpolatorCategory, OXGUID(0x17171701, 0x17171701),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateInterpolatorIntPrototype },
    { "Interpolator Matrix", "Blends two matrices by Value.", InterpolatorCategory, OXGUID(0x03184D55, 0x7D7A0509),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateInterpolatorMatrixPrototype },
    { "Interpolator Object Orientation", "Blends the orientations of two entities by Value.", InterpolatorCategory,
      OXGUID(0x17171704, 0x17171704), OXCID_BEOBJECT, BlockDefaultVersion, CreateObjectOrientationPrototype },
    { "Interpolator Vector", "Blends two vectors by Value.", InterpolatorCategory, OXGUID(0x17171702, 0x17171702),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateInterpolatorVectorPrototype },
    { "Interpolator", "Blends A and B by Value, in the type of C.", InterpolatorCategory,
      OXGUID(0x35503950, 0x2DDE7A65), OXCID_BEOBJECT, BlockDefaultVersion, CreateInterpolatorPrototype },
    { "Time Bezier Interpolator", "Loops from Min to Max along a curve over a number of milliseconds.",
      InterpolatorCategory, OXGUID(0x034B2E0E, 0x0CBF75E9), OXCID_BEOBJECT, BlockDefaultVersion,
      CreateTimeBezierInterpolatorPrototype },
    // "Logics/Loops"
    { "Bezier Progression", "Loops from A to B along a curve, over a time or a number of steps.", LoopsCategory,
      OXGUID(0x6BB8699A, 0x29FB6A4B), OXCID_BEOBJECT, ProgressionTimeVersion, CreateBezierProgressionPrototype },
    { "Counter", "Loops \"Count\" times from \"Start Index\" by \"Step\".", LoopsCategory,
      OXGUID(0x998F000F, 0xF000F899), OXCID_BEOBJECT, CounterCurrentVersion, CreateCounterPrototype },
    { "IBCQ", "Loops along a curve by fixed increments of its x.", LoopsCategory, OXGUID(0xF5F22514, 0x123FFFEE),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateIbcqPrototype },
    { "Linear Progression", "Loops from A to B linearly, over a time or a number of steps.", LoopsCategory,
      OXGUID(0xFFF45680, 0xAA512A39), OXCID_BEOBJECT, ProgressionTimeVersion, CreateLinearProgressionPrototype },
    { "Noise Progression",
      "Loops from A to B along gradient noise, over a time or a number of "
      "steps.",
      LoopsCategory, OXGUID(0x9424FF80, 0x9751BC39), OXCID_BEOBJECT, ProgressionTimeVersion,
      CreateNoiseProgressionPrototype },
    { "Timer", "Loops, adding each frame's time, until \"Duration\" has passed.", LoopsCategory,
      OXGUID(0xA2A5A63A, 0xE4E7E8E5), OXCID_BEOBJECT, TimerFloatVersion, CreateTimerPrototype },
    { "Delayer", "Waits \"Time to Wait\" before activating \"Out\".", LoopsCategory, OXGUID(0x15D472A5, 0x3BEA409F),
      OXCID_BEOBJECT, 0x00020000, CreateDelayerPrototype },
    { "While", "Loops while the condition holds.", LoopsCategory, OXGUID(0x010015A6, 0xEF597665), OXCID_BEOBJECT,
      BlockDefaultVersion, CreateWhilePrototype },
    { "Hierarchy Parser", "Loops over the entity and its descendants, depth first.", LoopsCategory,
      OXGUID(0x5F4A214B, 0x6817452C), OXCID_3DENTITY, BlockDefaultVersion, CreateHierarchyParserPrototype },
    { "Chrono", "Measures the time between \"On\" and \"Off\".", LoopsCategory, OXGUID(0x5E2F1788, 0x4F965A44),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateChronoPrototype },
    { "Collection Iterator", "Loops over the objects of a collection.", LoopsCategory, OXGUID(0x419602EC, 0x7822779E),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateCollectionIteratorPrototype },
    // "Logics/Message"
    { "Broadcast Message", "Sends a message to every behavioural object of a class.", MessageCategory,
      OXGUID(0x3D6C4AE1, 0x72AE2CD6), OXCID_BEOBJECT, 0x00020000, CreateBroadcastMessagePrototype },
    { "Check For Message", "Counts the messages of a type the owner received last frame.", MessageCategory,
      OXGUID(0x61226639, 0x6D390CB7), OXCID_BEOBJECT, BlockDefaultVersion, CreateCheckForMessagePrototype },
    { "Get Message Data", "Reads the sender and the data of a message received last frame.", MessageCategory,
      OXGUID(0x45875FEE, 0x45875FDD), OXCID_BEOBJECT, BlockDefaultVersion, CreateGetMessageDataPrototype },
    { "Send Message", "Sends a message with data to one object.", MessageCategory, OXGUID(0xA20E8D5B, 0xDF002150),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateSendMessagePrototype },
    { "Send Message To Group", "Sends a message with data to a group and its members.", MessageCategory,
      OXGUID(0x5F906952, 0x6DF11649), OXCID_BEOBJECT, GroupSenderVersion, CreateSendMessageToGroupPrototype },
    { "Switch On Message", "Fires the output of each message type received, every frame.", MessageCategory,
      OXGUID(0x1BB23F1D, 0x17FF14B9), OXCID_BEOBJECT, BlockDefaultVersion, CreateSwitchOnMessagePrototype },
    { "Wait Message", "Waits for a message of a type reaching the target.", MessageCategory,
      OXGUID(0x4587FFEE, 0x4587FFDD), OXCID_BEOBJECT, BlockDefaultVersion, CreateWaitMessagePrototype },
    // "Logics/Streaming"
    { "All But One", "Activates every output but the one of the active input.", StreamingCategory,
      OXGUID(0x7EBC16CE, 0x75BA1301), OXCID_BEOBJECT, BlockDefaultVersion, CreateAllButOnePrototype },
    { "Binary Memory", "Remembers which of its two inputs came last in \"State\".", StreamingCategory,
      OXGUID(0xD02D67DD, 0x10211FDD), OXCID_BEOBJECT, BlockDefaultVersion, CreateBinaryMemoryPrototype },
    { "Binary Switch", "Activates \"True\" or \"False\" by the condition.", StreamingCategory,
      OXGUID(0xEB506901, 0x984AFCCC), OXCID_BEOBJECT, BlockDefaultVersion, CreateBinarySwitchPrototype },
    { "Bool Event", "Tells whether a Boolean changed since the last activation.", StreamingCategory,
      OXGUID(0xFEFEFEFE, 0xFEFEFEFE), OXCID_BEOBJECT, BlockDefaultVersion, CreateBoolEventPrototype },
    { "FIFO", "Queues activations and serves the oldest on \"Unstack\".", StreamingCategory,
      OXGUID(0x7242794C, 0x98C2B340), OXCID_BEOBJECT, BlockDefaultVersion, CreateFifoPrototype },
    { "LIFO", "Stacks activations and serves the newest on \"Unstack\".", StreamingCategory,
      OXGUID(0x7D037385, 0x12D62259), OXCID_BEOBJECT, BlockDefaultVersion, CreateLifoPrototype },
    { "One At A Time", "Remembers the last active input and lets it out on reset.", StreamingCategory,
      OXGUID(0x271B61AF, 0x41B44D43), OXCID_BEOBJECT, BlockDefaultVersion, CreateOneAtATimePrototype },
    { "Parameter Selector", "Copies the parameter of the active input into \"Selected\".", StreamingCategory,
      OXGUID(0x63EB2B0C, 0x27E2767E), OXCID_BEOBJECT, BlockDefaultVersion, CreateParameterSelectorPrototype },
    { "Priority",
      "Answers only inputs at or above the highest level reached since "
      "the last reset.",
      StreamingCategory, OXGUID(0xFFB40D68, 0x45455444), OXCID_BEOBJECT, BlockDefaultVersion, CreatePriorityPrototype },
    { "Random Switch", "Activates one output drawn at random by the outputs' weights.", StreamingCategory,
      OXGUID(0x79D72FDE, 0x2E9D0912), OXCID_BEOBJECT, BlockDefaultVersion, CreateRandomSwitchPrototype },
    { "Sequencer", "Activates its outputs in turn, one per activation.", StreamingCategory,
      OXGUID(0x42530844, 0x257B6053), OXCID_BEOBJECT, 0x00020000, CreateSequencerPrototype },
    { "Specific Bool Event", "Tells how a Boolean changed, or stayed, since the last activation.", StreamingCategory,
      OXGUID(0xE5F22514, 0x12DFFFEE), OXCID_BEOBJECT, BlockDefaultVersion, CreateSpecificBoolEventPrototype },
    { "Stop & Go", "Fires \"Out\" once its input stops being activated.", StreamingCategory,
      OXGUID(0x78A667F0, 0x5A3C0323), OXCID_BEOBJECT, BlockDefaultVersion, CreateStopAndGoPrototype },
    { "Streaming Event", "Fires an input's output once when its stream starts.", StreamingCategory,
      OXGUID(0x1F0B52BF, 0x4C3342DD), OXCID_BEOBJECT, 0x00020000, CreateStreamingEventPrototype },
    { "Switch On Parameter", "Activates the output of the first pin equal to \"Test\", or \"None\".", StreamingCategory,
      OXGUID(0x4C42AACE, 0x1DA45635), OXCID_BEOBJECT, BlockDefaultVersion, CreateSwitchOnParameterPrototype },
    { "Keep Active", "Keeps firing the outputs of the inputs activated once, until reset.", StreamingCategory,
      OXGUID(0x7160133A, 0x1F2532FE), OXCID_BEOBJECT, BlockDefaultVersion, CreateKeepActivePrototype },
    { "Nop", "Joins its inputs: any active input activates every output.", StreamingCategory,
      OXGUID(0x302561C4, 0x0D282980), OXCID_BEOBJECT, BlockDefaultVersion, CreateNopPrototype },
    { "Trigger Event", "Fires \"Activate\" when a stream starts and \"Deactivate\" when it stops.", StreamingCategory,
      OXGUID(0x3C3F7044, 0x0E917D1A), OXCID_BEOBJECT, 0x00000005, CreateTriggerEventPrototype },
    // "Logics/Synchro"
    { "Enter Critical Section", "Waits until the target holds the critical section.", SynchroCategory,
      OXGUID(0x3C442002, 0x5988257C), OXCID_BEOBJECT, BlockDefaultVersion, CreateEnterCriticalSectionPrototype },
    { "Leave Critical Section", "Gives back the critical section the target holds.", SynchroCategory,
      OXGUID(0x45DB3138, 0x4DB80F47), OXCID_BEOBJECT, BlockDefaultVersion, CreateLeaveCriticalSectionPrototype },
    { "Rendezvous", "Waits until every object expected has arrived.", SynchroCategory, OXGUID(0x3A1A16C7, 0x20095C45),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateRendezvousPrototype },
    { "Wait For All", "Fires once every input has been activated.", SynchroCategory, OXGUID(0xC044A999, 0xFDFEFAF7),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateWaitForAllPrototype },
    // "Logics/Test"
    { "Is In View Frustum", "Tells whether a 3D or 2D entity is in view.", TestCategory, OXGUID(0x45542A7F, 0x4C2F01A6),
      OXCID_BEOBJECT, ViewFrustumVersion, CreateIsInViewFrustumPrototype },
    { "Object Between", "Looks for an obstacle between two entities.", TestCategory, OXGUID(0x45484B53, 0x08EB1FAB),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateObjectBetweenPrototype },
    { "Proximity", "Tells when two entities come into range and leave it.", TestCategory,
      OXGUID(0x5321CACB, 0xDCDC5213), OXCID_BEOBJECT, BlockDefaultVersion, CreateProximityPrototype },
    { "Ray Intersection", "Casts a ray at the scene's geometry and reports the nearest hit.", TestCategory,
      OXGUID(0x671E4A87, 0x383B2912), OXCID_BEOBJECT, BlockDefaultVersion, CreateRayIntersectionPrototype },
    { "Ray Box Intersection", "Casts a ray at the boxes of a group's members.", TestCategory,
      OXGUID(0x671E5A87, 0x383B2372), OXCID_BEOBJECT, BlockDefaultVersion, CreateRayBoxIntersectionPrototype },
    { "Test", "Compares two values.", TestCategory, OXGUID(0x17D66D26, 0x726B7DEC), OXCID_BEOBJECT, BlockDefaultVersion,
      CreateTestPrototype },
};

} // namespace

// Passes the caller's array and the table on in one call. The caller owns the array; nothing is
// created, checked or kept in this function itself, and it returns no result, so a caller that
// wants to know what was registered has to look at the array. Unlike DeclareLogicsBlock, which
// takes one block's named fields and returns its declaration, this path handles the rows together.
void RegisterLogicsDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    // Declarations is passed as the array itself, with no row count and no closing empty row. Its
    // length is therefore known only from the array's type, which follows the number of rows
    // written, so a new row needs no change here. Storing the table behind a plain pointer would
    // lose that length.
    RegisterDeclarationRows(declarations, Declarations);
}
