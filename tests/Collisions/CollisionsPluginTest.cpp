// The collision library as the engine loads it from the build tree's
// "BuildingBlocks" folder: its three infos, its declarations, the types and
// the attribute its inits register, and its exits.
#include <gtest/gtest.h>

#include <iterator>

#include "NuSharedLibrary.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXFloorManager.h"
#include "OXGlobals.h"
#include "OXGroup.h"
#include "OXObjectDeclaration.h"
#include "OXParameterManager.h"
#include "OXPluginManager.h"

namespace {

// Reaches the library in two ways: through the plug-in manager, which files its infos and serves
// the context, and through a handle of the fixture's own, from which Export takes the raw entry
// points.
class CollisionsPluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        plugins = OXGetPluginManager();
        // Registered before the context is created, since the tests expect the new context to have
        // the library's managers, types and attribute already.
        ASSERT_EQ(plugins->RegisterPlugin(COLLISIONS_PLUGIN_PATH), OX_OK);
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
        ASSERT_TRUE(library.Load(COLLISIONS_PLUGIN_PATH));
    }
    void TearDown() override
    {
        library.ReleaseLibrary();
        // The context is null if SetUp stopped before creating it, as TearDown still runs after a
        // failed assertion there.
        if (context)
            OXCloseContext(context);
        OXShutdown();
    }

    template <class Function>
    Function Export(const char* name)
    {
        // The cast checks nothing: Function has to match the exported signature, and a name that
        // is not found has to be caught by the caller, which is why the tests assert on the result
        // before calling it.
        return reinterpret_cast<Function>(library.GetFunctionPtr(name));
    }

    // Searches the entries of one plug-in type only and returns the first with the guid, or
    // nullptr. A manager's guid asked for among the building blocks is therefore not found.
    OXPluginEntry* Entry(OX_PLUGIN_TYPE type, OXGUID guid)
    {
        for (int index = 0; index < plugins->GetPluginCount(type); ++index)
            if (plugins->GetPluginInfo(type, index)->Info.Guid == guid)
                return plugins->GetPluginInfo(type, index);
        return nullptr;
    }

    int Shown(OXGUID type) { return context->GetParameterManager()->IsParameterTypeToBeShown(type); }

    // The engine's own manager, fetched after OXStartUp and not deleted here.
    OXPluginManager* plugins = nullptr;
    OXContext* context = nullptr;
    NuSharedLibrary library;
};

constexpr OXGUID CollisionManagerGuid(0x38244712, 0);
constexpr OXGUID CollisionBlocksGuid(0x7EE30A69, 0x6C475C56);

// The library's 32 blocks in registration order, as the engine files them.
enum class Needs { None, Collision, Floor };

// What one declaration has to answer, field by field, in the test that walks the table below.
struct DeclaredBlock
{
    const char* Name;
    OXGUID Guid;
    const char* Category;
    // The class id as a plain number, compared with GetCompatibleClassId.
    int CompatibleClass;
    // None stands for a declaration that lists no manager at all; the other two stand for exactly
    // one.
    Needs Manager;
    uint32_t Version;
};

