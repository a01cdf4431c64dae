// The library as the engine loads it from the build tree's "BuildingBlocks"
// folder: its two plug-in records, its declarations, the types and the
// operation its manager plug-in registers, and what its exit leaves.
#include <cstring>
#include <string>

#include "GridsBlockGuids.h"
#include "GridsFixture.h"
#include "OXBehaviorPrototype.h"
#include "OXBuiltinParameterTypes.h"
#include "OXDeclarationRegistry.h"
#include "OXObjectDeclaration.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXParameterOperation.h"
#include "OXParameterOut.h"

namespace {

using namespace gridstest;

// Runs the fixture against the module file instead of the library linked into the test. The rest
// of the base set-up is unchanged, so the context, the level and the grids pointer come from the
// loaded module.
class GridsModuleTest : public GridsTest
{
protected:
    // SetUp calls this before it creates the context, so the manager plug-in is already registered
    // when the context is made and grids is looked up by GUID.
    void RegisterGrids() override { ASSERT_EQ(OXGetPluginManager()->RegisterPlugin(GRIDS_PLUGIN_PATH), OX_OK); }

    // "Get Layer By Name" as a graph pulls its result.
    int LayerByName(const char* name)
    {
        // Each call makes a fresh operation and a fresh text parameter, so no result carries over
        // from one lookup to the next.
        auto* operation = OXParameterOperation::Cast(context->CreateObject(OXCID_PARAMETEROPERATION));
        EXPECT_NE(operation, nullptr);
        // The signature is a layer type as result, a string as first operand and no second
        // operand; the GUIDs must match the registered function for Reconstruct to succeed.
        EXPECT_EQ(operation->Reconstruct(nullptr, OXOP_GETLAYERBYNAME, OXTYPE_LAYERTYPE, OXTYPE_STRING, OXTYPE_NONE),
                  OX_OK);
        OXParameterLocal* text = context->CreateOXParameterLocal("name", OXTYPE_STRING);
        text->SetStringValue(name);
        operation->GetFirstOperand()->SetDirectSource(text);
        // The result is preset to 99, a value no caller expects, so an operation that never ran
        // would show up as 99 instead of passing for a 0 or a 1.
        const int before = 99;
        operation->GetResult()->SetValue(&before, sizeof(before));
        // Nothing executes the operation explicitly: reading its result makes it compute, so the
        // operand has to be connected before this line.
        const void* result = operation->GetResult()->GetReadDataPtr(1);
        int value = -1;
        // The pointer is untyped, so the layer number is copied out as raw bytes.
        std::memcpy(&value, result, sizeof(value));
        return value;
    }
};

// One expected row for each registered block; the test below compares it with both the declaration
// and the prototype found under the GUID.
struct DeclaredBlock
{
    const char* Name;
    OXGUID Guid;
    // The class the declaration must report as compatible, that is, the kind of owner the block is
    // made for.
    OX_CLASSID Class;
    uint32_t Version;
    // Compared with the prototype's behavior flags, which are separate from its general flags;
    // those are expected to be 1 for every block.
    uint32_t BehaviorFlags;
    // The first eight rows leave this default in place; the three path blocks name their own
    // category.
    const char* Category = "Grids/Basic";
};

// In the order the library registers them.
const DeclaredBlock DeclaredBlocks[] = {
    { "Fill Layer", FillLayerGuid, OXCID_BEOBJECT, 0x00010000, 0 },
    { "Get Square From 3D Pos", GetSquareGuid, OXCID_BEOBJECT, 0x00010000, 0 },
    { "Get Pos From Value", GetPosFromValueGuid, OXCID_BEOBJECT, 0x00010000, 0 },
    { "Layer Slider", LayerSliderGuid, OXCID_3DENTITY, 0x00020000, 0x4040000 },
    { "Set Grid Priority", SetGridPriorityGuid, OXCID_GRID, 0x00010000, 0x40000 },
    { "Set Square From 3D Pos", SetSquareGuid, OXCID_BEOBJECT, 0x00010000, 0 },
    { "Switch If Square", SwitchIfSquareGuid, OXCID_BEOBJECT, 0x00010000, 0xE000200 },
    { "3D Entity Fill", EntityFillGuid, OXCID_BEOBJECT, 0x00010000, 0 },
    { "Grid Path Init", GridPathInitGuid, OXCID_BEOBJECT, 0x00010000, 0x200, "Grids/Path Finding" },
    { "Grid Path Solver", GridPathSolverGuid, OXCID_3DENTITY, 0x00020000, 0x8040000, "Grids/Path Finding" },
    { "Character Grid Path Follow", CharacterGridPathFollowGuid, OXCID_CHARACTER, 0x00010000, 0x50000,
      "Grids/Path Finding" },
};

// Needs no fixture, as the records can be read without a started engine.
TEST(GridsPluginRecords, BothRecordsAreFilledAgainOnEveryCall)
{
    EXPECT_EQ(GetGridsPluginInfoCount(), 2);
    OXPluginInfo* blocks = GetGridsPluginInfo(0);
    OXPluginInfo* manager = GetGridsPluginInfo(1);
    ASSERT_NE(blocks, nullptr);
    ASSERT_NE(manager, nullptr);
    // One field of each record is spoiled through the returned pointers, to see whether a later
    // call restores it.
    blocks->Description = "changed";
    manager->InitFunction = nullptr;
    // Called for its effect alone. Asking for record 0 must also restore record 1, and the
    // pointers fetched earlier must still refer to the refilled records.
    GetGridsPluginInfo(0);
    EXPECT_STREQ(blocks->Description.CStr(), "Grids Building Blocks");
    EXPECT_EQ(manager->InitFunction, GridsPluginInit);
    // Valid indices are 0 and 1; the first index past the end and a negative one both give null.
    EXPECT_EQ(GetGridsPluginInfo(2), nullptr);
    EXPECT_EQ(GetGridsPluginInfo(-1), nullptr);
}

TEST_F(GridsModuleTest, TheRecordsNameABlockLibraryAndAManagerPlugIn)
{
    OXPluginManager* plugins = OXGetPluginManager();
    const OXPluginEntry* blocks = plugins->FindComponent(GRIDS_BLOCKS_PLUGIN_GUID);
    const OXPluginEntry* manager = plugins->FindComponent(GRID_MANAGER_GUID);
    ASSERT_NE(blocks, nullptr);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(blocks->Info.Type, OX_PLUGIN_BUILDINGBLOCKS);
    EXPECT_STREQ(blocks->Info.Description.CStr(), "Grids Building Blocks");
    EXPECT_STREQ(blocks->Info.Summary.CStr(), "Grids Building Blocks");
    // The block library has no start or exit work of its own; the manager record carries both
    // functions.
    EXPECT_EQ(blocks->Info.InitFunction, nullptr);
    EXPECT_EQ(blocks->Info.ExitFunction, nullptr);
    EXPECT_EQ(manager->Info.Type, OX_PLUGIN_MANAGER);
    EXPECT_STREQ(manager->Info.Description.CStr(), "Grids/PathFinding Manager");
    EXPECT_STREQ(manager->Info.Summary.CStr(), "Grid Manager");
    EXPECT_STREQ(manager->Info.Author.CStr(), "Lumivore");
    EXPECT_EQ(manager->Info.Version, 1u);
    EXPECT_NE(manager->Info.InitFunction, nullptr);
    EXPECT_NE(manager->Info.ExitFunction, nullptr);
    EXPECT_STREQ(grids->GetName(), "Grid Manager");

    ASSERT_NE(blocks->DeclarationGuids, nullptr);
    // This must stop the test on a mismatch, because the loop uses one index for both lists and a
    // longer GUID list would read past the end of the table.
    ASSERT_EQ(blocks->DeclarationGuids->Size(), static_cast<int>(std::size(DeclaredBlocks)));
    for (int index = 0; index < blocks->DeclarationGuids->Size(); ++index) {
        const DeclaredBlock& block = DeclaredBlocks[index];
        SCOPED_TRACE(block.Name);
        // Compares position by position, so a change in registration order fails here even when
        // the same blocks are present.
        EXPECT_EQ((*blocks->DeclarationGuids)[index], block.Guid);
        OXObjectDeclaration* declaration = OXGetObjectDeclarationFromGuid(block.Guid);
        ASSERT_NE(declaration, nullptr);
        EXPECT_STREQ(declaration->GetName(), block.Name);
        EXPECT_STREQ(declaration->GetCategory(), block.Category);
        EXPECT_EQ(declaration->GetType(), OX_PLUGIN_BUILDINGBLOCKS);
        EXPECT_EQ(declaration->GetAuthorGuid(), OXGUID(0x4C554D49, 0x564F5245));
        EXPECT_STREQ(declaration->GetAuthorName(), "Lumivore");
        EXPECT_EQ(declaration->GetVersion(), block.Version);
        EXPECT_EQ(declaration->GetCompatibleClassId(), block.Class);
        EXPECT_EQ(declaration->GetManagerNeededCount(), 0);
        OXBehaviorPrototype* prototype = OXGetPrototypeFromGuid(block.Guid);
        ASSERT_NE(prototype, nullptr);
        EXPECT_STREQ(prototype->GetName(), block.Name);
        EXPECT_EQ(prototype->GetFlags(), 1u);
        EXPECT_EQ(prototype->GetBehaviorFlags(), block.BehaviorFlags);
        EXPECT_NE(prototype->GetFunction(), nullptr);
    }
}

TEST_F(GridsModuleTest, TheManagerPlugInRegistersTheTypesAndTheLayerOperation)
{
    OXParameterManager* parameters = context->GetParameterManager();
    // Shown is the expected answer of IsParameterTypeToBeShown; the heuristic type is the one that
    // stays hidden.
    struct Type
    {
        const char* Name;
        OXGUID Guid;
        int Shown;
    };
    const Type types[] = {
        { "Heuristic (distance calculation method)", OXTYPE_HEURISTIC, 0 },
        { "Path Type", OXTYPE_PATHTYPE, 1 },
        { "Follow Mode", OXTYPE_FOLLOWMODE, 1 },
        { "Layer Square Type", OXTYPE_LAYERSQUARETYPE, 1 },
        { "Linker", OXTYPE_LINKER, 1 },
        { "Layer Type", OXTYPE_LAYERTYPE, 1 },
        { "Collision", OXTYPE_COLLISIONSTRUCT, 1 },
    };
    for (const Type& type : types) {
        SCOPED_TRACE(type.Name);
        EXPECT_STREQ(parameters->ParameterGuidToName(type.Guid), type.Name);
        EXPECT_EQ(parameters->IsParameterTypeToBeShown(type.Guid), type.Shown);
    }
    OXParameterLocal* linker = context->CreateOXParameterLocal("linker", OXTYPE_LINKER);
    // The linker type converts names to numbers: setting the text Door must store the integer 4.
    linker->SetStringValue("Door");
    int value = 0;
    linker->GetValue(&value);
    EXPECT_EQ(value, 4);

    EXPECT_STREQ(parameters->OperationGuidToName(OXOP_GETLAYERBYNAME), "Get Layer By Name");
    // The default layer type exists without any registration by the test and has number 1, while a
    // name that is not registered, such as Nowhere, gives 0.
    EXPECT_EQ(LayerByName("- default -"), 1);
    EXPECT_EQ(LayerByName("Nowhere"), 0);
    EXPECT_EQ(LayerByName(""), 0);
    EXPECT_EQ(LayerByName("invalid layer type"), 0);
    // A type registered after the module was loaded must be found too, so the expected number is
    // taken from the manager rather than written down.
    const int water = grids->RegisterType("Water");
    EXPECT_EQ(LayerByName("Water"), water);
}

TEST_F(GridsModuleTest, TheExitTakesTwoTypesAwayAndLeavesTheRest)
{
    const OXPluginEntry* manager = OXGetPluginManager()->FindComponent(GRID_MANAGER_GUID);
    ASSERT_NE(manager, nullptr);
    // The exit function is called directly while the context is still open, so what it removed and
    // what it left can be queried afterwards.
    ASSERT_EQ(manager->Info.ExitFunction(context), OX_OK);
    OXParameterManager* parameters = context->GetParameterManager();
    // A negative type number means the GUID is no longer registered.
    EXPECT_LT(parameters->ParameterGuidToType(OXTYPE_HEURISTIC), 0);
    EXPECT_LT(parameters->ParameterGuidToType(OXTYPE_FOLLOWMODE), 0);
    for (const OXGUID kept : { OXTYPE_PATHTYPE, OXTYPE_LAYERSQUARETYPE, OXTYPE_LINKER, OXTYPE_LAYERTYPE })
        EXPECT_GE(parameters->ParameterGuidToType(kept), 0);
    // The operation must keep its code, and the lookup that follows shows it still computes, which
    // also needs the layer type to be in place.
    EXPECT_GE(parameters->OperationGuidToCode(OXOP_GETLAYERBYNAME), 0);
    EXPECT_EQ(LayerByName("- default -"), 1);
    // The manager stays with the context.
    EXPECT_EQ(context->GetManagerByGuid(GRID_MANAGER_GUID), grids);
}

} // namespace
