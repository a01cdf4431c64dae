// The transformation library as the engine loads it: its two infos, its
// declarations in the library's order and the prototypes they build.
#include <cstring>

#include "NuSharedLibrary.h"
#include "OXAttributeManager.h"
#include "OXBehaviorPrototype.h"
#include "OXBuiltinParameterTypes.h"
#include "OXDeclarationRegistry.h"
#include "OXObjectDeclaration.h"
#include "OXSceneParameterTypes.h"
#include "TransformBlocksFixture.h"

namespace {

using transformtest::TransformBlocksTest;

// Identifies the plug-in that carries the block declarations; the library's other plug-in goes by
// PortalsManagerGuid.
constexpr OXGUID TransformBlocksPluginGuid(0x3C936933, 0x6A5B71C9);
using transformtest::PortalsManagerGuid;
// The author GUID expected on every block declaration in the table below.
constexpr OXGUID LumivoreAuthor(0x4C554D49, 0x564F5245);

// Adds one lookup to the transformation fixture, so that these tests can inspect how the library
// was registered rather than how its blocks behave.
class TransformBlocksPluginTest : public TransformBlocksTest
{
protected:
    OXPluginEntry* BlocksEntry()
    {
        // The search is by GUID within the building block category, so the manager plug-in from
        // the same library cannot be returned here. Callers check the result for null before using
        // it.
        return OXGetPluginManager()->FindComponent(TransformBlocksPluginGuid, OX_PLUGIN_BUILDINGBLOCKS);
    }
};

// Loads the library by hand and calls its two exported functions directly, so the raw records are
// checked without going through the plug-in manager.
TEST_F(TransformBlocksPluginTest, OffersTheBlockLibraryAndThePortalManager)
{
    NuSharedLibrary library;
    ASSERT_TRUE(library.Load(TRANSFORM_BLOCKS_PATH));
    // The exports are found by their plain names and cast to the engine's function types. The
    // names must stay exactly as written here, and both pointers are checked before the first
    // call.
    auto count = reinterpret_cast<OXPLUGINGETINFOCOUNTFCT>(library.GetFunctionPtr("OXGetPluginInfoCount"));
    auto info = reinterpret_cast<OXPLUGINGETINFOFCT>(library.GetFunctionPtr("OXGetPluginInfo"));
    ASSERT_NE(count, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(count(), 2);
    // The manager's record is fetched first and read only after the call for the blocks' record,
    // so it has to survive that second call. The two must also be distinct objects, not one buffer
    // filled twice.
    OXPluginInfo* manager = info(1);
    // Each call fills both records.
    OXPluginInfo* blocks = info(0);
    ASSERT_NE(blocks, nullptr);
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(blocks, manager);
    EXPECT_EQ(blocks->Guid, TransformBlocksPluginGuid);
    EXPECT_STREQ(blocks->Description.CStr(), "3D Transformation building blocks");
    EXPECT_STREQ(blocks->Summary.CStr(), "3D Transformations");
    EXPECT_EQ(blocks->Type, OX_PLUGIN_BUILDINGBLOCKS);
    // The blocks need no setup of their own, so both functions are null, while the manager plug-in
    // must supply both because its init and exit create and delete the manager.
    EXPECT_EQ(blocks->InitFunction, nullptr);
    EXPECT_EQ(blocks->ExitFunction, nullptr);
    EXPECT_EQ(manager->Guid, PortalsManagerGuid);
    EXPECT_STREQ(manager->Description.CStr(), "Portals Manager");
    EXPECT_STREQ(manager->Summary.CStr(), "Portals Manager");
    EXPECT_EQ(manager->Type, OX_PLUGIN_MANAGER);
    EXPECT_NE(manager->InitFunction, nullptr);
    EXPECT_NE(manager->ExitFunction, nullptr);
    // These fields must agree in both records.
    for (OXPluginInfo* record : { blocks, manager }) {
        EXPECT_STREQ(record->Author.CStr(), "Lumivore");
        EXPECT_EQ(record->Version, 1u);
        EXPECT_EQ(record->Extension.CStr()[0], '\0');
    }
    // With a count of 2 the valid indices are 0 and 1. One past the end and a negative index must
    // both give null.
    EXPECT_EQ(info(2), nullptr);
    EXPECT_EQ(info(-1), nullptr);
    // The records were reached through pointers the library handed out, so every check on them has
    // to come before this release.
    library.ReleaseLibrary();
}

// One row of the declaration table: what the declaration and the prototype behind a GUID must
// report. Rows are brace-initialised by position, so the order of these fields must match the
// order of values in each row.
struct ExpectedBlock
{
    const char* Name;
    OXGUID Guid;
    const char* Category;
    // Compared with the declaration's compatible class ID, while Flags and BehaviorFlags below are
    // compared with the prototype.
    OX_CLASSID Class;
    uint32_t Version;
    OX_BEHAVIORPROTOTYPE_FLAGS Flags;
    uint32_t BehaviorFlags;
    // Says only whether the prototype has a callback function, not which one.
    bool Callback;
    // Holds the input pin names followed by the output pin names in a single list.
    std::vector<const char*> Pins;
    std::vector<const char*> Inputs;
    std::vector<const char*> Outputs;
};

// Builds the full expected table, then walks it beside the plug-in's declaration list. Each row is
// checked first against the list position, then against the declaration found by GUID, then
// against the prototype that declaration yields.
TEST_F(TransformBlocksPluginTest, DeclaresItsBlocksInTheLibrarysOrder)
{
    using namespace transformtest;
    const char* basic = "3D Transformations/Basic";
    const char* constraint = "3D Transformations/Constraint";
    const char* curve = "3D Transformations/Curve";
    const char* animation = "3D Transformations/Animation";
    const char* portals = "Optimizations/Portals";
    // These shared lists keep the rows short. A change to one of them alters the expectation for
    // every block that uses it.
    const std::vector<const char*> inOut = { "In", "Out" };
    const std::vector<const char*> loop = { "In", "Loop In", "Out", "Loop Out" };
    const std::vector<const char*> play = { "On", "Off", "One Loop Played" };
    // Used twice in opposite roles: as the outputs of Get Control Point Properties and as the
    // inputs of Set Control Point Properties.
    const std::vector<const char*> pointProperties = { "Bias", "Tension", "Continuity", "Linear" };
    // The order of the rows is part of the test, because row N is compared with entry N of the
    // plug-in's GUID list. There are 34 rows, so a new block needs its row at the place where the
    // library declares it. Compatible class, version and flags vary by row: Set Scale expects
    // version 0x10001, and Move To and Curve Follow expect 0x10005. Set Euler Orientation, Move
    // To, Curve Follow and Position On Curve expect a callback, yet only the first three have
    // behavior flags 0x4040000.
    const std::vector<ExpectedBlock> expected = {
        { "Add Child", AddChildGuid, basic, 33, 0x10000, 1, 0x40000, false, inOut, { "Child" }, {} },
        { "Scale", ScaleGuid, basic, 33, 0x10000, 1, 0x40000, false, inOut, { "Scaling Vector", "Hierarchy", "Absolute" }, {} },
        { "Get Euler Orientation", GetEulerOrientationGuid, basic, 33, 0x10000, 4, 0x40000, false, inOut, {}, { "X", "Y", "Z" } },
        { "Rotate", RotateGuid, basic, 33, 0x10000, 1, 0x40000, false, inOut,
          { "Axis Of Rotation", "Angle Of Rotation", "Referential", "Hierarchy" }, {} },
        { "Rotate Around", RotateAroundGuid, basic, 33, 0x10000, 1, 0x40000, false, inOut,
          { "Axis Of Rotation", "Angle Of Rotation", "Referential", "Keep Orientation", "Hierarchy" }, {} },
        { "Set Scale", SetScaleGuid, basic, 33, 0x10001, 4, 0x40000, false, inOut, { "Scale Vector", "Hierarchy" }, {} },
        { "Set Euler Orientation", SetEulerOrientationGuid, basic, 33, 0x10000, 1, 0x4040000, true, inOut,
          { "Orientation", "Hierarchy", "Referential" }, {} },
        { "Set Local Matrix", SetLocalMatrixGuid, basic, 33, 0x10000, 1, 0x40000, false, inOut, { "Local Matrix", "Hierarchy" }, {} },
        { "Set Orientation", SetOrientationGuid, basic, 33, 0x10000, 1, 0x40000, false, inOut,
          { "Dir", "Up", "Hierarchy", "Referential", "Local Dir", "Local Up" }, {} },
        { "Set Parent", SetParentGuid, basic, 33, 0x10000, 1, 0x40000, false, inOut, { "Parent" }, {} },
        { "Set Position", SetPositionGuid, basic, 33, 0x10000, 1, 0x40000, false, inOut, { "Position", "Referential", "Hierarchy" }, {} },
        { "Set Quaternion Orientation", SetQuaternionOrientationGuid, basic, 33, 0x10000, 1, 0x40000, false, inOut,
          { "Orientation", "Hierarchy", "Referential" }, {} },
        { "Set World Matrix", SetWorldMatrixGuid, basic, 33, 0x10000, 1, 0x40000, false, inOut, { "World Matrix", "Hierarchy" }, {} },
        { "Translate", TranslateGuid, basic, 33, 0x10000, 1, 0x40000, false, inOut,
          { "Translate Vector", "Referential", "Hierarchy" }, {} },
        { "Billboard", BillboardGuid, constraint, 33, 0x10000, 1, 0x40000, false, inOut,
          { "Face Index", "Local Dir", "Local Up", "Texture Factor", "Apply Transformation", "Scale Instead Of Move" },
          { "World Matrix" } },
        { "Keep At Constant Distance", KeepAtConstantDistanceGuid, constraint, 33, 0x10000, 1, 0x40000, false, inOut,
          { "Position", "Referential", "Distance", "Attenuation", "Hierarchy" }, {} },
        { "Look At", LookAtGuid, constraint, 33, 0x10000, 1, 0x40000, false, inOut,
          { "Position", "Referential", "Following Speed", "Hierarchy" }, {} },
        { "Look At Pos", LookAtPosGuid, constraint, 33, 0x10000, 4, 0x40000, false, inOut,
          { "Target Position", "Following Speed", "Hierarchy" }, {} },
        { "Mimic", MimicGuid, constraint, 33, 0x10000, 1, 0x40000, false, inOut,
          { "Object", "Copy Position", "Position Speed", "Copy Orientation", "Orientation Speed", "Copy Scale",
            "Scale Speed", "Hierarchy" }, {} },
        { "Move To", MoveToGuid, "3D Transformations/Movement", 33, 0x10005, 1, 0x4040000, true, loop,
          { "Destination Point", "Destination Referential", "Duration (ms)", "Progression Curve", "Hierarchy" },
          { "Progression", "Value" } },
        { "Add Control Point", AddControlPointGuid, curve, 43, 0x10000, 1, 0x40000, false, inOut,
          { "Position", "Referential", "Prior Point Index" }, { "Curve Point", "Percentage" } },
        { "Get Control Point Properties", GetControlPointPropertiesGuid, curve, 36, 0x10000, 1, 0x40000, false, inOut, {},
          pointProperties },
        { "Get Curve Properties", GetCurvePropertiesGuid, curve, 43, 0x10000, 1, 0x40000, false, inOut, {},
          { "Open", "Number Of Steps", "Fitting Coef", "Length" } },
        { "Curve Follow", CurveFollowGuid, curve, 33, 0x10005, 1, 0x4040000, true, loop,
          { "Curve to cover", "Duration", "Progression Curve", "Hierarchy" }, { "Progression", "Value" } },
        { "Remove Control Point", RemoveControlPointGuid, curve, 43, 0x10000, 1, 0x40000, false, inOut,
          { "CurvePoint Object" }, {} },
        { "Set Control Point Properties", SetControlPointPropertiesGuid, curve, 36, 0x10000, 1, 0x40000, false, inOut,
          pointProperties, {} },
        { "Set Curve Properties", SetCurvePropertiesGuid, curve, 43, 0x10000, 1, 0x40000, false, inOut,
          { "Open", "Number Of Steps", "Fitting Coef" }, {} },
        { "Position On Curve", PositionOnCurveGuid, curve, 33, 0x10000, 1, 0x40000, true, inOut,
          { "Curve", "Progression", "Follow", "Bank", "Bank Amount", "Direction", "Hierarchy" }, {} },
        { "Play Animation 3D Entity", PlayAnimation3dEntityGuid, animation, 33, 0x10000, 1, 0, false, play,
          { "Animation", "Duration", "Progression Curve", "Loop" }, { "Progression" } },
        { "Play Global Animation", PlayGlobalAnimationGuid, animation, 19, 0x10000, 1, 0, false, play,
          { "Animation", "Duration", "Progression Curve", "Loop" }, { "Progression" } },
        { "Set Animation Step Entity", SetAnimationStepEntityGuid, animation, 33, 0x10000, 1, 0, false, inOut,
          { "Animation", "Step" }, {} },
        { "Set Global Animation Step", SetGlobalAnimationStepGuid, animation, 19, 0x10000, 1, 0, false, inOut,
          { "Animation", "Step" }, {} },
        { "Portal Management", PortalManagementGuid, portals, 19, 0x10000, 1, 0, false,
          { "On", "Off", "Exit On", "Exit Off" }, { "Debug Cameras", "Traversal Depth", "TransPlace Objects" },
          { "Current Places", "Rendered Places", "Rendered TransPlace Objects" } },
        { "Set Portal", SetPortalGuid, portals, 33, 0x10000, 1, 0x40000, false, inOut,
          { "Place 1", "Place 2", "Auto Fit" }, {} },
    };
    OXPluginEntry* entry = BlocksEntry();
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->DeclarationGuids, nullptr);
    // This must stop the test on a mismatch, since the loop below indexes the GUID list by row
    // number. It also catches a block that was declared without a row here.
    ASSERT_EQ(entry->DeclarationGuids->Size(), static_cast<int>(expected.size()));
    for (size_t index = 0; index < expected.size(); ++index) {
        const ExpectedBlock& block = expected[index];
        // Adds the block's name to any failure inside the loop, where the line number alone would
        // not tell which row failed.
        SCOPED_TRACE(block.Name);
        EXPECT_EQ((*entry->DeclarationGuids)[static_cast<int>(index)], block.Guid);
        // The lookup goes through the engine's registry by GUID, so it also proves that the
        // declaration was registered and not merely listed by the plug-in.
        OXObjectDeclaration* declaration = OXGetObjectDeclarationFromGuid(block.Guid);
        ASSERT_NE(declaration, nullptr);
        EXPECT_STREQ(declaration->GetName(), block.Name);
        EXPECT_STREQ(declaration->GetCategory(), block.Category);
        EXPECT_EQ(declaration->GetType(), OX_PLUGIN_BUILDINGBLOCKS);
        EXPECT_EQ(declaration->GetCompatibleClassId(), block.Class);
        EXPECT_EQ(declaration->GetVersion(), block.Version);
        EXPECT_EQ(declaration->GetAuthorGuid(), LumivoreAuthor);
        EXPECT_STREQ(declaration->GetAuthorName(), "Lumivore");
        // Holds for Portal Management too: its declaration lists no needed manager.
        EXPECT_EQ(declaration->GetManagerNeededCount(), 0);
        // A description must exist, but its wording is left free.
        EXPECT_NE(declaration->GetDescription(), nullptr);

        // The prototype comes from the same GUID. A null result ends the whole test, so later rows
        // are not checked after such a failure.
        OXBehaviorPrototype* prototype = OXGetPrototypeFromGuid(block.Guid);
        ASSERT_NE(prototype, nullptr);
        EXPECT_STREQ(prototype->GetName(), block.Name);
        EXPECT_EQ(prototype->GetFlags(), block.Flags);
        EXPECT_EQ(prototype->GetBehaviorFlags(), block.BehaviorFlags);
        EXPECT_NE(prototype->GetFunction(), nullptr);
        // Names are gathered as std::string so that the comparison is by text and not by pointer.
        // Inputs are added before outputs, as in the table: Move To gives In, Loop In, Out, Loop
        // Out.
        std::vector<std::string> pins;
        for (int pin = 0; pin < prototype->GetInputCount(); ++pin)
            pins.push_back(prototype->GetInIOName(pin));
        for (int pin = 0; pin < prototype->GetOutputCount(); ++pin)
            pins.push_back(prototype->GetOutIOName(pin));
        EXPECT_EQ(pins, std::vector<std::string>(block.Pins.begin(), block.Pins.end()));
        // The count has to match before the loop runs, because the loop asks the prototype for a
        // name at each expected index. The outputs below follow the same pattern.
        ASSERT_EQ(prototype->GetInParameterCount(), static_cast<int>(block.Inputs.size()));
        for (size_t input = 0; input < block.Inputs.size(); ++input)
            EXPECT_STREQ(prototype->GetInParamName(static_cast<int>(input)), block.Inputs[input]);
        ASSERT_EQ(prototype->GetOutParameterCount(), static_cast<int>(block.Outputs.size()));
        for (size_t output = 0; output < block.Outputs.size(); ++output)
            EXPECT_STREQ(prototype->GetOutParamName(static_cast<int>(output)), block.Outputs[output]);
        // The pointer is reduced to a bool first, so a callback that appears without being
        // expected fails just like one that is missing.
        EXPECT_EQ(prototype->GetBehaviorCallbackFct() != nullptr, block.Callback);
    }
}

// The manager plug-in's init made one; its exit deletes it, and a second
// exit finds none.
TEST_F(TransformBlocksPluginTest, EveryContextHasOnePortalManager)
{
    // This pointer is good only until the exit function is called further down, which deletes the
    // manager. After that the test asks the context again instead of using it.
    OXBaseManager* manager = context->GetManagerByGuid(PortalsManagerGuid);
    ASSERT_NE(manager, nullptr);
    EXPECT_STREQ(manager->GetName(), "Portals Manager");
    // The mask is compared for equality, so a manager that starts or stops handling a callback
    // fails here until this value is updated.
    EXPECT_EQ(manager->GetValidFunctionsMask(), 0x40C260u | OXMANAGER_FUNC_OnSequenceToBeDeleted);
    EXPECT_EQ(manager->GetFunctionPriority(OXMANAGER_FUNC_OnPreRender), 0);
    OXAttributeManager* attributes = context->GetAttributeManager();
    // The type index is resolved by name, and the check for a value of at least 0 guards the
    // getters below, which take that index.
    const int occluder = attributes->GetAttributeTypeByName("Occluder");
    ASSERT_GE(occluder, 0);
    // The attribute's parameter is a mesh, which lets an entity name a separate shape as its
    // occluder.
    EXPECT_EQ(attributes->GetAttributeParameterGUID(occluder), OXTYPE_MESH);
    EXPECT_EQ(attributes->GetAttributeCompatibleClassId(occluder), OXCID_3DENTITY);
    // Only the bit 0x20 is required; other flags may be set without failing the test.
    EXPECT_EQ(attributes->GetAttributeFlags(occluder) & 0x20u, 0x20u);
    EXPECT_STREQ(attributes->GetAttributeCategory(occluder), "Optimizations");

    OXPluginEntry* entry = nullptr;
    OXPluginManager* plugins = OXGetPluginManager();
    // The plug-in entry is found by scanning the manager category for the GUID, because the test
    // needs the entry's own exit function and not just the manager object.
    for (int index = 0; index < plugins->GetPluginCount(OX_PLUGIN_MANAGER); ++index)
        if (plugins->GetPluginInfo(OX_PLUGIN_MANAGER, index)->Info.Guid == PortalsManagerGuid)
            entry = plugins->GetPluginInfo(OX_PLUGIN_MANAGER, index);
    ASSERT_NE(entry, nullptr);
    // The exit function is called directly on the live context. The manager must then be gone from
    // the context, and a second call must still answer OX_OK with nothing left to delete.
    EXPECT_EQ(entry->Info.ExitFunction(context), OX_OK);
    EXPECT_EQ(context->GetManagerByGuid(PortalsManagerGuid), nullptr);
    EXPECT_EQ(entry->Info.ExitFunction(context), OX_OK);
}

// Samples three prototypes rather than all of them: Rotate Around for input types and defaults,
// Set Euler Orientation for its setting, and Get Euler Orientation for its outputs.
TEST_F(TransformBlocksPluginTest, InputsCarryTheirTypesAndDefaults)
{
    using namespace transformtest;
    OXBehaviorPrototype* rotate = OXGetPrototypeFromGuid(RotateAroundGuid);
    ASSERT_NE(rotate, nullptr);
    // Rows follow the inputs of Rotate Around by position: axis, angle, referential, Keep
    // Orientation and Hierarchy. The referential is the one input without a default string.
    const struct
    {
        OXGUID Type;
        const char* Default;
    } rotateInputs[] = { { OXTYPE_VECTOR, "0,1,0" }, { OXTYPE_ANGLE, "0:2" }, { OXTYPE_3DENTITY, nullptr },
                         { OXTYPE_BOOL, "TRUE" }, { OXTYPE_BOOL, "TRUE" } };
    // The bound repeats the number of rows above, so the two must change together.
    for (int index = 0; index < 5; ++index) {
        SCOPED_TRACE(index);
        const OXPARAMETER_DESC* description = rotate->GetInParameterList()[index];
        EXPECT_EQ(description->Guid, rotateInputs[index].Type);
        // A null Default in the table means the description must have no default string at all; an
        // empty one would fail.
        if (rotateInputs[index].Default)
            EXPECT_STREQ(description->DefaultValueString, rotateInputs[index].Default);
        else
            EXPECT_EQ(description->DefaultValueString, nullptr);
    }
    OXBehaviorPrototype* euler = OXGetPrototypeFromGuid(SetEulerOrientationGuid);
    // Checked before the local parameter at index 0 is read.
    ASSERT_EQ(euler->GetLocalParameterCount(), 1);
    EXPECT_STREQ(euler->GetLocalParamName(0), "Merge Angles Params");
    // The parameter is listed among the locals but must be of the setting type.
    EXPECT_EQ(euler->GetLocalParameterList()[0]->Type, OX_PARAMETERTYPE_SETTING);
    EXPECT_STREQ(euler->GetLocalParameterList()[0]->DefaultValueString, "TRUE");
    EXPECT_EQ(euler->GetInParameterList()[0]->Guid, OXTYPE_EULERANGLES);
    OXBehaviorPrototype* getEuler = OXGetPrototypeFromGuid(GetEulerOrientationGuid);
    // Where the set block takes its orientation as one Euler angles input, this block gives three
    // separate angle outputs, X, Y and Z, each with the same default.
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(getEuler->GetOutParameterList()[index]->Guid, OXTYPE_ANGLE);
        EXPECT_STREQ(getEuler->GetOutParameterList()[index]->DefaultValueString, "0:0");
    }
}

} // namespace