// Compared by position, so a block added to the library needs its row at the same place, not just
// at the end. A block moved in the registration order fails at each position whose row no longer
// fits.
const DeclaredBlock DeclaredBlocks[] = {
    { "Add Obstacle", OXGUID(0x321A42C4, 0x006133D5), "Collisions/Obstacle", 33, Needs::Collision, 0x00010000 },
    { "Declare Obstacles", OXGUID(0x21DC34E8, 0xD512CD89), "Collisions/Obstacle", 19, Needs::Collision, 0x00010000 },
    { "Character Prevent From Collision", OXGUID(0x319971F0, 0x7919193F), "Collisions/Character", 40, Needs::Collision, 0x00010000 },
    { "Collision Detection", OXGUID(0x56204F19, 0x682801E8), "Collisions/3D Entity", 33, Needs::Collision, 0x00010000 },
    { "Multi Collision Detection", OXGUID(0x56204F09, 0x611101E8), "Collisions/3D Entity", 19, Needs::Collision, 0x00020000 },
    { "Object Slider", OXGUID(0x13603DB0, 0x16BC321A), "Collisions/3D Entity", 33, Needs::None, 0x00010000 },
    { "Prevent Collision", OXGUID(0x301971F0, 0x7919343F), "Collisions/3D Entity", 33, Needs::Collision, 0x00010000 },
    { "Test Bounding Box Y Overlapping", OXGUID(0x01AD010B, 0x01BD010B), "Collisions/3D Entity", 33, Needs::None, 0x00010000 },
    { "Avoid Obstacles", OXGUID(0x39460907, 0x30F329AF), "Collisions/Influence", 33, Needs::Collision, 0x00020000 },
    { "Home on Entity", OXGUID(0x71234F96, 0x34321E45), "Collisions/Influence", 33, Needs::Collision, 0x00010000 },
    { "Sphere Sphere Intersection", OXGUID(0x198531F9, 0x60F66C57), "Collisions/Intersection", 19, Needs::None, 0x00010000 },
    { "Box Box Intersection", OXGUID(0x64154401, 0x76CF37AF), "Collisions/Intersection", 19, Needs::Collision, 0x00010000 },
    { "Box Face Intersection", OXGUID(0x0F1C5480, 0x04A811CB), "Collisions/Intersection", 19, Needs::Collision, 0x00010000 },
    { "Face Face Intersection", OXGUID(0x11426A61, 0x1A815584), "Collisions/Intersection", 19, Needs::Collision, 0x00010000 },
    { "Frustum Object Intersection", OXGUID(0x4D6075E1, 0x2DDA272E), "Collisions/Intersection", 34, Needs::None, 0x00010000 },
    { "Character Keep On Floor", OXGUID(0xDBAC2124, 0x6ADCBFA4), "Characters/Constraint", 40, Needs::Floor, 0x00010000 },
    { "Enhanced Character Keep On Floor", OXGUID(0xDBDE2424, 0x6ADDEF12), "Characters/Constraint", 40, Needs::Floor, 0x00010000 },
    { "Character Keep On Floor Limits", OXGUID(0x788061FB, 0x249F29A1), "Characters/Constraint", 40, Needs::Floor, 0x00010000 },
    { "Object Keep On Floor", OXGUID(0x43617677, 0x7DE15E12), "3D Transformations/Constraint", 33, Needs::Floor, 0x00010000 },
    { "Object Keep On Floor V2", OXGUID(0x3DE853BD, 0x133D0D2E), "3D Transformations/Constraint", 33, Needs::Floor, 0x00010000 },
    { "Declare Floors", OXGUID(0x8E43CD12, 0x98DC215D), "Collisions/Floors", 19, Needs::Floor, 0x00020000 },
    { "Floor Manager Setup", OXGUID(0x3A271561, 0x1D8C4B45), "Collisions/Floors", 19, Needs::Floor, 0x00010000 },
    { "Get Nearest Floors", OXGUID(0x6DAD424E, 0x54B6003D), "Collisions/Floors", 33, Needs::Floor, 0x00010000 },
    { "Floor Slider", OXGUID(0x136044B0, 0x1C59B21A), "Collisions/Floors", 33, Needs::None, 0x00010000 },
    { "Activate Link", OXGUID(0x51DF79D8, 0x294163A3), "3D Transformations/Nodal Path", 19, Needs::None, 0x00010000 },
    { "Activate Node", OXGUID(0x092A4E59, 0x4009769C), "3D Transformations/Nodal Path", 19, Needs::None, 0x00010000 },
    { "Create Nodal Path", OXGUID(0x435B3D9C, 0x3A8E41F6), "3D Transformations/Nodal Path", 23, Needs::None, 0x00010000 },
    { "Entity Find Nodal Path", OXGUID(0x170A5187, 0x42F10A3A), "3D Transformations/Nodal Path", 33, Needs::None, 0x00010000 },
    { "Find Curved Nodal Path", OXGUID(0x72542B8A, 0x6FE901C7), "3D Transformations/Nodal Path", 19, Needs::None, 0x00010000 },
    { "Find Path", OXGUID(0x078C60DE, 0x6C744614), "3D Transformations/Nodal Path", 19, Needs::None, 0x00010000 },
    { "Character Go To Node", OXGUID(0x4C710F65, 0x32ED4EA6), "3D Transformations/Nodal Path", 40, Needs::None, 0x00010000 },
    { "Update Nodal Path", OXGUID(0x21647449, 0x51126C00), "3D Transformations/Nodal Path", 19, Needs::None, 0x00010000 },
};

