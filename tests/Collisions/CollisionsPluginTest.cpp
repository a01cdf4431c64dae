// The collision library as the engine loads it from the build tree's
// "BuildingBlocks" folder: its three infos, its declarations, the types and
// the attribute its inits register, and its exits.
#include <gtest/gtest.h>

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

class CollisionsPluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        plugins = OXGetPluginManager();
        ASSERT_EQ(plugins->RegisterPlugin(COLLISIONS_PLUGIN_PATH), OX_OK);
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
        ASSERT_TRUE(library.Load(COLLISIONS_PLUGIN_PATH));
    }
    void TearDown() override
    {
        library.ReleaseLibrary();
        if (context)
            OXCloseContext(context);
        OXShutdown();
    }

    template <class Function>
    Function Export(const char* name)
    {
        return reinterpret_cast<Function>(library.GetFunctionPtr(name));
    }

    OXPluginEntry* Entry(OX_PLUGIN_TYPE type, OXGUID guid)
    {
        for (int index = 0; index < plugins->GetPluginCount(type); ++index)
            if (plugins->GetPluginInfo(type, index)->Info.Guid == guid)
                return plugins->GetPluginInfo(type, index);
        return nullptr;
    }

    int Shown(OXGUID type) { return context->GetParameterManager()->IsParameterTypeToBeShown(type); }

    OXPluginManager* plugins = nullptr;
    OXContext* context = nullptr;
    NuSharedLibrary library;
};

constexpr OXGUID CollisionManagerGuid(0x38244712, 0);
constexpr OXGUID CollisionBlocksGuid(0x7EE30A69, 0x6C475C56);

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
    OXPluginInfo* record = info(0);
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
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
    ASSERT_NE(blocks->DeclarationGuids, nullptr);
    // Every block's declaration comes with the block.
    auto declare = Export<OXPLUGINREGISTERDECLARATIONSFCT>("RegisterBehaviorDeclarations");
    ASSERT_NE(declare, nullptr);
    XArray<OXObjectDeclaration*> declarations;
    declare(&declarations);
    EXPECT_EQ(declarations.Size(), blocks->DeclarationGuids->Size());
    for (OXObjectDeclaration* declaration : declarations)
        delete declaration;
}

TEST_F(CollisionsPluginTest, InitsRegisterTheLibrarysTypesSomeHidden)
{
    OXParameterManager* parameters = context->GetParameterManager();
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
    ASSERT_GE(nodalPath, 0);
    EXPECT_EQ(attributes->GetAttributeFlags(nodalPath), 0x24u);
    EXPECT_EQ(attributes->GetAttributeParameterGUID(nodalPath), OXTYPE_BUFFER);
    EXPECT_EQ(attributes->GetAttributeCompatibleClassId(nodalPath), OXCID_GROUP);
    EXPECT_EQ(attributes->GetAttributeCategoryIndex(nodalPath), -1);
}

TEST_F(CollisionsPluginTest, ExitsMeetManagersTheContextDeletedAlready)
{
    OXPluginEntry* floor = Entry(OX_PLUGIN_MANAGER, FLOOR_MANAGER_GUID);
    ASSERT_NE(floor, nullptr);
    OXPLUGININITFCT exit = floor->Info.ExitFunction;
    EXPECT_EQ(exit(context), OX_OK);
    EXPECT_EQ(context->GetManagerByGuid(FLOOR_MANAGER_GUID), nullptr);
    EXPECT_EQ(exit(context), OX_OK);
    EXPECT_EQ(Entry(OX_PLUGIN_MANAGER, CollisionManagerGuid)->Info.ExitFunction(context), OX_OK);
    EXPECT_EQ(context->GetParameterManager()->GetParameterTypeDescription(OXGUID(0x5F1B2B3C, 0x32AE26B6)), nullptr);
    OXPLUGININITFCT blocksExit = Entry(OX_PLUGIN_BUILDINGBLOCKS, CollisionBlocksGuid)->Info.ExitFunction;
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
    context = second;
    int dll = -1;
    ASSERT_NE(plugins->GetPluginDllInfo(COLLISIONS_PLUGIN_PATH, &dll), nullptr);
    ASSERT_EQ(plugins->UnLoadPluginDll(dll), OX_OK);
    EXPECT_EQ(second->GetManagerByGuid(FLOOR_MANAGER_GUID), nullptr);
    EXPECT_EQ(second->GetAttributeManager()->GetAttributeTypeByName("Nodal Path"), -1);
}

} // namespace
