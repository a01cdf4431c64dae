// The controller library as the engine loads it: its one info, its twelve
// declarations in the library's order with the prototypes they build, and
// the three hidden flags types of each context.
#include <algorithm>

#include "ControllersFixture.h"
#include "NuSharedLibrary.h"
#include "OXBehaviorPrototype.h"
#include "OXBuiltinParameterTypes.h"
#include "OXDeclarationRegistry.h"
#include "OXInputManager.h"
#include "OXObjectDeclaration.h"
#include "OXParameterTypeDesc.h"

namespace {

using namespace controllerstest;

// Checks the controller library at three levels: the exports of the shared library itself, the
// plug-in entry and declarations the engine keeps for it, and the blocks running in a context. The
// first two levels compare live objects with tables written out here, so a changed pin, default or
// flag shows as one named mismatch. The running blocks go through the fixture's Made and Step, and
// are judged by result code, fired outputs and console lines. The tests share the fixture's
// context and input manager. Those that close the context or delete the manager must reset the
// matching pointer before going on.
constexpr OXGUID ControllersPluginGuid(0x344366E3, 0x35F23B0A);
constexpr OXGUID LumivoreAuthor(0x4C554D49, 0x564F5245);
constexpr OXGUID FilterType(0x4A5D4963, 0x4D28883F);

// One row for a parameter, compared by position in its list. An empty Name or Default stands for
// either a null pointer or an empty string in the prototype, because both sides are compared after
// Text has run. The default is compared as text and is not parsed, so "0,0,0" and "0, 0, 0" would
// differ.
struct ExpectedParameter
{
    const char* Name;
    OXGUID Type;
    const char* Default;
};

// One block as its declaration and prototype should describe it. The order within each list
// matters: a pin or parameter is found by its index, so swapping two rows is a failure even when
// the names are all present.
struct ExpectedBlock
{
    const char* Name;
    OXGUID Guid;
    const char* Category;
    uint32_t Version;
    uint32_t BehaviorFlags;
    // Compared in both directions: false demands a null callback, and it also skips the check of
    // the callback mask.
    bool HasCallback;
    std::vector<const char*> Inputs;
    std::vector<const char*> Outputs;
    std::vector<ExpectedParameter> InParameters;
    std::vector<ExpectedParameter> OutParameters;
    std::vector<ExpectedParameter> Locals;
};

// Building a std::string from a null pointer is undefined, and names and default strings may be
// null, so null becomes the empty string here.
std::string Text(const char* text) { return text ? text : ""; }

class ControllersPluginTest : public ControllersTest
{
protected:
    // Finds the library's entry by its plug-in guid within the building block category. The result
    // can be null when the library is not registered, so callers assert on it before reading
    // through it.
    OXPluginEntry* Entry()
    {
        return OXGetPluginManager()->FindComponent(ControllersPluginGuid, OX_PLUGIN_BUILDINGBLOCKS);
    }
};

// Works on the raw exports instead of the plug-in manager, because only there can the index handed
// to the info function be varied.
TEST_F(ControllersPluginTest, OffersOneBlockLibraryInfoForEveryIndex)
{
    NuSharedLibrary library;
    ASSERT_TRUE(library.Load(CONTROLLERS_PATH));
    // The exports are looked up by their plain names and cast without any check of their
    // signatures, so these types must match what the library exports.
    auto count = reinterpret_cast<OXPLUGINGETINFOCOUNTFCT>(library.GetFunctionPtr("OXGetPluginInfoCount"));
    auto info = reinterpret_cast<OXPLUGINGETINFOFCT>(library.GetFunctionPtr("OXGetPluginInfo"));
    ASSERT_NE(count, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(count(), 1);
    OXPluginInfo* first = info(0);
    // This write is there to be undone. The later calls with 1 and 5 must return the same object
    // and fill it in afresh, so the description reads "Controller Building Blocks" again below.
    // Reading it before those calls would still give "changed".
    first->Description = "changed";
    EXPECT_EQ(info(1), first);
    EXPECT_EQ(info(5), first);
    EXPECT_EQ(first->Guid, ControllersPluginGuid);
    EXPECT_STREQ(first->Description.CStr(), "Controller Building Blocks");
    EXPECT_STREQ(first->Summary.CStr(), "Controller Building Blocks");
    EXPECT_STREQ(first->Author.CStr(), "Lumivore");
    EXPECT_EQ(first->Version, 1u);
    EXPECT_EQ(first->Type, OX_PLUGIN_BUILDINGBLOCKS);
    // Reads the first character through CStr, so an empty extension must still give a terminated
    // string and not null.
    EXPECT_EQ(first->Extension.CStr()[0], '\0');
    EXPECT_NE(first->InitFunction, nullptr);
    EXPECT_NE(first->ExitFunction, nullptr);
    // Released last, since both looked-up functions and the two callbacks checked above belong to
    // the library.
    library.ReleaseLibrary();
}

// Walks the expected table beside the engine's list, then follows each guid to its declaration and
// on to its prototype. Pointers and counts are asserted before they are used, so a missing one
// ends the test at that block and leaves the later blocks unchecked.
TEST_F(ControllersPluginTest, DeclaresTheTwelveBlocksInTheLibrarysOrder)
{
    const OXGUID key = OXTYPE_KEYBOARDKEY;
    // The position of a row is the position its guid must have in the entry's list. Two things
    // stand out among the rows: Joystick Waiter alone has version 0x20000 where the others have
    // 0x10000, and the two mouse readers alone have no callback.
    const std::vector<ExpectedBlock> expected = {
        { "Joystick Controller", JoystickControllerGuid, "Controllers/Joystick", 0x10000, 0x50000, true,
          { "On", "Off" }, {}, { { "Joystick Number", OXTYPE_INT, "0" } },
          { { "Analog Position", OXTYPE_VECTOR, "0,0,0" } },
          { { "", OXTYPE_BUFFER, "" }, { "Axis Sensitivity", OXTYPE_VECTOR, "0.5,0.5,0.5" } } },
        { "Joystick Mapper", JoystickMapperGuid, "Controllers/Joystick", 0x10000, 0xD0000, true, { "On", "Off" }, {},
          { { "Joystick Number", OXTYPE_INT, "0" } }, { { "Analog Position", OXTYPE_VECTOR, "0,0,0" } },
          { { "", OXTYPE_BUFFER, "" },
            { "", OXTYPE_INT, "0" },
            { "Axis Sensitivity", OXTYPE_VECTOR, "0.5,0.5,0.5" } } },
        { "Joystick Waiter", JoystickWaiterGuid, "Controllers/Joystick", 0x20000, 0x02000000, true, { "On", "Off" },
          { "Joystick Idle", "Axis X Moved", "Axis Y Moved" }, { { "Joystick Number", OXTYPE_INT, "0" } },
          { { "Analog Position", OXTYPE_VECTOR, "0,0,0" },
            { "Rotation", OXTYPE_VECTOR, "0,0,0" },
            { "Sliders", OXTYPE_2DVECTOR, "0,0" },
            { "Point Of View", OXTYPE_ANGLE, "" } },
          { { "Axis Sensitivity", OXTYPE_VECTOR, "0.5,0.1,0.5" },
            { "Axis Outputs", JoyAxisType, "Axis X,Axis Y" },
            { "Button Outputs", FilterType, "1" },
            { "Relative Moves", JoyAxisType, "Slider 1,Slider 2,POV" } } },
        { "Key Event", KeyEventGuid, "Controllers/Keyboard", 0x10000, 0x200, true, { "On", "Off" },
          { "Pressed", "Released" }, { { "Key Waited", key, "" } }, { { "Key State", OXTYPE_BOOL, "" } }, {} },
        { "Key Waiter", KeyWaiterGuid, "Controllers/Keyboard", 0x10000, 0x0C000000, true, { "In" }, { "Out" },
          { { "Key", key, "" } }, {}, { { "Wait For Any Key", OXTYPE_BOOL, "FALSE" } } },
        { "Keyboard Controller", KeyboardControllerGuid, "Controllers/Keyboard", 0x10000, 0x50000, true,
          { "On", "Off" }, {}, {}, {}, { { "Messages", OXTYPE_BUFFER, "" } } },
        { "Keyboard Mapper", KeyboardMapperGuid, "Controllers/Keyboard", 0x10000, 0xD0000, true, { "On", "Off" },
          {}, {}, {}, { { "", OXTYPE_BUFFER, "" }, { "", OXTYPE_INT, "0" } } },
        { "Switch On Key", SwitchOnKeyGuid, "Controllers/Keyboard", 0x10000, 0x04000100, true, { "On", "Off" },
          { "Out 0", "Out 1" }, { { "Key 0", key, "" }, { "Key 1", key, "" } }, {}, {} },
        { "Input String", InputStringGuid, "Controllers/Keyboard", 0x10000, 0, true, { "On", "Off" },
          { "On", "Off", "Updated String" }, { { "Reset String", OXTYPE_STRING, "" }, { "End Key", key, "" } },
          { { "String", OXTYPE_STRING, "" }, { "Key", key, "" } },
          { { "Max Size", OXTYPE_INT, "512" },
            { "Keyboard Repetition", OXTYPE_BOOL, "TRUE" },
            { "Multiline", OXTYPE_BOOL, "FALSE" },
            { "Disable Keyboard Section", KeyboardSectionType, "0" },
            { "Use Caret", OXTYPE_BOOL, "FALSE" },
            { "", OXTYPE_INT, "0" },
            { "", OXTYPE_STRING, "" },
            { "", OXTYPE_BOOL, "FALSE" } } },
        { "Get Mouse Position", GetMousePositionGuid, "Controllers/Mouse", 0x10000, 0, false, { "In" }, { "Out" }, {},
          { { "X", OXTYPE_INT, "0" }, { "Y", OXTYPE_INT, "0" }, { "Position", OXTYPE_2DVECTOR, "" } },
          { { "Windowed Mode", OXTYPE_BOOL, "FALSE" } } },
        { "Get Mouse Displacement", GetMouseDisplacementGuid, "Controllers/Mouse", 0x10000, 0, false, { "In" },
          { "Out" }, {},
          { { "X", OXTYPE_INT, "0" }, { "Y", OXTYPE_INT, "0" }, { "Displacement Vector", OXTYPE_2DVECTOR, "" } },
          {} },
        { "Mouse Waiter", MouseWaiterGuid, "Controllers/Mouse", 0x10000, 0x0B000000, true, { "On", "Off" },
          { "Move", "Left Button Down", "Left Button Up", "Right Button Down", "Right Button Up",
            "Middle Button Down", "Middle Button Up", "Roll Received" },
          {},
          { { "Mouse Position", OXTYPE_2DVECTOR, "" },
            { "Wheel Direction", OXTYPE_FLOAT, "0" },
            { "Left Button", OXTYPE_BOOL, "FALSE" },
            { "Middle Button", OXTYPE_BOOL, "FALSE" },
            { "Right Button", OXTYPE_BOOL, "FALSE" } },
          { { "Stay Active", OXTYPE_BOOL, "TRUE" },
            { "Outputs", MouseEventType,
              "Move,Left Button Down,Left Button Up,Right Button Down,Right Button Up,Middle Button Down,Middle "
              "Button Up,Roll Received" },
            { "Notify Only if Action Inside 3D Window", OXTYPE_BOOL, "FALSE" } } },
    };
    OXPluginEntry* entry = Entry();
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->DeclarationGuids, nullptr);
    // The sizes must agree before the loop below, which indexes the guid list by the row numbers
    // of the table.
    ASSERT_EQ(entry->DeclarationGuids->Size(), static_cast<int>(expected.size()));
    // Compares one parameter list of a prototype. The fatal check on the count returns only from
    // this lambda, so a wrong count skips the rest of that list, keeps list[index] inside its
    // bounds, and lets the block's other lists be checked.
    auto compare = [](const char* kind, int count, OXPARAMETER_DESC** list,
                      const std::vector<ExpectedParameter>& parameters) {
        ASSERT_EQ(count, static_cast<int>(parameters.size())) << kind;
        for (size_t index = 0; index < parameters.size(); ++index) {
            // Names the list and the row in a failure, for example "local 1" for the Axis
            // Sensitivity of Joystick Controller.
            SCOPED_TRACE(std::string(kind) + " " + std::to_string(index));
            EXPECT_EQ(Text(list[index]->Name), parameters[index].Name);
            EXPECT_EQ(list[index]->Guid, parameters[index].Type);
            EXPECT_EQ(Text(list[index]->DefaultValueString), parameters[index].Default);
        }
    };
    for (size_t index = 0; index < expected.size(); ++index) {
        const ExpectedBlock& block = expected[index];
        SCOPED_TRACE(block.Name);
        // The lookup that follows uses the table's guid and not the one in the list, so two
        // declarations in the wrong order are reported here without upsetting the remaining checks
        // of the block.
        EXPECT_EQ((*entry->DeclarationGuids)[static_cast<int>(index)], block.Guid);
        OXObjectDeclaration* declaration = OXGetObjectDeclarationFromGuid(block.Guid);
        ASSERT_NE(declaration, nullptr);
        EXPECT_STREQ(declaration->GetName(), block.Name);
        EXPECT_STREQ(declaration->GetCategory(), block.Category);
        EXPECT_EQ(declaration->GetType(), OX_PLUGIN_BUILDINGBLOCKS);
        EXPECT_EQ(declaration->GetCompatibleClassId(), OXCID_BEOBJECT);
        EXPECT_EQ(declaration->GetVersion(), block.Version);
        EXPECT_EQ(declaration->GetAuthorGuid(), LumivoreAuthor);
        EXPECT_STREQ(declaration->GetAuthorName(), "Lumivore");
        // Exactly one needed manager is required, which also makes index 0 valid on the next line.
        ASSERT_EQ(declaration->GetManagerNeededCount(), 1);
        EXPECT_EQ(declaration->GetManagerNeeded(0), INPUT_MANAGER_GUID);
        OXBehaviorPrototype* prototype = OXGetPrototypeFromGuid(block.Guid);
        ASSERT_NE(prototype, nullptr);
        EXPECT_EQ(prototype->GetFlags(), 1u);
        EXPECT_EQ(prototype->GetBehaviorFlags(), block.BehaviorFlags);
        EXPECT_NE(prototype->GetFunction(), nullptr);
        EXPECT_EQ(prototype->GetBehaviorCallbackFct() != nullptr, block.HasCallback);
        // Without a callback the mask is left unchecked. With one, all 32 bits are expected to be
        // set.
        if (block.HasCallback) {
            EXPECT_EQ(prototype->GetBehaviorCallbackMask(), 0xFFFFFFFFu);
        }
        // Fatal on a mismatch, so that the loop over the names cannot ask the prototype for a pin
        // it does not have. The outputs are guarded in the same way.
        ASSERT_EQ(prototype->GetInputCount(), static_cast<int>(block.Inputs.size()));
        for (size_t pin = 0; pin < block.Inputs.size(); ++pin)
            EXPECT_STREQ(prototype->GetInIOName(static_cast<int>(pin)), block.Inputs[pin]);
        ASSERT_EQ(prototype->GetOutputCount(), static_cast<int>(block.Outputs.size()));
        for (size_t pin = 0; pin < block.Outputs.size(); ++pin)
            EXPECT_STREQ(prototype->GetOutIOName(static_cast<int>(pin)), block.Outputs[pin]);
        compare("input parameter", prototype->GetInParameterCount(), prototype->GetInParameterList(),
                block.InParameters);
        compare("output parameter", prototype->GetOutParameterCount(), prototype->GetOutParameterList(),
                block.OutParameters);
        compare("local", prototype->GetLocalParameterCount(), prototype->GetLocalParameterList(), block.Locals);
    }
}

// A hidden type must still be found by name and guid, and must still make a working parameter.
// Hiding is asked for both by guid and by type index, as the manager has an overload for each.
TEST_F(ControllersPluginTest, RegistersItsFlagsTypesHiddenYetUsableByNameAndGuid)
{
    OXParameterManager* manager = context->GetParameterManager();
    // Text is a list of flag names and Value is their bits joined by OR. "Left Button Down,Roll
    // Received" gives 0x02 | 0x80 = 0x82, the three joystick names give 0x40 | 0x80 | 0x100 =
    // 0x1C0, and "NumPad,Arrows" gives 1 | 2 = 3.
    const struct {
        OXGUID Guid;
        const char* Name;
        const char* Text;
        int Value;
    } types[] = {
        { MouseEventType, "Mouse Event", "Left Button Down,Roll Received", 0x82 },
        { JoyAxisType, "Joy Axis", "Slider 1,Slider 2,POV", 0x1C0 },
        { KeyboardSectionType, "Keyboard Section", "NumPad,Arrows", 3 },
    };
    for (const auto& type : types) {
        SCOPED_TRACE(type.Name);
        // A negative index means that the type is not registered, which the next test relies on
        // for the opposite check.
        const int index = manager->ParameterGuidToType(type.Guid);
        ASSERT_GE(index, 0);
        EXPECT_EQ(manager->ParameterNameToGuid(type.Name), type.Guid);
        EXPECT_FALSE(manager->IsParameterTypeToBeShown(type.Guid));
        EXPECT_FALSE(manager->IsParameterTypeToBeShown(index));
        OXParameterLocal* parameter = context->CreateOXParameterLocal("flags", type.Guid, 0);
        ASSERT_NE(parameter, nullptr);
        // Goes in as text and comes out as a raw integer, so the type's own conversion from names
        // to bits is what is tested.
        parameter->SetStringValue(type.Text);
        int value = 0;
        ASSERT_EQ(parameter->GetValue(&value), OX_OK);
        EXPECT_EQ(value, type.Value);
        context->DestroyObject(parameter);
    }
}

// The exit callback of one context removes what the init callback of the
// next one registers again.
TEST_F(ControllersPluginTest, EachContextRegistersTheTypesAndItsEndRemovesThem)
{
    // A missing entry turns into a null info, so the assertion reports it before anything is read
    // through it.
    OXPluginInfo* info = Entry() ? &Entry()->Info : nullptr;
    ASSERT_NE(info, nullptr);
    OXParameterManager* manager = context->GetParameterManager();
    // Called by hand while the context is still open, because the parameter manager can then be
    // asked whether the types have gone.
    ASSERT_EQ(info->ExitFunction(context), OX_OK);
    for (OXGUID type : { MouseEventType, JoyAxisType, KeyboardSectionType })
        EXPECT_LT(manager->ParameterGuidToType(type), 0);
    // Puts the types back, so the context closes in the same state it had when the test began.
    ASSERT_EQ(info->InitFunction(context), OX_OK);
    OXCloseContext(context);
    // Cleared so that a failed creation does not leave the member pointing at the closed context.
    context = nullptr;
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    // The earlier parameter manager belonged to the closed context, so it has to be fetched again
    // from the new one.
    manager = context->GetParameterManager();
    for (OXGUID type : { MouseEventType, JoyAxisType, KeyboardSectionType }) {
        EXPECT_GE(manager->ParameterGuidToType(type), 0);
        EXPECT_FALSE(manager->IsParameterTypeToBeShown(type));
    }
}

// Every block looks the manager up on each run; the two mouse readers have
// passed "Out" on already.
TEST_F(ControllersPluginTest, EveryBlockFailsWithoutTheInputManager)
{
    const OXGUID blocks[] = { JoystickControllerGuid, JoystickMapperGuid,   JoystickWaiterGuid, KeyEventGuid,
                              KeyWaiterGuid,          KeyboardControllerGuid, KeyboardMapperGuid, SwitchOnKeyGuid,
                              InputStringGuid,        GetMousePositionGuid, GetMouseDisplacementGuid, MouseWaiterGuid };
    // The blocks are made while the input manager still exists, so only their run meets its
    // absence, not their Create callback. This list, the guids and the frames share one index.
    std::vector<OXBehavior*> made;
    for (OXGUID guid : blocks)
        made.push_back(Made(guid));
    delete input;
    // Step tests this pointer before it calls PreProcess and PostProcess, so clearing it keeps the
    // frame from using the deleted manager.
    input = nullptr;
    // Deleting the manager must also take it out of the context, or the blocks would still find it
    // there.
    ASSERT_EQ(context->GetManagerByGuid(INPUT_MANAGER_GUID), nullptr);
    const std::vector<Frame> frames = Step(made);
    for (size_t index = 0; index < made.size(); ++index) {
        SCOPED_TRACE(made[index]->GetPrototypeName());
        EXPECT_EQ(frames[index].Result, 0xA000);
        const bool passesFirst = blocks[index] == GetMousePositionGuid || blocks[index] == GetMouseDisplacementGuid;
        // Output 0 is fired by the two mouse readers before their lookup fails, and the other ten
        // must fire nothing at all.
        EXPECT_EQ(frames[index].Fired, passesFirst ? std::set<int>{ 0 } : std::set<int>{});
    }
    // All twelve blocks ran in a single frame, so twelve lines match one complaint from each.
    EXPECT_EQ(std::count(console.begin(), console.end(), "Can't get the Input Manager"), 12);
}

// The input manager is present here, so the expected 0xA004 cannot be mistaken for the 0xA000 that
// the blocks return without it. The test switches no input on first, so the refusal does not wait
// for "On".
TEST_F(ControllersPluginTest, TheMessagePostingBlocksNeedTheirTarget)
{
    for (OXGUID guid : { KeyboardControllerGuid, KeyboardMapperGuid, JoystickControllerGuid, JoystickMapperGuid }) {
        OXBehavior* block = Made(guid);
        // A target parameter without a source names no object.
        ASSERT_EQ(block->UseTarget(1), OX_OK);
        EXPECT_EQ(Step(block).Result, 0xA004) << block->GetPrototypeName();
    }
}

} // namespace