// The library hands out one record and refills it on each call with a valid index, so a caller
// must read or copy what it needs before asking for the next info.
TEST_F(CollisionsPluginTest, OffersThreeInfosFromOneRecord)
{
    auto count = Export<OXPLUGINGETINFOCOUNTFCT>("OXGetPluginInfoCount");
    auto info = Export<OXPLUGINGETINFOFCT>("OXGetPluginInfo");
    ASSERT_NE(count, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(count(), 3);
    const struct
    {
        OXGUID Guid;
        const char* Description;
        OX_PLUGIN_TYPE Type;
    } expected[] = { { CollisionManagerGuid, "Collision Manager", OX_PLUGIN_MANAGER },
                     { FLOOR_MANAGER_GUID, "Floor Manager", OX_PLUGIN_MANAGER },
                     { CollisionBlocksGuid, "Collision Building Blocks", OX_PLUGIN_BUILDINGBLOCKS } };
    // Kept from the first call to show that later calls return the same address with other
    // contents.
    OXPluginInfo* record = info(0);
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        // This call also fills the record for the index, so it has to come before the checks of
        // the fields.
        EXPECT_EQ(info(index), record);
        EXPECT_EQ(record->Guid, expected[index].Guid);
        EXPECT_STREQ(record->Description.CStr(), expected[index].Description);
        EXPECT_STREQ(record->Summary.CStr(), expected[index].Description);
        EXPECT_STREQ(record->Author.CStr(), "Lumivore");
        EXPECT_EQ(record->Version, 1u);
        EXPECT_EQ(record->Type, expected[index].Type);
        EXPECT_NE(record->InitFunction, nullptr);
        EXPECT_NE(record->ExitFunction, nullptr);
        EXPECT_EQ(record->Extension.CStr()[0], '\0');
    }
    // Other indices answer the record as the last call filled it.
    info(1);
    // Index 3 is one past the last info and -1 lies before the first; both leave the Floor
    // Manager's fields from the call above in place.
    EXPECT_EQ(info(3), record);
    EXPECT_EQ(record->Guid, FLOOR_MANAGER_GUID);
    EXPECT_EQ(info(-1), record);
    EXPECT_EQ(record->Guid, FLOOR_MANAGER_GUID);
}

TEST_F(CollisionsPluginTest, IsFiledAsTwoManagersAndABlockLibrary)
{
    OXPluginEntry* floor = Entry(OX_PLUGIN_MANAGER, FLOOR_MANAGER_GUID);
    OXPluginEntry* collision = Entry(OX_PLUGIN_MANAGER, CollisionManagerGuid);
    OXPluginEntry* blocks = Entry(OX_PLUGIN_BUILDINGBLOCKS, CollisionBlocksGuid);
    ASSERT_NE(floor, nullptr);
    ASSERT_NE(collision, nullptr);
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(floor->Active, 1);
    EXPECT_NE(context->GetManagerByGuid(FLOOR_MANAGER_GUID), nullptr);
    // The list is reached through a pointer in the entry, so it is asserted before its size is
    // read below.
    ASSERT_NE(blocks->DeclarationGuids, nullptr);
    // Every block's declaration comes with the block.
    auto declare = Export<OXPLUGINREGISTERDECLARATIONSFCT>("RegisterBehaviorDeclarations");
    ASSERT_NE(declare, nullptr);
    XArray<OXObjectDeclaration*> declarations;
    // Fills the array with new declarations that belong to the caller, hence the deletes at the
    // end of the test.
    declare(&declarations);
    // Compares only the counts: the engine filed as many guids for the library as the library
    // declares. Names, order and fields are left to the next test.
    EXPECT_EQ(declarations.Size(), blocks->DeclarationGuids->Size());
    for (OXObjectDeclaration* declaration : declarations)
        delete declaration;
}

TEST_F(CollisionsPluginTest, DeclaresItsBlocksInRegistrationOrderWithTheirFields)
{
    auto declare = Export<OXPLUGINREGISTERDECLARATIONSFCT>("RegisterBehaviorDeclarations");
    ASSERT_NE(declare, nullptr);
    XArray<OXObjectDeclaration*> declarations;
    declare(&declarations);
    // Asserted, not just expected, because the loop uses the same index for the table: a 33rd
    // declaration would read past its last row.
    ASSERT_EQ(declarations.Size(), static_cast<int>(std::size(DeclaredBlocks)));
    for (int index = 0; index < declarations.Size(); ++index) {
        const DeclaredBlock& expected = DeclaredBlocks[index];
        const OXObjectDeclaration& declaration = *declarations[index];
        // Names the block in each failure message, as the index alone would say little.
        SCOPED_TRACE(expected.Name);
        EXPECT_STREQ(declaration.GetName(), expected.Name);
        EXPECT_EQ(declaration.GetGuid(), expected.Guid);
        EXPECT_STREQ(declaration.GetCategory(), expected.Category);
        EXPECT_EQ(declaration.GetType(), OX_PLUGIN_BUILDINGBLOCKS);
        EXPECT_EQ(declaration.GetCompatibleClassId(), expected.CompatibleClass);
        EXPECT_EQ(declaration.GetVersion(), expected.Version);
        if (expected.Manager == Needs::None) {
            EXPECT_EQ(declaration.GetManagerNeededCount(), 0);
        } else {
            // Asserted so that manager 0 is only asked for when there is one.
            ASSERT_EQ(declaration.GetManagerNeededCount(), 1);
            EXPECT_EQ(declaration.GetManagerNeeded(0),
                      expected.Manager == Needs::Collision ? CollisionManagerGuid : FLOOR_MANAGER_GUID);
        }
    }
    for (OXObjectDeclaration* declaration : declarations)
        delete declaration;
}

TEST_F(CollisionsPluginTest, InitsRegisterTheLibrarysTypesSomeHidden)
{
    OXParameterManager* parameters = context->GetParameterManager();
    // Each type has to be known, whether shown or hidden; the lines after the loop then tell the
    // three hidden ones from the two shown.
    for (OXGUID type : { OXGUID(0x5F1B2B3C, 0x32AE26B6), OXGUID(0x5F3B233C, 0x33AE36B6), OXGUID(0x01238843, 0xFF881C6E),
                         OXGUID(0x507F4CA4, 0x548E153C), OXGUID(0x193E0D51, 0x54625C8A) })
        EXPECT_NE(parameters->GetParameterTypeDescription(type), nullptr);
    EXPECT_EQ(Shown(OXGUID(0x5F1B2B3C, 0x32AE26B6)), 0);
    EXPECT_EQ(Shown(OXGUID(0x507F4CA4, 0x548E153C)), 0);
    EXPECT_EQ(Shown(OXGUID(0x193E0D51, 0x54625C8A)), 0);
    EXPECT_EQ(Shown(OXGUID(0x5F3B233C, 0x33AE36B6)), 1);
    EXPECT_EQ(Shown(OXGUID(0x01238843, 0xFF881C6E)), 1);

    OXAttributeManager* attributes = context->GetAttributeManager();
    const int nodalPath = attributes->GetAttributeTypeByName("Nodal Path");
    // The lookup answers -1 for an unknown name, so the index is checked before the calls below
    // use it.
    ASSERT_GE(nodalPath, 0);
    EXPECT_EQ(attributes->GetAttributeFlags(nodalPath), 0x24u);
    // The attribute carries a plain buffer and is meant for groups, as the next check of the class
    // id shows.
    EXPECT_EQ(attributes->GetAttributeParameterGUID(nodalPath), OXTYPE_BUFFER);
    EXPECT_EQ(attributes->GetAttributeCompatibleClassId(nodalPath), OXCID_GROUP);
    EXPECT_EQ(attributes->GetAttributeCategoryIndex(nodalPath), -1);
}

// Calls the exit functions by hand, as the engine would, on a context that stays open, and looks
// at what is left after them.
TEST_F(CollisionsPluginTest, ExitsMeetManagersTheContextDeletedAlready)
{
    OXPluginEntry* floor = Entry(OX_PLUGIN_MANAGER, FLOOR_MANAGER_GUID);
    ASSERT_NE(floor, nullptr);
    // Copied out of the entry so that the same function can be called twice.
    OXPLUGININITFCT exit = floor->Info.ExitFunction;
    EXPECT_EQ(exit(context), OX_OK);
    EXPECT_EQ(context->GetManagerByGuid(FLOOR_MANAGER_GUID), nullptr);
    // The manager is gone after the first call, as the line above shows, so this call meets a
    // context without it and still has to report OX_OK.
    EXPECT_EQ(exit(context), OX_OK);
    EXPECT_EQ(Entry(OX_PLUGIN_MANAGER, CollisionManagerGuid)->Info.ExitFunction(context), OX_OK);
    // Checked before the blocks' exit runs, so this type must already be gone after the exits of
    // the two managers.
    EXPECT_EQ(context->GetParameterManager()->GetParameterTypeDescription(OXGUID(0x5F1B2B3C, 0x32AE26B6)), nullptr);
    OXPLUGININITFCT blocksExit = Entry(OX_PLUGIN_BUILDINGBLOCKS, CollisionBlocksGuid)->Info.ExitFunction;
    // After this last exit neither the attribute nor the remaining type checked here may be left
    // in the context.
    EXPECT_EQ(blocksExit(context), OX_OK);
    EXPECT_EQ(context->GetAttributeManager()->GetAttributeTypeByName("Nodal Path"), -1);
    EXPECT_EQ(context->GetParameterManager()->GetParameterTypeDescription(OXGUID(0x507F4CA4, 0x548E153C)), nullptr);
}

TEST_F(CollisionsPluginTest, UnloadingTheLibraryRunsTheExitsOnceAfterTheContextsOwnCleanUp)
{
    // A second context: the first is closed with its managers, then the library goes.
    OXContext* second = nullptr;
    ASSERT_EQ(OXCreateContext(&second, nullptr, 0, 0), OX_OK);
    ASSERT_NE(second->GetManagerByGuid(FLOOR_MANAGER_GUID), nullptr);
    OXCloseContext(context);
    // The second context takes the first one's place, so that TearDown closes the one still open
    // and not the closed one.
    context = second;
    int dll = -1;
    // Looks the library up by its path and fills in its index, which the unloading call takes in
    // place of the path.
    ASSERT_NE(plugins->GetPluginDllInfo(COLLISIONS_PLUGIN_PATH, &dll), nullptr);
    ASSERT_EQ(plugins->UnLoadPluginDll(dll), OX_OK);
    // The context is still open here, so the manager and the attribute can only have gone through
    // the unloading. TearDown then closes a context whose library has already been unloaded by the
    // plug-in manager.
    EXPECT_EQ(second->GetManagerByGuid(FLOOR_MANAGER_GUID), nullptr);
    EXPECT_EQ(second->GetAttributeManager()->GetAttributeTypeByName("Nodal Path"), -1);
}

} // namespace
